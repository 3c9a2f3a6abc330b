// graph.h - the Graph control's internal interface: finding the record behind
// a control ID or window, the three window procedures, and what the frame, plot
// and legend ask of each other.
//
// A Graph is three PanelEx containers: the frame (the window the application
// places), the plot area and the legend, both children of the frame's page. The
// record (graph_record.h) hangs on all three under "Ostrel_Graph"; the frame
// owns it. Everything runs on the user-interface thread.
#pragma once
#include <windows.h>
#include "graph/graph_record.h"
#include <string>
#include <vector>

// The record of a Graph given as control ID or window (frame, plot or legend);
// 0 when the value names no live Graph. Counts a possible change of content
// (Graph::contentGeneration): the public functions look their Graph up here.
Graph *findGraph(INT_PTR graph);
// The record on the window's "Ostrel_Graph" property, else on its parent's
// (the page of a container); 0 with neither.
Graph *graphOfWindow(HWND window);
// The record is a Graph that has not been destroyed.
bool isLiveGraph(const Graph *graph);

// Lays the frame out again (graphWindowProc with WM_SIZE) and repaints the
// whole Graph.
void refreshGraph(Graph &graph);
// Repaints what a pan or a zoom changes: the plot and the tick labels around
// it (the band the last frame paint laid out), or the whole Graph when there
// is none yet or the content changed since. Any thread.
void refreshGraphView(Graph &graph);

// The frame's WM_NCDESTROY: removes the frame's property, destroys the tooltip,
// frees the fonts the setters made, releases the control ID and frees the record.
void destroyGraphRecord(Graph *graph, HWND frame);

// The frame's user callback: layout, painting of titles, ticks, labels and the
// outline, the record's destruction. Always 0.
LRESULT CALLBACK graphWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The plot area's user callback.
LRESULT CALLBACK graphPlotWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The legend's user callback.
LRESULT CALLBACK graphLegendWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Panning and zooming (graph_pan.cpp) ----------------------------------------------

// One pan and one zoom-box drag at a time in the whole program (user-interface thread).
extern int64_t graphPanActive;
extern int64_t graphZoomBoxActive;

// Mode 1 starts a pan, -1 ends it, 0 does nothing (the animation reads the cursor). 0.
int setGraphPanMode(Graph &graph, HWND window, int mode);
// Mode 1 starts a zoom box, -1 ends it (and zooms to it), 0 drops queued keys and moves. 0.
int trackGraphZoomBox(Graph &graph, HWND window, int mode);
// The callback of the Graph's detached animations: kind 0 pan, 1 wheel zoom,
// 2 zoom-box tracking, 3 zoom to the box; the second user value is the record.
INT_PTR CALLBACK graphAnimationProc(INT64 animationId, int phase, INT64 kind, INT64 record);
// WM_MOUSEWHEEL on the plot: one notch zooms in or out about the cursor.
void zoomGraphByWheel(Graph &graph, HWND window, int delta, POINT cursorInPlot);
// One notch in (delta > 0) or out about the middle of the plot, with the
// wheel's refusals: the context menu's Zoom In and Zoom Out.
void zoomGraphAtCentre(Graph &graph, int delta);
// Ends any pan or zoom-box drag this Graph holds, without zooming (lost capture).
void abandonGraphGestures(Graph &graph);
// The frame's WM_DESTROY: ends the gestures, stops the three animations and
// counts those whose release is still to be reported (release).
void stopGraphAnimations(Graph &graph);
// The frame's WM_NCDESTROY after the record left the live list: frees it now,
// or once the animation threads have let go of its last animation.
void releaseGraphRecord(Graph *graph);

// ---- Plot painting (graph_plot.cpp, graph_heatmap.cpp, graph_series.cpp) -----------------

