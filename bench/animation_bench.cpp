// Animations on the animation and render threads, measured where they show:
// each frame is timed as its paint reaches the page on the user-interface
// thread. Each benchmark animates for 5 seconds once and reports counters:
//  - fps_median: median of the frames painted in each of the five 1-second windows;
//  - interval_p99_ms, interval_max_ms: between consecutive painted frames;
//  - tick_p99_ms: between consecutive ticks of the animation thread (the
//    clock alone, for telling a late tick from a late paint);
//  - refresh_ms: the render callback's RefreshPanelEx calls, per frame;
//  - due_ticks, render_passes, coalesced_ticks (due ticks rendered together
//    with a later one by one pass), uncovered_ticks (due ticks no pass
//    rendered, counted once the last job has been released: the goal is 0);
//  - cpu_run_pct: process CPU time while animating, in percent of one core;
//  - cpu_idle_pct (Sprites100): the same over 5 seconds after the last job
//    was released, while the application waits for messages.
// Animation/Baseline moves one sprite; Animation/Sprites100 moves 100 sprites
// in one group on a 1280 x 720 page, each redrawn through RefreshPanelEx.
// The jobs end by their own frame result, so the last frame is rendered and
// released as any animation that finishes.
#include <windows.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>
#include "ostrel.h"
#include "render/threads/animation_thread.h"
#include "bench/bench_support.h"

namespace {

using benchsupport::startToolkit;

const int pageWidth = 1280, pageHeight = 720, spriteSize = 24;

using benchsupport::secondsNow;

double processCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](FILETIME t) { return double(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7; };
    return seconds(kernel) + seconds(user);
}

// Handles this thread's messages (the render thread sends the paints) until `until`.
void pumpUntil(double until)
{
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        double left = until - secondsNow();
        if (left <= 0)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(left * 1000) + 1, QS_ALLINPUT);
    }
}

// ---- The scene: sprites bouncing on a page ------------------------------------------------

struct Sprite {
    double x, y, vx, vy;  // pixels, pixels per second; moved on the animation thread
    RECT drawn;           // where the page shows it; moved on the render thread
    COLORREF colour;
};

struct Scene {
    std::mutex lock;  // sprites
    std::vector<Sprite> sprites;
    double startTime = 0;
    INT_PTR panel = 0;
    std::atomic<int> started{0};
    std::atomic<bool> finishing{false};  // every frame call ends its job
    // Written by one thread each: paints (user-interface), ticks (animation),
    // refresh time (render); read once the jobs are released.
    std::vector<double> paints, ticks;
    double refreshSeconds = 0;
    std::atomic<bool> recording{false};
} scene;

RECT spriteRect(const Sprite &s)
{
    return RECT{LONG(s.x), LONG(s.y), LONG(s.x) + spriteSize, LONG(s.y) + spriteSize};
}

// A position from elapsed time, bouncing off 0 and limit.
double bounce(double start, double speed, double t, double limit)
{
    double span = 2 * limit;
    double p = std::fmod(start + speed * t, span);
    if (p < 0)
        p += span;
    return p <= limit ? p : span - p;
}

INT_PTR CALLBACK spriteAnimationProc(INT64 id, int phase, INT64 index, INT64 group)
{
    switch (phase) {
    case ANIMATION_STARTED:
        ++scene.started;
        return 0;
    case ANIMATION_FRAME: {
        double now = secondsNow();
        if (index == 0 && scene.recording)
            scene.ticks.push_back(now);
        std::lock_guard<std::mutex> hold(scene.lock);
        Sprite &s = scene.sprites[size_t(index)];
        double t = now - scene.startTime;
        s.x = bounce(double(index * 37 % (pageWidth - spriteSize)), s.vx, t, pageWidth - spriteSize);
        s.y = bounce(double(index * 53 % (pageHeight - spriteSize)), s.vy, t, pageHeight - spriteSize);
        return scene.finishing.load() ? 1 : 0;
    }
    case ANIMATION_RENDER: {
        // Once per group: each sprite's old and new place.
        double begin = secondsNow();
        std::vector<RECT> areas;
        {
            std::lock_guard<std::mutex> hold(scene.lock);
            for (Sprite &s : scene.sprites) {
                RECT now = spriteRect(s), both;
                UnionRect(&both, &s.drawn, &now);
                s.drawn = now;
                areas.push_back(both);
            }
        }
        for (RECT &r : areas)
            RefreshPanelEx(scene.panel, &r, 0);
        if (scene.recording)
            scene.refreshSeconds += secondsNow() - begin;
        return 0;
    }
    }
    return 0;
}

LRESULT CALLBACK pageCallback(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return 0;
    HDC dc = reinterpret_cast<HDC>(wParam);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(DC_BRUSH));
    {
        std::lock_guard<std::mutex> hold(scene.lock);
        for (const Sprite &s : scene.sprites) {
            SetDCBrushColor(dc, s.colour);
            PatBlt(dc, s.drawn.left, s.drawn.top, spriteSize, spriteSize, PATCOPY);
        }
    }
    SelectObject(dc, oldBrush);
    if (scene.recording)
        scene.paints.push_back(secondsNow());
    return 0;
}

