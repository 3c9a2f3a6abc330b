// What several benchmarks share: the toolkit started once, a message pump, a
// shown window, a plain icon and a 32-bit drawing surface.
#ifndef OSTREL_BENCH_SUPPORT_H
#define OSTREL_BENCH_SUPPORT_H

#include <windows.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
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

// Seconds on the performance counter, for frame times a benchmark collects itself.
inline double secondsNow()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return double(f.QuadPart);
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) / frequency;
}

// The nearest-rank percentile p (0 to 1) of the values; 0 when there are none.
inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t i = size_t(std::ceil(p * double(values.size())));
    return values[std::min(i == 0 ? 0 : i - 1, values.size() - 1)];
}

// A shown top-level window with a client area of the given size.
inline HWND makeWindow(int width, int height)
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = L"OstrelBench";
        RegisterClassW(&wc);
        registered = true;
    }
    RECT r = {0, 0, width, height};
    AdjustWindowRect(&r, WS_POPUP, FALSE);
    HWND window = CreateWindowExW(0, L"OstrelBench", L"bench", WS_POPUP | WS_CLIPCHILDREN, 0, 0, r.right - r.left,
                                  r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    pump();
    return window;
}

// A 16 x 16 icon of one opaque colour (the caller destroys it).
inline HICON makeIcon(uint32_t argb)
{
    std::vector<uint32_t> pixels(16 * 16, argb);
    std::vector<uint8_t> mask(16 * 16 / 8, 0);
    HBITMAP colour = CreateBitmap(16, 16, 1, 32, pixels.data());
    HBITMAP monochrome = CreateBitmap(16, 16, 1, 1, mask.data());
    ICONINFO info = {TRUE, 0, 0, monochrome, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(monochrome);
    return icon;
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

}  // namespace benchsupport

#endif
