// Skinned controls, each group against its baseline in the same run:
//  - ButtonExState: the pointer entering and leaving a skinned button (two
//    state changes: looks put on the page, two repaints), against two plain
//    repaints of the same button.
//  - ButtonExSkin: a skin's first application to a button (no repaint):
//    Apply gives the button a skin and a copy of it by turns, so that every
//    application reads all ten states of a skin no button holds a reading
//    of; Reapply gives the button the skin it holds again, which finds the
//    button's own reading; both against one repaint of the button.
//    SwitchBetweenTwoSkins:
//    fifty buttons switched from a skin file with seventeen images (layer,
//    border, mask and state images) to the built-in button skin or back, each
//    button repainted as SetButtonExSkin does (against one button's repaint;
//    the counter refreshes_of_fifty gives it against a refresh of all fifty).
//  - TextControlPaint: a repaint of a TextControl with three hyperlinks
//    (reduce, measure, record the links, draw), against a repaint of a
//    container of the same size with nothing on it.
#include <windows.h>
#include <benchmark/benchmark.h>
#include "ostrel.h"
#include "bench/bench_support.h"
#include "tests/support/file_fixtures.h"
#include <cstdio>
#include <string>
#include <vector>

namespace {

using benchsupport::pump;

// The toolkit started, and one shown top window holding the controls measured.
struct Bench {
    HWND top = nullptr;
    INT_PTR button = 0, text = 0, plain = 0, skin = 0, twin = 0;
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
        twin = CopySkin(skin);
        SetSkinAutoUpdate(twin, 0);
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
    bool onTwin = GetButtonExSkin(b.button) == b.twin;
    for (auto _ : state) {
        onTwin = !onTwin;
        SetButtonExSkin(b.button, onTwin ? b.twin : b.skin, L"", 1);
    }
}

void ButtonExSkinReapply(benchmark::State &state)
{
    Bench &b = bench();
    const INT_PTR held = GetButtonExSkin(b.button);
    for (auto _ : state)
        SetButtonExSkin(b.button, held, L"", 1);
}

// ---- Fifty buttons switching skins ------------------------------------------------------------

void writeFramedBmp(const std::wstring &path, int w, int h, int edge, uint32_t frame, uint32_t fill)
{
    const std::string bytes = filefixtures::bmpFile(w, h, edge, frame, fill);
    if (FILE *f = _wfopen(path.c_str(), L"wb")) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
}

// "switchskin\switchskin.skn" in the temporary folder: four states of a
// button, each with its own background, overlay, border and state image, and
// one border mask for all: seventeen images.
INT_PTR loadSwitchSkin()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring root = std::wstring(temp) + L"ostrel_switch_bench\\";
    const std::wstring folder = root + L"switchskin\\";
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    const wchar_t *states[4] = {L"normal", L"hot", L"pressed", L"disabled"};
    std::string document = "<Skin><Name id=\"switchskin\"/><Component id=\"buttonex\">";
    for (int s = 0; s < 4; ++s) {
        const std::wstring n = std::to_wstring(s);
        const uint32_t tint = 0x202020u * uint32_t(s + 1);
        writeFramedBmp(folder + L"back" + n + L".bmp", 32, 24, 0, 0, 0x4060A0 + tint);
        writeFramedBmp(folder + L"over" + n + L".bmp", 8, 8, 0, 0, 0xC0C0C0 - tint);
        writeFramedBmp(folder + L"border" + n + L".bmp", 12, 12, 3, 0x203040 + tint, 0xFFFFFF);
        writeFramedBmp(folder + L"glyph" + n + L".bmp", 16, 16, 4, 0x00FF00, 0x802020 + tint);
        const std::string state(states[s], states[s] + wcslen(states[s])), m = std::to_string(s);
        document +=
            "<State id=\"" + state + "\">" + "<Property id=\"background image\">back" + m + ".bmp</Property>" +
            "<Property id=\"background position\">stretch: true;</Property>" + "<Property id=\"overlay image\">over" +
            m + ".bmp</Property>" + "<Property id=\"overlay position\">right: 4; top: 4;</Property>" +
            "<Property id=\"border image\">border" + m + ".bmp; top: 3; left: 3; bottom: 3; right: 3;</Property>" +
            "<Property id=\"border mask\">mask.bmp; top: 3; left: 3; bottom: 3; right: 3;</Property>" +
            "<Property id=\"image\">glyph" + m + ".bmp</Property>" +
            "<Property id=\"image position\">x: 4; y: centre;</Property>" +
            "<Property id=\"text\">font: tahoma, 8, bold; colour: rgb(255,255,255);</Property>" +
            "<Property id=\"text position\">x: centre; y: centre;</Property></State>";
    }
    writeFramedBmp(folder + L"mask.bmp", 12, 12, 2, 0x000000, 0xFFFFFF);
    document += "</Component></Skin>";
    if (FILE *f = _wfopen((folder + L"switchskin.skn").c_str(), L"wb")) {
        fwrite(document.data(), 1, document.size(), f);
        fclose(f);
    }
    SetSkinFolder(root.c_str());
    return LoadSkin(L"switchskin");
}

