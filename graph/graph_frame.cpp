// graph_frame.cpp - the frame of a Graph: graphWindowProc, the layout that
// places the plot area, and the painting of everything outside the plot area
// (title, axis titles, tick labels) with the tick marks along its inner edges
// and the outline around it.
//
// Sections: layout / ticks / painting / window procedure.
//
// Layout. The plot area is inset by the margin on every side; the title band
// (twice the title gap) lies above it, the x-axis title below, the turned
// y-axis title on its left, and the legend between the title band and the
// plot (graph_numbers.h, computeGraphFrameLayout). WM_SIZE moves the plot
// window there; each paint lays out again, so the ticks follow the record.
//
// Ticks. Each axis gets the ticks of its view range for the wanted count
// (plot size / wanted distance); a tick is placed where its label, read back,
// says. A paint first folds whole tick steps of the pan offset into the view
// range (in one step), so the pan that is left lies within one tick spacing;
// the plot painter offsets its picture by that remainder. Labels and marks are
// drawn one tick beyond each end, so a panned view stays covered.
//
// | view                               | painted                                   |
// |------------------------------------|-------------------------------------------|
// | range empty or inverted            | titles and outline: no ticks to place     |
// | no tick step can be derived        | titles only: a span the labels cannot show |
// | a tick spacing below one pixel     | titles only: the ticks would pile up      |
// | otherwise                          | titles, ticks, labels, outline            |
#include "graph/graph.h"
#include "core/toolkit.h"
#include "graph/graph_drawing.h"
#include "graph/graph_support.h"
#include "graph/portable/graph_numbers.h"
#include "runtime/image.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// ---- Layout ----------------------------------------------------------------------------------

namespace {

struct TextSize {
    int64_t width = 0, height = 0;
};

TextSize measured(HDC dc, const std::wstring &text, const GraphFont *font)
{
    TextSize size;
    measureGraphText(dc, text.c_str(), &size.width, &size.height, font);
    return size;
}

// The measured texts of the layout, and the layout.
struct FrameLayout {
    TextSize title, xAxisTitle, yAxisTitle;
    int64_t clientWidth = 0, clientHeight = 0;
    GraphFrameLayout plot;
};

int64_t legendClientHeight(const Graph &graph)
{
    if (const GraphRenderContext *context = renderContextOf(graph))
        return context->legend.bottom - context->legend.top;
    RECT legend = {};
    if (!graph.legendWindow || !GetClientRect(graph.legendWindow, &legend))
        return 0;
    return legend.bottom - legend.top;
}

FrameLayout layOutFrame(const Graph &graph, HWND window, HDC dc)
{
    FrameLayout layout;
    RECT client = {};
    graphClientRect(graph, window, client);
    layout.clientWidth = client.right;
    layout.clientHeight = client.bottom;

    GraphFrameLayoutInput input;
    input.scale = currentGraphQuality().scale;
    input.clientWidth = client.right;
    input.clientHeight = client.bottom;
    input.plotMargin = graph.plotMargin;
    input.titleGap = graph.titleGap;
    input.axisTitleGap = graph.axisTitleGap;
    input.hasTitle = !graph.title.empty();
    if (input.hasTitle)
        layout.title = measured(dc, graph.title, graph.titleFont);
    input.hasXAxisTitle = !graph.xAxisTitle.empty();
    if (input.hasXAxisTitle) {
        layout.xAxisTitle = measured(dc, graph.xAxisTitle, graph.axisTitleFont);
        input.xAxisTitleHeight = layout.xAxisTitle.height;
    }
    input.hasYAxisTitle = !graph.yAxisTitle.empty();
    if (input.hasYAxisTitle) {
        layout.yAxisTitle = measured(dc, graph.yAxisTitle, graph.axisTitleFont);
        input.yAxisTitleHeight = layout.yAxisTitle.height;
    }
    input.legendHeight = legendClientHeight(graph);
    // The largest plot: a window can be no larger than the largest top-level
    // window (what a buffer is made for), a page no larger than itself.
    const QualityLevel &level = currentGraphQuality();
    input.largestPlotWidth = std::max<int64_t>(maxTrackWidth, level.pageWidth);
    input.largestPlotHeight = std::max<int64_t>(maxTrackHeight, level.pageHeight);
    layout.plot = computeGraphFrameLayout(input);
    return layout;
}

void onFrameSize(Graph &graph, HWND window)
{
    HDC dc = GetDC(window);
    if (!dc) {
        rt::noteSystemRefusal();  // the process's GDI table full
        return;
    }
    FrameLayout layout = layOutFrame(graph, window, dc);
    ReleaseDC(window, dc);
    const GraphFrameLayout &p = layout.plot;
    RECT now = {};
    GetWindowRect(graph.plotWindow, &now);
    MapWindowPoints(nullptr, GetParent(graph.plotWindow), reinterpret_cast<POINT *>(&now), 2);
    RECT wanted = {LONG(p.left), LONG(p.top), LONG(p.left + nearestGraphInt(p.width)),
                   LONG(p.top + nearestGraphInt(p.height))};
    // A refresh that leaves the plot where it is (every pan frame) moves
    // nothing: a move would size the plot again and lay the legend out again.
    if (!EqualRect(&now, &wanted))
        MoveWindow(graph.plotWindow, int(p.left), int(p.top), int(nearestGraphInt(p.width)),
                   int(nearestGraphInt(p.height)), FALSE);
}

// ---- Ticks -----------------------------------------------------------------------------------

// One axis of the view: its range, the wanted count, and the pixels it spans.
struct Axis {
    double min, max;
    int64_t wanted;
    double length;  // W or H
    // The labels are made in one walk for the range above and kept: a paint
    // asks each tick's value several times, and a tick's sum builds on the
    // one before it.
    mutable GraphTickLabels labels;

