// graph_support.cpp - see graph_support.h.
#include "graph/graph_support.h"
#include <windowsx.h>

HHOOK wheelRedirectHook = nullptr;

LRESULT CALLBACK wheelRedirectHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        MSG *message = reinterpret_cast<MSG *>(lParam);
        if ((message->message == WM_MOUSEWHEEL || message->message == WM_MOUSEHWHEEL) && !GetCapture()) {
            // Wheel messages carry the pointer position in screen coordinates.
            POINT at = {GET_X_LPARAM(message->lParam), GET_Y_LPARAM(message->lParam)};
            HWND target = WindowFromPoint(at);
            DWORD processId = 0;
            if (target)
                GetWindowThreadProcessId(target, &processId);
            if (target && target != message->hwnd && processId == GetCurrentProcessId())
                message->hwnd = target;
        }
    }
    return CallNextHookEx(wheelRedirectHook, code, wParam, lParam);
}

int initialiseGraphSupport()
{
    if (!wheelRedirectHook)
        wheelRedirectHook = SetWindowsHookExW(WH_GETMESSAGE, wheelRedirectHookProc, nullptr, GetCurrentThreadId());
    return 0;
}
