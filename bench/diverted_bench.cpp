// Diverted rendering of standard controls on PanelEx pages, each group against
// its baseline in the same run (21 repetitions, interleaved at random by
// scripts/bench.sh, medians reported; every scene is painted once before it
// is measured):
//  - DivertedRepaint: a full repaint (the window system invalidates the whole
//    window with its children) of 100 standard controls on a page, against
//    the same 100 controls on a plain window painting directly. Counters:
//    root paints per repaint, children the composition made repaint,
//    children that painted into their buffers and children composed, per
//    repaint.
//  - DivertedKeystroke: one key typed into a focused edit with SendInput,
//    until the glyph is in the composed buffer, on a page of 1,000 controls
//    against a page of 10. Counters: pixels put on the screen, root paints
//    and children composed, per keystroke.
//  - DivertedPaired: the repaint, the keystroke and the list's wheel notch
//    again, each baseline run and case run taken back to back, for the ratio
//    of each pair (counters: its median and quartiles, the sides' medians and
//    the ratio of their fastest runs), which a loaded machine disturbs far
//    less.
//  - DivertedBuild: making and showing N diverted controls until the page is
//    idle after its first paint, 1,000 against 100; PlainBuild the same on a
//    plain child window, for what the window system itself costs. Counters
//    (diverted): root paints, reported boxes, buffer paints and forced
//    repaints, per control built.
//  - DivertedPaired/TabStep: one Tab (SendInput, through IsDialogMessage)
//    from field to field of a record form, a DS_CONTROL dialog of 26 edits
//    and check boxes, until the first pixel of the two fields changes on the
//    screen, on a page against the same form on a plain window; each pair
//    taken back to back (counters as for the other pairs).
//  - DivertedPaired/EditWindow: the first complete window of 1,000 edits,
//    made hidden, its edits on a page (diverted) or on the window itself,
//    then shown, until it is painted and idle; each pair built back to back
//    (destroying untimed). Counters: the pair ratio and the sides' medians as
//    for the other pairs, and each side's median of the part from showing the
//    window to its completion; the GDI objects one edit holds on each side
//    (the object ledger: all kinds, and by kind on the page); the pixels of
//    the two complete windows that differ on the screen; and on the page, the
//    paints into buffers, forced repaints and reports per edit and the root
//    paints per window.
//  - ListWheel: one wheel notch (SendInput) over a report list view of 5,000
//    owner-data rows (double-buffered, full-row select, grid lines) until the
//    scrolled rows are on the screen, on a page against the same list on a
//    plain window. Counters (page): pixels put on the screen, root paints and
//    reported boxes per notch.
//  - ListSelect: one arrow key (SendInput) in a list box of 200 items, the
//    selection moving down and back up, until the list is idle, on a page
//    against the same list on a plain window. The list box draws the moved
//    selection on a DC it takes from the cache, outside any paint. Counters
//    (page): pixels put on the screen and reported boxes per key.
#include <windows.h>
#include <commctrl.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>
#include "ostrel.h"
#include "render/diverted/diverted_dc.h"
#include "bench/bench_support.h"
#include "gdi_ledger.h"
#include "testsupport.h"

namespace {

using benchsupport::pump;

const int pageWidth = 1500, pageHeight = 800;

void startToolkit()
{
    static bool started = false;
    if (!started) {
        InitCommonControls();
        InitialiseToolkit();
        StartDivertedRendering();
        started = true;
    }
}

// Marks a point in a debug trace (OSTREL_BENCH_TRACE set): a run under
// WINEDEBUG=+relay,+debugstr then shows which window-system and GDI calls one
// measured repaint or keystroke makes, between "ostrel-mark" lines.
void traceMark(const char *text)
{
    static const bool on = std::getenv("OSTREL_BENCH_TRACE") != nullptr;
    if (on)
        OutputDebugStringA(text);
}

// Pumps until no message is queued and no window of the thread awaits a paint.
void pumpUntilIdle(HWND window)
{
    for (int round = 0; round < 1000; ++round) {
        pump();
        if (!GetQueueStatus(QS_ALLINPUT) && !GetUpdateRect(window, nullptr, FALSE))
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
}

void registerBenchClass()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = L"DivertedBench";
        RegisterClassW(&wc);
        registered = true;
    }
}

