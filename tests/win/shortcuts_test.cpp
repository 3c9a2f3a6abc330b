// Keyboard shortcuts: registering, replacing, removing and clearing; keys
// pressed (SendInput key-down and key-up pairs) firing their window's command
// once and hiding the key; a window's own shortcut before a global one; not
// firing on a stale modifier or on a peek that leaves the message queued; Alt
// shortcuts; menu item shortcuts that stop with their disabled item.
#include "menu_fixtures.h"
#include <algorithm>

using namespace testsupport;
using namespace menufixtures;

namespace {

// GoogleTest takes ownership of the environment, so nothing here deletes it. The variable is there
// to make the registration run during static initialisation, before any test starts.
const auto *started = ::testing::AddGlobalTestEnvironment(new StartedToolkit);

// WM_COMMAND and key messages that reach the window's own procedure.
struct Received {
    std::vector<WORD> commands;
    std::vector<WPARAM> keys;
} received;

// Notes commands and key-downs in the shared record and still hands every message to
// DefWindowProcW, so the window behaves as usual. A key turned into a command leaves an entry in
// commands and none in keys.
LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        received.commands.push_back(LOWORD(wParam));
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
        received.keys.push_back(wParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

INPUT key(WORD virtualKey, bool up)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

// Presses the keys in order and releases them in reverse, as a user would.
void press(std::vector<WORD> keys)
{
    std::vector<INPUT> inputs;
    for (WORD k : keys)
        inputs.push_back(key(k, false));
    for (auto k = keys.rbegin(); k != keys.rend(); ++k)
        inputs.push_back(key(*k, true));
    // The whole sequence goes in with one call, so no other input can slip between its keys.
    // Injected keys go to whichever window has the focus, which is why SetUp brings the test
    // window to the front.
    SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
    pumpUntilIdle(60);
}

class Shortcuts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shortcut tables outlive a window, so entries left by an earlier test are dropped
        // before this one registers its own.
        clearShortcuts();
        window = createTestWindow(200, 120, L"shortcuts", recordingProc);
        child =
            CreateWindowW(L"BUTTON", L"child", WS_CHILD | WS_VISIBLE, 5, 5, 80, 24, window, nullptr, nullptr, nullptr);
        SetForegroundWindow(window);
        SetFocus(window);
        pumpUntilIdle();
        // Emptied after pumping, so that messages from creating and activating the window do not
        // count as results of the test.
        received = Received{};
    }
    void TearDown() override
    {
        // The child button is destroyed together with its parent and needs no call of its own.
        DestroyWindow(window);
        clearShortcuts();
        FreeMenu(-1);
    }
    HWND window = nullptr;
    HWND child = nullptr;
};

}  // namespace

TEST_F(Shortcuts, RegisteringReplacingRemovingAndClearing)
{
    // The three spellings below, with plus signs, blanks and hyphens and in different case, name
    // the same keys. Command 11 is therefore replaced by 12, and registering -1 removes that one
    // entry.
    EXPECT_EQ(SetKeyboardShortcut(window, 11, L"Ctrl+Shift+F10"), 1);
    EXPECT_EQ(shortcutCommand(window, VK_F10, FCONTROL | FSHIFT | FVIRTKEY), 11);
    EXPECT_EQ(SetKeyboardShortcut(child, 12, L"ctrl shift f10"), 1) << "a child registers for its top-level window";
    EXPECT_EQ(shortcutCommand(window, VK_F10, FCONTROL | FSHIFT | FVIRTKEY), 12) << "same keys: one entry, new command";
    EXPECT_EQ(SetKeyboardShortcut(window, -1, L"CTRL-SHIFT-F10"), 1);
    EXPECT_EQ(shortcutCommand(window, VK_F10, FCONTROL | FSHIFT | FVIRTKEY), -1);
    EXPECT_EQ(SetKeyboardShortcut(window, -1, L"ctrl+f9"), 1) << "removing what is not there changes nothing";

    EXPECT_EQ(SetKeyboardShortcut(window, 13, L"ctrl+foo"), 0);
    // A handle that is no window is refused even with the empty text, which for a real window
    // would clear its table.
    EXPECT_EQ(SetKeyboardShortcut(reinterpret_cast<HWND>(intptr_t(0x7654321)), 13, L"ctrl+a"), 0);
    EXPECT_EQ(SetKeyboardShortcut(reinterpret_cast<HWND>(intptr_t(0x7654321)), 13, L""), 0);
    EXPECT_EQ(shortcutCommand(window, 'A', FCONTROL), -1);

    // An empty text clears the window's table; with window 0 the global one.
    SetKeyboardShortcut(window, 14, L"ctrl+a");
    SetKeyboardShortcut(nullptr, 15, L"ctrl+b");
    EXPECT_EQ(SetKeyboardShortcut(window, 0, L""), 1);
    EXPECT_EQ(shortcutCommand(window, 'A', FCONTROL), -1);
    // Clearing the window's table left the global entry alone: Ctrl+B still answers 15 until the
    // call with window 0.
    EXPECT_EQ(shortcutCommand(nullptr, 'B', FCONTROL), 15);
    EXPECT_EQ(SetKeyboardShortcut(nullptr, 0, L""), 1);
    EXPECT_EQ(shortcutCommand(nullptr, 'B', FCONTROL), -1);
    // The hook stays installed although both tables are empty by now.
    EXPECT_NE(shortcutHook, nullptr);
}

