// styled_popup.cpp - ShowStyledPopupMenu: a toolkit menu shown as a popup at
// a screen point for an owner window, and the two hooks that live while it is
// tracked; see styled_popup.h.
//
// The owner is subclassed with the bar host, so that the owner-drawn items are
// measured and drawn; the popup windows get popupMenuWindowProc through the
// window-watch hook. One menu is tracked at a time: a call made while any
// toolkit menu is tracked (from a command handler, a timer, a nested message
// loop) is refused, so that it cannot end the outer menu's tracking state.
//
// Tracking state of one call:
//   prepared (menuLock)  -> TrackPopupMenuEx (lock given up; popups, hooks and
//   item drawing run)    -> cleared (menuLock): trackedMenu 0, flags of the
//   record 0, item-drawing pass 0, focus back.
#include "menus/styled_popup.h"
#include "barhost/bar_host_seam.h"
#include "menus/menu.h"
#include "menus/menu_tracking.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;


namespace {

// The first record whose ID (as a 32-bit value) or native menu is the argument.
MenuRecord *findStyledPopupRecord(INT_PTR menu)
{
    for (MenuRecord &record : menuList)
        if (record.id == int32_t(menu) || (record.handle && reinterpret_cast<INT_PTR>(record.handle) == menu))
            return &record;
    return nullptr;
}

bool ownsItems(const MenuRecord *record)
{
    for (const MenuItemRecord &item : menuItemList)
        if (item.menuRecord == record || (record->handle && item.menu == record->handle))
            return true;
    return false;
}

bool isWindowOfThisThread(HWND window)
{
    return window && IsWindow(window) && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

// Keeps the popup 5 pixels inside the right edge of the work area of the
// monitor nearest to (x, y); the vertical position is left to the system.
void placeRootPopup(int *x, int y)
{
    MenuSession &session = menuSession();
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint(POINT{*x, y}, MONITOR_DEFAULTTONEAREST), &monitor);
    const int64_t right = monitor.rcWork.right;
    session.rootPopupX = *x;
    session.rootPopupShift = 0;
    if (*x + session.rootPopupWidth + 5 > right) {
        session.rootPopupShift = *x + session.rootPopupWidth - right + 6;
        *x = int(right - session.rootPopupWidth - 5);
        session.rootPopupX = *x;
    }
}

bool insideOpenPopup(POINT point)
{
    MenuLockHolder lock;
    for (const PopupMenuState &state : menuRun().popupMenuList) {
        RECT r;
        if (GetWindowRect(state.window, &r) && point.x >= r.left && point.x <= r.right && point.y >= r.top &&
            point.y <= r.bottom)
            return true;
    }
    return false;
}

}  // namespace

int ShowStyledPopupMenu(INT_PTR menu, HWND owner, int x, int y)
{
    MenuBarKeys &barKeys = menuBarKeys();
    MenuLockHolder lock;
    if (menuItemList.empty() || menuSession().trackedMenu || !isWindowOfThisThread(owner))
        return 0;
    subclassBarHostWindow(owner, false);
    installBarThreadHooks(GetCurrentThreadId());
    ensureMenuItemFont();

    MenuRecord *record = findStyledPopupRecord(menu);
    if (!record || !record->handle || !ownsItems(record))
        return 0;

    MenuSession &session = beginMenuSession();
    barKeys.focusBeforeMenu = GetFocus();

    HMENU handle = record->handle;
    session.rootPopupWidth = measureMenuWidth(handle);
    if (!isMenuRecord(record))
        return 0;
    record->openWidth = int32_t(session.rootPopupWidth);
    record->openHeight = measureMenuHeight(handle);
    if (!isMenuRecord(record))
        return 0;
    session.trackedMenu = handle;
    session.trackedMenuRecord = record;
    record->open = true;
    placeRootPopup(&x, y);

    session.popupFilterHook = SetWindowsHookExW(WH_MSGFILTER, popupMenuFilterHookProc, nullptr, GetCurrentThreadId());
    session.popupMouseHook =
        SetWindowsHookExW(WH_MOUSE_LL, popupMenuMouseHookProc, reinterpret_cast<HINSTANCE>(&__ImageBase), 0);
    // A menu opened by a press (a chevron, a button that acts on the
    // button-down) must outlive the release of that press; read after the
    // hook is in, so that release is either still to come or already past.
    session.openingRelease = GetAsyncKeyState(VK_LBUTTON) < 0   ? WM_LBUTTONUP
                             : GetAsyncKeyState(VK_RBUTTON) < 0 ? WM_RBUTTONUP
                                                                : 0;
    lock.release();
    {
        WindowWatchScope watch(owner);
        TrackPopupMenuEx(handle, TPM_VERTICAL, x, y, owner, nullptr);
    }

    for (HHOOK *hook : {&session.popupFilterHook, &session.popupMouseHook})
        if (*hook) {
            UnhookWindowsHookEx(*hook);
            *hook = nullptr;
        }
    lock.take();
    if (isMenuRecord(record)) {
        record->dropDown = false;
        record->open = false;
    }
    endMenuSession();
    barKeys.menuKeyboardState = MenuKeyboardState::Pointer;
    if (barKeys.focusBeforeMenu) {
        SetFocus(barKeys.focusBeforeMenu);
        barKeys.focusBeforeMenu = nullptr;
    }
    return 1;
}

