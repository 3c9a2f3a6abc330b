// vector_drawing.cpp - see vector_drawing.h. GDI+ is reached by name through
// its flat entry points, as the rest of the program reaches it.
#include "runtime/vector_drawing.h"
#include "runtime/library.h"

#include <windows.h>

namespace rt {

namespace {

// GDI+ reads this through a pointer as its own startup structure, so the order and types of the
// fields must stay as they are.
struct StartupInput {
    UINT32 version = 1;
    void *debugEventCallback = nullptr;
    BOOL suppressBackgroundThread = FALSE;
    BOOL suppressExternalCodecs = FALSE;
};
using StartupFn = int(WINAPI *)(ULONG_PTR *token, const StartupInput *input, void *output);
using ShutdownFn = void(WINAPI *)(ULONG_PTR token);

HMODULE gdiPlus = nullptr;
ULONG_PTR startToken = 0;

}  // namespace

bool startVectorDrawing()
{
    if (gdiPlus)
        return false;
    HMODULE library = openLibrary(L"gdiplus.dll");
    auto startup = libraryFunction<StartupFn>(library, "GdiplusStartup");
    const StartupInput input;
    ULONG_PTR token = 0;
    // The output argument may be null only because suppressBackgroundThread is FALSE. Status 0 is
    // success; after anything else the globals stay untouched, so a later call can try again.
    if (!startup || startup(&token, &input, nullptr) != 0) {
        closeLibrary(library);
        return false;
    }
    gdiPlus = library;
    startToken = token;
    return true;
}

void endVectorDrawing()
{
    if (!gdiPlus)
        return;
    // The shutdown has to run before the library is released, and takes the token that the
    // matching start gave.
    if (auto shutdown = libraryFunction<ShutdownFn>(gdiPlus, "GdiplusShutdown"))
        shutdown(startToken);
    closeLibrary(gdiPlus);
    gdiPlus = nullptr;
    startToken = 0;
}

bool vectorDrawingStarted()
{
    return gdiPlus != nullptr;
}

}  // namespace rt
