// Menu-bar drop-downs. DropDown: a title's drop-down opened by its toolbar
// notification, shown, painted once and closed at the menu loop's first idle
// moment; Baseline opens it again with the captured image of the last open
// valid, FirstOpen with the image made stale before each open (the items are
// measured and drawn afresh and captured). OverflowCopy: the overflow copy of
// a drop-down taller than the work area built and freed; Baseline for a
// 100-item menu, Items1000 for a 1,000-item one. The copy holds the leading
// items that fit (the same few in both), so the difference is the measuring
// of the full menu, which is linear: the goal is at most 12 times the
// baseline. FreeMenu: a popup menu of 10,000 items freed, against a plain
// menu of 10,000 owner-drawn items destroyed (Baseline); FreeMenuGrowth:
// the toolkit menu of 1,000 items (Baseline) against 10,000 (linear: 10).
// Each menu is made untimed before its free. PopupImages: a styled popup of
// ten items made and freed, without images (Baseline) and with a 16 x 16
// 32-bit bitmap (Bitmaps) or an icon (Icons) on each item, which takes it for
// its normal and hot image and makes its disabled image from it.
#include <windows.h>
#include <commctrl.h>
#include <benchmark/benchmark.h>
#include "menus/menu.h"
#include "menus/menu_bar.h"
#include "menus/menu_tracking.h"
#include "core/toolkit.h"
#include "ostrel.h"

namespace {

void start()
{
    static bool started = [] {
        InitialiseToolkit();
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES};
        InitCommonControlsEx(&icc);
        return true;
    }();
    (void)started;
}

WNDPROC toolbarProcedure = nullptr;

// The menu loop tells the menu's owner (the bar's toolbar) when it goes idle:
// the popup is shown and painted by then.
LRESULT CALLBACK endAtIdle(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ENTERIDLE && wParam == MSGF_MENU)
        EndMenu();
    return CallWindowProcW(toolbarProcedure, window, message, wParam, lParam);
}

struct BenchBar {
    HWND owner = nullptr;
    HWND toolbar = nullptr;
    HMENU menu = nullptr;
    int command = 0;
    BenchBar()
    {
        start();
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"MenuBenchOwner";
        RegisterClassW(&wc);
        owner = CreateWindowExW(0, L"MenuBenchOwner", L"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 500, 400,
                                nullptr, nullptr, nullptr, nullptr);
        int id = int(CreateMenuBar(Ostrel_Any, owner, UISTYLE_OFFICE2003));
        toolbar = reinterpret_cast<HWND>(GetMenuHandle(id));
        AddMenuBarTitle(L"&File");
        menu = reinterpret_cast<HMENU>(currentMenuHandle);
        for (int i = 0; i < 20; ++i)
            AddMenuItem(-1, L"An item of the menu$Ctrl+Shift+F12", nullptr, nullptr, nullptr, 0);
        TBBUTTON button = {};
        SendMessageW(toolbar, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&button));
        command = button.idCommand;
        toolbarProcedure =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(toolbar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(endAtIdle)));
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    void open() const
    {
        NMTOOLBARW notification = {};
        notification.hdr.hwndFrom = toolbar;
        notification.hdr.code = TBN_DROPDOWN;
        notification.iItem = command;
        SendMessageW(GetParent(toolbar), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notification));
    }
};

BenchBar &benchBar()
{
    static BenchBar *bar = new BenchBar;
    return *bar;
}

void DropDownBaseline(benchmark::State &state)
{
    BenchBar &bar = benchBar();
    bar.open();  // the image of the open menu is captured
    for (auto _ : state)
        bar.open();
}

void DropDownFirstOpen(benchmark::State &state)
{
    BenchBar &bar = benchBar();
    for (auto _ : state) {
        {
            MenuLockHolder lock;
            if (MenuRecord *record = findMenuRecordOfHandle(bar.menu))
                invalidateMenuCache(record);
        }
        bar.open();
    }
}

// A popup menu of n items (a separator after every ninth) to copy from.
MenuRecord *longMenu(int n)
{
    start();
    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_OFFICE2003);
    for (int i = 0; i < n; ++i) {
        if (i % 10 == 9) {
            AddMenuSeparator();
            continue;
        }
        wchar_t text[48];
        swprintf(text, 48, L"Item &%d of the long menu", i);
        AddMenuItem(-1, text, nullptr, nullptr, nullptr, 0);
    }
    MenuLockHolder lock;
    return findMenuRecordOfHandle(menu);
}

