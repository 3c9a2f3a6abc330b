// message_boxes.cpp - the toolkit's error and warning boxes, and
// OpenNativeWindow; see message_boxes.h and ostrel_core.h.
#include "core/message_boxes.h"
#include "ostrel.h"
#include "runtime/msgbox.h"

// Shows error and warning boxes and opens bare top-level or child windows. Both box functions ask
// for an owner at the moment of the call, so it follows whichever window is in front then. Opening
// a window first makes sure its class is registered, then grows the requested client size to a
// frame size.
HWND messageBoxOwner()
{
    HWND foreground = GetForegroundWindow();
    // Stays 0 without a foreground window; no running process has our ID as 0, so the result is
    // then null.
    DWORD processId = 0;
    if (foreground)
        GetWindowThreadProcessId(foreground, &processId);
    return processId == GetCurrentProcessId() ? foreground : nullptr;
}

int showErrorMessage(const wchar_t *text, UINT extraFlags)
{
    return rt::messageBox(messageBoxOwner(), text, L"Error!", extraFlags | MB_ICONERROR);
}

int showWarningMessage(const wchar_t *text, UINT extraFlags)
{
    return rt::messageBox(messageBoxOwner(), text, L"Warning!", extraFlags | MB_ICONWARNING);
}

// ---- Native windows ------------------------------------------------------------

static const wchar_t nativeWindowClass[] = L"Ostrel_NativeWindow";

static bool registerNativeWindowClass()
{
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof(existing);
    // Registering the same name twice fails, so later calls must stop here.
    if (GetClassInfoExW(GetModuleHandleW(nullptr), nativeWindowClass, &existing))
        return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour used as class brush must be its index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = nativeWindowClass;
    return RegisterClassExW(&wc) != 0;
}

HWND OpenNativeWindow(const wchar_t *title, int x, int y, int innerWidth, int innerHeight, DWORD flags,
                      INT_PTR reserved, HWND parent)
{
    (void)reserved;
    if (!registerNativeWindowClass())
        return nullptr;
    // The size given is that of the client area.
    RECT frame = {0, 0, innerWidth, innerHeight};
    // Left and top may turn negative: 200 wide with 8-pixel borders gives -8 to 208, hence width
    // 216.
    AdjustWindowRectEx(&frame, flags, FALSE, 0);
    HWND window = CreateWindowExW(0, nativeWindowClass, title ? title : L"", flags, x, y, frame.right - frame.left,
                                  frame.bottom - frame.top, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    return IsWindow(window) ? window : nullptr;
}
