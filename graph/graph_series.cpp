// graph_series.cpp - bar sets, series and the series name labels of the plot.
//
// Sections: bars / series / name labels.
//
// A series may hold millions of points; a paint costs what the plot shows:
// - Its line is reduced to at most four points per pixel column before GDI+
//   sees it (series_lines.h), over the visible points only, found by
//   bisection when x never decreases (the flag computed when it was added).
// - The reduced line is kept, unpanned, with the view and size it was made
//   for and the columns it covers (a plot width beyond what is visible on
//   each side): a pan moves it instead of making it again, until it runs off
//   what was covered; so does the fold of a pan into the view range, which
//   moves the range by whole tick steps and keeps its spans.
// - For x that never decreases, a summary of the y values by blocks (made
//   once) finds each column's lowest and highest point without a pass over
//   its points: a zoom, which makes the line again every frame, costs the
//   columns rather than the points.
// - Markers are thinned by pixel: a marker is drawn once per pixel it is
//   centred on, whatever the number of points there.
// The pixels stay those of the full line: the reduced line reaches the same
// extent in every column.
#include "graph/graph.h"
#include "graph/graph_drawing.h"
#include "graph/graph_support.h"
#include "graph/portable/graph_numbers.h"
#include "graph/portable/hsl_colours.h"
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// ---- Bars ---------------------------------------------------------------------------------------

DWORD shadeOf(DWORD colour, float divisor)
{
    ColourTriple c = {float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                      float(colour & 0xFF) / 255.0f};
    rgbToHSL(c);
    c.c /= divisor;
    hslToRGB(c);
    auto channel = [](float v) { return DWORD(std::max(0.0f, std::min(255.0f, v * 255.0f))); };
    return 0xFF000000 | channel(c.a) << 16 | channel(c.b) << 8 | channel(c.c);
}

DWORD halfOpaque(DWORD colour)
{
    return 0xFF000000 | ((((colour >> 16) & 0xFF) / 2) << 16) | ((((colour >> 8) & 0xFF) / 2) << 8) |
           ((colour & 0xFF) / 2);
}

// A bar whose position has a place: finite ends and a finite middle. One
// that has none is left out alone: its neighbours take their widths from
// the bars beyond it, as if it were not there.
bool positioned(const GraphBar &bar)
{
    return std::isfinite(bar.positionFrom) && std::isfinite(bar.positionTo) &&
           std::isfinite((bar.positionFrom + bar.positionTo) / 2);
}

// The position span of bar i: its own, or (given at one position) reaching
// halfway to its neighbours among the bars that have a position.
void barSpan(const std::vector<GraphBar> &bars, size_t i, double &start, double &end)
{
    const GraphBar &bar = bars[i];
    if (bar.positionTo != bar.positionFrom) {
        start = bar.positionFrom;
        end = bar.positionTo;
        return;
    }
    const size_t none = bars.size();
    size_t previous = none, next = none;
    for (size_t k = i; k-- > 0;)
        if (positioned(bars[k])) {
            previous = k;
            break;
        }
    for (size_t k = i + 1; k < bars.size(); ++k)
        if (positioned(bars[k])) {
            next = k;
            break;
        }
    auto middle = [&](size_t k) { return (bars[k].positionFrom + bars[k].positionTo) / 2; };
    double m = bar.positionFrom, mp = 0, mn = 0;
    if (previous == none && next == none) {
        mp = m - 2;
        mn = m + 2;
    } else {
        if (previous != none)
            mp = middle(previous);
        if (next != none)
            mn = middle(next);
        if (previous == none)
            mp = m - (mn - m);
        if (next == none)
            mn = m + (m - mp);
    }
    auto spanned = [&](size_t k) { return k != none && bars[k].positionTo != bars[k].positionFrom; };
    start = spanned(previous) ? bars[previous].positionTo : (m + mp) / 2;
    end = spanned(next) ? bars[next].positionFrom : (m + mn) / 2;
}

bool containsPoint(const std::wstring &text)
{
    return text.find(L'.') != std::wstring::npos;
}

}  // namespace

