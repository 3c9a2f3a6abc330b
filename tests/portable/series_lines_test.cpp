// Reducing a series to what its pixel columns show: the visible range found by
// bisection, the reduction's extent per column against the full line, breaks
// at points that cannot be drawn, and moving a reduced line for a pan.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <utility>
#include <vector>
#include "graph/portable/series_lines.h"

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

using Extents = std::map<long, std::pair<double, double>>;

// The lowest and highest y the line reaches in each pixel column [c - 0.5, c + 0.5),
// segments clipped to the column: what a rasteriser can show there.
Extents columnExtents(const GraphPolyline &line)
{
    Extents extents;
    auto add = [&](long column, double y) {
        auto found = extents.find(column);
        if (found == extents.end()) {
            extents[column] = {y, y};
        } else {
            found->second.first = std::min(found->second.first, y);
            found->second.second = std::max(found->second.second, y);
        }
    };
    for (size_t k = 0; k < line.starts.size(); ++k) {
        size_t begin = line.starts[k];
        size_t end = k + 1 < line.starts.size() ? line.starts[k + 1] : line.points.size();
        for (size_t i = begin; i < end; ++i) {
            const GraphPixelPoint &q = line.points[i];
            add(long(std::floor(q.x + 0.5)), q.y);
            if (i == begin)
                continue;
            const GraphPixelPoint &p = line.points[i - 1];
            // Where the segment crosses a column edge, it is in both columns.
            double x0 = std::min(p.x, q.x), x1 = std::max(p.x, q.x);
            for (double edge = std::floor(x0 + 0.5) + 0.5; edge <= x1; edge += 1) {
                double t = (edge - p.x) / (double(q.x) - p.x);
                double y = p.y + t * (double(q.y) - p.y);
                add(long(edge - 0.5), y);
                add(long(edge + 0.5), y);
            }
        }
    }
    return extents;
}

GraphPolyline fullLine(const std::vector<double> &x, const std::vector<double> &y, const GraphAxisMap &mx,
                       const GraphAxisMap &my)
{
    GraphPolyline line;
    bool open = false;
    for (size_t i = 0; i < x.size(); ++i) {
        double px = mx(x[i]), py = my(y[i]);
        if (!std::isfinite(px) || !std::isfinite(py)) {
            open = false;
            continue;
        }
        if (!open)
            line.starts.push_back(uint32_t(line.points.size()));
        open = true;
        line.points.push_back({float(px), float(py)});
    }
    return line;
}

}  // namespace

TEST(SeriesLines, VisibleRangeByBisection)
{
    const std::vector<double> x = {0, 1, 2, 2, 3, 10, 11};
    struct Case {
        double lo, hi;
        size_t first, last;
    };
    const Case cases[] = {
        {2, 3, 1, 6},    // the points inside and one neighbour each side
        {-5, 20, 0, 7},  // everything
        {4, 9, 4, 6},    // nothing inside, but the segment 3..10 crosses
        {-5, -1, 0, 0},  // wholly before
        {12, 20, 0, 0},  // wholly after
        {11, 11, 5, 7},  // the last point
        {0, 0, 0, 2},    // the first point
        {5, 4, 0, 0},    // an inverted range
        {notANumber, 3, 0, 0},
    };
    for (const Case &c : cases) {
        size_t first = 99, last = 99;
        findGraphVisibleRange(x.data(), x.size(), c.lo, c.hi, first, last);
        EXPECT_EQ(first, c.first) << c.lo << ".." << c.hi;
        EXPECT_EQ(last, c.last) << c.lo << ".." << c.hi;
    }
    size_t first = 9, last = 9;
    findGraphVisibleRange(x.data(), 0, 0, 1, first, last);
    EXPECT_EQ(first, last);
}

TEST(SeriesLines, ReductionKeepsEveryColumnsExtent)
{
    // A noisy walk with steps in x of varying size, monotonic and not.
    std::mt19937 random(7);
    std::normal_distribution<double> step(0, 3);
    for (bool monotonic : {true, false}) {
        std::vector<double> x, y;
        double value = 0, at = 0;
        for (int i = 0; i < 200000; ++i) {
            at += monotonic ? std::abs(step(random)) * 0.01 : step(random) * 0.01;
            value += step(random);
            x.push_back(at);
            y.push_back(value);
        }
        GraphAxisMap mx = {x.front(), 500.0 / (x.back() - x.front() + 1), 3.25};
        GraphAxisMap my = {0, -0.37, 300};
        GraphPolyline reduced;
        reduceGraphSeries(x.data(), y.data(), 0, x.size(), mx, my, reduced);
        GraphPolyline full = fullLine(x, y, mx, my);
        if (monotonic) {
            EXPECT_LE(reduced.points.size(), 4u * 510) << "at most four points a column";
        }
        EXPECT_LT(reduced.points.size(), full.points.size());
        Extents a = columnExtents(full), b = columnExtents(reduced);
        ASSERT_EQ(a.size(), b.size()) << monotonic;
        for (const auto &column : a) {
            auto other = b.find(column.first);
            ASSERT_NE(other, b.end()) << column.first;
            EXPECT_NEAR(column.second.first, other->second.first, 1e-3) << column.first;
            EXPECT_NEAR(column.second.second, other->second.second, 1e-3) << column.first;
        }
    }
}

