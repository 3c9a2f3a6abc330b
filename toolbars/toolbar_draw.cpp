// toolbar_draw.cpp - the custom draw of toolkit toolbars (the NM_CUSTOMDRAW
// branch of barHostWindowProc) and the tooltip texts of their buttons.
//
// Every notification is first classified: the sender is a listed toolbar (its
// record then is `toolbar`), its bar style is the UI style of the rebar that
// holds it (the Office looks follow the rebar, not the toolbar's own style),
// or the sender is itself a rebar with a UI style; either sets the result to
// CDRF_NOTIFYITEMDRAW. Then these steps run in order:
//
//   step  when                                              draws                     result
//   1     pre-erase, toolbar, diverted                      strip background          0x20
//   2     item pre-paint, toolbar, diverted                 background behind items   -
//   3     item pre-paint, Office bar style                  (widest monitor, GDI+)    -
//   4     Office bar style, item exactly 17 pixels wide     nothing                   SKIPDEFAULT, end
//   5     any stage but item pre-paint                      -                         as set, end
//   6     Office bar style, item 8 to 11 pixels wide        band header (gripper)     SKIPDEFAULT, end
//   7     toolbar, no title, bar style 0, toolkit separator system separator          SKIPDEFAULT, end
//   8     visual styles, toolbar, no title, bar style <= 5, not image-only
//                                                           themed button             SKIPDEFAULT, end
//   9     toolbar, no title, Office bar style               Office separator/button   SKIPDEFAULT, end
//   10    toolbar, no title, image-only toolbar             image-only button         SKIPDEFAULT, end
//   11/12 a menu-bar title (state not / exactly CDIS_HOT)   the title                 its result
//   13    no title, item state exactly CDIS_HOT             -                         CDRF_DODEFAULT
//   14    otherwise                                         -                         as set
//
// A toolbar is diverted when it paints into the buffer of an outermost
// PanelEx: its background comes from its window buffer, which the composition
// fills with what lies behind the toolbar. The background behind the items is
// refreshed once per paint cycle over the area the cycle paints (the first
// item of a cycle asks for one composition of that area, without the toolbar
// repainting; every item then copies its own rectangle), so a repaint costs
// in proportion to the area painted, not to items x area: a hot button
// costs the same in a toolbar of 10 buttons as in one of 200. The button font (the system
// message font) is kept until the non-client metrics change.
//
// Button anatomy shared by the themed and the Office look: background, image,
// optional drop-down arrow, text; the layout (list or image-over-text, whole
// and split drop-downs) is worked out once from the item rectangle, the image
// size of the hot list and the measured native text.
//
// Sections: helpers / backgrounds / band headers / separators / buttons /
// the notification / tooltips.
#include "toolbars/toolbar.h"
#include "menus/menus_for_toolbars.h"
#include "rebars/rebars_for_toolbars.h"
#include "core/colour.h"
#include "core/fonts.h"
#include "core/formatted_text.h"
#include "core/small_routines.h"
#include "core/system_access.h"
#include "core/ui_element.h"
#include "render/window_tracking.h"
#include <cmath>
#include <vsstyle.h>

