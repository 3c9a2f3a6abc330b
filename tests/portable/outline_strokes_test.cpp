// What shows of a rectangle's outline, or a figure's, of a pen far wider
// than the window: chosen cases (a frame's outline 65,536 pixels wide around
// the plot, the window in the hole, in the band or beside it, outer edges in
// view, pens wider than the rectangle, numbers no pen is drawn with), and
// random outlines whose choice must cover each point of the window as the
// outline itself covers it, or keep its inner edges.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>
#include "graph/portable/outline_strokes.h"

namespace {

const GraphOutlineWindow window = {-1, -1, 401, 301};  // a 400 x 300 picture, a pixel round it
const float infinity = std::numeric_limits<float>::infinity();

// Whether a rectangle stroke with mitred corners and a pen narrower than the
// rectangle covers the point: inside the grown rectangle, outside the shrunk one.
bool covers(const GraphRectStroke &r, double x, double y)
{
    double d = double(r.penWidth) / 2;
    bool outer = x >= r.x - d && x <= double(r.x) + r.width + d && y >= r.y - d && y <= double(r.y) + r.height + d;
    bool inner = x > r.x + d && x < double(r.x) + r.width - d && y > r.y + d && y < double(r.y) + r.height - d;
    return outer && !inner;
}

// The stand-in has the inner edges of the outline, as GDI+ reaches them in
// single precision (turned over or not), and its outer edges lie past the window.
bool sameInnerEdges(const GraphRectStroke &given, const GraphRectStroke &standIn)
{
    auto inner = [](const GraphRectStroke &r, float out[4]) {
        float h = r.penWidth / 2;
        out[0] = r.x + h;
        out[1] = r.y + h;
        out[2] = (r.x + r.width) - h;
        out[3] = (r.y + r.height) - h;
    };
    float a[4], b[4];
    inner(given, a);
    inner(standIn, b);
    float h = standIn.penWidth / 2;
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3] && standIn.x - h < window.left &&
           standIn.y - h<window.top &&double(standIn.x) + standIn.width + h> window.right &&
           double(standIn.y) + standIn.height + h > window.bottom;
}

}  // namespace

TEST(OutlineStrokes, ChosenRectangles)
{
    using D = GraphOutlineDrawing;
    const float wide = 65536;
    struct Case {
        const char *what;
        GraphRectStroke stroke;
        D drawing;
    };
    // A frame's outline drawn outside the plot (60, 40)-(380, 260): the
    // rectangle its pen follows is the plot grown by half the pen.
    const Case cases[] = {
        {"a frame's outline round the plot", {60 - wide / 2, 40 - wide / 2, 320 + wide, 220 + wide, wide}, D::StandIn},
        {"the plot beyond the window: all band",
         {-1000 - wide / 2, 40 - wide / 2, 320 + wide, 220 + wide, wide},
         D::Fill},
        {"the window in the hole", {-5000 - wide / 2, -5000 - wide / 2, 10000 + wide, 10000 + wide, wide}, D::Nothing},
        {"the window beside the outline", {-300000, 0, 1000, 1000, wide}, D::Nothing},
        {"an outer edge in view", {200 + wide / 2, -1000, 400000, 500000, wide}, D::AsGiven},
        {"a pen wider than the rectangle, the window beside it", {-10000, -10000, 20000, 20000, wide}, D::AsGiven},
        {"a frame round a plot of a negative height", {-32350, -32537, 65705, 65432, wide}, D::StandIn},
        {"a pen exactly as wide as the rectangle", {-1000, -2000, 4096, 8192, 4096}, D::Fill},
        {"a pen exactly as wide as the rectangle, reaching 2^24",
         {-8388608, -8388608, 16777216, 16777216, 16777216},
         D::Fill},
        {"a frame 2^31 wide round a plot, reaching beyond 2^24",
         {-1073741824.0f, -1073741824.0f, 2147483648.0f, 2147483648.0f, 2147483648.0f},
         D::AsGiven},
        {"a frame 2^31 wide far beside the window", {-1e10f, 0, 1000, 1000, 2147483648.0f}, D::Nothing},
        {"as wide as the rectangle, half the pen not a power of two", {-1000, -2000, 4000, 8000, 4000}, D::StandIn},
        {"a pen not far wider than the window", {60 - 1000, 40 - 1000, 2320, 2220, 2000}, D::AsGiven},
        {"no width", {0, 0, 0, 100, wide}, D::AsGiven},
        {"a negative height", {0, 0, 100, -100, wide}, D::AsGiven},
        {"an infinite pen", {0, 0, 100, 100, infinity}, D::AsGiven},
        {"an infinite corner", {-infinity, 0, 100, 100, wide}, D::AsGiven},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GraphRectStrokeChoice choice = chooseGraphRectStroke(c.stroke, window);
        EXPECT_EQ(int(choice.drawing), int(c.drawing));
        if (choice.drawing == D::StandIn) {
            EXPECT_TRUE(sameInnerEdges(c.stroke, choice.standIn));
            EXPECT_LE(choice.standIn.penWidth, 2048);
        }
    }
    GraphOutlineWindow open = {0, 0, infinity, 300};
    EXPECT_EQ(int(chooseGraphRectStroke(cases[0].stroke, open).drawing), int(D::AsGiven)) << "a window not finite";
}

