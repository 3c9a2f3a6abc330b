// msgbox.h - the one message box every part of the toolkit shows, with a seam
// that tests replace by a recorder so that a box never blocks a test run.
#pragma once
#include <windows.h>

namespace rt {

// Same contract as MessageBoxW: returns the button pressed (IDOK, ...).
int messageBox(HWND owner, const wchar_t *text, const wchar_t *title, UINT flags);

// A replacement for the real box; nullptr puts the real one back.
// Returns the previous replacement.
using MessageBoxHandler = int (*)(HWND owner, const wchar_t *text, const wchar_t *title, UINT flags);
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

}  // namespace rt
