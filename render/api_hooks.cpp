// api_hooks.cpp - installs the detours of the seventeen window-system functions
// that diverted rendering stands on, through the detour layer (detours.h),
// and counts the calls that pass through them. The detours live with what
// they serve: the paint, DC, timer, scrolling and buffered-animation detours
// in render/diverted_dc.cpp, the caret detours in render/caret.cpp, the
// SetParent detour in render/window_tracking.cpp, the GetScrollInfo detour in
// render/scroll_bars.cpp.
#include "render/api_hooks.h"
#include "core/core_seam.h"
#include "render/detours.h"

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

template <typename F>
void **slot(F *pointer)
{
    return reinterpret_cast<void **>(pointer);
}

}  // namespace

const ApiHookRow apiHookRows[API_HOOK_COUNT] = {
    {L"user32", L"BeginPaint", reinterpret_cast<void *>(detourBeginPaint), slot(&trampolineBeginPaint)},
    {L"user32", L"EndPaint", reinterpret_cast<void *>(detourEndPaint), slot(&trampolineEndPaint)},
    {L"user32", L"GetDC", reinterpret_cast<void *>(detourGetDC), slot(&trampolineGetDC)},
    {L"user32", L"GetDCEx", reinterpret_cast<void *>(detourGetDCEx), slot(&trampolineGetDCEx)},
    {L"user32", L"GetWindowDC", reinterpret_cast<void *>(detourGetWindowDC), slot(&trampolineGetWindowDC)},
    {L"user32", L"ReleaseDC", reinterpret_cast<void *>(detourReleaseDC), slot(&trampolineReleaseDC)},
    {L"user32", L"SetTimer", reinterpret_cast<void *>(detourSetTimer), slot(&trampolineSetTimer)},
    {L"user32", L"CreateCaret", reinterpret_cast<void *>(detourCreateCaret), slot(&trampolineCreateCaret)},
    {L"user32", L"DestroyCaret", reinterpret_cast<void *>(detourDestroyCaret), slot(&trampolineDestroyCaret)},
    {L"user32", L"ShowCaret", reinterpret_cast<void *>(detourShowCaret), slot(&trampolineShowCaret)},
    {L"user32", L"HideCaret", reinterpret_cast<void *>(detourHideCaret), slot(&trampolineHideCaret)},
    {L"user32", L"SetCaretPos", reinterpret_cast<void *>(detourSetCaretPos), slot(&trampolineSetCaretPos)},
    {L"user32", L"ScrollWindowEx", reinterpret_cast<void *>(detourScrollWindowEx), slot(&trampolineScrollWindowEx)},
    {L"user32", L"SetParent", reinterpret_cast<void *>(detourSetParent), slot(&trampolineSetParent)},
    {L"user32", L"SetScrollInfo", reinterpret_cast<void *>(detourSetScrollInfo), slot(&trampolineSetScrollInfo)},
    {L"UxTheme", L"BeginBufferedAnimation", reinterpret_cast<void *>(detourBeginBufferedAnimation),
     slot(&trampolineBeginBufferedAnimation)},
    {L"user32", L"GetScrollInfo", reinterpret_cast<void *>(detourGetScrollInfo), slot(&trampolineGetScrollInfo)},
};

void countApiHookCall(ApiHookIndex hook)
{
    InterlockedIncrement(&callCounts[hook]);
}

long apiHookCalls(ApiHookIndex hook)
{
    return InterlockedCompareExchange(&callCounts[hook], 0, 0);
}

int installApiHooks()
{
    // No result is examined: a function whose hook could not be made keeps
    // reaching the real function, for every window.
    MH_Initialize();
    for (const ApiHookRow &row : apiHookRows) {
        char name[64];
        if (!WideCharToMultiByte(CP_ACP, 0, row.function, -1, name, sizeof name, nullptr, nullptr))
            continue;
        MH_CreateHookApiEx(row.module, name, row.detour, row.trampoline, nullptr);
    }
    MH_EnableHook(MH_ALL_HOOKS);
    return 0;
}
