// graph.cpp - the Graph as a whole: finding its record, creation and
// destruction, the functions that address the whole Graph, and the settings.
//
// Sections: records / creation / destruction / the Graph as a whole /
// settings / tooltip.
//
// Every public function takes the Graph as a control ID or one of its three
// windows and answers 0, changing nothing, when that names no live Graph or
// when it is called off the user-interface thread: the record, its lists,
// the fonts and the paint scopes are that thread's, without locks, and a
// window of that thread cannot be destroyed from another.
// Setters with noRedraw 0 lay the Graph out and repaint it before they return.
#include "graph/graph.h"
#include "ostrel.h"
#include "core/control_ids.h"
#include "core/toolkit.h"
#include "graph/graph_fonts.h"
#include "graph/graph_support.h"
#include "graph/portable/graph_numbers.h"
#include "runtime/live_objects.h"
#include "runtime/image.h"
#include <algorithm>
#include <cmath>
#include <commctrl.h>
#include <new>

// ---- Records ---------------------------------------------------------------------------

namespace {

// Every record from its creation to its destruction: SetGraphToolTip takes a
// record from the caller, and a window property could outlive its record.
rt::LiveObjects liveGraphs;

LPCWSTR graphProperty()
{
    return reinterpret_cast<LPCWSTR>(MAKEINTATOM(graphAtom));
}

}  // namespace

bool isLiveGraph(const Graph *graph)
{
    return liveGraphs.contains(graph);
}

Graph *graphOfWindow(HWND window)
{
    if (!window || !graphAtom)
        return nullptr;
    auto *graph = static_cast<Graph *>(GetPropW(window, graphProperty()));
    if (!graph) {
        HWND parent = GetParent(window);
        graph = parent ? static_cast<Graph *>(GetPropW(parent, graphProperty())) : nullptr;
    }
    return isLiveGraph(graph) ? graph : nullptr;
}

namespace {

Graph *lookUpGraph(INT_PTR value)
{
    if (!onToolkitThread())
        return nullptr;
    HWND window = controlWindowFromValue(int64_t(value));
    if (!window || !graphAtom || !IsWindow(window))
        return nullptr;
    auto *graph = static_cast<Graph *>(GetPropW(window, graphProperty()));
    return isLiveGraph(graph) ? graph : nullptr;
}

}  // namespace

Graph *findGraph(INT_PTR value)
{
    Graph *graph = lookUpGraph(value);
    // Whatever the caller goes on to change (an element, a colour, a font, a
    // setting with or without a redraw), a kept plot picture no longer shows it.
    if (graph)
        ++graph->contentGeneration;
    return graph;
}

GraphView takeGraphView(Graph &graph)
{
    if (const GraphRenderContext *context = renderContextOf(graph))
        return context->view;
    GraphViewLock hold(graph);
    return GraphView{graph.viewXMin,       graph.viewXMax,       graph.viewYMin,      graph.viewYMax,
                     graph.panX,           graph.panY,           graph.zoomBoxShown,  graph.zoomBoxAnchorX,
                     graph.zoomBoxAnchorY, graph.zoomBoxCornerX, graph.zoomBoxCornerY};
}

void refreshGraph(Graph &graph)
{
    HWND frame = graph.frameWindow;
    // Series added for the legend since the last refresh are laid out once
    // here; the layout refreshes again itself when the legend's size changes.
    if (graph.legendDirty && layoutGraphLegend(graph))
        return;
    graphWindowProc(frame, WM_SIZE, 0, 0);
    RefreshPanelEx(reinterpret_cast<INT_PTR>(frame), nullptr, 0);
}

void refreshGraphView(Graph &graph)
{
    RECT band = {};
    {
        GraphViewLock hold(graph);
        if (graph.panRepaintGeneration == graph.contentGeneration.load())
            band = graph.panRepaintArea;
    }
    RefreshPanelEx(reinterpret_cast<INT_PTR>(graph.frameWindow), IsRectEmpty(&band) ? nullptr : &band, 0);
}

