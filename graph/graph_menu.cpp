// graph_menu.cpp - the context menu of a Graph and its commands.
//
// So far a seam: the frame and the plot area call these, and nothing opens
// until the menu and its commands (ranges, copy, save, print, zoom) are built.
#include "graph/graph.h"

HWND graphMenuOwner = nullptr;

void showGraphMenu(Graph &, HWND, int, int)
{
}

void handleGraphCommand(Graph &, HWND, UINT, WPARAM, LPARAM)
{
}