// Random rectangles about the window, of pens from a little to far wider
// than it: wherever the choice is not AsGiven, every sampled point of the
// window is covered by what is drawn instead exactly as by the outline.
TEST(OutlineStrokes, RandomRectanglesCoverTheWindowAsTheOutlineDoes)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0, 1);
    int chosen[4] = {};
    for (int i = 0; i < 20000; ++i) {
        float pen = float(std::round(std::ldexp(1.0, 10 + int(unit(rng) * 12)) * (1 + unit(rng))));
        auto place = [&](double size) { return float(std::round((unit(rng) * 2 - 1) * (size + 1.5 * pen))); };
        GraphRectStroke r;
        r.x = place(400);
        r.y = place(300);
        r.width = float(std::round(unit(rng) * 4 * pen));
        r.height = float(std::round(unit(rng) * 4 * pen));
        r.penWidth = pen;
        GraphRectStrokeChoice choice = chooseGraphRectStroke(r, window);
        ++chosen[int(choice.drawing)];
        if (choice.drawing == GraphOutlineDrawing::AsGiven)
            continue;
        if (choice.drawing == GraphOutlineDrawing::StandIn) {
            ASSERT_TRUE(sameInnerEdges(r, choice.standIn))
                << "outline " << r.x << "," << r.y << " " << r.width << "x" << r.height << " pen " << pen;
        }
        // Over a hole turned over GDI+ fills by its own rules: the same inner edges are all that can be asked.
        if (!(double(r.width) > pen && double(r.height) > pen))
            continue;
        for (double y = window.top; y <= window.bottom; y += 7.5)
            for (double x = window.left; x <= window.right; x += 7.5) {
                bool given = covers(r, x, y);
                bool drawn = choice.drawing == GraphOutlineDrawing::Fill ||
                             (choice.drawing == GraphOutlineDrawing::StandIn && covers(choice.standIn, x, y));
                ASSERT_EQ(drawn, given) << "outline " << r.x << "," << r.y << " " << r.width << "x" << r.height
                                        << " pen " << pen << ", choice " << int(choice.drawing) << ", at " << x << ","
                                        << y;
            }
    }
    // Each answer came up often enough to have been tried.
    for (int answer = 0; answer < 4; ++answer)
        EXPECT_GT(chosen[answer], 20) << "answer " << answer;
}

