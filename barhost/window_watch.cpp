// window_watch.cpp - the hooks that watch the windows of a user-interface
// thread.
//
// windowCreationHookProc (WH_CBT, for the whole run): the window system calls
// it when a window of the thread is made, before the window's first message,
// and never for a sent message, so watching costs nothing while windows only
// talk. The new window gets its TrackedWindow record and is subclassed and
// linked before its own procedure sees anything (trackWindowAtCreation; the
// rectangles follow at its WM_NCCREATE). The rest of the hook chain is asked
// first: a window another hook refuses is never made, and must not be
// tracked. A new toolbar gets CCS_NODIVIDER at its WM_CREATE through the
// tracked-window procedure (watchNewToolbar): a toolbar takes its style from
// its creation parameters at WM_NCCREATE, so a change before that is lost.
//
// windowWatchHookProc (WH_CALLWNDPROC, while a toolkit menu is tracked): it
// sees each sent message of the thread before the window does. Tracking: at
// the first WM_NCCREATE of a window that is not tracked yet (WM_GETMINMAXINFO
// for windows made before the hook), the window gets its TrackedWindow record
// and is subclassed and linked before its own procedure sees the message.
// Every other message costs two comparisons.
//
// Then the menu branches (menus/menu_watch.cpp, through the host's table):
// popup-menu windows of a
// tracked toolkit menu, the system's menu shadows, the toolkit's popup
// shadows, WM_MENUSELECT of a styled popup menu; and the toolbar branch: a
// new "ToolbarWindow32" gets CCS_NODIVIDER before its own WM_CREATE. Its kind
// is read from its tracking record where there is one, which saves a
// class-name read per new window.
#include "barhost/window_watch.h"
#include "barhost/bar_host.h"
#include "render/window_tracking.h"
#include <commctrl.h>

namespace {

bool hasClass(HWND window, const wchar_t *name)
{
    wchar_t className[256];
    return GetClassNameW(window, className, 255) > 0 && wcscmp(className, name) == 0;
}

bool isNewToolbar(HWND window)
{
    if (const TrackedWindow *record = trackedWindowOf(window))
        return record->kind == TRACKED_TOOLBAR;
    return hasClass(window, TOOLBARCLASSNAMEW);
}

}  // namespace

void watchNewToolbar(HWND toolbar)
{
    const LONG_PTR style = GetWindowLongPtrW(toolbar, GWL_STYLE);
    if (!(style & CCS_NODIVIDER))
        SetWindowLongPtrW(toolbar, GWL_STYLE, style | CCS_NODIVIDER);
}

LRESULT CALLBACK windowCreationHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CallNextHookEx(nullptr, code, wParam, lParam);
    HWND window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_CREATEWND && result == 0) {
        trackWindowAtCreation(window);
    } else if (code == HCBT_DESTROYWND && !windowWatchHook && callBranch(barHostSeam.menus.shadowsShown) &&
               hasClass(window, L"#32768")) {
        // A popup menu is destroyed with its menu loop, under the watch hook;
        // one that outlives the loop still takes its shadows with it.
        callBranch(barHostSeam.menus.popupDestroyedUnwatched, window);
    }
    return result;
}

LRESULT CALLBACK windowWatchHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && lParam) {
        const CWPSTRUCT *call = reinterpret_cast<const CWPSTRUCT *>(lParam);
        if ((call->message == WM_NCCREATE || call->message == WM_GETMINMAXINFO) && !trackedWindowOf(call->hwnd))
            trackWindow(call->hwnd);
        callBranch(barHostSeam.menus.watchWindows, call);
        if (call->message == WM_CREATE && isNewToolbar(call->hwnd))
            watchNewToolbar(call->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
