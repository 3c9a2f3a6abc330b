// runtime_start.cpp - see runtime_start.h. One table of the runtime's
// libraries in start order, each row with its start and its end; the end
// walks the rows backwards, so a library ends before the ones it stands on.
//
// Some libraries hold nothing for the process to start or end, and their
// rows say so: the text helpers, lists, arrays and maps are functions and
// class templates whose objects own their storage; the image decoders (the
// BMP one among them), zip packs, regular expressions and XML documents keep
// no process-wide tables, so nothing is registered before use; the files
// and dynamic-library helpers and the threads, mutexes and events are thin
// layers over the system's calls; alpha blending is done in the image code
// itself, with no system entry to take at start. Their rows stay in the
// table, in their places, so that the order of the whole is written down
// once and a start added to one of them runs where it belongs.
#include "runtime/runtime_start.h"
#include "runtime/app_window.h"
#include "runtime/font.h"
#include "runtime/gadgets.h"
#include "runtime/image.h"
#include "runtime/memory.h"
#include "runtime/menu.h"
#include "runtime/requesters.h"
#include "runtime/toolbar.h"
#include "runtime/vector_drawing.h"

#include <iterator>

namespace rt {

namespace {

HANDLE heap = nullptr;
HINSTANCE instance = nullptr;
int refusedStarts = 0;

struct RuntimeLibrary {
    const char *name;
    bool (*start)();  // 0: nothing to start; false: refused
    void (*end)();    // 0: nothing to end
    bool started;     // the start ran and did not refuse
};

RuntimeLibrary runtimeLibraries[] = {
    {"string handling", nullptr, nullptr, false},
    {"fonts", nullptr, freeAllFonts, false},  // the live-font registry is made on first use
    {"memory",
     [] {
         startMemory(heap);
         return true;
     },
     endMemory, false},
    {"vector drawing", startVectorDrawing, endVectorDrawing, false},
    {"image decoders", nullptr, nullptr, false},
    {"BMP codec", nullptr, nullptr, false},
    {"alpha blending", nullptr, nullptr, false},
    {"lists", nullptr, nullptr, false},
    {"images", nullptr, freeAllImages, false},
    {"2D drawing", nullptr, stopDrawing, false},  // the calling thread's drawing target
    {"arrays", nullptr, nullptr, false},
    {"desktop", nullptr, nullptr, false},
    {"files", nullptr, nullptr, false},
    {"maps", nullptr, nullptr, false},
    {"events", nullptr, dropWindowEvents, false},
    {"windows", startWindows, endWindows, false},
    {"standard controls", startStandardControls, endStandardControls, false},
    {"dynamic libraries", nullptr, nullptr, false},
    {"menus", nullptr, freeAllPopupMenus, false},
    {"zip packs", nullptr, nullptr, false},
    {"regular expressions", nullptr, nullptr, false},
    {"requesters", startRequesters, endRequesters, false},  // the common controls and COM
    {"threads", nullptr, nullptr, false},
    {"toolbars", nullptr, freeAllToolbars, false},
    {"XML", nullptr, nullptr, false},
};

}  // namespace

bool startRuntime(HINSTANCE programInstance)
{
    if (heap)
        return false;
    heap = HeapCreate(0, 4096, 0);
    if (!heap)
        return false;
    instance = programInstance;
    refusedStarts = 0;
    for (RuntimeLibrary &library : runtimeLibraries) {
        library.started = !library.start || library.start();
        refusedStarts += !library.started;
    }
    return true;
}

void endRuntime()
{
    if (!heap)
        return;
    for (size_t i = std::size(runtimeLibraries); i-- > 0;) {
        RuntimeLibrary &library = runtimeLibraries[i];
        if (library.started && library.end)
            library.end();
        library.started = false;
    }
    HeapDestroy(heap);
    heap = nullptr;
    instance = nullptr;
}

HANDLE privateHeap()
{
    return heap;
}

HINSTANCE programInstance()
{
    return instance;
}

int refusedLibraryStarts()
{
    return refusedStarts;
}

}  // namespace rt
