// popup_menu.cpp - popupMenuWindowProc: the popup windows of a tracked toolkit
// menu, subclassed by the window-watch hook when the system makes them.
//
// Each open popup keeps a PopupMenuState (its address is the window's user
// data) chained to the popup it opened from; innermostPopupState names the
// innermost. The procedure lends the root popup's UI style to submenus,
// switches the system's selection fade off while toolkit popups are open,
// corrects the selection Windows reports with MN_SELECTITEM, starts the scroll
// thread on the scroll items of an overflow copy, places the root popup and
// its submenus, paints the frame, background and image column in the menu's
// UI style, joins the first popup to the title it hangs from and gives each
// popup its drop shadows. The items are owner-drawn through the bar host.
//
// Windows sizes a new popup in a first WM_WINDOWPOSCHANGING pass and moves it
// in a second; the second pass places submenus, and the WM_WINDOWPOSCHANGED
// after it makes the shadows.
//
// Messages by UI style (system 0-4, Whidbey 5, Office 6 and UISTYLE_OFFICE2007;
// other values pass everything to the class procedure):
//
//   message          system             Whidbey            Office
//   WM_CREATE        class              class              border styles removed, then class
//   WM_NCCALCSIZE    class              class              own frame: 1 px sides, 2 px top and bottom
//   WM_ERASEBKGND    cache or COLOR_MENU cache or column+bg cache or column+bg
//   WM_NCPAINT       class + theme band class + frame       frame only
//   WM_PRINT         class + theme band class + frame       class + print frame
//
// menuLock is held for the whole handling of a message, across the class
// procedure, except before the class procedure of MN_SELECTITEM and of the
// Office positioning.
//
// Sections: helpers / creation and destruction / MN_SELECTITEM / positioning /
// painting / the window procedure.
#include "menus/popup_menu.h"
#include "menus/drop_shadow.h"
#include "menus/menu.h"
#include "menus/menu_bar.h"
#include "menus/menu_tracking.h"
#include "core/colour.h"
#include "core/system_access.h"
#include "core/toolkit.h"
#include "core/ui_element.h"
#include "runtime/destroy_messages.h"

#include <vssym32.h>

namespace {

// ---- Helpers -------------------------------------------------------------------------------

enum PopupLook { LOOK_SYSTEM, LOOK_WHIDBEY, LOOK_OFFICE, LOOK_NONE };

PopupLook popupLookOf(const MenuRecord *record)
{
    if (!record)
        return LOOK_NONE;
    const int32_t style = record->uiStyle;
    if (style < UISTYLE_WHIDBEY)
        return LOOK_SYSTEM;
    if (style == UISTYLE_WHIDBEY)
        return LOOK_WHIDBEY;
    if (isOfficeMenuStyle(style))
        return LOOK_OFFICE;
    return LOOK_NONE;
}

LRESULT callClassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC procedure = menuRun().systemPopupMenuProc ? menuRun().systemPopupMenuProc : DefWindowProcW;
    return CallWindowProcW(procedure, window, message, wParam, lParam);
}

bool isLiveState(const PopupMenuState *state)
{
    return state && menuRun().popupMenuList.contains(state);
}

SIZE windowSizeOf(HWND window)
{
    RECT r = {};
    GetWindowRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The menu a popup shows: its submenu, or the tracked menu for the root popup.
HMENU shownMenu(const PopupMenuState *state)
{
    return state->menu ? state->menu : menuSession().trackedMenu;
}

// Width of the image column: the image width of the menu's items plus the
// item gap; 2 more in Office 2007.
int gutterWidth(const PopupMenuState *state, const MenuRecord *record)
{
    int imageWidth = menuImageWidth;
    HMENU menu = shownMenu(state);
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position)
        if (MenuItemRecord *item = menuItemAt(menu, position)) {
            imageWidth = item->imageWidth;
            break;
        }
    int gutter = imageWidth + int(menuRun().menuGutterGap);
    if (record->uiStyle == UISTYLE_OFFICE2007)
        gutter += 2;
    return gutter;
}

bool cacheIsValid(const MenuRecord *record)
{
    return record->cachedDC && record->cachedWidth == record->openWidth && record->cachedHeight == record->openHeight;
}

