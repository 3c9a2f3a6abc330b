// graph_plot.cpp - the plot area of a Graph: graphPlotWindowProc, the white
// background with its grid, and the painting of the data elements in their
// fixed order (zero axes, heat maps, rectangles, regions, bars, series, marker
// lines, labels, series name labels, the zoom box).
//
// Sections: helpers / grid / elements / kept picture / window procedure.
//
// Each erase and paint copies the view (range, pan, zoom box) under the
// record's viewLock once at its start and draws from that copy: the
// animation thread moves the view while the paint runs. Mapping is done in
// double precision and only pixels are narrowed (graph.h, PlotMapping), so a
// zoomed-in view far from zero keeps its fractions. One GDI+ graphics serves
// the whole paint (GraphPaintScope).
//
// Kept picture. On the screen the erase paints the whole plot (background,
// grid and elements, from one copy of the view) into a picture the Graph
// keeps, hands it to the context, and the paint that follows adds nothing. A
// pan by whole pixels that leaves the range, the size and the content alone
// moves the kept pixels and paints only what that cannot give: the strips the
// move uncovers and the parts that stay put while the data moves (zero axes
// and marker lines, drawn from edge to edge with their dashes and labels
// placed by the plot's edges; rectangle captions, centred on what is inside
// the plot), where they were and where they now are. Painting a strip is the
// whole paint clipped to it, so it draws what a fresh paint draws there; the
// rest rests on GDI+ drawing a shape moved by whole pixels as the same pixels
// moved (so it does under Wine, to the bit, for every element the tests
// draw). Where parts would need more
// (a heat map whose colour procedure is called at every paint, region
// captions placed by the plot's edges, series name labels), the zoom box is
// shown, or the pan has a fraction, the plot is painted whole into the
// picture. The content counter of the record (bumped by every public call
// that names the Graph) tells a picture of other content.
#include "graph/graph.h"
#include "core/image_convert.h"
#include "graph/graph_drawing.h"
#include "graph/graph_support.h"
#include "graph/portable/graph_numbers.h"
#include <windowsx.h>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// ---- Helpers ------------------------------------------------------------------------------

// floor and ceiling of a pixel, clamped first so that a far-away value
// cannot overflow an integer.
int64_t floorPixel(double v)
{
    if (!(v == v))
        return 0;
    v = std::max(-GRAPH_PIXEL_LIMIT, std::min(GRAPH_PIXEL_LIMIT, v));
    return int64_t(std::floor(v));
}

int64_t ceilPixel(double v)
{
    if (!(v == v))
        return 0;
    v = std::max(-GRAPH_PIXEL_LIMIT, std::min(GRAPH_PIXEL_LIMIT, v));
    return int64_t(std::ceil(v));
}

