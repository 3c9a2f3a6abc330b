// The plot of a Graph: the pixels of series, bars, heat maps (grid and value
// texts), rectangles, regions, marker lines and the legend; a reduced line
// against the full line of a million points; the view read under its lock
// while the mapping keeps the fractions of far-away values.
#include <windows.h>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>
#include "testsupport.h"
#include "panel_fixtures.h"
#include "graph_fixtures.h"
#include "ostrel.h"
#include "graph/graph.h"
#include "graph/graph_drawing.h"
#include "graph/graph_fonts.h"
#include "graph/portable/graph_numbers.h"

using namespace testsupport;
using namespace graphfixtures;

namespace {

const auto *started = ::testing::AddGlobalTestEnvironment(new panelfixtures::TrackingToolkit);

const uint32_t white = 0xFFFFFF;

// The plot as its window procedure paints it (erase, then paint), into a
// buffer of the plot's size.
struct PlotPicture {
    explicit PlotPicture(const TestGraph &g) : dib(width(g), height(g))
    {
        HWND plot = g.plot();
        graphPlotWindowProc(plot, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dib.dc()), 0);
        graphPlotWindowProc(plot, WM_PAINT, reinterpret_cast<WPARAM>(dib.dc()), 0);
        GdiFlush();
    }
    static int width(const TestGraph &g)
    {
        RECT r = {};
        GetClientRect(g.plot(), &r);
        return r.right;
    }
    static int height(const TestGraph &g)
    {
        RECT r = {};
        GetClientRect(g.plot(), &r);
        return r.bottom;
    }
    uint32_t at(int x, int y) const { return dib.pixel(x, y) & 0xFFFFFF; }
    Dib dib;
};

// Two drawings of one line cover the same rows in every pixel column, within
// a pixel, and the line shows in more than half of the columns.
void expectSameColumnExtents(const Dib &a, const Dib &b)
{
    const int W = a.width(), H = a.height();
    int compared = 0;
    for (int x = 1; x < W - 1; ++x) {
        int top[2] = {-1, -1}, bottom[2] = {-1, -1};
        for (int k = 0; k < 2; ++k) {
            const Dib &d = k == 0 ? a : b;
            for (int y = 0; y < H; ++y)
                if (rgbDistance(d.pixel(x, y) & 0xFFFFFF, white) > 100) {
                    if (top[k] < 0)
                        top[k] = y;
                    bottom[k] = y;
                }
        }
        ASSERT_EQ(top[0] < 0, top[1] < 0) << "column " << x;
        if (top[0] < 0)
            continue;
        EXPECT_NEAR(top[0], top[1], 1) << "column " << x;
        EXPECT_NEAR(bottom[0], bottom[1], 1) << "column " << x;
        ++compared;
    }
    EXPECT_GT(compared, W / 2);
}

// A Graph with the plot 0..10 by 0..10 and no grid, so that only the elements show.
struct BareGraph : TestGraph {
    BareGraph() : TestGraph(400, 300)
    {
        SetGraphRanges(id(), 0, 10, 0, 10, 1);
        SetGraphGrid(id(), 0, 0, 1, 0, 0, 1, 0, 0, 1, 1);
        RefreshGraph(id());
    }
    // Plot pixels of a data point (the plot is W x H; no pan).
    double px(double x) const { return record().plotWidth * x / 10; }
    double py(double y) const { return record().plotHeight - record().plotHeight * y / 10; }
};

int countNear(const PlotPicture &p, RECT area, uint32_t colour, int tolerance)
{
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += rgbDistance(p.at(x, y), colour) <= tolerance;
    return count;
}

}  // namespace

// ---- Series -------------------------------------------------------------------------------------

TEST(GraphPlot, SeriesLineMarkersAndBreaks)
{
    BareGraph g;
    const double line[] = {0, 0, 10, 10};
    ASSERT_NE(AddGraphSeries(g.id(), line, 2, 0xFFFF0000, 2, 0, L"", 0, 0, 0, 0, 0, 1), nullptr);
    PlotPicture p(g);
    // On the diagonal the line's red; off it white.
    for (double t : {2.0, 5.0, 8.0}) {
        int x = int(g.px(t)), y = int(g.py(t));
        EXPECT_GT(countNear(p, RECT{x - 2, y - 2, x + 3, y + 3}, 0xFF0000, 60), 0) << t;
        EXPECT_LE(rgbDistance(p.at(x + 20, y), white), 8) << t;
    }

    // Markers only (hidden line, filled squares), and a NaN point: it breaks
    // the line and gets no marker, and nothing else goes wrong.
    ClearGraph(g.id(), 1);
    const double dots[] = {2, 2, 5, NAN, 8, 8};
    ASSERT_NE(AddGraphSeries(g.id(), dots, 3, 0xFF00C000, 2, 0, L"", 4, 10, 1, 0, 0, 1), nullptr);
    PlotPicture q(g);
    uint32_t shade = 0x004000;  // markers are drawn at a third of the colour
    for (double t : {2.0, 8.0})
        EXPECT_LE(rgbDistance(q.at(int(g.px(t)), int(g.py(t))), shade), 12) << t;
    EXPECT_LE(rgbDistance(q.at(int(g.px(5)), int(g.py(5))), white), 8) << "no line between the dots";

    // A NaN point in a drawn line leaves a gap where it was.
    ClearGraph(g.id(), 1);
    const double broken[] = {0, 5, 4, 5, 5, NAN, 6, 5, 10, 5};
    ASSERT_NE(AddGraphSeries(g.id(), broken, 5, 0xFF0000FF, 2, 0, L"", 0, 0, 0, 0, 0, 1), nullptr);
    PlotPicture r(g);
    int y = int(g.py(5));
    EXPECT_GT(countNear(r, RECT{int(g.px(2)), y - 2, int(g.px(2)) + 1, y + 3}, 0x0000FF, 60), 0);
    EXPECT_EQ(countNear(r, RECT{int(g.px(5)) - 1, y - 3, int(g.px(5)) + 2, y + 4}, 0x0000FF, 100), 0)
        << "the segments to and from the NaN point are not drawn";
    EXPECT_GT(countNear(r, RECT{int(g.px(8)), y - 2, int(g.px(8)) + 1, y + 3}, 0x0000FF, 60), 0);
}

