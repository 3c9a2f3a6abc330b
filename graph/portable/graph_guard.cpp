// graph_guard.cpp - see graph_guard.h.
#include "graph/portable/graph_guard.h"
#include <algorithm>
#include <cmath>
#include <limits>

bool GraphGuardBox::meets(double x1, double y1, double x2, double y2) const
{
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    return !(x2 < left || x1 > right || y2 < top || y1 > bottom);
}

namespace {

// The nearest single-precision value on the inner side of an edge, so that a
// coordinate clamped to the edge stays in the box when it is narrowed.
double innerFloat(double edge, bool low)
{
    float f = float(edge);
    if (low && double(f) < edge)
        f = std::nextafter(f, std::numeric_limits<float>::infinity());
    if (!low && double(f) > edge)
        f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    return f;
}

}  // namespace

GraphGuardBox graphGuardBox(double left, double top, double right, double bottom, double margin)
{
    return GraphGuardBox{innerFloat(left - margin, true), innerFloat(top - margin, true),
                         innerFloat(right + margin, false), innerFloat(bottom + margin, false)};
}

bool graphPointsFinite(const GraphPixelPoint *points, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            return false;
    return true;
}

bool graphPointsInside(const GraphPixelPoint *points, size_t count, const GraphGuardBox &box)
{
    for (size_t i = 0; i < count; ++i)
        if (!box.contains(points[i].x, points[i].y))
            return false;
    return true;
}

namespace {

// Where a segment crosses the lines of the box's edges strictly between its
// ends, in the order met going from its first end to its second. Each
// crossing is worked out from the end nearer to it, so that a segment from
// inside the box to a point 1e30 pixels away keeps its course: computed from
// the far end, the fractions inside would be lost.
struct Crossings {
    double x[4], y[4];
    int count = 0;
};

Crossings crossingsOf(double x1, double y1, double x2, double y2, const GraphGuardBox &box)
{
    Crossings c;
    double dx = x2 - x1, dy = y2 - y1;
    auto atX = [&](double X) {
        if (!(std::min(x1, x2) < X && X < std::max(x1, x2)))
            return;
        bool firstNearer = std::fabs(X - x1) <= std::fabs(X - x2);
        double y = firstNearer ? y1 + (X - x1) * (dy / dx) : y2 + (X - x2) * (dy / dx);
        c.x[c.count] = X;
        c.y[c.count++] = std::min(std::max(y, std::min(y1, y2)), std::max(y1, y2));
    };
    auto atY = [&](double Y) {
        if (!(std::min(y1, y2) < Y && Y < std::max(y1, y2)))
            return;
        bool firstNearer = std::fabs(Y - y1) <= std::fabs(Y - y2);
        double x = firstNearer ? x1 + (Y - y1) * (dx / dy) : x2 + (Y - y2) * (dx / dy);
        c.x[c.count] = std::min(std::max(x, std::min(x1, x2)), std::max(x1, x2));
        c.y[c.count++] = Y;
    };
    atX(box.left);
    atX(box.right);
    atY(box.top);
    atY(box.bottom);
    // In the order of travel along the axis the segment moves most on; the
    // crossings lie near the box, where their coordinates are exact enough.
    bool alongX = std::fabs(dx) >= std::fabs(dy);
    double sign = alongX ? (dx < 0 ? -1 : 1) : (dy < 0 ? -1 : 1);
    for (int i = 1; i < c.count; ++i)
        for (int k = i; k > 0; --k) {
            double a = sign * (alongX ? c.x[k - 1] : c.y[k - 1]), b = sign * (alongX ? c.x[k] : c.y[k]);
            if (!(b < a))
                break;
            std::swap(c.x[k - 1], c.x[k]);
            std::swap(c.y[k - 1], c.y[k]);
        }
    return c;
}

struct Emitter {
    const GraphGuardBox &box;
    std::vector<GraphPixelPoint> &out;
    // A point the clamping made may repeat the one before it: dropped. Points
    // given inside the box are kept whatever they repeat.
    void add(double x, double y, bool given)
    {
        bool inside = box.contains(x, y);
        GraphPixelPoint p = {float(box.clampX(x)), float(box.clampY(y))};
        if (!(given && inside) && !out.empty() && out.back().x == p.x && out.back().y == p.y)
            return;
        out.push_back(p);
    }
};

// The pieces of the segment from p to q after p: its crossings, then q.
void addSegment(Emitter &emit, const GraphPixelPoint &p, const GraphPixelPoint &q)
{
    if (!(emit.box.contains(p.x, p.y) && emit.box.contains(q.x, q.y))) {
        Crossings c = crossingsOf(p.x, p.y, q.x, q.y, emit.box);
        for (int i = 0; i < c.count; ++i)
            emit.add(c.x[i], c.y[i], false);
    }
    emit.add(q.x, q.y, true);
}

}  // namespace

