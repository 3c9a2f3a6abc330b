// animation_thread.cpp - see animation_thread.h.
#include "render/animation_thread.h"

HANDLE animationThreadHandle = nullptr;
HWND animationThreadWindow = nullptr;
