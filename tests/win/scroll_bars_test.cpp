// Buffer-painted scroll bars of diverted windows (visual styles off, so these
// run in the classic prefix): the bars of a list box are in its window buffer
// and on the screen; clicks on the arrows and page areas move the list as the
// system's own bar moves a plain list; the thumb drags flush to either end; a
// held arrow repeats only while the pointer stays on it; a pressed page area
// is black; every interaction ends when its window goes or loses the mouse,
// and a track with no length drags nowhere.
// OSTREL_ALSO_CLASSIC
#include <windows.h>
#include <gtest/gtest.h>
#include "diverted_fixtures.h"
#include "core/system_access.h"
#include "render/diverted/scroll_bars.h"

using namespace testsupport;
using namespace divertedfixtures;

namespace {

const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

#define SKIP_WITH_VISUAL_STYLES()                                                                                      \
    if (visualStylesActive != 0)                                                                                       \
    GTEST_SKIP() << "visual styles are on: the system draws and runs these bars (the classic run tests them)"

const RECT listRect = {20, 20, 180, 200};

HWND makeList(HWND parent)
{
    HWND list = makeChild(L"LISTBOX", L"", WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, listRect, parent);
    addItems(list, LB_ADDSTRING, 100);
    return list;
}

int topIndex(HWND list)
{
    return int(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
}

// A window with a standard vertical bar that scrolls as Windows' own list box
// does: to the 16-bit position of SB_THUMBTRACK and SB_THUMBPOSITION, by one
// for a line and by its page for a page. (Wine's list box reads SIF_TRACKPOS
// instead.) Range nMin to nMin + 99, page 10.
struct Scroller {
    static constexpr const wchar_t *className = L"OstrelScrollerProbe";
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message != WM_VSCROLL)
            return DefWindowProcW(window, message, wParam, lParam);
        SCROLLINFO info = {};
        info.cbSize = sizeof(info);
        info.fMask = SIF_ALL;
        GetScrollInfo(window, SB_VERT, &info);
        int pos = info.nPos;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            pos -= 1;
            break;
        case SB_LINEDOWN:
            pos += 1;
            break;
        case SB_PAGEUP:
            pos -= int(info.nPage);
            break;
        case SB_PAGEDOWN:
            pos += int(info.nPage);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            pos = HIWORD(wParam);
            break;
        default:
            break;
        }
        info.fMask = SIF_POS;
        info.nPos = pos;
        SetScrollInfo(window, SB_VERT, &info, TRUE);
        return 0;
    }
    static HWND make(HWND parent, int nMin = 0)
    {
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
            wc.lpszClassName = className;
            RegisterClassW(&wc);
            registered = true;
        }
        HWND w = makeChild(className, L"", WS_BORDER | WS_VSCROLL, 0, listRect, parent);
        SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, nMin, nMin + 99, 10, nMin, 0};
        SetScrollInfo(w, SB_VERT, &info, TRUE);
        return w;
    }
    static int position(HWND w) { return GetScrollPos(w, SB_VERT); }
};

// Points of a list's vertical bar in its client coordinates (what the input helpers take).
struct BarPoints {
    POINT up, down, thumb, pageUp, pageDown;
    RECT thumbRect;  // client coordinates
};

BarPoints barPoints(HWND list)
{
    SCROLLBARINFO info = {};
    info.cbSize = sizeof(info);
    GetScrollBarInfo(list, OBJID_VSCROLL, &info);
    RECT bar = info.rcScrollBar;
    MapWindowPoints(nullptr, list, reinterpret_cast<POINT *>(&bar), 2);
    const int arrow = GetSystemMetrics(SM_CYVSCROLL), x = (bar.left + bar.right) / 2;
    BarPoints p;
    p.thumbRect = {bar.left, bar.top + info.xyThumbTop, bar.right, bar.top + info.xyThumbBottom};
    p.up = {x, bar.top + arrow / 2};
    p.down = {x, bar.bottom - arrow / 2 - 1};
    p.thumb = {x, (p.thumbRect.top + p.thumbRect.bottom) / 2};
    p.pageUp = {x, (bar.top + arrow + p.thumbRect.top) / 2};
    p.pageDown = {x, (p.thumbRect.bottom + bar.bottom - arrow) / 2};
    return p;
}

// The window buffer's pixel at a point of the window's client coordinates.
uint32_t bufferPixel(HWND window, POINT client)
{
    TrackedWindow *t = trackedWindowOf(window);
    RECT w;
    GetWindowRect(window, &w);
    POINT s = client;
    ClientToScreen(window, &s);
    return rgbOf(GetPixel(t->windowDC, s.x - w.left, s.y - w.top));
}

