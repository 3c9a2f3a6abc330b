// redraw_suspension.h - switching redrawing of a top-level window's visible
// direct children off and on again while windows change their look: the
// colour-mode switch and the skin-changed broadcast (skin/skin_broadcast.cpp)
// use it.
#pragma once
#include <windows.h>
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
