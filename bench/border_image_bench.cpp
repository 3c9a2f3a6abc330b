// Border image drawing at full-HD size: a nine-part frame (corners, tiled or
// stretched edges) drawn around 1920 x 1080, against one BitBlt of the same
// area measured in the same run. Frames with 32-pixel and with 1-pixel edge
// pieces, with a hard edge (pixels opaque or clear) and with a soft one
// (every row partly transparent, so that everything is blended).
#include <windows.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <string>
#include <vector>
#include "core/border_images.h"
#include "core/toolkit.h"
#include "ostrel.h"
#include "bench/bench_support.h"

namespace {

using benchsupport::Surface;

const int frameWidth = 1920, frameHeight = 1080;

// An n x n frame with a 12-pixel border, as a skin would give it; cut 16
// pixels in from each side (n = 64: 32-pixel edges; n = 33: 1-pixel edges).
// A hard frame is opaque in the border and clear inside; a soft one fades.
HBITMAP makeFrame(int n, bool soft)
{
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), n, n, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *p = nullptr;
    HBITMAP frame = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    auto *px = static_cast<uint32_t *>(p);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int d = std::min(std::min(x, y), std::min(n - 1 - x, n - 1 - y));
            uint32_t a = soft ? uint32_t(std::max(0, 250 - d * 20)) : d < 12 ? 255 : 0;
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

void borderImage(benchmark::State &state, bool stretch, int n = 64, bool soft = false)
{
    ensureAlphaBlend();
    Surface target(frameWidth, frameHeight);
    HBITMAP frame = makeFrame(n, soft);
    ImageSet *set = createImageSet();
    const SliceRect slice = {16, 16, n - 16, n - 16};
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

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    struct Case {
        const char *name;
        bool stretch;
        int n;
        bool soft;
    };
    const Case cases[] = {
        {"Tiled", false, 64, false},       {"Stretched", true, 64, false},       {"Tiled1px", false, 33, false},
        {"Stretched1px", true, 33, false}, {"TiledSoft", false, 64, true},       {"StretchedSoft", true, 64, true},
        {"Tiled1pxSoft", false, 33, true}, {"Stretched1pxSoft", true, 33, true},
    };
    std::vector<benchmark::internal::Benchmark *> runs;
    runs.push_back(benchmark::RegisterBenchmark("BorderImage/Baseline", BorderImageBaseline));
    for (const Case &c : cases)
        runs.push_back(
            benchmark::RegisterBenchmark((std::string("BorderImage/") + c.name).c_str(),
                                         [c](benchmark::State &s) { borderImage(s, c.stretch, c.n, c.soft); }));
    // Seven repetitions each, reported as median and minimum (scripts/bench.sh).
    for (benchmark::internal::Benchmark *b : runs) {
        b->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
        b->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