void paintGraphBars(HDC dc, const Graph &graph, GraphBarSet &set, const PlotMapping &m)
{
    RECT client = {0, 0, LONG(nearestGraphInt(m.width)), LONG(nearestGraphInt(m.height))};
    bool vertical = set.orientation == 0;
    for (size_t i = 0; i < set.bars.size(); ++i) {
        GraphBar &bar = set.bars[i];
        double s = 0, e = 0;
        barSpan(set.bars, i, s, e);
        double l, r, t, b;
        if (vertical) {
            l = m.X(s);
            r = m.X(e);
            t = std::floor(m.Y(bar.valueTo));
            b = std::floor(m.Y(bar.valueFrom));
        } else {
            l = m.X(bar.valueFrom);
            r = m.X(bar.valueTo);
            t = std::floor(m.Y(e));
            b = std::floor(m.Y(s));
        }
        // A bar with an edge that cannot be placed (not a number, infinite)
        // is left out; far edges are brought within single precision here and
        // within what GDI+ is given by the primitives.
        if (!std::isfinite(l) || !std::isfinite(r) || !std::isfinite(t) || !std::isfinite(b))
            continue;
        auto narrow = [](double v) { return float(std::clamp(v, -GRAPH_PIXEL_LIMIT, GRAPH_PIXEL_LIMIT)); };
        float left = narrow(l), right = narrow(r), top = narrow(t), bottom = narrow(b);
        bool turnedVertically = false, turnedHorizontally = false;
        if (bottom < top) {
            std::swap(top, bottom);
            turnedVertically = true;
        }
        if (right < left) {
            std::swap(left, right);
            turnedHorizontally = true;
        }
        int64_t boxLeft = nearestGraphInt(double(left) - 1), boxTop = nearestGraphInt(double(top) - 1);
        int64_t boxRight = nearestGraphInt(double(right) + 1), boxBottom = nearestGraphInt(double(bottom) + 1);
        if (client.right < boxLeft || boxRight < client.left || client.bottom < boxTop || boxBottom < client.top)
            continue;
        bar.rect = RECT{LONG(nearestGraphInt(left)), LONG(nearestGraphInt(top)), LONG(nearestGraphInt(right)),
                        LONG(nearestGraphInt(bottom))};

        DWORD c = bar.colour;
        fillGraphGradientRect(dc, GraphEdges{left, top, right, bottom}, shadeOf(c, 1.8f), c, vertical ? 0 : 1);
        drawGraphRectOutline(dc, left, top, right - left, bottom - top, 1, shadeOf(c, 3.0f), 0);

        DWORD labelColour = halfOpaque(c);
        const std::wstring &label = set.labels[i];
        std::wstring value = graphNumberText(bar.valueTo);
        int64_t tw = 0, th = 0;
        if (vertical) {
            if (!label.empty()) {
                GraphClipRect clip(dc, int(nearestGraphInt(left)), int(nearestGraphInt(top)),
                                   int(nearestGraphInt(right)), int(nearestGraphInt(bottom)));
                drawGraphRotatedText(dc, (right - left) / 2 + left, (bottom - top) / 2 + top, label.c_str(),
                                     labelColour, graph.barLabelFont, 270);
            }
            int64_t bw = nearestGraphInt(double(right) - double(left));
            measureGraphText(dc, value.c_str(), &tw, &th, graph.barValueFont);
            // Decimals go one at a time until the text fits; an integer that
            // does not fit is not shown.
            while (tw >= bw && tw != 0) {
                if (containsPoint(value)) {
                    value.pop_back();
                    if (!value.empty() && value.back() == L'.')
                        value.pop_back();
                }
                measureGraphText(dc, value.c_str(), &tw, &th, graph.barValueFont);
                if (!containsPoint(value) && tw >= bw) {
                    value.clear();
                    break;
                }
            }
            if (value.empty())
                continue;
            float x = (right - left) / 2 - float(tw) / 2 + left;
            float y = turnedVertically ? bottom + 0.2f * float(th) : top - 1.2f * float(th);
            drawGraphText(dc, x, y, value.c_str(), 0xFF000000, graph.barValueFont, nullptr);
        } else {
            if (!label.empty()) {
                int64_t lw = 0, lh = 0;
                measureGraphText(dc, label.c_str(), &lw, &lh, graph.barLabelFont);
                GraphClipRect clip(dc, int(nearestGraphInt(left)), int(nearestGraphInt(top)),
                                   int(nearestGraphInt(right)), int(nearestGraphInt(bottom)));
                drawGraphText(dc, (right - left) / 2 - float(lw) / 2 + left, (bottom - top) / 2 - float(lh) / 2 + top,
                              label.c_str(), labelColour, graph.barLabelFont, nullptr);
            }
            measureGraphText(dc, value.c_str(), &tw, &th, graph.barValueFont);
            float y = (bottom - top) / 2 - float(th) / 2 + top;
            float x = turnedHorizontally ? left - 1.6f * float(th) : right + 0.6f * float(th);
            drawGraphText(dc, x, y, value.c_str(), 0xFF000000, graph.barValueFont, nullptr);
        }
    }
}

