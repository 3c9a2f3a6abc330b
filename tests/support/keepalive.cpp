// keepalive.cpp - sits on Wine's desktop for the length of a test run, so that
// the desktop is not torn down and rebuilt between two test processes.
#include <windows.h>

int main()
{
    HWND w = CreateWindowW(L"STATIC", L"ostrel keepalive", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    (void)w;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}
