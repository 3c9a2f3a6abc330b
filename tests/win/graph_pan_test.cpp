// Panning and zooming a Graph: the pan, glide and zoom amounts frame by frame
// (the animation callback driven with the pointer put where a user would move
// it), the refusals, the wheel and a drag given through SendInput on the
// animation thread, and a Graph destroyed mid-gesture.
#include <windows.h>
#include <gtest/gtest.h>
#include <cmath>
#include "testsupport.h"
#include "panel_fixtures.h"
#include "graph_fixtures.h"
#include "ostrel.h"
#include "graph/graph.h"
#include "render/threads/animation_thread.h"

using namespace testsupport;
using namespace graphfixtures;

namespace {

const auto *started = ::testing::AddGlobalTestEnvironment(new panelfixtures::TrackingToolkit);

// A Graph with a range, laid out and painted once (plot size and ticks known).
struct RangedGraph : TestGraph {
    RangedGraph() : TestGraph(400, 300)
    {
        SetGraphRanges(id(), 0, 100, 0, 100, 0);
        pumpUntilIdle();
    }
    HWND page() const { return GetPanelExWindow(reinterpret_cast<INT_PTR>(plot()), 0); }
    INT64 handle() const { return reinterpret_cast<INT64>(&record()); }
    // The data x shown at the plot's left edge: the view less the pan.
    double leftValue() const
    {
        Graph &r = record();
        GraphViewLock hold(r);
        return r.viewXMin - r.panX * (r.viewXMax - r.viewXMin) / double(r.plotWidth);
    }
    double xSpan() const
    {
        GraphViewLock hold(record());
        return record().viewXMax - record().viewXMin;
    }
};

INT_PTR frame(const RangedGraph &g, INT64 kind)
{
    return graphAnimationProc(1, ANIMATION_FRAME, kind, g.handle());
}

// A drag given frame by frame: the pointer moves by each step before a
// frame; then the button is released and the glide runs to its end.
struct DragResult {
    double releasePan;  // pan x when released
    double glided;      // pan x added by the glide
    int glideFrames;    // frames after the release frame until the end
    double startSpeed;  // glide velocity after the release frame's division
};

DragResult dragByFrames(RangedGraph &g, const std::vector<int> &steps)
{
    Graph &r = g.record();
    POINT at = {300, 300};
    SetCursorPos(at.x, at.y);
    r.panState = 1;  // what the press does before it starts the animation
    graphAnimationProc(1, ANIMATION_STARTED, 0, g.handle());
    for (int step : steps) {
        at.x += step;
        SetCursorPos(at.x, at.y);
        EXPECT_EQ(frame(g, 0), 0);
    }
    DragResult result = {};
    result.releasePan = r.panX;
    r.panState = 0;  // what the button-up does
    INT_PTR ended = frame(g, 0);
    result.startSpeed = r.glideVelocityX;
    result.glideFrames = 0;
    while (!ended && result.glideFrames < 1000) {
        ended = frame(g, 0);
        ++result.glideFrames;
    }
    result.glided = r.panX - result.releasePan;
    return result;
}

}  // namespace

TEST(GraphPan, GlideFollowsTheDragFrameByFrame)
{
    RangedGraph g;
    // Steady 10 px per frame, released while moving: 10 / 1.9 per frame to
    // begin with (divided by 1.05 in the release frame), 129 more frames,
    // about 105 pixels.
    DragResult steady = dragByFrames(g, std::vector<int>(10, 10));
    EXPECT_DOUBLE_EQ(steady.releasePan, 100);
    EXPECT_NEAR(steady.startSpeed, 10 / 1.9 / 1.05, 1e-9);
    EXPECT_EQ(steady.glideFrames, 128);  // 129 frames with the release frame
    EXPECT_NEAR(steady.glided, 105, 1.0);

    struct Case {
        const char *name;
        std::vector<int> steps;
        double startSpeed;  // after the release frame
    };
    const Case cases[] = {
        // Resting 3 frames: the mean over 13 samples, divided by 3 x 1.9.
        {"rest", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 0, 0, 0}, 100.0 / 13 / (3 * 1.9) / 1.05},
        // A slow drag that rests: below the threshold, no glide at all.
        {"slow", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0}, 0},
        // Reversing restarts the averaging: two frames of -10.
        {"reverse", {10, 10, 10, 10, 10, -10, -10}, -10 / 1.9 / 1.05},
        // Released before the first frame: no samples, no glide (not 0 / 0).
        {"no frames", {}, 0},
    };
    for (const Case &c : cases) {
        RangedGraph fresh;
        DragResult d = dragByFrames(fresh, c.steps);
        EXPECT_NEAR(d.startSpeed, c.startSpeed, 1e-9) << c.name;
        EXPECT_TRUE(std::isfinite(fresh.record().panX)) << c.name;
        if (c.startSpeed == 0) {
            EXPECT_EQ(d.glided, 0) << c.name;
            EXPECT_EQ(d.glideFrames, 0) << c.name;
        }
    }
}

