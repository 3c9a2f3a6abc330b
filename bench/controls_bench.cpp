// Skinned controls, each group against its baseline in the same run:
//  - ButtonExState: the pointer entering and leaving a skinned button (two
//    state changes: looks put on the page, two repaints), against two plain
//    repaints of the same button.
//  - ButtonExSkin: reading all ten states of a skin into a button (no
//    repaint), against one repaint of the button.
//  - TextControlPaint: a repaint of a TextControl with three hyperlinks
//    (reduce, measure, record the links, draw), against a repaint of a
//    container of the same size with nothing on it.
#include <windows.h>
#include <benchmark/benchmark.h>
#include "ostrel.h"
#include "bench/bench_support.h"

namespace {

using benchsupport::pump;

// The toolkit started, and one shown top window holding the controls measured.
struct Bench {
    HWND top = nullptr;
    INT_PTR button = 0, text = 0, plain = 0, skin = 0;
    HWND buttonPage = nullptr;
    Bench()
    {
        benchsupport::startToolkit();
        top = benchsupport::makeWindow(400, 200);
        skin = CreateSkin(L"benchSkin");
        SetSkinAutoUpdate(skin, 0);
        const wchar_t *states[3] = {L"normal", L"hot", L"pressed"};
        const wchar_t *colours[3] = {L"rgb(220,220,220)", L"rgb(200,220,255)", L"rgb(150,180,240)"};
        for (int s = 0; s < 3; ++s) {
            SetSkinProperty(skin, L"buttonex", states[s], L"background", colours[s]);
            SetSkinProperty(skin, L"buttonex", states[s], L"text position", L"x: centre; y: centre;");
        }
        button = CreateButtonEx(top, Ostrel_Any, 10, 10, 120, 28, L"\\bBench\\n button", nullptr, nullptr, nullptr,
                                nullptr, skin);
        buttonPage = GetPanelExWindow(button, 0);
        text = CreateTextControl(top, Ostrel_Any, 10, 60, 360, 40,
                                 L"See \\l1the manual\\l, \\l2the forum|the forum (opens)\\l or \\l3mail us\\l.", 0);
        plain = CreatePanelEx(Ostrel_Any, top, 10, 110, 360, 40, nullptr);
        AddPanelExPage(plain, -1);
        pump();
    }
};

Bench &bench()
{
    static Bench *made = new Bench;
    return *made;
}

void ButtonExStateBaseline(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        RefreshPanelEx(b.button, nullptr, 0);
        RefreshPanelEx(b.button, nullptr, 0);
    }
}

void ButtonExStateHotAndBack(benchmark::State &state)
{
    Bench &b = bench();
    int sent = 0;
    for (auto _ : state) {
        SendMessageW(b.buttonPage, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        SendMessageW(b.buttonPage, WM_MOUSELEAVE, 0, 0);
        // Each leave request posts a WM_MOUSELEAVE (the pointer is elsewhere): empty the queue now and then.
        if (++sent % 64 == 0) {
            state.PauseTiming();
            pump();
            state.ResumeTiming();
        }
    }
    pump();
}

void ButtonExSkinBaseline(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state)
        RefreshPanelEx(b.button, nullptr, 0);
}

void ButtonExSkinApply(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state)
        SetButtonExSkin(b.button, b.skin, L"", 1);
}

void TextControlPaintBaseline(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state)
        RefreshPanelEx(b.plain, nullptr, 0);
}

void TextControlPaintLinks(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state)
        RefreshPanelEx(b.text, nullptr, 0);
}

}  // namespace

BENCHMARK(ButtonExStateBaseline)->Name("ButtonExState/Baseline")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(ButtonExStateHotAndBack)->Name("ButtonExState/HotAndBack")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(ButtonExSkinBaseline)->Name("ButtonExSkin/Baseline")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(ButtonExSkinApply)->Name("ButtonExSkin/Apply")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(TextControlPaintBaseline)->Name("TextControlPaint/Baseline")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(TextControlPaintLinks)->Name("TextControlPaint/Links")->Unit(benchmark::kMicrosecond)->Repetitions(5);

BENCHMARK_MAIN();
