// graph_menu.cpp - the context menu of a Graph and its commands.
//
// A right click on the frame or the plot area builds the menu afresh (one for
// the whole program, in the Office 2007 look of the toolkit's own popups) and
// shows it; the chosen item comes back as WM_COMMAND through the frame's
// callback to handleGraphCommand. The menu opens once per mouse position: a
// second release without a move in between only builds it.
//
// | command                   | action                                          |
// |---------------------------|-------------------------------------------------|
// | Use default ranges        | the home range, pan cleared, redrawn            |
// | Set ranges                | the ranges dialog                               |
// | Copy, Save, Print         | the output, after the quality dialog asks       |
// | Zoom In, Zoom Out         | one wheel notch at the plot's centre            |
#include "graph/graph.h"
#include "ostrel.h"
#include "graph/graph_support.h"

HWND graphMenuOwner = nullptr;
HMENU graphMenu = nullptr;

void showGraphMenu(Graph &, HWND window, int x, int y)
{
    if (graphMenu) {
        FreeMenu(reinterpret_cast<INT_PTR>(graphMenu));
        graphMenu = nullptr;
    }
    graphMenu = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_OFFICE2007);
    if (!graphMenu)
        return;
    AddMenuItem(GRAPH_CMD_DEFAULT_RANGES, L"Use &default ranges", nullptr, nullptr, nullptr, 0);
    AddMenuItem(GRAPH_CMD_SET_RANGES, L"Set &ranges", nullptr, nullptr, nullptr, 0);
    AddMenuSeparator();
    AddMenuItem(GRAPH_CMD_ZOOM_IN, L"Zoom &In", nullptr, nullptr, nullptr, 0);
    AddMenuItem(GRAPH_CMD_ZOOM_OUT, L"Zoom &Out", nullptr, nullptr, nullptr, 0);
    AddMenuSeparator();
    AddMenuItem(GRAPH_CMD_COPY, L"&Copy", nullptr, nullptr, nullptr, 0);
    AddMenuItem(GRAPH_CMD_SAVE, L"&Save", nullptr, nullptr, nullptr, 0);
    AddMenuItem(GRAPH_CMD_PRINT, L"&Print", nullptr, nullptr, nullptr, 0);
    if (graphMenuOwner)
        return;
    graphMenuOwner = window;
    ShowStyledPopupMenu(reinterpret_cast<INT_PTR>(graphMenu), window, x, y);
}

bool isGraphCommand(UINT message, WPARAM wParam)
{
    if (message != WM_COMMAND || HIWORD(wParam) != 0)
        return false;
    const uint16_t id = LOWORD(wParam);
    for (uint16_t own : {GRAPH_CMD_DEFAULT_RANGES, GRAPH_CMD_SET_RANGES, GRAPH_CMD_COPY, GRAPH_CMD_SAVE,
                         GRAPH_CMD_PRINT, GRAPH_CMD_ZOOM_IN, GRAPH_CMD_ZOOM_OUT})
        if (own != 0 && id == own)
            return true;
    return false;
}

void handleGraphCommand(Graph &graph, HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (!isGraphCommand(message, wParam))
        return;
    const uint16_t id = LOWORD(wParam);
    INT_PTR frame = reinterpret_cast<INT_PTR>(graph.frameWindow);
    if (id == GRAPH_CMD_DEFAULT_RANGES)
        SetGraphRanges(frame, graph.homeXMin, graph.homeXMax, graph.homeYMin, graph.homeYMax, 0);
    else if (id == GRAPH_CMD_SET_RANGES)
        openGraphRangesDialog(graph, 0, 0, 550, 230);
    else if (id == GRAPH_CMD_COPY)
        CopyGraphToClipboard(frame, GRAPH_QUALITY_ASK);
    else if (id == GRAPH_CMD_SAVE)
        SaveGraphAsTIFF(frame, L"", GRAPH_QUALITY_ASK);
    else if (id == GRAPH_CMD_PRINT)
        PrintGraph(frame, GRAPH_QUALITY_ASK);
    else if (id == GRAPH_CMD_ZOOM_IN || id == GRAPH_CMD_ZOOM_OUT)
        zoomGraphAtCentre(graph, id == GRAPH_CMD_ZOOM_IN ? WHEEL_DELTA : -WHEEL_DELTA);
}
