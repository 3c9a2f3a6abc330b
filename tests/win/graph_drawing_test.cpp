// The Graph's fonts (freeing, the handle per quality level) and its drawing
// primitives, read back from 32-bit DIBs, with and without a paint scope.
#include <windows.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>
#include "testsupport.h"
#include "ostrel.h"
#include "graph/graph_drawing.h"
#include "graph/graph_fonts.h"
#include "graph/graph_record.h"
#include "graph/graph_support.h"
#include "core/system_access.h"

using namespace testsupport;

namespace {

struct StartedToolkit : ::testing::Environment {
    void SetUp() override { ASSERT_EQ(InitialiseToolkit(), 0); }
};
const auto *started = ::testing::AddGlobalTestEnvironment(new StartedToolkit);

const DWORD WHITE = 0xFFFFFFFF, RED = 0xFFFF0000, BLUE = 0xFF0000FF, BLACK = 0xFF000000;

// The level is global: each test that changes it puts level 1 back.
struct QualityLevelFor {
    explicit QualityLevelFor(int64_t level) { setGraphQualityLevel(level); }
    ~QualityLevelFor() { setGraphQualityLevel(1); }
};

// Pixels that differ clearly from the white background, as a bounding box.
struct Ink {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;  // inclusive
    int count = 0;
    bool any() const { return count > 0; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

Ink inkOf(const Dib &dib, uint32_t background = 0xFFFFFFFF, int threshold = 60)
{
    Ink ink;
    for (int y = 0; y < dib.height(); ++y)
        for (int x = 0; x < dib.width(); ++x)
            if (rgbDistance(dib.pixel(x, y), background) > threshold) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
    return ink;
}

bool closeTo(uint32_t pixel, uint32_t colour, int tolerance = 24)
{
    return rgbDistance(pixel, colour) <= tolerance;
}

// Runs a drawing once on its own and once inside a paint scope; both pictures
// must come out the same.
void drawBothWays(int width, int height, const std::function<void(HDC)> &draw,
                  const std::function<void(const Dib &)> &check)
{
    Dib alone(width, height), scoped(width, height);
    alone.fill(WHITE);
    scoped.fill(WHITE);
    draw(alone.dc());
    {
        GraphPaintScope scope(scoped.dc());
        draw(scoped.dc());
    }
    check(alone);
    check(scoped);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(alone.pixel(x, y), scoped.pixel(x, y)) << "at " << x << "," << y;
}

}  // namespace

TEST(GraphFonts, FreeAndHandlePerLevel)
{
    EXPECT_EQ(getGraphFontHandle(nullptr), graphDefaultFont->handles[1]);
    EXPECT_EQ(getGraphFontHandle(graphTitleFont), graphTitleFont->handles[1]);
    {
        QualityLevelFor level(3);
        EXPECT_EQ(getGraphFontHandle(nullptr), graphDefaultFont->handles[3]);
    }
    {
        QualityLevelFor level(7);  // no such level: no handle rather than a read beyond the four
        EXPECT_EQ(getGraphFontHandle(graphTitleFont), nullptr);
    }

    size_t before = graphFontList.count();
    GraphFont *a = createGraphFont(L"Arial", 9, 0);
    GraphFont *b = createGraphFont(L"Arial", 11, 1);
    ASSERT_TRUE(a && b);
    HFONT handles[4];
    std::copy(std::begin(a->handles), std::end(a->handles), handles);
    graphFontList.select(b);
    EXPECT_EQ(freeGraphFont(nullptr), 0);
    EXPECT_EQ(freeGraphFont(reinterpret_cast<GraphFont *>(&before)), 0) << "not a Graph font";
    EXPECT_EQ(freeGraphFont(a), 1);
    EXPECT_EQ(graphFontList.current(), b) << "the cursor stays";
    EXPECT_EQ(graphFontList.count(), before + 1);
    for (HFONT handle : handles)
        EXPECT_EQ(GetObjectType(handle), 0u) << "handles deleted";
    EXPECT_EQ(freeGraphFont(a), 0) << "freed once";
    EXPECT_EQ(freeGraphFont(b), 1);
    EXPECT_EQ(graphFontList.current(), nullptr) << "the cursor stood on the freed font";
    EXPECT_TRUE(isDefaultGraphFont(graphMarkerLineFont));
    EXPECT_FALSE(isDefaultGraphFont(nullptr));
}

// A font is realised no larger than four inches (288 points), either sign:
// every glyph of a text is drawn whole at each paint, and a title of 20,000
// points took seconds a paint. The size asked for is what the font keeps.
TEST(GraphFonts, SizesBeyondFourInchesAreRealisedAtFourInches)
{
    struct Case {
        int32_t size;
        LONG draft, veryHigh;  // the heights at levels 1 and 3
    };
    const Case cases[] = {{100, -133, -833},    {288, -384, -2400},       {20000, -384, -2400},  {-20000, 384, 2400},
                          {65536, -384, -2400}, {INT32_MAX, -384, -2400}, {INT32_MIN, 384, 2400}};
    for (const Case &c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        GraphFont *font = createGraphFont(L"Arial", c.size, 0);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->size, c.size);
        LOGFONTW draft = {}, veryHigh = {};
        GetObjectW(font->handles[1], sizeof draft, &draft);
        GetObjectW(font->handles[3], sizeof veryHigh, &veryHigh);
        EXPECT_EQ(draft.lfHeight, c.draft);
        EXPECT_EQ(veryHigh.lfHeight, c.veryHigh);
        freeGraphFont(font);
    }
}

TEST(GraphDrawing, RectanglesAndBars)
{
    drawBothWays(
        60, 40, [](HDC dc) { fillGraphRect(dc, 10, 10, 20, 10, RED); },
        [](const Dib &dib) {
            Ink ink = inkOf(dib);
            EXPECT_EQ(ink.left, 10);
            EXPECT_EQ(ink.top, 10);
            EXPECT_EQ(ink.width(), 20);
            EXPECT_EQ(ink.height(), 10);
            EXPECT_TRUE(closeTo(dib.pixel(15, 15), RED));
        });

    // Bars: the thickness is scaled with the flag 1 only (12.495 at level 3).
    struct Case {
        bool vertical;
        int scale;
        int64_t level;
        int thickness;
    };
    const Case cases[] = {
        {true, 1, 3, 12}, {true, 0, 3, 2}, {false, 1, 3, 12}, {false, 0, 3, 2}, {true, 1, 1, 2},
    };
    for (const Case &c : cases) {
        QualityLevelFor level(c.level);
        Dib dib(60, 60);
        dib.fill(WHITE);
        if (c.vertical)
            fillGraphVBar(dib.dc(), 10, 5, 30, 2, BLUE, c.scale);
        else
            fillGraphHBar(dib.dc(), 5, 10, 30, 2, BLUE, c.scale);
        Ink ink = inkOf(dib);
        EXPECT_NEAR(c.vertical ? ink.width() : ink.height(), c.thickness, 1) << c.vertical << c.scale << c.level;
        EXPECT_EQ(c.vertical ? ink.height() : ink.width(), 30);
    }
}

TEST(GraphDrawing, OutlinesFollowTheirGeometry)
{
    // Outside flag 1 around (10, 10, 100, 100) with a 2-pixel pen: every stroked
    // pixel lies outside the rectangle, and the stroke hugs it.
    drawBothWays(
        130, 130, [](HDC dc) { drawGraphRectOutline(dc, 10, 10, 100, 100, 2, BLACK, 1); },
        [](const Dib &dib) {
            Ink ink = inkOf(dib);
            EXPECT_GE(ink.left, 7);
            EXPECT_EQ(ink.right, 111);
            EXPECT_GE(ink.top, 7);
            EXPECT_EQ(ink.bottom, 111);
            for (int y = 10; y < 110; ++y)
                for (int x = 10; x < 110; ++x)
                    ASSERT_TRUE(closeTo(dib.pixel(x, y), WHITE)) << x << "," << y;
            EXPECT_TRUE(closeTo(dib.pixel(9, 60), BLACK));
            EXPECT_TRUE(closeTo(dib.pixel(110, 60), BLACK));
        });

    // A filled rectangle with flag 0 keeps its stroke inside (0, 0, 100, 50):
    // fill and outline of (0, 0, 99, 49); with flag 1 it strokes (-1, -1, 101, 51).
    struct Case {
        int outside;
        int right, bottom;
    };
    for (const Case &c : {Case{0, 99, 49}, Case{1, 100, 50}}) {
        Dib dib(120, 70);
        dib.fill(WHITE);
        drawGraphFilledRect(dib.dc(), 0, 0, 100, 50, 1, 0xFF00FF00, RED, c.outside);
        Ink ink = inkOf(dib);
        EXPECT_EQ(ink.right, c.right) << c.outside;
        EXPECT_EQ(ink.bottom, c.bottom) << c.outside;
        EXPECT_TRUE(closeTo(dib.pixel(c.right, 25), RED)) << c.outside;
        EXPECT_TRUE(closeTo(dib.pixel(50, 25), 0xFF00FF00)) << c.outside;
    }

    // At level 3 a width of 2 draws a pen of 12.495 pixels.
    QualityLevelFor level(3);
    Dib wide(100, 60);
    wide.fill(WHITE);
    drawGraphHLine(wide.dc(), 20, 30, 60, 2, BLACK, 0, 1);
    Ink ink = inkOf(wide);
    EXPECT_NEAR(ink.height(), 12, 1);
}

TEST(GraphDrawing, DashStylesGdiPlusCannotDrawFromTheStyleAloneAreDrawnSolid)
{
    // Every primitive that takes a dash style, drawn across a picture with a
    // pen of 3 pixels; the style comes from the caller's 64-bit field.
    const GpPointF path[] = {{5, 10}, {115, 10}, {115, 50}, {5, 50}};
    const GraphPolylinePiece piece = {path, 4};
    const std::function<void(HDC, int64_t)> primitives[] = {
        [](HDC dc, int64_t dash) { drawGraphLine(dc, 5, 30, 115, 30, 3, BLACK, dash, 0); },
        [](HDC dc, int64_t dash) { drawGraphHLine(dc, 5, 30, 110, 3, BLACK, dash, 1); },
        [](HDC dc, int64_t dash) { drawGraphVLine(dc, 60, 5, 50, 3, BLACK, dash, 1); },
        [&](HDC dc, int64_t dash) { drawGraphPolyline(dc, nullptr, path, 4, 3, BLACK, dash); },
        [&](HDC dc, int64_t dash) { drawGraphPolylines(dc, &piece, 1, 3, BLACK, dash); },
        [&](HDC dc, int64_t dash) {
            drawGraphRegion(dc, RECT{0, 0, 120, 60}, path, 4, WHITE, BLACK, 3, dash, 0, 1, L"", nullptr);
        },
    };
    // A custom style (5) has no dash array; the others are no style at all,
    // the last two a dash (1) and a dot (2) when cut to 32 bits.
    const int64_t unknown[] = {5, 6, -1, INT64_MIN, INT64_MAX, (int64_t(1) << 32) | 1, (int64_t(1) << 40) | 2};
    for (size_t p = 0; p < std::size(primitives); ++p) {
        Dib solid(120, 60), dashed(120, 60);
        solid.fill(WHITE);
        dashed.fill(WHITE);
        primitives[p](solid.dc(), 0);
        primitives[p](dashed.dc(), 1);
        ASSERT_TRUE(inkOf(solid).any()) << "primitive " << p;
        ASSERT_LT(inkOf(dashed).count, inkOf(solid).count) << "primitive " << p << ": a dash leaves gaps";
        for (int64_t dash : unknown) {
            Dib drawn(120, 60);
            drawn.fill(WHITE);
            primitives[p](drawn.dc(), dash);
            EXPECT_EQ(comparePixels(drawn, solid, 0, Channels::colourAndAlpha).count, 0)
                << "primitive " << p << ", dash style " << dash;
        }
    }
}

TEST(GraphDrawing, LinesAreHardEdgedBetweenIntegerPoints)
{
    Dib dib(60, 60);
    dib.fill(WHITE);
    drawGraphLine(dib.dc(), 5.4f, 10.6f, 50.4f, 40.2f, 1, RED, 0, 0);
    // Without anti-aliasing every pixel is either the line's or the background's.
    int inked = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            uint32_t p = dib.pixel(x, y);
            ASSERT_TRUE(closeTo(p, WHITE, 0) || closeTo(p, RED, 0)) << x << "," << y;
            inked += closeTo(p, RED, 0);
        }
    EXPECT_GT(inked, 40);
    Ink ink = inkOf(dib);
    EXPECT_EQ(ink.left, 5);  // from the nearest integer point (5, 11)
    EXPECT_EQ(ink.top, 11);
}

