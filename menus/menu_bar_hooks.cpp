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
#include "menus/menu_bar.h"
#include "menus/menu_tracking.h"
#include "menus/popup_menu.h"
#include "core/system_access.h"
#include "core/small_routines.h"

#include <commctrl.h>
#include <utility>
#include <vector>


void resetMenuKeyboardState()
{
    menuBarKeys().reset(BarKeysReset::KeyboardLeft);
}

namespace {

bool isPopupMenuWindow(HWND window)
{
    return isWindowOfClass(window, L"#32768");
}

void giveFocusBack()
{
    MenuBarKeys &barKeys = menuBarKeys();
    if (barKeys.focusBeforeMenu && IsWindow(barKeys.focusBeforeMenu))
        SetFocus(barKeys.focusBeforeMenu);
}

void dropBarHotItem()
{
    MenuBarKeys &barKeys = menuBarKeys();
    if (barKeys.activeBarWindow && IsWindow(barKeys.activeBarWindow)) {
        SendMessageW(barKeys.activeBarWindow, TB_SETHOTITEM, WPARAM(-1), 0);
        UpdateWindow(barKeys.activeBarWindow);
    }
}

void flushCompositor()
{
    if (compositionEnabled && dwmFlushProc)
        dwmFlushProc();
}

// The bar of a top-level window: the first menu-bar title whose owner
// shares that root. Links, copies and other windows' bars do not count.
HWND barOfRoot(HWND root)
{
    if (!root)
        return nullptr;
    MenuLockHolder lock;
    for (const MenuRecord &record : menuList)
        if (isMenuBarRecord(record) && !record.scrollCopy && record.barToolbar && record.handle && record.ownerWindow &&
            GetAncestor(record.ownerWindow, GA_ROOT) == root && IsWindow(record.barToolbar))
            return record.barToolbar;
    return nullptr;
}

// The bar of the window that has the keyboard (the active window's when no
// window has the focus).
HWND barOfFocusedWindow()
{
    HWND focus = GetFocus();
    return barOfRoot(focus ? GetAncestor(focus, GA_ROOT) : GetActiveWindow());
}

// The index of the bar's title whose access key (the character after the
// first single "&" of its text) is the character, any case; -1 when none.
int titleOfCharacter(HWND bar, wchar_t typed)
{
    if (!typed)
        return -1;
    CharUpperBuffW(&typed, 1);
    const int count = int(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
    for (int index = 0; index < count; ++index) {
        TBBUTTON button = {};
        if (!SendMessageW(bar, TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&button)))
            continue;
        const std::wstring text = toolbarButtonText(bar, button.idCommand);
        for (size_t at = text.find(L'&'); at != std::wstring::npos && at + 1 < text.size();
             at = text.find(L'&', at + 2)) {
            if (text[at + 1] == L'&')
                continue;  // "&&" is a plain "&"
            wchar_t letter = text[at + 1];
            CharUpperBuffW(&letter, 1);
            if (letter == typed)
                return index;
            break;
        }
    }
    return -1;
}

// The same for the character a key types.
int titleOfAccessKey(HWND bar, WPARAM key)
{
    return titleOfCharacter(bar, wchar_t(MapVirtualKeyW(UINT(key), MAPVK_VK_TO_CHAR) & 0xFFFF));
}

// Opens the menu of the bar's title at an index from the message loop, first
// item selected; false when the index is no title.
bool openTitleByKey(HWND bar, int index)
{
    MenuLockHolder lock;
    MenuRecord *title = menuBarTitleAt(bar, index);
    if (!title)
        return false;
    const int command = title->titleButtonId;
    lock.release();
    SendMessageW(bar, TB_SETHOTITEM, WPARAM(index), 0);
    postMenuBarDropDown(bar, command);
    return true;
}

// Ends the bar mode from the drop-down's filter (Escape, Enter, Alt).
void closeBarMode(bool endMenu, bool dropScroll)
{
    MenuBarKeys &barKeys = menuBarKeys();
    if (HWND bar = barKeys.activeBarWindow; bar && IsWindow(bar)) {
        SendMessageW(bar, TB_SETHOTITEM, WPARAM(-1), 0);
        SendMessageW(bar, WM_SETREDRAW, TRUE, 0);
        RECT update = {};
        GetUpdateRect(bar, &update, FALSE);
        RedrawWindow(bar, IsRectEmpty(&update) ? nullptr : &update, nullptr, RDW_UPDATENOW | RDW_NOERASE);
        UpdateWindow(bar);
    }
    giveFocusBack();
    barKeys.reset(BarKeysReset::FilterClosed);
    if (dropScroll && menuScrollTimerRunning()) {
        menuSession().scrollRequested = false;
        stopMenuScrollTimer();
    }
    if (endMenu)
        EndMenu();
}

// Left or Right onto the neighbouring title: the menu ends and the drop-down
// loop opens that title's menu, first item selected.
void switchTitleByKey(int step)
{
    MenuSession &session = menuSession();
    MenuBarKeys &barKeys = menuBarKeys();
    HWND bar = barKeys.activeBarWindow;
    if (!bar || !IsWindow(bar))
        return;
    if (barKeys.hotTitleIndex != NO_TITLE)
        SendMessageW(bar, TB_SETHOTITEM, WPARAM(barKeys.hotTitleIndex), 0);
    const int count = int(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
    if (count <= 0)
        return;
    int next = int(barKeys.hotTitleIndex) + step;
    if (next < 0)
        next = count - 1;
    if (next >= count)
        next = 0;
    barKeys.nextTitleIndex = next;
    // The pointer stays where it is: only a move away from here is the
    // person's choice of another title.
    POINT pointer = {};
    if (GetCursorPos(&pointer)) {
        session.lastBarMouseX = pointer.x;
        session.lastBarMouseY = pointer.y;
    }
    session.submenuPending = false;
    session.submenuDepth = 0;
    if (menuScrollTimerRunning()) {
        session.scrollRequested = false;
        stopMenuScrollTimer();
    }
    barKeys.menuKeyboardState = MenuKeyboardState::KeyboardTitleSwitch;
    EndMenu();
    flushCompositor();
}

// Whether a submenu of the tracked menu is on the screen.
bool submenuOpen()
{
    MenuSession &session = menuSession();
    if (!session.trackedMenu)
        return false;
    const int count = GetMenuItemCount(session.trackedMenu);
    for (int position = 0; position < count; ++position) {
        HMENU submenu = GetSubMenu(session.trackedMenu, position);
        RECT r;
        if (submenu && GetMenuItemRect(nullptr, submenu, 0, &r))
            return true;
    }
    return false;
}

void notePointerInput(POINT at)
{
    MenuBarKeys &barKeys = menuBarKeys();
    barKeys.pointerInMenu = at;
}

void onFilterMouseMove(const MSG *message)
{
    MenuSession &session = menuSession();
    MenuBarKeys &barKeys = menuBarKeys();
    const int64_t x = int16_t(LOWORD(message->lParam)), y = int16_t(HIWORD(message->lParam));
    if (x == session.lastBarMouseX && y == session.lastBarMouseY)
        return;
    // A move the window system makes up when a menu window appears or goes
    // reports where the pointer was, not a move of the person's: it would
    // take the person back to the title the pointer left.
    POINT now = {};
    if (GetCursorPos(&now) && (now.x != x || now.y != y))
        return;
    notePointerInput(message->pt);
    barKeys.arrowNavigation = false;
    HWND bar = barKeys.activeBarWindow;
    const POINT screen = {LONG(x), LONG(y)};
    if (bar && !session.popupItemSelected && !isPopupMenuWindow(WindowFromPoint(screen))) {
        POINT client = screen;
        ScreenToClient(bar, &client);
        barKeys.nextTitleIndex = SendMessageW(bar, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&client));
    }
    const int64_t count = bar ? SendMessageW(bar, TB_BUTTONCOUNT, 0, 0) : 0;
    const bool valid = barKeys.nextTitleIndex >= 0 && barKeys.nextTitleIndex < count;
    barKeys.switchTitleIndex = valid ? barKeys.nextTitleIndex : NO_TITLE;
    if (valid && barKeys.nextTitleIndex != barKeys.hotTitleIndex) {
        session.submenuPending = false;
        session.submenuDepth = 0;
        // Scroll steps run on this thread between messages: none is half done.
        if (menuScrollTimerRunning()) {
            session.scrollRequested = false;
            stopMenuScrollTimer();
        }
        EndMenu();
        flushCompositor();
    } else {
        barKeys.nextTitleIndex = NO_TITLE;
    }
    session.lastBarMouseX = x;
    session.lastBarMouseY = y;
    barKeys.lastInputWasKey = false;
}

// Notes a left press on the title whose drop-down is open (see
// MenuBarKeys::closingPressTitle); any other press clears the note.
void onFilterButtonDown(const MSG *message)
{
    MenuBarKeys &barKeys = menuBarKeys();
    barKeys.closingPressTitle = NO_TITLE;
    HWND bar = barKeys.activeBarWindow;
    const bool left = message->message == WM_LBUTTONDOWN || message->message == WM_LBUTTONDBLCLK;
    if (!left || !bar || barKeys.hotTitleIndex < 0 || WindowFromPoint(message->pt) != bar)
        return;
    POINT client = message->pt;
    ScreenToClient(bar, &client);
    if (SendMessageW(bar, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&client)) != barKeys.hotTitleIndex)
        return;
    barKeys.closingPressTitle = barKeys.hotTitleIndex;
    barKeys.closingPressTime = message->time;
}

