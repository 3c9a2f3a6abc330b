// The popup-menu window procedure on stand-in popup windows (a test class in
// place of the menu class, whose procedure records what reaches it): states
// of nested popups and the UI style a submenu borrows, the selection fade,
// MN_SELECTITEM and the scroll thread, the positioning passes fed as Windows
// sends them, the repaint passes of a moving drop-down, painting and frames
// by UI style, the window-watch branches for popup and shadow windows, and
// the shadows a popup casts after its moving pass.
// OSTREL_ALSO_CLASSIC: runs again with visual styles off.
#include "menu_fixtures.h"
#include "menus/drop_shadow.h"
#include "menus/menu_bar.h"
#include "menus/menu_tracking.h"
#include "menus/popup_menu.h"
#include "barhost/window_watch.h"
#include "core/colour.h"
#include "core/system_access.h"
#include "core/ui_element.h"
#include <vssym32.h>

using namespace testsupport;
using namespace menufixtures;

namespace {

// Drives the popup procedure with no real menu on screen. The fixture builds a three-item toolkit
// menu, writes the session fields a tracking would have set, then creates a window of a substitute
// class and subclasses it. That order matters, because the window's first message attaches its
// state from the session. Messages passed down to the class are logged, so a case can check the
// session, the pixels and what the class received. Some positioning cases skip the window and call
// the positioning function with hand-made states. A derived fixture adds the shadow windows, which
// it removes before the popups.
const auto *started = ::testing::AddGlobalTestEnvironment(new StartedToolkit);

// One message that got as far as the class procedure. The lParam is not kept, since for messages
// such as WM_WINDOWPOSCHANGING it points to data that is valid only during the call.
struct ClassCall {
    HWND window;
    UINT message;
    WPARAM wParam;
};

// One log serves every window of the class for the whole process. SetUp empties it, and a case
// clears it again just before a step whose calls it counts or indexes, as opening a popup already
// logs messages.
std::vector<ClassCall> &classCalls()
{
    static std::vector<ClassCall> calls;
    return calls;
}

// Stands in for the menu class's procedure.
LRESULT CALLBACK standInClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Logged before it is handled, so a message stands ahead of those that DefWindowProcW sends
    // while handling it.
    classCalls().push_back({window, message, wParam});
    // Reports the erase as done without drawing, so the colours a painting case finds were not put
    // there by the class.
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

// Registers the class on the first call. The static initialiser runs once, so later calls just
// return the name and don't register it again.
const wchar_t *standInClass()
{
    static const wchar_t *name = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = standInClassProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OstrelStandInPopup";
        RegisterClassW(&wc);
        return L"OstrelStandInPopup";
    }();
    return name;
}

// Searches everything since the log was last cleared; it tells that the message arrived, not when
// or how often.
bool classSaw(HWND window, UINT message)
{
    for (const ClassCall &call : classCalls())
        if (call.window == window && call.message == message)
            return true;
    return false;
}

// Turns a COLORREF, which has red in its low byte, into the 0xRRGGBB order of the pixel helpers:
// RGB(10, 200, 30) is 0x1EC80A as a COLORREF and comes out as 0x0AC81E.
uint32_t rgbOf(COLORREF c)
{
    return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

// Takes a brush handle carried in an int64_t and returns its colour. The structure starts zeroed,
// so if GetObjectW fails the result is 0 and not stack contents.
uint32_t brushRgb(int64_t brush)
{
    LOGBRUSH info = {};
    GetObjectW(reinterpret_cast<HBRUSH>(intptr_t(brush)), sizeof info, &info);
    return rgbOf(info.lbColor);
}

// For the roles asked for through this helper the palette value is a brush handle, hence the
// detour through brushRgb. The shadow cases read role 20 directly, as an ARGB number.
uint32_t whidbey(int role)
{
    return brushRgb(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, role));
}

// Reads palette 6, the value under which the painting case below expects UISTYLE_OFFICE2003 to be
// stored. PALETTE_READ_COLORREF matches the byte order rgbOf expects.
uint32_t office(int role)
{
    return rgbOf(COLORREF(getOfficePaletteColour(6, role, PALETTE_READ_COLORREF)));
}

// Holds the popup windows a case opens and the toolkit globals it may change. A case can stop
// early at a failed ASSERT, so cleaning up is left to TearDown and not to the end of the case.
class PopupMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        classCalls().clear();
        savedMajor = comctlVersionMajor;
        savedMinor = comctlVersionMinor;
        savedComposition = compositionEnabled;
        // Composition changes the repaint passes and the class style, so cases start with it off
        // whatever the desktop uses; those that need it switch it on.
        compositionEnabled = FALSE;
        // Fixed so that the column positions in the painting case can be worked out: its gutter is
        // 16 + 6 = 22.
        menuRun().menuGutterGap = 6;
    }
    void TearDown() override
    {
        // Windows go before the menus and the session, because closing a submenu's popup writes
        // its own style back into the menu record and saved values back into the session. IsWindow
        // skips those the case has already destroyed.
        for (HWND window : windows)
            if (IsWindow(window))
                DestroyWindow(window);
        FreeMenu(-1);
        // The tests stand in for a tracking: end its session as the toolkit does.
        endMenuSession();
        menuBarKeys().activeBarWindow = nullptr;
        comctlVersionMajor = savedMajor;
        comctlVersionMinor = savedMinor;
        compositionEnabled = savedComposition;
        EXPECT_TRUE(menuRun().popupMenuList.empty()) << "every popup state went with its window";
        // Emptied after the check, so that a state left behind fails this case and not the ones
        // after it.
        menuRun().popupMenuList.clear();
        menuRun().innermostPopupState = nullptr;
    }

    // What a case's tracking differs in from a plain root menu: what the
    // toolkit records in the session before the first popup appears. Only
    // trackMenu writes it there.
    struct Tracking {
        // Only the style has to be given. The other members default to zero, false or null, which
        // describes a root menu with no drop-down, shift or overflow.
        explicit Tracking(int style, int width = 120) : style(style), width(width) {}
        // The root popup was pushed back this far from the work area's right edge.
        Tracking &pushedBack(int64_t shift) { return set(rootShift, shift); }
        // The root popup stands at this screen x.
        Tracking &rootAt(int64_t x) { return set(rootX, x); }
        // The menu is a title's drop-down, held while it is open.
        Tracking &heldDropDown() { return set(dropDown, true); }
        // The drop-down hangs from a title this wide whose left edge is at
        // anchorX, offset pixels right of the drop-down's left edge; upward:
        // the drop-down opens above it.
        Tracking &hangingFrom(int64_t titleWidth, int64_t offset = 0, int64_t anchorX = 0, bool upward = false)
        {
            hang = {titleWidth, offset, anchorX};
            return set(opensUpward, upward);
        }
        // The menu is the drop-down of a toolbar menu button held with this
        // border brush (the caller's).
        Tracking &droppedFromButton(HBRUSH border) { return set(buttonBorder, border); }
        // The menu is the overflow copy of a longer one.
        Tracking &overflowCopy() { return set(overflow, true); }
        // The menu loop drew an item selected at this top before the popup appears.
        Tracking &itemSelectedAt(int64_t top) { return set(selectedTop, top); }

        // Stores the value and returns the object, so that setters can be chained. T is deduced
        // from both arguments, so the value must have exactly the field's type: a plain int for an
        // int64_t field does not compile.
        template <typename T>
        Tracking &set(T &field, T value)
        {
            field = value;
            return *this;
        }
        int style, width;
        int64_t rootShift = 0, rootX = 0, selectedTop = 0;
        struct {
            int64_t width = 0, offset = 0, anchorX = 0;
        } hang;
        bool dropDown = false, opensUpward = false, overflow = false;
        // Null means that the menu does not hang from a toolbar button. The brush stays the
        // caller's and has to outlive the painting.
        HBRUSH buttonBorder = nullptr;
    };

    // A toolkit menu with three items, tracked as the root menu in a fresh
    // session, as the toolkit sets one up before TrackPopupMenuEx.
    HMENU trackMenu(const Tracking &t)
    {
        // The AddMenuItem calls name no menu, so they depend on following the creation of the menu
        // they fill. A submenu that needs items gets them before trackMenu is called.
        HMENU menu = CreateStyledPopupMenu(Ostrel_Any, t.style);
        AddMenuItem(601, L"One", nullptr, nullptr, nullptr, 0);
        AddMenuItem(602, L"Two", nullptr, nullptr, nullptr, 0);
        AddMenuItem(603, L"Three", nullptr, nullptr, nullptr, 0);
        MenuRecord *record = findMenuRecord(reinterpret_cast<INT_PTR>(menu));
        record->open = true;
        // The same width goes into the record and into the session. The positioning cases expect
        // the popup to come out at it: with 150 here, a pass asking for 140 ends at 150.
        record->openWidth = t.width;
        record->dropDown = t.dropDown;
        MenuSession &session = beginMenuSession();
        session.trackedMenu = menu;
        session.trackedMenuRecord = record;
        session.rootPopupWidth = t.width;
        session.rootPopupShift = t.rootShift;
        session.rootPopupX = t.rootX;
        session.lastSelectedItemTop = t.selectedTop;
        session.dropDownTitleWidth = t.hang.width;
        session.dropDownTitleOffset = t.hang.offset;
        session.dropDownAnchorX = t.hang.anchorX;
        session.dropDownOpensUpward = t.opensUpward;
        // The overflow copy is the tracked menu itself here, so the first popup that opens is
        // taken for the overflow popup.
        session.overflowMenu = t.overflow ? menu : nullptr;
        // Without a brush the source stays as the new session has it, so a plain drop-down is not
        // treated as one from a button.
        if (t.buttonBorder) {
            session.dropDownSource = DropDownSource::MenuButton;
            session.heldButtonBorderBrush = t.buttonBorder;
        }
        return menu;
    }
    HMENU trackMenu(int style, int width = 120) { return trackMenu(Tracking(style, width)); }

    // The next popup to appear shows this submenu, as after the menu loop
    // selected the item that opens it.
    static void nextPopupShows(HMENU submenu)
    {
        // Flag and handle are set together, as selecting an item with a submenu leaves them.
        // Without this call before openPopup, the new popup is not tied to the submenu.
        menuSession().submenuPending = true;
        menuSession().pendingSubmenu = submenu;
    }

    // A stand-in popup window, subclassed as the window-watch hook does; its
    // state is made by the message that follows (WM_NULL here).
    HWND openPopup(int x = 100, int y = 100, int width = 120, int height = 80)
    {
        // The window is created before it is subclassed, so the size and position messages of its
        // creation never reach the popup procedure and don't count as positioning passes.
        HWND window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, standInClass(), L"", WS_POPUP | WS_BORDER, x, y,
                                      width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        EXPECT_NE(window, nullptr);
        // Recorded before the subclassing, so TearDown finds the window whatever happens next.
        windows.push_back(window);
        subclassPopupMenuWindow(window);
        // WM_NULL asks for nothing, so attaching the state is its only purpose. With no toolkit
        // menu tracked, the same message makes the window return to its class procedure.
        SendMessageW(window, WM_NULL, 0, 0);
        return window;
    }

    // Handles stay in the list after a case destroys their window, so a loop over it has to ask
    // IsWindow first.
    std::vector<HWND> windows;
    DWORD savedMajor = 0, savedMinor = 0;
    BOOL savedComposition = FALSE;
};

}  // namespace

