// menu_bar_hooks.cpp - the menu bars' keyboard access (menuKeyboardHookProc,
// WH_KEYBOARD for the thread), the filter of a tracked title's drop-down
// (menuBarFilterHookProc, WH_MSGFILTER), its WM_MENUSELECT step (run by the
// window-watch hook, as the message is sent) and the chevron menu's filter.
//
// The hooks end menus with EndMenu and name the next title in nextTitleIndex;
// the drop-down loop of menu_bar.cpp opens it. No key is synthesised: a menu
// opened from the keyboard gets its first item selected through a key message
// posted to the thread's queue, which the menu loop reads, so the system's
// key state never holds a key down that nobody released.
#include "bars/menu_bar.h"
#include "bars/menu_tracking.h"
#include "bars/popup_menu.h"
#include "core/system_access.h"

#include <commctrl.h>
#include <utility>
#include <vector>

HHOOK menuBarFilterHook = nullptr;
HHOOK chevronMenuFilterHook = nullptr;
int64_t submenuDepth = 0;
int64_t lastArrowKey = 0;
int64_t selectedItemFlags = 0;
HMENU selectedItemSubmenu = nullptr;
int64_t lastBarMouseX = 0, lastBarMouseY = 0;
RECT chevronRect = {};
int64_t chevronClicked = 0;

void resetMenuKeyboardState()
{
    menuKeyboardState = 0;
    barKeyboardMode = 0;
    nextTitleIndex = -1;
    switchTitleIndex = -1;
    hotTitleIndex = -1;
}

