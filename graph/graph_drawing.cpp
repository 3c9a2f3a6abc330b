// graph_drawing.cpp - see graph_drawing.h.
//
// Sections: rectangles, bars and lines / outlines, boxes, gradients, regions /
// markers. The paint slots are in graph_paint_slots.cpp, the texts in graph_text.cpp.
#include "graph/graph_drawing.h"
#include "graph/graph_canvas.h"
#include "graph/graph_fonts.h"
#include "graph/graph_record.h"
#include "graph/graph_support.h"
#include "graph/portable/graph_guard.h"
#include "graph/portable/graph_numbers.h"
#include "graph/portable/outline_strokes.h"
#include "graph/portable/straight_strokes.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

using namespace graphdraw;

namespace {

float qualityScale()
{
    return float(currentGraphQuality().scale);
}

INT pixel(double value)
{
    return INT(nearestGraphInt(value));
}

bool wholePixel(float v)
{
    return std::fabs(v) < 1.0e7f && v == std::floor(v);
}

// The rectangle from (x1, y1) to (x2, y2) with its edges moved into the box
// where they lie beyond it (their order kept): what shows of it is the same.
void keepInside(const GraphGuardBox &box, float &x1, float &y1, float &x2, float &y2)
{
    x1 = float(box.clampX(x1));
    x2 = float(box.clampX(x2));
    y1 = float(box.clampY(y1));
    y2 = float(box.clampY(y2));
}

// GraphPixelPoint and GDI+'s PointF are laid out alike: arrays pass as they are.
static_assert(sizeof(GraphPixelPoint) == sizeof(GpPointF) && offsetof(GraphPixelPoint, y) == offsetof(GpPointF, Y),
              "GraphPixelPoint is laid out as GpPointF");
const GraphPixelPoint *asPixelPoints(const GpPointF *points)
{
    return reinterpret_cast<const GraphPixelPoint *>(points);
}
const GpPointF *asPointFs(const GraphPixelPoint *points)
{
    return reinterpret_cast<const GpPointF *>(points);
}

// The points of a figure as GDI+ may be given them: as they are when all lie
// in the box, else with their outside parts on its border (graph_guard.h).
// 0 when a point is not finite.
const GpPointF *guardedFigure(const GraphGuardBox &box, const GpPointF *points, int count, bool closed,
                              std::vector<GraphPixelPoint> &storage)
{
    const GraphPixelPoint *p = asPixelPoints(points);
    if (!graphPointsFinite(p, size_t(count)))
        return nullptr;
    if (graphPointsInside(p, size_t(count), box))
        return points;
    guardGraphPolyline(p, size_t(count), closed, box, storage);
    return asPointFs(storage.data());
}

// The dash style a pen is given: one of the five GDI+ draws from the style
// alone (solid, dash, dot, dash-dot, dash-dot-dot). Any other number, from
// the caller's 64-bit field, is drawn solid: GDI+ was handed it unchecked
// (a custom style without its dash array, or a number cut to 32 bits).
GpDashStyle drawnDashStyle(int64_t dashStyle)
{
    return dashStyle >= GpDashStyleSolid && dashStyle <= GpDashStyleDashDotDot ? GpDashStyle(dashStyle)
                                                                               : GpDashStyleSolid;
}

// A horizontal or vertical line between the integer points with a pen far
// wider than what the context shows, drawn as what shows of it
// (straight_strokes.h): nothing, or a solid line of a narrower pen. false
// when the line is to be drawn as given.
bool drewWhatShows(const Canvas &canvas, INT x1, INT y1, INT x2, INT y2, float width, DWORD colour,
                   GpDashStyle dashStyle)
{
    bool horizontal = y1 == y2;
    if (!graphDrawingShortcuts || horizontal == (x1 == x2))
        return false;
    const RECT &shown = canvas.slot().shown;
    // The window takes in every pixel that meets the shown rectangle, at
    // either pixel offset. GDI+ takes the integers as single-precision values.
    double left = double(shown.left) - 1, right = double(shown.right) + 1;
    double top = double(shown.top) - 1, bottom = double(shown.bottom) + 1;
    GraphStraightStroke stroke;
    stroke.from = double(float(horizontal ? x1 : y1));
    stroke.to = double(float(horizontal ? x2 : y2));
    stroke.across = double(float(horizontal ? y1 : x1));
    stroke.width = width;
    stroke.dashStyle = int(dashStyle);
    GraphStrokeWindow window =
        horizontal ? GraphStrokeWindow{left, right, top, bottom} : GraphStrokeWindow{top, bottom, left, right};
    GraphStrokeChoice choice = chooseGraphStroke(stroke, window);
    if (choice.drawing == GraphStrokeDrawing::AsGiven)
        return false;
    if (choice.drawing == GraphStrokeDrawing::StandIn) {
        const GraphStraightStroke &line = choice.standIn;
        Pen pen(colour, float(line.width), true);
        INT from = INT(line.from), to = INT(line.to), across = INT(line.across);
        if (pen.pen) {
            if (horizontal)
                gp.GdipDrawLineI(canvas.graphics(), pen.pen, from, across, to, across);
            else
                gp.GdipDrawLineI(canvas.graphics(), pen.pen, across, from, across, to);
        }
    }
    return true;
}

// Pens at least this wide, in pixels, are widened here (strokedNearWindow):
// their outlines reach far enough beyond what shows for GDI+'s fill of them
// to cost more than the widening. Narrower pens go to GDI+ as they are.
const float widePen = 64;
// How far beyond what shows a widened outline is kept as it is.
const double outlineRoom = 4096;
// The farthest GDI+ is seen to draw a rectangle's outline at, in pixels from
// the origin: under Wine one reaching farther draws nothing, at once, and is
// left to it (outline_strokes.cpp keeps the same bound). Other figures it
// draws (and from points far beyond it, in seconds): their outlines are kept.
const float farthestRectangle = 16777216;

// The outline GDI+ widens the path into with the pen, in the pixels of the
// matrix, as points and types: of the path as it is, or with its repeated
// points left out (outline_strokes.h). False when GDI+ could not make it.
bool widenedOutline(GpPath *path, GpPen *pen, GpMatrix *matrix, bool withoutRepeats,
                    std::vector<GraphPixelPoint> &points, std::vector<uint8_t> &types)
{
    GpPath *outline = nullptr;
    INT count = 0;
    if (!withoutRepeats) {
        if (gp.GdipClonePath(path, &outline) != GpOk)
            outline = nullptr;
    } else if (gp.GdipGetPointCount(path, &count) == GpOk && count > 0) {
        std::vector<GraphPixelPoint> given(static_cast<size_t>(count)), kept;
        std::vector<uint8_t> givenTypes(static_cast<size_t>(count)), keptTypes;
        if (gp.GdipGetPathPoints(path, reinterpret_cast<GpPointF *>(given.data()), count) != GpOk ||
            gp.GdipGetPathTypes(path, givenTypes.data(), count) != GpOk ||
            !dropRepeatedGraphPathPoints(given.data(), givenTypes.data(), given.size(), kept, keptTypes))
            return false;
        if (kept.empty()) {  // nothing but points: nothing to stroke
            points.clear();
            types.clear();
            return true;
        }
        if (gp.GdipCreatePath2(asPointFs(kept.data()), keptTypes.data(), INT(kept.size()), GpFillModeAlternate,
                               &outline) != GpOk)
            outline = nullptr;
    }
    if (!outline)
        return false;
    count = 0;
    bool made = gp.GdipWidenPath(outline, pen, matrix, 0.25f) == GpOk &&
                gp.GdipGetPointCount(outline, &count) == GpOk && count >= 0;
    if (made) {
        points.resize(size_t(count));
        types.resize(size_t(count));
        made =
            count == 0 || (gp.GdipGetPathPoints(outline, reinterpret_cast<GpPointF *>(points.data()), count) == GpOk &&
                           gp.GdipGetPathTypes(outline, types.data(), count) == GpOk);
    }
    gp.GdipDeletePath(outline);
    return made;
}

// Strokes the path with the pen as GDI+ would: the outline GDI+ widens the
// path into (dashes and caps included, in the pixels of the context's
// transform) is kept near what the context shows and filled by the same
// rule (outline_strokes.h), the same pixels at the cost of what shows. False
// when the path is to be drawn as given: a pen narrower than widePen, a
// transform other than a move, an outline GDI+ cannot make, or a rectangle's
// reaching beyond farthestRectangle.
bool strokedNearWindow(Canvas &canvas, GpPath *path, GpPen *pen, float penWidth, DWORD colour, bool rectangle = false)
{
    if (!graphDrawingShortcuts || !(penWidth >= widePen) || !path || !pen || !gp.GdipWidenPath || !gp.GdipCreatePath2 ||
        !gp.GdipGetMatrixElements)
        return false;
    GpGraphics *graphics = canvas.graphics();
    GpMatrix *matrix = nullptr;
    if (gp.GdipCreateMatrix(&matrix) != GpOk || !matrix)
        return false;
    REAL m[6] = {};
    static std::vector<GraphPixelPoint> points, keptPoints;
    static std::vector<uint8_t> types, keptTypes;
    bool widened = gp.GdipGetWorldTransform(graphics, matrix) == GpOk && gp.GdipGetMatrixElements(matrix, m) == GpOk &&
                   m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 &&
                   widenedOutline(path, pen, matrix, false, points, types);
    // A segment of no length gives an outline with NaN in it (outline_strokes.h).
    if (widened && !graphPointsFinite(points.data(), points.size()))
        widened = widenedOutline(path, pen, matrix, true, points, types);
    gp.GdipDeleteMatrix(matrix);
    if (!widened)
        return false;
    for (const GraphPixelPoint &p : points)
        if (rectangle && !(std::fabs(p.x) <= farthestRectangle && std::fabs(p.y) <= farthestRectangle))
            return false;
    // What shows, in the outline's pixels, with room round it for a round
    // cap that reaches it to be kept whole (and so flattened as GDI+ would
    // flatten it) up to a pen of twice that width.
    const RECT &shown = canvas.slot().shown;
    GraphGuardBox box = graphGuardBox(double(shown.left) + m[4], double(shown.top) + m[5], double(shown.right) + m[4],
                                      double(shown.bottom) + m[5], outlineRoom);
    if (!keepGraphOutlineNear(points.data(), types.data(), points.size(), box, keptPoints, keptTypes))
        return false;
    if (keptPoints.empty())
        return true;  // none of it shows
    GpPath *kept = nullptr;
    if (gp.GdipCreatePath2(asPointFs(keptPoints.data()), keptTypes.data(), INT(keptPoints.size()), GpFillModeWinding,
                           &kept) != GpOk ||
        !kept)
        return false;
    Brush brush(colour);
    if (brush.brush) {
        UINT state = canvas.save();
        gp.GdipResetWorldTransform(graphics);
        gp.GdipFillPath(graphics, brush.brush, kept);
        canvas.restore(state);
    }
    gp.GdipDeletePath(kept);
    return true;
}

// A line between integer points through strokedNearWindow; false as there.
bool strokedLineNearWindow(Canvas &canvas, GpPen *pen, float penWidth, DWORD colour, INT x1, INT y1, INT x2, INT y2)
{
    if (!(penWidth >= widePen))
        return false;
    Path path;
    return path.path && gp.GdipAddPathLine(path.path, REAL(x1), REAL(y1), REAL(x2), REAL(y2)) == GpOk &&
           strokedNearWindow(canvas, path.path, pen, penWidth, colour);
}

}  // namespace

