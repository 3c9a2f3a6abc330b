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

// The branches of windowWatchHookProc for the menus, given each message the
// hook sees: popup-menu windows made while a toolkit menu is tracked are
// subclassed, the system's own menu shadows ("SysShadow") are destroyed, the
// toolkit's popup shadows go with their popup, and WM_MENUSELECT of a styled
// popup menu reaches its bookkeeping.
void watchMenuWindows(const CWPSTRUCT *call);
void watchPopupMenuWindow(HWND window);
void watchSystemShadowWindow(HWND window);
void watchPopupMenuDestroy(HWND window);
