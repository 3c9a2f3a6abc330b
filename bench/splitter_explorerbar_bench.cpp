// SplitterEx and ExplorerBar, each group against its baseline in the same run:
//  - SplitterExMove: one step of a gripper drag (limit rule, one deferred
//    batch of gripper and both panes, one refresh of the splitter), against
//    one plain refresh of the same splitter.
//  - ExplorerBarTick: one animation tick of a bar whose four groups all move
//    (begin, four frames, the render call: one batch, one layout, one
//    refresh), driven on this thread as the threads would call it, against
//    one plain refresh of the same bar. The tick should cost about one
//    refresh and one layout, however many groups move.
#include <windows.h>
#include <benchmark/benchmark.h>
#include <vector>
#include "ostrel.h"
#include "bench/bench_support.h"
#include "controls/explorerbar.h"
#include "controls/splitterex.h"

namespace {

using benchsupport::pump;

struct Bench {
    HWND top = nullptr;
    INT_PTR splitter = 0, bar = 0;
    Bench()
    {
        benchsupport::startToolkit();
        top = benchsupport::makeWindow(700, 500);
        HWND first = CreateWindowExW(0, L"EDIT", L"first", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 10, 10, top,
                                     nullptr, nullptr, nullptr);
        HWND second = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, nullptr, nullptr,
                                      nullptr);
        splitter = CreateSplitterEx(top, Ostrel_Any, 0, 0, 400, 500, first, second, UISTYLE_OFFICE2007, 0);
        bar = CreateExplorerBar(top, Ostrel_Any, 420, 0, 260, 500, UISTYLE_OFFICE2007);
        for (int g = 0; g < 4; ++g) {
            AddExplorerBarGroup(bar, L"Group", 0);
            for (int i = 0; i < 3; ++i)
                AddExplorerBarItem(bar, -1, -1, L"Item");
        }
        pump();
    }
};

Bench &bench()
{
    static Bench *made = new Bench;
    return *made;
}

void SplitterExMoveBaseline(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state)
        RefreshPanelEx(b.splitter, nullptr, 0);
}

void SplitterExMoveStep(benchmark::State &state)
{
    Bench &b = bench();
    SplitterDragState drag = splitterDragState;
    SplitterEx *s = getSplitterEx(b.splitter);
    drag.gripperWindow = s->gripperWindow;
    drag.gripperPage = s->gripperPage;
    drag.firstPane = s->firstPane;
    drag.secondPane = s->secondPane;
    drag.gripperWidth = s->gripperWidth;
    drag.gripperHeight = s->gripperHeight;
    drag.firstPadding = s->firstPadding;
    drag.secondPadding = s->secondPadding;
    drag.grabOffset = 0;
    int x = 100;
    for (auto _ : state) {
        moveSplitterExGripper(drag, x, 0);
        x = x == 300 ? 100 : x + 1;
    }
}

void ExplorerBarTickBaseline(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state)
        RefreshPanelEx(b.bar, nullptr, 0);
}

void ExplorerBarTickFourGroups(benchmark::State &state)
{
    Bench &b = bench();
    ExplorerBar *bar = getExplorerBar(b.bar);
    const auto call = [&](ExplorerBarGroup *group, int phase) {
        return explorerBarGroupAnimationProc(1, phase, INT64(reinterpret_cast<INT_PTR>(group)),
                                             INT64(reinterpret_cast<INT_PTR>(bar)));
    };
    std::vector<ExplorerBarGroup *> groups;
    for (ExplorerBarGroup &group : bar->groups) {
        groups.push_back(&group);
        group.collapsed = 1;
        call(&group, ANIMATION_STARTED);
    }
    for (auto _ : state) {
        call(groups.front(), ANIMATION_GROUP_BEGIN);
        bool done = false;
        for (ExplorerBarGroup *group : groups)
            done = call(group, ANIMATION_FRAME) != 0 || done;
        call(groups.back(), ANIMATION_GROUP_END);
        call(groups.front(), ANIMATION_RENDER);
        if (done) {
            // Back the other way: the groups keep moving.
            for (ExplorerBarGroup *group : groups) {
                group->collapsed = group->collapsed ? 0 : 1;
                call(group, ANIMATION_STARTED);
            }
        }
    }
    pump();
}

} // namespace

BENCHMARK(SplitterExMoveBaseline)->Name("SplitterExMove/Baseline")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(SplitterExMoveStep)->Name("SplitterExMove/Step")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(ExplorerBarTickBaseline)->Name("ExplorerBarTick/Baseline")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(ExplorerBarTickFourGroups)
    ->Name("ExplorerBarTick/FourGroups")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5);

BENCHMARK_MAIN();
