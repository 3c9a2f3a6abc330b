// main.cpp - the demonstration program.
//
// Until the containers, controls and bars exist, the window shows the parts
// of the toolkit that do: its version and a few standard controls, then one
// labelled sample per drawing facility painted straight into the window: a
// multi-stop gradient, a line of formatted text, the Office UI-style surfaces
// of two colour roles, and a value read from a built-in skin.
#include "ostrel.h"
#include "core/formatted_text.h"
#include "core/gradient.h"
#include "core/ui_element.h"
#include "core/colour.h"
#include "skin/builtin_skins.h"
#include <commctrl.h>
#include <cstdio>
#include <initializer_list>

static const wchar_t *const mainTitle = L"Ostrel V2 Diverted Rendering Example 2";

// What the window paints with. The gradient belongs to the window (made in
// WM_CREATE, freed in WM_DESTROY); the built-in skin belongs to the toolkit.
struct DemoState {
    struct GradientFill *gradient;  // vertical, three stops
    HFONT labelFont;                // stock font: never deleted
};
static DemoState demo;

// Left edge and width of every sample row.
static const int sampleLeft = 16;
static const int sampleWidth = 592;

// One line of plain text in the label font: a caption or a value read back.
static void paintTextLine(HDC dc, int top, const wchar_t *text)
{
    RECT r = {sampleLeft, top, sampleLeft + sampleWidth, top + 18};
    HGDIOBJ oldFont = SelectObject(dc, demo.labelFont);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text, -1, &r, DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, oldFont);
}

static void paintGradientSample(HDC dc, int top)
{
    paintTextLine(dc, top, L"Vertical gradient with three stops (CreateGradient, AddGradientStop):");
    RECT r = {sampleLeft, top + 22, sampleLeft + sampleWidth, top + 72};
    fillGradientRect(dc, demo.gradient, &r);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
}

static void paintFormattedTextSample(HDC dc, int top)
{
    paintTextLine(dc, top, L"Formatted text (bold, colour and link codes):");
    RECT r = {sampleLeft, top + 22, sampleLeft + sampleWidth, top + 44};
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    drawFormattedText(dc, L"Plain, \\bbold\\b, \\cC00000red\\n, \\b\\c008000bold green\\n and a "
                          L"\\c0000FF\\u\\l1hyperlink\\l\\n back to plain.",
                      &r, demo.labelFont, 0, reinterpret_cast<HWND>(-1));
}

// The surfaces of two colour roles in both Office styles, each with its name below.
static void paintUIStyleSample(HDC dc, int top)
{
    paintTextLine(dc, top, L"UI-style elements (drawUIStyleElement) of colour roles 6 and 33:");
    struct Sample { int style; int role; const wchar_t *name; };
    static const Sample samples[] = {
        {UISTYLE_OFFICE2003, 6, L"Office 2003, role 6"},
        {UISTYLE_OFFICE2003, 33, L"Office 2003, role 33"},
        {UISTYLE_OFFICE2007, 6, L"Office 2007, role 6"},
        {UISTYLE_OFFICE2007, 33, L"Office 2007, role 33"},
    };
    const int width = 140, gap = 10;
    int left = sampleLeft;
    for (const Sample &s : samples) {
        RECT element = {left, top + 22, left + width, top + 62};
        drawUIStyleElement(dc, s.style, s.role, &element, 0);
        RECT name = {left, top + 64, left + width, top + 82};
        HGDIOBJ oldFont = SelectObject(dc, demo.labelFont);
        DrawTextW(dc, s.name, -1, &name, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        SelectObject(dc, oldFont);
        left += width + gap;
    }
}

static void paintSkinSample(HDC dc, int top)
{
    paintTextLine(dc, top, L"Built-in skin (createDefaultSkin, GetSkinProperty):");
    // GetSkinName and GetSkinProperty share one result string: copy the name first.
    wchar_t name[64];
    swprintf(name, 64, L"%ls", GetSkinName(sysButtonSkin));
    wchar_t text[256];
    swprintf(text, 256, L"Skin \"%ls\":  buttonex / normal / text padding = \"%ls\"", name,
             GetSkinProperty(sysButtonSkin, L"buttonex", L"normal", L"text padding"));
    paintTextLine(dc, top + 22, text);
}

static void paintDemo(HDC dc)
{
    paintGradientSample(dc, 128);
    paintFormattedTextSample(dc, 212);
    paintUIStyleSample(dc, 262);
    paintSkinSample(dc, 356);
}

static void createDemoControls(HWND window)
{
    wchar_t text[80];
    swprintf(text, 80, L"Ostrel toolkit %.2f", double(GetToolkitVersion()));
    HWND label = CreateWindowW(L"STATIC", text, WS_CHILD | WS_VISIBLE, 16, 16, 300, 20, window, nullptr, nullptr, nullptr);
    HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"Standard edit control", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL,
                                16, 48, 300, 24, window, nullptr, nullptr, nullptr);
    HWND button = CreateWindowW(L"BUTTON", L"Standard button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                16, 84, 140, 28, window, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    for (HWND w : {label, edit, button})
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(demo.labelFont), TRUE);
}

static LRESULT CALLBACK demoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        demo.labelFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        demo.gradient = CreateGradient(1, 0xFF1E3C78, 0xFFF0F4FF);
        AddGradientStop(demo.gradient, 0.5f, 0xFFFFB000);
        createDefaultSkin(L"sysButtonSkin");
        createDemoControls(window);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        paintDemo(dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        paintDemo(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_DESTROY:
        FreeGradient(demo.gradient);
        demo.gradient = nullptr;
        // The UI-style surfaces are cached per role; this window was their only user.
        freeBlitCaches();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    InitialiseToolkit();

    WNDCLASSW wc = {};
    wc.lpfnWndProc = demoWindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"OstrelDemoWindow";
    RegisterClassW(&wc);

    HWND window = CreateWindowW(wc.lpszClassName, mainTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                CW_USEDEFAULT, CW_USEDEFAULT, 640, 480, nullptr, nullptr, instance, nullptr);
    int exitCode = 1;
    if (window) {
        ShowWindow(window, show);
        UpdateWindow(window);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        exitCode = 0;
    }
    FreeToolkit();
    return exitCode;
}