TEST_F(Shortcuts, PressedKeysFireOnceAndAreHidden)
{
    ASSERT_EQ(SetKeyboardShortcut(window, 21, L"ctrl+s"), 1);
    ASSERT_EQ(SetKeyboardShortcut(window, 22, L"ctrl+shift+f5"), 1);
    ASSERT_EQ(GetForegroundWindow(), window);

    press({VK_CONTROL, 'S'});
    // The braces make a vector with the one element 21, where parentheses would make 21 zeros. An
    // equal vector thus also proves that the command came exactly once.
    EXPECT_EQ(received.commands, std::vector<WORD>{21});
    EXPECT_EQ(std::count(received.keys.begin(), received.keys.end(), WPARAM('S')), 0) << "the key became WM_NULL";

    received = Received{};
    press({VK_CONTROL, VK_SHIFT, VK_F5});
    EXPECT_EQ(received.commands, std::vector<WORD>{22});

    received = Received{};
    press({'S'});
    press({VK_SHIFT, 'S'});
    press({VK_F5});
    EXPECT_TRUE(received.commands.empty()) << "other modifiers, other shortcut";
    // S arrives twice, from the plain press and from Shift+S. Neither matches Ctrl+S, so both
    // reach the window unhidden.
    EXPECT_EQ(std::count(received.keys.begin(), received.keys.end(), WPARAM('S')), 2);
    // The high bit of GetAsyncKeyState means that the key is down. A key left down would act as a
    // modifier in the tests that follow.
    for (int k : {int(VK_CONTROL), int(VK_SHIFT), int('S'), int(VK_F5)})
        EXPECT_FALSE(GetAsyncKeyState(k) & 0x8000) << k;
}

TEST_F(Shortcuts, AStaleModifierDoesNotFire)
{
    ASSERT_EQ(SetKeyboardShortcut(window, 31, L"ctrl+s"), 1);
    // A Ctrl key-down message without Ctrl being held (its key-up went
    // elsewhere): only the key state at look-up counts.
    PostMessageW(window, WM_KEYDOWN, VK_CONTROL, 1);
    PostMessageW(window, WM_KEYDOWN, 'S', 1);
    pumpUntilIdle();
    EXPECT_TRUE(received.commands.empty());
}

TEST_F(Shortcuts, APeekThatLeavesTheMessageDoesNotFire)
{
    // A shortcut without a modifier, so that a posted message alone can match it and no real key
    // state is involved.
    ASSERT_EQ(SetKeyboardShortcut(window, 41, L"p"), 1);
    PostMessageW(window, WM_KEYDOWN, 'P', 1);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, window, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
    EXPECT_TRUE(received.commands.empty()) << "not on a peek";
    // The second peek filters on WM_KEYDOWN again, so it succeeds only if the first one left the
    // message in the queue unchanged.
    ASSERT_TRUE(PeekMessageW(&msg, window, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
    pumpUntilIdle();
    EXPECT_EQ(received.commands, std::vector<WORD>{41}) << "once, when it is taken";
}

TEST_F(Shortcuts, AWindowsOwnShortcutWinsAndGlobalOnesGoToTheActiveWindow)
{
    // F7 is registered globally alone, F8 both globally as 52 and for the window as 53. The result
    // 51, 53 shows the fallback to the global table and the window's own entry winning.
    ASSERT_EQ(SetKeyboardShortcut(nullptr, 51, L"f7"), 1);
    ASSERT_EQ(SetKeyboardShortcut(nullptr, 52, L"f8"), 1);
    ASSERT_EQ(SetKeyboardShortcut(window, 53, L"f8"), 1);
    ASSERT_EQ(GetActiveWindow(), window);
    PostMessageW(child, WM_KEYDOWN, VK_F7, 1);  // a key for the child: its top-level window is told
    PostMessageW(child, WM_KEYDOWN, VK_F8, 1);
    pumpUntilIdle();
    EXPECT_EQ(received.commands, (std::vector<WORD>{51, 53}));
}

TEST_F(Shortcuts, AltShortcutsNeedAlt)
{
    ASSERT_EQ(SetKeyboardShortcut(window, 61, L"alt+x"), 1);
    PostMessageW(window, WM_KEYDOWN, 'X', 1);
    PostMessageW(window, WM_SYSKEYDOWN, 'X', 1);  // no Alt context bit
    pumpUntilIdle();
    EXPECT_TRUE(received.commands.empty());
    // Bit 29 of lParam is the context code, set while Alt is held. The low 1 is the repeat count,
    // which the earlier messages carried without that bit.
    PostMessageW(window, WM_SYSKEYDOWN, 'X', 1 | (1 << 29));
    pumpUntilIdle();
    EXPECT_EQ(received.commands, std::vector<WORD>{61});
}

TEST_F(Shortcuts, MenuItemShortcutsStopWithTheirDisabledItem)
{
    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_WHIDBEY);
    // The text after the dollar sign is the item's shortcut: pressing Ctrl+G below fires command
    // 71 without any call to SetKeyboardShortcut.
    ASSERT_EQ(AddMenuItem(71, L"Go$Ctrl+G", nullptr, nullptr, nullptr, 0), 1);
    press({VK_CONTROL, 'G'});
    EXPECT_EQ(received.commands, std::vector<WORD>{71}) << "a popup item's shortcut is global";

    received = Received{};
    DisableMenuItem(reinterpret_cast<intptr_t>(menu), 71, 1);
    press({VK_CONTROL, 'G'});
    EXPECT_TRUE(received.commands.empty());

    // Enabling the item brings its shortcut back without registering it again.
    DisableMenuItem(reinterpret_cast<intptr_t>(menu), 71, 0);
    press({VK_CONTROL, 'G'});
    EXPECT_EQ(received.commands, std::vector<WORD>{71});
}