TEST(GraphDrawing, GradientRunsAToBToA)
{
    Dib dib(101, 20);
    dib.fill(WHITE);
    fillGraphGradientRect(dib.dc(), GraphEdges{0, 0, 101, 20}, RED, BLUE, 0);
    EXPECT_TRUE(closeTo(dib.pixel(0, 10), RED, 40));
    EXPECT_TRUE(closeTo(dib.pixel(50, 10), BLUE, 40));
    EXPECT_TRUE(closeTo(dib.pixel(100, 10), RED, 40));

    dib.fill(WHITE);
    fillGraphGradientRect(dib.dc(), GraphEdges{0, 0, 101, 20}, RED, BLUE, 1);
    EXPECT_TRUE(closeTo(dib.pixel(50, 0), RED, 40));
    EXPECT_TRUE(closeTo(dib.pixel(50, 10), BLUE, 40));
}

TEST(GraphDrawing, MarkersAreDarkerAndShaped)
{
    // The shade: each channel of the colour divided by 3, opaque.
    Dib dib(40, 40);
    dib.fill(WHITE);
    drawGraphPointMarker(dib.dc(), 20, 20, 4, 0xFF9060F0, 10);
    EXPECT_TRUE(closeTo(dib.pixel(20, 20), 0xFF302050, 2));
    Ink square = inkOf(dib);
    EXPECT_NEAR(square.width(), 10, 1);

    // The chevron (5) is open at the bottom, the triangles (6, 7) are closed;
    // the filled ones fill their middle; 0 and 12 draw nothing.
    struct Case {
        int64_t shape;
        bool bottomEdge, filledMiddle, anything;
    };
    const Case cases[] = {
        {5, false, false, true}, {6, true, false, true},   {7, true, true, true},
        {1, true, true, true},   {0, false, false, false}, {12, false, false, false},
    };
    for (const Case &c : cases) {
        Dib marker(60, 60);
        marker.fill(WHITE);
        drawGraphPointMarker(marker.dc(), 30, 30, c.shape, BLACK, 20);
        Ink ink = inkOf(marker);
        EXPECT_EQ(ink.any(), c.anything) << c.shape;
        if (!c.anything)
            continue;
        bool bottom = false;
        for (int y = ink.bottom - 1; y <= ink.bottom; ++y)
            bottom = bottom || !closeTo(marker.pixel(30, y), WHITE, 60);
        EXPECT_EQ(bottom, c.bottomEdge) << c.shape;
        EXPECT_EQ(!closeTo(marker.pixel(30, 32), WHITE, 60), c.filledMiddle) << c.shape;
    }

    // Series markers: a point up to half a marker outside the rectangle is still drawn.
    GraphSeries series;
    series.markerShape = 4;
    series.markerSize = 8;
    series.colour = BLACK;
    const GpPointF points[] = {{-3, 20}, {-5, 30}, {20, 20}};
    Dib many(40, 40);
    many.fill(WHITE);
    drawGraphSeriesMarkers(many.dc(), RECT{0, 0, 40, 40}, series, points, 3);
    EXPECT_FALSE(closeTo(many.pixel(0, 20), WHITE, 60)) << "centre 3 outside, drawn";
    EXPECT_TRUE(closeTo(many.pixel(0, 30), WHITE, 60)) << "centre 5 outside, skipped";
    EXPECT_FALSE(closeTo(many.pixel(20, 20), WHITE, 60));
}

// A marker is handed to GDI+ only when all of it lies within the surface and
// its margin: the shapes go whole, and one far larger (a size from a caller's
// numbers) once ran GDI+'s thread out of stack under Wine. A square within the
// margin still covers the surface; one reaching beyond it draws nothing.
TEST(GraphDrawing, MarkersReachingBeyondTheMarginAreNotDrawn)
{
    struct Case {
        float size;
        int ink;
    };
    const Case cases[] = {{1000, 40 * 40}, {65536, 0}, {1099511627776.0f, 0}};
    for (const Case &c : cases) {
        Dib dib(40, 40);
        dib.fill(WHITE);
        drawGraphPointMarker(dib.dc(), 20, 20, 4, BLACK, c.size);
        EXPECT_EQ(inkOf(dib).count, c.ink) << c.size;
    }
}

