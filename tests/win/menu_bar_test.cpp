// Menu bars: titles made as drop-down buttons of the bar's toolbar and sized
// in the menu font; freeing a bar frees every title (flat on the object
// ledger); drop-downs opened by a click, by Alt or F10 and from the keyboard,
// switched to the neighbouring title by a pointer move and by posted arrows
// (from one handler, the stack not growing), items chosen with their
// commands received; the access to the bar of the focused window only; no
// key left down after any path (GetAsyncKeyState). The menus are tracked by
// the system's menu loop, which this test drives with posted messages from a
// thread timer, as the user's input would reach it.
// OSTREL_ALSO_CLASSIC: runs again with visual styles off.
#include "menu_fixtures.h"
#include "menus/menu_bar.h"
#include "menus/menu_tracking.h"
#include "menus/popup_menu.h"
#include "toolbars/toolbar.h"
#include "core/colour.h"
#include "core/control_ids.h"
#include <algorithm>
#include <thread>

using namespace testsupport;
using namespace menufixtures;

namespace {

const auto *started = ::testing::AddGlobalTestEnvironment(new StartedToolkit);

std::vector<UINT> &commandsSeen()
{
    static std::vector<UINT> seen;
    return seen;
}

LRESULT CALLBACK ownerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && lParam == 0)
        commandsSeen().push_back(LOWORD(wParam));
    return DefWindowProcW(window, message, wParam, lParam);
}

// Steps run one per tick of a thread timer, each once its condition holds
// (by default: a popup of the tracked menu is on the screen). The toolbar
// owns a bar's menus, so the menu loop's idle message does not reach the
// test's window; thread timers are dispatched by the menu loop.
class BarScript {
public:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> action;
    };
    explicit BarScript(std::vector<Step> steps) : steps_(std::move(steps))
    {
        current() = this;
        tick_ = SetTimer(nullptr, 0, 20, onTick);
        timeout_ = SetTimer(nullptr, 0, 20000, onTimeout);
    }
    ~BarScript()
    {
        KillTimer(nullptr, tick_);
        KillTimer(nullptr, timeout_);
        current() = nullptr;
    }
    bool finished() const
    {
        return (next_ >= steps_.size() || timedOut_) && !menuBarKeys().menuBarLoopActive && !menuSession().trackedMenu;
    }
    bool timedOut() const { return timedOut_; }
    size_t stepsRun() const { return next_; }

    static bool popupShown()
    {
        return menuSession().trackedMenu && menuSession().newestPopupWindow &&
               IsWindowVisible(menuSession().newestPopupWindow);
    }

private:
    static BarScript *&current()
    {
        static BarScript *script = nullptr;
        return script;
    }
    static void CALLBACK onTick(HWND, UINT, UINT_PTR, DWORD)
    {
        BarScript *script = current();
        if (!script || script->timedOut_ || script->next_ >= script->steps_.size())
            return;
        Step &step = script->steps_[script->next_];
        if (step.ready ? step.ready() : popupShown()) {
            ++script->next_;
            step.action();
        }
    }
    static void CALLBACK onTimeout(HWND, UINT, UINT_PTR, DWORD)
    {
        if (BarScript *script = current())
            script->timedOut_ = true;
        EndMenu();
    }
    std::vector<Step> steps_;
    size_t next_ = 0;
    UINT_PTR tick_ = 0, timeout_ = 0;
    bool timedOut_ = false;
};

// The key data of a key message or keyboard hook call: repeat count 1, the
// scan code and the KF_ flags of its high word.
LPARAM keyData(UINT scan, UINT flags = 0)
{
    return MAKELPARAM(1, flags | scan);
}

void postKey(HWND window, WPARAM key)
{
    PostMessageW(window, WM_KEYDOWN, key, keyData(0));
    PostMessageW(window, WM_KEYUP, key, keyData(0, KF_UP | KF_REPEAT));
}

// Keys a menu path could leave down in the system's key state.
void expectNoKeyDown()
{
    for (int key : {VK_DOWN, VK_UP, VK_LEFT, VK_RIGHT, VK_RETURN, VK_ESCAPE, VK_MENU, VK_F10})
        EXPECT_EQ(GetAsyncKeyState(key) & 0x8000, 0) << "key " << key << " left down";
}

// A window with a bar of three titles (three items each, commands 100 *
// title + item).
struct Bar {
    HWND owner = nullptr;
    HWND toolbar = nullptr;
    int id = 0;
    std::vector<HMENU> menus;

    explicit Bar(int style = 0, const wchar_t *caption = L"bar owner")
    {
        owner = createTestWindow(400, 300, caption, ownerProc);
        id = int(CreateMenuBar(Ostrel_Any, owner, style));
        toolbar = reinterpret_cast<HWND>(GetMenuHandle(id));
        const wchar_t *titles[] = {L"&File", L"&Edit", L"&View"};
        for (int t = 0; t < 3; ++t) {
            AddMenuBarTitle(titles[t]);
            menus.push_back(reinterpret_cast<HMENU>(currentMenuHandle));
            for (int i = 1; i <= 3; ++i) {
                wchar_t text[32];
                swprintf(text, 32, L"Item &%d%d", t, i);
                AddMenuItem(100 * (t + 1) + i, text, nullptr, nullptr, nullptr, 0);
            }
        }
        SetWindowPos(owner, HWND_TOP, 100, 100, 0, 0, SWP_NOSIZE);
        UpdateWindow(owner);
        pumpUntilIdle(20);
    }
    ~Bar()
    {
        FreeMenu(id);
        DestroyWindow(owner);
    }
    HWND page() const { return GetParent(toolbar); }
    int command(int index) const
    {
        TBBUTTON button = {};
        SendMessageW(toolbar, TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&button));
        return button.idCommand;
    }
    RECT rectOf(int index) const
    {
        RECT r = {};
        SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    POINT screenCentreOf(int index) const
    {
        RECT r = rectOf(index);
        POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(toolbar, &p);
        return p;
    }
    // TBN_DROPDOWN as the toolbar sends it to its parent.
    void dropDown(int index) const
    {
        NMTOOLBARW notification = {};
        notification.hdr.hwndFrom = toolbar;
        notification.hdr.idFrom = UINT_PTR(GetDlgCtrlID(toolbar));
        notification.hdr.code = TBN_DROPDOWN;
        notification.iItem = command(index);
        SendMessageW(page(), WM_NOTIFY, notification.hdr.idFrom, reinterpret_cast<LPARAM>(&notification));
    }
};

// The hook data Windows gives for a first press of Alt and of F10, a press of
// the dedicated Down key, of Escape and of Z, a held Alt's repeat and Alt's
// release.
const UINT scanCodeEscape = 0x01, scanCodeZ = 0x2C;
const LPARAM altFirstPress = keyData(SCAN_CODE_ALT, KF_ALTDOWN);
const LPARAM f10FirstPress = keyData(SCAN_CODE_F10);
const LPARAM downPress = keyData(SCAN_CODE_DOWN, KF_EXTENDED);
const LPARAM escapePress = keyData(scanCodeEscape);
const LPARAM zPress = keyData(scanCodeZ);
const LPARAM altRepeat = keyData(SCAN_CODE_ALT, KF_ALTDOWN | KF_REPEAT);
const LPARAM altRelease = keyData(SCAN_CODE_ALT, KF_UP | KF_REPEAT);

