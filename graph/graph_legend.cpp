// graph_legend.cpp - the legend of a Graph: graphLegendWindowProc and
// layoutGraphLegend.
//
// So far the legend has no entries it can lay out: layoutGraphLegend gives
// the window the size of an empty legend (0 x 0, where it is) and lays the
// Graph out again when that changes its size. Measuring and painting the
// entries of the series flagged for the legend come with the legend itself.
#include "graph/graph.h"

void layoutGraphLegend(Graph &graph)
{
    if (graph.legendWindow)
        SetWindowPos(graph.legendWindow, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    bool changed = graph.legendWidth != 0 || graph.legendHeight != 0;
    graph.legendWidth = graph.legendHeight = 0;
    if (changed)
        refreshGraph(graph);
}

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
    default:
        break;
    }
    return 0;
}
