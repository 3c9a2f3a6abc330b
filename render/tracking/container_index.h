// container_index.h - which container or page record a window, a control ID or
// a page argument names, and the containers' window-class names: what the
// tracking of windows and the pages' looks need to know of the containers,
// kept apart from the container code so that they stand below it.
#pragma once
#include <windows.h>
#include "render/records/window_records.h"

struct PanelEx;
struct PanelExPage;

// Registered class names; empty until the first CreatePanelEx / first page.
extern wchar_t panelExClassName[32];
extern wchar_t panelExPageClassName[32];

// The records of this process by window; the container code attaches a record
// when it makes the window and detaches it when the window goes.
WindowRecords<PanelEx> &panelRecords();
WindowRecords<PanelExPage> &pageRecords();

// The PanelEx record attached to a window, or 0.
PanelEx *panelExOfWindow(HWND window);
// The PanelEx record of a control ID or window, or 0.
PanelEx *getPanelEx(INT_PTR panel);
// The page record attached to a page window, or 0.
PanelExPage *pageOfWindow(HWND window);
// The page whose index or window equals the argument, or 0.
PanelExPage *findPanelExPage(PanelEx *panel, INT_PTR page);
