// library.h - open a library by name and take a function from it by name.
#pragma once
#include <windows.h>

namespace rt {

// A bare name ("Gdi32.dll") is looked for only in the system folder (after
// the side-by-side assemblies of the process), never in the current or the
// program's folder, so a planted DLL of that name is not picked up. A name
// with a folder part is loaded from exactly that path. nullptr on failure.
HMODULE openLibrary(const wchar_t *name);
// The address of an exported function, or nullptr.
void *libraryFunction(HMODULE library, const char *name);
// Typed form: auto f = libraryFunction<BOOL (WINAPI *)(HDC)>(lib, "Name");
template <typename F>
F libraryFunction(HMODULE library, const char *name)
{
    return reinterpret_cast<F>(libraryFunction(library, name));
}
void closeLibrary(HMODULE library);

}  // namespace rt
