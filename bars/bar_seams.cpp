// bar_seams.cpp - the present forms of the branches that the bar-host window
// procedure, the menu code and the toolbar drawing call into parts of the bar
// code not built yet: rebar layout and the chevron menu.
//
// Each does what is right while its part does not exist: no rebar can exist
// without that part, so there is nothing to act on, and the host keeps the
// previous procedure's result. A part that is built
// defines its function in its own file and removes it from here.
#include "bars/menu.h"
#include "bars/menu_tracking.h"
#include "bars/rebar.h"
#include "bars/toolbar.h"

// ---- Rebars --------------------------------------------------------------------------

void onRebarHostSizing(HWND, WPARAM, LPARAM) {}

void onRebarHostExitSizeMove(HWND) {}

void onRebarHostSize(HWND, WPARAM, LPARAM) {}

void onRebarNotify(HWND, NMHDR *) {}

void onRebarChevronPushed(HWND, NMHDR *) {}