    Axis(double min, double max, int64_t wanted, double length)
        : min(min), max(max), wanted(wanted), length(length), labels(min, max, wanted)
    {
    }
    double value(int64_t index) const { return labels.value(index); }
    std::wstring label(int64_t index) const
    {
        std::wstring text = labels.text(index);
        // A label of (nearly) zero reached by additions keeps its error: show "0".
        if (float(graphTextValue(text)) == 0.0f)
            text = L"0";
        return text;
    }
    // Pixels from the axis' start to the value.
    double offset(double v) const { return length / (max - min) * (v - min); }
    // The indexes in [-1, count] of the ticks whose offset can lie within
    // [from, to]: found from the ticks' even steps, with a step to spare at
    // each end (a label read back from its text lies within a rounding of its
    // step). A plot far larger than its frame has thousands of ticks: only
    // those that can show are measured and drawn. The whole range when the
    // steps give no answer.
    void indexesWithin(double from, double to, int64_t count, int64_t &first, int64_t &last) const
    {
        first = -1;
        last = count;
        const GraphTickStep &tick = labels.step();
        double pixelsPerTick = length / (max - min) * tick.step;
        double start = offset(tick.graphMin);
        if (!tick.valid || !(pixelsPerTick > 0) || !std::isfinite(pixelsPerTick) || !std::isfinite(start))
            return;
        double lo = std::floor((from - start) / pixelsPerTick) - 1, hi = std::ceil((to - start) / pixelsPerTick) + 1;
        if (lo > double(first))
            first = lo > double(count) ? count + 1 : int64_t(lo);
        if (hi < double(last))
            last = hi < -1.0 ? -2 : int64_t(hi);
    }
};

int64_t wantedTickCount(double length, int64_t want)
{
    if (want <= 0)
        return 0;
    double count = std::floor(length / double(want));
    if (!(count > 0))
        return 0;
    return count > double(GRAPH_TICK_COUNT_LIMIT) ? GRAPH_TICK_COUNT_LIMIT : int64_t(count);
}

// Pixels between the first two ticks.
int64_t tickSpacing(const Axis &axis)
{
    int64_t first = nearestGraphInt(axis.offset(axis.value(0)));
    int64_t second = nearestGraphInt(axis.offset(axis.value(1)));
    return nearestGraphInt(std::fabs(double(second - first)));
}

// Folds whole spacings of the pan into the view range; the values move by
// direction times the step (x: the picture moves right as the values move
// down; y: down as they move up). Nothing is folded when the range would not
// stay drawable.
void foldPan(double &pan, double &min, double &max, int64_t spacing, double step, double direction)
{
    double steps = graphPanFoldSteps(pan, spacing);
    if (steps == 0)
        return;
    double shift = direction * steps * step;
    double newMin = min + shift, newMax = max + shift;
    if (!std::isfinite(newMin) || !std::isfinite(newMax) || !(newMax > newMin))
        return;
    min = newMin;
    max = newMax;
    pan = graphPanFoldRest(pan, spacing);
}

// ---- Painting --------------------------------------------------------------------------------

// The tick marks of one side of the plot, as spans along the axis cut to the
// clip [low, high): marks that overlap (a width at least their spacing) are
// filled once as one band, so the marks of a paint cost at most the clip's
// area whatever sizes they are given (thousands of marks of a huge width
// each filled the whole picture, for minutes). Marks of no or negative size
// draw nothing.
class TickMarkSpans {
public:
    TickMarkSpans(int64_t low, int64_t high) : low_(low), high_(high) {}
    void add(int64_t from, int64_t length)
    {
        if (length <= 0)
            return;
        int64_t to = 0;
        if (__builtin_add_overflow(from, length, &to))
            to = INT64_MAX;
        from = std::max(from, low_);
        to = std::min(to, high_);
        if (from < to)
            spans_.push_back({from, to});
    }
    // The spans in order, those that overlap or touch joined.
    std::vector<std::pair<int64_t, int64_t>> joined()
    {
        std::sort(spans_.begin(), spans_.end());
        std::vector<std::pair<int64_t, int64_t>> out;
        for (const auto &span : spans_) {
            if (!out.empty() && span.first <= out.back().second)
                out.back().second = std::max(out.back().second, span.second);
            else
                out.push_back(span);
        }
        return out;
    }

private:
    int64_t low_, high_;
    std::vector<std::pair<int64_t, int64_t>> spans_;
};

// A mark's extent across its axis, [from, from + length), cut to [low, high).
// False when nothing of it is left.
bool cutAcross(double from, double length, double low, double high, float &start, float &size)
{
    if (!(length > 0))
        return false;
    double to = std::min(from + length, high);
    from = std::max(from, low);
    if (!(from < to))
        return false;
    start = float(from);
    size = float(to - from);
    return true;
}

// Tick labels along an axis lie a quarter of a label's height apart at the
// least: with a tick every pixel (a wanted distance of 1) and a large font,
// hundreds of overlapping labels a paint, each drawn whole, took seconds, and
// labels closer than that cannot be read either way.
struct LabelSpacing {
    int64_t gap;
    int64_t last = INT64_MIN;  // where the label drawn last lies along the axis
    bool takes(int64_t place)
    {
        if (last != INT64_MIN && std::llabs(place - last) < gap)
            return false;
        last = place;
        return true;
    }
};

struct FramePainter {
    Graph &graph;
    HWND window;
    HDC dc;
    FrameLayout layout;
    int64_t inset, titleGap, axisTitleGap;
    int64_t left, top;
    double width, height;
    GraphView view = {};  // the view this paint draws, after folding
    bool draws = true;    // false: the ticks are laid out and left in the record, nothing is drawn

