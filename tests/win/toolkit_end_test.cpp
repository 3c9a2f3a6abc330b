// The toolkit end: stopping the animation thread, freeing the bars, removing
// hooks and subclasses, destroying the process's windows and releasing the
// libraries. FreeToolkit runs once per process, so it is the last test here.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <vector>
#include "testsupport.h"
#include "ostrel.h"
#include "barhost/bar_host.h"
#include "rebars/rebar.h"
#include "toolbars/toolbar.h"
#include "core/system_access.h"
#include "core/toolkit.h"
#include "graph/graph_support.h"
#include "render/threads/animation_thread.h"
#include "render/start/avrt.h"
#include "render/start/render_lifecycle.h"
#include "controls/control_lifecycle.h"

using namespace testsupport;

namespace {

struct StartedToolkit : ::testing::Environment {
    void SetUp() override { ASSERT_EQ(InitialiseToolkit(), 0); }
};
const auto *started = ::testing::AddGlobalTestEnvironment(new StartedToolkit);

// A stand-in for the animation thread: a message-only window whose WM_CLOSE
// ends the loop (after the first closesIgnored of them); the thread clears its
// window and ends with 1337, as the real one does.
struct FakeAnimationThread {
    HANDLE thread = nullptr;
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    long closesIgnored = 0;
    std::atomic<long> closes{0};

    static LRESULT CALLBACK windowProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        auto *self = reinterpret_cast<FakeAnimationThread *>(GetWindowLongPtrW(w, GWLP_USERDATA));
        if (m == WM_CLOSE && self) {
            if (++self->closes > self->closesIgnored)
                PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(w, m, wp, lp);
    }
    static DWORD WINAPI threadMain(void *p)
    {
        auto *self = static_cast<FakeAnimationThread *>(p);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = windowProc;
        wc.lpszClassName = L"FakeAnimationThread";
        RegisterClassW(&wc);
        HWND w = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        animationThreadWindow = w;
        SetEvent(self->ready);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        DestroyWindow(w);
        animationThreadWindow = nullptr;
        return THREAD_EXIT_CODE;
    }
    void start()
    {
        thread = CreateThread(nullptr, 0, threadMain, this, 0, nullptr);
        WaitForSingleObject(ready, 5000);
        animationThreadHandle = thread;
    }
    ~FakeAnimationThread()
    {
        if (thread) {
            WaitForSingleObject(thread, 5000);
            CloseHandle(thread);
        }
        animationThreadHandle = nullptr;
        animationThreadWindow = nullptr;
        CloseHandle(ready);
    }
};

DWORD exitCodeOf(HANDLE thread)
{
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    return code;
}

}  // namespace

namespace {
// A window of this thread that counts the WM_CLOSE messages posted to it.
int closesPosted = 0;
HWND closeCounter()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_CLOSE) {
            ++closesPosted;
            return 0;
        }
        return DefWindowProcW(w, m, wp, lp);
    };
    wc.lpszClassName = L"CloseCounter";
    RegisterClassW(&wc);
    closesPosted = 0;
    return CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}
}  // namespace

TEST(ToolkitEnd, NoAnimationThreadNothingToStop)
{
    animationThreadHandle = nullptr;
    animationThreadWindow = closeCounter();
    stopAnimationThread();
    pumpUntilIdle();
    EXPECT_EQ(closesPosted, 0);
    DestroyWindow(animationThreadWindow);
    animationThreadWindow = nullptr;
}

TEST(ToolkitEnd, AnEndedThreadIsReadOnce)
{
    HANDLE ended = CreateThread(
        nullptr, 0, [](void *) -> DWORD { return 1337; }, nullptr, 0, nullptr);
    WaitForSingleObject(ended, 5000);
    animationThreadHandle = ended;

    // One WM_CLOSE, then the exit code says the thread has ended: no second attempt.
    animationThreadWindow = closeCounter();
    stopAnimationThread();
    pumpUntilIdle();
    EXPECT_EQ(closesPosted, 1);
    DestroyWindow(animationThreadWindow);

    // Without a window nothing is posted and the exit code is still read: the
    // call returns rather than waiting on an ended thread (a wait would stall
    // the test until its time-out).
    animationThreadWindow = nullptr;
    closesPosted = 0;
    stopAnimationThread();
    EXPECT_EQ(closesPosted, 0);
    animationThreadHandle = nullptr;
    CloseHandle(ended);
}