// ---- Rectangles, bars and lines -------------------------------------------------------------

namespace {

// The pixels an unsmoothed GDI+ fill covers along one axis depend on the
// fraction of its start and on its length only: [floor(start) + from,
// floor(start) + to). Each pair is learnt once from GDI+ itself, by a fill of
// one row in a scratch picture, and then holds at any whole-pixel offset: a
// grid line or tick mark drawn again at a new place costs one GDI fill. A
// pair is learnt the second time it is asked for: a zoom, whose fractions
// change with every frame, would fill through GDI+ without learning
// anything, but for the rule of edges below, which serves every pair once
// GDI+ is seen to follow it.
struct FillSpan {
    int from = 0, to = 0;
};
std::unordered_map<uint64_t, FillSpan> fillSpans;
std::unordered_set<uint64_t> fillSpansAskedFor;

// Where the scratch fill starts: the whole pixel its fraction is added to.
const int scratchPad = 4;

bool learnFillSpan(float fraction, float length, FillSpan &span)
{
    const int pad = scratchPad;
    if (!(length > 0 && length < 8192))
        return false;
    int width = int(std::ceil(length)) + 2 * pad + 2;
    std::vector<uint32_t> row(size_t(width), 0xFFFFFFFF);
    GpBitmap *bitmap = nullptr;
    GpGraphics *graphics = nullptr;
    if (gp.GdipCreateBitmapFromScan0(width, 1, width * 4, GpPixelFormat32bppRGB, reinterpret_cast<BYTE *>(row.data()),
                                     &bitmap) != GpOk ||
        !bitmap)
        return false;
    bool filled = false;
    if (gp.GdipGetImageGraphicsContext(bitmap, &graphics) == GpOk && graphics) {
        gp.GdipSetCompositingQuality(graphics, fastModes.compositing);
        gp.GdipSetPixelOffsetMode(graphics, fastModes.pixelOffset);
        gp.GdipSetSmoothingMode(graphics, fastModes.smoothing);
        Brush brush(0xFF000000);
        filled =
            brush.brush && gp.GdipFillRectangle(graphics, brush.brush, float(pad) + fraction, 0, length, 1) == GpOk;
        gp.GdipDeleteGraphics(graphics);
    }
    gp.GdipDisposeImage(bitmap);
    if (!filled)
        return false;
    int first = -1, last = -1;
    for (int i = 0; i < width; ++i)
        if ((row[size_t(i)] & 0xFFFFFF) != 0xFFFFFF) {
            if (first < 0)
                first = i;
            last = i;
        }
    span = first < 0 ? FillSpan{0, 0} : FillSpan{first - pad, last + 1 - pad};
    return true;
}

// Where GDI+ puts each edge of such a fill, when it puts every edge alike:
// an edge at v lies at floor(v), or at floor(v) + 1 from a fraction on. The
// fraction is found by halving with fills in the scratch picture, then the
// rule is checked against pairs learnt as above; only a rule that gives
// every one of them is used, and then a fill at a new fraction (every grid
// line of a zoom frame) costs one GDI fill instead of one through GDI+.
struct FillEdgeRule {
    enum class State { Unknown, Used, Refused } state = State::Unknown;
    float threshold = 0.5f;  // the first fraction whose edge lies at floor(v) + 1

