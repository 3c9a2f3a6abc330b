// The Graph's drawing and its plot. The drawing: what sharing one GDI+ graphics per paint saves (100
// small fills, each primitive making its own graphics against all of them in
// one paint scope), what drawing over a DIB's pixels saves against drawing
// through the context, what the primitives add to GDI+ called directly, and
// the frame of a 640 x 480 Graph (title, axis titles, about twenty ticks with
// their labels and marks, the outline) painted into a buffer, against one copy
// of a buffer of that size.
// The plot ("Plot" group, against one copy of a 1000 x 600 plot): adding a
// series of a million points; a plot paint (erase and paint, the view moved by
// a hair before each, so the plot is painted whole) with a thousand to a
// million points in full view and at 1% zoom, and with a million points whose
// x goes back and forth; a pan frame (PanGraph by 3 pixels and the repaint it
// asks for) with a thousand and a million points, median and 95th percentile
// over 300 frames; a wheel-zoom frame (one zoom step and its render phase's
// repaint); heat maps of 100 x 100 and 1000 x 1000 cells. The pan and zoom
// frames also count, per frame, the GDI+ calls the Graph makes and the paints
// of the root page.
// Texts ("Text" group, against the same Graph with texts of 16 characters): a
// whole repaint with a title or a legend entry of 4,096 and 65,536 characters.
#include <windows.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>
#include "ostrel.h"
#include "graph/graph.h"
#include "graph/graph_drawing.h"
#include "bench/bench_support.h"
#include "render/diverted/diverted_dc.h"