// The mapping of a paint: X(x) = W (x - x min) / (x max - x min) + pan x, and
// Y(y) = H - H (y - y min) / (y max - y min) + pan y, in double precision.
struct PlotMapping {
    GraphView view;
    double width = 0, height = 0;  // W, H
    double X(double x) const { return width * (x - view.xMin) / (view.xMax - view.xMin) + view.panX; }
    double U(double y) const { return height * (y - view.yMin) / (view.yMax - view.yMin) - view.panY; }
    double Y(double y) const { return height - U(y); }
};

void paintGraphHeatMap(HDC dc, GraphHeatMap &map, const PlotMapping &mapping);
void paintGraphBars(HDC dc, const Graph &graph, GraphBarSet &set, const PlotMapping &mapping);

// A series name label collected while the series are painted.
struct SeriesNameLabel {
    float x, y;
    float textWidth, textHeight;
    std::wstring name;
    DWORD colour;
};
void paintGraphSeries(HDC dc, const Graph &graph, GraphSeries &series, const PlotMapping &mapping,
                      std::vector<SeriesNameLabel> &labels);
void paintGraphSeriesLabels(HDC dc, const Graph &graph, std::vector<SeriesNameLabel> &labels, const RECT &client);

// Sizes and places the legend for the series flagged for it and clears
// legendDirty; refreshes the Graph when its size changed (true then).
bool layoutGraphLegend(Graph &graph);

// Raises the maximum tracking size of a Graph window to the page size of the
// current quality level, so an off-screen rendering can size it to a whole page.
void raiseGraphTrackingSize(MINMAXINFO *info);

// ---- Context menu, dialogs and outputs (graph_menu.cpp, graph_dialogs.cpp,
// graph_output.cpp, graph_tiff.cpp) ------------------------------------------------------

// The context menu of the frame and the plot area and its commands, and the
// window whose menu is open (cleared by mouse movement so the menu may open again).
extern HWND graphMenuOwner;
extern HMENU graphMenu;
void showGraphMenu(Graph &graph, HWND window, int x, int y);
void handleGraphCommand(Graph &graph, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A WM_COMMAND that handleGraphCommand takes: a menu click (code 0) on one of
// the Graph's own command IDs. Those are answered by the Graph and go no further.
bool isGraphCommand(UINT message, WPARAM wParam);

void openGraphRangesDialog(Graph &graph, int x, int y, int width, int height);
void openGraphQualityDialog(Graph &graph, int pendingAction);
LRESULT CALLBACK graphDialogEventProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// One or more characters, each a digit, "." or "-".
bool isNumberText(const std::wstring &text);
// The frame's destruction: an open dialog would act on a freed record.
void closeGraphDialogs(Graph &graph);

// While a Graph is rendered onto a page (graph_output.cpp) its frame, plot and
// legend are laid out and drawn at the page's size instead of their windows':
// the windows stay where they are. Sizes come from here for that Graph only.
struct GraphRenderContext {
    const Graph *graph = nullptr;
    RECT frame = {};              // the page: the frame's client area
    RECT plot = {}, legend = {};  // in the frame's coordinates; the legend may be empty
    GraphView view = {};          // the view drawn: the screen's, without its pan remainder
};
extern const GraphRenderContext *graphRenderContext;
// The context when it renders this Graph, else 0.
const GraphRenderContext *renderContextOf(const Graph &graph);
// The client rectangle of one of the Graph's windows (frame, plot or legend,
// or the page of one) for the drawing in progress.
void graphClientRect(const Graph &graph, HWND window, RECT &rect);
// The frame layout for the drawing in progress: where the plot area goes, in
// the frame's client coordinates.
RECT layOutGraphPlot(const Graph &graph, HWND frame, HDC dc);
// What a paint of the frame leaves in the record for the plot (tick spacings,
// first and last tick values, the pan folded into the view), without drawing:
// a page paints its plot before its frame, as the screen composes them.
void layOutGraphTicks(Graph &graph, HWND frame, HDC dc);
// Where the legend goes above a plot area (frame coordinates); empty when it
// lists nothing or does not fit.
RECT computeGraphLegendBox(const Graph &graph, const RECT &plot);
