// example.cpp - a small program written against the installed toolkit alone
// (ostrel.h, Ostrel::ostrel): a main window with a menu bar and a toolbar in
// a rebar, a container of skinned buttons and a text with a link, and a
// Graph beside it behind a splitter.
//
// The order of the toolkit calls is the one every program follows:
//   1. InitialiseToolkit, once, on the thread that will run the windows;
//   2. StartDivertedRendering, before the first window: it tracks every
//      window the thread makes, which the containers need to compose what
//      lies on them, and starts the animation and render threads;
//   3. the windows and controls;
//   4. an ordinary message loop;
//   5. FreeToolkit on the same thread, after the loop.
//
// Commands reach the main window as WM_COMMAND with the command's ID in the
// low word of wParam: menu items, toolbar buttons and keyboard shortcuts
// alike. Every command ID here is given explicitly (1 to 10000), so it fits
// that 16-bit word and cannot meet an ID the toolkit hands out itself.
//
// Started with "--log FILE", the program appends one line to FILE for each
// command it carries out, and the places of its parts on the screen once it
// is shown and after each change of layout; scripts/test.sh drives it that way.
#include <ostrel.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cwchar>

namespace {

// ---- Identifiers -------------------------------------------------------------------

// Control IDs. Explicit IDs, 0 to 10000, are one range shared by containers,
// controls, Graphs, menus and rebars; toolbars number themselves apart.
enum ControlId {
    ID_MENUBAR = 1,
    ID_REBAR,
    ID_TOOLBAR,
    ID_PANEL,
    ID_INTRO_TEXT,
    ID_STATUS_TEXT,
    ID_SPLITTER,
    ID_GRAPH,
    ID_NEXT_SKIN_BUTTON = 20,  // ButtonEx IDs are also what their WM_COMMAND carries
    ID_OFFICE_BARS_BUTTON,
    ID_GRID_BUTTON,
};

// Command IDs of menu items and toolbar buttons.
enum CommandId {
    CMD_NEW = 101,
    CMD_OPEN,
    CMD_SAVE,
    CMD_EXIT,
    CMD_CUT = 201,
    CMD_COPY,
    CMD_PASTE,
    CMD_SKIN_PLAIN = 301,  // the three built-in splitter skins, in this order
    CMD_SKIN_RAISED,
    CMD_SKIN_OFFICE2007,
    CMD_BARS_STANDARD = 311,  // the UI styles of the bars, in this order
    CMD_BARS_OFFICE2003,
    CMD_BARS_OFFICE2007,
    CMD_COLOURS_BLUE = 321,  // the colour modes, in this order
    CMD_COLOURS_OLIVE,
    CMD_COLOURS_SILVER,
    CMD_COLOURS_GREY,
};

const wchar_t *const WINDOW_TITLE = L"Ostrel Example";
const wchar_t *const WINDOW_CLASS = L"OstrelExampleWindow";

// The Graph's outline and axes: a colour found nowhere else in the window.
const DWORD AXIS_COLOUR = 0xFF1F3F7F;

// The built-in splitter skins, with the CreateSplitterEx value that makes each.
struct BuiltInSkin {
    const wchar_t *name;
    INT_PTR createValue;
};
const BuiltInSkin splitterSkins[3] = {
    {L"sysSplitterSkin", 0}, {L"sysSplitter2Skin", 1}, {L"office2007SplitterSkin", UISTYLE_OFFICE2007}};

const int barStyles[3] = {0, UISTYLE_OFFICE2003, UISTYLE_OFFICE2007};
const int colourModes[4] = {UICOLOURMODE_DEFAULT_BLUE, UICOLOURMODE_DEFAULT_OLIVE, UICOLOURMODE_DEFAULT_SILVER,
                            UICOLOURMODE_DEFAULT_GREY};

// ---- The program's state -----------------------------------------------------------

struct Example {
    HWND window = nullptr;
    HWND panelWindow = nullptr;
    HWND graphWindow = nullptr;
    HWND splitterWindow = nullptr;
    HICON icons[3] = {};  // New, Open, Save
    int splitterSkin = 1;
    int barStyle = 0;
    int colourMode = 0;
    bool grid = true;
    FILE *log = nullptr;
};
Example app;

void logLine(const wchar_t *format, ...)
{
    if (!app.log)
        return;
    va_list arguments;
    va_start(arguments, format);
    vfwprintf(app.log, format, arguments);
    va_end(arguments);
    fputwc(L'\n', app.log);
    fflush(app.log);
}

void logPlace(const wchar_t *name, HWND window, RECT rect)
{
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&rect), 2);
    logLine(L"place %ls %ld %ld %ld %ld", name, rect.left, rect.top, rect.right, rect.bottom);
}

