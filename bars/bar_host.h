// bar_host.h - the windows the bar code subclasses, the long-lived hooks of
// the menus and bars, and the start of the bar state.
//
// So far this holds what the toolkit start and end need: the subclass list,
// the three hook handles and the starting values of the bar state. The bar-host
// window procedure and the hooks themselves come with the menus and bars.
#pragma once
#include <windows.h>
#include <cstdint>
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

// The window a control argument names: the window of a control ID, else the
// argument itself taken as a window handle.
HWND controlArgumentWindow(int64_t argument);

// The walk of the bar free functions: frees and removes every record of the
// list that `matches` (all of them for -1), or the first match for any other
// argument. 1 for -1 or when a record was freed, else 0.
template <typename Record, typename Matches, typename Free>
int freeBarRecords(rt::CursorList<Record> &list, int64_t argument, Matches matches, Free free)
{
    bool found = false;
    list.resetCursor();
    while (list.next()) {
        Record *record = list.current();
        if (argument != -1 && !matches(*record))
            continue;
        free(*record);
        list.deleteCurrent();
        found = true;
        if (argument != -1)
            break;
    }
    return argument == -1 || found ? 1 : 0;
}
