// toolbar_lifecycle.cpp - the toolbars' row in the toolkit's start table
// (startToolbars, declared in core/core_seam.h): it gives the toolbar state
// its starting values and puts the toolbars' branches into the bar host's
// table (barhost/bar_host_seam.h) and the render seam (render/render_seam.h).
#include "toolbars/toolbar.h"
#include "barhost/bar_host_seam.h"
#include "core/core_seam.h"
#include "render/render_seam.h"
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
}
