// clipboard.h - a picture on the system clipboard.
#pragma once
#include <windows.h>

namespace rt {

enum class ClipboardPut {
    Taken,    // the clipboard owns the bitmap now
    Held,     // another program kept the clipboard open for the whole wait
    Refused,  // the clipboard was opened but did not take the bitmap
};

// Replaces the clipboard's contents with the bitmap (CF_BITMAP). Another
// program may hold the clipboard open: opening is tried again until maxWaitMs
// have passed, answering the messages other threads send this one meanwhile
// (a holder may be waiting on one). Unless Taken, the bitmap stays the
// caller's; Held leaves the clipboard as it was.
ClipboardPut putBitmapOnClipboard(HWND owner, HBITMAP bitmap, DWORD maxWaitMs);

}  // namespace rt
