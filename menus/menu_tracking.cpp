// menu_tracking.cpp - the records of the menus' state; see menu_tracking.h.
#include "menus/menu_tracking.h"

namespace {
MenuSession session;
MenuBarKeys barKeys;
MenuRun run;
}  // namespace

MenuSession &menuSession()
{
    return session;
}
MenuBarKeys &menuBarKeys()
{
    return barKeys;
}
MenuRun &menuRun()
{
    return run;
}

bool trackingMenuButtonDropDown()
{
    return session.dropDownSource == DropDownSource::MenuButton;
}

void setActiveBarWindow(HWND toolbar)
{
    barKeys.activeBarWindow = toolbar;
}

void setChevronMenuRect(const RECT &chevron)
{
    run.chevronRect = chevron;
}

RECT chevronMenuRect()
{
    return run.chevronRect;
}

bool chevronMenuPressed()
{
    return run.chevronPressed;
}

bool chevronMenuHolds(POINT screen)
{
    const RECT &r = run.chevronRect;
    return screen.x >= r.left && screen.x <= r.right && screen.y >= r.top && screen.y <= r.bottom;
}

void setChevronMenuPress(bool pressed)
{
    run.chevronPressed = pressed;
}

namespace {

void killTimer(UINT_PTR timer)
{
    if (timer)
        KillTimer(nullptr, timer);
}

}  // namespace

void MenuBarKeys::reset(BarKeysReset at)
{
    if (at != BarKeysReset::ToolkitStart)
        menuKeyboardState = MenuKeyboardState::Pointer;
    if (at == BarKeysReset::KeyboardLeft ||
        (at == BarKeysReset::LastMenuClosed && barKeyboardMode == BarKeyboardMode::HandedOver))
        barKeyboardMode = BarKeyboardMode::Off;
    if (at != BarKeysReset::LastMenuClosed) {
        nextTitleIndex = NO_TITLE;
        hotTitleIndex = NO_TITLE;
    }
    if (at == BarKeysReset::ToolkitStart) {
        closingPressTitle = NO_TITLE;
        altHeldAlone = false;
    }
    switchTitleIndex = NO_TITLE;
}

void MenuSession::keepPreviousPopupRect(const RECT &rect)
{
    previousPopupX = rect.left;
    previousPopupY = rect.top;
    previousPopupWidth = rect.right - rect.left;
    previousPopupHeight = rect.bottom - rect.top;
}

RECT MenuSession::previousPopupRect() const
{
    return RECT{LONG(previousPopupX), LONG(previousPopupY), LONG(previousPopupX + previousPopupWidth),
                LONG(previousPopupY + previousPopupHeight)};
}

void MenuSession::forgetPreviousPopupRect()
{
    previousPopupX = previousPopupY = previousPopupWidth = previousPopupHeight = 0;
}

MenuSession &beginMenuSession()
{
    // A scroll timer belongs to the tracking that started it; a posted
    // drop-down is the menu this session is for.
    const PendingDropDown pending = session.pendingDropDown;
    killTimer(session.scrollTimer);
    session = MenuSession{};
    session.pendingDropDown = pending;
    return session;
}

void endMenuSession()
{
    // The filters belong to the session: one still installed (a drop-down
    // whose record was freed before it opened) goes with it, not with a lost
    // handle.
    for (HHOOK hook : {session.menuBarFilterHook, session.popupFilterHook, session.popupMouseHook})
        if (hook)
            UnhookWindowsHookEx(hook);
    killTimer(session.scrollTimer);
    killTimer(session.pendingDropDown.timer);
    session = MenuSession{};
}

PopupMenuState *popupMenuStateOf(HWND window)
{
    // The user data of a window is not trusted: only the address of a state
    // of the list counts. The list holds the open popups, a handful at most.
    auto *state = reinterpret_cast<PopupMenuState *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!state)
        return nullptr;
    for (PopupMenuState &open : run.popupMenuList)
        if (&open == state && open.window == window)
            return state;
    return nullptr;
}
