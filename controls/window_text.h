// window_text.h - the window text of a skinned control is its caption.
//
// A ButtonEx or TextControl keeps its text in its record (with formatting
// codes), where the public setter and getter reach it under the control's
// text lock. WM_SETTEXT sent to the control's window goes through that same
// setter, and WM_GETTEXT and WM_GETTEXTLENGTH answer the record's text, so
// GetWindowText, SetWindowText and the control's own functions always agree.
#pragma once
#include <windows.h>
#include <string>

// The control's own text access: the setter answers as its public setter
// does (1 done, 0 refused), the reader copies the text under the control's lock.
struct ControlTextAccess {
    int (*set)(HWND window, const wchar_t *text);
    std::wstring (*read)(HWND window);
};

// Routes the window's text messages to the control (a subclass that removes
// itself at WM_NCDESTROY). `access` must live as long as the process.
bool routeWindowText(HWND window, const ControlTextAccess *access);
