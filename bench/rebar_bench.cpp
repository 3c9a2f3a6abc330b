// Rebar layout, each group against its baseline in the same run:
//  - RebarLayout: one layout of a rebar with a fill-height band and a second
//    row on a 1000-pixel-high window with a status line at its bottom (the
//    windows below the rebar found from the parent's children), against the
//    scan of the same window's centre line with one ChildWindowFromPoint per
//    pixel row, as a layout that probes row by row would do it.
//  - RebarResize: the parent of a toolkit rebar of `manyBands` bands (each
//    holding a static window) resized between two widths and repainted,
//    against a plain rebar of the same bands whose parent passes WM_SIZE on
//    to it (Baseline).
//  - RebarShowBand: the band in the middle hidden and shown again with
//    ShowRebarBand, against RB_SHOWBAND on the plain rebar, each repainted.
//  - RebarFreeGrowth: FreeRebar of a rebar of 100 bands (Baseline) and of
//    1,000 (linear: 10); the windows of the bands survive it. Each rebar is
//    made untimed.
// Long rebars are made hidden, so that no band added repaints them. The
// plain rebar's bands, and those of a toolkit rebar that is only freed, are
// made without their windows and given them afterwards (RB_SETBANDINFOW with
// the child alone lays nothing out): otherwise every band added moves the
// window of every band before it.
#include <windows.h>
#include <commctrl.h>
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include "ostrel.h"
#include "rebars/rebar.h"
#include <vector>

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
        CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, client.bottom - 24, client.right, 24, top, nullptr,
                        nullptr, nullptr);
        rebar = CreateRebar(Ostrel_Any, top, nullptr, RBS_VARHEIGHT | RBS_BANDBORDERS, 0);
        for (int i = 0; i < 2; ++i) {
            HWND child = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 24, top, nullptr, nullptr,
                                         nullptr);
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

// ---- Many bands ------------------------------------------------------------------------

const int manyBands = 300;