TEST(OutlineStrokes, FiguresBeyondTheReachOfTheirPen)
{
    const float wide = 65536;
    struct Case {
        const char *what;
        std::vector<GraphPixelPoint> points;
        float pen;
        bool misses;
    };
    // A mitred corner reaches up to ten half-pens from its point.
    const Case cases[] = {
        {"a point far to the right", {{200 + 6 * wide, 150}}, wide, true},
        {"a triangle far above", {{0, -6 * wide}, {400, -6 * wide}, {200, -7 * wide}}, wide, true},
        {"a corner within the miter's reach", {{200 + 4 * wide, 150}}, wide, false},
        {"a line through the window", {{-6 * wide, 150}, {6 * wide, 150}}, wide, false},
        {"a pen not far wider than the window", {{200 + 60000, 150}}, 1000, false},
        {"a point not finite", {{infinity, 150}}, wide, false},
        {"no points", {}, wide, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(graphFigureStrokeMissesWindow(c.points.data(), c.points.size(), c.pen, 10, window), c.misses);
    }
}

// ---- Outlines kept near the window ---------------------------------------------------------

namespace {

using Points = std::vector<GraphPixelPoint>;
using Types = std::vector<uint8_t>;

// The figures of a path as closed polylines, each Bezier flattened into 256
// lines (within a tenth of a pixel for curves ten thousand pixels across).
std::vector<std::vector<std::pair<double, double>>> flattened(const Points &p, const Types &t)
{
    std::vector<std::vector<std::pair<double, double>>> figures;
    for (size_t i = 0; i < p.size(); ++i) {
        uint8_t kind = t[i] & GraphPathKind;
        if (kind == GraphPathStart) {
            figures.push_back({{p[i].x, p[i].y}});
        } else if (kind == GraphPathLine) {
            figures.back().push_back({p[i].x, p[i].y});
        } else {
            auto [x0, y0] = figures.back().back();
            for (int k = 1; k <= 256; ++k) {
                double s = k / 256.0, r = 1 - s;
                double x =
                    r * r * r * x0 + 3 * r * r * s * p[i].x + 3 * r * s * s * p[i + 1].x + s * s * s * p[i + 2].x;
                double y =
                    r * r * r * y0 + 3 * r * r * s * p[i].y + 3 * r * s * s * p[i + 1].y + s * s * s * p[i + 2].y;
                figures.back().push_back({x, y});
            }
            i += 2;
        }
    }
    return figures;
}

// The nonzero winding of the path round the point, and how near its edges come.
int windingOf(const std::vector<std::vector<std::pair<double, double>>> &figures, double px, double py, double &nearest)
{
    int winding = 0;
    nearest = 1e300;
    for (const auto &f : figures)
        for (size_t i = 0; i < f.size(); ++i) {
            auto [x1, y1] = f[i];
            auto [x2, y2] = f[(i + 1) % f.size()];
            double dx = x2 - x1, dy = y2 - y1, length2 = dx * dx + dy * dy;
            double u = length2 > 0 ? std::clamp(((px - x1) * dx + (py - y1) * dy) / length2, 0.0, 1.0) : 0;
            nearest = std::min(nearest, std::hypot(x1 + u * dx - px, y1 + u * dy - py));
            if (y1 <= py && y2 > py && (x2 - x1) * (py - y1) - (px - x1) * (y2 - y1) > 0)
                ++winding;
            else if (y1 > py && y2 <= py && (x2 - x1) * (py - y1) - (px - x1) * (y2 - y1) < 0)
                --winding;
        }
    return winding;
}

void expectSameWindingInside(const Points &p, const Types &t, const Points &kept, const Types &keptTypes,
                             const GraphGuardBox &box, std::mt19937 &rng)
{
    auto given = flattened(p, t), out = flattened(kept, keptTypes);
    std::uniform_real_distribution<double> x(box.left, box.right), y(box.top, box.bottom);
    for (int i = 0; i < 100; ++i) {
        double px = x(rng), py = y(rng), near1 = 0, near2 = 0;
        int a = windingOf(given, px, py, near1), b = windingOf(out, px, py, near2);
        if (near1 > 0.5 && near2 > 0.5) {  // clear of the flattening of either
            ASSERT_EQ(a != 0, b != 0) << "at " << px << "," << py;
        }
    }
}

}  // namespace

// Outlines of lines and Beziers far larger than the box round the window:
// what is kept covers every point of the box as the outline does (nonzero
// winding), its lines lie within the box, and its figures are whole.
TEST(OutlineStrokes, OutlinesKeptNearTheWindowCoverItAsTheOutlineDoes)
{
    const GraphGuardBox box = graphGuardBox(0, 0, 400, 300, 16);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> far(-5000, 5000), near(-100, 500);
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Points p;
        Types t;
        int figures = 1 + int(rng() % 4);
        for (int f = 0; f < figures; ++f) {
            auto at = [&] {
                return rng() % 3 ? GraphPixelPoint{far(rng), far(rng)} : GraphPixelPoint{near(rng), near(rng)};
            };
            p.push_back(at());
            t.push_back(GraphPathStart);
            int pieces = 2 + int(rng() % 8);
            for (int k = 0; k < pieces; ++k) {
                if (rng() % 3 == 0) {
                    for (int c = 0; c < 3; ++c) {
                        p.push_back(at());
                        t.push_back(GraphPathBezier);
                    }
                } else {
                    p.push_back(at());
                    t.push_back(GraphPathLine);
                }
            }
            t.back() |= GraphPathClose;
        }
        Points kept;
        Types keptTypes;
        ASSERT_TRUE(keepGraphOutlineNear(p.data(), t.data(), p.size(), box, kept, keptTypes));
        ASSERT_EQ(kept.size(), keptTypes.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            ASSERT_TRUE(std::isfinite(kept[i].x) && std::isfinite(kept[i].y));
            if ((keptTypes[i] & GraphPathKind) == GraphPathLine || (keptTypes[i] & GraphPathKind) == GraphPathBezier) {
                ASSERT_TRUE(box.contains(kept[i].x, kept[i].y)) << "point " << i;
            }
            bool last = i + 1 == kept.size() || (keptTypes[i + 1] & GraphPathKind) == GraphPathStart;
            ASSERT_EQ((keptTypes[i] & GraphPathClose) != 0, last) << "figures end closed, and only there";
        }
        expectSameWindingInside(p, t, kept, keptTypes, box, rng);
    }
}

