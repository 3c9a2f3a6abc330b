// bar_lifecycle.h - the bars' rows in the toolkit's start and end table
// (core/toolkit.cpp, which reaches them through core/core_seam.h): what the
// bars set up when the toolkit starts, including their answer to palette
// changes, and what they release when it ends; and the locks and glyph lists
// the bars make for themselves.
//
// The locks exist from the program's load (LocksAtLoad, core/toolkit.h); the
// glyph lists (and the rebars' cursors) are made by startBars, 0 before, and
// live until the process ends.
#pragma once
#include <windows.h>
#include <commctrl.h>

// ---- Locks (recursive critical sections, made when the program is loaded) ---------
extern CRITICAL_SECTION menuLock;           // menuList, menuItemList and their native menus
extern CRITICAL_SECTION menuBarCreateLock;  // one menu-bar creation at a time
extern CRITICAL_SECTION shortcutLock;       // shortcutMap

// ---- Images made from icons stored in the program (menus/menu_glyphs.cpp) --------------
extern HIMAGELIST menuCheckGlyphList;  // one 7 x 7 tick, drawn beside checked menu items
extern HIMAGELIST menuRadioGlyphList;  // one 7 x 7 disc, drawn beside checked radio items
void makeMenuGlyphLists();

// Makes the glyph lists, has the rebars load their cursors, gives the menu,
// rebar and toolbar state its starting values, fills the bars' part of the
// render seam (render/render_seam.h) and registers the bars for palette
// changes: the Office rebar backgrounds and the generated
// disabled images are made anew, the windows the bar code subclassed are
// redrawn (when the change asks for it) and open menus are drawn afresh
// instead of from their snapshots (menuList is walked without menuLock).
void startBars();

// Frees every rebar, then every toolbar, then every menu; removes the
// long-lived hooks (window creation, menu keyboard, shortcuts) and the
// window-watch hook of a menu still tracked, setting each handle to 0; gives
// every window the bar code subclassed (and that still exists) its previous
// procedure back, so that it is destroyed with its own. The subclass list
// stays as it is.
void endBars();

// What the sibling folders use of this one is declared in its seams.
#include "menus/menus_for_rebars.h"
