// outline_strokes.cpp - see outline_strokes.h.
#include "graph/portable/outline_strokes.h"
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

namespace {

// As for straight lines: a pen this many times wider than the window or more
// is far wider, and narrower pens than the least are drawn as given.
const double widerThanWindow = 8;
const double narrowestWide = 1024;
// The farthest GDI+ is seen to draw the edge of a wide outline at, in pixels
// from the origin: under Wine an outline reaching 2^25 pixels draws nothing.
const double farthestDrawn = 16777216;

// A few units in the last place of single precision at the largest number,
// and a few pixels for how GDI+ rounds an edge to pixels.
double marginAt(double largest)
{
    return 4 + std::ldexp(largest, -20);
}

bool farWider(double penWidth, const GraphOutlineWindow &w)
{
    double size = std::max(w.right - w.left, w.bottom - w.top);
    return size >= 0 && penWidth >= narrowestWide && penWidth >= widerThanWindow * size;
}

bool finiteWindow(const GraphOutlineWindow &w, double &largest)
{
    for (double v : {w.left, w.top, w.right, w.bottom}) {
        if (!std::isfinite(v))
            return false;
        largest = std::max(largest, std::fabs(v));
    }
    return true;
}

}  // namespace

GraphRectStrokeChoice chooseGraphRectStroke(const GraphRectStroke &stroke, const GraphOutlineWindow &window)
{
    GraphRectStrokeChoice asGiven, nothing, fill;
    nothing.drawing = GraphOutlineDrawing::Nothing;
    fill.drawing = GraphOutlineDrawing::Fill;
    double largest = 0;
    if (!finiteWindow(window, largest))
        return asGiven;
    const float x = stroke.x, y = stroke.y, w = stroke.width, h = stroke.height, pen = stroke.penWidth;
    for (float v : {x, y, w, h, pen})
        if (!std::isfinite(v))
            return asGiven;
    if (!(w > 0 && h > 0) || !farWider(pen, window))
        return asGiven;

    // Every edge as GDI+ reaches it in single precision: from the corners it
    // is given, half the pen out and in. Half the pen a power of two makes
    // the offsets of its mitred corners exact (products and quotients of it
    // and the sides), so an edge is off only by the rounding of its own sum,
    // which is done here the same way; any other half may be off by a few
    // units in its last place. And a few pixels for how GDI+ rounds an edge.
    const float half = pen / 2, right = x + w, bottom = y + h;
    int exponent = 0;
    const bool exactHalf = std::frexp(half, &exponent) == 0.5f;
    const double margin = 4 + std::ldexp(largest, -20) + (exactHalf ? 0 : std::ldexp(double(pen), -18));
    const float outerLeft = x - half, outerTop = y - half, outerRight = right + half, outerBottom = bottom + half;
    const float innerLeft = x + half, innerTop = y + half, innerRight = right - half, innerBottom = bottom - half;

    // The outer edges: the window beyond them shows nothing, and any of them
    // within reach of the window is left to GDI+.
    if (window.right < outerLeft - margin || window.left > outerRight + margin || window.bottom < outerTop - margin ||
        window.top > outerBottom + margin)
        return nothing;
    if (!(outerLeft < window.left - margin && outerRight > window.right + margin && outerTop < window.top - margin &&
          outerBottom > window.bottom + margin))
        return asGiven;
    // A shape reaching farther is GDI+'s to draw by its own rules (under
    // Wine: nothing, at once); a fill or a stand-in would show what it does not.
    for (float edge : {outerLeft, outerTop, outerRight, outerBottom})
        if (!(std::fabs(edge) <= farthestDrawn))
            return asGiven;

    // The hole: the pen narrower than the rectangle each way. Inner edges
    // that meet exactly (a pen of 2^24 round a plot of a few hundred pixels
    // is as wide as the rectangle in single precision) leave a hole of no area.
    const bool hole = double(innerRight) - innerLeft > 2 * margin && double(innerBottom) - innerTop > 2 * margin;
    const bool closedUp = exactHalf && innerRight >= innerLeft && innerBottom >= innerTop &&
                          (innerRight == innerLeft || innerBottom == innerTop);
    if (closedUp)
        return fill;
    if (hole && window.left > innerLeft + margin && window.right < innerRight - margin &&
        window.top > innerTop + margin && window.bottom < innerBottom - margin)
        return nothing;
    if (hole && (window.right < innerLeft - margin || window.left > innerRight + margin ||
                 window.bottom < innerTop - margin || window.top > innerBottom + margin))
        return fill;

    // Inner edges near the window, or turned over (a plot of a negative
    // height): the same inner edges, with a pen whose outer edges lie past
    // the window. The inner figure is then the same as GDI+ would fill by its
    // own rules, whatever they are, turned over or not. Half the stand-in's
    // pen a power of two (so its own offsets are exact), narrower than the
    // pen given.
    const double pad = 16;
    double reach = std::max({double(innerLeft) - window.left, window.right - double(innerRight),
                             double(innerTop) - window.top, window.bottom - double(innerBottom), 0.0}) +
                   pad + margin;
    float standInHalf = float(std::ldexp(1.0, std::max(4, int(std::ceil(std::log2(reach))))));
    if (!(double(standInHalf) * 2 < double(pen)))
        return asGiven;
    GraphRectStrokeChoice choice;
    choice.drawing = GraphOutlineDrawing::StandIn;
    GraphRectStroke &r = choice.standIn;
    r.penWidth = 2 * standInHalf;
    r.x = innerLeft - standInHalf;
    r.y = innerTop - standInHalf;
    r.width = (innerRight + standInHalf) - r.x;
    r.height = (innerBottom + standInHalf) - r.y;
    if (!(r.width > 0 && r.height > 0))
        return asGiven;
    // Each inner edge as GDI+ will reach it from the stand-in: the same
    // values, or the stand-in would move it.
    if (r.x + standInHalf != innerLeft || r.y + standInHalf != innerTop ||
        (r.x + r.width) - standInHalf != innerRight || (r.y + r.height) - standInHalf != innerBottom)
        return asGiven;
    return choice;
}

