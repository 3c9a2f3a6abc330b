// Diverted device contexts and the detours of the paint, DC, timer, scrolling
// and buffered-animation functions: what a diverted window is handed, what
// goes back to the window system, the stacks at their edges, the buffers'
// growth, timers per ID, scrolling of children, redraw suspension over a
// subtree and the size limits of tracked windows.
// OSTREL_ALSO_CLASSIC
#include <windows.h>
#include <uxtheme.h>
#include <gtest/gtest.h>
#include <utility>
#include <vector>
#include "diverted_fixtures.h"
#include "core/system_access.h"
#include "render/tracking/window_tracking.h"
#include "runtime/image.h"

using namespace testsupport;
using namespace divertedfixtures;

namespace {

// Runs during static initialisation, ahead of the test run, so the toolkit's environment is in
// place before the first test body. GoogleTest takes ownership of the object, which is why nothing
// here deletes it.
const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

const COLORREF red = RGB(200, 0, 0);

// The rectangle starts at 0, 0, so right and bottom double as width and height. The window has to
// exist, since r has no defined contents when GetClientRect fails.
RECT clientOf(HWND window)
{
    RECT r;
    GetClientRect(window, &r);
    return r;
}

// ---- Recorders standing in for the real functions ---------------------------------------------

struct RealCall {
    HWND window;
    HDC dc;
    int result;
};
std::vector<RealCall> releaseCalls;
HWND recordedWindow = nullptr;
// Must be copied from the trampoline before the recorder is swapped in; copied afterwards it would
// point at the recorder, which would then call itself without end.
int(WINAPI *realReleaseDC)(HWND, HDC) = nullptr;
// Takes the trampoline's place, so it sees what the detour passes on to the system and not what
// the test passed to ReleaseDC. The system's own result is stored too, which lets a test compare
// it with what the detour returned.
int WINAPI recordReleaseDC(HWND window, HDC dc)
{
    int result = realReleaseDC(window, dc);
    if (window == recordedWindow)  // a refresh may release the DCs of other windows meanwhile
        releaseCalls.push_back({window, dc, result});
    return result;
}

HDC endPaintDC = nullptr;
BOOL(WINAPI *realEndPaint)(HWND, const PAINTSTRUCT *) = nullptr;
// The DC is read from the PAINTSTRUCT as the detour hands it on, which may differ from the one the
// window procedure painted with; that difference is what the paint test checks.
BOOL WINAPI recordEndPaint(HWND window, const PAINTSTRUCT *paint)
{
    endPaintDC = paint->hdc;
    return realEndPaint(window, paint);
}

}  // namespace

// ---- Painting through the buffers -----------------------------------------------------------------