class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pointer rests away from every bar: a title under it would show hot.
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
        commandsSeen().clear();
        resetMenuKeyboardState();
        endMenuSession();
    }
    void TearDown() override
    {
        resetMenuKeyboardState();
        menuBarKeys().focusBeforeMenu = nullptr;
        FreeMenu(-1);
    }
};

}  // namespace

// ---- Creation, sizing, freeing --------------------------------------------------------------

TEST_F(MenuBarTest, TitlesAreDropDownButtonsSizedInTheMenuFont)
{
    struct Case {
        int style;
        int widthLess, heightLess;
    } cases[] = {{0, 0, 0}, {UISTYLE_WHIDBEY, 0, 0}, {UISTYLE_OFFICE2003, 2, 3}, {UISTYLE_OFFICE2007, 2, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        Bar bar(c.style);
        ToolbarRecord *toolbar = findToolbarOfWindow(bar.toolbar);
        ASSERT_NE(toolbar, nullptr);
        EXPECT_EQ(toolbar->menuBar, 1);
        ASSERT_EQ(SendMessageW(bar.toolbar, TB_BUTTONCOUNT, 0, 0), 3);

        // List order: each new title right after the bar's first record.
        std::vector<HMENU> order;
        for (const MenuRecord &record : menuList)
            if (record.id == bar.id) {
                EXPECT_EQ(record.kind, MenuRecordKind::BarTitle);
                EXPECT_EQ(record.barToolbar, bar.toolbar);
                EXPECT_EQ(record.ownerWindow, bar.owner);
                order.push_back(record.handle);
            }
        EXPECT_EQ(order, (std::vector<HMENU>{bar.menus[0], bar.menus[2], bar.menus[1]}));

        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, GetMenuFont());
        const wchar_t *plain[] = {L"&File", L"&Edit", L"&View"};
        for (int i = 0; i < 3; ++i) {
            TBBUTTON button = {};
            SendMessageW(bar.toolbar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&button));
            EXPECT_TRUE(button.fsStyle & BTNS_DROPDOWN);
            RECT text = {0, 0, 0, 0};
            DrawTextW(dc, plain[i], -1, &text, DT_CALCRECT | DT_SINGLELINE);
            RECT r = bar.rectOf(i);
            EXPECT_EQ(r.right - r.left, text.right + 18 - c.widthLess) << plain[i];
            const int textHeight = std::max<int>(text.bottom, 14);
            EXPECT_EQ(HIWORD(SendMessageW(bar.toolbar, TB_GETBUTTONSIZE, 0, 0)), textHeight - c.heightLess + 8);
        }
        SelectObject(dc, old);
        DeleteDC(dc);
    }
}

TEST_F(MenuBarTest, CreationResultsAndATitleWithoutItsButtonLeavesTheBareRecord)
{
    HWND owner = createTestWindow(300, 200, L"bar owner", ownerProc);
    // An explicit ID gives the toolbar window, Ostrel_Any the new ID.
    INT_PTR explicitResult = CreateMenuBar(7301, owner, 0);
    EXPECT_TRUE(IsWindow(reinterpret_cast<HWND>(explicitResult)));
    EXPECT_EQ(GetMenuHandle(7301), explicitResult);
    EXPECT_EQ(CreateMenuBar(7301, owner, 0), 0) << "an ID in use";
    EXPECT_EQ(CreateMenuBar(Ostrel_Any, nullptr, 0), 0);

    // The bar's toolbar is gone: the title gets no button, the bare record stays.
    MenuRecord *bare = findMenuRecord(7301);
    ASSERT_NE(bare, nullptr);
    FreeToolbar(reinterpret_cast<INT_PTR>(bare->barToolbar));
    const size_t records = menuList.count();
    EXPECT_EQ(AddMenuBarTitle(L"File"), 0);
    EXPECT_EQ(menuList.count(), records);
    bare = findMenuRecord(7301);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->handle, nullptr);
    EXPECT_EQ(bare->titleButtonId, -1);
    DestroyWindow(owner);
}

TEST_F(MenuBarTest, FreeingABarFreesEveryTitleAndLeavesNothingOnTheLedger)
{
    HICON icon = solidIcon(0x3366CC);
    GdiCounts before = GdiLedger::snapshot();
    std::vector<HMENU> menus;
    HWND toolbar = nullptr;
    int id = 0;
    {
        HWND owner = createTestWindow(300, 200, L"bar owner", ownerProc);
        id = int(CreateMenuBar(Ostrel_Any, owner, UISTYLE_OFFICE2003));
        toolbar = reinterpret_cast<HWND>(GetMenuHandle(id));
        for (int t = 0; t < 4; ++t) {
            AddMenuBarTitle(L"Title");
            menus.push_back(reinterpret_cast<HMENU>(currentMenuHandle));
            AddMenuItem(-1, L"With image$Ctrl+Shift+K", icon, nullptr, nullptr, 0);
            AddMenuItem(-1, L"Plain", nullptr, nullptr, nullptr, 0);
        }
        pumpUntilIdle(20);
        EXPECT_EQ(FreeMenu(id), 1);
        for (const MenuRecord &record : menuList)
            EXPECT_NE(record.id, id) << "a title of the bar was left";
        for (HMENU menu : menus)
            EXPECT_FALSE(IsMenu(menu));
        EXPECT_FALSE(IsWindow(toolbar));
        EXPECT_EQ(findMenuRecord(id), nullptr);
        DestroyWindow(owner);
        pumpUntilIdle(20);
    }
    GdiCounts d = GdiLedger::snapshot() - before;
    EXPECT_TRUE(d.zero()) << d.describe();
    DestroyIcon(icon);
}

// ---- Opening, choosing, switching ---------------------------------------------------------------

