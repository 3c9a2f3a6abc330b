// Rebars driven by real input (run alone: they move the pointer): the edge of
// a resizable band dragged against a fill-height row trades height between
// the two rows, a press 3 pixels off the edge drags nothing, dragging the
// last row's bottom edge grows the window, and a click on a toolbar button in
// a band still reaches the window the toolbar was made on. OSTREL_ALSO_CLASSIC.
#include "rebar_fixtures.h"

using namespace testsupport;
using namespace toolbarfixtures;
using namespace rebarfixtures;

namespace {

const auto *started = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

class RebarInput : public ::testing::Test {
protected:
    void SetUp() override { received().clear(); }
    void TearDown() override
    {
        leftButtonAt(GetDesktopWindow(), 0, 0, false);
        pumpUntilIdle();
        FreeRebar(-1);
        FreeToolbar(-1);
    }
};

int minHeight(HWND rebar, int index)
{
    return int(bandInfo(rebar, index, RBBIM_CHILDSIZE).cyMinChild);
}

// A band rectangle in the parent's client coordinates.
RECT bandInParent(HWND rebar, int index)
{
    RECT r = bandRect(rebar, index);
    MapWindowPoints(rebar, GetParent(rebar), reinterpret_cast<POINT *>(&r), 2);
    return r;
}

// Presses at (x, y0) of the window's client area, moves in steps to y1 and releases there.
void dragVertically(HWND window, int x, int y0, int y1)
{
    leftButtonAt(window, x, y0, true);
    pumpUntilIdle(20);
    int step = y1 > y0 ? 5 : -5;
    for (int y = y0 + step; step > 0 ? y < y1 : y > y1; y += step) {
        moveMouseTo(window, x, y);
        pumpUntilIdle(10);
    }
    moveMouseTo(window, x, y1);
    pumpUntilIdle(20);
    leftButtonAt(window, x, y1, false);
    pumpUntilIdle(50);
}

}  // namespace

TEST_F(RebarInput, DraggingAResizableBandsTopEdgeTradesHeightWithTheFillRow)
{
    RebarWindow host(RBS_VARHEIGHT, nullptr, 500, 400);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(60, 24)), L"", 480, 40, 0, nullptr, BANDSTYLE_FILLHEIGHT);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(60, 20)), L"", 480, 40, 40, nullptr,
                 RBBS_BREAK | BANDSTYLE_RESIZABLE);
    SetForegroundWindow(host.window());
    SendMessageW(host.window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(500, 400));
    pumpUntilIdle();
    const int ownBefore = minHeight(host.rebar(), 1), fillBefore = minHeight(host.rebar(), 0);
    RECT own = bandInParent(host.rebar(), 1);

    // 3 pixels above the edge is outside the zone: nothing moves.
    dragVertically(host.window(), 200, own.top - 3, own.top - 33);
    EXPECT_EQ(minHeight(host.rebar(), 1), ownBefore);
    EXPECT_EQ(minHeight(host.rebar(), 0), fillBefore);

    own = bandInParent(host.rebar(), 1);
    dragVertically(host.window(), 200, own.top + 1, own.top - 29);
    EXPECT_TRUE(pumpUntil([&] { return minHeight(host.rebar(), 1) != ownBefore; }, 3000));
    EXPECT_EQ(minHeight(host.rebar(), 1) - ownBefore, fillBefore - minHeight(host.rebar(), 0))
        << "what one row gains the other gives";
    EXPECT_NEAR(minHeight(host.rebar(), 1), ownBefore + 30, 2);
    EXPECT_EQ(bandResizeIndex, -1) << "the drag ended at the release";
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(RebarInput, DraggingTheLastRowsBottomEdgeGrowsTheWindow)
{
    RebarWindow host(RBS_VARHEIGHT, nullptr, 400, 200);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(60, 24)), L"", 380, 40, 30, nullptr, BANDSTYLE_RESIZABLE);
    SetForegroundWindow(host.window());
    SendMessageW(host.window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 200));
    pumpUntilIdle();
    RECT before;
    GetWindowRect(host.window(), &before);
    RECT own = bandInParent(host.rebar(), 0);
    dragVertically(host.window(), 150, own.bottom - 1, own.bottom + 19);
    RECT after;
    EXPECT_TRUE(pumpUntil(
        [&] {
            GetWindowRect(host.window(), &after);
            return after.bottom != before.bottom;
        },
        3000));
    EXPECT_EQ(after.top, before.top);
    EXPECT_NEAR((after.bottom - after.top) - (before.bottom - before.top), 20, 2);
    EXPECT_NEAR(minHeight(host.rebar(), 0), 30 + (after.bottom - before.bottom), 0);
}

TEST_F(RebarInput, AClickOnAToolbarButtonInABandReachesTheToolbarsWindow)
{
    RebarWindow host(RBS_VARHEIGHT, nullptr, 400, 200);
    INT_PTR toolbarId = CreateToolbar(-1, host.window(), 16, 16, TBSTYLE_FLAT | TBSTYLE_LIST);
    HWND toolbar = GetToolbarHandle(int(toolbarId));
    IconSet icons;
    AddToolbarButton(811, L"Press", icons(RED), nullptr, nullptr, 0);
    currentRebarId = host.id();
    AddRebarBand(toolbarId, L"", 300, 60, 0, nullptr, 0);
    ASSERT_EQ(GetParent(toolbar), host.rebar());
    SetForegroundWindow(host.window());
    SendMessageW(host.window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 200));
    pumpUntilIdle();
    RECT item = {};
    SendMessageW(toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    clickAt(toolbar, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
    EXPECT_TRUE(pumpUntil([] { return !receivedOf(WM_COMMAND).empty(); }, 3000));
    std::vector<Received> commands = receivedOf(WM_COMMAND);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(LOWORD(commands[0].wParam), 811);
}
