// toolbar.h - the runtime's toolbar objects: a flat "ToolbarWindow32" with
// tooltips on a parent window, known by a number, as the application runtime
// keeps them. The toolkit's toolbars (toolbars/toolbar.h) stand on these.
//
// Numbers: an explicit number (0 or more) names the object the caller asks
// for; -1 asks for a dynamic number, handed out from 2147483647 downwards
// (never one in use). A number is free again once its object is freed.
//
// Threads: the objects are made and freed on the thread that owns their
// windows; the number table itself may be read from any thread.
#pragma once
#include <windows.h>
#include <cstdint>

namespace rt {

// A new toolbar window (WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT |
// TBSTYLE_TOOLTIPS, TBBUTTON size set) on parent. For -1 returns the new
// dynamic number, else the window as an integer; 0 when the number is taken
// or negative, the parent is no window, or the window cannot be made.
int64_t createToolbar(int64_t number, HWND parent);
// The window of a number, 0 for a number that names no toolbar.
HWND toolbarWindow(int64_t number);
// True while the number names a toolbar of this layer.
bool isToolbar(int64_t number);
// Destroys the toolbar window with its tooltip window and frees the number;
// anything else is ignored.
void freeToolbar(int64_t number);
// The end of the toolbars library (runtime_start.cpp): frees every toolbar
// still known, on the thread that owns their windows.
void freeAllToolbars();
// TB_ENABLEBUTTON on the toolbar of the number; 1, or 0 when the number names none.
int enableToolbarButton(int64_t number, int commandId, bool enable);

}  // namespace rt
