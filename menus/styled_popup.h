// styled_popup.h - ShowStyledPopupMenu and the two hooks that live while it
// tracks a menu (menus/styled_popup.cpp).
#pragma once
#include <windows.h>
#include <cstdint>

// The two hooks are installed only while ShowStyledPopupMenu tracks its menu
// (MenuSession::popupFilterHook, popupMouseHook); what they note goes to the
// menu session too.

// Keyboard and pointer bookkeeping of the open styled popup (MSGF_MENU).
LRESULT CALLBACK popupMenuFilterHookProc(int code, WPARAM wParam, LPARAM lParam);
// Ends the menu when a mouse button is released outside every open popup.
LRESULT CALLBACK popupMenuMouseHookProc(int code, WPARAM wParam, LPARAM lParam);
// WM_MENUSELECT sent to the owner while a styled popup menu is tracked (seen
// by windowWatchHookProc): the selected item's flags and submenu.
void onStyledPopupMenuSelect(WPARAM wParam, LPARAM lParam);
