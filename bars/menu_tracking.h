// menu_tracking.h - the state of the one toolkit menu being tracked, shared by
// the item drawing (menu_draw.cpp, menu_looks.cpp), the popup window procedure
// (popup_menu.cpp), the drop shadows (drop_shadow.cpp), the window-watch
// branches (menu_watch.cpp) and the styled popup menus (styled_popup.cpp).
//
// One menu is tracked at a time. ShowStyledPopupMenu (and, later, the menu-bar
// drop-downs) fill these globals before TrackPopupMenuEx and clear them after
// it; the popup procedure, the hooks and the item drawing read and update them
// while the menu is open. All of them belong to the user-interface thread and
// are guarded by menuLock, except where a line says otherwise. Widths follow
// their use: flags that hold -1 or 1 are 64-bit signed.
//
// Related globals declared in menu.h: overflowMenu, overflowItemWidth,
// submenuPending, menuGutterGap, menuScrolling, nextTitleIndex, hotTitleIndex.
#pragma once
#include <windows.h>
#include <cstdint>
#include "runtime/cursor_list.h"

struct MenuRecord;

// ---- Item drawing ---------------------------------------------------------------------

// 0 while the first paint of a popup runs (items drawn straight onto the menu
// window), -1 while its last item is drawn, 1 for every later item paint
// (items drawn through an item-sized bitmap). 0 again when a popup window is
// made and when the tracking of a menu ends.
extern int64_t menuPaintState;
// 1 when the item at position 0 was last drawn selected (image cache only).
extern int64_t firstItemSelected;
// Switch of the captured menu image; 1 from program start.
extern int64_t menuImageCacheEnabled;
// Top, in menu-window coordinates, of the item drawn selected last.
extern int64_t lastSelectedItemTop;
// Items of the popup paint under way that were left to the captured menu
// image instead of being drawn; the popup procedure shows the image again
// over them once the menu class has painted (it may fill its whole client).
extern int64_t keptImageItemsSkipped;

// ---- The tracked menu -----------------------------------------------------------------

extern HMENU trackedMenu;              // native menu being tracked; 0 when none
extern MenuRecord *trackedMenuRecord;  // its record
extern HWND activeBarWindow;           // toolbar of the bar a drop-down hangs from
extern int64_t dropDownTitleWidth;     // width of the title or button it hangs from; 0: none
extern int64_t dropDownTitleHeight;    // height of that title or menu button
extern int64_t titleDropDown;          // -1 while the drop-down hangs from a menu-bar title
extern int64_t dropDownTitleOffset;    // how far the drop-down lies left of the title (negative: right)
extern int64_t dropDownTop;            // -1 when the drop-down opens above its title
extern int64_t dropDownAnchorX;        // screen x of the title's left edge
extern int64_t dropDownAnchorY;        // screen y of the title's bottom edge
extern int64_t buttonDropDown;         // 1 while the drop-down hangs from a toolbar menu button
extern HBRUSH heldButtonBorderBrush;   // held-border brush of that toolbar's UI style
extern int64_t rootPopupX;             // screen x of the root popup
extern int64_t rootPopupWidth;         // its measured width
extern int64_t rootPopupShift;         // how far it was pushed back from the work area's right edge
extern HWND overflowPopupWindow;       // popup showing overflowMenu
extern HMENU pendingSubmenu;           // native submenu the next popup shows (with submenuPending)
extern HMENU innermostPopupMenu;       // native menu of the innermost open popup
extern int64_t openPopupCount;         // open popup windows
extern int64_t rootPopupStyle;         // UI style of the root popup's record, lent to submenus
extern int64_t popupDestroyed;         // 1 after a popup window was destroyed, 0 after one was made
extern HWND firstPopupWindow;          // first popup of the tracking that painted its frame
extern int64_t popupItemSelected;      // 1 when the last MN_SELECTITEM selected an item
extern int64_t lastPopupX;             // x of the popup positioned last
extern int64_t bottomOfLastPopup;      // its bottom edge after its moving pass
extern int32_t savedSelectionFade;     // the system selection fade while toolkit popups switched it off
extern int64_t moveRepaintPending;     // set between two positioning passes of a drop-down
extern int64_t previousPopupX;         // rectangle of a drop-down before its last move;
extern int64_t previousPopupY;         //   width 0: none
extern int64_t previousPopupWidth;
extern int64_t previousPopupHeight;

