#include <ostrel.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return GetToolkitVersion() > 2.0f ? 0 : 1;
}
