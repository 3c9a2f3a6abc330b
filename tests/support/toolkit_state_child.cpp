// toolkit_state_child.cpp - the child process of the toolkit state test. It
// calls the toolkit's creators, setters and getters while the toolkit is not
// running and checks that each answers its failure value. Before it calls a
// function it writes "call <name>" to its standard output, so that the
// parent can name the call a hang stopped in; a wrong answer is written as
// "wrong <name> <answer>". The exit code is the number of wrong answers, or
// one of the codes below for a later step.
//
// The first argument chooses the phase:
//   before  the table before InitialiseToolkit; then the toolkit is started
//           and must work as if nothing had been called: a container is
//           made, and an Edit on its page is diverted (a refused
//           StartDivertedRendering before the start must not count).
//   after   InitialiseToolkit, a container, a menu, a toolbar, a rebar and a
//           menu bar made with the IDs the table names, FreeToolkit, then
//           the table.
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>
#include "ostrel.h"
#include "render/threads/animation_thread.h"
#include "render/diverted/diverted_dc.h"
#include "render/tracking/window_tracking.h"
#include "testsupport.h"

namespace {

enum ExitCode {
    Held = 0,
    // 1 to 99: the number of wrong answers in the table.
    NoContainerAfterStart = 100,
    NoPageAfterStart,
    EditNotDiverted,
    PaletteRefusedAfterStart,
    RenderingStartedWhileNotRunning,
};

struct Case {
    const char *name;
    std::function<long long()> call;
    std::vector<long long> failure;  // the answers that mean failure
    bool beforeStartOnly = false;    // refused only until the start
};

// The IDs the table works on: in the "after" phase they named a container, a
// menu, a toolbar, a rebar and a menu bar before FreeToolkit.
const INT_PTR panelId = 5, menuId = 6, toolbarId = 7, rebarId = 8, menuBarId = 9;
HWND window = nullptr;  // a plain top-level window of this process

long long handle(const void *value)
{
    return static_cast<long long>(reinterpret_cast<INT_PTR>(value));
}

long long textLength(const wchar_t *text)
{
    return text ? static_cast<long long>(std::wcslen(text)) : -1;
}

std::vector<Case> cases()
{
    HWND w = window;
    return {
        // Containers and diverted rendering.
        {"CreatePanelEx", [=] { return (long long)CreatePanelEx(Ostrel_Any, w, 0, 0, 50, 50, nullptr); }, {0}},
        {"CreatePanelEx explicit", [=] { return (long long)CreatePanelEx(panelId, w, 0, 0, 50, 50, nullptr); }, {0}},
        {"FreePanelEx", [] { return (long long)FreePanelEx(panelId); }, {0}},
        {"SetPanelExCallback", [] { return (long long)SetPanelExCallback(panelId, DefWindowProcW); }, {0}},
        {"GetPanelExWindow", [] { return handle(GetPanelExWindow(panelId, -1)); }, {0}},
        {"GetPanelExWidth", [] { return (long long)GetPanelExWidth(panelId); }, {0}},
        {"AddPanelExPage", [] { return handle(AddPanelExPage(panelId, -1)); }, {0}},
        {"InsertPanelExPage", [] { return handle(InsertPanelExPage(panelId, 0, -1)); }, {0}},
        {"ShowPanelExPage", [] { return (long long)ShowPanelExPage(panelId, 0); }, {0}},
        {"SetPanelExPageBackground",
         [] { return (long long)SetPanelExPageBackground(panelId, 0, -1, nullptr, 0, 0, 0, 0, 0, 1); },
         {0}},
        {"SetPanelExPageOpacity", [] { return (long long)SetPanelExPageOpacity(panelId, 0, 100, 1); }, {0}},
        {"SetPanelExPageScrolling",
         [] { return (long long)SetPanelExPageScrolling(panelId, 0, PANELEX_AUTOSCROLL, 1); },
         {0}},
        {"RefreshPanelEx", [] { return (long long)RefreshPanelEx(panelId, nullptr, 0); }, {0}},
        {"RefreshPanelEx window",
         [=] { return (long long)RefreshPanelEx(reinterpret_cast<INT_PTR>(w), nullptr, 0); },
         {0}},
        {"StartAnimation", [=] { return (long long)StartAnimation(w, Ostrel_Any, 60, 0, nullptr, 0, 0); }, {-1}},
        {"StopAnimation", [] { return (long long)StopAnimation(7); }, {0}},
        // Skinned controls.
        {"CreateButtonEx",
         [=] {
             return (long long)CreateButtonEx(w, Ostrel_Any, 0, 0, 50, 20, L"b", nullptr, nullptr, nullptr, nullptr, 0);
         },
         {0}},
        {"CreateToggleButtonEx",
         [=] {
             return (long long)CreateToggleButtonEx(w, Ostrel_Any, 0, 0, 50, 20, L"t", nullptr, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr, nullptr, 0);
         },
         {0}},
        {"CreateRadioButtonEx",
         [=] { return (long long)CreateRadioButtonEx(w, Ostrel_Any, 0, 0, 50, 20, L"r", 0); },
         {0}},
        {"CreateCheckButtonEx",
         [=] { return (long long)CreateCheckButtonEx(w, Ostrel_Any, 0, 0, 50, 20, L"c", 0); },
         {0}},
        {"CreateImageButtonEx",
         [=] { return (long long)CreateImageButtonEx(w, Ostrel_Any, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr); },
         {0}},
        {"SetButtonExText", [] { return (long long)SetButtonExText(panelId, L"x"); }, {0}},
        {"GetButtonExText", [] { return textLength(GetButtonExText(panelId)); }, {0}},
        {"SetButtonExSkin", [] { return (long long)SetButtonExSkin(panelId, 0, L"", 0); }, {0}},
        {"CreateTextControl", [=] { return (long long)CreateTextControl(w, Ostrel_Any, 0, 0, 50, 20, L"t", 0); }, {0}},
        {"SetTextControlText", [] { return (long long)SetTextControlText(panelId, L"x"); }, {0}},
        {"CreateSplitterEx",
         [=] { return (long long)CreateSplitterEx(w, Ostrel_Any, 0, 0, 50, 50, nullptr, nullptr, 0, 0); },
         {0}},
        {"SetSplitterExAttribute", [] { return (long long)SetSplitterExAttribute(panelId, 1, 0); }, {0}},
        {"CreateExplorerBar", [=] { return (long long)CreateExplorerBar(w, Ostrel_Any, 0, 0, 50, 50, 0); }, {0}},
        {"AddExplorerBarGroup", [] { return (long long)AddExplorerBarGroup(panelId, L"g", 0); }, {0}},
        // Menus and menu bars.
        {"CreateStyledPopupMenu", [] { return handle(CreateStyledPopupMenu(Ostrel_Any, 0)); }, {0}},
        {"CreateStyledPopupMenu explicit", [] { return handle(CreateStyledPopupMenu(int(menuId), 0)); }, {0}},
        {"AddMenuItem", [] { return (long long)AddMenuItem(-1, L"i", nullptr, nullptr, nullptr, 0); }, {0}},
        {"InsertMenuItemAt",
         [] { return (long long)InsertMenuItemAt(menuId, 0, 100, L"i", nullptr, nullptr, nullptr, 0); },
         {0}},
        {"CreateMenuBar", [=] { return (long long)CreateMenuBar(Ostrel_Any, w, 0); }, {0}},
        {"ShowStyledPopupMenu", [=] { return (long long)ShowStyledPopupMenu(menuId, w, 0, 0); }, {0}},
        {"FreeMenu", [] { return (long long)FreeMenu(menuId); }, {0}},
        {"ChangeMenuItem",
         [] { return (long long)ChangeMenuItem(menuId, 100, L"x", nullptr, nullptr, nullptr, 0); },
         {0}},
        {"SetMenuItemCheck", [] { return (long long)SetMenuItemCheck(menuId, 100, MENUITEM_CHECKED); }, {0}},
        {"IsMenuItemChecked", [] { return (long long)IsMenuItemChecked(menuId, 100); }, {-1}},
        {"GetMenuItemText", [] { return textLength(GetMenuItemText(menuId, 100)); }, {0}},
        {"GetMenuHandle", [] { return (long long)GetMenuHandle(int(menuBarId)); }, {0}},
        {"SetMenuUIStyle", [] { return (long long)SetMenuUIStyle(menuBarId, UISTYLE_OFFICE2007); }, {0}},
        // Toolbars and rebars. AddRebarBand answers -1 after the end: its
        // current rebar has no record any more.
        {"CreateToolbar", [=] { return (long long)CreateToolbar(-1, w, 16, 16, 0); }, {0}},
        {"AddToolbarButton", [] { return (long long)AddToolbarButton(-1, L"b", nullptr, nullptr, nullptr, 0); }, {0}},
        {"InsertToolbarButton",
         [] { return (long long)InsertToolbarButton(toolbarId, 0, -1, L"b", nullptr, nullptr, nullptr, 0); },
         {0}},
        {"SetToolbarButtonTooltip", [] { return (long long)SetToolbarButtonTooltip(toolbarId, 1, L"t"); }, {0}},
        {"InsertToolbarControl",
         [=] { return (long long)InsertToolbarControl(toolbarId, 0, -1, w, 0, 0, 0, 0, 0); },
         {0}},
        {"CreateRebar", [=] { return (long long)CreateRebar(-1, w, nullptr, 0, 0); }, {0}},
        {"AddRebarBand",
         [=] { return (long long)AddRebarBand(reinterpret_cast<INT_PTR>(w), L"b", 50, 10, 20, nullptr, 0); },
         {0, -1}},
        {"InsertRebarBand",
         [=] {
             return (long long)InsertRebarBand(rebarId, 0, reinterpret_cast<INT_PTR>(w), L"b", 50, 10, 20, nullptr, 0);
         },
         {0}},
        {"GetRebarBandId", [] { return (long long)GetRebarBandId(rebarId, 0); }, {-1}},
        // Graphs.
        {"CreateGraph", [=] { return (long long)CreateGraph(w, Ostrel_Any, 0, 0, 100, 100, nullptr); }, {0}},
        {"SetGraphTitle", [] { return (long long)SetGraphTitle(panelId, L"t", 0, 1); }, {0}},
        // Palettes: the start fills them, so a colour stored before it would be
        // lost; they outlive the end.
        {"SetUIColour", [] { return (long long)SetUIColour(UISTYLE_OFFICE2007, 1, 0x123456, 0, 1); }, {0}, true},
        // Returns 0 in any case; what counts is that it starts nothing (checked below).
        {"StartDivertedRendering", [] { return (long long)StartDivertedRendering(); }, {0}},
    };
}

// Runs the table; the number of wrong answers.
int runTable(bool afterTheEnd)
{
    int wrong = 0;
    for (const Case &c : cases()) {
        if (afterTheEnd && c.beforeStartOnly)
            continue;
        std::printf("call %s\n", c.name);
        std::fflush(stdout);
        const long long answer = c.call();
        bool failed = false;
        for (long long value : c.failure)
            failed = failed || answer == value;
        if (!failed) {
            std::printf("wrong %s %lld\n", c.name, answer);
            std::fflush(stdout);
            ++wrong;
        }
    }
    return wrong;
}

HWND plainWindow()
{
    return CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// After a table run before the start: the toolkit starts and works.
int startAndUse()
{
    InitialiseToolkit();
    StartDivertedRendering();
    HWND top = plainWindow();
    INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 0, 0, 200, 150, nullptr);
    if (!panel)
        return NoContainerAfterStart;
    HWND page = AddPanelExPage(panel, -1);
    if (!page)
        return NoPageAfterStart;
    HWND edit = CreateWindowExW(0, L"EDIT", L"text", WS_CHILD | WS_VISIBLE, 10, 10, 100, 24, page, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    testsupport::pumpUntilIdle();
    TrackedWindow *record = trackedWindowOf(edit);
    if (!record || !isDiverted(record))
        return EditNotDiverted;
    if (SetUIColour(UISTYLE_OFFICE2007, 1, 0x123456, 0, 1) != 1)
        return PaletteRefusedAfterStart;
    FreeToolkit();
    return Held;
}

}  // namespace

int main(int argc, char **argv)
{
    const bool after = argc > 1 && std::strcmp(argv[1], "after") == 0;
    if (after) {
        InitialiseToolkit();
        HWND top = plainWindow();
        std::printf(
            "made %lld %lld %lld %lld %lld\n", (long long)CreatePanelEx(panelId, top, 0, 0, 50, 50, nullptr),
            handle(CreateStyledPopupMenu(int(menuId), 0)), (long long)CreateToolbar(int(toolbarId), top, 16, 16, 0),
            (long long)CreateRebar(int(rebarId), top, nullptr, 0, 0), (long long)CreateMenuBar(int(menuBarId), top, 0));
        FreeToolkit();
    }
    window = plainWindow();
    const int wrong = runTable(after);
    std::printf("done\n");
    std::fflush(stdout);
    if (wrong)
        return wrong;
    // Neither phase may have started the toolkit's threads.
    if (divertedRenderingStarted || animationThreadHandle)
        return RenderingStartedWhileNotRunning;
    return after ? Held : startAndUse();
}