TEST(ToolkitEnd, TheThreadStopsOnWmClose)
{
    FakeAnimationThread fake;
    fake.start();
    ASSERT_NE(animationThreadWindow, nullptr);
    stopAnimationThread();
    EXPECT_EQ(exitCodeOf(fake.thread), THREAD_EXIT_CODE);
    EXPECT_EQ(animationThreadWindow, nullptr);
    EXPECT_GE(fake.closes.load(), 1);
}

// A thread that ignores more WM_CLOSE messages than the 101 attempts the end
// once made is still waited for: the end releases next what it may be using.
TEST(ToolkitEnd, AThreadThatIsSlowToEndIsWaitedFor)
{
    FakeAnimationThread fake;
    fake.closesIgnored = 150;
    fake.start();
    stopAnimationThread();
    EXPECT_EQ(exitCodeOf(fake.thread), THREAD_EXIT_CODE);
    EXPECT_GT(fake.closes.load(), 150);
}

// ---- FreeToolkit --------------------------------------------------------------

namespace {

struct EndLog {
    std::vector<std::string> events;
    void add(const std::string &e) { events.push_back(e); }
    int indexOf(const std::string &e) const
    {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i] == e)
                return int(i);
        return -1;
    }
} endLog;

HWND topWindow = nullptr;

LRESULT CALLBACK topWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_SHOWWINDOW && !wp)
        endLog.add("top hidden");
    if (m == WM_DESTROY)
        endLog.add("top destroyed");
    return DefWindowProcW(w, m, wp, lp);
}

WNDPROC originalProcedure = nullptr;

LRESULT CALLBACK originalWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_DESTROY)
        endLog.add("subclassed destroyed by its own procedure");
    return DefWindowProcW(w, m, wp, lp);
}

LRESULT CALLBACK barHostStandInProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_DESTROY)
        endLog.add("destroyed through the stand-in");
    return DefWindowProcW(w, m, wp, lp);
}

WNDPROC rebarProcedure = nullptr;

LRESULT CALLBACK rebarWatchProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_DESTROY)
        endLog.add(IsWindowVisible(topWindow) ? "rebar freed while visible" : "rebar freed");
    return CallWindowProcW(rebarProcedure, w, m, wp, lp);
}

LRESULT CALLBACK passHookProc(int code, WPARAM wp, LPARAM lp)
{
    return CallNextHookEx(nullptr, code, wp, lp);
}

HWND makeWindow(const wchar_t *className, WNDPROC proc)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    return CreateWindowW(className, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                         nullptr);
}

}  // namespace

// FreeToolkit on a thread other than the one that started the toolkit is
// refused: the windows, the menus and the toolkit itself keep running.
TEST(ToolkitEnd, FreeToolkitOnAnotherThreadChangesNothing)
{
    HWND window = makeWindow(L"EndTestOtherThread", DefWindowProcW);
    ASSERT_NE(window, nullptr);
    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_OFFICE2003);
    ASSERT_NE(menu, nullptr);
    int answer = 0;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void *context) -> DWORD {
            *static_cast<int *>(context) = FreeToolkit();
            return 0;
        },
        &answer, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // Pumping: a FreeToolkit that went on would send to this thread's windows.
    ASSERT_TRUE(pumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }, 30000));
    CloseHandle(thread);
    EXPECT_EQ(answer, -1);
    EXPECT_TRUE(toolkitRunning());
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(menuList.empty());
    DestroyWindow(window);
    FreeMenu(reinterpret_cast<INT_PTR>(menu));
}