namespace {

// ---- Helpers --------------------------------------------------------------------------------

constexpr int ROLE_MENUHOTBORDER = 8;
constexpr int ROLE_MENUHELDGRADIENT1 = 10;
constexpr int ROLE_MENUHELDBORDER = 12;
constexpr int ROLE_SEPARATORBAR = 25;
constexpr int ROLE_TOOLSTRIPBACKGROUND1 = 33;
constexpr int ROLE_GRIPPERSOLID = 42;
constexpr int ROLE_GRIPPERSHADOW = 43;
constexpr int ROLE_SELECTGRADIENT1 = 44;
constexpr int ROLE_STICKYSELECTGRADIENT1 = 46;
constexpr int ROLE_STICKYSELECTBORDER = 48;
constexpr int ROLE_BUTTONTEXT = 49;
constexpr int ROLE_BUTTONHOTTEXT = 50;
constexpr int ROLE_BUTTONDISABLEDTEXT = 51;
constexpr int ROLE_TOOLBARHOTGRADIENT1 = 52;
constexpr int ROLE_TOOLBARSEPARATOR = 54;
constexpr int ROLE_TOOLBARSEPARATORSHADOW = 55;

constexpr UINT STATE_CHECKED = CDIS_CHECKED;                                   // 8
constexpr UINT STATE_HOT = CDIS_HOT;                                           // 0x40
constexpr UINT STATE_PRESSED = CDIS_HOT | CDIS_SELECTED;                       // 0x41
constexpr UINT STATE_HOT_CHECKED = CDIS_HOT | CDIS_CHECKED;                    // 0x48
constexpr UINT STATE_PRESSED_CHECKED = CDIS_HOT | CDIS_SELECTED | CDIS_CHECKED;  // 0x49

// fsStyle of the drop-down kinds, compared exactly.
constexpr BYTE WHOLE_DROPDOWN = BTNS_WHOLEDROPDOWN | BTNS_AUTOSIZE;  // 0x90
constexpr BYTE SPLIT_DROPDOWN = BTNS_DROPDOWN | BTNS_AUTOSIZE;       // 0x18

bool isOffice(int64_t style)
{
    return style == UISTYLE_OFFICE2003_MENU || style == UISTYLE_OFFICE2003 || style == UISTYLE_OFFICE2007;
}

HBRUSH officeBrush(int64_t style, int role)
{
    return reinterpret_cast<HBRUSH>(intptr_t(getOfficePaletteColour(style, role, 0)));
}

COLORREF officeColour(int64_t style, int role)
{
    return COLORREF(getOfficePaletteColour(style, role, 2));
}

// A palette value for GDI+: stored ARGB as it is, a COLORREF made opaque ARGB.
ARGB officeArgb(int64_t style, int role)
{
    uint32_t value = uint32_t(getOfficePaletteColour(style, role, 1));
    if (value >> 24)
        return value;
    return 0xFF000000u | (value & 0xFF) << 16 | (value & 0xFF00) | (value >> 16 & 0xFF);
}

void frameBox(HDC dc, const RECT &r, HBRUSH brush)
{
    if (brush)
        FrameRect(dc, &r, brush);
}

// Per channel (new x 135 + old x 121) div 256: the softened corner of a strip end.
COLORREF cornerBlend(COLORREF fresh, COLORREF old)
{
    auto mix = [](int a, int b) { return (a * 135 + b * 121) / 256; };
    return RGB(mix(GetRValue(fresh), GetRValue(old)), mix(GetGValue(fresh), GetGValue(old)),
               mix(GetBValue(fresh), GetBValue(old)));
}

HFONT buttonFont = nullptr;  // the system message font; kept until the metrics change

HFONT toolbarButtonFont()
{
    if (!buttonFont)
        buttonFont = createNonClientFont(&NONCLIENTMETRICSW::lfMessageFont);
    return buttonFont;
}

// What every step reads about one notification.
struct Notification {
    NMTBCUSTOMDRAW *draw;
    HWND sender;
    ToolbarRecord *toolbar;  // the listed toolbar that sent it; 0 for other senders
    int64_t barStyle;        // UI style of the holding (or sending) rebar; 0 for none
    TrackedWindow *tracked;  // the toolbar's record when it is diverted, else 0
};

// The buffer the composition fills with what lies behind the toolbar.
HDC backgroundDC(const TrackedWindow *tracked)
{
    return tracked ? tracked->windowDC : nullptr;
}

TrackedWindow *divertedToolbar(const ToolbarRecord *toolbar)
{
    TrackedWindow *tracked = trackedWindowOf(toolbar->window);
    return tracked && tracked->bufferOwner && backgroundDC(tracked) ? tracked : nullptr;
}

void copyBackground(HDC dc, const RECT &r, const TrackedWindow *tracked)
{
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, backgroundDC(tracked), r.left, r.top, SRCCOPY);
}

// ---- Backgrounds ----------------------------------------------------------------------------

// Step 1: the composed background, then the strip of an Office toolbar with
// its right end softened.
void drawToolbarBackground(const Notification &n)
{
    HDC dc = n.draw->nmcd.hdc;
    const RECT item = n.draw->nmcd.rc;
    copyBackground(dc, item, n.tracked);
    if (!isOffice(n.toolbar->uiStyle))
        return;  // only the Office styles have a strip
    SIZE maximum = {};
    SendMessageW(n.toolbar->window, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&maximum));
    const int w = maximum.cx + 2, h = maximum.cy;
    const int bottom = item.bottom;
    const COLORREF oldTop = GetPixel(dc, w - 1, 0), oldBottom = GetPixel(dc, w - 1, bottom - 1);
    RECT strip = {0, 0, w, h};
    drawUIStyleElement(dc, n.toolbar->uiStyle, ROLE_TOOLSTRIPBACKGROUND1, &strip, BLIT_MATCH_HEIGHT | BLIT_CACHE_LIST);
    const COLORREF newTop = GetPixel(dc, w - 1, 0), newBottom = GetPixel(dc, w - 1, bottom - 1);
    SetPixel(dc, w - 1, 0, oldTop);
    SetPixel(dc, w - 2, 0, cornerBlend(newTop, oldTop));
    SetPixel(dc, w - 1, 1, cornerBlend(newTop, oldTop));
    SetPixel(dc, w - 1, bottom - 1, oldBottom);
    SetPixel(dc, w - 2, bottom - 1, cornerBlend(newBottom, oldBottom));
    SetPixel(dc, w - 1, bottom - 2, cornerBlend(newBottom, oldBottom));
}

