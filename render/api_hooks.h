// api_hooks.h - the detours of the window-system functions that diverted
// rendering stands on, and the trampolines to the original functions.
#pragma once

// Installs and enables the detours of the sixteen functions; returns 0.
// Called once by InitialiseToolkit as its last step; the detours stay until
// the process ends.
int installApiHooks();