TEST(SeriesLines, PointsThatCannotBeDrawnBreakTheLine)
{
    const std::vector<double> x = {0, 1, 2, 3, 4, 5, 6, inf};
    const std::vector<double> y = {0, 1, notANumber, 3, inf, 5, 6, 7};
    GraphAxisMap mx = {0, 10, 0}, my = {0, 1, 0};
    GraphPolyline line;
    reduceGraphSeries(x.data(), y.data(), 0, x.size(), mx, my, line);
    ASSERT_EQ(line.starts, (std::vector<uint32_t>{0, 2, 3}));
    ASSERT_EQ(line.points.size(), 5u);
    EXPECT_EQ(line.points[2].x, 30.0f);
    EXPECT_EQ(line.points[4].x, 60.0f);
}

// A segment to a point far beyond single precision (1e300) is drawn as far as
// the square of +-1e37 pixels, where the line breaks: the part that crosses
// the plot shows.
TEST(SeriesLines, SegmentsToFarPointsAreCutAtTheFarSquare)
{
    GraphAxisMap mx = {0, 10, 0}, my = {0, 1, 0};
    constexpr double far = 1e37;
    struct Case {
        const char *name;
        std::vector<double> y;  // at x = 0, 1, 2 ...
        std::vector<std::vector<GraphPixelPoint>> pieces;
    } cases[] = {
        {"near to far", {0, 1e300}, {{{0, 0}, {0, far}}}},
        {"alternating far", {1e300, -1e300, 1e300}, {{{5, far}, {5, -far}}, {{15, -far}, {15, far}}}},
        {"near, far, near", {0, 1e300, 0}, {{{0, 0}, {0, far}}, {{20, far}, {20, 0}}}},
        {"far, then not a number", {-1e300, notANumber, 0, 1e300}, {{{20, 0}, {20, far}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> x;
        for (size_t i = 0; i < c.y.size(); ++i)
            x.push_back(double(i));
        GraphPolyline line;
        reduceGraphSeries(x.data(), c.y.data(), 0, x.size(), mx, my, line);
        ASSERT_EQ(line.starts.size(), c.pieces.size());
        size_t at = 0;
        for (size_t k = 0; k < c.pieces.size(); ++k) {
            EXPECT_EQ(line.starts[k], at);
            for (const GraphPixelPoint &want : c.pieces[k]) {
                ASSERT_LT(at, line.points.size());
                EXPECT_NEAR(line.points[at].x, want.x, 0.01) << "point " << at;
                EXPECT_NEAR(line.points[at].y, want.y, std::fabs(want.y) * 1e-6) << "point " << at;
                ++at;
            }
        }
        EXPECT_EQ(at, line.points.size());
    }
}

TEST(SeriesLines, LargeOffsetsKeepTheirFractions)
{
    // x near 1.7e9: single precision has a step of 128 there; the mapping
    // takes the difference in double first.
    const std::vector<double> x = {1.7e9, 1.7e9 + 0.25, 1.7e9 + 0.5};
    const std::vector<double> y = {0, 0, 0};
    GraphAxisMap mx = {1.7e9, 400, 0}, my = {0, 1, 0};
    GraphPolyline line;
    reduceGraphSeries(x.data(), y.data(), 0, 3, mx, my, line);
    ASSERT_EQ(line.points.size(), 3u);
    EXPECT_EQ(line.points[1].x, 100.0f);
    EXPECT_EQ(line.points[2].x, 200.0f);
}

TEST(SeriesLines, MovingKeepsTheVisiblePartWithItsNeighbours)
{
    GraphPolyline in;
    in.starts = {0, 5};
    for (int i = 0; i < 5; ++i)
        in.points.push_back({float(i * 10), float(i)});
    for (int i = 0; i < 3; ++i)
        in.points.push_back({float(100 + i * 10), 0});
    GraphPolyline out;
    moveGraphPolyline(in, true, 15, 25, 3, -1, out);
    ASSERT_EQ(out.starts, (std::vector<uint32_t>{0}));
    ASSERT_EQ(out.points.size(), 3u);  // 10, 20 and 30 before the move
    EXPECT_EQ(out.points[0].x, 13.0f);
    EXPECT_EQ(out.points[2].x, 33.0f);
    EXPECT_EQ(out.points[0].y, 0.0f);

    moveGraphPolyline(in, false, 15, 25, 0, 0, out);
    EXPECT_EQ(out.points.size(), in.points.size()) << "an unordered line moves whole";
    EXPECT_EQ(out.starts, in.starts);

    moveGraphPolyline(in, true, 200, 300, 0, 0, out);
    EXPECT_TRUE(out.points.empty());
}

// The summarised reduction keeps exactly the points of the plain one, in the
// same pieces: for runs of a few points to a hundred thousand points a column,
// for y with many equal values, with values so close that their pixels are
// equal in single precision (the first of them is the one kept), for parts of
// the series, and where it must fall back (a y that is not finite, pixels
// beyond single precision).
TEST(SeriesLines, SummarisedReductionKeepsThePlainPoints)
{
    std::mt19937 random(11);
    const size_t n = 300000;
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = double(i / 3) * 0.5 + 1000;  // steps of zero and of half a unit
    struct Shape {
        const char *name;
        double (*value)(std::mt19937 &, size_t);
    };
    const Shape shapes[] = {
        {"noise", [](std::mt19937 &r, size_t i) { return std::sin(double(i) / 5000) + double(r() % 10000) / 5000; }},
        {"few values", [](std::mt19937 &r, size_t) { return double(r() % 4); }},
        {"flat", [](std::mt19937 &, size_t) { return 2.0; }},
        {"pixel ties", [](std::mt19937 &r, size_t) { return 1.0 + double(r() % 64) * 1e-13; }},
    };
    const struct {
        double pointsPerColumn, yOffset;
    } maps[] = {{0.3, 0}, {7, 0}, {40, 0}, {1000, 0}, {100000, 0}, {1000, 1e45}};
    for (const Shape &shape : shapes) {
        std::vector<double> y(n);
        for (size_t i = 0; i < n; ++i)
            y[i] = shape.value(random, i);
        GraphSeriesSummary summary;
        summariseGraphSeries(x.data(), y.data(), n, summary);
        ASSERT_TRUE(summary.usable);
        for (const auto &map : maps) {
            GraphAxisMap mx = {1000, 1.0 / (0.5 / 3 * map.pointsPerColumn), 0.25};
            GraphAxisMap my = {0, -123.456, 300 + map.yOffset};
            const size_t ranges[][2] = {{0, n}, {0, 1}, {12345, 54321}, {n - 70000, n}};
            for (const auto &range : ranges) {
                GraphPolyline plain, summarised;
                reduceGraphSeries(x.data(), y.data(), range[0], range[1], mx, my, plain);
                reduceGraphSeriesSummarised(x.data(), y.data(), range[0], range[1], mx, my, summary, summarised);
                ASSERT_EQ(plain.starts, summarised.starts) << shape.name << " " << map.pointsPerColumn;
                ASSERT_EQ(plain.points.size(), summarised.points.size()) << shape.name << " " << map.pointsPerColumn;
                for (size_t i = 0; i < plain.points.size(); ++i) {
                    ASSERT_EQ(plain.points[i].x, summarised.points[i].x) << shape.name << " point " << i;
                    ASSERT_EQ(plain.points[i].y, summarised.points[i].y) << shape.name << " point " << i;
                }
            }
        }
    }

    // A y that is not finite: no usable summary, and the plain reduction's breaks.
    std::vector<double> y(n, 1.0);
    y[777] = notANumber;
    GraphSeriesSummary summary;
    summariseGraphSeries(x.data(), y.data(), n, summary);
    EXPECT_FALSE(summary.usable);
    GraphAxisMap mx = {1000, 0.02, 0}, my = {0, -1, 300};
    GraphPolyline plain, summarised;
    reduceGraphSeries(x.data(), y.data(), 0, n, mx, my, plain);
    reduceGraphSeriesSummarised(x.data(), y.data(), 0, n, mx, my, summary, summarised);
    EXPECT_EQ(plain.starts.size(), 2u);
    EXPECT_EQ(plain.starts, summarised.starts);
    EXPECT_EQ(plain.points.size(), summarised.points.size());
}
