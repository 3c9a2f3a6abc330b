// animation_thread.cpp - see animation_thread.h.
#include "render/animation_thread.h"

HANDLE animationThreadHandle = nullptr;
HWND animationThreadWindow = nullptr;

void stopAnimationThread()
{
    if (!animationThreadHandle)
        return;
    for (int attempt = 0; attempt < 101; ++attempt) {
        if (HWND window = animationThreadWindow)
            PostMessageW(window, WM_CLOSE, 0, 0);
        DWORD exitCode = 0;
        if (!GetExitCodeThread(animationThreadHandle, &exitCode) || exitCode != STILL_ACTIVE)
            return;
        Sleep(10);
    }
}
