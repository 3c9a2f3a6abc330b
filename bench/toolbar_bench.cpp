// Toolbars of an Office look (Office 2003 strip and button look, 16 x 16
// images with a short text, a separator every tenth button), wrapping on a
// full-HD-wide window, so that their area grows with the buttons.
//
//  - ToolbarRepaint: the toolkit toolbar of 200 buttons repainted
//    (RedrawWindow with RDW_UPDATENOW) against the same 200 buttons in a
//    plain toolbar without custom draw on the same window (Baseline). The
//    toolkit toolbar paints into its buffer through diverted rendering; its
//    custom draw copies the composed background behind its items from its
//    window buffer, and the first item of each paint asks the root container
//    for one composition of the painted area; the toolbar's own paint report
//    gives the second.
//  - ToolbarHot: the pointer moving between two neighbouring buttons (a
//    WM_MOUSEMOVE to the toolbar and its repaint) in a toolkit toolbar of 10
//    buttons (Baseline) and of 200.
//  - ToolbarSetup: making the toolkit toolbar of 200 buttons with
//    CreateToolbar and AddToolbarButton, against a plain toolbar given the
//    same images in three image lists and the same buttons one by one.
//  - ToolbarCustomDraw: the toolkit's share of a repaint, the item
//    notifications alone sent to the page onto a memory DC, for 10
//    (Baseline), 50 and 200 buttons.
//  - ToolbarInsert, ToolbarRemove: a button inserted (removed) at the front
//    of a toolkit toolbar of `manyButtons` buttons against one at its end
//    (Baseline): the images of every later button move in each of the three
//    lists and the later buttons are given their new image indices.
//  - ToolbarInsertGrowth, ToolbarUIStyleGrowth: an insert at the front, and
//    SetToolbarUIStyle (every generated disabled image made again), in a
//    toolbar of `fewButtons` (Baseline) and of `manyButtons` buttons: the
//    ratio is the growth with the number of buttons (linear: manyButtons /
//    fewButtons; the native toolbar lays out all its buttons at each insert).
//  - ToolbarUIStyle: SetToolbarUIStyle switching the toolbar of `fewButtons`
//    buttons between the two Office styles (Toolkit200), against a repaint
//    of that same toolbar (Baseline): a style switch is a repaint plus the
//    disabled images of the new style.
//  - ToolbarUIStyleSwitch: one SetToolbarUIStyle to the Office 2007 look in
//    a toolbar of 200 buttons made afresh for it, as a person meets it: the
//    first switch of the toolbar (First), a switch back to a look it had
//    already (Later), and a switch to a look it had, made after a button
//    was added since (AfterAnAdd: the images kept for each look are dropped
//    when the images change). Baseline: the repaint of the window a switch
//    asks for, alone. "repaint_ms" is that repaint right after the switch.
//
// Each repaint reports "compositions" (paints of the container's page per
// repaint, from the container's callback). The repaint also reports, as
// absolute figures, "blit_us" (one BitBlt of the toolbar's area onto the
// window, the floor of any repaint) and "setup_ms" (making the toolbar and
// adding its buttons).
//
// The Office button look follows the rebar that holds a toolbar. A rebar
// record in the toolkit's list, standing for that rebar, gives the toolbar's
// page the Office 2003 style, so that the toolbar keeps its place in its
// container's tree.
#include <windows.h>
#include <commctrl.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <vector>
#include "bench_support.h"
#include "rebars/rebar.h"
#include "toolbars/toolbar.h"
#include "ostrel.h"
#include "render/containers/panelex.h"
#include "render/tracking/window_tracking.h"

namespace {

const int windowWidth = 1900, windowHeight = 200;

using benchsupport::makeIcon;
using benchsupport::pump;
using benchsupport::Surface;

void startToolkit()
{
    benchsupport::startToolkit();
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
}

int compositions = 0;
LRESULT CALLBACK countingCallback(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT && wParam)
        ++compositions;
    return toolbarContainerCallback(window, message, wParam, lParam);
}

// A window with an Office toolbar of `buttons` buttons; the toolbar's client
// size.
struct ToolbarScene {
    HWND window = nullptr;
    INT_PTR id = 0;
    ToolbarRecord *record = nullptr;
    RECT client = {};
    HICON icon = nullptr;
    PanelEx *panel = nullptr;

