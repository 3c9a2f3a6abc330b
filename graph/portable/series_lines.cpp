// series_lines.cpp - see series_lines.h.
#include "graph/portable/series_lines.h"
#include <algorithm>
#include <cmath>

void findGraphVisibleRange(const double *x, size_t count, double lo, double hi, size_t &first, size_t &last)
{
    first = last = 0;
    if (!x || count == 0 || !(lo <= hi))
        return;
    // The first point at or beyond lo, and the first point beyond hi.
    size_t a = size_t(std::lower_bound(x, x + count, lo) - x);
    size_t b = size_t(std::upper_bound(x, x + count, hi) - x);
    // No point inside and nothing on one side: no segment crosses the range.
    if (a == b && (a == 0 || b == count))
        return;
    first = a > 0 ? a - 1 : 0;
    last = b < count ? b + 1 : count;
}

namespace {

// One run of points in the same column: indexes of its first, lowest,
// highest and last point, with their pixels.
struct Run {
    size_t firstIndex, lowIndex, highIndex, lastIndex;
    GraphPixelPoint firstPoint, lowPoint, highPoint, lastPoint;
};

void emitRun(const Run &run, GraphPolyline &out)
{
    // The kept points in their original order, each once.
    struct Kept {
        size_t index;
        GraphPixelPoint point;
    } kept[4] = {{run.firstIndex, run.firstPoint},
                 {run.lowIndex, run.lowPoint},
                 {run.highIndex, run.highPoint},
                 {run.lastIndex, run.lastPoint}};
    std::sort(std::begin(kept), std::end(kept), [](const Kept &a, const Kept &b) { return a.index < b.index; });
    for (int i = 0; i < 4; ++i)
        if (i == 0 || kept[i].index != kept[i - 1].index)
            out.points.push_back(kept[i].point);
}

}  // namespace

namespace {

// Pixels beyond this come near the end of single precision: a segment that
// reaches one is cut where it leaves the square of +-farPixel, and the part
// inside is drawn.
const double farPixel = 1.0e37;

// The part of the segment from (x0, y0) to (x1, y1) inside the square of
// +-farPixel: false when none. Any finite ends: the work is done at a
// sixteenth of the size, where no difference overflows. Where the segment
// crosses an edge of the square, that coordinate is the edge's exactly and
// the other is reached from the segment's start: a point between values of
// 1e300 taken as a weighted mean would lose everything near the square.
bool clipFarSegment(double x0, double y0, double x1, double y1, double &ax, double &ay, double &bx, double &by)
{
    const double down = 0.0625, edge = farPixel * down;
    x0 *= down;
    y0 *= down;
    x1 *= down;
    y1 *= down;
    const double dx = x1 - x0, dy = y1 - y0;
    struct End {
        double t;
        int axis;  // the edge that sets it: 0 x, 1 y, -1 the segment's own end
        double value;
    } enter = {0, -1, 0}, leave = {1, -1, 0};
    // The part on the inner side of each edge: p t <= q.
    const struct {
        double p, q;
        int axis;
        double value;
    } sides[4] = {
        {-dx, x0 + edge, 0, -edge}, {dx, edge - x0, 0, edge}, {-dy, y0 + edge, 1, -edge}, {dy, edge - y0, 1, edge}};
    for (const auto &side : sides) {
        if (side.p == 0) {
            if (side.q < 0)
                return false;
            continue;
        }
        double t = side.q / side.p;
        if (side.p < 0 && t > enter.t)
            enter = {t, side.axis, side.value};
        else if (side.p > 0 && t < leave.t)
            leave = {t, side.axis, side.value};
    }
    if (enter.t > leave.t)
        return false;
    auto at = [&](const End &end, double &x, double &y) {
        x = end.axis == 0 ? end.value : x0 + end.t * dx;
        y = end.axis == 1 ? end.value : y0 + end.t * dy;
        x = std::clamp(x, -edge, edge) / down;
        y = std::clamp(y, -edge, edge) / down;
    };
    at(enter, ax, ay);
    at(leave, bx, by);
    return true;
}

}  // namespace

