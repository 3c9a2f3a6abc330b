// animation_thread.h - the animation thread, which drives animations at up to
// 60 frames per second and starts and stops the render thread.
//
// So far only what the toolkit end reads exists: the thread's handle and its
// message-only window. A WM_CLOSE posted to that window ends the thread, which
// then clears animationThreadWindow and exits with code 1337.
#pragma once
#include <windows.h>

extern HANDLE animationThreadHandle;  // 0 until diverted rendering starts the thread
extern HWND animationThreadWindow;    // "Ostrel_Animation Thread"; 0 before it exists and after the thread ends

// The exit code of the animation thread once it has ended of its own accord.
constexpr DWORD ANIMATION_THREAD_EXIT_CODE = 1337;

// The first step of the toolkit's end: posts WM_CLOSE to the animation
// thread's window (when there is one) and reads the thread's exit code until
// the thread has ended, at most 101 times, 10 ms apart; a thread that does not
// end is left running. Does nothing without an animation thread.
void stopAnimationThread();