TEST(GraphDrawing, RegionsAndRoundRects)
{
    const GpPointF triangle[] = {{10, 10}, {70, 10}, {40, 60}};
    // Filled with an outline: the fill inside, the outline at the edge.
    Dib dib(80, 70);
    dib.fill(WHITE);
    drawGraphRegion(dib.dc(), RECT{0, 0, 80, 70}, triangle, 3, RED, BLUE, 1, 0, 1, 1, L"", nullptr);
    EXPECT_TRUE(closeTo(dib.pixel(40, 25), RED, 40));
    Ink ink = inkOf(dib);
    EXPECT_NEAR(ink.left, 10, 1);
    EXPECT_NEAR(ink.bottom, 60, 1);

    // A clip rectangle that misses the box draws nothing, the caption neither.
    dib.fill(WHITE);
    drawGraphRegion(dib.dc(), RECT{100, 100, 200, 200}, triangle, 3, RED, BLUE, 1, 0, 1, 1, L"Caption", nullptr);
    EXPECT_FALSE(inkOf(dib).any());

    // Neither filled nor outlined: only the caption, unclipped.
    dib.fill(WHITE);
    drawGraphRegion(dib.dc(), RECT{0, 0, 80, 70}, triangle, 3, RED, BLACK, 0, 0, 0, 1, L"Wide caption text", nullptr);
    Ink caption = inkOf(dib);
    ASSERT_TRUE(caption.any());
    EXPECT_NEAR((caption.top + caption.bottom) / 2.0, 35, 4) << "centred on the box";

    Dib round(60, 60);
    round.fill(WHITE);
    drawGraphRoundRect(round.dc(), 5, 5, 50, 50, 20, 1, RED, BLACK);
    EXPECT_TRUE(closeTo(round.pixel(30, 30), RED, 40));
    EXPECT_TRUE(closeTo(round.pixel(6, 6), WHITE, 40)) << "the corner is cut by the arc";
}

TEST(GraphDrawing, TextsMeasurePlaceAndRestoreTheFont)
{
    Dib dib(200, 120);
    dib.fill(WHITE);
    HGDIOBJ before = GetCurrentObject(dib.dc(), OBJ_FONT);
    int64_t width = -1, height = -1;
    EXPECT_EQ(measureGraphText(dib.dc(), L"Tick 100", &width, &height, graphTitleFont), 1);
    EXPECT_GT(width, 20);
    EXPECT_GT(height, 10);
    EXPECT_EQ(GetCurrentObject(dib.dc(), OBJ_FONT), before) << "the caller's font is selected again";

    // Top-left at the point.
    drawGraphText(dib.dc(), 30, 20, L"Tick 100", BLACK, graphTitleFont, nullptr);
    EXPECT_EQ(GetCurrentObject(dib.dc(), OBJ_FONT), before);
    Ink ink = inkOf(dib);
    ASSERT_TRUE(ink.any());
    EXPECT_GE(ink.left, 30);
    EXPECT_GE(ink.top, 20);
    EXPECT_LE(ink.right, 30 + width);
    EXPECT_LE(ink.bottom, 20 + height);

    // Turned text: centred on the point; at 270 degrees taller than wide.
    for (int64_t angle : {int64_t(0), int64_t(270)}) {
        dib.fill(WHITE);
        drawGraphRotatedText(dib.dc(), 100, 60, L"Axis title", BLACK, graphAxisTitleFont, angle);
        Ink turned = inkOf(dib);
        ASSERT_TRUE(turned.any()) << angle;
        EXPECT_NEAR((turned.left + turned.right) / 2.0, 100, 4) << angle;
        EXPECT_NEAR((turned.top + turned.bottom) / 2.0, 60, 4) << angle;
        EXPECT_EQ(turned.height() > turned.width(), angle == 270) << angle;
    }

    // A context GDI+ cannot draw on: nothing is measured, and nothing is left
    // unset.
    width = height = -1;
    EXPECT_EQ(measureGraphText(nullptr, L"Tick 100", &width, &height, graphTitleFont), 1);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);

    // A cell text measured in the font.
    EXPECT_EQ(formatGraphValue(dib.dc(), 0.5, 200, graphHeatMapFont), L".5");
    EXPECT_EQ(formatGraphValue(dib.dc(), 12.7, 200, graphHeatMapFont), L"13");
    EXPECT_EQ(formatGraphValue(dib.dc(), 0.5, 1, graphHeatMapFont), L"");
    EXPECT_EQ(GetCurrentObject(dib.dc(), OBJ_FONT), before);
}

// A value text is one whole line: drawn exactly as GDI+ draws it in a layout
// that cannot make it wrap. Drawn into the box GDI+ measured for it, some
// texts wrapped inside that very box under Wine ("10" at 8 points, "0.05" at
// 10) and lost digits. Turned texts likewise (at 0 degrees, about their centre).
TEST(GraphDrawing, ValueTextsAreDrawnWholeOnOneLine)
{
    const GdiPlusVectorEntries &gp = gdiPlusVectorEntries;
    GraphFont *eight = createGraphFont(L"Arial", 8, 0), *ten = createGraphFont(L"Arial", 10, 0);
    ASSERT_NE(eight, nullptr);
    ASSERT_NE(ten, nullptr);
    std::vector<std::wstring> texts = {L"0.05", L"-5", L"123456789", L"-12345678", L"0.000001", L"1000"};
    for (int n = 10; n <= 95; n += 5)
        texts.push_back(std::to_wstring(n));
    const int width = 160, height = 60;
    // GDI+ itself over the pixels of a DIB, with the modes the Graph draws texts in.
    auto reference = [&](Dib &dib, const GraphFont *font, const std::wstring &text, bool turned) {
        GpBitmap *bitmap = nullptr;
        GpGraphics *graphics = nullptr;
        ASSERT_EQ(gp.GdipCreateBitmapFromScan0(width, height, width * 4, GpPixelFormat32bppRGB,
                                               reinterpret_cast<BYTE *>(dib.bits()), &bitmap),
                  GpOk);
        ASSERT_EQ(gp.GdipGetImageGraphicsContext(bitmap, &graphics), GpOk);
        gp.GdipSetCompositingQuality(graphics, GpCompositingQualityHighQuality);
        gp.GdipSetSmoothingMode(graphics, GpSmoothingModeHighQuality);
        HGDIOBJ old = SelectObject(dib.dc(), getGraphFontHandle(font));
        GpFont *gpFont = nullptr;
        gp.GdipCreateFontFromDC(dib.dc(), &gpFont);
        SelectObject(dib.dc(), old);
        GpBrush *brush = nullptr;
        gp.GdipCreateSolidFill(BLACK, &brush);
        GpRectF origin = {0, 0, 0, 0}, box = {};
        gp.GdipMeasureString(graphics, text.c_str(), -1, gpFont, &origin, nullptr, &box, nullptr, nullptr);
        // Far wider and taller than the text: nothing wraps.
        GpRectF wide = {box.X + 20.25f, box.Y + 10.5f, 2000, 2000};
        if (turned) {
            gp.GdipTranslateWorldTransform(graphics, 80, 30, GpMatrixOrderPrepend);
            wide = {-box.Width / 2, -box.Height / 2, 2000, 2000};
        }
        gp.GdipDrawString(graphics, text.c_str(), -1, gpFont, &wide, nullptr, brush);
        gp.GdipDeleteBrush(brush);
        gp.GdipDeleteFont(gpFont);
        gp.GdipDeleteGraphics(graphics);
        gp.GdipDisposeImage(bitmap);
    };
    for (const GraphFont *font :
         {static_cast<const GraphFont *>(eight), static_cast<const GraphFont *>(ten),
          static_cast<const GraphFont *>(graphAxisLabelFont), static_cast<const GraphFont *>(graphBarValueFont)}) {
        for (const std::wstring &text : texts) {
            for (bool turned : {false, true}) {
                SCOPED_TRACE(std::string(text.begin(), text.end()) + (turned ? " turned" : ""));
                Dib expected(width, height);
                expected.fill(WHITE);
                reference(expected, font, text, turned);
                GdiFlush();
                ASSERT_TRUE(inkOf(expected).any());
                // By GDI+ on the spot, and from the kept pictures the third time.
                for (int shortcuts : {0, 1}) {
                    graphDrawingShortcuts = shortcuts;
                    for (int pass = 0; pass < (shortcuts ? 3 : 1); ++pass) {
                        Dib drawn(width, height);
                        drawn.fill(WHITE);
                        if (turned)
                            drawGraphRotatedText(drawn.dc(), 80, 30, text.c_str(), BLACK, font, 0);
                        else
                            drawGraphText(drawn.dc(), 20.25f, 10.5f, text.c_str(), BLACK, font, nullptr);
                        GdiFlush();
                        EXPECT_EQ(comparePixels(drawn, expected).count, 0)
                            << "shortcuts " << shortcuts << ", pass " << pass;
                    }
                }
                graphDrawingShortcuts = 1;
            }
        }
    }
    freeGraphFont(eight);
    freeGraphFont(ten);
}

