// popup_menu.h - popupMenuWindowProc, the subclass procedure of the system's
// popup-menu windows ("#32768") of toolkit menus (menus/popup_menu.cpp), and
// the window-watch branches that put it on them (menus/menu_watch.cpp).
#pragma once
#include <windows.h>

struct PopupMenuState;

// MN_SELECTITEM: the menu class's own message that selects an item by position.
#ifndef MN_SELECTITEM
#    define MN_SELECTITEM 0x01E5
#endif

LRESULT CALLBACK popupMenuWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Keeps the window's procedure in systemPopupMenuProc and puts
// popupMenuWindowProc on it; it becomes newestPopupWindow. The window gets its
// PopupMenuState with the next message it receives.
void subclassPopupMenuWindow(HWND window);

// One WM_WINDOWPOSCHANGING pass of a toolkit popup (menuLock held): counts the
// pass, shifts and sizes the root popup, trims the height by the style's
// frame, and on the second (moving) pass places a submenu beside its parent
// inside the work area; keeps lastPopupX and bottomOfLastPopup. windowSize is
// the window's size before the pass; workArea that of the monitor nearest to
// (pos->x, pos->y).
void positionPopupMenu(PopupMenuState *state, WINDOWPOS *pos, SIZE windowSize, const RECT &workArea);

// The menus' part of the window watch while a toolkit menu is tracked
// (menus/menu_watch.cpp): popup-menu windows made meanwhile are subclassed at
// their WM_CREATE, the system's own menu shadows ("SysShadow") are not let be,
// the toolkit's popup shadows go with their popup, and WM_MENUSELECT reaches
// the bookkeeping of styled popups and drop-downs.
//
// Through the window-creation hook and a subclass of the menu's owner:
// A window made while a menu is tracked, before its first message: true when
// it must not be made (a system menu shadow).
bool refusedMenuWindow(HWND window);
// The same window once it may be made: a popup-menu window is watched until
// its WM_CREATE, where popupMenuWindowProc is put on it.
void watchMadeMenuWindow(HWND window);
// WM_MENUSELECT sent to the owner of a tracked toolkit menu.
void onMenuSelect(WPARAM wParam, LPARAM lParam);
// Through windowWatchHookProc, given each message it sees (a thread without
// the creation hook).
void watchMenuWindows(const CWPSTRUCT *call);
// Both: the steps of a popup-menu window's WM_CREATE, a system shadow's
// WM_CREATE and a popup-menu window's destruction.
void watchPopupMenuWindow(HWND window);
void watchSystemShadowWindow(HWND window);
void watchPopupMenuDestroy(HWND window);
