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
//   0     pre-paint (a cycle starts), toolbar, diverted     cycle's area background   -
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
// fills with what lies behind the toolbar. The background is refreshed once
// per paint cycle over the area the cycle paints (the cycle's start asks for
// one composition of that area, without the toolbar repainting, and copies
// all of it, the parts no item covers included; every item then copies its
// own rectangle), so a repaint costs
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
#include "core/colour.h"
#include "core/fonts.h"
#include "core/formatted_text.h"
#include "runtime/selected_object.h"
#include "core/small_routines.h"
#include "core/system_access.h"
#include "core/ui_element.h"
#include "render/diverted/diverted_dc.h"
#include "render/tracking/window_tracking.h"
#include <cmath>
#include <vsstyle.h>

namespace {

// ---- Helpers --------------------------------------------------------------------------------


constexpr UINT STATE_CHECKED = CDIS_CHECKED;                                     // 8
constexpr UINT STATE_HOT = CDIS_HOT;                                             // 0x40
constexpr UINT STATE_PRESSED = CDIS_HOT | CDIS_SELECTED;                         // 0x41
constexpr UINT STATE_HOT_CHECKED = CDIS_HOT | CDIS_CHECKED;                      // 0x48
constexpr UINT STATE_PRESSED_CHECKED = CDIS_HOT | CDIS_SELECTED | CDIS_CHECKED;  // 0x49

// The drop-down kinds (ButtonPaint::kind), from the native button's style
// bits: a whole drop-down has BTNS_WHOLEDROPDOWN, a split one BTNS_DROPDOWN
// alone, with or without BTNS_AUTOSIZE and the other style bits.
constexpr BYTE WHOLE_DROPDOWN = BTNS_WHOLEDROPDOWN | BTNS_AUTOSIZE;  // 0x90
constexpr BYTE SPLIT_DROPDOWN = BTNS_DROPDOWN | BTNS_AUTOSIZE;       // 0x18

// The Office palettes only, unlike paletteBrush: any other style, a Whidbey
// bar's included, reads black (a disabled arrow on a themed Whidbey bar).
HBRUSH officeBrush(int64_t style, PaletteRole role)
{
    return reinterpret_cast<HBRUSH>(intptr_t(getOfficePaletteColour(style, role, PALETTE_READ_BRUSH)));
}

COLORREF officeColour(int64_t style, PaletteRole role)
{
    return COLORREF(getOfficePaletteColour(style, role, PALETTE_READ_COLORREF));
}

// A palette value for GDI+: stored ARGB as it is, a COLORREF made opaque ARGB.
ARGB officeArgb(int64_t style, int role)
{
    uint32_t value = uint32_t(getOfficePaletteColour(style, role, PALETTE_READ_STORED));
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

// The buffer the composition fills with what lies behind the toolbar: its window buffer.
HDC backgroundDC(TrackedWindow *tracked)
{
    return tracked ? bufferDCOf(tracked, false) : nullptr;
}

TrackedWindow *divertedToolbar(const ToolbarRecord *toolbar)
{
    TrackedWindow *tracked = trackedWindowOf(toolbar->window);
    return tracked && tracked->bufferOwner && tracked->windowImage ? tracked : nullptr;
}

void copyBackground(HDC dc, const RECT &r, TrackedWindow *tracked)
{
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, backgroundDC(tracked), r.left, r.top, SRCCOPY);
}

// ---- Backgrounds ----------------------------------------------------------------------------

// Step 1: the composed background over an area (the notification's
// rectangle), then the strip of an Office toolbar with its right end softened.
void drawToolbarBackground(const Notification &n, const RECT &area)
{
    HDC dc = n.draw->nmcd.hdc;
    const RECT item = area;
    copyBackground(dc, item, n.tracked);
    if (!isOfficeUIStyle(n.toolbar->uiStyle))
        return;  // only the Office styles have a strip
    SIZE maximum = {};
    SendMessageW(n.toolbar->window, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&maximum));
    const int w = maximum.cx + 2, h = maximum.cy;
    const int bottom = item.bottom;
    const COLORREF oldTop = GetPixel(dc, w - 1, 0), oldBottom = GetPixel(dc, w - 1, bottom - 1);
    RECT strip = {0, 0, w, h};
    drawUIStyleElement(dc, n.toolbar->uiStyle, PALETTE_TOOLSTRIP_BACKGROUND_1, &strip,
                       BLIT_MATCH_HEIGHT | BLIT_CACHE_LIST);
    const COLORREF newTop = GetPixel(dc, w - 1, 0), newBottom = GetPixel(dc, w - 1, bottom - 1);
    SetPixel(dc, w - 1, 0, oldTop);
    SetPixel(dc, w - 2, 0, cornerBlend(newTop, oldTop));
    SetPixel(dc, w - 1, 1, cornerBlend(newTop, oldTop));
    SetPixel(dc, w - 1, bottom - 1, oldBottom);
    SetPixel(dc, w - 2, bottom - 1, cornerBlend(newBottom, oldBottom));
    SetPixel(dc, w - 1, bottom - 2, cornerBlend(newBottom, oldBottom));
}

