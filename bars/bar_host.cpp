// bar_host.cpp - see bar_host.h.
#include "bars/bar_host.h"
#include "bars/menu.h"
#include "bars/rebar.h"
#include "bars/toolbar.h"
#include "core/control_ids.h"

// Stores the subclass list and hook handles that endBars reads, gives the bar state its starting
// values, and turns control arguments into windows.
rt::CursorList<SubclassEntry> subclassedWindowList;

HHOOK windowWatchHook = nullptr;
HHOOK menuKeyboardHook = nullptr;
HHOOK shortcutHook = nullptr;

void initialiseBarState()
{
    bandResizeIndex = -1;
    rebarInsertPosition = -2;
    currentMenuId = -1;
    currentMenuHandle = -1;
    currentRebarId = -1;
    currentToolbarId = -1;
    // Title indexes count from 0, so -1 stands for no title.
    menuBarPendingTitle = -1;
    menuBarHotTitle = -1;
    menuImageWidth = 16;
    menuImageHeight = 16;
}

HWND controlArgumentWindow(int64_t argument)
{
    // The control ID lookup comes first, so an ID wins over an equal handle value.
    HWND window = getControlWindow(argument);
    return window ? window : reinterpret_cast<HWND>(intptr_t(argument));
}