HWND makeWindow(int width, int height)
{
    registerBenchClass();
    HWND window = CreateWindowExW(0, L"DivertedBench", L"bench", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    pump();
    return window;
}

// The i-th control of a mixed page in a grid of 150 x 40 cells.
HWND makeControl(HWND parent, int i)
{
    const int x = (i % 10) * 150 + 4, y = (i / 10 % 20) * 40 + 4, w = 142, h = 32;
    const DWORD child = WS_CHILD | WS_VISIBLE;
    HWND made = nullptr;
    switch (i % 10) {
    case 0:
        made = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"edit", child | ES_AUTOHSCROLL, x, y, w, 24, parent, nullptr,
                               nullptr, nullptr);
        break;
    case 1:
        made = CreateWindowExW(0, L"BUTTON", L"button", child | BS_PUSHBUTTON, x, y, w, h, parent, nullptr, nullptr,
                               nullptr);
        break;
    case 2:
        made = CreateWindowExW(0, L"STATIC", L"static text", child, x, y, w, 20, parent, nullptr, nullptr, nullptr);
        break;
    case 3:
        made = CreateWindowExW(0, L"BUTTON", L"check", child | BS_AUTOCHECKBOX, x, y, w, 20, parent, nullptr, nullptr,
                               nullptr);
        break;
    case 4:
        made = CreateWindowExW(0, L"LISTBOX", L"", child | WS_BORDER | LBS_NOINTEGRALHEIGHT, x, y, w, h, parent,
                               nullptr, nullptr, nullptr);
        SendMessageW(made, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"item"));
        break;
    case 5:
        made = CreateWindowExW(0, PROGRESS_CLASSW, L"", child, x, y, w, 20, parent, nullptr, nullptr, nullptr);
        SendMessageW(made, PBM_SETPOS, 40, 0);
        break;
    case 6:
        made = CreateWindowExW(0, TRACKBAR_CLASSW, L"", child, x, y, w, h, parent, nullptr, nullptr, nullptr);
        break;
    case 7:
        made = CreateWindowExW(0, L"COMBOBOX", L"", child | CBS_DROPDOWNLIST, x, y, w, 120, parent, nullptr, nullptr,
                               nullptr);
        SendMessageW(made, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"choice"));
        SendMessageW(made, CB_SETCURSEL, 0, 0);
        break;
    case 8:
        made = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"", child | LVS_LIST, x, y, w, h, parent, nullptr,
                               nullptr, nullptr);
        break;
    default:
        made =
            CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"", child, x, y, w, h, parent, nullptr, nullptr, nullptr);
        break;
    }
    return made;
}

// A window holding `count` controls, on a page (diverted) or directly.
struct Scene {
    HWND window = nullptr;
    INT_PTR panel = 0;
    HWND page = nullptr;
    std::vector<HWND> controls;
    Scene(int count, bool diverted)
    {
        startToolkit();
        window = makeWindow(pageWidth, pageHeight);
        HWND parent = window;
        if (diverted) {
            panel = CreatePanelEx(Ostrel_Any, window, 0, 0, pageWidth, pageHeight, nullptr);
            page = AddPanelExPage(panel, -1);
            parent = page;
        }
        for (int i = 0; i < count; ++i)
            controls.push_back(makeControl(parent, i));
        pumpUntilIdle(window);
    }
    ~Scene()
    {
        if (panel)
            FreePanelEx(panel);
        DestroyWindow(window);
        pump();
    }
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;
};

