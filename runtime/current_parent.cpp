// current_parent.cpp - see current_parent.h. One value per thread: each
// user-interface thread builds its own windows.
#include "runtime/current_parent.h"

namespace rt {

namespace {
thread_local HWND parentForNewControls = nullptr;
}

HWND currentParent()
{
    return parentForNewControls;
}

HWND setCurrentParent(HWND window)
{
    HWND previous = parentForNewControls;
    parentForNewControls = window;
    return previous;
}

void forgetCurrentParent(HWND window)
{
    if (window && parentForNewControls == window)
        parentForNewControls = nullptr;
}

}  // namespace rt
