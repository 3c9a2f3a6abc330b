// auto_scroll.h - auto-scroll of pages: the routines that the container code
// calls on refresh, on WM_SIZE and for the scroll messages of the bars
// (render/auto_scroll.cpp).
#pragma once
#include <windows.h>

struct PanelExPage;

// Computes the content extent of the page from its shown tracked children.
void computeContentExtent(PanelExPage *page);
// Shows, hides and ranges the bars by the content extent.
void updateAutoScrollBars(PanelExPage *page);
// Places the bars and the corner box at the container's edges.
void layoutScrollBars(PanelExPage *page);
// Moves the page content by dx, dy (a positive dx shows more of the left side)
// and lays the page window out in its container.
void scrollPageContent(PanelExPage *page, int dx, int dy);
