// page_painting.h - painting of a PanelEx's current page into the one
// off-screen buffer of its outermost PanelEx (render/paint/page_painting.cpp).
#pragma once
#include <windows.h>

struct PanelEx;
struct PanelExPage;
struct TrackedWindow;

// Paints the page, everything on it and its looks. A top-level paint
// (coordinateWindow 0) draws into the owner's off-screen buffer and copies the
// result onto targetDC, whose coordinates are targetWindow's client
// coordinates; a nested paint draws straight into targetDC, the drawing DC of
// an outer paint, whose coordinates are coordinateWindow's. nestedAlpha: 1
// when that DC is the outer page's alpha buffer. Returns 0.
int paintPanelExPage(PanelExPage *page, HDC targetDC, HWND targetWindow, HWND coordinateWindow, int nestedAlpha);

// Leaves a region (root-page client coordinates) out of the copy to the
// screen that ends the top-level paint in progress on this thread: parts the
// window system draws on the screen itself, such as the frames of diverted
// windows. The region is copied; outside a paint nothing happens.
void excludeFromScreenCopy(HRGN inRootPage);
// The same for a rectangle: collected as it is and made into one region with
// the rest when the copy is made, so a frame left to the screen costs no
// region operations per window.
void excludeRectFromScreenCopy(const RECT &inRootPage);
// Takes a rectangle back into that copy: a window composed over what was left
// to the screen before it (an up-down over its buddy's frame).
void includeInScreenCopy(const RECT &inRootPage);

// The size one dimension of an off-screen or alpha buffer takes for a need:
// the stored size while the need fits; else the next power of two of the need,
// or the screen's maximum track size when that power exceeds it and the need
// does not. Buffers never shrink.
int bufferGrowthSize(int stored, int needed, int maxTrack);
