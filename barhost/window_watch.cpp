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
// While a toolkit menu is tracked (WindowWatchScope), the creation hook also
// hands the menus (menus/menu_watch.cpp, through the host's table) each
// window made meanwhile: a system menu shadow is refused, a popup-menu window
// is watched until its WM_CREATE. The menu's owner is subclassed for the
// menu's time with menuOwnerWindowProc, which hands them its WM_MENUSELECT
// and passes every message on; a subclass put on the owner after it stays
// on top, and menuOwnerWindowProc then only passes messages on until the
// owner is destroyed. So a message sent to any other window while a menu is
// open costs what it costs without a menu: a WH_CALLWNDPROC hook would cost
// every sent message of the thread a few requests to the window server.
//
// windowWatchHookProc (WH_CALLWNDPROC, while a toolkit menu is tracked on a
// thread without the creation hook): it sees each sent message of the
// thread before the window does. Tracking: at the first WM_NCCREATE of a
// window that is not tracked yet (WM_GETMINMAXINFO for windows made before
// the hook), the window gets its TrackedWindow record and is subclassed and
// linked before its own procedure sees the message. Every other message
// costs two comparisons.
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
#include "render/tracking/window_tracking.h"
#include "core/small_routines.h"
#include "runtime/destroy_messages.h"
#include <commctrl.h>
#include <algorithm>
#include <vector>

namespace {

// The owners of tracked toolkit menus, subclassed with menuOwnerWindowProc.
// `watching` counts the open watches of the owner; at 0 the entry only passes
// messages on (another subclass stood on top when its watch ended).
struct WatchedOwner {
    HWND window;
    WNDPROC previous;
    int watching;
};
std::vector<WatchedOwner> watchedOwners;  // user-interface thread
int menuWindowWatches = 0;                // open watches through the creation hook

std::vector<WatchedOwner>::iterator findWatchedOwner(HWND window)
{
    return std::find_if(watchedOwners.begin(), watchedOwners.end(),
                        [window](const WatchedOwner &owner) { return owner.window == window; });
}

LRESULT CALLBACK menuOwnerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (rt::isStrayDestroyMessage(window, message))
        return 0;  // no destruction sent it: nothing to take apart, nobody to tell
    auto found = findWatchedOwner(window);
    if (found == watchedOwners.end())
        return DefWindowProcW(window, message, wParam, lParam);
    const WNDPROC previous = found->previous;  // the entry may go while the branch runs
    if (message == WM_MENUSELECT && found->watching > 0)
        callBranch(barHostSeam.menus.menuSelected, wParam, lParam);
    else if (message == WM_NCDESTROY)
        watchedOwners.erase(found);
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

bool isNewToolbar(HWND window)
{
    if (const TrackedWindow *record = trackedWindowOf(window))
        return record->kind == TRACKED_TOOLBAR;
    return isWindowOfClass(window, TOOLBARCLASSNAMEW);
}

}  // namespace

void watchNewToolbar(HWND toolbar)
{
    const LONG_PTR style = GetWindowLongPtrW(toolbar, GWL_STYLE);
    if (!(style & CCS_NODIVIDER))
        SetWindowLongPtrW(toolbar, GWL_STYLE, style | CCS_NODIVIDER);
}

bool beginMenuWindowWatch(HWND owner)
{
    if (!owner || GetWindowThreadProcessId(owner, nullptr) != GetCurrentThreadId())
        return false;
    auto found = findWatchedOwner(owner);
    if (found != watchedOwners.end()) {
        ++found->watching;
    } else {
        SetLastError(0);
        const LONG_PTR previous =
            SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(menuOwnerWindowProc));
        if (!previous && GetLastError() != 0)
            return false;
        watchedOwners.push_back({owner, reinterpret_cast<WNDPROC>(previous), 1});
    }
    ++menuWindowWatches;
    return true;
}

void endMenuWindowWatch(HWND owner)
{
    --menuWindowWatches;
    auto found = findWatchedOwner(owner);
    if (found == watchedOwners.end() || --found->watching > 0)
        return;
    if (GetWindowLongPtrW(owner, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(menuOwnerWindowProc)) {
        SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(found->previous));
        watchedOwners.erase(found);
    }
}

LRESULT CALLBACK windowCreationHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CallNextHookEx(nullptr, code, wParam, lParam);
    HWND window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_CREATEWND && result == 0) {
        // A refused window is never made: nothing is tracked for it.
        if (menuWindowWatches > 0 && callBranch(barHostSeam.menus.refusesWindow, window))
            return 1;
        trackWindowAtCreation(window);
        if (menuWindowWatches > 0)
            callBranch(barHostSeam.menus.windowMade, window);
    } else if (code == HCBT_DESTROYWND && !windowWatchHook && callBranch(barHostSeam.menus.shadowsShown) &&
               isWindowOfClass(window, L"#32768")) {
        // A popup menu takes its toolkit shadows with it, whether it goes
        // with its menu loop or outlives it (where the watch hook stands in,
        // that hook does so at the popup's WM_DESTROY).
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
