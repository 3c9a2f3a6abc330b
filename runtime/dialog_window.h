// dialog_window.h - small modeless dialog windows made of the system's
// standard controls: a captioned top-level window with a system menu (no
// sizing border, no minimise or maximise box), centred on a parent window,
// whose messages go to one event callback of the caller.
//
// The callback answers dialogDefault for "let the window do what it does by
// default" (DefWindowProc), or a result of its own. The window's user data
// (GWLP_USERDATA) is the caller's. User-interface thread only.
#pragma once
#include <windows.h>

namespace rt {

using DialogEventProc = LRESULT(CALLBACK *)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The answer that asks for default processing.
inline constexpr LRESULT dialogDefault = LRESULT(-0x0D1A1061);

// A visible dialog window of the given client size, centred on the parent's
// window rectangle (kept at 0 or more on both axes) and owned by the parent's
// top-level window; 0 on failure. The callback may be given later.
HWND openDialogWindow(HWND parent, const wchar_t *title, int clientWidth, int clientHeight,
                      DialogEventProc callback = nullptr);
void setDialogEventProc(HWND dialog, DialogEventProc callback);

// Standard controls at client coordinates, in the dialog's font; 0 on failure.
HWND addDialogStatic(HWND dialog, int x, int y, int width, int height, const wchar_t *text);
HWND addDialogEdit(HWND dialog, int x, int y, int width, int height);
HWND addDialogFrame(HWND dialog, int x, int y, int width, int height, const wchar_t *text);
HWND addDialogButton(HWND dialog, int x, int y, int width, int height, const wchar_t *text);
// An option (radio) button; firstOfGroup starts a new group of options.
HWND addDialogOption(HWND dialog, int x, int y, int width, int height, const wchar_t *text, bool firstOfGroup);

}  // namespace rt
