// floor_seam_start.cpp - fills the table through which render/'s lower floors
// reach its upper ones (render/tracking/floor_seam.h).
#include "render/tracking/floor_seam.h"
#include "core/core_seam.h"
#include "render/containers/dirty_region.h"
#include "render/paint/page_painting.h"
#include "render/tracking/window_tracking.h"

void startRenderFloors()
{
    renderFloorSeam.trackedWindowProc = trackedWindowProc;
    renderFloorSeam.refreshPanelEx = refreshPanelEx;
    renderFloorSeam.paintPanelExPage = paintPanelExPage;
}