void logWindowPlace(const wchar_t *name, HWND window)
{
    RECT rect;
    if (window && GetClientRect(window, &rect))
        logPlace(name, window, rect);
}

// Where a script finds what it clicks and looks at, in screen coordinates.
void logPlaces()
{
    if (!app.log)
        return;
    logWindowPlace(L"window", app.window);
    HWND menuBar = reinterpret_cast<HWND>(GetMenuHandle(ID_MENUBAR));
    logWindowPlace(L"menubar", menuBar);
    const wchar_t *titles[3] = {L"title:File", L"title:Edit", L"title:View"};
    for (int i = 0; i < 3; ++i) {
        RECT rect;
        if (SendMessageW(menuBar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&rect)))
            logPlace(titles[i], menuBar, rect);
    }
    HWND toolbar = GetToolbarHandle(ID_TOOLBAR);
    const wchar_t *buttons[3] = {L"tool:New", L"tool:Open", L"tool:Save"};
    for (int i = 0; i < 3; ++i) {
        RECT rect;
        if (SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&rect)))
            logPlace(buttons[i], toolbar, rect);
    }
    logWindowPlace(L"button:NextSkin", GetButtonExHandle(ID_NEXT_SKIN_BUTTON));
    logWindowPlace(L"button:OfficeBars", GetButtonExHandle(ID_OFFICE_BARS_BUTTON));
    logWindowPlace(L"button:Grid", GetButtonExHandle(ID_GRID_BUTTON));
    logWindowPlace(L"graph", app.graphWindow);
    // The gripper lies between the two panes (with the skin's paddings).
    RECT first, second;
    if (GetWindowRect(app.panelWindow, &first) && GetWindowRect(app.graphWindow, &second))
        logLine(L"place gripper %ld %ld %ld %ld", first.right, first.top, second.left, first.bottom);
}

// ---- Images ------------------------------------------------------------------------

// A 16 x 16 icon painted from filled rectangles (ARGB), so that the program
// needs no image files.
struct IconRect {
    int x, y, width, height;
    uint32_t argb;
};

HICON makeIcon(const IconRect *rects, int count)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 16;
    info.bmiHeader.biHeight = -16;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!colour)
        return nullptr;
    uint32_t *pixels = static_cast<uint32_t *>(bits);
    for (int i = 0; i < count; ++i)
        for (int y = rects[i].y; y < rects[i].y + rects[i].height; ++y)
            for (int x = rects[i].x; x < rects[i].x + rects[i].width; ++x)
                pixels[y * 16 + x] = rects[i].argb;
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);  // all 0: the alpha channel decides
    ICONINFO icon = {TRUE, 0, 0, mask, colour};
    HICON result = CreateIconIndirect(&icon);
    DeleteObject(mask);
    DeleteObject(colour);
    return result;
}

void makeIcons()
{
    const uint32_t line = 0xFF505050, paper = 0xFFFFFFFF;
    const IconRect page[] = {{3, 1, 10, 14, line}, {4, 2, 8, 12, paper},     {10, 1, 3, 3, 0},
                             {10, 3, 2, 1, line},  {6, 6, 5, 1, 0xFF9090A0}, {6, 9, 5, 1, 0xFF9090A0}};
    const IconRect folder[] = {{1, 3, 6, 2, 0xFFC08A10}, {1, 5, 14, 9, 0xFFC08A10}, {2, 6, 12, 7, 0xFFF4C542}};
    const IconRect disk[] = {
        {2, 2, 12, 12, 0xFF2E5C9A}, {4, 2, 8, 5, 0xFFE8E8E8}, {5, 10, 6, 4, 0xFF1B3558}, {9, 3, 2, 3, 0xFF2E5C9A}};
    app.icons[0] = makeIcon(page, 6);
    app.icons[1] = makeIcon(folder, 3);
    app.icons[2] = makeIcon(disk, 4);
}

// ---- Looks -------------------------------------------------------------------------