// Ends a setter: redraws unless asked not to; the setter's result.
static int settled(Graph &graph, int noRedraw)
{
    if (noRedraw == 0)
        refreshGraph(graph);
    return 1;
}

// ---- Creation ----------------------------------------------------------------------------

namespace {

// The containers made so far by CreateGraph, freed in reverse order when a step fails.
struct MadeContainers {
    HWND frame = nullptr, plot = nullptr, legend = nullptr;
    void freeAll()
    {
        for (HWND window : {legend, plot, frame})
            if (window)
                FreePanelEx(reinterpret_cast<INT_PTR>(window));
    }
};

// A PanelEx made with Ostrel_Any: its window, or 0.
HWND makeContainer(HWND parent, int x, int y, int width, int height, WNDPROC callback)
{
    INT_PTR id = CreatePanelEx(Ostrel_Any, parent, x, y, width, height, callback);
    return id ? GetPanelExWindow(id, -1) : nullptr;
}

// A frame no larger than the largest window (or the page of the current
// level, where that is larger): a window beyond it shows no more, and its
// container's buffer covers all of it, so a width of 2^31 - 1 (a window of
// 32,767 pixels) made a buffer of 128 MB at each paint that followed.
void boundFrameSize(int &width, int &height)
{
    const QualityLevel &level = currentGraphQuality();
    width = int(std::min<int64_t>(width, std::max<int64_t>(maxTrackWidth, level.pageWidth)));
    height = int(std::min<int64_t>(height, std::max<int64_t>(maxTrackHeight, level.pageHeight)));
}

void fillDefaults(Graph &graph)
{
    graph.titleFont = graphTitleFont;
    graph.axisTitleFont = graphAxisTitleFont;
    graph.tickLabelFont = graphAxisLabelFont;
    graph.captionFont = graphCaptionFont;
    graph.seriesLabelFont = graphSeriesFont;
    graph.barLabelFont = graphBarLabelFont;
    graph.barValueFont = graphBarValueFont;
    graph.legendFont = graphLegendFont;
}

}  // namespace

INT_PTR CreateGraph(HWND parent, INT_PTR id, int x, int y, int width, int height, WNDPROC callback)
{
    if (!onToolkitThread() || !parent || !IsWindow(parent))
        return 0;
    ControlIdEntry *entry = allocateControlId(id);
    if (!entry)
        return 0;
    int64_t controlId = entry->id;

    MadeContainers made;
    auto fail = [&]() -> INT_PTR {
        made.freeAll();
        releaseControlId(controlId);  // the ID is free again for the caller's next try
        return 0;
    };

    boundFrameSize(width, height);
    made.frame = makeContainer(parent, x, y, width, height, graphWindowProc);
    if (!made.frame)
        return fail();
    HWND framePage = AddPanelExPage(reinterpret_cast<INT_PTR>(made.frame), 1);
    if (!framePage)
        return fail();

    RECT client = {};
    GetClientRect(made.frame, &client);
    int inset = int(scaledGraphSize(60.0, currentGraphQuality().scale));
    made.plot = makeContainer(framePage, inset, inset, client.right - 2 * inset, client.bottom - 2 * inset,
                              graphPlotWindowProc);
    if (!made.plot || !AddPanelExPage(reinterpret_cast<INT_PTR>(made.plot), -1))
        return fail();
    SetPanelExPageCursor(reinterpret_cast<INT_PTR>(made.plot), 0, reinterpret_cast<INT_PTR>(IDC_CROSS));

    made.legend = makeContainer(framePage, 0, 0, 500, 100, graphLegendWindowProc);
    if (!made.legend || !AddPanelExPage(reinterpret_cast<INT_PTR>(made.legend), -1))
        return fail();
    const int keep = PANELEXPAGE_KEEP;
    SetPanelExPageBackground(reinterpret_cast<INT_PTR>(made.legend), 0, keep, reinterpret_cast<HANDLE>(INT_PTR(keep)),
                             keep, keep, keep, keep, PANELEXPAGE_HITTRANSPARENT, 1);

    Graph *graph = new (std::nothrow) Graph;
    if (!graph)
        return fail();
    graph->controlId = controlId;
    graph->frameWindow = made.frame;
    graph->plotWindow = made.plot;
    graph->legendWindow = made.legend;
    graph->userCallback = callback;
    fillDefaults(*graph);
    liveGraphs.add(graph);
    entry->window = made.frame;

    for (HWND window : {made.frame, made.plot, made.legend})
        SetPropW(window, graphProperty(), graph);

    // The legend starts at 500 x 100; laying it out (empty, so 0 x 0) before
    // the frame's first layout keeps the plot window and the ticks the first
    // paint draws in the same place.
    // Laid out with DCs the system may refuse (its GDI table full): the
    // legend would then cover the frame at its first size, and nothing lays
    // a Graph out again until its next change. No Graph then.
    const long refusedBefore = rt::systemRefusals();
    layoutGraphLegend(*graph);
    graphWindowProc(made.frame, WM_SIZE, 0, 0);
    if (rt::systemRefusals() != refusedBefore) {
        DestroyWindow(made.frame);
        return 0;
    }
    RefreshPanelEx(reinterpret_cast<INT_PTR>(made.frame), nullptr, 0);
    return id == Ostrel_Any ? INT_PTR(controlId) : reinterpret_cast<INT_PTR>(made.frame);
}