// A mapped coordinate that can be placed: a finite number. NaN, infinite
// values and mappings that overflow leave their element out (nothing of it
// has a place on the plot); far but finite ones are drawn, the primitives
// keeping them within range.
bool placeable(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The colour at half brightness: its alpha (or opaque), each channel halved.
DWORD halfColour(DWORD colour, bool opaque)
{
    DWORD alpha = opaque ? 0xFF000000 : (colour & 0xFF000000);
    return alpha | ((((colour >> 16) & 0xFF) / 2) << 16) | ((((colour >> 8) & 0xFF) / 2) << 8) | ((colour & 0xFF) / 2);
}

// Takes the client size, stores it as the plot size, and builds the mapping.
PlotMapping startPaint(Graph &graph, HWND window, RECT &client)
{
    graphClientRect(graph, window, client);
    PlotMapping mapping;
    mapping.width = double(client.right - client.left);
    mapping.height = double(client.bottom - client.top);
    // A page rendering leaves the screen's plot size to the zoom code.
    if (!renderContextOf(graph)) {
        GraphViewLock hold(graph);
        graph.plotWidth = nearestGraphInt(mapping.width);
        graph.plotHeight = nearestGraphInt(mapping.height);
    }
    mapping.view = takeGraphView(graph);
    return mapping;
}

bool drawable(const GraphView &view)
{
    return view.xMax > view.xMin && view.yMax > view.yMin;
}

// ---- Grid -------------------------------------------------------------------------------------

void eraseGrid(Graph &graph, HDC dc, const PlotMapping &m)
{
    const GraphView &v = m.view;
    double scale = currentGraphQuality().scale;
    int64_t want = nearestGraphInt(scale * graph.wantedTickDistance);
    if (want <= 0)
        return;
    int64_t pxi = nearestGraphInt(v.panX), pyi = nearestGraphInt(v.panY);
    int64_t mw = nearestGraphInt(scale * double(graph.majorGridWidth));
    int64_t nw = nearestGraphInt(scale * double(graph.minorGridWidth));
    double W = m.width, H = m.height;
    auto wanted = [](double length, int64_t step) {
        double n = std::floor(length / double(step));
        return n > double(GRAPH_TICK_COUNT_LIMIT) ? GRAPH_TICK_COUNT_LIMIT : int64_t(n);
    };
    int64_t nx = wanted(W, want), ny = wanted(H, want);
    if (!computeGraphTickStep(v.xMin, v.xMax, nx).valid || !computeGraphTickStep(v.yMin, v.yMax, ny).valid)
        return;
    int64_t cx = computeGraphTickCount(v.xMin, v.xMax, nx);
    int64_t cy = computeGraphTickCount(v.yMin, v.yMax, ny);

    // Tick values -1 .. count + 1, each read back from its label (made in one
    // walk: a label's sum builds on the one before it).
    auto values = [](double min, double max, int64_t wantedCount, int64_t count) {
        GraphTickLabels labels(min, max, wantedCount);
        std::vector<double> out;
        out.reserve(size_t(count + 3));
        for (int64_t i = -1; i <= count + 1; ++i)
            out.push_back(labels.value(i));
        return out;
    };
    std::vector<double> vx = values(v.xMin, v.xMax, nx, cx), vy = values(v.yMin, v.yMax, ny, cy);
    auto at = [](const std::vector<double> &list, int64_t i) { return list[size_t(i + 1)]; };
    auto offsetX = [&](double value) { return W * (value - v.xMin) / (v.xMax - v.xMin); };
    auto offsetY = [&](double value) { return H * (value - v.yMin) / (v.yMax - v.yMin); };
    int64_t sx = nearestGraphInt(std::fabs(double(nearestGraphInt(offsetX(at(vx, 1)))) - offsetX(at(vx, 0))));
    int64_t sy = nearestGraphInt(std::fabs(double(nearestGraphInt(offsetY(at(vy, 1)))) - offsetY(at(vy, 0))));

    bool minor = graph.minorGridShown == 1;
    auto vertical = [&](double value, int64_t width, DWORD colour) {
        double x = double(pxi) + offsetX(value);
        if (width > 1)
            x -= double(width) / 2;
        fillGraphVBar(dc, float(x), float(pyi - sy), float(H + 2.0 * double(sy)), float(width), colour, 0);
    };
    auto horizontal = [&](double value, int64_t width, DWORD colour) {
        double y = double(pyi) + H - offsetY(value);
        if (width > 1)
            y -= double(width) / 2;
        fillGraphHBar(dc, float(pxi - sx), float(y), float(W + 2.0 * double(sx)), float(width), colour, 0);
    };
    // Lines at least as wide as the space between them (sx, sy for the major
    // lines, half that for the minor ones) overlap into one band: it is
    // filled once, from the first line's edge to the last one's, so a paint
    // costs the plot's area whatever width the lines are given (a width of
    // 65,536 over thousands of ticks filled the plot thousands of times).
    auto overlap = [](int64_t width, double space) { return width > 1 && double(width) >= space; };
    auto verticalBand = [&](double from, double to, int64_t width, DWORD colour) {
        double x = double(pxi) + offsetX(from) - double(width) / 2;
        double w = offsetX(to) - offsetX(from) + double(width);
        x = std::max(x, double(pxi - sx) - double(width));
        w = std::min(w, W + 2.0 * double(sx) + 2.0 * double(width));
        fillGraphVBar(dc, float(x), float(pyi - sy), float(H + 2.0 * double(sy)), float(w), colour, 0);
    };
    auto horizontalBand = [&](double from, double to, int64_t width, DWORD colour) {
        double y = double(pyi) + H - offsetY(to) - double(width) / 2;
        double h = offsetY(to) - offsetY(from) + double(width);
        y = std::max(y, double(pyi - sy) - double(width));
        h = std::min(h, H + 2.0 * double(sy) + 2.0 * double(width));
        fillGraphHBar(dc, float(pxi - sx), float(y), float(W + 2.0 * double(sx)), float(h), colour, 0);
    };
    if (overlap(mw, double(sx)))
        verticalBand(at(vx, -1), at(vx, cx), mw, graph.majorGridColour);
    if (minor && overlap(nw, double(sx) / 2))
        verticalBand((at(vx, -1) + at(vx, 0)) / 2, (at(vx, cx) + at(vx, cx + 1)) / 2, nw, graph.minorGridColour);
    for (int64_t i = -1; i <= cx; ++i) {
        if (!overlap(mw, double(sx)))
            vertical(at(vx, i), mw, graph.majorGridColour);
        if (minor && !overlap(nw, double(sx) / 2))
            vertical((at(vx, i) + at(vx, i + 1)) / 2, nw, graph.minorGridColour);
    }
    if (overlap(mw, double(sy)))
        horizontalBand(at(vy, -1), at(vy, cy), mw, graph.majorGridColour);
    if (minor && overlap(nw, double(sy) / 2))
        horizontalBand((at(vy, -1) + at(vy, 0)) / 2, (at(vy, cy) + at(vy, cy + 1)) / 2, nw, graph.minorGridColour);
    for (int64_t j = -1; j <= cy; ++j) {
        if (!overlap(mw, double(sy)))
            horizontal(at(vy, j), mw, graph.majorGridColour);
        if (minor && !overlap(nw, double(sy) / 2))
            horizontal((at(vy, j) + at(vy, j + 1)) / 2, nw, graph.minorGridColour);
    }
}

void eraseWith(Graph &graph, HDC dc, const RECT &client, const PlotMapping &mapping)
{
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    if (white) {
        FillRect(dc, &client, white);
        DeleteObject(white);
    }
    if (graph.majorGridShown == 0 || !drawable(mapping.view))
        return;
    GraphPaintScope scope(dc);
    runGraphStep([&] { eraseGrid(graph, dc, mapping); });
}

// ---- Elements -----------------------------------------------------------------------------------

struct PlotPainter {
    Graph &graph;
    HDC dc;
    RECT client;
    PlotMapping m;

    void zeroAxes()
    {
        if (graph.zeroAxesShown != 1)
            return;
        int64_t u = floorPixel(m.X(0));
        int64_t t = ceilPixel(m.U(0));
        double W = m.width, H = m.height;
        if (0 < t && double(t) < H)
            drawGraphHLine(dc, 0, float(H - double(t)), float(W), float(graph.zeroAxesWidth), graph.zeroAxesColour, 2,
                           1);
        if (0 < u && double(u) < W)
            drawGraphVLine(dc, float(u), 0, float(H), float(graph.zeroAxesWidth), graph.zeroAxesColour, 2, 1);
    }

    void rectangle(const GraphRectangle &r)
    {
        if (!placeable({m.X(r.xFrom), m.X(r.xTo), m.U(r.yFrom), m.U(r.yTo)}))
            return;
        int64_t l = floorPixel(m.X(r.xFrom)) - 1;
        int64_t rt = floorPixel(m.X(r.xTo)) + 1;
        int64_t t = nearestGraphInt(m.height) - ceilPixel(m.U(r.yTo)) - 1;
        int64_t b = nearestGraphInt(m.height) - ceilPixel(m.U(r.yFrom)) + 1;
        if (client.right < l || rt < client.left || client.bottom < t || b < client.top)
            return;
        fillGraphRect(dc, float(l), float(t), float(rt - l), float(b - t), r.colour);
        if (r.outline == 1)
            drawGraphRectOutline(dc, float(l), float(t), float(rt - l), float(b - t), 1, halfColour(r.colour, true), 0);
        if (r.caption.empty())
            return;
        l = std::max<int64_t>(l, 0);
        t = std::max<int64_t>(t, 0);
        rt = std::min(rt, nearestGraphInt(m.width));
        b = std::min(b, nearestGraphInt(m.height));
        int64_t tw = 0, th = 0;
        measureGraphText(dc, r.caption.c_str(), &tw, &th, graph.captionFont);
        int64_t x = l + (rt - l) / 2 - tw / 2;
        int64_t y = t + (b - t) / 2 - th / 2;
        GraphClipRect clip(dc, int(l), int(t), int(rt), int(b));
        drawGraphText(dc, float(x), float(y), r.caption.c_str(), halfColour(r.colour, false), graph.captionFont,
                      nullptr);
    }

    void region(const GraphRegion &r)
    {
        size_t n = r.points.x.size();
        if (n == 0)
            return;
        std::vector<GpPointF> points(n);
        for (size_t i = 0; i < n; ++i) {
            double x = m.X(r.points.x[i]), y = m.Y(r.points.y[i]);
            if (!placeable({x, y}))
                return;
            points[i] = {float(floorPixel(x)), float(floorPixel(y))};
        }
        DWORD fill = 0, line = r.colour;
        if (r.filled == 1) {
            fill = r.colour;
            line = halfColour(r.colour, true);
        }
        drawGraphRegion(dc, client, points.data(), int(n), fill, line, float(r.lineWidth), r.dashStyle, r.filled,
                        r.closed, r.caption.c_str(), graph.captionFont);
    }

    void markerLine(const GraphMarkerLine &line)
    {
        if (!placeable({line.orientation == 0 ? m.X(line.value) : m.Y(line.value)}))
            return;
        DWORD labelColour = halfColour(line.colour, false);
        float width = float(line.width);
        int64_t tw = 0;
        if (!line.label.empty())
            measureGraphText(dc, line.label.c_str(), &tw, nullptr, line.font);
        auto draw = [&](double x1, double y1, double x2, double y2) {
            drawGraphLine(dc, float(x1), float(y1), float(x2), float(y2), width, line.colour, line.dashStyle, 0);
        };
        if (line.orientation == 0) {
            int64_t x = floorPixel(m.X(line.value));
            if (x < client.left || x > client.right)
                return;
            if (line.label.empty()) {
                draw(double(x), client.top, double(x), client.bottom);
                return;
            }
            double mid = double(client.bottom - client.top) / 2;
            draw(double(x), client.top, double(x), mid - double(tw) / 2);
            draw(double(x), mid + double(tw) / 2, double(x), client.bottom);
            drawGraphRotatedText(dc, float(x), float(mid), line.label.c_str(), labelColour, line.font, 270);
        } else {
            int64_t y = floorPixel(m.Y(line.value));
            if (y < client.top || y > client.bottom)
                return;
            if (line.label.empty()) {
                draw(client.left, double(y), client.right, double(y));
                return;
            }
            double mid = double(client.right - client.left) / 2;
            draw(client.left, double(y), mid - double(tw) / 2, double(y));
            draw(mid + double(tw) / 2, double(y), client.right, double(y));
            drawGraphRotatedText(dc, float(mid), float(y), line.label.c_str(), labelColour, line.font, 0);
        }
    }

    void label(const GraphLabel &l)
    {
        if (!placeable({m.X(double(l.x)), m.Y(double(l.y))}))
            return;
        int64_t x = floorPixel(m.X(double(l.x)));
        int64_t y = floorPixel(m.Y(double(l.y)));
        int64_t tw = 0;
        measureGraphText(dc, l.text.c_str(), &tw, nullptr, l.font);
        int64_t left = nearestGraphInt(double(x) - double(tw) / 2), right = nearestGraphInt(double(x) + double(tw) / 2);
        int64_t top = nearestGraphInt(double(y) - double(tw) / 2), bottom = nearestGraphInt(double(y) + double(tw) / 2);
        if (client.right < left || right < client.left || client.bottom < top || bottom < client.top)
            return;
        drawGraphRotatedText(dc, float(x), float(y), l.text.c_str(), l.colour, l.font,
                             nearestGraphInt(double(l.angle)));
    }

    void zoomBox()
    {
        const GraphView &v = m.view;
        if (v.zoomBoxShown != 1)
            return;
        int64_t x1 = std::min(v.anchorX, v.cornerX), x2 = std::max(v.anchorX, v.cornerX);
        int64_t y1 = std::min(v.anchorY, v.cornerY), y2 = std::max(v.anchorY, v.cornerY);
        drawGraphFilledRect(dc, float(x1), float(y1), float(x2 - x1), float(y2 - y1), 1, 0x230000FF, 0xC80000C8, 1);
    }

    // Each element on its own: one that cannot be drawn (runGraphStep)
    // leaves the others drawn.
    void paint()
    {
        runGraphStep([&] { zeroAxes(); });
        for (GraphHeatMap &map : graph.heatMaps)
            runGraphStep([&] { paintGraphHeatMap(dc, map, m); });
        for (const GraphRectangle &r : graph.rectangles)
            runGraphStep([&] { rectangle(r); });
        for (const GraphRegion &r : graph.regions)
            runGraphStep([&] { region(r); });
        for (GraphBarSet &set : graph.barSets)
            runGraphStep([&] { paintGraphBars(dc, graph, set, m); });
        std::vector<SeriesNameLabel> names;
        for (GraphSeries &series : graph.series)
            runGraphStep([&] { paintGraphSeries(dc, graph, series, m, names); });
        for (const GraphMarkerLine &line : graph.markerLines)
            runGraphStep([&] { markerLine(line); });
        for (const GraphLabel &l : graph.labels)
            runGraphStep([&] { label(l); });
        runGraphStep([&] { paintGraphSeriesLabels(dc, graph, names, client); });
        runGraphStep([&] { zoomBox(); });
    }
};

void paintWith(Graph &graph, HDC dc, const RECT &client, const PlotMapping &mapping)
{
    if (!drawable(mapping.view))
        return;
    GraphPaintScope scope(dc);
    PlotPainter painter = {graph, dc, client, mapping};
    painter.paint();
}

// ---- Kept picture ---------------------------------------------------------------------------

// Everything on the plot moves with a whole-pixel pan, or lies in a fixed area.
bool followsPan(const Graph &graph, const GraphView &view)
{
    if (view.zoomBoxShown)
        return false;
    for (const GraphHeatMap &map : graph.heatMaps)
        if (map.colourProc)
            return false;
    for (const GraphRegion &r : graph.regions)
        if (!r.caption.empty())
            return false;
    for (const GraphSeries &series : graph.series)
        if (series.nameLabel == 1 && !series.name.empty())
            return false;
    return true;
}

void addArea(std::vector<RECT> &areas, const RECT &client, int64_t l, int64_t t, int64_t r, int64_t b)
{
    RECT a = {LONG(std::max<int64_t>(l, client.left)), LONG(std::max<int64_t>(t, client.top)),
              LONG(std::min<int64_t>(r, client.right)), LONG(std::min<int64_t>(b, client.bottom))};
    if (a.left < a.right && a.top < a.bottom)
        areas.push_back(a);
}

// The parts of the plot that stay put while its data moves, for this view:
// each as wide as what is drawn there (width, label, smoothing) and a little more.
std::vector<RECT> fixedAreasOf(Graph &graph, HDC dc, const RECT &client, const PlotMapping &m)
{
    std::vector<RECT> areas;
    double scale = currentGraphQuality().scale;
    int64_t W = client.right, H = client.bottom;
    if (graph.zeroAxesShown == 1) {
        int64_t reach = int64_t(std::ceil(double(graph.zeroAxesWidth) * scale)) + 2;
        int64_t u = floorPixel(m.X(0)), t = ceilPixel(m.U(0));
        if (0 < t && double(t) < m.height) {
            int64_t y = int64_t(std::floor(m.height - double(t)));
            addArea(areas, client, 0, y - reach, W, y + reach + 1);
        }
        if (0 < u && double(u) < m.width)
            addArea(areas, client, u - reach, 0, u + reach + 1, H);
    }
    for (const GraphMarkerLine &line : graph.markerLines) {
        if (!placeable({line.orientation == 0 ? m.X(line.value) : m.Y(line.value)}))
            continue;
        int64_t reach = int64_t(std::ceil(double(line.width) * scale)) + 2;
        if (!line.label.empty()) {
            int64_t tw = 0, th = 0;
            measureGraphText(dc, line.label.c_str(), &tw, &th, line.font);
            reach += th;
        }
        if (line.orientation == 0) {
            int64_t x = floorPixel(m.X(line.value));
            addArea(areas, client, x - reach, 0, x + reach + 1, H);
        } else {
            int64_t y = floorPixel(m.Y(line.value));
            addArea(areas, client, 0, y - reach, W, y + reach + 1);
        }
    }
    for (const GraphRectangle &r : graph.rectangles) {
        if (r.caption.empty() || !placeable({m.X(r.xFrom), m.X(r.xTo), m.U(r.yFrom), m.U(r.yTo)}))
            continue;
        int64_t l = floorPixel(m.X(r.xFrom)) - 1, rt = floorPixel(m.X(r.xTo)) + 1;
        int64_t t = nearestGraphInt(m.height) - ceilPixel(m.U(r.yTo)) - 1;
        int64_t b = nearestGraphInt(m.height) - ceilPixel(m.U(r.yFrom)) + 1;
        addArea(areas, client, std::min(l, rt) - 2, std::min(t, b) - 2, std::max(l, rt) + 3, std::max(t, b) + 3);
    }
    return areas;
}

bool makePicture(GraphPlotPicture &picture, int width, int height)
{
    if (picture.dc && picture.width == width && picture.height == height)
        return true;
    picture.release();
    if (width < 1 || height < 1)
        return false;
    void *bits = nullptr;
    picture.bitmap = createDibSection(width, height, 32, true, &bits);
    picture.dc = picture.bitmap ? CreateCompatibleDC(nullptr) : nullptr;
    if (!picture.dc) {
        picture.release();
        return false;
    }
    picture.oldBitmap = SelectObject(picture.dc, picture.bitmap);
    picture.bits = static_cast<uint8_t *>(bits);
    picture.width = width;
    picture.height = height;
    return true;
}

// Moves the kept pixels by (dx, dy), both less than the picture's size;
// what is uncovered keeps old pixels until it is painted.
void movePixels(GraphPlotPicture &picture, int dx, int dy)
{
    GdiFlush();
    size_t stride = size_t(picture.width) * 4;
    size_t bytes = size_t(picture.width - std::abs(dx)) * 4;
    size_t to = size_t(std::max(dx, 0)) * 4, from = size_t(std::max(-dx, 0)) * 4;
    auto row = [&](int y) { return picture.bits + size_t(y) * stride; };
    if (dy > 0) {
        for (int y = picture.height - 1; y >= dy; --y)
            std::memmove(row(y) + to, row(y - dy) + from, bytes);
    } else {
        for (int y = 0; y < picture.height + dy; ++y)
            std::memmove(row(y) + to, row(y - dy) + from, bytes);
    }
}

// The erase and the paint, clipped to one area of the picture. The whole
// picture is painted without a clip: GDI+ under Wine draws a smoothed line
// over a clip region markedly slower than over none.
void paintArea(Graph &graph, HDC dc, const RECT &client, const PlotMapping &m, const RECT &area)
{
    bool whole = EqualRect(&area, &client) != 0;
    int saved = whole ? 0 : SaveDC(dc);
    if (!whole)
        IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    eraseWith(graph, dc, client, m);
    paintWith(graph, dc, client, m);
    if (!whole)
        RestoreDC(dc, saved);
}

// Brings the kept picture up to this paint's view and copies it to the
// context; false when there is no picture to keep (the plot is then painted
// straight into the context).
bool deliverPicture(Graph &graph, HDC dc, const RECT &client, const PlotMapping &m)
{
    GraphPlotPicture &picture = graph.plotPicture;
    if (!makePicture(picture, int(client.right), int(client.bottom)))
        return false;
    // Only what the context can show is painted and copied: a plot laid out
    // far larger than its frame (a margin far below zero) shows the part the
    // frame holds, and painting the rest cost every element its share of a
    // plot as large as the largest window, seconds a paint.
    RECT box = client, shown = {};
    int clipKind = GetClipBox(dc, &box);
    if (clipKind == NULLREGION || !IntersectRect(&shown, clipKind == ERROR ? &client : &box, &client)) {
        picture.valid = false;
        return true;
    }
    const GraphView &v = m.view;
    double scale = currentGraphQuality().scale;
    bool follows = followsPan(graph, v);
    double dx = v.panX - picture.panX, dy = v.panY - picture.panY;
    bool same = follows && picture.valid && picture.generation == graph.contentGeneration && picture.scale == scale &&
                picture.xMin == v.xMin && picture.xMax == v.xMax && picture.yMin == v.yMin && picture.yMax == v.yMax;
    bool whole = EqualRect(&picture.painted, &client) != 0;
    RECT inside = {};
    // A picture painted in part is moved by no pan: it is kept while it holds
    // what shows.
    bool move =
        same && dx == std::floor(dx) && dy == std::floor(dy) &&
        (whole ? std::fabs(dx) < m.width && std::fabs(dy) < m.height
               : dx == 0 && dy == 0 && IntersectRect(&inside, &shown, &picture.painted) && EqualRect(&inside, &shown));
    std::vector<RECT> fixed = follows ? fixedAreasOf(graph, picture.dc, client, m) : std::vector<RECT>();
    if (move) {
        int ix = int(dx), iy = int(dy);
        std::vector<RECT> areas;
        if (ix != 0 || iy != 0)
            movePixels(picture, ix, iy);
        if (ix > 0)
            areas.push_back({0, 0, ix, client.bottom});
        else if (ix < 0)
            areas.push_back({client.right + ix, 0, client.right, client.bottom});
        if (iy > 0)
            areas.push_back({0, 0, client.right, iy});
        else if (iy < 0)
            areas.push_back({0, client.bottom + iy, client.right, client.bottom});
        if (ix != 0 || iy != 0) {
            for (RECT was : picture.fixedAreas) {
                OffsetRect(&was, ix, iy);
                areas.push_back(was);
            }
            areas.insert(areas.end(), fixed.begin(), fixed.end());
        }
        for (const RECT &area : areas) {
            RECT inside = {};
            if (IntersectRect(&inside, &area, &client))
                paintArea(graph, picture.dc, client, m, inside);
        }
    } else {
        paintArea(graph, picture.dc, client, m, shown);
        picture.painted = shown;
    }
    GdiFlush();
    picture.valid = follows;
    picture.lastShifted = move;
    picture.xMin = v.xMin;
    picture.xMax = v.xMax;
    picture.yMin = v.yMin;
    picture.yMax = v.yMax;
    picture.panX = v.panX;
    picture.panY = v.panY;
    picture.scale = scale;
    picture.generation = graph.contentGeneration;
    picture.fixedAreas = std::move(fixed);

    BitBlt(dc, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top, picture.dc, shown.left,
           shown.top, SRCCOPY);
    return true;
}

// The picture is kept for the screen only: not for a page rendering (its own
// size and level), nor while windows on the plot's page are composed between
// the erase and the paint (the elements must lie over them).
bool keepsPicture(Graph &graph)
{
    if (renderContextOf(graph))
        return false;
    HWND page = GetPanelExWindow(reinterpret_cast<INT_PTR>(graph.plotWindow), 0);
    return page && !GetWindow(page, GW_CHILD);
}

void erasePlot(Graph &graph, HWND window, HDC dc)
{
    RECT client = {};
    PlotMapping mapping = startPaint(graph, window, client);
    graph.plotPicture.deliveredTo = nullptr;
    if (!dc)
        return;
    if (keepsPicture(graph) && deliverPicture(graph, dc, client, mapping)) {
        graph.plotPicture.deliveredTo = dc;
        return;
    }
    graph.plotPicture.valid = false;
    eraseWith(graph, dc, client, mapping);
}

void paintPlot(Graph &graph, HWND window, HDC dc)
{
    if (dc && graph.plotPicture.deliveredTo == dc) {
        graph.plotPicture.deliveredTo = nullptr;
        return;
    }
    RECT client = {};
    PlotMapping mapping = startPaint(graph, window, client);
    if (!dc)
        return;
    paintWith(graph, dc, client, mapping);
}

}  // namespace

