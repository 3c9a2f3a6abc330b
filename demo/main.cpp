// main.cpp - the demonstration program's process entry (see demo/demo.h).
#include "demo/demo.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    programEntry();
}