// ---- Series ---------------------------------------------------------------------------------------

namespace {

const size_t chunkPoints = 64;

// Two ranges of the same span, within rounding: a fold adds one step to both ends.
bool sameSpan(double min1, double max1, double min2, double max2)
{
    double a = max1 - min1, b = max2 - min2;
    return a > 0 && std::fabs(a - b) <= a * 1e-12;
}

// The reduced line of the series for this paint, moved by the pan; the
// cache is made again when the view, the size or the columns needed changed.
const GraphPolyline &seriesLine(GraphSeries &series, const PlotMapping &m, double needFrom, double needTo,
                                GraphPolyline &moved, double &offsetX, double &offsetY)
{
    const GraphView &v = m.view;
    GraphSeriesLineCache &cache = series.lineCache;
    const GraphPointArrays &p = series.points;
    bool monotonic = p.xMonotonic;
    // A view of the same spans moved by whole tick steps (the fold of a pan
    // into the range) is the cached line moved further: its pixels are the
    // cache's plus the move, as between folds. Only a move within a plot's
    // size: the cache keeps single-precision pixels, fine near the plot only.
    double dx = 0, dy = 0;
    bool same = cache.valid && cache.width == m.width && cache.height == m.height &&
                sameSpan(cache.xMin, cache.xMax, v.xMin, v.xMax) && sameSpan(cache.yMin, cache.yMax, v.yMin, v.yMax);
    if (same) {
        dx = (cache.xMin - v.xMin) * (m.width / (v.xMax - v.xMin));
        dy = (v.yMin - cache.yMin) * (m.height / (v.yMax - v.yMin));
        same = std::fabs(dx) <= m.width && std::fabs(dy) <= m.height;
        if (!same)
            dx = dy = 0;
    }
    if (!(same && (!monotonic || (cache.coveredFrom <= needFrom - dx && needTo - dx <= cache.coveredTo)))) {
        dx = dy = 0;
        GraphAxisMap mapX = {v.xMin, m.width / (v.xMax - v.xMin), 0};
        GraphAxisMap mapY = {v.yMin, -m.height / (v.yMax - v.yMin), m.height};
        cache.line.clear();
        size_t first = 0, last = p.x.size();
        if (monotonic) {
            // A width more than is needed on each side: room to pan.
            cache.coveredFrom = needFrom - m.width;
            cache.coveredTo = needTo + m.width;
            findGraphVisibleRange(p.x.data(), p.x.size(), mapX.valueAt(cache.coveredFrom),
                                  mapX.valueAt(cache.coveredTo), first, last);
        }
        if (monotonic) {
            // The points never change after the series is added.
            if (series.summary.count != p.x.size())
                summariseGraphSeries(p.x.data(), p.y.data(), p.x.size(), series.summary);
            reduceGraphSeriesSummarised(p.x.data(), p.y.data(), first, last, mapX, mapY, series.summary, cache.line);
        } else {
            reduceGraphSeries(p.x.data(), p.y.data(), first, last, mapX, mapY, cache.line);
        }
        cache.xMin = v.xMin;
        cache.xMax = v.xMax;
        cache.yMin = v.yMin;
        cache.yMax = v.yMax;
        cache.width = m.width;
        cache.height = m.height;
        cache.valid = true;
    }
    offsetX = v.panX + dx;
    offsetY = v.panY + dy;
    moveGraphPolyline(cache.line, monotonic, needFrom - dx, needTo - dx, offsetX, offsetY, moved);
    return moved;
}

// The kept line drawn in pieces of a few columns that share their end points:
// GDI+ smooths a wide line over the box of each call, and one call for the
// whole line costs its box times its edges. The pieces are cut at fixed
// places of the kept line, not of the part a paint needs, so a pan, a clip or
// a view that shows part of the line draws the same pieces where they are
// seen (round caps overlap where two pieces meet: cut elsewhere, the pixels
// there would change). Only pieces whose box, grown by what a wide pen's
// mitred joins can reach, meets the area are drawn, all with one pen.
void drawSeriesLine(HDC dc, const GraphSeries &series, const GraphPolyline &line, double offsetX, double offsetY,
                    const RECT &area)
{
    double reach = 5.0 * double(series.lineWidth) * currentGraphQuality().scale + 3;
    double left = double(area.left) - reach, right = double(area.right) + reach;
    double top = double(area.top) - reach, bottom = double(area.bottom) + reach;
    auto fx = float(offsetX), fy = float(offsetY);
    // The points of every piece drawn, one after another, then the pieces.
    static std::vector<GpPointF> points;
    static std::vector<std::pair<size_t, int>> kept;
    static std::vector<GraphPolylinePiece> pieces;
    points.clear();
    kept.clear();
    for (size_t k = 0; k < line.starts.size(); ++k) {
        size_t begin = line.starts[k];
        size_t end = k + 1 < line.starts.size() ? line.starts[k + 1] : line.points.size();
        for (size_t from = begin; from + 1 < end; from += chunkPoints - 1) {
            size_t count = std::min(chunkPoints, end - from);
            size_t at = points.size();
            float x0 = 3.0e38f, x1 = -3.0e38f, y0 = 3.0e38f, y1 = -3.0e38f;
            for (size_t i = 0; i < count; ++i) {
                const GraphPixelPoint &q = line.points[from + i];
                GpPointF p = {q.x + fx, q.y + fy};
                points.push_back(p);
                x0 = std::min(x0, p.X);
                x1 = std::max(x1, p.X);
                y0 = std::min(y0, p.Y);
                y1 = std::max(y1, p.Y);
            }
            if (double(x1) < left || double(x0) > right || double(y1) < top || double(y0) > bottom) {
                points.resize(at);
                continue;
            }
            kept.push_back({at, int(count)});
        }
    }
    pieces.clear();
    for (const auto &piece : kept)
        pieces.push_back({points.data() + piece.first, piece.second});
    drawGraphPolylines(dc, pieces.data(), pieces.size(), float(series.lineWidth), series.colour, series.dashStyle);
}

// What a paint must draw: the extended rectangle, within the context's clip
// when it has one (a kept plot picture repaints strips of itself).
RECT paintedArea(HDC dc, const RECT &extended)
{
    RECT box = {}, area = extended;
    int kind = GetClipBox(dc, &box);
    if (kind == SIMPLEREGION || kind == COMPLEXREGION)
        IntersectRect(&area, &extended, &box);
    else if (kind == NULLREGION)
        area = {};
    return area;
}

// The series is drawn when a box of its line meets the rectangle: the first
// point's pixel, then the box between each point and the one before it.
bool lineMeets(const GraphPolyline &line, const RECT &r)
{
    for (size_t k = 0; k < line.starts.size(); ++k) {
        size_t begin = line.starts[k];
        size_t end = k + 1 < line.starts.size() ? line.starts[k + 1] : line.points.size();
        for (size_t i = begin; i < end; ++i) {
            const GraphPixelPoint &q = line.points[i];
            const GraphPixelPoint &p = i == begin ? q : line.points[i - 1];
            double x0 = std::min(p.x, q.x), x1 = std::max(p.x, q.x), y0 = std::min(p.y, q.y), y1 = std::max(p.y, q.y);
            if (i == begin) {
                x1 = x0 + 1;
                y1 = y0 + 1;
            }
            int64_t left = nearestGraphInt(x0), right = nearestGraphInt(x1);
            int64_t top = nearestGraphInt(y0), bottom = nearestGraphInt(y1);
            if (!(r.right < left || right < r.left || r.bottom < top || bottom < r.top))
                return true;
        }
    }
    return false;
}

// Marker centres inside the rectangle grown by half a marker, one per pixel.
// The pixels taken are marked in a grid over the grown rectangle; a marker
// larger than the plot many times over (its size is the caller's number)
// would make that grid larger than memory, so the grid reaches a bounded
// distance beyond the rectangle and the pixels further out, as far as half
// a marker, are kept in a set of the points found there (never more than
// the series has).
void thinnedMarkers(const GraphSeries &series, const PlotMapping &m, const RECT &r, float half,
                    std::vector<GpPointF> &out)
{
    out.clear();
    if (!(half >= 0) || r.right < r.left || r.bottom < r.top)
        return;
    const GraphPointArrays &p = series.points;
    const GraphView &v = m.view;
    // The centres sought: within half a marker of the rectangle, in pixels
    // that integers hold.
    double reach = std::min(double(half), GRAPH_PIXEL_LIMIT);
    double seekLeft = double(r.left) - reach, seekRight = double(r.right) + reach;
    double seekTop = double(r.top) - reach, seekBottom = double(r.bottom) + reach;
    // The grid: the rectangle and a reach that ordinary markers stay within.
    const double gridReach = std::min(reach, 256.0);
    int64_t left = int64_t(std::floor(double(r.left) - gridReach)),
            top = int64_t(std::floor(double(r.top) - gridReach));
    int64_t columns = int64_t(std::ceil(double(r.right) + gridReach)) - left + 1;
    int64_t rows = int64_t(std::ceil(double(r.bottom) + gridReach)) - top + 1;
    static std::vector<uint8_t> taken;
    taken.assign(size_t(columns) * size_t(rows), 0);
    std::unordered_set<uint64_t> takenBeyond;
    size_t first = 0, last = p.x.size();
    if (p.xMonotonic) {
        double from = v.xMin + (seekLeft - v.panX) * (v.xMax - v.xMin) / m.width;
        double to = v.xMin + (seekRight + 1 - v.panX) * (v.xMax - v.xMin) / m.width;
        findGraphVisibleRange(p.x.data(), p.x.size(), from, to, first, last);
    }
    for (size_t i = first; i < last; ++i) {
        double x = m.X(p.x[i]), y = m.Y(p.y[i]);
        if (!(x >= seekLeft && x <= seekRight && y >= seekTop && y <= seekBottom))
            continue;
        int64_t px = int64_t(std::floor(x)), py = int64_t(std::floor(y));
        int64_t cx = px - left, cy = py - top;
        if (cx >= 0 && cy >= 0 && cx < columns && cy < rows) {
            uint8_t &cell = taken[size_t(cy) * size_t(columns) + size_t(cx)];
            if (cell)
                continue;
            cell = 1;
        } else if (!takenBeyond.insert(uint64_t(uint32_t(int32_t(px))) << 32 | uint32_t(int32_t(py))).second) {
            continue;
        }
        out.push_back({float(x), float(y)});
    }
}

}  // namespace