// The composition renders what lies behind the toolbar into its window
// buffer over an area (toolbar client coordinates), without asking the
// toolbar to repaint; the area joins what the cycle has refreshed.
void refreshBackground(const Notification &n, RECT area)
{
    TrackedWindow *tracked = n.tracked;
    const RECT whole = trackedClientRectIn(tracked, tracked->rootPageWindow);
    UnionRect(&n.toolbar->refreshedBackground, &n.toolbar->refreshedBackground, &area);
    OffsetRect(&area, whole.left, whole.top);
    IntersectRect(&area, &area, &whole);
    tracked->inCustomDrawRefresh = true;
    RefreshPanelEx(reinterpret_cast<INT_PTR>(tracked->rootPanelExWindow), &area, 0);
    tracked->inCustomDrawRefresh = false;
}

// What a paint cycle paints: the box of the clipping region its paint
// selected (a diverted paint's update box), else the notification's
// rectangle. This window system gives the toolbar's size at its last layout
// there, not the update box: a toolbar grown by a row since paints that row
// outside it.
RECT paintedArea(const NMCUSTOMDRAW &draw)
{
    RECT area = draw.rc;
    if (HRGN clip = CreateRectRgn(0, 0, 0, 0)) {
        if (GetClipRgn(draw.hdc, clip) == 1)
            GetRgnBox(clip, &area);
        DeleteObject(clip);
    }
    return area;
}

// The whole toolbar, or the paint cycle's area when it has one.
RECT cycleArea(const Notification &n)
{
    if (!IsRectEmpty(&n.toolbar->paintArea))
        return n.toolbar->paintArea;
    const RECT whole = trackedClientRectIn(n.tracked, n.tracked->rootPageWindow);
    return RECT{0, 0, whole.right - whole.left, whole.bottom - whole.top};
}

// A paint cycle starts from the composed background over all of its area:
// the items cover only part of it, and the rest of the toolbar's buffer would
// keep whatever was drawn there before, such as a title that stood there
// before the toolbar wrapped or the strip's old end after it grew.
void drawCycleBackground(const Notification &n)
{
    const RECT area = cycleArea(n);
    refreshBackground(n, area);
    drawToolbarBackground(n, area);
}

