// Toolbars driven by real input (run alone: they move the pointer): clicks on
// buttons reach the window the toolbar was created on as WM_COMMAND with the
// button's command; a combo box hosted with the toolbar look turns hot under
// the pointer, stays hot on its edit child, and loses the look when the
// pointer leaves or its list closes elsewhere. OSTREL_ALSO_CLASSIC.
#include "toolbar_fixtures.h"
#include "render/window_tracking.h"
#include <functional>

using namespace testsupport;
using namespace toolbarfixtures;

namespace {

const auto *started = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

std::vector<WPARAM> commands;

LRESULT CALLBACK recordCommandsProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND)
        commands.push_back(wp);
    return DefWindowProcW(w, m, wp, lp);
}

// Waits (pumping) until the condition holds or 3 s have passed.
bool waitFor(const std::function<bool()> &condition)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < 3000;) {
        pumpUntilIdle(10, 100);
        if (condition())
            return true;
    }
    return condition();
}

POINT centreOf(HWND toolbar, int command)
{
    RECT r = {};
    int index = int(SendMessageW(toolbar, TB_COMMANDTOINDEX, WPARAM(command), 0));
    SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class ToolbarInput : public ::testing::Test {
protected:
    void TearDown() override
    {
        FreeToolbar(-1);
        commands.clear();
    }
};

} // namespace

TEST_F(ToolbarInput, ClicksGiveTheButtonsCommandToTheParentWindow)
{
    HWND window = createTestWindow(400, 120, L"clicks", recordCommandsProc);
    SetForegroundWindow(window);
    IconSet icon;
    INT_PTR id = CreateToolbar(-1, window, 16, 16, TBSTYLE_LIST);
    HWND toolbar = GetToolbarHandle(int(id));
    int open = AddToolbarButton(-1, L"Open", icon(RED), nullptr, nullptr, 0);
    int separator = AddToolbarButton(-1, L"", nullptr, nullptr, nullptr, BTNS_SEP);
    int save = AddToolbarButton(-1, L"Save", icon(GREEN), nullptr, nullptr, 0);
    int disabled = AddToolbarTextButton(-1, L"Off", 0);
    ASSERT_EQ(DisableToolbarButton(id, disabled, 1), 1);
    pumpUntilIdle();

    struct Case {
        int command;
        bool sends;
    } cases[] = {{open, true}, {save, true}, {separator, false}, {disabled, false}};
    for (const Case &c : cases) {
        commands.clear();
        POINT at = centreOf(toolbar, c.command);
        clickAt(toolbar, at.x, at.y);
        if (c.sends) {
            EXPECT_TRUE(waitFor([] { return !commands.empty(); })) << c.command;
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(LOWORD(commands[0]), WORD(c.command));
        } else {
            pumpUntilIdle(50, 500);
            EXPECT_TRUE(commands.empty()) << c.command << " gave a command";
        }
    }
    DestroyWindow(window);
}

TEST_F(ToolbarInput, AHostedComboBoxIsHotWhileThePointerIsOverIt)
{
    HWND window = createTestWindow(400, 120, L"hover");
    SetForegroundWindow(window);
    IconSet icon;
    INT_PTR id = CreateToolbar(-1, window, 16, 16, UISTYLE_OFFICE2003);
    HWND toolbar = GetToolbarHandle(int(id));
    AddToolbarButton(-1, L"", icon(RED), nullptr, nullptr, 0);
    HWND combo = CreateWindowW(L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 0, 140, 200, window,
                               nullptr, nullptr, nullptr);
    int command = AddToolbarControl(-1, combo, 2, 1, 2, 1, 1);
    ASSERT_NE(command, 0);
    HWND edit = GetWindow(combo, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    // Both reach the hosted-control handling through their tracked-window procedure.
    ASSERT_EQ(trackedWindowOf(combo)->kind, TRACKED_COMBOBOX);
    ASSERT_EQ(trackedWindowOf(edit)->kind, TRACKED_COMBOEDIT);
    ToolbarButtonRecord *record = findToolbarButton(findToolbar(id), command);
    pumpUntilIdle();

    // Onto the drop part of the box, then onto its edit child: hot throughout.
    RECT box;
    GetClientRect(combo, &box);
    moveMouseTo(combo, box.right - 6, box.bottom / 2);
    EXPECT_TRUE(waitFor([&] { return (record->state & HOSTED_HOT) != 0; }));
    RECT field;
    GetClientRect(edit, &field);
    moveMouseTo(edit, field.right / 2, field.bottom / 2);
    pumpUntilIdle(50, 500);
    EXPECT_TRUE(record->state & HOSTED_HOT) << "the edit child keeps the hot look";

    // Onto the toolbar beside it: the look goes.
    POINT first = centreOf(toolbar, int(buttonAt(toolbar, 0).idCommand));
    moveMouseTo(toolbar, first.x, first.y);
    EXPECT_TRUE(waitFor([&] { return (record->state & HOSTED_HOT) == 0; }));

    // The list closes with the pointer elsewhere: neither hot nor dropped.
    record->state = HOSTED_HOT;
    SendMessageW(findToolbar(id)->page, WM_COMMAND, MAKEWPARAM(0, CBN_DROPDOWN), reinterpret_cast<LPARAM>(combo));
    EXPECT_EQ(record->state, HOSTED_HOT | HOSTED_DROPPED);
    SendMessageW(findToolbar(id)->page, WM_COMMAND, MAKEWPARAM(0, CBN_CLOSEUP), reinterpret_cast<LPARAM>(combo));
    EXPECT_EQ(record->state, 0u);

    // A box hosted without the toolbar look is left alone.
    HWND plain = CreateWindowW(L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 0, 100, 200, window,
                               nullptr, nullptr, nullptr);
    int plainCommand = AddToolbarControl(-1, plain, 1, 1, 1, 1, 0);
    SendMessageW(findToolbar(id)->page, WM_COMMAND, MAKEWPARAM(0, CBN_DROPDOWN), reinterpret_cast<LPARAM>(plain));
    EXPECT_EQ(findToolbarButton(findToolbar(id), plainCommand)->state, 0u);
    EXPECT_EQ(handleToolbarHostedControl(trackedWindowOf(plain), plain, WM_PAINT, 0, 0), 0);
    DestroyWindow(window);
}
