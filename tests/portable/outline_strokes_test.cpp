// What shows of a rectangle's outline, or a figure's, of a pen far wider
// than the window: chosen cases (a frame's outline 65,536 pixels wide around
// the plot, the window in the hole, in the band or beside it, outer edges in
// view, pens wider than the rectangle, numbers no pen is drawn with), and
// random outlines whose choice must cover each point of the window as the
// outline itself covers it, or keep its inner edges.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <random>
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