TEST_F(MenuBarTest, AClickOpensTheTitleAndPostedKeysChooseAnItem)
{
    Bar bar(UISTYLE_WHIDBEY);
    SetForegroundWindow(bar.owner);
    SetFocus(bar.owner);
    struct Seen {
        HMENU tracked = nullptr;
        bool held = false;
        DropDownSource source = DropDownSource::None;
        bool filter = false;
    } seen;
    BarScript script({
        {nullptr,
         [&] {
             seen.tracked = menuSession().trackedMenu;
             MenuRecord *record = findMenuRecordOfHandle(menuSession().trackedMenu);
             seen.held = record && record->dropDown;
             seen.source = menuSession().dropDownSource;
             seen.filter = menuSession().menuBarFilterHook != nullptr;
             postKey(bar.toolbar, VK_DOWN);
             postKey(bar.toolbar, VK_DOWN);
             postKey(bar.toolbar, VK_RETURN);
         }},
    });
    RECT r = bar.rectOf(1);
    clickAt(bar.toolbar, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_TRUE(pumpUntil([&] { return script.finished(); }, 20000));
    EXPECT_FALSE(script.timedOut());
    EXPECT_EQ(seen.tracked, bar.menus[1]);
    EXPECT_TRUE(seen.held);
    EXPECT_EQ(seen.source, DropDownSource::MenuBarTitle);
    EXPECT_TRUE(seen.filter);
    pumpUntilIdle(20);
    EXPECT_EQ(commandsSeen(), std::vector<UINT>{202});
    // Closed: nothing tracked, no filter, the focus back.
    EXPECT_EQ(menuSession().trackedMenu, nullptr);
    EXPECT_EQ(menuSession().menuBarFilterHook, nullptr);
    EXPECT_EQ(GetFocus(), bar.owner);
    EXPECT_FALSE(findMenuRecordOfHandle(bar.menus[1])->dropDown);
    expectNoKeyDown();
}

TEST_F(MenuBarTest, AltOrF10ThenDownOpensTheFirstTitleAndRightSwitchesWithPostedArrows)
{
    for (LPARAM press : {altFirstPress, f10FirstPress}) {
        SCOPED_TRACE(press == altFirstPress ? "Alt" : "F10");
        commandsSeen().clear();
        Bar bar(0);
        SetForegroundWindow(bar.owner);
        SetFocus(bar.owner);
        const WPARAM key = press == altFirstPress ? VK_MENU : VK_F10;
        EXPECT_EQ(menuKeyboardHookProc(HC_ACTION, key, press), 1) << "the key is swallowed";
        if (key == VK_MENU) {
            // Alt makes the bar active once it is released with no other key meanwhile.
            EXPECT_EQ(menuBarKeys().barKeyboardMode, BarKeyboardMode::Off);
            EXPECT_EQ(GetFocus(), bar.owner);
            EXPECT_EQ(menuKeyboardHookProc(HC_ACTION, VK_MENU, altRelease), 1) << "the release is swallowed";
        }
        EXPECT_EQ(menuBarKeys().barKeyboardMode, BarKeyboardMode::Active);
        EXPECT_EQ(menuBarKeys().activeBarWindow, bar.toolbar);
        EXPECT_EQ(GetFocus(), bar.toolbar);
        EXPECT_EQ(SendMessageW(bar.toolbar, TB_GETHOTITEM, 0, 0), 0);

        std::vector<HMENU> tracked;
        BarScript script({
            {nullptr,
             [&] {
                 tracked.push_back(menuSession().trackedMenu);
                 postKey(bar.toolbar, VK_RIGHT);
             }},
            {[&] { return BarScript::popupShown() && menuSession().trackedMenu == bar.menus[1]; },
             [&] {
                 tracked.push_back(menuSession().trackedMenu);
                 postKey(bar.toolbar, VK_DOWN);
                 postKey(bar.toolbar, VK_RETURN);
             }},
        });
        EXPECT_EQ(menuKeyboardHookProc(HC_ACTION, VK_DOWN, downPress), 1);
        EXPECT_EQ(menuBarKeys().barKeyboardMode, BarKeyboardMode::HandedOver);
        EXPECT_TRUE(pumpUntil([&] { return script.finished(); }, 20000));
        EXPECT_FALSE(script.timedOut());
        EXPECT_EQ(tracked, (std::vector<HMENU>{bar.menus[0], bar.menus[1]}));
        pumpUntilIdle(20);
        // Each menu opened from the keyboard starts on its first item: one
        // more Down chose the second.
        EXPECT_EQ(commandsSeen(), std::vector<UINT>{202});
        EXPECT_EQ(GetFocus(), bar.owner) << "the focus goes back to where it was before Alt";
        EXPECT_EQ(menuBarKeys().menuKeyboardState, MenuKeyboardState::Pointer);
        expectNoKeyDown();
    }
}

TEST_F(MenuBarTest, TheKeyboardHookAnswersEachKeyAsItsTableSays)
{
    // Two windows with bars; the second has the focus, so its bar is the one
    // the keys act on.
    Bar first(0, L"first owner");
    Bar bar(0, L"second owner");
    SetForegroundWindow(bar.owner);
    // BarMode: Alt pressed and released; AltHeld: Alt pressed; AltHeldAndE: then E.
    enum class Start { Off, AltHeld, AltHeldAndE, BarMode };
    const LRESULT taken = 1, passedOn = 0;
    const auto off = BarKeyboardMode::Off, active = BarKeyboardMode::Active, handedOver = BarKeyboardMode::HandedOver;
    const UINT scanLeft = 0x4B, scanRight = 0x4D, scanUp = 0x48, scanE = 0x12, scanShift = 0x2A;
    struct Row {
        const char *name;
        Start start;
        int hotBefore;  // the hot title in bar mode (Alt makes the first one hot)
        WPARAM key;
        LPARAM data;
        bool f10Disabled;
        LRESULT answer;
        BarKeyboardMode modeAfter;
        int hotAfter;     // the bar's hot item
        bool focusOnBar;  // else back on the bar's owner
        int opens;        // the title whose drop-down is posted; -1: none
    } rows[] = {
        {"Alt, first press", Start::Off, -1, VK_MENU, altFirstPress, false, taken, off, -1, false, -1},
        {"Alt released alone", Start::AltHeld, -1, VK_MENU, altRelease, false, taken, active, 0, true, -1},
        {"a key while Alt is held goes on to the window", Start::AltHeld, -1, 'E', keyData(scanE, KF_ALTDOWN), false,
         passedOn, off, -1, false, -1},
        {"Alt released after another key goes on", Start::AltHeldAndE, -1, VK_MENU, altRelease, false, passedOn, off,
         -1, false, -1},
        {"F10, first press", Start::Off, -1, VK_F10, f10FirstPress, false, taken, active, 0, true, -1},
        {"F10 while disabled", Start::Off, -1, VK_F10, f10FirstPress, true, passedOn, off, -1, false, -1},
        {"a held Alt's repeat", Start::Off, -1, VK_MENU, altRepeat, false, passedOn, off, -1, false, -1},
        {"an access key outside bar mode", Start::Off, -1, 'E', keyData(scanE), false, passedOn, off, -1, false, -1},
        {"Escape outside bar mode", Start::Off, -1, VK_ESCAPE, escapePress, false, passedOn, off, -1, false, -1},
        {"Alt again leaves the bar mode", Start::BarMode, 0, VK_MENU, altFirstPress, false, taken, off, -1, false, -1},
        {"Escape leaves it and goes on", Start::BarMode, 0, VK_ESCAPE, escapePress, false, passedOn, off, -1, false, -1},
        {"Down opens the hot title", Start::BarMode, 2, VK_DOWN, downPress, false, taken, handedOver, 2, true, 2},
        {"Down with no title hot opens the first", Start::BarMode, -1, VK_DOWN, downPress, false, taken, handedOver, 0,
         true, 0},
        {"Enter opens the hot title", Start::BarMode, 1, VK_RETURN, keyData(SCAN_CODE_ENTER), false, taken, handedOver,
         1, true, 1},
        {"the keypad's Down is no dedicated Down", Start::BarMode, 0, VK_DOWN, keyData(SCAN_CODE_DOWN), false, passedOn,
         active, 0, true, -1},
        {"Right moves to the next title", Start::BarMode, 0, VK_RIGHT, keyData(scanRight, KF_EXTENDED), false, taken,
         active, 1, true, -1},
        {"Right on the last title goes round", Start::BarMode, 2, VK_RIGHT, keyData(scanRight, KF_EXTENDED), false,
         taken, active, 0, true, -1},
        {"Left on the first title goes round", Start::BarMode, 0, VK_LEFT, keyData(scanLeft, KF_EXTENDED), false, taken,
         active, 2, true, -1},
        {"an access key opens its title", Start::BarMode, 0, 'E', keyData(scanE), false, taken, handedOver, 1, true, 1},
        {"a key of no title leaves and goes on", Start::BarMode, 0, 'Z', zPress, false, passedOn, off, -1, false, -1},
        {"Up leaves and is kept from the bar", Start::BarMode, 1, VK_UP, keyData(scanUp, KF_EXTENDED), false, taken,
         off, -1, false, -1},
        {"Shift alone does nothing", Start::BarMode, 0, VK_SHIFT, keyData(scanShift), false, passedOn, active, 0, true,
         -1},
        {"a released key does nothing", Start::BarMode, 0, VK_DOWN, keyData(SCAN_CODE_DOWN, KF_EXTENDED | KF_UP), false,
         passedOn, active, 0, true, -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SetFocus(bar.owner);
        if (row.start != Start::Off) {
            ASSERT_EQ(menuKeyboardHookProc(HC_ACTION, VK_MENU, altFirstPress), 1);
        }
        if (row.start == Start::AltHeldAndE) {
            ASSERT_EQ(menuKeyboardHookProc(HC_ACTION, 'E', keyData(scanE, KF_ALTDOWN)), 0);
        }
        if (row.start == Start::BarMode) {
            ASSERT_EQ(menuKeyboardHookProc(HC_ACTION, VK_MENU, altRelease), 1);
            SendMessageW(bar.toolbar, TB_SETHOTITEM, WPARAM(row.hotBefore), 0);
        }
        DisableMenuBarF10(row.f10Disabled ? 1 : 0);
        EXPECT_EQ(menuKeyboardHookProc(HC_ACTION, row.key, row.data), row.answer);
        DisableMenuBarF10(0);
        EXPECT_EQ(menuBarKeys().barKeyboardMode, row.modeAfter);
        if (row.modeAfter != off) {
            EXPECT_EQ(menuBarKeys().activeBarWindow, bar.toolbar) << "the focused window's, not the first listed";
        }
        EXPECT_EQ(SendMessageW(bar.toolbar, TB_GETHOTITEM, 0, 0), row.hotAfter);
        EXPECT_EQ(SendMessageW(first.toolbar, TB_GETHOTITEM, 0, 0), -1) << "the other window's bar";
        EXPECT_EQ(GetFocus(), row.focusOnBar ? bar.toolbar : bar.owner);
        const PendingDropDown pending = menuSession().pendingDropDown;
        EXPECT_EQ(pending.timer != 0, row.opens >= 0);
        if (row.opens >= 0) {
            EXPECT_EQ(pending.toolbar, bar.toolbar);
            EXPECT_EQ(pending.command, bar.command(row.opens));
        }
        // Nothing pumped: the posted drop-down goes with the session.
        endMenuSession();
        resetMenuKeyboardState();
        menuBarKeys().altHeldAlone = false;
        SendMessageW(bar.toolbar, TB_SETHOTITEM, WPARAM(-1), 0);
    }
    expectNoKeyDown();
}

TEST_F(MenuBarTest, APointerMoveOntoAnotherTitleSwitchesAndEscapeClosesTheBar)
{
    Bar bar(UISTYLE_OFFICE2003);
    SetForegroundWindow(bar.owner);
    SetFocus(bar.owner);
    std::vector<HMENU> tracked;
    BarScript script({
        {nullptr,
         [&] {
             tracked.push_back(menuSession().trackedMenu);
             const RECT r = bar.rectOf(2);
             moveMouseTo(bar.toolbar, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
         }},
        {[&] { return BarScript::popupShown() && menuSession().trackedMenu == bar.menus[2]; },
         [&] {
             tracked.push_back(menuSession().trackedMenu);
             postKey(bar.toolbar, VK_ESCAPE);
         }},
    });
    bar.dropDown(0);
    EXPECT_TRUE(pumpUntil([&] { return script.finished(); }, 20000));
    EXPECT_FALSE(script.timedOut());
    EXPECT_EQ(tracked, (std::vector<HMENU>{bar.menus[0], bar.menus[2]}));
    EXPECT_TRUE(commandsSeen().empty());
    // No title is held; the one under the resting pointer may show hot, as
    // any title the pointer rests on does.
    const LRESULT hot = SendMessageW(bar.toolbar, TB_GETHOTITEM, 0, 0);
    EXPECT_TRUE(hot == -1 || hot == 2) << hot;
    EXPECT_EQ(menuBarKeys().hotTitleIndex, -1);
    EXPECT_EQ(GetFocus(), bar.owner);
    for (HMENU menu : bar.menus)
        EXPECT_FALSE(findMenuRecordOfHandle(menu)->dropDown);
    expectNoKeyDown();
}

TEST_F(MenuBarTest, HoldingRightOpensEveryTitleFromOneHandlerWithoutGrowingTheStack)
{
    Bar bar(0);
    SetForegroundWindow(bar.owner);
    SetFocus(bar.owner);
    std::vector<uintptr_t> depths;
    std::vector<HMENU> tracked;
    std::vector<BarScript::Step> steps;
    for (int i = 0; i < 7; ++i) {
        const int expected = i % 3;
        steps.push_back(
            {[&, expected] { return BarScript::popupShown() && menuSession().trackedMenu == bar.menus[expected]; },
             [&, i] {
                 volatile char marker = 0;
                 depths.push_back(reinterpret_cast<uintptr_t>(&marker));
                 tracked.push_back(menuSession().trackedMenu);
                 postKey(bar.toolbar, i < 6 ? VK_RIGHT : VK_ESCAPE);
             }});
    }
    BarScript script(std::move(steps));
    menuKeyboardHookProc(HC_ACTION, VK_MENU, altFirstPress);
    menuKeyboardHookProc(HC_ACTION, VK_MENU, altRelease);
    menuKeyboardHookProc(HC_ACTION, VK_DOWN, downPress);
    EXPECT_TRUE(pumpUntil([&] { return script.finished(); }, 30000));
    EXPECT_FALSE(script.timedOut());
    ASSERT_EQ(tracked.size(), 7u);
    for (size_t i = 0; i < tracked.size(); ++i)
        EXPECT_EQ(tracked[i], bar.menus[i % 3]) << i;
    // Every menu is tracked by the same call of the same handler: each step
    // runs at the same depth of the stack.
    for (uintptr_t depth : depths)
        EXPECT_EQ(depth, depths.front());
    EXPECT_EQ(SendMessageW(bar.toolbar, TB_GETHOTITEM, 0, 0), -1);
    expectNoKeyDown();
}

TEST_F(MenuBarTest, AMenuButtonDropsItsMenuDownHeldAndClosesWithoutTouchingTheBarState)
{
    HWND owner = createTestWindow(300, 200, L"button owner", ownerProc);
    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_OFFICE2007);
    AddMenuItem(901, L"One", nullptr, nullptr, nullptr, 0);
    AddMenuItem(902, L"Two", nullptr, nullptr, nullptr, 0);
    CreateToolbar(-1, owner, 16, 16, 0);
    const int button = AddToolbarMenuButton(-1, reinterpret_cast<INT_PTR>(menu), L"Menu", nullptr, nullptr, nullptr, 0);
    ToolbarRecord *toolbar = currentToolbarRecord();
    ASSERT_NE(toolbar, nullptr);
    pumpUntilIdle(20);
    DropDownSource held = DropDownSource::None;
    HHOOK filterWhileOpen = nullptr;
    BarScript script({
        {nullptr,
         [&] {
             held = menuSession().dropDownSource;
             filterWhileOpen = menuSession().menuBarFilterHook;
             postKey(toolbar->window, VK_DOWN);
             postKey(toolbar->window, VK_RETURN);
         }},
    });
    NMTOOLBARW notification = {};
    notification.hdr.hwndFrom = toolbar->window;
    notification.hdr.code = TBN_DROPDOWN;
    notification.iItem = button;
    SendMessageW(toolbar->page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notification));
    EXPECT_TRUE(pumpUntil([&] { return script.finished(); }, 20000));
    EXPECT_EQ(held, DropDownSource::MenuButton);
    EXPECT_EQ(filterWhileOpen, nullptr) << "menu buttons get no title filter";
    EXPECT_EQ(menuSession().dropDownSource, DropDownSource::None);
    EXPECT_EQ(menuSession().trackedMenu, nullptr);
    expectNoKeyDown();
    DestroyWindow(owner);
}

// ---- Overflow copies ------------------------------------------------------------------------------

TEST(MenuOverflowPlan, TheTrimKeepsTheLongestRunThatFitsAndEndsWhenNothingFits)
{
    const std::vector<int> twenty(30, 20);
    menuSession().overflowItemHeight = 20;  // scroll item 20 and spacer 7 come on top
    struct Case {
        const char *name;
        RECT button, work;
        int count;
        int items;
        bool above;
    } cases[] = {
        {"fits below", {0, 0, 50, 20}, {0, 0, 800, 300}, 30, 12, false},
        {"fits above", {0, 280, 50, 300}, {0, 0, 800, 310}, 30, 12, true},
        {"nothing fits", {0, 0, 50, 20}, {0, 0, 800, 40}, 30, 0, false},
        {"one item, trimmed", {0, 0, 50, 20}, {0, 0, 800, 300}, 1, 0, false},
        {"empty menu", {0, 0, 50, 20}, {0, 0, 800, 300}, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OverflowPlacement plan = planOverflowCopy(twenty.data(), c.count, 3, c.button, c.work, 0);
        EXPECT_EQ(plan.itemCount, c.items);
        EXPECT_EQ(plan.above, c.above);
    }
}

namespace {

// The commands of a native menu, in order.
std::vector<int32_t> commandsOf(HMENU menu)
{
    std::vector<int32_t> ids;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
        ids.push_back(int32_t(GetMenuItemID(menu, i)));
    return ids;
}

int32_t markerAt(HMENU menu, int position)
{
    MenuItemRecord *item = menuItemAt(menu, position);
    return item ? item->scrollMarker : 99;
}

// A bar whose first title holds a menu taller than the screen: 70 items,
// a separator after every ninth, commands 1000 + index.
struct LongBar : Bar {
    std::vector<int32_t> full;
    LongBar() : Bar(UISTYLE_OFFICE2003)
    {
        FreeMenu(id);
        id = int(CreateMenuBar(Ostrel_Any, owner, UISTYLE_OFFICE2003));
        toolbar = reinterpret_cast<HWND>(GetMenuHandle(id));
        menus.clear();
        AddMenuBarTitle(L"&Long");
        menus.push_back(reinterpret_cast<HMENU>(currentMenuHandle));
        for (int i = 0; i < 70; ++i) {
            if (i % 10 == 9) {
                AddMenuSeparator();
                continue;
            }
            wchar_t text[48];
            if (i == 1)
                swprintf(text, 48, L"&Open$Ctrl+O");
            else if (i >= 3 && i <= 5)
                swprintf(text, 48, L"&Zeta %d", i);
            else
                swprintf(text, 48, L"Item %d", i);
            AddMenuItem(1000 + i, text, nullptr, nullptr, nullptr, 0);
        }
        DisableMenuItem(id, 1003, 1);
        full = commandsOf(menus[0]);
        SetWindowPos(toolbar, nullptr, 0, 0, 380, int(HIWORD(SendMessageW(toolbar, TB_GETBUTTONSIZE, 0, 0))),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    bool firstReal(int32_t command) const
    {
        return !commandsOf(menuSession().overflowMenu).empty() &&
               commandsOf(menuSession().overflowMenu).front() == command;
    }
};

// The copy's items other than the scroll items and the spacer are one
// contiguous run of the full menu.
void expectRunOfFull(const std::vector<int32_t> &full)
{
    std::vector<int32_t> run;
    for (int i = 0, n = GetMenuItemCount(menuSession().overflowMenu); i < n; ++i)
        if (markerAt(menuSession().overflowMenu, i) == 0)
            run.push_back(int32_t(GetMenuItemID(menuSession().overflowMenu, i)));
    ASSERT_FALSE(run.empty());
    auto at = std::search(full.begin(), full.end(), run.begin(), run.end());
    EXPECT_NE(at, full.end()) << "the copy shows no contiguous run of the menu";
}

// The copy is exactly as high as built, and after a step no separator is
// the first item shown below the spacer.
void expectCopyInShape(const char *where, const std::vector<int32_t> &full)
{
    SCOPED_TRACE(where);
    ASSERT_NE(menuSession().overflowMenu, nullptr);
    expectRunOfFull(full);
    EXPECT_EQ(measureMenuHeight(menuSession().overflowMenu), menuSession().overflowHeightLimit);
    if (markerAt(menuSession().overflowMenu, 1) == SCROLL_MARKER_SPACER) {
        MenuItemRecord *item = menuItemAt(menuSession().overflowMenu, 2);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->scrollMarker == 0 && item->text.empty()) << "a separator first below the spacer";
    }
}

}  // namespace

TEST_F(MenuBarTest, AnOverlongDropDownScrollsByPointerAndKeyboardToBothEndsAndBack)
{
    LongBar bar;
    SetForegroundWindow(bar.owner);
    SetFocus(bar.owner);
    const int32_t last = bar.full.back();
    int32_t copyId = 0;
    std::vector<int32_t> atStart, markersAtStart;
    bool copyTracked = false;
    auto idle = [] { return BarScript::popupShown() && !menuScrollTimerRunning(); };
    BarScript script({
        // Built: the leading items, the spacer, the bottom scroll item.
        {nullptr,
         [&] {
             copyTracked = menuSession().trackedMenu == menuSession().overflowMenu &&
                           menuSession().overflowSourceMenu == bar.menus[0];
             copyId = findMenuRecordOfHandle(menuSession().overflowMenu)->id;
             atStart = commandsOf(menuSession().overflowMenu);
             const int n = int(atStart.size());
             markersAtStart = {markerAt(menuSession().overflowMenu, n - 2),
                               markerAt(menuSession().overflowMenu, n - 1)};
             expectCopyInShape("built", bar.full);
             // The pointer rests on the bottom scroll item.
             SendMessageW(menuSession().overflowPopupWindow, MN_SELECTITEM, WPARAM(n - 1), 0);
         }},
        // Scrolled to the end: top scroll item, spacer, the last items.
        {[&] {
             return idle() && !commandsOf(menuSession().overflowMenu).empty() &&
                    commandsOf(menuSession().overflowMenu).back() == last;
         },
         [&] {
             EXPECT_EQ(markerAt(menuSession().overflowMenu, 0), SCROLL_MARKER_UP);
             EXPECT_EQ(markerAt(menuSession().overflowMenu, 1), SCROLL_MARKER_SPACER);
             expectCopyInShape("end by pointer", bar.full);
             // Over an item (the request ends), then onto the top scroll item.
             SendMessageW(menuSession().overflowPopupWindow, MN_SELECTITEM, 3, 0);
             SendMessageW(menuSession().overflowPopupWindow, MN_SELECTITEM, 0, 0);
         }},
        // Back at the start: the copy as built.
        {[&] { return idle() && bar.firstReal(bar.full.front()); },
         [&] {
             EXPECT_EQ(markerAt(menuSession().overflowMenu, GetMenuItemCount(menuSession().overflowMenu) - 1),
                       SCROLL_MARKER_DOWN);
             expectCopyInShape("start by pointer", bar.full);
             // Up from the top wraps onto the bottom scroll item: a jump to the end.
             postKey(bar.toolbar, VK_UP);
         }},
        {[&] { return idle() && commandsOf(menuSession().overflowMenu).back() == last; },
         [&] {
             EXPECT_EQ(markerAt(menuSession().overflowMenu, 0), SCROLL_MARKER_UP);
             EXPECT_EQ(markerAt(menuSession().overflowMenu, 1), SCROLL_MARKER_SPACER);
             expectCopyInShape("end by keyboard", bar.full);
             // Down from the bottom wraps onto the top scroll item: a jump to the start.
             postKey(bar.toolbar, VK_DOWN);
         }},
        {[&] { return idle() && bar.firstReal(bar.full.front()); },
         [&] {
             EXPECT_EQ(markerAt(menuSession().overflowMenu, GetMenuItemCount(menuSession().overflowMenu) - 1),
                       SCROLL_MARKER_DOWN);
             expectCopyInShape("start by keyboard", bar.full);
             // Access keys reach the full menu's items; the disabled one is passed over.
             EXPECT_EQ(menuKeyboardHookProc(HC_ACTION, 'Z', zPress), 0);
         }},
    });
    bar.dropDown(0);
    EXPECT_TRUE(pumpUntil([&] { return script.finished(); }, 30000));
    EXPECT_FALSE(script.timedOut()) << script.stepsRun() << " steps ran";
    EXPECT_TRUE(copyTracked);
    EXPECT_GT(atStart.size(), 4u);
    EXPECT_LT(atStart.size(), bar.full.size());
    EXPECT_EQ(markersAtStart, (std::vector<int32_t>{SCROLL_MARKER_SPACER, SCROLL_MARKER_DOWN}));
    EXPECT_EQ(std::vector<int32_t>(atStart.begin(), atStart.end() - 2),
              std::vector<int32_t>(bar.full.begin(), bar.full.begin() + long(atStart.size()) - 2));
    pumpUntilIdle(20);
    EXPECT_EQ(commandsSeen(), (std::vector<UINT>{1004, 1005}));

    // The copy is gone with its ID; the original's shortcut stays registered.
    EXPECT_EQ(menuSession().overflowMenu, nullptr);
    EXPECT_TRUE(menuSession().menuMnemonicList.empty());
    for (const MenuRecord &record : menuList)
        EXPECT_FALSE(record.scrollCopy);
    EXPECT_EQ(releaseControlId(copyId), 0) << "the copy's dynamic ID was released";
    EXPECT_EQ(shortcutCommand(bar.owner, 'O', FCONTROL), 1001);
    EXPECT_FALSE(findMenuRecordOfHandle(bar.menus[0])->dropDown);
    expectNoKeyDown();
}

// ---- The session's timers --------------------------------------------------------------------------

namespace {

std::vector<int> &dropDownsSeen()
{
    static std::vector<int> seen;
    return seen;
}

LRESULT CALLBACK dropDownRecorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR *>(lParam)->code == UINT(TBN_DROPDOWN))
        dropDownsSeen().push_back(reinterpret_cast<NMTOOLBARW *>(lParam)->iItem);
    return DefWindowProcW(window, message, wParam, lParam);
}

// The thread timers whose WM_TIMER is waiting (their messages are taken).
std::vector<UINT_PTR> firedThreadTimers()
{
    std::vector<UINT_PTR> fired;
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
        if (!message.hwnd)
            fired.push_back(message.wParam);
    return fired;
}

}  // namespace

TEST_F(MenuBarTest, EndingTheSessionStopsItsScrollStepsAndItsPendingDropDown)
{
    HWND parent = createTestWindow(200, 100, L"drop-downs", dropDownRecorder);
    HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent,
                                 reinterpret_cast<HMENU>(intptr_t(77)), nullptr, nullptr);
    dropDownsSeen().clear();

    // Posted before a menu starts, a drop-down carries into its session and
    // opens once the message loop runs.
    postMenuBarDropDown(child, 5);
    beginMenuSession();
    EXPECT_TRUE(pumpUntil([] { return !dropDownsSeen().empty(); }, 5000));
    EXPECT_EQ(dropDownsSeen(), std::vector<int>{5});

    // One posted while a menu is tracked, and the pointer's scroll steps,
    // end with the menu's session.
    dropDownsSeen().clear();
    beginMenuSession();
    startMenuScrollTimer(MenuScrollDirection::TowardsLater);
    postMenuBarDropDown(child, 6);
    const UINT_PTR scrollTimer = menuSession().scrollTimer, dropDownTimer = menuSession().pendingDropDown.timer;
    ASSERT_NE(scrollTimer, 0u);
    ASSERT_NE(dropDownTimer, 0u);
    endMenuSession();
    EXPECT_FALSE(menuScrollTimerRunning());
    Sleep(50);
    const std::vector<UINT_PTR> fired = firedThreadTimers();
    EXPECT_EQ(std::count(fired.begin(), fired.end(), scrollTimer), 0) << "the scroll timer is killed";
    EXPECT_EQ(std::count(fired.begin(), fired.end(), dropDownTimer), 0) << "the drop-down's timer is killed";
    pumpUntilIdle(50);
    EXPECT_TRUE(dropDownsSeen().empty());
    DestroyWindow(parent);
}