    double setupMs = 0;

    explicit ToolbarScene(int buttons)
    {
        startToolkit();
        LARGE_INTEGER frequency, start, end;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        window = benchsupport::makeWindow(windowWidth, windowHeight);
        icon = makeIcon(0xFF3366CC);
        id = CreateToolbar(-1, window, 16, 16, UISTYLE_OFFICE2003 | TBSTYLE_LIST | TBSTYLE_WRAPABLE);
        record = findToolbar(id);
        for (int i = 0; i < buttons; ++i) {
            if (i % 10 == 9)
                AddToolbarButton(-1, L"", nullptr, nullptr, nullptr, BTNS_SEP);
            else
                AddToolbarButton(-1, L"Item", icon, nullptr, nullptr, BTNS_AUTOSIZE);
        }
        RebarRecord stand = {};
        stand.window = record->page;
        stand.uiStyle = UISTYLE_OFFICE2003;
        rebarList.append(stand);
        layoutToolbarControls(record);
        pump();
        GetClientRect(record->window, &client);
        QueryPerformanceCounter(&end);
        setupMs = double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart);
        panel = panelExOfWindow(record->container);
        if (panel)
            panel->callback = countingCallback;
        repaint();  // warm: fonts, GDI+, the strip cache
    }
    ~ToolbarScene()
    {
        for (auto it = rebarList.begin(); it != rebarList.end(); ++it)
            if (it->window == record->page) {
                rt::CursorKeeper<RebarRecord> keep(rebarList);
                rebarList.select(&*it);
                rebarList.deleteCurrent();
                break;
            }
        HWND container = record->container;
        FreeToolbar(id);
        FreePanelEx(reinterpret_cast<INT_PTR>(container));
        DestroyWindow(window);
        DestroyIcon(icon);
        pump();
    }
    void repaint()
    {
        RedrawWindow(record->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        GdiFlush();
    }
};

// The median of 21 BitBlts of the toolbar's area onto its window, in
// microseconds: what no repaint of that area can undercut.
double blitMicroseconds(const ToolbarScene &scene)
{
    Surface source(scene.client.right, scene.client.bottom);
    HDC target = GetDC(scene.window);
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> times;
    for (int i = 0; i < 21; ++i) {
        QueryPerformanceCounter(&start);
        BitBlt(target, 0, 0, scene.client.right, scene.client.bottom, source.dc, 0, 0, SRCCOPY);
        GdiFlush();
        QueryPerformanceCounter(&end);
        times.push_back(double(end.QuadPart - start.QuadPart) * 1e6 / double(frequency.QuadPart));
    }
    ReleaseDC(scene.window, target);
    std::nth_element(times.begin(), times.begin() + 10, times.end());
    return times[10];
}

// The same buttons in a plain toolbar on a window of the same size: its own
// three image lists, the same texts, a separator every tenth button, no
// custom draw. The setup is timed like the toolkit's.
struct PlainToolbarScene {
    HWND window = nullptr, toolbar = nullptr;
    HIMAGELIST lists[3] = {};
    HICON icon = nullptr;
    double setupMs = 0;

