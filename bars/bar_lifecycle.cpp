// bar_lifecycle.cpp - see bar_lifecycle.h.
#include "bars/bar_lifecycle.h"
#include "bars/bar_host.h"
#include "bars/menu.h"
#include "bars/rebar.h"
#include "bars/toolbar.h"

// Sets the bar state at the start; at the end frees the bars, then unhooks and restores window
// procedures.
void startBars()
{
    initialiseBarState();
}

void endBars()
{
    FreeRebar(-1);
    FreeToolbar(-1);
    FreeMenu(-1);

    for (HHOOK hook : {windowWatchHook, menuKeyboardHook, shortcutHook})
        if (hook)
            UnhookWindowsHookEx(hook);

    // Entries can outlive their windows, hence IsWindow; a 0 previous procedure must not be
    // installed.
    for (const SubclassEntry &entry : subclassedWindowList)
        if (entry.previousProcedure && IsWindow(entry.window))
            SetWindowLongPtrW(entry.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entry.previousProcedure));
}