HBRUSH whidbeyBrush(PaletteRole role)
{
    return paletteBrush(UISTYLE_WHIDBEY, role);
}

HBRUSH officeBrush(const MenuRecord *record, PaletteRole role)
{
    return paletteBrush(record->uiStyle, role);
}

void setSelectionFade(BOOL on)
{
    SystemParametersInfoW(SPI_SETSELECTIONFADE, 0, reinterpret_cast<PVOID>(intptr_t(on)), 0);
}

// ---- Creation and destruction ------------------------------------------------------------

// The state of a popup window that reaches the procedure for the first time;
// 0 when no toolkit menu is tracked (the window then goes back to its class).
PopupMenuState *openPopupMenuState(HWND window)
{
    MenuSession &session = menuSession();
    if (!isMenuRecord(session.trackedMenuRecord))
        return nullptr;
    session.menuPaintState = MenuPaintState::FirstPaint;
    session.innermostPopupMenu = session.pendingSubmenu;
    MenuRecord *record = session.trackedMenuRecord;
    if (!menuRun().innermostPopupState) {
        session.rootPopupStyle = record->uiStyle;
        session.popupDestroyed = false;
        session.moveRepaintPending = false;
    }

    // A submenu is drawn in the root popup's style while it is open.
    int32_t savedStyle = -1;
    if (session.submenuPending && session.pendingSubmenu) {
        if (MenuRecord *submenu = findMenuRecordOfHandle(session.pendingSubmenu)) {
            record = submenu;
            savedStyle = record->uiStyle;
            record->uiStyle = int32_t(session.rootPopupStyle);
            remeasureMenuItems(record->handle);
            if (!isMenuRecord(record)) {  // freed meanwhile: nothing to give back
                record = session.trackedMenuRecord;
                savedStyle = -1;
            }
        }
    }
    if (!isMenuRecord(record))
        return nullptr;

    PopupMenuState &state = menuRun().popupMenuList.append(PopupMenuState{});
    state.menuRecord = record;
    state.savedStyle = savedStyle;
    state.window = window;
    state.menu = session.pendingSubmenu;
    state.savedSelectionTop = int32_t(session.lastSelectedItemTop);
    state.parentState = menuRun().innermostPopupState;
    menuRun().innermostPopupState = &state;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));

    if (record->uiStyle >= UISTYLE_WHIDBEY && !session.savedSelectionFade) {
        BOOL fade = FALSE;
        SystemParametersInfoW(SPI_GETSELECTIONFADE, 0, &fade, 0);
        session.savedSelectionFade = fade != FALSE;
        if (session.savedSelectionFade)
            setSelectionFade(FALSE);
    }
    if (!session.overflowPopupWindow && session.overflowMenu)
        session.overflowPopupWindow = window;
    session.openPopupCount += 1;
    session.popupDestroyed = false;
    return &state;
}

LRESULT onPopupDestroy(HWND window, PopupMenuState *state, WPARAM wParam, LPARAM lParam)
{
    MenuSession &session = menuSession();
    PopupMenuState *parent = isLiveState(state->parentState) ? state->parentState : nullptr;
    if (parent)
        session.innermostPopupMenu = parent->menu;
    session.lastPopupX = state->savedParentX;
    menuRun().innermostPopupState = parent;
    session.lastSelectedItemTop = state->savedSelectionTop;
    if (state->joiningShadow && IsWindow(state->joiningShadow))
        DestroyWindow(state->joiningShadow);
    if (state->hiddenParentShadow && IsWindow(state->hiddenParentShadow))
        ShowWindow(state->hiddenParentShadow, SW_SHOWNA);
    MenuRecord *record = state->menuRecord;
    const int32_t savedStyle = state->savedStyle;
    {
        rt::CursorKeeper<PopupMenuState> keep(menuRun().popupMenuList);
        if (menuRun().popupMenuList.select(state))
            menuRun().popupMenuList.deleteCurrent();
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (savedStyle >= 0 && isMenuRecord(record)) {
        record->uiStyle = savedStyle;
        remeasureMenuItems(record->handle);
    }
    LRESULT result = callClassProcedure(window, WM_DESTROY, wParam, lParam);
    if (menuRun().systemPopupMenuProc)
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(menuRun().systemPopupMenuProc));
    session.openPopupCount -= 1;
    if (session.savedSelectionFade && session.openPopupCount <= 0) {
        setSelectionFade(TRUE);
        session.savedSelectionFade = false;
    }
    session.popupDestroyed = true;
    return result;
}

