// SplitterEx: creation with the built-in skins, the layout by percentage and
// limits, the attributes, the gripper dragged and clicked with real pointer
// input (with the messages its root window is posted), the skin read into the
// record and shown as pixels, and the mended faults: a hot gripper that goes,
// a drag place kept over a resize, presses at one place outside a double
// click, attribute placements during another splitter's drag, IDs released by
// failed creations.
#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "control_fixtures.h"
#include "controls/splitterex.h"
#include "core/control_ids.h"
#include "core/gradient.h"
#include "skin/builtin_skins.h"
#include "skin/skin_tree.h"

using namespace testsupport;
using namespace panelfixtures;
using namespace controlfixtures;

// Drives a splitter of two panes through its public calls and real pointer input, then checks the
// result in its record, in the messages posted to the root window and in screen pixels. Positions
// are read as the gripper's near edge, while the record keeps the percentage of the gripper's
// centre, so many expected numbers convert one into the other. The time of the last press, the
// drag state and the pointer are shared by all tests: the fixture ages the press before it starts
// and moves the pointer away before it frees the splitter. Input helpers pump messages after each
// step, because the next step depends on the state the last one left.
OSTREL_ALSO_CLASSIC

namespace {

// Registration happens during static initialisation, as the environment has to be known before the
// tests run. Google Test owns the object from here on and deletes it, so nothing here may.
const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

// The 10 x 10 size is only a start, because the splitter sizes the pane when it lays out. The pane
// begins as a child of the given parent and is moved into the splitter's page on creation, which
// is why later checks read its place relative to the page.
HWND makePane(HWND parent)
{
    return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// A window's rectangle in the client coordinates of another window. GetWindowRect answers in
// screen coordinates, and MapWindowPoints from a null window converts from the screen, taking the
// RECT as its two corner points.
RECT windowIn(HWND window, HWND parent)
{
    RECT r = {};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

// A shown top window with one splitter over its whole 400 x 200 client area;
// the splitter messages its root window is posted are logged.
struct SplitterWindow {
    TopWindow top{400, 200};
    MessageRecorder recorder;
    // Members are initialised in the order of their declaration, so the top window has to stand
    // above the panes that are created in it.
    HWND first = makePane(top), second = makePane(top);
    INT_PTR splitter = 0;
    // The recorder watches before the splitter exists, so messages from its creation on are
    // caught. Pumping at the end lets the creation and activation messages run out before a test
    // sends input.
    SplitterWindow(INT_PTR skin = 0, UINT64 flags = 0)
    {
        // The last press of an earlier test lies longer ago than a double click.
        splitterPressTime -= 10 * GetDoubleClickTime();
        recorder.onlyMessages({WM_SPLITTEREXHOT, WM_SPLITTEREXPRESSED, WM_SPLITTEREXRELEASED});
        recorder.watch(top, true);
        RECT client;
        GetClientRect(top, &client);
        splitter = CreateSplitterEx(top, Ostrel_Any, 0, 0, client.right, client.bottom, first, second, skin, flags);
        SetForegroundWindow(top);
        pumpUntilIdle();
    }
    // The pointer leaves while the gripper still exists, so a hot state or a pointer resting on
    // the window is not carried into the next test. The splitter is freed in the body, thus before
    // the recorder and the top window go as members.
    ~SplitterWindow()
    {
        pointerAway();
        FreeSplitterEx(splitter);
    }
    SplitterEx *record() const { return getSplitterEx(splitter); }
    // The lookup takes 32 bits. The splitter's value is its window handle, and window handles have
    // only 32 significant bits, so the cast loses nothing; an explicit ID works with the same
    // call.
    HWND window() const { return GetSplitterExHandle(INT32(splitter)); }
    // The near edge in page coordinates: left for panes side by side, top for stacked ones. It is
    // not the centre that the percentage describes. In a page 400 wide, a gripper 5 wide at 50
    // percent answers 198.
    int64_t gripper() const { return GetSplitterExAttribute(splitter, SPLITTEREX_ATTR_POSITION); }
    int width() const
    {
        RECT r;
        GetClientRect(window(), &r);
        return r.right;
    }
    // Goes to the corner of the client area first and then outside it, and pumps so that the
    // gripper hears of the pointer's leaving before the caller goes on.
    void pointerAway() const
    {
        moveMouseTo(top, 0, 0);
        moveMouseTo(top, -40, -40);
        pumpUntilIdle();
    }
    // The posted messages in order, reduced to what a test can compare. Only the hot message keeps
    // its lParam, where 1 means the gripper became hot and 0 that it cooled; for the others it is
    // set to 0, so that expected lists need not name their values.
    std::vector<std::pair<UINT, LPARAM>> posted() const
    {
        std::vector<std::pair<UINT, LPARAM>> found;
        for (const RecordedMessage &m : recorder.messages())
            found.push_back({m.message, m.message == WM_SPLITTEREXHOT ? m.lParam : 0});
        return found;
    }
    int count(UINT message) const
    {
        int n = 0;
        for (const RecordedMessage &m : recorder.messages())
            n += m.message == message;
        return n;
    }
};

// Presses on the gripper at x (splitter client), drags to x + dx and releases.
void drag(const SplitterWindow &w, int x, int dx, int y = 100)
{
    leftButtonAt(w.window(), x, y, true);
    pumpUntilIdle();
    moveMouseTo(w.window(), x + dx / 2, y);
    pumpUntilIdle();
    moveMouseTo(w.window(), x + dx, y);
    pumpUntilIdle();
    leftButtonAt(w.window(), x + dx, y, false);
    pumpUntilIdle();
}

// The place is read anew on each call, since a click may have moved the gripper. Two pixels in
// from the near edge is inside even the narrowest gripper used here, which covers 5 pixels.
void clickGripper(const SplitterWindow &w)
{
    const int x = int(w.gripper()) + 2;
    leftButtonAt(w.window(), x, 100, true);
    pumpUntilIdle();
    leftButtonAt(w.window(), x, 100, false);
    pumpUntilIdle();
}

}  // namespace

// ---- Creation and layout ---------------------------------------------------------------------

TEST(SplitterExCreation, BuiltInSkinsAreMadeOnFirstUseAndTheGripperCentresAtHalf)
{
    // The values 0, 1 and UISTYLE_OFFICE2007 each choose a built-in skin held in a global. The
    // table keeps the global's address rather than its value, because the global may still be 0
    // until the first creation with that value has filled it.
    const struct {
        INT_PTR value;
        const INT_PTR *global;
    } cases[3] = {{0, &sysSplitterSkin}, {1, &sysSplitter2Skin}, {UISTYLE_OFFICE2007, &office2007SplitterSkin}};
    for (const auto &c : cases) {
        SplitterWindow w(c.value);
        ASSERT_NE(w.splitter, 0);
        const INT_PTR skin = *c.global;
        EXPECT_NE(skin, 0);
        EXPECT_EQ(GetSplitterExSkin(w.splitter), skin);
        // The first splitter is still alive here, so a second creation that made its own skin
        // would show as a changed global.
        SplitterWindow again(c.value);
        EXPECT_EQ(*c.global, skin) << "made once";
        const SplitterEx *s = w.record();
        // The centre of the gripper lies at 50 percent of the page's width.
        const int64_t g = s->gripperWidth;
        EXPECT_GT(g, 0);
        EXPECT_EQ(w.gripper(), 200 - g / 2);
        EXPECT_FLOAT_EQ(s->position, 50.0f);
        // The panes beside it, less the skin's paddings.
        const RECT first = windowIn(w.first, s->page), second = windowIn(w.second, s->page);
        EXPECT_EQ(first.left, s->firstPadding.left);
        EXPECT_EQ(first.right, w.gripper() - s->firstPadding.right);
        EXPECT_EQ(second.left, w.gripper() + g + s->secondPadding.left);
        EXPECT_EQ(second.right, 400 - s->secondPadding.right);
        EXPECT_EQ(GetParent(w.first), s->page);
    }
}

// The page is 200 high and the gripper 5, so the near edge is 100 - 2 = 98 with integer halving.
// The first pane ends at 98 and the second begins at 98 + 5 = 103. The skin's paddings play no
// part in this orientation's expected numbers.
TEST(SplitterExCreation, VerticalSplittersStackThePanes)
{
    SplitterWindow w(0, SPLITTEREX_VERTICAL);
    const SplitterEx *s = w.record();
    EXPECT_EQ(s->verticalGripperHeight, 5);
    EXPECT_EQ(s->gripperWidth, 0) << "only the present orientation is read";
    EXPECT_EQ(w.gripper(), 100 - 2);
    const RECT gripper = windowIn(s->gripperWindow, s->page);
    EXPECT_EQ(gripper.left, 0);
    EXPECT_EQ(gripper.right, 400) << "width 0 is the full width";
    EXPECT_EQ(windowIn(w.first, s->page).bottom, 98);
    EXPECT_EQ(windowIn(w.second, s->page).top, 103);
}

// A collapsed start needs an anchor to know which pane to close: left gives 0 percent, right gives
// 100, and without an anchor the splitter opens at 50. When several anchors are given together,
// only the left one is kept.
TEST(SplitterExCreation, AnchorsAndStartCollapsed)
{
    const struct {
        UINT64 flags;
        uint32_t anchor;
        float position;
    } cases[] = {
        {SPLITTEREX_STARTCOLLAPSED | SPLITTEREX_ANCHORLEFT, SPLITTEREX_ANCHORLEFT, 0.0f},
        {SPLITTEREX_STARTCOLLAPSED | SPLITTEREX_ANCHORRIGHT, SPLITTEREX_ANCHORRIGHT, 100.0f},
        {SPLITTEREX_STARTCOLLAPSED, 0, 50.0f},
        {SPLITTEREX_ANCHORRIGHT | SPLITTEREX_ANCHORBOTTOM | SPLITTEREX_ANCHORLEFT, SPLITTEREX_ANCHORLEFT, 50.0f},
    };
    for (const auto &c : cases) {
        SplitterWindow w(0, c.flags);
        EXPECT_EQ(w.record()->anchor, c.anchor) << c.flags;
        EXPECT_FLOAT_EQ(w.record()->position, c.position) << c.flags;
    }
    SplitterWindow left(0, SPLITTEREX_STARTCOLLAPSED | SPLITTEREX_ANCHORLEFT);
    EXPECT_EQ(left.gripper(), 0) << "-2 before the limits";
    // At 100 percent the centre lies at 400, so the near edge would be 398. The gripper has to
    // stay within the page, which puts it at 400 - 5 = 395.
    SplitterWindow right(0, SPLITTEREX_STARTCOLLAPSED | SPLITTEREX_ANCHORRIGHT);
    EXPECT_EQ(right.gripper(), 400 - 5);
}

TEST(SplitterExCreation, ResizingKeepsThePercentage)
{
    SplitterWindow w;
    ASSERT_EQ(SetSplitterExAttribute(w.splitter, SPLITTEREX_ATTR_POSITION, 98), 1);
    // With the near edge at 98 and a gripper 5 wide, the centre is 100.5, and 100.5 / 400 is
    // 25.125 percent. The half pixel is kept in the percentage, although placements are whole
    // pixels.
    EXPECT_NEAR(w.record()->position, 25.125f, 0.001f);
    MoveWindow(w.window(), 0, 0, 200, 200, TRUE);
    pumpUntilIdle();
    EXPECT_EQ(w.gripper(), 50 - 2);  // 25.125 % of 200 rounds to 50
    EXPECT_EQ(windowIn(w.second, w.record()->page).right, 200);
}

// An ID reserved by a creation that fails later has to be released, or the same ID could not be
// used again. The two failing calls differ in their panes, one with a real window and one with
// none, and both run before the creation that must succeed with the same ID.
TEST(SplitterExCreation, FailedCreationsGiveTheirIdBack)
{
    HWND pane = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // No parent: the container cannot be made; the explicit ID is free again.
    EXPECT_EQ(CreateSplitterEx(nullptr, 777, 0, 0, 100, 100, pane, pane, 0, 0), 0);
    EXPECT_EQ(getControlWindow(777), nullptr);
    EXPECT_EQ(CreateSplitterEx(nullptr, 777, 0, 0, 100, 100, nullptr, nullptr, 0, 0), 0);
    TopWindow top;
    const INT_PTR made = CreateSplitterEx(top, 777, 0, 0, 100, 100, makePane(top), makePane(top), 0, 0);
    ASSERT_NE(made, 0) << "the ID was given back";
    // The creation returns the window handle even when an ID was given, so the splitter can be
    // reached by either. The rest of the test uses the ID.
    EXPECT_EQ(GetSplitterExHandle(777), reinterpret_cast<HWND>(made));
    EXPECT_EQ(CreateSplitterEx(top, 777, 0, 0, 100, 100, nullptr, nullptr, 0, 0), 0) << "in use";
    EXPECT_EQ(FreeSplitterEx(777), 1);
    // The lookup is checked only after the queue has run out. After that the ID is unknown, and
    // freeing it a second time answers 0.
    pumpUntilIdle();
    EXPECT_EQ(GetSplitterExHandle(777), nullptr);
    EXPECT_EQ(FreeSplitterEx(777), 0);
    DestroyWindow(pane);
}

// The splitter destroys the panes it holds at the moment it is freed. A replaced pane goes back to
// the splitter's parent and is no longer its own: a survives as a child of the top window, while
// c, which took its place, is destroyed together with b.
TEST(SplitterExCreation, FreeingDestroysThePanesButNotAReplacedOne)
{
    TopWindow top;
    HWND a = makePane(top), b = makePane(top), c = makePane(top);
    const INT_PTR s = CreateSplitterEx(top, Ostrel_Any, 0, 0, 200, 100, a, b, 0, 0);
    ASSERT_EQ(SetSplitterExAttribute(s, SPLITTEREX_ATTR_FIRSTPANE, reinterpret_cast<INT_PTR>(c)), 1);
    EXPECT_EQ(GetParent(a), top.get());
    EXPECT_EQ(GetSplitterExAttribute(s, SPLITTEREX_ATTR_FIRSTPANE), reinterpret_cast<INT_PTR>(c));
    EXPECT_EQ(FreeSplitterEx(s), 1);
    EXPECT_TRUE(IsWindow(a));
    EXPECT_FALSE(IsWindow(b));
    EXPECT_FALSE(IsWindow(c));
}

// ---- Attributes and limits --------------------------------------------------------------------

TEST(SplitterExAttributes, LimitsAndPositionsPlaceTheGripper)
{
    struct Case {
        const char *name;
        std::vector<std::pair<int, INT64>> sets;  // in order
        int64_t gripper;                          // near edge afterwards (page 400, gripper 5)
    };
    // Limits of the second pane count from the far end, less the gripper: a minimum of 40 stops it
    // at 400 - 40 - 5 = 355, and a maximum of 100 holds it at 400 - 100 - 5 = 295. If the first
    // pane's maximum is below its minimum, the maximum wins. A hidden pane puts the gripper just
    // outside the page, at -5 or 400.
    const std::vector<Case> cases = {
        {"position", {{SPLITTEREX_ATTR_POSITION, 40}}, 40},
        {"below 0", {{SPLITTEREX_ATTR_POSITION, -10}}, 0},
        {"past the end", {{SPLITTEREX_ATTR_POSITION, 1000}}, 395},
        {"first minimum moves at once", {{SPLITTEREX_ATTR_POSITION, 40}, {SPLITTEREX_ATTR_FIRSTMINIMUM, 80}}, 80},
        {"maximum below minimum", {{SPLITTEREX_ATTR_FIRSTMINIMUM, 80}, {SPLITTEREX_ATTR_FIRSTMAXIMUM, 50}}, 50},
        {"second minimum", {{SPLITTEREX_ATTR_SECONDMINIMUM, 40}, {SPLITTEREX_ATTR_POSITION, 390}}, 355},
        {"second maximum", {{SPLITTEREX_ATTR_SECONDMAXIMUM, 100}, {SPLITTEREX_ATTR_POSITION, 10}}, 295},
        {"first hidden", {{SPLITTEREX_ATTR_FIRSTHIDDEN, 1}}, -5},
        {"second hidden", {{SPLITTEREX_ATTR_SECONDHIDDEN, 1}}, 400},
    };
    for (const Case &c : cases) {
        // A fresh splitter for each case, since limits set by one case would still bind the next.
        SplitterWindow w;
        for (const auto &set : c.sets)
            EXPECT_EQ(SetSplitterExAttribute(w.splitter, set.first, set.second), 1) << c.name;
        EXPECT_EQ(w.gripper(), c.gripper) << c.name;
    }
}

// Hiding a pane must not lose the place it had. The percentage is stored before the first pane is
// hidden, and it has to be the same after a placement made in between, so the pane comes back with
// the gripper at 98 and not at 300.
TEST(SplitterExAttributes, HiddenPanesGiveTheOtherTheWholePage)
{
    SplitterWindow w;
    SplitterEx *s = w.record();
    ASSERT_EQ(SetSplitterExAttribute(w.splitter, SPLITTEREX_ATTR_POSITION, 98), 1);
    const float before = s->position;
    ASSERT_EQ(SetSplitterExAttribute(w.splitter, SPLITTEREX_ATTR_FIRSTHIDDEN, 1), 1);
    EXPECT_FALSE(IsWindowVisible(w.first));
    EXPECT_FALSE(IsWindowVisible(s->gripperWindow));
    const RECT second = windowIn(w.second, s->page);
    EXPECT_EQ(second.left, 0);
    EXPECT_EQ(second.right, 400);
    // Placing while hidden leaves the percentage for the pane's return.
    ASSERT_EQ(SetSplitterExAttribute(w.splitter, SPLITTEREX_ATTR_POSITION, 300), 1);
    EXPECT_FLOAT_EQ(s->position, before);
    ASSERT_EQ(SetSplitterExAttribute(w.splitter, SPLITTEREX_ATTR_FIRSTHIDDEN, 0), 1);
    EXPECT_TRUE(IsWindowVisible(w.first));
    EXPECT_TRUE(IsWindowVisible(s->gripperWindow));
    EXPECT_EQ(w.gripper(), 98);
    EXPECT_EQ(GetSplitterExAttribute(w.splitter, SPLITTEREX_ATTR_FIRSTHIDDEN), 0);

    ASSERT_EQ(SetSplitterExAttribute(w.splitter, SPLITTEREX_ATTR_SECONDHIDDEN, 1), 1);
    EXPECT_FALSE(IsWindowVisible(w.second));
    EXPECT_TRUE(IsWindowVisible(s->gripperWindow)) << "the gripper stays for the second pane";
    EXPECT_EQ(windowIn(w.first, s->page).right, 400);
    EXPECT_EQ(GetSplitterExAttribute(w.splitter, SPLITTEREX_ATTR_SECONDHIDDEN), 1);
}

// Reading an unknown attribute or splitter answers -1, because 0 is a valid value. Setting answers
// 0 when the splitter is unknown or the value is refused, and a refused value leaves the old one
// in place, as the anchor shows.
TEST(SplitterExAttributes, ReadsRefusalsAndTheOrientation)
{
    SplitterWindow w;
    EXPECT_EQ(GetSplitterExAttribute(w.splitter, SPLITTEREX_VERTICAL), 0);
    EXPECT_EQ(GetSplitterExAttribute(w.splitter, 3), -1);
    EXPECT_EQ(GetSplitterExAttribute(12345, SPLITTEREX_VERTICAL), -1);
    EXPECT_EQ(SetSplitterExAttribute(12345, SPLITTEREX_VERTICAL, 1), 0);
    EXPECT_EQ(SetSplitterExAttribute(w.splitter, SPLITTEREX_ATTR_FIRSTPANE, 0x1234), 0);
    EXPECT_EQ(SetSplitterExAttribute(w.splitter, SPLITTEREX_ATTR_ANCHOR, 3), 0);
    EXPECT_EQ(GetSplitterExAttribute(w.splitter, SPLITTEREX_ATTR_ANCHOR), 0);
    EXPECT_EQ(SetSplitterExAttribute(w.splitter, SPLITTEREX_ATTR_ANCHOR, SPLITTEREX_ANCHORRIGHT), 1);
    EXPECT_EQ(GetSplitterExAttribute(w.splitter, SPLITTEREX_ATTR_ANCHOR), SPLITTEREX_ANCHORRIGHT);
    const int64_t at = w.gripper();
    // The restore size is only remembered for a later click on the gripper; storing it must not
    // move anything now.
    EXPECT_EQ(SetSplitterExAttribute(w.splitter, SPLITTEREX_ATTR_RESTORESIZE, 77), 1);
    EXPECT_EQ(GetSplitterExAttribute(w.splitter, SPLITTEREX_ATTR_RESTORESIZE), 77);
    EXPECT_EQ(w.gripper(), at);
    EXPECT_EQ(SetSplitterExAttribute(w.splitter, 4096, 5), 1) << "unknown: re-placed only";
    for (const int limit : {SPLITTEREX_ATTR_FIRSTMINIMUM, SPLITTEREX_ATTR_FIRSTMAXIMUM, SPLITTEREX_ATTR_SECONDMINIMUM,
                            SPLITTEREX_ATTR_SECONDMAXIMUM}) {
        EXPECT_EQ(SetSplitterExAttribute(w.splitter, limit, 7), 1);
        EXPECT_EQ(GetSplitterExAttribute(w.splitter, limit), 7);
        // Each limit is cleared before the next is tried, or they would act together. Clearing
        // does not bring the gripper back: a second maximum of 7 had pushed it to 400 - 7 - 5 =
        // 388, where it stays.
        SetSplitterExAttribute(w.splitter, limit, 0);
    }
    SetSplitterExAttribute(w.splitter, SPLITTEREX_ATTR_POSITION, 198);  // the second maximum moved it
    // Turned upright: the vertical sizes are read by the next skin application.
    EXPECT_EQ(SetSplitterExAttribute(w.splitter, SPLITTEREX_VERTICAL, 1), 1);
    EXPECT_EQ(GetSplitterExAttribute(w.splitter, SPLITTEREX_VERTICAL), 1);
    ASSERT_EQ(SetSplitterExSkin(w.splitter, sysSplitterSkin, L"", 0), 1);
    EXPECT_EQ(w.record()->verticalGripperHeight, 5);
    // The percentage carries over to the new direction. Near edge 198 has its centre at 200.5,
    // which is 50.125 percent of 400; of the height 200 that is about 100, less 2 for the near
    // half of the gripper.
    EXPECT_EQ(w.gripper(), 100 - 2);
}

// ---- The gripper under the pointer -------------------------------------------------------------

TEST(SplitterExGripper, DraggingMovesTheGripperAndReportsItsStates)
{
    SplitterWindow w;
    const int64_t start = w.gripper();
    drag(w, int(start) + 2, 60);
    EXPECT_EQ(w.gripper(), start + 60);
    EXPECT_NEAR(w.record()->position, 100.0f / 400 * (start + 60 + 2.5f), 0.001f);
    EXPECT_EQ(w.record()->restoreSize, 0) << "no anchor, nothing recorded";
    EXPECT_EQ(splitterDragHook, nullptr);
    w.pointerAway();
    EXPECT_TRUE(pumpUntil([&] { return w.count(WM_SPLITTEREXHOT) == 2; }, 5000));
    const std::vector<std::pair<UINT, LPARAM>> expected = {
        {WM_SPLITTEREXHOT, 1}, {WM_SPLITTEREXPRESSED, 0}, {WM_SPLITTEREXRELEASED, 0}, {WM_SPLITTEREXHOT, 0}};
    EXPECT_EQ(w.posted(), expected);
    for (const RecordedMessage &m : w.recorder.messages())
        EXPECT_EQ(reinterpret_cast<HWND>(m.wParam), w.record()->gripperPage);
}

// The first drag aims far past the near end and stops at the minimum of 30, with each pane one
// pixel off the gripper because of the padding. The second starts at 32, two pixels into the
// gripper's new place, and runs past the far end, where 395 is the last place that keeps the
// gripper inside the page.
TEST(SplitterExGripper, DraggingKeepsToLimitsAndPaddings)
{
    SplitterWindow w(1);  // the raised skin: paddings of 1 beside the gripper
    SetSplitterExAttribute(w.splitter, SPLITTEREX_ATTR_FIRSTMINIMUM, 30);
    const int64_t start = w.gripper();
    drag(w, int(start) + 2, -400);
    EXPECT_EQ(w.gripper(), 30);
    const SplitterEx *s = w.record();
    EXPECT_EQ(windowIn(w.first, s->page).right, 30 - 1);
    EXPECT_EQ(windowIn(w.second, s->page).left, 30 + 5 + 1);
    drag(w, 32, 900);
    EXPECT_EQ(w.gripper(), 400 - 5) << "the pointer is clamped to the page";
}

// Press and release without a move toggles the anchored pane. Collapsing goes as far as the pane's
// minimum allows, not always to 0. The extent to come back to is that of the anchored pane: with
// the gripper at 198 it is 198 for the left one and 400 - 203 = 197 for the right one.
TEST(SplitterExGripper, AClickCollapsesAndRestoresTheAnchoredPane)
{
    struct Case {
        UINT64 flags;
        int64_t limit;        // firstMinimum or secondMinimum
        int64_t collapsedAt;  // gripper near edge when collapsed
    };
    const Case cases[] = {
        {SPLITTEREX_ANCHORLEFT, 0, 0}, {SPLITTEREX_ANCHORLEFT, 20, 20}, {SPLITTEREX_ANCHORRIGHT, 40, 400 - 40 - 5}};
    for (const Case &c : cases) {
        SplitterWindow w(0, c.flags);
        if (c.limit)
            SetSplitterExAttribute(w.splitter,
                                   c.flags == SPLITTEREX_ANCHORLEFT ? SPLITTEREX_ATTR_FIRSTMINIMUM
                                                                    : SPLITTEREX_ATTR_SECONDMINIMUM,
                                   c.limit);
        const int64_t open = w.gripper();
        clickGripper(w);
        EXPECT_EQ(w.gripper(), c.collapsedAt) << c.flags;
        EXPECT_EQ(w.record()->restoreSize, c.flags == SPLITTEREX_ANCHORLEFT ? open : 400 - (open + 5));
        // A later press at the same place is no double click.
        splitterPressTime -= 10 * GetDoubleClickTime();
        clickGripper(w);
        EXPECT_EQ(w.gripper(), open) << c.flags;
    }
}

// The pane was never open, so there is no recorded extent to return to, and the click must leave
// it closed.
TEST(SplitterExGripper, ACollapsedPaneWithoutRestoreSizeStaysCollapsed)
{
    SplitterWindow w(0, SPLITTEREX_STARTCOLLAPSED | SPLITTEREX_ANCHORLEFT);
    ASSERT_EQ(w.gripper(), 0);
    clickGripper(w);
    EXPECT_EQ(w.gripper(), 0);
}

// A swallowed press also ends the pair, so three quick clicks count as two presses: the first and
// the third. The splitter has no anchor, so the clicks leave the gripper under the pointer.
TEST(SplitterExGripper, OnlyTheSecondPressOfADoubleClickIsSwallowed)
{
    SplitterWindow w;
    const int x = int(w.gripper()) + 2;
    const auto click = [&] {
        leftButtonAt(w.window(), x, 100, true);
        pumpUntilIdle();
        leftButtonAt(w.window(), x, 100, false);
        pumpUntilIdle();
    };
    click();
    ASSERT_EQ(w.count(WM_SPLITTEREXPRESSED), 1);
    click();  // at once, at the place of the first press: a double click's second press
    EXPECT_EQ(w.count(WM_SPLITTEREXPRESSED), 1);
    click();  // the press after a swallowed one counts again
    EXPECT_EQ(w.count(WM_SPLITTEREXPRESSED), 2);
    // At the same place, but later than a double click: an ordinary press.
    splitterPressTime -= 10 * GetDoubleClickTime();
    click();
    EXPECT_EQ(w.count(WM_SPLITTEREXPRESSED), 3);
}

// Both clicks are made at x = 200, the gripper's first place. The first collapses the pane and
// takes the gripper to 0, so the second lands where the gripper no longer is, and it neither opens
// the pane again nor counts as a press.
TEST(SplitterExGripper, ADoubleClickCollapsesOnceAndRecordsTheCollapsedExtent)
{
    SplitterWindow w(0, SPLITTEREX_ANCHORLEFT);
    const int x = int(w.gripper()) + 2;
    for (int i = 0; i < 2; ++i) {
        leftButtonAt(w.window(), x, 100, true);
        pumpUntilIdle();
        leftButtonAt(w.window(), x, 100, false);
        pumpUntilIdle();
    }
    EXPECT_EQ(w.gripper(), 0);
    EXPECT_EQ(w.count(WM_SPLITTEREXPRESSED), 1);
}

// Dragging to the edge closes the pane without recording an extent, as a restore size of 0 would
// be nothing to return to. The second drag opens the pane to 50, and that extent is recorded.
TEST(SplitterExGripper, DraggingRecordsTheAnchoredExtentAndCollapsesNothing)
{
    SplitterWindow w(0, SPLITTEREX_ANCHORLEFT);
    const int64_t start = w.gripper();
    drag(w, int(start) + 2, -start - 2);
    EXPECT_EQ(w.gripper(), 0);
    EXPECT_EQ(w.record()->restoreSize, 0);
    drag(w, 2, 50);
    EXPECT_EQ(w.gripper(), 50);
    EXPECT_EQ(w.record()->restoreSize, 50);
}

// The drag ends at 98, which is 25.125 percent, and half the width then gives 48. Had the earlier
// 50 percent still been in force, the gripper would be at 98. No pointer move may stand between
// the drag and the resize, because the test is about the time before the gripper cools.
TEST(SplitterExGripper, ADragPlaceSurvivesAResizeBeforeThePointerLeaves)
{
    SplitterWindow w;
    drag(w, 200, -100);  // released over the gripper, which stays hot
    ASSERT_EQ(w.gripper(), 98);
    MoveWindow(w.window(), 0, 0, 200, 200, TRUE);
    pumpUntilIdle();
    EXPECT_EQ(w.gripper(), 48) << "the drag's percentage, not the one before it";
}

// The pointer is 260 down in a splitter 200 high when the button goes up, so the gripper is not
// under it. The drag still has to end at the last place: 2 pixels left of 150 is 148, with its
// centre at 150.5. No released message is posted in this case.
TEST(SplitterExGripper, ReleasingOutsideEndsTheDragAndTakesItsPlace)
{
    SplitterWindow w;
    leftButtonAt(w.window(), 200, 100, true);
    pumpUntilIdle();
    moveMouseTo(w.window(), 150, 190);
    pumpUntilIdle();
    moveMouseTo(w.window(), 150, 260);  // below the splitter
    pumpUntilIdle();
    leftButtonAt(w.window(), 150, 260, false);
    pumpUntilIdle();
    EXPECT_EQ(w.gripper(), 148);
    EXPECT_EQ(w.count(WM_SPLITTEREXRELEASED), 0);
    EXPECT_EQ(splitterDragState.phase, SplitterDragPhase::Idle) << "the gripper heard of the release at once";
    EXPECT_NEAR(w.record()->position, 100.0f / 400 * 150.5f, 0.001f);
}

namespace {

// Counted by a plain window procedure, which has no object to keep the number in. The test sets it
// to 0 after the gripper is gone, so moves made before that do not count.
int topMouseMoves = 0;

LRESULT CALLBACK countingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEMOVE)
        ++topMouseMoves;
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// Built by hand rather than with the fixture, because the top window needs its own procedure. The
// gripper has to be hot when it is freed; otherwise the hot state would have nothing to leave
// behind and the later moves would prove nothing.
TEST(SplitterExGripper, AGripperDestroyedWhileHotLeavesNoWindowWithoutMouseMoves)
{
    // The class procedure sees what the tracked-window procedure lets through.
    TopWindow top(400, 200, countingWindowProc);
    const INT_PTR s = CreateSplitterEx(top, Ostrel_Any, 0, 0, 400, 200, makePane(top), makePane(top), 0, 0);
    SetForegroundWindow(top);
    pumpUntilIdle();
    HWND window = GetSplitterExHandle(INT32(s));
    moveMouseTo(window, int(GetSplitterExAttribute(s, SPLITTEREX_ATTR_POSITION)) + 2, 100);
    pumpUntilIdle();
    ASSERT_TRUE(splitterGripperIsHot());
    FreeSplitterEx(s);
    pumpUntilIdle();
    EXPECT_FALSE(splitterGripperIsHot());
    topMouseMoves = 0;
    moveMouseTo(top, 50, 50);
    moveMouseTo(top, 60, 50);
    EXPECT_TRUE(pumpUntil([] { return topMouseMoves > 0; }, 5000));
    moveMouseTo(top, -30, -30);
    pumpUntilIdle();
}

// There is one drag state for all splitters. While the upper splitter is being dragged, placing
// the lower one by attribute must neither end that drag nor take over the state; the drag then
// goes on from 198 to 258, and the lower gripper keeps its 40.
TEST(SplitterExGripper, AnAttributePlacementLeavesAnotherSplittersDragAlone)
{
    TopWindow top(400, 300);
    HWND a1 = makePane(top), a2 = makePane(top), b1 = makePane(top), b2 = makePane(top);
    const INT_PTR a = CreateSplitterEx(top, Ostrel_Any, 0, 0, 400, 150, a1, a2, 0, 0);
    const INT_PTR b = CreateSplitterEx(top, Ostrel_Any, 0, 150, 400, 150, b1, b2, 0, 0);
    SetForegroundWindow(top);
    pumpUntilIdle();
    HWND aw = GetSplitterExHandle(INT32(a));
    leftButtonAt(aw, 200, 75, true);
    pumpUntilIdle();
    ASSERT_EQ(splitterDragState.phase, SplitterDragPhase::Dragging);
    ASSERT_EQ(SetSplitterExAttribute(b, SPLITTEREX_ATTR_POSITION, 40), 1);
    EXPECT_EQ(splitterDragState.gripperWindow, getSplitterEx(a)->gripperWindow);
    EXPECT_EQ(splitterDragState.phase, SplitterDragPhase::Dragging);
    moveMouseTo(aw, 260, 75);
    pumpUntilIdle();
    leftButtonAt(aw, 260, 75, false);
    pumpUntilIdle();
    EXPECT_EQ(GetSplitterExAttribute(a, SPLITTEREX_ATTR_POSITION), 258);
    EXPECT_EQ(GetSplitterExAttribute(b, SPLITTEREX_ATTR_POSITION), 40);
    moveMouseTo(top, -30, -30);
    pumpUntilIdle();
    FreeSplitterEx(a);
    FreeSplitterEx(b);
}

namespace {

// A pane that fills its client area with its colour and marks the side next
// to the gripper with a band of markColour: a picture kept from before a
// resize would show the band where the edge was.
struct EdgePane {
    COLORREF colour;
    bool markRight;
    static constexpr int band = 4;
    static constexpr COLORREF markColour = RGB(0xF0, 0xE0, 0x10);
    // The window's user data points to the EdgePane that made it, so that object has to outlive
    // the window. Messages that arrive before the pointer is set go to the default procedure.
    // Erasing is reported as done without drawing, so pixels that are not painted again stay
    // visible instead of being cleared.
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        const auto *pane = reinterpret_cast<const EdgePane *>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_ERASEBKGND)
            return 1;
        if (message != WM_PAINT || !pane)
            return DefWindowProcW(window, message, wParam, lParam);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT r;
        GetClientRect(window, &r);
        HBRUSH fill = CreateSolidBrush(pane->colour), mark = CreateSolidBrush(markColour);
        FillRect(dc, &r, fill);
        RECT edge = r;
        if (pane->markRight)
            edge.left = r.right - band;
        else
            edge.right = r.left + band;
        FillRect(dc, &edge, mark);
        DeleteObject(fill);
        DeleteObject(mark);
        EndPaint(window, &ps);
        return 0;
    }
    HWND make(HWND parent) const
    {
        // The class style stays 0 on purpose of the check: without the redraw styles, a resize
        // keeps the old picture and invalidates only what was uncovered. With CS_HREDRAW the whole
        // pane would be painted each time and a kept band could not show.
        WNDCLASSW wc = {};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OstrelSplitterEdgePane";
        RegisterClassW(&wc);  // fails harmlessly once registered
        HWND w = CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr,
                                 wc.hInstance, nullptr);
        SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return w;
    }
};

}  // namespace