namespace {

bool isPopupMenuWindow(HWND window)
{
    wchar_t name[256];
    return window && GetClassNameW(window, name, 255) > 0 && wcscmp(name, L"#32768") == 0;
}

void giveFocusBack()
{
    if (focusBeforeMenu && IsWindow(focusBeforeMenu))
        SetFocus(focusBeforeMenu);
}

void dropBarHotItem()
{
    if (activeBarWindow && IsWindow(activeBarWindow)) {
        SendMessageW(activeBarWindow, TB_SETHOTITEM, WPARAM(-1), 0);
        UpdateWindow(activeBarWindow);
    }
}

void flushCompositor()
{
    if (compositionEnabled && dwmFlushProc)
        dwmFlushProc();
}

// The bar of the window that has the keyboard: the first menu-bar title
// whose owner shares the focused window's root (the active window's when no
// window has the focus). Links, copies and other windows' bars do not count.
HWND barOfFocusedWindow()
{
    HWND focus = GetFocus();
    HWND root = focus ? GetAncestor(focus, GA_ROOT) : GetActiveWindow();
    if (!root)
        return nullptr;
    MenuLockHolder lock;
    for (const MenuRecord &record : menuList)
        if (record.popup == 0 && !record.menuButton && !record.scrollCopy && record.barToolbar && record.handle &&
            record.ownerWindow && GetAncestor(record.ownerWindow, GA_ROOT) == root && IsWindow(record.barToolbar))
            return record.barToolbar;
    return nullptr;
}

// Ends the bar mode from the drop-down's filter (Escape, Enter, Alt).
void closeBarMode(bool endMenu, bool dropScroll)
{
    if (HWND bar = activeBarWindow; bar && IsWindow(bar)) {
        SendMessageW(bar, TB_SETHOTITEM, WPARAM(-1), 0);
        SendMessageW(bar, WM_SETREDRAW, TRUE, 0);
        RECT update = {};
        GetUpdateRect(bar, &update, FALSE);
        RedrawWindow(bar, IsRectEmpty(&update) ? nullptr : &update, nullptr, RDW_UPDATENOW | RDW_NOERASE);
        UpdateWindow(bar);
    }
    giveFocusBack();
    menuKeyboardState = 0;
    nextTitleIndex = -1;
    switchTitleIndex = -1;
    hotTitleIndex = -1;
    if (dropScroll && menuScrollTimerRunning()) {
        scrollRequested = 0;
        stopMenuScrollTimer();
    }
    if (endMenu)
        EndMenu();
}

// Left or Right onto the neighbouring title: the menu ends and the drop-down
// loop opens that title's menu, first item selected.
void switchTitleByKey(int step)
{
    HWND bar = activeBarWindow;
    if (!bar || !IsWindow(bar))
        return;
    if (hotTitleIndex != -1)
        SendMessageW(bar, TB_SETHOTITEM, WPARAM(hotTitleIndex), 0);
    const int count = int(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
    if (count <= 0)
        return;
    int next = int(hotTitleIndex) + step;
    if (next < 0)
        next = count - 1;
    if (next >= count)
        next = 0;
    nextTitleIndex = next;
    submenuPending = 0;
    submenuDepth = 0;
    if (menuScrollTimerRunning()) {
        scrollRequested = 0;
        stopMenuScrollTimer();
    }
    menuKeyboardState = -2;
    EndMenu();
    flushCompositor();
}

// Whether a submenu of the tracked menu is on the screen.
bool submenuOpen()
{
    if (!trackedMenu)
        return false;
    const int count = GetMenuItemCount(trackedMenu);
    for (int position = 0; position < count; ++position) {
        HMENU submenu = GetSubMenu(trackedMenu, position);
        RECT r;
        if (submenu && GetMenuItemRect(nullptr, submenu, 0, &r))
            return true;
    }
    return false;
}

void onFilterMouseMove(const MSG *message)
{
    const int64_t x = int16_t(LOWORD(message->lParam)), y = int16_t(HIWORD(message->lParam));
    if (x == lastBarMouseX && y == lastBarMouseY)
        return;
    arrowNavigation = 0;
    HWND bar = activeBarWindow;
    const POINT screen = {LONG(x), LONG(y)};
    if (bar && popupItemSelected == 0 && !isPopupMenuWindow(WindowFromPoint(screen))) {
        POINT client = screen;
        ScreenToClient(bar, &client);
        nextTitleIndex = SendMessageW(bar, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&client));
    }
    const int64_t count = bar ? SendMessageW(bar, TB_BUTTONCOUNT, 0, 0) : 0;
    const bool valid = nextTitleIndex >= 0 && nextTitleIndex < count;
    switchTitleIndex = valid ? nextTitleIndex : -1;
    if (valid && nextTitleIndex != hotTitleIndex) {
        submenuPending = 0;
        submenuDepth = 0;
        // Scroll steps run on this thread between messages: none is half done.
        if (menuScrollTimerRunning()) {
            scrollRequested = 0;
            stopMenuScrollTimer();
        }
        EndMenu();
        flushCompositor();
    } else {
        nextTitleIndex = -1;
    }
    lastBarMouseX = x;
    lastBarMouseY = y;
    lastInputWasKey = 0;
}

// True when the key was taken (the menu does not see it).
bool onFilterKeyDown(WPARAM key)
{
    bool taken = false;
    switch (key) {
    case VK_UP:
    case VK_DOWN:
        menuKeyboardState = 1;
        arrowNavigation = 1;
        lastArrowKey = int64_t(key);
        break;
    case VK_LEFT:
        if (menuKeyboardState == -2)
            break;
        menuKeyboardState = 1;
        if (submenuOpen()) {
            submenuDepth -= 1;
        } else {
            switchTitleByKey(-1);
            taken = true;
        }
        break;
    case VK_RIGHT:
        if (menuKeyboardState == -2)
            break;
        menuKeyboardState = 1;
        if (selectedItemFlags == (MF_OWNERDRAW | MF_HILITE | MF_POPUP)) {
            submenuPending = 1;
            submenuDepth += 1;
            pendingSubmenu = selectedItemSubmenu;
        } else {
            switchTitleByKey(1);
            taken = true;
        }
        break;
    case VK_ESCAPE:
    case VK_RETURN:
        if (key == VK_ESCAPE && submenuDepth > 0) {
            submenuDepth -= 1;
            lastInputWasKey = 1;
            return false;
        }
        // Enter chooses the selected item, and the menu ends itself then;
        // ending it first would lose the choice where EndMenu acts at once.
        closeBarMode(key == VK_ESCAPE, true);
        break;
    }
    lastInputWasKey = 1;
    return taken;
}

} // namespace