// Step 2: the composition renders what lies behind the toolbar into its
// window buffer (without asking the toolbar to repaint) once per paint cycle,
// over the cycle's area and the first item's rectangle; an item reaching
// past what was refreshed so far refreshes once more. Every item then starts
// from its own rectangle of it. A full repaint so costs one composition of
// the toolbar, and a hot button changing one of the two buttons' area.
void drawItemBackground(const Notification &n)
{
    TrackedWindow *tracked = n.tracked;
    ToolbarRecord *toolbar = n.toolbar;
    const RECT &item = n.draw->nmcd.rc;
    RECT covered = {};
    if (!IsRectEmpty(&item) &&
        (!IntersectRect(&covered, &toolbar->refreshedBackground, &item) || !EqualRect(&covered, &item))) {
        RECT whole = trackedClientRectIn(tracked, tracked->rootPageWindow);
        RECT area = item;
        if (IsRectEmpty(&toolbar->refreshedBackground)) {
            if (IsRectEmpty(&toolbar->paintArea))
                area = RECT{0, 0, whole.right - whole.left, whole.bottom - whole.top};
            else
                UnionRect(&area, &area, &toolbar->paintArea);
        }
        UnionRect(&toolbar->refreshedBackground, &toolbar->refreshedBackground, &area);
        OffsetRect(&area, whole.left, whole.top);
        IntersectRect(&area, &area, &whole);
        tracked->inCustomDrawRefresh = 1;
        RefreshPanelEx(reinterpret_cast<INT_PTR>(tracked->rootPanelExWindow), &area, 0);
        tracked->inCustomDrawRefresh = 0;
    }
    copyBackground(n.draw->nmcd.hdc, item, tracked);
}

BOOL CALLBACK widestMonitorProc(HMONITOR, HDC, LPRECT bounds, LPARAM)
{
    int width = bounds->right - bounds->left;
    if (width > widestMonitorWidth)
        widestMonitorWidth = width;
    return TRUE;
}

// ---- Band headers ------------------------------------------------------------------------------

