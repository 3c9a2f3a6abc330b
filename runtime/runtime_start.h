// runtime_start.h - the start and end of the application runtime as a whole,
// for a program that runs its whole life on it (the demonstration): the
// program's private heap, then the start of each runtime library once, in a
// fixed order; at the end the libraries in reverse order, then the heap.
//
// Every runtime service also works without this: each makes what it needs on
// first use. Starting makes it at one known moment on the program's thread
// (classes, the common controls, COM, GDI+, the editor's library), and the end
// releases what the libraries still hold when the program is done with them:
// the runtime windows, fonts, images, popup menus and toolbars left alive,
// the thread's callback, current parent and pending events, the classes,
// COM and GDI+, and the heap with every block of the memory library.
//
// Call both on the thread that will run (or ran) the program's windows.
#pragma once
#include <windows.h>

namespace rt {

// Keeps the instance, creates the private heap (4096 bytes at first,
// growable) and starts every library. False when the runtime is running
// already (nothing is started twice) or the heap cannot be made; a library
// that refuses its start is left unstarted and the others still start.
bool startRuntime(HINSTANCE instance);
// Ends every started library in reverse order and destroys the private heap.
// Nothing when the runtime is not running.
void endRuntime();

// The program's private heap while the runtime runs, else 0.
HANDLE privateHeap();
// The instance startRuntime kept, else 0.
HINSTANCE programInstance();

// Test seam: how many libraries refused their start at the last startRuntime.
int refusedLibraryStarts();

}  // namespace rt
