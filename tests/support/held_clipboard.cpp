// held_clipboard.cpp - see held_clipboard.h.
#include "held_clipboard.h"

namespace testsupport {

HeldClipboard::HeldClipboard(HWND owner, DWORD maxMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        open_ = OpenClipboard(owner) != 0;
        if (open_ || GetTickCount() - start >= maxMs)
            return;
        // Only sent messages are answered: posted ones stay for the test.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

HeldClipboard::~HeldClipboard()
{
    close();
}

void HeldClipboard::close()
{
    if (open_)
        CloseClipboard();
    open_ = false;
}

}  // namespace testsupport
