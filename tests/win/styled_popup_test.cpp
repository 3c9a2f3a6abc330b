// Styled popup menus tracked by the system's menu loop, with the toolkit's
// popup procedure on its windows: an item chosen with posted keys reaches the
// owner; the tracking state while open and after; calls refused (no items, no
// such menu, an owner of no window, a menu tracked already); the popup kept
// inside the work area; mouse releases outside every popup end the menu, on
// the parent popup they choose its item; MN_SELECTITEM and WM_PRINT sent as
// Windows sends them; WM_MENUSELECT seen through the window-watch hook
// opening a submenu in the root's style; the system's shadow windows removed;
// the popup's own shadows made on its moving pass and removed with it; and
// open/close cycles flat on the object ledger.
#include "menu_fixtures.h"
#include "menus/drop_shadow.h"
#include "menus/menu_tracking.h"
#include "menus/popup_menu.h"
#include "core/colour.h"

using namespace testsupport;
using namespace menufixtures;

namespace {

const auto *started = ::testing::AddGlobalTestEnvironment(new StartedToolkit);

class StyledPopup : public ::testing::Test {
protected:
    void TearDown() override
    {
        FreeMenu(-1);
        systemDropShadow = savedShadow;
    }
    BOOL savedShadow = systemDropShadow;
};

HMENU threeItemMenu(int style, HANDLE image = nullptr)
{
    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, style);
    AddMenuItem(701, L"One", image, nullptr, nullptr, 0);
    AddMenuItem(702, L"Two$Ctrl+T", image, nullptr, nullptr, 0);
    AddMenuItem(703, L"Three", image, nullptr, nullptr, 0);
    return menu;
}

INT_PTR idOf(HMENU menu)
{
    return reinterpret_cast<INT_PTR>(menu);
}

void postKey(HWND window, WPARAM key)
{
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

void clickAt(POINT point)
{
    SetCursorPos(point.x, point.y);
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, inputs, sizeof(INPUT));
}

POINT centreOf(const RECT &r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Windows moves a sized popup in a second pass; this system places it in
// one, so the moving pass is made here, to where the popup is (the frame
// changed, so that the pass reaches the popup as a change).
void makeMovingPass(HWND popup)
{
    RECT r;
    GetWindowRect(popup, &r);
    SetWindowPos(popup, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Records the MN_SELECTITEM positions that reach the menu class's procedure.
std::vector<int> &selections()
{
    static std::vector<int> seen;
    return seen;
}
WNDPROC &realClassProc()
{
    static WNDPROC procedure = nullptr;
    return procedure;
}
LRESULT CALLBACK recordingClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == MN_SELECTITEM)
        selections().push_back(int(int32_t(wParam)));
    return CallWindowProcW(realClassProc(), window, message, wParam, lParam);
}

}  // namespace

