// floor_seam_start.cpp - fills the table through which render/'s lower floors
// reach its containers floor (render/floor_seam.h).
#include "render/floor_seam.h"
#include "core/core_seam.h"
#include "render/dirty_region.h"
#include "render/window_tracking.h"

void startRenderFloors()
{
    renderFloorSeam.trackedWindowProc = trackedWindowProc;
    renderFloorSeam.refreshPanelEx = refreshPanelEx;
}