TEST(DivertedPaint, PaintsGoToTheClientBufferAndTheRealDCBackToTheSystem)
{
    OnePage page;
    HWND probe = PaintProbe::make(page.page, {20, 20, 100, 80}, red);
    pumpUntilIdle();
    TrackedWindow *t = trackedWindowOf(probe);
    ASSERT_TRUE(t && isDiverted(t));

    // The counters run on across tests, so the checks compare against values taken here and not
    // against absolute numbers.
    const long begins = apiHookCalls(HOOK_BEGIN_PAINT), diverted = renderCounters.divertedPaints;
    realEndPaint = trampolineEndPaint;
    {
        // The inner scope ends the swap before messages are pumped again, so endPaintDC can hold
        // only a value recorded during the RedrawWindow call below.
        TrampolineSwap<decltype(trampolineEndPaint)> swap(trampolineEndPaint, recordEndPaint);
        endPaintDC = nullptr;
        PaintProbe::lastDC = nullptr;
        // RDW_UPDATENOW delivers WM_PAINT before the call returns, so lastDC and endPaintDC are
        // both filled in by the end of this scope.
        RedrawWindow(probe, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    EXPECT_EQ(PaintProbe::lastDC, t->clientDC);
    EXPECT_EQ(GetObjectType(PaintProbe::lastDC), DWORD(OBJ_MEMDC));
    EXPECT_EQ(GetObjectType(endPaintDC), DWORD(OBJ_DC)) << "EndPaint hands the real DC to the system";
    EXPECT_GT(apiHookCalls(HOOK_BEGIN_PAINT), begins);
    EXPECT_GT(renderCounters.divertedPaints.load(), diverted);
    pumpUntilIdle();
    // The probe covers 20..100 by 20..80 of the page, so the point 60, 50 is its centre, well away
    // from any edge.
    EXPECT_TRUE(closeTo(page.composedAt(60, 50), rgbOf(red))) << std::hex << page.composedAt(60, 50);
    EXPECT_TRUE(closeTo(Screen(page.top).at(60, 50), rgbOf(red)));

    // Drawing on a diverted GetDC reaches the screen only once the DC is
    // given back and the container has composed it.
    HDC dc = GetDC(probe);
    ASSERT_EQ(dc, t->clientDC);
    RECT all = clientOf(probe);
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    std::vector<uint32_t> before = captureClient(page.top);
    int width = 0;
    // A second capture, made for the width needed to index the first. With the page's 320 pixels a
    // row, the point 60, 50 is element 50 * 320 + 60 = 16060.
    captureClient(page.top, &width);
    EXPECT_TRUE(closeTo(before[size_t(50) * width + 60], rgbOf(red))) << "nothing on the screen yet";
    // Taken after the drawing and just before the release, so the increase checked below belongs
    // to ReleaseDC and not to FillRect.
    const long reports = renderCounters.reports;
    EXPECT_EQ(ReleaseDC(probe, dc), 1);
    EXPECT_GT(renderCounters.reports.load(), reports);
    pumpUntilIdle();
    EXPECT_TRUE(closeTo(Screen(page.top).at(60, 50), 0)) << "composed and put on the screen";
}

// Runs each way of asking for a DC against a window without a frame and one with a border. A
// request for the window DC yields the window buffer where there is a frame and the client buffer
// where there is none; a plain client request yields the client buffer on both.
TEST(DivertedPaint, GetDCExAndGetWindowDCPickTheBufferByFlags)
{
    OnePage page;
    HWND plain = PaintProbe::make(page.page, {10, 10, 60, 40}, red);
    HWND framed = PaintProbe::make(page.page, {80, 10, 160, 60}, red, WS_BORDER);
    pumpUntilIdle();
    TrackedWindow *p = trackedWindowOf(plain), *f = trackedWindowOf(framed);
    ASSERT_TRUE(p && f);

    struct Case {
        HWND window;
        bool windowDC;  // GetWindowDC instead of GetDCEx
        DWORD flags;
        // Names the field and not a handle, so the expected DC is read from the tracked window at
        // the moment of the check.
        HDC TrackedWindow::*expected;
    } cases[] = {
        {plain, false, DCX_CACHE, &TrackedWindow::clientDC},   // a list box moves its selection through one
        {plain, false, DCX_WINDOW, &TrackedWindow::clientDC},  // no frame: the client buffer
        {plain, true, 0, &TrackedWindow::clientDC},           {framed, false, DCX_WINDOW, &TrackedWindow::windowDC},
        {framed, true, 0, &TrackedWindow::windowDC},          {framed, false, 0, &TrackedWindow::clientDC},
    };
    for (const Case &c : cases) {
        TrackedWindow *t = trackedWindowOf(c.window);
        HDC dc = c.windowDC ? GetWindowDC(c.window) : GetDCEx(c.window, nullptr, c.flags);
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(dc, t->*c.expected) << "flags " << c.flags;
        // One entry is outstanding between the request and the release, and none afterwards; a
        // case that left one behind would upset the count of the next.
        EXPECT_EQ(t->dcStackCount, 1);
        // Something new to report: a colour of its own per case.
        static int shade = 0;
        // Gives 40, 80, 120, 160, 0, 40 over the six cases. Consecutive colours differ, so each
        // fill changes the pixels that the same window's previous case left and the release has a
        // difference to report.
        shade = (shade + 40) % 200;
        HBRUSH brush = CreateSolidBrush(RGB(shade, 255 - shade, 90));
        RECT spot = {0, 0, 8, 8};
        FillRect(dc, &spot, brush);
        DeleteObject(brush);
        const long reports = renderCounters.reports;
        EXPECT_EQ(ReleaseDC(c.window, dc), 1);
        EXPECT_EQ(t->dcStackCount, 0);
        EXPECT_GT(renderCounters.reports.load(), reports) << "the release reports the drawn box";
    }
}

TEST(DivertedPaint, BuffersGrowKeepingTheirPixelsAndNeverShrink)
{
    OnePage page(400, 300);
    HWND probe = PaintProbe::make(page.page, {0, 0, 200, 100}, red);
    pumpUntilIdle();
    TrackedWindow *t = trackedWindowOf(probe);
    ASSERT_TRUE(t && t->clientImage);
    EXPECT_EQ(t->clientBufferWidth, 200);
    EXPECT_EQ(t->clientBufferHeight, 100);

    // One side shrinks and the other grows. Each buffer dimension keeps the larger of its old and
    // new value: width max(200, 150) = 200, height max(100, 120) = 120.
    SetWindowPos(probe, nullptr, 0, 0, 150, 120, SWP_NOMOVE | SWP_NOZORDER);
    pumpUntilIdle();
    EXPECT_EQ(t->clientBufferWidth, 200);
    EXPECT_EQ(t->clientBufferHeight, 120);
    int width = 0;
    std::vector<uint32_t> pixels = bitmapPixels(t->clientImage->bitmap, &width);
    // Masks off the top byte, which is no part of the colour, and steps by the bitmap's width
    // (200), not by the window's new width of 150.
    auto at = [&](int x, int y) { return pixels[size_t(y) * width + x] & 0xFFFFFF; };
    // The three points tell the sources of the pixels apart. 175, 50 lies right of the 150 pixel
    // window, so no repaint reaches it and its red must have been copied from the old buffer. 175,
    // 110 lies outside both the old and the new client area and shows the fill of the added strip.
    // 100, 110 is inside the new client area and was painted by the probe.
    EXPECT_TRUE(closeTo(at(175, 50), rgbOf(red))) << "old pixels stay at the top-left";
    EXPECT_TRUE(closeTo(at(175, 110), rgbOf(GetSysColor(COLOR_WINDOW)))) << "the new strip";
    EXPECT_TRUE(closeTo(at(100, 110), rgbOf(red))) << "repainted at the new size";

    // Left equals right and top equals bottom, a client area of 0 x 0. The buffer still gets one
    // pixel each way, so that a request for its DC succeeds instead of failing on an empty bitmap.
    HWND empty = PaintProbe::make(page.page, {250, 0, 250, 0}, red);
    TrackedWindow *e = trackedWindowOf(empty);
    ASSERT_TRUE(e);
    EXPECT_NE(getDivertedDC(e, nullptr, BufferMode::Client, DCTaker::Toolkit), nullptr);
    EXPECT_EQ(e->clientBufferWidth, 1);
    EXPECT_EQ(e->clientBufferHeight, 1);
}

namespace {

// Paints as a list view does: the box it was asked for white, then each of
// its rows through a DC of its own (GetDC), as the list measures and draws
// them. With endPaint clear it never ends its paint.
struct RowPainter {
    static constexpr const wchar_t *className = L"OstrelRowPainter";
    static constexpr int rows = 8, rowHeight = 10;
    // This flag and the colour are shared by all windows of the class and set from the test;
    // whoever clears endPaint must set it again, or later paints stay unfinished.
    static inline bool endPaint = true;
    static inline COLORREF rowColour = 0;
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            // The rows go by the client area and not by rcPaint, so they reach beyond the
            // invalidated box. With 8 rows of 10 they cover y 0 to 80.
            const RECT client = clientOf(window);
            HBRUSH brush = CreateSolidBrush(rowColour);
            for (int i = 0; i < rows; ++i) {
                // Taken while the paint's own DC is still open, so a row's release comes in the
                // middle of a paint; this nesting is what the test is after.
                HDC row = GetDC(window);
                const RECT r = {0, i * rowHeight, client.right, (i + 1) * rowHeight};
                FillRect(row, &r, brush);
                ReleaseDC(window, row);
            }
            DeleteObject(brush);
            // Skipping EndPaint does not bring WM_PAINT back at once, because BeginPaint has
            // already validated the update region.
            if (endPaint)
                EndPaint(window, &ps);
            return 0;
        }
        // Reports the background as erased, so the only pixels that change are those drawn in
        // WM_PAINT.
        if (message == WM_ERASEBKGND)
            return 1;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    static HWND make(HWND parent, RECT r)
    {
        // The static's initialiser registers the class on the first call alone; a second
        // registration of the same name would fail.
        static const bool registered = [] {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = className;
            return RegisterClassW(&wc) != 0;
        }();
        (void)registered;
        return makeChild(className, L"", 0, 0, r, parent);
    }
};

}  // namespace

// The rows a window draws through DCs inside its paint are composed once, with
// the paint, however far past the paint's own box they reach; a paint that
// never ends gives them up when its WM_PAINT returns, and a drawing outside
// any paint (a rubber band) is composed at once.
TEST(DivertedPaint, DrawingThroughDCsInsideAPaintIsComposedOnceWithIt)
{
    OnePage page;
    const RECT placed = {20, 20, 220, 120};
    HWND window = RowPainter::make(page.page, placed);
    pumpUntilIdle();
    ASSERT_TRUE(isDiverted(trackedWindowOf(window)));
    // The middle of row 7 in page coordinates: x = 20 + 100 = 120, y = 20 + 7 * 10 + 5 = 95. The
    // invalidated corner ends at page y 24, so the point is far outside the paint's box.
    const POINT lastRow = {placed.left + 100, placed.top + (RowPainter::rows - 1) * RowPainter::rowHeight + 5};

    struct Case {
        bool endPaint;
        COLORREF colour;
    } cases[] = {{true, RGB(0, 160, 0)}, {false, RGB(0, 0, 200)}};
    for (const Case &c : cases) {
        RowPainter::endPaint = c.endPaint;
        RowPainter::rowColour = c.colour;
        const long roots = renderCounters.rootPaints;
        const RECT corner = {0, 0, 4, 4};
        InvalidateRect(window, &corner, FALSE);
        // Sends WM_PAINT directly, and no messages are pumped before the checks. The composition
        // counted below must therefore have happened by the time this call returns, even in the
        // case that skips EndPaint.
        UpdateWindow(window);
        EXPECT_EQ(renderCounters.rootPaints - roots, 1)
            << "one composition for the paint and its rows, endPaint " << c.endPaint;
        EXPECT_TRUE(closeTo(Screen(page.top).at(lastRow.x, lastRow.y), rgbOf(c.colour)))
            << "the last row, far outside the paint's box, is on the screen; endPaint " << c.endPaint;
    }
    RowPainter::endPaint = true;

    const long roots = renderCounters.rootPaints;
    HDC dc = GetDC(window);
    // The centre of the band, client 100, 40, is page point 120, 60. It was blue after the last
    // case above, so finding red there proves the new drawing arrived.
    const RECT band = {50, 30, 150, 50};
    HBRUSH brush = CreateSolidBrush(red);
    FillRect(dc, &band, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
    EXPECT_EQ(renderCounters.rootPaints - roots, 1) << "composed before ReleaseDC returns";
    EXPECT_TRUE(closeTo(Screen(page.top).at(placed.left + 100, placed.top + 40), rgbOf(red)));
}

// ---- The stacks -------------------------------------------------------------------------------------

TEST(DivertedStacks, ReleaseDCTakesBackOnlyWhatItHandedOut)
{
    OnePage page;
    HWND probe = PaintProbe::make(page.page, {20, 20, 100, 80}, red);
    pumpUntilIdle();
    TrackedWindow *t = trackedWindowOf(probe);
    ASSERT_TRUE(t && t->clientImage);
    realReleaseDC = trampolineReleaseDC;
    recordedWindow = probe;
    // Declared after the page and so destroyed before it: the original trampoline is back when the
    // page and its windows are torn down.
    TrampolineSwap<decltype(trampolineReleaseDC)> swap(trampolineReleaseDC, recordReleaseDC);

    // A DC the detour never handed out, with nothing outstanding: the real
    // function decides, with the caller's arguments.
    HDC memory = CreateCompatibleDC(nullptr);
    releaseCalls.clear();
    int result = ReleaseDC(probe, memory);
    ASSERT_EQ(releaseCalls.size(), 1u);
    EXPECT_EQ(releaseCalls[0].dc, memory);
    EXPECT_EQ(result, releaseCalls[0].result);

    // Another window's DC while one of ours is outstanding: ours stays.
    HDC mine = GetDC(probe);
    ASSERT_EQ(mine, t->clientDC);
    ASSERT_EQ(t->dcStackCount, 1);
    // The stack entry holds the system's DC behind the buffer DC. It is read while the entry is
    // outstanding, because the release takes it off the stack.
    HDC real = t->dcStack[0];
    HDC foreign = GetDC(page.top);
    releaseCalls.clear();
    // The window matches but the DC does not. The detour has to compare the handle as well, or it
    // would pop the probe's entry and leave the later release of the buffer DC without its
    // partner.
    result = ReleaseDC(probe, foreign);
    ASSERT_EQ(releaseCalls.size(), 1u);
    EXPECT_EQ(releaseCalls[0].dc, foreign);
    EXPECT_EQ(result, releaseCalls[0].result);
    EXPECT_EQ(t->dcStackCount, 1) << "the outstanding entry is not taken";
    ReleaseDC(page.top, foreign);

    // Our buffer DC: the real DC behind it goes back.
    releaseCalls.clear();
    EXPECT_EQ(ReleaseDC(probe, mine), 1);
    ASSERT_EQ(releaseCalls.size(), 1u);
    EXPECT_EQ(releaseCalls[0].dc, real);
    EXPECT_EQ(t->dcStackCount, 0);

    // The null DC of a suspended window, and a DC from the cache: the real DC behind it goes back.
    SendMessageW(probe, WM_SETREDRAW, FALSE, 0);
    // While the suspend count is above zero the window is handed its null DC in place of the
    // buffer DC. The request still takes a stack entry, so it has to be released like any other.
    HDC null = GetDC(probe);
    EXPECT_EQ(null, t->nullDC);
    EXPECT_EQ(ReleaseDC(probe, null), 1);
    EXPECT_EQ(t->dcStackCount, 0);
    SendMessageW(probe, WM_SETREDRAW, TRUE, 0);
    HDC cached = GetDCEx(probe, nullptr, DCX_CACHE);
    EXPECT_EQ(cached, t->clientDC);
    ASSERT_EQ(t->dcStackCount, 1);
    HDC cachedReal = t->dcStack[0];
    releaseCalls.clear();
    EXPECT_EQ(ReleaseDC(probe, cached), 1);
    EXPECT_EQ(t->dcStackCount, 0);
    ASSERT_EQ(releaseCalls.size(), 1u);
    EXPECT_EQ(releaseCalls[0].dc, cachedReal);
    DeleteDC(memory);
}

// With DC_STACK_SLOTS - 1 entries a stack counts as full. From there on the detours step aside:
// the caller gets the system's DC, no entry is pushed, and the matching release or EndPaint pops
// none.
TEST(DivertedStacks, AFullStackHandsOutTheRealDCAndOverwritesNothing)
{
    OnePage page;
    HWND probe = PaintProbe::make(page.page, {20, 20, 100, 80}, red);
    pumpUntilIdle();
    TrackedWindow *t = trackedWindowOf(probe);
    ASSERT_TRUE(t && t->clientImage);
    // Fill both stacks to their last usable slot with markers.
    HDC marker = reinterpret_cast<HDC>(0x5A5A);
    for (int i = 0; i < DC_STACK_SLOTS - 1; ++i)
        t->dcStack[i] = t->paintStack[i] = marker;
    t->dcStackCount = t->paintStackCount = DC_STACK_SLOTS - 1;

    HDC got = GetDC(probe);
    EXPECT_EQ(GetObjectType(got), DWORD(OBJ_DC)) << "undiverted";
    EXPECT_EQ(t->dcStackCount, DC_STACK_SLOTS - 1);
    // The count is DC_STACK_SLOTS - 1, so the highest filled index is one less, DC_STACK_SLOTS -
    // 2.
    EXPECT_EQ(t->dcStack[DC_STACK_SLOTS - 2], marker) << "the top entry is not overwritten";
    EXPECT_EQ(ReleaseDC(probe, got), 1) << "released by the system, not popped";
    EXPECT_EQ(t->dcStackCount, DC_STACK_SLOTS - 1);

    PaintProbe::lastDC = nullptr;
    RedrawWindow(probe, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(GetObjectType(PaintProbe::lastDC), DWORD(OBJ_DC)) << "a paint on a full stack goes to the screen";
    EXPECT_EQ(t->paintStackCount, DC_STACK_SLOTS - 1);

    // Clears the markers before the page is destroyed, so that nothing running later takes one off
    // a stack as though it were a real DC.
    for (int i = 0; i < DC_STACK_SLOTS; ++i)
        t->dcStack[i] = t->paintStack[i] = nullptr;
    t->dcStackCount = t->paintStackCount = 0;
}

// ---- Timers ---------------------------------------------------------------------------------------------

namespace {
std::vector<std::pair<int, UINT_PTR>> timerCalls;
VOID CALLBACK firstTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    timerCalls.push_back({1, id});
}
VOID CALLBACK secondTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    timerCalls.push_back({2, id});
}
std::vector<TIMERPROC> givenProcs;
UINT_PTR(WINAPI *realSetTimer)(HWND, UINT_PTR, UINT, TIMERPROC) = nullptr;
// Notes which procedure the detour passes to the system, then sets the timer for real so that it
// does fire.
UINT_PTR WINAPI recordSetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    givenProcs.push_back(proc);
    return realSetTimer(window, id, elapse, proc);
}
}  // namespace