TEST_F(StyledPopup, AnItemChosenWithPostedKeysReachesTheOwner)
{
    for (int style : {0, UISTYLE_WHIDBEY, UISTYLE_OFFICE2003, UISTYLE_OFFICE2007}) {
        SCOPED_TRACE(style);
        ScriptedMenuOwner session;
        HMENU menu = threeItemMenu(style);
        MenuRecord *record = findMenuRecord(idOf(menu));
        struct Seen {
            HMENU tracked = nullptr;
            bool open = false;
            int64_t openWidth = -1;
            WNDPROC procedure = nullptr;
            size_t states = 0;
            MenuKeyboardState keyboard = MenuKeyboardState::Pointer;
            bool arrows = false;
            bool watched = false;
        } seen;
        session.script({
            [&] {
                seen.tracked = menuSession().trackedMenu;
                seen.open = record->open;
                seen.openWidth = record->openWidth;
                seen.procedure =
                    reinterpret_cast<WNDPROC>(GetWindowLongPtrW(menuSession().newestPopupWindow, GWLP_WNDPROC));
                seen.states = menuRun().popupMenuList.count();
                seen.watched = windowWatchHook != nullptr;
                postKey(session.window(), VK_DOWN);
                postKey(session.window(), VK_DOWN);
            },
            [&] {
                seen.keyboard = menuBarKeys().menuKeyboardState;
                seen.arrows = menuBarKeys().arrowNavigation;
                postKey(session.window(), VK_RETURN);
            },
        });
        EXPECT_EQ(session.show(idOf(menu), 100, 100), 1);
        EXPECT_FALSE(session.timedOut());
        EXPECT_EQ(session.commands(), std::vector<UINT>{702});
        EXPECT_GE(session.drawItemCount(), 3) << "the owner-drawn items were drawn";

        EXPECT_EQ(seen.tracked, menu);
        EXPECT_TRUE(seen.open);
        EXPECT_EQ(seen.openWidth, measureMenuWidth(menu));
        EXPECT_EQ(seen.procedure, popupMenuWindowProc);
        EXPECT_FALSE(seen.watched) << "no hook sees every sent message of the thread while the menu is tracked";
        EXPECT_EQ(seen.states, 1u);
        EXPECT_EQ(seen.keyboard, MenuKeyboardState::Keyboard) << "the filter hook saw the arrow keys";
        EXPECT_TRUE(seen.arrows);

        // After the call the tracking state is cleared and the call's hooks gone,
        // the window-watch hook with them; the owner stays subclassed and the
        // window-creation and keyboard hooks in place.
        EXPECT_EQ(menuSession().trackedMenu, nullptr);
        EXPECT_EQ(menuSession().trackedMenuRecord, nullptr);
        EXPECT_FALSE(record->open);
        EXPECT_FALSE(record->dropDown);
        EXPECT_EQ(menuSession().menuPaintState, MenuPaintState::FirstPaint);
        EXPECT_EQ(menuBarKeys().menuKeyboardState, MenuKeyboardState::Pointer);
        EXPECT_TRUE(menuRun().popupMenuList.empty());
        EXPECT_EQ(menuSession().openPopupCount, 0);
        EXPECT_EQ(menuSession().popupFilterHook, nullptr);
        EXPECT_EQ(menuSession().popupMouseHook, nullptr);
        EXPECT_EQ(windowWatchHook, nullptr);
        EXPECT_NE(windowCreationHook, nullptr);
        EXPECT_NE(menuKeyboardHook, nullptr);
        EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(session.window(), GWLP_WNDPROC)), barHostWindowProc);
        FreeMenu(-1);
    }
}

TEST_F(StyledPopup, MenusTheToolkitDoesNotTrackAreLeftToTheSystem)
{
    ScriptedMenuOwner session;
    HMENU menu = threeItemMenu(UISTYLE_WHIDBEY);
    ASSERT_EQ(session.show(idOf(menu), 100, 100), 1);
    ASSERT_NE(windowCreationHook, nullptr);
    HMENU native = CreatePopupMenu();
    AppendMenuW(native, MF_STRING, 1, L"Native");
    WNDPROC procedure = nullptr;
    session.script({[&] {
        HWND popup = FindWindowW(L"#32768", nullptr);
        procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(popup, GWLP_WNDPROC));
    }});
    session.track([&] { return TrackPopupMenuEx(native, 0, 100, 100, session.window(), nullptr); });
    EXPECT_NE(procedure, nullptr) << "the popup was found";
    EXPECT_NE(procedure, popupMenuWindowProc);
    EXPECT_TRUE(menuRun().popupMenuList.empty());
    DestroyMenu(native);
}

TEST_F(StyledPopup, CallsThatCannotShowAMenuReturnZero)
{
    ScriptedMenuOwner session;
    HMENU empty = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_WHIDBEY);
    EXPECT_EQ(session.show(idOf(empty), 100, 100), 0) << "no item anywhere";
    HMENU menu = threeItemMenu(UISTYLE_WHIDBEY);
    EXPECT_EQ(session.show(idOf(empty), 100, 100), 0) << "a menu without items";
    EXPECT_EQ(session.show(123456, 100, 100), 0) << "no such menu";
    EXPECT_EQ(ShowStyledPopupMenu(idOf(menu), nullptr, 100, 100), 0) << "no owner";
    EXPECT_EQ(ShowStyledPopupMenu(idOf(menu), reinterpret_cast<HWND>(intptr_t(0x7654321)), 100, 100), 0);
    EXPECT_EQ(session.drawItemCount(), 0);
    EXPECT_EQ(menuSession().trackedMenu, nullptr);

    // While a menu is tracked another call is refused and the outer menu's
    // tracking state stays as it is.
    HMENU other = threeItemMenu(UISTYLE_OFFICE2003);
    int nested = -1;
    HMENU trackedDuring = nullptr;
    bool openDuring = false;
    session.script({[&] {
        nested = ShowStyledPopupMenu(idOf(other), session.window(), 50, 50);
        trackedDuring = menuSession().trackedMenu;
        openDuring = findMenuRecord(idOf(menu))->open;
    }});
    EXPECT_EQ(session.show(idOf(menu), 100, 100), 1);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(trackedDuring, menu);
    EXPECT_TRUE(openDuring);
    EXPECT_TRUE(session.commands().empty());
}

