// diverted_dc.h - diverted device contexts: the off-screen buffers of diverted
// windows, getDivertedDC, the report of what a diverted window drew, and the
// counters that tests and benchmarks read (render/diverted/diverted_dc.cpp, where the
// design note is; the detours themselves are declared in render/tracking/api_hooks.h).
#pragma once
#include <windows.h>
#include <uxtheme.h>
#include <atomic>
#include "render/records/tracked_window.h"

// Who takes a DC from getDivertedDC, which decides what is kept of it.
enum class DCTaker {
    Toolkit,  // the toolkit's own drawing into a buffer (an erase, a frame, the composition): nothing is kept
    Paint,    // a paint; the BeginPaint detour keeps realDC on the paint stack itself
    Drawing,  // a DC call of the window's: realDC goes on its DC stack, for ReleaseDC to take back
};

// The device context a diverted window is to draw on: the chosen buffer's
// memory DC (made or grown to the window's size first, clipped to the visible
// region of realDC when one is given), or nullDC while the window's drawing
// is suspended.
// When the DC stack of a Drawing taker is full nothing is pushed
// and realDC is handed back undiverted. A buffer DC handed to a paint or
// pushed on the DC stack is a handout, given back by endHandout.
HDC getDivertedDC(TrackedWindow *record, HDC realDC, BufferMode bufferMode, DCTaker taker);

// Ends the handout of the paint-stack or DC-stack entry just taken off at
// `index`: a DC handed out over an earlier drawing gives that drawing its
// state and clip back. Nothing for an entry that was no handout.
void endHandout(TrackedWindow *record, bool fromPaint, int64_t index);
// Drops every open handout (the window is going, or all its drawings are over).
void forgetHandouts(TrackedWindow *record);

// The memory DC of an existing buffer of the window (the client buffer, else
// the window buffer), for reading it or drawing into it outside the window's
// own drawings: lent to the window now when it holds none (render/
// diverted_dc.cpp, Buffer DCs). 0 when the buffer does not exist. Use it at
// once: once no drawing of the window is open, the pool may lend it on.
HDC bufferDCOf(TrackedWindow *record, bool client);
// Frees what the diverted rendering made for a window that goes: its
// buffers, their DCs and its kept regions.
void releaseDivertedBuffers(TrackedWindow *record);

// True when the window draws into buffers of its own: it is in a PanelEx tree
// and is not a PanelEx, a page or a group box.
bool isDiverted(const TrackedWindow *record);
// The client area's top-left inside the window rectangle (0, 0 without a frame).
POINT nonClientOffset(const TrackedWindow *record);
// True when the window rectangle differs from the client rectangle on any side.
bool hasNonClientArea(const TrackedWindow *record);

// Reports a box the window drew (client coordinates of its window) to its
// enclosing PanelEx: sets skipNextRedraw and refreshes the box in the
// coordinates of that PanelEx's current page. Nothing while the composition
// makes the window repaint or its drawing is suspended, for an empty box (a
// drawing clipped away whole: the buffer is not taken as current), nor
// without an enclosing PanelEx with a current page. narrow: only the part
// where the window's buffers differ from the composed picture is refreshed
// (nothing when they do not differ); false for drawing that went past the
// buffers.
void reportDrawnBox(TrackedWindow *record, RECT box, bool narrow = true);

// Reports what a window drew through its DCs inside its own paint, held
// until then (detourReleaseDC), when it is still held: the end of the
// WM_PAINT dispatch bounds the wait even for a paint that never ended.
void reportHeldDrawing(TrackedWindow *record);

// Refreshes the whole window rectangle of a shown diverted window in its
// enclosing PanelEx without taking its buffer as current (a change of its
// place in the z-order: what overlaps it is composed anew).
void refreshWindowArea(TrackedWindow *record);

// Stands in for an application's timer procedure on a diverted window (the
// SetTimer detour): calls the procedure given for that timer ID, then reports
// what the window's buffers were last clipped to.
VOID CALLBACK divertedTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

// What the diverted rendering did since the process started; tests and
// benchmarks take differences.
struct RenderCounters {
    std::atomic<long> divertedPaints{0};    // BeginPaint calls answered with a buffer
    std::atomic<long> divertedDCs{0};       // GetDC, GetDCEx and GetWindowDC calls answered with a buffer
    std::atomic<long> forcedRepaints{0};    // of those paints, the ones the composition made (composing set)
    std::atomic<long> reports{0};           // drawn boxes reported to a PanelEx
    std::atomic<long> rootPaints{0};        // top-level paints of a root page
    std::atomic<long long> screenArea{0};   // pixels those paints put on the screen
    std::atomic<long> composedChildren{0};  // tracked children a composition visited (copied into the picture)
};
extern RenderCounters renderCounters;

// The detours of the paint, DC, timer, scrolling and buffered-animation
// functions (installed by render/diverted/api_hook_install.cpp; see render/tracking/api_hooks.h).
HDC WINAPI detourBeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL WINAPI detourEndPaint(HWND window, const PAINTSTRUCT *paint);
HDC WINAPI detourGetDC(HWND window);
HDC WINAPI detourGetDCEx(HWND window, HRGN clip, DWORD flags);
HDC WINAPI detourGetWindowDC(HWND window);
int WINAPI detourReleaseDC(HWND window, HDC dc);
UINT_PTR WINAPI detourSetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
int WINAPI detourScrollWindowEx(HWND window, int dx, int dy, const RECT *scroll, const RECT *clip, HRGN update,
                                LPRECT updateRect, UINT flags);
int WINAPI detourSetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw);
HANIMATIONBUFFER WINAPI detourBeginBufferedAnimation(HWND window, HDC target, const RECT *targetRect,
                                                     BP_BUFFERFORMAT format, BP_PAINTPARAMS *paintParams,
                                                     BP_ANIMATIONPARAMS *animationParams, HDC *from, HDC *to);