namespace {

using benchsupport::Surface;

void started()
{
    static bool once = [] {
        InitialiseToolkit();
        StartDivertedRendering();
        return true;
    }();
    (void)once;
}

void fills(HDC dc)
{
    for (int i = 0; i < 100; ++i)
        fillGraphRect(dc, float(i * 3), 10, 2, 8, 0xFF000000);
}

void Primitives_Baseline(benchmark::State &state)
{
    started();
    Surface surface(320, 40);
    for (auto _ : state)
        fills(surface.dc);
}

void Primitives_OneGraphicsPerPaint(benchmark::State &state)
{
    started();
    Surface surface(320, 40);
    for (auto _ : state) {
        GraphPaintScope scope(surface.dc);
        fills(surface.dc);
    }
}

// The same fills in one paint scope on a context without a DIB section (a
// device-dependent bitmap): GDI+ draws through the context.
void Primitives_ThroughContext(benchmark::State &state)
{
    started();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 320, 40);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (auto _ : state) {
        GraphPaintScope scope(dc);
        fills(dc);
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// The same fills made with GDI+ directly on a graphics over the DIB's pixels:
// what the primitives add to the calls they make.
void Primitives_RawGdiPlus(benchmark::State &state)
{
    started();
    Surface surface(320, 40);
    DIBSECTION ds = {};
    GetObjectW(surface.bitmap, sizeof(ds), &ds);
    for (auto _ : state) {
        GpBitmap *bitmap = nullptr;
        GpGraphics *graphics = nullptr;
        gdiPlusImagingEntries.GdipCreateBitmapFromScan0(320, 40, 320 * 4, GpPixelFormat32bppPARGB,
                                                        static_cast<BYTE *>(ds.dsBm.bmBits), &bitmap);
        gdiPlusVectorEntries.GdipGetImageGraphicsContext(bitmap, &graphics);
        GpBrush *brush = nullptr;
        gdiPlusVectorEntries.GdipCreateSolidFill(0xFF000000, &brush);
        for (int i = 0; i < 100; ++i)
            gdiPlusVectorEntries.GdipFillRectangle(graphics, brush, float(i * 3), 10, 2, 8);
        gdiPlusVectorEntries.GdipDeleteBrush(brush);
        gdiPlusVectorEntries.GdipDeleteGraphics(graphics);
        gdiPlusImagingEntries.GdipDisposeImage(bitmap);
    }
}

void Frame_Baseline(benchmark::State &state)
{
    started();
    Surface from(640, 480), to(640, 480);
    for (auto _ : state) {
        BitBlt(to.dc, 0, 0, 640, 480, from.dc, 0, 0, SRCCOPY);
        GdiFlush();
    }
}

void Frame_Paint(benchmark::State &state)
{
    started();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OstrelGraphBench";
    RegisterClassW(&wc);
    HWND top = CreateWindowExW(0, wc.lpszClassName, L"bench", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 700, 560,
                               nullptr, nullptr, wc.hInstance, nullptr);
    INT_PTR graph = CreateGraph(top, Ostrel_Any, 0, 0, 640, 480, nullptr);
    SetGraphTitle(graph, L"Measured values", 0xFF000000, 1);
    SetGraphAxisTitles(graph, L"Time (s)", L"Value", 1);
    SetGraphRanges(graph, 0, 1000, -50, 50, 1);
    HWND frame = GetGraphWindow(graph);
    Surface surface(640, 480);
    for (auto _ : state) {
        graphWindowProc(frame, WM_PAINT, reinterpret_cast<WPARAM>(surface.dc), 0);
        GdiFlush();
    }
    DestroyWindow(top);
}

// ---- The plot -----------------------------------------------------------------------------

const int plotWidth = 1000, plotHeight = 600;

// A shown window with a Graph whose plot area is 1000 x 600.
struct PlotBench {
    HWND top = nullptr;
    INT_PTR graph = 0;
    PlotBench()
    {
        started();
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OstrelPlotBench";
        RegisterClassW(&wc);
        top = CreateWindowExW(0, wc.lpszClassName, L"plot", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                              plotWidth + 140, plotHeight + 140, nullptr, nullptr, wc.hInstance, nullptr);
        graph = CreateGraph(top, Ostrel_Any, 0, 0, plotWidth + 120, plotHeight + 120, nullptr);
        SetGraphRanges(graph, 0, 1, -1.5, 1.5, 0);
        pump();
    }
    ~PlotBench()
    {
        FreeGraph(graph);
        DestroyWindow(top);
    }
    static void pump()
    {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    Graph &record() const { return *findGraph(graph); }
    HWND plot() const { return record().plotWindow; }
};

// A noisy signal of n points over x 0..1: a slow wave with noise, as
// measurements look.
std::vector<double> monotonicPoints(int64_t n)
{
    std::vector<double> pairs(size_t(2 * n));
    uint32_t seed = 12345;
    for (int64_t i = 0; i < n; ++i) {
        seed = seed * 1664525 + 1013904223;
        double noise = double(seed >> 8) / double(1 << 24) - 0.5;
        double x = double(i) / double(n);
        pairs[size_t(2 * i)] = x;
        pairs[size_t(2 * i + 1)] = std::sin(x * 20) + 0.3 * noise;
    }
    return pairs;
}

// x goes back and forth: a closed curve traced three times.
std::vector<double> wanderingPoints(int64_t n)
{
    std::vector<double> pairs(size_t(2 * n));
    for (int64_t i = 0; i < n; ++i) {
        double t = 6.283185307179586 * 3 * double(i) / double(n);
        pairs[size_t(2 * i)] = 0.5 + 0.45 * std::sin(3 * t);
        pairs[size_t(2 * i + 1)] = 1.2 * std::sin(4 * t);
    }
    return pairs;
}

void Plot_Baseline(benchmark::State &state)
{
    started();
    Surface from(plotWidth, plotHeight), to(plotWidth, plotHeight);
    for (auto _ : state) {
        BitBlt(to.dc, 0, 0, plotWidth, plotHeight, from.dc, 0, 0, SRCCOPY);
        GdiFlush();
    }
}

void Plot_AddSeries(benchmark::State &state)
{
    PlotBench bench;
    std::vector<double> pairs = monotonicPoints(state.range(0));
    for (auto _ : state) {
        AddGraphSeries(bench.graph, pairs.data(), state.range(0), 0xFF0000C0, 2, 0, L"", 0, 0, 0, 0, 0, 1);
        state.PauseTiming();
        ClearGraph(bench.graph, 1);
        state.ResumeTiming();
    }
}

// Erase and paint of the plot into a buffer; the range moves by a hair
// before each paint, so the reduced lines are made anew every time.
void paintPlotLoop(benchmark::State &state, PlotBench &bench, double xMin, double xMax)
{
    Surface surface(plotWidth, plotHeight);
    HWND plot = bench.plot();
    int flip = 0;
    for (auto _ : state) {
        double shift = (flip ^= 1) ? 1e-9 : 0;
        SetGraphRanges(bench.graph, xMin + shift, xMax + shift, -1.5, 1.5, 1);
        graphPlotWindowProc(plot, WM_ERASEBKGND, reinterpret_cast<WPARAM>(surface.dc), 0);
        graphPlotWindowProc(plot, WM_PAINT, reinterpret_cast<WPARAM>(surface.dc), 0);
        GdiFlush();
    }
}

void Plot_Paint(benchmark::State &state)
{
    PlotBench bench;
    std::vector<double> pairs = monotonicPoints(state.range(0));
    AddGraphSeries(bench.graph, pairs.data(), state.range(0), 0xFF0000C0, 2, 0, L"", 0, 0, 0, 0, 0, 0);
    // range(1): the view's width in thousandths of the data's.
    double width = double(state.range(1)) / 1000;
    paintPlotLoop(state, bench, 0.5 - width / 2, 0.5 + width / 2);
}

void Plot_PaintWandering(benchmark::State &state)
{
    PlotBench bench;
    std::vector<double> pairs = wanderingPoints(state.range(0));
    AddGraphSeries(bench.graph, pairs.data(), state.range(0), 0xFF0000C0, 2, 0, L"", 0, 0, 0, 0, 0, 0);
    paintPlotLoop(state, bench, 0, 1);
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Every GDI+ call the Graph makes, counted while an instance lives: each
// entry of the Graph's table is replaced by one that counts and passes on
// (on whichever thread makes it: a long line is drawn in strips side by side).
std::atomic<long> gdiPlusCalls{0};

template <auto Member, typename Fn>
struct CountedEntry;
template <auto Member, typename R, typename... A>
struct CountedEntry<Member, R(WINAPI *)(A...)> {
    static inline R(WINAPI *original)(A...) = nullptr;
    static R WINAPI call(A... a)
    {
        ++gdiPlusCalls;
        return original(a...);
    }
    static void install()
    {
        original = gdiPlusVectorEntries.*Member;
        if (original)
            gdiPlusVectorEntries.*Member = call;
    }
    static void remove()
    {
        if (original)
            gdiPlusVectorEntries.*Member = original;
    }
};

struct CountGdiPlusCalls {
#define OSTREL_BENCH_COUNT_INSTALL(name, ...) CountedEntry<&GdiPlusVectorEntries::name, __VA_ARGS__>::install();
#define OSTREL_BENCH_COUNT_REMOVE(name, ...)  CountedEntry<&GdiPlusVectorEntries::name, __VA_ARGS__>::remove();
    CountGdiPlusCalls()
    {
        OSTREL_GDIPLUS_VECTOR_ENTRIES(OSTREL_BENCH_COUNT_INSTALL)
    }
    ~CountGdiPlusCalls()
    {
        OSTREL_GDIPLUS_VECTOR_ENTRIES(OSTREL_BENCH_COUNT_REMOVE)
    }
#undef OSTREL_BENCH_COUNT_INSTALL
#undef OSTREL_BENCH_COUNT_REMOVE
};

// Frames of the whole Graph, timed one by one: median and 95th percentile,
// with the GDI+ calls and root-page paints per frame.
template <typename Step>
void timedFrames(benchmark::State &state, Step step)
{
    CountGdiPlusCalls counting;
    long calls = gdiPlusCalls, paints = renderCounters.rootPaints;
    std::vector<double> ms;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    for (auto _ : state) {
        LARGE_INTEGER a, b;
        QueryPerformanceCounter(&a);
        step();
        GdiFlush();
        QueryPerformanceCounter(&b);
        double seconds = double(b.QuadPart - a.QuadPart) / double(frequency.QuadPart);
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        state.counters["gdiplus_calls"] = double(gdiPlusCalls - calls) / double(ms.size());
        state.counters["root_paints"] = double(renderCounters.rootPaints - paints) / double(ms.size());
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["p95_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))];
    }
}

void Plot_PanFrame(benchmark::State &state)
{
    PlotBench bench;
    std::vector<double> pairs = monotonicPoints(state.range(0));
    AddGraphSeries(bench.graph, pairs.data(), state.range(0), 0xFF0000C0, 2, 0, L"", 0, 0, 0, 0, 0, 0);
    bench.pump();
    timedFrames(state, [&] { PanGraph(bench.graph, 3, 0, 0); });
}

void Plot_ZoomFrame(benchmark::State &state)
{
    PlotBench bench;
    std::vector<double> pairs = monotonicPoints(state.range(0));
    AddGraphSeries(bench.graph, pairs.data(), state.range(0), 0xFF0000C0, 2, 0, L"", 0, 0, 0, 0, 0, 0);
    bench.pump();
    Graph &record = bench.record();
    INT64 handle = reinterpret_cast<INT64>(&record);
    int sign = 1;
    timedFrames(state, [&] {
        // One wheel-zoom frame about the middle, in and out by turns so the
        // view stays put over the run.
        {
            GraphViewLock hold(record);
            record.zoomCentreX = plotWidth / 2.0;
            record.zoomCentreY = plotHeight / 2.0;
            record.zoomStep = 0.02 * (sign = -sign);
        }
        graphAnimationProc(1, ANIMATION_FRAME, 1, handle);
        graphAnimationProc(1, ANIMATION_RENDER, 1, handle);
    });
}

// A whole repaint of a 640 x 480 Graph whose title and one legend entry are
// `length` characters long (which: 0 both, 1 the title only, 2 the legend
// entry only), against the same Graph with texts of 16 characters.
void paintWithTexts(benchmark::State &state, int64_t length, int which)
{
    started();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OstrelGraphTextBench";
    RegisterClassW(&wc);
    HWND top = CreateWindowExW(0, wc.lpszClassName, L"texts", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 700, 560,
                               nullptr, nullptr, wc.hInstance, nullptr);
    INT_PTR graph = CreateGraph(top, Ostrel_Any, 0, 0, 640, 480, nullptr);
    std::wstring text;
    for (int i = 0; text.size() < size_t(length); ++i)
        text += L"Measured value " + std::to_wstring(i) + L" ";
    text.resize(size_t(length));
    const std::wstring shortText = L"Measured values ";
    SetGraphTitle(graph, (which == 2 ? shortText : text).c_str(), 0xFF000000, 1);
    const double line[] = {0, 0, 10, 5};
    AddGraphSeries(graph, line, 2, 0xFF0000C0, 2, 0, (which == 1 ? shortText : text).c_str(), 0, 0, 0, 1, 0, 1);
    SetGraphRanges(graph, 0, 10, 0, 10, 0);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&m);
    for (auto _ : state) {
        RefreshGraph(graph);
        GdiFlush();
    }
    FreeGraph(graph);
    DestroyWindow(top);
}

void Text_Baseline(benchmark::State &state)
{
    paintWithTexts(state, 16, 0);
}
void Text_Title4K(benchmark::State &state)
{
    paintWithTexts(state, 4096, 1);
}
void Text_Title64K(benchmark::State &state)
{
    paintWithTexts(state, 65536, 1);
}
void Text_Legend4K(benchmark::State &state)
{
    paintWithTexts(state, 4096, 2);
}
void Text_Legend64K(benchmark::State &state)
{
    paintWithTexts(state, 65536, 2);
}

void Plot_HeatMap(benchmark::State &state)
{
    PlotBench bench;
    int64_t n = state.range(0);
    std::vector<double> values(size_t(n * n));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::sin(double(i) * 0.001) * double(i % 97);
    AddGraphHeatMap(bench.graph, 0, 1, -1.5, 1.5, values.data(), n - 1, n - 1, 0xFF0000FF, 0xFFFF0000, L"", nullptr, 0);
    paintPlotLoop(state, bench, 0, 1);
}

}  // namespace

BENCHMARK(Plot_Baseline)
    ->Name("Plot/Baseline")
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Plot_AddSeries)->Name("Plot/AddSeries1M")->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Plot_Paint)->Name("Plot/Paint1e3Full")->Args({1000, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK(Plot_Paint)->Name("Plot/Paint1e5Full")->Args({100000, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK(Plot_Paint)->Name("Plot/Paint1e6Full")->Args({1000000, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK(Plot_Paint)->Name("Plot/Paint1e3Zoom1pc")->Args({1000, 10})->Unit(benchmark::kMillisecond);
BENCHMARK(Plot_Paint)->Name("Plot/Paint1e5Zoom1pc")->Args({100000, 10})->Unit(benchmark::kMillisecond);
BENCHMARK(Plot_Paint)->Name("Plot/Paint1e6Zoom1pc")->Args({1000000, 10})->Unit(benchmark::kMillisecond);
BENCHMARK(Plot_PaintWandering)->Name("Plot/Paint1e6NonMonotonic")->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Plot_PanFrame)
    ->Name("Plot/PanFrame1e3")
    ->Arg(1000)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Plot_PanFrame)
    ->Name("Plot/PanFrame1e6")
    ->Arg(1000000)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Plot_ZoomFrame)
    ->Name("Plot/ZoomFrame1e6")
    ->Arg(1000000)
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Plot_HeatMap)->Name("Plot/HeatMap100")->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(Plot_HeatMap)->Name("Plot/HeatMap1000")->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK(Text_Baseline)
    ->Name("Text/Baseline")
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Text_Title4K)->Name("Text/Title4K")->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(Text_Title64K)
    ->Name("Text/Title64K")
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Text_Legend4K)
    ->Name("Text/Legend4K")
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Text_Legend64K)
    ->Name("Text/Legend64K")
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(Primitives_Baseline)->Name("Primitives/Baseline")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Primitives_OneGraphicsPerPaint)
    ->Name("Primitives/OneGraphicsPerPaint")
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(Primitives_ThroughContext)->Name("Primitives/ThroughContext")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Primitives_RawGdiPlus)->Name("Primitives/RawGdiPlus")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Frame_Baseline)->Name("Frame/Baseline")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Frame_Paint)->Name("Frame/Paint")->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