TEST_F(StyledPopup, APopupNearTheRightEdgeIsKeptInsideTheWorkArea)
{
    ScriptedMenuOwner session;
    HMENU menu = threeItemMenu(UISTYLE_WHIDBEY);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint(POINT{100, 100}, MONITOR_DEFAULTTONEAREST), &monitor);
    const int right = monitor.rcWork.right;
    int64_t width = 0, shift = 0, x = 0;
    RECT popup = {};
    session.script({[&] {
        width = menuSession().rootPopupWidth;
        shift = menuSession().rootPopupShift;
        x = menuSession().rootPopupX;
        GetWindowRect(menuSession().newestPopupWindow, &popup);
    }});
    EXPECT_EQ(session.show(idOf(menu), right - 10, 100), 1);
    ASSERT_GT(width, 10);
    EXPECT_EQ(shift, width - 10 + 6);
    EXPECT_EQ(x, right - width - 5);
    // The popup procedure moves it right by up to 5 of the shift and gives
    // it its measured width.
    EXPECT_EQ(popup.left, right - width);
    EXPECT_EQ(popup.right - popup.left, width);
}

TEST_F(StyledPopup, AReleaseOutsideEveryPopupEndsTheMenuWithoutACommand)
{
    ScriptedMenuOwner session;
    HMENU menu = threeItemMenu(UISTYLE_WHIDBEY);
    bool secondStep = false;
    session.script({
        [&] {
            RECT popup;
            GetWindowRect(menuSession().newestPopupWindow, &popup);
            SetCursorPos(popup.right + 40, popup.bottom + 40);
            INPUT up = {};
            up.type = INPUT_MOUSE;
            up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
            SendInput(1, &up, sizeof up);
        },
        [&] { secondStep = true; },
    });
    EXPECT_EQ(session.show(idOf(menu), 100, 100), 1);
    EXPECT_FALSE(session.timedOut());
    EXPECT_FALSE(secondStep) << "the menu ended at the release";
    EXPECT_TRUE(session.commands().empty());
}

TEST_F(StyledPopup, AClickOnTheParentPopupWhileASubmenuIsOpenChoosesItsItem)
{
    ScriptedMenuOwner session;
    HMENU submenu = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_WHIDBEY);
    AddMenuItem(750, L"Inner", nullptr, nullptr, nullptr, 0);
    HMENU menu = threeItemMenu(UISTYLE_WHIDBEY);
    InsertMenuItemAt(idOf(menu), 1, 760, L"More", nullptr, nullptr, nullptr, idOf(submenu));
    size_t open = 0;
    session.script({
        [&] {
            postKey(session.window(), VK_DOWN);
            postKey(session.window(), VK_DOWN);
            postKey(session.window(), VK_RIGHT);
        },
        [&] {
            open = menuRun().popupMenuList.count();
            RECT three;
            GetMenuItemRect(nullptr, menu, 3, &three);
            clickAt(centreOf(three));
        },
    });
    EXPECT_EQ(session.show(idOf(menu), 100, 100), 1);
    EXPECT_EQ(open, 2u) << "the submenu was open";
    EXPECT_EQ(session.commands(), std::vector<UINT>{703});
}