// Step 6: the gripper of a band in an Office rebar, drawn as the left end of
// the strip of the toolbar the band holds.
void drawBandHeader(const Notification &n)
{
    HDC dc = n.draw->nmcd.hdc;
    RECT item = n.draw->nmcd.rc;
    RBHITTESTINFO hit = {};
    hit.pt = {item.left + 1, item.top + 1};
    int band = int(SendMessageW(n.sender, RB_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    HWND child = nullptr;
    if (band >= 0) {
        REBARBANDINFOW info = {};
        info.cbSize = REBARBANDINFOW_V6_SIZE;
        info.fMask = RBBIM_CHILD;
        if (SendMessageW(n.sender, RB_GETBANDINFOW, WPARAM(band), reinterpret_cast<LPARAM>(&info)))
            child = info.hwndChild;
    }
    const ToolbarRecord *toolbar = findToolbarOfWindow(child);
    if (toolbar && isOffice(toolbar->uiStyle)) {
        SIZE maximum = {};
        SendMessageW(toolbar->window, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&maximum));
        const int height = item.bottom - item.top;
        item.top = LONG(std::floor(item.top + height / 2.0 - maximum.cy / 2.0));
        item.bottom = item.top + maximum.cy;
        item.left += 2;
        const int left = item.left, top = item.top, bottom = item.bottom;
        const COLORREF oldTop = GetPixel(dc, left, top), oldTop1 = GetPixel(dc, left, top + 1),
                       oldBottom = GetPixel(dc, left, bottom - 1);
        drawUIStyleElement(dc, toolbar->uiStyle, ROLE_TOOLSTRIPBACKGROUND1, &item, BLIT_MATCH_HEIGHT | BLIT_CACHE_LIST);
        const COLORREF newTop1 = GetPixel(dc, left, top + 1), newBottom2 = GetPixel(dc, left, bottom - 2);
        const COLORREF darker = COLORREF(darkenColour(7, newBottom2));
        SetPixel(dc, left, top, oldTop);
        SetPixel(dc, left, top + 1, cornerBlend(newTop1, oldTop1));
        SetPixel(dc, left + 1, top, cornerBlend(newTop1, oldTop1));
        SetPixel(dc, left, bottom - 1, oldBottom);
        SetPixel(dc, left + 1, bottom - 1, oldBottom);
        SetPixel(dc, left, bottom - 2, oldBottom);
        SetPixel(dc, left, bottom - 3, cornerBlend(newBottom2, oldBottom));
        SetPixel(dc, left + 1, bottom - 2, cornerBlend(newBottom2, oldBottom));
        SetPixel(dc, left + 1, bottom - 3, darker);
    }

    // The dots, in the rebar's own style.
    const int height = item.bottom - item.top, width = item.right - item.left;
    int dots = std::min(height / 8, 3);
    int y0 = item.top + height / 2 - 2 * dots;
    bool menuBarBand = false;
    if (child) {
        MenuLockHolder lock;
        for (const MenuRecord &record : menuList)
            if (record.barToolbar == child && record.popup == 0) {
                menuBarBand = true;
                break;
            }
    }
    if (menuBarBand && height <= 26) {
        dots = 2;
        y0 += 1;
    }
    HBRUSH shadow = officeBrush(n.barStyle, ROLE_GRIPPERSHADOW), solid = officeBrush(n.barStyle, ROLE_GRIPPERSOLID);
    for (int i = 0; i <= dots; ++i) {
        const int x = item.left + width / 2, y = y0 + 4 * i - 2;
        fillBox(dc, x + 1, y + 1, x + 3, y + 3, shadow);
        fillBox(dc, x, y, x + 2, y + 2, solid);
    }
}

// ---- Separators ---------------------------------------------------------------------------------

// A toolkit separator: a style-0 button whose record says so.
bool isToolkitSeparator(const Notification &n)
{
    auto *record = reinterpret_cast<ToolbarButtonRecord *>(n.draw->nmcd.lItemlParam);
    if (!isToolbarButtonRecord(record) || record->separator != 1 || record->toolbarWindow != n.sender)
        return false;
    int index = int(SendMessageW(n.sender, TB_COMMANDTOINDEX, n.draw->nmcd.dwItemSpec, 0));
    TBBUTTON native = {};
    return SendMessageW(n.sender, TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&native)) &&
           native.fsStyle == 0;
}

