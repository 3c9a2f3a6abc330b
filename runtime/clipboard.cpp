// clipboard.cpp - see clipboard.h.
#include "runtime/clipboard.h"

namespace rt {

bool putBitmapOnClipboard(HWND owner, HBITMAP bitmap)
{
    if (!bitmap)
        return false;
    // Another program may hold the clipboard for a moment.
    bool open = false;
    for (int attempt = 0; attempt < 10 && !open; ++attempt) {
        open = OpenClipboard(owner) != 0;
        if (!open)
            Sleep(20);
    }
    if (!open)
        return false;
    bool taken = EmptyClipboard() && SetClipboardData(CF_BITMAP, bitmap) != nullptr;
    CloseClipboard();
    return taken;
}

}  // namespace rt
