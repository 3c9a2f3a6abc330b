// Page painting and refresh of PanelEx containers, each group against its
// baseline in the same run:
//  - PanelPaint: a full-HD page with a gradient and an image layer, a border
//    image and 10 nested containers, repainted through RefreshPanelEx, against
//    one BitBlt of a full-HD picture onto the same window; FirstPaint draws
//    the page's layers and border anew every time (its background is set
//    again, which makes its kept pictures of them stale; counters: the
//    pictures drawn per paint), Repaint copies them;
//    TranslucentRepaint repaints the same page at opacity 150, drawn into
//    the alpha buffer and blended over the window's background.
//  - PanelRefresh: a 20 x 20 refresh on a page holding 1,000 tracked child
//    windows, against the same on a page holding 10.
//  - PanelCreate: creating and showing 1,000 containers on a page, against 100.
#include <windows.h>
#include <benchmark/benchmark.h>
#include <vector>
#include "ostrel.h"
#include "bench/bench_support.h"
#include "render/looks/page_looks.h"

namespace {

using benchsupport::makeWindow;
using benchsupport::pump;
using benchsupport::startToolkit;
using benchsupport::Surface;

const int frameWidth = 1920, frameHeight = 1080;

// A 64 x 64 frame with a 12-pixel border, partly transparent corners (as in the border-image bench).
HBITMAP makeFrame()
{
    const int n = 64;
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), n, n, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *p = nullptr;
    HBITMAP frame = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    auto *px = static_cast<uint32_t *>(p);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int d = std::min(std::min(x, y), std::min(n - 1 - x, n - 1 - y));
            uint32_t a = d < 12 ? 255 : 0;
            uint32_t c = uint32_t(40 + d * 8) * a / 255;
            px[y * n + x] = a << 24 | c << 16 | c << 8 | (c + (x & 7));
        }
    GdiFlush();
    return frame;
}