bool graphFigureStrokeMissesWindow(const GraphPixelPoint *points, size_t count, float penWidth, float miterLimit,
                                   const GraphOutlineWindow &window)
{
    double largest = 0;
    if (!points || count == 0 || !finiteWindow(window, largest) || !std::isfinite(penWidth) ||
        !std::isfinite(miterLimit) || !farWider(penWidth, window))
        return false;
    const double none = std::numeric_limits<double>::infinity();
    double left = none, right = -none, top = none, bottom = -none;
    for (size_t i = 0; i < count; ++i) {
        double px = points[i].x, py = points[i].y;
        if (!std::isfinite(px) || !std::isfinite(py))
            return false;
        left = std::min(left, px);
        right = std::max(right, px);
        top = std::min(top, py);
        bottom = std::max(bottom, py);
        largest = std::max({largest, std::fabs(px), std::fabs(py)});
    }
    // A flat cap or a bevel lies half the pen from its point, a mitred corner
    // at most the limit times that (GDI+ cuts longer ones off); a limit under
    // one is taken as one.
    double reach = double(penWidth) / 2 * std::max(1.0, double(miterLimit)) + marginAt(largest + penWidth);
    return window.right < left - reach || window.left > right + reach || window.bottom < top - reach ||
           window.top > bottom + reach;
}

// ---- A stroke's outline, kept near what shows ------------------------------------