void reduceGraphSeries(const double *x, const double *y, size_t first, size_t last, const GraphAxisMap &mapX,
                       const GraphAxisMap &mapY, GraphPolyline &out)
{
    if (!x || !y)
        return;
    bool inRun = false, pieceOpen = false;
    double runColumn = 0;
    Run run = {};
    // Points in their order; a point cut from the segment that ends at point
    // i comes before i (4i + 1 entering, 4i + 2 leaving, 4i + 3 the point).
    auto add = [&](double px, double py, size_t order) {
        GraphPixelPoint p = {float(px), float(py)};
        // GDI+ puts pixel centres at whole coordinates: column n is [n - 0.5, n + 0.5).
        double column = std::floor(px + 0.5);
        if (inRun && column == runColumn) {
            // Lower on the screen is a larger y: "low" is the smallest pixel y.
            if (p.y < run.lowPoint.y) {
                run.lowIndex = order;
                run.lowPoint = p;
            }
            if (p.y > run.highPoint.y) {
                run.highIndex = order;
                run.highPoint = p;
            }
            run.lastIndex = order;
            run.lastPoint = p;
            return;
        }
        if (inRun)
            emitRun(run, out);
        if (!pieceOpen) {
            out.starts.push_back(uint32_t(out.points.size()));
            pieceOpen = true;
        }
        run = {order, order, order, order, p, p, p, p};
        runColumn = column;
        inRun = true;
    };
    auto cut = [&]() {
        if (inRun)
            emitRun(run, out);
        inRun = pieceOpen = false;
    };
    bool havePrevious = false, previousFar = false;
    double qx = 0, qy = 0;
    for (size_t i = first; i < last; ++i) {
        double px = mapX(x[i]), py = mapY(y[i]);
        // Not a number, or no place at all: not drawn, and the line breaks.
        if (!std::isfinite(px) || !std::isfinite(py)) {
            cut();
            havePrevious = false;
            continue;
        }
        bool far = !(std::fabs(px) < farPixel) || !(std::fabs(py) < farPixel);
        double ax = 0, ay = 0, bx = 0, by = 0;
        bool crosses = havePrevious && (far || previousFar) && clipFarSegment(qx, qy, px, py, ax, ay, bx, by);
        if (!far) {
            if (crosses)
                add(ax, ay, 4 * i + 1);  // where the segment from the far point comes in
            add(px, py, 4 * i + 3);
        } else {
            // The segment to a far point is drawn as far as the box reaches;
            // the line breaks there.
            if (crosses) {
                if (previousFar)
                    add(ax, ay, 4 * i + 1);
                add(bx, by, 4 * i + 2);
            }
            cut();
        }
        havePrevious = true;
        previousFar = far;
        qx = px;
        qy = py;
    }
    if (inRun)
        emitRun(run, out);
}

void moveGraphPolyline(const GraphPolyline &in, bool monotonic, double lo, double hi, double dx, double dy,
                       GraphPolyline &out)
{
    out.clear();
    auto fx = float(dx), fy = float(dy);
    for (size_t k = 0; k < in.starts.size(); ++k) {
        size_t begin = in.starts[k];
        size_t end = k + 1 < in.starts.size() ? in.starts[k + 1] : in.points.size();
        if (monotonic) {
            const GraphPixelPoint *p = in.points.data();
            size_t a = size_t(
                std::lower_bound(p + begin, p + end, lo, [](const GraphPixelPoint &q, double v) { return q.x < v; }) -
                p);
            size_t b = size_t(
                std::upper_bound(p + begin, p + end, hi, [](double v, const GraphPixelPoint &q) { return v < q.x; }) -
                p);
            if (a == b && (a == begin || b == end))
                continue;
            begin = a > begin ? a - 1 : begin;
            end = b < end ? b + 1 : end;
        }
        if (end <= begin)
            continue;
        out.starts.push_back(uint32_t(out.points.size()));
        for (size_t i = begin; i < end; ++i)
            out.points.push_back({in.points[i].x + fx, in.points[i].y + fy});
    }
}

// ---- Summarised reduction --------------------------------------------------------------------
//
// For x that never decreases, the points of one pixel column are one run of
// indexes, found by galloping over the column of each point (the same
// floor(px + 0.5) as the plain reduction). The run's lowest point on the
// screen is the first whose narrowed pixel y equals that of the run's largest
// y (the mapping of y is falling, and monotonic also after rounding), so it
// is found by a walk over the blocks that can hold such a point; the highest
// likewise from the smallest y. Short runs are scanned as before.

void summariseGraphSeries(const double *x, const double *y, size_t count, GraphSeriesSummary &out)
{
    out = GraphSeriesSummary();
    out.count = count;
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            return;
    size_t size = 1;
    for (int l = 0; l < GraphSeriesSummary::levels; ++l) {
        size *= 16;
        size_t blocks = count / size;
        out.low[l].resize(blocks);
        out.high[l].resize(blocks);
        for (size_t b = 0; b < blocks; ++b) {
            double lo, hi;
            if (l == 0) {
                lo = hi = y[b * 16];
                for (size_t i = b * 16 + 1; i < b * 16 + 16; ++i) {
                    lo = std::min(lo, y[i]);
                    hi = std::max(hi, y[i]);
                }
            } else {
                const std::vector<double> &below = out.low[l - 1], &above = out.high[l - 1];
                lo = below[b * 16];
                hi = above[b * 16];
                for (size_t i = b * 16 + 1; i < b * 16 + 16; ++i) {
                    lo = std::min(lo, below[i]);
                    hi = std::max(hi, above[i]);
                }
            }
            out.low[l][b] = lo;
            out.high[l][b] = hi;
        }
    }
    out.usable = true;
}

