// menu_lifecycle.h - the menus' row in the toolkit's start table (startMenus,
// declared in core/core_seam.h): it gives the menu state its starting values,
// makes the glyph lists and puts the menus' branches into the bar host's
// table (barhost/bar_host_seam.h); and the glyph lists it makes.
//
// The menus' locks (menuLock, menuBarCreateLock, shortcutLock) exist from the
// program's load (LocksAtLoad, core/toolkit.h) and are declared beside
// MenuLockHolder (menus/menus_for_bars.h). The glyph lists are made by
// startMenus, 0 before, and live until the process ends.
#pragma once
#include <windows.h>
#include <commctrl.h>

// ---- Images made from icons stored in the program (menus/menu_glyphs.cpp) --------------
extern HIMAGELIST menuCheckGlyphList;  // one 7 x 7 tick, drawn beside checked menu items
extern HIMAGELIST menuRadioGlyphList;  // one 7 x 7 disc, drawn beside checked radio items
void makeMenuGlyphLists();