// ---- MN_SELECTITEM ---------------------------------------------------------------------------

// Windows clears the selection when the pointer leaves the items, also onto
// the frame band beside them: the item level with the pointer stays selected
// while the pointer is still inside the popup. Returns the position, or -1.
int itemUnderPointer(HWND window, HMENU menu)
{
    POINT pointer;
    RECT popup;
    if (!GetCursorPos(&pointer) || !GetWindowRect(window, &popup))
        return -1;
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        RECT item;
        if (!GetMenuItemRect(nullptr, menu, UINT(position), &item))
            continue;
        if (pointer.y < item.top || pointer.y > item.bottom)
            continue;
        bool inside = pointer.y > popup.top + 1 && pointer.y < popup.bottom - 1 && pointer.x > popup.left &&
                      pointer.x < popup.right;
        if (!GetSubMenu(menu, position))
            inside = inside && pointer.x > popup.left + 1 && pointer.x < popup.right - 2;
        return inside ? position : -1;
    }
    return -1;
}

// Hovering the scroll item at either end of the overflow copy starts the
// scroll steps (on this thread, one per timer tick); an ordinary item stops
// the request.
void checkScrollItem(int position)
{
    MenuSession &session = menuSession();
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    auto *item = position >= 0 && GetMenuItemInfoW(session.overflowMenu, UINT(position), TRUE, &info)
                     ? reinterpret_cast<MenuItemRecord *>(info.dwItemData)
                     : nullptr;
    if (!isMenuItemRecord(item)) {
        session.scrollRequested = false;
        return;
    }
    if (!session.scrollRequested && !menuScrollTimerRunning()) {
        if (item->scrollMarker == SCROLL_MARKER_UP)
            startMenuScrollTimer(MenuScrollDirection::TowardsEarlier);
        else if (item->scrollMarker == SCROLL_MARKER_DOWN)
            startMenuScrollTimer(MenuScrollDirection::TowardsLater);
    }
    if (item->scrollMarker == 0)
        session.scrollRequested = false;
}

LRESULT onSelectItem(MenuLockHolder &lock, HWND window, PopupMenuState *state, WPARAM wParam, LPARAM lParam)
{
    MenuSession &session = menuSession();
    HMENU menu = shownMenu(state);
    int position = int(int32_t(wParam));
    if (position < 0)
        position = itemUnderPointer(window, menu);
    session.popupItemSelected = position >= 0;

    HMENU submenu = position >= 0 ? GetSubMenu(menu, position) : nullptr;
    if (submenu) {
        // Another popup that shows the submenu already loses its selection.
        HWND other = nullptr;
        for (const PopupMenuState &open : menuRun().popupMenuList)
            if (open.window != window && open.menu == submenu) {
                other = open.window;
                break;
            }
        if (other)
            SendMessageW(other, MN_SELECTITEM, WPARAM(-1), 0);
    }
    session.pendingSubmenu = submenu;
    session.submenuPending = submenu != nullptr;

    if (window == session.overflowPopupWindow && !session.scrollStop)
        checkScrollItem(position);
    if (session.menuScrolling || session.scrollStop)
        position = -1;
    lock.release();
    return callClassProcedure(window, MN_SELECTITEM, WPARAM(intptr_t(position)), lParam);
}

// ---- Positioning ---------------------------------------------------------------------------

