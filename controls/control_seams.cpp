// control_seams.cpp - present forms of what the container code reads of
// skinned controls not built yet (see control_seams.h).
#include "controls/control_seams.h"

// No gripper exists before SplitterEx: never hot.
uint8_t splitterGripperHot = 0;