// A segment to a point far beyond what a pixel holds (1e300) still crosses
// the plot: the part of it that does is drawn, nearly upright where it is.
TEST(GraphPlot, SegmentsToFarValuesAreDrawnWhereTheyCrossThePlot)
{
    struct Probe {
        double x, y;
        bool ink;
    };
    struct Case {
        const char *name;
        std::vector<double> points;
        std::vector<Probe> probes;
    } cases[] = {
        {"alternating +-1e300",
         {2, 1e300, 4, -1e300, 6, 1e300, 8, -1e300},
         {{3, 5, true}, {5, 2, true}, {7, 8, true}, {4, 5, false}}},
        {"one point far above", {2, 5, 4, 1e300, 6, 5}, {{2, 8, true}, {6, 8, true}, {4, 5, false}, {2, 2, false}}},
        {"one point far below", {2, 5, 4, -1e300}, {{2, 2, true}, {2, 8, false}}},
    };
    BareGraph g;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClearGraph(g.id(), 1);
        ASSERT_NE(AddGraphSeries(g.id(), c.points.data(), int64_t(c.points.size() / 2), 0xFF0000FF, 3, 0, L"far", 0, 0,
                                 0, 1, 0, 1),
                  nullptr);
        PlotPicture p(g);
        for (const Probe &probe : c.probes) {
            int x = int(g.px(probe.x)), y = int(g.py(probe.y));
            int found = countNear(p, RECT{x - 3, y - 1, x + 4, y + 2}, 0x0000FF, 100);
            EXPECT_EQ(found > 0, probe.ink) << "ink " << found << " at " << probe.x << ", " << probe.y;
        }
    }
}

TEST(GraphPlot, NameLabelsSitAtTheTopmostPointAndDoNotOverlap)
{
    BareGraph g;
    const double a[] = {1, 2, 3, 8, 5, 3};
    const double b[] = {2, 1, 3, 8, 6, 2};  // same topmost point
    ASSERT_NE(AddGraphSeries(g.id(), a, 3, 0xFFC00000, 1, 0, L"Alpha", 0, 0, 0, 0, 1, 1), nullptr);
    ASSERT_NE(AddGraphSeries(g.id(), b, 3, 0xFF0000C0, 1, 0, L"Beta", 0, 0, 0, 0, 1, 1), nullptr);
    // An empty series with a name: nothing to place, no label, no fault.
    ASSERT_NE(AddGraphSeries(g.id(), nullptr, 0, 0xFF00C000, 1, 0, L"Empty", 0, 0, 0, 0, 1, 1), nullptr);
    PlotPicture p(g);
    int x = int(g.px(3)), y = int(g.py(8));
    Measured m = measure(L"Alpha", graphSeriesFont);
    // Alpha's box starts at the topmost point; Beta's was moved below it.
    RECT first = {x, y, x + int(m.width) + 6, y + int(m.height) + 4};
    RECT second = {x, y + int(m.height) + 5, x + int(m.width) + 6, y + 2 * int(m.height) + 9};
    EXPECT_GT(countNear(p, first, 0x600000, 70), 0) << "Alpha's text in half its colour " << x << "," << y;
    EXPECT_GT(countNear(p, second, 0x000060, 70), 0) << "Beta's text below";
}

// The reduced line reaches, in every pixel column, the extent of the full line.
TEST(GraphPlot, ReducedLineMatchesTheFullLineOnAMillionPoints)
{
    TestGraph g(1040, 720);
    SetGraphRanges(g.id(), 0, 1000000, -3000, 3000, 1);
    SetGraphGrid(g.id(), 0, 0, 1, 0, 0, 1, 0, 0, 1, 1);
    // A million points, about a thousand per pixel column, moving up to a few
    // pixels within a column. The curve is smooth at its turns: where a line
    // doubles back within a fraction of a pixel, GDI+'s mitred joins spike
    // out several pixels beyond its points, differently for every set of
    // turns (the reduction's extent over the points themselves is tested
    // exactly by the portable tests).
    std::vector<double> pairs;
    pairs.reserve(2000000);
    for (int i = 0; i < 1000000; ++i) {
        pairs.push_back(i);
        pairs.push_back(2000 * std::sin(i / 40000.0) + 150 * std::sin(i / 7000.0));
    }
    ASSERT_NE(AddGraphSeries(g.id(), pairs.data(), 1000000, 0xFF000000, 1, 0, L"", 0, 0, 0, 0, 0, 0), nullptr);
    PlotPicture reduced(g);

    // The full line through GDI+ directly, with the same mapping.
    int W = reduced.dib.width(), H = reduced.dib.height();
    Dib full(W, H);
    full.fill(0xFFFFFFFF);
    std::vector<GpPointF> points(1000000);
    for (int i = 0; i < 1000000; ++i)
        points[size_t(i)] = {float(W * pairs[2 * size_t(i)] / 1000000.0),
                             float(H - H * (pairs[2 * size_t(i) + 1] + 3000) / 6000.0)};
    drawGraphPolyline(full.dc(), nullptr, points.data(), int(points.size()), 1, 0xFF000000, 0);
    GdiFlush();

    expectSameColumnExtents(reduced.dib, full);
}