// Lets the bar repaint the parts of the drop-down's previous rectangle that
// the popup has left.
void repaintBarBehind(HWND window)
{
    MenuSession &session = menuSession();
    MenuBarKeys &barKeys = menuBarKeys();
    RECT now;
    if (!barKeys.activeBarWindow || !GetWindowRect(window, &now))
        return;
    const RECT before = {int(session.previousPopupX), int(session.previousPopupY),
                         int(session.previousPopupX + session.previousPopupWidth),
                         int(session.previousPopupY + session.previousPopupHeight)};
    RECT strips[3];
    int count = 0;
    if (now.right < before.right)
        strips[count++] = RECT{now.right, before.top, before.right, before.bottom};
    if (now.left > before.left)
        strips[count++] = RECT{before.left, before.top, now.left, before.bottom};
    if (now.top > before.bottom)
        strips[count++] = before;
    for (int i = 0; i < count; ++i) {
        MapWindowPoints(nullptr, barKeys.activeBarWindow, reinterpret_cast<POINT *>(&strips[i]), 2);
        SendMessageW(barKeys.activeBarWindow, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(barKeys.activeBarWindow, &strips[i], nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        SendMessageW(barKeys.activeBarWindow, WM_SETREDRAW, FALSE, 0);
    }
}

LRESULT onPositionChanging(MenuLockHolder &lock, HWND window, PopupMenuState *state, MenuRecord *record, WPARAM wParam,
                           LPARAM lParam)
{
    auto *pos = reinterpret_cast<WINDOWPOS *>(lParam);
    if (!pos)
        return callClassProcedure(window, WM_WINDOWPOSCHANGING, wParam, lParam);
    // The overflow popup keeps its place and size while its items change.
    if (window == menuSession().overflowPopupWindow && (menuSession().menuScrolling || menuSession().scrollRequested)) {
        pos->flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
        return 0;
    }
    // A drop-down that moves while composition is off: what it uncovers is
    // repainted between its passes.
    if (!compositionEnabled && record->dropDown) {
        if (menuSession().moveRepaintPending) {
            if (menuSession().previousPopupWidth != 0)
                repaintUncoveredMenuArea(window);
            RECT now = {};
            GetWindowRect(window, &now);
            menuSession().keepPreviousPopupRect(now);
            // Not drawn now; a hide, no-move or no-size pass keeps its meaning.
            pos->flags |= SWP_NOREDRAW;
            menuSession().moveRepaintPending = false;
            return 0;
        }
        if (state->positionPasses == 1) {
            menuSession().moveRepaintPending = true;
            if (menuSession().previousPopupWidth != 0)
                repaintBarBehind(window);
        }
    }

    const SIZE size = windowSizeOf(window);
    const RECT workArea = monitorWorkArea(MonitorFromPoint(POINT{pos->x, pos->y}, MONITOR_DEFAULTTONEAREST));
    switch (popupLookOf(record)) {
    case LOOK_SYSTEM: {
        LRESULT result = callClassProcedure(window, WM_WINDOWPOSCHANGING, wParam, lParam);
        positionPopupMenu(state, pos, size, workArea);
        return result;
    }
    case LOOK_WHIDBEY:
        callClassProcedure(window, WM_WINDOWPOSCHANGING, wParam, lParam);
        positionPopupMenu(state, pos, size, workArea);
        return 0;
    case LOOK_OFFICE:
        positionPopupMenu(state, pos, size, workArea);
        lock.release();
        callClassProcedure(window, WM_WINDOWPOSCHANGING, wParam, lParam);
        return 0;
    case LOOK_NONE:
        break;
    }
    return callClassProcedure(window, WM_WINDOWPOSCHANGING, wParam, lParam);
}

// ---- Painting ----------------------------------------------------------------------------

// The popup of the tracking that paints a frame first hangs from the title.
void noteFramePainted(HWND window)
{
    if (!menuSession().firstPopupWindow)
        menuSession().firstPopupWindow = window;
}

// Offset of the title joint from the popup's left edge.
int64_t jointOffset(int64_t step)
{
    const int64_t offset = menuSession().dropDownTitleOffset;
    if (offset >= step)
        return offset - step;
    if (offset >= 1)
        return 0;
    return offset;
}

// Erases the border along the title the first popup hangs from, so that the
// drop-down and its held title read as one shape.
void drawTitleJoint(HWND window, HDC dc, int height, int64_t left, int64_t right, HBRUSH brush)
{
    MenuSession &session = menuSession();
    if (session.dropDownTitleWidth == 0 || window != session.firstPopupWindow)
        return;
    const int top = session.dropDownOpensUpward ? height - 1 : 0;
    fillBox(dc, int(left), top, int(right), top + 1, brush);
}

// Fills the 2-pixel band inside the outer border with the theme's popup
// background (visual styles with common controls 6.1 only).
void drawThemeFrame(HDC dc, SIZE size)
{
    const bool version61 = comctlVersionMajor > 6 || (comctlVersionMajor == 6 && comctlVersionMinor > 0);
    if (visualStylesActive != 1 || !version61)
        return;
    COLORREF colour = 0;
    if (!menuTheme || !getThemeColorProc || FAILED(getThemeColorProc(menuTheme, 9, 1, TMT_FILLCOLORHINT, &colour)))
        colour = GetSysColor(COLOR_MENU);  // a theme without the colour
    HBRUSH brush = CreateSolidBrush(colour);
    const int w = size.cx, h = size.cy;
    fillBox(dc, 1, 1, w - 1, 3, brush);
    fillBox(dc, 1, h - 3, w - 1, h - 1, brush);
    fillBox(dc, 1, 3, 3, h - 3, brush);
    fillBox(dc, w - 3, 3, w - 1, h - 3, brush);
    DeleteObject(brush);
}

// The colour of the bar a button drop-down hangs from, just above the anchor.
HBRUSH barBorderBrush()
{
    MenuBarKeys &barKeys = menuBarKeys();
    if (!barKeys.activeBarWindow)
        return nullptr;
    POINT point = {int(menuSession().dropDownAnchorX), int(menuSession().dropDownAnchorY - 5)};
    RECT bar;
    if (!GetWindowRect(barKeys.activeBarWindow, &bar))
        return nullptr;
    HDC barDC = GetWindowDC(barKeys.activeBarWindow);
    if (!barDC)
        return nullptr;
    COLORREF colour = GetPixel(barDC, point.x - bar.left, point.y - bar.top);
    ReleaseDC(barKeys.activeBarWindow, barDC);
    return colour == CLR_INVALID ? nullptr : CreateSolidBrush(colour);
}

void drawWhidbeyFrame(HWND window, HDC dc, SIZE size, const MenuRecord *record, bool printing)
{
    const int w = size.cx, h = size.cy;
    noteFramePainted(window);
    frameBox(dc, 1, 1, w - 1, h - 1, whidbeyBrush(PALETTE_BACKGROUND));
    // A 2-pixel band in the background colour inside the border.
    BitBlt(dc, 0, 2, w, 1, dc, 0, 1, SRCCOPY);
    BitBlt(dc, 2, 0, 1, h, dc, 1, 0, SRCCOPY);
    BitBlt(dc, 0, h - 3, w, 1, dc, 0, h - 2, SRCCOPY);
    BitBlt(dc, w - 3, 0, 1, h, dc, w - 2, 0, SRCCOPY);
    HBRUSH border = nullptr;
    if (printing && menuSession().dropDownSource == DropDownSource::MenuButton)
        border = barBorderBrush();
    frameBox(dc, 0, 0, w, h, border ? border : paletteBrush(record->uiStyle, PALETTE_MENU_HELD_BORDER));
    if (border)
        DeleteObject(border);
    const int64_t b = jointOffset(2);
    drawTitleJoint(window, dc, h, b + 1, menuSession().dropDownTitleWidth + b - 5, whidbeyBrush(PALETTE_MENU_BAR));
}

void drawOfficeFrame(HWND window, HDC dc, SIZE size, const MenuRecord *record)
{
    const int w = size.cx, h = size.cy;
    noteFramePainted(window);
    frameBox(dc, 1, 1, w - 1, 2, officeBrush(record, PALETTE_BACKGROUND));
    frameBox(dc, 1, h - 2, w - 1, h - 1, officeBrush(record, PALETTE_BACKGROUND));
    frameBox(dc, 0, 0, w, h, officeBrush(record, PALETTE_MENU_HELD_BORDER));
    const int64_t b = jointOffset(4);
    drawTitleJoint(window, dc, h, b + 1, menuSession().dropDownTitleWidth - 1 + b,
                   officeBrush(record, PALETTE_BACKGROUND));
}

// WM_PRINT paints client and frame into one DC: the frame is 1 pixel wide at
// the sides and 2 at top and bottom, so the client starts at (1, 2).
void drawOfficePrintFrame(HWND window, HDC dc, SIZE size, const PopupMenuState *state, const MenuRecord *record)
{
    MenuSession &session = menuSession();
    const int w = size.cx, h = size.cy;
    const int gutter = gutterWidth(state, record);
    noteFramePainted(window);
    RECT top = {1, 2, gutter + 3, 3};
    drawUIStyleElement(dc, record->uiStyle, PALETTE_MENU_BAR, &top, BLIT_MATCH_WIDTH);
    if (cacheIsValid(record)) {
        BitBlt(dc, 1, 3, 2, record->cachedHeight, record->cachedDC, 0, 0, SRCCOPY);
    } else {
        RECT band = {1, 3, 3, h - 3};
        drawUIStyleElement(dc, record->uiStyle, PALETTE_MENU_BAR, &band, 0);
    }
    fillBox(dc, gutter + 3, 2, w, 3, officeBrush(record, PALETTE_BACKGROUND));
    frameBox(dc, 0, 1, w - 1, h - 1, officeBrush(record, PALETTE_BACKGROUND));
    BitBlt(dc, 0, h - 3, w, 1, dc, 0, 2, SRCCOPY);
    BitBlt(dc, w - 3, 0, 2, h, dc, w - 5, 0, SRCCOPY);
    frameBox(dc, 0, 0, w, h,
             session.dropDownSource == DropDownSource::MenuButton && session.heldButtonBorderBrush
                 ? session.heldButtonBorderBrush
                 : officeBrush(record, PALETTE_MENU_HELD_BORDER));
    const int64_t b = jointOffset(4);
    drawTitleJoint(window, dc, h, b + 1, session.dropDownTitleWidth - 1 + b, officeBrush(record, PALETTE_BACKGROUND));
}

// Items left to the captured image during a first paint are not drawn. The
// image went onto the window at WM_ERASEBKGND, but a menu class that fills
// its whole client in its own paint (Wine's does, after the erase) leaves
// those items blank: once the class has painted, the image goes on the
// window again, around the items drawn highlighted in that paint.
void showKeptImageAgain(HWND window, const PopupMenuState *state, const MenuRecord *record)
{
    HMENU menu = shownMenu(state);
    if (!cacheIsValid(record) || menu != record->handle)
        return;
    HDC dc = GetDC(window);
    if (!dc)
        return;
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        RECT item;
        if ((GetMenuState(menu, UINT(position), MF_BYPOSITION) & MF_HILITE) &&
            GetMenuItemRect(nullptr, menu, UINT(position), &item)) {
            MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&item), 2);
            ExcludeClipRect(dc, item.left, item.top, item.right, item.bottom);
        }
    }
    BitBlt(dc, 0, 0, record->cachedWidth, record->cachedHeight, record->cachedDC, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
}