void drawSystemSeparator(const Notification &n)
{
    HDC dc = n.draw->nmcd.hdc;
    const RECT &r = n.draw->nmcd.rc;
    if (visualStylesActive == 1 && toolbarTheme && drawThemeBackgroundProc) {
        drawThemeBackgroundProc(toolbarTheme, dc, TP_SEPARATOR, 1, &r, nullptr);
        return;
    }
    const int m = r.left + (r.right - r.left) / 2;
    fillBox(dc, m - 1, r.top + 3, m, r.bottom - 4,
            reinterpret_cast<HBRUSH>(intptr_t(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, ROLE_SEPARATORBAR))));
    fillBox(dc, m, r.top + 4, m + 1, r.bottom - 3, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

void drawOfficeSeparator(const Notification &n)
{
    HDC dc = n.draw->nmcd.hdc;
    const RECT &r = n.draw->nmcd.rc;
    const int m = r.left + (r.right - r.left) / 2;
    fillBox(dc, m - 1, r.top + 5, m, r.bottom - 6, officeBrush(n.barStyle, ROLE_TOOLBARSEPARATOR));
    fillBox(dc, m, r.top + 6, m + 1, r.bottom - 5, officeBrush(n.barStyle, ROLE_TOOLBARSEPARATORSHADOW));
}

// ---- Buttons ----------------------------------------------------------------------------------------

enum class Look { Themed, Office, ImageOnly };

void drawImage(HIMAGELIST list, int index, HDC dc, int x, int y)
{
    if (list)
        ImageList_Draw(list, index, dc, x, y, ILD_TRANSPARENT);
}

// Step 10: only the image, in the button's rectangle.
void drawImageOnlyButton(const Notification &n)
{
    const NMCUSTOMDRAW &cd = n.draw->nmcd;
    const ToolbarRecord *toolbar = n.toolbar;
    int index = int(SendMessageW(n.sender, TB_COMMANDTOINDEX, cd.dwItemSpec, 0));
    HIMAGELIST list = toolbar->normalImages;
    switch (cd.uItemState) {
    case STATE_HOT:
        list = toolbar->hotImages;
        break;
    case STATE_PRESSED:
    case STATE_CHECKED:
    case STATE_HOT_CHECKED:
    case STATE_PRESSED_CHECKED:
        list = toolbar->disabledImages;
        break;
    }
    drawImage(list, index, cd.hdc, cd.rc.left, cd.rc.top);
}

// The gradient pair of an Office button by item state; role1 0 for none.
int officeGradientRole(UINT state, BYTE kind)
{
    switch (state) {
    case STATE_CHECKED:
        return ROLE_STICKYSELECTGRADIENT1;
    case STATE_HOT:
        return menuSession().dropDownSource == DropDownSource::MenuButton ? ROLE_MENUHELDGRADIENT1 : ROLE_TOOLBARHOTGRADIENT1;
    case STATE_PRESSED:
        return kind == WHOLE_DROPDOWN ? ROLE_MENUHELDGRADIENT1 : ROLE_SELECTGRADIENT1;
    case STATE_HOT_CHECKED:
    case STATE_PRESSED_CHECKED:
        return ROLE_SELECTGRADIENT1;
    default:
        return 0;
    }
}

// A vertical GDI+ gradient of a role pair from y = top0 + 1 to y = bottom - 2.
void fillOfficeGradient(HDC dc, int64_t style, int role, int left, int top, int right, int bottom, int top0)
{
    if (!startGdiPlus())
        return;
    const GdiPlusImagingEntries &gp = gdiPlusImagingEntries;
    if (!gp.GdipCreateFromHDC || !gp.GdipCreateLineBrushI || !gp.GdipFillRectangleI || !gp.GdipDeleteBrush ||
        !gp.GdipDeleteGraphics)
        return;
    GpGraphics *graphics = nullptr;
    if (gp.GdipCreateFromHDC(dc, &graphics) != GpOk || !graphics)
        return;
    GpPoint from = {left, top0 + 1}, to = {left, bottom - 2};
    GpBrush *brush = nullptr;
    if (gp.GdipCreateLineBrushI(&from, &to, officeArgb(style, role), officeArgb(style, role + 1), GpWrapModeTileFlipX,
                                &brush) == GpOk &&
        brush) {
        gp.GdipFillRectangleI(graphics, brush, left, top + 1, right - left, bottom - 2 - top0);
        gp.GdipDeleteBrush(brush);
    }
    gp.GdipDeleteGraphics(graphics);
}

void themePart(HDC dc, int part, int state, int left, int top, int right, int bottom)
{
    RECT r = {left, top, right, bottom};
    if (toolbarTheme && drawThemeBackgroundProc)
        drawThemeBackgroundProc(toolbarTheme, dc, part, state, &r, nullptr);
}

int themedButtonState(UINT state)
{
    switch (state) {
    case STATE_CHECKED:
        return TS_CHECKED;
    case STATE_HOT:
        return TS_HOT;
    case STATE_PRESSED:
    case STATE_PRESSED_CHECKED:
        return TS_PRESSED;
    case STATE_HOT_CHECKED:
        return TS_HOTCHECKED;
    default:
        return 0;
    }
}

// The item's index (the answer of TB_GETBUTTONINFOW) and its fsStyle, in one
// message: messages to the toolbar are the dear part of an item's paint
// under some window systems.
struct NativeButton {
    int index = -1;
    BYTE style = 0;
};

NativeButton nativeButton(HWND toolbar, WPARAM command)
{
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_STYLE;
    NativeButton button;
    button.index = int(SendMessageW(toolbar, TB_GETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info)));
    if (button.index >= 0)
        button.style = info.fsStyle;
    return button;
}

// The item's button record when the toolkit made the button on the sender.
const ToolbarButtonRecord *ownButtonRecord(const Notification &n)
{
    auto *record = reinterpret_cast<const ToolbarButtonRecord *>(n.draw->nmcd.lItemlParam);
    return isToolbarButtonRecord(record) && record->toolbarWindow == n.sender ? record : nullptr;
}

