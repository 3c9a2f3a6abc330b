// skin_broadcast.h - internal interface of the skin-changed broadcast: the record
// handed to the two enumeration procedures and the list of windows whose
// redrawing is switched off meanwhile (shared with the colour-mode switch).
#pragma once
#include "ostrel.h"
#include <cstdint>
#include <vector>

struct SkinChangeBroadcast {
    uint64_t processId;  // the toolkit's own process
    INT_PTR skin;       // the changed skin; 0 for all skins
    HWND redrawParent;   // the top-level window being visited when visible, else 0
};

// Windows whose redrawing is switched off while one top-level window is visited;
// after a broadcast it holds the suspended children of the last one.
extern std::vector<HWND> redrawSuspendedList;

BOOL CALLBACK skinChangedWindowEnumProc(HWND window, LPARAM broadcast);
BOOL CALLBACK skinChangedChildEnumProc(HWND window, LPARAM broadcast);
