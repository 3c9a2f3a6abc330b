// control_lifecycle.cpp - the skinned controls' row in the toolkit's start
// table (core/toolkit.cpp, reached through core/core_seam.h): what the
// containers read of the controls goes into the render seam.
#include "controls/splitterex.h"
#include "core/core_seam.h"
#include "render/render_seam.h"

void startControls()
{
    renderSeam.splitterGripperIsHot = splitterGripperIsHot;
}