    explicit PlainToolbarScene(int buttons)
    {
        startToolkit();
        LARGE_INTEGER frequency, start, end;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        window = benchsupport::makeWindow(windowWidth, windowHeight);
        icon = makeIcon(0xFF3366CC);
        toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                                  WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_WRAPABLE |
                                      CCS_NODIVIDER | TBSTYLE_TOOLTIPS,
                                  0, 0, windowWidth, 30, window, nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        const UINT set[3] = {TB_SETIMAGELIST, TB_SETHOTIMAGELIST, TB_SETDISABLEDIMAGELIST};
        for (int i = 0; i < 3; ++i) {
            lists[i] = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 0);
            SendMessageW(toolbar, set[i], 0, reinterpret_cast<LPARAM>(lists[i]));
        }
        INT_PTR text = SendMessageW(toolbar, TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(L"Item\0"));
        for (int i = 0; i < buttons; ++i) {
            TBBUTTON button = {};
            button.idCommand = 100 + i;
            if (i % 10 == 9) {
                button.iBitmap = 6;
                button.fsStyle = BTNS_SEP;
            } else {
                for (HIMAGELIST list : lists)
                    ImageList_ReplaceIcon(list, -1, icon);
                button.iBitmap = ImageList_GetImageCount(lists[0]) - 1;
                button.fsState = TBSTATE_ENABLED;
                button.fsStyle = BTNS_AUTOSIZE;
                button.iString = text;
            }
            SendMessageW(toolbar, TB_INSERTBUTTONW, WPARAM(i), reinterpret_cast<LPARAM>(&button));
            SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
        }
        pump();
        QueryPerformanceCounter(&end);
        setupMs = double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart);
        repaint();
    }
    ~PlainToolbarScene()
    {
        DestroyWindow(window);
        for (HIMAGELIST list : lists)
            ImageList_Destroy(list);
        DestroyIcon(icon);
        pump();
    }
    void repaint()
    {
        RedrawWindow(toolbar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        GdiFlush();
    }
};

void plainRepaint(benchmark::State &state, int buttons)
{
    PlainToolbarScene scene(buttons);
    for (auto _ : state)
        scene.repaint();
    state.counters["buttons"] = buttons;
    state.counters["setup_ms"] = scene.setupMs;
}

void toolbarRepaint(benchmark::State &state, int buttons)
{
    ToolbarScene scene(buttons);
    compositions = 0;
    int64_t repaints = 0;
    for (auto _ : state) {
        scene.repaint();
        ++repaints;
    }
    state.counters["compositions"] = repaints ? double(compositions) / double(repaints) : 0;
    state.counters["buttons"] = buttons;
    state.counters["area_px"] = double(scene.client.right) * scene.client.bottom;
    state.counters["setup_ms"] = scene.setupMs;
    state.counters["blit_us"] = blitMicroseconds(scene);
}

// The pointer moves between the second and third button: the toolbar takes
// the move as from the mouse (hot item, hit test, tooltip relay) and repaints
// the two buttons.
void toolbarHot(benchmark::State &state, int buttons)
{
    ToolbarScene scene(buttons);
    RECT a = {}, b = {};
    SendMessageW(scene.record->window, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&a));
    SendMessageW(scene.record->window, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&b));
    const LPARAM points[2] = {MAKELPARAM((a.left + a.right) / 2, (a.top + a.bottom) / 2),
                              MAKELPARAM((b.left + b.right) / 2, (b.top + b.bottom) / 2)};
    compositions = 0;
    int64_t moves = 0;
    for (auto _ : state) {
        SendMessageW(scene.record->window, WM_MOUSEMOVE, 0, points[moves & 1]);
        UpdateWindow(scene.record->window);
        GdiFlush();
        ++moves;
    }
    state.counters["compositions"] = moves ? double(compositions) / double(moves) : 0;
    state.counters["buttons"] = buttons;
}

void toolbarSetup(benchmark::State &state, int buttons)
{
    double setup = 0;
    for (auto _ : state) {
        ToolbarScene scene(buttons);
        state.SetIterationTime(scene.setupMs / 1000.0);
        setup = scene.setupMs;
    }
    state.counters["setup_ms"] = setup;
}

void plainSetup(benchmark::State &state, int buttons)
{
    double setup = 0;
    for (auto _ : state) {
        PlainToolbarScene scene(buttons);
        state.SetIterationTime(scene.setupMs / 1000.0);
        setup = scene.setupMs;
    }
    state.counters["setup_ms"] = setup;
}

