// menus_for_rebars.h - what the rebars use of the menus and of the bar host:
// the chevron menu of a band is a styled popup menu (built through the public
// menu functions) measured and tracked with the menu code's own filter hook,
// the host subclass every rebar's parent gets, and the two system cursors
// the band drags show (loaded with the other shared bar objects at start).
// menuLock and MenuLockHolder guard the records as in menus/menu.h.
//
// A file of rebars/ includes this header, never another header of menus/.
#pragma once
#include <windows.h>
#include <cstdint>
#include "menus/menu.h"
#include "menus/menu_tracking.h"
#include "runtime/cursor_list.h"

// ---- Menu records and measuring (menu.cpp, menu_measure.cpp) --------------------------

extern rt::CursorList<MenuRecord> menuList;
extern int menuImageWidth;  // size of the images of new items
extern int menuImageHeight;
// Width of a whole native menu.
int measureMenuWidth(HMENU menu);

// ---- Tracking the chevron menu (menu_tracking.cpp, menu_bar_hooks.cpp) ----------------

// The records of the user-interface thread (menuLock): the bars' keyboard
// state and the run of the tracked menu (the chevron's rectangle and press).
MenuBarKeys &menuBarKeys();
MenuRun &menuRun();
LRESULT CALLBACK chevronMenuFilterHookProc(int code, WPARAM wParam, LPARAM lParam);

// ---- The bar host (bar_host.cpp, bar_lifecycle.cpp) -----------------------------------

// Puts barHostWindowProc on the window unless it is there already (a window is
// subclassed once, whichever caller comes first), adding WS_CLIPCHILDREN when
// asked. False when the window's procedure could not be replaced.
bool subclassBarHostWindow(HWND window, bool clipChildren);
extern HCURSOR rebarEdgeCursor;    // pointer over a rebar band edge
extern HCURSOR rebarSizeNSCursor;  // rebar band-height drag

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
