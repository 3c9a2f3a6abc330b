// Refresh and the dirty state: rectangles rewritten in root-page coordinates
// and clipped through every enclosing container, the flags, refreshes made
// while a paint runs, isRectDirty, and render mode: areas collected outside
// the render thread are painted by a posted render paint, areas added while a
// paint runs are kept for the next one, and a paint the window system asks
// for paints what was collected.
#include <windows.h>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "panel_fixtures.h"
#include "render/threads/animation_thread.h"
#include "render/containers/dirty_region.h"

using namespace testsupport;
using namespace panelfixtures;

namespace {

const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

const uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;

// outer (0, 0, 250 x 180) > middle (20, 30, 120 x 90) > inner (100, 70, 50 x 40):
// the inner container sticks out of the middle one at the right and bottom.
struct Nesting {
    TopWindow top;
    Fill redFill{0xFFFF0000}, greenFill{0xFF00FF00}, blueFill{0xFF0000FF};
    INT_PTR outer, middle, inner;
    HWND outerPage, middlePage, innerPage;
    Nesting()
    {
        outer = CreatePanelEx(Ostrel_Any, top, 0, 0, 250, 180, nullptr);
        outerPage = AddPanelExPage(outer, redFill.value());
        middle = CreatePanelEx(Ostrel_Any, outerPage, 20, 30, 120, 90, nullptr);
        middlePage = AddPanelExPage(middle, greenFill.value());
        inner = CreatePanelEx(Ostrel_Any, middlePage, 100, 70, 50, 40, nullptr);
        innerPage = AddPanelExPage(inner, blueFill.value());
        pumpUntilIdle();
    }
    ~Nesting()
    {
        renderThreadId.store(0);
        FreePanelEx(outer);
    }
    PanelEx *root() const { return panelRecord(outer); }
    RECT dirtyBox() const
    {
        RECT box = {};
        if (root()->dirtyRegion)
            GetRgnBox(root()->dirtyRegion, &box);
        return box;
    }
    uint32_t pixel(int x, int y) const { return Screen(top).at(x, y); }
};

bool sameRect(const RECT &a, const RECT &b)
{
    return EqualRect(&a, &b) != 0;
}

std::string describe(const RECT &r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Pumps this thread's messages until the thread ends (it may send to our windows).
void joinPumping(std::thread &thread, std::atomic<bool> &done)
{
    while (!done.load()) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    thread.join();
}

}  // namespace

TEST(Refresh, RectanglesBecomeRootPageCoordinatesClippedThroughEveryContainer)
{
    Nesting n;
    struct Case {
        INT_PTR panel;
        RECT given;  // (0, 0, 0, 0): no rectangle
        RECT mapped, added;
        int result;
    } cases[] = {
        {n.inner, {0, 0, 10, 10}, {120, 100, 130, 110}, {120, 100, 130, 110}, 1},
        {n.inner, {15, 15, 40, 40}, {135, 115, 160, 140}, {135, 115, 140, 120}, 1},  // cut by the middle container
        {n.inner, {}, {}, {120, 100, 140, 120}, 1},                                  // the visible part of it
        {n.inner, {30, 30, 40, 40}, {150, 130, 160, 140}, {}, 1},                    // nothing of it visible
        {n.middle, {-30, -40, 10, 10}, {-10, -10, 30, 40}, {20, 30, 30, 40}, 1},
        {n.outer, {240, 170, 300, 300}, {240, 170, 300, 300}, {240, 170, 250, 180}, 1},
    };
    for (const Case &c : cases) {
        pumpUntilIdle();  // paints, and so resets, what earlier cases added
        RECT r = c.given;
        const bool whole = IsRectEmpty(&c.given) && c.given.left == 0;
        EXPECT_EQ(RefreshPanelEx(c.panel, whole ? nullptr : &r, REFRESH_ERASE), c.result);
        if (!whole) {
            EXPECT_TRUE(sameRect(r, c.mapped)) << describe(r);
        }
        EXPECT_TRUE(sameRect(n.dirtyBox(), c.added)) << describe(n.dirtyBox()) << " for " << describe(c.given);
    }
}

TEST(Refresh, FlagsAndContainersThatCannotBeRefreshed)
{
    Nesting n;
    pumpUntilIdle();
    RECT r = {0, 0, 5, 5};
    EXPECT_EQ(RefreshPanelEx(n.inner, &r, REFRESH_NOREDRAW), 1);
    RECT box = n.dirtyBox();
    EXPECT_TRUE(IsRectEmpty(&box)) << "no area is added";

    INT_PTR bare = CreatePanelEx(Ostrel_Any, n.top, 260, 0, 40, 40, nullptr);
    EXPECT_EQ(RefreshPanelEx(bare, nullptr, 0), 0) << "no page, not linked";
    EXPECT_EQ(RefreshPanelEx(reinterpret_cast<INT_PTR>(HWND(n.top)), nullptr, 0), 0) << "no container";
    FreePanelEx(bare);

    // Without REFRESH_ERASE the root page paints before the call returns.
    SetPanelExPageBackground(n.inner, 0, n.redFill.value(), nullptr, 0, 0, 0, 0, 0, 1);
    RECT small = {0, 0, 10, 10};
    RefreshPanelEx(n.inner, &small, 0);
    EXPECT_EQ(captureClient(n.top)[105 * 320 + 125], red);
    EXPECT_EQ(captureClient(n.top)[115 * 320 + 135], blue) << "only the area refreshed";
    // With it the paint waits for the next WM_PAINT.
    SetPanelExPageBackground(n.inner, 0, n.greenFill.value(), nullptr, 0, 0, 0, 0, 0, 1);
    small = {0, 0, 10, 10};  // the call before rewrote it in root-page coordinates
    RefreshPanelEx(n.inner, &small, REFRESH_ERASE);
    EXPECT_EQ(captureClient(n.top)[105 * 320 + 125], red);
    EXPECT_EQ(n.pixel(125, 105), green) << "after the pump";
}

namespace {

std::vector<int> refreshesDuringPaint;
INT_PTR refreshFromPaint = 0;

LRESULT CALLBACK refreshingCallback(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == WM_PAINT && refreshFromPaint)
        refreshesDuringPaint.push_back(RefreshPanelEx(refreshFromPaint, nullptr, 0));
    return 0;
}

}  // namespace