// Scenes are built once per process and shown only while a benchmark of
// theirs runs (random interleaving runs the repetitions of all benchmarks
// mixed; a window left on top would clip the others' paints).
Scene &scene(int count, bool diverted)
{
    static std::vector<std::pair<std::pair<int, bool>, Scene *>> made;
    Scene *found = nullptr;
    for (auto &entry : made)
        if (entry.first == std::make_pair(count, diverted))
            found = entry.second;
    if (!found) {
        found = new Scene(count, diverted);  // lives until the process ends
        made.push_back({{count, diverted}, found});
    }
    for (auto &entry : made)
        if (entry.second != found)
            ShowWindow(entry.second->window, SW_HIDE);
    ShowWindow(found->window, SW_SHOW);
    SetWindowPos(found->window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    pumpUntilIdle(found->window);
    return *found;
}

// ---- DivertedRepaint ------------------------------------------------------------------------------

void repaint(benchmark::State &state, bool diverted)
{
    Scene &shown = scene(100, diverted);
    auto once = [&] {
        RedrawWindow(shown.window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        pumpUntilIdle(shown.window);
        GdiFlush();
    };
    once();  // warm
    const long roots = renderCounters.rootPaints, forced = renderCounters.forcedRepaints,
               paints = renderCounters.divertedPaints, composed = renderCounters.composedChildren;
    for (auto _ : state) {
        traceMark("ostrel-mark repaint begin");
        once();
        traceMark("ostrel-mark repaint end");
    }
    const double n = double(state.iterations());
    if (diverted) {
        state.counters["root_paints_per_repaint"] = double(renderCounters.rootPaints - roots) / n;
        state.counters["forced_child_repaints"] = double(renderCounters.forcedRepaints - forced) / n;
        state.counters["buffer_paints"] = double(renderCounters.divertedPaints - paints) / n;
        state.counters["children_composed"] = double(renderCounters.composedChildren - composed) / n;
    }
}
void DivertedRepaintBaseline(benchmark::State &state)
{
    repaint(state, false);
}
void DivertedRepaint100Controls(benchmark::State &state)
{
    repaint(state, true);
}

// ---- DivertedKeystroke ----------------------------------------------------------------------------

void press(WORD key)
{
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = key;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
}

// Types a key and waits until the edit holds `length` characters and has
// painted them (the composed buffer then holds the glyph).
void typeAndWait(HWND edit, WORD key, int length)
{
    press(key);
    for (int round = 0; round < 5000; ++round) {
        pump();
        if (GetWindowTextLengthW(edit) == length && !GetUpdateRect(edit, nullptr, FALSE) && !GetQueueStatus(QS_ALLINPUT))
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
}

void keystroke(benchmark::State &state, int count)
{
    Scene &shown = scene(count, true);
    HWND edit = shown.controls[0];  // an edit (makeControl's first kind)
    SetForegroundWindow(shown.window);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 4, 4);
    pumpUntilIdle(shown.window);
    const int base = GetWindowTextLengthW(edit);
    typeAndWait(edit, 'A', base + 1);  // warm
    typeAndWait(edit, VK_BACK, base);
    const long long area = renderCounters.screenArea;
    const long roots = renderCounters.rootPaints, composed = renderCounters.composedChildren;
    long long untimedArea = 0;
    long untimedRoots = 0, untimedComposed = 0;
    for (auto _ : state) {
        traceMark("ostrel-mark key begin");
        typeAndWait(edit, 'A', base + 1);
        traceMark("ostrel-mark key end");
        state.PauseTiming();
        const long long before = renderCounters.screenArea;
        const long rootsBefore = renderCounters.rootPaints, composedBefore = renderCounters.composedChildren;
        typeAndWait(edit, VK_BACK, base);
        untimedArea += renderCounters.screenArea - before;
        untimedRoots += renderCounters.rootPaints - rootsBefore;
        untimedComposed += renderCounters.composedChildren - composedBefore;
        state.ResumeTiming();
    }
    state.counters["screen_pixels_per_key"] =
        double(renderCounters.screenArea - area - untimedArea) / double(state.iterations());
    state.counters["root_paints_per_key"] =
        double(renderCounters.rootPaints - roots - untimedRoots) / double(state.iterations());
    state.counters["children_composed_per_key"] =
        double(renderCounters.composedChildren - composed - untimedComposed) / double(state.iterations());
    state.counters["typed_ok"] = GetWindowTextLengthW(edit) == base ? 1 : 0;
}
void DivertedKeystrokeBaseline(benchmark::State &state)
{
    keystroke(state, 10);
}
void DivertedKeystroke1000Controls(benchmark::State &state)
{
    keystroke(state, 1000);
}

// ---- DivertedBuild --------------------------------------------------------------------------------

void build(benchmark::State &state, int count, bool diverted = true)
{
    startToolkit();
    HWND window = makeWindow(pageWidth, pageHeight);
    auto once = [&](bool timed) {
        INT_PTR panel = 0;
        HWND parent = window;
        if (diverted) {
            panel = CreatePanelEx(Ostrel_Any, window, 0, 0, pageWidth, pageHeight, nullptr);
            parent = AddPanelExPage(panel, -1);
        } else {
            // The same controls on a plain child window, for comparison.
            parent = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, pageWidth,
                                     pageHeight, window, nullptr, nullptr, nullptr);
        }
        for (int i = 0; i < count; ++i)
            makeControl(parent, i);
        UpdateWindow(window);
        pumpUntilIdle(window);
        if (timed)
            state.PauseTiming();
        if (panel)
            FreePanelEx(panel);
        else
            DestroyWindow(parent);
        pump();
        if (timed)
            state.ResumeTiming();
    };
    once(false);  // warm
    const long roots = renderCounters.rootPaints, reports = renderCounters.reports,
               paints = renderCounters.divertedPaints, forced = renderCounters.forcedRepaints;
    for (auto _ : state)
        once(true);
    if (diverted) {
        const double n = double(state.iterations()) * count;
        state.counters["root_paints_per_control"] = double(renderCounters.rootPaints - roots) / n;
        state.counters["reports_per_control"] = double(renderCounters.reports - reports) / n;
        state.counters["buffer_paints_per_control"] = double(renderCounters.divertedPaints - paints) / n;
        state.counters["forced_repaints_per_control"] = double(renderCounters.forcedRepaints - forced) / n;
    }
    DestroyWindow(window);
    pump();
}
void DivertedBuildBaseline(benchmark::State &state)
{
    build(state, 100);
}
void DivertedBuild1000(benchmark::State &state)
{
    build(state, 1000);
}
void PlainBuildBaseline(benchmark::State &state)
{
    build(state, 100, false);
}
void PlainBuild1000(benchmark::State &state)
{
    build(state, 1000, false);
}

// ---- ListWheel ------------------------------------------------------------------------------------

// The rows' texts, answered to the list's parent (a subclass of it).
LRESULT CALLBACK ownerDataParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR *>(lParam)->code == LVN_GETDISPINFOW) {
        benchsupport::answerLogRow(lParam);
        return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

struct ListScene {
    HWND window = nullptr;
    INT_PTR panel = 0;
    HWND list = nullptr;
    explicit ListScene(bool diverted)
    {
        startToolkit();
        window = makeWindow(620, 620);
        HWND parent = window;
        if (diverted) {
            panel = CreatePanelEx(Ostrel_Any, window, 0, 0, 620, 620, nullptr);
            parent = AddPanelExPage(panel, -1);
        }
        SetWindowSubclass(parent, ownerDataParentProc, 1, 0);
        list = benchsupport::makeLogList(parent, 10, 10, 600, 600);
        SendMessageW(list, LVM_ENSUREVISIBLE, 1000, FALSE);
        pumpUntilIdle(window);
    }
};

// The scene of a list benchmark for one side (made once, living until the
// process ends), shown with the other side's hidden, its list focused and the
// pointer over it, as a person reading it would have it.
template <class ListSceneKind>
ListSceneKind &shownListScene(bool diverted)
{
    static ListSceneKind *made[2] = {};
    ListSceneKind *&scene = made[diverted ? 1 : 0];
    if (!scene)
        scene = new ListSceneKind(diverted);
    if (ListSceneKind *other = made[diverted ? 0 : 1])
        ShowWindow(other->window, SW_HIDE);
    ShowWindow(scene->window, SW_SHOW);
    SetForegroundWindow(scene->window);
    SetFocus(scene->list);
    RECT r;
    GetWindowRect(scene->list, &r);
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    pumpUntilIdle(scene->window);
    return *scene;
}

ListScene &listScene(bool diverted)
{
    return shownListScene<ListScene>(diverted);
}

// Sends the input and handles messages until the list answers `query`
// otherwise than before it and has nothing left to paint or take.
void sendUntilListMoved(HWND list, UINT query, INPUT *input, UINT count)
{
    const LRESULT before = SendMessageW(list, query, 0, 0);
    SendInput(count, input, sizeof(INPUT));
    for (int round = 0; round < 5000; ++round) {
        pump();
        if (SendMessageW(list, query, 0, 0) != before && !GetUpdateRect(list, nullptr, FALSE) &&
            !GetQueueStatus(QS_ALLINPUT))
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    GdiFlush();
}

// One notch of the wheel, down or up, until the list shows its new rows.
void wheelNotch(const ListScene &scene, bool down)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_WHEEL;
    input.mi.mouseData = DWORD(down ? -WHEEL_DELTA : WHEEL_DELTA);
    sendUntilListMoved(scene.list, LVM_GETTOPINDEX, &input, 1);
}

void listWheel(benchmark::State &state, bool diverted)
{
    ListScene &scene = listScene(diverted);
    wheelNotch(scene, true);  // warm
    wheelNotch(scene, false);
    const long long area = renderCounters.screenArea;
    const long roots = renderCounters.rootPaints, reports = renderCounters.reports;
    bool down = true;
    for (auto _ : state) {
        traceMark("ostrel-mark wheel begin");
        wheelNotch(scene, down);
        traceMark("ostrel-mark wheel end");
        down = !down;
    }
    if (diverted) {
        const double n = double(state.iterations());
        state.counters["screen_pixels_per_notch"] = double(renderCounters.screenArea - area) / n;
        state.counters["root_paints_per_notch"] = double(renderCounters.rootPaints - roots) / n;
        state.counters["reports_per_notch"] = double(renderCounters.reports - reports) / n;
    }
}
void ListWheelBaseline(benchmark::State &state)
{
    listWheel(state, false);
}
void ListWheelOnPage(benchmark::State &state)
{
    listWheel(state, true);
}

// ---- ListSelect ------------------------------------------------------------------------------------

struct ListBoxScene {
    HWND window = nullptr;
    INT_PTR panel = 0;
    HWND list = nullptr;
    explicit ListBoxScene(bool diverted)
    {
        startToolkit();
        window = makeWindow(320, 620);
        HWND parent = window;
        if (diverted) {
            panel = CreatePanelEx(Ostrel_Any, window, 0, 0, 320, 620, nullptr);
            parent = AddPanelExPage(panel, -1);
        }
        list = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | LBS_NOTIFY, 10, 10,
                               300, 600, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
        for (int i = 0; i < 200; ++i) {
            wchar_t text[32];
            wsprintfW(text, L"item %d", i);
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        }
        SendMessageW(list, LB_SETCURSEL, 10, 0);
        pumpUntilIdle(window);
    }
};

ListBoxScene &listBoxScene(bool diverted)
{
    return shownListScene<ListBoxScene>(diverted);
}

// One arrow key, until the list has moved its selection and is idle.
void arrowKey(const ListBoxScene &scene, bool down)
{
    INPUT input[2] = {};
    for (INPUT &i : input) {
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = WORD(down ? VK_DOWN : VK_UP);
    }
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    sendUntilListMoved(scene.list, LB_GETCURSEL, input, 2);
}

void listSelect(benchmark::State &state, bool diverted)
{
    ListBoxScene &scene = listBoxScene(diverted);
    arrowKey(scene, true);  // warm
    arrowKey(scene, false);
    const long long area = renderCounters.screenArea;
    const long reports = renderCounters.reports;
    bool down = true;
    for (auto _ : state) {
        arrowKey(scene, down);
        down = !down;
    }
    if (diverted) {
        const double n = double(state.iterations());
        state.counters["screen_pixels_per_key"] = double(renderCounters.screenArea - area) / n;
        state.counters["reports_per_key"] = double(renderCounters.reports - reports) / n;
    }
}
void ListSelectBaseline(benchmark::State &state)
{
    listSelect(state, false);
}
void ListSelectOnPage(benchmark::State &state)
{
    listSelect(state, true);
}

// ---- Paired runs ---------------------------------------------------------------------------------

// The medians of two groups can say little on a loaded machine: the load
// changes within seconds, and the two sides of a ratio are measured at
// different moments. Here each step measures the baseline's work and the
// case's work back to back (scenes switched between them, untimed), and the
// counters give the ratio of each pair: its median and quartiles, and the
// ratio of the two sides' fastest runs.
double milliseconds(const std::function<void()> &work)
{
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    work();
    QueryPerformanceCounter(&end);
    return double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

void reportPairs(benchmark::State &state, std::vector<double> base, std::vector<double> measured)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < base.size() && i < measured.size(); ++i)
        ratios.push_back(measured[i] / base[i]);
    if (ratios.empty())
        return;
    auto at = [](std::vector<double> v, double f) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(f * double(v.size() - 1) + 0.5))];
    };
    state.counters["pair_ratio_median"] = at(ratios, 0.5);
    state.counters["pair_ratio_q1"] = at(ratios, 0.25);
    state.counters["pair_ratio_q3"] = at(ratios, 0.75);
    state.counters["baseline_ms_median"] = at(base, 0.5);
    state.counters["case_ms_median"] = at(measured, 0.5);
    state.counters["minima_ratio"] = at(measured, 0) / at(base, 0);
}

