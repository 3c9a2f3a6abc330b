/* Compiled as strict C: the public header must stay usable from C. */
#include "ostrel.h"

int ostrelHeaderCompilesAsC(void)
{
    return Ostrel_Any;
}
