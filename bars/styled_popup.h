// styled_popup.h - ShowStyledPopupMenu and the two hooks that live while it
// tracks a menu (bars/styled_popup.cpp).
#pragma once
#include <windows.h>
#include <cstdint>

// Menu flags (high word of WM_MENUSELECT's wParam) and submenu of the item
// selected last in the styled popup; the pointer position of the last pointer
// move the filter hook handled.
extern int64_t popupSelectedFlags;
extern HMENU popupSelectedSubmenu;
extern int64_t lastPopupMouseX;
extern int64_t lastPopupMouseY;

// Installed only while ShowStyledPopupMenu tracks its menu; 0 otherwise.
extern HHOOK popupFilterHook;  // WH_MSGFILTER on the owner's thread
extern HHOOK popupMouseHook;   // WH_MOUSE_LL

// Keyboard and pointer bookkeeping of the open styled popup (MSGF_MENU).
LRESULT CALLBACK popupMenuFilterHookProc(int code, WPARAM wParam, LPARAM lParam);
// Ends the menu when a mouse button is released outside every open popup.
LRESULT CALLBACK popupMenuMouseHookProc(int code, WPARAM wParam, LPARAM lParam);
// WM_MENUSELECT sent to the owner while a styled popup menu is tracked (seen
// by windowWatchHookProc): the selected item's flags and submenu.
void onStyledPopupMenuSelect(WPARAM wParam, LPARAM lParam);