// ---- Held titles ------------------------------------------------------------------------------------

namespace {

COLORREF brushColour(HBRUSH brush)
{
    LOGBRUSH info = {};
    GetObjectW(brush, sizeof info, &info);
    return info.lbColor;
}

// A held, hot or resting title drawn as the toolbar's custom draw asks for
// it, into a white bitmap the size of the toolbar; its pixels.
struct TitleCanvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    explicit TitleCanvas(HWND toolbar)
    {
        RECT client;
        GetClientRect(toolbar, &client);
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, client.right, client.bottom, WHITENESS);
    }
    ~TitleCanvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    LRESULT draw(const Bar &bar, int index, UINT state)
    {
        NMTBCUSTOMDRAW draw = {};
        draw.nmcd.hdr.hwndFrom = bar.toolbar;
        draw.nmcd.hdr.code = NM_CUSTOMDRAW;
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        draw.nmcd.hdc = dc;
        draw.nmcd.rc = bar.rectOf(index);
        draw.nmcd.dwItemSpec = DWORD_PTR(bar.command(index));
        draw.nmcd.uItemState = state;
        draw.rcText.right = draw.nmcd.rc.right - draw.nmcd.rc.left - 8;
        LRESULT result = -1;
        MenuLockHolder lock;
        EXPECT_TRUE(drawMenuBarTitle(&draw, 0, &result));
        return result;
    }
};

}  // namespace