LRESULT onEraseBackground(HDC dc, SIZE size, const PopupMenuState *state, const MenuRecord *record, PopupLook look)
{
    if (cacheIsValid(record)) {
        BitBlt(dc, 0, 0, record->cachedWidth, record->cachedHeight, record->cachedDC, 0, 0, SRCCOPY);
        return 0;
    }
    const int w = size.cx, h = size.cy;
    switch (look) {
    case LOOK_SYSTEM:
        fillBox(dc, 0, 0, w, h, GetSysColorBrush(COLOR_MENU));
        break;
    case LOOK_WHIDBEY: {
        const int gutter = gutterWidth(state, record);
        fillBox(dc, gutter + 1, 0, w, h, whidbeyBrush(PALETTE_BACKGROUND));
        fillBox(dc, 0, 0, gutter + 1, h, whidbeyBrush(PALETTE_MENU_BAR));
        break;
    }
    case LOOK_OFFICE: {
        const int gutter = gutterWidth(state, record);
        RECT column = {0, 0, gutter + 2, h - 4};
        drawUIStyleElement(dc, record->uiStyle, PALETTE_MENU_BAR, &column, BLIT_MATCH_WIDTH);
        // The background is one colour: a solid fill of the role.
        fillBox(dc, gutter + 2, 0, w - 2, h - 4, officeBrush(record, PALETTE_BACKGROUND));
        break;
    }
    case LOOK_NONE:
        break;
    }
    return 0;
}