TEST(ToolkitEnd, FreeToolkitReleasesEverythingInOrder)
{
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES | ICC_COOL_CLASSES};
    InitCommonControlsEx(&icc);

    topWindow = makeWindow(L"EndTestTop", topWindowProc);
    ASSERT_NE(topWindow, nullptr);

    // A rebar with one band holding a button.
    HWND rebar = CreateWindowExW(0, REBARCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 30, topWindow, nullptr,
                                 nullptr, nullptr);
    HWND bandChild =
        CreateWindowW(L"BUTTON", L"b", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, topWindow, nullptr, nullptr, nullptr);
    REBARBANDINFOW band = {};
    band.cbSize = sizeof(band);
    band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE;
    band.hwndChild = bandChild;
    band.cyMinChild = 20;
    ASSERT_TRUE(SendMessageW(rebar, RB_INSERTBANDW, WPARAM(-1), reinterpret_cast<LPARAM>(&band)));
    rebarProcedure =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(rebar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(rebarWatchProc)));
    rebarList.append(RebarRecord{1, rebar, topWindow, UISTYLE_OFFICE2003});
    rebarBandList.append(RebarBandRecord{rebar, bandChild});

    // A menu with two items.
    HMENU menu = CreateStyledPopupMenu(3, UISTYLE_OFFICE2003);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(AddMenuItem(10002, L"One", blankImage, nullptr, nullptr, 0), 1);
    ASSERT_EQ(AddMenuItem(10003, L"Two", nullptr, nullptr, nullptr, 0), 1);

    // Windows subclassed by the bar code: one with its previous procedure, one
    // without, one already gone.
    HWND subclassed = makeWindow(L"EndTestSubclassed", originalWindowProc);
    originalProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(subclassed, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(barHostStandInProc)));
    ASSERT_EQ(originalProcedure, originalWindowProc);
    HWND noPrevious = makeWindow(L"EndTestNoPrevious", barHostStandInProc);
    HWND gone = makeWindow(L"EndTestGone", barHostStandInProc);
    DestroyWindow(gone);
    endLog.events.clear();
    subclassedWindowList.append(SubclassEntry{gone, barHostStandInProc, originalWindowProc});
    subclassedWindowList.append(SubclassEntry{subclassed, barHostStandInProc, originalProcedure});
    subclassedWindowList.append(SubclassEntry{noPrevious, barHostStandInProc, nullptr});

    // The long-lived hooks, and a window-watch hook as if a menu were tracked.
    DWORD thread = GetCurrentThreadId();
    windowCreationHook = SetWindowsHookExW(WH_CBT, passHookProc, nullptr, thread);
    windowWatchHook = SetWindowsHookExW(WH_CALLWNDPROC, passHookProc, nullptr, thread);
    menuKeyboardHook = SetWindowsHookExW(WH_KEYBOARD, passHookProc, nullptr, thread);
    shortcutHook = SetWindowsHookExW(WH_GETMESSAGE, passHookProc, nullptr, thread);
    ASSERT_TRUE(windowCreationHook && windowWatchHook && menuKeyboardHook && shortcutHook);
    const HHOOK hooks[] = {windowCreationHook, windowWatchHook, menuKeyboardHook, shortcutHook};

    // A toolbar with one button and its tooltip (made after the hooks, so that
    // it installs none of its own).
    ASSERT_EQ(CreateToolbar(-1, topWindow, 16, 16, 0) != 0, true);
    HWND toolbar = GetToolbarHandle(int(currentToolbarId));
    ASSERT_NE(toolbar, nullptr);
    HWND toolbarPage = GetParent(toolbar);
    int button = AddToolbarButton(-1, L"Button", blankImage, nullptr, nullptr, 0);
    ASSERT_NE(button, 0);
    ASSERT_EQ(SetToolbarButtonTooltip(reinterpret_cast<INT_PTR>(toolbar), button, L"Tip"), 1);

    FakeAnimationThread animation;
    animation.start();
    pumpUntilIdle();

    EXPECT_EQ(FreeToolkit(), 0);

    // The animation thread ended on WM_CLOSE.
    EXPECT_EQ(exitCodeOf(animation.thread), THREAD_EXIT_CODE);
    EXPECT_GE(animation.closes.load(), 1);

    // Windows hidden before the bars are freed, then destroyed.
    EXPECT_GE(endLog.indexOf("top hidden"), 0);
    EXPECT_GT(endLog.indexOf("rebar freed"), endLog.indexOf("top hidden"));
    EXPECT_EQ(endLog.indexOf("rebar freed while visible"), -1);
    EXPECT_GT(endLog.indexOf("top destroyed"), endLog.indexOf("rebar freed"));
    EXPECT_FALSE(IsWindow(topWindow));

    // Bars, menus and their records are gone.
    EXPECT_TRUE(rebarList.empty());
    EXPECT_TRUE(rebarBandList.empty());
    EXPECT_TRUE(toolbarList.empty());
    EXPECT_TRUE(toolbarButtonList.empty());
    EXPECT_TRUE(toolbarTooltipList.empty());
    EXPECT_TRUE(menuList.empty());
    EXPECT_TRUE(menuItemList.empty());
    EXPECT_FALSE(IsMenu(menu));
    EXPECT_FALSE(IsWindow(rebar));
    EXPECT_FALSE(IsWindow(toolbar));

    // Subclassed windows were destroyed with their own procedures; the entry
    // without a previous procedure kept the stand-in; the list is unchanged.
    EXPECT_GE(endLog.indexOf("subclassed destroyed by its own procedure"), 0);
    int standIn = 0;
    for (const auto &e : endLog.events)
        standIn += e == "destroyed through the stand-in";
    EXPECT_EQ(standIn, 1) << "only the window without a previous procedure";
    EXPECT_FALSE(IsWindow(subclassed));
    EXPECT_FALSE(IsWindow(noPrevious));
    EXPECT_EQ(subclassedWindowList.count(), 4u) << "the three above and the toolbar's page";
    EXPECT_FALSE(IsWindow(toolbarPage));

    // The hooks were removed (a second removal fails), and no handle still
    // reads as installed.
    for (HHOOK hook : hooks)
        EXPECT_FALSE(UnhookWindowsHookEx(hook));
    for (HHOOK hook : {windowCreationHook, windowWatchHook, menuKeyboardHook, shortcutHook})
        EXPECT_EQ(hook, nullptr);

    // The libraries are released and nothing points into them any more.
    EXPECT_EQ(uxThemeModule, nullptr);
    for (HTHEME theme : {scrollbarTheme, explorerBarTheme, rebarTheme, tabTheme, toolbarTheme, menuTheme, buttonTheme})
        EXPECT_EQ(theme, nullptr);
    EXPECT_EQ(openThemeDataProc, nullptr);
    EXPECT_EQ(drawThemeBackgroundProc, nullptr);
    EXPECT_EQ(visualStylesActive, 0);
    EXPECT_EQ(gdiPlusModule, nullptr);
    EXPECT_EQ(gdiPlusToken, 0u);
    EXPECT_EQ(gdiPlusImagingEntries.GdipCreateFromHDC, nullptr);
    EXPECT_EQ(gdiPlusVectorEntries.GdipSetPathGradientPresetBlend, nullptr);
    EXPECT_EQ(dwmApiModule, nullptr);
    EXPECT_EQ(dwmFlushProc, nullptr);
    EXPECT_EQ(compositionEnabled, FALSE);
    EXPECT_EQ(avrtModule, nullptr);
    EXPECT_EQ(avSetMmThreadCharacteristicsProc, nullptr);

    // The atoms are deleted and cleared. (Their names may live on: the atom
    // table is shared with the other processes of the session.)
    for (ATOM atom : {panelExAtom, panelExPageAtom, trackWinAtom, textControlAtom, buttonExAtom, splitterExAtom,
                      explorerBarAtom, graphAtom})
        EXPECT_EQ(atom, 0);

    // The wheel redirect stays until the process ends: it can still be removed.
    EXPECT_TRUE(UnhookWindowsHookEx(wheelHook));
}
