// Auto-scroll of pages: the bars and the corner come and go with the content,
// the bars move the content by line and page steps (also past 65535 pixels,
// with the real bar's thumb dragged), a shrinking range clamps, a bar that goes
// off scrolls back first, the options and attributes answer, and the bars of a
// page that is not current wait for it.
#include <windows.h>
#include <gtest/gtest.h>
#include "diverted_fixtures.h"
#include "barhost/bar_host.h"
#include "core/toolkit.h"
#include "render/containers/auto_scroll.h"

using namespace testsupport;
using namespace divertedfixtures;

namespace {

const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

// A 320 x 240 container whose red page scrolls by its content: one child of
// a test class that paints itself, moved and sized by each case.
struct ScrollingPage {
    static constexpr int cw = 320, ch = 240;
    Fill red{0xFFFF0000u};
    PlacedWindow top{20, 20, cw, ch};
    INT_PTR panel = 0;
    HWND panelWindow = nullptr, page = nullptr, content = nullptr;
    ScrollingPage()
    {
        panel = CreatePanelEx(Ostrel_Any, top, 0, 0, cw, ch, nullptr);
        panelWindow = GetPanelExWindow(panel, -1);
        page = AddPanelExPage(panel, red.value());
        pumpUntilIdle();
        EXPECT_EQ(SetPanelExPageScrolling(panel, 0, PANELEX_AUTOSCROLL, 1), 1);
        content = PaintProbe::make(page, {0, 0, 50, 50}, RGB(0, 0, 255));
        pumpUntilIdle();
    }
    ~ScrollingPage() { FreePanelEx(panel); }
    PanelExPage *record() const { return panelRecord(panel)->currentPage; }
    HWND bar(bool horizontal) const
    {
        return reinterpret_cast<HWND>(
            GetPanelExPageAttribute(panel, 0, horizontal ? PANELEX_HSCROLLBAR : PANELEX_VSCROLLBAR));
    }
    bool shown(bool horizontal) const
    {
        return GetPanelExPageAttribute(panel, 0, horizontal ? PANELEX_HSCROLL : PANELEX_VSCROLL) == 1;
    }
    // Gives the content a new rectangle, refreshes as an application does
    // after moving controls, and waits until the bars agree with `h` and `v`.
    // (A move alone marks the extent stale; what refreshes next brings it.)
    bool resize(RECT r, bool h, bool v)
    {
        MoveWindow(content, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        RefreshPanelEx(panel, nullptr, 0);
        const bool agree = pumpUntil([&] { return shown(true) == h && shown(false) == v; }, 3000);
        settle();
        return agree;
    }
    // A bar switched on or off changes the page's size at the next layout.
    void settle()
    {
        RefreshPanelEx(panel, nullptr, REFRESH_UPDATESCROLL);
        pumpUntilIdle();
    }
    // The page window's top-left corner in the container.
    POINT pageAt() const
    {
        RECT r;
        GetWindowRect(page, &r);
        MapWindowPoints(nullptr, panelWindow, reinterpret_cast<POINT *>(&r), 2);
        return {r.left, r.top};
    }
    void scroll(bool horizontal, WORD code)
    {
        SendMessageW(panelWindow, horizontal ? WM_HSCROLL : WM_VSCROLL, code,
                     reinterpret_cast<LPARAM>(bar(horizontal)));
    }
};

}  // namespace

TEST(AutoScroll, BarsAndTheCornerComeAndGoWithTheContent)
{
    ScrollingPage s;
    const int cw = s.cw, ch = s.ch, sw = scrollThumbWidth, sh = scrollThumbHeight;
    ASSERT_TRUE(s.bar(true) && s.bar(false));
    struct Case {
        const char *what;
        RECT content;
        bool h, v;
    } cases[] = {
        {"right edge on the client's edge", {0, 0, cw, 100}, false, false},
        {"one pixel more", {0, 0, cw + 1, 100}, true, false},
        {"taller only", {0, 0, 100, ch + 1}, false, true},
        {"beside the vertical bar", {0, 0, cw - sw, ch + 1}, false, true},
        {"under the vertical bar", {0, 0, cw - sw + 1, ch + 1}, true, true},
        {"both ways", {0, 0, cw + 50, ch + 50}, true, true},
        {"above the horizontal bar", {0, 0, cw + 50, ch - sh}, true, false},
        {"small again", {0, 0, 50, 50}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(s.resize(c.content, c.h, c.v)) << "bars " << s.shown(true) << s.shown(false);
        EXPECT_EQ(IsWindowVisible(s.bar(true)) != 0, c.h);
        EXPECT_EQ(IsWindowVisible(s.bar(false)) != 0, c.v);
        pumpUntilIdle();
        const PanelExPage *page = s.record();
        EXPECT_EQ(page->contentRight, c.content.right - 1);
        EXPECT_EQ(page->contentBottom, c.content.bottom - 1);
        // The page reaches past the content and the client by one pixel, and under shown bars.
        RECT r;
        GetWindowRect(s.page, &r);
        EXPECT_EQ(r.right - r.left, std::max(int(c.content.right) - 1, cw) + 1 + (c.v ? sw : 0));
        EXPECT_EQ(r.bottom - r.top, std::max(int(c.content.bottom) - 1, ch) + 1 + (c.h ? sh : 0));
        // The corner between two bars is button face; the box window itself stays hidden.
        Screen screen(s.top);
        const uint32_t corner = screen.at(cw - sw / 2, ch - sh / 2);
        if (c.h && c.v) {
            EXPECT_TRUE(closeTo(corner, rgbOf(GetSysColor(COLOR_BTNFACE)))) << std::hex << corner;
        } else if (!c.h && !c.v) {
            EXPECT_TRUE(closeTo(corner, 0xFF0000)) << std::hex << corner;
        }
        EXPECT_FALSE(IsWindowVisible(s.record()->scrollBox));
    }
    // Hiding the only child leaves no extent: no bars.
    s.resize({0, 0, cw + 50, ch + 50}, true, true);
    ShowWindow(s.content, SW_HIDE);
    EXPECT_TRUE(pumpUntil([&] { return !s.shown(true) && !s.shown(false); }, 3000));
    s.settle();
    EXPECT_EQ(s.record()->contentRight, -1);
    RECT r;
    GetWindowRect(s.page, &r);
    EXPECT_EQ(r.right - r.left, cw + 1);
    EXPECT_EQ(r.bottom - r.top, ch + 1);
}

TEST(AutoScroll, TheBarsMoveTheContentByLineAndPageSteps)
{
    ScrollingPage s;
    ASSERT_TRUE(s.resize({0, 0, 100, 1000}, false, true));
    const int last = 999 - s.ch + 1;  // the largest position shows the last row at the bottom edge
    struct Step {
        WORD code;
        int position;
    } steps[] = {{SB_LINEDOWN, 10},   {SB_PAGEDOWN, 10 + s.ch}, {SB_LINEUP, s.ch}, {SB_BOTTOM, last},
                 {SB_LINEDOWN, last}, {SB_PAGEUP, last - s.ch}, {SB_TOP, 0},       {SB_LINEUP, 0}};
    for (const Step &step : steps) {
        s.scroll(false, step.code);
        EXPECT_EQ(s.record()->scrollY, step.position) << "code " << step.code;
        EXPECT_EQ(GetScrollPos(s.bar(false), SB_CTL), step.position) << "code " << step.code;
        EXPECT_EQ(s.pageAt().y, -step.position) << "code " << step.code;
    }
    // The same across, with the horizontal bar's page the client less the vertical bar.
    ASSERT_TRUE(s.resize({0, 0, 1000, 1000}, true, true));
    s.scroll(true, SB_LINERIGHT);
    s.scroll(true, SB_PAGERIGHT);
    EXPECT_EQ(s.record()->scrollX, 10 + s.cw - scrollThumbWidth);
    EXPECT_EQ(s.pageAt().x, -(10 + s.cw - scrollThumbWidth));
    // What the page shows follows: the content's blue is on the screen where the red page was.
    Screen screen(s.top);
    EXPECT_TRUE(closeTo(screen.at(20, 20), 0x0000FF)) << std::hex << screen.at(20, 20);
}

TEST(AutoScroll, DraggingTheThumbReachesPositionsPastSixtyFiveThousandPixels)
{
    ScrollingPage s;
    ASSERT_TRUE(s.resize({0, 0, 100, 1000}, false, true));
    // Window positions are 16-bit in the window system, so no child window
    // reaches this far; the extent is what the bar's range comes from.
    const int bottom = 70100;
    s.record()->contentBottom = bottom - 1;
    s.settle();
    const int last = bottom - 1 - s.ch + 1;
    HWND bar = s.bar(false);
    SCROLLINFO range = {};
    range.cbSize = sizeof(range);
    range.fMask = SIF_RANGE;
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &range));
    ASSERT_EQ(range.nMax, bottom - 1);
    SCROLLBARINFO info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetScrollBarInfo(bar, OBJID_CLIENT, &info));
    RECT client;
    GetClientRect(bar, &client);
    // The whole drag is queued before the bar's own tracking loop takes it;
    // queued input goes to the window under the pointer, so the drag ends on
    // the bar (its last pixels, past where the thumb can go).
    moveMouseTo(bar, client.right / 2, (info.xyThumbTop + info.xyThumbBottom) / 2);
    INPUT press = {};
    press.type = INPUT_MOUSE;
    press.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    SendInput(1, &press, sizeof(INPUT));
    POINT end = {client.right / 2, client.bottom - 2};
    ClientToScreen(bar, &end);
    SetCursorPos(end.x, end.y);
    INPUT moveAndRelease[2] = {};
    moveAndRelease[0].type = moveAndRelease[1].type = INPUT_MOUSE;
    moveAndRelease[0].mi.dwFlags = MOUSEEVENTF_MOVE;
    moveAndRelease[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, moveAndRelease, sizeof(INPUT));
    EXPECT_TRUE(pumpUntil([&] { return s.record()->scrollY == last; }, 5000)) << s.record()->scrollY;
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), last);

    // The page window stops at the window system's limit, and comes back
    // to its place once scrolled within reach again. A thumb message that no
    // tracking of the bar stands behind keeps its own 16 bits.
    EXPECT_EQ(s.pageAt().y, -32768);
    SendMessageW(s.panelWindow, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 500), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(s.record()->scrollY, 500);
    EXPECT_EQ(s.pageAt().y, -500);
    // Line and page steps beyond 65535 too.
    s.scroll(false, SB_BOTTOM);
    s.scroll(false, SB_PAGEUP);
    s.scroll(false, SB_LINEDOWN);
    EXPECT_EQ(s.record()->scrollY, last - s.ch + 10);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), last - s.ch + 10);
}