void pairedRepaint(benchmark::State &state)
{
    auto repaintOf = [](bool diverted) {
        Scene &shown = scene(100, diverted);
        return milliseconds([&] {
            RedrawWindow(shown.window, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
            pumpUntilIdle(shown.window);
            GdiFlush();
        });
    };
    repaintOf(false);  // warm
    repaintOf(true);
    std::vector<double> plain, diverted;
    for (auto _ : state) {
        plain.push_back(repaintOf(false));
        diverted.push_back(repaintOf(true));
        state.SetIterationTime((plain.back() + diverted.back()) / 1000.0);
    }
    reportPairs(state, plain, diverted);
}

void pairedKeystroke(benchmark::State &state)
{
    auto keyOn = [](int count) {
        Scene &shown = scene(count, true);
        HWND edit = shown.controls[0];
        SetForegroundWindow(shown.window);
        SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, 4, 4);
        pumpUntilIdle(shown.window);
        const int base = GetWindowTextLengthW(edit);
        typeAndWait(edit, 'A', base + 1);  // warm after the switch
        typeAndWait(edit, VK_BACK, base);
        const double t = milliseconds([&] { typeAndWait(edit, 'A', base + 1); });
        typeAndWait(edit, VK_BACK, base);
        return t;
    };
    std::vector<double> few, many;
    for (auto _ : state) {
        few.push_back(keyOn(10));
        many.push_back(keyOn(1000));
        state.SetIterationTime((few.back() + many.back()) / 1000.0);
    }
    reportPairs(state, few, many);
}