LRESULT onNonClientPaint(HWND window, WPARAM wParam, LPARAM lParam, const MenuRecord *record, PopupLook look)
{
    LRESULT result = 0;
    if (look != LOOK_OFFICE)
        result = callClassProcedure(window, WM_NCPAINT, wParam, lParam);
    HDC dc = GetWindowDC(window);
    if (!dc)
        return result;
    const SIZE size = windowSizeOf(window);
    if (look == LOOK_SYSTEM)
        drawThemeFrame(dc, size);
    else if (look == LOOK_WHIDBEY)
        drawWhidbeyFrame(window, dc, size, record, false);
    else
        drawOfficeFrame(window, dc, size, record);
    ReleaseDC(window, dc);
    return look == LOOK_OFFICE ? 0 : result;
}

LRESULT onPrint(HWND window, WPARAM wParam, LPARAM lParam, const PopupMenuState *state, const MenuRecord *record,
                PopupLook look)
{
    LRESULT result = callClassProcedure(window, WM_PRINT, wParam, lParam);
    HDC dc = reinterpret_cast<HDC>(wParam);
    if (!dc)
        return result;
    const SIZE size = windowSizeOf(window);
    if (look == LOOK_SYSTEM)
        drawThemeFrame(dc, size);
    else if (look == LOOK_WHIDBEY)
        drawWhidbeyFrame(window, dc, size, record, true);
    else
        drawOfficePrintFrame(window, dc, size, state, record);
    return result;
}

