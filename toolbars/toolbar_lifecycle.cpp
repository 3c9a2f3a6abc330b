// toolbar_lifecycle.cpp - the toolbars' row in the toolkit's start table
// (startToolbars, declared in core/core_seam.h): it gives the toolbar state
// its starting values and puts the toolbars' branches into the bar host's
// table (barhost/bar_host_seam.h), the menus' table of the bar folders above
// them (menus/menus_for_bars.h) and the render seam (render/containers/render_seam.h).
#include "toolbars/toolbar.h"
#include "menus/menus_for_toolbars.h"
#include "barhost/bar_host_seam.h"
#include "core/core_seam.h"
#include "render/containers/render_seam.h"
#include "ostrel.h"

void startToolbars()
{
    initialiseToolbarState();
    renderSeam.handleToolbarHostedControl = handleToolbarHostedControl;

    ToolbarBranches &branches = barHostSeam.toolbars;
    branches.comboCommand = onToolbarComboCommand;
    branches.tooltipText = onToolbarTooltipText;
    branches.customDraw = onBarCustomDraw;
    branches.metricsChanged = forgetToolbarButtonFont;
    branches.paletteChanged = [] { refreshDisabledImages(0, DisabledImageRefresh::Everything); };
    branches.freeAll = [] { FreeToolbar(-1); };
    branches.releaseDrawing = releaseToolbarDrawing;

    MenuBarToolbarBranches &menuBars = barsAboveMenus.toolbars;
    menuBars.create = [](HWND owner, int flags) -> HWND {
        const INT_PTR id = CreateToolbar(-1, owner, 0, 0, flags);
        return id ? GetToolbarHandle(int(id)) : nullptr;
    };
    menuBars.addTextButton = [](HWND toolbar, const wchar_t *text, int flags) {
        return InsertToolbarTextButton(reinterpret_cast<INT_PTR>(toolbar), -1, -1, text, flags);
    };
    menuBars.removeButton = [](HWND toolbar, int command) {
        RemoveToolbarButton(reinterpret_cast<INT_PTR>(toolbar), command, 0);
    };
    menuBars.free = [](HWND toolbar) { FreeToolbar(reinterpret_cast<INT_PTR>(toolbar)); };
    menuBars.markMenuBar = markMenuBarToolbar;
    menuBars.menuBarPlace = placeOfMenuBarToolbar;
    menuBars.menuBarsOn = menuBarToolbarsOn;
    menuBars.uiStyle = toolbarUiStyle;
}
