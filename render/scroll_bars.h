// scroll_bars.h - the standard scroll bars of diverted windows while visual
// styles are off: painted by the toolkit into the window buffer
// (render/scroll_bars.cpp).
#pragma once
#include <windows.h>
#include <cstdint>

struct TrackedWindow;

// scrollBarState of a TrackedWindow: 0 idle, a thumb drag, or one pressed part
// with SCROLLBAR_POINTER_INSIDE while the pointer is over it.
enum : int32_t {
    SCROLLBAR_DRAG_VERTICAL = 1,
    SCROLLBAR_DRAG_HORIZONTAL = 2,
    SCROLLBAR_UP_ARROW = 4,
    SCROLLBAR_DOWN_ARROW = 8,
    SCROLLBAR_LEFT_ARROW = 16,
    SCROLLBAR_RIGHT_ARROW = 32,
    SCROLLBAR_PAGE_UP = 64,
    SCROLLBAR_PAGE_DOWN = 128,
    SCROLLBAR_PAGE_LEFT = 256,
    SCROLLBAR_PAGE_RIGHT = 512,
    SCROLLBAR_POINTER_INSIDE = 1024,
};

// The low-level mouse hook of a bar interaction while one runs, else 0.
extern HHOOK scrollDragHook;

// Paints the window's standard bars (and their corner) into its window
// buffer in the classic look; dragThumb (window coordinates, or 0) is where a
// dragged thumb is drawn. report 1: the painted bars are then reported to the
// enclosing PanelEx.
void paintTrackedScrollBars(TrackedWindow *record, const RECT *dragThumb, uint8_t report);

// Mouse input on the bars of a diverted window (classic look); nonzero when
// the message was consumed and must not reach the window.
int handleScrollBarMouse(TrackedWindow *record, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
