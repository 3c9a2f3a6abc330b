// message_boxes.h - the toolkit's error and warning boxes, through the
// runtime's message box (so tests can record them).
#pragma once
#include <windows.h>

// The owner of a toolkit message box: the foreground window when it belongs
// to this process, otherwise none.
HWND messageBoxOwner();

// A box titled "Error!" with MB_ICONERROR and the extra flags; returns the button pressed.
int showErrorMessage(const wchar_t *text, UINT extraFlags);
// A box titled "Warning!" with MB_ICONWARNING and the extra flags; returns the button pressed.
int showWarningMessage(const wchar_t *text, UINT extraFlags);