// A drag by real input, step by step: the screen shows each pane at its new
// size with its edge band beside the gripper's new place and none left where
// the edges were, and the drag puts the panes back above a sibling that was
// raised over them (each placement puts gripper and panes on top).
TEST(SplitterExGripper, ADragShowsThePanesResizedAndOnTop)
{
    // The same colour as the rgb text set below, 32, 80, 160; the two have to be changed together.
    // Screen colours are compared with red in the high byte, unlike a COLORREF, hence the
    // conversions through rgbOf further down.
    const uint32_t gripColour = 0x2050A0;
    const INT_PTR skin = CreateSkin(L"splitter drag looks");
    SetSkinAutoUpdate(skin, 0);
    SetSkinProperty(skin, L"splitterex", L"normal", L"gripper size", L"width: 8; height: 0;");
    for (const wchar_t *state : {L"normal", L"hot", L"pressed"})
        SetSkinProperty(skin, L"splitterex", state, L"gripper background", L"rgb(32,80,160);");
    SetSkinAutoUpdate(skin, 1);
    // Declared before the top window, so they are destroyed after it and the pointers in the
    // panes' user data stay valid to the end.
    const EdgePane firstLook{RGB(0x30, 0xA0, 0x30), true}, secondLook{RGB(0xA0, 0x30, 0x90), false},
        siblingLook{RGB(0x10, 0x10, 0x10), false};
    TopWindow top(400, 200);
    HWND first = firstLook.make(top), second = secondLook.make(top);
    const INT_PTR splitter = CreateSplitterEx(top, Ostrel_Any, 0, 0, 400, 200, first, second, skin, 0);
    ASSERT_NE(splitter, 0);
    const SplitterEx *s = getSplitterEx(splitter);
    HWND shown = GetSplitterExHandle(INT32(splitter));
    // A sibling in the splitter's page, raised over the first pane.
    HWND sibling = siblingLook.make(s->page);
    SetWindowPos(sibling, HWND_TOP, 20, 20, 40, 40, 0);
    RefreshPanelEx(INT_PTR(shown), nullptr, 0);
    SetForegroundWindow(top);
    pumpUntilIdle();
    const int g = int(GetSplitterExAttribute(splitter, SPLITTEREX_ATTR_POSITION));
    const uint32_t firstColour = rgbOf(firstLook.colour), secondColour = rgbOf(secondLook.colour),
                   siblingColour = rgbOf(siblingLook.colour), markColour = rgbOf(EdgePane::markColour);
    {
        const Screen before(shown);
        ASSERT_TRUE(closeTo(before.at(g + 4, 100), gripColour, 8)) << std::hex << before.at(g + 4, 100);
        ASSERT_TRUE(closeTo(before.at(g - 2, 100), markColour, 8));
        ASSERT_TRUE(closeTo(before.at(40, 40), siblingColour, 8));
    }
    leftButtonAt(shown, g + 4, 100, true);
    pumpUntilIdle();
    for (int step = 1; step <= 6; ++step) {
        moveMouseTo(shown, g + 4 + 10 * step, 100);
        pumpUntilIdle();
    }
    leftButtonAt(shown, g + 64, 100, false);
    pumpUntilIdle();
    moveMouseTo(top, -40, -40);
    pumpUntilIdle();
    ASSERT_EQ(GetSplitterExAttribute(splitter, SPLITTEREX_ATTR_POSITION), g + 60);
    const int n = g + 60;  // the gripper's new near edge
    struct Spot {
        int x;
        uint32_t colour;
        const char *what;
    };
    // With a gripper 8 wide, g is 196 and n is 256. The old bands covered 192 to 195 and 204 to
    // 207, and both places now belong to the first pane. The new bands cover 252 to 255 and 264 to
    // 267, so the samples at 254 and 265 hit them, and those at 250 and 270 lie just beyond.
    const Spot spots[] = {
        {n + 4, gripColour, "the gripper at its new place"},
        {n - 2, markColour, "the first pane's band beside it"},
        {n - EdgePane::band - 2, firstColour, "the first pane left of its band"},
        {g - 2, firstColour, "no band where the first pane's edge was"},
        {g + 4, firstColour, "the first pane where the gripper was"},
        {g + 8 + 2, firstColour, "no band where the second pane's edge was"},
        {n + 8 + 1, markColour, "the second pane's band beside the gripper"},
        {n + 8 + EdgePane::band + 2, secondColour, "the second pane right of its band"},
    };
    const Screen after(shown);
    for (const Spot &spot : spots)
        EXPECT_TRUE(closeTo(after.at(spot.x, 100), spot.colour, 8))
            << spot.what << ": " << std::hex << after.at(spot.x, 100);
    EXPECT_TRUE(closeTo(after.at(40, 40), firstColour, 8)) << "the first pane above the raised sibling";
    DestroyWindow(sibling);
    FreeSplitterEx(splitter);
    FreeSkin(skin);
}