TEST(GraphPan, ZoomFramesScaleTheSpanAboutTheCentre)
{
    RangedGraph g;
    Graph &r = g.record();
    struct Case {
        double s;      // 1 - f zooming in, f - 1 zooming out
        double ratio;  // of the span at the end
    };
    for (const Case &c : {Case{1 - 1.4, 0.641}, Case{1.4 - 1, 1.546}}) {
        SetGraphRanges(g.id(), 0, 100, 0, 100, 1);
        double centreValue = 0;
        int frames = 0;
        {
            GraphViewLock hold(r);
            r.zoomCentreX = double(r.plotWidth) / 4;
            r.zoomCentreY = double(r.plotHeight) / 2;
            r.zoomStep = (c.s / 10) * ((r.zoomDecay - 1) * 10);
            centreValue = r.zoomCentreX * 100 / double(r.plotWidth);
        }
        while (frames < 1000 && frame(g, 1) == 0)
            ++frames;
        ++frames;
        // The easing's end, without the frames at its end that together move
        // the picture by less than half a pixel (there would be 112 in all).
        EXPECT_LT(frames, 112) << c.s;
        EXPECT_NEAR(g.xSpan() / 100, c.ratio, 0.002) << c.s;
        // The point under the centre stayed where it was.
        double under = r.viewXMin + r.zoomCentreX * (r.viewXMax - r.viewXMin) / double(r.plotWidth);
        EXPECT_NEAR(under, centreValue, 1e-9) << c.s;
    }
}

TEST(GraphPan, RefusedZoomsStartNothing)
{
    RangedGraph g;
    Graph &r = g.record();
    const double beyond = 9007199254740992.0;  // 2^53
    struct Case {
        const char *name;
        int delta;
        double firstX, lastX, firstY, lastY;
        int64_t width;
    };
    const Case cases[] = {
        {"five decimals on the first x tick", 120, 0.00005, 100, 0, 100, 280},
        {"five decimals on the last y tick", 120, 0, 100, 0, 100.00001, 280},
        {"beyond 2^52 at the first x tick", -120, -beyond, 100, 0, 100, 280},
        {"beyond 2^52 at the first y tick", -120, 0, 100, -beyond, 100, 280},
        {"beyond 2^52 at the last y tick", -120, 0, 100, 0, beyond, 280},
        {"no delta", 0, 0, 100, 0, 100, 280},
        {"a plot without width", 120, 0, 100, 0, 100, 0},
    };
    for (const Case &c : cases) {
        r.zoomAnimationId = -1;
        r.firstXTickValue = c.firstX;
        r.lastXTickValue = c.lastX;
        r.firstYTickValue = c.firstY;
        r.lastYTickValue = c.lastY;
        {
            GraphViewLock hold(r);
            r.plotWidth = c.width;
            r.zoomStep = 0;
        }
        zoomGraphByWheel(r, g.page(), c.delta, POINT{10, 10});
        EXPECT_EQ(r.zoomAnimationId, -1) << c.name;
        EXPECT_EQ(r.zoomStep, 0) << c.name;
    }
    // A plot without width refuses a pan too.
    setGraphPanMode(r, g.page(), 1);
    EXPECT_EQ(graphPanActive, 0);
    EXPECT_EQ(r.panAnimationId, -1);
}

// ---- Through the animation thread -----------------------------------------------------------

