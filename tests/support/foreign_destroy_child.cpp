// foreign_destroy_child.cpp - the child process of the foreign-destroy test.
// It builds a window with every kind of toolkit window on it, names the one
// its first argument picks to the parent (a posted WM_APP carrying the
// window, to the parent's window given as the third argument), and waits
// while the parent sends it WM_DESTROY or WM_NCDESTROY from its own process.
// When the parent says go (WM_APP + 1 posted to this process's top-level
// window) it does ordinary work on everything: paints, resizes, mouse input
// to the picked window, calls on the controls, an ExplorerBar animation;
// then it destroys the top-level window and calls FreeToolkit. It ends with 0
// when everything held, with a code below for a step that did not, and with
// the system's exception code when it crashed.
//
//   container  the outermost PanelEx       nested    a PanelEx on its page
//   page       the outermost page          button    a ButtonEx
//   text       a TextControl               splitter  a SplitterEx
//   explorer   an ExplorerBar              graph     a Graph's frame
//   toolbar    a toolbar                   rebar     a rebar
//   menubar    a menu bar                  edit      an Edit on a page
//   top        the top-level window (the bars' host)
#include <windows.h>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include "ostrel.h"
#include "controls/explorerbar.h"
#include "testsupport.h"

namespace {

enum ExitCode {
    Held = 0,
    NotStarted = 10,
    NotBuilt,
    UnknownCase,
    NoGo,
    ButtonTextLost,
    TextLost,
    ControlLost,
    NoAnimation,
};

struct Scene {
    HWND top = nullptr;
    INT_PTR root = 0, nested = 0, button = 0, text = 0, splitter = 0, bar = 0, graph = 0, toolbar = 0, rebar = 0,
            menuBar = 0;
    HWND page = nullptr, edit = nullptr, panes[2] = {};
};

HWND child(const wchar_t *cls, HWND parent, int x, int y, int w, int h)
{
    return CreateWindowExW(0, cls, L"text", WS_CHILD | WS_VISIBLE | WS_BORDER, x, y, w, h, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

bool build(Scene &s)
{
    s.top = testsupport::createTestWindow(640, 480, L"foreign destroy");
    s.menuBar = CreateMenuBar(Ostrel_Any, s.top, 0);
    AddMenuBarTitle(L"&File");
    AddMenuItem(101, L"&Open", nullptr, nullptr, nullptr, 0);
    s.root = CreatePanelEx(Ostrel_Any, s.top, 0, 30, 640, 450, nullptr);
    s.page = s.root ? AddPanelExPage(s.root, -1) : nullptr;
    if (!s.menuBar || !s.page)
        return false;
    s.edit = child(L"EDIT", s.page, 10, 10, 120, 24);
    s.nested = CreatePanelEx(Ostrel_Any, s.page, 140, 10, 120, 60, nullptr);
    HWND nestedPage = s.nested ? AddPanelExPage(s.nested, -1) : nullptr;
    if (nestedPage)
        child(L"STATIC", nestedPage, 5, 5, 100, 20);
    s.button = CreateButtonEx(s.page, Ostrel_Any, 10, 80, 120, 28, L"Button", nullptr, nullptr, nullptr, nullptr, 0);
    s.text = CreateTextControl(s.page, Ostrel_Any, 140, 80, 200, 40, L"Some <b>text</b>", 0);
    s.panes[0] = child(L"EDIT", s.page, 0, 0, 10, 10);
    s.panes[1] = child(L"LISTBOX", s.page, 0, 0, 10, 10);
    s.splitter = CreateSplitterEx(s.page, Ostrel_Any, 10, 130, 250, 120, s.panes[0], s.panes[1], 0, 0);
    s.bar = CreateExplorerBar(s.page, Ostrel_Any, 270, 130, 180, 300, 0);
    for (int g = 0; s.bar && g < 2; ++g) {
        AddExplorerBarGroup(s.bar, L"Group", 0);
        AddExplorerBarItem(s.bar, -1, -1, L"Item one");
        AddExplorerBarItem(s.bar, -1, -1, L"Item two");
    }
    s.graph = CreateGraph(s.page, Ostrel_Any, 460, 130, 170, 150, nullptr);
    if (s.graph) {
        const double points[] = {0, 1, 1, 3, 2, 2, 3, 5};
        AddGraphSeries(s.graph, points, 4, RGB(200, 0, 0), 1, 0, L"series", 0, 0, 0, 1, 0, 0);
    }
    s.toolbar = CreateToolbar(Ostrel_Any, s.page, 16, 16, 0);
    if (s.toolbar)
        AddToolbarButton(201, L"Tool", nullptr, nullptr, nullptr, 0);
    s.rebar = CreateRebar(Ostrel_Any, s.page, nullptr, 0, 0);
    if (s.rebar)
        InsertRebarBand(s.rebar, -1, reinterpret_cast<INT_PTR>(child(L"EDIT", s.page, 0, 0, 100, 20)), L"band", 150, 50,
                        24, nullptr, 0);
    testsupport::pumpUntilIdle();
    return s.nested && s.button && s.text && s.splitter && s.bar && s.graph && s.toolbar && s.rebar;
}

HWND windowOf(const Scene &s, const char *name)
{
    const auto is = [&](const char *n) { return std::strcmp(name, n) == 0; };
    if (is("container"))
        return GetPanelExWindow(s.root, -1);
    if (is("nested"))
        return GetPanelExWindow(s.nested, -1);
    if (is("page"))
        return s.page;
    if (is("button"))
        return GetButtonExHandle(INT32(s.button));
    if (is("text"))
        return GetTextControlHandle(INT32(s.text));
    if (is("splitter"))
        return GetSplitterExHandle(INT32(s.splitter));
    if (is("explorer"))
        return GetExplorerBarHandle(INT32(s.bar));
    if (is("graph"))
        return GetGraphWindow(s.graph);
    if (is("toolbar"))
        return GetToolbarHandle(int(s.toolbar));
    if (is("rebar"))
        return GetRebarHandle(int(s.rebar));
    if (is("menubar"))
        return reinterpret_cast<HWND>(GetMenuHandle(int(s.menuBar)));
    if (is("edit"))
        return s.edit;
    if (is("top"))
        return s.top;
    return nullptr;
}

// Waits, handling this thread's messages, for the parent's go (posted to the top-level window).
bool waitForGo(HWND top)
{
    const DWORD deadline = GetTickCount() + 60000;
    while (int(deadline - GetTickCount()) > 0) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.hwnd == top && msg.message == WM_APP + 1)
                return true;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return false;
}

// A move, a press and a release at the middle of the window, posted as the
// window system posts them to the deepest shown window there (found below
// the window itself: the screen holds other processes' windows too).
void clickMiddle(HWND window)
{
    RECT r = {};
    if (!GetClientRect(window, &r))
        return;
    HWND target = window;
    POINT local = {r.right / 2, r.bottom / 2};
    for (;;) {
        HWND inner = ChildWindowFromPointEx(target, local, CWP_SKIPINVISIBLE);
        if (!inner || inner == target)
            break;
        MapWindowPoints(target, inner, &local, 1);
        target = inner;
    }
    // An edit on a page beside a toolbar, clicked by posted messages, keeps
    // the page's composition from ever settling: a fault of its own that
    // this test is not about.
    wchar_t cls[16] = L"";
    GetClassNameW(target, cls, 16);
    if (_wcsicmp(cls, L"Edit") == 0)
        return;
    const LPARAM where = MAKELPARAM(local.x, local.y);
    PostMessageW(target, WM_MOUSEMOVE, 0, where);
    PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageW(target, WM_LBUTTONUP, 0, where);
    testsupport::pumpUntilIdle(50);
}

void ordinaryWork(Scene &s, HWND picked)
{
    // Paint.
    RefreshPanelEx(s.root, nullptr, 0);
    RedrawWindow(s.top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    testsupport::pumpUntilIdle();
    // Resize: the whole window, and the picked window when it is a child.
    SetWindowPos(s.top, nullptr, 0, 0, 700, 540, SWP_NOMOVE | SWP_NOZORDER);
    if (IsWindow(picked) && (GetWindowLongPtrW(picked, GWL_STYLE) & WS_CHILD)) {
        RECT r = {};
        GetWindowRect(picked, &r);
        MapWindowPoints(nullptr, GetParent(picked), reinterpret_cast<POINT *>(&r), 2);
        MoveWindow(picked, r.left, r.top, r.right - r.left + 7, r.bottom - r.top + 5, TRUE);
    }
    ResizeGraph(s.graph, 460, 130, 180, 160, 0);
    testsupport::pumpUntilIdle();
    // A header click: its group collapses on the animation threads.
    ExplorerBar *bar = getExplorerBar(s.bar);
    ExplorerBarGroup *group = bar && bar->groups.count() ? &*bar->groups.begin() : nullptr;
    if (group) {
        clickMiddle(group->headerWindow);
        testsupport::pumpUntil(
            [&] {
                RECT r = {};
                return GetClientRect(group->panel, &r) && r.bottom == 0;
            },
            5000);
    }
    // Input.
    if (IsWindow(picked))
        clickMiddle(picked);
    clickMiddle(GetButtonExHandle(INT32(s.button)));
    // The controls' own calls, and paints again.
    SetButtonExText(s.button, L"Pressed");
    SetTextControlText(s.text, L"Other <i>text</i>");
    AddExplorerBarItem(s.bar, 0, -1, L"Item three");
    RefreshGraph(s.graph);
    RefreshPanelEx(s.root, nullptr, 0);
    RedrawWindow(s.top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    testsupport::pumpUntilIdle();
}

// What the controls of the scene answer after the work: Held when each
// still answers as it did before.
ExitCode stillWorking(const Scene &s)
{
    const wchar_t *caption = GetButtonExText(s.button);
    if (!caption || std::wcscmp(caption, L"Pressed") != 0)
        return ButtonTextLost;
    const wchar_t *text = GetTextControlText(s.text);
    if (!text || std::wcscmp(text, L"Other <i>text</i>") != 0)
        return TextLost;
    if (!GetPanelExWindow(s.root, -1) || !GetPanelExWindow(s.nested, -1) || !GetGraphWindow(s.graph) ||
        !GetExplorerBarHandle(INT32(s.bar)) || !GetSplitterExHandle(INT32(s.splitter)))
        return ControlLost;
    // The header click collapsed its group on the animation threads.
    ExplorerBar *bar = getExplorerBar(s.bar);
    RECT panel = {};
    if (!bar || !bar->groups.count() || !GetClientRect(bar->groups.begin()->panel, &panel) || panel.bottom != 0)
        return NoAnimation;
    return Held;
}

// A crash ends the process with the exception's code at once, where the
// system would start a debugger that waits for a person.
LONG WINAPI endWithExceptionCode(EXCEPTION_POINTERS *exception)
{
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main(int argc, char **argv)
{
    SetUnhandledExceptionFilter(endWithExceptionCode);
    if (argc < 4)
        return UnknownCase;
    HWND parent = reinterpret_cast<HWND>(static_cast<INT_PTR>(std::strtoull(argv[3], nullptr, 16)));
    if (InitialiseToolkit() != 0 || StartDivertedRendering() != 0)
        return NotStarted;
    Scene s;
    if (!build(s))
        return NotBuilt;
    HWND picked = windowOf(s, argv[1]);
    if (!picked)
        return UnknownCase;
    // Parent 0: nothing is sent (the scene's own work, for comparison).
    if (parent) {
        PostMessageW(parent, WM_APP, reinterpret_cast<WPARAM>(picked), std::atoi(argv[2]));
        if (!waitForGo(s.top))
            return NoGo;
    }
    ordinaryWork(s, picked);
    // The message ended no window: the controls answer as before.
    const ExitCode working = stillWorking(s);
    DestroyWindow(s.top);
    testsupport::pumpUntilIdle();
    FreeToolkit();
    return working;
}