HWND makeWindow()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"AnimationBench";
        RegisterClassW(&wc);
        registered = true;
    }
    RECT r = {0, 0, pageWidth, pageHeight};
    AdjustWindowRect(&r, WS_POPUP, FALSE);
    HWND window = CreateWindowExW(0, L"AnimationBench", L"bench", WS_POPUP | WS_CLIPCHILDREN, 0, 0, r.right - r.left,
                                  r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return window;
}

using benchsupport::percentile;

std::vector<double> intervalsMs(const std::vector<double> &times)
{
    std::vector<double> out;
    for (size_t i = 1; i < times.size(); ++i)
        out.push_back((times[i] - times[i - 1]) * 1000);
    return out;
}

void runSprites(benchmark::State &state, int count, bool measureIdle)
{
    startToolkit();
    HWND window = makeWindow();
    struct GradientFill *fill = CreateGradient(1, 0xFFE3EFFF, 0xFFB6D6FF);
    scene.panel = CreatePanelEx(Ostrel_Any, window, 0, 0, pageWidth, pageHeight, pageCallback);
    AddPanelExPage(scene.panel, reinterpret_cast<INT_PTR>(fill));
    HWND panelWindow = GetPanelExWindow(scene.panel, -1);
    pumpUntil(secondsNow() + 0.3);

    scene.sprites.clear();
    for (int i = 0; i < count; ++i)
        scene.sprites.push_back(Sprite{0, 0, double(80 + i * 7 % 160), double(60 + i * 11 % 140), RECT{0, 0, 0, 0},
                                       RGB(i * 53 % 256, i * 97 % 256, i * 151 % 256)});
    scene.started = 0;
    scene.finishing = false;
    scene.startTime = secondsNow();
    scene.paints.clear();
    scene.ticks.clear();
    scene.refreshSeconds = 0;
    for (int i = 0; i < count; ++i)
        StartAnimation(panelWindow, Ostrel_Any, 60, 0, spriteAnimationProc, i, 1);
    while (scene.started.load() < count)
        pumpUntil(secondsNow() + 0.01);
    pumpUntil(secondsNow() + 0.5);  // warm-up

    uint64_t dueBefore = animationCounters.dueTicks, passesBefore = animationCounters.renderPasses;
    double cpuBefore = processCpuSeconds();
    double begin = 0, end = 0;
    for (auto _ : state) {
        scene.recording = true;
        begin = secondsNow();
        pumpUntil(begin + 5.0);
        end = secondsNow();
        scene.recording = false;
    }
    double cpuRun = processCpuSeconds() - cpuBefore;
    uint64_t due = animationCounters.dueTicks - dueBefore;
    uint64_t passes = animationCounters.renderPasses - passesBefore;

    scene.finishing = true;
    double deadline = secondsNow() + 10;
    while (animationCounters.jobs.load() != 0 && secondsNow() < deadline)
        pumpUntil(secondsNow() + 0.01);

    std::vector<double> perSecond(5, 0);
    for (double t : scene.paints) {
        int second = int(t - begin);
        if (second >= 0 && second < 5)
            perSecond[size_t(second)] += 1;
    }
    std::vector<double> paintIntervals = intervalsMs(scene.paints);
    state.counters["fps_median"] = percentile(perSecond, 0.5);
    state.counters["interval_p99_ms"] = percentile(paintIntervals, 0.99);
    state.counters["interval_max_ms"] = percentile(paintIntervals, 1.0);
    state.counters["tick_p99_ms"] = percentile(intervalsMs(scene.ticks), 0.99);
    state.counters["refresh_ms"] = passes ? scene.refreshSeconds * 1000 / double(passes) : 0;
    state.counters["due_ticks"] = double(due);
    state.counters["render_passes"] = double(passes);
    state.counters["coalesced_ticks"] = double(due > passes ? due - passes : 0);
    state.counters["uncovered_ticks"] =
        double(animationCounters.dueTicks.load() - animationCounters.coveredTicks.load());
    state.counters["cpu_run_pct"] = cpuRun / (end - begin) * 100;

    if (measureIdle) {
        double idleStart = secondsNow(), cpuIdle = processCpuSeconds();
        pumpUntil(idleStart + 5.0);
        state.counters["cpu_idle_pct"] = (processCpuSeconds() - cpuIdle) / (secondsNow() - idleStart) * 100;
    }

    FreePanelEx(scene.panel);
    DestroyWindow(window);
    FreeGradient(fill);
    pumpUntil(secondsNow() + 0.1);
}

void Animation_Baseline(benchmark::State &state)
{
    runSprites(state, 1, false);
}

void Animation_Sprites100(benchmark::State &state)
{
    runSprites(state, 100, true);
}

}  // namespace

BENCHMARK(Animation_Baseline)->Name("Animation/Baseline")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Animation_Sprites100)->Name("Animation/Sprites100")->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
