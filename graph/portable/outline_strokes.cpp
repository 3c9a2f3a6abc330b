// outline_strokes.cpp - see outline_strokes.h.
#include "graph/portable/outline_strokes.h"
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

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
