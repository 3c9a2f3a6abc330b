// bar_lifecycle.h - the bars' rows in the toolkit's start and end table
// (core/toolkit.cpp): what the bars set up when the toolkit starts and what
// they release when it ends.
#pragma once

// Gives the menu, rebar and toolbar state its starting values.
void startBars();

// Frees every rebar, then every toolbar, then every menu; removes the three
// long-lived hooks; gives every window the bar code subclassed (and that still
// exists) its previous procedure back, so that it is destroyed with its own.
// The subclass list and the hook handles stay as they are.
void endBars();
