// auto_scroll.h - auto-scroll of pages: the routines that the container code
// calls on refresh, on WM_SIZE and for the scroll messages of the bars, and
// the corner box (render/containers/auto_scroll.cpp, where the design note is).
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

// The corner box between the two bars: class "Ostrel_ScrollbarBox", registered
// on first use (its name is then in scrollbarBoxClassName). style: WS_VISIBLE or 0.
extern wchar_t scrollbarBoxClassName[32];
HWND createScrollbarBox(HWND parent, int x, int y, DWORD style);
LRESULT CALLBACK scrollbarBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
