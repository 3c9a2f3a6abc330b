// ExplorerBar: groups and items stacked by the skin's metrics, additions that
// move only what changes, clicks by real pointer input (items reach the
// parent, headers never do), the group animation driven phase by phase as the
// animation and render threads call it (heights and opacities per frame, one
// layout per bar and tick moving each window once, a render that comes after
// the next tick has begun, every tick showing what a whole repaint shows) and
// on the real threads to its exact end, bars freed in the middle of their
// animations without crash or leak, and the skin's looks as pixels, the
// Office 2007 scheme variants included.
#include <windows.h>
#include <gtest/gtest.h>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>
#include "control_fixtures.h"
#include "gdi_ledger.h"
#include "controls/buttonex.h"
#include "controls/explorerbar.h"
#include "core/control_ids.h"
#include "core/gradient.h"
#include "render/tracking/window_tracking.h"
#include "skin/builtin_skins.h"
#include "skin/skin_tree.h"

using namespace testsupport;
using namespace panelfixtures;
using namespace controlfixtures;

OSTREL_ALSO_CLASSIC

namespace {

const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

const uint32_t barColour = 0xC80000, groupColour = 0x00A000;

std::wstring rgbText(uint32_t c)
{
    return L"rgb(" + std::to_wstring((c >> 16) & 0xFF) + L"," + std::to_wstring((c >> 8) & 0xFF) + L"," +
           std::to_wstring(c & 0xFF) + L");";
}

// Metrics of the tests: group height 90 for three items, 25 for none.
INT_PTR makeMetricSkin(const wchar_t *name, const std::wstring &groupBackground)
{
    const INT_PTR skin = CreateSkin(name);
    SetSkinAutoUpdate(skin, 0);
    const struct {
        const wchar_t *property, *value;
    } values[] = {
        {L"margin", L"left: 4; top: 6; right: 4; bottom: 50;"},
        {L"group padding", L"left: 2; top: 3; right: 2; bottom: 5;"},
        {L"group margin", L"left: 5; top: 10; right: 5; bottom: 10;"},
        {L"item padding", L"left: 1; top: 0; right: 1; bottom: 2;"},
        {L"header height", L"25;"},
        {L"item height", L"22;"},
    };
    for (const auto &v : values)
        SetSkinProperty(skin, L"explorerbar", L"normal", v.property, v.value);
    SetSkinProperty(skin, L"explorerbar", L"normal", L"background", rgbText(barColour).c_str());
    SetSkinProperty(skin, L"explorerbar", L"normal", L"group background", groupBackground.c_str());
    SetSkinAutoUpdate(skin, 1);
    return skin;
}

INT_PTR metricSkin()
{
    static const INT_PTR skin = makeMetricSkin(L"explorer bar metrics", rgbText(groupColour));
    return skin;
}

// The same metrics with groups shaded from red at the top to blue at the bottom.
INT_PTR gradientSkin()
{
    static const INT_PTR skin = makeMetricSkin(L"explorer bar gradient", L"gradient: vertical, #ff0000, #0000ff;");
    return skin;
}

RECT windowIn(HWND window, HWND parent)
{
    RECT r = {};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

int heightOf(HWND window)
{
    RECT r = {};
    GetClientRect(window, &r);
    return r.bottom;
}

// A bar of 200 x 400 on a notified top window.
struct BarWindow {
    NotifiedWindow parent{240, 440};
    INT_PTR bar = 0;
    explicit BarWindow(INT_PTR skin = metricSkin())
    {
        bar = CreateExplorerBar(parent.top, Ostrel_Any, 0, 0, 200, 400, skin);
        pumpUntilIdle();
    }
    ~BarWindow()
    {
        parent.pointerAway();
        FreeExplorerBar(bar);
        pumpUntil([] { return recordsAwaitingAnimationRelease() == 0; }, 10000);
    }
    ExplorerBar *record() const { return getExplorerBar(bar); }
    ExplorerBarGroup *group(int index) const { return explorerBarGroupAt(record(), index); }
    HWND window() const { return GetExplorerBarHandle(INT32(bar)); }
};

// Calls the animation callback the way the threads do, for one bar.
struct PhaseDriver {
    ExplorerBar *bar;
    INT_PTR call(ExplorerBarGroup *group, int phase) const
    {
        return explorerBarGroupAnimationProc(1, phase, INT64(reinterpret_cast<INT_PTR>(group)),
                                             INT64(reinterpret_cast<INT_PTR>(bar)));
    }
    // One tick of these groups; true when the first of them finished.
    bool tick(std::vector<ExplorerBarGroup *> groups) const
    {
        call(groups.front(), ANIMATION_GROUP_BEGIN);
        bool done = false;
        for (ExplorerBarGroup *group : groups) {
            const bool finished = call(group, ANIMATION_FRAME) != 0;
            if (group == groups.front())
                done = finished;
        }
        call(groups.back(), ANIMATION_GROUP_END);
        call(groups.front(), ANIMATION_RENDER);
        return done;
    }
};

struct Frames {
    std::vector<int> heights, opacities;
};

// Runs one group's animation to its end, recording the panel height and page
// opacity after each rendered frame.
Frames runAnimation(ExplorerBarGroup *group, int limit = 200)
{
    PhaseDriver driver{group->bar};
    driver.call(group, ANIMATION_STARTED);
    Frames frames;
    for (int i = 0; i < limit; ++i) {
        const bool done = driver.tick({group});
        frames.heights.push_back(heightOf(group->panel));
        frames.opacities.push_back(panelRecord(reinterpret_cast<INT_PTR>(group->panel))->currentPage->opacity);
        if (done)
            break;
    }
    return frames;
}

std::vector<int> head(const std::vector<int> &v, size_t n)
{
    return std::vector<int>(v.begin(), v.begin() + std::min(n, v.size()));
}

std::vector<int> tail(const std::vector<int> &v, size_t n)
{
    return std::vector<int>(v.end() - std::min(n, v.size()), v.end());
}

}  // namespace

// ---- Groups, items and layout -----------------------------------------------------------------

TEST(ExplorerBarLayout, GroupsAndItemsStackByTheMetrics)
{
    BarWindow w;
    ASSERT_NE(w.bar, 0);
    const INT_PTR header0 = AddExplorerBarGroup(w.bar, L"First", 0);
    ASSERT_GE(header0, 10001);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(AddExplorerBarItem(w.bar, -1, -1, L"item"), 0);
    ASSERT_NE(AddExplorerBarGroup(w.bar, L"Second", 0), 0);
    const ExplorerBar *bar = w.record();
    EXPECT_EQ(explorerBarGroupHeight(bar, 0), 25) << "18 raised to the header height";
    EXPECT_EQ(explorerBarGroupHeight(bar, 1), 42);
    EXPECT_EQ(explorerBarGroupHeight(bar, 3), 90);

    const ExplorerBarGroup *g0 = w.group(0), *g1 = w.group(1);
    EXPECT_EQ(g0->headerId, header0);
    const RECT h0 = windowIn(g0->headerWindow, bar->page), p0 = windowIn(g0->panel, bar->page);
    const RECT h1 = windowIn(g1->headerWindow, bar->page), p1 = windowIn(g1->panel, bar->page);
    EXPECT_EQ(h0.left, 6);
    EXPECT_EQ(h0.right, 6 + 188);
    EXPECT_EQ(h0.top, 9);
    EXPECT_EQ(h0.bottom - h0.top, 25);
    EXPECT_EQ(p0.top, 34);
    EXPECT_EQ(p0.bottom - p0.top, 90);
    EXPECT_EQ(h1.top, 34 + 90 + 5 + 3);
    EXPECT_EQ(p1.top, h1.top + 25);
    EXPECT_EQ(p1.bottom - p1.top, 25);

    // Items hang from the panel's bottom, the first at group margin top.
    int expectedTop = 10;
    for (const ExplorerBarItem &item : g0->items) {
        const RECT r = windowIn(item.buttonWindow, g0->panelPage);
        EXPECT_EQ(r.top, expectedTop);
        EXPECT_EQ(r.left, 6);
        EXPECT_EQ(r.right - r.left, 176);
        EXPECT_EQ(r.bottom - r.top, 22);
        expectedTop += 24;
    }
    EXPECT_EQ(IsExplorerBarGroup(w.bar, 1, 0), 1);
    EXPECT_EQ(IsExplorerBarGroup(w.bar, 2, 0), 0);
    EXPECT_EQ(GetExplorerBarSkin(w.bar), metricSkin());
}

TEST(ExplorerBarLayout, AVerticalScrollBarNarrowsHeadersAndPanels)
{
    BarWindow w;
    EXPECT_EQ(GetPanelExPageAttribute(w.bar, 0, PANELEX_AUTOSCROLL), 1);
    AddExplorerBarGroup(w.bar, L"first", 0);
    const RECT wide = windowIn(w.group(0)->headerWindow, w.record()->page);
    EXPECT_EQ(wide.right - wide.left, 188);
    // Taller than the bar: the page brings its vertical bar, never a horizontal one.
    for (int g = 0; g < 5; ++g) {
        AddExplorerBarGroup(w.bar, L"more", 0);
        for (int i = 0; i < 3; ++i)
            AddExplorerBarItem(w.bar, -1, -1, L"item");
    }
    SendMessageW(w.window(), WM_SIZE, 0, MAKELPARAM(200, 400));
    pumpUntilIdle();
    ASSERT_EQ(GetPanelExPageAttribute(w.bar, 0, PANELEX_VSCROLL), 1);
    EXPECT_EQ(GetPanelExPageAttribute(w.bar, 0, PANELEX_HSCROLL), 0);
    RECT scroll = {};
    GetClientRect(reinterpret_cast<HWND>(GetPanelExPageAttribute(w.bar, 0, PANELEX_VSCROLLBAR)), &scroll);
    ASSERT_GT(scroll.right, 0);
    for (int g = 0; g < 6; ++g) {
        const RECT header = windowIn(w.group(g)->headerWindow, w.record()->page);
        const RECT panel = windowIn(w.group(g)->panel, w.record()->page);
        EXPECT_EQ(header.right - header.left, 188 - scroll.right) << g;
        EXPECT_EQ(panel.right - panel.left, 188 - scroll.right) << g;
    }
}

TEST(ExplorerBarLayout, ItemsAndGroupsAreRefusedWhereTheyCannotGo)
{
    BarWindow w;
    EXPECT_EQ(AddExplorerBarItem(w.bar, -1, -1, L"x"), 0) << "no group";
    EXPECT_EQ(GetExplorerBarGroupState(w.bar, 0), 0);
    EXPECT_EQ(IsExplorerBarGroup(w.bar, 0, 1), 0);
    AddExplorerBarGroup(w.bar, L"a", 0);
    AddExplorerBarGroup(w.bar, L"b", 0);
    EXPECT_EQ(AddExplorerBarItem(w.bar, 2, -1, L"x"), 0) << "past the last group";
    EXPECT_NE(AddExplorerBarItem(w.bar, 0, 500, L"x"), 0);
    EXPECT_EQ(AddExplorerBarItem(w.bar, 0, 500, L"again"), 0) << "used in this group";
    const INT_PTR other = AddExplorerBarItem(w.bar, 1, 500, L"elsewhere");
    EXPECT_NE(other, 0);
    EXPECT_NE(GetButtonExHandle(INT32(getButtonEx(other)->id)), nullptr) << "the button window is returned";
    const INT_PTR allocated = AddExplorerBarItem(w.bar, 0, -1, L"y");
    EXPECT_GE(allocated, 10001);
    EXPECT_LE(allocated, 65534);
    EXPECT_EQ(AddExplorerBarGroup(0x4444, L"none", 0), 0);
    EXPECT_EQ(CreateExplorerBar(nullptr, Ostrel_Any, 0, 0, 10, 10, 0), 0);
    EXPECT_EQ(FreeExplorerBar(0x4444), 0);
}

TEST(ExplorerBarLayout, ACollapsedGroupStartsAtHeightZeroAndKeepsItsFullHeight)
{
    BarWindow w;
    AddExplorerBarGroup(w.bar, L"closed", EXPLORERBAR_COLLAPSED);
    ExplorerBarGroup *g = w.group(0);
    EXPECT_EQ(heightOf(g->panel), 0);
    EXPECT_EQ(GetExplorerBarGroupState(w.bar, 0), 1);
    EXPECT_EQ(GetButtonExToggleState(reinterpret_cast<INT_PTR>(g->headerWindow)), BUTTONEX_TOGGLE_ON);
    for (int i = 0; i < 3; ++i)
        AddExplorerBarItem(w.bar, 0, -1, L"item");
    EXPECT_EQ(heightOf(g->panel), 0);
    EXPECT_EQ(g->fullHeight, 90);
}

TEST(ExplorerBarLayout, FailedCreationsGiveTheirIdBack)
{
    EXPECT_EQ(CreateExplorerBar(reinterpret_cast<HWND>(0x5678), 888, 0, 0, 10, 10, 0), 0);
    EXPECT_EQ(getControlWindow(888), nullptr);
    TopWindow top;
    const INT_PTR made = CreateExplorerBar(top, 888, 0, 0, 100, 100, 0);
    ASSERT_NE(made, 0);
    EXPECT_EQ(GetExplorerBarHandle(888), reinterpret_cast<HWND>(made));
    EXPECT_EQ(CreateExplorerBar(top, 888, 0, 0, 100, 100, 0), 0) << "in use";
    EXPECT_EQ(GetExplorerBarSkin(888), sysXBarSkin);
    EXPECT_EQ(FreeExplorerBar(888), 1);
    EXPECT_EQ(GetExplorerBarHandle(888), nullptr);
}

// ---- Clicks -----------------------------------------------------------------------------------

TEST(ExplorerBarClicks, ItemClicksReachTheParentAndHeaderClicksNever)
{
    BarWindow w;
    AddExplorerBarGroup(w.bar, L"group", 0);
    AddExplorerBarItem(w.bar, 0, 4242, L"item");
    ExplorerBarGroup *g = w.group(0);
    const RECT item = windowIn(g->items.begin()->buttonWindow, w.parent.top);
    clickAt(w.parent.top, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
    EXPECT_TRUE(pumpUntil([&] { return !w.parent.received(WM_COMMAND).empty(); }, 5000));
    EXPECT_EQ(w.parent.received(WM_COMMAND), std::vector<WPARAM>{4242});

    const RECT header = windowIn(g->headerWindow, w.parent.top);
    clickAt(w.parent.top, (header.left + header.right) / 2, (header.top + header.bottom) / 2);
    EXPECT_TRUE(pumpUntil([&] { return GetExplorerBarGroupState(w.bar, 0) == 1; }, 5000));
    EXPECT_EQ(w.parent.received(WM_COMMAND).size(), 1u) << "the header click stays in the bar";
    // The real threads run the animation to exactly 0 and a page opacity of 0.
    EXPECT_TRUE(pumpUntil([&] { return heightOf(g->panel) == 0; }, 10000));
    EXPECT_TRUE(
        pumpUntil([&] { return panelRecord(reinterpret_cast<INT_PTR>(g->panel))->currentPage->opacity == 0; }, 5000));
    EXPECT_EQ(GetButtonExToggleState(reinterpret_cast<INT_PTR>(g->headerWindow)), BUTTONEX_TOGGLE_ON);
    const int animationId = g->animationId;
    EXPECT_GE(animationId, 0);
    SendMessageW(w.record()->page, WM_COMMAND, WPARAM(g->headerId), 0);
    EXPECT_EQ(GetExplorerBarGroupState(w.bar, 0), 0);
    EXPECT_TRUE(pumpUntil([&] { return heightOf(g->panel) == 42; }, 10000));
    EXPECT_EQ(g->animationId, animationId) << "one ID for all the group's animations";
    EXPECT_TRUE(
        pumpUntil([&] { return panelRecord(reinterpret_cast<INT_PTR>(g->panel))->currentPage->opacity == 255; }, 5000));
}

namespace {

// What reaches a bar window during an animation on the real threads.
struct TickMessages {
    WNDPROC previous = nullptr;
    int depth = 0;         // inside a render paint
    int sentPaints = 0;    // WM_RENDERPANELEX sent by the render thread
    int postedPaints = 0;  // WM_RENDERPANELEX taken from the queue
    int layoutsInPaint = 0, layoutsAlone = 0;
} tickMessages;

LRESULT CALLBACK tickMessagesProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TickMessages &t = tickMessages;
    if (message == WM_RENDERPANELEX)
        ++((InSendMessageEx(nullptr) & ISMEX_SEND) ? t.sentPaints : t.postedPaints);
    if (message == WM_SIZE)
        ++(t.depth > 0 ? t.layoutsInPaint : t.layoutsAlone);
    t.depth += message == WM_RENDERPANELEX ? 1 : 0;
    const LRESULT result = CallWindowProcW(t.previous, window, message, wParam, lParam);
    t.depth -= message == WM_RENDERPANELEX ? 1 : 0;
    return result;
}

}  // namespace

// On the real threads a tick reaches this thread as one message, the render
// paint, which lays the bar out before it paints; no paint is posted besides.
TEST(ExplorerBarAnimation, EachTickIsLaidOutAndPaintedInOneMessage)
{
    BarWindow w;
    w.parent.pointerAway();
    for (int n = 0; n < 2; ++n) {
        AddExplorerBarGroup(w.bar, L"group", 0);
        for (int i = 0; i < 3; ++i)
            AddExplorerBarItem(w.bar, -1, -1, L"item");
    }
    pumpUntilIdle();
    ExplorerBar *bar = w.record();
    tickMessages = TickMessages{};
    tickMessages.previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(bar->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(tickMessagesProc)));
    for (int g = 0; g < 2; ++g)
        SendMessageW(bar->page, WM_COMMAND, WPARAM(w.group(g)->headerId), 0);
    EXPECT_TRUE(pumpUntil([&] { return heightOf(w.group(0)->panel) == 0 && heightOf(w.group(1)->panel) == 0; }, 10000));
    pumpUntilIdle();
    SetWindowLongPtrW(bar->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(tickMessages.previous));
    EXPECT_GE(tickMessages.layoutsInPaint, 20) << "a collapse of 27 frames";
    EXPECT_LE(tickMessages.layoutsInPaint, tickMessages.sentPaints);
    EXPECT_EQ(tickMessages.layoutsAlone, 0) << "a layout as a message of its own";
    EXPECT_EQ(tickMessages.postedPaints, 0);
    EXPECT_EQ(windowIn(w.group(1)->headerWindow, bar->page).top, 6 + 3 + 25 + 0 + 5 + 3);
}

