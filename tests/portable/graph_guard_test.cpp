// Keeping drawn geometry within the guard box: figures inside are passed as
// they are; figures reaching far out keep what they cover inside the box
// (winding of every inner point, lines along the same course) while every
// point they pass lies in the box; segments clipped; a gradient drawn over
// part of its span keeps its colours.
#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <vector>
#include "graph/portable/graph_guard.h"

namespace {

const GraphGuardBox box = graphGuardBox(0, 0, 400, 300, 100);  // -100..500 x -100..400

// Where the edge from a to b crosses the row y (a.y <= y < b.y or the other
// way), worked out from its end nearer to the row: exact enough near the box
// however far the other end lies.
double crossingAt(const GraphPixelPoint &a, const GraphPixelPoint &b, double y)
{
    double slope = (double(b.x) - a.x) / (double(b.y) - a.y);
    return std::fabs(y - a.y) <= std::fabs(y - b.y) ? a.x + (y - a.y) * slope : b.x + (y - b.y) * slope;
}

// The winding number of the closed figure around (x, y); nearEdge is set when
// an edge crosses the row within a hundredth of a pixel of the point, or when
// an edge runs between two far ends whose course near the box single
// precision cannot tell.
int windingAround(const std::vector<GraphPixelPoint> &figure, double x, double y, bool &nearEdge)
{
    int winding = 0;
    for (size_t i = 0; i < figure.size(); ++i) {
        const GraphPixelPoint &a = figure[i], &b = figure[(i + 1) % figure.size()];
        bool up = a.y <= y && b.y > y, down = a.y > y && b.y <= y;
        if (!up && !down)
            continue;
        double far = std::min(std::max(std::fabs(a.x), std::fabs(a.y)), std::max(std::fabs(b.x), std::fabs(b.y)));
        double at = crossingAt(a, b, y);
        if (std::fabs(at - x) < 0.01 + far * 1e-6)
            nearEdge = true;
        if (at > x)
            winding += up ? 1 : -1;
    }
    return winding;
}

bool allInside(const std::vector<GraphPixelPoint> &points)
{
    for (const GraphPixelPoint &p : points)
        if (!box.contains(p.x, p.y) || !std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    return true;
}

}  // namespace

TEST(GraphGuard, FiguresInsideAreKeptAsTheyAre)
{
    const std::vector<GraphPixelPoint> line = {{10.25f, 20.5f}, {10.25f, 20.5f}, {390, 299}, {-100, -100}};
    EXPECT_TRUE(graphPointsInside(line.data(), line.size(), box));
    std::vector<GraphPixelPoint> out;
    guardGraphPolyline(line.data(), line.size(), false, box, out);
    ASSERT_EQ(out.size(), line.size()) << "a repeated point given inside stays";
    for (size_t i = 0; i < line.size(); ++i) {
        EXPECT_EQ(out[i].x, line[i].x);
        EXPECT_EQ(out[i].y, line[i].y);
    }
    const GraphPixelPoint notFinite[] = {{1, 2}, {std::nanf(""), 3}};
    EXPECT_FALSE(graphPointsFinite(notFinite, 2));
    EXPECT_TRUE(graphPointsFinite(line.data(), line.size()));
}

TEST(GraphGuard, ALineReachingFarOutKeepsItsCourseInsideTheBox)
{
    // From inside to 1e30 pixels away: the part inside runs on the same
    // course, the rest lies on the border.
    const std::vector<GraphPixelPoint> line = {{200, 150}, {1.0e30f, 2.0e29f}, {250, 160}};
    std::vector<GraphPixelPoint> out;
    guardGraphPolyline(line.data(), line.size(), false, box, out);
    ASSERT_TRUE(allInside(out));
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out.front().x, 200.0f);
    EXPECT_EQ(out.back().x, 250.0f);
    EXPECT_EQ(out.back().y, 160.0f);
    // The first crossing lies on the right edge, on the line's course (slope 0.2).
    EXPECT_EQ(out[1].x, 500.0f);
    EXPECT_NEAR(out[1].y, 150 + 300 * 0.2, 1e-3);
}

