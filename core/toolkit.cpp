// toolkit.cpp - toolkit start and end.
#include "ostrel.h"

float GetToolkitVersion(void)
{
    return 2.01f;
}