// The Office styles draw their own, thinner frame.
LRESULT onOfficeCreate(HWND window, WPARAM wParam, LPARAM lParam)
{
    SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) & ~LONG_PTR(WS_BORDER | WS_DLGFRAME));
    SetWindowLongPtrW(window, GWL_EXSTYLE,
                      GetWindowLongPtrW(window, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE));
    // The class procedure keeps the menu it shows when the window is made
    // (without it the popup shows no items).
    callClassProcedure(window, WM_CREATE, wParam, lParam);
    return 0;
}

LRESULT onOfficeCalcSize(WPARAM wParam, LPARAM lParam)
{
    if (wParam && lParam) {
        RECT &client = reinterpret_cast<NCCALCSIZE_PARAMS *>(lParam)->rgrc[0];
        client.top += 2;
        client.left += 1;
        client.right -= 1;
        client.bottom -= 2;
        return WVR_REDRAW;
    }
    return 0;
}

}  // namespace

// ---- Positioning ---------------------------------------------------------------------------

void positionPopupMenu(PopupMenuState *state, WINDOWPOS *pos, SIZE windowSize, const RECT &workArea)
{
    MenuSession &session = menuSession();
    const MenuRecord *record = state->menuRecord;
    const PopupLook look = popupLookOf(isMenuRecord(record) ? record : nullptr);
    const bool office = look == LOOK_OFFICE;
    state->positionPasses += 1;

    const bool submenu = session.submenuPending;
    if (!submenu) {
        // The root popup: pushed back into the work area by up to 5 pixels, at its measured width.
        const int64_t shift = session.rootPopupShift;
        pos->x += int(shift > 5 ? 5 : shift >= 2 ? shift - 1 : 0);
        pos->cx = int(session.rootPopupWidth);
    } else if (office) {
        pos->cx -= 2;
    }
    if (look == LOOK_WHIDBEY)
        pos->cy -= 1;
    else if (office)
        pos->cy -= 3;

    if (state->positionPasses == 2) {
        if (state->savedParentX == 0)
            state->savedParentX = int32_t(session.lastPopupX);
        if (submenu) {
            if (pos->x > session.lastPopupX) {
                const PopupMenuState *parent = isLiveState(state->parentState) ? state->parentState : nullptr;
                const bool parentIsRoot = parent && isMenuRecord(parent->menuRecord) && parent->menuRecord->open;
                if (parentIsRoot)
                    pos->x = int(session.rootPopupX + session.rootPopupWidth - 1);
                else
                    pos->x += office ? 3 : 5;
            } else if (!office) {
                pos->x -= 2;
            }
            pos->y += 2;
            if (pos->x + windowSize.cx > workArea.right)
                pos->x = int(session.lastPopupX) - windowSize.cx + 1;  // opens left of its parent, overlapping it by 1
            else if (pos->y + windowSize.cy > workArea.bottom)
                pos->y = workArea.bottom - windowSize.cy;
        }
        session.lastPopupX = pos->x;
        session.bottomOfLastPopup += pos->y;
    }
    // Sized in the first pass and moved in the second: after the second,
    // bottomOfLastPopup holds the popup's bottom edge.
    if (pos->cy > 0)
        session.bottomOfLastPopup = pos->cy;
}