void copyLoop(benchmark::State &state, int n)
{
    MenuRecord *source = longMenu(n);
    const RECT button = {0, 0, 60, 22};
    const RECT work = {0, 0, 1280, 600};
    for (auto _ : state) {
        MenuLockHolder lock;
        int height = 0;
        buildOverflowCopy(lock, source, button, work, 0, &height);
        freeOverflowCopy(lock, source);
        benchmark::DoNotOptimize(height);
    }
    FreeMenu(reinterpret_cast<INT_PTR>(source->handle));
}

void OverflowCopyBaseline(benchmark::State &state)
{
    copyLoop(state, 100);
}

void OverflowCopyItems1000(benchmark::State &state)
{
    copyLoop(state, 1000);
}

// A popup menu of n plain items of the toolkit, made untimed.
HMENU toolkitMenu(int n)
{
    start();
    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_OFFICE2003);
    for (int i = 0; i < n; ++i)
        AddMenuItem(-1, L"An item", nullptr, nullptr, nullptr, 0);
    return menu;
}

void freeToolkitMenu(benchmark::State &state, int n)
{
    for (auto _ : state) {
        state.PauseTiming();
        HMENU menu = toolkitMenu(n);
        state.ResumeTiming();
        FreeMenu(reinterpret_cast<INT_PTR>(menu));
    }
    state.counters["items"] = n;
}

void destroyPlainMenu(benchmark::State &state, int n)
{
    start();
    for (auto _ : state) {
        state.PauseTiming();
        HMENU menu = CreatePopupMenu();
        for (int i = 0; i < n; ++i)
            AppendMenuW(menu, MF_OWNERDRAW, UINT_PTR(1000 + i), reinterpret_cast<LPCWSTR>(intptr_t(i + 1)));
        state.ResumeTiming();
        DestroyMenu(menu);
    }
    state.counters["items"] = n;
}

// A 16 x 16 32-bit bitmap, and an icon of it, as a program's images are.
struct PopupImages {
    HBITMAP bitmap = nullptr;
    HICON icon = nullptr;
    PopupImages()
    {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = 16;
        bi.bmiHeader.biHeight = -16;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void *bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        auto *pixels = static_cast<uint32_t *>(bits);
        for (int i = 0; i < 256; ++i)
            pixels[i] = (i % 16 == 0 || i < 16) ? 0 : 0xFF2080C0;
        ICONINFO info = {TRUE, 0, 0, CreateBitmap(16, 16, 1, 1, nullptr), bitmap};
        icon = CreateIconIndirect(&info);
        DeleteObject(info.hbmMask);
    }
};

void makeAndFreePopup(benchmark::State &state, int kind)
{
    start();
    static PopupImages images;
    HANDLE image = kind == 0 ? nullptr : kind == 1 ? HANDLE(images.bitmap) : HANDLE(images.icon);
    for (auto _ : state) {
        HMENU menu = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_OFFICE2007);
        for (int i = 0; i < 10; ++i)
            AddMenuItem(-1, L"An item", image, nullptr, nullptr, 0);
        FreeMenu(reinterpret_cast<INT_PTR>(menu));
    }
    state.counters["items"] = 10;
}

}  // namespace

BENCHMARK_CAPTURE(makeAndFreePopup, Baseline, 0)->Name("PopupImages/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(makeAndFreePopup, Bitmaps, 1)->Name("PopupImages/Bitmaps")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(makeAndFreePopup, Icons, 2)->Name("PopupImages/Icons")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(destroyPlainMenu, Baseline, 10000)
    ->Name("FreeMenu/Baseline")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);
BENCHMARK_CAPTURE(freeToolkitMenu, Items10000, 10000)
    ->Name("FreeMenu/Items10000")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);
BENCHMARK_CAPTURE(freeToolkitMenu, Baseline, 1000)
    ->Name("FreeMenuGrowth/Baseline")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);
BENCHMARK_CAPTURE(freeToolkitMenu, Items10000, 10000)
    ->Name("FreeMenuGrowth/Items10000")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);
BENCHMARK(DropDownBaseline)->Name("DropDown/Baseline")->Unit(benchmark::kMicrosecond);
BENCHMARK(DropDownFirstOpen)->Name("DropDown/FirstOpen")->Unit(benchmark::kMicrosecond);
BENCHMARK(OverflowCopyBaseline)->Name("OverflowCopy/Baseline")->Unit(benchmark::kMicrosecond);
BENCHMARK(OverflowCopyItems1000)->Name("OverflowCopy/Items1000")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