void pairedListWheel(benchmark::State &state)
{
    bool down = true;
    auto notchOn = [&](bool diverted) {
        ListScene &scene = listScene(diverted);
        wheelNotch(scene, !down);  // warm after the switch
        return milliseconds([&] { wheelNotch(scene, down); });
    };
    std::vector<double> plain, diverted;
    for (auto _ : state) {
        plain.push_back(notchOn(false));
        diverted.push_back(notchOn(true));
        down = !down;
        state.SetIterationTime((plain.back() + diverted.back()) / 1000.0);
    }
    reportPairs(state, plain, diverted);
}

// ---- A Tab step in a record form -------------------------------------------------------------------

// A record form as programs make one: a DS_CONTROL child dialog of 26 fields
// (edits holding text, check boxes), on a page of a PanelEx or on a plain
// window, its keys passing through IsDialogMessage. A Tab step is the time
// from the key to the first pixel of the two fields that changes on the
// screen (the old field's caret and the new one's selected text).
struct EmptyDialogTemplate {
    DLGTEMPLATE head;
    WORD menu = 0, windowClass = 0, title = 0;
};

INT_PTR CALLBACK formProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

const int formFields = 26;

struct RecordForm {
    HWND window = nullptr, form = nullptr;
    INT_PTR panel = 0;
    std::vector<HWND> fields;
    explicit RecordForm(bool onPage)
    {
        static EmptyDialogTemplate blank = {{WS_CHILD | WS_VISIBLE | DS_CONTROL, 0, 0, 0, 0, 200, 200}};
        startToolkit();
        window = makeWindow(640, 480);
        HWND parent = window;
        if (onPage) {
            panel = CreatePanelEx(Ostrel_Any, window, 0, 0, 640, 480, nullptr);
            parent = AddPanelExPage(panel, -1);
        }
        form = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &blank.head, parent, formProc, 0);
        SetWindowPos(form, nullptr, 0, 0, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
        for (int i = 0; i < formFields; ++i) {
            const int x = (i % 2) * 310 + 10, y = (i / 2) * 34 + 10;
            HWND field = i % 4 == 3 ? CreateWindowExW(0, L"BUTTON", L"taxable",
                                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, x, y, 290,
                                                      24, form, nullptr, nullptr, nullptr)
                                    : CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"record field",
                                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, x, y, 290,
                                                      24, form, nullptr, nullptr, nullptr);
            fields.push_back(field);
        }
        pumpUntilIdle(window);
    }
    ~RecordForm()
    {
        if (panel)
            FreePanelEx(panel);
        DestroyWindow(window);
        pump();
    }
    RecordForm(const RecordForm &) = delete;
    RecordForm &operator=(const RecordForm &) = delete;
};

