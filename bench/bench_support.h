// What several benchmarks share: the toolkit started once, a message pump, a
// shown window, a plain icon, a 32-bit drawing surface and a log list.
#ifndef OSTREL_BENCH_SUPPORT_H
#define OSTREL_BENCH_SUPPORT_H

#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <cwchar>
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

// A log view as real programs make it: a report list view of 5,000 rows its
// parent hands out on request (owner data), double-buffered, with full-row
// select and grid lines. The parent answers LVN_GETDISPINFOW through
// answerLogRow.
inline HWND makeLogList(HWND parent, int x, int y, int width, int height)
{
    HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, x, y, width,
                                height, parent, nullptr, nullptr, nullptr);
    const DWORD extended = LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    const wchar_t *names[3] = {L"Time", L"Level", L"Message"};
    const int widths[3] = {100, 60, 200};
    for (int c = 0; c < 3; ++c) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = widths[c];
        column.pszText = const_cast<wchar_t *>(names[c]);
        SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
    }
    SendMessageW(list, LVM_SETITEMCOUNT, 5000, 0);
    return list;
}

// Fills in a row's text for a log list's LVN_GETDISPINFOW.
inline void answerLogRow(LPARAM lParam)
{
    auto *info = reinterpret_cast<NMLVDISPINFOW *>(lParam);
    if (!(info->item.mask & LVIF_TEXT) || !info->item.pszText || info->item.cchTextMax <= 0)
        return;
    const int i = info->item.iItem;
    if (info->item.iSubItem == 0)
        _snwprintf(info->item.pszText, size_t(info->item.cchTextMax), L"12:%02d:%02d.%03d", (i / 60) % 60, i % 60,
                   (i * 37) % 1000);
    else
        _snwprintf(info->item.pszText, size_t(info->item.cchTextMax), L"message %d of the log", i);
    info->item.pszText[info->item.cchTextMax - 1] = 0;
}

}  // namespace benchsupport

#endif
