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

} // namespace

void reduceGraphSeries(const double *x, const double *y, size_t first, size_t last, const GraphAxisMap &mapX,
                       const GraphAxisMap &mapY, GraphPolyline &out)
{
    if (!x || !y)
        return;
    bool inRun = false, pieceOpen = false;
    double runColumn = 0;
    Run run = {};
    for (size_t i = first; i < last; ++i) {
        double px = mapX(x[i]), py = mapY(y[i]);
        // Beyond single precision (or not a number): not drawn.
        if (!(std::fabs(px) < 3.0e38) || !(std::fabs(py) < 3.0e38)) {
            if (inRun)
                emitRun(run, out);
            inRun = pieceOpen = false;
            continue;
        }
        GraphPixelPoint p = {float(px), float(py)};
        // GDI+ puts pixel centres at whole coordinates: column n is [n - 0.5, n + 0.5).
        double column = std::floor(px + 0.5);
        if (inRun && column == runColumn) {
            // Lower on the screen is a larger y: "low" is the smallest pixel y.
            if (p.y < run.lowPoint.y) {
                run.lowIndex = i;
                run.lowPoint = p;
            }
            if (p.y > run.highPoint.y) {
                run.highIndex = i;
                run.highPoint = p;
            }
            run.lastIndex = i;
            run.lastPoint = p;
            continue;
        }
        if (inRun)
            emitRun(run, out);
        if (!pieceOpen) {
            out.starts.push_back(uint32_t(out.points.size()));
            pieceOpen = true;
        }
        run = {i, i, i, i, p, p, p, p};
        runColumn = column;
        inRun = true;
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
            size_t a = size_t(std::lower_bound(p + begin, p + end, lo,
                                               [](const GraphPixelPoint &q, double v) { return q.x < v; }) - p);
            size_t b = size_t(std::upper_bound(p + begin, p + end, hi,
                                               [](double v, const GraphPixelPoint &q) { return v < q.x; }) - p);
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
