// dialog_window.cpp - see dialog_window.h.
//
// The window class keeps the event callback in its one extra slot; the
// callback is read on every message, so it may be set after the controls
// exist. Controls get ascending numbers from 1000 in the order they are made.
#include "runtime/dialog_window.h"

namespace rt {

namespace {

// Builds small dialogs from one window class whose procedure offers each message to the caller's
// callback and falls back to default handling. Opening registers the class if needed, creates the
// window hidden, stores the callback and only then shows it. The functions that add controls
// differ only in class, styles and text, and share one helper that numbers the control and sets
// its font. Nothing is recorded outside the windows themselves, so the next control number is
// counted from the children present.
const wchar_t dialogClass[] = L"Ostrel_DialogWindow";

LRESULT CALLBACK dialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The extra slot starts as zero, so messages sent during creation, WM_CREATE among them, find
    // no callback and get default handling.
    auto callback = reinterpret_cast<DialogEventProc>(GetWindowLongPtrW(window, 0));
    if (callback) {
        LRESULT result = callback(window, message, wParam, lParam);
        if (result != dialogDefault)
            return result;
        // The callback may have closed the window itself (WM_CLOSE).
        if (!IsWindow(window))
            return 0;
    }
    // Gives labels, frames and options the same background as the dialog. The brush belongs to the
    // system and must not be deleted.
    if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN)
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    return DefWindowProcW(window, message, wParam, lParam);
}

// Asks the system instead of keeping a flag, so it can run before every opening. A class
// registered between the query and the registration also counts as success.
bool registerDialogClass()
{
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof existing;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (GetClassInfoExW(instance, dialogClass, &existing))
        return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = dialogWindowProc;
    // Room for one pointer, the callback at offset 0; without it the Get and SetWindowLongPtrW
    // calls on slot 0 would fail.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = dialogClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND addControl(HWND dialog, const wchar_t *className, DWORD style, DWORD exStyle, int x, int y, int width, int height,
                const wchar_t *text)
{
    if (!dialog || !IsWindow(dialog))
        return nullptr;
    // The next number: one more than the controls made so far.
    int number = 1000;
    // With two controls present the third gets 1002. Destroying a control lowers the count, so a
    // later one could then repeat a number still in use.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ++number;
    HWND control =
        CreateWindowExW(exStyle, className, text ? text : L"", WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                        dialog, reinterpret_cast<HMENU>(INT_PTR(number)), GetModuleHandleW(nullptr), nullptr);
    // A new control starts with the old system font. The stock font needs no freeing, however many
    // controls share it.
    if (control)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    return control;
}

}  // namespace

HWND openDialogWindow(HWND parent, const wchar_t *title, int clientWidth, int clientHeight, DialogEventProc callback)
{
    if (!registerDialogClass())
        return nullptr;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME;
    RECT frame = {0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    RECT around = {};
    // Without a usable parent rectangle the dialog is centred on the work area instead.
    if (!parent || !GetWindowRect(parent, &around))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
    // A parent from 100 to 500 and a dialog 300 wide give 100 + (400 - 300) / 2 = 150.
    int x = around.left + ((around.right - around.left) - width) / 2;
    int y = around.top + ((around.bottom - around.top) - height) / 2;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    // The parent may be a child window, but only a top-level window can be an owner. The dialog
    // stays above its owner and is destroyed with it.
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    HWND window = CreateWindowExW(exStyle, dialogClass, title ? title : L"", style, x, y, width, height, owner, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return nullptr;
    // Must come before ShowWindow, so that the callback sees the messages that showing sends.
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(callback));
    ShowWindow(window, SW_SHOW);
    return window;
}

// A null callback returns the dialog to default handling. Pass only windows from openDialogWindow,
// because slot 0 is theirs.
void setDialogEventProc(HWND dialog, DialogEventProc callback)
{
    if (dialog && IsWindow(dialog))
        SetWindowLongPtrW(dialog, 0, reinterpret_cast<LONG_PTR>(callback));
}

HWND addDialogStatic(HWND dialog, int x, int y, int width, int height, const wchar_t *text)
{
    return addControl(dialog, L"STATIC", SS_LEFT, 0, x, y, width, height, text);
}

HWND addDialogEdit(HWND dialog, int x, int y, int width, int height)
{
    // ES_AUTOHSCROLL lets the text grow past the width of the field; without it typing would stop
    // at the edge.
    return addControl(dialog, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, x, y, width, height, L"");
}

HWND addDialogFrame(HWND dialog, int x, int y, int width, int height, const wchar_t *text)
{
    // The frame is only drawn around other controls: those inside it are still children of the
    // dialog, placed in its coordinates, and the frame uses up a number too.
    return addControl(dialog, L"BUTTON", BS_GROUPBOX, 0, x, y, width, height, text);
}

HWND addDialogButton(HWND dialog, int x, int y, int width, int height, const wchar_t *text)
{
    return addControl(dialog, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, x, y, width, height, text);
}

HWND addDialogOption(HWND dialog, int x, int y, int width, int height, const wchar_t *text, bool firstOfGroup)
{
    // A group runs from one WS_GROUP control to the next in creation order. For options made with
    // true, false, true, choosing the first clears the second but leaves the third alone.
    return addControl(dialog, L"BUTTON", BS_AUTORADIOBUTTON | (firstOfGroup ? WS_GROUP | WS_TABSTOP : 0), 0, x, y,
                      width, height, text);
}

}  // namespace rt
