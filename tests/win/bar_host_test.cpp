// The bar-host window procedure: a window is subclassed once, every message
// reaches the previous procedure exactly once and the results follow the
// dispatch table; WM_NCDESTROY takes the window off the list; activation,
// settings, visual-style and composition changes renew what they own, closing
// every theme handle before it is opened again; owner-draw item data that is
// no live record is left alone. OSTREL_ALSO_CLASSIC: runs with visual styles
// on and off.
#include "menu_fixtures.h"
#include "core/colour.h"
#include "core/system_access.h"

#include <algorithm>
#include <map>

using namespace testsupport;
using namespace menufixtures;

namespace {

// Sends messages straight to small hidden windows and checks what the procedure installed by
// subclassBarHostWindow does with them. The window's own procedure gives an easily recognised
// result, so a test can tell an answer passed on from one the bar host gives itself. The tests
// work on the toolkit's global state: the subclass list, the menu list, cached settings and theme
// handles. What a test changes there has to be undone, by the fixture, by SavedThemeState or in
// the test body. The theme tests put fake theme functions behind the toolkit's function pointers
// before they send WM_THEMECHANGED, or take the UxTheme module away.
const auto *started = ::testing::AddGlobalTestEnvironment(new StartedToolkit);

// Any value other than 0 would do, because 0 is what the bar host returns for the messages it
// answers itself. A 77 means the previous procedure's result came through.
constexpr LRESULT previousResult = 77;

// The window's own procedure: answers 77 to everything after creation.
LRESULT CALLBACK seventySevenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Creation, sizing and destruction need the system's default work for the window to exist and
    // go away properly. Everything else stops here, WM_CLOSE included, so the tests end their
    // windows with DestroyWindow.
    switch (message) {
    case WM_NCCREATE:
    case WM_CREATE:
    case WM_NCCALCSIZE:
    case WM_DESTROY:
    case WM_NCDESTROY:
    case WM_GETMINMAXINFO:
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return previousResult;
}

HWND makeHostWindow()
{
    // Registering the same class name a second time in a process fails, so the class is made on
    // the first call and kept for all later windows.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = seventySevenProc;
        wc.lpszClassName = L"BarHostTestWindow";
        RegisterClassW(&wc);
        registered = true;
    }
    return CreateWindowW(L"BarHostTestWindow", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                         nullptr);
}

// Counts instead of searching, so that a window entered twice shows as 2 and one that has left the
// list as 0.
size_t entriesOf(HWND window)
{
    size_t n = 0;
    for (const SubclassEntry &entry : subclassedWindowList)
        n += entry.window == window;
    return n;
}

// Returns the record held in the list, not the local one, so a test sees what the window procedure
// writes to it. Each record gets the same id; the owner window is what tells two of them apart.
MenuRecord &addBarRecord(HWND owner)
{
    MenuRecord record;
    record.id = 9000;
    record.ownerWindow = owner;
    record.kind = MenuRecordKind::BareBar;
    return menuList.append(record);
}

class BarHost : public ::testing::Test {
protected:
    // A failed ASSERT returns from the test body early, but TearDown still runs, so the menu
    // cleanup is here and not at the end of each test.
    void TearDown() override { FreeMenu(-1); }
};

}  // namespace

