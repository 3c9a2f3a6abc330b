// skin_broadcast.cpp - RefreshSkin: hands WM_SKINCHANGED to the current window
// procedure of every descendant of every top-level window of the process, with
// redrawing switched off for the visible direct children of each visible
// top-level window while their subtree is told, and redraws them afterwards.
//
// Windows of the calling thread get the message by a direct call of their
// current procedure (subclass procedures see it first, without the queue);
// windows of the process's other threads get it sent, so that their procedures
// run on their own threads. Each broadcast keeps its own list of suspended
// windows: a receiver may set a skin property and start another broadcast.
#include "skin/skin_broadcast.h"
#include "core/core_seam.h"
#include "skin/skin_tree.h"

// ---- The broadcast ------------------------------------------------------------------------

BOOL CALLBACK skinChangedChildEnumProc(HWND window, LPARAM broadcast)
{
    auto *record = reinterpret_cast<SkinChangeBroadcast *>(broadcast);
    suspendChildRedraw(record->suspension, window);
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        auto procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
        if (procedure)
            CallWindowProcW(procedure, window, WM_SKINCHANGED, 0, record->skin);
    } else {
        SendMessageW(window, WM_SKINCHANGED, 0, record->skin);
    }
    return TRUE;
}

BOOL CALLBACK skinChangedWindowEnumProc(HWND window, LPARAM broadcast)
{
    auto *record = reinterpret_cast<SkinChangeBroadcast *>(broadcast);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != record->processId)
        return TRUE;
    record->suspension.parent = (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) ? window : nullptr;
    EnumChildWindows(window, skinChangedChildEnumProc, broadcast);
    resumeChildRedraw(record->suspension, true);
    return TRUE;
}

int RefreshSkin(INT_PTR skin)
{
    if (skin != 0 && !IsSkin(skin))
        return 0;
    SkinChangeBroadcast record{GetCurrentProcessId(), skin, {}};
    EnumWindows(skinChangedWindowEnumProc, reinterpret_cast<LPARAM>(&record));
    return 1;
}

// ---- The skins' row in the toolkit's start -------------------------------------------

// The colour-mode switch in core/ reaches the broadcast through its seam.
void startSkins()
{
    coreSeam.RefreshSkin = RefreshSkin;
}
