// menus_for_rebars.h - what the rebars use of the menus: the chevron menu of
// a band is a styled popup menu (built through the public menu functions)
// measured and tracked with the menu code's own filter hook, which tells a
// press on the chevron from any other. menuLock and MenuLockHolder guard the
// records as in menus/menu.h.
//
// A file of rebars/ includes this header, never another header of menus/;
// what toolbars/ uses too is declared once, in menus_for_bars.h. This header
// includes no other header of menus/ but that one: what it hands out is
// declared here, and the menus' own headers include it.
#pragma once
#include <windows.h>
#include "menus/menus_for_bars.h"

// ---- Menu records and measuring (menu.cpp, menu_measure.cpp) --------------------------

extern int menuImageWidth;  // size of the images of new items
extern int menuImageHeight;
// Width of a whole native menu.
int measureMenuWidth(HMENU menu);

// ---- Tracking the chevron menu (menu_tracking.cpp, menu_bar_hooks.cpp) ----------------

// The state of the user-interface thread (menuLock). The chevron menu's keys
// act on the band's toolbar, as a menu bar's act on its own.
void setActiveBarWindow(HWND toolbar);
// The screen rectangle of the open chevron, set before its menu is tracked.
// It outlives that menu's session: the press is read after the menu closed.
void setChevronMenuRect(const RECT &chevron);
RECT chevronMenuRect();
// While the chevron menu is tracked, a left-button press inside the chevron's
// rectangle (edges included) sets the chevron press and any other press
// clears it.
LRESULT CALLBACK chevronMenuFilterHookProc(int code, WPARAM wParam, LPARAM lParam);
bool chevronMenuPressed();
void setChevronMenuPress(bool pressed);
// Whether a screen point lies inside the chevron's rectangle, edges included.
bool chevronMenuHolds(POINT screen);