TEST_F(BarHost, EveryMessageReachesThePreviousProcedureOnceWithTheTablesResults)
{
    HWND window = makeHostWindow();
    MessageRecorder recorder;
    recorder.watch(window);  // the recorder sits between the bar host and the window's procedure
    ASSERT_TRUE(subclassBarHostWindow(window, true));
    ASSERT_TRUE(subclassBarHostWindow(window, false)) << "a second installer finds it subclassed";
    EXPECT_EQ(entriesOf(window), 1u);
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & WS_CLIPCHILDREN);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)), barHostWindowProc);

    CreateStyledPopupMenu(Ostrel_Any, UISTYLE_WHIDBEY);
    AddMenuItem(100, L"Item", nullptr, nullptr, nullptr, 0);
    MenuItemRecord *item = recordOf(reinterpret_cast<HMENU>(currentMenuHandle), 100);
    // Width and height start at 0 and the window's own procedure leaves the structure alone, so a
    // width above 0 at the end can only come from the bar host.
    MEASUREITEMSTRUCT measure = {ODT_MENU, 0, 100, 0, 0, reinterpret_cast<ULONG_PTR>(item)};
    DRAWITEMSTRUCT draw = {};
    draw.CtlType = ODT_MENU;
    draw.itemData = reinterpret_cast<ULONG_PTR>(item);
    // The sender is the host window itself, which is no toolbar, rebar or tooltip, so all five
    // codes are expected to give the previous result.
    NMHDR notifies[] = {{window, 1, UINT(NM_CUSTOMDRAW)},
                        {window, 1, UINT(TBN_DROPDOWN)},
                        {window, 1, UINT(TBN_HOTITEMCHANGE)},
                        {window, 1, UINT(RBN_CHEVRONPUSHED)},
                        {window, 1, UINT(TTN_GETDISPINFOW)}};

    // The result depends on wParam as well as on the message: WM_SETTINGCHANGE gives 0 for
    // SPI_SETNONCLIENTMETRICS but 77 for SPI_SETDROPSHADOW. Rows with 0 still expect the message
    // to reach the previous procedure; only its 77 is dropped.
    const struct {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT result;
    } cases[] = {
        {WM_ACTIVATE, WA_ACTIVE, 0, 0},
        {WM_ACTIVATE, WA_INACTIVE, 0, 0},
        {WM_SIZE, SIZE_RESTORED, MAKELPARAM(200, 100), 0},
        {WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0, 0},
        {WM_SETTINGCHANGE, SPI_SETDROPSHADOW, 0, previousResult},
        {WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0, previousResult},
        {WM_COMMAND, MAKEWPARAM(5, CBN_DROPDOWN), 0, previousResult},
        {WM_COMMAND, MAKEWPARAM(5, BN_CLICKED), 0, previousResult},
        {WM_THEMECHANGED, 0, 0, previousResult},
        {0x031E /* WM_DWMCOMPOSITIONCHANGED */, 0, 0, previousResult},
        {WM_SIZING, WMSZ_RIGHT, 0, previousResult},
        {WM_EXITSIZEMOVE, 0, 0, previousResult},
        {WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure), previousResult},
        {WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw), previousResult},
        {WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&notifies[0]), previousResult},
        {WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&notifies[1]), previousResult},
        {WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&notifies[2]), previousResult},
        {WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&notifies[3]), previousResult},
        {WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&notifies[4]), previousResult},
        {WM_NOTIFY, 1, 0, previousResult},
        {WM_USER + 5, 1, 2, previousResult},
    };
    std::vector<UINT> kinds;
    std::vector<ExpectedMessage> expected;
    for (const auto &c : cases) {
        kinds.push_back(c.message);
        expected.push_back({c.message, MSG_WPARAM | MSG_LPARAM, c.wParam, c.lParam});
    }
    // Messages that Windows sends as a side effect would upset the comparison, so only the kinds
    // in the table are recorded. Clearing then drops what arrived while the window was subclassed
    // and the menu was made.
    recorder.onlyMessages(kinds);
    recorder.clear();
    for (const auto &c : cases)
        EXPECT_EQ(SendMessageW(window, c.message, c.wParam, c.lParam), c.result)
            << "message 0x" << std::hex << c.message << " wParam " << c.wParam;
    std::string why;
    EXPECT_TRUE(recorder.matches(window, expected, &why)) << why;
    EXPECT_GT(measure.itemWidth, 0u) << "the menu item was measured after the previous procedure";
    DestroyWindow(window);
}

