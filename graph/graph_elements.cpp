// graph_elements.cpp - the element adders of a Graph: series, regions, heat
// maps (with their grid and label settings), bars, labels, marker lines and
// rectangles.
//
// The arrays come from outside code: counts are checked (not negative, at most
// GRAPH_MAX_ARRAY_COUNT, an address with any count above 0), heat-map shapes
// with a checked product, fonts against the list of Graph fonts, and a null
// text counts as "". An element is built whole before it is appended, so a
// refused call, or one that runs out of memory, adds nothing.
#include "graph/graph.h"
#include "graph/graph_fonts.h"
#include "graph/portable/graph_data.h"
#include <new>

namespace {

const wchar_t *textOrEmpty(const wchar_t *text)
{
    return text ? text : L"";
}

// 0 stands for the default; anything else must be a live Graph font.
bool isAcceptableFont(const GraphFont *font)
{
    return !font || graphFontList.contains(font);
}

// Appends the element and redraws when asked; its address is the handle.
template <typename Element>
Element *appendElement(Graph &graph, rt::CursorList<Element> &list, Element &&element, int noRedraw)
{
    Element *added = &list.append(std::move(element));
    if (noRedraw == 0)
        refreshGraph(graph);
    return added;
}

// Walks the Graph's heat maps from the start for the handle; the list's cursor
// is left on it.
GraphHeatMap *findHeatMap(Graph &graph, const GraphHeatMap *handle)
{
    if (!handle || !graph.heatMaps.select(handle))
        return nullptr;
    return graph.heatMaps.current();
}

}  // namespace

