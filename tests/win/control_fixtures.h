// control_fixtures.h - fixtures of the skinned-control tests: a shown top
// window whose posted notifications are logged, pointer input on a control,
// pixels of what a control shows, the heap bytes and the cycle counts of the
// leak loops.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>
#include "panel_fixtures.h"
#include "testsupport.h"

namespace controlfixtures {

// A top window in the foreground; the notifications controls post to it
// (WM_COMMAND, WM_HYPERLINKHOVER, WM_HYPERLINKCLICK) are logged in order.
struct NotifiedWindow {
    panelfixtures::TopWindow top;
    testsupport::MessageRecorder recorder;
    explicit NotifiedWindow(int width = 360, int height = 220) : top(width, height)
    {
        recorder.onlyMessages({WM_COMMAND, WM_HYPERLINKHOVER, WM_HYPERLINKCLICK});
        recorder.watch(top, true);
        SetForegroundWindow(top);
        testsupport::pumpUntilIdle();
    }
    // The wParam of every logged message of one kind, in order.
    std::vector<WPARAM> received(UINT message) const
    {
        std::vector<WPARAM> found;
        for (const testsupport::RecordedMessage &m : recorder.messages())
            if (m.message == message)
                found.push_back(m.wParam);
        return found;
    }
    // Moves the pointer onto an empty corner of the top window.
    void pointerAway() const
    {
        RECT r;
        GetClientRect(top, &r);
        testsupport::moveMouseTo(top, r.right - 3, r.bottom - 3);
        testsupport::pumpUntilIdle();
    }
};

// The colour a window shows at a client point, 0x00RRGGBB.
inline uint32_t shownAt(HWND window, int x, int y)
{
    return panelfixtures::Screen(window).at(x, y);
}

// Bytes in use in every heap of the process (the C runtime's included): a
// leak loop's memory, where the window system's counters tell nothing.
inline size_t heapBytesInUse()
{
    HANDLE heaps[256];
    const DWORD count = GetProcessHeaps(256, heaps);
    size_t total = 0;
    for (DWORD i = 0; i < count && i < 256; ++i) {
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                total += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return total;
}

// The count of a leak loop: `variable` from the environment (the soak script
// sets the full count), else the small CI count.
inline int cycleCount(const char *variable, int ciCount)
{
    const char *value = std::getenv(variable);
    return value && std::atoi(value) > 0 ? std::atoi(value) : ciCount;
}

}  // namespace controlfixtures
