// series_lines.h - how a series of up to millions of points becomes the few
// thousand pixels GDI+ is handed, without Win32.
//
// A plot of W columns can show at most W distinct vertical strokes, whatever
// the number of points. So consecutive points that fall into the same pixel
// column are reduced to the first, the lowest, the highest and the last of
// them (in their original order): the line drawn through the kept points
// covers, in every column, the same vertical extent as the line through all
// of them, and enters and leaves the column at the same points. This holds for
// any order of x; for x that never decreases, the points of a pixel range are
// found first by bisection, so a zoomed-in view costs the points it shows.
//
// A point whose pixel is not finite (a NaN or infinite value, or a mapping
// that overflows) is not drawn and breaks the line in two. A segment that
// reaches a pixel beyond 1e37 (a value of 1e300, say) is drawn as far as
// that square reaches, where the line breaks: what of it crosses the plot
// shows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// pixel = (value - origin) * factor + offset, in double precision: the
// difference is taken first, so values near 1e9 keep their fractions.
struct GraphAxisMap {
    double origin = 0, factor = 1, offset = 0;
    double operator()(double value) const { return (value - origin) * factor + offset; }
    // The value at a pixel (the inverse); factor must not be 0.
    double valueAt(double pixel) const { return (pixel - offset) / factor + origin; }
};

// Laid out as GDI+'s PointF, so an array can be handed to it as is.
struct GraphPixelPoint {
    float x, y;
};

// Points in pieces: piece k runs from starts[k] to starts[k + 1] (or the end).
struct GraphPolyline {
    std::vector<GraphPixelPoint> points;
    std::vector<uint32_t> starts;
    void clear()
    {
        points.clear();
        starts.clear();
    }
};

// For x that never decreases: the index range [first, last) of the points
// with lo <= x <= hi, widened by one point on each side so that the segments
// entering and leaving the range are kept. Empty (first == last) when no
// point lies in it and no segment crosses it.
void findGraphVisibleRange(const double *x, size_t count, double lo, double hi, size_t &first, size_t &last);

// Maps points [first, last) and reduces each run of consecutive points in the
// same pixel column (nearest whole number of the mapped x: the pixel a
// rasteriser with centres at whole coordinates puts it in, halves up) to its first, lowest, highest and
// last point. Appends to out.
void reduceGraphSeries(const double *x, const double *y, size_t first, size_t last, const GraphAxisMap &mapX,
                       const GraphAxisMap &mapY, GraphPolyline &out);

// The points of `in` whose x lies within [lo, hi], with one neighbour on each
// side inside the same piece, moved by (dx, dy); pieces kept apart. For a
// polyline whose x never decreases within a piece (what reduceGraphSeries
// makes of such a series) the range is found by bisection; otherwise
// (monotonic false) every piece is moved whole.
void moveGraphPolyline(const GraphPolyline &in, bool monotonic, double lo, double hi, double dx, double dy,
                       GraphPolyline &out);

// The smallest and largest y of every whole block of 16, 256, 4,096 and 65,536
// points of a series, made once: a pixel column of many points then finds its
// lowest and highest point in a few dozen steps instead of a pass over them.
struct GraphSeriesSummary {
    static const int levels = 4;
    bool usable = false;  // made, and every x and y of the series is finite
    size_t count = 0;
    std::vector<double> low[levels], high[levels];  // level l: blocks of 16^(l + 1) points
};
void summariseGraphSeries(const double *x, const double *y, size_t count, GraphSeriesSummary &out);

// reduceGraphSeries for x that never decreases, helped by the summary: the
// same points in the same pieces. Falls back to reduceGraphSeries where that
// is not assured (a summary not usable, a pixel beyond 1e37, a
// mapping that turns an axis round).
void reduceGraphSeriesSummarised(const double *x, const double *y, size_t first, size_t last, const GraphAxisMap &mapX,
                                 const GraphAxisMap &mapY, const GraphSeriesSummary &summary, GraphPolyline &out);
