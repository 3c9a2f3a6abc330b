// Rebar layout, each group against its baseline in the same run:
//  - RebarLayout: one layout of a rebar with a fill-height band and a second
//    row on a 1000-pixel-high window with a status line at its bottom (the
//    windows below the rebar found from the parent's children), against the
//    scan of the same window's centre line with one ChildWindowFromPoint per
//    pixel row, as a layout that probes row by row would do it.
#include <windows.h>
#include <commctrl.h>
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include "ostrel.h"
#include "rebars/rebar.h"

namespace {

using benchsupport::pump;

struct Bench {
    HWND top = nullptr;
    INT_PTR rebar = 0;
    Bench()
    {
        benchsupport::startToolkit();
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"RebarBench";
        RegisterClassW(&wc);
        top = CreateWindowExW(0, L"RebarBench", L"bench", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 600, 1000,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ShowWindow(top, SW_SHOW);
        RECT client;
        GetClientRect(top, &client);
        CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, client.bottom - 24, client.right, 24, top,
                        nullptr, nullptr, nullptr);
        rebar = CreateRebar(Ostrel_Any, top, nullptr, RBS_VARHEIGHT | RBS_BANDBORDERS, 0);
        for (int i = 0; i < 2; ++i) {
            HWND child = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 24, top, nullptr,
                                         nullptr, nullptr);
            AddRebarBand(reinterpret_cast<INT_PTR>(child), L"", 500, 60, 0, nullptr,
                         i == 1 ? RBBS_BREAK | BANDSTYLE_FILLHEIGHT : 0);
        }
        SendMessageW(top, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        pump();
    }
};

Bench &bench()
{
    static Bench b;
    return b;
}

void RebarLayout_Baseline(benchmark::State &state)
{
    Bench &b = bench();
    HWND rebar = GetRebarHandle(int(b.rebar));
    RECT client;
    GetClientRect(b.top, &client);
    for (auto _ : state) {
        int found = -1;
        for (int y = 0; y <= client.bottom && found < 0; ++y) {
            HWND hit = ChildWindowFromPoint(b.top, POINT{client.right / 2, y});
            if (hit && hit != rebar && hit != b.top)
                found = y;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(RebarLayout_Baseline)->Name("RebarLayout/Baseline");

void RebarLayout_FillBand(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state)
        layoutRebarBands(b.top);
}
BENCHMARK(RebarLayout_FillBand)->Name("RebarLayout/FillBand");

} // namespace

BENCHMARK_MAIN();