TEST(OutlineStrokes, OutlinesKeptNearTheWindowChosenFigures)
{
    const GraphGuardBox box = graphGuardBox(0, 0, 400, 300, 16);
    Points kept;
    Types keptTypes;
    const uint8_t S = GraphPathStart, L = GraphPathLine, B = GraphPathBezier, C = GraphPathClose;
    // Within the box: kept to the bit, Beziers and all.
    const Points inside = {{10, 10}, {300, 10}, {350, 100}, {380, 200}, {300, 290}, {10.25f, 290}};
    const Types insideTypes = {S, L, B, B, B, uint8_t(L | C)};
    ASSERT_TRUE(keepGraphOutlineNear(inside.data(), insideTypes.data(), inside.size(), box, kept, keptTypes));
    EXPECT_EQ(keptTypes, insideTypes);
    for (size_t i = 0; i < inside.size(); ++i)
        EXPECT_TRUE(kept[i].x == inside[i].x && kept[i].y == inside[i].y) << i;
    // Beyond one side of the box: left out, the figure in the box kept.
    const Points beside = {{1000, 0}, {2000, 0}, {1500, 3000}, {10, 10}, {100, 10}, {50, 100}};
    const Types besideTypes = {S, L, uint8_t(L | C), S, L, uint8_t(L | C)};
    ASSERT_TRUE(keepGraphOutlineNear(beside.data(), besideTypes.data(), beside.size(), box, kept, keptTypes));
    EXPECT_EQ(kept.size(), 3u);
    // Round the box, a Bezier far outside: a figure on the box's border.
    const Points round = {{-5000, -5000}, {5000, -5000}, {9000, 0}, {9000, 5000}, {5000, 5000}, {-5000, 5000}};
    const Types roundTypes = {S, L, B, B, B, uint8_t(L | C)};
    ASSERT_TRUE(keepGraphOutlineNear(round.data(), roundTypes.data(), round.size(), box, kept, keptTypes));
    ASSERT_FALSE(kept.empty());
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(keptTypes[i] & GraphPathKind, i == 0 ? GraphPathStart : GraphPathLine);
        EXPECT_TRUE(box.contains(kept[i].x, kept[i].y));
    }
    // A quarter circle of radius 2^30 whose arc crosses the box: halved into
    // pieces each inside or a line, finitely many, the arc still in place.
    const float r = 1073741824.0f, k = 0.5522847f * r;
    const Points cap = {{200, 150}, {200, 150 - k}, {200 - r + k, 150 - r}, {200 - r, 150 - r}};
    const Types capTypes = {S, B, B, uint8_t(B | C)};
    ASSERT_TRUE(keepGraphOutlineNear(cap.data(), capTypes.data(), cap.size(), box, kept, keptTypes));
    EXPECT_LT(kept.size(), 2000u);
    bool through = false;
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_TRUE(std::isfinite(kept[i].x) && std::isfinite(kept[i].y));
        if ((keptTypes[i] & GraphPathKind) != GraphPathStart) {
            EXPECT_TRUE(box.contains(kept[i].x, kept[i].y));
        }
        through = through || (std::fabs(kept[i].x - 200) < 1 && kept[i].y > 0 && kept[i].y < 150);
    }
    EXPECT_TRUE(through) << "the arc, nearly upright there, still runs through the box";
    // Not a path GDI+ makes: refused.
    const Types broken = {S, B, B, uint8_t(L | C)};
    EXPECT_FALSE(keepGraphOutlineNear(cap.data(), broken.data(), broken.size(), box, kept, keptTypes));
    const Points notFinite = {{0, 0}, {infinity, 0}, {0, 10}};
    const Types threeTypes = {S, L, uint8_t(L | C)};
    EXPECT_FALSE(keepGraphOutlineNear(notFinite.data(), threeTypes.data(), 3, box, kept, keptTypes));
}