namespace {

// One piece of a figure after the point before it: a line to `to[0]`, or a
// Bezier through the control points to[0], to[1] to the end to[2].
struct OutlinePiece {
    bool bezier;
    GraphPixelPoint to[3];
    const GraphPixelPoint &end() const { return bezier ? to[2] : to[0]; }
};

struct Cubic {
    double x[4], y[4];
};

bool cubicInside(const Cubic &c, const GraphGuardBox &box)
{
    for (int i = 0; i < 4; ++i)
        if (!box.contains(c.x[i], c.y[i]))
            return false;
    return true;
}

bool cubicMisses(const Cubic &c, const GraphGuardBox &box)
{
    double left = std::min({c.x[0], c.x[1], c.x[2], c.x[3]}), right = std::max({c.x[0], c.x[1], c.x[2], c.x[3]});
    double top = std::min({c.y[0], c.y[1], c.y[2], c.y[3]}), bottom = std::max({c.y[0], c.y[1], c.y[2], c.y[3]});
    return !box.meets(left, top, right, bottom);
}

GraphPixelPoint pointOf(double x, double y)
{
    return GraphPixelPoint{float(x), float(y)};
}

// The Bezier from `from` as pieces each inside the box or a line, in order.
// Halved at most this often: a piece of a curve 2^40 pixels across is then
// under a pixel.
const int deepestHalving = 48;

void splitBezier(const GraphPixelPoint &from, const OutlinePiece &piece, const GraphGuardBox &box,
                 std::vector<OutlinePiece> &out)
{
    Cubic whole = {{from.x, piece.to[0].x, piece.to[1].x, piece.to[2].x},
                   {from.y, piece.to[0].y, piece.to[1].y, piece.to[2].y}};
    if (cubicInside(whole, box)) {
        out.push_back(piece);  // as given, to the bit
        return;
    }
    // Depth first, the first half before the second: a stack of the halves
    // still to look at, the later ones below.
    std::vector<std::pair<Cubic, int>> todo = {{whole, 0}};
    while (!todo.empty()) {
        auto [c, depth] = todo.back();
        todo.pop_back();
        bool inside = cubicInside(c, box);
        if (inside || cubicMisses(c, box) || depth >= deepestHalving) {
            OutlinePiece kept = {};
            kept.bezier = inside;
            if (inside)
                kept.to[0] = pointOf(c.x[1], c.y[1]), kept.to[1] = pointOf(c.x[2], c.y[2]);
            kept.to[kept.bezier ? 2 : 0] = pointOf(c.x[3], c.y[3]);
            out.push_back(kept);
            continue;
        }
        // de Casteljau at one half.
        Cubic a, b;
        for (int axis = 0; axis < 2; ++axis) {
            const double *p = axis == 0 ? c.x : c.y;
            double p01 = (p[0] + p[1]) / 2, p12 = (p[1] + p[2]) / 2, p23 = (p[2] + p[3]) / 2;
            double p012 = (p01 + p12) / 2, p123 = (p12 + p23) / 2, mid = (p012 + p123) / 2;
            double *qa = axis == 0 ? a.x : a.y, *qb = axis == 0 ? b.x : b.y;
            qa[0] = p[0], qa[1] = p01, qa[2] = p012, qa[3] = mid;
            qb[0] = mid, qb[1] = p123, qb[2] = p23, qb[3] = p[3];
        }
        todo.push_back({b, depth + 1});
        todo.push_back({a, depth + 1});
    }
}

// Appends a polyline that begins at the point last appended, kept within the box.
void appendRun(const std::vector<GraphPixelPoint> &run, const GraphGuardBox &box, std::vector<GraphPixelPoint> &scratch,
               std::vector<GraphPixelPoint> &outPoints, std::vector<uint8_t> &outTypes)
{
    if (run.size() < 2)
        return;
    guardGraphPolyline(run.data(), run.size(), false, box, scratch);
    for (size_t i = 1; i < scratch.size(); ++i) {  // the first is the point already there
        outPoints.push_back(scratch[i]);
        outTypes.push_back(GraphPathLine);
    }
}

}  // namespace

