// rebars_for_toolbars.h - what the toolbars use of the rebars: a toolbar in a
// styled rebar band draws the band's background behind its buttons and
// hosted controls, the Office backgrounds being as wide as the widest monitor;
// a toolbar in a band keeps the band's ideal width its own.
//
// A file of toolbars/ includes this header, never another header of rebars/;
// what menus/ uses too is declared once, in rebars_for_bars.h.
#pragma once
#include <windows.h>
#include "rebars/rebars_for_bars.h"
#include "runtime/cursor_list.h"

// Measures the monitors when they were never measured: the Office
// backgrounds are as wide as the widest monitor seen (plus 4).
void measureWidestMonitorOnce();

// A toolbar standing in a band of a toolkit rebar gives the band the width its
// buttons take as the band's ideal width, which decides whether the band shows
// its chevron; called after every change of the toolbar's buttons or sizes.
void syncToolbarBandIdealWidth(HWND toolbar);