// Part way through a collapse the items a person sees take the clicks, where
// they show: the group's page has slid up inside the panel, the last item lies
// whole in the panel and the one before it only by its lower part.
TEST(ExplorerBarClicks, ItemsOfAGroupPartWayClosedTakeTheirClicksWhereTheyShow)
{
    BarWindow w;
    AddExplorerBarGroup(w.bar, L"group", 0);
    for (int id : {501, 502, 503})
        AddExplorerBarItem(w.bar, 0, id, L"item");
    ExplorerBarGroup *g = w.group(0);
    PhaseDriver driver{w.record()};
    g->collapsed = 1;
    driver.call(g, ANIMATION_STARTED);
    while (heightOf(g->panel) > 45)
        ASSERT_FALSE(driver.tick({g}));
    pumpUntilIdle();
    // Items of 22 hang from 10 above the panel's bottom, 2 apart.
    const RECT panel = windowIn(g->panel, w.parent.top);
    const int middleShown = panel.bottom - panel.top - 10 - 22 - 2;
    ASSERT_TRUE(middleShown > 2 && middleShown < 22) << "the middle item shows only its lower part: " << middleShown;
    const int x = (panel.left + panel.right) / 2;
    clickAt(w.parent.top, x, panel.bottom - 10 - 11);
    EXPECT_TRUE(pumpUntil([&] { return w.parent.received(WM_COMMAND).size() == 1; }, 5000));
    clickAt(w.parent.top, x, panel.top + 2);
    EXPECT_TRUE(pumpUntil([&] { return w.parent.received(WM_COMMAND).size() == 2; }, 5000));
    EXPECT_EQ(w.parent.received(WM_COMMAND), (std::vector<WPARAM>{503, 502}));
}

