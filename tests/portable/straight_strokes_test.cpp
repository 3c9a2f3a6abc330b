// What shows of a straight line of a pen far wider than the window: chosen
// cases (the answers of the zero axes and marker lines at a width of 2^31 - 1,
// lines beside the window, dashes and gaps, edges within it, numbers no pen
// is drawn with), and random lines whose choice must cover every point of the
// window as the line itself covers it.
#include <gtest/gtest.h>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include "graph/portable/straight_strokes.h"

namespace {

const GraphStrokeWindow window = {-1, 401, -1, 301};  // a 400 x 300 picture, a pixel round it
const double huge = 2147483647.0;
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

const int dashLengths[5][6] = {{}, {3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
const int dashCounts[5] = {0, 2, 2, 4, 6};

// Whether the line covers the point, u along it from its start, v across:
// the band of its dashes, and a round cap at each end lying in a dash.
bool covers(const GraphStraightStroke &s, double along, double across)
{
    double radius = s.width / 2, length = std::fabs(s.to - s.from);
    double u = s.to > s.from ? along - s.from : s.from - along, v = across - s.across;
    auto inDash = [&](double at) {
        if (s.dashStyle == 0)
            return true;
        double period = 0;
        for (int i = 0; i < dashCounts[s.dashStyle]; ++i)
            period += dashLengths[s.dashStyle][i] * s.width;
        double rest = std::fmod(at, period);
        for (int i = 0; i < dashCounts[s.dashStyle]; ++i) {
            rest -= dashLengths[s.dashStyle][i] * s.width;
            if (rest < 0)
                return i % 2 == 0;
        }
        return false;
    };
    if (std::fabs(v) > radius)
        return false;
    if (u < 0)
        return std::hypot(u, v) <= radius;
    if (u > length)
        return inDash(length) && std::hypot(u - length, v) <= radius;
    return inDash(u);
}

}  // namespace

TEST(StraightStrokes, ChosenLines)
{
    using D = GraphStrokeDrawing;
    struct Case {
        const char *what;
        GraphStraightStroke stroke;
        D drawing;
    };
    const Case cases[] = {
        {"a zero axis across the picture, dotted", {0, 400, 150, huge, 2}, D::StandIn},
        {"a marker line down the picture, solid", {0, 300, 200, huge, 0}, D::StandIn},
        {"half a marker line, ending mid picture", {-1, 120, 200, huge, 1}, D::StandIn},
        {"drawn the other way", {400, 0, 150, huge, 4}, D::StandIn},
        {"a legend's sample line, 2^40 wide", {10, 40, 8, 1099511627776.0, 3}, D::StandIn},
        {"starting far past the picture, under its cap", {5e5, 9e5, 150, huge, 1}, D::StandIn},
        {"far beside the picture", {0, 400, 3.0 * huge, huge, 0}, D::Nothing},
        {"its side within the picture", {0, 400, 150 - huge / 2, huge, 0}, D::AsGiven},
        {"the picture in the first gap of its dots", {-1.5 * huge, 5000, 150, huge, 2}, D::Nothing},
        {"the end of the first dash within the picture", {-huge + 100, 400, 150, huge, 2}, D::AsGiven},
        {"its cap far from the picture", {-3.0 * huge, -2.0 * huge, 150, huge, 0}, D::Nothing},
        {"its cap's edge within the picture", {-huge / 2 - 100, -huge / 2 - 50, 150, huge, 0}, D::AsGiven},
        {"a pen a little wider than the picture", {0, 400, 150, 900, 0}, D::AsGiven},
        {"a pen several times wider, but narrow", {0, 400, 150, 3000, 0}, D::AsGiven},
        {"no length", {200, 200, 150, huge, 0}, D::AsGiven},
        {"a width that is not a number", {0, 400, 150, notANumber, 0}, D::AsGiven},
        {"an infinite width", {0, 400, 150, infinity, 0}, D::AsGiven},
        {"a negative width", {0, 400, 150, -huge, 0}, D::AsGiven},
        {"an unknown dash style", {0, 400, 150, huge, 5}, D::AsGiven},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GraphStrokeChoice choice = chooseGraphStroke(c.stroke, window);
        EXPECT_EQ(int(choice.drawing), int(c.drawing));
        if (choice.drawing != D::StandIn)
            continue;
        const GraphStraightStroke &line = choice.standIn;
        EXPECT_EQ(line.dashStyle, 0);
        EXPECT_LT(line.width, 1e5) << "a pen GDI+ draws in little time";
        EXPECT_GT(line.width, 0);
        for (double v : {line.from, line.to, line.across}) {
            EXPECT_EQ(v, std::round(v));
            EXPECT_LT(std::fabs(v), 1e5);
        }
        EXPECT_EQ(line.to > line.from, c.stroke.to > c.stroke.from) << "the same direction";
        EXPECT_TRUE(line.across >= window.acrossLow && line.across <= window.acrossHigh);
    }
}

TEST(StraightStrokes, WhatIsChosenCoversTheWindowAsTheLineDoes)
{
    std::mt19937_64 rng(7);
    auto uniform = [&](double from, double to) { return std::uniform_real_distribution<double>(from, to)(rng); };
    int standIns = 0, nothings = 0;
    for (int i = 0; i < 20000; ++i) {
        GraphStraightStroke s;
        s.width = std::round(std::ldexp(1.0, int(rng() % 32) + 10) * uniform(1, 2));
        double r = s.width / 2;
        // Places near the window, near a band's side, or near a dash's end.
        auto place = [&]() {
            switch (rng() % 4) {
            case 0:
                return std::round(uniform(-500, 900));
            case 1:
                return std::round(uniform(-1, 1) * 4 * s.width);
            case 2:
                return std::round((rng() % 2 ? r : -r) + uniform(-600, 600));
            default:
                return std::round(-double(rng() % 9) * s.width + uniform(-600, 600));
            }
        };
        s.from = place();
        s.to = place();
        s.across = place();
        s.dashStyle = int(rng() % 5);
        GraphStrokeChoice choice = chooseGraphStroke(s, window);
        if (choice.drawing == GraphStrokeDrawing::AsGiven)
            continue;
        (choice.drawing == GraphStrokeDrawing::Nothing ? nothings : standIns) += 1;
        for (double along = window.alongLow; along <= window.alongHigh; along += 8)
            for (double across = window.acrossLow; across <= window.acrossHigh; across += 8) {
                bool wanted = covers(s, along, across);
                bool drawn = choice.drawing == GraphStrokeDrawing::StandIn && covers(choice.standIn, along, across);
                ASSERT_EQ(drawn, wanted) << "line " << s.from << " to " << s.to << " at " << s.across << ", width "
                                         << s.width << ", dashes " << s.dashStyle << "; at " << along << "," << across;
            }
    }
    // Both answers were given, many times.
    EXPECT_GT(standIns, 500);
    EXPECT_GT(nothings, 500);
}