// ---- Destruction -------------------------------------------------------------------------

// The frame's WM_NCDESTROY: the plot and legend windows, its descendants, have
// gone already and taken their properties with them.
void destroyGraphRecord(Graph *graph, HWND frame)
{
    RemovePropW(frame, graphProperty());
    liveGraphs.remove(graph);
    closeGraphDialogs(*graph);
    // The tooltip is owned by the top-level window, not by the plot page: it
    // would outlive the Graph.
    if (graph->tooltipWindow && IsWindow(graph->tooltipWindow))
        DestroyWindow(graph->tooltipWindow);
    for (GraphFont *font : {graph->titleFont, graph->axisTitleFont, graph->tickLabelFont, graph->seriesLabelFont})
        if (!isDefaultGraphFont(font))
            freeGraphFont(font);
    releaseControlId(graph->controlId);
    graph->plotPicture.release();
    // The animations were stopped at WM_DESTROY; the threads may still hold them.
    releaseGraphRecord(graph);
}

// ---- The Graph as a whole ----------------------------------------------------------------------

int FreeGraph(INT_PTR value)
{
    Graph *graph = findGraph(value);
    if (!graph)
        return 0;
    DestroyWindow(graph->frameWindow);
    return 1;
}

HWND GetGraphWindow(INT_PTR value)
{
    Graph *graph = lookUpGraph(value);  // a question changes nothing shown
    return graph ? graph->frameWindow : nullptr;
}

int ResizeGraph(INT_PTR value, int x, int y, int width, int height, int noRepaint)
{
    Graph *graph = findGraph(value);
    if (!graph)
        return 0;
    boundFrameSize(width, height);
    MoveWindow(graph->frameWindow, x, y, width, height, noRepaint != 1);
    return 1;
}

int RefreshGraph(INT_PTR value)
{
    Graph *graph = findGraph(value);
    if (!graph)
        return 0;
    refreshGraph(*graph);
    return 1;
}

int ClearGraph(INT_PTR value, int noRedraw)
{
    Graph *graph = findGraph(value);
    if (!graph)
        return 0;
    if (!graph->series.empty())
        graph->legendDirty = 1;
    graph->series.clear();
    graph->rectangles.clear();
    graph->regions.clear();
    graph->heatMaps.clear();
    graph->barSets.clear();
    graph->labels.clear();
    graph->markerLines.clear();
    if (noRedraw != 1)
        refreshGraph(*graph);
    return 1;
}

// ---- Settings ------------------------------------------------------------------------------

static const wchar_t *textOrEmpty(const wchar_t *text)
{
    return text ? text : L"";
}

