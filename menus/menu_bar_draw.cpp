// menu_bar_draw.cpp - the titles of menu bars in the toolbar custom draw
// (at rest, hot, held) and the shadow pairs of held titles and held Office
// drop-down buttons; see menu_bar.h.
//
// A held title is joined to its open drop-down: the frame row the menu
// touches is filled in the held colour, and two shadow windows continue the
// menu's own shadows around the title. The pair is kept while the title stays
// held where it was: a repaint of a held title reuses it instead of making
// two layered windows again; it goes when the title is drawn at rest or hot,
// moves, or its owner is deactivated.
#include "menus/menu_bar.h"
#include "menus/drop_shadow.h"
#include "menus/menu_tracking.h"
#include "core/colour.h"
#include "core/system_access.h"
#include "core/ui_element.h"
#include "runtime/selected_object.h"

#include <vssym32.h>

#include <cstdlib>

rt::CursorList<TitleShadowPair> menuTitleShadowList;

namespace {

// The palette style of a look: menu records store Office 2003 by their own code.
int64_t paletteStyle(int32_t style)
{
    return style == UISTYLE_OFFICE2003_MENU ? UISTYLE_OFFICE2003 : style;
}

COLORREF paletteText(int32_t style, PaletteRole role)
{
    if (style == UISTYLE_WHIDBEY)
        return COLORREF(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, role));
    return COLORREF(getOfficePaletteColour(paletteStyle(style), role, PALETTE_READ_STORED));
}

TitleShadowPair *findPair(HWND owner, int x, int y)
{
    for (TitleShadowPair &pair : menuTitleShadowList)
        if (pair.owner == owner && pair.x == x && pair.y == y)
            return &pair;
    return nullptr;
}

void destroyPair(TitleShadowPair *pair)
{
    if (pair->sideShadow && IsWindow(pair->sideShadow))
        DestroyWindow(pair->sideShadow);
    if (pair->edgeShadow && IsWindow(pair->edgeShadow))
        DestroyWindow(pair->edgeShadow);
    rt::CursorKeeper<TitleShadowPair> keep(menuTitleShadowList);
    if (menuTitleShadowList.select(pair))
        menuTitleShadowList.deleteCurrent();
}

RECT screenRectOf(HWND toolbar, const RECT &r)
{
    RECT screen = r;
    MapWindowPoints(toolbar, nullptr, reinterpret_cast<POINT *>(&screen), 2);
    return screen;
}

// The shadows of a held title or button at r (toolbar client coordinates),
// in a look's style; kept while nothing about them changed.
void castHeldShadows(HWND toolbar, const RECT &r, int32_t style)
{
    const RECT screen = screenRectOf(toolbar, r);
    if (TitleShadowPair *kept = findPair(toolbar, r.left, r.top)) {
        if (EqualRect(&kept->made, &screen) && kept->sideShadow && IsWindow(kept->sideShadow))
            return;
        destroyPair(kept);
    }
    const int64_t value =
        style == UISTYLE_WHIDBEY
            ? getWhidbeyPaletteColour(UISTYLE_WHIDBEY, PALETTE_MENU_DROP_SHADOW)
            : getOfficePaletteColour(paletteStyle(style), PALETTE_MENU_DROP_SHADOW, PALETTE_READ_STORED);
    const uint32_t argb = uint32_t(value);
    const COLORREF colour = RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    const int strength = int(argb >> 24);
    const int L = r.left, T = r.top, Rr = r.right, B = r.bottom;
    TitleShadowPair pair;
    pair.owner = toolbar;
    pair.x = L;
    pair.y = T;
    pair.made = screen;
    if (menuSession().dropDownOpensUpward) {
        POINT side = {Rr, T - 1}, edge = {L + 4, B};
        ClientToScreen(toolbar, &side);
        ClientToScreen(toolbar, &edge);
        pair.sideShadow = createDropShadowWindow(side.x, side.y, 5, B - T + 1, colour, strength,
                                                 SHADOW_VERTICAL | SHADOW_FADE_IN_ONLY);
        pair.edgeShadow = createDropShadowWindow(edge.x, edge.y, Rr - L, 5, colour, strength, 0);
    } else {
        // In screen coordinates: side, where the shadow down the title's right
        // starts; edge, the title's bottom-left corner.
        POINT side = {Rr, T + 4}, edge = {L, B};
        ClientToScreen(toolbar, &side);
        ClientToScreen(toolbar, &edge);
        const LONG popupLeft = LONG(menuSession().rootPopupX);
        const RECT probe = {popupLeft, side.y, popupLeft + 1, side.y + 1};
        const LONG workAreaRight = monitorWorkArea(MonitorFromRect(&probe, MONITOR_DEFAULTTONEAREST)).right;
        int longer = 0;
        if (side.x > workAreaRight) {
            pair.edgeShadow = createDropShadowWindow(workAreaRight, edge.y, side.x - workAreaRight + 4, 5, colour,
                                                     strength, SHADOW_FADE_OUT_ONLY);
            longer = 1;
        } else if (edge.x < popupLeft) {
            pair.edgeShadow = createDropShadowWindow(edge.x + 4, edge.y, popupLeft - edge.x - 4, 5, colour, strength,
                                                     SHADOW_FADE_IN_ONLY);
        }
        pair.sideShadow = createDropShadowWindow(side.x, side.y, 5, (B - T) - 5 + longer, colour, strength,
                                                 SHADOW_VERTICAL | SHADOW_FADE_IN_ONLY);
    }
    menuTitleShadowList.append(pair);
}

