// SplitterEx and ExplorerBar, each group against its baseline in the same run:
//  - SplitterExMove: one step of a gripper drag, as the drag hook makes it
//    (gripper and both panes moved, the panes painted at their new size, the
//    splitter put on the screen), against one plain repaint of the two panes
//    (each invalidated and updated, as an application would ask for it).
//    ListAndGraph: the same step between the panes of a log viewer, a
//    container holding a report list view of 5,000 owner-data rows (double-
//    buffered, full-row select, grid lines) and a Graph of 100,000 points;
//    ListAndGraphBaseline: one plain repaint of those two panes.
//  - ExplorerBarTick: a bar whose four groups collapse and expand together
//    on the animation and render threads; each tick is timed from its
//    group-begin call on the animation thread to the end of the paint that
//    shows it on this thread. Counters: tick_p50_ms, tick_p95_ms and the
//    number of ticks timed, and render_paint_p50_ms, the median time of the
//    message in which this thread lays the bar out and paints a tick (the
//    rest of a tick is the threads' hand-offs). Against one plain refresh of
//    the bar at rest (the paint included, in render mode too).
//  - ExplorerBarAddGroup / ExplorerBarAddItem: the cost of adding one group
//    to a bar of 10 (baseline) to 80 groups, and one item to a group of 50
//    (baseline) to 400 items; equal ratios mean adding grows linearly.
#include <windows.h>
#include <commctrl.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>
#include "ostrel.h"
#include "bench/bench_support.h"
#include "controls/explorerbar.h"
#include "controls/splitterex.h"
#include "render/containers/panelex.h"