namespace {

const size_t blockSizes[GraphSeriesSummary::levels] = {16, 256, 4096, 65536};

// The largest whole block that starts at k and ends by `end`: its level, or -1
// for the point alone.
int blockAt(size_t k, size_t end)
{
    for (int l = GraphSeriesSummary::levels - 1; l >= 0; --l)
        if (k % blockSizes[l] == 0 && k + blockSizes[l] <= end)
            return l;
    return -1;
}

// The smallest and largest y in [a, b).
void rangeExtremes(const double *y, const GraphSeriesSummary &s, size_t a, size_t b, double &lo, double &hi)
{
    lo = y[a];
    hi = y[a];
    for (size_t k = a; k < b;) {
        int l = blockAt(k, b);
        if (l < 0) {
            lo = std::min(lo, y[k]);
            hi = std::max(hi, y[k]);
            ++k;
        } else {
            lo = std::min(lo, s.low[l][k / blockSizes[l]]);
            hi = std::max(hi, s.high[l][k / blockSizes[l]]);
            k += blockSizes[l];
        }
    }
}

// The first index in [a, b) whose y passes `at` (a test that holds for every y
// beyond some value, either up or down); `block` tells whether a block, by its
// smallest and largest y, holds such a point. b when none does.
template <typename PointTest, typename BlockTest>
size_t firstPassing(const double *y, const GraphSeriesSummary &s, size_t a, size_t b, PointTest at, BlockTest block)
{
    for (size_t k = a; k < b;) {
        int l = blockAt(k, b);
        if (l < 0) {
            if (at(y[k]))
                return k;
            ++k;
            continue;
        }
        size_t index = k / blockSizes[l];
        if (!block(s.low[l][index], s.high[l][index])) {
            k += blockSizes[l];
            continue;
        }
        // Down into the block: its parts in order, the first that holds one.
        size_t from = k, to = k + blockSizes[l];
        for (int down = l - 1; down >= 0; --down) {
            size_t step = blockSizes[down];
            while (!block(s.low[down][from / step], s.high[down][from / step]))
                from += step;
            to = from + step;
        }
        for (size_t i = from; i < to; ++i)
            if (at(y[i]))
                return i;
        return b;  // not reached: the block said it holds one
    }
    return b;
}

}  // namespace

void reduceGraphSeriesSummarised(const double *x, const double *y, size_t first, size_t last, const GraphAxisMap &mapX,
                                 const GraphAxisMap &mapY, const GraphSeriesSummary &summary, GraphPolyline &out)
{
    if (!x || !y || first >= last)
        return;
    bool sound = summary.usable && last <= summary.count && mapX.factor > 0 && mapY.factor < 0 &&
                 std::isfinite(mapX.factor) && std::isfinite(mapY.factor);
    double lowest = 0, highest = 0;
    if (sound) {
        // Every pixel short of the far square: x and y map monotonically, so
        // the ends of each say it for all.
        rangeExtremes(y, summary, first, last, lowest, highest);
        sound = std::fabs(mapX(x[first])) < farPixel && std::fabs(mapX(x[last - 1])) < farPixel &&
                std::fabs(mapY(lowest)) < farPixel && std::fabs(mapY(highest)) < farPixel;
    }
    if (!sound) {
        reduceGraphSeries(x, y, first, last, mapX, mapY, out);
        return;
    }
    auto column = [&](size_t i) { return std::floor(mapX(x[i]) + 0.5); };
    auto pixel = [&](size_t i) { return GraphPixelPoint{float(mapX(x[i])), float(mapY(y[i]))}; };
    const size_t shortRun = 32;
    out.starts.push_back(uint32_t(out.points.size()));
    for (size_t i = first; i < last;) {
        double c = column(i);
        // The run's end: gallop, then bisect.
        size_t known = i, step = 1;
        while (known + step < last && column(known + step) == c) {
            known += step;
            step *= 2;
        }
        size_t lo = known + 1, hi = std::min(last, known + step);
        while (lo < hi) {
            size_t mid = lo + (hi - lo) / 2;
            if (column(mid) == c)
                lo = mid + 1;
            else
                hi = mid;
        }
        size_t end = lo;
        Run run = {i, i, i, end - 1, pixel(i), pixel(i), pixel(i), pixel(end - 1)};
        if (end - i <= shortRun) {
            for (size_t k = i + 1; k < end; ++k) {
                GraphPixelPoint p = pixel(k);
                if (p.y < run.lowPoint.y) {
                    run.lowIndex = k;
                    run.lowPoint = p;
                }
                if (p.y > run.highPoint.y) {
                    run.highIndex = k;
                    run.highPoint = p;
                }
            }
        } else {
            double smallest = 0, largest = 0;
            rangeExtremes(y, summary, i, end, smallest, largest);
            float top = float(mapY(largest)), bottom = float(mapY(smallest));
            run.lowIndex = firstPassing(
                y, summary, i, end, [&](double v) { return float(mapY(v)) <= top; },
                [&](double, double blockHigh) { return float(mapY(blockHigh)) <= top; });
            run.highIndex = firstPassing(
                y, summary, i, end, [&](double v) { return float(mapY(v)) >= bottom; },
                [&](double blockLow, double) { return float(mapY(blockLow)) >= bottom; });
            run.lowPoint = pixel(run.lowIndex);
            run.highPoint = pixel(run.highIndex);
        }
        emitRun(run, out);
        i = end;
    }
}
