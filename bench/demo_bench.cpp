// demo_bench.cpp - the demonstration program's frame rates and its idle cost,
// measured on the program itself, started in this process from its asset
// folder (built next to OstrelDemo.exe).
//
// Demo/StarFrames      star paints over 5 s with 100 stars alive: the median
//                      of the five one-second rates (goal: at least 58) and
//                      the 99th-percentile interval between paints (goal: at
//                      most 25 ms)
// Demo/MinimisedCpu    process CPU time over 5 s with the window minimised, as
//                      a share of one core (goal: under 5%: the animations
//                      tick, nothing is painted)
// Demo/StarFramesControlsHidden  as StarFrames with the standard controls of
//                      container 6 (and container 2 with its own) hidden: how
//                      much of a frame their composition takes
// Demo/StarFramesOpaqueGradient  as StarFrames with container 7's gradient
//                      made opaque: what drawing the translucent page takes
// Demo/Baseline        the measuring loop alone for 1 s (pumping, no demo work
//                      beyond what runs anyway)
#include <benchmark/benchmark.h>
#include "bench/bench_support.h"
#include "demo/demo.h"
#include "runtime/app_window.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<int64_t> paintTimes;  // QPC ticks of the star paints while recording
bool recording = false;
int64_t blendTicks = 0;  // time in the star painter's blends while recording

// Wraps container 7's callback to time the star painter (what its blends cost
// of each frame).
LRESULT CALLBACK timedStarPanelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    const LRESULT result = demoStarPanelWindowProc(window, message, wParam, lParam);
    QueryPerformanceCounter(&t1);
    if (recording && message == WM_ERASEBKGND)
        blendTicks += t1.QuadPart - t0.QuadPart;
    return result;
}

void notePaint()
{
    if (!recording)
        return;
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    paintTimes.push_back(t.QuadPart);
}

double ticksPerSecond()
{
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return double(f.QuadPart);
}

