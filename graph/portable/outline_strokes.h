// outline_strokes.h - what shows of a rectangle's outline, and of a figure's
// outline, drawn with a pen far wider than the surface, without Win32.
//
// As with straight lines (straight_strokes.h): GDI+ under Wine widens such an
// outline into a shape hundreds of thousands of pixels across and turns all
// of it into scan lines, most of a second for a frame's outline of which a
// few hundred rows show. So the primitives ask here first, and are told to
// draw it as given, nothing, a fill of what shows, or (rectangles) the same
// outline with a narrower pen.
//
// A rectangle stroked with mitred corners covers the band between the
// rectangle grown by half the pen and the rectangle shrunk by half the pen,
// when the pen is narrower than the rectangle; a wider pen turns the inner
// figure over, which GDI+ fills by its own rules. With the outer edges beyond
// the window (by a margin for single precision, as straight_strokes.h
// allows) the window lies in the hole (nothing), in the band (all of it), or
// over inner edges, turned over or not: then the same inner edges are
// stroked with a pen just wide enough to reach past the window, its numbers
// chosen so that GDI+ computes each inner edge to the same single-precision
// value and so fills the same inner figure by the same rules. An outline
// reaching beyond 2^24 pixels from the origin is drawn as given unless none
// of it shows: GDI+ under Wine draws nothing of such a shape, and quickly.
//
// A figure (a polyline, flat caps, mitred joins) reaches no farther from its
// points than the miter limit times half the pen: a window beyond that shows
// nothing. Whether a window near it is covered is left to GDI+, which does not
// fill a wide stroke as the union of its segments' bands (a closed triangle
// narrower than its pen can come out empty).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "graph/portable/graph_guard.h"
#include "graph/portable/series_lines.h"

// What can show, in the surface's coordinates.
struct GraphOutlineWindow {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// A rectangle outline as GDI+ is handed it: the rectangle its pen follows and
// the pen's width. Single-precision values, as GDI+ takes them.
struct GraphRectStroke {
    float x = 0, y = 0, width = 0, height = 0;
    float penWidth = 0;
};

enum class GraphOutlineDrawing {
    AsGiven,  // hand GDI+ the outline as it is
    Nothing,  // none of it shows
    Fill,     // all of the window is covered: fill it
    StandIn,  // stroke the stand-in instead (rectangles)
};

struct GraphRectStrokeChoice {
    GraphOutlineDrawing drawing = GraphOutlineDrawing::AsGiven;
    GraphRectStroke standIn;  // with StandIn: the same inner edges, a pen not much wider than the window
};

GraphRectStrokeChoice chooseGraphRectStroke(const GraphRectStroke &stroke, const GraphOutlineWindow &window);

// Whether a figure through the points, stroked with a pen of the
// width and mitred joins of the limit, lies wholly beyond the window: then
// nothing of its outline shows. false when unsure (a number not finite, a pen
// not far wider than the window).
bool graphFigureStrokeMissesWindow(const GraphPixelPoint *points, size_t count, float penWidth, float miterLimit,
                                   const GraphOutlineWindow &window);

// ---- A figure's pen, bounded -------------------------------------------------------
//
// A figure's points are kept within a guard box whose margin grows with the
// pen (eight times its width), and GDI+ widens the figure in single
// precision: with a pen of 2^63 (a caller's 64-bit width) the points lay
// 7e19 pixels out, the square of a segment's length overflowed, and the
// outline came back with NaN in it or without the pen's breadth (nothing
// drawn where the pen covers the window, or GDI+ left to fill it whole: a
// fifth of a second a paint, seconds under load). A pen is bounded at 2^58
// pixels, wider than any window by a factor of 10^13, so a segment's square
// stays far below the largest float. What changes is only where a window
// lies between 2^57 pixels and half the given width from the figure's line:
// covered before in principle, left out now.
const double graphWidestFigurePen = 288230376151711744.0;  // 2^58

// The pen a figure is stroked with: the width given, within
// [-graphWidestFigurePen, graphWidestFigurePen]; NaN stays NaN (the callers
// refuse it).
float boundedGraphFigurePen(float width);

// ---- A stroke's outline, kept near what shows ------------------------------------
//
// GDI+ strokes a path by widening it into an outline (closed figures of lines
// and cubic Beziers, dashes and caps included) which it fills by the nonzero
// winding rule; under Wine the fill costs in proportion to the whole outline,
// however little of it shows: a dashed outline of a pen ten thousand pixels
// wide around a plot took seconds. Widened by GDI+ itself, the outline can be
// kept near the window and filled instead, with the same pixels there:
// - a figure whose points (Bezier control points included) all lie beyond
//   the box on one side winds round no point of it, and is left out;
// - a Bezier whose control points all lie in the box is kept as it is, and one
//   whose control points all lie beyond it becomes the line between its ends
//   (both lie within the hull of its control points, and so does the area
//   between them); one across the box's edge is halved until its halves are
//   one or the other (to a fixed depth: the last pieces, a hair across, become
//   lines);
// - the lines between are kept within the box as graph_guard.h keeps a
//   polyline, which leaves the winding round every point of the box as it was.
// So every point within the box is covered as before; only a curve reaching
// across the box's edge (the round cap of a pen far wider than the box) is
// handed on in pieces that GDI+ flattens apart.

// The kinds of path points, as GDI+ gives them.
enum : uint8_t {
    GraphPathStart = 0,
    GraphPathLine = 1,
    GraphPathBezier = 3,
    GraphPathKind = 7,      // the kind within a type
    GraphPathClose = 0x80,  // the last point of a closed figure
};

// The outline kept within the box as above, as points and types for GDI+,
// every figure closed. False, leaving out empty, when the outline is not a
// path GDI+ makes (a point that is not finite, a Bezier without its three
// points, a kind it does not use): it is to be drawn as given.
bool keepGraphOutlineNear(const GraphPixelPoint *points, const uint8_t *types, size_t count, const GraphGuardBox &box,
                          std::vector<GraphPixelPoint> &outPoints, std::vector<uint8_t> &outTypes);

// ---- A figure's repeated points ---------------------------------------------------
//
// A figure with a point that repeats the one before it (a segment of no
// length: two values of a series on one pixel, or a length GDI+ works out as
// none: its square below the smallest normal single-precision value) has no
// direction there for a cap or a join to follow, and GDI+ under Wine widens
// it into an outline with NaN in it. Such an outline cannot be kept near the window, and the stroke
// went to GDI+ whole: seconds a paint for a series with a pen 2^31 pixels
// wide. So an outline that comes back with a point that is not finite is
// widened again from the figures without their repeated points, which have
// the same segments, each cap and join following them.

// Whether b repeats a as above: the segment between them, its length squared
// below the smallest normal float, has no direction in single precision.
// Points not finite never repeat.
bool graphPointsRepeat(const GraphPixelPoint &a, const GraphPixelPoint &b);

// The figures of a path of lines (start and line points, GDI+'s close mark
// kept) with each point that repeats the one kept before it in its figure
// left out, and in a closed figure a last point that repeats its first; a
// figure left with one point has no line to stroke and is left out. False,
// leaving out empty, when a point is of another kind (a Bezier).
bool dropRepeatedGraphPathPoints(const GraphPixelPoint *points, const uint8_t *types, size_t count,
                                 std::vector<GraphPixelPoint> &outPoints, std::vector<uint8_t> &outTypes);