// What a zoom frame paints, with the shortcuts (grid lines at new fractions
// filled in one call a colour, long lines through one pen), is what GDI+
// draws without them: a grid and long wide, dashed and thin lines, in full
// view, zoomed in with fractions and panned.
TEST(GraphPlot, ZoomedViewsOfLongLinesDrawAsGdiPlusDrawsThem)
{
    TestGraph g(900, 560);
    std::vector<double> noisy;
    uint32_t seed = 11;
    for (int i = 0; i < 100000; ++i) {
        seed = seed * 1664525 + 1013904223;
        noisy.push_back(i * 0.0001);
        noisy.push_back(2 * std::sin(i / 4000.0) + double(seed >> 8) / double(1 << 24) - 0.5);
    }
    ASSERT_NE(AddGraphSeries(g.id(), noisy.data(), 100000, 0xFF0000C0, 2, 0, L"", 0, 0, 0, 0, 0, 1), nullptr);
    for (double &v : noisy)
        v *= 0.5;
    ASSERT_NE(AddGraphSeries(g.id(), noisy.data(), 100000, 0xFFC08000, 5, 1, L"", 0, 0, 0, 0, 0, 1), nullptr);
    ASSERT_NE(AddGraphSeries(g.id(), noisy.data() + 1000, 50000, 0xFF008000, 1, 0, L"", 0, 0, 0, 0, 0, 1), nullptr);
    struct View {
        double xMin, xMax, yMin, yMax, panX, panY;
    } views[] = {{0, 10, -3, 3, 0, 0}, {3.1234, 4.3711, -1.27, 2.33, 0, 0}, {1.5, 6.5, -2.5, 2.5, 17.25, -9.5}};
    for (const View &v : views) {
        SCOPED_TRACE(v.xMin);
        SetGraphRanges(g.id(), v.xMin, v.xMax, v.yMin, v.yMax, 0);
        PanGraph(g.id(), v.panX, v.panY, 0);
        // Both painted whole, not taken from the picture the Graph keeps.
        graphDrawingShortcuts = 0;
        g.record().plotPicture.valid = false;
        PlotPicture plain(g);
        graphDrawingShortcuts = 1;
        for (int pass = 0; pass < 2; ++pass) {
            g.record().plotPicture.valid = false;
            PlotPicture quick(g);
            ASSERT_EQ(quick.dib.width(), plain.dib.width());
            const PixelDifference differing = comparePixels(quick.dib, plain.dib);
            EXPECT_EQ(differing.count, 0) << "first at " << differing.first.x << "," << differing.first.y;
        }
    }
}

// A pan folded into the range moves the view by whole tick steps and keeps
// its spans: the reduced line is kept and moved, not made again, and lies
// where a line made afresh for the folded view lies, within a pixel.
TEST(GraphPlot, FoldedPanMovesTheReducedLine)
{
    TestGraph g(640, 480);
    SetGraphRanges(g.id(), 0, 1000, -3, 3, 1);
    SetGraphGrid(g.id(), 0, 0, 1, 0, 0, 1, 0, 0, 1, 1);
    std::vector<double> pairs;
    for (int i = 0; i < 200000; ++i) {
        pairs.push_back(-500 + i * 0.01);
        pairs.push_back(2 * std::sin(i / 3000.0) + 0.5 * std::sin(i / 700.0));
    }
    ASSERT_NE(AddGraphSeries(g.id(), pairs.data(), 200000, 0xFF000000, 1, 0, L"", 0, 0, 0, 0, 0, 0), nullptr);
    repainted(g.frame());
    GraphSeries *only = nullptr;
    for (GraphSeries &s : g.record().series)
        only = &s;
    ASSERT_NE(only, nullptr);
    GraphSeries &series = *only;
    ASSERT_TRUE(series.lineCache.valid);
    double cachedFrom = series.lineCache.xMin, viewFrom = g.record().viewXMin;
    ASSERT_GT(g.record().xTickSpacing, 0);
    ASSERT_EQ(PanGraph(g.id(), double(g.record().xTickSpacing) + 5, 0, 0), 1);
    repainted(g.frame());
    EXPECT_NE(g.record().viewXMin, viewFrom) << "folded";
    EXPECT_EQ(series.lineCache.xMin, cachedFrom) << "the line kept";

    PlotPicture kept(g);
    series.lineCache.valid = false;
    g.record().plotPicture.valid = false;
    PlotPicture fresh(g);
    expectSameColumnExtents(kept.dib, fresh.dib);
}

// ---- Kept picture ----------------------------------------------------------------------------------