// The toolkit's share of a repaint: the item pre-paint notification of every
// button, sent to the page as the toolbar sends it, drawing onto a memory DC.
void toolbarCustomDrawOnly(benchmark::State &state, int buttons)
{
    ToolbarScene scene(buttons);
    Surface target(scene.client.right, scene.client.bottom);
    const int count = int(SendMessageW(scene.record->window, TB_BUTTONCOUNT, 0, 0));
    std::vector<NMTBCUSTOMDRAW> items(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        TBBUTTON button = {};
        SendMessageW(scene.record->window, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&button));
        NMTBCUSTOMDRAW &draw = items[size_t(i)];
        draw.nmcd.hdr = {scene.record->window, 0, UINT(NM_CUSTOMDRAW)};
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        draw.nmcd.hdc = target.dc;
        SendMessageW(scene.record->window, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&draw.nmcd.rc));
        draw.nmcd.dwItemSpec = DWORD_PTR(button.idCommand);
        draw.nmcd.lItemlParam = LPARAM(button.dwData);
        draw.nmcd.uItemState = button.fsState & TBSTATE_ENABLED ? 0 : CDIS_DISABLED;
    }
    for (auto _ : state) {
        for (NMTBCUSTOMDRAW &draw : items)
            SendMessageW(scene.record->page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&draw));
        GdiFlush();
    }
}

// ---- Inserts, removals and the UI style on long toolbars ----------------------------

const int fewButtons = 200, manyButtons = 2000;

// One toolbar of each length for the whole run: making the long one takes a
// while (the native toolbar lays out all its buttons at each insert).
ToolbarScene &longToolbar(int buttons)
{
    static ToolbarScene *few = nullptr, *many = nullptr;
    ToolbarScene *&scene = buttons == manyButtons ? many : few;
    if (!scene)
        scene = new ToolbarScene(buttons);
    return *scene;
}

int buttonCountOf(const ToolbarScene &scene)
{
    return int(SendMessageW(scene.record->window, TB_BUTTONCOUNT, 0, 0));
}

int insertAt(ToolbarScene &scene, int position)
{
    return InsertToolbarButton(scene.id, position, -1, L"Item", scene.icon, nullptr, nullptr, BTNS_AUTOSIZE);
}

// Inserts at the front (position 0) or the end (-1), timed; the button is
// removed again untimed.
void toolbarInsert(benchmark::State &state, int buttons, int position)
{
    ToolbarScene &scene = longToolbar(buttons);
    for (auto _ : state) {
        int command = insertAt(scene, position);
        state.PauseTiming();
        RemoveToolbarButton(scene.id, command, 0);
        pump();
        state.ResumeTiming();
    }
    state.counters["buttons"] = buttonCountOf(scene);
}

// Removes the first button or the last, timed, after an untimed insert there.
void toolbarRemove(benchmark::State &state, int buttons, bool front)
{
    ToolbarScene &scene = longToolbar(buttons);
    for (auto _ : state) {
        state.PauseTiming();
        int command = insertAt(scene, front ? 0 : -1);
        pump();
        state.ResumeTiming();
        RemoveToolbarButton(scene.id, command, 0);
    }
    state.counters["buttons"] = buttonCountOf(scene);
}