// A text longer than can be shown is cut before it is measured and drawn: it
// measures about as wide as the largest extent it may be drawn over (here the
// screen), not as its 65,536 characters would, and shows the same beginning.
namespace {

// A text of 65,536 characters, far wider than any screen in any font.
std::wstring textOf64K()
{
    std::wstring text;
    for (int i = 0; text.size() < 65536; ++i)
        text += L"Measured value " + std::to_wstring(i) + L" ";
    text.resize(65536);
    return text;
}

// Counts the reads of a system metric that the toolkit's own code (this
// executable's) makes on this thread while an instance lives.
class ToolkitMetricReads {
public:
    ToolkitMetricReads()
    {
        static const bool hooked = detourSystemFunction(L"user32", "GetSystemMetrics", reinterpret_cast<void *>(read),
                                                        reinterpret_cast<void **>(&original));
        installed = hooked;
        thread = GetCurrentThreadId();
        count = 0;
    }
    ~ToolkitMetricReads() { thread = 0; }
    ToolkitMetricReads(const ToolkitMetricReads &) = delete;
    ToolkitMetricReads &operator=(const ToolkitMetricReads &) = delete;
    bool counting() const { return installed; }
    int reads() const { return count; }

private:
    static inline int(WINAPI *original)(int) = nullptr;
    static inline bool installed = false;
    static inline DWORD thread = 0;
    static inline int count = 0;
    static int WINAPI read(int index)
    {
        HMODULE caller = nullptr;
        if (GetCurrentThreadId() == thread &&
            GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCWSTR>(__builtin_return_address(0)), &caller) &&
            caller == GetModuleHandleW(nullptr))
            ++count;
        return original(index);
    }
};

}  // namespace

TEST(GraphDrawing, TextsLongerThanCanBeShownAreCut)
{
    std::wstring long64k = textOf64K();
    Dib dib(8, 8);
    int64_t whole = 0, part = 0, height = 0;
    measureGraphText(dib.dc(), long64k.c_str(), &whole, &height, graphTitleFont);
    measureGraphText(dib.dc(), long64k.substr(0, 2000).c_str(), &part, nullptr, graphTitleFont);
    int extent = std::max<int>({GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN),
                                int(qualityLevelArray[1].pageWidth), int(qualityLevelArray[1].pageHeight)});
    EXPECT_GT(whole, extent) << "it still runs beyond what can show";
    EXPECT_LT(whole, extent + 4 * height) << "no more than a character or so beyond";
    EXPECT_LE(whole, part);
    EXPECT_GT(height, 10);

    // What shows of it is the text's beginning, as drawn whole.
    Dib cut(600, 40), beginning(600, 40);
    cut.fill(WHITE);
    beginning.fill(WHITE);
    drawGraphText(cut.dc(), 5, 5, long64k.c_str(), BLACK, graphTitleFont, nullptr);
    drawGraphText(beginning.dc(), 5, 5, long64k.substr(0, 200).c_str(), BLACK, graphTitleFont, nullptr);
    GdiFlush();
    EXPECT_TRUE(inkOf(cut).any());
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 600; ++x)
            ASSERT_EQ(cut.pixel(x, y) & 0xFFFFFF, beginning.pixel(x, y) & 0xFFFFFF) << x << "," << y;
}

// A paint reads the size of the screen once for all the long texts it
// measures and draws. Under Wine each read walks the monitors: a paint with a
// tick every pixel read it four times for each of a thousand labels of 300
// digits in a font a pixel high, two seconds a paint on a busy machine. A text
// is cut where it is cut when measured on its own.
TEST(GraphDrawing, LongTextsOfOnePaintReadTheScreenSizeOnce)
{
    GraphFont *tiny = createGraphFont(L"Arial", -1, 0);
    ASSERT_NE(tiny, nullptr);
    std::wstring label = L"85";
    while (label.size() < 300)
        label += L"0000000000004654381462498051251885392542558633671688585101";
    label.resize(300);
    std::wstring long64k = textOf64K();
    Dib dib(400, 300);
    dib.fill(WHITE);
    int64_t alone = 0, scoped = 0;
    measureGraphText(dib.dc(), long64k.c_str(), &alone, nullptr, graphTitleFont);
    ToolkitMetricReads metrics;
    ASSERT_TRUE(metrics.counting());
    {
        GraphPaintScope scope(dib.dc());
        for (int row = 0; row < 300; ++row) {
            int64_t width = 0;
            measureGraphText(dib.dc(), label.c_str(), &width, nullptr, tiny);
            drawGraphText(dib.dc(), float(390 - width), float(row), label.c_str(), BLACK, tiny, nullptr);
        }
        measureGraphText(dib.dc(), long64k.c_str(), &scoped, nullptr, graphTitleFont);
    }
    EXPECT_LE(metrics.reads(), 2);
    EXPECT_EQ(scoped, alone);
    GdiFlush();
    EXPECT_TRUE(inkOf(dib).any());
    freeGraphFont(tiny);
}

TEST(GraphDrawing, ScopesShareOneGraphicsAndHonourClips)
{
    // The same picture with and without a scope, a clip narrowing both.
    drawBothWays(
        100, 60,
        [](HDC dc) {
            {
                GraphClipRect clip(dc, 20, 0, 50, 60);
                fillGraphRect(dc, 0, 10, 100, 10, RED);
                drawGraphText(dc, 0, 30, L"clipped text here", BLACK, nullptr, nullptr);
            }
            fillGraphRect(dc, 0, 50, 100, 5, BLUE);  // the clip is gone again
            drawGraphLine(dc, 0, 45, 99, 45, 1, BLACK, 1, 1);
        },
        [](const Dib &dib) {
            EXPECT_TRUE(closeTo(dib.pixel(19, 15), WHITE, 0));
            EXPECT_TRUE(closeTo(dib.pixel(20, 15), RED));
            EXPECT_TRUE(closeTo(dib.pixel(49, 15), RED));
            EXPECT_TRUE(closeTo(dib.pixel(50, 15), WHITE, 0));
            for (int y = 25; y < 45; ++y) {
                ASSERT_TRUE(closeTo(dib.pixel(5, y), WHITE, 0)) << y;
                ASSERT_TRUE(closeTo(dib.pixel(70, y), WHITE, 0)) << y;
            }
            EXPECT_TRUE(closeTo(dib.pixel(5, 52), BLUE));
            EXPECT_TRUE(closeTo(dib.pixel(95, 52), BLUE));
        });
}

// The shortcuts (GDI fills where GDI+ would fill, whole-pixel outlines by GDI,
// kept text boxes and pictures) give exactly GDI+'s pixels, at whole and
// fractional places and sizes, and stay out of the way where they do not
// apply: translucent fills, outlines off whole pixels or of odd width, texts
// over a gradient and texts half outside a clip. The scene is drawn
// three times with the shortcuts (the third draws its texts from pictures)
// and compared with one drawing by GDI+ alone.
TEST(GraphDrawing, ShortcutsDrawWhatGdiPlusDraws)
{
    auto scene = [](HDC dc) {
        GraphPaintScope scope(dc);
        fillGraphRect(dc, 5, 5, 30, 20, RED);
        fillGraphRect(dc, 40.5f, 5, 10, 10, BLUE);
        fillGraphRect(dc, 60, 5, 10, 10, 0x800000FF);
        const float fractions[] = {0.1f, 0.25f, 0.5f, 0.49f, 0.51f, 0.75f, 0.9f};
        for (int i = 0; i < 7; ++i) {
            fillGraphRect(dc, 72 + 3 * float(i) + fractions[i], 2 + fractions[6 - i], 1.5f + fractions[i], 7, BLACK);
            fillGraphRect(dc, 72 + fractions[i], 12 + 2 * float(i) + fractions[i], 20, 1 + fractions[6 - i], BLUE);
        }
        drawGraphRectOutline(dc, 100, 10, 120, 70, 2, 0xFF848484, 1);
        drawGraphRectOutline(dc, 110, 20, 100, 50, 2, BLACK, 0);
        drawGraphRectOutline(dc, 120, 30, 80, 30, 3, BLACK, 1);
        drawGraphRectOutline(dc, 130.5f, 35, 60, 20, 2, BLUE, 1);
        const wchar_t *texts[] = {L"0.25", L"-1.5", L"1000", L"Time (s)"};
        for (int i = 0; i < 4; ++i) {
            drawGraphText(dc, 5.0f + 7 * float(i), 40.0f + 18 * float(i), texts[i], BLACK, nullptr, nullptr);
            drawGraphText(dc, 60.5f + 3 * float(i), 40.5f + 18 * float(i), texts[i], 0xFF204080, graphTitleFont,
                          nullptr);
        }
        fillGraphGradientRect(dc, GraphEdges{230, 0, 320, 120}, RED, BLUE, 0);
        drawGraphText(dc, 240, 50, L"0.25", BLACK, nullptr, nullptr);
        GraphClipRect clip(dc, 0, 0, 300, 126);
        drawGraphText(dc, 20, 118, L"clipped", BLACK, graphTitleFont, nullptr);
    };
    Dib plain(320, 140), quick(320, 140);
    graphDrawingShortcuts = 0;
    plain.fill(WHITE);
    scene(plain.dc());
    graphDrawingShortcuts = 1;
    for (int pass = 0; pass < 3; ++pass) {
        quick.fill(WHITE);
        scene(quick.dc());
    }
    EXPECT_TRUE(inkOf(plain).any());
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(quick.pixel(x, y) & 0xFFFFFF, plain.pixel(x, y) & 0xFFFFFF) << "at " << x << "," << y;
}