// ---- States of open popups ----------------------------------------------------------

TEST_F(PopupMenu, PopupsStackTheirStatesAndASubmenuBorrowsTheRootStyle)
{
    // The submenu has style 0, unlike the root's Whidbey, so both borrowing the style and giving
    // it back can be seen in its record.
    HMENU submenu = CreateStyledPopupMenu(Ostrel_Any, 0);
    AddMenuItem(650, L"Inner", nullptr, nullptr, nullptr, 0);
    MenuRecord *subRecord = findMenuRecord(reinterpret_cast<INT_PTR>(submenu));
    trackMenu(Tracking(UISTYLE_WHIDBEY).itemSelectedAt(11));

    HWND root = openPopup();
    ASSERT_EQ(menuRun().popupMenuList.count(), 1u);
    // The pointer is compared again after a second state has been appended, so the case relies on
    // the list keeping its elements where they are.
    PopupMenuState *rootState = popupMenuStateOf(root);
    ASSERT_NE(rootState, nullptr);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(root, GWLP_WNDPROC)), popupMenuWindowProc);
    EXPECT_EQ(menuSession().newestPopupWindow, root);
    EXPECT_EQ(menuRun().innermostPopupState, rootState);
    EXPECT_EQ(rootState->menu, nullptr) << "the root popup";
    EXPECT_EQ(rootState->menuRecord, menuSession().trackedMenuRecord);
    EXPECT_EQ(menuSession().rootPopupStyle, UISTYLE_WHIDBEY);
    EXPECT_EQ(menuSession().openPopupCount, 1);
    EXPECT_FALSE(menuSession().popupDestroyed);

    // The submenu opens: drawn in the root's style while open.
    nextPopupShows(submenu);
    // Both values are written before the submenu's popup opens and stand for the parent's
    // situation, to which the close must return.
    menuSession().lastSelectedItemTop = 40;
    menuSession().lastPopupX = 100;
    HWND sub = openPopup(220, 120);
    PopupMenuState *subState = popupMenuStateOf(sub);
    ASSERT_NE(subState, nullptr);
    EXPECT_EQ(subState->parentState, rootState);
    EXPECT_EQ(subState->menu, submenu);
    EXPECT_EQ(subState->menuRecord, subRecord);
    EXPECT_EQ(subRecord->uiStyle, UISTYLE_WHIDBEY) << "borrowed";
    EXPECT_EQ(subState->savedStyle, 0);
    EXPECT_EQ(menuSession().innermostPopupMenu, submenu);
    EXPECT_EQ(menuRun().innermostPopupState, subState);
    EXPECT_EQ(menuSession().openPopupCount, 2);
    // No positioning pass runs in this case, so the parent's x is saved by hand. The moving pass
    // normally does it, as the submenu placement case checks.
    subState->savedParentX = 100;
    // Overwritten so that the 100 expected after the close can only come from the saved value.
    menuSession().lastPopupX = 220;

    // It closes: its own style again, the root innermost, the saved values back.
    DestroyWindow(sub);
    EXPECT_EQ(subRecord->uiStyle, 0);
    EXPECT_EQ(menuRun().innermostPopupState, rootState);
    EXPECT_EQ(menuSession().innermostPopupMenu, nullptr) << "the root's menu";
    EXPECT_EQ(menuSession().lastPopupX, 100);
    EXPECT_EQ(menuSession().lastSelectedItemTop, 40);
    EXPECT_EQ(menuSession().openPopupCount, 1);
    EXPECT_TRUE(menuSession().popupDestroyed);
    EXPECT_TRUE(classSaw(sub, WM_DESTROY)) << "the class procedure runs its WM_DESTROY";
    EXPECT_EQ(menuRun().popupMenuList.count(), 1u);

    DestroyWindow(root);
    // The root's state took 11 when the root opened, before 40 was written, so its close brings
    // back 11.
    EXPECT_EQ(menuSession().lastSelectedItemTop, 11);
    EXPECT_EQ(menuRun().innermostPopupState, nullptr);
    EXPECT_EQ(menuSession().openPopupCount, 0);
}