RecordForm &recordForm(bool onPage)
{
    static RecordForm *made[2] = {};
    RecordForm *&found = made[onPage ? 1 : 0];
    if (!found)
        found = new RecordForm(onPage);  // lives until the process ends
    if (RecordForm *other = made[onPage ? 0 : 1])
        ShowWindow(other->window, SW_HIDE);
    ShowWindow(found->window, SW_SHOW);
    SetWindowPos(found->window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(found->window);
    pumpUntilIdle(found->window);
    return *found;
}

// The screen under a rectangle of the window's client area.
std::vector<uint32_t> screenUnder(HWND window, RECT r)
{
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&r), 2);
    const int w = r.right - r.left, h = r.bottom - r.top;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP image = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, image);
    HDC screen = GetDC(nullptr);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
    std::vector<uint32_t> pixels(static_cast<uint32_t *>(bits), static_cast<uint32_t *>(bits) + size_t(w) * h);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(image);
    return pixels;
}

// One Tab from field `from` to the next: the milliseconds from the key to the
// first changed pixel; then waits until the form is idle (untimed).
double tabStep(RecordForm &shown, int from)
{
    HWND field = shown.fields[size_t(from)], next = shown.fields[size_t((from + 1) % formFields)];
    SetFocus(field);
    pumpUntilIdle(shown.window);
    RECT a, b, both;
    GetWindowRect(field, &a);
    GetWindowRect(next, &b);
    UnionRect(&both, &a, &b);
    MapWindowPoints(nullptr, shown.window, reinterpret_cast<POINT *>(&both), 2);
    const std::vector<uint32_t> before = screenUnder(shown.window, both);
    const double start = benchsupport::secondsNow();
    press(VK_TAB);
    double changed = 0;
    for (int round = 0; round < 20000 && !changed; ++round) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageW(shown.form, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        if (GetFocus() == next && screenUnder(shown.window, both) != before)
            changed = benchsupport::secondsNow();
    }
    pumpUntilIdle(shown.window);
    return changed ? (changed - start) * 1000 : 0;
}