// The handle of a built-in skin. The toolkit makes its built-in skins on
// first use; a skin no control has asked for yet is made by a splitter that
// asks for it and is freed again at once (the skin stays).
INT_PTR builtInSplitterSkin(int which)
{
    if (INT_PTR skin = FindSkin(splitterSkins[which].name))
        return skin;
    HWND a = CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 0, 0, app.window, nullptr, nullptr, nullptr);
    HWND b = CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 0, 0, app.window, nullptr, nullptr, nullptr);
    INT_PTR probe = CreateSplitterEx(app.window, Ostrel_Any, 0, 0, 0, 0, a, b, splitterSkins[which].createValue, 0);
    INT_PTR skin = probe ? GetSplitterExSkin(probe) : 0;
    if (probe)
        FreeSplitterEx(probe);  // with both panes
    return skin;
}

void setSplitterSkin(int which)
{
    INT_PTR skin = builtInSplitterSkin(which);
    if (!skin || !SetSplitterExSkin(ID_SPLITTER, skin, L"", 0))
        return;
    app.splitterSkin = which;
    SetMenuItemCheck(ID_MENUBAR, CMD_SKIN_PLAIN + which, MENUITEM_RADIOCHECKED);
    logLine(L"skin %ls", GetSkinName(skin));
}

void setBarStyle(int which)
{
    const int style = barStyles[which];
    SetMenuUIStyle(ID_MENUBAR, style);
    SetToolbarUIStyle(ID_TOOLBAR, style);
    SetRebarBackground(ID_REBAR, style);
    app.barStyle = which;
    SetMenuItemCheck(ID_MENUBAR, CMD_BARS_STANDARD + which, MENUITEM_RADIOCHECKED);
    SetButtonExToggleState(ID_OFFICE_BARS_BUTTON,
                           style == UISTYLE_OFFICE2007 ? BUTTONEX_TOGGLE_ON : BUTTONEX_TOGGLE_OFF);
    logLine(L"bars %d", which);
}

void setColourMode(int which)
{
    if (!SetUIColourMode(colourModes[which]))
        return;
    app.colourMode = which;
    SetMenuItemCheck(ID_MENUBAR, CMD_COLOURS_BLUE + which, MENUITEM_RADIOCHECKED);
    logLine(L"colours %ls", GetColourSchemeName());
}

void setGrid(bool shown)
{
    app.grid = shown;
    SetGraphGrid(ID_GRAPH, shown, 0xFFDADFE8, 1, 0, 0, 1, 0, 0, 1, 0);
    logLine(L"grid %ls", shown ? L"on" : L"off");
}

// ---- Commands ----------------------------------------------------------------------

const wchar_t *commandName(int id)
{
    switch (id) {
    case CMD_NEW:
        return L"New";
    case CMD_OPEN:
        return L"Open";
    case CMD_SAVE:
        return L"Save";
    case CMD_EXIT:
        return L"Exit";
    case CMD_CUT:
        return L"Cut";
    case CMD_COPY:
        return L"Copy";
    case CMD_PASTE:
        return L"Paste";
    case ID_NEXT_SKIN_BUTTON:
        return L"NextSkin";
    case ID_OFFICE_BARS_BUTTON:
        return L"OfficeBars";
    case ID_GRID_BUTTON:
        return L"Grid";
    }
    if (id >= CMD_SKIN_PLAIN && id <= CMD_SKIN_OFFICE2007)
        return L"Skin";
    if (id >= CMD_BARS_STANDARD && id <= CMD_BARS_OFFICE2007)
        return L"Bars";
    if (id >= CMD_COLOURS_BLUE && id <= CMD_COLOURS_GREY)
        return L"Colours";
    return nullptr;
}

