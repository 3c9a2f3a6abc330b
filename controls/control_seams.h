// control_seams.h - what the container code reads of skinned controls that
// are not built yet (controls/control_seams.cpp holds their present forms).
// A control that is built defines its part in its own file and removes it
// from here.
#pragma once
#include <cstdint>

// 1 while the pointer is over a SplitterEx gripper, as far as the gripper
// procedure knows; top-level windows then get no WM_MOUSEMOVE
// (trackedWindowProc).
extern uint8_t splitterGripperHot;
