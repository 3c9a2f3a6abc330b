// diverted_start.cpp - StartDivertedRendering: switches diverted rendering on
// for the calling user-interface thread by installing the window-watch hook
// there, so that every window the thread makes from then on is tracked, and
// starts the animation and render threads.
#include "ostrel.h"
#include "bars/bar_host.h"
#include "bars/window_watch.h"
#include "render/animation_thread.h"

int divertedRenderingStarted = 0;

int StartDivertedRendering(void)
{
    if (divertedRenderingStarted)
        return 0;
    if (!windowWatchHook)
        windowWatchHook = SetWindowsHookExW(WH_CALLWNDPROC, windowWatchHookProc, nullptr, GetCurrentThreadId());
    divertedRenderingStarted = 1;
    // Returns once both thread windows exist, so that no request is posted to
    // a window not yet made.
    startAnimationThreads();
    return 0;
}
