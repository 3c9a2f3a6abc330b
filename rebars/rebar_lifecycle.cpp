// rebar_lifecycle.cpp - the rebars' row in the toolkit's start table
// (startRebars, declared in core/core_seam.h): it loads the band drags'
// cursors, gives the rebar state its starting values and puts the rebars'
// branches into the bar host's table (barhost/bar_host_seam.h) and the
// render seam (render/render_seam.h).
#include "rebars/rebar.h"
#include "barhost/bar_host_seam.h"
#include "core/core_seam.h"
#include "render/render_seam.h"
#include "ostrel.h"

void startRebars()
{
    loadRebarCursors();
    initialiseRebarState();
    renderSeam.onRebarWindowPosChanging = onRebarWindowPosChanging;
    renderSeam.layoutPageRebars = layoutPageRebars;

    RebarBranches &branches = barHostSeam.rebars;
    branches.onHostSizing = onRebarHostSizing;
    branches.onHostExitSizeMove = onRebarHostExitSizeMove;
    branches.onHostSize = onRebarHostSize;
    branches.onNotify = onRebarNotify;
    branches.onChevronPushed = onRebarChevronPushed;
    branches.renderOfficeBackgrounds = [] { renderOfficeBackgrounds(1); };
    branches.freeRebars = [] {
        FreeRebar(-1);
        releaseOfficeBackgrounds();
    };
}