TEST(Refresh, ARefreshOfTheSameTreeWhileItPaintsAddsNothing)
{
    Nesting n;
    SetPanelExCallback(n.middle, refreshingCallback);
    refreshesDuringPaint.clear();
    refreshFromPaint = n.inner;
    RefreshPanelEx(n.middle, nullptr, 0);
    refreshFromPaint = 0;
    ASSERT_FALSE(refreshesDuringPaint.empty());
    for (int result : refreshesDuringPaint)
        EXPECT_EQ(result, 0);
    SetPanelExCallback(n.middle, nullptr);
}

// ---- Render mode --------------------------------------------------------------------------------

TEST(RefreshRenderMode, CollectedRectanglesDecideWhatIsDirty)
{
    Nesting n;
    n.root()->renderMode = true;
    renderThreadId.store(GetCurrentThreadId());  // collected as the render thread collects: nothing posted
    RECT r = {10, 10, 20, 20};
    EXPECT_EQ(RefreshPanelEx(n.outer, &r, 0), 1);
    EXPECT_TRUE(hasDirtyRects(n.root()));
    struct Case {
        RECT probe;
        int dirty;
    } cases[] = {
        {{20, 20, 30, 30}, 1}, {{15, 0, 16, 10}, 1}, {{21, 21, 30, 30}, 0}, {{0, 0, 9, 9}, 0}, {{0, 0, 100, 100}, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(isRectDirty(n.root(), &c.probe), c.dirty) << describe(c.probe);

    // A render paint takes them; an empty list means everything is dirty again.
    SendMessageW(GetPanelExWindow(n.outer, -1), WM_RENDERPANELEX, 0, 0);
    EXPECT_FALSE(hasDirtyRects(n.root()));
    RECT distant = {200, 150, 210, 160};
    EXPECT_EQ(isRectDirty(n.root(), &distant), 1);
}

TEST(RefreshRenderMode, AnAreaCollectedOutsideTheRenderThreadIsPaintedWithoutAnAnimation)
{
    Nesting n;
    n.root()->renderMode = true;
    renderThreadId.store(0);  // no render thread at all
    MessageRecorder recorder;
    recorder.onlyMessages({WM_RENDERPANELEX});
    recorder.watch(GetPanelExWindow(n.outer, -1));

    SetPanelExPageBackground(n.inner, 0, n.redFill.value(), nullptr, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(RefreshPanelEx(n.inner, nullptr, 0), 1);
    RECT again = {0, 0, 5, 5};
    EXPECT_EQ(RefreshPanelEx(n.inner, &again, 0), 1);
    EXPECT_EQ(captureClient(n.top)[105 * 320 + 125], blue) << "render mode only collects";
    EXPECT_TRUE(hasDirtyRects(n.root()));

    EXPECT_EQ(n.pixel(125, 105), red) << "painted by the posted render paint";
    EXPECT_FALSE(hasDirtyRects(n.root()));
    std::string why;
    EXPECT_TRUE(recorder.matchesSequence({{WM_RENDERPANELEX, 0, 0, 0}}, &why)) << "one, coalesced: " << why;
}

TEST(RefreshRenderMode, TheRenderThreadsPaintRunsOnTheUserInterfaceThread)
{
    Nesting n;
    n.root()->renderMode = true;
    SetPanelExPageBackground(n.middle, 0, n.blueFill.value(), nullptr, 0, 0, 0, 0, 0, 1);
    std::atomic<bool> done{false};
    bool collectedWithoutPost = false;
    std::thread renderThread([&] {
        renderThreadId.store(GetCurrentThreadId());
        RefreshPanelEx(n.middle, nullptr, 0);
        collectedWithoutPost = hasDirtyRects(n.root()) && !n.root()->renderPaintPosted.load();
        if (PanelEx *root = findRenderRoot(n.middlePage))
            SendMessageW(root->window, WM_RENDERPANELEX, 0, 0);
        done = true;
    });
    joinPumping(renderThread, done);
    EXPECT_TRUE(collectedWithoutPost);
    EXPECT_EQ(findRenderRoot(n.middlePage), n.root());
    EXPECT_EQ(findRenderRoot(n.top), nullptr) << "not a container or page";
    EXPECT_EQ(captureClient(n.top)[50 * 320 + 40], blue);
    EXPECT_FALSE(hasDirtyRects(n.root()));
}

namespace {

// Work a render call leaves for the render paint: paints the middle container blue.
struct LeftWork {
    Nesting *nesting = nullptr;
    int runs = 0;
    DWORD thread = 0;
    bool beforeTakeOver = false;
} leftWork;

void paintMiddleBlue(HWND window)
{
    LeftWork &w = leftWork;
    ++w.runs;
    w.thread = GetCurrentThreadId();
    w.beforeTakeOver = w.nesting->root()->painting == PanelExPainting::None && window == w.nesting->middlePage;
    SetPanelExPageBackground(w.nesting->middle, 0, w.nesting->blueFill.value(), nullptr, 0, 0, 0, 0, 0, 1);
    RefreshPanelEx(w.nesting->middle, nullptr, 0);
}

}  // namespace

// A render call leaves work (a control's layout) to the user-interface
// thread: the paint the render thread sends for it runs the work once, first,
// and paints what the work refreshed, with no paint posted besides.
TEST(RefreshRenderMode, WorkLeftByARenderCallRunsFirstInThePaintItAsksFor)
{
    Nesting n;
    n.root()->renderMode = true;
    leftWork = LeftWork{&n};
    MessageRecorder recorder;
    recorder.onlyMessages({WM_RENDERPANELEX});
    recorder.watch(GetPanelExWindow(n.outer, -1));
    std::atomic<bool> done{false};
    bool queued = false, refused = true, sent = false;
    std::thread renderThread([&] {
        renderThreadId.store(GetCurrentThreadId());
        queued = queueWorkBeforeRenderPaint(n.middlePage, paintMiddleBlue) &&
                 queueWorkBeforeRenderPaint(n.middlePage, paintMiddleBlue);
        refused = !queueWorkBeforeRenderPaint(n.top, paintMiddleBlue);
        std::vector<HWND> roots;
        takeRootsRefreshedOnRenderThread(roots);
        // No area was collected: the work alone asks for the paint.
        if (roots.size() == 1 && renderRootHasDirtyAreas(roots[0])) {
            sent = true;
            SendMessageW(roots[0], WM_RENDERPANELEX, 0, 0);
        }
        done = true;
    });
    joinPumping(renderThread, done);
    EXPECT_TRUE(queued);
    EXPECT_TRUE(refused) << "not a container or page";
    ASSERT_TRUE(sent);
    EXPECT_EQ(leftWork.runs, 1) << "queued twice for one window: once";
    EXPECT_EQ(leftWork.thread, GetCurrentThreadId());
    EXPECT_TRUE(leftWork.beforeTakeOver);
    EXPECT_EQ(captureClient(n.top)[50 * 320 + 40], blue) << "painted by the same paint";
    EXPECT_FALSE(hasDirtyRects(n.root()));
    EXPECT_FALSE(hasRenderPaintWork(n.root()));
    pumpUntilIdle();
    std::string why;
    EXPECT_TRUE(recorder.matchesSequence({{WM_RENDERPANELEX, 0, 0, 0}}, &why)) << "none posted: " << why;
}

namespace {

std::atomic<int> refreshDuringRenderPaint{0};
INT_PTR refreshAnother = 0;

LRESULT CALLBACK refreshElsewhereCallback(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == WM_PAINT && refreshAnother) {
        INT_PTR panel = refreshAnother;
        refreshAnother = 0;
        std::thread other([panel] {
            RECT r = {0, 0, 4, 4};
            refreshDuringRenderPaint = RefreshPanelEx(panel, &r, 0);
        });
        other.join();
    }
    return 0;
}

}  // namespace

TEST(RefreshRenderMode, AnAreaAddedWhileAPaintRunsIsKeptForTheNextPaint)
{
    Nesting n;
    n.root()->renderMode = true;
    renderThreadId.store(GetCurrentThreadId());
    SetPanelExCallback(n.outer, refreshElsewhereCallback);
    RECT first = {0, 0, 10, 10};
    RefreshPanelEx(n.outer, &first, 0);
    refreshAnother = n.inner;
    SendMessageW(GetPanelExWindow(n.outer, -1), WM_RENDERPANELEX, 0, 0);
    EXPECT_EQ(refreshDuringRenderPaint.load(), 1);
    ASSERT_TRUE(hasDirtyRects(n.root())) << "the paint that ran took only what was there when it began";
    RECT added = {120, 100, 124, 104}, old = {0, 0, 9, 9};
    EXPECT_EQ(isRectDirty(n.root(), &added), 1);
    EXPECT_EQ(isRectDirty(n.root(), &old), 0);
    SetPanelExCallback(n.outer, nullptr);
    pumpUntilIdle();  // the render paint posted for the other thread's area
    EXPECT_FALSE(hasDirtyRects(n.root()));
}

TEST(RefreshRenderMode, APaintTheWindowSystemAsksForPaintsWhatWasCollectedAndEveryChildInItsClip)
{
    Nesting n;
    n.root()->renderMode = true;
    renderThreadId.store(GetCurrentThreadId());
    // Collected: a corner of the outer page, now green.
    SetPanelExPageBackground(n.outer, 0, n.greenFill.value(), nullptr, 0, 0, 0, 0, 0, 1);
    RECT corner = {200, 140, 210, 150};
    RefreshPanelEx(n.outer, &corner, 0);
    // The window system asks for the middle container's area, whose look changed unreported.
    SetPanelExPageBackground(n.middle, 0, n.blueFill.value(), nullptr, 0, 0, 0, 0, 0, 1);
    RECT middleArea = {20, 30, 60, 60};
    InvalidateRect(n.outerPage, &middleArea, FALSE);
    UpdateWindow(n.outerPage);
    std::vector<uint32_t> screen = captureClient(n.top);
    EXPECT_EQ(screen[145 * 320 + 205], green) << "the collected area";
    EXPECT_EQ(screen[40 * 320 + 30], blue) << "a nested container in the clip, though not collected";
    EXPECT_FALSE(hasDirtyRects(n.root()));
}

TEST(RefreshRenderMode, RefreshesFromAnotherThreadWhileThePagePaintsLoseNothing)
{
    Nesting n;
    n.root()->renderMode = true;
    SetPanelExPageBackground(n.inner, 0, n.greenFill.value(), nullptr, 0, 0, 0, 0, 0, 1);
    std::atomic<bool> done{false};
    std::atomic<int> added{0};
    std::thread renderThread([&] {
        renderThreadId.store(GetCurrentThreadId());
        for (int i = 0; i < 400; ++i) {
            RECT r = {i % 40, (i / 40) % 30, i % 40 + 10, (i / 40) % 30 + 10};
            added += RefreshPanelEx(n.inner, &r, 0);
        }
        done = true;
    });
    HWND root = GetPanelExWindow(n.outer, -1);
    while (!done.load()) {
        SendMessageW(root, WM_RENDERPANELEX, 0, 0);
        pumpUntilIdle(0, 5);
    }
    renderThread.join();
    SendMessageW(root, WM_RENDERPANELEX, 0, 0);
    EXPECT_GT(added.load(), 0);
    EXPECT_FALSE(hasDirtyRects(n.root()));
    EXPECT_EQ(n.pixel(125, 105), green) << "the last areas were painted";
}