TEST(GraphPan, WheelNotchZoomsAboutThePointer)
{
    RangedGraph g;
    Graph &r = g.record();
    POINT at = {LONG(r.plotWidth / 4), LONG(r.plotHeight / 2)};
    moveMouseTo(g.page(), at.x, at.y);
    pumpUntilIdle();
    double under = r.viewXMin + at.x * g.xSpan() / double(r.plotWidth);
    INPUT wheel = {};
    wheel.type = INPUT_MOUSE;
    wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
    wheel.mi.mouseData = WHEEL_DELTA;
    SendInput(1, &wheel, sizeof(INPUT));
    ASSERT_TRUE(pumpUntil([&] { return r.zoomAnimationId >= 0; }, 5000)) << "the notch started a zoom";
    ASSERT_TRUE(pumpUntil([&] { return animationCounters.jobs.load() == 0 && g.xSpan() < 100; }, 15000))
        << "the zoom ran to its end";
    pumpUntilIdle();
    EXPECT_NEAR(g.xSpan() / 100, 0.641, 0.01);
    double now = g.leftValue() + at.x * g.xSpan() / double(r.plotWidth);
    EXPECT_NEAR(now, under, 0.5) << "the value under the pointer stays";
}

TEST(GraphPan, DragMovesTheViewAndTheGlideEnds)
{
    RangedGraph g;
    Graph &r = g.record();
    HWND page = g.page();
    double before = g.leftValue();
    int x = 40, y = 90;
    leftButtonAt(page, x, y, true);
    ASSERT_TRUE(pumpUntil([&] { return graphPanActive == 1; }, 5000));
    for (int i = 0; i < 12; ++i) {
        x += 8;
        moveMouseTo(page, x, y);
        pumpUntil([] { return false; }, 20);  // let a frame or two see each step
    }
    leftButtonAt(page, x, y, false);
    ASSERT_TRUE(pumpUntil([&] { return graphPanActive == 0; }, 5000));
    ASSERT_TRUE(pumpUntil(
        [&] {
            GraphViewLock hold(r);
            return r.panState == -1 && std::sqrt(std::fabs(r.glideVelocityX) + std::fabs(r.glideVelocityY)) <= 0.1;
        },
        20000))
        << "the glide ends";
    pumpUntilIdle();
    double dragged = 96.0 * g.xSpan() / double(r.plotWidth);
    // The picture moved right by at least the drag: the left edge shows smaller values.
    EXPECT_LE(g.leftValue(), before - dragged + 1e-6);
    EXPECT_EQ(r.holdsPan, 0);
}

TEST(GraphPan, GraphDestroyedMidGestureLeavesNothingSet)
{
    for (bool released : {true, false}) {
        auto *g = new RangedGraph;
        HWND page = g->page();
        int x = 40, y = 90;
        leftButtonAt(page, x, y, true);
        ASSERT_TRUE(pumpUntil([&] { return graphPanActive == 1; }, 5000));
        for (int i = 0; i < 6; ++i) {
            x += 15;
            moveMouseTo(page, x, y);
            pumpUntil([] { return false; }, 20);
        }
        if (released) {
            leftButtonAt(page, x, y, false);
            ASSERT_TRUE(pumpUntil([&] { return graphPanActive == 0; }, 5000));
        }
        // Gliding (or still dragging): the Graph goes.
        delete g;
        EXPECT_EQ(graphPanActive, 0) << released;
        EXPECT_EQ(graphZoomBoxActive, 0) << released;
        if (!released)
            leftButtonAt(GetDesktopWindow(), 0, 0, false);
        pumpUntil([] { return false; }, 300);  // frames and releases come and go

        // Another Graph pans again.
        RangedGraph other;
        setGraphPanMode(other.record(), other.page(), 1);
        EXPECT_EQ(graphPanActive, 1) << released;
        setGraphPanMode(other.record(), other.page(), -1);
        EXPECT_EQ(graphPanActive, 0) << released;
        pumpUntil(
            [&] {
                GraphViewLock hold(other.record());
                return other.record().panState == -1;
            },
            3000);
    }
}

