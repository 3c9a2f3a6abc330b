// floor_seam.h - the one named table through which render/'s lower floors
// reach its upper ones (the floors are laid out in README.md and kept by
// scripts/check_layers.sh): the tracking subclasses a window with the tracked
// window procedure; the diverted DCs, the caret and the pages' looks refresh
// the container they changed; the container paints its page. Those stand
// above their callers, so they are reached through this table, which
// render/paint/floor_seam_start.cpp fills from the toolkit's start
// (startRenderFloors, a row of core/toolkit.cpp), before any window is
// tracked or made or any detour installed.
//
// A field is 0 until then; the caller then does without, as with the toolkit
// not started. The fields are atomic because every InitialiseToolkit fills
// them again while other threads may be reading them.
#pragma once
#include <windows.h>
#include <atomic>

struct PanelEx;
struct PanelExPage;

struct RenderFloorSeam {
    // render/containers/tracked_window_proc.cpp: the procedure every tracked window is
    // subclassed with; the tracking also compares a window's procedure with it.
    std::atomic<WNDPROC> trackedWindowProc{nullptr};
    // render/containers/dirty_region.cpp: refreshPanelEx, for a drawing report of a
    // diverted window, a moved caret or a page's changed looks.
    std::atomic<int (*)(PanelEx *panel, RECT *rect, int flags, bool report)> refreshPanelEx{nullptr};
    // render/paint/page_painting.cpp: paintPanelExPage, for the container's paints
    // and refreshes.
    std::atomic<int (*)(PanelExPage *page, HDC targetDC, HWND targetWindow, HWND coordinateWindow, int nestedAlpha)>
        paintPanelExPage{nullptr};
};

inline RenderFloorSeam renderFloorSeam;