TEST(AutoScroll, ShrinkingContentClampsAndABarGoingOffScrollsBackFirst)
{
    ScrollingPage s;
    ASSERT_TRUE(s.resize({0, 0, 100, 1000}, false, true));
    s.scroll(false, SB_BOTTOM);
    ASSERT_EQ(s.record()->scrollY, 999 - s.ch + 1);
    // The range shrinks while scrolled to the end: the bar clamps, the content follows.
    MoveWindow(s.content, 0, 0, 100, 800, TRUE);
    RefreshPanelEx(s.panel, nullptr, 0);
    const int last = 799 - s.ch + 1;
    EXPECT_TRUE(pumpUntil([&] { return s.record()->scrollY == last; }, 3000)) << s.record()->scrollY;
    EXPECT_EQ(GetScrollPos(s.bar(false), SB_CTL), last);
    EXPECT_EQ(s.pageAt().y, -last);
    // No longer needed: back to the top, then off.
    EXPECT_TRUE(s.resize({0, 0, 100, 100}, false, false));
    EXPECT_EQ(s.record()->scrollY, 0);
    EXPECT_EQ(s.record()->rangeY, 0);
    EXPECT_EQ(s.pageAt().y, 0);
    EXPECT_EQ(GetScrollPos(s.bar(false), SB_CTL), 0);
}

