// Elements and series given values a double can hold but a plot cannot
// place (NaN, infinities) or can place only far away (1e30), or values that
// are subnormal, one kind of element at a time: the Graph paints in a time
// within a few times that of the same Graph without the element, the rest of
// the plot is as it was, elements that cannot be placed are left out whole,
// and far ones are drawn reaching towards their far end. Runs in both
// prefixes (OSTREL_ALSO_CLASSIC).
#include <windows.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "testsupport.h"
#include "panel_fixtures.h"
#include "graph_fixtures.h"
#include "ostrel.h"

using namespace testsupport;
using namespace graphfixtures;

namespace {

const auto *started = ::testing::AddGlobalTestEnvironment(new panelfixtures::TrackingToolkit);

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();
const double subnormal = std::numeric_limits<double>::denorm_min();

// One kind of element, added with its far end (or its one coordinate) at v.
// Each lies in a band of the plot (x from 6, or y from 7) and reaches towards
// v from there. Probes: a data point where the element shows when v is 1e30
// and one where it shows when v is -1e30 (x -1: none shows in the plot).
struct Kind {
    const char *name;
    std::function<void(INT_PTR graph, double v)> add;
    POINT probePlus, probeMinus;
    bool leftOut = false;    // cannot be placed whatever v is
    bool pointwise = false;  // a point that cannot be placed breaks the line; the others show
};
const POINT none = {-1, -1};

GraphBar barOf(double valueFrom, double valueTo, double positionFrom, double positionTo, const wchar_t *label)
{
    GraphBar bar = {};
    bar.valueFrom = valueFrom;
    bar.valueTo = valueTo;
    bar.positionFrom = positionFrom;
    bar.positionTo = positionTo;
    bar.colour = 0xFF2060C0;
    bar.label = label;
    return bar;
}

const Kind kinds[] = {
    {"vertical bar, position",
     [](INT_PTR g, double v) {
         GraphBar bar = barOf(7, 9, 6, v, L"bar");
         AddGraphBars(g, &bar, 1, 0, 1);
     },
     {8, 8},
     {3, 8}},
    {"vertical bar, value",
     [](INT_PTR g, double v) {
         GraphBar bar = barOf(0, v, 6, 8, L"bar");
         AddGraphBars(g, &bar, 1, 0, 1);
     },
     {7, 8},
     none},
    {"horizontal bar",
     [](INT_PTR g, double v) {
         GraphBar bar = barOf(6, v, 7, 9, L"bar");
         AddGraphBars(g, &bar, 1, 1, 1);
     },
     {8, 8},
     {3, 8}},
    {"rectangle, x",
     [](INT_PTR g, double v) { AddGraphRectangle(g, 6, v, 7, 9, 0xFFC02020, 1, L"box", 1); },
     {8, 8},
     none},  // to < from: nothing shows, far or near
    {"rectangle, y",
     [](INT_PTR g, double v) { AddGraphRectangle(g, 6, 8, 0, v, 0xFFC02020, 1, L"box", 1); },
     {7, 8},
     none},
    {"region",
     [](INT_PTR g, double v) {
         const double points[] = {6, 7, v, 8, 6, 9};
         AddGraphRegion(g, L"area", 0xFF20A040, points, 3, 1, 2, 0, 1, 1);
     },
     {7, 8},
     {3, 8}},
    {"region, one point not a number",
     [](INT_PTR g, double v) {
         const double points[] = {6, 7, notANumber, 8, v, 9, 6, 9};
         AddGraphRegion(g, L"area", 0xFF20A040, points, 4, 1, 2, 0, 1, 1);
     },
     none, none, true},
    {"marker line", [](INT_PTR g, double v) { AddGraphMarkerLine(g, v, 0, L"limit", 0xFF800080, 3, 1, nullptr, 1); },
     none, none},
    {"label", [](INT_PTR g, double v) { AddGraphLabel(g, L"note", 0xFF000000, nullptr, float(v), 8, 30, 1); }, none,
     none},
    {"heat-map cell",
     [](INT_PTR g, double v) {
         const double values[] = {1, 2, 3, 4};
         // Both colours alike: every cell shows it.
         GraphHeatMap *map = AddGraphHeatMap(g, 6, v, 7, 9, values, 1, 1, 0xFFE0A000, 0xFFE0A000, L"heat", nullptr, 1);
         SetGraphHeatMapGrid(g, map, 1, 1, 0xFF000000, 1);
     },
     {8, 8},
     none},  // cells of negative width show nothing
    {"series",
     [](INT_PTR g, double v) {
         const double points[] = {6, 8, v, 8, 8, 9};
         AddGraphSeries(g, points, 3, 0xFF0000C0, 3, 0, L"line", 3, 6, 0, 0, 0, 1);
     },
     {8, 8},
     {3, 8},
     false,
     true},
};

struct Value {
    const char *name;
    double v;
    bool placeable;  // false: the element has no place at all and is left out
};
const Value values[] = {
    {"NaN", notANumber, false}, {"+inf", infinity, false}, {"-inf", -infinity, false},
    {"1e30", 1e30, true},       {"-1e30", -1e30, true},    {"subnormal", subnormal, true},
};

// The Graph of every case: range 0..10 on both axes, titles, a green
// rectangle and two series in the lower left, which the elements never reach.
void addGround(INT_PTR g)
{
    AddGraphRectangle(g, 1, 4, 1, 4, 0xFF00A000, 1, L"ground", 1);
    const double line[] = {0, 2, 10, 4};
    AddGraphSeries(g, line, 2, 0xFFC00000, 2, 0, L"", 0, 0, 0, 0, 0, 1);
    std::vector<double> wave;
    for (int i = 0; i <= 200; ++i) {
        wave.push_back(i * 5.0 / 200);
        wave.push_back(3 + std::sin(i * 0.2));
    }
    AddGraphSeries(g, wave.data(), 201, 0xFF0080C0, 2, 0, L"wave", 1, 5, 0, 0, 0, 1);
}

// Seconds of the quickest of five whole repaints. A repaint of more than a
// second ends the count: such a paint is what the test looks for, and the
// element that makes it may take twenty.
double paintSeconds(INT_PTR g)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        LARGE_INTEGER a, b;
        QueryPerformanceCounter(&a);
        RefreshGraph(g);  // lays out and paints the whole Graph, on this thread
        GdiFlush();
        QueryPerformanceCounter(&b);
        double seconds = double(b.QuadPart - a.QuadPart) / double(frequency.QuadPart);
        best = std::min(best, seconds);
        if (seconds > 1)
            break;
    }
    return best;
}