TEST(DivertedTimers, TwoTimersWithTwoProceduresEachCallTheirOwn)
{
    OnePage page;
    HWND probe = PaintProbe::make(page.page, {20, 20, 100, 80}, red);
    pumpUntilIdle();
    TrackedWindow *t = trackedWindowOf(probe);
    ASSERT_TRUE(t);
    timerCalls.clear();
    realSetTimer = trampolineSetTimer;
    {
        // The recorder is needed just while the timers are set; the waiting further down runs with
        // the original trampoline.
        TrampolineSwap<decltype(trampolineSetTimer)> swap(trampolineSetTimer, recordSetTimer);
        givenProcs.clear();
        ASSERT_NE(SetTimer(probe, 7, 10, firstTimerProc), 0u);
        ASSERT_NE(SetTimer(probe, 8, 10, secondTimerProc), 0u);
    }
    // Only with visual styles does the detour stand in for the procedures.
    const TIMERPROC expected[2] = {visualStylesActive == 1 ? divertedTimerProc : firstTimerProc,
                                   visualStylesActive == 1 ? divertedTimerProc : secondTimerProc};
    ASSERT_EQ(givenProcs.size(), 2u);
    EXPECT_EQ(givenProcs[0], expected[0]);
    EXPECT_EQ(givenProcs[1], expected[1]);
    auto seen = [](int proc) {
        for (const auto &call : timerCalls)
            if (call.first == proc)
                return true;
        return false;
    };
    // Timer procedures are called from message dispatch, so the queue must be pumped. The wait
    // ends once both have run and gives up after 5000 ms.
    EXPECT_TRUE(pumpUntil([&] { return seen(1) && seen(2); }, 5000));
    KillTimer(probe, 7);
    KillTimer(probe, 8);
    // Checks the pairing over all recorded calls: procedure 1 with ID 7 and procedure 2 with ID 8.
    // A store with one procedure per window would mix them up.
    for (const auto &call : timerCalls)
        EXPECT_EQ(call.second, call.first == 1 ? 7u : 8u) << "procedure " << call.first;
}

