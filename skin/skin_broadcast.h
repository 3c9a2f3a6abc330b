// skin_broadcast.h - internal interface of the skin-changed broadcast: the record
// of one walk over the windows, and the queue that hands the changes other
// threads make to the user-interface thread.
#pragma once
#include "ostrel.h"
#include "core/redraw_suspension.h"
#include <cstdint>

struct SkinChangeBroadcast {
    uint64_t processId;           // the toolkit's own process
    INT_PTR skin;                 // the changed skin; 0 for all skins
    DWORD thread;                 // the walking thread: its windows are told by direct calls
    RedrawSuspension suspension;  // of the top-level window being visited
};

BOOL CALLBACK skinChangedWindowEnumProc(HWND window, LPARAM broadcast);
BOOL CALLBACK skinChangedChildEnumProc(HWND window, LPARAM broadcast);