TEST_F(BarHost, ADestroyedWindowLeavesTheListAndItsHandleCanBeSubclassedAgain)
{
    HWND window = makeHostWindow();
    ASSERT_TRUE(subclassBarHostWindow(window, false));
    ASSERT_EQ(entriesOf(window), 1u);
    // Compared as a difference, because other windows may be on the list as well.
    size_t entries = subclassedWindowList.count();
    DestroyWindow(window);
    EXPECT_EQ(entriesOf(window), 0u) << "no stale entry for FreeToolkit to put a dead procedure on";
    EXPECT_EQ(subclassedWindowList.count(), entries - 1);

    // Windows may give the new window the old handle value. A leftover entry would then pass for a
    // window already subclassed, and the procedure would not be installed. The checks hold whether
    // or not the value is reused.
    HWND next = makeHostWindow();
    ASSERT_TRUE(subclassBarHostWindow(next, false));
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(next, GWLP_WNDPROC)), barHostWindowProc);
    EXPECT_EQ(SendMessageW(next, WM_USER, 0, 0), previousResult);
    DestroyWindow(next);
}

TEST_F(BarHost, ActivationMarksTheMenuBarsOfThatWindowOnly)
{
    HWND window = makeHostWindow();
    HWND other = makeHostWindow();
    ASSERT_TRUE(subclassBarHostWindow(window, false));
    MenuRecord &mine = addBarRecord(window);
    // The second window is not subclassed; it only owns this record. A handler that marked every
    // bar in the list, whoever owns it, would show up here.
    MenuRecord &theirs = addBarRecord(other);
    SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_TRUE(mine.inactive);
    EXPECT_FALSE(theirs.inactive);
    SendMessageW(window, WM_ACTIVATE, WA_CLICKACTIVE, 0);
    EXPECT_FALSE(mine.inactive);
    DestroyWindow(window);
    DestroyWindow(other);
}

TEST_F(BarHost, SettingChangesInvalidateCachedSizesAndRenewTheFontForMenuBars)
{
    HWND window = makeHostWindow();
    ASSERT_TRUE(subclassBarHostWindow(window, false));
    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, 0);
    MenuRecord *popup = findMenuRecord(reinterpret_cast<intptr_t>(menu));
    // The font has to exist before the first message, or there would be nothing to see kept and
    // later replaced.
    HFONT font = ensureMenuItemFont();

    // Only popup menus: sizes reset, font kept.
    popup->cachedWidth = popup->cachedHeight = 40;
    EXPECT_EQ(SendMessageW(window, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0), 0);
    EXPECT_EQ(popup->cachedWidth, 0);
    EXPECT_EQ(popup->cachedHeight, 0);
    EXPECT_EQ(GetMenuFont(), font);

    // With a menu bar the font is made again from the system's menu font.
    addBarRecord(window);
    popup->cachedWidth = popup->cachedHeight = 40;
    // Taken after the old font was made, so deleting one and creating one gives 0, while a font
    // left undeleted would give 1.
    GdiCounts before = GdiLedger::snapshot();
    SendMessageW(window, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
    EXPECT_EQ(popup->cachedWidth, 0);
    EXPECT_NE(GetMenuFont(), nullptr);
    EXPECT_EQ(GetObjectType(font), 0u) << "the old font was deleted";
    EXPECT_EQ((GdiLedger::snapshot() - before)[GdiKind::Font], 0) << "one font replaced by one";

    // The drop-shadow setting is read again.
    BOOL shadow = FALSE;
    // SPI_SETDROPSHADOW takes the value itself in the pointer argument. With 0 as the last
    // argument Windows broadcasts nothing, so the test sends the message itself. The toolkit's
    // copy is set to the old value first: if the shadow was on, the system now says off, the copy
    // says on, and only reading again makes them agree.
    SystemParametersInfoW(SPI_GETDROPSHADOW, 0, &shadow, 0);
    SystemParametersInfoW(SPI_SETDROPSHADOW, 0, reinterpret_cast<void *>(INT_PTR(!shadow)), 0);
    systemDropShadow = shadow;
    SendMessageW(window, WM_SETTINGCHANGE, SPI_SETDROPSHADOW, 0);
    EXPECT_EQ(systemDropShadow, !shadow);
    // The setting belongs to the whole session, not to this process, so it is put back, and the
    // toolkit's copy with it.
    SystemParametersInfoW(SPI_SETDROPSHADOW, 0, reinterpret_cast<void *>(INT_PTR(shadow)), 0);
    systemDropShadow = shadow;

    // A theme change resets the cached sizes too; the composition state is read again.
    popup->cachedWidth = popup->cachedHeight = 40;
    SendMessageW(window, WM_THEMECHANGED, 0, 0);
    EXPECT_EQ(popup->cachedWidth, 0);
    // Stays FALSE when the DWM function is not available, and FALSE is then the expected state.
    // The toolkit's flag is first set to the opposite, so it can only match after being read
    // again.
    BOOL composition = FALSE;
    if (dwmIsCompositionEnabledProc)
        dwmIsCompositionEnabledProc(&composition);
    compositionEnabled = !composition;
    SendMessageW(window, 0x031E /* WM_DWMCOMPOSITIONCHANGED */, 0, 0);
    EXPECT_EQ(compositionEnabled, composition);
    DestroyWindow(window);
}