TEST_F(PopupMenu, WindowsWithoutATrackedToolkitMenuGoBackToTheirClass)
{
    // No trackMenu call comes first, so the popup procedure finds no tracked menu, restores the
    // class procedure and still passes the WM_NULL on.
    HWND window = openPopup();
    EXPECT_TRUE(menuRun().popupMenuList.empty());
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)), standInClassProc);
    EXPECT_TRUE(classSaw(window, WM_NULL));
    // User data that is not a state of the list is not taken for one.
    trackMenu(UISTYLE_WHIDBEY);
    HWND other = openPopup();
    LONG_PTR real = GetWindowLongPtrW(other, GWLP_USERDATA);
    // The forged state names the right window, so comparing window handles would accept it. What
    // gives it away is that it is not an element of popupMenuList.
    PopupMenuState forged;
    forged.window = other;
    SetWindowLongPtrW(other, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&forged));
    EXPECT_EQ(popupMenuStateOf(other), nullptr);
    // The real pointer has to be back before TearDown destroys the window, because its close needs
    // the real state to be found.
    SetWindowLongPtrW(other, GWLP_USERDATA, real);
    EXPECT_NE(popupMenuStateOf(other), nullptr);
}

TEST_F(PopupMenu, TheSelectionFadeIsOffWhileToolkitPopupsAreOpen)
{
    // The selection fade is a setting of the whole user session, so its value is read first and
    // put back at the end. The loop uses only EXPECT checks, which don't return, so the last line
    // is reached.
    BOOL systemFade = FALSE;
    SystemParametersInfoW(SPI_GETSELECTIONFADE, 0, &systemFade, 0);
    auto fade = [] {
        BOOL on = FALSE;
        SystemParametersInfoW(SPI_GETSELECTIONFADE, 0, &on, 0);
        return on != FALSE;
    };
    // The third case starts with the fade off, so a close that simply switched it on would fail.
    // The fourth shows that a menu in the system style leaves the setting alone.
    struct Case {
        int style;
        BOOL fadeBefore;
        bool offWhileOpen;
    } cases[] = {{UISTYLE_WHIDBEY, TRUE, true},
                 {UISTYLE_OFFICE2003, TRUE, true},
                 {UISTYLE_WHIDBEY, FALSE, true},
                 {0, TRUE, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        SystemParametersInfoW(SPI_SETSELECTIONFADE, 0, reinterpret_cast<PVOID>(intptr_t(c.fadeBefore)), 0);
        trackMenu(c.style);
        HWND root = openPopup();
        EXPECT_EQ(fade(), c.offWhileOpen ? false : bool(c.fadeBefore));
        // A second popup tells apart restoring at the last close from restoring at the first:
        // while the root is still open the fade must stay off.
        HWND second = openPopup(300, 100);
        DestroyWindow(second);
        EXPECT_EQ(fade(), c.offWhileOpen ? false : bool(c.fadeBefore)) << "still one popup open";
        DestroyWindow(root);
        EXPECT_EQ(fade(), bool(c.fadeBefore)) << "as it was";
        // The saved flag is cleared with the restore, so a later close has nothing to put back.
        EXPECT_FALSE(menuSession().savedSelectionFade);
        FreeMenu(-1);
    }
    SystemParametersInfoW(SPI_SETSELECTIONFADE, 0, reinterpret_cast<PVOID>(intptr_t(systemFade)), 0);
}

// ---- MN_SELECTITEM ---------------------------------------------------------------------

TEST_F(PopupMenu, SelectingAnItemWithASubmenuPreparesItAndClearsItsOtherPopup)
{
    HMENU submenu = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_WHIDBEY);
    AddMenuItem(650, L"Inner", nullptr, nullptr, nullptr, 0);
    HMENU menu = trackMenu(UISTYLE_WHIDBEY);
    // Inserted at position 1, so the order is One, More, Two, Three: index 1 opens the submenu,
    // while 0 and 2 are plain items. The last argument carries the submenu's handle.
    InsertMenuItemAt(reinterpret_cast<INT_PTR>(menu), 1, 660, L"More", nullptr, nullptr, nullptr,
                     reinterpret_cast<INT_PTR>(submenu));
    HWND root = openPopup();
    nextPopupShows(submenu);
    HWND sub = openPopup(240, 100);
    // Opening the two popups logged messages of their own; the checks on the first and last
    // entries need a log that starts at the selection.
    classCalls().clear();

    SendMessageW(root, MN_SELECTITEM, 1, 0);
    EXPECT_EQ(menuSession().pendingSubmenu, submenu);
    EXPECT_TRUE(menuSession().submenuPending);
    // An ASSERT, because the lines below index the log and would read past its end if nothing had
    // arrived.
    ASSERT_GE(classCalls().size(), 2u);
    EXPECT_EQ(classCalls()[0].window, sub) << "the popup showing the submenu first loses its selection";
    EXPECT_EQ(classCalls()[0].wParam, WPARAM(-1));
    EXPECT_EQ(classCalls().back().window, root);
    EXPECT_EQ(classCalls().back().wParam, 1u);

    classCalls().clear();
    // Item 0 opens nothing, so the pending submenu is dropped, and only the root's class hears of
    // the selection although the other popup is still open.
    SendMessageW(root, MN_SELECTITEM, 0, 0);
    EXPECT_EQ(menuSession().pendingSubmenu, nullptr);
    EXPECT_FALSE(menuSession().submenuPending);
    EXPECT_EQ(classCalls().size(), 1u);
    EXPECT_TRUE(menuSession().popupItemSelected);

    // While the overflow copy scrolls, nothing is selected.
    menuSession().menuScrolling = true;
    classCalls().clear();
    SendMessageW(root, MN_SELECTITEM, 2, 0);
    ASSERT_EQ(classCalls().size(), 1u);
    // The cast keeps the low 32 bits, so the check holds whether or not the -1 was sign-extended
    // into a 64-bit WPARAM.
    EXPECT_EQ(int(classCalls()[0].wParam), -1);
    menuSession().menuScrolling = false;
    DestroyWindow(sub);
    DestroyWindow(root);
}

