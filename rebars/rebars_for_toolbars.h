// rebars_for_toolbars.h - what the toolbars use of the rebars: a toolbar in a
// styled rebar band draws the band's background behind its buttons and
// hosted controls, the Office backgrounds being as wide as the widest monitor.
//
// A file of toolbars/ includes this header, never another header of rebars/;
// what menus/ uses too is declared once, in rebars_for_bars.h.
#pragma once
#include <windows.h>
#include "rebars/rebars_for_bars.h"
#include "runtime/cursor_list.h"

extern int widestMonitorWidth;  // of the widest monitor; the Office backgrounds are 4 wider