// A figure's repeated points left out before it is widened again: repeats
// within a figure, a length too small for single precision, a closed figure
// back at its start, a figure that is only a point, the close mark and the
// figures kept apart, and paths with a Bezier refused.
TEST(OutlineStrokes, RepeatedPointsLeftOut)
{
    const uint8_t S = GraphPathStart, L = GraphPathLine, C = GraphPathClose, B = GraphPathBezier;
    const float tiny = 9.4e-33f;  // a segment GDI+ squares to zero
    struct Case {
        const char *what;
        std::vector<GraphPixelPoint> points;
        std::vector<uint8_t> types;
        bool accepted;
        std::vector<GraphPixelPoint> keptPoints;
        std::vector<uint8_t> keptTypes;
    };
    const Case cases[] = {
        {"no repeat", {{0, -888}, {0, 111}, {5, 111}}, {S, L, L}, true, {{0, -888}, {0, 111}, {5, 111}}, {S, L, L}},
        {"the last point repeated",
         {{0, -888.8f}, {0, 111}, {0, 111}},
         {S, L, L},
         true,
         {{0, -888.8f}, {0, 111}},
         {S, L}},
        {"the first point repeated", {{0, 111}, {0, 111}, {0, -888}}, {S, L, L}, true, {{0, 111}, {0, -888}}, {S, L}},
        {"repeats in the middle",
         {{1, 1}, {2, 2}, {2, 2}, {2, 2}, {3, 1}},
         {S, L, L, L, L},
         true,
         {{1, 1}, {2, 2}, {3, 1}},
         {S, L, L}},
        {"too short a segment", {{0, 111}, {0, -2848}, {-tiny, -2848}}, {S, L, L}, true, {{0, 111}, {0, -2848}}, {S, L}},
        {"short but drawn", {{0, 0}, {0, 1e-6f}}, {S, L}, true, {{0, 0}, {0, 1e-6f}}, {S, L}},
        {"closed, back at its start",
         {{0, 0}, {9, 0}, {9, 9}, {0, 0}},
         {S, L, L, L | C},
         true,
         {{0, 0}, {9, 0}, {9, 9}},
         {S, L, L | C}},
        {"closed, its close mark on a repeat",
         {{0, 0}, {9, 0}, {9, 9}, {9, 9}},
         {S, L, L, L | C},
         true,
         {{0, 0}, {9, 0}, {9, 9}},
         {S, L, L | C}},
        {"a point alone", {{5, 5}, {5, 5}}, {S, L}, true, {}, {}},
        {"a point, then a line",
         {{5, 5}, {5, 5}, {0, 0}, {0, 0}, {7, 7}},
         {S, L, S, L, L},
         true,
         {{0, 0}, {7, 7}},
         {S, L}},
        {"two figures, one closed",
         {{0, 0}, {4, 0}, {4, 4}, {8, 8}, {8, 8}, {9, 9}},
         {S, L, L | C, S, L, L},
         true,
         {{0, 0}, {4, 0}, {4, 4}, {8, 8}, {9, 9}},
         {S, L, L | C, S, L}},
        {"not a number, kept", {{0, 0}, {NAN, 1}, {NAN, 1}}, {S, L, L}, true, {{0, 0}, {NAN, 1}, {NAN, 1}}, {S, L, L}},
        {"a Bezier", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {S, B, B, B}, false, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GraphPixelPoint> points = {{1, 1}};  // emptied first
        std::vector<uint8_t> types = {9};
        EXPECT_EQ(dropRepeatedGraphPathPoints(c.points.data(), c.types.data(), c.points.size(), points, types),
                  c.accepted);
        ASSERT_EQ(points.size(), c.keptPoints.size());
        ASSERT_EQ(types, c.keptTypes);
        for (size_t i = 0; i < points.size(); ++i) {
            // Bit for bit: the points kept are the points given.
            EXPECT_EQ(std::memcmp(&points[i], &c.keptPoints[i], sizeof points[i]), 0) << "point " << i;
        }
    }
}
