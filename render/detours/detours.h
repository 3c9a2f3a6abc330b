// detours.h - the toolkit's own detour layer for 64-bit code: redirects the
// entry of a function to a detour and builds a trampoline that runs the
// function's original first instructions and jumps back into it. The calls
// have the shapes of a widely used hooking API so that the code installing the
// detours reads the usual way; the implementation is ours (render/detours/detours.cpp).
#pragma once
#include <windows.h>

enum MH_STATUS {
    MH_UNKNOWN = -1,
    MH_OK = 0,
    MH_ERROR_ALREADY_INITIALIZED,
    MH_ERROR_NOT_INITIALIZED,
    MH_ERROR_ALREADY_CREATED,
    MH_ERROR_NOT_CREATED,
    MH_ERROR_ENABLED,
    MH_ERROR_DISABLED,
    MH_ERROR_NOT_EXECUTABLE,
    MH_ERROR_UNSUPPORTED_FUNCTION,  // its first instructions cannot be moved safely
    MH_ERROR_MEMORY_ALLOC,          // no executable memory within 2 GB of the target
    MH_ERROR_MEMORY_PROTECT,
    MH_ERROR_MODULE_NOT_FOUND,
    MH_ERROR_FUNCTION_NOT_FOUND,
};

// Passed to MH_EnableHook to switch on every hook created so far.
#define MH_ALL_HOOKS NULL

// Prepares the layer; MH_ERROR_ALREADY_INITIALIZED on a second call.
MH_STATUS MH_Initialize();

// Creates a disabled hook of `target`. On success *original (when given)
// receives the trampoline, which runs the original function whether or not the
// hook is enabled.
MH_STATUS MH_CreateHook(LPVOID target, LPVOID detour, LPVOID *original);

// Creates a hook of the exported function `procName` of the already loaded
// module `moduleName`; *target (when given) receives the function's address.
MH_STATUS MH_CreateHookApiEx(LPCWSTR moduleName, LPCSTR procName, LPVOID detour, LPVOID *original, LPVOID *target);

// Enables one created hook, or all of them with MH_ALL_HOOKS. The other threads
// of the process are suspended while the entry bytes change.
MH_STATUS MH_EnableHook(LPVOID target);
