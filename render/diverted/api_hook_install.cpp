// api_hook_install.cpp - the table of the seventeen detours and their
// installation through the detour layer (detours.h), once, at the toolkit's
// start. It names the detours of the tracking, the diverted DCs, the caret
// and the scroll bars, and so stands above them all.
#include "render/tracking/api_hooks.h"
#include "core/core_seam.h"
#include "render/detours/detours.h"
#include "render/diverted/caret.h"
#include "render/diverted/diverted_dc.h"
#include "render/diverted/scroll_bars.h"

namespace {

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
