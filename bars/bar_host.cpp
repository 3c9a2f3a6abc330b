// bar_host.cpp - see bar_host.h.
#include "bars/bar_host.h"
#include "bars/menu.h"
#include "bars/rebar.h"
#include "bars/toolbar.h"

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
    menuBarPendingTitle = -1;
    menuBarHotTitle = -1;
    menuImageWidth = 16;
    menuImageHeight = 16;
}