namespace {

// A plot with something of every kind that a pan moves or leaves in place:
// the grid, a noisy line of 100,000 points, markers, zero axes (dotted, drawn
// from the plot's edges), dashed marker lines with and without a label, a
// captioned rectangle, a turned label, bars and a heat map with its values.
struct BusyGraph : TestGraph {
    BusyGraph() : TestGraph(640, 480)
    {
        SetGraphRanges(id(), -5, 10, -4, 4, 1);
        SetGraphGrid(id(), 1, 0xFFCCCCCC, 1, 1, 0xFFEAEAEA, 1, 1, 0xFF000000, 1, 1);
        std::vector<double> noisy;
        uint32_t seed = 7;
        for (int i = 0; i < 100000; ++i) {
            seed = seed * 1664525 + 1013904223;
            noisy.push_back(-6 + i * 0.00017);
            noisy.push_back(2 * std::sin(i / 9000.0) + double(seed >> 8) / double(1 << 24) - 0.5);
        }
        AddGraphSeries(id(), noisy.data(), 100000, 0xFF0000C0, 2, 0, L"", 0, 0, 0, 0, 0, 1);
        const double dots[] = {-3, -2, -2, -1, 1, -3, 4, 3, 7, -2.5};
        AddGraphSeries(id(), dots, 5, 0xFF00A000, 1, 1, L"", 9, 10, 0, 0, 0, 1);
        AddGraphMarkerLine(id(), 2.5, 0, L"Mark", 0xFFC00000, 2, 1, nullptr, 1);
        AddGraphMarkerLine(id(), -1.5, 1, L"", 0xFF008080, 1, 2, nullptr, 1);
        AddGraphRectangle(id(), 5, 8, 1, 3, 0x6000FF00, 1, L"Area", 1);
        AddGraphLabel(id(), L"Peak", 0xFF800080, nullptr, -2, 3, 30, 1);
        GraphBar bars[2] = {};
        bars[0].positionFrom = bars[0].positionTo = 6;
        bars[0].valueTo = 2;
        bars[0].colour = 0xFFFF8000;
        bars[1].positionFrom = bars[1].positionTo = 7;
        bars[1].valueTo = -1.5;
        bars[1].colour = 0xFF0080FF;
        AddGraphBars(id(), bars, 2, 0, 1);
        const double cells[] = {1, 2, 3, 4, 5, 6};
        AddGraphHeatMap(id(), -4.5, -1.5, -3.5, -1.5, cells, 2, 1, 0xFF2020FF, 0xFFFFFF20, L"", nullptr, 1);
        RefreshGraph(id());
    }
};

// The kept picture as it is now.
std::vector<uint32_t> keptPixels(const Graph &graph)
{
    const GraphPlotPicture &p = graph.plotPicture;
    GdiFlush();
    const auto *bits = reinterpret_cast<const uint32_t *>(p.bits);
    return std::vector<uint32_t>(bits, bits + size_t(p.width) * size_t(p.height));
}

}  // namespace

// A whole-pixel pan moves the kept picture and paints what it uncovered and
// what stays put; the plot then is what a fresh paint of the new view makes,
// pixel for pixel.
// Pans stay within a tick step, so no fold changes the range between the two.
TEST(GraphPlot, KeptPictureMovedByAPanMatchesAFreshPaint)
{
    BusyGraph g;
    // The kept picture against a fresh paint of the view the record holds now.
    auto expectFresh = [&](const std::string &what) {
        std::vector<uint32_t> moved = keptPixels(g.record());
        g.record().plotPicture.valid = false;
        PlotPicture fresh(g);
        ASSERT_FALSE(g.record().plotPicture.lastShifted);
        int W = fresh.dib.width(), H = fresh.dib.height();
        ASSERT_EQ(size_t(W) * size_t(H), moved.size());
        const PixelDifference off = comparePixels(PixelArea(moved, W), fresh.dib);
        EXPECT_EQ(off.count, 0) << what << ": worst difference " << off.worst;
    };
    const struct {
        double dx, dy;
    } pans[] = {{3, 0}, {-7, 0}, {0, 4}, {0, -9}, {5, -2}, {-4, 6}, {1, 1}};
    for (const auto &pan : pans) {
        ASSERT_EQ(PanGraph(g.id(), pan.dx, pan.dy, 0), 1);
        ASSERT_TRUE(g.record().plotPicture.lastShifted) << pan.dx << "," << pan.dy;
        ASSERT_EQ(g.record().plotPicture.panX, g.record().panX) << "no fold between the two paints";
        expectFresh("pan " + std::to_string(pan.dx) + "," + std::to_string(pan.dy));
    }

    // A fold of whole tick steps into the range is painted whole, even where a
    // step is whole pixels (a unit is 40 pixels here, a step a whole number of
    // units): floor and nearest of pixels that fall on whole numbers in one
    // range fall beside them in the other.
    double W = double(g.record().plotWidth), H = double(g.record().plotHeight);
    ASSERT_EQ(SetGraphRanges(g.id(), 0, W / 40, 0, H / 40, 0), 1);
    double sx = double(g.record().xTickSpacing);
    ASSERT_EQ(std::fmod(sx, 40), 0);
    double from = g.record().viewXMin;
    ASSERT_EQ(PanGraph(g.id(), sx + 3, 0, 0), 1);
    ASSERT_NE(g.record().viewXMin, from) << "folded";
    ASSERT_EQ(PanGraph(g.id(), 1, 0, 0), 1);
    EXPECT_FALSE(g.record().plotPicture.lastShifted);
    ASSERT_EQ(PanGraph(g.id(), 1, 0, 0), 1);
    EXPECT_TRUE(g.record().plotPicture.lastShifted) << "and moved again from there";
    expectFresh("after a fold");
}

