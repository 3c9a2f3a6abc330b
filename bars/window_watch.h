// window_watch.h - windowWatchHookProc, the WH_CALLWNDPROC hook of a
// user-interface thread that sees every window of the thread being made
// (bars/window_watch.cpp). Its handle is windowWatchHook (bars/bar_host.h).
#pragma once
#include <windows.h>

// Starts tracking each new window of the thread (render/window_tracking.h);
// the menu and bar branches take their messages here too. Always passes the
// call on and returns that result.
LRESULT CALLBACK windowWatchHookProc(int code, WPARAM wParam, LPARAM lParam);
