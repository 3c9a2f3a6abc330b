// panelex.h - the PanelEx container and its pages: the window classes and the
// internal services of the container code. The records themselves are in
// render/records/panelex_records.h.
#pragma once
#include <windows.h>
#include "render/records/panelex_records.h"
#include "render/tracking/container_index.h"
#include "ostrel.h"

// The page that pageInsertPosition names: the next added page goes before it (0: append).
extern PanelExPage *pageInsertPosition;

// The 0-based position of a page in its container, or -1.
int pageIndex(PanelEx *panel, const PanelExPage *page);

// Makes the container's window text the control's (see PanelExTextAccess);
// false when the window is no container.
bool setPanelExTextAccess(HWND window, const PanelExTextAccess *access);
// Calls the user callback (when set) through CallWindowProcW; 0 without one.
LRESULT callPanelExCallback(PanelEx *panel, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Window procedures.
LRESULT CALLBACK panelExWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK panelExPageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The PanelEx that owns the buffer a PanelEx is painted into: the bufferOwner
// of its own record, or the PanelEx itself when it is not tracked or not linked
// into a tree (it then paints as a root of its own).
PanelEx *bufferOwnerOf(PanelEx *panel);
// True when the PanelEx paints into a buffer of its own (it is its own owner).
bool isOutermostPanelEx(PanelEx *panel);