// ---- Visual-style changes -------------------------------------------------------------

namespace {

// Stand-ins for OpenThemeData and CloseThemeData that hand out numbered
// handles and record what is closed; "scrollbar" can be made to fail.
struct ThemeLog {
    std::map<HTHEME, int> closes;
    std::vector<HTHEME> opened;
    bool scrollbarFails = false;
    // Handles are plain increasing numbers, so none repeats within a round and each close can be
    // matched to its open.
    intptr_t next = 0x5000;
} themeLog;

HTHEME WINAPI fakeOpenTheme(HWND, LPCWSTR classList)
{
    if (themeLog.scrollbarFails && wcscmp(classList, L"scrollbar") == 0)
        return nullptr;
    HTHEME theme = reinterpret_cast<HTHEME>(themeLog.next++);
    themeLog.opened.push_back(theme);
    return theme;
}

HRESULT WINAPI fakeCloseTheme(HTHEME theme)
{
    ++themeLog.closes[theme];
    return S_OK;
}

// The theme handles are made up, so the real function cannot be asked; a fixed colour stands in.
COLORREF WINAPI fakeThemeSysColor(HTHEME, int)
{
    return RGB(1, 2, 3);
}

// The toolkit's theme state, put back after a test that played with it.
struct SavedThemeState {
    HMODULE module = uxThemeModule;
    OpenThemeDataFn open = openThemeDataProc;
    CloseThemeDataFn close = closeThemeDataProc;
    GetThemeSysColorFn sysColour = getThemeSysColorProc;
    HTHEME handles[7] = {scrollbarTheme, explorerBarTheme, rebarTheme, tabTheme, toolbarTheme, menuTheme, buttonTheme};
    int active = visualStylesActive;
    COLORREF colour = themeColour;
    ~SavedThemeState()
    {
        uxThemeModule = module;
        openThemeDataProc = open;
        closeThemeDataProc = close;
        getThemeSysColorProc = sysColour;
        HTHEME *globals[7] = {&scrollbarTheme, &explorerBarTheme, &rebarTheme, &tabTheme,
                              &toolbarTheme,   &menuTheme,        &buttonTheme};
        for (int i = 0; i < 7; ++i)
            *globals[i] = handles[i];
        visualStylesActive = active;
        themeColour = colour;
        // The fake colour may have been used in between, so the scheme is worked out again from
        // the saved one.
        if (handles[0])
            detectSystemColourScheme(colour);
    }
};

// The scrollbar theme must stay at index 0, because the loop over the reopened handles skips that
// entry when its opening fails.
HTHEME *themeGlobals[7] = {&scrollbarTheme, &explorerBarTheme, &rebarTheme, &tabTheme,
                           &toolbarTheme,   &menuTheme,        &buttonTheme};

}  // namespace