    FramePainter(Graph &g, HWND w, HDC d) : graph(g), window(w), dc(d), layout(layOutFrame(g, w, d))
    {
        inset = layout.plot.inset;
        titleGap = layout.plot.titleGap;
        axisTitleGap = layout.plot.axisTitleGap;
        left = layout.plot.left;
        top = layout.plot.top;
        width = layout.plot.width;
        height = layout.plot.height;
    }

    LabelSpacing labelSpacing() const
    {
        return LabelSpacing{std::max<int64_t>(1, measured(dc, L"0", graph.tickLabelFont).height / 4)};
    }

    void titles()
    {
        if (!graph.title.empty()) {
            // Centred over the plot window as it lies in this window.
            RECT plot = {};
            if (const GraphRenderContext *context = renderContextOf(graph)) {
                plot = context->plot;
            } else {
                GetWindowRect(graph.plotWindow, &plot);
                MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&plot), 2);
            }
            int64_t x = (plot.left + plot.right) / 2 - layout.title.width / 2;
            int64_t y = (inset + 2 * titleGap) / 2 - layout.title.height / 2;
            drawGraphText(dc, float(x), float(y), graph.title.c_str(), graph.titleColour, graph.titleFont, nullptr);
        }
        if (!graph.xAxisTitle.empty()) {
            const TextSize &t = layout.xAxisTitle;
            int64_t x = nearestGraphInt(double(left) + width / 2 - double(t.width) / 2);
            int64_t y = layout.clientHeight - t.height - 2 * axisTitleGap;
            drawGraphText(dc, float(x), float(y), graph.xAxisTitle.c_str(), graph.axisTitleColour, graph.axisTitleFont,
                          nullptr);
        }
        if (!graph.yAxisTitle.empty()) {
            const TextSize &t = layout.yAxisTitle;
            int64_t x = 2 * axisTitleGap + t.height / 2;
            int64_t y = nearestGraphInt(double(top) + height / 2);
            drawGraphRotatedText(dc, float(x), float(y), graph.yAxisTitle.c_str(), graph.axisTitleColour,
                                 graph.axisTitleFont, 270);
        }
    }

    // Ticks and labels; false when the paint stops after the titles. An empty
    // view range has no ticks but keeps its outline.
    bool ticks()
    {
        // The animations move the view on their own thread: work from a copy
        // and fold into the record by difference, so a step they take
        // meanwhile is kept.
        view = takeGraphView(graph);
        if (!(view.xMin < view.xMax) || !(view.yMin < view.yMax))
            return true;
        double scale = currentGraphQuality().scale;
        int64_t want = scaledGraphSize(graph.wantedTickDistance, scale);
        int64_t tickLength = scaledGraphSize(double(graph.tickLength), scale);
        int64_t tickWidth = scaledGraphSize(double(graph.tickWidth), scale);
        int64_t labelGap = scaledGraphSize(double(graph.tickLabelGap), scale);

        Axis x(view.xMin, view.xMax, wantedTickCount(width, want), width);
        Axis y(view.yMin, view.yMax, wantedTickCount(height, want), height);
        if (!x.labels.step().valid || !y.labels.step().valid)
            return false;
        int64_t countX = std::max<int64_t>(2, computeGraphTickCount(x.min, x.max, x.wanted));
        int64_t countY = std::max<int64_t>(2, computeGraphTickCount(y.min, y.max, y.wanted));

        int64_t spacingX = tickSpacing(x), spacingY = tickSpacing(y);
        graph.xTickSpacing = spacingX;
        graph.yTickSpacing = spacingY;
        if (spacingX < 1 || spacingY < 1)
            return false;

        GraphView folded = view;
        foldPan(folded.panX, folded.xMin, folded.xMax, spacingX, std::fabs(x.value(1) - x.value(2)), -1);
        foldPan(folded.panY, folded.yMin, folded.yMax, spacingY, std::fabs(y.value(countY - 1) - y.value(countY - 2)),
                1);
        if (folded.panX != view.panX || folded.panY != view.panY) {
            GraphViewLock hold(graph);
            graph.viewXMin += folded.xMin - view.xMin;
            graph.viewXMax += folded.xMax - view.xMax;
            graph.viewYMin += folded.yMin - view.yMin;
            graph.viewYMax += folded.yMax - view.yMax;
            graph.panX += folded.panX - view.panX;
            graph.panY += folded.panY - view.panY;
        }
        view = folded;
        x = Axis(view.xMin, view.xMax, x.wanted, width);
        y = Axis(view.yMin, view.yMax, y.wanted, height);

        graph.firstXTickValue = x.value(-1);
        graph.lastXTickValue = x.value(countX);
        graph.firstYTickValue = y.value(-1);
        graph.lastYTickValue = y.value(countY);
        if (!draws)
            return true;

        xTicks(x, countX, tickLength, tickWidth, labelGap);
        yTicks(y, countY, tickLength, tickWidth, labelGap);
        return true;
    }

    void xTicks(const Axis &x, int64_t count, int64_t tickLength, int64_t tickWidth, int64_t labelGap)
    {
        auto place = [&](int64_t i) {
            int64_t px = nearestGraphInt(double(left) + x.offset(x.value(i)));
            if (tickWidth >= 2)
                px -= tickWidth / 2;
            return nearestGraphInt(double(px) + view.panX);
        };
        int64_t right = nearestGraphInt(double(left) + width);
        // Only ticks within a frame's width of the frame can show (labels are
        // centred on their ticks).
        int64_t from = 0, to = 0;
        double reach = double(layout.clientWidth) + double(std::max<int64_t>(tickWidth, 0));
        x.indexesWithin(-reach - double(left) - view.panX,
                        reach + double(layout.clientWidth) - double(left) - view.panX, count, from, to);
        if (graph.tickMarksShown) {
            // One clip for every mark: the marks lie within the plot's columns.
            GraphClipRect clip(dc, int(left), 0, int(right), int(layout.clientHeight));
            int64_t last = nearestGraphInt(double(left) + width + double(tickWidth));
            TickMarkSpans marks(left, right);
            for (int64_t i = from; i <= to; ++i) {
                int64_t px = place(i);
                if (left <= px + tickWidth && px + tickWidth <= last)
                    marks.add(px, tickWidth);
            }
            double low = 0, high = double(layout.clientHeight), length = double(tickLength);
            float y1 = 0, y2 = 0, h1 = 0, h2 = 0;
            bool upper = cutAcross(double(top), length, low, high, y1, h1);
            bool lower = cutAcross(double(top) + height - length, length, low, high, y2, h2);
            for (const auto &span : marks.joined()) {
                float x = float(span.first), w = float(span.second - span.first);
                if (upper)
                    fillGraphVBar(dc, x, y1, h1, w, graph.tickColour, 0);
                if (lower)
                    fillGraphVBar(dc, x, y2, h2, w, graph.tickColour, 0);
            }
        }
        // A label is centred on its tick whatever the mark's width: only the
        // ticks whose middles lie within a frame's width of the frame are
        // labelled (with marks a billion pixels wide, every tick of the axis
        // is near enough for its mark, and making and measuring ten thousand
        // labels took seconds a paint).
        x.indexesWithin(-double(layout.clientWidth) - double(left) - view.panX,
                        2 * double(layout.clientWidth) - double(left) - view.panX, count, from, to);
        int64_t halfWidth = nearestGraphInt(double(tickWidth) / 2);
        LabelSpacing spacing = labelSpacing();
        for (int64_t i = from; i <= to; ++i) {
            int64_t px = place(i);
            if (!(left <= px + halfWidth && double(px + halfWidth) <= double(left) + width) || !spacing.takes(px))
                continue;
            std::wstring text = x.label(i);
            TextSize size = measured(dc, text, graph.tickLabelFont);
            double tx = double(px) - (double(size.width) / 2 - double(tickWidth) / 2);
            double ty = double(top) + height + double(labelGap);
            drawGraphText(dc, float(tx), float(ty), text.c_str(), graph.tickLabelColour, graph.tickLabelFont, nullptr);
        }
    }

    void yTicks(const Axis &y, int64_t count, int64_t tickLength, int64_t tickWidth, int64_t labelGap)
    {
        auto place = [&](int64_t i) {
            int64_t py = nearestGraphInt(double(top) + height - y.offset(y.value(i)));
            if (tickWidth >= 2)
                py -= tickWidth / 2;
            return nearestGraphInt(double(py) + view.panY);
        };
        int64_t bottom = nearestGraphInt(double(top) + height);
        // Pixel rows run against the values: row = top + height - offset + pan.
        int64_t from = 0, to = 0;
        double reach = double(layout.clientHeight) + double(std::max<int64_t>(tickWidth, 0));
        double base = double(top) + height + view.panY;
        y.indexesWithin(base - reach - double(layout.clientHeight), base + reach, count, from, to);
        if (graph.tickMarksShown) {
            GraphClipRect clip(dc, 0, int(top), int(layout.clientWidth), int(bottom));
            int64_t last = nearestGraphInt(double(top) + height + double(tickWidth));
            TickMarkSpans marks(top, bottom);
            for (int64_t i = from; i <= to; ++i) {
                int64_t py = place(i);
                if (top <= py + tickWidth && py + tickWidth <= last)
                    marks.add(py, tickWidth);
            }
            double low = 0, high = double(layout.clientWidth), length = double(tickLength);
            double rightEdge = double(nearestGraphInt(double(left) + width)) - length;
            float x1 = 0, x2 = 0, w1 = 0, w2 = 0;
            bool leftSide = cutAcross(double(left), length, low, high, x1, w1);
            bool rightSide = cutAcross(rightEdge, length, low, high, x2, w2);
            for (const auto &span : marks.joined()) {
                float y = float(span.first), h = float(span.second - span.first);
                if (leftSide)
                    fillGraphHBar(dc, x1, y, w1, h, graph.tickColour, 0);
                if (rightSide)
                    fillGraphHBar(dc, x2, y, w2, h, graph.tickColour, 0);
            }
        }
        // Labelled: the ticks whose middles lie within a frame's height of it.
        y.indexesWithin(base - 2 * double(layout.clientHeight), base + double(layout.clientHeight), count, from, to);
        int64_t halfWidth = nearestGraphInt(double(tickWidth) / 2);
        LabelSpacing spacing = labelSpacing();
        for (int64_t i = from; i <= to; ++i) {
            int64_t py = place(i);
            if (!(top <= py + halfWidth && double(py + halfWidth) <= double(top) + height) || !spacing.takes(py))
                continue;
            std::wstring text = y.label(i);
            TextSize size = measured(dc, text, graph.tickLabelFont);
            double tx = double(left) - double(size.width + labelGap);
            double ty = double(py) - (double(size.height) / 2 - double(tickWidth) / 2);
            drawGraphText(dc, float(tx), float(ty), text.c_str(), graph.tickLabelColour, graph.tickLabelFont, nullptr);
        }
    }

    void outline()
    {
        drawGraphRectOutline(dc, float(left), float(top), float(width), float(height), float(graph.frameWidth),
                             graph.frameColour, 1);
    }
};

