// keepalive.cpp - sits on Wine's desktop for the length of a test run, so that
// the desktop is not torn down and rebuilt between two test processes.
//
// The first program of a Wine session that makes a window starts the desktop
// process, which keeps that program's standard error as its own for its whole
// life. Made by this program (its output on /dev/null), the desktop holds no
// test's output pipe: a test that started it would leave CTest waiting for
// the pipe to close long after the test had ended. Given a file name (its
// Windows form), the program creates that file once its window, and so the
// desktop, exists: scripts wait for it before they run a test.
#include <windows.h>

int main(int argc, char **argv)
{
    HWND w = CreateWindowW(L"STATIC", L"ostrel keepalive", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (w && argc > 1) {
        HANDLE ready = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (ready != INVALID_HANDLE_VALUE)
            CloseHandle(ready);
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}
