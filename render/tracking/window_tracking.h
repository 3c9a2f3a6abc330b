// window_tracking.h - the tracking, linking and look-up routines of the
// TrackedWindow records (render/records/tracked_window.h) that every window of a
// hooked user-interface thread carries (render/tracking/window_tracking.cpp), and
// trackedWindowProc (render/containers/tracked_window_proc.cpp).
#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>
#include "render/records/tracked_window.h"
#include "runtime/threads.h"

// The record of a window, or 0.
TrackedWindow *trackedWindowOf(HWND window);

// Held while a TrackedWindow or PanelEx record is freed, and by the render
// thread while it finds an animation's outermost PanelEx and reads it, so that
// the user-interface thread cannot free the records under it.
extern rt::Mutex &recordFreeLock;

// Starts tracking a window (record, kind, subclass, links); returns 0. Does
// nothing for a message-only window or one already tracked.
int trackWindow(HWND window);
// The same for a window being made, called before its first message (from a
// WH_CBT hook at HCBT_CREATEWND): its rectangles and its transparency on a
// page are taken at its WM_NCCREATE.
int trackWindowAtCreation(HWND window);

// Sets or clears the root links of T and of every tracked window below it.
// Outside callers pass 0 for root and enclosing: the whole tree of T's
// outermost PanelEx is linked again.
int linkTrackedWindow(TrackedWindow *record, TrackedWindow *root, PanelEx *enclosing);
// Links T and its subtree from the links of T's parent, without walking the
// rest of the tree; the links come out as linkTrackedWindow(T, 0, 0) would
// make them as long as the parent's links are current. Returns 0.
int linkTrackedSubtree(TrackedWindow *record);
// The outermost TRACKED_PANELEX record on T's chain of parents (T included), or 0.
TrackedWindow *findRootPanelExTrackedWindow(TrackedWindow *record);
// For a window in a PanelEx tree, the window among itself and its tracked
// ancestors whose parent is a page; the fallback (the window for 0) otherwise.
HWND findPageLevelAncestor(HWND window, HWND fallback);
int setTrackedWindowShown(TrackedWindow *record, int64_t value);
// The SetParent detour: keeps parent links and the trees of both parents current.
HWND WINAPI detourSetParent(HWND child, HWND newParent);

// Sets or clears WS_EX_TRANSPARENT on a tracked window and its tracked descendants.
int setControlTransparent(HWND window, int on, int depth);
// When a suspension validates its window: at both ends, as WM_SETREDRAW does;
// or only as it ends, for the toolkit's own short suspensions around a move or
// resize, in which nothing paints: the end's validation drops everything the
// beginning's would have, and each costs a request to the window server.
enum class SuspendValidation { BothEnds, EndOnly };
// Raises (flag 1) or lowers the redraw suspension of T and every tracked window below it.
int suspendTrackedRedraw(TrackedWindow *record, int flag, int nested,
                         SuspendValidation validation = SuspendValidation::BothEnds);
// The toolkit's own WM_SETREDRAW (wParam `redraw`) to a window: for a window
// in a PanelEx tree whose outermost procedure is the tracking's, the
// suspension itself, without sending the message; for any other window the
// message, which in a tree suspends and reaches none of the window's own
// procedures (an application's WM_SETREDRAW reaches a diverted control's).
int setTrackedRedraw(HWND window, int redraw, SuspendValidation validation = SuspendValidation::BothEnds);

// The subclass procedure of every tracked window.
LRESULT CALLBACK trackedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Draws the window's plain non-client edges (sunken, static, raised or thin
// border, by its styles) into its window buffer, as the system draws them for
// a window that has no theme open; frameInBuffer is set when they went there.
void drawFrameEdges(TrackedWindow *record);

// ---- Walking the records ---------------------------------------------------

// T's children in z-order, topmost first (the order is brought up to date first).
const std::vector<TrackedWindow *> &trackedChildrenInOrder(TrackedWindow *record);
// The offset that turns client coordinates of `from` into client coordinates
// of `to`, from the records' rectangles when both lie on one chain of tracked
// parents below a common record, else from the window system. Returns the
// offset as a POINT to add.
POINT trackedClientOffset(TrackedWindow *from, TrackedWindow *to);
// A client rectangle of a tracked window (0, 0, width, height) mapped into the
// client coordinates of the window `to` (tracked or not).
RECT trackedClientRectIn(TrackedWindow *record, HWND to);