// The rows a pan or a zoom changes: the plot with its outline, and the tick labels
// beside and below it (half a label above and below the plot for the y
// labels, the x labels under it), across the whole width. The titles lie
// outside and stay as they are.
RECT panBand(const Graph &graph, HDC dc, const FramePainter &p)
{
    double scale = currentGraphQuality().scale;
    int64_t labelHeight = measured(dc, L"0", graph.tickLabelFont).height;
    int64_t stroke = scaledGraphSize(double(graph.frameWidth), scale);
    int64_t labelGap = scaledGraphSize(double(graph.tickLabelGap), scale);
    int64_t above = std::max(labelHeight, stroke) + 2;
    int64_t below = std::max(labelGap + labelHeight, stroke) + 2;
    return RECT{0, LONG(p.top - above), LONG(p.layout.clientWidth),
                LONG(nearestGraphInt(double(p.top) + p.height) + below)};
}

void onFramePaint(Graph &graph, HWND window, HDC dc)
{
    if (!dc)
        return;
    GraphPaintScope scope(dc);  // one GDI+ graphics for the whole frame
    FramePainter painter(graph, window, dc);
    painter.titles();
    if (painter.ticks())
        painter.outline();
    if (!renderContextOf(graph)) {
        // Only a paint of the whole frame shows the content of this count.
        RECT clip = {}, client = {0, 0, LONG(painter.layout.clientWidth), LONG(painter.layout.clientHeight)}, both = {};
        int kind = GetClipBox(dc, &clip);
        bool whole = kind == ERROR || (IntersectRect(&both, &clip, &client) && EqualRect(&both, &client));
        RECT band = panBand(graph, dc, painter);
        GraphViewLock hold(graph);
        graph.panRepaintArea = band;
        if (whole)
            graph.panRepaintGeneration = graph.contentGeneration.load();
    }
}

}  // namespace

