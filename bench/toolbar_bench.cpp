// Repainting an Office toolbar (Office 2003 strip and button look, 16 x 16
// images with a short text, a separator every tenth button) of 10, 50 and
// 200 buttons; a wrapping toolbar on a full-HD-wide window, so that its area
// grows with the buttons (one row for 10 and 50 buttons, several for 200).
// Within each group the 10-button toolbar is the baseline, so the printed
// ratio of the 200-button case is t(200)/t(10).
//
//  - ToolbarRepaint/<n>: the toolbar repainted (RedrawWindow with
//    RDW_UPDATENOW). It paints into its buffer through diverted rendering;
//    its custom draw copies the composed background behind its items from
//    its window buffer, and the first item of each paint asks the root
//    container for one composition of the toolbar's area; the toolbar's own
//    paint report gives the second.
//  - ToolbarCustomDraw/<n>: the toolkit's share of a repaint, the item
//    notifications alone sent to the page onto a memory DC.
//
// Each repaint reports "compositions" (paints of the container's page per
// repaint, from the container's callback): the item-background refresh
// comes once per paint cycle, not once per item. It also reports, as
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
#include "render/panelex.h"
#include "render/window_tracking.h"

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

} // namespace

// The 10-button toolbar is each group's baseline.
#define TOOLBAR_CASE(group, function, n, name)                                                          \
    BENCHMARK_CAPTURE(function, n, n)->Name(group "/" name)->Unit(benchmark::kMillisecond)->Repetitions(5);

TOOLBAR_CASE("ToolbarRepaint", toolbarRepaint, 10, "Baseline")
TOOLBAR_CASE("ToolbarRepaint", toolbarRepaint, 50, "Buttons50")
TOOLBAR_CASE("ToolbarRepaint", toolbarRepaint, 200, "Buttons200")
TOOLBAR_CASE("ToolbarCustomDraw", toolbarCustomDrawOnly, 10, "Baseline")
TOOLBAR_CASE("ToolbarCustomDraw", toolbarCustomDrawOnly, 50, "Buttons50")
TOOLBAR_CASE("ToolbarCustomDraw", toolbarCustomDrawOnly, 200, "Buttons200")

BENCHMARK_MAIN();