// The screen pixel of a data point, in the frame's client coordinates.
POINT screenOf(const TestGraph &g, double x, double y)
{
    RECT plot = g.plotRect();
    double W = plot.right - plot.left, H = plot.bottom - plot.top;
    return POINT{LONG(plot.left + W * x / 10), LONG(plot.top + H - H * y / 10)};
}

}  // namespace

TEST(GraphValues, ElementsThatCannotBePlacedOrLieFarAwayPaintInBoundedTimeAndLeaveTheRestAlone)
{
    TestGraph g(400, 300);
    SetGraphTitle(g.id(), L"Values", 0xFF000000, 1);
    SetGraphAxisTitles(g.id(), L"x", L"y", 1);
    SetGraphRanges(g.id(), 0, 10, 0, 10, 0);
    RECT plot = g.plotRect();
    POINT restFrom = screenOf(g, 1, 5.5), restTo = screenOf(g, 5.5, 0.5);
    const double generousRatio = 8;
    for (const Kind &kind : kinds) {
        for (const Value &value : values) {
            SCOPED_TRACE(std::string(kind.name) + ", " + value.name);
            ClearGraph(g.id(), 1);
            addGround(g.id());
            double without = paintSeconds(g.id());
            Screen before(g.frame());

            kind.add(g.id(), value.v);
            double with = paintSeconds(g.id());
            Screen after(g.frame());
            EXPECT_LE(with, generousRatio * without) << "seconds " << with << " against " << without;

            // The rest of the plot as it was.
            const RECT rest = {restFrom.x, restFrom.y, restTo.x, restTo.y};
            EXPECT_EQ(differingPixels(pixelsIn(after, rest), pixelsIn(before, rest), 0), 0)
                << "pixels of the rest of the plot changed";

            if (kind.pointwise && !value.placeable) {
                // The marker of a point that can be placed still shows.
                POINT at = screenOf(g, 6, 8);
                EXPECT_TRUE(inkIn(after, RECT{at.x - 3, at.y - 3, at.x + 4, at.y + 4}, before.at(at.x, at.y), 40).any());
            } else if (!value.placeable || kind.leftOut) {
                // Left out whole: the Graph shows what it showed without it.
                EXPECT_EQ(differingPixels(pixelsIn(after, plot), pixelsIn(before, plot), 0), 0)
                    << "an element that cannot be placed left pixels";
            } else if (std::fabs(value.v) == 1e30) {
                POINT data = value.v > 0 ? kind.probePlus : kind.probeMinus;
                if (data.x >= 0) {
                    // Near the probe: a line is a few pixels wide.
                    POINT at = screenOf(g, data.x, data.y);
                    Ink ink = inkIn(after, RECT{at.x - 3, at.y - 3, at.x + 4, at.y + 4}, before.at(at.x, at.y), 40);
                    EXPECT_TRUE(ink.any()) << "the far element shows at " << data.x << "," << data.y;
                }
            }
        }
    }
}
