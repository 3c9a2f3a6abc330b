// graph_legend.cpp - the legend of a Graph: graphLegendWindowProc and
// layoutGraphLegend.
//
// The legend lists the series flagged for it that have a name: a line
// sample, a marker and the name per entry, in rows as wide as the plot area
// allows, centred just above it. All sizes are pixels of the current quality
// level, so the legend scales with the off-screen renderings.
//
// Adding series marks the legend dirty; the next refresh of the Graph lays it
// out once (graph.cpp, refreshGraph): laying it out per series added would
// measure every name again each time, quadratic in the number of series.
#include "graph/graph.h"
#include "graph/graph_drawing.h"
#include "graph/graph_support.h"
#include "graph/portable/graph_numbers.h"
#include "runtime/image.h"
#include <cmath>

namespace {

bool isLegendEntry(const GraphSeries &series)
{
    return series.inLegend == 1 && !series.name.empty();
}

}  // namespace

namespace {

// The legend's box above the plot (frame coordinates), empty when it lists
// nothing or does not fit; false when the names could not be measured.
bool legendBox(const Graph &graph, const RECT &plot, RECT &box)
{
    box = RECT{};
    double S = currentGraphQuality().scale;
    int64_t P = nearestGraphInt(S * 5);
    double cell = 30 * S;

    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        rt::noteSystemRefusal();  // the process's GDI table full
        return false;
    }
    int64_t available = nearestGraphInt(double(plot.right - plot.left) - 20 * S);

    // The names' sizes, measured once for both passes.
    struct Entry {
        int64_t width, height;
    };
    std::vector<Entry> entries;
    {
        GraphPaintScope scope(dc);
        for (const GraphSeries &series : graph.series)
            if (isLegendEntry(series)) {
                Entry e = {0, 0};
                measureGraphText(dc, series.name.c_str(), &e.width, &e.height, graph.legendFont);
                entries.push_back(e);
            }
    }
    DeleteDC(dc);

    int64_t x = P, rowWidth = 0;
    for (const Entry &e : entries) {
        x = nearestGraphInt(double(x + e.width) + cell);
        if (x > available - P)
            break;
        rowWidth = std::max(rowWidth, x);
    }
    if (rowWidth <= 0)
        return true;

    int64_t height = 0;
    x = P;
    for (const Entry &e : entries) {
        if (height == 0)
            height = e.height + 2 * P;
        if (double(rowWidth) < double(x + e.width) + cell) {
            x = 0;
            height += e.height;
        }
        x = nearestGraphInt(double(x + e.width) + cell);
    }
    int64_t width = rowWidth + 2 * P;
    int64_t left = plot.left + (plot.right - plot.left) / 2 - width / 2;
    int64_t top = plot.top - height - nearestGraphInt(10 * S);
    box = RECT{LONG(left), LONG(top), LONG(left + width), LONG(top + height)};
    return true;
}

}  // namespace

RECT computeGraphLegendBox(const Graph &graph, const RECT &plot)
{
    RECT box = {};
    legendBox(graph, plot, box);
    return box;
}

bool layoutGraphLegend(Graph &graph)
{
    graph.legendDirty = 0;
    if (!graph.legendWindow || !graph.plotWindow || !graph.frameWindow)
        return false;
    RECT plot = {};
    GetWindowRect(graph.plotWindow, &plot);
    MapWindowPoints(nullptr, graph.frameWindow, reinterpret_cast<POINT *>(&plot), 2);
    RECT box = {};
    if (!legendBox(graph, plot, box)) {
        graph.legendDirty = 1;  // no DC to measure with: laid out again at the next refresh
        return false;
    }
    int64_t width = box.right - box.left, height = box.bottom - box.top;
    if (width > 0)
        SetWindowPos(graph.legendWindow, HWND_TOP, int(box.left), int(box.top), int(width), int(height),
                     SWP_NOACTIVATE | SWP_NOREDRAW);
    else
        SetWindowPos(graph.legendWindow, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    bool changed = width != graph.legendWidth || height != graph.legendHeight;
    graph.legendWidth = width;
    graph.legendHeight = height;
    if (changed)
        refreshGraph(graph);
    return changed;
}

namespace {

void paintLegend(Graph &graph, HWND window, HDC dc)
{
    RECT c = {};
    graphClientRect(graph, window, c);
    if (!dc || c.right <= c.left || c.bottom <= c.top)
        return;
    GraphPaintScope scope(dc);
    double S = currentGraphQuality().scale;
    int64_t P = nearestGraphInt(S * 5);
    double cell = 30 * S;
    drawGraphFilledRect(dc, float(c.left), float(c.top), float(c.right - c.left), float(c.bottom - c.top), 1,
                        0xFFFFFFFF, 0xFF000000, 0);
    double x = double(P), y = double(P);
    for (const GraphSeries &series : graph.series) {
        if (!isLegendEntry(series))
            continue;
        int64_t tw = 0, th = 0;
        measureGraphText(dc, series.name.c_str(), &tw, &th, graph.legendFont);
        if (double(c.right - c.left - P) < x + double(tw) + cell) {
            x = double(P);
            y += double(th);
        }
        double middle = y + double(th) / 2;
        drawGraphLine(dc, float(x + double(P)), float(middle), float(x + cell - double(P)), float(middle),
                      float(series.lineWidth), series.colour, series.dashStyle, 1);
        int64_t marker = nearestGraphInt(double(series.markerSize) * S);
        double markerX = std::ceil(x + double(P) + (cell - double(P) / 2) / 2 - double(marker) / 2);
        drawGraphPointMarker(dc, float(markerX), float(middle), series.markerShape, series.colour,
                             float(series.markerSize));
        drawGraphText(dc, float(x + cell), float(y), series.name.c_str(), 0xFF000000, graph.legendFont, nullptr);
        x = double(nearestGraphInt(x + double(tw) + cell));
    }
}

}  // namespace

LRESULT CALLBACK graphLegendWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Graph *graph = graphOfWindow(window);
    if (!graph)
        return 0;
    switch (message) {
    case WM_NCDESTROY:
        RemovePropW(window, reinterpret_cast<LPCWSTR>(MAKEINTATOM(graphAtom)));
        break;
    case WM_GETMINMAXINFO:
        raiseGraphTrackingSize(reinterpret_cast<MINMAXINFO *>(lParam));
        break;
    case WM_PAINT:
        runGraphStep([&] { paintLegend(*graph, window, reinterpret_cast<HDC>(wParam)); });
        break;
    default:
        break;
    }
    return 0;
}
