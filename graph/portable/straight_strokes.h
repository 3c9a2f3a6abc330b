// straight_strokes.h - what shows of a horizontal or vertical line drawn with
// a pen far wider than the surface, without Win32.
//
// A caller's width reaches the drawing primitives unbounded. GDI+ under Wine
// widens such a line into a shape billions of pixels across and turns all of
// it into scan lines: seconds for one line, of which a few hundred pixels
// show. Limiting the width alone would keep the pixels of a solid line but
// move the dashes of a dotted one (GDI+ scales dash lengths by the width).
//
// So the primitive asks here first. Along the line and across it, the window
// (what can show, grown by a pixel) is compared with every edge of the shape
// GDI+ would fill: the two sides of the band (straight), the ends of the
// dashes (straight, the dash pattern scaled by the width from the line's
// start, no offset) and the round caps at the line's ends, which GDI+ gives
// its first and last dash too (curves GDI+ approximates, allowed a
// thousandth of the radius either way). Each edge computed in single
// precision may lie a few units of its last place off: the margin allows for
// that at the size of the largest number involved. When no edge comes within
// the margin of the window, what shows is all or nothing: nothing when the
// window lies beside the band, clear of the caps or in a gap; else all of
// it, which a solid line over the window along the same course draws with a
// pen just wider than the window (its own sides and caps beyond it).
// Anything else (an edge within the window, a line of no length, a pen not
// that wide, past an end in a gap) is drawn as given.
#pragma once

// A line as GDI+ is handed it, along and across its course: from `from` to
// `to` (either order) at `across`, a pen `width` wide with round caps and
// the dash style (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot).
struct GraphStraightStroke {
    double from = 0, to = 0;
    double across = 0;
    double width = 0;
    int dashStyle = 0;
};

// What can show, in the same terms: [alongLow, alongHigh] x [acrossLow, acrossHigh].
struct GraphStrokeWindow {
    double alongLow = 0, alongHigh = 0, acrossLow = 0, acrossHigh = 0;
};

enum class GraphStrokeDrawing {
    AsGiven,  // hand GDI+ the line as it is
    Nothing,  // none of it shows
    StandIn,  // draw the solid stand-in instead
};

struct GraphStrokeChoice {
    GraphStrokeDrawing drawing = GraphStrokeDrawing::AsGiven;
    GraphStraightStroke standIn;  // with StandIn: a solid line, every number within reach of the window
};

GraphStrokeChoice chooseGraphStroke(const GraphStraightStroke &stroke, const GraphStrokeWindow &window);