// Scrolling of the overflow copy. The scroll steps run on the user-interface
// thread (bars/menu_overflow.cpp), like every reader of these flags.
extern int64_t scrollRequested;  // 1 while a scroll was asked for and not yet ended
extern int64_t scrollStop;       // 1 when the end was reached or the steps must stop

// ---- Keyboard and hooks -----------------------------------------------------------------

extern WNDPROC systemPopupMenuProc;  // procedure of the "#32768" class, saved at each subclassing
extern HWND newestPopupWindow;       // popup window subclassed last
extern int64_t hotTitleShown;        // title whose hot look was last forced
extern int64_t menuKeyboardState;    // 1 keyboard-driven menu; -2 keyboard title switch; 0 otherwise
extern int64_t barKeyboardMode;      // 1 bar active from Alt/F10; -2 handed over; 0 otherwise
extern int64_t switchTitleIndex;     // title under the pointer, -1 none
extern int64_t lastInputWasKey;      // 1 after a key, 0 after a pointer move
extern int64_t arrowNavigation;      // 1 after Up or Down, 0 after a pointer move
extern HWND focusBeforeMenu;         // window that gets the focus back when the menu closes

// ---- Open popups ------------------------------------------------------------------------

// One open popup window of the tracked menu; its address is the window's
// user data (GWLP_USERDATA) while the window lives.
struct PopupMenuState {
    MenuRecord *menuRecord = nullptr;  // the record this popup draws (the submenu's own when it has one)
    int32_t savedStyle = -1;           // the record's own UI style while it borrows the root's; -1: none lent
    int32_t savedParentX = 0;          // lastPopupX when this popup was positioned; put back at destruction
    HMENU menu = nullptr;              // native menu shown: pendingSubmenu at creation (0: the root popup)
    PopupMenuState *parentState = nullptr;  // innermost popup when this one was made; 0 for the root
    HWND window = nullptr;
    int32_t positionPasses = 0;        // WM_WINDOWPOSCHANGING messages seen
    HWND bottomShadow = nullptr;       // shadow along the bottom edge
    HWND hiddenParentShadow = nullptr;  // parent's shadow this popup hid; shown again at destruction
    int64_t bottomShadowFlags = 0;     // flags the bottom shadow was made with
    int32_t bottomShadowX = 0;
    int32_t bottomShadowY = 0;
    int32_t bottomShadowWidth = 0;
    HWND joiningShadow = nullptr;      // extra shadow made for a submenu; destroyed with this popup
    int32_t leftShadowX = 0;           // shadow left of the title joint of an upward drop-down
    int32_t leftShadowY = 0;
    int32_t leftShadowWidth = 0;
    HWND leftShadow = nullptr;
    int32_t savedSelectionTop = 0;     // lastSelectedItemTop at creation; put back at destruction
};

extern rt::CursorList<PopupMenuState> popupMenuList;
extern PopupMenuState *innermostPopupState;  // state of the innermost open popup; 0 when none

// The state of a popup window, or 0 when its user data is none of ours.
PopupMenuState *popupMenuStateOf(HWND window);

// True for the root popup's state: the only one made without a submenu.
inline bool isRootPopupState(const PopupMenuState *state) { return state && !state->menu; }

// ---- Menu keyboard, scrolling and the repaint behind moving drop-downs --------------------
// (bars/menu_bar_hooks.cpp, bars/menu_overflow.cpp, bars/menu_repaint.cpp)

// WH_KEYBOARD hook of the menu bars' keyboard access; passes every key on.
LRESULT CALLBACK menuKeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);
// One scroll step of the overflow copy in a direction (0 later items, 1
// earlier, 2 jump to the end, 3 to the start) on the calling user-interface
// thread; returns 0.
DWORD WINAPI menuScrollThreadMain(void *direction);
// Makes the windows below repaint what a moved drop-down popup uncovered; returns 0.
int repaintUncoveredMenuArea(HWND popup);
