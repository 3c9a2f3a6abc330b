// api_hooks.cpp - the trampolines to the seventeen window-system functions
// that diverted rendering detours, and the counts of the calls that pass
// through the detours. The detours live with what they serve: the paint, DC,
// timer, scrolling and buffered-animation detours in render/diverted/diverted_dc.cpp,
// the caret detours in render/diverted/caret.cpp, the SetParent detour in
// render/tracking/window_tracking.cpp, the GetScrollInfo detour in
// render/diverted/scroll_bars.cpp; render/diverted/api_hook_install.cpp installs them. This
// file names none of them, so that the tracking, which calls the
// trampolines, stands below the diverted DCs and the caret.
#include "render/tracking/api_hooks.h"

HDC(WINAPI *trampolineBeginPaint)(HWND, LPPAINTSTRUCT);
BOOL(WINAPI *trampolineEndPaint)(HWND, const PAINTSTRUCT *);
HDC(WINAPI *trampolineGetDC)(HWND);
HDC(WINAPI *trampolineGetDCEx)(HWND, HRGN, DWORD);
HDC(WINAPI *trampolineGetWindowDC)(HWND);
int(WINAPI *trampolineReleaseDC)(HWND, HDC);
UINT_PTR(WINAPI *trampolineSetTimer)(HWND, UINT_PTR, UINT, TIMERPROC);
BOOL(WINAPI *trampolineCreateCaret)(HWND, HBITMAP, int, int);
BOOL(WINAPI *trampolineDestroyCaret)();
BOOL(WINAPI *trampolineShowCaret)(HWND);
BOOL(WINAPI *trampolineHideCaret)(HWND);
BOOL(WINAPI *trampolineSetCaretPos)(int, int);
int(WINAPI *trampolineScrollWindowEx)(HWND, int, int, const RECT *, const RECT *, HRGN, LPRECT, UINT);
HWND(WINAPI *trampolineSetParent)(HWND, HWND);
int(WINAPI *trampolineSetScrollInfo)(HWND, int, LPCSCROLLINFO, BOOL);
HANIMATIONBUFFER(WINAPI *trampolineBeginBufferedAnimation)
(HWND, HDC, const RECT *, BP_BUFFERFORMAT, BP_PAINTPARAMS *, BP_ANIMATIONPARAMS *, HDC *, HDC *);
BOOL(WINAPI *trampolineGetScrollInfo)(HWND, int, LPSCROLLINFO);

namespace {

// Detours run on whichever thread calls the function.
volatile LONG callCounts[API_HOOK_COUNT];

}  // namespace

void countApiHookCall(ApiHookIndex hook)
{
    InterlockedIncrement(&callCounts[hook]);
}

long apiHookCalls(ApiHookIndex hook)
{
    return InterlockedCompareExchange(&callCounts[hook], 0, 0);
}