LRESULT CALLBACK popupMenuFilterHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    MenuSession &session = menuSession();
    MenuBarKeys &barKeys = menuBarKeys();
    const MSG *message = reinterpret_cast<const MSG *>(lParam);
    if (code == MSGF_MENU && message) {
        switch (message->message) {
        case WM_MOUSEMOVE: {
            const int64_t px = int16_t(LOWORD(message->lParam)), py = int16_t(HIWORD(message->lParam));
            if (px != session.lastPopupMouseX || py != session.lastPopupMouseY) {
                barKeys.arrowNavigation = false;
                session.lastPopupMouseX = px;
                session.lastPopupMouseY = py;
                barKeys.lastInputWasKey = false;
            }
            break;
        }
        case WM_KEYDOWN:
            switch (message->wParam) {
            case VK_UP:
            case VK_DOWN:
                barKeys.menuKeyboardState = MenuKeyboardState::Keyboard;
                barKeys.arrowNavigation = true;
                break;
            case VK_LEFT:
                if (barKeys.menuKeyboardState != MenuKeyboardState::KeyboardTitleSwitch)
                    barKeys.menuKeyboardState = MenuKeyboardState::Keyboard;
                break;
            case VK_RIGHT:
                if (barKeys.menuKeyboardState != MenuKeyboardState::KeyboardTitleSwitch) {
                    barKeys.menuKeyboardState = MenuKeyboardState::Keyboard;
                    // An owner-drawn, highlighted item that opens a submenu.
                    if (session.popupSelectedFlags == (MF_OWNERDRAW | MF_HILITE | MF_POPUP)) {
                        session.submenuPending = true;
                        session.pendingSubmenu = session.popupSelectedSubmenu;
                    }
                }
                break;
            }
            barKeys.lastInputWasKey = true;
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            if (barKeys.focusBeforeMenu)
                SetFocus(barKeys.focusBeforeMenu);
            barKeys.menuKeyboardState = MenuKeyboardState::Pointer;
            break;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void onStyledPopupMenuSelect(WPARAM wParam, LPARAM)
{
    MenuSession &session = menuSession();
    if (!session.popupFilterHook || !session.trackedMenu)
        return;
    session.popupSelectedFlags = HIWORD(wParam);
    if (!session.innermostPopupMenu)
        session.innermostPopupMenu = session.trackedMenu;
    session.popupSelectedSubmenu = GetSubMenu(session.innermostPopupMenu, LOWORD(wParam));
    session.submenuPending = session.popupSelectedSubmenu != nullptr;
}

LRESULT CALLBACK popupMenuMouseHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && (wParam == WM_LBUTTONUP || wParam == WM_RBUTTONUP) && lParam) {
        MenuSession &session = menuSession();
        if (session.openingRelease == UINT(wParam)) {
            // The end of the click that opened the menu: it stays open.
            session.openingRelease = 0;
        } else {
            // A release on any open popup belongs to the menu (a click on the
            // parent's item while a submenu is open chooses that item).
            const POINT point = reinterpret_cast<const MSLLHOOKSTRUCT *>(lParam)->pt;
            if (!insideOpenPopup(point))
                EndMenu();
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