// Handles messages for the given time, waiting without polling in between.
void runFor(DWORD ms)
{
    const ULONGLONG end = GetTickCount64() + ms;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        MsgWaitForMultipleObjectsEx(0, nullptr, DWORD(end - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        benchsupport::pump();
    }
}

size_t liveStars()
{
    rt::MutexLock hold(demoSpriteLock);
    return demoSpriteList.count();
}

bool startDemoOnce()
{
    static int started = -1;
    if (started >= 0)
        return started == 1;
    // The assets lie next to the program: <build>/demo beside <build>/bench.
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring folder = exe;
    folder = folder.substr(0, folder.find_last_of(L"\\/"));
    folder = folder.substr(0, folder.find_last_of(L"\\/")) + L"\\demo";
    if (!SetCurrentDirectoryW(folder.c_str())) {
        started = 0;
        return false;
    }
    startDemo();
    starPaintObserver = notePaint;
    SetPanelExCallback(DEMO_STARS, timedStarPanelWindowProc);
    const ULONGLONG give = GetTickCount64() + 60000;
    while (liveStars() < DEMO_MAX_SPRITES && GetTickCount64() < give)
        runFor(50);
    started = liveStars() >= DEMO_MAX_SPRITES ? 1 : 0;
    return started == 1;
}

void DemoBaseline(benchmark::State &state)
{
    if (!startDemoOnce()) {
        state.SkipWithError("the demonstration did not start");
        return;
    }
    for (auto _ : state)
        runFor(1000);
}

void measureStarFrames(benchmark::State &state)
{
    HWND main = rt::windowOf(0);
    ShowWindow(main, SW_RESTORE);
    runFor(500);
    std::vector<double> rates, intervals;
    for (auto _ : state) {
        paintTimes.clear();
        blendTicks = 0;
        LARGE_INTEGER start;
        QueryPerformanceCounter(&start);
        recording = true;
        runFor(5000);
        recording = false;
        const double f = ticksPerSecond();
        for (int second = 0; second < 5; ++second) {
            const int64_t from = start.QuadPart + int64_t(second * f), to = start.QuadPart + int64_t((second + 1) * f);
            rates.push_back(double(
                std::count_if(paintTimes.begin(), paintTimes.end(), [&](int64_t t) { return t >= from && t < to; })));
        }
        for (size_t i = 1; i < paintTimes.size(); ++i)
            intervals.push_back(double(paintTimes[i] - paintTimes[i - 1]) * 1000.0 / f);
    }
    std::sort(rates.begin(), rates.end());
    std::sort(intervals.begin(), intervals.end());
    state.counters["median_fps"] = rates.empty() ? 0 : rates[rates.size() / 2];
    state.counters["p99_interval_ms"] =
        intervals.empty() ? 0 : intervals[std::min(intervals.size() - 1, size_t(double(intervals.size()) * 0.99))];
    state.counters["stars"] = double(liveStars());
    state.counters["star_blends_ms_per_paint"] =
        paintTimes.empty() ? 0 : double(blendTicks) * 1000.0 / ticksPerSecond() / double(paintTimes.size());
}

void DemoStarFrames(benchmark::State &state)
{
    if (!startDemoOnce()) {
        state.SkipWithError("the demonstration did not start or never had 100 stars");
        return;
    }
    measureStarFrames(state);
}

void DemoStarFramesControlsHidden(benchmark::State &state)
{
    if (!startDemoOnce()) {
        state.SkipWithError("the demonstration did not start or never had 100 stars");
        return;
    }
    std::vector<HWND> hidden;
    for (HWND w = GetWindow(GetPanelExWindow(DEMO_CONTROLS, 0), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w))
            hidden.push_back(w);
    for (HWND w : hidden)
        ShowWindow(w, SW_HIDE);
    RefreshPanelEx(DEMO_ROOT, nullptr, 0);
    measureStarFrames(state);
    for (HWND w : hidden)
        ShowWindow(w, SW_SHOWNA);
    RefreshPanelEx(DEMO_ROOT, nullptr, 0);
}

void DemoStarFramesOpaqueGradient(benchmark::State &state)
{
    if (!startDemoOnce()) {
        state.SkipWithError("the demonstration did not start or never had 100 stars");
        return;
    }
    struct GradientFill *opaque =
        CreateGradient(1, DWORD(MakeARGB(255, 60, 60, 70)), DWORD(MakeARGB(255, 160, 160, 160)));
    SetPanelExPageBackground(DEMO_STARS, 0, reinterpret_cast<INT_PTR>(opaque), nullptr, PANELEXPAGE_KEEP,
                             PANELEXPAGE_KEEP, PANELEXPAGE_KEEP, PANELEXPAGE_KEEP, PANELEXPAGE_KEEP, 0);
    measureStarFrames(state);
    SetPanelExPageBackground(DEMO_STARS, 0, reinterpret_cast<INT_PTR>(demoStarGradient), nullptr, PANELEXPAGE_KEEP,
                             PANELEXPAGE_KEEP, PANELEXPAGE_KEEP, PANELEXPAGE_KEEP, PANELEXPAGE_KEEP, 0);
    FreeGradient(opaque);
}

double processCpuSeconds()
{
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    auto seconds = [](FILETIME t) { return double(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7; };
    return seconds(kernel) + seconds(user);
}

void DemoMinimisedCpu(benchmark::State &state)
{
    if (!startDemoOnce()) {
        state.SkipWithError("the demonstration did not start");
        return;
    }
    HWND main = rt::windowOf(0);
    ShowWindow(main, SW_MINIMIZE);
    runFor(1000);
    double share = 0;
    const int64_t paintsBefore = frameCounters.starPaints;
    for (auto _ : state) {
        const double cpu0 = processCpuSeconds();
        const ULONGLONG t0 = GetTickCount64();
        runFor(5000);
        share = (processCpuSeconds() - cpu0) / (double(GetTickCount64() - t0) / 1000.0);
    }
    state.counters["cpu_share_percent"] = share * 100.0;
    state.counters["star_paints"] = double(frameCounters.starPaints - paintsBefore);
    // The same without the two animations: what the process costs at rest.
    StopAnimation(0);
    StopAnimation(1);
    runFor(500);
    const double cpu0 = processCpuSeconds();
    const ULONGLONG t0 = GetTickCount64();
    runFor(2000);
    state.counters["cpu_share_percent_at_rest"] =
        (processCpuSeconds() - cpu0) / (double(GetTickCount64() - t0) / 1000.0) * 100.0;
    StartAnimation(GetPanelExWindow(DEMO_SQUARE, -1), 0, 60, 0, demoSquareAnimationProc, 0,
                   INT64(reinterpret_cast<INT_PTR>(&demoSquare)));
    StartAnimation(GetPanelExWindow(DEMO_CONTROLS, -1), 1, 60, 0, demoParticleAnimationProc, 0,
                   INT64(reinterpret_cast<INT_PTR>(&demoSquare)));
    ShowWindow(main, SW_RESTORE);
    runFor(500);
}

}  // namespace

BENCHMARK(DemoBaseline)->Name("Demo/Baseline")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DemoStarFrames)->Name("Demo/StarFrames")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DemoStarFramesControlsHidden)
    ->Name("Demo/StarFramesControlsHidden")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DemoStarFramesOpaqueGradient)
    ->Name("Demo/StarFramesOpaqueGradient")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DemoMinimisedCpu)->Name("Demo/MinimisedCpu")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The toolkit ends before the process does: its threads call into the
// program's records, which static destruction would take away under them.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreeToolkit();
    return 0;
}