void dropPairAt(HWND toolbar, int x, int y)
{
    if (TitleShadowPair *pair = findPair(toolbar, x, y))
        destroyPair(pair);
}

// The row of a held title that its drop-down touches, filled in the held colour.
void drawJoiningLine(HDC dc, int L, int T, int Rr, int B, HBRUSH brush)
{
    MenuSession &session = menuSession();
    const int64_t anchorX = session.dropDownAnchorX, popupLeft = session.rootPopupX,
                  popupWidth = session.rootPopupWidth, titleWidth = session.dropDownTitleWidth;
    int64_t from, to;
    if (anchorX < popupLeft) {
        from = L + popupLeft - anchorX;
        to = L + titleWidth - 1;
    } else if (popupLeft + popupWidth < anchorX + titleWidth) {
        from = L + 1;
        to = L + popupLeft + popupWidth - anchorX;
    } else {
        from = L + 1;
        to = Rr - 1;
    }
    const int row = session.dropDownOpensUpward ? T : B - 1;
    if (to > from && brush) {
        RECT line = {LONG(from), row, LONG(to), row + 1};
        FillRect(dc, &line, brush);
    }
}

bool drawnStyle(int32_t style)
{
    return (style >= 0 && style <= UISTYLE_OFFICE2003_MENU) || style == UISTYLE_OFFICE2007;
}

int luminance(COLORREF c)
{
    return (299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c)) / 1000;
}

// The text colour of an Office title at rest, readable over what the bar
// shows behind it. The palette's title colours are made for the bar's band
// background: white titles of the grey scheme (the one taken without visual
// styles) go with its dark band. Where the bar shows something else (a rebar
// that paints no band bitmap, a bar on the window itself), a title colour
// too close to the bar gives way to the look's menu text colour.
COLORREF readableTitleColour(HDC dc, const RECT &title, int32_t style, COLORREF colour)
{
    const COLORREF behind = GetPixel(dc, title.left + 1, (title.top + title.bottom) / 2);
    if (behind == CLR_INVALID)
        return colour;
    enum { LEAST_READABLE_DIFFERENCE = 96 };
    const COLORREF other = paletteText(style, PALETTE_MENU_TEXT);
    const int seen = std::abs(luminance(colour) - luminance(behind));
    if (seen >= LEAST_READABLE_DIFFERENCE || std::abs(luminance(other) - luminance(behind)) <= seen)
        return colour;
    return other;
}

}  // namespace

