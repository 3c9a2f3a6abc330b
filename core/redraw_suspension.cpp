// redraw_suspension.cpp - switching redrawing of a top-level window's visible
// direct children off and on again (see redraw_suspension.h).
#include "core/redraw_suspension.h"

// Turns painting off for a set of child windows and later back on for exactly that set. The
// enumeration callback passes each descendant to the filter here, which records the ones it
// switches off; resuming walks that record, so windows skipped by the filter are never touched.
void suspendChildRedraw(RedrawSuspension &suspension, HWND window)
{
    // EnumChildWindows also reports grandchildren; only direct children count.
    if (suspension.parent && (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) &&
        GetParent(window) == suspension.parent) {
        suspension.windows.push_back(window);
        SendMessageW(window, WM_SETREDRAW, 0, 0);
    }
}

void resumeChildRedraw(RedrawSuspension &suspension, bool repaint)
{
    for (HWND window : suspension.windows) {
        SendMessageW(window, WM_SETREDRAW, 1, 0);
        if (repaint)
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
    }
    // Emptying the record makes a second resume do nothing.
    suspension.windows.clear();
}

static BOOL CALLBACK suspendChildRedrawEnumProc(HWND child, LPARAM suspension)
{
    suspendChildRedraw(*reinterpret_cast<RedrawSuspension *>(suspension), child);
    return TRUE;
}

void suspendAndResumeChildRedraw(HWND topLevel)
{
    RedrawSuspension suspension;
    // A hidden top-level window leaves parent null, so the filter rejects every child.
    suspension.parent = (GetWindowLongPtrW(topLevel, GWL_STYLE) & WS_VISIBLE) ? topLevel : nullptr;
    EnumChildWindows(topLevel, suspendChildRedrawEnumProc, reinterpret_cast<LPARAM>(&suspension));
    resumeChildRedraw(suspension, false);
}
