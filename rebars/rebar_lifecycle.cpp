// rebar_lifecycle.cpp - the rebars' row in the toolkit's start table
// (startRebars, declared in core/core_seam.h): it loads the band drags'
// cursors, gives the rebar state its starting values and puts the rebars'
// branches into the bar host's table (barhost/bar_host_seam.h), the tables
// of the lower bar folders (menus/menus_for_bars.h, toolbars/
// toolbars_for_rebars.h) and the render seam (render/containers/render_seam.h).
#include "rebars/rebar.h"
#include "barhost/bar_host_seam.h"
#include "core/core_seam.h"
#include "render/containers/render_seam.h"
#include "ostrel.h"

void startRebars()
{
    loadRebarCursors();
    initialiseRebarState();
    renderSeam.onRebarWindowPosChanging = onRebarWindowPosChanging;
    renderSeam.layoutPageRebars = layoutPageRebars;

    RebarBranches &branches = barHostSeam.rebars;
    branches.hostSizing = onRebarHostSizing;
    branches.hostExitSizeMove = onRebarHostExitSizeMove;
    branches.hostSized = onRebarHostSize;
    branches.notify = onRebarNotify;
    branches.chevronPushed = onRebarChevronPushed;
    branches.renderBackgrounds = [] { renderOfficeBackgrounds(1); };
    branches.freeAll = [] {
        FreeRebar(-1);
        releaseOfficeBackgrounds();
    };

    ToolbarRebarBranches &toolbars = toolbarRebarBranches;
    toolbars.styledRebarStyle = rebarStyleForToolbar;
    toolbars.measureWidestMonitorOnce = measureWidestMonitorOnce;
    toolbars.syncBandIdealWidth = syncToolbarBandIdealWidth;
    barsAboveMenus.rebars.barHeightChanged = keepMenuBarBandMargin;
}