// Step 2: every item starts from its own rectangle of the background the
// cycle refreshed; an item reaching past what was refreshed so far (the
// cycle's area and the first item's rectangle when the cycle began without
// one) refreshes once more. A full repaint so costs one composition of the
// toolbar, and a hot button changing one of the two buttons' area.
void drawItemBackground(const Notification &n)
{
    ToolbarRecord *toolbar = n.toolbar;
    const RECT &item = n.draw->nmcd.rc;
    RECT covered = {};
    if (!IsRectEmpty(&item) &&
        (!IntersectRect(&covered, &toolbar->refreshedBackground, &item) || !EqualRect(&covered, &item))) {
        RECT area = item;
        if (IsRectEmpty(&toolbar->refreshedBackground)) {
            const RECT cycle = cycleArea(n);
            UnionRect(&area, &area, &cycle);
        }
        refreshBackground(n, area);
    }
    copyBackground(n.draw->nmcd.hdc, item, n.tracked);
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
    if (toolbar && isOfficeUIStyle(toolbar->uiStyle)) {
        SIZE maximum = {};
        SendMessageW(toolbar->window, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&maximum));
        const int height = item.bottom - item.top;
        item.top = LONG(std::floor(item.top + height / 2.0 - maximum.cy / 2.0));
        item.bottom = item.top + maximum.cy;
        item.left += 2;
        const int left = item.left, top = item.top, bottom = item.bottom;
        const COLORREF oldTop = GetPixel(dc, left, top), oldTop1 = GetPixel(dc, left, top + 1),
                       oldBottom = GetPixel(dc, left, bottom - 1);
        drawUIStyleElement(dc, toolbar->uiStyle, PALETTE_TOOLSTRIP_BACKGROUND_1, &item,
                           BLIT_MATCH_HEIGHT | BLIT_CACHE_LIST);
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
            if (record.barToolbar == child && isMenuBarRecord(record)) {
                menuBarBand = true;
                break;
            }
    }
    if (menuBarBand && height <= 26) {
        dots = 2;
        y0 += 1;
    }
    HBRUSH shadow = officeBrush(n.barStyle, PALETTE_GRIPPER_SHADOW),
           solid = officeBrush(n.barStyle, PALETTE_GRIPPER_SOLID);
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
    fillBox(dc, m - 1, r.top + 3, m, r.bottom - 4, paletteBrush(UISTYLE_WHIDBEY, PALETTE_SEPARATOR_BAR));
    fillBox(dc, m, r.top + 4, m + 1, r.bottom - 3, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

void drawOfficeSeparator(const Notification &n)
{
    HDC dc = n.draw->nmcd.hdc;
    const RECT &r = n.draw->nmcd.rc;
    const int m = r.left + (r.right - r.left) / 2;
    fillBox(dc, m - 1, r.top + 5, m, r.bottom - 6, officeBrush(n.barStyle, PALETTE_TOOLBAR_SEPARATOR));
    fillBox(dc, m, r.top + 6, m + 1, r.bottom - 5, officeBrush(n.barStyle, PALETTE_TOOLBAR_SEPARATOR_SHADOW));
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
        return PALETTE_STICKY_SELECT_GRADIENT_1;
    case STATE_HOT:
        return trackingMenuButtonDropDown() ? PALETTE_MENU_HELD_GRADIENT_1 : PALETTE_TOOLBAR_HOT_GRADIENT_1;
    case STATE_PRESSED:
        return kind == WHOLE_DROPDOWN ? PALETTE_MENU_HELD_GRADIENT_1 : PALETTE_SELECT_GRADIENT_1;
    case STATE_HOT_CHECKED:
    case STATE_PRESSED_CHECKED:
        return PALETTE_SELECT_GRADIENT_1;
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

// The native text. Buttons the toolkit made keep that text in their
// records: two messages per item less, which is most of an item's paint
// where messages are dear.
std::wstring nativeButtonText(const Notification &n)
{
    if (const ToolbarButtonRecord *record = ownButtonRecord(n))
        return record->plainText;
    return toolbarButtonText(n.sender, int(n.draw->nmcd.dwItemSpec));
}

// A pressed button is under the pointer. Some toolbars report a button held
// with the mouse as selected but not hot while they hold the capture; it is
// drawn as every other pressed button.
UINT pressedUnderPointer(UINT state)
{
    return (state & CDIS_SELECTED) && !(state & CDIS_DISABLED) ? state | CDIS_HOT : state;
}

// A button being drawn in the themed or the Office look: what its steps work
// out and hand on.
struct ButtonPaint {
    const Notification &n;
    Look look;
    HDC dc;
    const ToolbarRecord *toolbar;
    UINT state;  // the item state as custom draw gives it, a held button made hot
    bool disabled, hotBit;
    int L, T0, Rr, B0;             // the item rectangle
    int T, B;                      // its top and bottom as drawn (the Office look trims them)
    int index = -1;                // the native button's index
    BYTE kind = 0;                 // WHOLE_DROPDOWN, SPLIT_DROPDOWN or 0
    bool gradient = false;         // an Office gradient fills the background
    int iw = 0, ih = 0;            // image size in the hot list
    std::wstring text;             // native text
    int tw = 0, th = 0;            // its measured size
    int ix = 0, iy = 0;            // where the image goes
    int boxLeft = 0, textTop = 0;  // the left edge of the text's box, and its top
    COLORREF arrowColour = 0;

    ButtonPaint(const Notification &notification, Look buttonLook)
        : n(notification), look(buttonLook), dc(n.draw->nmcd.hdc), toolbar(n.toolbar),
          state(pressedUnderPointer(n.draw->nmcd.uItemState)), disabled(state & CDIS_DISABLED),
          hotBit(state & CDIS_HOT), L(n.draw->nmcd.rc.left), T0(n.draw->nmcd.rc.top), Rr(n.draw->nmcd.rc.right),
          B0(n.draw->nmcd.rc.bottom), T(T0), B(B0)
    {
        if (look == Look::Office && isOfficeUIStyle(toolbar->uiStyle)) {
            T = T0 + 1;
            B = B0 - 2;
        }
    }
};

// The index and the drop-down kind, from the native button.
void readNativeButton(ButtonPaint &b)
{
    const NativeButton native = nativeButton(b.n.sender, b.n.draw->nmcd.dwItemSpec);
    b.index = native.index;
    b.kind = (native.style & BTNS_WHOLEDROPDOWN) ? WHOLE_DROPDOWN : (native.style & BTNS_DROPDOWN) ? SPLIT_DROPDOWN : 0;
}

void setButtonTextColour(const ButtonPaint &b)
{
    if (b.look == Look::Themed)
        SetTextColor(b.dc, GetSysColor(b.disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    else
        SetTextColor(b.dc, officeColour(b.toolbar->uiStyle, b.disabled ? PALETTE_BUTTON_DISABLED_TEXT
                                                            : b.hotBit ? PALETTE_BUTTON_HOT_TEXT
                                                                       : PALETTE_BUTTON_TEXT));
    SetBkMode(b.dc, TRANSPARENT);
}

// The background and frame by state; an Office drop-down button keeps or
// drops the shadows of its held look.
void drawButtonBackground(ButtonPaint &b)
{
    const Notification &n = b.n;
    const RECT trimmed = {b.L, b.T, b.Rr, b.B};
    if (b.look == Look::Themed) {
        int partState = themedButtonState(b.state);
        if (partState && b.kind != SPLIT_DROPDOWN)
            themePart(b.dc, TP_BUTTON, partState, b.L, b.T, b.Rr, b.B);
    } else if (int role = officeGradientRole(b.state, b.kind)) {
        b.gradient = true;
        fillOfficeGradient(b.dc, n.barStyle, role, b.L, b.T, b.Rr, b.B, b.T0);
        PaletteRole frameRole = b.kind && trackingMenuButtonDropDown() ? PALETTE_MENU_HELD_BORDER
                                : b.kind                               ? PALETTE_MENU_HOT_BORDER
                                : b.state == STATE_CHECKED             ? PALETTE_STICKY_SELECT_BORDER
                                                                       : PALETTE_MENU_HOT_BORDER;
        frameBox(b.dc, trimmed, officeBrush(n.barStyle, frameRole));
    }
    if (b.look == Look::Office && b.kind) {
        if (b.gradient && trackingMenuButtonDropDown())
            keepHeldButtonShadows(n.sender, trimmed, int(n.barStyle));
        else if (!b.gradient)
            dropHeldButtonShadows(n.sender, b.L, b.T);
    }
}

// The sizes of the image and of the native text (in the selected font).
void measureButtonContent(ButtonPaint &b)
{
    IMAGEINFO imageInfo = {};
    if (b.toolbar->hotImages && ImageList_GetImageInfo(b.toolbar->hotImages, b.index, &imageInfo)) {
        b.iw = imageInfo.rcImage.right - imageInfo.rcImage.left;
        b.ih = imageInfo.rcImage.bottom - imageInfo.rcImage.top;
    }
    b.text = nativeButtonText(b.n);
    // No text takes no room: measured, an empty text is one line high, and
    // the image would be placed above the middle for a line that is not there.
    if (b.text.empty())
        return;
    RECT measured = {0, 0, 0, 0};
    DrawTextW(b.dc, b.text.c_str(), int(b.text.size()), &measured, DT_CALCRECT);
    b.tw = measured.right - measured.left;
    b.th = measured.bottom - measured.top;
}

// Where the image and the text go: beside each other in a list toolbar, the
// text under the image otherwise.
void placeButtonContent(ButtonPaint &b)
{
    if (b.toolbar->styleFlags & TBSTYLE_LIST) {
        b.ix = b.L + 3;
        b.iy = b.T + 3 + (b.text.empty() ? 1 : 0);
        b.boxLeft = b.L + b.iw;
        b.textTop = b.T + (b.B - b.T) / 2 - (b.th + 2) / 2;
    } else {
        b.ix = int(std::floor(b.L + (b.Rr - b.L) / 2.0 - b.iw / 2.0));
        b.iy = int(std::ceil(b.T + (b.B - b.T) / 2.0 - (b.ih + b.th + 2) / 2.0)) + 1;
        b.boxLeft = b.L;
        b.textTop = b.iy + b.ih + 1;
    }
    b.arrowColour = b.disabled ? officeColour(b.n.barStyle, PALETTE_BUTTON_DISABLED_TEXT) : RGB(0, 0, 0);
}

// In a list toolbar the native toolbar lays a drop-down button out as image,
// text and arrow side by side, the arrow in the rightmost part: the image
// keeps its place at the left, and the text is centred between the image
// and that part (its box moves left by the part's width). Without the list
// style the image and the text are centred above each other, and both move
// left for the arrow (below).
bool listLayout(const ButtonPaint &b)
{
    return (b.toolbar->styleFlags & TBSTYLE_LIST) != 0;
}

int listArrowTop(const ButtonPaint &b)
{
    return b.T + (b.B - b.T) / 2 - 1;
}

void drawListWholeDropDown(ButtonPaint &b)
{
    if (!b.text.empty())
        b.boxLeft -= 11;
    if (b.look == Look::Themed)
        themePart(b.dc, TP_SPLITBUTTONDROPDOWN, b.disabled ? TS_DISABLED : TS_NORMAL, b.Rr - 13, b.T, b.Rr, b.B);
    else
        drawDropDownArrow(b.dc, b.Rr - 9, listArrowTop(b), 5, 3, b.arrowColour);
}

// A whole drop-down: the arrow beside the image, which moves left for it.
void drawWholeDropDown(ButtonPaint &b)
{
    if (listLayout(b)) {
        drawListWholeDropDown(b);
        return;
    }
    b.ix -= 3;
    if (!b.text.empty())
        b.ix -= 1;
    if (b.look == Look::Themed) {
        int glyphLeft = b.text.empty() ? b.ix + b.iw - 4 : b.ix + b.iw;
        themePart(b.dc, TP_SPLITBUTTONDROPDOWN, b.disabled ? TS_DISABLED : TS_NORMAL, glyphLeft, b.T, b.Rr, b.T + b.ih);
    } else if (b.text.empty()) {
        drawDropDownArrow(b.dc, b.Rr - 8, b.T0 + (b.B - b.T) / 2 + 1, 5, 3, b.arrowColour);
    } else {
        drawDropDownArrow(b.dc, b.ix + b.iw + 4, b.T0 + (b.B - b.T) / 2 - 8, 5, 3, b.arrowColour);
    }
}

// A split drop-down: the drop part is the rightmost 13 pixels; the image and
// the text's box move left for it.
void drawSplitDropDown(ButtonPaint &b)
{
    const int Rr = b.Rr;
    if (listLayout(b)) {
        if (!b.text.empty())
            b.boxLeft -= 11;
    } else if (b.text.empty()) {
        b.ix -= 5;
    } else {
        b.ix = int(std::floor(b.L + (Rr - b.L - 11) / 2.0 - b.iw / 2.0));
        b.boxLeft -= 11;
    }
    if (b.look == Look::Themed) {
        int first, second;
        if (b.state == STATE_HOT) {
            first = TS_HOT;
            second = trackingMenuButtonDropDown() ? TS_PRESSED : TS_HOT;
        } else {
            first = second = b.disabled ? TS_DISABLED : b.state == STATE_PRESSED ? TS_PRESSED : TS_NORMAL;
        }
        themePart(b.dc, TP_SPLITBUTTON, first, b.L, b.T, Rr - 13, b.B);
        themePart(b.dc, TP_SPLITBUTTONDROPDOWN, second, Rr - 13, b.T, Rr, b.B);
    } else {
        const int arrowTop = listLayout(b) ? listArrowTop(b) : int(std::ceil(b.iy + (b.ih + b.th + 2) / 2.0 - 2));
        drawDropDownArrow(b.dc, Rr - 9, arrowTop, 5, 3, b.arrowColour);
        if (b.gradient && !trackingMenuButtonDropDown())
            frameBox(b.dc, RECT{Rr - 13, b.T, Rr, b.B}, officeBrush(b.n.barStyle, PALETTE_MENU_HOT_BORDER));
    }
}

// The image from the list the state asks for (a pushed themed button's one
// pixel to the right).
void drawButtonImage(const ButtonPaint &b)
{
    const ToolbarRecord *toolbar = b.toolbar;
    const UINT state = b.state;
    if (b.disabled) {
        drawImage(toolbar->disabledImages, b.index, b.dc, b.ix, b.iy);
    } else if (b.look == Look::Themed && (state == STATE_PRESSED || state == STATE_CHECKED ||
                                          state == STATE_HOT_CHECKED || state == STATE_PRESSED_CHECKED)) {
        drawImage(toolbar->normalImages, b.index, b.dc, b.ix + 1, b.iy);
    } else {
        drawImage(b.hotBit ? toolbar->hotImages : toolbar->normalImages, b.index, b.dc, b.ix, b.iy);
    }
}

// The text with its formatting codes, centred under (or beside) the image.
void drawButtonText(const ButtonPaint &b)
{
    if (b.text.empty())
        return;
    const ToolbarButtonRecord *record = ownButtonRecord(b.n);
    const std::wstring &shown = record ? record->text : b.text;
    RECT box = {b.boxLeft, b.textTop, b.Rr, b.textTop + b.th};
    box.left = b.boxLeft + (b.Rr - b.boxLeft) / 2 - b.tw / 2;
    drawFormattedText(b.dc, shown.c_str(), &box, nullptr,
                      b.disabled ? FORMATTEXT_VCENTRE | FORMATTEXT_NOCOLOUR : FORMATTEXT_VCENTRE, b.n.sender);
}

// Steps 8 and 9: a button in the themed or the Office look.
void drawButton(const Notification &n, Look look)
{
    ButtonPaint b(n, look);
    readNativeButton(b);
    SelectedObject font(b.dc, toolbarButtonFont());
    setButtonTextColour(b);
    drawButtonBackground(b);
    measureButtonContent(b);
    placeButtonContent(b);
    if (b.kind == WHOLE_DROPDOWN)
        drawWholeDropDown(b);
    if (b.kind == SPLIT_DROPDOWN)
        drawSplitDropDown(b);
    drawButtonImage(b);
    drawButtonText(b);
}

// ---- The notification --------------------------------------------------------------------------------

// The UI style of the listed rebar named by `window` and `which`, when it is not 0.
int64_t styledRebarStyle(HWND window, RebarLookup which)
{
    auto style = toolbarRebarBranches.styledRebarStyle.load();
    return style ? style(window, which) : 0;
}

// Whether the item is a title of a menu bar on the sender (menuLock held).
bool isMenuBarTitle(HWND sender, DWORD_PTR item)
{
    for (const MenuRecord &record : menuList)
        if (record.barToolbar == sender && record.titleButtonId == int32_t(item) && isMenuBarRecord(record))
            return true;
    return false;
}

}  // namespace

bool onBarCustomDraw(HWND host, NMHDR *header, LRESULT *result)
{
    auto *draw = reinterpret_cast<NMTBCUSTOMDRAW *>(header);
    Notification n = {draw, header->hwndFrom, findToolbarOfWindow(header->hwndFrom), 0, nullptr};
    bool set = false;
    if (n.toolbar) {
        n.barStyle = styledRebarStyle(n.sender, RebarLookup::ParentOfWindow);
        *result = CDRF_NOTIFYITEMDRAW;
        set = true;
        n.tracked = divertedToolbar(n.toolbar);
    }
    if (n.barStyle == 0) {
        if (int64_t style = styledRebarStyle(n.sender, RebarLookup::Window)) {
            n.barStyle = style;
            *result = CDRF_NOTIFYITEMDRAW;
            set = true;
        }
    }
    const DWORD stage = draw->nmcd.dwDrawStage;
    const RECT &rc = draw->nmcd.rc;
    const bool officeBar = isOfficeUIStyle(n.barStyle);

    if (stage == CDDS_PREPAINT && n.toolbar) {
        // A paint cycle starts.
        n.toolbar->paintArea = paintedArea(draw->nmcd);
        n.toolbar->refreshedBackground = RECT{};
        if (n.tracked)
            drawCycleBackground(n);
    }
    // 1, 2
    if (stage == CDDS_PREERASE && n.toolbar && n.tracked) {
        drawToolbarBackground(n, draw->nmcd.rc);
        *result = CDRF_NOTIFYITEMDRAW;
        set = true;
    }
    if (stage == CDDS_ITEMPREPAINT && n.toolbar && n.tracked)
        drawItemBackground(n);
    // 3
    if (stage == CDDS_ITEMPREPAINT && officeBar) {
        if (auto measureMonitors = toolbarRebarBranches.measureWidestMonitorOnce.load())
            measureMonitors();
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