LRESULT CALLBACK menuBarFilterHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG *message = reinterpret_cast<const MSG *>(lParam);
    if (code == MSGF_MENU && message && scrollStop != 1) {
        switch (message->message) {
        case WM_MOUSEMOVE:
            onFilterMouseMove(message);
            break;
        case WM_KEYDOWN:
            if (onFilterKeyDown(message->wParam))
                return 1;
            break;
        case WM_SYSKEYDOWN:
            if (message->wParam == VK_MENU) {
                EndMenu();
                closeBarMode(false, false);
                hotTitleIndex = -2;
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            giveFocusBack();
            menuKeyboardState = 0;
            break;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void onMenuBarMenuSelect(WPARAM wParam, LPARAM)
{
    if (!menuBarFilterHook || !trackedMenu)
        return;
    selectedItemFlags = HIWORD(wParam);
    if (!innermostPopupMenu)
        innermostPopupMenu = trackedMenu;
    selectedItemSubmenu = GetSubMenu(innermostPopupMenu, LOWORD(wParam));
    submenuPending = selectedItemSubmenu ? 1 : 0;
    if (!overflowMenu || lastArrowKey == 0 || trackedMenu != overflowMenu)
        return;
    const WORD item = LOWORD(wParam);
    const auto low = [](int32_t id) { return WORD(uint32_t(id) & 0xFFFF); };
    const int count = GetMenuItemCount(trackedMenu);
    const int32_t firstId = int32_t(GetMenuItemID(trackedMenu, 0));
    const int32_t lastId = int32_t(GetMenuItemID(trackedMenu, count - 1));
    const int64_t key = lastArrowKey;
    lastArrowKey = 0;
    int select = -1;
    if (key == VK_DOWN && item == low(MENU_SCROLL_UP_ID) && lastId != MENU_SCROLL_DOWN_ID) {
        menuScrollThreadMain(reinterpret_cast<void *>(intptr_t(3)));
        select = 0;
    } else if (key == VK_UP && item == low(MENU_SCROLL_DOWN_ID) && firstId != MENU_SCROLL_UP_ID) {
        menuScrollThreadMain(reinterpret_cast<void *>(intptr_t(2)));
        select = GetMenuItemCount(trackedMenu) - 1;
    } else if (key == VK_UP && (item == low(MENU_SCROLL_SPACER_ID) || item == low(MENU_SCROLL_UP_ID))) {
        scrollRequested = 0;
        menuScrollThreadMain(reinterpret_cast<void *>(intptr_t(1)));
        select = int32_t(GetMenuItemID(trackedMenu, 0)) == MENU_SCROLL_UP_ID ? 1 : 0;
    } else if (key == VK_DOWN && (item == low(MENU_SCROLL_SPACER_ID) || item == low(MENU_SCROLL_DOWN_ID))) {
        scrollRequested = 0;
        menuScrollThreadMain(reinterpret_cast<void *>(intptr_t(0)));
        const int now = GetMenuItemCount(trackedMenu);
        select = int32_t(GetMenuItemID(trackedMenu, now - 1)) == MENU_SCROLL_DOWN_ID ? now - 2 : now - 1;
    }
    // The copy's popup exists in every style: the selection goes to it.
    if (select >= 0 && overflowPopupWindow && IsWindow(overflowPopupWindow))
        SendMessageW(overflowPopupWindow, MN_SELECTITEM, WPARAM(select), 0);
}

LRESULT CALLBACK menuKeyboardHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    const LRESULT next = CallNextHookEx(nullptr, code, wParam, lParam);
    if (code != HC_ACTION)
        return next;
    const uint32_t data = uint32_t(lParam) | 0x8000u;
    const uint32_t repeat = data & 0x7FFF, scan = (data >> 16) & 0xFF, high = data >> 24;
    const bool extended = data & (1u << 24), altContext = data & (1u << 29), previous = data & (1u << 30),
               released = data & (1u << 31);
    const WPARAM key = wParam;

    if (key == VK_MENU || (key == VK_F10 && !menuBarF10Disabled)) {
        const bool firstAlt =
            key == VK_MENU && repeat == 1 && scan == 0x38 && altContext && !extended && !previous && !released;
        const bool firstF10 = key == VK_F10 && repeat == 1 && scan == 0x44 && high == 0;
        if (firstAlt || firstF10) {
            if (menuKeyboardState != 0) {
                resetMenuKeyboardState();
                EndMenu();
                giveFocusBack();
                dropBarHotItem();
                return 1;
            }
            if (HWND bar = barOfFocusedWindow()) {
                menuKeyboardState = 1;
                barKeyboardMode = 1;
                activeBarWindow = bar;
                focusBeforeMenu = SetFocus(bar);
                SendMessageW(bar, TB_SETHOTITEM, 0, 0);
                return 1;
            }
        }
        const bool altReleased =
            key == VK_MENU && repeat == 1 && scan == 0x38 && previous && released && !extended && !altContext;
        if (altReleased && hotTitleIndex == -2) {
            resetMenuKeyboardState();
            {
                MenuLockHolder lock;
                if (MenuRecord *current = menuList.current())
                    current->dropDown = 0;
            }
            EndMenu();
            giveFocusBack();
            dropBarHotItem();
            return 1;
        }
    }

    if (key == VK_ESCAPE && barKeyboardMode == 1) {
        dropBarHotItem();
        giveFocusBack();
        resetMenuKeyboardState();
        return next;
    }
    if (barKeyboardMode == 1) {
        const uint32_t top = data >> 16;
        const bool down = key == VK_DOWN && (top == 0x150 || top == 0x4150);
        const bool enter = key == VK_RETURN && repeat == 1 && scan == 0x1C && high == 0;
        const bool other = key != VK_RETURN && key != VK_MENU && key != VK_LEFT && key != VK_RIGHT &&
                           key != VK_DOWN && key != VK_F10;
        if (down || enter || other)
            barKeyboardMode = -2;
        // Down or Enter on a title opens its menu, from the message loop.
        if ((down || enter) && activeBarWindow && IsWindow(activeBarWindow)) {
            const int hot = int(SendMessageW(activeBarWindow, TB_GETHOTITEM, 0, 0));
            MenuLockHolder lock;
            if (MenuRecord *title = menuBarTitleAt(activeBarWindow, hot < 0 ? 0 : hot)) {
                const int command = title->titleButtonId;
                HWND bar = activeBarWindow;
                lock.release();
                postMenuBarDropDown(bar, command);
                return 1;
            }
        }
    }

    // Access keys of the full menu behind an overflow copy; a disabled item
    // or one that opens a submenu is passed over. Key-downs only, so that one
    // press sends one command.
    if (overflowMenu && !released) {
        const wchar_t letter = wchar_t(MapVirtualKeyW(UINT(key), MAPVK_VK_TO_CHAR) & 0xFFFF);
        std::vector<std::pair<HWND, int32_t>> commands;
        {
            MenuLockHolder lock;
            MenuRecord *copy = findMenuRecordOfHandle(overflowMenu);
            if (letter && copy && trackedMenuRecord == copy) {
                for (const MenuMnemonic &mnemonic : menuMnemonicList) {
                    if (mnemonic.letter.size() != 1 || mnemonic.letter[0] != letter)
                        continue;
                    MENUITEMINFOW info = {};
                    info.cbSize = sizeof info;
                    info.fMask = MIIM_SUBMENU | MIIM_STATE;
                    if (!GetMenuItemInfoW(overflowSourceMenu, UINT(mnemonic.itemId), FALSE, &info) ||
                        info.hSubMenu || (info.fState & MFS_DISABLED))
                        continue;
                    commands.emplace_back(copy->ownerWindow, mnemonic.itemId);
                }
                if (!commands.empty())
                    copy->dropDown = 0;
            }
        }
        if (!commands.empty()) {
            for (const auto &command : commands)
                SendMessageW(command.first, WM_COMMAND, WPARAM(WORD(command.second)), 0);
            resetMenuKeyboardState();
            EndMenu();
            giveFocusBack();
        }
    }
    return next;
}

LRESULT CALLBACK chevronMenuFilterHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG *message = reinterpret_cast<const MSG *>(lParam);
    if (code == MSGF_MENU && message && message->message == WM_LBUTTONDOWN) {
        chevronClicked = 0;
        const int x = int16_t(LOWORD(message->lParam)), y = int16_t(HIWORD(message->lParam));
        if (x >= chevronRect.left && x <= chevronRect.right && y >= chevronRect.top && y <= chevronRect.bottom)
            chevronClicked = -1;
    }
    CallNextHookEx(nullptr, code, wParam, lParam);
    return 0;
}
