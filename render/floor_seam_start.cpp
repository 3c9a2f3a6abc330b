// floor_seam_start.cpp - fills the table through which render/'s lower floors
// reach its upper ones (render/floor_seam.h).
#include "render/floor_seam.h"
#include "core/core_seam.h"
#include "render/dirty_region.h"
#include "render/page_painting.h"
#include "render/window_tracking.h"

void startRenderFloors()
{
    renderFloorSeam.trackedWindowProc = trackedWindowProc;
    renderFloorSeam.refreshPanelEx = refreshPanelEx;
    renderFloorSeam.paintPanelExPage = paintPanelExPage;
}
