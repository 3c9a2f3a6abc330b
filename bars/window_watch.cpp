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
// shadows, WM_MENUSELECT of a styled popup menu; and the toolbar branch: a
// new "ToolbarWindow32" gets CCS_NODIVIDER before its own WM_CREATE, so that
// no toolbar of the thread draws the divider line above itself. Its kind is
// read from its tracking record (made at WM_NCCREATE) where there is one,
// which saves a class-name read per new window.
#include "bars/window_watch.h"
#include "bars/popup_menu.h"
#include "core/toolkit.h"
#include "render/window_tracking.h"
#include <commctrl.h>

namespace {

bool isNewToolbar(HWND window)
{
    if (const TrackedWindow *record = trackedWindowOf(window))
        return record->kind == TRACKED_TOOLBAR;
    wchar_t className[256];
    return GetClassNameW(window, className, 255) > 0 && wcscmp(className, TOOLBARCLASSNAMEW) == 0;
}

} // namespace

LRESULT CALLBACK windowWatchHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && lParam) {
        const CWPSTRUCT *call = reinterpret_cast<const CWPSTRUCT *>(lParam);
        if ((call->message == WM_NCCREATE || call->message == WM_GETMINMAXINFO) && !trackedWindowOf(call->hwnd))
            trackWindow(call->hwnd);
        watchMenuWindows(call);
        if (call->message == WM_CREATE && isNewToolbar(call->hwnd))
            SetWindowLongPtrW(call->hwnd, GWL_STYLE, GetWindowLongPtrW(call->hwnd, GWL_STYLE) | CCS_NODIVIDER);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