void guardGraphPolyline(const GraphPixelPoint *points, size_t count, bool closed, const GraphGuardBox &box,
                        std::vector<GraphPixelPoint> &out)
{
    out.clear();
    if (!points || count == 0)
        return;
    Emitter emit = {box, out};
    emit.add(points[0].x, points[0].y, true);
    for (size_t i = 1; i < count; ++i)
        addSegment(emit, points[i - 1], points[i]);
    if (closed && count > 1)
        addSegment(emit, points[count - 1], points[0]);
}

bool clipGraphSegment(double &x1, double &y1, double &x2, double &y2, const GraphGuardBox &box)
{
    if (box.contains(x1, y1) && box.contains(x2, y2))
        return true;
    // The part inside runs from the first to the last point of the segment
    // that lies in the box: an end inside, or a crossing on the box's edge.
    Crossings c = crossingsOf(x1, y1, x2, y2, box);
    double px[6], py[6];
    int n = 0;
    if (box.contains(x1, y1)) {
        px[n] = x1;
        py[n++] = y1;
    }
    for (int i = 0; i < c.count; ++i)
        if (box.contains(c.x[i], c.y[i])) {
            px[n] = c.x[i];
            py[n++] = c.y[i];
        }
    if (box.contains(x2, y2)) {
        px[n] = x2;
        py[n++] = y2;
    }
    if (n == 0)
        return false;
    x1 = px[0];
    y1 = py[0];
    x2 = px[n - 1];
    y2 = py[n - 1];
    return true;
}

namespace {

// The colour at position t of the stops, blended channel by channel.
uint32_t colourAt(const GraphGradientStop *stops, int count, double t)
{
    if (t <= stops[0].position)
        return stops[0].colour;
    for (int i = 1; i < count; ++i) {
        if (t > stops[i].position)
            continue;
        double span = stops[i].position - stops[i - 1].position;
        double f = span > 0 ? (t - stops[i - 1].position) / span : 1;
        uint32_t a = stops[i - 1].colour, b = stops[i].colour, c = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            double from = double((a >> shift) & 0xFF), to = double((b >> shift) & 0xFF);
            c |= uint32_t(std::lround(from + (to - from) * f)) << shift;
        }
        return c;
    }
    return stops[count - 1].colour;
}

}  // namespace

bool narrowGraphGradient(double from, double to, const GraphGradientStop *stops, int count, double newFrom,
                         double newTo, GraphGradientStop *out, int &outCount)
{
    outCount = 0;
    double span = to - from;
    if (!(span != 0) || !std::isfinite(span) || count < 1 || count > 8)
        return false;
    // Where the new ends lie on the stops.
    double a = (newFrom - from) / span, b = (newTo - from) / span;
    if (!(b > a) || !std::isfinite(a) || !std::isfinite(b))
        return false;
    out[outCount++] = {0.0, colourAt(stops, count, a)};
    for (int i = 0; i < count && outCount < 7; ++i)
        if (stops[i].position > a && stops[i].position < b)
            out[outCount++] = {(stops[i].position - a) / (b - a), stops[i].colour};
    out[outCount++] = {1.0, colourAt(stops, count, b)};
    return true;
}