namespace {

using benchsupport::pump;

using benchsupport::secondsNow;

using benchsupport::percentile;

// Handles this thread's messages (the render thread sends the paints) until
// `done` says so or ten seconds have passed.
template <typename Done>
void pumpUntil(Done done)
{
    const double deadline = secondsNow() + 10;
    while (!done() && secondsNow() < deadline) {
        pump();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

struct Bench {
    HWND top = nullptr;
    INT_PTR splitter = 0, bar = 0;
    HWND first = nullptr, second = nullptr;
    Bench()
    {
        benchsupport::startToolkit();
        // The pointer away from the windows: what moves under it would hear of it.
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
        top = benchsupport::makeWindow(700, 500);
        // Panes whose own resizing is cheap (no text to wrap, no integral
        // height), so that the step measures the splitter's share.
        first = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL, 0, 0, 10, 10,
                                top, nullptr, nullptr, nullptr);
        std::wstring text;
        for (int line = 0; line < 12; ++line)
            text += L"Line " + std::to_wstring(line + 1) + L" of the first pane\r\n";
        SetWindowTextW(first, text.c_str());
        second = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | LBS_NOINTEGRALHEIGHT, 0, 0, 10, 10, top,
                                 nullptr, nullptr, nullptr);
        for (int item = 0; item < 30; ++item)
            SendMessageW(second, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"A list item"));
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

// ---- SplitterExMove ---------------------------------------------------------------------------

void SplitterExMoveBaseline(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        RedrawWindow(b.first, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        RedrawWindow(b.second, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

void SplitterExMoveStep(benchmark::State &state)
{
    Bench &b = bench();
    SplitterEx *s = getSplitterEx(b.splitter);
    // The drag state a press fills, with the pointer on the gripper's near edge.
    SplitterDragState &drag = splitterDragState;
    drag = layoutStateOf(s);
    drag.grabOffset = 0;
    drag.phase = SplitterDragPhase::Dragging;
    int x = 100, dx = 1;
    for (auto _ : state) {
        moveSplitterExGripper(drag, x, 0);
        if (x == 300 || (x == 100 && dx < 0))
            dx = -dx;
        x += dx;
    }
    drag.phase = SplitterDragPhase::Idle;
    // The splitter as the baseline finds it.
    moveSplitterExGripper(drag, 200, 0);
    drag = SplitterDragState{};
}

// ---- SplitterExMove between a list and a Graph ------------------------------------------------

// The list container's callback: the rows' texts, and the list sized with its page.
HWND ownerDataList = nullptr;
LRESULT CALLBACK listPanelCallback(HWND window, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR *>(lParam)->code == LVN_GETDISPINFOW) {
        benchsupport::answerLogRow(lParam);
    } else if (message == WM_SIZE && ownerDataList) {
        RECT r;
        GetClientRect(window, &r);
        SetWindowPos(ownerDataList, nullptr, 0, 0, r.right, r.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 0;
}

struct ListAndGraph {
    HWND top = nullptr;
    INT_PTR splitter = 0, panel = 0, graph = 0;
    HWND listPane = nullptr, graphPane = nullptr;
    ListAndGraph()
    {
        benchsupport::startToolkit();
        InitCommonControls();
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
        top = benchsupport::makeWindow(1000, 700);
        // Below the other benchmarks' window, so that neither covers the other.
        SetWindowPos(top, nullptr, 0, 520, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        panel = CreatePanelEx(Ostrel_Any, top, 0, 0, 600, 700, listPanelCallback);
        listPane = GetPanelExWindow(panel, -1);
        HWND page = AddPanelExPage(panel, -1);
        ownerDataList = benchsupport::makeLogList(page, 0, 0, 600, 700);
        graph = CreateGraph(top, Ostrel_Any, 0, 0, 400, 700, nullptr);
        graphPane = GetGraphWindow(graph);
        std::vector<double> points(200000);
        for (int i = 0; i < 100000; ++i) {
            points[size_t(2 * i)] = i;
            points[size_t(2 * i + 1)] = std::sin(i / 500.0) * 50 + (i % 13);
        }
        AddGraphSeries(graph, points.data(), 100000, 0xFF1060C0, 1, 0, L"signal", 0, 0, 0, 1, 0, 0);
        // A Graph shows no range until it is given one; without this the
        // step would paint the frame and legend but none of the points.
        SetGraphRanges(graph, 0, 100000, -60, 70, 1);
        splitter = CreateSplitterEx(top, Ostrel_Any, 0, 0, 1000, 700, listPane, graphPane, 1, 0);
        pump();
    }
};

ListAndGraph &listAndGraph()
{
    static ListAndGraph *made = new ListAndGraph;
    return *made;
}

void SplitterExMoveListAndGraphBaseline(benchmark::State &state)
{
    ListAndGraph &b = listAndGraph();
    for (auto _ : state) {
        RedrawWindow(b.listPane, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        RedrawWindow(b.graphPane, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        pump();
    }
}

void SplitterExMoveListAndGraph(benchmark::State &state)
{
    ListAndGraph &b = listAndGraph();
    SplitterEx *s = getSplitterEx(b.splitter);
    SplitterDragState &drag = splitterDragState;
    drag = layoutStateOf(s);
    drag.grabOffset = 0;
    drag.phase = SplitterDragPhase::Dragging;
    // Steps of 8 pixels, as a hand drags, to and fro between 400 and 700.
    int x = 500, dx = 8;
    for (auto _ : state) {
        moveSplitterExGripper(drag, x, 0);
        pump();
        if (x >= 700 || x <= 400)
            dx = -dx;
        x += dx;
    }
    drag.phase = SplitterDragPhase::Idle;
    moveSplitterExGripper(drag, 600, 0);
    drag = SplitterDragState{};
    pump();
}

// ---- ExplorerBarTick --------------------------------------------------------------------------

// Tick times: a tick begins at its group-begin call (animation thread), is
// complete at its group-end call, is taken by the next render call (render
// thread) and shown by the paint that render call sends (this thread).
struct TickClock {
    std::mutex lock;
    double begun = 0;
    std::vector<double> complete, rendered, durations;
    std::vector<double> inRenderPaint;  // the user-interface thread's share: layout and paint
    std::atomic<int> finished{0};
    WNDPROC barProc = nullptr;
} ticks;

INT_PTR CALLBACK timedGroupProc(INT64 id, int phase, INT64 group, INT64 bar)
{
    if (phase == ANIMATION_GROUP_BEGIN) {
        std::lock_guard<std::mutex> hold(ticks.lock);
        ticks.begun = secondsNow();
    }
    const INT_PTR result = explorerBarGroupAnimationProc(id, phase, group, bar);
    if (phase == ANIMATION_GROUP_END) {
        std::lock_guard<std::mutex> hold(ticks.lock);
        ticks.complete.push_back(ticks.begun);
    } else if (phase == ANIMATION_RENDER) {
        std::lock_guard<std::mutex> hold(ticks.lock);
        ticks.rendered.insert(ticks.rendered.end(), ticks.complete.begin(), ticks.complete.end());
        ticks.complete.clear();
    } else if (phase == ANIMATION_FRAME && result) {
        ++ticks.finished;
    }
    return result;
}

LRESULT CALLBACK timedBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const double received = secondsNow();
    const LRESULT result = CallWindowProcW(ticks.barProc, window, message, wParam, lParam);
    if (message == WM_RENDERPANELEX) {
        const double now = secondsNow();
        std::lock_guard<std::mutex> hold(ticks.lock);
        if (!ticks.rendered.empty())
            ticks.inRenderPaint.push_back(now - received);
        for (double begun : ticks.rendered)
            ticks.durations.push_back(now - begun);
        ticks.rendered.clear();
    }
    return result;
}

// The bar's window procedure timed (timedBarWindowProc) while this lives,
// from an empty record of ticks.
struct TimedBar {
    HWND window;
    explicit TimedBar(const ExplorerBar *bar) : window(bar->window)
    {
        ticks.barProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(timedBarWindowProc)));
        std::lock_guard<std::mutex> hold(ticks.lock);
        ticks.complete.clear();
        ticks.rendered.clear();
        ticks.durations.clear();
        ticks.inRenderPaint.clear();
    }
    ~TimedBar() { SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ticks.barProc)); }
    TimedBar(const TimedBar &) = delete;
    TimedBar &operator=(const TimedBar &) = delete;
};

// Flips every group of the bar and waits until all their animations have
// ended and their last tick is painted, which a TimedBar sees: called twice,
// a collapse and an expand, it leaves the bar as it was.
void animateAllGroups(ExplorerBar *bar, std::vector<int> &ids)
{
    ticks.finished = 0;
    size_t g = 0;
    for (ExplorerBarGroup &group : bar->groups) {
        group.collapsed = group.collapsed ? 0 : 1;
        ids[g] = StartAnimation(group.panel, ids[g], 60, 0, timedGroupProc, INT64(reinterpret_cast<INT_PTR>(&group)),
                                INT64(reinterpret_cast<INT_PTR>(bar)));
        ++g;
    }
    pumpUntil([&] {
        std::lock_guard<std::mutex> hold(ticks.lock);
        return ticks.finished.load() == int(ids.size()) && ticks.complete.empty() && ticks.rendered.empty();
    });
}

void ExplorerBarTickBaseline(benchmark::State &state)
{
    Bench &b = bench();
    // Once the bar has animated it is in render mode for good, where a
    // refresh is painted by the WM_RENDERPANELEX it posts, as every tick is.
    // The bar animates once first, so that every run of the baseline, before
    // the ticks' first run or after it, measures the refresh in that mode.
    ExplorerBar *bar = getExplorerBar(b.bar);
    const PanelEx *root = panelExOfWindow(bar->window);
    if (root && !root->renderMode.load() && !bar->groups.empty()) {
        TimedBar timed(bar);
        std::vector<int> ids(bar->groups.count(), Ostrel_Any);
        animateAllGroups(bar, ids);
        animateAllGroups(bar, ids);
    }
    for (auto _ : state) {
        RefreshPanelEx(b.bar, nullptr, 0);
        pump();
    }
}

void ExplorerBarTickFourGroups(benchmark::State &state)
{
    Bench &b = bench();
    ExplorerBar *bar = getExplorerBar(b.bar);
    std::vector<int> ids(bar->groups.count(), Ostrel_Any);
    TimedBar timed(bar);
    // Collapse, then expand: the iterations come in pairs, so the bar ends at rest, expanded.
    const auto animate = [&] { animateAllGroups(bar, ids); };
    for (auto _ : state) {
        size_t before;
        {
            std::lock_guard<std::mutex> hold(ticks.lock);
            before = ticks.durations.size();
        }
        animate();
        std::lock_guard<std::mutex> hold(ticks.lock);
        double sum = 0;
        for (size_t i = before; i < ticks.durations.size(); ++i)
            sum += ticks.durations[i];
        const size_t n = ticks.durations.size() - before;
        state.SetIterationTime(n ? sum / double(n) : 0);
    }
    if (bar->groups.begin()->collapsed)
        animate();
    std::lock_guard<std::mutex> hold(ticks.lock);
    std::vector<double> ms;
    for (double d : ticks.durations)
        ms.push_back(d * 1000);
    state.counters["tick_p50_ms"] = percentile(ms, 0.5);
    state.counters["tick_p95_ms"] = percentile(ms, 0.95);
    state.counters["ticks"] = double(ms.size());
    std::vector<double> ui;
    for (double d : ticks.inRenderPaint)
        ui.push_back(d * 1000);
    state.counters["render_paint_p50_ms"] = percentile(ui, 0.5);
}

// ---- Growth of a bar ----------------------------------------------------------------------------

const int addsPerIteration = 4;

// Adds `addsPerIteration` groups to a bar of `groups` groups, or as many items
// to its last group holding `items` items; times the adds alone.
void timeAdds(benchmark::State &state, int groups, int items)
{
    Bench &b = bench();
    for (auto _ : state) {
        const INT_PTR bar = CreateExplorerBar(b.top, Ostrel_Any, 420, 0, 260, 500, UISTYLE_OFFICE2007);
        for (int g = 0; g < groups; ++g)
            AddExplorerBarGroup(bar, L"Group", 0);
        for (int i = 0; i < items; ++i)
            AddExplorerBarItem(bar, -1, -1, L"Item");
        pump();
        const double begin = secondsNow();
        for (int n = 0; n < addsPerIteration; ++n)
            if (items)
                AddExplorerBarItem(bar, -1, -1, L"Item");
            else
                AddExplorerBarGroup(bar, L"Group", 0);
        state.SetIterationTime((secondsNow() - begin) / addsPerIteration);
        FreeExplorerBar(bar);
        pump();
    }
}

}  // namespace

BENCHMARK(SplitterExMoveBaseline)->Name("SplitterExMove/Baseline")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(SplitterExMoveStep)->Name("SplitterExMove/Step")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(SplitterExMoveListAndGraphBaseline)
    ->Name("SplitterExMove/ListAndGraphBaseline")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK(SplitterExMoveListAndGraph)
    ->Name("SplitterExMove/ListAndGraph")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5);
BENCHMARK(ExplorerBarTickBaseline)->Name("ExplorerBarTick/Baseline")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(ExplorerBarTickFourGroups)
    ->Name("ExplorerBarTick/FourGroups")
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(5);

BENCHMARK_CAPTURE(timeAdds, groups10, 10, 0)
    ->Name("ExplorerBarAddGroup/Baseline")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(timeAdds, groups20, 20, 0)
    ->Name("ExplorerBarAddGroup/At20")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(timeAdds, groups40, 40, 0)
    ->Name("ExplorerBarAddGroup/At40")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(timeAdds, groups80, 80, 0)
    ->Name("ExplorerBarAddGroup/At80")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(timeAdds, items50, 1, 50)
    ->Name("ExplorerBarAddItem/Baseline")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(timeAdds, items100, 1, 100)
    ->Name("ExplorerBarAddItem/At100")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(timeAdds, items200, 1, 200)
    ->Name("ExplorerBarAddItem/At200")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(timeAdds, items400, 1, 400)
    ->Name("ExplorerBarAddItem/At400")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