TEST_F(PopupMenu, ScrollItemsOfTheOverflowCopyStartTheScrollSteps)
{
    // The copy has to be declared in the session before the popup opens, since that is when the
    // window is recorded as the overflow popup.
    HMENU menu = trackMenu(Tracking(UISTYLE_WHIDBEY).overflowCopy());
    INT_PTR id = reinterpret_cast<INT_PTR>(menu);
    // Positions: 0 up, 1-3 items, 4 spacer, 5 down.
    InsertMenuItemAt(id, 0, 670, L"", nullptr, nullptr, nullptr, SCROLL_MARKER_UP);
    InsertMenuItemAt(id, -1, 671, L"", nullptr, nullptr, nullptr, SCROLL_MARKER_SPACER);
    InsertMenuItemAt(id, -1, 672, L"", nullptr, nullptr, nullptr, SCROLL_MARKER_DOWN);
    HWND popup = openPopup();
    EXPECT_EQ(menuSession().overflowPopupWindow, popup);

    SendMessageW(popup, MN_SELECTITEM, 5, 0);
    EXPECT_TRUE(menuSession().scrollRequested);
    EXPECT_TRUE(menuScrollTimerRunning());
    SendMessageW(popup, MN_SELECTITEM, 4, 0);
    EXPECT_TRUE(menuSession().scrollRequested) << "the spacer leaves the request";
    SendMessageW(popup, MN_SELECTITEM, 2, 0);
    EXPECT_FALSE(menuSession().scrollRequested) << "an ordinary item ends it";
    // Clearing the request does not stop the timer at once. Messages have to be pumped until it
    // has stopped, with a limit so that a timer that never stops fails the case and does not hang
    // it.
    EXPECT_TRUE(pumpUntil([] { return !menuScrollTimerRunning(); }, 5000)) << "the steps stop with the request";

    SendMessageW(popup, MN_SELECTITEM, 0, 0);
    EXPECT_TRUE(menuSession().scrollRequested);
    EXPECT_TRUE(menuScrollTimerRunning());

    // While the request stands the overflow popup keeps its place and size.
    RECT before;
    GetWindowRect(popup, &before);
    // Without SWP_NOMOVE and SWP_NOSIZE this asks for a new place and a new size, so equal
    // rectangles show that both were refused.
    SetWindowPos(popup, nullptr, 10, 10, 300, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT after;
    GetWindowRect(popup, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
    // The request is dropped by hand and the timer waited for, so no scroll step runs after the
    // popup is gone.
    menuSession().scrollRequested = false;
    EXPECT_TRUE(pumpUntil([] { return !menuScrollTimerRunning(); }, 5000));
    DestroyWindow(popup);
}

// ---- Positioning ---------------------------------------------------------------------------

TEST_F(PopupMenu, TheRootPopupIsPushedBackAndGivenItsMeasuredWidth)
{
    // The work area is passed in, so the results don't depend on the monitor the tests run on.
    const RECT work = {0, 0, 1000, 800};
    // The move to the right is one less than the shift, at least 0 and at most 5: shift 1 gives 0,
    // 3 gives 2, 6 gives 5, and 196 still gives 5. The height loses nothing in the system style, 1
    // pixel in Whidbey and 3 in the two Office styles.
    struct Case {
        int style;
        int64_t shift;
        int dx;
        int dcy;
    } cases[] = {
        {0, 0, 0, 0},
        {0, 1, 0, 0},
        {0, 2, 1, 0},
        {0, 3, 2, 0},
        {0, 5, 4, 0},
        {0, 6, 5, 0},
        {0, 196, 5, 0},
        {UISTYLE_WHIDBEY, 196, 5, -1},
        {UISTYLE_OFFICE2003, 196, 5, -3},
        {UISTYLE_OFFICE2007, 0, 0, -3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " shift " << c.shift);
        trackMenu(Tracking(c.style, 150).pushedBack(c.shift));
        // A fresh state for each case: positionPasses has to start at 0, since the first call is
        // taken as the sizing pass and the second as the moving pass.
        PopupMenuState state;
        state.menuRecord = menuSession().trackedMenuRecord;
        // Windows sizes the popup, then moves it.
        WINDOWPOS sizing = {nullptr, nullptr, 0, 0, 140, 90, SWP_NOMOVE};
        // The y is still 0 in this pass, so the recorded bottom equals the height alone, 89 for
        // Whidbey.
        positionPopupMenu(&state, &sizing, SIZE{0, 0}, work);
        EXPECT_EQ(sizing.cx, 150);
        EXPECT_EQ(sizing.cy, 90 + c.dcy);
        EXPECT_EQ(menuSession().bottomOfLastPopup, 90 + c.dcy);
        WINDOWPOS moving = {nullptr, nullptr, 400, 300, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW};
        // The size passed in is what the first pass settled on. The moving pass has cy 0 under
        // SWP_NOSIZE, so the bottom edge has to come from this size: 300 + 89 = 389 for Whidbey.
        positionPopupMenu(&state, &moving, SIZE{150, 90 + c.dcy}, work);
        EXPECT_EQ(moving.x, 400 + c.dx);
        EXPECT_EQ(moving.y, 300);
        EXPECT_EQ(menuSession().lastPopupX, 400 + c.dx);
        EXPECT_EQ(menuSession().bottomOfLastPopup, 300 + 90 + c.dcy) << "the popup's bottom edge";
        EXPECT_EQ(state.positionPasses, 2);
        FreeMenu(-1);
    }
}

TEST_F(PopupMenu, SubmenusArePlacedBesideTheirParentInsideTheWorkArea)
{
    const RECT work = {0, 0, 1000, 800};
    // The root stands at x 400 and is 150 wide, so its right edge is at 550.
    trackMenu(Tracking(UISTYLE_WHIDBEY, 150).rootAt(400));
    HMENU nested = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_WHIDBEY);
    MenuRecord *nestedRecord = findMenuRecord(reinterpret_cast<INT_PTR>(nested));
    PopupMenuState root;
    root.menuRecord = menuSession().trackedMenuRecord;
    menuRun().popupMenuList.append(root);
    // The cases point to the element inside the list, as a real popup's parentState does, and not
    // to the local variable.
    PopupMenuState *rootState = menuRun().popupMenuList.last();
    PopupMenuState inner;
    inner.menuRecord = nestedRecord;
    menuRun().popupMenuList.append(inner);
    PopupMenuState *innerState = menuRun().popupMenuList.last();
    // Submenus sit 2 pixels below the proposed y, 200 to 202. Beside the root, x is the root's
    // right edge less 1, which is 549; beside another submenu it is the proposed 560 plus 5 in
    // Whidbey or plus 3 in Office. At x 900 a width of 120 would reach 1020, past 1000, so the
    // popup flips to 400 - 120 + 1 = 281. At y 750 a height of 100 would reach 850, so it is
    // pushed up to 800 - 100 = 700.
    struct Case {
        const char *name;
        int style;
        PopupMenuState *parent;
        int x, y;
        SIZE size;
        int expectedX, expectedY;
    } cases[] = {
        {"right of the root popup", UISTYLE_WHIDBEY, rootState, 560, 200, {120, 100}, 400 + 150 - 1, 202},
        {"right of a submenu, Whidbey", UISTYLE_WHIDBEY, innerState, 560, 200, {120, 100}, 565, 202},
        {"right of a submenu, Office", UISTYLE_OFFICE2003, innerState, 560, 200, {120, 100}, 563, 202},
        {"left of the parent, Whidbey", UISTYLE_WHIDBEY, rootState, 300, 200, {120, 100}, 298, 202},
        {"left of the parent, Office", UISTYLE_OFFICE2003, rootState, 300, 200, {120, 100}, 300, 202},
        {"across the right edge: opens left, overlapping by 1",
         UISTYLE_WHIDBEY,
         innerState,
         900,
         200,
         {120, 100},
         400 - 120 + 1,
         202},
        {"across the bottom: pushed up", UISTYLE_WHIDBEY, innerState, 560, 750, {120, 100}, 565, 700},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both records get the style, so parent and submenu agree. It is written straight into the
        // record, so Office 2003 has to be given in its stored form, 6.
        menuSession().trackedMenuRecord->uiStyle = nestedRecord->uiStyle = c.style == UISTYLE_OFFICE2003 ? 6 : c.style;
        menuSession().submenuPending = true;
        // Set again for every case, because the moving pass overwrites it with the submenu's own
        // x, as the last check in the loop shows.
        menuSession().lastPopupX = 400;
        menuSession().bottomOfLastPopup = 0;
        PopupMenuState state;
        state.menuRecord = nestedRecord;
        state.parentState = c.parent;
        state.menuRecord->open = false;
        WINDOWPOS sizing = {nullptr, nullptr, 0, 0, c.size.cx, c.size.cy, SWP_NOMOVE};
        positionPopupMenu(&state, &sizing, SIZE{0, 0}, work);
        // The sizing pass takes 2 pixels off the width in the Office style only, so 120 becomes
        // 118.
        EXPECT_EQ(sizing.cx, c.size.cx - (c.style == UISTYLE_OFFICE2003 ? 2 : 0));
        WINDOWPOS moving = {nullptr, nullptr, c.x, c.y, 0, 0, SWP_NOSIZE};
        positionPopupMenu(&state, &moving, c.size, work);
        EXPECT_EQ(moving.x, c.expectedX);
        EXPECT_EQ(moving.y, c.expectedY);
        EXPECT_EQ(state.savedParentX, 400) << "the parent's x, put back when it closes";
        EXPECT_EQ(menuSession().lastPopupX, c.expectedX);
    }
    // These states belong to no window, so no close removes them. TearDown would report them as
    // left behind.
    menuRun().popupMenuList.clear();
}

TEST_F(PopupMenu, PassesThroughTheWindowProcedurePlaceAStandInPopup)
{
    // A shift of 3 moves the popup 2 to the right, so 300 becomes 302. The width goes from 140 to
    // the measured 150, and the Whidbey style takes 1 off the height of 90.
    trackMenu(Tracking(UISTYLE_WHIDBEY, 150).pushedBack(3));
    HWND popup = openPopup(0, 0, 10, 10);
    // The two passes Windows makes for a new popup.
    SetWindowPos(popup, nullptr, 0, 0, 140, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(popup, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    RECT r;
    GetWindowRect(popup, &r);
    EXPECT_EQ(r.left, 302);
    EXPECT_EQ(r.top, 200);
    EXPECT_EQ(r.right - r.left, 150);
    EXPECT_EQ(r.bottom - r.top, 89);
    EXPECT_EQ(popupMenuStateOf(popup)->positionPasses, 2);
    EXPECT_TRUE(classSaw(popup, WM_WINDOWPOSCHANGING)) << "the Whidbey style calls the class procedure too";
    DestroyWindow(popup);
}

TEST_F(PopupMenu, AMovingDropDownRecordsWhereItWasAndKeepsTheMeaningOfItsLastPass)
{
    // Kept as a copy by value. The setter returns a reference into the temporary, which is gone
    // after this statement. The same description serves both halves of the case.
    const Tracking dropDown = Tracking(UISTYLE_WHIDBEY, 150).heldDropDown();
    trackMenu(dropDown);
    HWND popup = openPopup(0, 0, 10, 10);
    SetWindowPos(popup, nullptr, 0, 0, 140, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_FALSE(menuSession().moveRepaintPending);
    SetWindowPos(popup, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    EXPECT_TRUE(menuSession().moveRepaintPending) << "set between the second and third pass";
    RECT shown;
    GetWindowRect(popup, &shown);
    ASSERT_TRUE(IsWindowVisible(popup));

    // The hide pass at the close: not drawn, but still a hide that neither
    // moves nor sizes the popup.
    SetWindowPos(popup, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    EXPECT_FALSE(menuSession().moveRepaintPending);
    EXPECT_FALSE(IsWindowVisible(popup));
    RECT after;
    GetWindowRect(popup, &after);
    EXPECT_TRUE(EqualRect(&shown, &after));
    EXPECT_EQ(menuSession().previousPopupX, shown.left);
    EXPECT_EQ(menuSession().previousPopupY, shown.top);
    EXPECT_EQ(menuSession().previousPopupWidth, shown.right - shown.left);
    EXPECT_EQ(menuSession().previousPopupHeight, shown.bottom - shown.top);
    DestroyWindow(popup);

    // With composition on the system keeps the screen behind: nothing is held.
    compositionEnabled = TRUE;
    // Starts a new session, so the previousPopup fields no longer hold the first half's values and
    // the width of 0 below shows that nothing was recorded.
    trackMenu(dropDown);
    HWND composed = openPopup(0, 0, 10, 10);
    SetWindowPos(composed, nullptr, 0, 0, 140, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(composed, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    EXPECT_FALSE(menuSession().moveRepaintPending);
    SetWindowPos(composed, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    EXPECT_EQ(menuSession().previousPopupWidth, 0);
    EXPECT_EQ(popupMenuStateOf(composed)->positionPasses, 3) << "every pass positions";
    DestroyWindow(composed);
}

// ---- Painting --------------------------------------------------------------------------

TEST_F(PopupMenu, TheBackgroundIsPaintedInTheStyleOrCopiedFromTheCapturedImage)
{
    // The second term is the menuGutterGap that SetUp fixes, so the two have to change together.
    const int gutter = 16 + 6;
    for (int style : {0, UISTYLE_WHIDBEY, UISTYLE_OFFICE2003, UISTYLE_OFFICE2007}) {
        SCOPED_TRACE(style);
        trackMenu(style);
        HWND popup = openPopup(100, 100, 120, 80);
        // Larger than the popup and filled with a marker colour, so that pixels the painting
        // leaves alone can be recognised.
        Dib dib(130, 90);
        dib.fill(0xFF123456);
        EXPECT_EQ(SendMessageW(popup, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dib.dc()), 0), 0);
        GdiFlush();
        // The menu keeps Office 2003 as 6, and the drawing and palette calls below are given that
        // stored value.
        const int stored = style == UISTYLE_OFFICE2003 ? 6 : style;
        if (style == 0) {
            // A distance of up to 8 is allowed throughout, so that small differences in drawing
            // don't fail the case.
            EXPECT_LE(rgbDistance(dib.pixel(60, 40), rgbOf(GetSysColor(COLOR_MENU))), 8);
        } else if (style == UISTYLE_WHIDBEY) {
            // Pixels 22 and 23 lie on either side of the gutter's edge, so being one column off
            // fails one of the two checks.
            EXPECT_LE(rgbDistance(dib.pixel(gutter + 1, 40), whidbey(30)), 8);
            EXPECT_LE(rgbDistance(dib.pixel(gutter, 40), whidbey(13)), 8);
        } else {
            // The column is 22 + 2 = 24 pixels wide for Office 2003 and 22 + 2 + 2 = 26 for Office
            // 2007.
            const int column = gutter + (style == UISTYLE_OFFICE2007 ? 2 : 0) + 2;
            Dib element(column, 76);
            RECT r = {0, 0, column, 76};
            // The expected column is drawn with the toolkit's own element function and compared at
            // the same point, so no colour has to be written into the test.
            drawUIStyleElement(element.dc(), stored, 13, &r, BLIT_MATCH_WIDTH);
            GdiFlush();
            EXPECT_LE(rgbDistance(dib.pixel(3, 40), element.pixel(3, 40)), 8) << "column";
            EXPECT_LE(rgbDistance(dib.pixel(column, 40),
                                  rgbOf(COLORREF(getOfficePaletteColour(stored, 30, PALETTE_READ_COLORREF)))),
                      8);
            EXPECT_EQ(dib.pixel(column, 77), 0xFF123456u) << "the bottom rows are left";
        }
        // A valid captured image is copied instead.
        MenuRecord *record = menuSession().trackedMenuRecord;
        Dib image(120, 80);
        image.fill(0xFF00FF00);
        record->cachedDC = CreateCompatibleDC(nullptr);
        // Made compatible with the DIB's context and not with the new memory context, which starts
        // with a monochrome bitmap selected and would yield a monochrome copy.
        record->cachedBitmap = CreateCompatibleBitmap(image.dc(), 120, 80);
        SelectObject(record->cachedDC, record->cachedBitmap);
        BitBlt(record->cachedDC, 0, 0, 120, 80, image.dc(), 0, 0, SRCCOPY);
        // The cached and open sizes are made equal, so that the image fits the popup and is taken
        // as valid.
        record->cachedWidth = record->openWidth = 120;
        record->cachedHeight = record->openHeight = 80;
        SendMessageW(popup, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dib.dc()), 0);
        GdiFlush();
        // The bitmap still shows the styled background from before, so green can only have come
        // from the captured image.
        EXPECT_EQ(dib.pixel(60, 40) & 0xFFFFFF, 0x00FF00u);
        DestroyWindow(popup);
        FreeMenu(-1);
    }
}

TEST_F(PopupMenu, FramesByStyleWithTheTitleJointOnTheFirstPopupOnly)
{
    // WM_PRINT into a DIB: the frame as the popup draws it.
    auto print = [](HWND popup, Dib &dib) {
        // Filled anew before each print, so that nothing from an earlier popup is taken for
        // freshly drawn.
        dib.fill(0xFF123456);
        SendMessageW(popup, WM_PRINT, reinterpret_cast<WPARAM>(dib.dc()), PRF_NONCLIENT | PRF_CLIENT);
        GdiFlush();
    };
    // The drop-down hangs from a title 60 pixels wide at its left edge.
    trackMenu(Tracking(UISTYLE_WHIDBEY).hangingFrom(60));
    // Both popups are open at once, so the joint on the first and its absence on the second come
    // from the same session.
    HWND first = openPopup(100, 100, 120, 80);
    HWND second = openPopup(300, 100, 120, 80);
    Dib dib(120, 80);
    print(first, dib);
    EXPECT_EQ(menuSession().firstPopupWindow, first);
    EXPECT_LE(rgbDistance(dib.pixel(0, 40), brushRgb(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, 12))), 8) << "border";
    EXPECT_LE(rgbDistance(dib.pixel(1, 40), whidbey(30)), 8) << "band";
    EXPECT_LE(rgbDistance(dib.pixel(2, 40), whidbey(30)), 8) << "band";
    EXPECT_LE(rgbDistance(dib.pixel(30, 0), whidbey(13)), 8) << "joint along the title";
    EXPECT_LE(rgbDistance(dib.pixel(100, 0), brushRgb(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, 12))), 8);
    print(second, dib);
    EXPECT_LE(rgbDistance(dib.pixel(30, 0), brushRgb(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, 12))), 8)
        << "a submenu keeps its border";
    DestroyWindow(second);
    DestroyWindow(first);
    FreeMenu(-1);

    // An upward drop-down joins at its bottom row.
    trackMenu(Tracking(UISTYLE_WHIDBEY).hangingFrom(60, 0, 0, true));
    HWND upward = openPopup(100, 100, 120, 80);
    print(upward, dib);
    // Row 79 is the last of 80. The top row must then keep its plain border.
    EXPECT_LE(rgbDistance(dib.pixel(30, 79), whidbey(13)), 8);
    EXPECT_LE(rgbDistance(dib.pixel(30, 0), brushRgb(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, 12))), 8);
    DestroyWindow(upward);
    FreeMenu(-1);

    // Office: its own thin frame; WM_NCPAINT never reaches the class procedure.
    trackMenu(Tracking(UISTYLE_OFFICE2003).hangingFrom(60));
    HWND officePopup = openPopup(100, 100, 120, 80);
    classCalls().clear();
    // A wParam of 1 asks for the whole frame to be repainted, with no update region to pass.
    SendMessageW(officePopup, WM_NCPAINT, 1, 0);
    EXPECT_FALSE(classSaw(officePopup, WM_NCPAINT));
    EXPECT_EQ(menuSession().firstPopupWindow, officePopup);
    print(officePopup, dib);
    EXPECT_LE(rgbDistance(dib.pixel(0, 40), office(12)), 8) << "border";
    EXPECT_LE(rgbDistance(dib.pixel(30, 0), office(30)), 8) << "joint";
    DestroyWindow(officePopup);
    FreeMenu(-1);

    // A held toolbar button's border colour while the drop-down hangs from one.
    HBRUSH held = CreateSolidBrush(RGB(10, 200, 30));
    trackMenu(Tracking(UISTYLE_OFFICE2003).hangingFrom(60).droppedFromButton(held));
    HWND buttonPopup = openPopup(100, 100, 120, 80);
    print(buttonPopup, dib);
    // RGB(10, 200, 30) in 0xRRGGBB order. Without a held button the same pixel has the palette's
    // border colour, as checked just before.
    EXPECT_LE(rgbDistance(dib.pixel(0, 40), 0x0AC81E), 8);
    DestroyWindow(buttonPopup);
    DeleteObject(held);
}

TEST_F(PopupMenu, OfficePopupsDropTheSystemBorderForTheirOwnFrame)
{
    trackMenu(UISTYLE_OFFICE2007);
    // Created here and not by openPopup, because the case needs the dialog frame and window edge
    // styles in order to see them removed.
    HWND popup =
        CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE, standInClass(), L"", WS_POPUP | WS_BORDER | WS_DLGFRAME,
                        100, 100, 120, 80, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    windows.push_back(popup);
    subclassPopupMenuWindow(popup);
    CREATESTRUCTW create = {};
    // The real WM_CREATE went by before the subclassing, so it is sent again by hand. As the first
    // message after subclassing it also attaches the state.
    EXPECT_EQ(SendMessageW(popup, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)), 0);
    EXPECT_FALSE(GetWindowLongPtrW(popup, GWL_STYLE) & (WS_BORDER | WS_DLGFRAME));
    EXPECT_FALSE(GetWindowLongPtrW(popup, GWL_EXSTYLE) & (WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE));
    EXPECT_TRUE(classSaw(popup, WM_CREATE)) << "the class keeps the menu it shows at its WM_CREATE";

    NCCALCSIZE_PARAMS params = {};
    // A proposed window rectangle of 120 by 80. The frame takes 1 pixel at the left and right and
    // 2 at the top and bottom, which leaves a client area of 118 by 76.
    params.rgrc[0] = RECT{100, 100, 220, 180};
    // WVR_REDRAW makes the system redraw the whole window when its size changes, and not keep the
    // old client pixels.
    EXPECT_EQ(SendMessageW(popup, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params)), WVR_REDRAW);
    EXPECT_EQ(params.rgrc[0].left, 101);
    EXPECT_EQ(params.rgrc[0].top, 102);
    EXPECT_EQ(params.rgrc[0].right, 219);
    EXPECT_EQ(params.rgrc[0].bottom, 178);
    DestroyWindow(popup);
}

TEST_F(PopupMenu, SystemPopupsFillTheBandInsideTheBorderWithTheThemeColour)
{
    trackMenu(0);
    HWND popup = openPopup(100, 100, 120, 80);
    Dib dib(120, 80);
    auto print = [&] {
        dib.fill(0xFF123456);
        SendMessageW(popup, WM_PRINT, reinterpret_cast<WPARAM>(dib.dc()), PRF_CLIENT);
        GdiFlush();
    };
    // The version globals are set directly, whatever library is loaded. TearDown puts the saved
    // values back.
    comctlVersionMajor = 5;
    comctlVersionMinor = 81;
    print();
    EXPECT_EQ(dib.pixel(1, 40), 0xFF123456u) << "not before common controls 6.1";
    comctlVersionMajor = 6;
    comctlVersionMinor = 1;
    print();
    // The run with visual styles off takes this branch; there the marker has to survive even with
    // version 6.1.
    if (visualStylesActive != 1) {
        EXPECT_EQ(dib.pixel(1, 40), 0xFF123456u) << "not without visual styles";
    } else {
        COLORREF colour = 0;
        // If there is no theme or it has no such colour, the menu system colour is expected
        // instead.
        if (!menuTheme || FAILED(getThemeColorProc(menuTheme, 9, 1, TMT_FILLCOLORHINT, &colour)))
            colour = GetSysColor(COLOR_MENU);
        // Points on all four sides of the 120 by 80 popup: columns 1, 2 and 118, and rows 1 and
        // 78. Column 0 lies outside the band.
        for (POINT p : {POINT{1, 40}, POINT{2, 40}, POINT{60, 1}, POINT{60, 78}, POINT{118, 40}})
            EXPECT_LE(rgbDistance(dib.pixel(p.x, p.y), rgbOf(colour)), 8) << p.x << "," << p.y;
        EXPECT_EQ(dib.pixel(0, 40), 0xFF123456u) << "the outer border is the system's";
    }
    DestroyWindow(popup);
}

// ---- Window-watch branches -----------------------------------------------------------------

TEST_F(PopupMenu, SystemShadowsAreDestroyedOnlyWhileAToolkitMenuIsTracked)
{
    // The case registers the class itself, so that windows of this name can be created at a chosen
    // moment, before and after a menu is tracked.
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SysShadow";
    RegisterClassW(&wc);
    // A hook on this thread alone, with its procedure inside the process, so the module argument
    // can be null.
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, windowWatchHookProc, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    auto makeShadow = [] {
        return CreateWindowExW(WS_EX_LAYERED, L"SysShadow", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    };
    HWND untouched = makeShadow();
    EXPECT_TRUE(IsWindow(untouched)) << "no toolkit menu tracked";
    trackMenu(UISTYLE_WHIDBEY);
    HWND shadow = makeShadow();
    // A window destroyed during its own creation can make CreateWindowExW return null, so a null
    // handle and a dead one both count as destroyed.
    EXPECT_FALSE(shadow && IsWindow(shadow)) << "destroyed at its WM_CREATE";
    // Removed before the remaining windows go, so that the hook does not observe the clean-up.
    UnhookWindowsHookEx(hook);
    DestroyWindow(untouched);
}

TEST_F(PopupMenu, NewPopupWindowsSaveTheScreenBitsUnlessTitlesSwitch)
{
    trackMenu(UISTYLE_WHIDBEY);
    HWND bar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT, 0, 0, 200, 30,
                               createTestWindow(200, 60), nullptr, GetModuleHandleW(nullptr), nullptr);
    // The parent is what gets recorded: destroying it also destroys the toolbar, its child.
    windows.push_back(GetParent(bar));
    // The toolbar has to be told the structure size before buttons are added, as it uses it to
    // tell which version of TBBUTTON it is given.
    SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON buttons[3] = {};
    for (int i = 0; i < 3; ++i) {
        buttons[i].idCommand = 100 + i;
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].iBitmap = I_IMAGENONE;
    }
    SendMessageW(bar, TB_ADDBUTTONSW, 3, reinterpret_cast<LPARAM>(buttons));
    // CS_SAVEBITS belongs to the class, so it is shared by every window of the substitute class
    // and outlives a single popup.
    auto classStyle = [](HWND window) { return GetClassLongPtrW(window, GCL_STYLE) & CS_SAVEBITS; };
    HWND popup = openPopup();
    // Cleared by hand, so that finding it set afterwards must be the work of watchPopupMenuWindow.
    SetClassLongPtrW(popup, GCL_STYLE, GetClassLongPtrW(popup, GCL_STYLE) & ~ULONG_PTR(CS_SAVEBITS));

    watchPopupMenuWindow(popup);
    EXPECT_TRUE(classStyle(popup)) << "an ordinary popup";
    // Switching to another title of a bar: the toolkit repaints behind the
    // moving drop-down itself; the title is shown hot.
    menuSession().dropDownSource = DropDownSource::MenuBarTitle;
    menuBarKeys().activeBarWindow = bar;
    // The wanted title, 2, differs from the one shown, 0, and that difference marks the switch.
    // The call makes the two equal, so the next call sees no switch and sets the bit again.
    menuBarKeys().hotTitleIndex = 2;
    menuBarKeys().hotTitleShown = 0;
    watchPopupMenuWindow(popup);
    EXPECT_FALSE(classStyle(popup));
    EXPECT_EQ(SendMessageW(bar, TB_GETHOTITEM, 0, 0), 2);
    EXPECT_EQ(menuBarKeys().hotTitleShown, 2);
    watchPopupMenuWindow(popup);
    EXPECT_TRUE(classStyle(popup)) << "the same title again";
    menuSession().dropDownSource = DropDownSource::None;
    // The title state is withdrawn, so that the composition check below runs on an ordinary popup
    // and not on a switch between titles.
    menuBarKeys().hotTitleIndex = -1;
    // With composition on the class is left alone.
    compositionEnabled = TRUE;
    // Cleared once more: an ordinary popup would get the bit back here, so its absence shows that
    // composition stopped the change.
    SetClassLongPtrW(popup, GCL_STYLE, GetClassLongPtrW(popup, GCL_STYLE) & ~ULONG_PTR(CS_SAVEBITS));
    watchPopupMenuWindow(popup);
    EXPECT_FALSE(classStyle(popup));
    DestroyWindow(popup);
}

