// container_index.h - which container or page record a window carries, and
// the containers' window-class names: what the tracking of windows needs to
// know of the containers, kept apart from the container code so that the
// tracking stands below it.
#pragma once
#include <windows.h>
#include "render/window_records.h"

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
// The page record attached to a page window, or 0.
PanelExPage *pageOfWindow(HWND window);