int SetGraphTitle(INT_PTR value, const wchar_t *text, DWORD colour, int noRedraw)
{
    Graph *graph = findGraph(value);
    if (!graph)
        return 0;
    graph->title = textOrEmpty(text);
    graph->titleColour = colour;
    return settled(*graph, noRedraw);
}

int SetGraphAxisTitles(INT_PTR value, const wchar_t *xTitle, const wchar_t *yTitle, int noRedraw)
{
    Graph *graph = findGraph(value);
    if (!graph)
        return 0;
    graph->xAxisTitle = textOrEmpty(xTitle);
    graph->yAxisTitle = textOrEmpty(yTitle);
    return settled(*graph, noRedraw);
}

// A font setter: the new font replaces the field's, which is freed unless it
// is one of the shared defaults (the Graph made it, nothing else refers to it).
static int replaceGraphFont(INT_PTR value, GraphFont *Graph::*field, const wchar_t *face, int size, INT64 flags,
                            int noRedraw)
{
    Graph *graph = findGraph(value);
    if (!graph)
        return 0;
    GraphFont *font = createGraphFont(textOrEmpty(face), size, flags);
    if (!font)
        return 0;
    GraphFont *replaced = graph->*field;
    graph->*field = font;
    if (!isDefaultGraphFont(replaced))
        freeGraphFont(replaced);
    return settled(*graph, noRedraw);
}

int SetGraphTitleFont(INT_PTR graph, const wchar_t *face, int size, INT64 flags, int noRedraw)
{
    return replaceGraphFont(graph, &Graph::titleFont, face, size, flags, noRedraw);
}

int SetGraphAxisTitleFont(INT_PTR graph, const wchar_t *face, int size, INT64 flags, int noRedraw)
{
    return replaceGraphFont(graph, &Graph::axisTitleFont, face, size, flags, noRedraw);
}

int SetGraphAxisLabelFont(INT_PTR graph, const wchar_t *face, int size, INT64 flags, int noRedraw)
{
    return replaceGraphFont(graph, &Graph::tickLabelFont, face, size, flags, noRedraw);
}

int SetGraphSeriesFont(INT_PTR graph, const wchar_t *face, int size, INT64 flags, int noRedraw)
{
    return replaceGraphFont(graph, &Graph::seriesLabelFont, face, size, flags, noRedraw);
}

static int setGraphColour(INT_PTR value, DWORD Graph::*field, DWORD colour, int noRedraw)
{
    Graph *graph = findGraph(value);
    if (!graph)
        return 0;
    graph->*field = colour;
    return settled(*graph, noRedraw);
}

int SetGraphAxisTitleColour(INT_PTR graph, DWORD colour, int noRedraw)
{
    return setGraphColour(graph, &Graph::axisTitleColour, colour, noRedraw);
}

int SetGraphAxisLabelColour(INT_PTR graph, DWORD colour, int noRedraw)
{
    return setGraphColour(graph, &Graph::tickLabelColour, colour, noRedraw);
}

int SetGraphTickColour(INT_PTR graph, DWORD colour, int noRedraw)
{
    return setGraphColour(graph, &Graph::tickColour, colour, noRedraw);
}

int SetGraphMargins(INT_PTR value, INT64 plotMargin, INT64 tickLabelGap, INT64 axisTitleGap, int noRedraw)
{
    Graph *graph = findGraph(value);
    if (!graph)
        return 0;
    graph->plotMargin = plotMargin;
    graph->tickLabelGap = tickLabelGap;
    graph->axisTitleGap = axisTitleGap;
    return settled(*graph, noRedraw);
}

int SetGraphFrame(INT_PTR value, int width, DWORD colour, int noRedraw)
{
    Graph *graph = findGraph(value);
    if (!graph)
        return 0;
    graph->frameWidth = width;
    graph->frameColour = colour;
    return settled(*graph, noRedraw);
}

int SetGraphTicks(INT_PTR value, INT64 length, INT64 width, INT64 distance, int noRedraw)
{
    Graph *graph = findGraph(value);
    if (!graph)
        return 0;
    graph->tickLength = length;
    graph->tickWidth = width;
    graph->wantedTickDistance = double(distance);
    return settled(*graph, noRedraw);
}