// What a pan puts on the screen (the moved plot, the tick labels around it,
// the titles left as they were) is what a repaint of the whole Graph shows;
// also after a title changed without a redraw, which the next pan must show.
TEST(GraphPlot, PanFramesShowWhatARepaintOfTheWholeGraphShows)
{
    BusyGraph g;
    SetGraphTitle(g.id(), L"Busy plot", 0xFF000000, 1);
    SetGraphAxisTitles(g.id(), L"Across", L"Up", 0);
    auto expectSame = [&](const char *what) {
        Screen panned(g.frame());
        Screen whole = repainted(g.frame());
        ASSERT_EQ(panned.width(), whole.width());
        const RECT all = {0, 0, whole.width(), whole.height()};
        const PixelDifference off = comparePixels(PixelArea(pixelsIn(panned, all), whole.width()),
                                                  PixelArea(pixelsIn(whole, all), whole.width()));
        EXPECT_EQ(off.count, 0) << what << ": worst difference " << off.worst;
    };
    const double pans[][2] = {{4, 2}, {-6, -3}, {3, 1}};
    for (const auto &pan : pans) {
        ASSERT_EQ(PanGraph(g.id(), pan[0], pan[1], 0), 1);
        ASSERT_TRUE(g.record().plotPicture.lastShifted);
    }
    expectSame("pans");
    ASSERT_EQ(SetGraphTitle(g.id(), L"Another title", 0xFFC00000, 1), 1);
    ASSERT_EQ(PanGraph(g.id(), 2, 0, 0), 1);
    expectSame("a title changed without a redraw");
}

// The picture is painted whole when moving it cannot give the fresh pixels:
// a pan with a fraction, content changed without a redraw, a part that the
// move does not cover (a series name label). Each shows what it changed.
TEST(GraphPlot, KeptPictureIsPaintedWholeWhenAMoveCannotGiveThePixels)
{
    BusyGraph g;
    ASSERT_EQ(PanGraph(g.id(), 2, 0, 0), 1);
    ASSERT_TRUE(g.record().plotPicture.lastShifted) << "a whole pixel moves the picture";

    ASSERT_EQ(PanGraph(g.id(), 0.5, 0, 0), 1);
    EXPECT_FALSE(g.record().plotPicture.lastShifted) << "a fraction";

    // Major grid red, without a redraw; the pan that follows shows it.
    ASSERT_EQ(PanGraph(g.id(), 0.5, 0, 0), 1);
    ASSERT_EQ(SetGraphGrid(g.id(), 1, 0xFFFF0000, 1, 0, 0xFFEAEAEA, 1, 1, 0xFF000000, 1, 1), 1);
    ASSERT_EQ(PanGraph(g.id(), -3, 0, 0), 1);
    EXPECT_FALSE(g.record().plotPicture.lastShifted) << "changed content";
    std::vector<uint32_t> now = keptPixels(g.record());
    int W = g.record().plotPicture.width;
    int red = 0;
    for (int x = W / 2; x < W - 10; ++x)
        red += rgbDistance(now[size_t(10) * size_t(W) + size_t(x)] & 0xFFFFFF, 0xFF0000) <= 40;
    EXPECT_GT(red, 0) << "a red grid line in a column the move would have kept";

    const double few[] = {0, 1, 1, 2};
    ASSERT_NE(AddGraphSeries(g.id(), few, 2, 0xFF000000, 1, 0, L"Named", 0, 0, 0, 0, 1, 0), nullptr);
    ASSERT_EQ(PanGraph(g.id(), 1, 0, 0), 1);
    EXPECT_FALSE(g.record().plotPicture.lastShifted) << "a series name label";
}

// Far from zero the mapping keeps the fractions: x near 1.7e9 zoomed to a
// span of 10 puts a point 2.5 units in at a quarter of the width.
TEST(GraphPlot, MappingKeepsFractionsAtLargeOffsets)
{
    TestGraph g(400, 300);
    const double base = 1.7e9;
    SetGraphRanges(g.id(), base, base + 10, 0, 10, 1);
    SetGraphGrid(g.id(), 0, 0, 1, 0, 0, 1, 0, 0, 1, 1);
    const double line[] = {base + 2.5, 0, base + 2.5, 10};
    ASSERT_NE(AddGraphSeries(g.id(), line, 2, 0xFF0000FF, 1, 0, L"", 0, 0, 0, 0, 0, 0), nullptr);
    PlotPicture p(g);
    int expected = int(std::lround(p.dib.width() * 0.25));
    int y = p.dib.height() / 2;
    int found = -1;
    for (int x = 0; x < p.dib.width(); ++x)
        if (rgbDistance(p.at(x, y), 0x0000FF) < 120) {
            found = x;
            break;
        }
    EXPECT_NEAR(found, expected, 1);
}

// ---- Bars -----------------------------------------------------------------------------------------

