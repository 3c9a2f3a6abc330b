// window_text.cpp - see window_text.h.
#include "controls/window_text.h"
#include <commctrl.h>
#include <algorithm>

namespace {

const UINT_PTR windowTextSubclassId = 0x4F57;  // one per window: the same id twice replaces

// Copies as DefWindowProc's WM_GETTEXT does: at most size - 1 characters and
// a terminating zero; answers the characters copied.
LRESULT copyText(const std::wstring &text, WPARAM size, wchar_t *buffer)
{
    if (!buffer || size == 0)
        return 0;
    const size_t n = std::min(text.size(), size_t(size) - 1);
    text.copy(buffer, n);
    buffer[n] = L'\0';
    return LRESULT(n);
}

LRESULT CALLBACK windowTextSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR data)
{
    const auto *access = reinterpret_cast<const ControlTextAccess *>(data);
    switch (message) {
    case WM_SETTEXT:
        return access->set(window, reinterpret_cast<const wchar_t *>(lParam)) ? TRUE : FALSE;
    case WM_GETTEXT:
        return copyText(access->read(window), wParam, reinterpret_cast<wchar_t *>(lParam));
    case WM_GETTEXTLENGTH:
        return LRESULT(access->read(window).size());
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, windowTextSubclassProc, id);
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

bool routeWindowText(HWND window, const ControlTextAccess *access)
{
    return SetWindowSubclass(window, windowTextSubclassProc, windowTextSubclassId,
                             reinterpret_cast<DWORD_PTR>(access)) != FALSE;
}
