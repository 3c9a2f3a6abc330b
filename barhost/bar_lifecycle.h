// bar_lifecycle.h - the bar host's row in the toolkit's start and end table
// (core/toolkit.cpp, which reaches it through core/core_seam.h): what the host
// sets up when the toolkit starts, including the bars' answer to palette
// changes, and what the bars release when it ends.
//
// The bar folders have rows of their own before this one (startMenus,
// startToolbars, startRebars; core/core_seam.h): each resets its state, makes
// what it alone uses (the menus' glyph lists, the rebars' cursors) and fills
// in its part of the host's table (barhost/bar_host_seam.h) and of the render
// seam.
#pragma once
#include <windows.h>

// Fills the host's part of the render seam (render/containers/render_seam.h) and
// registers the bars for palette changes: the Office rebar backgrounds and
// the generated disabled images are made anew, the windows the bar code
// subclassed are redrawn (when the change asks for it) and open menus are
// drawn afresh instead of from their snapshots.
void startBars();

// Frees every rebar, then every toolbar, then every menu (through the host's
// table); removes the long-lived hooks (window creation, menu keyboard,
// shortcuts) and the window-watch hook of a menu still tracked, setting each
// handle to 0; gives every window the bar code subclassed (and that still
// exists) its previous procedure back, so that it is destroyed with its own.
// The subclass list stays as it is.
void endBars();

// What the bar folders use of the host is declared in its seam.
#include "barhost/bar_host_seam.h"