TEST_F(BarHost, AThemeChangeClosesEveryOpenHandleBeforeOpeningItAgain)
{
    if (!uxThemeModule)
        GTEST_SKIP() << "UxTheme is not loaded";
    SavedThemeState saved;
    HWND window = makeHostWindow();
    ASSERT_TRUE(subclassBarHostWindow(window, false));
    openThemeDataProc = fakeOpenTheme;
    closeThemeDataProc = fakeCloseTheme;
    getThemeSysColorProc = fakeThemeSysColor;

    for (bool scrollbarFails : {false, true}) {
        SCOPED_TRACE(scrollbarFails ? "the scrollbar theme fails to open" : "all open");
        // Every handle open before the change.
        themeLog = ThemeLog{};
        // Seven handles, 0x5000 to 0x5006, stand for the state before the change. The list of
        // openings is then emptied, so that it holds only what the message opens: 0x5007 to
        // 0x500D, or to 0x500C when the scrollbar fails.
        for (HTHEME *global : themeGlobals)
            *global = fakeOpenTheme(nullptr, L"any");
        std::vector<HTHEME> before(themeLog.opened);
        themeLog.opened.clear();
        themeLog.scrollbarFails = scrollbarFails;

        SendMessageW(window, WM_THEMECHANGED, 0, 0);

        // A count of 0 would be a leaked handle and 2 a double close.
        for (HTHEME old : before)
            EXPECT_EQ(themeLog.closes[old], 1) << "every old handle closed once";
        EXPECT_EQ(themeLog.opened.size(), scrollbarFails ? 6u : 7u);
        // An old handle left in a global would not be among the new openings and would count 0.
        for (int i = scrollbarFails ? 1 : 0; i < 7; ++i)
            EXPECT_EQ(std::count(themeLog.opened.begin(), themeLog.opened.end(), *themeGlobals[i]), 1) << i;
        if (scrollbarFails) {
            EXPECT_EQ(scrollbarTheme, nullptr);
        }
    }
    DestroyWindow(window);
}

TEST_F(BarHost, AThemeChangeWithoutUxThemeClearsTheThemeState)
{
    SavedThemeState saved;
    HWND window = makeHostWindow();
    ASSERT_TRUE(subclassBarHostWindow(window, false));
    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, 0);
    MenuRecord *record = findMenuRecord(reinterpret_cast<intptr_t>(menu));
    record->cachedWidth = record->cachedHeight = 40;
    // A null module stands for a system without UxTheme. The flag and the invented handle are set
    // so that the zeros checked below must come from the handler.
    uxThemeModule = nullptr;
    visualStylesActive = 1;
    scrollbarTheme = reinterpret_cast<HTHEME>(intptr_t(0x1234));
    SendMessageW(window, WM_THEMECHANGED, 0, 0);
    EXPECT_EQ(visualStylesActive, 0);
    EXPECT_EQ(scrollbarTheme, nullptr);
    EXPECT_EQ(record->cachedWidth, 0);
    DestroyWindow(window);
}

TEST_F(BarHost, OwnerDrawDataThatIsNoLiveRecordIsLeftAlone)
{
    HWND window = makeHostWindow();
    ASSERT_TRUE(subclassBarHostWindow(window, false));
    // It has the right type but was never added to a menu. Were it measured, the image height of
    // 400 and the long text would change the 3 x 4 set below.
    MenuItemRecord fake;
    fake.imageHeight = 400;
    fake.text = L"a very long text that would be measured wide";
    MEASUREITEMSTRUCT measure = {ODT_MENU, 0, 1, 3, 4, reinterpret_cast<ULONG_PTR>(&fake)};
    SendMessageW(window, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
    EXPECT_EQ(measure.itemWidth, 3u);
    EXPECT_EQ(measure.itemHeight, 4u);
    // A freed record is no record either.
    CreateStyledPopupMenu(Ostrel_Any, 0);
    AddMenuItem(10, L"gone", nullptr, nullptr, nullptr, 0);
    MenuItemRecord *item = recordOf(reinterpret_cast<HMENU>(currentMenuHandle), 10);
    FreeMenu(-1);
    // The pointer now refers to a freed record, so the handler has to look it up among the live
    // records and not read through it.
    measure.itemData = reinterpret_cast<ULONG_PTR>(item);
    SendMessageW(window, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
    EXPECT_EQ(measure.itemWidth, 3u);
    EXPECT_EQ(SendMessageW(window, WM_MEASUREITEM, 0, 0), previousResult) << "no structure at all";
    EXPECT_EQ(SendMessageW(window, WM_DRAWITEM, 0, 0), previousResult);
    DestroyWindow(window);
}