// ---- Shadows of popups -------------------------------------------------------------------

namespace {

// What a case needs to know of one shadow window. An alpha of -1 means that no shadow record was
// found, which can't be mistaken for a real alpha of 0 to 255.
struct ShadowSeen {
    RECT rect = {};
    bool visible = false;
    int firstAlpha = -1, lastAlpha = -1;  // alpha at the shadow's edge at its start and end
};

// A null or dead window gives the defaults, so a missing shadow fails the caller's rectangle check
// and does not crash it.
ShadowSeen seeShadow(HWND window)
{
    ShadowSeen seen;
    if (!window || !GetWindowRect(window, &seen.rect))
        return seen;
    seen.visible = IsWindowVisible(window) != FALSE;
    if (DropShadow *record = dropShadowOf(window)) {
        int w = 0, h = 0;
        std::vector<uint32_t> pixels = bitmapPixels(record->bitmap, &w, &h);
        const bool vertical = h > w;
        seen.firstAlpha = int(pixels[0] >> 24);
        // The first pixel is the start of the row or column next to the popup. The end is the last
        // row's first pixel in a vertical strip, index 294 * 5 = 1470 for 5 by 295, or the first
        // row's last pixel in a horizontal one. The top byte is the alpha.
        seen.lastAlpha = int(pixels[vertical ? size_t(h - 1) * w : size_t(w - 1)] >> 24);
    }
    return seen;
}

// Takes a width and height instead of the right and bottom edges, so that a failure names the size
// that is off.
void expectRect(const RECT &r, int x, int y, int width, int height)
{
    EXPECT_EQ(r.left, x);
    EXPECT_EQ(r.top, y);
    EXPECT_EQ(r.right - r.left, width);
    EXPECT_EQ(r.bottom - r.top, height);
}

// Returns a pointer into menuShadowList, or null if the popup has no set. It is of no use once the
// entry is removed, so handles needed later are copied out first.
const PopupShadowSet *shadowSetOf(HWND popup)
{
    for (const PopupShadowSet &set : menuShadowList)
        if (set.popup == popup)
            return &set;
    return nullptr;
}

}  // namespace