void paintGraphSeries(HDC dc, const Graph &graph, GraphSeries &series, const PlotMapping &m,
                      std::vector<SeriesNameLabel> &labels)
{
    RECT client = {0, 0, LONG(nearestGraphInt(m.width)), LONG(nearestGraphInt(m.height))};
    RECT extended = {LONG(client.left - graph.xTickSpacing), LONG(client.top - graph.yTickSpacing),
                     LONG(client.right + graph.xTickSpacing), LONG(client.bottom + graph.yTickSpacing)};
    const GraphPointArrays &p = series.points;
    if (!p.x.empty()) {
        static GraphPolyline moved;
        double offsetX = 0, offsetY = 0;
        // The columns the extended rectangle needs, before the pan.
        const GraphPolyline &line = seriesLine(series, m, double(extended.left) - m.view.panX,
                                               double(extended.right) - m.view.panX, moved, offsetX, offsetY);
        RECT area = paintedArea(dc, extended);
        if (area.right > area.left && area.bottom > area.top && lineMeets(line, extended)) {
            if (series.hideLine != 1)
                drawSeriesLine(dc, series, series.lineCache.line, offsetX, offsetY, area);
            if (series.markerShape != 0) {
                static std::vector<GpPointF> markers;
                float half = float(series.markerSize) * float(currentGraphQuality().scale) / 2;
                // Thinning keeps the first point per pixel wherever the
                // rectangle starts: the markers reaching the area are the
                // same as over the whole rectangle.
                LONG grow = LONG(std::ceil(2 * currentGraphQuality().scale)) + 2;
                RECT around = {std::max(extended.left, area.left - grow), std::max(extended.top, area.top - grow),
                               std::min(extended.right, area.right + grow),
                               std::min(extended.bottom, area.bottom + grow)};
                thinnedMarkers(series, m, around, half, markers);
                drawGraphSeriesMarkers(dc, around, series, markers.data(), int(markers.size()));
            }
        }
    }
    if (series.name.empty() || series.nameLabel != 1)
        return;
    // The first point with the smallest pixel y; none at all for an empty
    // series or one whose points all lie beyond the search's start.
    float best = 16777215.0f;
    size_t found = p.y.size();
    for (size_t i = 0; i < p.y.size(); ++i) {
        double y = m.Y(p.y[i]);
        if (!(std::fabs(y) < 3.0e38))
            continue;
        if (float(y) < best) {
            best = float(y);
            found = i;
        }
    }
    if (found == p.y.size())
        return;
    double x = m.X(p.x[found]);
    if (!(std::fabs(x) < 3.0e38))
        return;
    int64_t tw = 0, th = 0;
    measureGraphText(dc, series.name.c_str(), &tw, &th, graph.seriesLabelFont);
    labels.push_back({float(x), best, float(tw), float(th), series.name, series.colour});
}

