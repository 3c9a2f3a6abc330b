// window_watch.h - the two hooks of a user-interface thread that watch its
// windows (barhost/window_watch.cpp): windowCreationHookProc, a WH_CBT hook
// installed for the whole run, which tracks every window the thread makes and
// hands the menus the windows made while a toolkit menu is tracked, and
// windowWatchHookProc, a WH_CALLWNDPROC hook that stands in for it while a
// toolkit menu is tracked on a thread without it (WindowWatchScope,
// barhost/bar_host_seam.h). Their handles are windowCreationHook and
// windowWatchHook.
#pragma once
#include <windows.h>

// Starts tracking each window the thread makes (render/tracking/window_tracking.h)
// once the rest of the hook chain let it be made, hands the menus each window
// made while a menu is watched (refusing the one they refuse), and takes the
// toolkit's shadows away with a popup-menu window destroyed while no
// window-watch hook runs. Returns what the rest of the chain answered, or 1
// for a refused window.
LRESULT CALLBACK windowCreationHookProc(int code, WPARAM wParam, LPARAM lParam);

// The watch of a toolkit menu through the creation hook (WindowWatchScope):
// the creation hook hands the menus the windows made meanwhile, and the
// owner, a window of the calling thread, is subclassed so that its
// WM_MENUSELECT reaches them. Begins nest; false (nothing begun) for an
// owner of another thread or one whose procedure cannot be replaced.
bool beginMenuWindowWatch(HWND owner);
void endMenuWindowWatch(HWND owner);

// Starts tracking each new window of the thread that is not tracked yet
// (render/tracking/window_tracking.h); the menu and bar branches take their messages
// here too. Always passes the call on and returns that result.
LRESULT CALLBACK windowWatchHookProc(int code, WPARAM wParam, LPARAM lParam);

// A new toolbar of the thread, at its WM_CREATE before its own procedure sees
// it (trackedWindowProc, through the render seam): it gets CCS_NODIVIDER, so
// that no toolbar of the thread draws the divider line above itself.
void watchNewToolbar(HWND toolbar);