TEST(GraphPlot, BarsSpanHalfwayToTheirNeighbours)
{
    BareGraph g;
    GraphBar bars[3] = {};
    const double positions[3] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        bars[i].valueFrom = 0;
        bars[i].valueTo = 5;
        bars[i].positionFrom = bars[i].positionTo = positions[i];
        bars[i].colour = 0xFF00A0FF;
    }
    GraphBarSet *set = AddGraphBars(g.id(), bars, 3, 0, 1);
    ASSERT_NE(set, nullptr);
    PlotPicture p(g);
    // Spans [0.5, 1.5], [1.5, 3], [3, 5]: the middles show the bar colour
    // (the gradient's middle), beyond 5 the plot is white.
    int y = int(g.py(2.5));
    for (double middle : {1.0, 2.25, 4.0})
        EXPECT_LE(rgbDistance(p.at(int(g.px(middle)), y), 0x00A0FF), 24) << middle;
    EXPECT_LE(rgbDistance(p.at(int(g.px(5)) + 3, y), white), 8);
    EXPECT_LE(rgbDistance(p.at(int(g.px(0.5)) - 3, y), white), 8);
    // Above the bars (value 5) the plot is white except for the value texts.
    EXPECT_LE(rgbDistance(p.at(int(g.px(4)) + 15, int(g.py(6))), white), 8);

    // A bar that grows downwards has its value below it.
    ClearGraph(g.id(), 1);
    SetGraphRanges(g.id(), 0, 10, -10, 10, 1);
    RefreshGraph(g.id());
    GraphBar down = {};
    down.valueFrom = 0;
    down.valueTo = -5;
    down.positionFrom = 3;
    down.positionTo = 7;
    down.colour = 0xFF00A0FF;
    ASSERT_NE(AddGraphBars(g.id(), &down, 1, 0, 1), nullptr);
    PlotPicture q(g);
    double H = g.record().plotHeight;
    int barBottom = int(H - H * (-5 + 10) / 20);
    int x0 = int(g.px(3)), x1 = int(g.px(7));
    EXPECT_GT(countNear(q, RECT{x0, barBottom + 2, x1, barBottom + 30}, 0x000000, 80), 0) << "value below";
    int barTop = int(H - H * (0 + 10) / 20);
    EXPECT_EQ(countNear(q, RECT{x0, barTop - 30, x1, barTop - 2}, 0x000000, 80), 0) << "nothing above";
}

// A bar that cannot be placed (a position not a number or infinite) is left
// out alone: the bars beside it take their spans from the bars beyond it, as
// if it were not there, and bars with values that cannot be placed keep their
// positions for their neighbours.
TEST(GraphPlot, BarsBesideOnesThatCannotBePlacedAreDrawn)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Bar {
        double value, from, to;
    };
    struct Probe {
        double x, y;  // data point inside a bar that is drawn
    };
    struct Case {
        const char *name;
        std::vector<Bar> bars;
        std::vector<Probe> shown;
    } cases[] = {
        // Spans as for bars at 1 and 4 alone: [-0.5, 2.5] and [2.5, 5.5].
        {"infinite position between", {{5, 1, 1}, {5, inf, inf}, {5, 4, 4}}, {{1, 2}, {2.2, 2}, {2.8, 2}, {5, 2}}},
        // The bar of value 1e300 reaches the top; the last bar spans [6, 10].
        {"values and a position that cannot be placed",
         {{nan, 2, 2}, {1e300, 4, 4}, {5, inf, inf}, {3, 8, 8}},
         {{4, 9}, {5.5, 5}, {8, 1.5}, {9.5, 1.5}}},
        {"position not a number first", {{5, nan, nan}, {5, 3, 3}, {5, 6, 6}}, {{2, 2}, {4, 2}, {7, 2}}},
        // An explicit span reaching infinity has no place: the lone bar at 5 spans [4, 6].
        {"explicit span to infinity", {{5, 2, inf}, {5, 5, 5}}, {{4.3, 2}, {5.7, 2}}},
    };
    BareGraph g;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClearGraph(g.id(), 1);
        std::vector<GraphBar> bars;
        for (const Bar &b : c.bars) {
            GraphBar bar = {};
            bar.valueFrom = 0;
            bar.valueTo = b.value;
            bar.positionFrom = b.from;
            bar.positionTo = b.to;
            bar.colour = 0xFF00A0FF;
            bars.push_back(bar);
        }
        ASSERT_NE(AddGraphBars(g.id(), bars.data(), int64_t(bars.size()), 0, 1), nullptr);
        PlotPicture p(g);
        for (const Probe &probe : c.shown) {
            // Inside a bar: its colour or the darker shade of its gradient's edges, never white.
            uint32_t at = p.at(int(g.px(probe.x)), int(g.py(probe.y)));
            EXPECT_GT(rgbDistance(at, white), 60) << "no bar at " << probe.x << ", " << probe.y;
        }
    }
}

// ---- Heat maps ---------------------------------------------------------------------------------

namespace {

DWORD CALLBACK overwritingColour(double *value)
{
    DWORD colour = *value > 2 ? 0x80FF0000 : 0x800000FF;
    *value = 1e9;  // a copy: the Graph's data stays
    return colour;
}

}  // namespace