// ---- Window procedure --------------------------------------------------------------------------

void layOutGraphTicks(Graph &graph, HWND frame, HDC dc)
{
    GraphPaintScope scope(dc);
    FramePainter painter(graph, frame, dc);
    painter.draws = false;
    painter.ticks();
}

RECT layOutGraphPlot(const Graph &graph, HWND frame, HDC dc)
{
    const GraphFrameLayout p = layOutFrame(graph, frame, dc).plot;
    return RECT{LONG(p.left), LONG(p.top), LONG(p.left + nearestGraphInt(p.width)),
                LONG(p.top + nearestGraphInt(p.height))};
}

void raiseGraphTrackingSize(MINMAXINFO *info)
{
    if (!info)
        return;
    const QualityLevel &level = currentGraphQuality();
    if (info->ptMaxTrackSize.x < level.pageWidth)
        info->ptMaxTrackSize.x = LONG(level.pageWidth);
    if (info->ptMaxTrackSize.y < level.pageHeight)
        info->ptMaxTrackSize.y = LONG(level.pageHeight);
}

namespace {

LRESULT frameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Graph *graph = graphOfWindow(window);
    if (!graph)
        return 0;
    switch (message) {
    case WM_DESTROY:
        // Gestures and animations end with the first message of the
        // destruction; the record stays until the threads let go of them.
        if (window == graph->frameWindow)
            stopGraphAnimations(*graph);
        break;
    case WM_NCDESTROY:
        // The page's own destruction reaches this procedure too; the record
        // belongs to the frame window.
        if (window == graph->frameWindow)
            destroyGraphRecord(graph, window);
        return 0;
    case WM_RBUTTONUP:
        if (window != graph->frameWindow && GetParent(window) == graph->frameWindow) {
            POINT at;
            GetCursorPos(&at);
            showGraphMenu(*graph, window, at.x, at.y);
        }
        return 0;
    case WM_COMMAND:
        handleGraphCommand(*graph, window, message, wParam, lParam);
        // The Graph's own commands are answered here: they do not travel on
        // to the frame's parent.
        return isGraphCommand(message, wParam) ? 1 : 0;
    case WM_MOUSEMOVE:
        graphMenuOwner = nullptr;
        break;
    case WM_GETMINMAXINFO:
        raiseGraphTrackingSize(reinterpret_cast<MINMAXINFO *>(lParam));
        return 0;
    case WM_SIZE:
        onFrameSize(*graph, graph->frameWindow);
        return 0;
    case WM_PAINT:
        onFramePaint(*graph, window, reinterpret_cast<HDC>(wParam));
        return 0;
    default:
        break;
    }
    if (graph->userCallback)
        CallWindowProcW(graph->userCallback, window, message, wParam, lParam);
    return 0;
}

}  // namespace

LRESULT CALLBACK graphWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    runGraphStep([&] { result = frameMessage(window, message, wParam, lParam); });
    return result;
}