void toolbarUIStyle(benchmark::State &state, int buttons)
{
    ToolbarScene &scene = longToolbar(buttons);
    int64_t flips = 0;
    for (auto _ : state)
        SetToolbarUIStyle(scene.id, (flips++ & 1) ? UISTYLE_OFFICE2003 : UISTYLE_OFFICE2007);
    SetToolbarUIStyle(scene.id, UISTYLE_OFFICE2003);
    state.counters["buttons"] = buttonCountOf(scene);
    // The repaint a style switch asks for (the whole window, erased), alone.
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    RedrawWindow(scene.window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    GdiFlush();
    QueryPerformanceCounter(&end);
    state.counters["window_repaint_ms"] = double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// What comes before the timed switch of ToolbarUIStyleSwitch.
enum class SwitchCase { Repaint, First, Later, AfterAnAdd };

void toolbarUIStyleSwitch(benchmark::State &state, SwitchCase which)
{
    double repaint = 0;
    for (auto _ : state) {
        ToolbarScene scene(fewButtons);
        HWND root = GetAncestor(scene.record->window, GA_ROOT);
        const auto repaintWindow = [&] {
            RedrawWindow(root, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            GdiFlush();
        };
        if (which == SwitchCase::Later || which == SwitchCase::AfterAnAdd) {
            SetToolbarUIStyle(scene.id, UISTYLE_OFFICE2007);
            SetToolbarUIStyle(scene.id, UISTYLE_OFFICE2003);
        }
        if (which == SwitchCase::AfterAnAdd)
            AddToolbarButton(-1, L"Item", scene.icon, nullptr, nullptr, BTNS_AUTOSIZE);
        pump();
        const double start = benchsupport::secondsNow();
        if (which == SwitchCase::Repaint)
            repaintWindow();
        else
            SetToolbarUIStyle(scene.id, UISTYLE_OFFICE2007);
        GdiFlush();
        state.SetIterationTime(benchsupport::secondsNow() - start);
        const double after = benchsupport::secondsNow();
        repaintWindow();
        repaint = (benchsupport::secondsNow() - after) * 1000.0;
    }
    state.counters["repaint_ms"] = repaint;
}

void longToolbarRepaint(benchmark::State &state, int buttons)
{
    ToolbarScene &scene = longToolbar(buttons);
    for (auto _ : state)
        scene.repaint();
    state.counters["buttons"] = buttonCountOf(scene);
}

}  // namespace

#define TOOLBAR_CASE(group, function, name, ...)                                                                       \
    BENCHMARK_CAPTURE(function, name, __VA_ARGS__)->Name(group "/" name)->Unit(benchmark::kMillisecond)->Repetitions(5);
#define SLOW_CASE(group, function, name, ...)                                                                          \
    BENCHMARK_CAPTURE(function, name, __VA_ARGS__)                                                                     \
        ->Name(group "/" name)                                                                                         \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(3)                                                                                                \
        ->Repetitions(3);

TOOLBAR_CASE("ToolbarRepaint", plainRepaint, "Baseline", 200)
TOOLBAR_CASE("ToolbarRepaint", toolbarRepaint, "Toolkit200", 200)
TOOLBAR_CASE("ToolbarHot", toolbarHot, "Baseline", 10)
TOOLBAR_CASE("ToolbarHot", toolbarHot, "Buttons200", 200)
BENCHMARK_CAPTURE(plainSetup, Baseline, 200)
    ->Name("ToolbarSetup/Baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(toolbarSetup, Toolkit200, 200)
    ->Name("ToolbarSetup/Toolkit200")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);
TOOLBAR_CASE("ToolbarCustomDraw", toolbarCustomDrawOnly, "Baseline", 10)
TOOLBAR_CASE("ToolbarCustomDraw", toolbarCustomDrawOnly, "Buttons50", 50)
TOOLBAR_CASE("ToolbarCustomDraw", toolbarCustomDrawOnly, "Buttons200", 200)
SLOW_CASE("ToolbarInsert", toolbarInsert, "Baseline", manyButtons, -1)
SLOW_CASE("ToolbarInsert", toolbarInsert, "AtFront", manyButtons, 0)
SLOW_CASE("ToolbarRemove", toolbarRemove, "Baseline", manyButtons, false)
SLOW_CASE("ToolbarRemove", toolbarRemove, "AtFront", manyButtons, true)
SLOW_CASE("ToolbarInsertGrowth", toolbarInsert, "Baseline", fewButtons, 0)
SLOW_CASE("ToolbarInsertGrowth", toolbarInsert, "Buttons2000", manyButtons, 0)
TOOLBAR_CASE("ToolbarUIStyle", longToolbarRepaint, "Baseline", fewButtons)
TOOLBAR_CASE("ToolbarUIStyle", toolbarUIStyle, "Toolkit200", fewButtons)
#define SWITCH_CASE(name, which)                                                                                       \
    BENCHMARK_CAPTURE(toolbarUIStyleSwitch, name, which)                                                               \
        ->Name("ToolbarUIStyleSwitch/" #name)                                                                          \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->UseManualTime()                                                                                              \
        ->Iterations(1)                                                                                                \
        ->Repetitions(3);
SWITCH_CASE(Baseline, SwitchCase::Repaint)
SWITCH_CASE(First, SwitchCase::First)
SWITCH_CASE(Later, SwitchCase::Later)
SWITCH_CASE(AfterAnAdd, SwitchCase::AfterAnAdd)
SLOW_CASE("ToolbarUIStyleGrowth", toolbarUIStyle, "Baseline", fewButtons)
SLOW_CASE("ToolbarUIStyleGrowth", toolbarUIStyle, "Buttons2000", manyButtons)

BENCHMARK_MAIN();
