// skin_broadcast.cpp - RefreshSkin: hands WM_SKINCHANGED straight to the current
// window procedure of every descendant of every top-level window of the process,
// with redrawing switched off for the visible direct children of each visible
// top-level window while their subtree is told, and redraws them afterwards.
#include "skin/skin_broadcast.h"
#include "skin/skin_tree.h"

std::vector<HWND> redrawSuspendedList;

BOOL CALLBACK skinChangedChildEnumProc(HWND window, LPARAM broadcast)
{
    auto *record = reinterpret_cast<SkinChangeBroadcast *>(broadcast);
    LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    if (record->redrawParent && (style & WS_VISIBLE) && GetParent(window) == record->redrawParent) {
        redrawSuspendedList.push_back(window);
        SendMessageW(window, WM_SETREDRAW, 0, 0);
    }
    // A direct call of the current procedure, so that subclass procedures see it
    // first and it arrives before RefreshSkin returns, without the message queue.
    auto procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    if (procedure) CallWindowProcW(procedure, window, WM_SKINCHANGED, 0, record->skin);
    return TRUE;
}

BOOL CALLBACK skinChangedWindowEnumProc(HWND window, LPARAM broadcast)
{
    auto *record = reinterpret_cast<SkinChangeBroadcast *>(broadcast);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != record->processId) return TRUE;
    redrawSuspendedList.clear();
    record->redrawParent = (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) ? window : nullptr;
    EnumChildWindows(window, skinChangedChildEnumProc, broadcast);
    for (HWND suspended : redrawSuspendedList) {
        SendMessageW(suspended, WM_SETREDRAW, 1, 0);
        RedrawWindow(suspended, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
    }
    return TRUE;
}

int RefreshSkin(INT_PTR skin)
{
    if (skin != 0 && !IsSkin(skin)) return 0;
    SkinChangeBroadcast record{GetCurrentProcessId(), skin, nullptr};
    EnumWindows(skinChangedWindowEnumProc, reinterpret_cast<LPARAM>(&record));
    return 1;
}