// ---- Scrolling and buffered animation ------------------------------------------------------------

TEST(DivertedScrolling, ScrollWindowExMovesChildrenWhenAskedAndRepaintsTheWhole)
{
    OnePage page;
    HWND parent = PaintProbe::make(page.page, {20, 20, 220, 160}, red);
    HWND child = PaintProbe::make(parent, {10, 40, 60, 70}, RGB(0, 0, 200));
    pumpUntilIdle();
    ASSERT_TRUE(isDiverted(trackedWindowOf(parent)));
    const RECT client = clientOf(parent);

    struct Case {
        UINT flags;
        int childTop;  // afterwards
    } cases[] = {{SW_INVALIDATE, 40}, {SW_INVALIDATE | SW_SCROLLCHILDREN, 30}};
    for (const Case &c : cases) {
        // Puts the child back at top 40, so that each case starts alike; the second then expects
        // 40 - 10 = 30 because SW_SCROLLCHILDREN moves it along.
        SetWindowPos(child, nullptr, 10, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        pumpUntilIdle();
        HRGN update = CreateRectRgn(0, 0, 0, 0);
        RECT updateRect = {};
        // The parent's client area is 200 x 140, so moving pixels up by 10 would by itself uncover
        // just the strip from y 130 to 140. The detour reports the whole area through the region,
        // the rectangle and the pending update alike.
        int result = ScrollWindowEx(parent, 0, -10, nullptr, nullptr, update, &updateRect, c.flags);
        EXPECT_EQ(result, SIMPLEREGION);
        EXPECT_TRUE(EqualRect(&updateRect, &client)) << "the whole client area is drawn anew";
        RECT box = {};
        GetRgnBox(update, &box);
        EXPECT_TRUE(EqualRect(&box, &client));
        RECT pending = {};
        // Has to be read before the messages are pumped below, since painting validates the
        // region. FALSE keeps the query from erasing the background.
        EXPECT_TRUE(GetUpdateRect(parent, &pending, FALSE));
        EXPECT_TRUE(EqualRect(&pending, &client));
        EXPECT_EQ(rectInParent(child).top, c.childTop) << "flags " << c.flags;
        DeleteObject(update);
        pumpUntilIdle();
    }
}

namespace {
struct AnimationCall {
    HWND window;
    HDC target;
    DWORD duration;
} animationCall;
// Copies the duration out during the call, because the parameters may be a temporary of the
// detour. DWORD(-1) marks a call without animation parameters, and the null result means that no
// animation was begun and none has to be ended.
HANIMATIONBUFFER WINAPI recordBufferedAnimation(HWND window, HDC target, const RECT *, BP_BUFFERFORMAT,
                                                BP_PAINTPARAMS *, BP_ANIMATIONPARAMS *animation, HDC *, HDC *)
{
    animationCall = {window, target, animation ? animation->dwDuration : DWORD(-1)};
    return nullptr;
}
}  // namespace

TEST(DivertedScrolling, BufferedAnimationOfADivertedWindowRunsWithoutDuration)
{
    using BeginBufferedAnimationFn = HANIMATIONBUFFER(WINAPI *)(HWND, HDC, const RECT *, BP_BUFFERFORMAT,
                                                                BP_PAINTPARAMS *, BP_ANIMATIONPARAMS *, HDC *, HDC *);
    auto begin = reinterpret_cast<BeginBufferedAnimationFn>(
        GetProcAddress(LoadLibraryW(L"uxtheme.dll"), "BeginBufferedAnimation"));
    ASSERT_NE(begin, nullptr);
    OnePage page;
    HWND probe = PaintProbe::make(page.page, {20, 20, 100, 80}, red);
    pumpUntilIdle();
    TrampolineSwap<decltype(trampolineBeginBufferedAnimation)> swap(trampolineBeginBufferedAnimation,
                                                                    recordBufferedAnimation);
    HDC target = CreateCompatibleDC(nullptr);
    const RECT area = {0, 0, 40, 20};
    // The probe is diverted, so its 300 ms are passed on as 0; the top-level window is not, and
    // keeps its 300.
    struct Case {
        HWND window;
        DWORD expectedDuration;
    } cases[] = {{probe, 0}, {page.top, 300}};
    for (const Case &c : cases) {
        BP_ANIMATIONPARAMS animation = {sizeof animation, 0, BPAS_LINEAR, 300};
        HDC from = nullptr, to = nullptr;
        const long calls = apiHookCalls(HOOK_BEGIN_BUFFERED_ANIMATION);
        animationCall = {};
        begin(c.window, target, &area, BPBF_COMPATIBLEBITMAP, nullptr, &animation, &from, &to);
        ASSERT_EQ(apiHookCalls(HOOK_BEGIN_BUFFERED_ANIMATION), calls + 1) << "through the detour";
        EXPECT_EQ(animationCall.window, c.window);
        EXPECT_EQ(animationCall.target, target) << "the caller's own target";
        EXPECT_EQ(animationCall.duration, c.expectedDuration);
        // The duration passed on differs from the caller's, yet the caller's structure keeps 300,
        // so the detour must change a copy.
        EXPECT_EQ(animation.dwDuration, 300u) << "the caller's parameters are left alone";
    }
    DeleteDC(target);
}

// ---- Redraw suspension and size limits ---------------------------------------------------------

TEST(TrackedRedraw, SetRedrawCountsOverTheTrackedSubtree)
{
    OnePage page;
    HWND parent = PaintProbe::make(page.page, {20, 20, 220, 160}, red);
    HWND child = PaintProbe::make(parent, {10, 10, 60, 60}, RGB(0, 0, 200));
    pumpUntilIdle();
    TrackedWindow *p = trackedWindowOf(parent), *c = trackedWindowOf(child);
    ASSERT_TRUE(p && c);

    struct Step {
        HWND to;
        WPARAM redraw;
        // The counts expected after the step. Suspending the parent also counts on the child,
        // while suspending the child leaves the parent at 0. The surplus TRUE in the fifth step
        // must leave both at 0, or the next FALSE would not suspend.
        int parentCount, childCount;
    } steps[] = {
        {parent, FALSE, 1, 1}, {parent, FALSE, 2, 2}, {parent, TRUE, 1, 1},
        {parent, TRUE, 0, 0},  {parent, TRUE, 0, 0},  // never below 0
        {child, FALSE, 0, 1},  {child, TRUE, 0, 0},
    };
    for (const Step &s : steps) {
        SendMessageW(s.to, WM_SETREDRAW, s.redraw, 0);
        EXPECT_EQ(p->suspendCount, s.parentCount);
        EXPECT_EQ(c->suspendCount, s.childCount);
    }

    // Sent to the container: its whole tracked subtree is suspended.
    HWND container = GetPanelExWindow(page.panel, -1);
    SendMessageW(container, WM_SETREDRAW, FALSE, 0);
    EXPECT_EQ(p->suspendCount, 1);
    EXPECT_EQ(c->suspendCount, 1);
    // A suspended window validates without drawing and reports nothing.
    const long reports = renderCounters.reports, paints = PaintProbe::paints;
    InvalidateRect(parent, nullptr, TRUE);
    UpdateWindow(parent);
    RECT pending = {};
    EXPECT_FALSE(GetUpdateRect(parent, &pending, FALSE));
    EXPECT_EQ(PaintProbe::paints, paints);
    EXPECT_EQ(renderCounters.reports.load(), reports);
    // Even a suspended window hands out a DC, so callers need no special case; what they draw goes
    // nowhere, and the release adds no report.
    EXPECT_EQ(GetDC(parent), p->nullDC);
    ReleaseDC(parent, p->nullDC);
    EXPECT_EQ(renderCounters.reports.load(), reports);
    SendMessageW(container, WM_SETREDRAW, TRUE, 0);
    EXPECT_EQ(p->suspendCount, 0);
    EXPECT_EQ(c->suspendCount, 0);
}

TEST(TrackedRedraw, SizeLimitsHoldForLaterResizes)
{
    OnePage page;
    HWND probe = PaintProbe::make(page.page, {20, 20, 70, 60}, red);
    pumpUntilIdle();
    // The limits are minimum width and height, then maximum width and height, with 0 for no limit.
    // The probe starts at 50 x 40, so just the width is raised, to 100.
    EXPECT_EQ(SetControlSizeLimits(probe, 100, 0, 0, 0), 1);
    RECT r = rectInParent(probe);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 40);
    // Asks for 30 x 80. The width is held at the minimum of 100, while the height has no limit and
    // becomes 80.
    SetWindowPos(probe, nullptr, 0, 0, 30, 80, SWP_NOMOVE | SWP_NOZORDER);
    r = rectInParent(probe);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 80);
    // The new call replaces the earlier limits: the old minimum width of 100 no longer counts, and
    // 100 x 80 is cut to 60 x 50 at once.
    EXPECT_EQ(SetControlSizeLimits(probe, 0, 0, 60, 50), 1) << "maximum limits";
    r = rectInParent(probe);
    EXPECT_EQ(r.right - r.left, 60);
    EXPECT_EQ(r.bottom - r.top, 50);
    EXPECT_EQ(SetControlSizeLimits(reinterpret_cast<HWND>(0x1234), 10, 10, 0, 0), 1) << "no window";
}
