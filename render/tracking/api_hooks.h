// api_hooks.h - the detours of the window-system functions that diverted
// rendering stands on, and the trampolines to the original functions.
#pragma once
#include <windows.h>
#include <uxtheme.h>

// The original functions. Each is filled when its hook is created and stays 0
// when the function could not be detoured; a detour reaches the real function
// only through these, since the function's own entry leads to the detour.
extern HDC(WINAPI *trampolineBeginPaint)(HWND, LPPAINTSTRUCT);
extern BOOL(WINAPI *trampolineEndPaint)(HWND, const PAINTSTRUCT *);
extern HDC(WINAPI *trampolineGetDC)(HWND);
extern HDC(WINAPI *trampolineGetDCEx)(HWND, HRGN, DWORD);
extern HDC(WINAPI *trampolineGetWindowDC)(HWND);
extern int(WINAPI *trampolineReleaseDC)(HWND, HDC);
extern UINT_PTR(WINAPI *trampolineSetTimer)(HWND, UINT_PTR, UINT, TIMERPROC);
extern BOOL(WINAPI *trampolineCreateCaret)(HWND, HBITMAP, int, int);
extern BOOL(WINAPI *trampolineDestroyCaret)();
extern BOOL(WINAPI *trampolineShowCaret)(HWND);
extern BOOL(WINAPI *trampolineHideCaret)(HWND);
extern BOOL(WINAPI *trampolineSetCaretPos)(int, int);
extern int(WINAPI *trampolineScrollWindowEx)(HWND, int, int, const RECT *, const RECT *, HRGN, LPRECT, UINT);
extern HWND(WINAPI *trampolineSetParent)(HWND, HWND);
extern int(WINAPI *trampolineSetScrollInfo)(HWND, int, LPCSCROLLINFO, BOOL);
extern HANIMATIONBUFFER(WINAPI *trampolineBeginBufferedAnimation)(HWND, HDC, const RECT *, BP_BUFFERFORMAT,
                                                                  BP_PAINTPARAMS *, BP_ANIMATIONPARAMS *, HDC *, HDC *);
extern BOOL(WINAPI *trampolineGetScrollInfo)(HWND, int, LPSCROLLINFO);

// The detours, each with the signature of the function it replaces, are
// declared with the code that defines them: render/diverted/diverted_dc.h (paint, DC,
// timer, scrolling, buffered animation), render/diverted/caret.h, render/diverted/scroll_bars.h
// (GetScrollInfo); render/diverted/api_hook_install.cpp installs them. Each counts its
// call first; for a window that is not diverted (not tracked, or outside
// every PanelEx tree) it passes the call to its trampoline unchanged. The
// tracking's own, SetParent (render/tracking/window_tracking.cpp):
HWND WINAPI detourSetParent(HWND child, HWND newParent);

// The detoured functions in the order of installation.
enum ApiHookIndex {
    HOOK_BEGIN_PAINT,
    HOOK_END_PAINT,
    HOOK_GET_DC,
    HOOK_GET_DC_EX,
    HOOK_GET_WINDOW_DC,
    HOOK_RELEASE_DC,
    HOOK_SET_TIMER,
    HOOK_CREATE_CARET,
    HOOK_DESTROY_CARET,
    HOOK_SHOW_CARET,
    HOOK_HIDE_CARET,
    HOOK_SET_CARET_POS,
    HOOK_SCROLL_WINDOW_EX,
    HOOK_SET_PARENT,
    HOOK_SET_SCROLL_INFO,
    HOOK_BEGIN_BUFFERED_ANIMATION,
    HOOK_GET_SCROLL_INFO,
    API_HOOK_COUNT
};

struct ApiHookRow {
    const wchar_t *module;    // "user32" or "UxTheme"
    const wchar_t *function;  // converted to an ANSI name for the lookup
    void *detour;
    void **trampoline;  // address of the trampoline global
};
extern const ApiHookRow apiHookRows[API_HOOK_COUNT];

// How many calls have passed through a detour since the process started (for tests).
long apiHookCalls(ApiHookIndex hook);
// Counts one call of a detour; every detour calls it first.
void countApiHookCall(ApiHookIndex hook);