    int64_t edge(float v) const
    {
        float whole = std::floor(v);
        return int64_t(whole) + (v - whole >= threshold ? 1 : 0);
    }
};
FillEdgeRule fillEdgeRule;

// The edge of a fill starting at the fraction: 0 or 1 past the scratch's
// whole pixel; -1 when GDI+ cannot tell.
int startEdgeAt(float fraction)
{
    FillSpan span;
    if (!learnFillSpan(fraction, 2, span))
        return -1;
    return span.from;
}

bool learnFillEdgeRule(FillEdgeRule &rule)
{
    float below = 0, above = std::nextafter(1.0f, 0.0f);
    if (startEdgeAt(below) != 0 || startEdgeAt(above) != 1)
        return false;
    while (std::nextafter(below, 1.0f) < above) {
        float middle = below + (above - below) / 2;
        int edge = startEdgeAt(middle);
        if (edge < 0)
            return false;
        (edge == 1 ? above : below) = middle;
    }
    rule.threshold = above;
    // The rule against whole spans GDI+ fills: fractions spread over a pixel
    // and the halves, lengths of lines, ticks, bars and grids.
    const float lengths[] = {1, 2, 0.5f, 1.5f, 3.125f, 6.2475f, 12.495f, 100.25f, 700.3f, 4000.7f};
    const float edges[] = {0,
                           0.25f,
                           0.5f,
                           0.75f,
                           std::nextafter(0.5f, 0.0f),
                           std::nextafter(0.5f, 1.0f),
                           rule.threshold,
                           std::nextafter(rule.threshold, 0.0f)};
    uint32_t seed = 2463534242u;
    for (int i = 0; i < 64; ++i) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        float fraction = i < 8 ? edges[i] : float(seed >> 8) / 16777216.0f;
        float length = lengths[i % 10];
        FillSpan span;
        if (!learnFillSpan(fraction, length, span))
            return false;
        float start = float(scratchPad) + fraction;
        int64_t from = rule.edge(start) - scratchPad, to = rule.edge(start + length) - scratchPad;
        bool bothEmpty = !(from < to) && !(span.from < span.to);  // fill nothing either way
        if (!bothEmpty && (from != span.from || to != span.to))
            return false;
    }
    return true;
}

