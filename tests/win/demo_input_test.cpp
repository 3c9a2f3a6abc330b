// The demonstration program driven with real input: the five radio ButtonEx
// form one group across containers 3 and 8, and dragging container 4 moves it
// and recomposes the root. Apart from the other demonstration tests because
// input tests run alone.
#include <gtest/gtest.h>
#include "testsupport.h"
#include "demo_fixtures.h"

OSTREL_ALSO_CLASSIC

using namespace testsupport;
using namespace demofixtures;

namespace {

TEST_F(DemoWindow, RadioButtonsFormOneGroupAcrossContainers)
{
    ASSERT_EQ(SetButtonExToggleState(17, BUTTONEX_TOGGLE_ON), 1);
    EXPECT_EQ(GetButtonExToggleState(17), BUTTONEX_TOGGLE_ON);
    HWND radio39 = GetButtonExHandle(39), radio40 = GetButtonExHandle(40);
    ASSERT_NE(radio39, nullptr);
    clickAt(radio39, 10, 10);
    EXPECT_TRUE(pumpUntil([] { return GetButtonExToggleState(39) == BUTTONEX_TOGGLE_ON; }, 10000));
    EXPECT_EQ(GetButtonExToggleState(17), BUTTONEX_TOGGLE_OFF);
    clickAt(radio40, 10, 10);
    EXPECT_TRUE(pumpUntil([] { return GetButtonExToggleState(40) == BUTTONEX_TOGGLE_ON; }, 10000));
    EXPECT_EQ(GetButtonExToggleState(39), BUTTONEX_TOGGLE_OFF);
    EXPECT_EQ(GetButtonExToggleState(17), BUTTONEX_TOGGLE_OFF);
}

TEST_F(DemoWindow, DraggingContainer4MovesItAndRecomposesTheRoot)
{
    HWND square = GetPanelExWindow(DEMO_SQUARE, -1);
    HWND rootPage = GetPanelExWindow(DEMO_ROOT, 0);
    RECT before;
    GetWindowRect(square, &before);
    MapWindowPoints(nullptr, rootPage, reinterpret_cast<POINT *>(&before), 2);
    const int dx = -300, dy = -150;
    // Grab the page away from the square's row, drag in steps, release: all
    // points in the root page, which stays where it is.
    const int grabX = before.left + 100, grabY = before.top + 160;
    leftButtonAt(rootPage, grabX, grabY, true);
    pumpUntilIdle(20, 300);
    for (int step = 1; step <= 5; ++step) {
        moveMouseTo(rootPage, grabX + dx * step / 5, grabY + dy * step / 5);
        pumpUntilIdle(20, 300);
    }
    leftButtonAt(rootPage, grabX + dx, grabY + dy, false);
    pumpUntilIdle(30, 500);
    RECT after;
    GetWindowRect(square, &after);
    MapWindowPoints(nullptr, rootPage, reinterpret_cast<POINT *>(&after), 2);
    EXPECT_EQ(after.left, before.left + dx);
    EXPECT_EQ(after.top, before.top + dy);
    EXPECT_EQ(after.right - after.left, 200);
    EXPECT_EQ(GetCapture(), nullptr);
    // On the screen: the frame at the new place, the starfield where it was.
    const std::vector<uint32_t> px = capture();
    EXPECT_LE(rgbDistance(at(px, after.left + 100, after.top + 3), 0x4E5C76), 24);
    EXPECT_GT(rgbDistance(at(px, before.left + 100, before.top + 3), 0x4E5C76), 24);
    // Put it back for the tests that follow.
    MoveWindow(square, before.left, before.top, 200, 200, FALSE);
    RefreshPanelEx(DEMO_ROOT, nullptr, 0);
}

}  // namespace
