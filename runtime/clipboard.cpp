// clipboard.cpp - see clipboard.h.
#include "runtime/clipboard.h"

namespace rt {

ClipboardPut putBitmapOnClipboard(HWND owner, HBITMAP bitmap, DWORD maxWaitMs)
{
    if (!bitmap)
        return ClipboardPut::Refused;
    const DWORD start = GetTickCount();
    while (!OpenClipboard(owner)) {
        if (GetTickCount() - start >= maxWaitMs)
            return ClipboardPut::Held;
        // Sent messages only: what is posted stays queued for the caller's loop.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    bool taken = EmptyClipboard() && SetClipboardData(CF_BITMAP, bitmap) != nullptr;
    CloseClipboard();
    return taken ? ClipboardPut::Taken : ClipboardPut::Refused;
}

}  // namespace rt
