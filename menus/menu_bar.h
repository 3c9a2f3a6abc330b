// menu_bar.h - menu bars: toolbars whose drop-down buttons are the titles of
// toolkit menus; the drop-downs of titles and toolbar menu buttons, the
// overflow copy of a drop-down taller than its monitor and its scrolling, the
// menu-bar hooks, the repaint behind moving drop-downs and the drawing of
// held titles.
//
// Files: menu_bar.cpp (creation, title sizing, drop-downs and switching
// between titles), menu_overflow.cpp (the overflow copy and its scrolling),
// menu_bar_hooks.cpp (the keyboard, filter and chevron hooks),
// menu_repaint.cpp (repaint behind drop-downs), menu_bar_draw.cpp (titles and
// the shadows of held titles and buttons).
//
// Switching titles: the drop-down handler that opened the first menu keeps
// tracking; when a hook ends a menu to move to another title (nextTitleIndex),
// the same handler opens that title's menu in a loop. No menu is ever opened
// inside the notification of another, so holding Left or Right does not grow
// the stack.
//
// Threads: everything runs on the user-interface thread, the scroll steps
// included (a thread timer drives them while the pointer rests on a scroll
// item), so the shared flags need no more than menuLock.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <string>
#include "menus/menu.h"
#include "menus/menu_tracking.h"
#include "runtime/cursor_list.h"

// Commands of the special items of an overflow copy.
enum : int32_t {
    MENU_SCROLL_SPACER_ID = -13370,
    MENU_SCROLL_DOWN_ID = -13373,
    MENU_SCROLL_UP_ID = -13374,
};


// ---- The overflow copy (menu_overflow.cpp) -------------------------------------------

// Where the copy opens and how tall it is, from the trim.
struct OverflowPlacement {
    int itemCount = 0;  // leading items of the full menu the copy holds
    bool above = false;
};
// The number of leading items of a full menu whose copy (with spacer and
// scroll item) fits below the button (bottom) or above it (top); measured
// once per item with running sums. When not even an empty copy fits, 0 items
// and below. itemHeights: the full menu's item heights; frame: the menu's
// frame height; W: 1 in Whidbey. overflowItemHeight must be set.
OverflowPlacement planOverflowCopy(const int *itemHeights, int count, int frame, const RECT &button,
                                   const RECT &workArea, int W);
// Builds the copy of the record's menu for a drop-down (menuLock held; the
// lock is given up around native calls). Sets the session's overflow copy
// fields and dropDownOpensUpward; returns the copy's record and its height, or 0.
MenuRecord *buildOverflowCopy(MenuLockHolder &lock, MenuRecord *source, const RECT &button, const RECT &workArea, int W,
                              int *height);
// Frees the copy after its tracking: its record, items, control ID and
// mnemonics; the source's drop-down flag is cleared (menuLock held).
void freeOverflowCopy(MenuLockHolder &lock, MenuRecord *source);

// Where a scroll step of the copy goes.
enum class MenuScrollDirection : int8_t {
    TowardsLater,    // one step towards the later items
    TowardsEarlier,  // one step towards the earlier items
    JumpToEnd,
    JumpToStart,
};
// Scroll steps of the copy, on the user-interface thread like everything else.
void runMenuScrollPass(MenuScrollDirection direction);
// One step (or jump) asked for by an arrow key at an end of the copy; the stop
// flag of the end reached is cleared unless the pointer's timer still runs.
void scrollOverflowCopyByKey(MenuScrollDirection direction);
// Starts (or keeps) the timer that scrolls while the pointer rests on a
// scroll item; true while it runs.
void startMenuScrollTimer(MenuScrollDirection direction);
bool menuScrollTimerRunning();
void stopMenuScrollTimer();

// ---- Hooks (menu_bar_hooks.cpp) -------------------------------------------------------

// Scan codes of the keys the keyboard access reads, as keyboards report them.
enum : uint32_t {
    SCAN_CODE_ENTER = 0x1C,
    SCAN_CODE_ALT = 0x38,
    SCAN_CODE_F10 = 0x44,
    SCAN_CODE_DOWN = 0x50,  // with KF_EXTENDED the dedicated Down key, without it the keypad's
};

LRESULT CALLBACK menuBarFilterHookProc(int code, WPARAM wParam, LPARAM lParam);
// WM_MENUSELECT of a tracked menu-bar drop-down, seen by the window-watch
// hook (the message is sent, so no message filter sees it).
void onMenuBarMenuSelect(WPARAM wParam, LPARAM lParam);
// Resets the keyboard state of the menu bars.
void resetMenuKeyboardState();

// ---- Drop-downs (menu_bar.cpp) ----------------------------------------------------------
// Opens the drop-down of a toolbar button from the message loop, as a
// TBN_DROPDOWN to the toolbar's parent would (used by the keyboard access).
void postMenuBarDropDown(HWND toolbar, int command);
// The menu-bar title record of a toolbar at a button index; 0 for none.
MenuRecord *menuBarTitleAt(HWND toolbar, int index);

// ---- Repaint behind drop-downs (menu_repaint.cpp) -----------------------------------------
int repaintWindowsUnderRect(const RECT &rect, HWND window);
int flushMenuRedrawRect();

// ---- Held titles (menu_bar_draw.cpp) -------------------------------------------------------
struct TitleShadowPair {
    HWND sideShadow = nullptr;
    HWND edgeShadow = nullptr;
    int32_t x = 0, y = 0;  // left and top of the title or button, toolbar client coordinates
    HWND owner = nullptr;  // the toolbar
    RECT made = {};        // screen rectangle of the title when the pair was made
};
extern rt::CursorList<TitleShadowPair> menuTitleShadowList;
// Destroys the shadow pairs of a toolbar's held titles and buttons: its
// drop-down closed, so none of them is held any more.
void dropTitleShadowsOf(HWND toolbar);

// What the sibling folders use of this one is declared in its seams.
#include "menus/menus_for_rebars.h"
