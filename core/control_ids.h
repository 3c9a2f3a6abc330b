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
extern int32_t dynamicIdCounter;    // 2147483647 down to 16777216, then again
extern uint16_t buttonExIdCounter;  // 65535 down to 10001, then again
extern uint16_t commandIdCounter;   // 10001 up to 65534, then again
extern int32_t animationIdCounter;  // 2147483647 down to 10001, then again

// Creates both registries empty (controlIdArray with 2 slots) and frees every
// command ID. Called by the start.
void createControlIdRegistries();

// An entry for ID (0 to 10000), or a dynamic one for Ostrel_Any; 0 on failure
// (a box titled "Ostrel" says why, except for an explicit ID already in use,
// and while the toolkit is not running, before its start or after its end).
// A dynamic ID still in use after a wrap is skipped; "limit reached" only
// comes when no ID of the range is free.
ControlIdEntry *allocateControlId(int64_t id);
// The same, with dynamic IDs from the ButtonEx range 65535 down to 10001.
ControlIdEntry *allocateButtonExId(int64_t id);
// The window of a control ID; 0 for a value that is no ID in use (or whose
// window is not stored yet). Callers then take the value as a window handle.
HWND getControlWindow(int64_t id);
// What the public functions take for a control: its ID when one is in use,
// otherwise the value itself as its window handle (not checked here).
HWND controlWindowFromValue(int64_t value);
// Frees the ID; 1 when one was released, else 0.
int releaseControlId(int64_t id);
// ---- Command IDs -------------------------------------------------------------
//
// Menu items, toolbar buttons, explorer-bar items and the Graph's own commands
// all reach their windows as the low word of WM_COMMAND, so they share one set
// of used command IDs: a count of holders per 16-bit ID, kept under
// controlIdLock. An automatic ID is never one that any of them holds; an
// explicit ID may be held by several (a menu item and a toolbar button for the
// same command). Every holder releases what it held when it goes.

// The next free command ID from the counter (10001 up to 65534, then again),
// held once for the caller; 0 when every ID of the range is held (after one
// full cycle).
uint16_t allocateCommandId();
// One more holder of an explicit command ID (its low 16 bits; 0 is no command
// and is not counted).
void holdCommandId(int64_t id);
// One holder less; an ID nobody holds any more is free again.
void releaseCommandId(int64_t id);
// True while anybody holds the ID (its low 16 bits).
bool commandIdInUse(int64_t id);
// The next animation ID.
int32_t allocateAnimationId();