// The native text (TB_GETBUTTONINFOW does not hand out texts of the
// toolbar's string list, so it is asked for by its length first). Buttons
// the toolkit made keep that text in their records: two messages per item
// less, which is most of an item's paint where messages are dear.
std::wstring nativeButtonText(const Notification &n)
{
    if (const ToolbarButtonRecord *record = ownButtonRecord(n))
        return record->plainText;
    HWND toolbar = n.sender;
    const WPARAM command = n.draw->nmcd.dwItemSpec;
    LRESULT length = SendMessageW(toolbar, TB_GETBUTTONTEXTW, command, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring text(size_t(length) + 1, L'\0');
    length = SendMessageW(toolbar, TB_GETBUTTONTEXTW, command, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(length > 0 ? size_t(length) : 0);
    return text;
}

// Steps 8 and 9: a button in the themed or the Office look.
void drawButton(const Notification &n, Look look)
{
    MenuSession &session = menuSession();
    const NMCUSTOMDRAW &cd = n.draw->nmcd;
    HDC dc = cd.hdc;
    const ToolbarRecord *toolbar = n.toolbar;
    const UINT state = cd.uItemState;
    const bool disabled = state & CDIS_DISABLED, hotBit = state & CDIS_HOT;
    const int L = cd.rc.left, T0 = cd.rc.top, Rr = cd.rc.right, B0 = cd.rc.bottom;
    int T = T0, B = B0;
    if (look == Look::Office && isOffice(toolbar->uiStyle)) {
        T = T0 + 1;
        B = B0 - 2;
    }

    // 1. Index and drop-down kind.
    const NativeButton native = nativeButton(n.sender, cd.dwItemSpec);
    const int index = native.index;
    const BYTE kind = native.style == WHOLE_DROPDOWN || native.style == SPLIT_DROPDOWN ? native.style : 0;

    // 2. Font and colours.
    HGDIOBJ oldFont = SelectObject(dc, toolbarButtonFont());
    if (look == Look::Themed)
        SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    else
        SetTextColor(dc, officeColour(toolbar->uiStyle, disabled  ? ROLE_BUTTONDISABLEDTEXT
                                                        : hotBit ? ROLE_BUTTONHOTTEXT
                                                                 : ROLE_BUTTONTEXT));
    SetBkMode(dc, TRANSPARENT);

    // Background and frame.
    const RECT trimmed = {L, T, Rr, B};
    bool gradient = false;
    if (look == Look::Themed) {
        int partState = themedButtonState(state);
        if (partState && kind != SPLIT_DROPDOWN)
            themePart(dc, TP_BUTTON, partState, L, T, Rr, B);
    } else if (int role = officeGradientRole(state, kind)) {
        gradient = true;
        fillOfficeGradient(dc, n.barStyle, role, L, T, Rr, B, T0);
        int frameRole = kind && session.dropDownSource == DropDownSource::MenuButton ? ROLE_MENUHELDBORDER
                        : kind                      ? ROLE_MENUHOTBORDER
                        : state == STATE_CHECKED    ? ROLE_STICKYSELECTBORDER
                                                    : ROLE_MENUHOTBORDER;
        frameBox(dc, trimmed, officeBrush(n.barStyle, frameRole));
    }
    if (look == Look::Office && kind) {
        if (gradient && session.dropDownSource == DropDownSource::MenuButton)
            keepHeldButtonShadows(n.sender, trimmed, int(n.barStyle));
        else if (!gradient)
            dropHeldButtonShadows(n.sender, L, T);
    }

    // 3. Sizes of the image and the native text.
    int iw = 0, ih = 0;
    IMAGEINFO imageInfo = {};
    if (toolbar->hotImages && ImageList_GetImageInfo(toolbar->hotImages, index, &imageInfo)) {
        iw = imageInfo.rcImage.right - imageInfo.rcImage.left;
        ih = imageInfo.rcImage.bottom - imageInfo.rcImage.top;
    }
    const std::wstring text = nativeButtonText(n);
    RECT measured = {0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), int(text.size()), &measured, DT_CALCRECT);
    const int tw = measured.right - measured.left, th = measured.bottom - measured.top;

    // 4. Positions.
    int ix, iy, boxLeft, textTop;
    if (toolbar->styleFlags & TBSTYLE_LIST) {
        ix = L + 3;
        iy = T + 3 + (text.empty() ? 1 : 0);
        boxLeft = L + iw;
        textTop = T + (B - T) / 2 - (th + 2) / 2;
    } else {
        ix = int(std::floor(L + (Rr - L) / 2.0 - iw / 2.0));
        iy = int(std::ceil(T + (B - T) / 2.0 - (ih + th + 2) / 2.0)) + 1;
        boxLeft = L;
        textTop = iy + ih + 1;
    }
    const COLORREF arrowColour =
        disabled ? officeColour(n.barStyle, ROLE_BUTTONDISABLEDTEXT) : RGB(0, 0, 0);

    // 5. Whole drop-down: the arrow beside the image.
    if (kind == WHOLE_DROPDOWN) {
        ix -= 3;
        if (!text.empty())
            ix -= 1;
        if (look == Look::Themed) {
            int glyphLeft = text.empty() ? ix + iw - 4 : ix + iw;
            themePart(dc, TP_SPLITBUTTONDROPDOWN, disabled ? TS_DISABLED : TS_NORMAL, glyphLeft, T, Rr, T + ih);
        } else if (text.empty()) {
            drawDropDownArrow(dc, Rr - 8, T0 + (B - T) / 2 + 1, 5, 3, arrowColour);
        } else {
            drawDropDownArrow(dc, ix + iw + 4, T0 + (B - T) / 2 - 8, 5, 3, arrowColour);
        }
    }

    // 6. Split drop-down: the drop part is the rightmost 13 pixels.
    if (kind == SPLIT_DROPDOWN) {
        if (text.empty()) {
            ix -= 5;
        } else {
            ix = int(std::floor(L + (Rr - L - 11) / 2.0 - iw / 2.0));
            boxLeft -= 11;
        }
        if (look == Look::Themed) {
            int first, second;
            if (state == STATE_HOT) {
                first = TS_HOT;
                second = session.dropDownSource == DropDownSource::MenuButton ? TS_PRESSED : TS_HOT;
            } else {
                first = second = disabled ? TS_DISABLED : state == STATE_PRESSED ? TS_PRESSED : TS_NORMAL;
            }
            themePart(dc, TP_SPLITBUTTON, first, L, T, Rr - 13, B);
            themePart(dc, TP_SPLITBUTTONDROPDOWN, second, Rr - 13, T, Rr, B);
        } else {
            drawDropDownArrow(dc, Rr - 9, int(std::ceil(iy + (ih + th + 2) / 2.0 - 2)), 5, 3, arrowColour);
            if (gradient && session.dropDownSource != DropDownSource::MenuButton)
                frameBox(dc, RECT{Rr - 13, T, Rr, B}, officeBrush(n.barStyle, ROLE_MENUHOTBORDER));
        }
    }

    // 7. The image.
    if (disabled) {
        drawImage(toolbar->disabledImages, index, dc, ix, iy);
    } else if (look == Look::Themed &&
               (state == STATE_PRESSED || state == STATE_CHECKED || state == STATE_HOT_CHECKED ||
                state == STATE_PRESSED_CHECKED)) {
        drawImage(toolbar->normalImages, index, dc, ix + 1, iy);
    } else {
        drawImage(hotBit ? toolbar->hotImages : toolbar->normalImages, index, dc, ix, iy);
    }

    // 8. The text with its formatting codes, centred under (or beside) the image.
    if (!text.empty()) {
        const ToolbarButtonRecord *record = ownButtonRecord(n);
        const std::wstring &shown = record ? record->text : text;
        RECT box = {boxLeft, textTop, Rr, textTop + th};
        box.left = boxLeft + (Rr - boxLeft) / 2 - tw / 2;
        drawFormattedText(dc, shown.c_str(), &box, nullptr,
                          disabled ? FORMATTEXT_VCENTRE | FORMATTEXT_NOCOLOUR : FORMATTEXT_VCENTRE, n.sender);
    }

    // 9. The font stays for the next item.
    SelectObject(dc, oldFont);
}

// ---- The notification --------------------------------------------------------------------------------

// The UI style of the listed rebar whose window is `window` and whose style is not 0.
int64_t styledRebarStyle(HWND window)
{
    for (const RebarRecord &rebar : rebarList)
        if (rebar.window == window && rebar.uiStyle != 0)
            return rebar.uiStyle;
    return 0;
}

// Whether the item is a title of a menu bar on the sender (menuLock held).
bool isMenuBarTitle(HWND sender, DWORD_PTR item)
{
    for (const MenuRecord &record : menuList)
        if (record.barToolbar == sender && record.titleButtonId == int32_t(item) && record.popup == 0)
            return true;
    return false;
}

} // namespace