bool idle(HWND list)
{
    TrackedWindow *t = trackedWindowOf(list);
    return !scrollDragHook && !scrollDragWindow && (!t || t->scrollBarState == 0);
}

// Presses the diverted list's bar at a point and waits for the interaction to start.
bool pressAt(HWND list, POINT p)
{
    leftButtonAt(list, p.x, p.y, true);
    return pumpUntil([&] { return scrollDragHook != nullptr; }, 5000);
}

bool releaseAt(HWND list, POINT p)
{
    leftButtonAt(list, p.x, p.y, false);
    return pumpUntil([&] { return idle(list); }, 5000);
}

}  // namespace

TEST(BufferScrollBars, TheBarsOfADivertedListAreInItsBufferAndOnTheScreen)
{
    SKIP_WITH_VISUAL_STYLES();
    OnePage one;
    HWND list = makeList(one.page);
    pumpUntilIdle();
    TrackedWindow *t = trackedWindowOf(list);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->barsInBuffer & BAR_VERTICAL) << "the vertical bar";
    EXPECT_FALSE(t->barsInBuffer & BAR_HORIZONTAL) << "no horizontal bar";
    const BarPoints p = barPoints(list);
    const uint32_t face = rgbOf(GetSysColor(COLOR_BTNFACE));
    EXPECT_TRUE(closeTo(bufferPixel(list, p.thumb), face)) << std::hex << bufferPixel(list, p.thumb);
    // The track as the system paints it: where the 3D highlight is the window
    // colour, a checker of the 3D face and the highlight (two neighbours
    // differ, each one of the two); else the scroll-bar colour.
    const uint32_t a = bufferPixel(list, p.pageDown), b = bufferPixel(list, {p.pageDown.x + 1, p.pageDown.y});
    const bool checker = GetSysColor(COLOR_3DHILIGHT) == GetSysColor(COLOR_WINDOW);
    const uint32_t even = rgbOf(GetSysColor(checker ? COLOR_3DFACE : COLOR_SCROLLBAR));
    const uint32_t odd = checker ? rgbOf(GetSysColor(COLOR_3DHILIGHT)) : even;
    if (!closeTo(even, odd)) {
        EXPECT_NE(a, b);
    }
    for (uint32_t c : {a, b})
        EXPECT_TRUE(closeTo(c, even) || closeTo(c, odd)) << std::hex << c;
    // The screen shows the buffer.
    POINT thumbOnTop = p.thumb;
    MapWindowPoints(list, one.top, &thumbOnTop, 1);
    Screen screen(one.top);
    EXPECT_TRUE(closeTo(screen.at(thumbOnTop.x, thumbOnTop.y), face));
    // The list scrolled by other means: the thumb in the buffer follows.
    SendMessageW(list, LB_SETTOPINDEX, 50, 0);
    pumpUntilIdle();
    const BarPoints moved = barPoints(list);
    ASSERT_GT(moved.thumbRect.top, p.thumbRect.bottom);
    EXPECT_TRUE(closeTo(bufferPixel(list, moved.thumb), face));
    // The old place is track again: the pattern's second colour is there.
    const POINT old = p.thumb, beside = {p.thumb.x + 1, p.thumb.y};
    EXPECT_TRUE(closeTo(bufferPixel(list, old), odd) || closeTo(bufferPixel(list, beside), odd));
}