// ---- The group animation, phase by phase ------------------------------------------------------

TEST(ExplorerBarAnimation, ExpandingAndCollapsingFollowTheEasing)
{
    BarWindow w;
    AddExplorerBarGroup(w.bar, L"group", EXPLORERBAR_COLLAPSED);
    for (int i = 0; i < 3; ++i)
        AddExplorerBarItem(w.bar, 0, -1, L"item");
    ExplorerBarGroup *g = w.group(0);
    g->collapsed = 0;
    Frames open = runAnimation(g);
    EXPECT_EQ(open.heights.size(), 27u);
    EXPECT_EQ(head(open.heights, 6), (std::vector<int>{2, 13, 23, 31, 38, 45}));
    EXPECT_EQ(tail(open.heights, 4), (std::vector<int>{87, 88, 89, 90}));
    EXPECT_EQ(head(open.opacities, 6), (std::vector<int>{6, 37, 64, 88, 109, 127}));
    EXPECT_EQ(open.opacities.back(), 255);

    g->collapsed = 1;
    Frames shut = runAnimation(g);
    EXPECT_EQ(shut.heights.size(), 27u);
    EXPECT_EQ(head(shut.heights, 6), (std::vector<int>{88, 77, 67, 59, 52, 45}));
    EXPECT_EQ(tail(shut.heights, 4), (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(shut.opacities.back(), 0);

    // Already at height 0: the first frame ends it.
    Frames again = runAnimation(g);
    EXPECT_EQ(again.heights, std::vector<int>{0});
    EXPECT_EQ(again.opacities, std::vector<int>{0});
}

TEST(ExplorerBarAnimation, AnEmptyGroupExpandsToTheHeaderHeight)
{
    BarWindow w;
    AddExplorerBarGroup(w.bar, L"empty", EXPLORERBAR_COLLAPSED);
    ExplorerBarGroup *g = w.group(0);
    g->collapsed = 0;
    EXPECT_EQ(runAnimation(g).heights,
              (std::vector<int>{2, 5, 7, 10, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}));
}

TEST(ExplorerBarAnimation, ASecondClickReversesTheSameAnimation)
{
    BarWindow w;
    AddExplorerBarGroup(w.bar, L"group", 0);
    for (int i = 0; i < 3; ++i)
        AddExplorerBarItem(w.bar, 0, -1, L"item");
    ExplorerBarGroup *g = w.group(0);
    PhaseDriver driver{w.record()};
    g->collapsed = 1;
    driver.call(g, ANIMATION_STARTED);
    for (int i = 0; i < 5; ++i)
        driver.tick({g});
    ASSERT_EQ(heightOf(g->panel), 52);
    g->collapsed = 0;
    driver.call(g, ANIMATION_STARTED);
    driver.tick({g});
    EXPECT_EQ(heightOf(g->panel), 54) << "on from where it was, by a step of 2";
}

TEST(ExplorerBarAnimation, AllGroupsOfABarMoveInOneLayoutPerTick)
{
    BarWindow w;
    for (int n = 0; n < 2; ++n) {
        AddExplorerBarGroup(w.bar, L"group", 0);
        for (int i = 0; i < 3; ++i)
            AddExplorerBarItem(w.bar, -1, -1, L"item");
    }
    ExplorerBar *bar = w.record();
    ExplorerBarGroup *a = w.group(0), *b = w.group(1);
    MessageRecorder moves;
    moves.onlyMessages({WM_SIZE, WM_WINDOWPOSCHANGED});
    for (HWND window : {bar->window, a->headerWindow, a->panel, a->panelPage, b->headerWindow, b->panel, b->panelPage})
        moves.watch(window);
    for (ExplorerBarGroup *group : {a, b})
        for (const ExplorerBarItem &item : group->items)
            moves.watch(item.buttonWindow);
    const auto count = [&](HWND window, UINT message) {
        size_t n = 0;
        for (const RecordedMessage &m : moves.messagesOf(window))
            n += m.message == message ? 1 : 0;
        return n;
    };
    PhaseDriver driver{bar};
    a->collapsed = b->collapsed = 1;
    driver.call(a, ANIMATION_STARTED);
    driver.call(b, ANIMATION_STARTED);

    driver.call(a, ANIMATION_GROUP_BEGIN);
    driver.call(a, ANIMATION_FRAME);
    driver.call(b, ANIMATION_FRAME);
    EXPECT_EQ(heightOf(a->panel), 90) << "nothing moves before the render call";
    EXPECT_EQ(heightOf(b->panel), 90);
    driver.call(b, ANIMATION_GROUP_END);
    driver.call(a, ANIMATION_RENDER);
    EXPECT_EQ(heightOf(a->panel), 88);
    EXPECT_EQ(heightOf(b->panel), 88);
    EXPECT_EQ(count(bar->window, WM_SIZE), 1u) << "one layout for both groups";
    EXPECT_EQ(windowIn(b->headerWindow, bar->page).top, 34 + 88 + 5 + 3) << "the groups below follow";
    EXPECT_EQ(windowIn(b->panel, bar->page).top, 34 + 88 + 5 + 3 + 25);
    // Each window moves once, sized and placed together; what stays is left alone.
    EXPECT_EQ(count(a->panel, WM_WINDOWPOSCHANGED), 1u);
    EXPECT_EQ(count(b->panel, WM_WINDOWPOSCHANGED), 1u);
    EXPECT_EQ(count(b->headerWindow, WM_WINDOWPOSCHANGED), 1u);
    EXPECT_EQ(count(a->headerWindow, WM_WINDOWPOSCHANGED), 0u);
    // A panel's page slides up by what the panel lost, unsized, and its items ride on it.
    for (ExplorerBarGroup *group : {a, b}) {
        EXPECT_EQ(count(group->panelPage, WM_WINDOWPOSCHANGED), 1u);
        EXPECT_EQ(count(group->panelPage, WM_SIZE), 0u);
        EXPECT_EQ(windowIn(group->panelPage, group->panel).top, -2);
        for (const ExplorerBarItem &item : group->items)
            EXPECT_TRUE(moves.messagesOf(item.buttonWindow).empty());
    }
    // The z-order the layout's batch gives: the last group's panel on top.
    std::vector<HWND> order;
    for (HWND child = GetWindow(bar->page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        order.push_back(child);
    EXPECT_EQ(order, (std::vector<HWND>{b->panel, b->headerWindow, a->panel, a->headerWindow}));

    // A render that comes after the next tick has begun applies that tick's
    // frames too: the latest heights.
    driver.call(a, ANIMATION_GROUP_BEGIN);
    driver.call(a, ANIMATION_FRAME);
    driver.call(a, ANIMATION_GROUP_END);
    driver.call(a, ANIMATION_GROUP_BEGIN);
    driver.call(a, ANIMATION_FRAME);
    driver.call(a, ANIMATION_GROUP_END);
    driver.call(a, ANIMATION_RENDER);
    EXPECT_EQ(heightOf(a->panel), 67);
}

TEST(ExplorerBarAnimation, EveryTickShowsWhatAWholeRepaintShows)
{
    // Shaded groups: each panel shows its whole shading at every height.
    BarWindow w(gradientSkin());
    for (int n = 0; n < 3; ++n) {
        AddExplorerBarGroup(w.bar, L"group", 0);
        for (int i = 0; i < 2; ++i)
            AddExplorerBarItem(w.bar, -1, -1, L"item");
    }
    ExplorerBar *bar = w.record();
    std::vector<ExplorerBarGroup *> groups = {w.group(0), w.group(1), w.group(2)};
    PhaseDriver driver{bar};
    for (ExplorerBarGroup *group : groups) {
        group->collapsed = 1;
        driver.call(group, ANIMATION_STARTED);
    }
    for (int tick = 0; tick < 30; ++tick) {
        const bool done = driver.tick(groups);
        pumpUntilIdle();
        int width = 0, height = 0;
        const std::vector<uint32_t> shown = captureClient(bar->window, &width, &height);
        // Where the layout of the tick's heights puts every window.
        int64_t y = 6;
        for (ExplorerBarGroup *group : groups) {
            y += 3;
            ASSERT_EQ(windowIn(group->headerWindow, bar->page).top, y) << tick;
            y += 25;
            const RECT panel = windowIn(group->panel, bar->page);
            ASSERT_EQ(panel.top, y) << tick;
            ASSERT_EQ(panel.right - panel.left, 188) << tick;
            int64_t itemBottom = panel.bottom - panel.top - 10;
            for (auto it = group->items.end(); it != group->items.begin();) {
                --it;
                ASSERT_EQ(windowIn(it->buttonWindow, group->panel).bottom, itemBottom) << tick;
                itemBottom -= 22 + 2;
            }
            // Left of the items (group margin 5): red at the panel's top, blue
            // at its bottom, the page faded over the bar's colour.
            const RECT inBar = windowIn(group->panel, bar->window);
            const int opacity = panelRecord(reinterpret_cast<INT_PTR>(group->panel))->currentPage->opacity;
            if (inBar.bottom - inBar.top >= 8 && opacity >= 128) {
                const auto at = [&](LONG y) { return shown[size_t(y) * size_t(width) + size_t(inBar.left + 2)]; };
                const auto faded = [&](uint32_t c) {
                    uint32_t out = 0;
                    for (int shift : {16, 8, 0}) {
                        const int over = int(c >> shift) & 0xFF, under = int(barColour >> shift) & 0xFF;
                        out |= uint32_t((over * opacity + under * (255 - opacity)) / 255) << shift;
                    }
                    return out;
                };
                ASSERT_TRUE(closeTo(at(inBar.top), faded(0xFF0000), 40)) << tick << " " << std::hex << at(inBar.top);
                ASSERT_TRUE(closeTo(at(inBar.bottom - 1), faded(0x0000FF), 40))
                    << tick << " " << std::hex << at(inBar.bottom - 1);
            }
            y += panel.bottom - panel.top + 5;
        }
        // The same windows painted whole by the window system.
        RedrawWindow(bar->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        pumpUntilIdle();
        ASSERT_EQ(captureClient(bar->window), shown) << "tick " << tick;
        if (done)
            break;
    }
    EXPECT_EQ(heightOf(groups[0]->panel), 0);
}

// Adding a group or an item moves the new windows and those below them,
// never the rest of the bar, whatever it holds.
TEST(ExplorerBarLayout, AddingMovesOnlyWhatChanges)
{
    BarWindow w;
    for (int n = 0; n < 6; ++n) {
        AddExplorerBarGroup(w.bar, L"group", 0);
        for (int i = 0; i < 2; ++i)
            AddExplorerBarItem(w.bar, -1, -1, L"item");
    }
    MessageRecorder moves;
    moves.onlyMessages({WM_WINDOWPOSCHANGED});
    for (int g = 0; g < 6; ++g) {
        moves.watch(w.group(g)->headerWindow);
        moves.watch(w.group(g)->panel);
        for (const ExplorerBarItem &item : w.group(g)->items)
            moves.watch(item.buttonWindow);
    }
    ASSERT_NE(AddExplorerBarItem(w.bar, 5, -1, L"one more"), 0);
    for (int g = 0; g < 5; ++g)
        EXPECT_TRUE(moves.messagesOf(w.group(g)->headerWindow).empty() && moves.messagesOf(w.group(g)->panel).empty())
            << "group " << g;
    EXPECT_EQ(moves.messagesOf(w.group(5)->panel).size(), 1u) << "the panel grows once";
    size_t itemMoves = 0;
    for (int g = 0; g < 6; ++g)
        for (const ExplorerBarItem &item : w.group(g)->items)
            itemMoves += moves.messagesOf(item.buttonWindow).size();
    EXPECT_EQ(itemMoves, 0u) << "the items already there stay (item padding top 0)";

    moves.clear();
    ASSERT_NE(AddExplorerBarGroup(w.bar, L"last", 0), 0);
    EXPECT_TRUE(moves.messages().empty()) << moves.messages().size() << " moves of the groups already there";
    std::vector<HWND> order;
    for (HWND child = GetWindow(w.record()->page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        order.push_back(child);
    ASSERT_EQ(order.size(), 14u);
    EXPECT_EQ(order[0], w.group(6)->panel) << "the new group on top, as the layout's batch leaves it";
    EXPECT_EQ(order[1], w.group(6)->headerWindow);
    // The tracking follows windows put on top without walking the siblings again.
    const TrackedWindow *page = trackedWindowOf(w.record()->page);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->childOrderStale);
    std::vector<HWND> recorded;
    for (const TrackedWindow *child : page->children)
        recorded.push_back(child->window);
    EXPECT_EQ(recorded, order);
    EXPECT_EQ(windowIn(w.group(6)->headerWindow, w.record()->page).top,
              windowIn(w.group(5)->panel, w.record()->page).bottom + 5 + 3);
}

// ---- Lifetime -----------------------------------------------------------------------------------

TEST(ExplorerBarLifetime, FreeingBarsMidAnimationNeitherCrashesNorLeaks)
{
    ASSERT_TRUE(GdiLedger::install());
    TopWindow top(240, 400);
    const int cycles = cycleCount("OSTREL_EXPLORERBAR_FREES", 40);
    // One cycle first, so that what is made once (skins, thread windows) is there.
    const auto cycle = [&](bool animate) {
        const INT_PTR bar = CreateExplorerBar(top, Ostrel_Any, 0, 0, 200, 380, metricSkin());
        const INT_PTR header = AddExplorerBarGroup(bar, L"group", 0);
        AddExplorerBarItem(bar, 0, -1, L"one");
        AddExplorerBarItem(bar, 0, -1, L"two");
        AddExplorerBarGroup(bar, L"second", EXPLORERBAR_COLLAPSED);
        AddExplorerBarItem(bar, 1, -1, L"three");
        if (animate) {
            ExplorerBar *record = getExplorerBar(bar);
            SendMessageW(record->page, WM_COMMAND, WPARAM(header), 0);
            SendMessageW(record->page, WM_COMMAND, WPARAM(explorerBarGroupAt(record, 1)->headerId), 0);
            pumpUntilIdle(5, 40);
        }
        const int32_t id = int32_t(bar);
        EXPECT_EQ(FreeExplorerBar(bar), 1);
        EXPECT_EQ(getControlWindow(id), nullptr);
    };
    cycle(true);
    ASSERT_TRUE(pumpUntil([] { return recordsAwaitingAnimationRelease() == 0; }, 10000));
    const GdiCounts before = GdiLedger::snapshot();
    const size_t fills = liveGradientFillCount();
    for (int i = 0; i < cycles; ++i)
        cycle(true);
    EXPECT_TRUE(pumpUntil([] { return recordsAwaitingAnimationRelease() == 0; }, 20000))
        << recordsAwaitingAnimationRelease() << " bars still wait for their animations";
    pumpUntilIdle();
    const GdiCounts change = GdiLedger::snapshot() - before;
    EXPECT_TRUE(change.zero()) << change.describe();
    EXPECT_EQ(liveGradientFillCount(), fills);
}

// ---- Skin -----------------------------------------------------------------------------------------

TEST(ExplorerBarSkin, BarAndGroupLooksShowAsPixels)
{
    BarWindow w;
    AddExplorerBarGroup(w.bar, L"group", 0);
    AddExplorerBarItem(w.bar, 0, -1, L"item");
    pumpUntilIdle();
    EXPECT_TRUE(closeTo(shownAt(w.window(), 2, 2), barColour)) << std::hex << shownAt(w.window(), 2, 2);
    EXPECT_TRUE(closeTo(shownAt(w.window(), 100, 398), barColour));
    // Inside the panel (top 34), left of the item (group margin 5).
    // Laying the bar out leaves its window able to repaint.
    EXPECT_EQ(RefreshPanelEx(reinterpret_cast<INT_PTR>(w.window()), nullptr, 0), 1);
    EXPECT_TRUE(closeTo(shownAt(w.window(), 8, 40), groupColour)) << std::hex << shownAt(w.window(), 8, 40);
    struct GradientFill *fill = getSkinPropertyFill(metricSkin(), L"explorerbar", L"normal", L"background");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->colours[0], 0xFF000000u | barColour);
    EXPECT_EQ(getSkinPropertyTag(metricSkin(), L"explorerbar", L"normal", L"background"), 8);
}

TEST(ExplorerBarSkin, AnEmptyComponentGivesTheDefaults)
{
    BarWindow w;
    const INT_PTR empty = CreateSkin(L"explorer bar empty");
    ASSERT_EQ(SetExplorerBarSkin(w.bar, empty, L"", 0), 1);
    const ExplorerBar *bar = w.record();
    EXPECT_EQ(bar->headerHeight, 25);
    EXPECT_EQ(bar->itemHeight, 22);
    EXPECT_EQ(bar->margin.left, 0);
    EXPECT_EQ(bar->groupPadding.bottom, 0);
    const PanelExPage *page = panelRecord(reinterpret_cast<INT_PTR>(bar->window))->currentPage;
    EXPECT_EQ(page->background, 0);
    EXPECT_EQ(SetExplorerBarSkin(w.bar, 0x7777, L"", 0), 0);
    EXPECT_EQ(GetExplorerBarSkin(w.bar), empty);
    FreeSkin(empty);
}

TEST(ExplorerBarSkin, FlagsTwoLeavesHeadersAndItemsAlone)
{
    BarWindow w;
    AddExplorerBarGroup(w.bar, L"group", 0);
    AddExplorerBarItem(w.bar, 0, -1, L"item");
    ExplorerBarGroup *g = w.group(0);
    createDefaultSkin(L"sysxbarskin");
    ASSERT_EQ(SetExplorerBarSkin(w.bar, sysXBarSkin, L"", 2), 1);
    EXPECT_EQ(GetButtonExSkin(reinterpret_cast<INT_PTR>(g->headerWindow)), metricSkin());
    EXPECT_EQ(GetButtonExSkin(reinterpret_cast<INT_PTR>(g->items.begin()->buttonWindow)), metricSkin());
    ASSERT_EQ(SetExplorerBarSkin(w.bar, sysXBarSkin, L"", 0), 1);
    EXPECT_EQ(GetButtonExSkin(reinterpret_cast<INT_PTR>(g->headerWindow)), sysXBarSkin);
}

TEST(ExplorerBarSkin, TheOffice2007BarTakesTheSchemeVariant)
{
    BarWindow w(UISTYLE_OFFICE2007);
    AddExplorerBarGroup(w.bar, L"group", 0);
    EXPECT_EQ(w.record()->headerHeight, 20);
    const INT64 mode = GetUIColourMode();
    const struct {
        int mode;
        uint32_t frame;
    } cases[3] = {{UICOLOURMODE_DEFAULT_BLUE, 0x6593CF},
                  {UICOLOURMODE_DEFAULT_SILVER, 0x6F7074},
                  {UICOLOURMODE_DEFAULT_GREY, 0x4C535C}};
    for (const auto &c : cases) {
        ASSERT_EQ(SetUIColourMode(c.mode), 1);
        ASSERT_EQ(SetExplorerBarSkin(w.bar, office2007XBarSkin, L"", 0), 1);
        const uint32_t edge = shownAt(w.window(), 0, 200);
        EXPECT_TRUE(closeTo(edge, c.frame, 6)) << c.mode << " " << std::hex << edge;
    }
    SetUIColourMode(int(mode));
}

// ---- The hot look under a moving bar ---------------------------------------------------------

namespace {

const uint32_t itemColour = 0xFFFFFF, hotItemColour = 0xE00000;

// The metrics' skin with items that show their hot look as a colour.
INT_PTR hotItemSkin()
{
    static INT_PTR skin = 0;
    if (skin)
        return skin;
    skin = CreateSkin(L"explorer bar hot items");
    SetSkinAutoUpdate(skin, 0);
    CopySkinProperties(metricSkin(), skin);
    for (const wchar_t *state : {L"normal", L"disabled"})
        SetSkinProperty(skin, L"explorerbar group item", state, L"background", rgbText(itemColour).c_str());
    for (const wchar_t *state : {L"hot", L"pressed"})
        SetSkinProperty(skin, L"explorerbar group item", state, L"background", rgbText(hotItemColour).c_str());
    return skin;
}
}  // namespace

// A person clicks a header and, while the groups below it still slide, rests
// the pointer where an item arrives, clicks there without moving, then
// points at another item: one item shows the hot look, on the screen as in
// the records. (An item that slides under a resting pointer gets the click
// without a move before it.)
TEST(ExplorerBarClicks, OneItemIsHotAtATimeAfterItemsSlideUnderThePointer)
{
    BarWindow w(hotItemSkin());
    for (int g = 0; g < 3; ++g) {
        AddExplorerBarGroup(w.bar, L"group", g == 0 ? 1 : 0);
        for (int i = 0; i < 3; ++i)
            AddExplorerBarItem(w.bar, g, -1, L"item");
    }
    pumpUntilIdle();
    HWND top = w.parent.top;
    ExplorerBarGroup *last = w.group(2);
    auto itemWindow = [&](int i) { return std::next(last->items.begin(), i)->buttonWindow; };
    // Below the last group now; inside its first item once the first group has expanded.
    const RECT lastPanel = windowIn(last->panel, top);
    const POINT rest = {100, lastPanel.bottom + 20};
    const int expandedHeight = int(explorerBarGroupHeight(w.record(), 3));

    const RECT header = windowIn(w.group(0)->headerWindow, top);
    clickAt(top, (header.left + header.right) / 2, (header.top + header.bottom) / 2);
    moveMouseTo(top, rest.x, rest.y);
    ASSERT_TRUE(pumpUntil([&] { return heightOf(w.group(0)->panel) == expandedHeight; }, 10000));
    pumpUntilIdle();
    POINT screenRest = rest;
    ClientToScreen(top, &screenRest);
    ASSERT_EQ(WindowFromPoint(screenRest), GetPanelExWindow(reinterpret_cast<INT_PTR>(itemWindow(0)), 0))
        << "the first item of the last group lies under the resting pointer";

    // A click where the pointer rests: no move comes before it.
    INPUT click[2] = {};
    click[0].type = click[1].type = INPUT_MOUSE;
    click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, click, sizeof(INPUT));
    ButtonEx *first = getButtonEx(reinterpret_cast<INT_PTR>(itemWindow(0)));
    EXPECT_TRUE(pumpUntil([&] { return !w.parent.received(WM_COMMAND).empty(); }, 5000));

    const RECT second = windowIn(itemWindow(1), top);
    moveMouseTo(top, (second.left + second.right) / 2, (second.top + second.bottom) / 2);
    ButtonEx *next = getButtonEx(reinterpret_cast<INT_PTR>(itemWindow(1)));
    EXPECT_TRUE(pumpUntil([&] { return next->drawnState == BUTTONEX_STATE_HOT; }, 5000));
    EXPECT_TRUE(pumpUntil([&] { return first->drawnState == BUTTONEX_STATE_NORMAL; }, 5000))
        << "the clicked item still shows state " << int(first->drawnState);
    pumpUntilIdle(200);  // a leave notice comes from a timer
    int shownHot = 0;
    Screen screen(top);
    for (int i = 0; i < 3; ++i) {
        const RECT r = windowIn(itemWindow(i), top);
        shownHot += closeTo(screen.at(r.left + 3, (r.top + r.bottom) / 2), hotItemColour, 8) ? 1 : 0;
    }
    EXPECT_EQ(shownHot, 1);
}