// ---- Name labels -----------------------------------------------------------------------------------

void paintGraphSeriesLabels(HDC dc, const Graph &graph, std::vector<SeriesNameLabel> &labels, const RECT &client)
{
    if (labels.empty())
        return;
    double scale = currentGraphQuality().scale;
    int64_t pad = nearestGraphInt(2 * scale);
    struct Box {
        int64_t left, top, right, bottom;
    };
    auto boxOf = [&](const SeriesNameLabel &l) {
        int64_t x = nearestGraphInt(l.x), y = nearestGraphInt(l.y);
        int64_t w = nearestGraphInt(double(l.textWidth) + 2.0 * double(pad));
        int64_t h = nearestGraphInt(double(l.textHeight) + 2.0 * double(pad));
        return Box{x, y, x + w, y + h};
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t a = 0; a < labels.size(); ++a) {
            for (size_t b = 0; b < labels.size(); ++b) {
                if (a == b)
                    continue;
                // Boxes that only touch do not overlap: a label moved to just
                // below another would otherwise move that one down in turn.
                Box A = boxOf(labels[a]), B = boxOf(labels[b]);
                if (!(A.right <= B.left || B.right <= A.left || A.bottom <= B.top || B.bottom <= A.top))
                    labels[b].y = labels[a].y + float(A.bottom - A.top);
            }
        }
    }
    for (const SeriesNameLabel &l : labels) {
        if (l.name.empty())
            continue;
        DWORD colour = (l.colour & 0xFF000000) | ((((l.colour >> 16) & 0xFF) / 2) << 16) |
                       ((((l.colour >> 8) & 0xFF) / 2) << 8) | ((l.colour & 0xFF) / 2);
        double bx = double(l.x) + double(pad);
        int64_t w = nearestGraphInt(double(l.textWidth) + 2.0 * double(pad));
        int64_t h = nearestGraphInt(double(l.textHeight) + 2.0 * double(pad));
        int64_t left = nearestGraphInt(bx), top = nearestGraphInt(l.y);
        if (client.right < left || left + w < client.left || client.bottom < top || top + h < client.top)
            continue;
        drawGraphRoundRect(dc, left, top, w, h, 10, 2, (l.colour & 0xFF000000) | 0x00FFFFFF, colour);
        drawGraphText(dc, float(bx + double(pad)), float(double(l.y) + double(pad)), l.name.c_str(), colour,
                      graph.seriesLabelFont, nullptr);
    }
}
