// skin_broadcast.h - internal interface of the skin-changed broadcast: the record
// of one broadcast.
#pragma once
#include "ostrel.h"
#include "core/redraw_suspension.h"
#include <cstdint>

struct SkinChangeBroadcast {
    uint64_t processId;           // the toolkit's own process
    INT_PTR skin;                 // the changed skin; 0 for all skins
    RedrawSuspension suspension;  // of the top-level window being visited
};

BOOL CALLBACK skinChangedWindowEnumProc(HWND window, LPARAM broadcast);
BOOL CALLBACK skinChangedChildEnumProc(HWND window, LPARAM broadcast);