void subclassPopupMenuWindow(HWND window)
{
    menuSession().newestPopupWindow = window;
    auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    if (previous == popupMenuWindowProc)
        return;
    menuRun().systemPopupMenuProc = previous;
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(popupMenuWindowProc));
}

// ---- The window procedure --------------------------------------------------------------------

LRESULT CALLBACK popupMenuWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (rt::isStrayDestroyMessage(window, message))
        return 0;  // no destruction sent it: nothing to take apart, nobody to tell
    MenuSession &session = menuSession();
    session.popupItemSelected = false;
    MenuLockHolder lock;
    PopupMenuState *state = popupMenuStateOf(window);
    if (!state) {
        state = openPopupMenuState(window);
        if (!state) {
            // No toolkit menu to draw: the window is the class's again.
            if (menuRun().systemPopupMenuProc)
                SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(menuRun().systemPopupMenuProc));
            lock.release();
            return callClassProcedure(window, message, wParam, lParam);
        }
    }
    if (message == WM_DESTROY)
        return onPopupDestroy(window, state, wParam, lParam);
    MenuRecord *record = isMenuRecord(state->menuRecord) ? state->menuRecord : nullptr;
    if (!record)
        return callClassProcedure(window, message, wParam, lParam);  // its menu was freed meanwhile
    const PopupLook look = popupLookOf(record);

    switch (message) {
    case MN_SELECTITEM:
        return onSelectItem(lock, window, state, wParam, lParam);
    case WM_WINDOWPOSCHANGING:
        return onPositionChanging(lock, window, state, record, wParam, lParam);
    case WM_PAINT: {
        session.keptImageItemsSkipped = 0;
        LRESULT result = callClassProcedure(window, message, wParam, lParam);
        if (session.keptImageItemsSkipped != 0 && isMenuRecord(record))
            showKeptImageAgain(window, state, record);
        session.keptImageItemsSkipped = 0;
        if (isMenuRecord(record) && record->dropDown && !compositionEnabled)
            repaintUncoveredMenuArea(window);
        return result;
    }
    case WM_WINDOWPOSCHANGED:
        if (state->positionPasses == 2 && !session.popupDestroyed) {
            // A pass that hides the popup casts no shadow.
            auto *pos = reinterpret_cast<const WINDOWPOS *>(lParam);
            if (!pos || !(pos->flags & SWP_HIDEWINDOW))
                createPopupMenuShadows(window);
        }
        break;
    }

    switch (look) {
    case LOOK_NONE:
        break;
    case LOOK_OFFICE:
        if (message == WM_CREATE)
            return onOfficeCreate(window, wParam, lParam);
        if (message == WM_NCCALCSIZE)
            return onOfficeCalcSize(wParam, lParam);
        [[fallthrough]];
    case LOOK_SYSTEM:
    case LOOK_WHIDBEY:
        if (message == WM_ERASEBKGND)
            return onEraseBackground(reinterpret_cast<HDC>(wParam), windowSizeOf(window), state, record, look);
        if (message == WM_NCPAINT)
            return onNonClientPaint(window, wParam, lParam, record, look);
        if (message == WM_PRINT)
            return onPrint(window, wParam, lParam, state, record, look);
        break;
    }
    return callClassProcedure(window, message, wParam, lParam);
}
