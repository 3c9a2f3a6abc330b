// bar_lifecycle.cpp - see bar_lifecycle.h.
#include "menus/bar_lifecycle.h"
#include "menus/bar_host.h"
#include "menus/menu.h"
#include "rebars/rebars_for_menus.h"
#include "toolbars/toolbars_for_menus.h"
#include "menus/window_watch.h"
#include "core/colour.h"
#include "core/core_seam.h"
#include "core/toolkit.h"
#include "render/render_seam.h"

CRITICAL_SECTION menuLock;
CRITICAL_SECTION menuBarCreateLock;
CRITICAL_SECTION shortcutLock;

static const LocksAtLoad barLocks{&menuLock, &menuBarCreateLock, &shortcutLock};

static void barsPaletteChanged(bool redrawWindows)
{
    renderOfficeBackgrounds(1);
    refreshDisabledImages(0, DisabledImageRefresh::Everything);
    if (redrawWindows)
        for (const SubclassEntry &entry : subclassedWindowList)
            if (entry.window)
                RedrawWindow(entry.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Walked by iterator: menuList's cursor stays where its owners left it.
    for (MenuRecord &menu : menuList)
        menu.cachedWidth = menu.cachedHeight = 0;
}

void startBars()
{
    makeMenuGlyphLists();
    loadRebarCursors();
    initialiseBarState();
    registerPaletteChangeHandler(barsPaletteChanged);
    renderSeam.handleToolbarHostedControl = handleToolbarHostedControl;
    renderSeam.onRebarWindowPosChanging = onRebarWindowPosChanging;
    renderSeam.layoutPageRebars = layoutPageRebars;
    renderSeam.installWindowCreationHook = installWindowCreationHook;
    renderSeam.installMenuKeyboardHook = installMenuKeyboardHook;
    renderSeam.onToolbarCreate = watchNewToolbar;
}

void endBars()
{
    FreeRebar(-1);
    releaseOfficeBackgrounds();
    FreeToolbar(-1);
    FreeMenu(-1);
    releaseToolbarDrawing();

    // A handle reads as "installed" to the installers: none may outlive its hook.
    for (HHOOK *hook : {&windowCreationHook, &windowWatchHook, &menuKeyboardHook, &shortcutHook})
        if (*hook) {
            UnhookWindowsHookEx(*hook);
            *hook = nullptr;
        }

    for (const SubclassEntry &entry : subclassedWindowList)
        if (entry.previousProcedure && IsWindow(entry.window))
            SetWindowLongPtrW(entry.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entry.previousProcedure));
}