TEST(AutoScroll, OptionsAndAttributes)
{
    ScrollingPage s;
    // Not found: nothing changes, 0.
    EXPECT_EQ(SetPanelExPageScrolling(s.panel, 7, PANELEX_AUTOSCROLL, 1), 0);
    EXPECT_EQ(SetPanelExPageScrolling(reinterpret_cast<INT_PTR>(s.top.operator HWND()), 0, PANELEX_AUTOSCROLL, 1), 0);
    EXPECT_EQ(GetPanelExPageAttribute(s.panel, 7, PANELEX_AUTOSCROLL), 0);
    EXPECT_EQ(GetPanelExPageAttribute(0, 0, PANELEX_AUTOSCROLL), 0);
    // The page window is as good as its index.
    EXPECT_EQ(GetPanelExPageAttribute(s.panel, reinterpret_cast<INT_PTR>(s.page), PANELEX_AUTOSCROLL), 1);
    EXPECT_NE(menuKeyboardHook, nullptr) << "auto-scroll pages get the menus' keyboard hook";

    wchar_t className[32] = L"";
    GetClassNameW(s.bar(true), className, 32);
    EXPECT_STREQ(className, L"ScrollBar");
    GetClassNameW(s.record()->scrollBox, className, 32);
    EXPECT_STREQ(className, L"Ostrel_ScrollbarBox");

    // Option-only values and unknown attributes answer 0, set or not.
    ASSERT_EQ(SetPanelExPageScrolling(s.panel, 0,
                                      AUTOSCROLL_NOHORIZONTAL | AUTOSCROLL_NOVERTICAL | PANELEX_SCROLLBARSOUTSIDE, 1),
              1);
    EXPECT_TRUE(s.record()->noHorizontal);
    EXPECT_TRUE(s.record()->noVertical);
    EXPECT_TRUE(s.record()->barsOutside);
    for (int attribute : {AUTOSCROLL_NOHORIZONTAL, AUTOSCROLL_NOVERTICAL, PANELEX_SCROLLBARSOUTSIDE, 0, 3, 4096})
        EXPECT_EQ(GetPanelExPageAttribute(s.panel, 0, attribute), 0) << attribute;

    // With both kept off, content that outgrows the page brings no bar.
    MoveWindow(s.content, 0, 0, 1000, 1000, TRUE);
    pumpUntilIdle();
    RefreshPanelEx(s.panel, nullptr, REFRESH_UPDATESCROLL);
    EXPECT_FALSE(s.shown(true));
    EXPECT_FALSE(s.shown(false));
    // Allowed again, the bars come; kept off again, a bar that is on stays while it is needed.
    SetPanelExPageScrolling(s.panel, 0, AUTOSCROLL_NOHORIZONTAL | AUTOSCROLL_NOVERTICAL, 0);
    RefreshPanelEx(s.panel, nullptr, REFRESH_UPDATESCROLL);
    EXPECT_TRUE(s.shown(true) && s.shown(false));
    SetPanelExPageScrolling(s.panel, 0, AUTOSCROLL_NOHORIZONTAL, 1);
    RefreshPanelEx(s.panel, nullptr, REFRESH_UPDATESCROLL);
    EXPECT_TRUE(s.shown(true));
    EXPECT_TRUE(s.resize({0, 0, 100, 1000}, false, true));
    EXPECT_TRUE(s.resize({0, 0, 1000, 1000}, false, true)) << "not back while kept off";

    // A state other than 0 and 1 changes no option and still answers 1.
    EXPECT_EQ(SetPanelExPageScrolling(s.panel, 0, PANELEX_AUTOSCROLL | AUTOSCROLL_NOHORIZONTAL, 2), 1);
    EXPECT_EQ(GetPanelExPageAttribute(s.panel, 0, PANELEX_AUTOSCROLL), 1);
    EXPECT_TRUE(s.record()->noHorizontal);
    // Auto-scroll off: the attribute says so and the bars keep what they are.
    EXPECT_EQ(SetPanelExPageScrolling(s.panel, 0, PANELEX_AUTOSCROLL, 0), 1);
    EXPECT_EQ(GetPanelExPageAttribute(s.panel, 0, PANELEX_AUTOSCROLL), 0);
    EXPECT_TRUE(s.shown(false));
    // Bars asked for by their own options are shown and say so; asked off, they go.
    EXPECT_EQ(SetPanelExPageScrolling(s.panel, 0, PANELEX_HSCROLL | PANELEX_VSCROLL, 1), 1);
    EXPECT_TRUE(s.shown(true) && s.shown(false));
    EXPECT_TRUE(IsWindowVisible(s.bar(true)) && IsWindowVisible(s.bar(false)));
    EXPECT_EQ(SetPanelExPageScrolling(s.panel, 0, PANELEX_HSCROLL | PANELEX_VSCROLL, 0), 1);
    EXPECT_FALSE(s.shown(true) || s.shown(false));
    EXPECT_FALSE(IsWindowVisible(s.bar(true)) || IsWindowVisible(s.bar(false)));
}

