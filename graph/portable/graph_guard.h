// graph_guard.h - keeping what the Graph hands GDI+ within the range it draws
// in bounded time, without Win32.
//
// GDI+ takes single-precision device coordinates. Under Wine an outline or a
// smoothed line reaching a million pixels beyond its surface costs tens of
// milliseconds, ten million pixels most of a second, and a shape reaching an
// infinity can crash inside GDI+. So the drawing primitives never pass a value
// that is not finite, and keep every coordinate within a guard box: the
// surface grown by a margin wider than any stroke (with its caps and mitred
// joins) reaches. What lies inside the box is passed exactly as given; what
// lies beyond it is moved onto the box's border, where nothing drawn reaches
// the surface. A shape wholly inside the box is left alone, so ordinary
// drawing is untouched.
//
// Moving a figure's outside parts onto the border keeps what it covers inside
// the box: a point p inside never lies between a moved point and where it was
// moved from (each coordinate only moves towards the box and stops at its
// edge), so the winding of the figure around p, and with it the fill under
// either fill rule, stays the same.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "graph/portable/series_lines.h"

struct GraphGuardBox {
    double left = 0, top = 0, right = 0, bottom = 0;

    bool contains(double x, double y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    // Whether the rectangle [x1, x2] x [y1, y2] (either order) meets the box.
    bool meets(double x1, double y1, double x2, double y2) const;
    double clampX(double x) const { return x < left ? left : x > right ? right : x; }
    double clampY(double y) const { return y < top ? top : y > bottom ? bottom : y; }
};

// The box of a surface grown by margin on every side, its edges single-precision
// values (a coordinate clamped to one stays inside when narrowed).
GraphGuardBox graphGuardBox(double left, double top, double right, double bottom, double margin);

// Every point and the box finite; false when a point is not (nothing to draw).
bool graphPointsFinite(const GraphPixelPoint *points, size_t count);
// All points inside the box: the figure can be drawn as it is.
bool graphPointsInside(const GraphPixelPoint *points, size_t count, const GraphGuardBox &box);

// The polyline through the points with every part outside the box moved onto
// its border: each segment is cut where it crosses the lines of the box's
// edges, and each piece is clamped into the box. Pieces inside are the
// segment's own, end points included exactly as given; pieces outside run
// along the border. closed: the closing segment back to the first point is
// added (the result then ends where it starts). Points must be finite.
void guardGraphPolyline(const GraphPixelPoint *points, size_t count, bool closed, const GraphGuardBox &box,
                        std::vector<GraphPixelPoint> &out);

// The part of the segment inside the box; false when none is. End points
// inside the box are not changed.
bool clipGraphSegment(double &x1, double &y1, double &x2, double &y2, const GraphGuardBox &box);

// A linear gradient along one axis from `from` to `to` with colour stops
// (positions 0 to 1, increasing; ARGB colours blended channel by channel),
// drawn from newFrom to newTo instead (a part of from..to, in the same
// direction) with the same colours at every place: the stops for that.
// Up to eight stops in and out; false when there is no such part.
struct GraphGradientStop {
    double position;
    uint32_t colour;
};
bool narrowGraphGradient(double from, double to, const GraphGradientStop *stops, int count, double newFrom,
                         double newTo, GraphGradientStop *out, int &outCount);