GraphSeries *AddGraphSeries(INT_PTR value, const double *points, INT64 count, DWORD colour, INT64 lineWidth,
                            INT64 dashStyle, const wchar_t *name, INT64 markerShape, INT64 markerSize, int hideLine,
                            int inLegend, int nameLabel, int noRedraw)
{
    Graph *graph = findGraph(value);
    if (!graph || !isGraphArrayAcceptable(points, count))
        return nullptr;
    try {
        GraphSeries series;
        if (!copyGraphPoints(points, count, series.points))
            return nullptr;
        series.colour = colour;
        series.name = textOrEmpty(name);
        series.lineWidth = lineWidth == 0 ? 2 : lineWidth;
        series.dashStyle = dashStyle;
        series.markerShape = markerShape;
        series.markerSize = markerSize == 0 ? 8 : markerSize;
        series.hideLine = uint8_t(hideLine);
        series.inLegend = uint8_t(inLegend);
        series.nameLabel = uint8_t(nameLabel);
        GraphSeries *added = &graph->series.append(std::move(series));
        // Laid out once by the next refresh, not once per series added.
        if (added->inLegend == 1)
            graph->legendDirty = 1;
        if (noRedraw == 0)
            refreshGraph(*graph);
        return added;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

GraphRegion *AddGraphRegion(INT_PTR value, const wchar_t *caption, DWORD colour, const double *points, INT64 count,
                            int filled, INT64 lineWidth, INT64 dashStyle, int closed, int noRedraw)
{
    Graph *graph = findGraph(value);
    if (!graph || !isGraphArrayAcceptable(points, count))
        return nullptr;
    try {
        GraphRegion region;
        if (!copyGraphPoints(points, count, region.points))
            return nullptr;
        region.caption = textOrEmpty(caption);
        region.colour = colour;
        region.lineWidth = lineWidth;
        region.dashStyle = dashStyle;
        region.closed = uint8_t(closed);
        region.filled = uint8_t(filled);
        return appendElement(*graph, graph->regions, std::move(region), noRedraw);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

GraphHeatMap *AddGraphHeatMap(INT_PTR value, double xFrom, double xTo, double yFrom, double yTo, const double *values,
                              INT64 highestColumn, INT64 highestRow, DWORD colour1, DWORD colour2, const wchar_t *name,
                              GraphColourProc colourProc, int noRedraw)
{
    Graph *graph = findGraph(value);
    int64_t columns = 0, rows = 0;
    if (!graph || !graphHeatMapShape(highestColumn, highestRow, columns, rows) || !values)
        return nullptr;
    try {
        GraphHeatMap map;
        map.name = textOrEmpty(name);
        map.xFrom = xFrom;
        map.xTo = xTo;
        map.yFrom = yFrom;
        map.yTo = yTo;
        map.colour1 = colour1;
        map.colour2 = colour2;
        map.colourProc = colourProc;
        map.font = graphHeatMapFont;
        map.columns = columns;
        map.rows = rows;
        // The caller's buffer holds the values column by column, rows of a
        // column together: the layout of the map itself.
        size_t cells = size_t(columns * rows);
        map.values.assign(values, values + cells);
        map.cellTexts.resize(cells);
        finiteGraphRange(map.values.data(), cells, map.minimum, map.maximum);
        return appendElement(*graph, graph->heatMaps, std::move(map), noRedraw);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

int SetGraphHeatMapGrid(INT_PTR value, GraphHeatMap *heatMap, int shown, INT64 width, DWORD colour, int noRedraw)
{
    Graph *graph = findGraph(value);
    GraphHeatMap *map = graph ? findHeatMap(*graph, heatMap) : nullptr;
    if (!map)
        return 0;
    map->cellBordersShown = uint8_t(shown);
    map->cellBorderWidth = width;
    map->cellBorderColour = colour;
    if (noRedraw == 0)
        refreshGraph(*graph);
    return 1;
}

int SetGraphHeatMapLabels(INT_PTR value, GraphHeatMap *heatMap, int valuesShown, int secondFlag, int noRedraw)
{
    Graph *graph = findGraph(value);
    GraphHeatMap *map = graph ? findHeatMap(*graph, heatMap) : nullptr;
    if (!map)
        return 0;
    map->valuesShown = uint8_t(valuesShown);
    map->secondDisplayFlag = uint8_t(secondFlag);
    if (noRedraw == 0)
        refreshGraph(*graph);
    return 1;
}

GraphBarSet *AddGraphBars(INT_PTR value, const GraphBar *bars, INT64 count, int orientation, int noRedraw)
{
    Graph *graph = findGraph(value);
    if (!graph || !isGraphArrayAcceptable(bars, count))
        return nullptr;
    try {
        GraphBarSet set;
        set.orientation = uint8_t(orientation);
        set.bars.assign(bars, bars + count);
        set.labels.reserve(size_t(count));
        for (GraphBar &bar : set.bars) {
            set.labels.emplace_back(textOrEmpty(bar.label));
            bar.rect = RECT{};  // written by the painter; the caller's value means nothing
        }
        GraphBarSet *added = appendElement(*graph, graph->barSets, std::move(set), 1);
        // The copies point at the set's own texts, where they now live.
        for (size_t i = 0; i < added->bars.size(); ++i)
            added->bars[i].label = added->labels[i].c_str();
        if (noRedraw == 0)
            refreshGraph(*graph);
        return added;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

GraphLabel *AddGraphLabel(INT_PTR value, const wchar_t *text, DWORD colour, GraphFont *font, float x, float y,
                          float angle, int noRedraw)
{
    Graph *graph = findGraph(value);
    if (!graph || !isAcceptableFont(font))
        return nullptr;
    try {
        GraphLabel label;
        label.text = textOrEmpty(text);
        label.colour = colour;
        label.font = font ? font : graphDefaultFont;
        label.x = x;
        label.y = y;
        label.angle = angle;
        return appendElement(*graph, graph->labels, std::move(label), noRedraw);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

GraphMarkerLine *AddGraphMarkerLine(INT_PTR handle, double value, int orientation, const wchar_t *text, DWORD colour,
                                    INT64 width, INT64 dashStyle, GraphFont *font, int noRedraw)
{
    Graph *graph = findGraph(handle);
    if (!graph || !isAcceptableFont(font))
        return nullptr;
    try {
        GraphMarkerLine line;
        line.label = textOrEmpty(text);
        line.orientation = uint8_t(orientation);
        line.value = value;
        line.colour = colour;
        line.width = width <= 0 ? 1 : width;
        line.dashStyle = dashStyle;
        line.font = font ? font : graphMarkerLineFont;
        return appendElement(*graph, graph->markerLines, std::move(line), noRedraw);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

GraphRectangle *AddGraphRectangle(INT_PTR value, double xFrom, double xTo, double yFrom, double yTo, DWORD colour,
                                  int outline, const wchar_t *caption, int noRedraw)
{
    Graph *graph = findGraph(value);
    if (!graph)
        return nullptr;
    try {
        GraphRectangle rectangle;
        rectangle.xFrom = xFrom;
        rectangle.xTo = xTo;
        rectangle.yFrom = yFrom;
        rectangle.yTo = yTo;
        rectangle.colour = colour;
        rectangle.caption = textOrEmpty(caption);
        rectangle.outline = uint8_t(outline);
        return appendElement(*graph, graph->rectangles, std::move(rectangle), noRedraw);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