// Pixels [from, to) a fill from start of the length covers along one axis.
bool fillSpanOf(float start, float length, int64_t &from, int64_t &to)
{
    if (!(std::fabs(start) < 1.0e7f) || !(length > 0 && length < 8192))
        return false;
    if (fillEdgeRule.state == FillEdgeRule::State::Unknown)
        fillEdgeRule.state = learnFillEdgeRule(fillEdgeRule) ? FillEdgeRule::State::Used : FillEdgeRule::State::Refused;
    if (fillEdgeRule.state == FillEdgeRule::State::Used) {
        from = fillEdgeRule.edge(start);
        to = fillEdgeRule.edge(start + length);
        return true;
    }
    float whole = std::floor(start);
    float fraction = start - whole;  // exact
    uint32_t a, b;
    std::memcpy(&a, &fraction, 4);
    std::memcpy(&b, &length, 4);
    uint64_t key = uint64_t(a) << 32 | b;
    auto it = fillSpans.find(key);
    if (it == fillSpans.end()) {
        if (fillSpansAskedFor.insert(key).second) {
            if (fillSpansAskedFor.size() > 16384)
                fillSpansAskedFor.clear();
            return false;
        }
        FillSpan span;
        if (!learnFillSpan(fraction, length, span))
            return false;
        if (fillSpans.size() >= 4096)
            fillSpans.clear();
        it = fillSpans.emplace(key, span).first;
    }
    from = int64_t(whole) + it->second.from;
    to = int64_t(whole) + it->second.to;
    return true;
}

}  // namespace

