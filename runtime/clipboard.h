// clipboard.h - a picture on the system clipboard.
#pragma once
#include <windows.h>

namespace rt {

// Replaces the clipboard's contents with the bitmap (CF_BITMAP). True when
// the clipboard took it: it owns the bitmap then. False leaves the clipboard
// as it was and the bitmap with the caller.
bool putBitmapOnClipboard(HWND owner, HBITMAP bitmap);

}  // namespace rt