TEST(AutoScroll, BarsOfAPageNotShownWaitForIt)
{
    Fill red(0xFFFF0000u);
    PlacedWindow top(20, 20, 320, 240);
    INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 0, 0, 320, 240, nullptr);
    AddPanelExPage(panel, red.value());
    HWND second = AddPanelExPage(panel, red.value());
    pumpUntilIdle();
    ASSERT_EQ(GetPanelExCurrentPage(panel), 0);
    // Both bars by their own options on a page not shown: made hidden, wished on.
    ASSERT_EQ(SetPanelExPageScrolling(panel, 1, PANELEX_HSCROLL | PANELEX_VSCROLL, 1), 1);
    HWND h = reinterpret_cast<HWND>(GetPanelExPageAttribute(panel, 1, PANELEX_HSCROLLBAR));
    HWND v = reinterpret_cast<HWND>(GetPanelExPageAttribute(panel, 1, PANELEX_VSCROLLBAR));
    ASSERT_TRUE(h && v);
    EXPECT_FALSE(IsWindowVisible(h) || IsWindowVisible(v));
    EXPECT_EQ(GetPanelExPageAttribute(panel, 1, PANELEX_HSCROLL), 1);
    EXPECT_EQ(GetPanelExPageAttribute(panel, 1, PANELEX_VSCROLL), 1);
    // Asked again while the page is still not shown: still hidden.
    SetPanelExPageScrolling(panel, reinterpret_cast<INT_PTR>(second), PANELEX_VSCROLL, 1);
    EXPECT_FALSE(IsWindowVisible(v));
    ShowPanelExPage(panel, 1);
    EXPECT_TRUE(IsWindowVisible(h) && IsWindowVisible(v));
    ShowPanelExPage(panel, 0);
    EXPECT_FALSE(IsWindowVisible(h) || IsWindowVisible(v));

    // One bar alone, on the shown page: made shown, with the (hidden) corner box.
    ASSERT_EQ(SetPanelExPageScrolling(panel, 0, PANELEX_HSCROLL, 1), 1);
    HWND alone = reinterpret_cast<HWND>(GetPanelExPageAttribute(panel, 0, PANELEX_HSCROLLBAR));
    ASSERT_NE(alone, nullptr);
    EXPECT_TRUE(IsWindowVisible(alone));
    EXPECT_EQ(GetPanelExPageAttribute(panel, 0, PANELEX_HSCROLL), 1);
    EXPECT_EQ(GetPanelExPageAttribute(panel, 0, PANELEX_VSCROLLBAR), 0);
    PanelExPage *page = panelRecord(panel)->currentPage;
    ASSERT_NE(page->scrollBox, nullptr);
    EXPECT_FALSE(IsWindowVisible(page->scrollBox));
    EXPECT_EQ(GetParent(page->scrollBox), GetPanelExWindow(panel, -1));
    // Laid out along the bottom edge.
    RECT r;
    GetWindowRect(alone, &r);
    MapWindowPoints(nullptr, GetPanelExWindow(panel, -1), reinterpret_cast<POINT *>(&r), 2);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 320);
    EXPECT_EQ(r.top, 240 - scrollThumbHeight);
    EXPECT_EQ(r.bottom, 240);
    FreePanelEx(panel);
}