TEST_F(StyledPopup, SelectionsAndPrintingSentAsWindowsSendsThem)
{
    WNDCLASSW shadowClass = {};
    shadowClass.lpfnWndProc = DefWindowProcW;
    shadowClass.hInstance = GetModuleHandleW(nullptr);
    shadowClass.lpszClassName = L"SysShadow";
    RegisterClassW(&shadowClass);

    ScriptedMenuOwner session;
    HMENU menu = threeItemMenu(UISTYLE_WHIDBEY);
    std::vector<int> positions;
    uint32_t border = 0;
    bool systemShadowLived = true;
    session.script({[&] {
        HWND popup = menuSession().newestPopupWindow;
        RECT window, item;
        GetWindowRect(popup, &window);
        GetMenuItemRect(nullptr, menu, 1, &item);
        const int middle = (item.top + item.bottom) / 2;
        realClassProc() = menuRun().systemPopupMenuProc;
        menuRun().systemPopupMenuProc = recordingClassProc;
        selections().clear();
        // Windows clears the selection when the pointer leaves the items.
        struct {
            POINT pointer;
        } cases[] = {
            {{window.left + 2, middle}},   // on the band beside the item: it stays selected
            {{window.left + 1, middle}},   // on the border: cleared
            {{window.right + 5, middle}},  // outside: cleared
            {{(window.left + window.right) / 2, middle}},
        };
        for (const auto &c : cases) {
            SetCursorPos(c.pointer.x, c.pointer.y);
            SendMessageW(popup, MN_SELECTITEM, WPARAM(-1), 0);
        }
        SendMessageW(popup, MN_SELECTITEM, 2, 0);
        positions = selections();
        menuRun().systemPopupMenuProc = realClassProc();

        // WM_PRINT: the frame in the Whidbey style.
        Dib dib(window.right - window.left, window.bottom - window.top);
        SendMessageW(popup, WM_PRINT, reinterpret_cast<WPARAM>(dib.dc()), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
        GdiFlush();
        border = dib.pixel(0, dib.height() / 2) & 0xFFFFFF;

        // The system's own menu shadow does not survive its creation.
        HWND shadow = CreateWindowExW(0, L"SysShadow", L"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        systemShadowLived = shadow && IsWindow(shadow);
    }});
    EXPECT_EQ(session.show(idOf(menu), 100, 100), 1);
    EXPECT_EQ(positions, (std::vector<int>{1, -1, -1, 1, 2}));
    LOGBRUSH brush = {};
    GetObjectW(reinterpret_cast<HBRUSH>(intptr_t(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, 12))), sizeof brush, &brush);
    EXPECT_LE(rgbDistance(border, uint32_t(GetRValue(brush.lbColor)) << 16 | uint32_t(GetGValue(brush.lbColor)) << 8 |
                                      GetBValue(brush.lbColor)),
              8);
    EXPECT_FALSE(systemShadowLived);
}

TEST_F(StyledPopup, ASubmenuOpenedFromTheKeyboardBorrowsTheRootStyle)
{
    // WM_MENUSELECT reaches the styled popup's bookkeeping through the
    // owner's watch; Right then opens the submenu as the one pending.
    ScriptedMenuOwner session;
    HMENU submenu = CreateStyledPopupMenu(Ostrel_Any, 0);
    AddMenuItem(750, L"Inner", nullptr, nullptr, nullptr, 0);
    MenuRecord *subRecord = findMenuRecord(idOf(submenu));
    HMENU menu = threeItemMenu(UISTYLE_WHIDBEY);
    InsertMenuItemAt(idOf(menu), 1, 760, L"More", nullptr, nullptr, nullptr, idOf(submenu));
    int64_t flags = 0, pending = 0;
    HMENU selectedSubmenu = nullptr, innermost = nullptr;
    int32_t styleWhileOpen = -1;
    session.script({
        [&] {
            postKey(session.window(), VK_DOWN);
            postKey(session.window(), VK_DOWN);
        },
        [&] {
            flags = menuSession().popupSelectedFlags;
            selectedSubmenu = menuSession().popupSelectedSubmenu;
            pending = menuSession().submenuPending;
            postKey(session.window(), VK_RIGHT);
        },
        [&] {
            innermost = menuRun().innermostPopupState ? menuRun().innermostPopupState->menu : nullptr;
            styleWhileOpen = subRecord->uiStyle;
        },
    });
    EXPECT_EQ(session.show(idOf(menu), 100, 100), 1);
    EXPECT_EQ(flags, MF_OWNERDRAW | MF_HILITE | MF_POPUP);
    EXPECT_EQ(selectedSubmenu, submenu);
    EXPECT_EQ(pending, 1);
    EXPECT_EQ(innermost, submenu);
    EXPECT_EQ(styleWhileOpen, UISTYLE_WHIDBEY);
    EXPECT_EQ(subRecord->uiStyle, 0) << "given back when it closed";
}

// The owner carries the toolkit's watch of its WM_MENUSELECT only while a
// menu is tracked. A subclass the program puts on the owner during the menu
// stays first in line after it, the owner's messages keep reaching the
// program, and the next menu's selections still reach the toolkit.
TEST_F(StyledPopup, AProgramsSubclassOfTheOwnerDuringTheMenuKeepsWorking)
{
    ScriptedMenuOwner session;
    HWND owner = session.window();
    HMENU menu = threeItemMenu(UISTYLE_WHIDBEY);
    static WNDPROC below = nullptr;
    static int programSaw = 0;
    const WNDPROC programProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_APP + 5)
            ++programSaw;
        return CallWindowProcW(below, window, message, wParam, lParam);
    };
    const auto selectionSeen = [&] {
        int64_t flags = -1;
        session.script({
            [&] {
                menuSession().popupSelectedFlags = 0;
                postKey(owner, VK_DOWN);
            },
            [&] {
                flags = menuSession().popupSelectedFlags;
                postKey(owner, VK_RETURN);
            },
        });
        EXPECT_EQ(session.show(idOf(menu), 100, 100), 1);
        EXPECT_FALSE(session.timedOut());
        return (flags & MF_HILITE) != 0;
    };
    const auto ownProcedure = [&] { return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(owner, GWLP_WNDPROC)); };

    session.script({
        [&] {
            below = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(programProc)));
            menuSession().popupSelectedFlags = 0;
            postKey(owner, VK_DOWN);
        },
        [&] { postKey(owner, VK_RETURN); },
    });
    EXPECT_EQ(session.show(idOf(menu), 100, 100), 1);
    EXPECT_EQ(ownProcedure(), programProc) << "the program's subclass stays first";
    SendMessageW(owner, WM_APP + 5, 0, 0);
    EXPECT_EQ(programSaw, 1);
    EXPECT_TRUE(selectionSeen()) << "a later menu's selection reaches the toolkit";
    EXPECT_EQ(ownProcedure(), programProc);
    EXPECT_EQ(session.commands().size(), 2u) << "both menus' items reached the owner";
    // The program takes its subclass off again: the owner is the bar host's.
    SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(below));
    EXPECT_TRUE(selectionSeen());
    EXPECT_EQ(ownProcedure(), barHostWindowProc);
    SendMessageW(owner, WM_APP + 5, 0, 0);
    EXPECT_EQ(programSaw, 1);
}