// True when the ID is one of this program's commands.
bool runCommand(int id)
{
    const wchar_t *name = commandName(id);
    if (!name)
        return false;
    logLine(L"command %ls", name);
    wchar_t status[80];
    swprintf(status, 80, L"Last command: \\b%ls\\b", name);
    SetTextControlText(ID_STATUS_TEXT, status);

    if (id == CMD_EXIT)
        PostMessageW(app.window, WM_CLOSE, 0, 0);
    else if (id >= CMD_SKIN_PLAIN && id <= CMD_SKIN_OFFICE2007)
        setSplitterSkin(id - CMD_SKIN_PLAIN);
    else if (id >= CMD_BARS_STANDARD && id <= CMD_BARS_OFFICE2007)
        setBarStyle(id - CMD_BARS_STANDARD);
    else if (id >= CMD_COLOURS_BLUE && id <= CMD_COLOURS_GREY)
        setColourMode(id - CMD_COLOURS_BLUE);
    else if (id == ID_NEXT_SKIN_BUTTON)
        setSplitterSkin((app.splitterSkin + 1) % 3);
    else if (id == ID_OFFICE_BARS_BUTTON)
        setBarStyle(GetButtonExToggleState(ID_OFFICE_BARS_BUTTON) == BUTTONEX_TOGGLE_ON ? 2 : 0);
    else if (id == ID_GRID_BUTTON)
        setGrid(GetButtonExToggleState(ID_GRID_BUTTON) == BUTTONEX_TOGGLE_ON);
    logPlaces();
    return true;
}

// ---- The controls ------------------------------------------------------------------

// The user callback of the button container. A non-zero answer to WM_COMMAND
// keeps the command here; 0 lets the container send it on to its parent.
LRESULT CALLBACK panelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        const int id = int(wParam);
        if (id == ID_NEXT_SKIN_BUTTON || id == ID_OFFICE_BARS_BUTTON || id == ID_GRID_BUTTON)
            return runCommand(id) ? 1 : 0;
    }
    return 0;
}

void buildMenuBar()
{
    CreateMenuBar(ID_MENUBAR, app.window, 0);
    // A text after "$" is the item's keyboard shortcut: drawn beside the
    // caption and registered for the command.
    AddMenuBarTitle(L"&File");
    AddMenuItem(CMD_NEW, L"&New$Ctrl+N", app.icons[0], nullptr, nullptr, 0);
    AddMenuItem(CMD_OPEN, L"&Open...$Ctrl+O", app.icons[1], nullptr, nullptr, 0);
    AddMenuItem(CMD_SAVE, L"&Save$Ctrl+S", app.icons[2], nullptr, nullptr, 0);
    AddMenuSeparator();
    AddMenuItem(CMD_EXIT, L"E&xit", nullptr, nullptr, nullptr, 0);
    AddMenuBarTitle(L"&Edit");
    AddMenuItem(CMD_CUT, L"Cu&t$Ctrl+X", nullptr, nullptr, nullptr, 0);
    AddMenuItem(CMD_COPY, L"&Copy$Ctrl+C", nullptr, nullptr, nullptr, 0);
    AddMenuItem(CMD_PASTE, L"&Paste$Ctrl+V", nullptr, nullptr, nullptr, 0);
    AddMenuBarTitle(L"&View");
    AddMenuItem(CMD_SKIN_PLAIN, L"&Plain splitter", nullptr, nullptr, nullptr, 0);
    AddMenuItem(CMD_SKIN_RAISED, L"&Raised splitter", nullptr, nullptr, nullptr, 0);
    AddMenuItem(CMD_SKIN_OFFICE2007, L"Office &2007 splitter", nullptr, nullptr, nullptr, 0);
    AddMenuSeparator();
    AddMenuItem(CMD_BARS_STANDARD, L"&Standard bars", nullptr, nullptr, nullptr, 0);
    AddMenuItem(CMD_BARS_OFFICE2003, L"Office 200&3 bars", nullptr, nullptr, nullptr, 0);
    AddMenuItem(CMD_BARS_OFFICE2007, L"&Office 2007 bars", nullptr, nullptr, nullptr, 0);
    AddMenuSeparator();
    AddMenuItem(CMD_COLOURS_BLUE, L"&Blue", nullptr, nullptr, nullptr, 0);
    AddMenuItem(CMD_COLOURS_OLIVE, L"O&live", nullptr, nullptr, nullptr, 0);
    AddMenuItem(CMD_COLOURS_SILVER, L"S&ilver", nullptr, nullptr, nullptr, 0);
    AddMenuItem(CMD_COLOURS_GREY, L"&Grey", nullptr, nullptr, nullptr, 0);
}

// Menu items become a radio group by being radio-checked one after another;
// the checked one given MENUITEM_NEWRADIOGROUP closes the group.
void makeRadioGroup(int first, int count, int checked)
{
    for (int id = first; id < first + count; ++id)
        if (id != checked)
            SetMenuItemCheck(ID_MENUBAR, id, MENUITEM_RADIOCHECKED);
    SetMenuItemCheck(ID_MENUBAR, checked, MENUITEM_RADIOCHECKED | MENUITEM_NEWRADIOGROUP);
}

