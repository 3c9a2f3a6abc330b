// bar_lifecycle.h - the bars' rows in the toolkit's start and end table
// (core/toolkit.cpp, which reaches them through core/core_seam.h): what the
// bars set up when the toolkit starts, including their answer to palette
// changes, and what they release when it ends.
#pragma once

// Gives the menu, rebar and toolbar state its starting values, fills the
// bars' part of the render seam (render/render_seam.h) and registers the
// bars for palette changes: the Office rebar backgrounds and the generated
// disabled images are made anew, the windows the bar code subclassed are
// redrawn (when the change asks for it) and open menus are drawn afresh
// instead of from their snapshots (menuList is walked without menuLock).
void startBars();

// Frees every rebar, then every toolbar, then every menu; removes the three
// long-lived hooks; gives every window the bar code subclassed (and that still
// exists) its previous procedure back, so that it is destroyed with its own.
// The subclass list and the hook handles stay as they are.
void endBars();