// Adds shadows to the popup fixture. Shadows end through watchPopupMenuDestroy, which the cases
// call themselves before they destroy a popup; TearDown does the same for popups that are still
// open, and only then lets the base fixture destroy the windows. The list is checked last, when
// nothing should be left in it.
class PopupShadows : public PopupMenu {
protected:
    void SetUp() override
    {
        PopupMenu::SetUp();
        savedShadow = systemDropShadow;
        systemDropShadow = TRUE;
    }
    void TearDown() override
    {
        for (HWND window : windows)
            if (IsWindow(window))
                watchPopupMenuDestroy(window);
        systemDropShadow = savedShadow;
        PopupMenu::TearDown();
        EXPECT_TRUE(menuShadowList.empty());
    }
    // A stand-in popup placed by the two passes Windows makes: sized, then moved.
    HWND placePopup(int x, int y, int width, int height)
    {
        HWND popup = openPopup(0, 0, 10, 10);
        SetWindowPos(popup, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(popup, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        return popup;
    }
    BOOL savedShadow = FALSE;
};

TEST_F(PopupShadows, ARootPopupCastsASideAndABottomShadow)
{
    trackMenu(0, 200);
    HWND popup = placePopup(100, 50, 200, 300);
    const PopupShadowSet *set = shadowSetOf(popup);
    ASSERT_NE(set, nullptr);
    ShadowSeen side = seeShadow(set->sideShadow), bottom = seeShadow(set->bottomShadow);
    // The popup covers 100 to 300 across and 50 to 350 down. The side shadow stands at its right
    // edge, 5 wide, and starts 5 below the top: 50 + 5 = 55, with a height of 300 - 5 = 295.
    expectRect(side.rect, 300, 55, 5, 295);
    EXPECT_LT(side.firstAlpha, side.lastAlpha) << "fades in at the top only";
    // With a strength of 40 the pixel next to the popup has alpha 32.
    EXPECT_EQ(side.lastAlpha, 40 * 4 / 5) << "black at strength 40 in the system styles";
    // Runs from 105 to 304, so it goes 4 pixels past the popup's right edge and fills the corner
    // under the side shadow.
    expectRect(bottom.rect, 105, 350, 199, 5);
    EXPECT_EQ(bottom.firstAlpha, bottom.lastAlpha) << "fades at both ends";
    EXPECT_LT(bottom.firstAlpha, 40 * 4 / 5);
    EXPECT_EQ(set->leftShadow, nullptr);
    // Once per popup; none while the system setting is off.
    createPopupMenuShadows(popup);
    EXPECT_EQ(menuShadowList.count(), 1u);
    // The handles are copied because the set, and with it the pointer, is gone after the destroy
    // call.
    HWND sideWindow = set->sideShadow, bottomWindow = set->bottomShadow;
    watchPopupMenuDestroy(popup);
    EXPECT_FALSE(IsWindow(sideWindow));
    EXPECT_FALSE(IsWindow(bottomWindow));
    EXPECT_TRUE(menuShadowList.empty());
    // Switched off only now, so the second popup differs from the first in nothing but this
    // setting.
    systemDropShadow = FALSE;
    HWND unshadowed = placePopup(100, 50, 200, 300);
    EXPECT_EQ(shadowSetOf(unshadowed), nullptr);
}

TEST_F(PopupShadows, ShadowColoursComeFromTheStylesPalette)
{
    struct Case {
        int style;
        // Alpha in the top byte, then red, green and blue. The Office colours are read in their
        // stored form, since the alpha is needed as the shadow's strength.
        uint32_t argb;
    } cases[] = {
        {UISTYLE_WHIDBEY, uint32_t(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, 20))},
        {UISTYLE_OFFICE2003, uint32_t(getOfficePaletteColour(6, 20, PALETTE_READ_STORED))},
        {UISTYLE_OFFICE2007, uint32_t(getOfficePaletteColour(UISTYLE_OFFICE2007, 20, PALETTE_READ_STORED))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        trackMenu(c.style, 200);
        HWND popup = placePopup(100, 50, 200, 300);
        const PopupShadowSet *set = shadowSetOf(popup);
        ASSERT_NE(set, nullptr);
        DropShadow *side = dropShadowOf(set->sideShadow);
        ASSERT_NE(side, nullptr);
        int w = 0, h = 0;
        std::vector<uint32_t> pixels = bitmapPixels(side->bitmap, &w, &h);
        // The last row's first pixel: next to the popup and past the fade at the top, so no fading
        // enters the sums below.
        const uint32_t pixel = pixels[size_t(h - 1) * w];  // full strength, at the edge
        // The first step of the shadow has four fifths of the strength, in whole numbers. The
        // colour is then multiplied by the alpha: strength 40 gives 32, and a channel of 200
        // becomes 200 * 32 / 255 = 25.
        const uint32_t strength = c.argb >> 24, alpha = strength * 4 / 5;
        EXPECT_EQ(pixel >> 24, alpha);
        EXPECT_EQ((pixel >> 16) & 0xFF, ((c.argb >> 16) & 0xFF) * alpha / 255);
        EXPECT_EQ(pixel & 0xFF, (c.argb & 0xFF) * alpha / 255);
        // The shadows go first, while the popup still exists, and then the window and the menu, so
        // the next style starts with an empty list.
        watchPopupMenuDestroy(popup);
        DestroyWindow(popup);
        FreeMenu(-1);
    }
}

TEST_F(PopupShadows, ASubmenuLeftOfItsParentAndReachingBelowItJoinsTheParentsShadow)
{
    HMENU submenu = CreateStyledPopupMenu(Ostrel_Any, 0);
    AddMenuItem(650, L"Inner", nullptr, nullptr, nullptr, 0);
    trackMenu(0, 200);
    // Covers 400 to 600 across and 100 to 400 down.
    HWND root = placePopup(400, 100, 200, 300);
    const PopupShadowSet *rootSet = shadowSetOf(root);
    ASSERT_NE(rootSet, nullptr);
    // Copied before the submenu adds a set of its own to the list, so that the handle does not
    // depend on the root's entry afterwards.
    HWND parentBottom = rootSet->bottomShadow;

    // The submenu: moved to x - 2, y + 2 by its second pass, so (248, 302)
    // to (398, 502); the parent's bottom is 400.
    nextPopupShows(submenu);
    HWND sub = placePopup(250, 300, 150, 200);
    PopupMenuState *state = popupMenuStateOf(sub);
    const PopupShadowSet *set = shadowSetOf(sub);
    ASSERT_NE(set, nullptr);
    ShadowSeen side = seeShadow(set->sideShadow);
    // Above y 400 the submenu's right side is next to the parent, so its side shadow starts at the
    // parent's bottom and runs to 502, which makes 102 rows.
    expectRect(side.rect, 398, 400, 5, 102);
    EXPECT_EQ(side.firstAlpha, side.lastAlpha) << "no fading";
    ShadowSeen joining = seeShadow(state->joiningShadow);
    // Takes over the parent's bottom edge along its full width and 4 pixels beyond: 400 + 204 =
    // 604.
    expectRect(joining.rect, 400, 400, 204, 5);
    EXPECT_EQ(state->hiddenParentShadow, parentBottom);
    EXPECT_FALSE(IsWindowVisible(parentBottom)) << "the joining shadow stands in for it";
    // From 248 + 5 = 253 to 402, again 4 pixels past the popup's right edge of 398.
    expectRect(seeShadow(set->bottomShadow).rect, 253, 502, 149, 5);

    // The submenu closes: the parent's shadow is back, the joint gone.
    HWND joint = state->joiningShadow;
    watchPopupMenuDestroy(sub);
    DestroyWindow(sub);
    EXPECT_TRUE(IsWindowVisible(parentBottom));
    EXPECT_FALSE(IsWindow(joint));
}

TEST_F(PopupShadows, AnUpwardDropDownLeavesTheEdgeAboveItsTitleUnshadowed)
{
    // The popup opens above its title, so the title touches the popup's bottom edge and no shadow
    // may fall there. In the first case the title covers 100 to 160, and the bottom shadow runs
    // from 160 to 304.
    struct Case {
        const char *name;
        int64_t anchorX, offset;
        int bottomX, bottomWidth;
        bool left;
    } cases[] = {
        // Title at the popup's left edge: the shadow starts right of it.
        {"title at the left edge", 100, 0, 160, 144, false},
        // Title 30 pixels in: a left shadow up to the title, and the bottom
        // shadow right of the title joint.
        {"title further right", 130, 30, 186, 144, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        trackMenu(Tracking(0, 200).hangingFrom(60, c.offset, c.anchorX, true));
        HWND popup = placePopup(100, 50, 200, 300);
        const PopupShadowSet *set = shadowSetOf(popup);
        ASSERT_NE(set, nullptr);
        ShadowSeen bottom = seeShadow(set->bottomShadow);
        expectRect(bottom.rect, c.bottomX, 350, c.bottomWidth, 5);
        // The start lies against the title and keeps its strength; only the free end at the right
        // fades.
        EXPECT_GT(bottom.firstAlpha, bottom.lastAlpha) << "fades out at its end only";
        if (c.left) {
            ShadowSeen left = seeShadow(set->leftShadow);
            // Starts 5 in from the popup's left edge and ends where the title begins: 105 + 25 =
            // 130. It fades at its free left end.
            expectRect(left.rect, 105, 350, 25, 5);
            EXPECT_LT(left.firstAlpha, left.lastAlpha) << "fades in at its start only";
        } else {
            EXPECT_EQ(set->leftShadow, nullptr);
        }
        watchPopupMenuDestroy(popup);
        DestroyWindow(popup);
        FreeMenu(-1);
    }
}

TEST_F(PopupShadows, APopupPlacedInOnePassCastsNoShadowWhenItIsHidden)
{
    // Placed and shown in one pass, then hidden: the hide is its second pass.
    trackMenu(0, 200);
    HWND popup = openPopup(0, 0, 10, 10);
    // Neither SWP_NOMOVE nor SWP_NOSIZE is given, so size, place and showing all fall into the
    // first pass.
    SetWindowPos(popup, nullptr, 100, 50, 200, 300, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    SetWindowPos(popup, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    // The count has reached 2, the pass after which a popup normally gets its shadows, so the
    // count alone can't decide: a pass that hides the window must not create them.
    EXPECT_EQ(popupMenuStateOf(popup)->positionPasses, 2);
    EXPECT_EQ(shadowSetOf(popup), nullptr);
    DestroyWindow(popup);
}
