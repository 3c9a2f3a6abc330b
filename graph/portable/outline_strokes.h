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
