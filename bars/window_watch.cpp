// window_watch.cpp - windowWatchHookProc: a WH_CALLWNDPROC hook on the
// user-interface thread, so it sees each sent message of the thread's windows
// before the window does.
//
// Tracking: at the first WM_NCCREATE of a window that is not tracked yet
// (WM_GETMINMAXINFO for windows made before the hook), the window gets its
// TrackedWindow record and is subclassed and linked before its own procedure
// sees the message. Every other message costs two comparisons.
//
// The menu branches (popup-menu windows, their shadows, toolbars) come with
// the menu code and take their messages at the marked place, before the call
// is passed on.
#include "bars/window_watch.h"
#include "core/toolkit.h"
#include "render/window_tracking.h"

LRESULT CALLBACK windowWatchHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && lParam) {
        const CWPSTRUCT *call = reinterpret_cast<const CWPSTRUCT *>(lParam);
        if ((call->message == WM_NCCREATE || call->message == WM_GETMINMAXINFO) && !trackedWindowOf(call->hwnd))
            trackWindow(call->hwnd);
        // Seam: the menu branches (popup menus, shadows, toolbars) go here.
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
