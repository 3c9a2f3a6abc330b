// animation_release.cpp - records freed after their stopped animations have
// reported their release (see animation_release.h).
#include "render/threads/animation_release.h"
#include "core/core_seam.h"
#include "render/threads/animation_thread.h"
#include "runtime/live_objects.h"
#include <windows.h>

namespace {

const UINT WM_ANIMATIONRELEASED = WM_APP + 0x2601;

// Gates with releases still to come. Made once and never destroyed: the
// threads' reports may arrive while static objects are being destroyed.
rt::LiveObjects &waitingGates()
{
    static auto *gates = new rt::LiveObjects;
    return *gates;
}

LRESULT CALLBACK releaseWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ANIMATIONRELEASED) {
        // Only a gate this module is waiting for is touched.
        auto *gate = reinterpret_cast<AnimationReleaseGate *>(lParam);
        // The last release may come before the owner's WM_NCDESTROY, which then frees.
        if (waitingGates().contains(gate) && --gate->pendingReleases <= 0) {
            waitingGates().remove(gate);
            if (gate->windowsGone)
                gate->freeRecord(gate->record);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A message-only window on the interface thread that hears of the releases;
// made when the first record with animations goes, destroyed at the
// toolkit's end and made again when a record goes after a later start.
HWND releaseWindowHandle = nullptr;

HWND releaseWindow()
{
    if (releaseWindowHandle && IsWindow(releaseWindowHandle))
        return releaseWindowHandle;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = releaseWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Ostrel_AnimationRelease";
    RegisterClassW(&wc);
    releaseWindowHandle =
        CreateWindowExW(0, wc.lpszClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    return releaseWindowHandle;
}

}  // namespace

void stopAnimationForRelease(AnimationReleaseGate &gate, int32_t &animationId)
{
    if (animationId < 0)
        return;
    HWND notify = releaseWindow();
    if (notify &&
        stopAnimationAndNotify(animationId, notify, WM_ANIMATIONRELEASED, 0, reinterpret_cast<LPARAM>(&gate)) == 1) {
        ++gate.pendingReleases;
        waitingGates().add(&gate);
    }
    animationId = -1;
}

void releaseAfterAnimations(AnimationReleaseGate &gate, void *record, void (*freeRecord)(void *record))
{
    gate.record = record;
    gate.freeRecord = freeRecord;
    gate.windowsGone = 1;
    if (!waitingGates().contains(&gate))
        freeRecord(record);
}

size_t recordsAwaitingAnimationRelease()
{
    return waitingGates().count();
}

void destroyAnimationReleaseWindow()
{
    HWND window = releaseWindowHandle;
    if (!window || !IsWindow(window))
        return;
    // The animation thread, stopped first at the end, posts the releases it
    // still owed as it ends: they are handled before the window goes, so that
    // no record keeps waiting for a message that died with it.
    MSG msg;
    while (PeekMessageW(&msg, window, WM_ANIMATIONRELEASED, WM_ANIMATIONRELEASED, PM_REMOVE))
        releaseWindowProc(window, msg.message, msg.wParam, msg.lParam);
    if (DestroyWindow(window))
        releaseWindowHandle = nullptr;
}
