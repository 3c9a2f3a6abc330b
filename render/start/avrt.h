// avrt.h - the multimedia-scheduling library, loaded at start and released at
// the end. Its one entry point is looked up, but the animation and render
// threads do not call it: they keep their normal priority.
#pragma once
#include <windows.h>

using AvSetMmThreadCharacteristicsFn = HANDLE(WINAPI *)(LPCWSTR task, LPDWORD taskIndex);

extern HMODULE avrtModule;  // 0 when Avrt.dll did not open
extern AvSetMmThreadCharacteristicsFn avSetMmThreadCharacteristicsProc;

// Opens Avrt.dll and looks up AvSetMmThreadCharacteristicsW; both stay 0 when
// the library is missing. Returns 0.
int loadAvrt();
// Frees Avrt.dll and clears both globals. Returns 0.
int unloadAvrt();
