// Border image drawing at full-HD size: a nine-part frame (corners, tiled or
// stretched edges) drawn around 1920 x 1080, against one BitBlt of the same
// area measured in the same run.
#include <windows.h>
#include <benchmark/benchmark.h>
#include <vector>
#include "core/border_images.h"
#include "core/toolkit.h"
#include "ostrel.h"

namespace {

const int frameWidth = 1920, frameHeight = 1080;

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
};

// A 64 x 64 frame with rounded, partly transparent corners and a 12-pixel
// border, as a skin would give it; cut at 16, 16, 48, 48.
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

void ensureAlphaBlend()
{
    if (!gdiAlphaBlendProc)
        gdiAlphaBlendProc =
            reinterpret_cast<GdiAlphaBlendFn>(GetProcAddress(LoadLibraryW(L"gdi32.dll"), "GdiAlphaBlend"));
}

void borderImage(benchmark::State &state, bool stretch)
{
    ensureAlphaBlend();
    Surface target(frameWidth, frameHeight);
    HBITMAP frame = makeFrame();
    ImageSet *set = createImageSet();
    const SliceRect slice = {16, 16, 48, 48};
    const int32_t edges[4] = {stretch, stretch, stretch, stretch};
    prepareBorderImage(set, frame, BORDERMASK_NONE, &slice, edges);
    for (auto _ : state) {
        drawBorderImage(target.dc, set, 0, 0, frameWidth, frameHeight);
        GdiFlush();
    }
    releaseImageSet(set);
    DeleteObject(frame);
}

void BorderImageBaseline(benchmark::State &state)
{
    Surface source(frameWidth, frameHeight), target(frameWidth, frameHeight);
    for (auto _ : state) {
        BitBlt(target.dc, 0, 0, frameWidth, frameHeight, source.dc, 0, 0, SRCCOPY);
        GdiFlush();
    }
}

void BorderImageTiled(benchmark::State &state) { borderImage(state, false); }
void BorderImageStretched(benchmark::State &state) { borderImage(state, true); }

} // namespace

BENCHMARK(BorderImageBaseline)->Name("BorderImage/Baseline")->Unit(benchmark::kMicrosecond);
BENCHMARK(BorderImageTiled)->Name("BorderImage/Tiled")->Unit(benchmark::kMicrosecond);
BENCHMARK(BorderImageStretched)->Name("BorderImage/Stretched")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