TEST(GraphPan, ZoomBoxIsDrawnAndZoomsAboutItsMiddleEitherWay)
{
    for (bool reversed : {false, true}) {
        RangedGraph g;
        SetGraphGrid(g.id(), 0, 0, 1, 0, 0, 1, 0, 0, 1, 1);  // nothing under the box
        Graph &r = g.record();
        HWND page = g.page();
        POINT a = {70, 45}, b = {140, 135};
        if (reversed)
            std::swap(a, b);
        moveMouseTo(page, a.x, a.y);
        trackGraphZoomBox(r, page, 1);
        EXPECT_EQ(graphZoomBoxActive, 1);
        ASSERT_TRUE(pumpUntil(
            [&] {
                GraphViewLock hold(r);
                return r.zoomBoxShown == 1 && r.zoomBoxAnchorX == a.x && r.zoomBoxAnchorY == a.y;
            },
            5000));
        moveMouseTo(page, b.x, b.y);
        ASSERT_TRUE(pumpUntil(
            [&] {
                GraphViewLock hold(r);
                return r.zoomBoxCornerX == b.x && r.zoomBoxCornerY == b.y;
            },
            5000));

        // The box: translucent blue over the white plot, outlined in blue.
        Dib dib(int(r.plotWidth), int(r.plotHeight));
        graphPlotWindowProc(g.plot(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dib.dc()), 0);
        graphPlotWindowProc(g.plot(), WM_PAINT, reinterpret_cast<WPARAM>(dib.dc()), 0);
        GdiFlush();
        // White under 35/255 of blue.
        uint32_t inside = dib.pixel(105, 90) & 0xFFFFFF;
        EXPECT_LE(rgbDistance(inside, 0xDCDCFF), 6) << std::hex << inside;
        EXPECT_LE(rgbDistance(dib.pixel(69, 90) & 0xFFFFFF, 0x3838E0), 40) << "the outline outside the box";

        double W = double(r.plotWidth), H = double(r.plotHeight);
        double X1 = a.x * 100 / W, X2 = b.x * 100 / W;
        double Y1 = (H - a.y) * 100 / H, Y2 = (H - b.y) * 100 / H;
        double factor = std::sqrt(200.0) / std::sqrt(std::fabs(X1 - X2) + std::fabs(Y1 - Y2));
        trackGraphZoomBox(r, page, -1);
        EXPECT_EQ(graphZoomBoxActive, 0);
        EXPECT_EQ(r.zoomBoxShown, 0);
        EXPECT_EQ(r.zoomCentreX, 105);
        EXPECT_EQ(r.zoomCentreY, 90);
        EXPECT_NEAR(r.zoomFactorInUse, factor, 1e-9);
        ASSERT_TRUE(pumpUntil([&] { return animationCounters.jobs.load() == 0 && g.xSpan() < 100; }, 15000))
            << "zoomed in, and the zoom ran to its end";
    }

    // A Ctrl-click without moving clears the box and does not zoom.
    RangedGraph g;
    Graph &r = g.record();
    moveMouseTo(g.page(), 50, 50);
    trackGraphZoomBox(r, g.page(), 1);
    ASSERT_TRUE(pumpUntil(
        [&] {
            GraphViewLock hold(r);
            return r.zoomBoxShown == 1 && r.zoomBoxAnchorX == 50;
        },
        5000));
    trackGraphZoomBox(r, g.page(), -1);
    EXPECT_EQ(graphZoomBoxActive, 0);
    EXPECT_EQ(r.zoomBoxShown, 0);
    EXPECT_EQ(r.zoomAnimationId, -1);
}

TEST(GraphPan, LostCaptureEndsTheDrag)
{
    RangedGraph g;
    Graph &r = g.record();
    moveMouseTo(g.page(), 60, 60);
    setGraphPanMode(r, g.page(), 1);
    ASSERT_EQ(graphPanActive, 1);
    ASSERT_EQ(GetCapture(), g.page());
    // Another window takes the capture (a menu, a dialog): no button-up will come.
    SetCapture(g.top());
    EXPECT_EQ(graphPanActive, 0);
    EXPECT_EQ(r.holdsPan, 0);
    ReleaseCapture();
    ASSERT_TRUE(pumpUntil(
        [&] {
            GraphViewLock hold(r);
            return r.panState == -1;
        },
        5000))
        << "the animation saw the release";
}