void buildBars()
{
    buildMenuBar();
    CreateToolbar(ID_TOOLBAR, app.window, 16, 16, TBSTYLE_FLAT | TBSTYLE_TOOLTIPS);
    AddToolbarButton(CMD_NEW, L"", app.icons[0], nullptr, nullptr, BTNS_BUTTON);
    AddToolbarButton(CMD_OPEN, L"", app.icons[1], nullptr, nullptr, BTNS_BUTTON);
    AddToolbarButton(CMD_SAVE, L"", app.icons[2], nullptr, nullptr, BTNS_BUTTON);
    SetToolbarButtonTooltip(ID_TOOLBAR, CMD_NEW, L"New");
    SetToolbarButtonTooltip(ID_TOOLBAR, CMD_OPEN, L"Open");
    SetToolbarButtonTooltip(ID_TOOLBAR, CMD_SAVE, L"Save");

    // One band per bar, each on a row of its own. A band takes the toolbar
    // itself when given its ID; the menu bar is given as its toolbar window.
    CreateRebar(ID_REBAR, app.window, nullptr, RBS_VARHEIGHT | RBS_BANDBORDERS, 0);
    HWND menuBar = reinterpret_cast<HWND>(GetMenuHandle(ID_MENUBAR));
    AddRebarBand(reinterpret_cast<INT_PTR>(menuBar), L"", 0, 0, 0, nullptr, RBBS_NOGRIPPER);
    AddRebarBand(ID_TOOLBAR, L"", 0, 0, 0, nullptr, RBBS_BREAK | RBBS_NOGRIPPER);
}

void buildPanel()
{
    CreatePanelEx(ID_PANEL, app.window, 0, 0, 240, 400, panelProc);
    app.panelWindow = GetPanelExWindow(ID_PANEL, -1);
    struct GradientFill *face = CreateGradient(1, 0xFFFFFFFF, 0xFFE4EAF4);  // kept by the page
    // The new page becomes the parent of the controls made after it.
    HWND page = AddPanelExPage(ID_PANEL, reinterpret_cast<INT_PTR>(face));

    // Formatting codes: "\b" switches bold, "\|" breaks the line (lines
    // break nowhere else), "\c" sets the colour, "\u" switches underline,
    // "\l1 ... \l" makes link 1, "\n" goes back to the base font and colour.
    CreateTextControl(page, ID_INTRO_TEXT, 12, 12, 216, 0,
                      L"\\bOstrel example\\b\\|Commands come from the menus,\\|"
                      L"the toolbar, the shortcuts and\\|the buttons below.\\|"
                      L"\\c0645AD\\u\\l1About this program\\l\\n",
                      0);
    CreateButtonEx(page, ID_NEXT_SKIN_BUTTON, 12, 112, 150, 28, L"Next splitter skin", nullptr, nullptr, nullptr,
                   nullptr, 0);
    CreateToggleButtonEx(page, ID_OFFICE_BARS_BUTTON, 12, 148, 150, 28, L"Office 2007 bars", nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, 0);
    CreateCheckButtonEx(page, ID_GRID_BUTTON, 12, 184, 150, 24, L"Grid", 0);
    SetButtonExToggleState(ID_GRID_BUTTON, BUTTONEX_TOGGLE_ON);
    CreateTextControl(page, ID_STATUS_TEXT, 12, 220, 216, 0, L"Last command: none", 0);
}

