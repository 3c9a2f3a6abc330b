// window_watch.cpp - windowWatchHookProc: a WH_CALLWNDPROC hook on the
// user-interface thread, so it sees each sent message of the thread's windows
// before the window does.
//
// Tracking: at the first WM_NCCREATE of a window that is not tracked yet
// (WM_GETMINMAXINFO for windows made before the hook), the window gets its
// TrackedWindow record and is subclassed and linked before its own procedure
// sees the message. Every other message costs two comparisons.
//
// Then the menu branches (bars/menu_watch.cpp): popup-menu windows of a
// tracked toolkit menu, the system's menu shadows, the toolkit's popup
// shadows, WM_MENUSELECT of a styled popup menu. The toolbar branch comes
// with the toolbars.
#include "bars/window_watch.h"
#include "bars/popup_menu.h"
#include "core/toolkit.h"
#include "render/window_tracking.h"

LRESULT CALLBACK windowWatchHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && lParam) {
        const CWPSTRUCT *call = reinterpret_cast<const CWPSTRUCT *>(lParam);
        if ((call->message == WM_NCCREATE || call->message == WM_GETMINMAXINFO) && !trackedWindowOf(call->hwnd))
            trackWindow(call->hwnd);
        watchMenuWindows(call);
        // Seam: the toolbar branch (CCS_NODIVIDER on new toolbars) goes here.
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