namespace {

// The widest pen made through GDI+ while an instance lives. A pen wider than
// the limit is made a pixel wide instead, so that a run handing GDI+ such a
// pen fails quickly rather than waiting seconds on each line.
class WidestPen {
public:
    using Entry = decltype(GdiPlusVectorEntries::GdipCreatePen1);
    explicit WidestPen(float limit)
    {
        original = gdiPlusVectorEntries.GdipCreatePen1;
        widest = 0;
        pens = 0;
        WidestPen::limit = limit;
        gdiPlusVectorEntries.GdipCreatePen1 = made;
    }
    ~WidestPen() { gdiPlusVectorEntries.GdipCreatePen1 = original; }
    WidestPen(const WidestPen &) = delete;
    WidestPen &operator=(const WidestPen &) = delete;
    float width() const { return widest; }
    int made() const { return pens; }

private:
    static inline Entry original = nullptr;
    static inline float widest = 0, limit = 0;
    static inline int pens = 0;
    static GpStatus WINAPI made(ARGB colour, REAL width, GpUnit unit, GpPen **pen)
    {
        widest = std::max(widest, width);
        ++pens;
        return original(colour, width > limit ? 1 : width, unit, pen);
    }
};

// A drawing with a pen far wider than the picture, and whether what shows of
// it is drawn without a pen of that width.
struct WideCase {
    const char *what;
    float width;
    bool narrowed;  // drawn without a pen of the width
    std::function<void(HDC, float)> draw;
};

// Draws a case as GDI+ draws it and with the drawing's shortcuts, and
// compares the two pictures pixel for pixel.
void expectDrawnAsGdiPlusDraws(const WideCase &c)
{
    Dib plain(120, 80), quick(120, 80);
    auto drawOn = [&](Dib &dib, int shortcuts) {
        graphDrawingShortcuts = shortcuts;
        dib.fill(WHITE);
        GraphPaintScope scope(dib.dc());
        c.draw(dib.dc(), c.width);
    };
    drawOn(plain, 0);
    {
        WidestPen pens(1e9f);
        drawOn(quick, 1);
        EXPECT_EQ(pens.width() < c.width, c.narrowed) << "the widest pen: " << pens.width();
    }
    graphDrawingShortcuts = 1;
    const PixelDifference differing = comparePixels(quick, plain);
    EXPECT_EQ(differing.count, 0) << "first at " << differing.first.x << "," << differing.first.y;
}

// Draws into a 400x300 picture: no pen wider than `widest` may reach GDI+,
// and the picture must hold `ink` pixels apart from white by `threshold`.
void expectNoPenWiderThan(const std::function<void(HDC)> &draw, float widest, int ink, int threshold)
{
    Dib dib(400, 300);
    dib.fill(WHITE);
    WidestPen pens(1e6f);
    {
        GraphPaintScope scope(dib.dc());
        draw(dib.dc());
    }
    EXPECT_LE(pens.width(), widest);
    EXPECT_EQ(inkOf(dib, WHITE, threshold).count, ink);
}

}  // namespace

