// bar_host.h - the windows the bar code subclasses, the long-lived hooks of
// the menus and bars, and the start of the bar state.
//
// So far this holds what the toolkit start and end need: the subclass list,
// the three hook handles and the starting values of the bar state. The bar-host
// window procedure and the hooks themselves come with the menus and bars.
#pragma once
#include <windows.h>
#include "runtime/cursor_list.h"

// One window subclassed with the bar-host window procedure.
struct SubclassEntry {
    HWND window;                // the subclassed window
    WNDPROC newProcedure;       // the procedure installed
    WNDPROC previousProcedure;  // the procedure it replaced; 0 when none was recorded
};

// Every window subclassed by the bar code. FreeToolkit gives each still
// existing window its previous procedure back and leaves the list as it is.
extern rt::CursorList<SubclassEntry> subclassedWindowList;

// Hook handles; 0 while not installed. FreeToolkit removes them in this order
// and leaves the handles as they are.
extern HHOOK windowWatchHook;   // WH_CALLWNDPROC: sees every new window of the thread
extern HHOOK menuKeyboardHook;  // WH_KEYBOARD: menu keyboard access
extern HHOOK shortcutHook;      // WH_GETMESSAGE: keyboard shortcuts

// Gives the menu, rebar and toolbar state its starting values (no current
// menu, rebar or toolbar, no drag, bands appended, 16 x 16 menu images).
void initialiseBarState();
