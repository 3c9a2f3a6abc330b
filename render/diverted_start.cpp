// diverted_start.cpp - StartDivertedRendering: switches diverted rendering on
// for the calling user-interface thread by installing the window-watch hook
// there, so that every window the thread makes from then on is tracked.
#include "ostrel.h"
#include "bars/bar_host.h"
#include "bars/window_watch.h"

int divertedRenderingStarted = 0;

int StartDivertedRendering(void)
{
    if (divertedRenderingStarted)
        return 0;
    if (!windowWatchHook)
        windowWatchHook = SetWindowsHookExW(WH_CALLWNDPROC, windowWatchHookProc, nullptr, GetCurrentThreadId());
    divertedRenderingStarted = 1;
    // Seam: the animation thread (which starts the render thread) is started
    // here, its handle stored in animationThreadHandle, without waiting for it.
    return 0;
}