// True when the key was taken (the menu does not see it).
bool onFilterKeyDown(WPARAM key)
{
    MenuSession &session = menuSession();
    MenuBarKeys &barKeys = menuBarKeys();
    bool taken = false;
    switch (key) {
    case VK_UP:
    case VK_DOWN:
        barKeys.menuKeyboardState = MenuKeyboardState::Keyboard;
        barKeys.arrowNavigation = true;
        session.lastArrowKey = int64_t(key);
        break;
    case VK_LEFT:
        if (barKeys.menuKeyboardState == MenuKeyboardState::KeyboardTitleSwitch)
            break;
        barKeys.menuKeyboardState = MenuKeyboardState::Keyboard;
        if (submenuOpen()) {
            session.submenuDepth -= 1;
        } else {
            switchTitleByKey(-1);
            taken = true;
        }
        break;
    case VK_RIGHT:
        if (barKeys.menuKeyboardState == MenuKeyboardState::KeyboardTitleSwitch)
            break;
        barKeys.menuKeyboardState = MenuKeyboardState::Keyboard;
        if (session.selectedItemFlags == (MF_OWNERDRAW | MF_HILITE | MF_POPUP)) {
            session.submenuPending = true;
            session.submenuDepth += 1;
            session.pendingSubmenu = session.selectedItemSubmenu;
        } else {
            switchTitleByKey(1);
            taken = true;
        }
        break;
    case VK_ESCAPE:
    case VK_RETURN:
        if (key == VK_ESCAPE && session.submenuDepth > 0) {
            session.submenuDepth -= 1;
            barKeys.lastInputWasKey = true;
            return false;
        }
        // Enter chooses the selected item, and the menu ends itself then;
        // ending it first would lose the choice where EndMenu acts at once.
        closeBarMode(key == VK_ESCAPE, true);
        break;
    }
    barKeys.lastInputWasKey = true;
    return taken;
}

}  // namespace