TEST_F(MenuBarTest, AHeldTitleIsOpenWhereItsMenuTouchesItAndKeepsOneShadowPair)
{
    struct Case {
        int style;
        int rightInset, bottomInset;  // the look's trimmed edges
        COLORREF border, joint;
    } cases[] = {
        {UISTYLE_OFFICE2003, 0, 0, COLORREF(getOfficePaletteColour(UISTYLE_OFFICE2003, 12, PALETTE_READ_COLORREF)),
         COLORREF(getOfficePaletteColour(UISTYLE_OFFICE2003, 11, PALETTE_READ_COLORREF))},
        {UISTYLE_WHIDBEY, 4, 1,
         brushColour(reinterpret_cast<HBRUSH>(intptr_t(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, 12)))),
         brushColour(reinterpret_cast<HBRUSH>(intptr_t(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, 9))))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        Bar bar(c.style);
        EXPECT_EQ(menuTitleShadowList.count(), 0u) << "a closed drop-down leaves no held shadows";
        MenuRecord *title = findMenuRecordOfHandle(bar.menus[0]);
        ASSERT_NE(title, nullptr);
        title->dropDown = true;
        const RECT r = bar.rectOf(0);
        POINT anchor = {r.left, r.bottom};
        ClientToScreen(bar.toolbar, &anchor);
        const int L = r.left, T = r.top, R = r.right - c.rightInset, B = r.bottom - c.bottomInset;
        menuSession().dropDownOpensUpward = false;
        menuSession().dropDownAnchorX = anchor.x;
        menuSession().dropDownTitleWidth = R - L;
        menuSession().rootPopupWidth = 200;

        // The menu starts at the title's left edge: open from L + 1 to R - 1.
        menuSession().rootPopupX = anchor.x;
        {
            TitleCanvas canvas(bar.toolbar);
            EXPECT_EQ(canvas.draw(bar, 0, CDIS_HOT), CDRF_SKIPDEFAULT);
            EXPECT_EQ(GetPixel(canvas.dc, L, B - 1), c.border);
            EXPECT_EQ(GetPixel(canvas.dc, L + 1, B - 1), c.joint);
            EXPECT_EQ(GetPixel(canvas.dc, R - 2, B - 1), c.joint);
            EXPECT_EQ(GetPixel(canvas.dc, R - 1, B - 1), c.border);
            EXPECT_EQ(GetPixel(canvas.dc, (L + R) / 2, T), c.border) << "the top stays closed";
        }
        ASSERT_EQ(menuTitleShadowList.count(), 1u);
        EXPECT_EQ(menuTitleShadowList.first()->edgeShadow, nullptr) << "no edge shadow where the menu covers it";
        const HWND side = menuTitleShadowList.first()->sideShadow;
        EXPECT_NE(side, nullptr);

        // Repainted while held: the same pair is kept, not made again.
        {
            TitleCanvas canvas(bar.toolbar);
            canvas.draw(bar, 0, CDIS_HOT);
            canvas.draw(bar, 0, CDIS_HOT);
        }
        ASSERT_EQ(menuTitleShadowList.count(), 1u);
        EXPECT_EQ(menuTitleShadowList.first()->sideShadow, side);

        // The menu starts 10 pixels right of the title: closed up to there,
        // an edge shadow under the uncovered part.
        destroyTitleShadows();
        menuSession().rootPopupX = anchor.x + 10;
        {
            TitleCanvas canvas(bar.toolbar);
            canvas.draw(bar, 0, CDIS_HOT);
            EXPECT_EQ(GetPixel(canvas.dc, L + 5, B - 1), c.border);
            EXPECT_EQ(GetPixel(canvas.dc, L + 12, B - 1), c.joint);
        }
        ASSERT_EQ(menuTitleShadowList.count(), 1u);
        EXPECT_NE(menuTitleShadowList.first()->edgeShadow, nullptr);

        // Drawn at rest, the title lets its shadows go.
        title->dropDown = false;
        const HWND edge = menuTitleShadowList.first()->edgeShadow;
        {
            TitleCanvas canvas(bar.toolbar);
            canvas.draw(bar, 0, 0);
            EXPECT_EQ(GetPixel(canvas.dc, L, B - 1), RGB(255, 255, 255)) << "no frame at rest";
        }
        EXPECT_EQ(menuTitleShadowList.count(), 0u);
        EXPECT_FALSE(IsWindow(edge));
    }
}