TEST(GraphPlot, HeatMapCellsColoursAndRows)
{
    TestGraph g(400, 300);
    SetGraphRanges(g.id(), 0, 3, 0, 2, 1);
    SetGraphGrid(g.id(), 0, 0, 1, 0, 0, 1, 0, 0, 1, 1);
    // Column by column, row 0 (the top row) first.
    const double values[6] = {0, 1, 2, 3, 4, 5};
    GraphHeatMap *map = AddGraphHeatMap(g.id(), 0, 3, 0, 2, values, 2, 1, 0xFF0000FF, 0xFFFF0000, L"", nullptr, 1);
    ASSERT_NE(map, nullptr);
    SetGraphHeatMapLabels(g.id(), map, 0, 0, 1);
    PlotPicture p(g);
    double W = p.dib.width(), H = p.dib.height();
    auto cellCentre = [&](int column, int row) { return p.at(int(W / 3 * (column + 0.5)), int(H / 2 * (row + 0.5))); };
    auto blend = [](int k) {
        uint32_t r = (k * 0xFF + (256 - k) * 0x00) / 256, b = (k * 0x00 + (256 - k) * 0xFF) / 256;
        return r << 16 | b;
    };
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 2; ++row) {
            double v = values[column * 2 + row];
            int k = int(nearestGraphInt(v * 255 / 5));
            EXPECT_LE(rgbDistance(cellCentre(column, row), blend(k)), 1) << column << "," << row;
        }
    EXPECT_EQ(cellCentre(0, 0), 0x0000FFu) << "the minimum is exactly the low colour";
    // The cells fill the plot: its corners are cells, not background.
    EXPECT_LE(rgbDistance(p.at(0, 0), blend(0)), 1);
    EXPECT_LE(rgbDistance(p.at(int(W) - 1, int(H) - 1), blend(255)), 1);

    // Equal values: weight 0, the low colour; a NaN cell is left out.
    ClearGraph(g.id(), 1);
    const double flat[6] = {7, 7, NAN, 7, 7, 7};
    ASSERT_NE(AddGraphHeatMap(g.id(), 0, 3, 0, 2, flat, 2, 1, 0xFF00FF00, 0xFFFF0000, L"", nullptr, 1), nullptr);
    SetGraphHeatMapLabels(g.id(), g.record().heatMaps.last(), 0, 0, 1);
    PlotPicture q(g);
    EXPECT_EQ(q.at(int(W / 6), int(H / 4)), 0x00FF00u);
    EXPECT_LE(rgbDistance(q.at(int(W / 2), int(H / 4)), white), 2) << "the NaN cell shows the plot";

    // A colour procedure gets a copy of the value: what it writes changes nothing.
    ClearGraph(g.id(), 1);
    GraphHeatMap *proc = AddGraphHeatMap(g.id(), 0, 3, 0, 2, values, 2, 1, 0, 0, L"", overwritingColour, 1);
    ASSERT_NE(proc, nullptr);
    SetGraphHeatMapLabels(g.id(), proc, 0, 0, 1);
    PlotPicture first(g);
    PlotPicture second(g);
    EXPECT_EQ(proc->values[5], 5.0);
    // Half-transparent red over white, in both paints.
    for (const PlotPicture *pic : {&first, &second})
        EXPECT_LE(rgbDistance(pic->at(int(W / 3 * 2.5), int(H / 4 * 3)), 0xFF7F7F), 3);
}

TEST(GraphPlot, HeatMapGridAndValueTexts)
{
    TestGraph g(400, 300);
    SetGraphRanges(g.id(), 0, 2, 0, 2, 1);
    SetGraphGrid(g.id(), 0, 0, 1, 0, 0, 1, 0, 0, 1, 1);
    // Dark and light cells: white text on the dark, black on the light.
    const double values[4] = {0, 10, 10, 0};
    GraphHeatMap *map = AddGraphHeatMap(g.id(), 0, 2, 0, 2, values, 1, 1, 0xFF000060, 0xFFE0E0E0, L"", nullptr, 1);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(SetGraphHeatMapGrid(g.id(), map, 1, 2, 0xFFFF0000, 1), 1);
    PlotPicture p(g);
    int W = p.dib.width(), H = p.dib.height();
    // The inner border lines, red, through the middle both ways.
    EXPECT_LE(rgbDistance(p.at(W / 2, H / 4), 0xFF0000), 40);
    EXPECT_LE(rgbDistance(p.at(W / 4, H / 2), 0xFF0000), 40);
    // Each cell has its value text: white ink in the dark cell (0, 0), black
    // ink in the light cell (1, 0).
    RECT darkCell = {4, 4, W / 2 - 4, H / 2 - 4}, lightCell = {W / 2 + 4, 4, W - 4, H / 2 - 4};
    EXPECT_GT(countNear(p, darkCell, 0xFFFFFF, 60), 0);
    EXPECT_GT(countNear(p, lightCell, 0x000000, 90), 0);
    EXPECT_EQ(map->cellTexts[0].text, L"0");
    EXPECT_EQ(map->cellTexts[1].text, L"10");

    // Cells narrower than "-.0" show no texts and make none; cells no wider
    // than twice the border show no borders.
    int64_t madeFor = map->cellTexts[0].width;
    SetGraphRanges(g.id(), -500, 500, 0, 2, 1);
    PlotPicture narrow(g);
    EXPECT_EQ(map->cellTexts[0].width, madeFor);
    EXPECT_EQ(countNear(narrow, RECT{0, 0, W, H}, 0xFF0000, 40), 0);
}

// ---- Rectangles, regions, marker lines -------------------------------------------------------