LRESULT CALLBACK menuBarFilterHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG *message = reinterpret_cast<const MSG *>(lParam);
    if (code == MSGF_MENU && message && !menuSession().scrollStop) {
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
                menuBarKeys().hotTitleIndex = TITLE_CLOSED_WITH_ALT;
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
            notePointerInput(message->pt);
            onFilterButtonDown(message);
            giveFocusBack();
            menuBarKeys().menuKeyboardState = MenuKeyboardState::Pointer;
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            notePointerInput(message->pt);
            break;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void onMenuBarMenuSelect(WPARAM wParam, LPARAM)
{
    MenuSession &session = menuSession();
    if (!session.menuBarFilterHook || !session.trackedMenu)
        return;
    session.selectedItemFlags = HIWORD(wParam);
    if (!session.innermostPopupMenu)
        session.innermostPopupMenu = session.trackedMenu;
    session.selectedItemSubmenu = GetSubMenu(session.innermostPopupMenu, LOWORD(wParam));
    session.submenuPending = session.selectedItemSubmenu != nullptr;
    if (!session.overflowMenu || session.lastArrowKey == 0 || session.trackedMenu != session.overflowMenu)
        return;
    const WORD item = LOWORD(wParam);
    const auto low = [](int32_t id) { return WORD(uint32_t(id) & 0xFFFF); };
    const int count = GetMenuItemCount(session.trackedMenu);
    const int32_t firstId = int32_t(GetMenuItemID(session.trackedMenu, 0));
    const int32_t lastId = int32_t(GetMenuItemID(session.trackedMenu, count - 1));
    const int64_t key = session.lastArrowKey;
    session.lastArrowKey = 0;
    int select = -1;
    if (key == VK_DOWN && item == low(MENU_SCROLL_UP_ID) && lastId != MENU_SCROLL_DOWN_ID) {
        scrollOverflowCopyByKey(MenuScrollDirection::JumpToStart);
        select = 0;
    } else if (key == VK_UP && item == low(MENU_SCROLL_DOWN_ID) && firstId != MENU_SCROLL_UP_ID) {
        scrollOverflowCopyByKey(MenuScrollDirection::JumpToEnd);
        select = GetMenuItemCount(session.trackedMenu) - 1;
    } else if (key == VK_UP && (item == low(MENU_SCROLL_SPACER_ID) || item == low(MENU_SCROLL_UP_ID))) {
        session.scrollRequested = false;
        scrollOverflowCopyByKey(MenuScrollDirection::TowardsEarlier);
        select = int32_t(GetMenuItemID(session.trackedMenu, 0)) == MENU_SCROLL_UP_ID ? 1 : 0;
    } else if (key == VK_DOWN && (item == low(MENU_SCROLL_SPACER_ID) || item == low(MENU_SCROLL_DOWN_ID))) {
        session.scrollRequested = false;
        scrollOverflowCopyByKey(MenuScrollDirection::TowardsLater);
        const int now = GetMenuItemCount(session.trackedMenu);
        select = int32_t(GetMenuItemID(session.trackedMenu, now - 1)) == MENU_SCROLL_DOWN_ID ? now - 2 : now - 1;
    }
    // The copy's popup exists in every style: the selection goes to it.
    if (select >= 0 && session.overflowPopupWindow && IsWindow(session.overflowPopupWindow))
        SendMessageW(session.overflowPopupWindow, MN_SELECTITEM, WPARAM(select), 0);
}

// ---- The keyboard access of the menu bars (WH_KEYBOARD) ----------------------------------
//
// Every key passes this hook before it reaches a window; a handler may take it
// (the window never sees it) or let it go on. The groups are tried in order;
// the first that answers decides:
//
//   key                          when                                does                                    key
//   ---------------------------  ----------------------------------  --------------------------------------  --------
//   any key but Alt, down        Alt held alone                      no longer alone; the window that gets   on
//                                                                    the key is watched (see below)
//   first Alt down, first F10    a menu is driven from the keyboard  leaves everything, ends the menu        taken
//   first F10                    the focused window has a bar        bar mode Active, first title hot        taken
//   first Alt down               the focused window has a bar        Alt held alone                          taken
//   Alt released                 hot title TITLE_CLOSED_WITH_ALT     leaves everything                       taken
//                                Alt held alone                      bar mode Active, first title hot        taken
//   Escape                       bar mode Active                     leaves the bar mode                     on
//   Down, Enter                  bar mode Active                     HandedOver; opens the hot title's menu  taken
//   Left, Right                  bar mode Active                     moves the hot title, round at the ends  taken
//   any other key                bar mode Active                     HandedOver; opens the title of that     taken
//                                                                    access key, or else leaves the bar mode on
//                                                                    (Up, Home, End: taken, the bar would
//                                                                    make a title hot with them)
//   access key of the full menu  its overflow copy is tracked        sends the item's command, ends the menu on
//
// Shift and Control alone do nothing in bar mode; key releases only count for Alt.
//
// A key pressed while Alt is held goes to the window that has the focus, as
// with the system's menu bar: a dialog's mnemonics (IsDialogMessage in the
// program's loop) and the window's own handling come first. Only the
// character that nothing took reaches DefWindowProc's WM_SYSCHAR, which
// sends WM_SYSCOMMAND SC_KEYMENU with it to the window; keyMenuWatchProc,
// put on that window for the one key, opens the title of that access key.
// So Alt makes the bar active only when it is released with no other key
// pressed meanwhile.

namespace {

// A key as the hook gets it, its flags taken apart.
struct KeyPress {
    WPARAM key = 0;
    uint32_t repeat = 0, scan = 0, high = 0;
    uint32_t top = 0;  // scan code with the extended and context bits
    bool extended = false, altContext = false, previous = false, released = false;
};

KeyPress keyPressOf(WPARAM wParam, LPARAM lParam)
{
    const uint32_t data = uint32_t(lParam) | 0x8000u;
    KeyPress press;
    press.key = wParam;
    press.repeat = data & 0x7FFF;
    press.scan = (data >> 16) & 0xFF;
    press.high = data >> 24;
    press.top = data >> 16;
    press.extended = data & (1u << 24);
    press.altContext = data & (1u << 29);
    press.previous = data & (1u << 30);
    press.released = data & (1u << 31);
    return press;
}

enum class KeyVerdict {
    NotMine,  // the next group decides
    Taken,    // the key ends here
    PassOn,   // the key goes on to the window, no other group sees it
};

// Into the bar's keyboard mode: the focus on the bar, its first title hot.
void activateBar(HWND bar)
{
    MenuBarKeys &barKeys = menuBarKeys();
    barKeys.menuKeyboardState = MenuKeyboardState::Keyboard;
    barKeys.barKeyboardMode = BarKeyboardMode::Active;
    barKeys.activeBarWindow = bar;
    barKeys.focusBeforeMenu = SetFocus(bar);
    SendMessageW(bar, TB_SETHOTITEM, 0, 0);
}

void leaveBarMode()
{
    dropBarHotItem();
    giveFocusBack();
    resetMenuKeyboardState();
}

// A character nothing else took (WM_SYSCOMMAND SC_KEYMENU): the title of
// that access key on the bar of the window's top-level window opens; true
// when it does.
bool openMenuBarTitleOfKeyMenu(HWND window, LPARAM character)
{
    // Alt+Space is the window menu's, as with the system's menu bar.
    if (!character || character == L' ')
        return false;
    MenuBarKeys &barKeys = menuBarKeys();
    if (barKeys.menuKeyboardState != MenuKeyboardState::Pointer || barKeys.barKeyboardMode == BarKeyboardMode::Active)
        return false;
    HWND bar = barOfRoot(GetAncestor(window, GA_ROOT));
    const int index = bar ? titleOfCharacter(bar, wchar_t(character)) : -1;
    if (index < 0)
        return false;
    barKeys.menuKeyboardState = MenuKeyboardState::Keyboard;
    barKeys.barKeyboardMode = BarKeyboardMode::HandedOver;
    barKeys.activeBarWindow = bar;
    barKeys.focusBeforeMenu = SetFocus(bar);
    if (openTitleByKey(bar, index))
        return true;
    leaveBarMode();
    return false;
}

// The window that got a key pressed with Alt held is watched until the
// character it types is handled: TranslateMessage posts WM_SYSCHAR, which
// comes before the next key. A character that no dialog's mnemonic and no
// procedure of the window took reaches DefWindowProc, which sends the window
// WM_SYSCOMMAND SC_KEYMENU with it (what the system's menu bar opens its
// titles by): the title of that access key opens instead.
LRESULT CALLBACK keyMenuWatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);

}  // namespace

