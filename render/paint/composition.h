// composition.h - the composition of a page's tracked child windows into the
// picture of a page paint (render/paint/composition.cpp, where the design note is).
#pragma once
#include <windows.h>

struct PanelExPage;
struct TrackedWindow;

// Brings the tracked children of `container` into the picture being painted on
// drawingDC (coordinates of coordinateWindow); clip: a rectangle in those
// coordinates, or 0 for the DC's clip box. Returns 0.
int composeTrackedChildren(TrackedWindow *container, HWND coordinateWindow, HDC drawingDC, const RECT *clip);
// Composes a page's auto-scroll bars and fills the corner box between them. Returns 0.
int composeScrollBarBox(TrackedWindow *panelExTracked, PanelExPage *page, HWND coordinateWindow, HDC drawingDC);
// Prints a group box (never diverted) over the picture on drawingDC with its
// own window procedure, through one shared print buffer. Returns 0.
int printGroupBox(HWND groupBox, HWND coordinateWindow, HDC drawingDC);
