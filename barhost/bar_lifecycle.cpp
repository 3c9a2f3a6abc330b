// bar_lifecycle.cpp - see bar_lifecycle.h.
#include "barhost/bar_lifecycle.h"
#include "barhost/bar_host.h"
#include "barhost/window_watch.h"
#include "core/colour.h"
#include "core/core_seam.h"
#include "render/containers/render_seam.h"

namespace {

void barsPaletteChanged(bool redrawWindows)
{
    // Backgrounds and disabled images are made anew before the redraw, because RDW_UPDATENOW
    // paints inside the call and would otherwise show the old ones.
    callBranch(barHostSeam.rebars.renderBackgrounds);
    callBranch(barHostSeam.toolbars.paletteChanged);
    if (redrawWindows)
        for (const SubclassEntry &entry : subclassedWindowList)
            if (entry.window)
                RedrawWindow(entry.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Open menus are told even when redrawWindows is false.
    callBranch(barHostSeam.menus.paletteChanged);
}

}  // namespace

void startBars()
{
    registerPaletteChangeHandler(barsPaletteChanged);
    renderSeam.installWindowCreationHook = installWindowCreationHook;
    renderSeam.installMenuKeyboardHook = installMenuKeyboardHook;
    renderSeam.onToolbarCreate = watchNewToolbar;
}

void endBars()
{
    callBranch(barHostSeam.rebars.freeAll);
    callBranch(barHostSeam.toolbars.freeAll);
    callBranch(barHostSeam.menus.freeAll);
    callBranch(barHostSeam.toolbars.releaseDrawing);

    // A handle reads as "installed" to the installers: none may outlive its hook.
    for (HHOOK *hook : {&windowCreationHook, &windowWatchHook, &menuKeyboardHook, &shortcutHook})
        if (*hook) {
            UnhookWindowsHookEx(*hook);
            *hook = nullptr;
        }
    // Cleared together with its handle, so WindowWatchScope cannot match a thread whose hook is
    // gone.
    windowCreationHookThread = 0;

    // Windows destroyed meanwhile are passed over, and so is an entry with no recorded procedure,
    // since writing 0 would leave its window without one. The walk only reads the list.
    for (const SubclassEntry &entry : subclassedWindowList)
        if (entry.previousProcedure && IsWindow(entry.window))
            SetWindowLongPtrW(entry.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entry.previousProcedure));
}
