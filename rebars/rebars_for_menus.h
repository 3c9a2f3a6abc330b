// rebars_for_menus.h - what the menus use of the rebars: a menu bar may stand
// in a rebar band, and a bar in a band is the band's to size; the rebar
// records for that are declared in rebars_for_bars.h, which this header
// includes, and nothing else of the rebars is the menus'.
//
// A file of menus/ includes this header, never another header of rebars/;
// what toolbars/ uses too is declared once, in rebars_for_bars.h.
#pragma once
#include <windows.h>
#include "rebars/rebars_for_bars.h"