void pairedTabStep(benchmark::State &state)
{
    int from = 0;
    for (bool onPage : {false, true})  // warm
        tabStep(recordForm(onPage), from);
    std::vector<double> plain, page;
    for (auto _ : state) {
        plain.push_back(tabStep(recordForm(false), from));
        page.push_back(tabStep(recordForm(true), from));
        from = (from + 1) % (formFields - 1);
        state.SetIterationTime((plain.back() + page.back()) / 1000.0);
    }
    reportPairs(state, plain, page);
}

// ---- The first complete window of 1,000 edits ------------------------------------------------------

const int editColumns = 20, editCount = 1000, editWindowWidth = editColumns * 100,
          editWindowHeight = (editCount / editColumns) * 24;

// A window of editCount edits, all in view, holding them on a page of a
// PanelEx (diverted) or itself (plain); destroyed with the object. The time
// its making took, and of that the part from showing it to its completion.
struct EditWindow {
    HWND window = nullptr;
    INT_PTR panel = 0;
    double madeMs = 0, shownMs = 0;
    explicit EditWindow(bool diverted)
    {
        const double start = benchsupport::secondsNow();
        window = CreateWindowExW(0, L"DivertedBench", L"edits", WS_POPUP | WS_CLIPCHILDREN, 0, 0, editWindowWidth,
                                 editWindowHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        HWND parent = window;
        if (diverted) {
            panel = CreatePanelEx(Ostrel_Any, window, 0, 0, editWindowWidth, editWindowHeight, nullptr);
            parent = AddPanelExPage(panel, -1);
        }
        for (int i = 0; i < editCount; ++i) {
            wchar_t text[16];
            wsprintfW(text, L"edit %d", i);
            CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", text, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL,
                            (i % editColumns) * 100, (i / editColumns) * 24, 98, 22, parent, nullptr, nullptr, nullptr);
        }
        const double built = benchsupport::secondsNow();
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        pumpUntilIdle(window);
        const double end = benchsupport::secondsNow();
        madeMs = (end - start) * 1000;
        shownMs = (end - built) * 1000;
    }
    ~EditWindow()
    {
        if (panel)
            FreePanelEx(panel);
        DestroyWindow(window);
        pump();
    }
    EditWindow(const EditWindow &) = delete;
    EditWindow &operator=(const EditWindow &) = delete;
};

void pairedEditWindow(benchmark::State &state)
{
    using testsupport::GdiCounts;
    using testsupport::GdiKind;
    using testsupport::GdiLedger;
    startToolkit();
    registerBenchClass();
    GdiLedger::install();
    // Warm (what the first window makes for good: classes, caches, the
    // toolkit's shared objects), then what each complete window holds and shows.
    for (bool diverted : {false, true})
        EditWindow warm(diverted);
    GdiCounts plainHeld, pageHeld;
    std::vector<uint32_t> plainScreen, pageScreen;
    for (bool diverted : {false, true}) {
        const GdiCounts before = GdiLedger::snapshot();
        EditWindow made(diverted);
        (diverted ? pageHeld : plainHeld) = GdiLedger::snapshot() - before;
        (diverted ? pageScreen : plainScreen) = testsupport::screenOfClient(made.window);
    }
    long differing = 0;
    for (size_t i = 0; i < plainScreen.size() && i < pageScreen.size(); ++i)
        differing += testsupport::rgbDistance(plainScreen[i], pageScreen[i]) > 2 ? 1 : 0;

    std::vector<double> plain, diverted, plainShown, divertedShown;
    const long paints = renderCounters.divertedPaints, forced = renderCounters.forcedRepaints,
               reports = renderCounters.reports, roots = renderCounters.rootPaints;
    for (auto _ : state) {
        for (bool onPage : {false, true}) {
            auto *made = new EditWindow(onPage);
            (onPage ? diverted : plain).push_back(made->madeMs);
            (onPage ? divertedShown : plainShown).push_back(made->shownMs);
            delete made;
        }
        state.SetIterationTime((plain.back() + diverted.back()) / 1000.0);
    }
    reportPairs(state, plain, diverted);
    const double n = editCount;
    state.counters["plain_shown_ms_median"] = benchsupport::percentile(plainShown, 0.5);
    state.counters["case_shown_ms_median"] = benchsupport::percentile(divertedShown, 0.5);
    const double edits = n * double(state.iterations());
    state.counters["page_buffer_paints_per_edit"] = double(renderCounters.divertedPaints - paints) / edits;
    state.counters["page_forced_repaints_per_edit"] = double(renderCounters.forcedRepaints - forced) / edits;
    state.counters["page_reports_per_edit"] = double(renderCounters.reports - reports) / edits;
    state.counters["page_root_paints"] = double(renderCounters.rootPaints - roots) / double(state.iterations());
    state.counters["plain_gdi_per_edit"] = double(plainHeld.total()) / n;
    state.counters["page_gdi_per_edit"] = double(pageHeld.total()) / n;
    state.counters["page_gdi_total"] = double(pageHeld.total());
    state.counters["page_dcs_per_edit"] = double(pageHeld[GdiKind::Dc]) / n;
    state.counters["page_bitmaps_per_edit"] = double(pageHeld[GdiKind::Bitmap]) / n;
    state.counters["page_regions_per_edit"] = double(pageHeld[GdiKind::Region]) / n;
    state.counters["page_brushes_per_edit"] = double(pageHeld[GdiKind::Brush]) / n;
    state.counters["pixels_differing_from_plain"] = double(differing);
}