namespace {

// A report list of many owner-data rows (its vertical bar shown), as a
// splitter's pane or on a plain window.
HWND makeLongList(HWND parent, int width, int height)
{
    HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA,
                                0, 0, width, height, parent, nullptr, nullptr, nullptr);
    LVCOLUMNW column = {};
    column.mask = LVCF_WIDTH;
    column.cx = 100;
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    SendMessageW(list, LVM_SETITEMCOUNT, 5000, 0);
    return list;
}

// What the screen shows of a list's vertical bar, read through its top-level window.
std::vector<uint32_t> shownBar(HWND list, HWND top, RECT *where)
{
    SCROLLBARINFO bar = {};
    bar.cbSize = sizeof bar;
    if (!GetScrollBarInfo(list, OBJID_VSCROLL, &bar) || (bar.rgstate[0] & STATE_SYSTEM_INVISIBLE))
        return {};
    *where = bar.rcScrollBar;
    MapWindowPoints(nullptr, top, reinterpret_cast<POINT *>(where), 2);
    int width = 0;
    const std::vector<uint32_t> client = captureClient(top, &width);
    std::vector<uint32_t> shown;
    for (int y = where->top; y < where->bottom; ++y)
        for (int x = where->left; x < where->right; ++x)
            shown.push_back(client[size_t(y) * width + x]);
    return shown;
}

}  // namespace

