// main.cpp - the demonstration program.
//
// Until the containers, controls and bars exist, the window shows the parts
// of the toolkit that do: its version and a few standard controls.
#include "ostrel.h"
#include <commctrl.h>
#include <cstdio>
#include <initializer_list>

static const wchar_t *const mainTitle = L"Ostrel V2 Diverted Rendering Example 2";

static LRESULT CALLBACK demoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        wchar_t text[80];
        swprintf(text, 80, L"Ostrel toolkit %.2f", double(GetToolkitVersion()));
        HWND label = CreateWindowW(L"STATIC", text, WS_CHILD | WS_VISIBLE, 16, 16, 300, 20, window, nullptr, nullptr, nullptr);
        HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"Standard edit control", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL,
                                    16, 48, 300, 24, window, nullptr, nullptr, nullptr);
        HWND button = CreateWindowW(L"BUTTON", L"Standard button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                    16, 84, 140, 28, window, reinterpret_cast<HMENU>(1), nullptr, nullptr);
        for (HWND w : {label, edit, button})
            SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);

    WNDCLASSW wc = {};
    wc.lpfnWndProc = demoWindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"OstrelDemoWindow";
    RegisterClassW(&wc);

    HWND window = CreateWindowW(wc.lpszClassName, mainTitle, WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 640, 480, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    ShowWindow(window, show);
    UpdateWindow(window);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
