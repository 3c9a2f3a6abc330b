// toolbars_for_rebars.h - what the rebars use of the toolbars: a band that
// holds a toolkit toolbar sizes its rows from the toolbar's record, and the
// chevron menu lists the band's clipped buttons, a menu button among them
// opening the menu its link names.
//
// A file of rebars/ includes this header, never another header of toolbars/;
// what menus/ uses too is declared once, in toolbars_for_bars.h.
#pragma once
#include <cstdint>
#include "toolbars/toolbars_for_bars.h"

// The toolbar whose id (sign-extended) or window is the argument; 0 for none.
ToolbarRecord *findToolbar(int64_t toolbar);