// A list view pane narrowed and widened by a drag step by step: the system's
// bar of the list shows at the list's new edge as the bar of a list of that
// size on a plain window shows (the bar set during the splitter's placement is
// drawn once, as the placement ends).
TEST(SplitterExGripper, AListPanesScrollBarShowsAtItsNewEdgeAfterEachDragStep)
{
    TopWindow top(400, 240);
    HWND list = makeLongList(top, 10, 10);
    HWND second = makePane(top);
    const INT_PTR splitter = CreateSplitterEx(top, Ostrel_Any, 0, 0, 400, 240, list, second, 0, 0);
    ASSERT_NE(splitter, 0);
    HWND shown = GetSplitterExHandle(INT32(splitter));
    TopWindow plain(400, 240);
    SetWindowPos(plain, nullptr, 420, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    HWND twin = makeLongList(plain, 10, 10);
    SetForegroundWindow(top);
    pumpUntilIdle();
    const int g = int(GetSplitterExAttribute(splitter, SPLITTEREX_ATTR_POSITION));
    splitterPressTime -= 10 * GetDoubleClickTime();
    leftButtonAt(shown, g + 2, 100, true);
    pumpUntilIdle();
    // Offsets from the press, not from the step before. With g at 198, the list becomes 174, 150,
    // 126, 158 and 214 wide, so it is narrowed three times and then widened twice within one drag.
    for (int dx : {-24, -48, -72, -40, 16}) {
        moveMouseTo(shown, g + 2 + dx, 100);
        pumpUntilIdle();
        RECT placed = {};
        GetWindowRect(list, &placed);
        // The twin gets the list's outer size, so both bars have the same length and thumb and can
        // be compared pixel by pixel. This comes before the rectangle is mapped to the top window
        // for the check of the edge.
        SetWindowPos(twin, nullptr, 0, 0, placed.right - placed.left, placed.bottom - placed.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        pumpUntilIdle();
        RECT at = {}, twinAt = {};
        const std::vector<uint32_t> bar = shownBar(list, top, &at), twinBar = shownBar(twin, plain, &twinAt);
        ASSERT_FALSE(bar.empty()) << "step " << dx;
        ASSERT_EQ(bar.size(), twinBar.size()) << "step " << dx;
        MapWindowPoints(nullptr, top, reinterpret_cast<POINT *>(&placed), 2);
        EXPECT_EQ(at.right, placed.right - GetSystemMetrics(SM_CXEDGE)) << "at the list's edge, step " << dx;
        EXPECT_EQ(differingPixels(bar, twinBar, 2), 0) << "step " << dx;
    }
    leftButtonAt(shown, g + 2 + 16, 100, false);
    pumpUntilIdle();
    moveMouseTo(top, -40, -40);
    pumpUntilIdle();
    FreeSplitterEx(splitter);
}

// ---- Skin -------------------------------------------------------------------------------------

namespace {

const uint32_t barColour = 0x204080, normalColour = 0xC80000, hotColour = 0x00C800, pressedColour = 0x0000C8;

// The skin's text form of a 0xRRGGBB colour: 0x204080 becomes rgb(32,64,128); with the closing
// semicolon.
std::wstring rgbText(uint32_t c)
{
    return L"rgb(" + std::to_wstring((c >> 16) & 0xFF) + L"," + std::to_wstring((c >> 8) & 0xFF) + L"," +
           std::to_wstring(c & 0xFF) + L");";
}

// Automatic updates are off while the properties are written and on again at the end, so a skin
// that is only half filled is not applied. The sizes and the first pane's paddings all differ, so
// a value read from the wrong field shows. The caller owns the skin.
INT_PTR lookSkin(const wchar_t *name)
{
    INT_PTR skin = CreateSkin(name);
    SetSkinAutoUpdate(skin, 0);
    SetSkinProperty(skin, L"splitterex", L"normal", L"gripper size", L"width: 12; height: 60;");
    SetSkinProperty(skin, L"splitterex", L"normal", L"first padding", L"left: 3; top: 4; right: 5; bottom: 6;");
    SetSkinProperty(skin, L"splitterex", L"normal", L"background", rgbText(barColour).c_str());
    const std::pair<const wchar_t *, uint32_t> states[3] = {
        {L"normal", normalColour}, {L"hot", hotColour}, {L"pressed", pressedColour}};
    for (const auto &state : states)
        SetSkinProperty(skin, L"splitterex", state.first, L"gripper background", rgbText(state.second).c_str());
    SetSkinAutoUpdate(skin, 1);
    return skin;
}

}  // namespace

// The gripper is 12 x 60 in a page of 400 x 200, so it covers 194 to 206 across and 70 to 130
// down. Thus (1, 100) is in the left padding of 3, (200, 20) is above the gripper and (200, 100)
// is on it. After the release the pointer has not moved, so the look goes back to hot, not to
// normal.
TEST(SplitterExSkin, SizesPaddingsAndLooksShowAsPixels)
{
    const INT_PTR skin = lookSkin(L"splitter looks");
    SplitterWindow w(skin);
    const SplitterEx *s = w.record();
    EXPECT_EQ(s->gripperWidth, 12);
    EXPECT_EQ(s->gripperHeight, 60);
    EXPECT_EQ(s->firstPadding.left, 3);
    EXPECT_EQ(s->firstPadding.bottom, 6);
    const int64_t g = w.gripper();
    EXPECT_EQ(g, 200 - 6);
    const RECT gripper = windowIn(s->gripperWindow, s->page);
    EXPECT_EQ(gripper.top, 100 - 30);
    EXPECT_EQ(gripper.bottom, 100 + 30);
    // The bar shows in the paddings and beside the short gripper.
    EXPECT_TRUE(closeTo(shownAt(w.window(), 1, 100), barColour));
    EXPECT_TRUE(closeTo(shownAt(w.window(), int(g) + 6, 20), barColour));
    EXPECT_TRUE(closeTo(shownAt(w.window(), int(g) + 6, 100), normalColour));
    moveMouseTo(w.window(), int(g) + 6, 100);
    EXPECT_TRUE(pumpUntil([&] { return closeTo(shownAt(w.window(), int(g) + 6, 100), hotColour); }, 5000));
    leftButtonAt(w.window(), int(g) + 6, 100, true);
    EXPECT_TRUE(pumpUntil([&] { return closeTo(shownAt(w.window(), int(g) + 6, 100), pressedColour); }, 5000));
    leftButtonAt(w.window(), int(g) + 6, 100, false);
    EXPECT_TRUE(pumpUntil([&] { return closeTo(shownAt(w.window(), int(g) + 6, 100), hotColour); }, 5000));
    w.pointerAway();
    EXPECT_TRUE(pumpUntil([&] { return closeTo(shownAt(w.window(), int(g) + 6, 100), normalColour); }, 5000));
}

// A stacked splitter as the second pane of a side-by-side one: its gripper
// starts where the other's ends. After a drag of the side-by-side gripper
// that ends over it, the pointer moved straight onto the stacked gripper
// makes that one hot, though the first may hear of the pointer's leaving
// only after the second heard of its coming (Wine posts the leave later).
TEST(SplitterExGripper, AfterADragTheTouchingGripperGoesHotUnderThePointer)
{
    INT_PTR skin = CreateSkin(L"touching grippers");
    SetSkinAutoUpdate(skin, 0);
    SetSkinProperty(skin, L"splitterex", L"normal", L"gripper size", L"width: 8; height: 0;");
    SetSkinProperty(skin, L"splitterex", L"normal vertical", L"gripper size", L"width: 0; height: 8;");
    const std::pair<const wchar_t *, uint32_t> states[3] = {
        {L"normal", normalColour}, {L"hot", hotColour}, {L"pressed", pressedColour}};
    for (const auto &state : states) {
        SetSkinProperty(skin, L"splitterex", state.first, L"gripper background", rgbText(state.second).c_str());
        SetSkinProperty(skin, L"splitterex", (std::wstring(state.first) + L" vertical").c_str(), L"gripper background",
                        rgbText(state.second).c_str());
    }
    SetSkinAutoUpdate(skin, 1);
    TopWindow top(400, 200);
    // The stacked splitter is made first, because its window is then handed over as the second
    // pane of the other.
    const INT_PTR stacked =
        CreateSplitterEx(top, Ostrel_Any, 0, 0, 200, 200, makePane(top), makePane(top), skin, SPLITTEREX_VERTICAL);
    ASSERT_NE(stacked, 0);
    const INT_PTR sideBySide =
        CreateSplitterEx(top, Ostrel_Any, 0, 0, 400, 200, makePane(top), GetSplitterExHandle(INT32(stacked)), skin, 0);
    ASSERT_NE(sideBySide, 0);
    SetForegroundWindow(top);
    pumpUntilIdle();
    HWND window = GetSplitterExHandle(INT32(sideBySide));
    const int g = int(GetSplitterExAttribute(sideBySide, SPLITTEREX_ATTR_POSITION));
    const int y = int(GetSplitterExAttribute(stacked, SPLITTEREX_ATTR_POSITION)) + 4;  // the stacked gripper's middle
    // The point is g + 68 = 264. The second pane starts at 204 before the drag and at 244 after
    // it, and the stacked gripper spans the pane's whole width, so the same point is on it both
    // times.
    auto stackedShows = [&](uint32_t colour) { return closeTo(shownAt(window, g + 40 + 8 + 20, y), colour, 8); };
    ASSERT_TRUE(stackedShows(normalColour)) << std::hex << shownAt(window, g + 48 + 20, y);

    leftButtonAt(window, g + 4, y, true);
    pumpUntilIdle();
    moveMouseTo(window, g + 24, y);
    pumpUntilIdle();
    moveMouseTo(window, g + 44, y);
    pumpUntilIdle();
    leftButtonAt(window, g + 44, y, false);
    pumpUntilIdle();
    ASSERT_EQ(GetSplitterExAttribute(sideBySide, SPLITTEREX_ATTR_POSITION), g + 40);
    moveMouseTo(window, g + 40 + 8 + 20, y);  // straight onto the stacked gripper
    EXPECT_TRUE(pumpUntil([&] { return stackedShows(hotColour); }, 5000))
        << "the stacked gripper under the pointer: " << std::hex << shownAt(window, g + 48 + 20, y);
    EXPECT_TRUE(pumpUntil([&] { return closeTo(shownAt(window, g + 44, y), normalColour, 8); }, 5000))
        << "the dragged gripper, left: " << std::hex << shownAt(window, g + 44, y);
    moveMouseTo(top, -40, -40);
    EXPECT_TRUE(pumpUntil([&] { return stackedShows(normalColour); }, 5000));
    // Freeing the outer splitter destroys its panes, and the stacked splitter is one of them, so
    // it is not freed separately. The skin goes last, after the splitters that use it.
    FreeSplitterEx(sideBySide);
    FreeSkin(skin);
}

TEST(SplitterExSkin, OneColourFillsAreStoredInTheSkinAndLiveWhileNamed)
{
    const INT_PTR skin = lookSkin(L"splitter fills");
    SplitterWindow w(skin);
    SplitterEx *s = w.record();
    struct GradientFill *stored = getSkinPropertyFill(skin, L"splitterex", L"hot", L"gripper background");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(getSkinPropertyTag(skin, L"splitterex", L"hot", L"gripper background"), 8);
    // Index 1 is the hot look. The record names the fill by its address, so applying the skin
    // again has to find the stored fill instead of making another.
    EXPECT_EQ(s->gripperLooks[1].background, int64_t(reinterpret_cast<intptr_t>(stored)));
    EXPECT_EQ(stored->colours[0], 0xFF000000u | hotColour);
    // Applied again: the same fill.
    ASSERT_EQ(SetSplitterExSkin(w.splitter, skin, L"", 0), 1);
    EXPECT_EQ(s->gripperLooks[1].background, int64_t(reinterpret_cast<intptr_t>(stored)));
    // The colour changes: the splitter takes a new fill and the old one goes
    // once nothing names it.
    const uint64_t oldSerial = gradientFillSerial(stored);
    SetSkinProperty(skin, L"splitterex", L"hot", L"gripper background", L"rgb(1,2,3);");
    ASSERT_EQ(SetSplitterExSkin(w.splitter, skin, L"", 0), 1);
    EXPECT_NE(s->gripperLooks[1].background, int64_t(reinterpret_cast<intptr_t>(stored)));
    EXPECT_EQ(liveGradientFill(stored, oldSerial), nullptr);
    EXPECT_EQ(SetSplitterExSkin(w.splitter, 0x5555, L"", 0), 0) << "no skin";
    EXPECT_EQ(SetSplitterExSkin(0x5555, skin, L"", 0), 0) << "no splitter";
}

// The near edge shows one of three frame colours, and any of them is accepted within a tolerance
// of 8. The second sample, 4 pixels in, is the middle of the 9 pixel gripper and has to differ
// from the frame.
TEST(SplitterExSkin, TheOffice2007GripperShowsItsFrame)
{
    SplitterWindow w(UISTYLE_OFFICE2007);
    const SplitterEx *s = w.record();
    EXPECT_EQ(s->gripperWidth, 9);
    const int64_t g = w.gripper();
    const uint32_t frames[3] = {0x6593CF, 0x4C535C, 0x6F7074};
    const uint32_t edge = shownAt(w.window(), int(g), 100);
    bool framed = false;
    for (uint32_t frame : frames)
        framed = framed || closeTo(edge, frame, 8);
    EXPECT_TRUE(framed) << std::hex << edge;
    EXPECT_NE(shownAt(w.window(), int(g) + 4, 100), edge) << "a face inside the frame";
}

TEST(SplitterExSkin, SkinChangesFollowOnlyTheOwnSkin)
{
    const INT_PTR skin = lookSkin(L"splitter changes");
    SplitterWindow w(skin);
    SetSkinAutoUpdate(skin, 0);
    SetSkinProperty(skin, L"splitterex", L"normal", L"gripper size", L"width: 20;");
    // Switching automatic updates on again does not apply the new width by itself: the record
    // still has 12 until the message names this skin.
    SetSkinAutoUpdate(skin, 1);
    // The page hands the message to the splitter (RefreshSkin reaches every descendant).
    SendMessageW(w.record()->page, WM_SKINCHANGED, 0, sysSplitterSkin);
    EXPECT_EQ(w.record()->gripperWidth, 12) << "another skin";
    RefreshSkin(skin);
    pumpUntilIdle();
    EXPECT_EQ(w.record()->gripperWidth, 20);
    // Left off this time, unlike above. The message with 0 names no particular skin, and a
    // splitter whose skin does not update automatically has to ignore it, so the width stays 20
    // although the skin now says 8.
    SetSkinAutoUpdate(skin, 0);
    SetSkinProperty(skin, L"splitterex", L"normal", L"gripper size", L"width: 8;");
    SendMessageW(w.record()->page, WM_SKINCHANGED, 0, 0);
    EXPECT_EQ(w.record()->gripperWidth, 20) << "no automatic updates";
}