// Repetitions: 21, or the number in an environment variable for a quicker
// look (OSTREL_BENCH_REPETITIONS; OSTREL_BENCH_BUILD_REPETITIONS for the
// build group, whose 1,000-control runs take a minute each under Wine).
int reps(const char *variable = "OSTREL_BENCH_REPETITIONS")
{
    const char *value = std::getenv(variable);
    return value && std::atoi(value) > 0 ? std::atoi(value) : 21;
}

}  // namespace

BENCHMARK(DivertedRepaintBaseline)
    ->Name("DivertedRepaint/Baseline")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(reps())
    ->Iterations(3);
BENCHMARK(DivertedRepaint100Controls)
    ->Name("DivertedRepaint/100Controls")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(reps())
    ->Iterations(3);
BENCHMARK(DivertedKeystrokeBaseline)
    ->Name("DivertedKeystroke/Baseline")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(reps())
    ->Iterations(5);
BENCHMARK(DivertedKeystroke1000Controls)
    ->Name("DivertedKeystroke/1000Controls")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(reps())
    ->Iterations(5);
// One run each, of as many pairs as the other groups have repetitions.
BENCHMARK(pairedRepaint)
    ->Name("DivertedPaired/Repaint")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(reps());
BENCHMARK(pairedKeystroke)
    ->Name("DivertedPaired/Keystroke")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(reps());
BENCHMARK(ListWheelBaseline)
    ->Name("ListWheel/Baseline")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(reps())
    ->Iterations(10);
BENCHMARK(ListWheelOnPage)->Name("ListWheel/OnPage")->Unit(benchmark::kMillisecond)->Repetitions(reps())->Iterations(10);
BENCHMARK(ListSelectBaseline)
    ->Name("ListSelect/Baseline")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(reps())
    ->Iterations(10);
BENCHMARK(ListSelectOnPage)
    ->Name("ListSelect/OnPage")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(reps())
    ->Iterations(10);
BENCHMARK(pairedListWheel)
    ->Name("DivertedPaired/ListWheel")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(reps());
BENCHMARK(pairedTabStep)
    ->Name("DivertedPaired/TabStep")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(reps());
BENCHMARK(pairedEditWindow)
    ->Name("DivertedPaired/EditWindow")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(reps("OSTREL_BENCH_BUILD_REPETITIONS"));
BENCHMARK(DivertedBuildBaseline)
    ->Name("DivertedBuild/Baseline")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(reps("OSTREL_BENCH_BUILD_REPETITIONS"))
    ->Iterations(1);
BENCHMARK(DivertedBuild1000)
    ->Name("DivertedBuild/1000")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(reps("OSTREL_BENCH_BUILD_REPETITIONS"))
    ->Iterations(1);
BENCHMARK(PlainBuildBaseline)
    ->Name("PlainBuild/Baseline")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(reps("OSTREL_BENCH_BUILD_REPETITIONS"))
    ->Iterations(1);
BENCHMARK(PlainBuild1000)
    ->Name("PlainBuild/1000")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(reps("OSTREL_BENCH_BUILD_REPETITIONS"))
    ->Iterations(1);

BENCHMARK_MAIN();
