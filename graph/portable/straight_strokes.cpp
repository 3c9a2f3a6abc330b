// straight_strokes.cpp - see straight_strokes.h.
#include "graph/portable/straight_strokes.h"
#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// Dash and gap lengths of each style, in pen widths, first a dash.
struct DashPattern {
    int count;
    double lengths[6];
};
const DashPattern patterns[5] = {
    {0, {}},                  // solid
    {2, {3, 1}},              // dash
    {2, {1, 1}},              // dot
    {4, {3, 1, 1, 1}},        // dash-dot
    {6, {3, 1, 1, 1, 1, 1}},  // dash-dot-dot
};

// A pen this many times wider than the window or more is "far wider".
const double widerThanWindow = 8;
// Narrower pens are drawn as given: GDI+ draws them in little time.
const double narrowestWide = 1024;
// How far GDI+'s curves of a round cap may lie from the circle, as a part of its radius.
const double capTolerance = 1e-3;

// The dash or gap of the pattern at u (0 <= u) along the line: its ends
// [start, end) and whether it is a dash.
void patternPieceAt(const DashPattern &pattern, double width, double u, double &start, double &end, bool &dash)
{
    double period = 0;
    for (int i = 0; i < pattern.count; ++i)
        period += pattern.lengths[i] * width;
    double at = std::floor(u / period) * period;
    if (at > u)  // rounding of the division
        at -= period;
    for (int i = 0;; i = (i + 1) % pattern.count) {
        double next = at + pattern.lengths[i] * width;
        if (u < next || next <= at) {
            start = at;
            end = next;
            dash = i % 2 == 0;
            return;
        }
        at = next;
    }
}

enum class Piece { Dash, Gap, Unsure };

// Whether [a, b] along the line (0 <= a <= b) lies in one dash or one gap,
// with the margin to spare from every end of it but the line's start.
Piece pieceHolding(int dashStyle, double width, double a, double b, double margin)
{
    if (dashStyle == 0)
        return Piece::Dash;
    double start = 0, end = 0;
    bool dash = true;
    patternPieceAt(patterns[dashStyle], width, a, start, end, dash);
    if (!(b < end - margin) || !(a >= start) || (start > 0 && !(a > start + margin)))
        return Piece::Unsure;
    return dash ? Piece::Dash : Piece::Gap;
}

}  // namespace

GraphStrokeChoice chooseGraphStroke(const GraphStraightStroke &stroke, const GraphStrokeWindow &window)
{
    GraphStrokeChoice asGiven, nothing;
    nothing.drawing = GraphStrokeDrawing::Nothing;
    const double lo = window.acrossLow, hi = window.acrossHigh;
    double largest = 0;
    for (double v : {stroke.from, stroke.to, stroke.across, stroke.width, window.alongLow, window.alongHigh, lo, hi}) {
        if (!std::isfinite(v))
            return asGiven;
        largest = std::max(largest, std::fabs(v));
    }
    double length = std::fabs(stroke.to - stroke.from);
    double size = std::max(window.alongHigh - window.alongLow, hi - lo);
    if (stroke.dashStyle < 0 || stroke.dashStyle > 4 || !(length > 0) || !(size >= 0) ||
        !(stroke.width >= narrowestWide && stroke.width >= widerThanWindow * size))
        return asGiven;
    const double radius = stroke.width / 2;
    // A few units in the last place of single precision at the largest
    // number, and a few pixels for how GDI+ rounds an edge to pixels.
    const double margin = 4 + std::ldexp(largest, -20);

    // Across: the band's sides are straight lines at across -+ radius; the
    // caps lie within the band.
    if (stroke.across - radius > hi + margin || stroke.across + radius < lo - margin)
        return nothing;
    if (!(stroke.across - radius < lo - margin && stroke.across + radius > hi + margin))
        return asGiven;
    // The farthest the window lies from the line across, and how near it comes.
    double acrossReach = std::max(std::fabs(lo - stroke.across), std::fabs(hi - stroke.across)) + margin;
    double acrossGap = stroke.across < lo ? lo - stroke.across : stroke.across > hi ? stroke.across - hi : 0;

    // Along, from the start in the line's own direction: the parts of the
    // window before the start, over the line and past the end, each covered
    // or missed whole.
    const double direction = stroke.to > stroke.from ? 1 : -1;
    double uLow = direction > 0 ? window.alongLow - stroke.from : stroke.from - window.alongHigh;
    double uHigh = uLow + (window.alongHigh - window.alongLow);
    bool covered = true, missed = true;  // every part so far
    // A part beyond an end that opens or closes a dash, near to far from it
    // along: under the round cap there, or clear of it.
    auto capPart = [&](double near, double far) {
        if (std::hypot(far + margin, acrossReach) < radius * (1 - capTolerance) - margin)
            missed = false;
        else if (std::hypot(near, acrossGap) > radius * (1 + capTolerance) + margin)
            covered = false;
        else
            covered = missed = false;
    };
    if (uLow < 0)  // the line opens with a dash
        capPart(std::max(0.0, -uHigh), -uLow);
    if (uLow <= length && uHigh >= 0) {
        Piece over = pieceHolding(stroke.dashStyle, stroke.width, std::max(uLow - margin, 0.0),
                                  std::min(uHigh + margin, length), margin);
        if (over == Piece::Unsure)
            return asGiven;
        (over == Piece::Dash ? missed : covered) = false;
    }
    if (uHigh > length) {
        // Past an end in a gap GDI+'s answer is left to it.
        if (pieceHolding(stroke.dashStyle, stroke.width, std::max(length - margin, 0.0), length, margin) != Piece::Dash)
            return asGiven;
        capPart(std::max(0.0, uLow - length), uHigh - length);
    }
    if (missed)
        return nothing;
    if (!covered)
        return asGiven;

    // All of the window is covered: a solid line over it along the same
    // course, with a pen that covers it from wherever the line runs through
    // it, its caps beyond it; whole numbers, as the line's.
    const double pad = 16;
    GraphStrokeChoice choice;
    choice.drawing = GraphStrokeDrawing::StandIn;
    GraphStraightStroke &line = choice.standIn;
    line.width = 2 * (std::hypot(window.alongHigh - window.alongLow, hi - lo) + pad);
    line.across = std::clamp(std::round(stroke.across), std::ceil(lo), std::floor(hi));
    line.from = std::round(stroke.from + direction * (uLow - pad));
    line.to = std::round(stroke.from + direction * (uHigh + pad));
    line.dashStyle = 0;
    return choice;
}