// ---- Window procedure ------------------------------------------------------------------------------

namespace {

void plotMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Graph *graph = graphOfWindow(window);
    if (!graph)
        return;
    // Mouse input comes through the plot's page.
    bool fromPage = GetParent(window) == graph->plotWindow;
    switch (message) {
    case WM_NCDESTROY:
        RemovePropW(window, reinterpret_cast<LPCWSTR>(MAKEINTATOM(graphAtom)));
        break;
    case WM_GETMINMAXINFO:
        raiseGraphTrackingSize(reinterpret_cast<MINMAXINFO *>(lParam));
        break;
    case WM_SIZE:
        layoutGraphLegend(*graph);
        break;
    case WM_ERASEBKGND:
        erasePlot(*graph, window, reinterpret_cast<HDC>(wParam));
        break;
    case WM_PAINT:
        paintPlot(*graph, window, reinterpret_cast<HDC>(wParam));
        break;
    case WM_MOUSEWHEEL: {
        POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(graph->plotWindow, &at);
        zoomGraphByWheel(*graph, window, GET_WHEEL_DELTA_WPARAM(wParam), at);
        break;
    }
    case WM_LBUTTONDOWN:
        if (fromPage) {
            if (wParam & MK_CONTROL)
                trackGraphZoomBox(*graph, window, 1);
            else
                setGraphPanMode(*graph, window, 1);
        }
        break;
    case WM_LBUTTONUP:
        if (fromPage) {
            setGraphPanMode(*graph, window, -1);
            trackGraphZoomBox(*graph, window, -1);
        }
        break;
    case WM_MOUSEMOVE:
        graphMenuOwner = nullptr;
        if (fromPage && (wParam & MK_LBUTTON)) {
            setGraphPanMode(*graph, window, 0);
            trackGraphZoomBox(*graph, window, 0);
        }
        break;
    case WM_CAPTURECHANGED:
        // Capture taken away mid-drag (another window, a menu, a dialog): the
        // button-up will not come here, so the drag ends now.
        if (fromPage && reinterpret_cast<HWND>(lParam) != window)
            abandonGraphGestures(*graph);
        break;
    case WM_RBUTTONUP:
        if (fromPage) {
            POINT at;
            GetCursorPos(&at);
            showGraphMenu(*graph, window, at.x, at.y);
        }
        break;
    default:
        break;
    }
}

}  // namespace

LRESULT CALLBACK graphPlotWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    runGraphStep([&] { plotMessage(window, message, wParam, lParam); });
    return 0;
}
