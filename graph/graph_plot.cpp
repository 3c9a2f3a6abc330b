// graph_plot.cpp - the plot area of a Graph: graphPlotWindowProc.
//
// So far the procedure keeps the window's property and tracking size, lays
// the legend out when the plot area changes size, and erases the plot area to
// white while recording its size. The grid, the data elements and the mouse
// input (panning, zooming, the context menu) come with the plot painting.
#include "graph/graph.h"
#include "graph/portable/graph_numbers.h"

namespace {

void erasePlot(Graph &graph, HWND window, HDC dc)
{
    RECT client = {};
    GetClientRect(window, &client);
    graph.plotWidth = client.right - client.left;
    graph.plotHeight = client.bottom - client.top;
    if (!dc)
        return;
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    if (white) {
        FillRect(dc, &client, white);
        DeleteObject(white);
    }
}

} // namespace

LRESULT CALLBACK graphPlotWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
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
    case WM_SIZE:
        layoutGraphLegend(*graph);
        break;
    case WM_ERASEBKGND:
        erasePlot(*graph, window, reinterpret_cast<HDC>(wParam));
        break;
    default:
        break;
    }
    return 0;
}
