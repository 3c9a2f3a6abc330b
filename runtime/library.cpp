// library.cpp - see library.h.
#include "runtime/library.h"
#include <cwchar>

namespace rt {

HMODULE openLibrary(const wchar_t *name)
{
    if (!name || !*name)
        return nullptr;
    if (std::wcspbrk(name, L"\\/:"))
        return LoadLibraryExW(name, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // Bare names: a module the process has loaded already (such as the
    // common controls its manifest chose) is taken with a reference of our
    // own, so closeLibrary stays balanced; anything else comes from the system
    // folder only, never from the current or the program's folder.
    HMODULE loaded = nullptr;
    if (GetModuleHandleExW(0, name, &loaded))
        return loaded;
    return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

void *libraryFunction(HMODULE library, const char *name)
{
    if (!library || !name)
        return nullptr;
    return reinterpret_cast<void *>(GetProcAddress(library, name));
}

void closeLibrary(HMODULE library)
{
    if (library)
        FreeLibrary(library);
}

}  // namespace rt
