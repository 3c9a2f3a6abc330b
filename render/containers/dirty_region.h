// dirty_region.h - the dirty state of an outermost PanelEx and RefreshPanelEx
// (render/containers/dirty_region.cpp, where the design note is).
//
// RefreshPanelEx runs on the user-interface thread, on the render thread and
// on any thread a detour runs on. Every change of an outermost PanelEx's
// dirtyRegion and dirtyRects, and every take-over of them by a paint, happens
// under dirtyRegionLock (render_lifecycle.h); the lock is never held across
// RedrawWindow, SendMessage or a paint.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <vector>
#include "render/records/panelex_records.h"

struct TrackedWindow;

// The thread ID of the render thread; 0 until that thread exists. Written by
// the animation thread when it starts the render thread; areas refreshed in
// render mode on any other thread are painted by a posted WM_RENDERPANELEX.
extern std::atomic<DWORD> renderThreadId;

// RefreshPanelEx on a PanelEx record (the public function resolves its argument first).
// report: the refresh reports what a diverted window drew; a repaint at once
// then leaves what the root page holds invalid to its coming WM_PAINT.
int refreshPanelEx(PanelEx *panel, RECT *rect, int flags, bool report = false);

// Records rect in the root's dirtyRects while it is in render mode; the caller
// holds dirtyRegionLock. Returns true when the caller must post the root one
// WM_RENDERPANELEX (an area collected outside the render thread, none posted yet).
bool queueDirtyRect(PanelEx *root, const RECT *rect);
// On the render thread: adds to `into` (once each) the windows of the roots
// for which RefreshPanelEx collected areas on this thread since the last
// call, and forgets them.
void takeRootsRefreshedOnRenderThread(std::vector<HWND> &into);
// The part of T's client area visible through every enclosing PanelEx, in
// root-page coordinates; nonzero when the walk reached the outermost PanelEx
// with a non-empty result. keepScrollBars 0 takes the shown bars off.
int getVisibleRectInPanels(RECT *rect, TrackedWindow *record, int keepScrollBars);
// For the window system's drawing of a diverted window's frame (WM_NCPAINT,
// wParam the update region, 1 for all): a new region (screen coordinates)
// cut to where the window shows through its containers, their shown scroll
// bars taken off, or 0 when the window lies wholly inside that area. The
// caller deletes it.
HRGN frameUpdateWithinContainers(TrackedWindow *record, WPARAM update);
// 1 when rect (root-page coordinates) is to be painted by the paint in
// progress (or, outside a paint, by the next one), else 0.
int isRectDirty(PanelEx *root, const RECT *rect);
// The outermost PanelEx to put into render mode for an animation's window:
// the bufferOwner of the window's record when the window is a PanelEx or a
// page in a tree and that record is still the live one of the root's window,
// else 0.
PanelEx *findRenderRoot(HWND window);
// True when the root has areas collected in render mode that no paint has
// taken yet (what the render thread checks before sending WM_RENDERPANELEX).
bool hasDirtyRects(PanelEx *root);

// Work that a render call leaves to the user-interface thread (a control's
// layout), called with the window it was queued for by the next
// WM_RENDERPANELEX of the root, before that paint takes the dirty state over:
// what the work moves and refreshes is painted by the same paint.
using RenderPaintWork = void (*)(HWND window);
// Queues work(window) for the next render paint of the root (in render mode),
// once per pair. On the render thread the frame being rendered sends that
// paint; on any other thread the root is posted one, as for a dirty area.
void queueRenderPaintWork(PanelEx *root, RenderPaintWork work, HWND window);
// True when work is queued for the root's next render paint.
bool hasRenderPaintWork(PanelEx *root);
// On the root's thread, at the start of its render paint: runs the queued
// work, in the order it was queued, and forgets it.
void runRenderPaintWork(PanelEx *root);

// What a paint of the root page takes over of the dirty state.
struct DirtyTakeOver {
    HRGN region = nullptr;  // the collected region (owned by the taker; delete it), or 0
    bool any = false;       // the region existed
    // The state of a paint this one runs inside (a render paint sent while a
    // paint waits), given back when this one ends.
    PanelExPainting outerPainting = PanelExPainting::None;
    std::vector<RECT> outerRects;
};
// Starts a paint of the root page: under the lock, takes the collected region
// and rectangles out (new areas go to a fresh state and are painted by the
// next paint) and marks the root as painting. limitToRects: isRectDirty then
// answers from the taken rectangles (the render paint); otherwise everything
// in the paint's clip counts as dirty (a paint the window system asked for).
DirtyTakeOver beginDirtyPaint(PanelEx *root, bool limitToRects);
// Ends that paint: forgets the taken rectangles. Deletes take.region.
void endDirtyPaint(PanelEx *root, DirtyTakeOver &take);
// Frees the dirty region and lists of a PanelEx (nested, or being destroyed).
void freeDirtyState(PanelEx *panel);