bool drawMenuBarTitle(NMTBCUSTOMDRAW *draw, int, LRESULT *result)
{
    const NMCUSTOMDRAW &cd = draw->nmcd;
    HWND toolbar = cd.hdr.hwndFrom;
    const MenuRecord *title = nullptr;
    for (const MenuRecord &record : menuList)
        if (record.barToolbar == toolbar && record.titleButtonId == int32_t(cd.dwItemSpec) && isMenuBarRecord(record)) {
            title = &record;
            break;
        }
    if (!title || !drawnStyle(title->uiStyle))
        return false;
    const int32_t style = title->uiStyle;
    const bool inactive = title->inactive;
    const bool hotState = cd.uItemState == CDIS_HOT;
    const bool held = hotState && title->dropDown;
    HDC dc = cd.hdc;
    int L = cd.rc.left, T = cd.rc.top, Rr = cd.rc.right, B = cd.rc.bottom;
    const int textRight = draw->rcText.right;
    if (!held)
        dropPairAt(toolbar, L, T);

    COLORREF textColour = GetSysColor(COLOR_MENUTEXT);
    RECT text = {L, T, L + textRight, B};
    if (!hotState) {
        // At rest: only the text.
        if (style <= 1 && inactive)
            textColour = GetSysColor(COLOR_GRAYTEXT);
        if (style == UISTYLE_WHIDBEY) {
            textColour = paletteText(style, inactive ? PALETTE_MENU_TITLE_INACTIVE_TEXT : PALETTE_MENU_TITLE_TEXT);
            text = RECT{L, T, Rr - 4, B};
        } else if (isOfficeMenuStyle(style)) {
            textColour = readableTitleColour(
                dc, cd.rc, style,
                paletteText(style, inactive ? PALETTE_MENU_TITLE_INACTIVE_TEXT : PALETTE_MENU_TITLE_TEXT));
            text = cd.rc;
        }
    } else if (style == 0 && visualStylesActive == 1 && toolbarTheme && drawThemeBackgroundProc) {
        RECT r = cd.rc;
        drawThemeBackgroundProc(toolbarTheme, dc, TP_BUTTON, held ? TS_PRESSED : TS_HOT, &r, nullptr);
    } else if (style <= 4) {
        RECT r = {L, T, Rr, B - 1};
        switch (style) {
        case 0:
        case 2:
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            DrawEdge(dc, &r, held ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            if (held)
                text = RECT{L + 1, T + 1, L + 1 + textRight, B + 1};
            break;
        case 1:
            FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
            textColour = GetSysColor(COLOR_HIGHLIGHTTEXT);
            break;
        case 3:
            DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
            break;
        case 4:
            DrawEdge(dc, &r, held ? EDGE_SUNKEN : EDGE_ETCHED, BF_RECT);
            if (held)
                text = RECT{L + 1, T + 1, L + 1 + textRight, B + 1};
            break;
        }
    } else if (style == UISTYLE_WHIDBEY) {
        B -= 1;
        Rr -= 4;
        RECT r = {L, T, Rr, B};
        FillRect(dc, &r, paletteBrush(style, held ? PALETTE_MENU_HELD : PALETTE_MENU_HOT));
        FrameRect(dc, &r, paletteBrush(style, held ? PALETTE_MENU_HELD_BORDER : PALETTE_MENU_HOT_BORDER));
        if (held) {
            drawJoiningLine(dc, L, T, Rr, B, paletteBrush(style, PALETTE_MENU_HELD));
            castHeldShadows(toolbar, r, style);
        }
        textColour = paletteText(style, held ? PALETTE_MENU_TITLE_HELD_TEXT : PALETTE_MENU_TITLE_HOT_TEXT);
        text = RECT{L, T, Rr, cd.rc.bottom};
    } else {
        const int paletteOf = int(paletteStyle(style));
        RECT inner = {L + 1, T + 1, Rr - 1, B - 1};
        if (held) {
            FrameRect(dc, &cd.rc, paletteBrush(style, PALETTE_MENU_HELD_BORDER));
            drawJoiningLine(dc, L, T, Rr, B, paletteBrush(style, PALETTE_MENU_HELD_GRADIENT_2));
            drawUIStyleElement(dc, paletteOf, PALETTE_MENU_HELD_GRADIENT_1, &inner, 4096);
            castHeldShadows(toolbar, cd.rc, style);
        } else {
            drawUIStyleElement(dc, paletteOf, PALETTE_MENU_HOT_GRADIENT_1, &inner, 4096);
            FrameRect(dc, &cd.rc, paletteBrush(style, PALETTE_MENU_HOT_BORDER));
        }
        textColour = paletteText(style, held ? PALETTE_MENU_TITLE_HELD_TEXT : PALETTE_MENU_TITLE_HOT_TEXT);
        text = cd.rc;
    }

    const std::wstring caption = toolbarButtonText(toolbar, int(cd.dwItemSpec));
    SelectedObject font(dc, ensureMenuItemFont());
    SetTextColor(dc, textColour);
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, caption.c_str(), int(caption.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    *result = CDRF_SKIPDEFAULT;
    return true;
}

void destroyTitleShadows()
{
    while (!menuTitleShadowList.empty())
        destroyPair(&*menuTitleShadowList.begin());
}

void dropTitleShadowsOf(HWND toolbar)
{
    for (auto it = menuTitleShadowList.begin(); it != menuTitleShadowList.end();) {
        TitleShadowPair *pair = &*it++;
        if (pair->owner == toolbar) {
            destroyPair(pair);
            it = menuTitleShadowList.begin();
        }
    }
}

void keepHeldButtonShadows(HWND toolbar, const RECT &rect, int barStyle)
{
    castHeldShadows(toolbar, rect, int32_t(barStyle == UISTYLE_OFFICE2003 ? UISTYLE_OFFICE2003_MENU : barStyle));
}

void dropHeldButtonShadows(HWND toolbar, int x, int y)
{
    dropPairAt(toolbar, x, y);
}