// ---- Repaint behind drop-downs --------------------------------------------------------------------------

namespace {

RECT &paintedArea()
{
    static RECT area;
    return area;
}

LRESULT CALLBACK paintRecorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        RECT update;
        if (GetUpdateRect(window, &update, FALSE)) {
            MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&update), 2);
            UnionRect(&paintedArea(), &paintedArea(), &update);
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

TEST_F(MenuBarTest, AMovedDropDownRepaintsOnlyWhatItUncovered)
{
    HWND below = createTestWindow(400, 400, L"below", paintRecorder);
    SetWindowPos(below, HWND_TOP, 200, 200, 0, 0, SWP_NOSIZE);
    RECT client;
    GetClientRect(below, &client);
    POINT origin = {0, 0};
    ClientToScreen(below, &origin);
    HWND popup = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE, origin.x + 40,
                                 origin.y + 40, 100, 120, nullptr, nullptr, nullptr, nullptr);
    pumpUntilIdle(20);
    CreateStyledPopupMenu(Ostrel_Any, 0);
    MenuRecord *record = findMenuRecordOfHandle(reinterpret_cast<HMENU>(currentMenuHandle));
    ASSERT_NE(record, nullptr);
    record->dropDown = true;
    menuSession().trackedMenuRecord = record;

    auto keep = [&] {
        RECT r;
        GetWindowRect(popup, &r);
        menuSession().keepPreviousPopupRect(r);
        ValidateRect(below, nullptr);
        paintedArea() = RECT{};
    };

    // 20 pixels to the right: only the strip at the old left edge.
    keep();
    SetWindowPos(popup, nullptr, origin.x + 60, origin.y + 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    ValidateRect(below, nullptr);
    paintedArea() = RECT{};
    EXPECT_EQ(repaintUncoveredMenuArea(popup), 0);
    const RECT strip = {origin.x + 40, origin.y + 40, origin.x + 60, origin.y + 160};
    EXPECT_TRUE(EqualRect(&paintedArea(), &strip))
        << paintedArea().left << "," << paintedArea().top << "," << paintedArea().right << "," << paintedArea().bottom;
    EXPECT_EQ(menuSession().previousPopupWidth, 0) << "the rectangle is used up";

    // Not moved: nothing repainted, the rectangle kept.
    keep();
    EXPECT_EQ(repaintUncoveredMenuArea(popup), 0);
    EXPECT_TRUE(IsRectEmpty(&paintedArea()));
    EXPECT_NE(menuSession().previousPopupWidth, 0);

    // No rectangle kept: nothing.
    menuSession().forgetPreviousPopupRect();
    SetWindowPos(popup, nullptr, origin.x + 80, origin.y + 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    ValidateRect(below, nullptr);
    EXPECT_EQ(repaintUncoveredMenuArea(popup), 0);
    EXPECT_TRUE(IsRectEmpty(&paintedArea()));

    // Closed: the whole rectangle is repainted and forgotten.
    keep();
    ShowWindow(popup, SW_HIDE);
    ValidateRect(below, nullptr);
    paintedArea() = RECT{};
    flushMenuRedrawRect();
    RECT whole = {origin.x + 80, origin.y + 40, origin.x + 180, origin.y + 160};
    EXPECT_TRUE(EqualRect(&paintedArea(), &whole));
    EXPECT_EQ(menuSession().previousPopupWidth, 0);

    record->dropDown = false;
    endMenuSession();
    DestroyWindow(popup);
    DestroyWindow(below);
}

// ---- Hooks called as the system calls them ------------------------------------------------------------

TEST_F(MenuBarTest, AltClosingAMenuHasItsReleaseSwallowedAndAClickOnTheChevronIsSeen)
{
    Bar bar(0);
    SetForegroundWindow(bar.owner);
    SetFocus(bar.owner);
    menuBarKeys().activeBarWindow = bar.toolbar;
    menuBarKeys().focusBeforeMenu = bar.owner;
    menuBarKeys().menuKeyboardState = MenuKeyboardState::Keyboard;
    menuBarKeys().hotTitleIndex = 0;
    // Alt pressed in an open drop-down closes the bar mode ...
    MSG alt = {bar.toolbar, WM_SYSKEYDOWN, VK_MENU, altFirstPress, 0, {0, 0}};
    menuBarFilterHookProc(MSGF_MENU, 0, reinterpret_cast<LPARAM>(&alt));
    EXPECT_EQ(menuBarKeys().hotTitleIndex, TITLE_CLOSED_WITH_ALT);
    EXPECT_EQ(menuBarKeys().menuKeyboardState, MenuKeyboardState::Pointer);
    // ... and its release does not reach the window (no system menu).
    EXPECT_EQ(menuKeyboardHookProc(HC_ACTION, VK_MENU, altRelease), 1);
    EXPECT_EQ(menuBarKeys().hotTitleIndex, -1);
    EXPECT_EQ(GetFocus(), bar.owner);
    // A release without that is passed on.
    EXPECT_EQ(menuKeyboardHookProc(HC_ACTION, VK_MENU, altRelease), 0);

    menuRun().chevronRect = RECT{100, 50, 120, 70};
    struct Case {
        POINT at;
        bool pressed;
    } cases[] = {{{100, 50}, true}, {{120, 70}, true}, {{110, 60}, true}, {{121, 60}, false}, {{110, 49}, false}};
    for (const Case &c : cases) {
        menuRun().chevronPressed = !c.pressed;  // the hook must write the flag either way
        MSG click = {bar.toolbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.at.x, c.at.y), 0, {0, 0}};
        EXPECT_EQ(chevronMenuFilterHookProc(MSGF_MENU, 0, reinterpret_cast<LPARAM>(&click)), 0);
        EXPECT_EQ(menuRun().chevronPressed, c.pressed) << c.at.x << "," << c.at.y;
    }
    expectNoKeyDown();
}

