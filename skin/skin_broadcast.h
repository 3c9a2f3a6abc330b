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

// The system's visual style changed (a container's WM_THEMECHANGED), on any
// thread: queues one renewal of the theme handles and one re-application of
// every skin (RefreshSkin(0)) on the user-interface thread's change queue.
// Returns 1 when this call queued them, 0 when they were waiting already
// (another window heard of the same change first). Without the queue (the
// toolkit is not running) does both at once and returns 1.
int queueThemeChange();
BOOL CALLBACK skinChangedChildEnumProc(HWND window, LPARAM broadcast);