TEST(GraphGuard, FiguresReachingFarOutCoverTheSameInside)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> near(-150, 550), exponent(3, 30), unit(0, 1);
    int compared = 0;
    for (int figure = 0; figure < 200; ++figure) {
        std::vector<GraphPixelPoint> points;
        int n = 3 + figure % 6;
        for (int i = 0; i < n; ++i) {
            double x = near(random), y = near(random);
            if (unit(random) < 0.4)
                x = (unit(random) < 0.5 ? -1 : 1) * std::pow(10.0, exponent(random));
            if (unit(random) < 0.4)
                y = (unit(random) < 0.5 ? -1 : 1) * std::pow(10.0, exponent(random));
            points.push_back({float(x), float(y)});
        }
        std::vector<GraphPixelPoint> out;
        guardGraphPolyline(points.data(), points.size(), true, box, out);
        ASSERT_TRUE(allInside(out)) << figure;
        // Inner sample points, away from the edges where single precision
        // of far crossings could tip a point from one side to the other.
        for (int i = 0; i < 40; ++i) {
            double x = -90 + 580 * unit(random), y = -90 + 480 * unit(random);
            bool nearEdge = false;
            int given = windingAround(points, x, y, nearEdge);
            int guarded = windingAround(out, x, y, nearEdge);
            if (nearEdge)
                continue;
            EXPECT_EQ(guarded, given) << figure << " at " << x << "," << y;
            ++compared;
        }
    }
    EXPECT_GT(compared, 3000);
}

TEST(GraphGuard, SegmentsAreClippedToTheBox)
{
    struct Case {
        double x1, y1, x2, y2;
        bool meets;
        double cx1, cy1, cx2, cy2;
    } cases[] = {
        {0, 0, 400, 300, true, 0, 0, 400, 300},              // inside: unchanged
        {200, 50, 200, 1e30, true, 200, 50, 200, 400},       // down from inside
        {-1e30, 150, 1e30, 150, true, -100, 150, 500, 150},  // across
        {-1e6, -1e6, 1e6, 1e6, true, -100, -100, 400, 400},  // diagonal through a corner
        {600, 0, 600, 300, false, 0, 0, 0, 0},               // beside the box
        {-1e30, 1e30, 1e30, 1e30, false, 0, 0, 0, 0},        // far below
    };
    for (const Case &c : cases) {
        double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        ASSERT_EQ(clipGraphSegment(x1, y1, x2, y2, box), c.meets) << c.x1 << "," << c.y1;
        if (!c.meets)
            continue;
        EXPECT_NEAR(x1, c.cx1, 1e-6);
        EXPECT_NEAR(y1, c.cy1, 1e-6);
        EXPECT_NEAR(x2, c.cx2, 1e-6);
        EXPECT_NEAR(y2, c.cy2, 1e-6);
    }
    EXPECT_TRUE(box.meets(450, 350, 1e30, 1e30));
    EXPECT_FALSE(box.meets(501, 0, 1e30, 10));
}

TEST(GraphGuard, AGradientDrawnOverPartOfItsSpanKeepsItsColours)
{
    // A-B-A over 0..1000, drawn over 100..900 and over 700..710.
    const GraphGradientStop stops[3] = {{0, 0xFF204060}, {0.5, 0xFFA0C0E0}, {1, 0xFF204060}};
    auto colourOf = [](const GraphGradientStop *s, int n, double t) {
        for (int i = 1; i < n; ++i)
            if (t <= s[i].position) {
                double f = (t - s[i - 1].position) / (s[i].position - s[i - 1].position);
                double g = double((s[i - 1].colour >> 8) & 0xFF);
                return g + (double((s[i].colour >> 8) & 0xFF) - g) * f;
            }
        return double((s[n - 1].colour >> 8) & 0xFF);
    };
    for (auto part : {std::pair<double, double>{100, 900}, {700, 710}}) {
        GraphGradientStop out[8];
        int count = 0;
        ASSERT_TRUE(narrowGraphGradient(0, 1000, stops, 3, part.first, part.second, out, count));
        ASSERT_GE(count, 2);
        EXPECT_EQ(out[0].position, 0.0);
        EXPECT_EQ(out[count - 1].position, 1.0);
        for (double x = part.first; x <= part.second; x += (part.second - part.first) / 16) {
            double whole = colourOf(stops, 3, x / 1000);
            double narrowed = colourOf(out, count, (x - part.first) / (part.second - part.first));
            EXPECT_NEAR(narrowed, whole, 1.0) << x;
        }
    }
    GraphGradientStop out[8];
    int count = 0;
    EXPECT_FALSE(narrowGraphGradient(5, 5, stops, 3, 5, 5, out, count));
}