// Lines of pens far wider than the picture are drawn as what shows of them:
// the same pixels as GDI+ draws from the line itself, for solid lines and
// each dash style, across the picture, starting or ending in it, starting far
// outside in a dash or a gap, beside it, with a side or a dash's end within
// it, unsmoothed and smooth, translucent, and clipped. The widths are ones
// GDI+ draws in little time.
TEST(GraphDrawing, WidePensDrawWhatGdiPlusDraws)
{
    using Case = WideCase;
    const DWORD TRANSLUCENT = 0x80FF0000;
    const Case cases[] = {
        {"solid, across", 3000, true, [](HDC dc, float w) { drawGraphHLine(dc, 0, 40, 120, w, BLACK, 0, 1); }},
        {"dashed, across", 3000, true, [](HDC dc, float w) { drawGraphHLine(dc, 0, 40, 120, w, BLACK, 1, 1); }},
        {"dotted, across", 3000, true, [](HDC dc, float w) { drawGraphHLine(dc, 0, 40, 120, w, BLACK, 2, 1); }},
        {"dash-dot, across", 3000, true, [](HDC dc, float w) { drawGraphHLine(dc, 0, 40, 120, w, BLACK, 3, 1); }},
        {"dash-dot-dot, across", 3000, true, [](HDC dc, float w) { drawGraphHLine(dc, 0, 40, 120, w, BLACK, 4, 1); }},
        {"solid, from mid picture", 3000, true,
         [](HDC dc, float w) { drawGraphHLine(dc, 60, 40, 5000, w, BLACK, 0, 1); }},
        {"dashed, from mid picture", 3000, true,
         [](HDC dc, float w) { drawGraphHLine(dc, 60, 40, 5000, w, BLACK, 1, 1); }},
        {"dotted, to mid picture", 4000, true,
         [](HDC dc, float w) { drawGraphHLine(dc, -3000, 40, 3060, w, BLACK, 2, 1); }},
        {"dotted, from far outside, a dash over the picture", 3000, true,
         [](HDC dc, float w) { drawGraphHLine(dc, -20000, 40, 30000, w, BLACK, 2, 1); }},
        {"dotted, from far outside, a gap over the picture", 3000, true,
         [](HDC dc, float w) { drawGraphHLine(dc, -17000, 40, 30000, w, BLACK, 2, 1); }},
        {"dotted, a dash's end within the picture", 3000, false,
         [](HDC dc, float w) { drawGraphHLine(dc, -2950, 40, 5000, w, BLACK, 2, 1); }},
        {"solid, its side within the picture", 3000, false,
         [](HDC dc, float w) { drawGraphHLine(dc, 0, -1460, 120, w, BLACK, 0, 1); }},
        {"solid, beside the picture", 3000, true,
         [](HDC dc, float w) { drawGraphHLine(dc, 0, 5040, 120, w, BLACK, 0, 1); }},
        {"dash-dot, down", 5000, true, [](HDC dc, float w) { drawGraphVLine(dc, 60, 0, 80, w, BLACK, 3, 1); }},
        {"dash-dot-dot, down from mid picture", 3000, true,
         [](HDC dc, float w) { drawGraphVLine(dc, 60, 40, 5000, w, BLACK, 4, 1); }},
        {"dotted, up to mid picture, unsmoothed", 3000, true,
         [](HDC dc, float w) { drawGraphLine(dc, 60, 1000, 60, 40, w, BLACK, 2, 0); }},
        {"dashed, from mid picture, smooth", 3000, true,
         [](HDC dc, float w) { drawGraphLine(dc, 30, 40, 5000, 40, w, BLACK, 1, 1); }},
        {"solid, across, smooth", 3000, true,
         [](HDC dc, float w) { drawGraphLine(dc, 0, 40, 120, 40, w, BLACK, 0, 1); }},
        {"translucent, across", 3000, true,
         [=](HDC dc, float w) { drawGraphHLine(dc, 0, 40, 120, w, TRANSLUCENT, 0, 1); }},
        {"dashed, from mid picture, clipped", 3000, true,
         [](HDC dc, float w) {
             GraphClipRect clip(dc, 30, 10, 90, 70);
             drawGraphHLine(dc, 60, 40, 5000, w, BLACK, 1, 1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expectDrawnAsGdiPlusDraws(c);
    }
}

// Lines of pens 2^31 - 1 pixels wide and more, as a Graph's zero axes,
// marker lines and legend get from a caller's numbers: GDI+ widened each into
// a shape of that size and took seconds over it. What shows of them is drawn with pens not much
// wider than the picture.
TEST(GraphDrawing, LinesOfPensBillionsOfPixelsWideHandGdiPlusNoSuchPen)
{
    const float huge = 2147483647.0f;
    struct Case {
        const char *what;
        std::function<void(HDC)> draw;
        int ink;
    };
    const int all = 400 * 300;
    const Case cases[] = {
        {"a dotted zero axis across", [=](HDC dc) { drawGraphHLine(dc, 0, 150, 400, huge, BLACK, 2, 1); }, all},
        {"a dotted zero axis down", [=](HDC dc) { drawGraphVLine(dc, 200, 0, 300, huge, BLACK, 2, 1); }, all},
        {"a dashed marker line cut by its label",
         [=](HDC dc) {
             drawGraphLine(dc, 200, 0, 200, 120, huge, BLACK, 1, 0);
             drawGraphLine(dc, 200, 180, 200, 300, huge, BLACK, 1, 0);
         },
         all},
        {"a legend's smooth sample line 2^40 wide",
         [=](HDC dc) { drawGraphLine(dc, 10, 150, 40, 150, 1099511627776.0f, BLACK, 3, 1); }, all},
        // (Places are kept within 2^30 pixels: a pen of 2^31 reaches the picture from any.)
        {"a solid line 2^28 wide beside the picture",
         [=](HDC dc) { drawGraphHLine(dc, 0, huge / 4, 400, huge / 8, BLACK, 0, 1); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expectNoPenWiderThan(c.draw, 1e5f, c.ink, 60);
    }
}

// Outlines of pens far wider than the picture are drawn as what shows of
// them: the same pixels as GDI+ draws from the outline itself, for a frame's
// outline round a plot in the picture (opaque, translucent, off whole pixels,
// clipped), the picture in the hole, in the band or beside the outline, an
// outer edge within it, a pen wider than its rectangle, and a region's
// outline beyond the picture. The widths are ones GDI+ draws in little time.
TEST(GraphDrawing, WideOutlinesDrawWhatGdiPlusDraws)
{
    using Case = WideCase;
    const DWORD TRANSLUCENT = 0x80FF0000, FRAME = 0xDBD40221;
    const GpPointF farTriangle[] = {{60, -30000}, {100, -30000}, {80, -29000}};
    const GpPointF acrossTriangle[] = {{-200, 40}, {300, 40}, {60, 3000}};
    const Case cases[] = {
        {"a frame's outline round the plot", 4000, true,
         [=](HDC dc, float w) { drawGraphRectOutline(dc, 20, 15, 80, 50, w, FRAME, 1); }},
        {"an opaque frame's outline", 4000, true,
         [](HDC dc, float w) { drawGraphRectOutline(dc, 20, 15, 80, 50, w, BLACK, 1); }},
        {"a translucent outline round a rectangle off whole pixels", 3000, true,
         [=](HDC dc, float w) { drawGraphRectOutline(dc, 20.5f, 15.25f, 80.5f, 50.75f, w, TRANSLUCENT, 1); }},
        {"a frame's outline, an inner edge outside the picture", 5000, true,
         [=](HDC dc, float w) { drawGraphRectOutline(dc, 20, -40, 80, 300, w, FRAME, 1); }},
        {"a frame's outline, clipped", 4000, true,
         [=](HDC dc, float w) {
             GraphClipRect clip(dc, 10, 10, 90, 70);
             drawGraphRectOutline(dc, 20, 15, 80, 50, w, FRAME, 1);
         }},
        {"the picture in the hole", 3000, true,
         [=](HDC dc, float w) { drawGraphRectOutline(dc, -3000, -3000, 6120, 6080, w, FRAME, 0); }},
        {"the picture in the band", 4000, true,
         [=](HDC dc, float w) { drawGraphRectOutline(dc, -1000, -2000, 8000, 8000, w, FRAME, 0); }},
        {"the picture in the band, opaque", 4000, true,
         [](HDC dc, float w) { drawGraphRectOutline(dc, -1000, -2000, 8000, 8000, w, BLUE, 0); }},
        {"a pen as wide as its rectangle: no hole", 4096, true,
         [=](HDC dc, float w) { drawGraphRectOutline(dc, -1000, -1000, 4096, 4096, w, FRAME, 0); }},
        {"the picture beside the outline", 3000, true,
         [=](HDC dc, float w) { drawGraphRectOutline(dc, 5000, 0, 100, 100, w, FRAME, 0); }},
        {"an outer edge within the picture", 3000, false,
         [=](HDC dc, float w) { drawGraphRectOutline(dc, 1560, -2000, 6000, 6000, w, FRAME, 0); }},
        {"a frame round a plot of a negative height", 4000, true,
         [=](HDC dc, float w) { drawGraphRectOutline(dc, 20, 50, 80, -20, w, FRAME, 1); }},
        {"a frame round a plot turned over both ways", 4000, true,
         [=](HDC dc, float w) { drawGraphRectOutline(dc, 100, 50, -80, -20, w, FRAME, 1); }},
        {"a pen wider than its rectangle", 3000, false,
         [=](HDC dc, float w) { drawGraphRectOutline(dc, 20, 15, 80, 50, w, FRAME, 0); }},
        // A frame reaching farther than GDI+ draws (under Wine, nothing) is its own.
        {"a frame 2^26 wide", 67108864, false,
         [=](HDC dc, float w) { drawGraphRectOutline(dc, 20, 15, 80, 50, w, FRAME, 1); }},
        {"a region's outline beyond the picture", 3000, true,
         [=](HDC dc, float w) {
             drawGraphRegion(dc, RECT{-100000, -100000, 100000, 100000}, farTriangle, 3, 0, FRAME, w, 1, 0, 1,
                             L"Caption", nullptr);
         }},
        {"a region's outline across the picture", 3000, false,
         [=](HDC dc, float w) {
             drawGraphRegion(dc, RECT{0, 0, 120, 80}, acrossTriangle, 3, 0, FRAME, w, 0, 0, 0, L"", nullptr);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expectDrawnAsGdiPlusDraws(c);
    }
}

// A frame's outline 65,536 pixels wide and wider, as a Graph's frame width
// from a caller's numbers gives it, round a plot in the picture and beyond
// it, translucent (no GDI shortcut of its own): GDI+ turned each into scan
// lines, up to a second a paint for a pen of 2^23. What shows is drawn with pens not much
// wider than the picture; a region's outline far beyond the picture with none.
TEST(GraphDrawing, OutlinesOfPensTensOfThousandsOfPixelsWideHandGdiPlusNoSuchPen)
{
    const DWORD FRAME = 0xDBD40221;
    struct Case {
        const char *what;
        std::function<void(HDC)> draw;
        int ink;
    };
    const int all = 400 * 300, plot = 300 * 200;
    const GpPointF farLine[] = {{200, -2000000}, {300, -2100000}};
    const Case cases[] = {
        {"a frame 65,536 wide round the plot",
         [=](HDC dc) { drawGraphRectOutline(dc, 50, 50, 300, 200, 65536, FRAME, 1); }, all - plot},
        {"a frame 2^23 wide round the plot",
         [=](HDC dc) { drawGraphRectOutline(dc, 50, 50, 300, 200, 8388608, FRAME, 1); }, all - plot},
        {"a frame 65,536 wide round a plot larger than the picture",
         [=](HDC dc) { drawGraphRectOutline(dc, -5000, -1000000, 5300, 2000000, 65536, FRAME, 1); }, 100 * 300},
        {"a region's outline 65,536 wide far above",
         [=](HDC dc) {
             drawGraphRegion(dc, RECT{-3000000, -3000000, 400, 300}, farLine, 2, 0, FRAME, 65536, 0, 0, 0, L"",
                             nullptr);
         },
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expectNoPenWiderThan(c.draw, 1e4f, c.ink, 10);
    }
}

namespace {

// What GDI+ is handed while an instance lives: the widest pen it is asked to
// stroke with (drawn as given), and how far beyond the picture the outlines
// it is asked to fill reach (strokes of wide pens widened and kept near the
// picture first).
class HandedOver {
public:
    HandedOver()
    {
        auto &e = gdiPlusVectorEntries;
        saved = {e.GdipCreatePen1, e.GdipDrawPath,      e.GdipDrawLines,
                 e.GdipDrawLineI,  e.GdipDrawRectangle, e.GdipCreatePath2};
        widths.clear();
        widestStroke = 0;
        farthest = {0, 0, 0, 0};
        filled = 0;
        e.GdipCreatePen1 = pen;
        e.GdipDrawPath = path;
        e.GdipDrawLines = lines;
        e.GdipDrawLineI = line;
        e.GdipDrawRectangle = rectangle;
        e.GdipCreatePath2 = made;
    }
    ~HandedOver()
    {
        auto &e = gdiPlusVectorEntries;
        e.GdipCreatePen1 = saved.pen;
        e.GdipDrawPath = saved.path;
        e.GdipDrawLines = saved.lines;
        e.GdipDrawLineI = saved.line;
        e.GdipDrawRectangle = saved.rectangle;
        e.GdipCreatePath2 = saved.made;
    }
    HandedOver(const HandedOver &) = delete;
    HandedOver &operator=(const HandedOver &) = delete;
    float widestStrokePen() const { return widestStroke; }
    int outlinesFilled() const { return filled; }
    // The box of every point of the outlines filled.
    RECT reach() const { return farthest; }

private:
    struct Entries {
        decltype(GdiPlusVectorEntries::GdipCreatePen1) pen;
        decltype(GdiPlusVectorEntries::GdipDrawPath) path;
        decltype(GdiPlusVectorEntries::GdipDrawLines) lines;
        decltype(GdiPlusVectorEntries::GdipDrawLineI) line;
        decltype(GdiPlusVectorEntries::GdipDrawRectangle) rectangle;
        decltype(GdiPlusVectorEntries::GdipCreatePath2) made;
    };
    static inline Entries saved = {};
    static inline std::vector<std::pair<GpPen *, float>> widths;
    static inline float widestStroke = 0;
    static inline RECT farthest = {};
    static inline int filled = 0;

    static void stroked(GpPen *p)
    {
        for (const auto &known : widths)
            if (known.first == p)
                widestStroke = std::max(widestStroke, known.second);
    }
    static GpStatus WINAPI pen(ARGB colour, REAL width, GpUnit unit, GpPen **made)
    {
        GpStatus status = saved.pen(colour, width, unit, made);
        if (status == GpOk)
            widths.push_back({*made, width});
        return status;
    }
    static GpStatus WINAPI path(GpGraphics *g, GpPen *p, GpPath *figure)
    {
        stroked(p);
        return saved.path(g, p, figure);
    }
    static GpStatus WINAPI lines(GpGraphics *g, GpPen *p, const GpPointF *points, INT count)
    {
        stroked(p);
        return saved.lines(g, p, points, count);
    }
    static GpStatus WINAPI line(GpGraphics *g, GpPen *p, INT x1, INT y1, INT x2, INT y2)
    {
        stroked(p);
        return saved.line(g, p, x1, y1, x2, y2);
    }
    static GpStatus WINAPI rectangle(GpGraphics *g, GpPen *p, REAL x, REAL y, REAL w, REAL h)
    {
        stroked(p);
        return saved.rectangle(g, p, x, y, w, h);
    }
    static GpStatus WINAPI made(const GpPointF *points, const BYTE *types, INT count, GpFillMode fill, GpPath **out)
    {
        ++filled;
        for (INT i = 0; i < count; ++i) {
            farthest.left = std::min(farthest.left, LONG(std::floor(points[i].X)));
            farthest.top = std::min(farthest.top, LONG(std::floor(points[i].Y)));
            farthest.right = std::max(farthest.right, LONG(std::ceil(points[i].X)));
            farthest.bottom = std::max(farthest.bottom, LONG(std::ceil(points[i].Y)));
        }
        return saved.made(points, types, count, fill, out);
    }
};

// The largest bitmap GDI+ is asked to draw over while an instance lives
// (the paint scopes' surfaces), in pixels.
class LargestSurface {
public:
    using Entry = decltype(GdiPlusVectorEntries::GdipCreateBitmapFromScan0);
    LargestSurface()
    {
        original = gdiPlusVectorEntries.GdipCreateBitmapFromScan0;
        area = 0;
        gdiPlusVectorEntries.GdipCreateBitmapFromScan0 = made;
    }
    ~LargestSurface() { gdiPlusVectorEntries.GdipCreateBitmapFromScan0 = original; }
    LargestSurface(const LargestSurface &) = delete;
    LargestSurface &operator=(const LargestSurface &) = delete;
    int64_t largest() const { return area; }

private:
    static inline Entry original = nullptr;
    static inline int64_t area = 0;
    static GpStatus WINAPI made(INT width, INT height, INT stride, GpPixelFormat format, BYTE *scan0, GpBitmap **out)
    {
        area = std::max(area, int64_t(width) * height);
        return original(width, height, stride, format, scan0, out);
    }
};

// A 23-pointed star reaching `reach` pixels from (60, 40).
std::vector<GpPointF> starAround(float reach)
{
    std::vector<GpPointF> points;
    for (int i = 0; i < 23; ++i) {
        double angle = i * 2 * 3.14159265358979 / 23 * 5;
        double r = i % 2 ? reach : reach / 3;
        points.push_back({float(std::floor(60 + r * std::cos(angle))), float(std::floor(40 + r * std::sin(angle)))});
    }
    return points;
}

}  // namespace

// Wide strokes whose edges cross the picture, which no narrower pen or fill
// stands in for: a region outlined by a dashed pen 10,000 pixels wide round
// and across the picture, open and closed, a series dotted 3,000 wide, a
// marker line whose side crosses the picture, a frame's outline with an
// outer edge in it, translucent and smooth lines a hundred pixels wide. GDI+
// turned each into an outline of its whole size before filling it (a region
// outline 10,000 wide round a plot took seconds on a large buffer). Each is
// drawn as GDI+ draws it, pixel for pixel, from an outline kept within a few
// thousand pixels of the picture, and no pen that wide strokes anything.
TEST(GraphDrawing, WideStrokesInViewAreFilledAsGdiPlusFillsThemNearThePicture)
{
    const DWORD TRANSLUCENT = 0x80FF0000, FRAME = 0xDBD40221;
    const std::vector<GpPointF> star = starAround(3000), smallStar = starAround(400);
    const GpPointF zigzag[] = {{-500, 100}, {20, -300}, {70, 200}, {150, -40}, {900, 60}};
    const GraphPolylinePiece series = {zigzag, 5};
    struct Case {
        const char *what;
        float width;
        std::function<void(HDC, float)> draw;
    };
    const Case cases[] = {
        {"a closed region outline, dashed, 10,000 wide", 10000,
         [&](HDC dc, float w) {
             drawGraphRegion(dc, RECT{-100000, -100000, 100000, 100000}, star.data(), 23, 0, FRAME, w, 1, 0, 1, L"",
                             nullptr);
         }},
        {"an open region outline, dotted, 10,000 wide, over its translucent fill", 10000,
         [&](HDC dc, float w) {
             drawGraphRegion(dc, RECT{-100000, -100000, 100000, 100000}, star.data(), 23, TRANSLUCENT, FRAME, w, 2, 1,
                             0, L"", nullptr);
         }},
        {"a closed region outline, dash-dot, 300 wide", 300,
         [&](HDC dc, float w) {
             drawGraphRegion(dc, RECT{-1000, -1000, 1000, 1000}, smallStar.data(), 23, 0, BLACK, w, 3, 0, 1, L"",
                             nullptr);
         }},
        {"a series line, dotted, 3,000 wide", 3000,
         [&](HDC dc, float w) { drawGraphPolylines(dc, &series, 1, w, 0xFF0080C0, 2); }},
        {"a marker line, dashed, 5,000 wide, its side across the picture", 5000,
         [](HDC dc, float w) { drawGraphLine(dc, -200, 2530, 300, 2530, w, BLACK, 1, 0); }},
        {"a frame's outline with an outer edge in the picture", 3000,
         [=](HDC dc, float w) { drawGraphRectOutline(dc, 1560, -2000, 6000, 6000, w, FRAME, 0); }},
        {"a translucent line, dash-dot-dot, 100 wide, smooth", 100,
         [=](HDC dc, float w) { drawGraphLine(dc, -50, -30, 170, 110, w, TRANSLUCENT, 4, 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Dib plain(120, 80), quick(120, 80);
        auto drawOn = [&](Dib &dib) {
            dib.fill(WHITE);
            GraphPaintScope scope(dib.dc());
            c.draw(dib.dc(), c.width);
        };
        graphDrawingShortcuts = 0;
        drawOn(plain);
        graphDrawingShortcuts = 1;
        {
            HandedOver handed;
            drawOn(quick);
            EXPECT_LT(handed.widestStrokePen(), c.width) << "stroked by GDI+ with the pen itself";
            EXPECT_GT(handed.outlinesFilled(), 0);
            // Within the room kept round the picture for round caps.
            RECT reach = handed.reach();
            EXPECT_GE(reach.left, -4100);
            EXPECT_GE(reach.top, -4100);
            EXPECT_LE(reach.right, 4220);
            EXPECT_LE(reach.bottom, 4180);
        }
        const PixelDifference differing = comparePixels(quick, plain);
        EXPECT_EQ(differing.count, 0) << "first at " << differing.first.x << "," << differing.first.y;
        EXPECT_GT(inkOf(plain, WHITE, 10).count, 0) << "the case draws something";
    }
}

// A region's outline between points a trillion pixels away (kept within the
// guard box, billions of pixels out) with a pen millions of pixels wide, as a
// caller's numbers give it: GDI+ spent seconds on the outline of that reach
// (nine for a diagonal 4,000,000 wide). Its outline is widened and kept near
// the picture, which the pen covers, and no pen that wide strokes anything.
TEST(GraphDrawing, AnOutlineBetweenPointsBillionsOfPixelsAwayIsKeptNearThePicture)
{
    struct Case {
        const char *what;
        std::vector<GpPointF> points;
        float width;
    };
    const Case cases[] = {
        {"across, 2^31 wide", {{-1e12f, 40}, {1e12f, 40}}, 2147483648.0f},
        {"diagonal, 4,000,000 wide", {{-1e12f, -1e12f}, {1e12f, 1e12f}}, 4e6f},
        {"diagonal, 1,000,000 wide", {{-1e12f, -1e12f}, {1e12f, 1e12f}}, 1e6f},
        // A 64-bit width: the guard box's margin grows with the pen, and
        // GDI+'s widening of points 7e19 pixels out lost the pen's breadth
        // (or came back with NaN and was filled whole, a fifth of a second).
        {"across, 2^63 wide", {{-1e12f, 40}, {1e12f, 40}}, 9.223372e18f},
        {"a bend far beside the picture, 2^63 wide", {{1878, 221}, {-1e30f, -1190}, {-1e30f, -1.3e6f}}, 9.223372e18f},
    };
    for (const Case &c : cases) {
        // As a region's outline and as a series line.
        for (bool region : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (region ? ", a region" : ", a series"));
            Dib dib(120, 80);
            dib.fill(WHITE);
            {
                HandedOver handed;
                GraphPaintScope scope(dib.dc());
                int count = int(c.points.size());
                const GraphPolylinePiece series = {c.points.data(), count};
                if (region)
                    drawGraphRegion(dib.dc(), RECT{-1000000, -1000000, 1000000, 1000000}, c.points.data(), count, 0,
                                    BLACK, c.width, 0, 0, 0, L"", nullptr);
                else
                    drawGraphPolylines(dib.dc(), &series, 1, c.width, BLACK, 0);
                EXPECT_LT(handed.widestStrokePen(), c.width);
                EXPECT_EQ(handed.outlinesFilled(), 1);
            }
            EXPECT_EQ(inkOf(dib).count, 120 * 80);
        }
    }
}

// A paint of a small part of a large buffer (a container keeps the largest
// size it ever had) hands GDI+ that part alone: under Wine a fill or a wide
// stroke cost in proportion to the whole buffer, clip or not, and a 10,000
// pixel outline on a buffer left at 3000 x 2400 took seconds. What is drawn
// there is what a picture of the part's own size shows.
TEST(GraphDrawing, APaintHandsGdiPlusOnlyThePixelsItsClipReaches)
{
    const DWORD TRANSLUCENT = 0x80FF0000, FRAME = 0xDBD40221;
    const std::vector<GpPointF> star = starAround(3000);
    auto scene = [&](HDC dc) {
        GraphPaintScope scope(dc);
        fillGraphRect(dc, -10, -10, 420, 320, TRANSLUCENT);
        drawGraphRegion(dc, RECT{-100000, -100000, 100000, 100000}, star.data(), 23, 0, FRAME, 10000, 1, 0, 1, L"",
                        nullptr);
        drawGraphLine(dc, 0, 0, 400, 300, 7, BLACK, 3, 1);
        drawGraphText(dc, 30, 250, L"part", BLACK, nullptr, nullptr);
    };
    Dib part(400, 300), large(3000, 2400);
    part.fill(WHITE);
    large.fill(WHITE);
    scene(part.dc());
    // The part at (1000, 700) of the large buffer: the origin and the clip a
    // container's paint gives it.
    SetViewportOrgEx(large.dc(), 1000, 700, nullptr);
    IntersectClipRect(large.dc(), 0, 0, 400, 300);
    {
        LargestSurface surfaces;
        scene(large.dc());
        EXPECT_LE(surfaces.largest(), 400 * 300);
    }
    SetViewportOrgEx(large.dc(), 0, 0, nullptr);
    const PixelDifference differing = comparePixels(PixelArea(large).part({1000, 700, 1400, 1000}), part);
    EXPECT_EQ(differing.count, 0) << "first at " << differing.first.x << "," << differing.first.y;
    EXPECT_EQ(large.pixel(999, 700) & 0xFFFFFF, 0xFFFFFFu) << "nothing beyond the clip";
    EXPECT_EQ(large.pixel(1400, 999) & 0xFFFFFF, 0xFFFFFFu);
}

namespace {

// The texts GDI+ is asked to draw while an instance lives: how many, and the
// longest.
class DrawnStrings {
public:
    using Entry = decltype(GdiPlusVectorEntries::GdipDrawString);
    DrawnStrings()
    {
        original = gdiPlusVectorEntries.GdipDrawString;
        count = 0;
        longest = 0;
        gdiPlusVectorEntries.GdipDrawString = drawn;
    }
    ~DrawnStrings() { gdiPlusVectorEntries.GdipDrawString = original; }
    DrawnStrings(const DrawnStrings &) = delete;
    DrawnStrings &operator=(const DrawnStrings &) = delete;
    int texts() const { return count; }
    int longestText() const { return longest; }

private:
    static inline Entry original = nullptr;
    static inline int count = 0, longest = 0;
    static GpStatus WINAPI drawn(GpGraphics *g, const WCHAR *text, INT length, const GpFont *font,
                                 const GpRectF *layout, const GpStringFormat *format, const GpBrush *brush)
    {
        ++count;
        longest = std::max(longest, int(length));
        return original(g, text, length, font, layout, format, brush);
    }
};

}  // namespace

// GDI+ makes every glyph of a text whole wherever it lies: a text that can
// touch nothing of the picture is not handed to it (texts up to 2,048 pixels
// beyond it were), and a long one reaching far beyond it in a large font (a
// tick label of 96 characters, thousands of pixels of it beyond the frame,
// most of a second each) is handed the characters that can show, drawn where
// they lie in the whole text: the same pixels.
TEST(GraphDrawing, TextsReachingFarBeyondThePictureAreLeftOutOrCut)
{
    GraphFont *font = createGraphFont(L"Arial", 72, 0);
    ASSERT_NE(font, nullptr);
    std::wstring label = L"-25500000000000016448572.";
    while (label.size() < 96)
        label += L'5';
    int64_t width = 0, height = 0;
    {
        Dib dib(8, 8);
        measureGraphText(dib.dc(), label.c_str(), &width, &height, font);
    }
    ASSERT_GT(width, 2000);
    struct Case {
        const char *what;
        float x, y;
        bool drawn;
    };
    const Case cases[] = {
        {"beside the picture, 300 pixels off", 420, 10, false},
        {"below the picture", 0, 300, false},
        {"ending left of the picture", float(-width - 200), 10, false},
        {"its end in the picture", float(120 - 40 - width), 10, true},
        {"its start in the picture", 60, 10, true},
        {"across the picture", -1500, -20, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Dib plain(120, 80), quick(120, 80);
        auto drawOn = [&](Dib &dib) {
            dib.fill(WHITE);
            GraphPaintScope scope(dib.dc());
            drawGraphText(dib.dc(), c.x, c.y, label.c_str(), BLACK, font, nullptr);
        };
        graphDrawingShortcuts = 0;
        drawOn(plain);
        graphDrawingShortcuts = 1;
        DrawnStrings strings;
        drawOn(quick);
        EXPECT_EQ(strings.texts(), c.drawn ? 1 : 0);
        if (c.drawn) {
            EXPECT_LT(strings.longestText(), 20) << "the characters that can show";
        }
        const PixelDifference differing = comparePixels(quick, plain);
        EXPECT_EQ(differing.count, 0) << "first at " << differing.first.x << "," << differing.first.y;
        EXPECT_EQ(inkOf(plain).any(), c.drawn);
    }
    freeGraphFont(font);
}
