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
#include "core/toolkit.h"
#include "graph/graph_record.h"

// The record of a Graph given as control ID or window (frame, plot or legend);
// 0 when the value names no live Graph.
Graph *findGraph(INT_PTR graph);
// The record on the window's "Ostrel_Graph" property, else on its parent's
// (the page of a container); 0 with neither.
Graph *graphOfWindow(HWND window);
// The record is a Graph that has not been destroyed.
bool isLiveGraph(const Graph *graph);

// Lays the frame out again (graphWindowProc with WM_SIZE) and repaints the
// whole Graph.
void refreshGraph(Graph &graph);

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

// Sizes and places the legend for the series flagged for it; refreshes the
// Graph when its size changed.
void layoutGraphLegend(Graph &graph);

// Raises the maximum tracking size of a Graph window to the page size of the
// current quality level, so an off-screen rendering can size it to a whole page.
void raiseGraphTrackingSize(MINMAXINFO *info);

// The context menu of the frame and the plot area and its commands, and the
// window whose menu is open (cleared by mouse movement so the menu may open again).
extern HWND graphMenuOwner;
void showGraphMenu(Graph &graph, HWND window, int x, int y);
void handleGraphCommand(Graph &graph, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