int fillGraphRect(HDC dc, float x, float y, float width, float height, DWORD colour)
{
    if (!finite({x, y, width, height}))
        return 0;
    Canvas canvas(dc, &fastModes);
    if (!canvas)
        return 0;
    GraphGuardBox box = canvas.guard(0);
    if (!box.contains(x, y) || !box.contains(double(x) + width, double(y) + height)) {
        float x2 = float(double(x) + width), y2 = float(double(y) + height);
        keepInside(box, x, y, x2, y2);
        width = x2 - x;
        height = y2 - y;
    }
    // An opaque unsmoothed fill covers whole pixels with its colour: GDI fills
    // the pixels GDI+ would (learnt per fraction and length, see above) at a
    // small part of the cost of GDI+'s path and region per call. The
    // context's clip is the graphics' clip.
    int64_t left, right, top, bottom;
    if (canvas.overPixels() && (colour >> 24) == 0xFF && fillSpanOf(x, width, left, right) &&
        fillSpanOf(y, height, top, bottom)) {
        if (left < right && top < bottom) {
            RECT r = {LONG(left), LONG(top), LONG(right), LONG(bottom)};
            COLORREF previous = SetDCBrushColor(dc, RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
            FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
            SetDCBrushColor(dc, previous);
        }
        return 0;
    }
    Brush brush(colour);
    if (brush.brush)
        gp.GdipFillRectangle(canvas.graphics(), brush.brush, x, y, width, height);
    return 0;
}

int fillGraphVBar(HDC dc, float x, float y, float height, float width, DWORD colour, int scale)
{
    return fillGraphRect(dc, x, y, scale == 1 ? width * qualityScale() : width, height, colour);
}

int fillGraphHBar(HDC dc, float x, float y, float width, float height, DWORD colour, int scale)
{
    return fillGraphRect(dc, x, y, width, scale == 1 ? height * qualityScale() : height, colour);
}

int drawGraphLine(HDC dc, float x1, float y1, float x2, float y2, float width, DWORD colour, int64_t dashStyle,
                  int antiAlias)
{
    if (!finite({x1, y1, x2, y2}))
        return 0;
    Canvas canvas(dc, antiAlias == 1 ? &smoothModes : &fastModes);
    if (!canvas)
        return 0;
    double ax = x1, ay = y1, bx = x2, by = y2;
    if (!clipGraphSegment(ax, ay, bx, by, canvas.guard(double(width) * qualityScale())))
        return 0;
    GpDashStyle dash = dashStyle != 0 ? drawnDashStyle(dashStyle) : GpDashStyleSolid;
    if (drewWhatShows(canvas, pixel(ax), pixel(ay), pixel(bx), pixel(by), width * qualityScale(), colour, dash))
        return 0;
    Pen pen(colour, width * qualityScale(), true);
    if (!pen.pen)
        return 0;
    if (dashStyle != 0)
        gp.GdipSetPenDashStyle(pen.pen, dash);
    if (!strokedLineNearWindow(canvas, pen.pen, width * qualityScale(), colour, pixel(ax), pixel(ay), pixel(bx),
                               pixel(by)))
        gp.GdipDrawLineI(canvas.graphics(), pen.pen, pixel(ax), pixel(ay), pixel(bx), pixel(by));
    return 0;
}

static int drawStraightLine(HDC dc, float x, float y, float dx, float dy, float width, DWORD colour, int64_t dashStyle,
                            int scale)
{
    if (!finite({x, y, dx, dy, width}))
        return 0;
    Canvas canvas(dc, &fastModes);
    if (!canvas)
        return 0;
    float w = scale == 1 ? width * qualityScale() : width;
    double ax = x, ay = y, bx = double(x) + dx, by = double(y) + dy;
    if (!clipGraphSegment(ax, ay, bx, by, canvas.guard(w)))
        return 0;
    if (drewWhatShows(canvas, pixel(ax), pixel(ay), pixel(bx), pixel(by), w, colour, drawnDashStyle(dashStyle)))
        return 0;
    Pen pen(colour, w, true);
    if (!pen.pen)
        return 0;
    gp.GdipSetPenDashStyle(pen.pen, drawnDashStyle(dashStyle));
    if (!strokedLineNearWindow(canvas, pen.pen, w, colour, pixel(ax), pixel(ay), pixel(bx), pixel(by)))
        gp.GdipDrawLineI(canvas.graphics(), pen.pen, pixel(ax), pixel(ay), pixel(bx), pixel(by));
    return 0;
}

int drawGraphHLine(HDC dc, float x, float y, float length, float width, DWORD colour, int64_t dashStyle, int scale)
{
    return drawStraightLine(dc, x, y, length, 0, width, colour, dashStyle, scale);
}

int drawGraphVLine(HDC dc, float x, float y, float length, float width, DWORD colour, int64_t dashStyle, int scale)
{
    return drawStraightLine(dc, x, y, 0, length, width, colour, dashStyle, scale);
}

// A polyline drawn by GDI+, or through strokedNearWindow with a wide pen.
static void drawLines(Canvas &canvas, GpPen *pen, float penWidth, DWORD colour, const GpPointF *points, int count)
{
    if (penWidth >= widePen) {
        Path path;
        if (path.path && gp.GdipAddPathLine2(path.path, points, count) == GpOk &&
            strokedNearWindow(canvas, path.path, pen, penWidth, colour))
            return;
    }
    gp.GdipDrawLines(canvas.graphics(), pen, points, count);
}

int drawGraphPolyline(HDC dc, const RECT *, const GpPointF *points, int count, float width, DWORD colour,
                      int64_t dashStyle)
{
    if (!points || count < 2)
        return 0;
    Canvas canvas(dc, &smoothModes);
    if (!canvas)
        return 0;
    const float s = boundedGraphFigurePen(width * qualityScale());
    static std::vector<GraphPixelPoint> storage;
    const GpPointF *drawn = guardedFigure(canvas.guard(s), points, count, false, storage);
    if (!drawn)
        return 0;
    if (drawn != points)
        count = int(storage.size());
    Pen pen(colour, s, true);
    if (!pen.pen)
        return 0;
    gp.GdipSetPenDashStyle(pen.pen, drawnDashStyle(dashStyle));
    drawLines(canvas, pen.pen, s, colour, drawn, count);
    return 0;
}

int drawGraphPolylines(HDC dc, const GraphPolylinePiece *pieces, size_t count, float width, DWORD colour,
                       int64_t dashStyle)
{
    if (!pieces || count == 0)
        return 0;
    Canvas canvas(dc, &smoothModes);
    if (!canvas)
        return 0;
    float s = boundedGraphFigurePen(width * qualityScale());
    GraphGuardBox box = canvas.guard(s);
    // One pen for every piece: each is drawn as drawGraphPolyline draws it,
    // with a pen of the same width, caps and dashes.
    Pen pen(colour, s, true);
    if (!pen.pen)
        return 0;
    gp.GdipSetPenDashStyle(pen.pen, drawnDashStyle(dashStyle));
    static std::vector<GraphPixelPoint> storage;
    for (size_t i = 0; i < count; ++i) {
        const GraphPolylinePiece &piece = pieces[i];
        if (!piece.points || piece.count < 2)
            continue;
        const GpPointF *points = guardedFigure(box, piece.points, piece.count, false, storage);
        if (points)
            drawLines(canvas, pen.pen, s, colour, points, points == piece.points ? piece.count : int(storage.size()));
    }
    return 0;
}

// ---- Outlines, boxes, gradients, regions --------------------------------------------------

namespace {

// The rectangle a stroke of scaled width s follows: see graph_drawing.h.
GpRectF strokeRect(float x, float y, float width, float height, float s, bool outside, bool inside)
{
    float hs = std::floor(s / 2);
    if (outside)
        return {x + hs - s, y + hs - s, width + s, height + s};
    if (inside)
        return {x + hs, y + hs, width - s, height - s};
    return {x, y, width, height};
}

// The rectangle with its edges kept within the box (see keepInside).
GpRectF guardedRect(const GraphGuardBox &box, GpRectF r)
{
    if (box.contains(r.X, r.Y) && box.contains(double(r.X) + r.Width, double(r.Y) + r.Height))
        return r;
    float x2 = float(double(r.X) + r.Width), y2 = float(double(r.Y) + r.Height);
    keepInside(box, r.X, r.Y, x2, y2);
    return {r.X, r.Y, x2 - r.X, y2 - r.Y};
}

// The miter limit of a pen GDI+ makes: the Graph's pens keep it.
const float defaultMiterLimit = 10;

// What a pen far wider than the context shows may be judged over: every
// pixel that meets the shown rectangle, at either pixel offset.
GraphOutlineWindow windowOf(const Canvas &canvas)
{
    const RECT &shown = canvas.slot().shown;
    return {double(shown.left) - 1, double(shown.top) - 1, double(shown.right) + 1, double(shown.bottom) + 1};
}

// A stroke that covers all of what shows, drawn as the fill of it (a little
// beyond, so every pixel is inside the fill and none at its edge).
void fillWindow(const Canvas &canvas, DWORD colour)
{
    GraphOutlineWindow w = windowOf(canvas);
    Brush brush(colour);
    if (brush.brush)
        gp.GdipFillRectangle(canvas.graphics(), brush.brush, float(w.left - 2), float(w.top - 2),
                             float(w.right - w.left + 4), float(w.bottom - w.top + 4));
}

}  // namespace

int drawGraphRectOutline(HDC dc, float x, float y, float width, float height, float lineWidth, DWORD colour,
                         int outside)
{
    if (!finite({x, y, width, height, lineWidth}))
        return 0;
    Canvas canvas(dc, &qualityCompositionModes);
    if (!canvas)
        return 0;
    float s = lineWidth * qualityScale();
    GpRectF r = guardedRect(canvas.guard(s), strokeRect(x, y, width, height, s, outside == 1, false));
    if (graphDrawingShortcuts) {
        GraphRectStrokeChoice choice = chooseGraphRectStroke({r.X, r.Y, r.Width, r.Height, s}, windowOf(canvas));
        if (choice.drawing == GraphOutlineDrawing::Nothing)
            return 0;
        if (choice.drawing == GraphOutlineDrawing::Fill) {
            fillWindow(canvas, colour);
            return 0;
        }
        if (choice.drawing == GraphOutlineDrawing::StandIn) {
            const GraphRectStroke &standIn = choice.standIn;
            r = {standIn.x, standIn.y, standIn.width, standIn.height};
            s = standIn.penWidth;
        }
    }
    Pen pen(colour, s, true);
    if (!pen.pen)
        return 0;
    // An opaque unsmoothed stroke of an even whole width along whole pixels
    // covers exactly the four bands of half the width on each side of the
    // rectangle's edges, corners included. Under Wine GDI+ works over the box
    // of the stroke's whole shape: the outline of a large plot costs far more
    // there than four GDI fills of the same bands.
    if (canvas.overPixels() && (colour >> 24) == 0xFF && s > 0 && s == std::floor(s) && std::fmod(s, 2.0f) == 0 &&
        wholePixel(r.X) && wholePixel(r.Y) && wholePixel(r.Width) && wholePixel(r.Height) && r.Width >= s &&
        r.Height >= s) {
        float h = s / 2;
        const float bands[4][4] = {{r.X - h, r.Y - h, r.Width + s, s},
                                   {r.X - h, r.Y + r.Height - h, r.Width + s, s},
                                   {r.X - h, r.Y + h, s, r.Height - s},
                                   {r.X + r.Width - h, r.Y + h, s, r.Height - s}};
        COLORREF previous = SetDCBrushColor(dc, RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
        for (const auto &band : bands) {
            if (!(band[2] > 0 && band[3] > 0))
                continue;
            RECT fill = {LONG(band[0]), LONG(band[1]), LONG(band[0] + band[2]), LONG(band[1] + band[3])};
            FillRect(dc, &fill, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        }
        SetDCBrushColor(dc, previous);
        return 0;
    }
    if (s >= widePen) {
        // The rectangle as GDI+ makes its path: the corners clockwise from the top left.
        const GpPointF corners[4] = {
            {r.X, r.Y}, {r.X + r.Width, r.Y}, {r.X + r.Width, r.Y + r.Height}, {r.X, r.Y + r.Height}};
        Path path;
        if (path.path && gp.GdipAddPathPolygon(path.path, corners, 4) == GpOk &&
            strokedNearWindow(canvas, path.path, pen.pen, s, colour, true))
            return 0;
    }
    gp.GdipDrawRectangle(canvas.graphics(), pen.pen, r.X, r.Y, r.Width, r.Height);
    return 0;
}

int drawGraphFilledRect(HDC dc, float x, float y, float width, float height, float lineWidth, DWORD fillColour,
                        DWORD lineColour, int outside)
{
    if (!finite({x, y, width, height, lineWidth}))
        return 0;
    Canvas canvas(dc, &qualityCompositionModes);
    if (!canvas)
        return 0;
    float s = lineWidth * qualityScale();
    GpRectF r = guardedRect(canvas.guard(s), strokeRect(x, y, width, height, s, outside == 1, outside != 1));
    Brush brush(fillColour);
    if (brush.brush)
        gp.GdipFillRectangle(canvas.graphics(), brush.brush, r.X, r.Y, r.Width, r.Height);
    Pen pen(lineColour, s, true);
    if (pen.pen)
        gp.GdipDrawRectangle(canvas.graphics(), pen.pen, r.X, r.Y, r.Width, r.Height);
    return 0;
}

int drawGraphRoundRect(HDC dc, int64_t x, int64_t y, int64_t width, int64_t height, int64_t diameter, int64_t lineWidth,
                       DWORD fillColour, DWORD lineColour)
{
    Canvas canvas(dc, &smoothModes);
    if (!canvas)
        return 0;
    // Whole boxes beyond what shows are left out; the integers given are at
    // most 2^30 away, far from what single precision or GDI+ are meant for.
    if (!canvas.guard(double(lineWidth) * qualityScale())
             .meets(double(x), double(y), double(x) + double(width), double(y) + double(height)))
        return 0;
    Path path;
    if (!path.path)
        return 0;
    float fx = float(x), fy = float(y), w = float(width), h = float(height), d = float(diameter);
    gp.GdipAddPathArc(path.path, fx, fy, d, d, 180, 90);
    gp.GdipAddPathArc(path.path, fx + w - d, fy, d, d, 270, 90);
    gp.GdipAddPathArc(path.path, fx + w - d, fy + h - d, d, d, 0, 90);
    gp.GdipAddPathArc(path.path, fx, fy + h - d, d, d, 90, 90);
    gp.GdipClosePathFigure(path.path);
    Brush brush(fillColour);
    if (brush.brush)
        gp.GdipFillPath(canvas.graphics(), brush.brush, path.path);
    Pen pen(lineColour, float(lineWidth) * qualityScale(), true);
    if (pen.pen)
        gp.GdipDrawPath(canvas.graphics(), pen.pen, path.path);
    return 0;
}

int fillGraphGradientRect(HDC dc, const GraphEdges &edges, DWORD colourA, DWORD colourB, int vertical)
{
    float left = edges.left, top = edges.top, right = edges.right, bottom = edges.bottom;
    if (!finite({left, top, right, bottom}))
        return 0;
    Canvas canvas(dc, &noModes);
    if (!canvas)
        return 0;
    ARGB colours[8] = {colourA, colourB, colourA};
    REAL positions[8] = {0.0f, 0.5f, 1.0f};
    int stops = 3;
    GraphGuardBox box = canvas.guard(0);
    if (!box.contains(left, top) || !box.contains(right, bottom)) {
        // Drawn over the part within the box, the brush then runs over that
        // part only: its stops are moved so that each place keeps its colour.
        float l = left, t = top, r = right, b = bottom;
        keepInside(box, l, t, r, b);
        bool across = vertical == 1;
        double from = across ? top : left, to = across ? bottom : right;
        double newFrom = across ? t : l, newTo = across ? b : r;
        const GraphGradientStop given[3] = {{0, colourA}, {0.5, colourB}, {1, colourA}};
        GraphGradientStop narrowed[8];
        if (newFrom != from || newTo != to) {
            if (!narrowGraphGradient(from, to, given, 3, newFrom, newTo, narrowed, stops))
                return 0;
            for (int i = 0; i < stops; ++i) {
                colours[i] = narrowed[i].colour;
                positions[i] = REAL(narrowed[i].position);
            }
        }
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    GpPointF from = {left, top};
    GpPointF to = vertical == 1 ? GpPointF{left, bottom} : GpPointF{right, top};
    GpBrush *brush = nullptr;
    if (gp.GdipCreateLineBrush(&from, &to, colours[0], colours[0], GpWrapModeTileFlipX, &brush) != GpOk || !brush)
        return 0;
    gp.GdipSetLinePresetBlend(brush, colours, positions, stops);
    gp.GdipFillRectangle(canvas.graphics(), brush, left, top, right - left, bottom - top);
    gp.GdipDeleteBrush(brush);
    return 0;
}

int drawGraphRegion(HDC dc, const RECT &clip, const GpPointF *points, int count, DWORD fillColour, DWORD lineColour,
                    float lineWidth, int64_t dashStyle, int filled, int closed, const wchar_t *caption,
                    const GraphFont *font)
{
    if (!points || count < 1)
        return 0;
    int64_t minX = clip.right, minY = clip.bottom, maxX = 0, maxY = 0;
    for (int i = 0; i < count; ++i) {
        int64_t px = nearestGraphInt(points[i].X), py = nearestGraphInt(points[i].Y);
        minX = std::min(minX, px);
        minY = std::min(minY, py);
        maxX = std::max(maxX, px);
        maxY = std::max(maxY, py);
    }
    if (clip.right < minX || maxX < clip.left || clip.bottom < minY || maxY < clip.top)
        return 0;

    Canvas canvas(dc, &regionModes);
    if (!canvas)
        return 0;
    // The outline and the polygon each with their parts beyond the guard box
    // on its border: the outline as a line (closed or not), the polygon closed.
    const float s = boundedGraphFigurePen(lineWidth * qualityScale());
    GraphGuardBox box = canvas.guard(s);
    std::vector<GraphPixelPoint> lineStorage, areaStorage;
    const GpPointF *linePoints = guardedFigure(box, points, count, closed == 1, lineStorage);
    const GpPointF *areaPoints = guardedFigure(box, points, count, true, areaStorage);
    if (!linePoints || !areaPoints)
        return 0;
    int lineCount = linePoints == points ? count : int(lineStorage.size());
    int areaCount = areaPoints == points ? count : int(areaStorage.size());
    Brush brush(fillColour);
    // An outline of a pen far wider than what shows, lying wholly beyond it,
    // is not handed to GDI+ (outline_strokes.h); its path still clips the caption.
    bool stroked = lineWidth > 0;
    if (stroked && graphDrawingShortcuts &&
        graphFigureStrokeMissesWindow(asPixelPoints(linePoints), size_t(lineCount), s, defaultMiterLimit,
                                      windowOf(canvas)))
        stroked = false;
    std::optional<Pen> pen;
    if (stroked) {
        pen.emplace(lineColour, s, false);
        if (pen->pen)
            gp.GdipSetPenDashStyle(pen->pen, drawnDashStyle(dashStyle));
    }
    Path outline, polygon;
    GpPath *captionClip = nullptr;
    if (outline.path) {
        gp.GdipAddPathLine2(outline.path, linePoints, lineCount);
        if (closed == 1)
            gp.GdipClosePathFigure(outline.path);
    }
    if (filled == 1 && polygon.path && brush.brush) {
        gp.GdipAddPathPolygon(polygon.path, areaPoints, areaCount);
        gp.GdipClosePathFigure(polygon.path);
        gp.GdipFillPath(canvas.graphics(), brush.brush, polygon.path);
        captionClip = polygon.path;
    }
    if (lineWidth > 0 && outline.path && (!stroked || pen->pen)) {
        if (stroked && !strokedNearWindow(canvas, outline.path, pen->pen, s, lineColour))
            gp.GdipDrawPath(canvas.graphics(), pen->pen, outline.path);
        captionClip = outline.path;
    }
    if (caption && *caption) {
        int64_t tw = 0, th = 0;
        measureGraphText(dc, caption, &tw, &th, font);
        float x = float(minX + (maxX - minX) / 2.0 - tw / 2.0);
        float y = float(minY + (maxY - minY) / 2.0 - th / 2.0);
        DWORD colour = filled == 1 ? (fillColour & 0xFF000000) | (lineColour & 0x00FFFFFF) : lineColour;
        drawGraphText(dc, x, y, caption, colour, font, captionClip);
    }
    return 0;
}

int drawGraphCellImage(HDC dc, const uint32_t *pixels, int columns, int rows, float x, float y, float width,
                       float height)
{
    if (!pixels || columns < 1 || rows < 1 || !gp.GdipDrawImageRectRect || !finite({x, y, width, height}))
        return 0;
    Canvas canvas(dc, &cellModes);
    if (!canvas)
        return 0;
    // Cells reaching beyond the guard box: the part of the picture over the
    // part of the rectangle within it, so every cell keeps its place.
    double srcX = 0, srcY = 0, srcWidth = columns, srcHeight = rows;
    GraphGuardBox box = canvas.guard(0);
    if (!box.contains(x, y) || !box.contains(double(x) + width, double(y) + height)) {
        float l = x, t = y, r = float(double(x) + width), b = float(double(y) + height);
        keepInside(box, l, t, r, b);
        if (!(r > l && b > t) || !(width > 0 && height > 0))
            return 0;
        srcX = (double(l) - x) / width * columns;
        srcWidth = (double(r) - l) / width * columns;
        srcY = (double(t) - y) / height * rows;
        srcHeight = (double(b) - t) / height * rows;
        x = l;
        y = t;
        width = r - l;
        height = b - t;
    }
    GpBitmap *image = nullptr;
    if (gp.GdipCreateBitmapFromScan0(columns, rows, columns * 4, GpPixelFormat32bppARGB,
                                     reinterpret_cast<BYTE *>(const_cast<uint32_t *>(pixels)), &image) != GpOk ||
        !image)
        return 0;
    gp.GdipSetInterpolationMode(canvas.graphics(), GpInterpolationModeNearestNeighbor);
    gp.GdipDrawImageRectRect(canvas.graphics(), image, x, y, width, height, REAL(srcX), REAL(srcY), REAL(srcWidth),
                             REAL(srcHeight), GpUnitPixel, nullptr, nullptr, nullptr);
    // No other primitive sets it: leave it as a fresh graphics has it.
    gp.GdipSetInterpolationMode(canvas.graphics(), GpInterpolationModeDefault);
    gp.GdipDisposeImage(image);
    return 0;
}

// ---- Markers --------------------------------------------------------------------------------

int drawGraphPointMarker(HDC dc, float x, float y, int64_t shape, DWORD colour, float size)
{
    if (shape < 1 || shape > 11 || !finite({x, y, size}))
        return 0;
    Canvas canvas(dc, &smoothModes);
    if (!canvas)
        return 0;
    GpGraphics *g = canvas.graphics();
    float scale = qualityScale();
    float s = size * scale, pw = 2 * scale, h = s / 2;
    // The shapes go to GDI+ whole (ellipses and figures are not moved onto
    // the guard box like lines), so a marker is drawn only when all of it
    // lies within the box: one larger than the surface and its margin (a
    // size from the caller's numbers) made GDI+ under Wine run its thread out
    // of stack and never return.
    GraphGuardBox box = canvas.guard(pw);
    double reach = std::fabs(double(h)) + double(pw);
    if (!box.contains(double(x) - reach, double(y) - reach) || !box.contains(double(x) + reach, double(y) + reach))
        return 0;
    DWORD shade =
        0xFF000000 | (((colour >> 16) & 0xFF) / 3) << 16 | (((colour >> 8) & 0xFF) / 3) << 8 | (colour & 0xFF) / 3;
    Brush brush(shade);
    Pen pen(shade, pw, false);
    if (!brush.brush || !pen.pen)
        return 0;

    // The corners of the chevron and triangle, and of the diamond.
    const GpPointF triangle[3] = {{x - h, y + h}, {x, y - h + pw / 2}, {x + h, y + h}};
    const GpPointF diamond[4] = {{x - h, y}, {x, y - h}, {x + h, y}, {x, y + h}};
    auto closedFigure = [&](const GpPointF *corners, int n, bool fill) {
        Path path;
        if (!path.path)
            return;
        for (int i = 0; i + 1 < n; ++i)
            gp.GdipAddPathLine(path.path, corners[i].X, corners[i].Y, corners[i + 1].X, corners[i + 1].Y);
        gp.GdipAddPathLine(path.path, corners[n - 1].X, corners[n - 1].Y, corners[0].X, corners[0].Y);
        gp.GdipClosePathFigure(path.path);
        if (fill)
            gp.GdipFillPath(g, brush.brush, path.path);
        else
            gp.GdipDrawPath(g, pen.pen, path.path);
    };
    auto plus = [&]() {
        gp.GdipFillRectangle(g, brush.brush, x - h, y - pw / 2, s, pw);
        gp.GdipFillRectangle(g, brush.brush, x - pw / 2, y - h, pw, s);
    };

    switch (shape) {
    case 1:
        gp.GdipFillEllipse(g, brush.brush, x - h, y - h, s, s);
        break;
    case 2:
        gp.GdipDrawEllipse(g, pen.pen, x - h, y - h, s, s);
        break;
    case 3:
        gp.GdipDrawRectangle(g, pen.pen, x - h, y - h, s, s);
        break;
    case 4:
        gp.GdipFillRectangle(g, brush.brush, x - h, y - h, s, s);
        break;
    case 5:
        gp.GdipDrawLines(g, pen.pen, triangle, 3);
        break;
    case 6:
        closedFigure(triangle, 3, false);
        break;
    case 7:
        closedFigure(triangle, 3, true);
        break;
    case 8:
        closedFigure(diamond, 4, false);
        break;
    case 9:
        closedFigure(diamond, 4, true);
        break;
    case 10:
        plus();
        break;
    case 11: {
        plus();
        double d = s / 2.7;
        gp.GdipDrawLineI(g, pen.pen, pixel(x - d), pixel(y - d), pixel(x + d), pixel(y + d));
        gp.GdipDrawLineI(g, pen.pen, pixel(x + d), pixel(y - d), pixel(x - d), pixel(y + d));
        break;
    }
    }
    return 0;
}

int drawGraphSeriesMarkers(HDC dc, const RECT &rect, const GraphSeries &series, const GpPointF *points, int count)
{
    if (series.markerShape == 0 || !points)
        return 0;
    Canvas canvas(dc, nullptr);  // one graphics for all the markers
    float h = float(series.markerSize) * qualityScale() / 2;
    for (int i = 0; i < count; ++i) {
        float x = points[i].X, y = points[i].Y;
        if (rect.left <= x + h && x - h <= rect.right && rect.top <= y + h && y - h <= rect.bottom)
            drawGraphPointMarker(dc, x, y, series.markerShape, series.colour, float(series.markerSize));
    }
    return 0;
}
