// rebars_for_menus.h - what the menus and the bar host use of the rebars: a
// menu bar may stand in a rebar band, the host window procedure hands the
// rebars their notifications and their parent's sizing, the tracked-window
// procedure their window-position changes and the page's size, and the start
// and end of the bars render and release the shared Office backgrounds, load
// the drags' cursors and reset the rebar state.
//
// A file of menus/ includes this header, never another header of rebars/;
// what toolbars/ uses too is declared once, in rebars_for_bars.h.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include "rebars/rebars_for_bars.h"
#include "runtime/cursor_list.h"

// ---- The start of the bars (rebar.cpp, rebar_layout.cpp) --------------------------------

// No current rebar, no band-edge drag, bands appended.
void initialiseRebarState();
// Loads the system cursors the band drags show.
void loadRebarCursors();

// ---- Branches of the bar-host window procedure (rebar_layout.cpp, rebar_chevron.cpp) ---

void onRebarHostSizing(HWND host, WPARAM wParam, LPARAM lParam);
void onRebarHostExitSizeMove(HWND host);
void onRebarHostSize(HWND host, WPARAM wParam, LPARAM lParam);
// RBN_LAYOUTCHANGED, RBN_BEGINDRAG and RBN_ENDDRAG of a toolkit rebar.
void onRebarNotify(HWND host, NMHDR *header);
// RBN_CHEVRONPUSHED of a band's chevron.
void onRebarChevronPushed(HWND host, NMHDR *header);

// ---- Branches of the tracked-window procedure (rebar.cpp, rebar_layout.cpp) -----------

// WM_WINDOWPOSCHANGING of a rebar window: a listed rebar that changes size
// announces its new height.
void onRebarWindowPosChanging(HWND window, const WINDOWPOS *position);
// The page's WM_SIZE: each rebar hosted on the page is sized to the page's
// width and its bar height, and its bands laid out (composited rebars get
// their extended style at the first).
void layoutPageRebars(HWND page);

// ---- Office backgrounds (office_backgrounds.cpp) --------------------------------------

// Renders the asked-for backgrounds, those too small for the widest monitor
// and, with force 1, every existing one, and hands them to the bands. Returns 0.
int renderOfficeBackgrounds(BYTE force);
// Frees both images (toolkit end).
void releaseOfficeBackgrounds();
