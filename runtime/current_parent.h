// current_parent.h - the window that controls created next are placed on,
// as the application runtime keeps it for each thread that builds windows.
//
// A PanelEx page makes itself the current parent when it is added (unless it
// is told not to); code that creates controls reads it. A window that is
// destroyed while it is the current parent stops being it.
#pragma once
#include <windows.h>

namespace rt {

// The calling thread's current parent for new controls; 0 when none.
HWND currentParent();
// Makes window the calling thread's current parent (0: none). Returns the previous one.
HWND setCurrentParent(HWND window);
// Clears the current parent of the calling thread when it is window.
void forgetCurrentParent(HWND window);

}  // namespace rt
