// control_ids.h - control IDs and the registry that maps them to windows, and
// the counters of dynamic button, command and animation IDs.
//
// Explicit control IDs (0 to 10000) live in controlIdArray, dynamic ones in
// dynamicControlIdMap. A creator calls allocateControlId (allocateButtonExId for
// ButtonEx controls), returns 0 when it gives 0, stores its window in the
// entry and returns the entry's id for Ostrel_Any, else the window. The
// control's window procedure calls releaseControlId when the window goes.
//
// Threads: the allocators hold controlIdLock (toolkit.h) while they count and
// record, and show an error box only after leaving it. getControlWindow is
// also called from the render thread: every look-up and change of the two
// registries takes a short reader-writer lock of its own, so a look-up never
// meets a half-grown array.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct ControlIdEntry {
    int64_t id = 0;
    std::atomic<HWND> window{nullptr};  // 0 until the creator stores the window it made
};

// Explicit IDs: slot ID holds the entry (owned by the slot) or 0. Starts with 2
// slots, grows to exactly ID + 1 on demand and never shrinks.
extern std::vector<ControlIdEntry *> controlIdArray;
// Dynamic IDs, keyed by the ID's decimal text; the map owns the entries.
extern std::unordered_map<std::wstring, std::unique_ptr<ControlIdEntry>> dynamicControlIdMap;

// Counters; the next ID each hands out.
extern int32_t dynamicIdCounter;     // 2147483647 down to 16777216, then again
extern uint16_t buttonExIdCounter;   // 65535 down to 10001, then again
extern uint16_t commandIdCounter;    // 10001 up to 65534, then again
extern int32_t animationIdCounter;   // 2147483647 down to 10001, then again

// Creates both registries empty (controlIdArray with 2 slots). Called by the start.
void createControlIdRegistries();

// An entry for ID (0 to 10000), or a dynamic one for Ostrel_Any; 0 on failure
// (a box titled "Ostrel" says why, except for an explicit ID already in use).
// A dynamic ID still in use after a wrap is skipped; "limit reached" only
// comes when no ID of the range is free.
ControlIdEntry *allocateControlId(int64_t id);
// The same, with dynamic IDs from the ButtonEx range 65535 down to 10001.
ControlIdEntry *allocateButtonExId(int64_t id);
// The window of a control ID; 0 for a value that is no ID in use (or whose
// window is not stored yet). Callers then take the value as a window handle.
HWND getControlWindow(int64_t id);
// Frees the ID; 1 when one was released, else 0.
int releaseControlId(int64_t id);
// The next 16-bit command ID of menu items, toolbar buttons and explorer-bar items.
uint16_t allocateCommandId();
// The next animation ID.
int32_t allocateAnimationId();