// Fifty buttons on one window, first with the built-in button skin.
struct SwitchBench {
    HWND top = nullptr;
    std::vector<INT_PTR> buttons;
    INT_PTR fileSkin = 0, builtIn = 0;
    bool onFile = false;
    SwitchBench()
    {
        benchsupport::startToolkit();
        top = benchsupport::makeWindow(560, 300);
        for (int i = 0; i < 50; ++i)
            buttons.push_back(CreateButtonEx(top, Ostrel_Any, 10 + (i % 5) * 110, 10 + (i / 5) * 28, 100, 24, L"Switch",
                                             nullptr, nullptr, nullptr, nullptr, 0));
        builtIn = GetButtonExSkin(buttons[0]);
        fileSkin = loadSwitchSkin();
        pump();
    }
};

SwitchBench &switchBench()
{
    static SwitchBench *made = new SwitchBench;
    return *made;
}

// Each switch is timed by hand, and so is a refresh of the fifty buttons in
// the skin just given, outside the benchmark's timing: the counter
// refreshes_of_fifty is the switch over that refresh.
void ButtonExSkinSwitchBetweenTwoSkins(benchmark::State &state)
{
    SwitchBench &b = switchBench();
    if (b.fileSkin <= 0) {
        state.SkipWithError("the skin file did not load");
        return;
    }
    double switching = 0, refreshing = 0;
    for (auto _ : state) {
        b.onFile = !b.onFile;
        const INT_PTR skin = b.onFile ? b.fileSkin : b.builtIn;
        const double start = benchsupport::secondsNow();
        for (INT_PTR button : b.buttons)
            SetButtonExSkin(button, skin, L"", 0);
        switching += benchsupport::secondsNow() - start;
        state.PauseTiming();
        const double refreshStart = benchsupport::secondsNow();
        for (INT_PTR button : b.buttons)
            RefreshPanelEx(button, nullptr, 0);
        refreshing += benchsupport::secondsNow() - refreshStart;
        state.ResumeTiming();
    }
    pump();
    if (refreshing > 0)
        state.counters["refreshes_of_fifty"] = switching / refreshing;
    state.counters["refresh_of_fifty_ms"] = refreshing * 1000.0 / double(state.iterations());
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
BENCHMARK(ButtonExSkinReapply)->Name("ButtonExSkin/Reapply")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(ButtonExSkinSwitchBetweenTwoSkins)
    ->Name("ButtonExSkin/SwitchBetweenTwoSkins")
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->Repetitions(5);
BENCHMARK(TextControlPaintBaseline)->Name("TextControlPaint/Baseline")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(TextControlPaintLinks)->Name("TextControlPaint/Links")->Unit(benchmark::kMicrosecond)->Repetitions(5);

BENCHMARK_MAIN();