TEST(GraphPlot, RectanglesRegionsAndMarkerLines)
{
    BareGraph g;
    ASSERT_NE(AddGraphRectangle(g.id(), 1, 3, 1, 3, 0xFF00FF00, 1, L"", 1), nullptr);
    const double triangle[] = {6, 1, 9, 1, 9, 4};
    ASSERT_NE(AddGraphRegion(g.id(), L"", 0xFFFF00FF, triangle, 3, 1, 1, 0, 1, 1), nullptr);
    ASSERT_NE(AddGraphMarkerLine(g.id(), 5, 0, L"Mark", 0xFF0000FF, 1, 0, nullptr, 1), nullptr);
    PlotPicture p(g);
    // The rectangle one pixel larger than its edges, filled, outlined darker.
    EXPECT_EQ(p.at(int(g.px(2)), int(g.py(2))), 0x00FF00u);
    EXPECT_LE(rgbDistance(p.at(int(g.px(1)) - 1, int(g.py(2))), 0x007F00), 20) << "outline at half brightness";
    // The region: filled inside the triangle, white outside it.
    EXPECT_EQ(p.at(int(g.px(8.5)), int(g.py(1.5))), 0xFF00FFu);
    EXPECT_LE(rgbDistance(p.at(int(g.px(6.5)), int(g.py(3.5))), white), 8);
    // The marker line at x = 5, broken around its label in the middle.
    int x = int(std::floor(g.px(5)));
    int H = p.dib.height();
    EXPECT_LE(rgbDistance(p.at(x, 5), 0x0000FF), 20);
    EXPECT_LE(rgbDistance(p.at(x, H - 5), 0x0000FF), 20);
    Measured m = measure(L"Mark", graphMarkerLineFont);
    int gapPixels = 0;
    for (int y = H / 2 - int(m.width) / 2 + 2; y < H / 2 + int(m.width) / 2 - 2; ++y)
        gapPixels += rgbDistance(p.at(x, y), 0x0000FF) <= 20;
    EXPECT_LT(gapPixels, int(m.width) / 2) << "the line leaves room for the label";
    EXPECT_GT(countNear(p, RECT{x - 12, H / 2 - 20, x + 12, H / 2 + 20}, 0x00007F, 60), 0) << "the turned label";
}

// ---- Legend --------------------------------------------------------------------------------------

TEST(GraphPlot, LegendListsNamedSeriesAboveThePlot)
{
    TestGraph g(500, 400);
    SetGraphRanges(g.id(), 0, 10, 0, 10, 1);
    const double line[] = {0, 0, 10, 10};
    // Added without redrawing: laid out by the next refresh, once.
    ASSERT_NE(AddGraphSeries(g.id(), line, 2, 0xFFFF0000, 3, 0, L"First", 1, 0, 0, 1, 0, 1), nullptr);
    ASSERT_NE(AddGraphSeries(g.id(), line, 2, 0xFF0000FF, 3, 0, L"Second", 0, 0, 0, 1, 0, 1), nullptr);
    ASSERT_NE(AddGraphSeries(g.id(), line, 2, 0xFF00FF00, 3, 0, L"", 0, 0, 0, 1, 0, 1), nullptr);
    EXPECT_EQ(g.record().legendWidth, 0) << "no layout before the refresh";
    EXPECT_EQ(g.record().legendDirty, 1);
    RefreshGraph(g.id());
    EXPECT_EQ(g.record().legendDirty, 0);
    RECT legend = {};
    GetWindowRect(g.legend(), &legend);
    MapWindowPoints(nullptr, g.frame(), reinterpret_cast<POINT *>(&legend), 2);
    Measured first = measure(L"First", graphLegendFont), second = measure(L"Second", graphLegendFont);
    // One row: margins, two cells of 30 and the names.
    EXPECT_EQ(legend.right - legend.left, 5 + first.width + 30 + second.width + 30 + 10);
    EXPECT_EQ(legend.bottom - legend.top, first.height + 10);
    RECT plot = g.plotRect();
    EXPECT_EQ(legend.bottom, plot.top - 10);
    EXPECT_NEAR((legend.left + legend.right) / 2.0, (plot.left + plot.right) / 2.0, 1);

    // Its picture: white, a black frame, the two line samples in their colours.
    Dib dib(legend.right - legend.left, legend.bottom - legend.top);
    graphLegendWindowProc(g.legend(), WM_PAINT, reinterpret_cast<WPARAM>(dib.dc()), 0);
    GdiFlush();
    EXPECT_LE(rgbDistance(dib.pixel(0, dib.height() / 2), 0x000000), 30);
    int mid = 5 + int(first.height) / 2;
    EXPECT_LE(rgbDistance(dib.pixel(5 + 8, mid), 0xFF0000), 60) << "first sample";
    int secondCell = int(nearestGraphInt(5 + double(first.width) + 30));
    EXPECT_LE(rgbDistance(dib.pixel(secondCell + 8, mid), 0x0000FF), 60) << "second sample";

    // Clearing the Graph empties the legend at the next refresh.
    ClearGraph(g.id(), 0);
    GetClientRect(g.legend(), &legend);
    EXPECT_EQ(legend.right, 0);
    EXPECT_EQ(g.record().legendWidth, 0);
}

// More cells than pixels: each pixel shows the cell under it.
TEST(GraphPlot, HeatMapWithMoreCellsThanPixels)
{
    TestGraph g(400, 300);
    SetGraphRanges(g.id(), 0, 10, 0, 10, 1);
    SetGraphGrid(g.id(), 0, 0, 1, 0, 0, 1, 0, 0, 1, 1);
    const int n = 2000;
    std::vector<double> values(n * 3);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < 3; ++j)
            values[size_t(i * 3 + j)] = i;
    GraphHeatMap *map =
        AddGraphHeatMap(g.id(), 0, 10, 0, 10, values.data(), n - 1, 2, 0xFF000000, 0xFFFF0000, L"", nullptr, 1);
    ASSERT_NE(map, nullptr);
    PlotPicture p(g);
    int W = p.dib.width();
    for (int x : {3, W / 3, W / 2, W - 4}) {
        double column = (x + 0.5) * n / W;  // the cell under the pixel's centre
        int expected = int(nearestGraphInt(column * 255 / (n - 1))) * 255 / 256;
        int red = int((p.at(x, 20) >> 16) & 0xFF);
        EXPECT_NEAR(red, expected, 3) << x;
    }
}