void buildGraph()
{
    CreateGraph(app.window, ID_GRAPH, 0, 0, 400, 300, nullptr);
    app.graphWindow = GetGraphWindow(ID_GRAPH);
    SetGraphTitle(ID_GRAPH, L"Two waves", 0xFF202020, 1);
    SetGraphAxisTitles(ID_GRAPH, L"Time (s)", L"Amplitude", 1);
    SetGraphFrame(ID_GRAPH, 2, AXIS_COLOUR, 1);
    SetGraphTickColour(ID_GRAPH, AXIS_COLOUR, 1);
    SetGraphRanges(ID_GRAPH, 0, 10, -1.5, 1.5, 1);
    double sine[2 * 201], damped[2 * 201];
    for (int i = 0; i <= 200; ++i) {
        const double t = i * 0.05;
        sine[2 * i] = damped[2 * i] = t;
        sine[2 * i + 1] = std::sin(t);
        damped[2 * i + 1] = std::exp(-0.2 * t) * std::cos(2 * t);
    }
    // Both series are listed in the legend (inLegend 1).
    AddGraphSeries(ID_GRAPH, sine, 201, 0xFFD03020, 2, 0, L"sin t", 0, 0, 0, 1, 0, 1);
    AddGraphSeries(ID_GRAPH, damped, 201, 0xFF2080D0, 2, 0, L"damped cos 2t", 0, 0, 0, 1, 0, 1);
    setGrid(true);
}

// The splitter takes the rest of the client area below the rebar.
void layout()
{
    RECT client;
    GetClientRect(app.window, &client);
    const int top = GetRebarHeight(ID_REBAR);
    MoveWindow(app.splitterWindow, 0, top, client.right, client.bottom > top ? client.bottom - top : 0, TRUE);
}

// ---- The main window ---------------------------------------------------------------

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
    case WM_REBARHEIGHTCHANGED:
        if (app.splitterWindow)
            layout();
        break;
    case WM_COMMAND:
        if (runCommand(LOWORD(wParam)))
            return 0;
        break;
    case WM_HYPERLINKCLICK:  // wParam: the link's number
        logLine(L"link %d", int(wParam));
        MessageBoxW(window, L"A program written against the Ostrel toolkit's public interface.", WINDOW_TITLE,
                    MB_OK | MB_ICONINFORMATION);
        return 0;
    case WM_SPLITTEREXPRESSED:  // the gripper's messages go to its top-level window
        logLine(L"splitter pressed");
        return 0;
    case WM_SPLITTEREXRELEASED:  // the button came up on the gripper: a click or a drag ended
        logLine(L"splitter released at %lld", GetSplitterExAttribute(ID_SPLITTER, SPLITTEREX_ATTR_POSITION));
        logPlaces();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool createMainWindow(HINSTANCE instance)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = mainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = WINDOW_CLASS;
    if (!RegisterClassExW(&windowClass))
        return false;
    app.window = CreateWindowExW(0, WINDOW_CLASS, WINDOW_TITLE, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40, 900, 600,
                                 nullptr, nullptr, instance, nullptr);
    return app.window != nullptr;
}

void openLog()
{
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; arguments && i + 1 < count; ++i)
        if (wcscmp(arguments[i], L"--log") == 0)
            app.log = _wfopen(arguments[i + 1], L"w");
    LocalFree(arguments);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    openLog();
    InitialiseToolkit();
    StartDivertedRendering();

    if (!createMainWindow(instance))
        return 1;
    makeIcons();
    buildBars();
    buildPanel();
    buildGraph();
    // The splitter takes both panes as its children.
    CreateSplitterEx(app.window, ID_SPLITTER, 0, 0, 0, 0, app.panelWindow, app.graphWindow,
                     splitterSkins[app.splitterSkin].createValue, 0);
    app.splitterWindow = GetSplitterExHandle(ID_SPLITTER);
    SetSplitterExAttribute(ID_SPLITTER, SPLITTEREX_ATTR_FIRSTMINIMUM, 180);
    SetSplitterExAttribute(ID_SPLITTER, SPLITTEREX_ATTR_SECONDMINIMUM, 240);
    layout();
    SetSplitterExAttribute(ID_SPLITTER, SPLITTEREX_ATTR_POSITION, 250);
    makeRadioGroup(CMD_SKIN_PLAIN, 3, CMD_SKIN_PLAIN + app.splitterSkin);
    makeRadioGroup(CMD_BARS_STANDARD, 3, CMD_BARS_STANDARD + app.barStyle);
    makeRadioGroup(CMD_COLOURS_BLUE, 4, CMD_COLOURS_BLUE + app.colourMode);
    SetUIColourMode(colourModes[app.colourMode]);

    ShowWindow(app.window, show);
    UpdateWindow(app.window);
    logPlaces();
    logLine(L"ready");

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    FreeToolkit();
    for (HICON icon : app.icons)
        DestroyIcon(icon);
    logLine(L"exit %d", int(message.wParam));
    if (app.log)
        fclose(app.log);
    return int(message.wParam);
}
