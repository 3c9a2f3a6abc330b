// diverted_start.cpp - StartDivertedRendering: switches diverted rendering on
// for the calling user-interface thread by installing the window-creation
// hook there (the bars' hook, reached through the render seam), so that every
// window the thread makes from then on is tracked, and starts the animation
// and render threads.
#include "ostrel.h"
#include "core/toolkit.h"
#include "render/threads/animation_thread.h"
#include "render/containers/render_seam.h"

int divertedRenderingStarted = 0;

int StartDivertedRendering(void)
{
    // Before the start the window-watch hook is not there to install and the
    // threads' events do not exist; marking rendering as started then would
    // make the real call after the start do nothing. After the end the
    // threads would outlive the toolkit.
    if (divertedRenderingStarted || !toolkitRunning())
        return 0;
    if (auto installWindowCreationHook = renderSeam.installWindowCreationHook.load())
        installWindowCreationHook(GetCurrentThreadId());
    divertedRenderingStarted = 1;
    // Returns once both thread windows exist, so that no request is posted to
    // a window not yet made.
    startAnimationThreads();
    return 0;
}
