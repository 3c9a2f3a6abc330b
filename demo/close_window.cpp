// close_window.cpp - posts WM_CLOSE to the top-level window with the title
// given as the only argument; exit code 0 when one was found, 1 otherwise.
// The run script closes the demonstration with it, as a user's close box would.
#include <windows.h>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2)
        return 2;
    HWND window = FindWindowW(nullptr, argv[1]);
    if (!window)
        return 1;
    return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
}