void stopKeyMenuWatch()
{
    if (HWND watched = std::exchange(menuBarKeys().keyMenuWatched, nullptr))
        RemoveWindowSubclass(watched, keyMenuWatchProc, 1);
}

namespace {

LRESULT CALLBACK keyMenuWatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) {
        stopKeyMenuWatch();
        if (openMenuBarTitleOfKeyMenu(window, lParam))
            return 0;
    } else if (message == WM_NCDESTROY) {
        stopKeyMenuWatch();
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// Alt or F10: into the bar's keyboard mode, or out of every menu state.
KeyVerdict onAltOrF10(const KeyPress &press)
{
    MenuBarKeys &barKeys = menuBarKeys();
    if (press.key != VK_MENU && (press.key != VK_F10 || menuBarF10Disabled))
        return KeyVerdict::NotMine;
    const bool firstAlt = press.key == VK_MENU && press.repeat == 1 && press.scan == SCAN_CODE_ALT &&
                          press.altContext && !press.extended && !press.previous && !press.released;
    const bool firstF10 = press.key == VK_F10 && press.repeat == 1 && press.scan == SCAN_CODE_F10 && press.high == 0;
    if (firstAlt || firstF10) {
        if (barKeys.menuKeyboardState != MenuKeyboardState::Pointer) {
            resetMenuKeyboardState();
            EndMenu();
            giveFocusBack();
            dropBarHotItem();
            return KeyVerdict::Taken;
        }
        if (HWND bar = barOfFocusedWindow()) {
            // Alt's own press is kept from the window; its release, or the
            // key pressed while it is held, says what it was for.
            if (firstAlt)
                barKeys.altHeldAlone = true;
            else
                activateBar(bar);
            return KeyVerdict::Taken;
        }
    }
    const bool altReleased = press.key == VK_MENU && press.repeat == 1 && press.scan == SCAN_CODE_ALT &&
                             press.previous && press.released && !press.extended && !press.altContext;
    if (altReleased && barKeys.hotTitleIndex == TITLE_CLOSED_WITH_ALT) {
        resetMenuKeyboardState();
        {
            MenuLockHolder lock;
            if (MenuRecord *tracked = menuSession().trackedMenuRecord; isMenuRecord(tracked))
                tracked->dropDown = false;
        }
        EndMenu();
        giveFocusBack();
        dropBarHotItem();
        return KeyVerdict::Taken;
    }
    if (altReleased && std::exchange(barKeys.altHeldAlone, false) &&
        barKeys.menuKeyboardState == MenuKeyboardState::Pointer) {
        if (HWND bar = barOfFocusedWindow()) {
            activateBar(bar);
            return KeyVerdict::Taken;
        }
    }
    return KeyVerdict::NotMine;
}

// Another key while Alt is held: Alt no longer stands alone, and the key goes
// on to the window that has the focus (the active window when none has),
// which is watched for the character nothing takes (keyMenuWatchProc).
KeyVerdict onKeyWhileAltHeld(const KeyPress &press)
{
    MenuBarKeys &barKeys = menuBarKeys();
    if (!barKeys.altHeldAlone || press.key == VK_MENU || press.released)
        return KeyVerdict::NotMine;
    barKeys.altHeldAlone = false;
    HWND target = GetFocus();
    if (!target)
        target = GetActiveWindow();
    if (target && barOfRoot(GetAncestor(target, GA_ROOT)) && SetWindowSubclass(target, keyMenuWatchProc, 1, 0))
        barKeys.keyMenuWatched = target;
    return KeyVerdict::NotMine;
}

KeyVerdict onEscape(const KeyPress &press)
{
    if (press.key != VK_ESCAPE || menuBarKeys().barKeyboardMode != BarKeyboardMode::Active)
        return KeyVerdict::NotMine;
    leaveBarMode();
    return KeyVerdict::PassOn;
}

// The bar whose titles the keys of the bar mode act on; 0 when none is left.
HWND keyboardBar()
{
    HWND bar = menuBarKeys().activeBarWindow;
    return bar && IsWindow(bar) ? bar : nullptr;
}

// A key-down of the bar mode, Shift and Control alone excepted.
bool isBarModeKey(const KeyPress &press)
{
    const WPARAM key = press.key;
    const bool modifier = key == VK_SHIFT || key == VK_CONTROL || key == VK_LSHIFT || key == VK_RSHIFT ||
                          key == VK_LCONTROL || key == VK_RCONTROL;
    return menuBarKeys().barKeyboardMode == BarKeyboardMode::Active && !press.released && !modifier;
}

// Down or Enter opens the hot title's menu (the first title's when none is
// hot) from the message loop.
KeyVerdict onBarOpenKey(const KeyPress &press)
{
    if (!isBarModeKey(press))
        return KeyVerdict::NotMine;
    // The dedicated Down key, pressed or repeating.
    const bool down = press.key == VK_DOWN && (press.top == (KF_EXTENDED | SCAN_CODE_DOWN) ||
                                               press.top == (KF_REPEAT | KF_EXTENDED | SCAN_CODE_DOWN));
    const bool enter = press.key == VK_RETURN && press.repeat == 1 && press.scan == SCAN_CODE_ENTER && press.high == 0;
    if (!down && !enter)
        return KeyVerdict::NotMine;
    HWND bar = keyboardBar();
    menuBarKeys().barKeyboardMode = BarKeyboardMode::HandedOver;
    if (bar) {
        const int hot = int(SendMessageW(bar, TB_GETHOTITEM, 0, 0));
        if (openTitleByKey(bar, hot < 0 ? 0 : hot))
            return KeyVerdict::Taken;
    }
    return KeyVerdict::NotMine;
}

// Left and Right move along the titles, round at either end.
KeyVerdict onBarMoveKey(const KeyPress &press)
{
    if (!isBarModeKey(press) || (press.key != VK_LEFT && press.key != VK_RIGHT))
        return KeyVerdict::NotMine;
    HWND bar = keyboardBar();
    if (!bar)
        return KeyVerdict::NotMine;
    const int count = int(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
    if (count > 0) {
        const int hot = int(SendMessageW(bar, TB_GETHOTITEM, 0, 0));
        const int next = ((hot < 0 ? 0 : hot) + (press.key == VK_LEFT ? count - 1 : 1)) % count;
        SendMessageW(bar, TB_SETHOTITEM, WPARAM(next), 0);
    }
    return KeyVerdict::Taken;
}

// Any other key is a title's access key (with Alt held or not) and opens that
// title's menu; a key that opens nothing leaves the bar as Escape does and
// goes on (Alt+F4 still closes the window).
KeyVerdict onBarAccessKey(const KeyPress &press)
{
    const WPARAM key = press.key;
    if (!isBarModeKey(press) || key == VK_RETURN || key == VK_MENU || key == VK_LEFT || key == VK_RIGHT ||
        key == VK_DOWN || key == VK_F10)
        return KeyVerdict::NotMine;
    HWND bar = keyboardBar();
    const int open = bar ? titleOfAccessKey(bar, key) : -1;
    menuBarKeys().barKeyboardMode = BarKeyboardMode::HandedOver;
    if (open >= 0 && openTitleByKey(bar, open))
        return KeyVerdict::Taken;
    leaveBarMode();
    // The key was sent to the bar, which had the focus; the bar would turn
    // these into a hot title again, on a bar that was just left.
    if (key == VK_UP || key == VK_HOME || key == VK_END)
        return KeyVerdict::Taken;
    return KeyVerdict::PassOn;
}

// Access keys of the full menu behind an overflow copy; a disabled item or
// one that opens a submenu is passed over. Key-downs only, so that one press
// sends one command.
KeyVerdict onOverflowAccessKey(const KeyPress &press)
{
    MenuSession &session = menuSession();
    if (!session.overflowMenu || press.released)
        return KeyVerdict::NotMine;
    const wchar_t letter = wchar_t(MapVirtualKeyW(UINT(press.key), MAPVK_VK_TO_CHAR) & 0xFFFF);
    std::vector<std::pair<HWND, int32_t>> commands;
    {
        MenuLockHolder lock;
        MenuRecord *copy = findMenuRecordOfHandle(session.overflowMenu);
        if (letter && copy && session.trackedMenuRecord == copy) {
            for (const MenuMnemonic &mnemonic : session.menuMnemonicList) {
                if (mnemonic.letter.size() != 1 || mnemonic.letter[0] != letter)
                    continue;
                MENUITEMINFOW info = {};
                info.cbSize = sizeof info;
                info.fMask = MIIM_SUBMENU | MIIM_STATE;
                if (!GetMenuItemInfoW(session.overflowSourceMenu, UINT(mnemonic.itemId), FALSE, &info) ||
                    info.hSubMenu || (info.fState & MFS_DISABLED))
                    continue;
                commands.emplace_back(copy->ownerWindow, mnemonic.itemId);
            }
            if (!commands.empty())
                copy->dropDown = false;
        }
    }
    if (commands.empty())
        return KeyVerdict::NotMine;
    for (const auto &command : commands)
        SendMessageW(command.first, WM_COMMAND, WPARAM(WORD(command.second)), 0);
    resetMenuKeyboardState();
    EndMenu();
    giveFocusBack();
    return KeyVerdict::PassOn;
}

using KeyHandler = KeyVerdict (*)(const KeyPress &);
// In the order of the table above.
const KeyHandler keyHandlers[] = {
    onKeyWhileAltHeld, onAltOrF10, onEscape, onBarOpenKey, onBarMoveKey, onBarAccessKey, onOverflowAccessKey,
};

}  // namespace

LRESULT CALLBACK menuKeyboardHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    const LRESULT next = CallNextHookEx(nullptr, code, wParam, lParam);
    if (code != HC_ACTION)
        return next;
    // The character of the key before has been handled by now.
    stopKeyMenuWatch();
    const KeyPress press = keyPressOf(wParam, lParam);
    for (KeyHandler handler : keyHandlers) {
        switch (handler(press)) {
        case KeyVerdict::NotMine:
            continue;
        case KeyVerdict::Taken:
            return 1;
        case KeyVerdict::PassOn:
            return next;
        }
    }
    return next;
}

LRESULT CALLBACK chevronMenuFilterHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG *message = reinterpret_cast<const MSG *>(lParam);
    if (code == MSGF_MENU && message && message->message == WM_LBUTTONDOWN) {
        const POINT at = {int16_t(LOWORD(message->lParam)), int16_t(HIWORD(message->lParam))};
        setChevronMenuPress(chevronMenuHolds(at));
    }
    CallNextHookEx(nullptr, code, wParam, lParam);
    return 0;
}