// The parent of a plain rebar passes its size on to the rebar, as an
// application without the toolkit would.
LRESULT CALLBACK plainParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE)
        if (HWND rebar = FindWindowExW(window, nullptr, REBARCLASSNAMEW, nullptr))
            SendMessageW(rebar, WM_SIZE, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND makeParent(bool plain)
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = plainParentProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"RebarBenchPlain";
        RegisterClassW(&wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = L"RebarBenchToolkit";
        RegisterClassW(&wc);
        registered = true;
    }
    HWND top = CreateWindowExW(0, plain ? L"RebarBenchPlain" : L"RebarBenchToolkit", L"bench",
                               WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 800, 600, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    ShowWindow(top, SW_SHOW);
    return top;
}

// A band's window, made on the rebar and hidden: the rebar shows it when the
// band takes it.
HWND bandWindow(HWND rebar)
{
    return CreateWindowExW(0, L"Static", L"", WS_CHILD | SS_WHITERECT, 0, 0, 100, 24, rebar, nullptr, nullptr, nullptr);
}

void giveBandItsWindow(HWND rebar, int index, HWND child)
{
    REBARBANDINFOW info = {};
    info.cbSize = REBARBANDINFOW_V6_SIZE;
    info.fMask = RBBIM_CHILD;
    info.hwndChild = child;
    SendMessageW(rebar, RB_SETBANDINFOW, WPARAM(index), reinterpret_cast<LPARAM>(&info));
}

struct PlainRebar {
    HWND top = nullptr, rebar = nullptr;
    explicit PlainRebar(int bands)
    {
        benchsupport::startToolkit();
        top = makeParent(true);
        rebar = CreateWindowExW(0, REBARCLASSNAMEW, nullptr,
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | RBS_VARHEIGHT |
                                    RBS_BANDBORDERS | CCS_NODIVIDER,
                                0, 0, 0, 0, top, nullptr, GetModuleHandleW(nullptr), nullptr);
        ShowWindow(rebar, SW_HIDE);  // made hidden, so that no band added repaints it
        for (int i = 0; i < bands; ++i) {
            // The band AddRebarBand makes: an empty text, an ideal size.
            wchar_t text[] = L"";
            REBARBANDINFOW band = {};
            band.cbSize = REBARBANDINFOW_V6_SIZE;
            band.fMask = RBBIM_STYLE | RBBIM_TEXT | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID | RBBIM_IDEALSIZE;
            band.fStyle = RBBS_CHILDEDGE;
            band.lpText = text;
            band.cxMinChild = 60;
            band.cyMinChild = band.cyChild = 24;
            band.cyIntegral = 1;
            band.cx = band.cxIdeal = 120;
            band.wID = UINT(i);
            SendMessageW(rebar, RB_INSERTBANDW, WPARAM(-1), reinterpret_cast<LPARAM>(&band));
        }
        for (int i = 0; i < bands; ++i)
            giveBandItsWindow(rebar, i, bandWindow(rebar));
        ShowWindow(rebar, SW_SHOW);
        RECT client;
        GetClientRect(top, &client);
        SendMessageW(top, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        benchsupport::pump();
    }
    ~PlainRebar() { DestroyWindow(top); }
};

struct ToolkitRebar {
    HWND top = nullptr;
    INT_PTR rebar = 0;
    std::vector<HWND> children;
    // quick: the bands take their windows after they were all added (as
    // AddRebarBand would leave them, but laid out by nobody), for a rebar that
    // is only freed.
    ToolkitRebar(int bands, bool quick)
    {
        benchsupport::startToolkit();
        top = makeParent(false);
        rebar = CreateRebar(Ostrel_Any, top, nullptr, RBS_VARHEIGHT | RBS_BANDBORDERS, 0);
        HWND window = GetRebarHandle(int(rebar));
        ShowWindow(window, SW_HIDE);
        for (int i = 0; i < bands; ++i) {
            HWND child = bandWindow(window);
            AddRebarBand(quick ? 0 : reinterpret_cast<INT_PTR>(child), L"", 120, 60, 24, nullptr, 0);
            children.push_back(child);
        }
        for (int i = 0; quick && i < bands; ++i) {
            giveBandItsWindow(window, i, children[size_t(i)]);
            REBARBANDINFOW info = {};
            info.cbSize = REBARBANDINFOW_V6_SIZE;
            info.fMask = RBBIM_LPARAM;
            SendMessageW(window, RB_GETBANDINFOW, WPARAM(i), reinterpret_cast<LPARAM>(&info));
            if (RebarBandRecord *record = bandRecordOf(info.lParam))
                record->child = children[size_t(i)];
        }
        ShowWindow(window, SW_SHOW);
        RECT client;
        GetClientRect(top, &client);
        SendMessageW(top, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        benchsupport::pump();
    }
    ~ToolkitRebar()
    {
        if (GetRebarHandle(int(rebar)))
            FreeRebar(rebar);
        DestroyWindow(top);
    }
};

// Two widths in turn, each resize repainted.
void resizeLoop(benchmark::State &state, HWND top)
{
    int64_t n = 0;
    for (auto _ : state) {
        SetWindowPos(top, nullptr, 0, 0, (n++ & 1) ? 800 : 700, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RedrawWindow(top, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        GdiFlush();
    }
}

void RebarResize_Baseline(benchmark::State &state)
{
    PlainRebar plain(manyBands);
    resizeLoop(state, plain.top);
}
BENCHMARK(RebarResize_Baseline)
    ->Name("RebarResize/Baseline")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->Repetitions(3);

void RebarResize_Toolkit(benchmark::State &state)
{
    ToolkitRebar toolkit(manyBands, false);
    resizeLoop(state, toolkit.top);
}
BENCHMARK(RebarResize_Toolkit)->Name("RebarResize/Toolkit")->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(3);

void RebarShowBand_Baseline(benchmark::State &state)
{
    PlainRebar plain(manyBands);
    for (auto _ : state) {
        for (BOOL show : {FALSE, TRUE}) {
            SendMessageW(plain.rebar, RB_SHOWBAND, WPARAM(manyBands / 2), show);
            RedrawWindow(plain.top, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
        GdiFlush();
    }
}
BENCHMARK(RebarShowBand_Baseline)
    ->Name("RebarShowBand/Baseline")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->Repetitions(3);

void RebarShowBand_Toolkit(benchmark::State &state)
{
    ToolkitRebar toolkit(manyBands, false);
    for (auto _ : state) {
        for (int show : {0, 1}) {
            ShowRebarBand(toolkit.rebar, manyBands / 2, show);
            RedrawWindow(toolkit.top, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
        GdiFlush();
    }
}
BENCHMARK(RebarShowBand_Toolkit)
    ->Name("RebarShowBand/Toolkit")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->Repetitions(3);

void freeRebarLoop(benchmark::State &state, int bands)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto *toolkit = new ToolkitRebar(bands, true);
        state.ResumeTiming();
        FreeRebar(toolkit->rebar);
        state.PauseTiming();
        delete toolkit;  // the windows of the bands, which survived, with their parent
        benchsupport::pump();
        state.ResumeTiming();
    }
    state.counters["bands"] = bands;
}
BENCHMARK_CAPTURE(freeRebarLoop, Baseline, 100)
    ->Name("RebarFreeGrowth/Baseline")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);
BENCHMARK_CAPTURE(freeRebarLoop, Bands1000, 1000)
    ->Name("RebarFreeGrowth/Bands1000")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