// ---- Threads ----------------------------------------------------------------------------

// A bar lives on its own user-interface thread, repainting its titles (which
// takes menuLock there) while another thread changes the menu font and the
// bar's style. Both calls must return: neither may send to the bar's thread
// while it holds the lock that thread waits for. A failure would lock both
// threads for good, so the test waits with a time-out and ends the process
// with the failure rather than hang the suite.
TEST(MenuBarThreads, TheMenuFontAndStyleChangeFromAnotherThreadWhileTheBarPaints)
{
    struct Shared {
        std::atomic<HWND> toolbar{nullptr};
        std::atomic<INT_PTR> bar{0};
        std::atomic<bool> stop{false};
    } shared;
    std::thread ui([&] {
        HWND owner = createTestWindow(400, 120, L"bar thread", ownerProc);
        const INT_PTR id = CreateMenuBar(Ostrel_Any, owner, 0);
        for (const wchar_t *title : {L"&File", L"&Edit", L"&View"}) {
            AddMenuBarTitle(title);
            AddMenuItem(-1, L"Item", nullptr, nullptr, nullptr, 0);
        }
        shared.bar = id;
        shared.toolbar = reinterpret_cast<HWND>(GetMenuHandle(int(id)));
        while (!shared.stop) {
            RedrawWindow(shared.toolbar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        FreeMenu(int(id));
        DestroyWindow(owner);
    });
    // The font the other tests know, put back at the end.
    LOGFONTW kept = {};
    GetObjectW(ensureMenuItemFont(), sizeof kept, &kept);
    std::atomic<bool> changed{false};
    std::thread other([&] {
        while (!shared.toolbar)
            Sleep(10);
        HFONT fonts[2] = {CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma"),
                          CreateFontW(-17, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma")};
        for (int round = 0; round < 40; ++round) {
            SetMenuFont(fonts[round % 2]);
            SetMenuUIStyle(shared.bar, round % 2 ? UISTYLE_OFFICE2003 : 0);
        }
        DeleteObject(fonts[0]);
        DeleteObject(fonts[1]);
        changed = true;
    });
    for (const DWORD start = GetTickCount(); !changed && GetTickCount() - start < 30000;)
        Sleep(20);
    if (!changed) {
        ADD_FAILURE() << "SetMenuFont or SetMenuUIStyle on a second thread did not return in 30 s: the threads are "
                         "locked against each other";
        fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    other.join();
    shared.stop = true;
    ui.join();
    HFONT restored = CreateFontIndirectW(&kept);
    EXPECT_EQ(SetMenuFont(restored), 1);
    DeleteObject(restored);
}
