// animation_start.cpp - starting and ending the animation and render threads.
// The threads' own files stand below this one: the animation thread starts
// the render thread, and this file starts the animation thread and waits for
// both to take requests (the design note is in render/threads/animation_thread.cpp).
#include "render/threads/animation_thread.h"
#include "render/containers/dirty_region.h"
#include "render/start/render_lifecycle.h"
#include "runtime/threads.h"

namespace {

// Waits for one of the handles for up to `milliseconds` (INFINITE allowed),
// handling the messages other threads send to this one meanwhile; the result
// is that of WaitForMultipleObjects (WAIT_TIMEOUT included).
DWORD waitHandlingSentMessages(DWORD count, const HANDLE *handles, DWORD milliseconds)
{
    DWORD start = GetTickCount();
    for (;;) {
        DWORD left = INFINITE;
        if (milliseconds != INFINITE) {
            DWORD spent = GetTickCount() - start;
            left = spent >= milliseconds ? 0 : milliseconds - spent;
        }
        DWORD result = MsgWaitForMultipleObjects(count, handles, FALSE, left, QS_SENDMESSAGE);
        if (result != WAIT_OBJECT_0 + count)
            return result;
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // dispatches sent messages
    }
}

}  // namespace

// ---- Start and end -----------------------------------------------------------------------------------------

bool startAnimationThreads()
{
    if (animationThreadHandle)
        return animationThreadWindow.load() && renderThreadWindow.load();
    if (!frameEvent)
        return false;  // the toolkit has not started: the threads would have nothing to wait on
    HANDLE ready = rt::createEvent(true, false);
    if (!ready)
        return false;
    animationThreadHandle = rt::createThread(animationThreadMain, ready);
    if (animationThreadHandle) {
        // A request posted before the windows exist would go nowhere.
        HANDLE waits[2] = {ready, animationThreadHandle};
        WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    }
    rt::closeHandle(ready);
    return animationThreadWindow.load() && renderThreadWindow.load();
}

void stopAnimationThread()
{
    HANDLE thread = animationThreadHandle;
    if (!thread)
        return;
    // No limit on the attempts: the steps after this one destroy the windows
    // the render thread paints and release GDI+ and UxTheme, so neither thread
    // may outlive it. The wait handles sent messages, so a frame waiting for
    // this thread's paint completes.
    const DWORD self = GetCurrentThreadId();
    for (;;) {
        if (HWND window = animationThreadWindow)
            PostMessageW(window, WM_CLOSE, 0, 0);
        DWORD exitCode = 0;
        if (!GetExitCodeThread(thread, &exitCode) || exitCode != STILL_ACTIVE)
            return;
        // A callback of either thread cannot wait for its own thread.
        if (self == animationThreadId.load() ||
            (self == renderThreadId.load() && rt::isThreadRunning(renderThreadHandle)))
            return;
        waitHandlingSentMessages(1, &thread, 10);
    }
}
