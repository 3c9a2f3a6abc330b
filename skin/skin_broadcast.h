// skin_broadcast.h - internal interface of the skin-changed broadcast: the record
// of one broadcast, and the suspension of redrawing that it and the colour-mode
// switch use while windows change their look.
#pragma once
#include "ostrel.h"
#include <cstdint>
#include <vector>

// Windows whose redrawing one caller switched off: visible direct children of
// one visible top-level window. Each call keeps its own, so that a broadcast
// running inside another (a WM_SKINCHANGED handler that sets a property of a
// skin that updates automatically) never loses the windows the outer one
// suspended.
struct RedrawSuspension {
    HWND parent = nullptr;      // the top-level window when it is visible; 0: nothing is suspended
    std::vector<HWND> windows;  // switched off, in that order
};

// Switches redrawing of the window off (WM_SETREDRAW 0) and records it, when it
// is visible and a direct child of the suspension's parent; else does nothing.
void suspendChildRedraw(RedrawSuspension &suspension, HWND window);
// Switches redrawing on again (WM_SETREDRAW 1) for every recorded window, in
// order; with repaint each is then redrawn at once with all its descendants.
void resumeChildRedraw(RedrawSuspension &suspension, bool repaint);
// Switches redrawing of every visible direct child of a visible top-level
// window off and then on again, without repainting (the colour-mode switch).
void suspendAndResumeChildRedraw(HWND topLevel);

struct SkinChangeBroadcast {
    uint64_t processId;             // the toolkit's own process
    INT_PTR skin;                   // the changed skin; 0 for all skins
    RedrawSuspension suspension;    // of the top-level window being visited
};

BOOL CALLBACK skinChangedWindowEnumProc(HWND window, LPARAM broadcast);
BOOL CALLBACK skinChangedChildEnumProc(HWND window, LPARAM broadcast);
