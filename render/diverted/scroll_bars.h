// scroll_bars.h - the standard scroll bars of diverted windows while visual
// styles are off: painted by the toolkit into the window buffer, and pressed
// and dragged through the toolkit's own interaction (render/diverted/scroll_bars.cpp,
// where the design note is).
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

// The auto-repeat timer of a pressed part, on the bar's window.
constexpr UINT_PTR SCROLL_REPEAT_TIMER_ID = 53475;

// One interaction at a time for the whole user-interface thread. All
// rectangles are in window coordinates (the origin of the window buffer).
extern HHOOK scrollDragHook;   // WH_MOUSE_LL while an interaction runs, else 0
extern HWND scrollDragWindow;  // the window whose bar is pressed or dragged
extern RECT scrollThumbRect;   // the pressed bar's thumb; during a drag, the dragged thumb
extern RECT scrollUpArrowRect, scrollDownArrowRect, scrollLeftArrowRect, scrollRightArrowRect;  // taken at the press
extern int32_t scrollGrabOffset;    // pointer to the thumb's top (left) edge when the drag began
extern int32_t scrollDragPosition;  // the scroll position of the dragged thumb

// Paints the window's standard bars (and their corner) into its window
// buffer in the classic look; dragThumb (window coordinates, or 0) is where a
// dragged thumb is drawn. report 1: the painted bars are then reported to the
// enclosing PanelEx.
void paintTrackedScrollBars(TrackedWindow *record, const RECT *dragThumb, uint8_t report);

// Mouse input on the bars of a diverted window (classic look); nonzero when
// the message was consumed and must not reach the window.
int handleScrollBarMouse(TrackedWindow *record, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Auto-repeat of a pressed part: the first repeat 450 ms after the press, then every 50 ms.
VOID CALLBACK scrollRepeatStartTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
VOID CALLBACK scrollRepeatTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
// Follows the pointer during an interaction, wherever it goes.
LRESULT CALLBACK scrollDragMouseHookProc(int code, WPARAM wParam, LPARAM lParam);

// The detour of GetScrollInfo (installed by render/diverted/api_hook_install.cpp; see
// render/tracking/api_hooks.h).
BOOL WINAPI detourGetScrollInfo(HWND window, int bar, LPSCROLLINFO info);