// A 256 x 256 opaque picture for the image layer.
HBITMAP makePicture()
{
    Surface picture(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            picture.bits[y * 256 + x] = 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t((x ^ y) & 255);
    GdiFlush();
    HBITMAP copy = static_cast<HBITMAP>(CopyImage(picture.bitmap, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    return copy;
}

// The full-HD page: gradient, centred image, border image, 10 nested containers.
struct PaintScene {
    HWND window;
    INT_PTR root;
    struct GradientFill *background, *nestedBackground;
    HBITMAP frame, picture;
    PaintScene()
    {
        startToolkit();
        window = makeWindow(frameWidth, frameHeight);
        background = CreateGradient(1, 0xFF204080, 0xFFE0F0FF);
        nestedBackground = CreateGradient(0, 0xFFFFFFFF, 0xFFC0D0E0);
        frame = makeFrame();
        picture = makePicture();
        root = CreatePanelEx(Ostrel_Any, window, 0, 0, frameWidth, frameHeight, nullptr);
        HWND page = AddPanelExPageWithImage(root, reinterpret_cast<INT_PTR>(background), picture, 0, 0, 0, 0,
                                            PANELEXPAGE_CENTREX | PANELEXPAGE_CENTREY);
        const RECT slice = {16, 16, 48, 48};
        SetPanelExPageBorderImage(root, 0, frame, BORDERMASK_NONE, &slice, nullptr, 1);
        for (int i = 0; i < 10; ++i) {
            INT_PTR nested = CreatePanelEx(Ostrel_Any, page, 40 + (i % 5) * 360, 60 + (i / 5) * 480, 320, 400, nullptr);
            AddPanelExPage(nested, reinterpret_cast<INT_PTR>(nestedBackground));
        }
        pump();
    }
    ~PaintScene()
    {
        DestroyWindow(window);
        FreeGradient(background);
        FreeGradient(nestedBackground);
        DeleteObject(frame);
        DeleteObject(picture);
        pump();
    }
};

void PanelPaintBaseline(benchmark::State &state)
{
    startToolkit();
    HWND window = makeWindow(frameWidth, frameHeight);
    // A picture in the source: the pages of a DIB section nothing has written
    // are all the system's one zero page, and a copy from it reads a single
    // page the processor holds in its cache, where a frame is read from memory.
    Surface source(frameWidth, frameHeight);
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x)
            source.bits[size_t(y) * frameWidth + x] = 0xFF000000u | uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8;
    GdiFlush();
    HDC target = GetDC(window);
    for (auto _ : state) {
        BitBlt(target, 0, 0, frameWidth, frameHeight, source.dc, 0, 0, SRCCOPY);
        GdiFlush();
    }
    ReleaseDC(window, target);
    DestroyWindow(window);
    pump();
}

void PanelPaintRepaint(benchmark::State &state)
{
    PaintScene scene;
    for (auto _ : state) {
        RefreshPanelEx(scene.root, nullptr, 0);
        GdiFlush();
    }
}

void PanelPaintTranslucentRepaint(benchmark::State &state)
{
    PaintScene scene;
    SetPanelExPageOpacity(scene.root, 0, 150, 0);
    pump();
    for (auto _ : state) {
        RefreshPanelEx(scene.root, nullptr, 0);
        GdiFlush();
    }
}

void PanelPaintFirstPaint(benchmark::State &state)
{
    PaintScene scene;
    const long layers = keptLayerPicturesDrawn, borders = keptBorderBandsDrawn;
    for (auto _ : state) {
        // The same background set again: a change of the looks, so the page's
        // layers and border are drawn anew at the next paint, as at its first.
        SetPanelExPageBackground(scene.root, 0, reinterpret_cast<INT_PTR>(scene.background), nullptr, PANELEXPAGE_KEEP,
                                 PANELEXPAGE_KEEP, 0, 0, PANELEXPAGE_KEEP, 1);
        RefreshPanelEx(scene.root, nullptr, 0);
        GdiFlush();
    }
    const double paints = double(state.iterations());
    state.counters["layer_pictures_per_paint"] = double(keptLayerPicturesDrawn - layers) / paints;
    state.counters["border_pictures_per_paint"] = double(keptBorderBandsDrawn - borders) / paints;
}

// A page holding `count` tracked child windows in a grid; a 20 x 20 refresh over one of them.
void panelRefresh(benchmark::State &state, int count)
{
    startToolkit();
    HWND window = makeWindow(frameWidth, frameHeight);
    struct GradientFill *background = CreateGradient(1, 0xFF204080, 0xFFE0F0FF);
    INT_PTR root = CreatePanelEx(Ostrel_Any, window, 0, 0, frameWidth, frameHeight, nullptr);
    HWND page = AddPanelExPage(root, reinterpret_cast<INT_PTR>(background));
    for (int i = 0; i < count; ++i)
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, (i % 40) * 48, (i / 40) * 40, 40, 32, page, nullptr,
                        nullptr, nullptr);
    pump();
    for (auto _ : state) {
        RECT area = {10, 10, 30, 30};
        RefreshPanelEx(root, &area, 0);
        pump();  // what the refresh leaves to the message loop is part of its cost
        GdiFlush();
    }
    DestroyWindow(window);
    FreeGradient(background);
    pump();
}

void PanelRefreshBaseline(benchmark::State &state)
{
    panelRefresh(state, 10);
}
void PanelRefresh1000Children(benchmark::State &state)
{
    panelRefresh(state, 1000);
}

// Creating and showing `count` containers, each with a page, on one page.
void panelCreate(benchmark::State &state, int count)
{
    startToolkit();
    HWND window = makeWindow(frameWidth, frameHeight);
    struct GradientFill *background = CreateGradient(1, 0xFFFFFFFF, 0xFFC0D0E0);
    for (auto _ : state) {
        INT_PTR root = CreatePanelEx(Ostrel_Any, window, 0, 0, frameWidth, frameHeight, nullptr);
        HWND page = AddPanelExPage(root, -1);
        for (int i = 0; i < count; ++i) {
            INT_PTR panel = CreatePanelEx(Ostrel_Any, page, (i % 40) * 48, (i / 40 % 25) * 40, 40, 32, nullptr);
            AddPanelExPage(panel, reinterpret_cast<INT_PTR>(background));
        }
        pump();
        state.PauseTiming();
        FreePanelEx(root);
        pump();
        state.ResumeTiming();
    }
    DestroyWindow(window);
    FreeGradient(background);
    pump();
}

void PanelCreateBaseline(benchmark::State &state)
{
    panelCreate(state, 100);
}
void PanelCreate1000(benchmark::State &state)
{
    panelCreate(state, 1000);
}

}  // namespace

BENCHMARK(PanelPaintBaseline)->Name("PanelPaint/Baseline")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(PanelPaintRepaint)->Name("PanelPaint/Repaint")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(PanelPaintTranslucentRepaint)
    ->Name("PanelPaint/TranslucentRepaint")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5);
BENCHMARK(PanelPaintFirstPaint)->Name("PanelPaint/FirstPaint")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(PanelRefreshBaseline)->Name("PanelRefresh/Baseline")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(PanelRefresh1000Children)->Name("PanelRefresh/1000Children")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(PanelCreateBaseline)
    ->Name("PanelCreate/Baseline")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->Iterations(2);
BENCHMARK(PanelCreate1000)->Name("PanelCreate/1000")->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1);

BENCHMARK_MAIN();