TEST(BufferScrollBars, ClicksOnArrowsAndPageAreasMoveTheListAsTheSystemBarDoes)
{
    SKIP_WITH_VISUAL_STYLES();
    SideBySide sides(320, 240);
    HWND plain = makeList(sides.plain());
    HWND diverted = makeList(sides.page);
    pumpUntilIdle();
    enum Part { UP, DOWN, PAGE_UP, PAGE_DOWN };
    auto pointOf = [](HWND list, Part part) {
        BarPoints p = barPoints(list);
        return part == UP ? p.up : part == DOWN ? p.down : part == PAGE_UP ? p.pageUp : p.pageDown;
    };
    const Part steps[] = {DOWN, DOWN, PAGE_DOWN, PAGE_DOWN, UP, PAGE_UP, DOWN};
    for (Part part : steps) {
        SCOPED_TRACE(testing::Message() << "part " << part);
        POINT p = pointOf(plain, part);
        clickAt(plain, p.x, p.y);
        pumpUntilIdle();
        p = pointOf(diverted, part);
        ASSERT_TRUE(pressAt(diverted, p));
        ASSERT_TRUE(releaseAt(diverted, p));
        EXPECT_GT(topIndex(plain), 0);
        EXPECT_EQ(topIndex(diverted), topIndex(plain));
    }
    // A double click on a bar is a second press.
    const int before = topIndex(diverted);
    const POINT down = pointOf(diverted, DOWN);
    moveMouseTo(diverted, down.x, down.y);
    POINT screen = down;
    ClientToScreen(diverted, &screen);
    SendMessageW(diverted, WM_NCLBUTTONDBLCLK, HTVSCROLL, MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(topIndex(diverted), before + 1);
    EXPECT_TRUE(releaseAt(diverted, down));
    // A press is hit-tested where the button went down (the message's point),
    // as the system's bar does, even when the pointer has left the bar by
    // the time the press is handled.
    moveMouseTo(diverted, 10, 10);
    SendMessageW(diverted, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(topIndex(diverted), before + 2);
    EXPECT_TRUE(releaseAt(diverted, {10, 10}));
    EXPECT_EQ(topIndex(diverted), before + 2);
}

// Wine's list box, like a list view, scrolls by the track position that
// GetScrollInfo answers during a drag, not by the message's 16 bits: dragged
// by the toolkit, it ends on the row the system's own drag of a plain twin
// ends on, all the way to the last page.
TEST(BufferScrollBars, ADraggedThumbTakesAListBoxToTheRowAPlainListReaches)
{
    SKIP_WITH_VISUAL_STYLES();
    SideBySide sides(320, 240);
    HWND plain = makeList(sides.plain());
    HWND diverted = makeList(sides.page);
    pumpUntilIdle();
    // The plain twin's drag is queued whole before its bar's tracking loop
    // runs: every point of it stays over its window, where the loop finds it.
    for (int by : {12, 37, 90, 150}) {
        SCOPED_TRACE(testing::Message() << "dragged " << by << " pixels down");
        SendMessageW(plain, LB_SETTOPINDEX, 0, 0);
        SendMessageW(diverted, LB_SETTOPINDEX, 0, 0);
        pumpUntilIdle();
        POINT p = barPoints(plain).thumb;
        leftButtonAt(plain, p.x, p.y, true);
        moveMouseTo(plain, p.x, p.y + by);
        leftButtonAt(plain, p.x, p.y + by, false);
        pumpUntilIdle();
        p = barPoints(diverted).thumb;
        ASSERT_TRUE(pressAt(diverted, p));
        moveMouseTo(diverted, p.x, p.y + by);
        pumpUntilIdle();
        EXPECT_GT(topIndex(diverted), 0) << "while the thumb is held";
        ASSERT_TRUE(releaseAt(diverted, {p.x, p.y + by}));
        EXPECT_GT(topIndex(plain), 0);
        EXPECT_EQ(topIndex(diverted), topIndex(plain));
    }
}

// A quick hand: the press, the moves and the release all queued before the
// press is handled. The drag ends where the plain twin's ends, and ends.
TEST(BufferScrollBars, AThumbDragQueuedWholeEndsWhereThePlainOneEnds)
{
    SKIP_WITH_VISUAL_STYLES();
    SideBySide sides(320, 240);
    HWND plain = makeList(sides.plain());
    HWND diverted = makeList(sides.page);
    pumpUntilIdle();
    auto flick = [](HWND list, int by) {
        const POINT p = barPoints(list).thumb;
        leftButtonAt(list, p.x, p.y, true);
        for (int step = 1; step <= 4; ++step)
            moveMouseTo(list, p.x, p.y + by * step / 4);
        leftButtonAt(list, p.x, p.y + by, false);
    };
    flick(plain, 60);
    pumpUntilIdle();
    flick(diverted, 60);
    EXPECT_TRUE(pumpUntil([&] { return idle(diverted) && GetCapture() != diverted; }, 5000));
    pumpUntilIdle();
    EXPECT_GT(topIndex(plain), 0);
    EXPECT_EQ(topIndex(diverted), topIndex(plain));
}

TEST(BufferScrollBars, TheThumbFollowsADragAndStopsFlushWithTheArrows)
{
    SKIP_WITH_VISUAL_STYLES();
    OnePage one;
    HWND w = Scroller::make(one.page);
    pumpUntilIdle();
    TrackedWindow *t = trackedWindowOf(w);
    const BarPoints p = barPoints(w);
    ASSERT_TRUE(pressAt(w, p.thumb));
    EXPECT_EQ(t->scrollBarState, SCROLLBAR_DRAG_VERTICAL);
    EXPECT_EQ(GetCapture(), w);
    // Down by 30 pixels: the thumb goes with the pointer; the position follows
    // its top as the system's does: the positions a page leaves (0 to 90)
    // over the track between the arrows less the thumb.
    moveMouseTo(w, p.thumb.x, p.thumb.y + 30);
    ASSERT_TRUE(pumpUntil([&] { return Scroller::position(w) > 0; }, 5000));
    const int height = p.thumbRect.bottom - p.thumbRect.top;
    EXPECT_EQ(scrollThumbRect.bottom - scrollThumbRect.top, height);
    const int room = scrollDownArrowRect.top - scrollUpArrowRect.bottom - height;
    ASSERT_GT(room, 0);
    EXPECT_NEAR(scrollDragPosition, (scrollThumbRect.top - scrollUpArrowRect.bottom) * 90.0 / room, 0.5);
    EXPECT_EQ(Scroller::position(w), scrollDragPosition);
    // The dragged thumb is what the buffer shows.
    POINT clientOrigin = {0, 0};
    ClientToScreen(w, &clientOrigin);
    RECT frame;
    GetWindowRect(w, &frame);
    const POINT dragged = {p.thumb.x,
                           (scrollThumbRect.top + scrollThumbRect.bottom) / 2 - (clientOrigin.y - frame.top)};
    EXPECT_TRUE(closeTo(bufferPixel(w, dragged), rgbOf(GetSysColor(COLOR_BTNFACE))));
    // Far below the bar: flush with the down arrow.
    moveMouseTo(w, p.thumb.x + 40, p.thumb.y + 400);
    ASSERT_TRUE(pumpUntil([&] { return scrollThumbRect.bottom == scrollDownArrowRect.top; }, 5000));
    EXPECT_EQ(scrollThumbRect.bottom - scrollThumbRect.top, height);
    EXPECT_EQ(Scroller::position(w), 90);  // the last page's first position, as the system's drag ends
    // Far above: flush with the up arrow, at the minimum.
    moveMouseTo(w, p.thumb.x, -300);
    ASSERT_TRUE(pumpUntil([&] { return scrollThumbRect.top == scrollUpArrowRect.bottom; }, 5000));
    EXPECT_EQ(Scroller::position(w), 0);
    // Released (off the bar): SB_THUMBPOSITION with the dragged position, and everything ends.
    const POINT off = {p.thumb.x + 60, p.thumb.y + 30};
    moveMouseTo(w, off.x, off.y);
    ASSERT_TRUE(pumpUntil([&] { return Scroller::position(w) > 0; }, 5000));
    const int position = scrollDragPosition;
    EXPECT_TRUE(releaseAt(w, off));
    EXPECT_EQ(Scroller::position(w), position);
    EXPECT_NE(GetCapture(), w);
    // The bar is painted at the position it ended at.
    const BarPoints after = barPoints(w);
    EXPECT_TRUE(closeTo(bufferPixel(w, after.thumb), rgbOf(GetSysColor(COLOR_BTNFACE))));
}

TEST(BufferScrollBars, AHeldArrowRepeatsWhileThePointerStaysOnIt)
{
    SKIP_WITH_VISUAL_STYLES();
    OnePage one;
    HWND list = makeList(one.page);
    pumpUntilIdle();
    TrackedWindow *t = trackedWindowOf(list);
    const BarPoints p = barPoints(list);
    ASSERT_TRUE(pressAt(list, p.down));
    EXPECT_EQ(t->scrollBarState, SCROLLBAR_DOWN_ARROW | SCROLLBAR_POINTER_INSIDE);
    EXPECT_GE(topIndex(list), 1) << "one line at once";
    EXPECT_TRUE(pumpUntil([&] { return topIndex(list) >= 4; }, 5000)) << "then repeated";
    // Off the arrow: no longer pressed, no longer repeating.
    moveMouseTo(list, 40, 40);
    ASSERT_TRUE(pumpUntil([&] { return t->scrollBarState == SCROLLBAR_DOWN_ARROW; }, 5000));
    const int stopped = topIndex(list);
    pumpUntil([] { return false; }, 400);
    EXPECT_EQ(topIndex(list), stopped);
    // Back on it: both resume.
    moveMouseTo(list, p.down.x, p.down.y);
    EXPECT_TRUE(pumpUntil([&] { return topIndex(list) > stopped; }, 5000));
    EXPECT_TRUE(releaseAt(list, {5, 5}));
    const int released = topIndex(list);
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(topIndex(list), released) << "the repeat ended with the release";

    // A page area pressed is black while the pointer is on it; the paging
    // stops where the thumb reaches the pointer.
    SendMessageW(list, LB_SETTOPINDEX, 99, 0);
    pumpUntilIdle();
    const BarPoints end = barPoints(list);
    const POINT nearTop = {end.up.x, end.up.y + GetSystemMetrics(SM_CYVSCROLL) / 2 + 20};
    ASSERT_TRUE(pressAt(list, nearTop));
    EXPECT_EQ(t->scrollBarState, SCROLLBAR_PAGE_UP | SCROLLBAR_POINTER_INSIDE);
    EXPECT_EQ(bufferPixel(list, nearTop), 0u);
    ASSERT_TRUE(pumpUntil([&] { return t->scrollBarState == SCROLLBAR_PAGE_UP; }, 10000));
    const BarPoints reached = barPoints(list);
    EXPECT_LE(reached.thumbRect.top, nearTop.y + 1);
    EXPECT_GT(topIndex(list), 0) << "stopped before the start";
    EXPECT_TRUE(releaseAt(list, nearTop));
    EXPECT_NE(bufferPixel(list, nearTop), 0u);
}

TEST(BufferScrollBars, AnInteractionEndsWithItsWindowOrItsCapture)
{
    SKIP_WITH_VISUAL_STYLES();
    OnePage one;
    // Destroyed mid-drag: the system-wide hook goes with it.
    HWND list = makeList(one.page);
    pumpUntilIdle();
    ASSERT_TRUE(pressAt(list, barPoints(list).thumb));
    DestroyWindow(list);
    EXPECT_EQ(scrollDragHook, nullptr);
    EXPECT_EQ(scrollDragWindow, nullptr);
    leftButtonAt(one.top, 5, 5, false);
    pumpUntilIdle();

    // Capture taken by another window mid-press: ended, and SetScrollInfo paints again.
    list = makeList(one.page);
    pumpUntilIdle();
    TrackedWindow *t = trackedWindowOf(list);
    ASSERT_TRUE(pressAt(list, barPoints(list).down));
    SetCapture(one.top);
    EXPECT_TRUE(idle(list));
    ReleaseCapture();
    leftButtonAt(one.top, 5, 5, false);
    pumpUntilIdle();
    const int before = topIndex(list);
    pumpUntil([] { return false; }, 600);
    EXPECT_EQ(topIndex(list), before) << "no repeat after the end";
    SendMessageW(list, LB_SETTOPINDEX, 60, 0);
    pumpUntilIdle();
    EXPECT_TRUE(closeTo(bufferPixel(list, barPoints(list).thumb), rgbOf(GetSysColor(COLOR_BTNFACE))));
    EXPECT_TRUE(t->barsInBuffer & BAR_VERTICAL);

    // A hook that finds its window gone removes itself.
    HWND gone = makeList(one.page);
    DestroyWindow(gone);
    scrollDragWindow = gone;
    scrollDragHook = SetWindowsHookExW(WH_MOUSE_LL, scrollDragMouseHookProc, GetModuleHandleW(nullptr), 0);
    ASSERT_NE(scrollDragHook, nullptr);
    moveMouseTo(one.top, 30, 30);
    EXPECT_TRUE(pumpUntil([] { return scrollDragHook == nullptr && scrollDragWindow == nullptr; }, 5000));
}

TEST(BufferScrollBars, ATrackWithNoLengthDragsNowhere)
{
    SKIP_WITH_VISUAL_STYLES();
    OnePage one;
    const int nMin = 5;
    HWND w = Scroller::make(one.page, nMin);
    SendMessageW(w, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 30), 0);
    pumpUntilIdle();
    TrackedWindow *t = trackedWindowOf(w);
    // Arrows that meet: no room between them to scale a position by.
    scrollUpArrowRect = {0, 0, 16, 16};
    scrollDownArrowRect = {0, 16, 16, 32};
    scrollThumbRect = {0, 16, 16, 16};
    scrollGrabOffset = 0;
    t->scrollBarState = SCROLLBAR_DRAG_VERTICAL;
    POINT s = {5, 60};
    ClientToScreen(w, &s);
    handleScrollBarMouse(t, w, WM_NCMOUSEMOVE, 0, MAKELPARAM(s.x, s.y));
    EXPECT_EQ(scrollDragPosition, nMin);
    EXPECT_EQ(Scroller::position(w), nMin);
    t->scrollBarState = 0;
}
