// What several benchmarks share: the toolkit started once, a message pump and
// a 32-bit drawing surface.
#ifndef OSTREL_BENCH_SUPPORT_H
#define OSTREL_BENCH_SUPPORT_H

#include <windows.h>
#include <cstdint>
#include "ostrel.h"

namespace benchsupport {

// The toolkit and diverted rendering, started once per process.
inline void startToolkit()
{
    static bool started = false;
    if (!started) {
        InitialiseToolkit();
        StartDivertedRendering();
        started = true;
    }
}

// Dispatches what is queued, without waiting.
inline void pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// A 32-bit top-down DIB section selected into its own memory DC.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t *bits = nullptr;
    Surface(int w, int h)
    {
        BITMAPINFO bi = {};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void *p = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t *>(p);
        old = SelectObject(dc, bitmap);
    }
    ~Surface()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Surface(const Surface &) = delete;
    Surface &operator=(const Surface &) = delete;
};

} // namespace benchsupport

#endif
