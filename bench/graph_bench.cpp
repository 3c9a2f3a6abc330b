// The Graph's drawing: what sharing one GDI+ graphics per paint saves (100
// small fills, each primitive making its own graphics against all of them in
// one paint scope), what drawing over a DIB's pixels saves against drawing
// through the context, what the primitives add to GDI+ called directly, and
// the frame of a 640 x 480 Graph (title, axis titles, about twenty ticks with
// their labels and marks, the outline) painted into a buffer, against one copy
// of a buffer of that size.
#include <windows.h>
#include <benchmark/benchmark.h>
#include "ostrel.h"
#include "graph/graph.h"
#include "graph/graph_drawing.h"

namespace {

struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    Surface(int w, int h)
    {
        BITMAPINFO bi = {};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void *p = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        old = SelectObject(dc, bitmap);
    }
    ~Surface()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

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
    HWND top = CreateWindowExW(0, wc.lpszClassName, L"bench", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 700,
                               560, nullptr, nullptr, wc.hInstance, nullptr);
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

} // namespace

BENCHMARK(Primitives_Baseline)->Name("Primitives/Baseline")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Primitives_OneGraphicsPerPaint)->Name("Primitives/OneGraphicsPerPaint")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Primitives_ThroughContext)->Name("Primitives/ThroughContext")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Primitives_RawGdiPlus)->Name("Primitives/RawGdiPlus")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Frame_Baseline)->Name("Frame/Baseline")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Frame_Paint)->Name("Frame/Paint")->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