TEST_F(StyledPopup, APopupCastsItsShadowsOnItsMovingPassAndTheyGoWithIt)
{
    systemDropShadow = TRUE;
    ScriptedMenuOwner session;
    HMENU menu = threeItemMenu(UISTYLE_OFFICE2003);
    RECT popup = {}, side = {};
    bool made = false;
    HWND sideWindow = nullptr;
    session.script({[&] {
        HWND window = menuSession().newestPopupWindow;
        makeMovingPass(window);
        GetWindowRect(window, &popup);
        for (const PopupShadowSet &set : menuShadowList)
            if (set.popup == window) {
                made = true;
                sideWindow = set.sideShadow;
                GetWindowRect(sideWindow, &side);
            }
    }});
    EXPECT_EQ(session.show(idOf(menu), 100, 100), 1);
    ASSERT_TRUE(made);
    EXPECT_EQ(side.left, popup.right);
    EXPECT_EQ(side.top, popup.top + 5);
    EXPECT_TRUE(menuShadowList.empty()) << "removed with the popup window";
    EXPECT_FALSE(IsWindow(sideWindow));
}

TEST_F(StyledPopup, OpenCloseCyclesAreFlatOnTheLedger)
{
    systemDropShadow = TRUE;
    HICON icon = solidIcon(0x3366CC);
    ScriptedMenuOwner session;
    HMENU menu = threeItemMenu(UISTYLE_WHIDBEY, icon);
    int shadowed = 0, opened = 0;
    auto cycle = [&] {
        session.script({
            [&] {
                ++opened;
                makeMovingPass(menuSession().newestPopupWindow);
                shadowed += menuShadowList.empty() ? 0 : 1;
                postKey(session.window(), VK_DOWN);
                postKey(session.window(), VK_DOWN);
            },
            [&] { postKey(session.window(), VK_ESCAPE); },
        });
        return session.show(idOf(menu), 100, 100);
    };
    ASSERT_EQ(cycle(), 1);  // the caches of the looks and shadows are made once
    const size_t shadows = dropShadowList.count();
    GdiCounts before = GdiLedger::snapshot();
    const int cycles = cycleCount(100);
    shadowed = opened = 0;
    for (int i = 0; i < cycles; ++i)
        ASSERT_EQ(cycle(), 1) << i;
    // A menu can be cancelled before its first step when another program
    // takes the foreground; every popup that was open cast its shadows.
    EXPECT_GT(opened, 0);
    EXPECT_EQ(shadowed, opened) << "every open popup cast its shadows";
    GdiCounts difference = GdiLedger::snapshot() - before;
    EXPECT_TRUE(difference.zero()) << difference.describe();
    EXPECT_EQ(dropShadowList.count(), shadows);
    EXPECT_TRUE(menuRun().popupMenuList.empty());
    EXPECT_TRUE(menuShadowList.empty());
    EXPECT_FALSE(session.timedOut());
    DestroyIcon(icon);
}