bool keepGraphOutlineNear(const GraphPixelPoint *points, const uint8_t *types, size_t count, const GraphGuardBox &box,
                          std::vector<GraphPixelPoint> &outPoints, std::vector<uint8_t> &outTypes)
{
    outPoints.clear();
    outTypes.clear();
    if (!points || !types || !graphPointsFinite(points, count))
        return false;
    std::vector<OutlinePiece> pieces, kept;
    std::vector<GraphPixelPoint> run, scratch;
    for (size_t first = 0; first < count;) {
        if ((types[first] & GraphPathKind) != GraphPathStart)
            return false;
        // The figure's pieces after its first point.
        pieces.clear();
        size_t i = first + 1;
        double left = points[first].x, right = left, top = points[first].y, bottom = top;
        bool allInside = box.contains(points[first].x, points[first].y);
        for (; i < count && (types[i] & GraphPathKind) != GraphPathStart; ++i) {
            OutlinePiece piece = {};
            uint8_t kind = types[i] & GraphPathKind;
            if (kind == GraphPathLine) {
                piece.to[0] = points[i];
            } else if (kind == GraphPathBezier && i + 2 < count && (types[i + 1] & GraphPathKind) == GraphPathBezier &&
                       (types[i + 2] & GraphPathKind) == GraphPathBezier) {
                piece.bezier = true;
                piece.to[0] = points[i], piece.to[1] = points[i + 1], piece.to[2] = points[i + 2];
                i += 2;
            } else {
                return false;
            }
            for (int k = 0; k < (piece.bezier ? 3 : 1); ++k) {
                const GraphPixelPoint &p = piece.to[k];
                left = std::min(left, double(p.x)), right = std::max(right, double(p.x));
                top = std::min(top, double(p.y)), bottom = std::max(bottom, double(p.y));
                allInside = allInside && box.contains(p.x, p.y);
            }
            pieces.push_back(piece);
        }
        const GraphPixelPoint start = points[first];
        first = i;
        if (!box.meets(left, top, right, bottom))
            continue;  // winds round no point of the box
        if (allInside) {
            outPoints.push_back(start);
            outTypes.push_back(GraphPathStart);
            for (const OutlinePiece &piece : pieces)
                for (int k = 0; k < (piece.bezier ? 3 : 1); ++k) {
                    outPoints.push_back(piece.to[k]);
                    outTypes.push_back(piece.bezier ? GraphPathBezier : GraphPathLine);
                }
            outTypes.back() |= GraphPathClose;
            continue;
        }
        // Beziers inside the box or lines, the figure closed by a line back to its start.
        kept.clear();
        GraphPixelPoint at = start;
        for (const OutlinePiece &piece : pieces) {
            if (piece.bezier)
                splitBezier(at, piece, box, kept);
            else
                kept.push_back(piece);
            at = piece.end();
        }
        OutlinePiece closing = {};
        closing.to[0] = start;
        kept.push_back(closing);
        size_t figureStart = outPoints.size();
        size_t firstBezier = 0;
        while (firstBezier < kept.size() && !kept[firstBezier].bezier)
            ++firstBezier;
        if (firstBezier == kept.size()) {
            // A polygon: its corners, kept within the box as a closed polyline.
            run.assign(1, start);
            for (size_t k = 0; k + 1 < kept.size(); ++k)
                run.push_back(kept[k].to[0]);
            guardGraphPolyline(run.data(), run.size(), true, box, scratch);
            for (size_t k = 0; k < scratch.size(); ++k) {
                outPoints.push_back(scratch[k]);
                outTypes.push_back(k == 0 ? GraphPathStart : GraphPathLine);
            }
        } else {
            // Begun where the first kept Bezier begins (inside the box), so that
            // every run of lines between two of them has both ends inside.
            GraphPixelPoint from = firstBezier == 0 ? start : kept[firstBezier - 1].end();
            outPoints.push_back(from);
            outTypes.push_back(GraphPathStart);
            run.assign(1, from);
            for (size_t n = 0; n < kept.size(); ++n) {
                const OutlinePiece &piece = kept[(firstBezier + n) % kept.size()];
                if (!piece.bezier) {
                    run.push_back(piece.to[0]);
                    continue;
                }
                appendRun(run, box, scratch, outPoints, outTypes);
                for (const GraphPixelPoint &p : piece.to) {
                    outPoints.push_back(p);
                    outTypes.push_back(GraphPathBezier);
                }
                run.assign(1, piece.to[2]);
            }
            appendRun(run, box, scratch, outPoints, outTypes);
        }
        if (outPoints.size() - figureStart < 2) {  // nothing after the start
            outPoints.resize(figureStart);
            outTypes.resize(figureStart);
            continue;
        }
        outTypes.back() |= GraphPathClose;
    }
    return true;
}

float boundedGraphFigurePen(float width)
{
    const float widest = float(graphWidestFigurePen);
    if (width > widest)
        return widest;
    if (width < -widest)
        return -widest;
    return width;
}

bool graphPointsRepeat(const GraphPixelPoint &a, const GraphPixelPoint &b)
{
    double dx = double(b.x) - double(a.x), dy = double(b.y) - double(a.y);
    return dx * dx + dy * dy < double(std::numeric_limits<float>::min());
}

bool dropRepeatedGraphPathPoints(const GraphPixelPoint *points, const uint8_t *types, size_t count,
                                 std::vector<GraphPixelPoint> &outPoints, std::vector<uint8_t> &outTypes)
{
    outPoints.clear();
    outTypes.clear();
    size_t figureStart = 0;
    bool closed = false;
    // Ends the figure begun at figureStart: its close mark, or none of it.
    auto endFigure = [&]() {
        size_t n = outPoints.size() - figureStart;
        if (n > 1 && closed && graphPointsRepeat(outPoints[figureStart], outPoints.back())) {
            outPoints.pop_back();
            outTypes.pop_back();
            --n;
        }
        if (n < 2) {
            outPoints.resize(figureStart);
            outTypes.resize(figureStart);
        } else if (closed) {
            outTypes.back() |= GraphPathClose;
        }
    };
    for (size_t i = 0; i < count; ++i) {
        uint8_t kind = types[i] & GraphPathKind;
        if (kind != GraphPathStart && kind != GraphPathLine) {
            outPoints.clear();
            outTypes.clear();
            return false;
        }
        if (kind == GraphPathStart || i == 0) {
            if (i > 0)
                endFigure();
            figureStart = outPoints.size();
            closed = false;
            outPoints.push_back(points[i]);
            outTypes.push_back(GraphPathStart);
        } else if (!graphPointsRepeat(outPoints.back(), points[i])) {
            outPoints.push_back(points[i]);
            outTypes.push_back(GraphPathLine);
        }
        closed = closed || (types[i] & GraphPathClose) != 0;
    }
    if (count > 0)
        endFigure();
    return true;
}
