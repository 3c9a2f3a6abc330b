// control_seams.h - what the container code reads of the skinned controls:
// the one named seam through which render/ reaches controls/.
#pragma once

// Whether the pointer is over a live SplitterEx gripper, as far as the
// gripper procedure knows; top-level windows then get no WM_MOUSEMOVE
// (trackedWindowProc). A gripper destroyed while hot counts as not hot.
// Defined in controls/splitterex.cpp.
bool splitterGripperIsHot();
