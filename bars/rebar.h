// rebar.h - rebars and their bands.
//
// So far this holds what the toolkit end and the colour functions need: the
// rebar and band records with the fields FreeRebar uses, their lists, the rebar
// state that the start initialises, FreeRebar and the Office background
// renderer's entry. Creating rebars comes with the rebar code.
#pragma once
#include <windows.h>
#include <cstdint>
#include "runtime/cursor_list.h"

struct RebarRecord {
    int64_t id;       // control ID
    HWND window;      // the rebar control
    HWND parent;      // the window the rebar sits on; band children go back to it
    int64_t uiStyle;  // UISTYLE_... the rebar is drawn in
    int8_t composited = 0;  // -1: the rebar is drawn composited (WS_EX_COMPOSITED)
    int8_t firstSized = 0;  // -1 once the page hosting the rebar has had its first WM_SIZE
    int32_t announcedHeight = -1;  // the last height notifyRebarHeightChange told; -1 before the first
};

struct RebarBandRecord {
    HWND rebar;  // the rebar the band belongs to
    HWND child;  // the window the band holds, 0 for none
};

extern rt::CursorList<RebarRecord> rebarList;
extern rt::CursorList<RebarBandRecord> rebarBandList;

extern int bandResizeIndex;        // band whose height is being dragged, -1 for none
extern int rebarInsertPosition;    // where a new band goes, -2 to append
extern int64_t currentRebarId;     // -1 for none

// Cached Office rebar backgrounds (0 none, -1 to be rendered) and the widest
// monitor they were made for.
extern HBITMAP office2003Background;
extern HBITMAP office2007Background;
extern int widestMonitorWidth;

// Frees one rebar (its ID or window) or, with -1, every rebar: deletes its
// bands, gives each band's child back to the rebar's parent, destroys the
// rebar window and removes the records. 1 for -1 or when the rebar was found,
// else 0. Takes no lock.
int FreeRebar(int64_t rebar);

// Lays out again the bands of the rebars whose parent is window (fill-height
// bands take the remaining client height). Returns 0.
int layoutRebarBands(HWND window);

// Renders the Office rebar backgrounds anew for the current palettes; does
// nothing while there is no rebar. Returns 0.
int renderOfficeBackgrounds(BYTE force);

// Tells a new height of the current element of rebarList (0: its present bar
// height): WM_REBARHEIGHTCHANGED (wParam the height, lParam the rebar) to the
// rebar's root window and to its parent, once per change. Called by the
// tracked-window procedure when a rebar is about to be sized.
void notifyRebarHeightChange(int height);

// ---- Branches of the bar-host window procedure still to come -------------------
// (bars/bar_seams.cpp holds their present forms.)

// WM_SIZING, WM_EXITSIZEMOVE and WM_SIZE of a rebar's parent.
void onRebarHostSizing(HWND host, WPARAM wParam, LPARAM lParam);
void onRebarHostExitSizeMove(HWND host);
void onRebarHostSize(HWND host, WPARAM wParam, LPARAM lParam);
// RBN_LAYOUTCHANGED, RBN_BEGINDRAG and RBN_ENDDRAG of a toolkit rebar.
void onRebarNotify(HWND host, NMHDR *header);
// RBN_CHEVRONPUSHED of a band's chevron.
void onRebarChevronPushed(HWND host, NMHDR *header);