int ShowGraphTickMarks(INT_PTR value, int shown, int noRedraw)
{
    Graph *graph = findGraph(value);
    if (!graph)
        return 0;
    graph->tickMarksShown = uint8_t(shown);
    return settled(*graph, noRedraw);
}

int SetGraphGrid(INT_PTR value, int majorShown, DWORD majorColour, INT64 majorWidth, int minorShown, DWORD minorColour,
                 int minorWidth, int zeroAxesShown, DWORD zeroAxesColour, int zeroAxesWidth, int noRedraw)
{
    Graph *graph = findGraph(value);
    if (!graph)
        return 0;
    graph->majorGridShown = uint8_t(majorShown);
    graph->majorGridColour = majorColour;
    graph->majorGridWidth = majorWidth;
    graph->minorGridShown = uint8_t(minorShown);
    graph->minorGridColour = minorColour;
    graph->minorGridWidth = minorWidth;
    graph->zeroAxesShown = uint8_t(zeroAxesShown);
    graph->zeroAxesColour = zeroAxesColour;
    graph->zeroAxesWidth = zeroAxesWidth;
    return settled(*graph, noRedraw);
}

// A range the axes can be drawn for: finite limits, a finite span, max above min.
static bool isDrawableRange(double min, double max)
{
    return std::isfinite(min) && std::isfinite(max) && max > min && std::isfinite(max - min);
}

int SetGraphRanges(INT_PTR value, double xMin, double xMax, double yMin, double yMax, int noRedraw)
{
    if (!isDrawableRange(xMin, xMax) || !isDrawableRange(yMin, yMax))
        return 0;
    Graph *graph = findGraph(value);
    if (!graph)
        return 0;
    {
        GraphViewLock hold(*graph);
        graph->homeXMin = graph->viewXMin = xMin;
        graph->homeXMax = graph->viewXMax = xMax;
        graph->homeYMin = graph->viewYMin = yMin;
        graph->homeYMax = graph->viewYMax = yMax;
        graph->panX = graph->panY = 0;
    }
    return settled(*graph, noRedraw);
}

int PanGraph(INT_PTR value, double dx, double dy, int noRedraw)
{
    // A pan changes nothing the plot shows but its place: the kept plot
    // picture stays good for it.
    Graph *graph = lookUpGraph(value);
    if (!graph)
        return 0;
    {
        GraphViewLock hold(*graph);
        double panX = graph->panX + dx, panY = graph->panY + dy;
        if (!std::isfinite(panX) || !std::isfinite(panY))
            return 0;
        graph->panX = panX;
        graph->panY = panY;
    }
    // A pan changes no layout: the plot keeps its place and the frame its
    // measured titles; only the picture is painted again.
    if (noRedraw == 0) {
        if (graph->legendDirty)
            refreshGraph(*graph);
        else
            refreshGraphView(*graph);
    }
    return 1;
}

// ---- Tooltip ----------------------------------------------------------------------------------

int SetGraphToolTip(struct Graph *graph, const wchar_t *text)
{
    if (!onToolkitThread() || !isLiveGraph(graph))
        return 0;
    HWND plotPage = GetPanelExWindow(reinterpret_cast<INT_PTR>(graph->plotWindow), 0);
    if (!plotPage)
        return 0;
    UINT message = TTM_UPDATETIPTEXTW;
    int result = 0;
    if (!graph->tooltipWindow || !IsWindow(graph->tooltipWindow)) {
        graph->tooltipWindow =
            CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, plotPage, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!graph->tooltipWindow)
            return 0;
        message = TTM_ADDTOOLW;
        result = 1;
    }
    TOOLINFOW info = {};
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = plotPage;
    info.uId = reinterpret_cast<UINT_PTR>(plotPage);
    info.lpszText = const_cast<wchar_t *>(textOrEmpty(text));
    SendMessageW(graph->tooltipWindow, message, 0, reinterpret_cast<LPARAM>(&info));
    return result;
}