bool onBarCustomDraw(HWND host, NMHDR *header, LRESULT *result)
{
    auto *draw = reinterpret_cast<NMTBCUSTOMDRAW *>(header);
    Notification n = {draw, header->hwndFrom, findToolbarOfWindow(header->hwndFrom), 0, nullptr};
    bool set = false;
    if (n.toolbar) {
        if (!rebarList.empty())
            n.barStyle = styledRebarStyle(GetParent(n.sender));
        *result = CDRF_NOTIFYITEMDRAW;
        set = true;
        n.tracked = divertedToolbar(n.toolbar);
    }
    if (n.barStyle == 0 && !rebarList.empty()) {
        if (int64_t style = styledRebarStyle(n.sender)) {
            n.barStyle = style;
            *result = CDRF_NOTIFYITEMDRAW;
            set = true;
        }
    }
    const DWORD stage = draw->nmcd.dwDrawStage;
    const RECT &rc = draw->nmcd.rc;
    const bool officeBar = isOffice(n.barStyle);

    if (stage == CDDS_PREPAINT && n.toolbar) {
        // A paint cycle starts.
        n.toolbar->paintArea = draw->nmcd.rc;
        n.toolbar->refreshedBackground = RECT{};
    }
    // 1, 2
    if (stage == CDDS_PREERASE && n.toolbar && n.tracked) {
        drawToolbarBackground(n);
        *result = CDRF_NOTIFYITEMDRAW;
        set = true;
    }
    if (stage == CDDS_ITEMPREPAINT && n.toolbar && n.tracked)
        drawItemBackground(n);
    // 3
    if (stage == CDDS_ITEMPREPAINT && officeBar) {
        if (widestMonitorWidth == 0)
            EnumDisplayMonitors(nullptr, nullptr, widestMonitorProc, 0);
        startGdiPlus();
    }
    // 4, 5
    if (officeBar && rc.right - rc.left == 17) {
        *result = CDRF_SKIPDEFAULT;
        return true;
    }
    if (stage != CDDS_ITEMPREPAINT)
        return set;
    // 6
    const int width = rc.right - rc.left;
    if (officeBar && width >= 8 && width <= 11) {
        drawBandHeader(n);
        *result = CDRF_SKIPDEFAULT;
        return true;
    }
    bool title;
    {
        MenuLockHolder lock;
        title = isMenuBarTitle(n.sender, draw->nmcd.dwItemSpec);
    }
    if (n.toolbar && !title) {
        // 7 to 10
        bool drawn = true;
        if (n.barStyle == 0 && isToolkitSeparator(n))
            drawSystemSeparator(n);
        else if (visualStylesActive == 1 && n.barStyle <= 5 && n.toolbar->uiStyle != UISTYLE_IMAGEONLY)
            drawButton(n, Look::Themed);
        else if (officeBar && isToolkitSeparator(n))
            drawOfficeSeparator(n);
        else if (officeBar)
            drawButton(n, Look::Office);
        else if (n.toolbar->uiStyle == UISTYLE_IMAGEONLY)
            drawImageOnlyButton(n);
        else
            drawn = false;
        if (drawn) {
            *result = CDRF_SKIPDEFAULT;
            return true;
        }
    }
    if (title) {
        // 11, 12
        MenuLockHolder lock;
        LRESULT titleResult = *result;
        if (drawMenuBarTitle(draw, int(n.barStyle), &titleResult)) {
            *result = titleResult;
            return true;
        }
        return set;
    }
    // 13, 14
    if (draw->nmcd.uItemState == STATE_HOT) {
        *result = CDRF_DODEFAULT;
        return true;
    }
    return set;
}

void forgetToolbarButtonFont()
{
    if (buttonFont)
        DeleteObject(buttonFont);
    buttonFont = nullptr;
}

void releaseToolbarDrawing()
{
    forgetToolbarButtonFont();
}

// ---- Tooltips --------------------------------------------------------------------------------------

void onToolbarTooltipText(HWND, NMHDR *header)
{
    ToolbarTooltip *tip = findToolbarTooltip(int32_t(header->idFrom));
    if (!tip)
        return;
    if (header->code == TTN_GETDISPINFOW) {
        reinterpret_cast<NMTTDISPINFOW *>(header)->lpszText = const_cast<wchar_t *>(tip->text.c_str());
        return;
    }
    // The 8-bit copy is sized by the conversion: a multibyte code page may
    // need more than one byte per character.
    int bytes = WideCharToMultiByte(CP_ACP, 0, tip->text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    tip->narrowText.assign(size_t(bytes > 0 ? bytes : 1), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_ACP, 0, tip->text.c_str(), -1, &tip->narrowText[0], bytes, nullptr, nullptr);
    reinterpret_cast<NMTTDISPINFOA *>(header)->lpszText = &tip->narrowText[0];
}
