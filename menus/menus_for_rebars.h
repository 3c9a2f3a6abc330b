// menus_for_rebars.h - what the rebars use of the menus and of the bar host:
// the chevron menu of a band is a styled popup menu (built through the public
// menu functions) measured and tracked with the menu code's own filter hook,
// and the host subclass every rebar's parent gets.
// menuLock and MenuLockHolder guard the records as in menus/menu.h.
//
// A file of rebars/ includes this header, never another header of menus/;
// what toolbars/ uses too is declared once, in menus_for_bars.h.
#pragma once
#include <windows.h>
#include <cstdint>
#include "menus/menu.h"
#include "menus/menu_tracking.h"
#include "menus/menus_for_bars.h"
#include "runtime/cursor_list.h"

// ---- Menu records and measuring (menu.cpp, menu_measure.cpp) --------------------------

extern int menuImageWidth;  // size of the images of new items
extern int menuImageHeight;
// Width of a whole native menu.
int measureMenuWidth(HMENU menu);

// ---- Tracking the chevron menu (menu_tracking.cpp, menu_bar_hooks.cpp) ----------------

// The records of the user-interface thread (menuLock): the bars' keyboard
// state and the run of the tracked menu (the chevron's rectangle and press).
MenuBarKeys &menuBarKeys();
MenuRun &menuRun();
LRESULT CALLBACK chevronMenuFilterHookProc(int code, WPARAM wParam, LPARAM lParam);
