// Drawing one owner-drawn menu item (200 x 24, with an image and a shortcut)
// as the menu loop asks for it after the first paint of a popup: into an
// item-sized bitmap, then one copy to the menu window. Against one BitBlt of
// the item's size measured in the same run. Cases: each look's normal and hot
// state per UI style, an item skipped over the captured image of a re-opened
// drop-down (the skip costs no drawing at all), and the item bitmap alone
// (made, copied and deleted), which the off-screen path adds to each look.
#include <windows.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <string>
#include <vector>
#include "menus/menu.h"
#include "menus/menu_tracking.h"
#include "core/toolkit.h"
#include "ostrel.h"
#include "bench/bench_support.h"

namespace {

using benchsupport::Surface;

const int itemWidth = 200, itemHeight = 24;

// A one-item menu of the style; the item's record for WM_DRAWITEM.
MenuItemRecord *itemOfStyle(int style)
{
    static bool started = [] {
        InitialiseToolkit();
        return true;
    }();
    (void)started;
    static HICON icon = benchsupport::makeIcon(0xFF3366CC);
    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, style);
    AddMenuItem(-1, L"Open the file$Ctrl+O", icon, nullptr, nullptr, 0);
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    GetMenuItemInfoW(menu, 0, TRUE, &info);
    return reinterpret_cast<MenuItemRecord *>(info.dwItemData);
}

void drawLoop(benchmark::State &state, MenuItemRecord *item, UINT itemState, MenuPaintState paintState)
{
    Surface window(itemWidth, itemHeight);
    DRAWITEMSTRUCT draw = {};
    draw.CtlType = ODT_MENU;
    draw.itemState = itemState;
    draw.hwndItem = reinterpret_cast<HWND>(item->menu);
    draw.hDC = window.dc;
    draw.rcItem = RECT{0, 0, itemWidth, itemHeight};
    draw.itemData = reinterpret_cast<ULONG_PTR>(item);
    for (auto _ : state) {
        menuSession().menuPaintState = paintState;
        onDrawItem(&draw);
        GdiFlush();
        SelectClipRgn(window.dc, nullptr);
    }
}

void MenuDrawBaseline(benchmark::State &state)
{
    Surface window(itemWidth, itemHeight), item(itemWidth, itemHeight);
    for (auto _ : state) {
        BitBlt(window.dc, 0, 0, itemWidth, itemHeight, item.dc, 0, 0, SRCCOPY);
        GdiFlush();
    }
}

// What the off-screen path adds to a look: an item-sized bitmap and its DC
// made, copied to the window and deleted.
void MenuDrawItemBitmap(benchmark::State &state)
{
    Surface window(itemWidth, itemHeight);
    for (auto _ : state) {
        HDC dc = CreateCompatibleDC(window.dc);
        HBITMAP bitmap = CreateCompatibleBitmap(window.dc, itemWidth, itemHeight);
        HGDIOBJ old = SelectObject(dc, bitmap);
        BitBlt(window.dc, 0, 0, itemWidth, itemHeight, dc, 0, 0, SRCCOPY);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
        GdiFlush();
    }
}

// A drop-down opened again with its captured image valid: an item that is
// not selected is not drawn during the first paint.
void MenuDrawCapturedSkip(benchmark::State &state)
{
    MenuItemRecord *item = itemOfStyle(UISTYLE_WHIDBEY);
    MenuRecord *record = item->menuRecord;
    Surface image(itemWidth, itemHeight);
    record->cachedDC = image.dc;
    record->cachedWidth = record->openWidth = itemWidth;
    record->cachedHeight = record->openHeight = itemHeight;
    drawLoop(state, item, 0, MenuPaintState::FirstPaint);
    record->cachedDC = nullptr;
}

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    struct Case {
        const char *name;
        int style;
        UINT state;
    };
    const Case cases[] = {
        {"WhidbeyNormal", UISTYLE_WHIDBEY, 0},
        {"WhidbeyHot", UISTYLE_WHIDBEY, ODS_SELECTED},
        {"Office2003Normal", UISTYLE_OFFICE2003, 0},
        {"Office2003Hot", UISTYLE_OFFICE2003, ODS_SELECTED},
        {"Office2007Normal", UISTYLE_OFFICE2007, 0},
        {"SystemNormal", 0, 0},
        {"SystemHot", 0, ODS_SELECTED},
    };
    std::vector<benchmark::internal::Benchmark *> runs;
    runs.push_back(benchmark::RegisterBenchmark("MenuDraw/Baseline", MenuDrawBaseline));
    for (const Case &c : cases)
        runs.push_back(
            benchmark::RegisterBenchmark((std::string("MenuDraw/") + c.name).c_str(), [c](benchmark::State &s) {
                drawLoop(s, itemOfStyle(c.style), c.state, MenuPaintState::LaterPaint);
            }));
    runs.push_back(benchmark::RegisterBenchmark("MenuDraw/CapturedSkip", MenuDrawCapturedSkip));
    runs.push_back(benchmark::RegisterBenchmark("MenuDraw/ItemBitmapOnly", MenuDrawItemBitmap));
    // Seven repetitions each, reported as median and minimum (scripts/bench.sh).
    for (benchmark::internal::Benchmark *b : runs) {
        b->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
        b->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
