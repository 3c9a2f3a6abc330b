// The bar services the toolkit end relies on: freeing one rebar, toolbar or
// menu by ID, window or handle leaves the others in place.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "testsupport.h"
#include "ostrel.h"
#include "rebars/rebar.h"
#include "toolbars/toolbar.h"
#include "core/control_ids.h"
#include "core/toolkit.h"
#include "runtime/menu.h"

using namespace testsupport;

namespace {
// GoogleTest runs SetUp once before the first test, and a fatal failure there keeps the tests from
// running at all. The tests below therefore share one started toolkit and its global lists, so
// each must leave those lists empty for the counts in the next to hold.
struct StartedToolkit : ::testing::Environment {
    void SetUp() override
    {
        ASSERT_EQ(InitialiseToolkit(), 0);
        // The cool classes register the rebar window class and the bar classes the toolbar's;
        // CreateWindowExW with REBARCLASSNAMEW would fail without them.
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES | ICC_COOL_CLASSES};
        InitCommonControlsEx(&icc);
    }
};
// Registration happens during static initialisation, ahead of main. GoogleTest takes ownership of
// the environment and deletes it, so it has to come from new.
const auto *started = ::testing::AddGlobalTestEnvironment(new StartedToolkit);
}  // namespace

TEST(BarServices, FreeOneRebarByIdOrWindow)
{
    HWND parent = createTestWindow(200, 100);
    HWND rebars[2];
    HWND children[2];
    for (int i = 0; i < 2; ++i) {
        rebars[i] = CreateWindowExW(0, REBARCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, i * 40, 200, 30, parent, nullptr,
                                    nullptr, nullptr);
        // The button starts as a child of the test window; inserting the band moves it into the
        // rebar, which is checked below. That gives FreeRebar a parent change to undo.
        children[i] = CreateWindowW(L"BUTTON", L"b", WS_CHILD, 0, 0, 40, 20, parent, nullptr, nullptr, nullptr);
        REBARBANDINFOW band = {};
        band.cbSize = sizeof(band);
        band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE;
        band.hwndChild = children[i];
        band.cyMinChild = 20;
        SendMessageW(rebars[i], RB_INSERTBANDW, WPARAM(-1), reinterpret_cast<LPARAM>(&band));
        ASSERT_EQ(GetParent(children[i]), rebars[i]);
        // The records are written by hand because the rebars were made with plain Win32 calls, and
        // FreeRebar finds its target through these lists.
        rebarList.append(RebarRecord{0, rebars[i], parent, UISTYLE_WHIDBEY});
        rebarBandList.append(RebarBandRecord{rebars[i], children[i]});
    }
    ControlIdEntry *id = allocateControlId(Ostrel_Any);
    ASSERT_NE(id, nullptr);
    id->window = rebars[0];
    // Records were appended in loop order, so the first one belongs to rebars[0]. The second keeps
    // ID 0 and is later found by its window.
    rebarList.first()->id = id->id;

    EXPECT_EQ(FreeRebar(id->id), 1);  // by ID
    EXPECT_FALSE(IsWindow(rebars[0]));
    EXPECT_EQ(GetParent(children[0]), parent) << "the band's child goes back to the rebar's parent";
    EXPECT_TRUE(IsWindow(rebars[1]));
    EXPECT_EQ(rebarList.count(), 1u);
    EXPECT_EQ(rebarBandList.count(), 1u);

    // The handle value is now stale: with its record gone, the call must report 0 and leave the
    // second rebar alone.
    EXPECT_EQ(FreeRebar(reinterpret_cast<intptr_t>(rebars[0])), 0) << "already freed";
    EXPECT_EQ(FreeRebar(reinterpret_cast<intptr_t>(rebars[1])), 1);  // by window
    EXPECT_TRUE(rebarList.empty());
    EXPECT_TRUE(rebarBandList.empty());
    EXPECT_EQ(GetParent(children[1]), parent);
    releaseControlId(id->id);
    DestroyWindow(parent);
}

TEST(BarServices, FreeOneToolbarHidesAndReparentsHostedWindows)
{
    HWND parent = createTestWindow(200, 100);
    INT_PTR first = CreateToolbar(-1, parent, 16, 16, 0);
    HWND toolbar = GetToolbarHandle(int(first));
    ASSERT_NE(toolbar, nullptr);
    HWND hosted = CreateWindowW(L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, parent, nullptr, nullptr, nullptr);
    // With -1 in place of a toolbar, the control lands on the toolbar just created, so the order
    // of the create and add calls matters here and for the second toolbar's button.
    int hostedButton = AddToolbarControl(-1, hosted, 0, 0, 0, 0, 0);
    ASSERT_NE(hostedButton, 0);
    ASSERT_EQ(GetParent(hosted), toolbar);
    ASSERT_EQ(SetToolbarButtonTooltip(first, hostedButton, L"hosted"), 1);
    INT_PTR second = CreateToolbar(-1, parent, 16, 16, 0);
    HWND other = GetToolbarHandle(int(second));
    int otherButton = AddToolbarTextButton(-1, L"b", 0);
    ASSERT_NE(otherButton, 0);
    // Each toolbar now has one button and one tooltip, so a count of 1 after the first free shows
    // that the other toolbar's records survived.
    ASSERT_EQ(SetToolbarButtonTooltip(second, otherButton, L"other"), 1);

    EXPECT_EQ(FreeToolbar(reinterpret_cast<intptr_t>(toolbar)), 1);
    EXPECT_FALSE(IsWindow(toolbar));
    // Destroying a window destroys its children too, so the edit control survives only if it is
    // moved out of the toolbar before the toolbar goes.
    ASSERT_TRUE(IsWindow(hosted));
    EXPECT_FALSE(IsWindowVisible(hosted));
    EXPECT_EQ(GetParent(hosted), parent) << "given to its root window";
    EXPECT_EQ(toolbarList.count(), 1u);
    ASSERT_EQ(toolbarButtonList.count(), 1u);
    EXPECT_EQ(toolbarButtonList.first()->toolbarWindow, other);
    ASSERT_EQ(toolbarTooltipList.count(), 1u);
    EXPECT_EQ(toolbarTooltipList.first()->commandId, otherButton);
    EXPECT_EQ(FreeToolbar(reinterpret_cast<intptr_t>(toolbar)), 0);
    EXPECT_EQ(FreeToolbar(-1), 1);
    EXPECT_TRUE(toolbarList.empty());
    EXPECT_FALSE(IsWindow(other));
    DestroyWindow(parent);
}

namespace {

// The styles a menu bar gives its toolbar (0x10 is CCS_NOHILITE, which the
// headers no longer define).
constexpr DWORD menuBarToolbarStyles =
    TBSTYLE_LIST | TBSTYLE_FLAT | TBSTYLE_WRAPABLE | CCS_NODIVIDER | 0x10 | CCS_NORESIZE;

}  // namespace

TEST(BarServices, FreeOneMenuByHandleWithItsItemsAndBarToolbar)
{
    HWND parent = createTestWindow(200, 100);
    HWND barToolbar = GetToolbarHandle(int(CreateToolbar(-1, parent, 0, 0, menuBarToolbarStyles)));
    ASSERT_NE(barToolbar, nullptr);
    // A menu-bar title record as the menu-bar code makes it, and a popup menu.
    rt::PopupMenu *titleMenu = rt::createPopupMenu();
    ASSERT_NE(titleMenu, nullptr);
    MenuRecord title;
    title.id = 7;
    title.handle = titleMenu->handle;
    title.runtimeMenu = titleMenu;
    title.barToolbar = barToolbar;
    title.kind = MenuRecordKind::BarTitle;
    menuList.append(title);
    // Copied now so that the checks after FreeMenu need not read titleMenu.
    HMENU barMenu = titleMenu->handle;
    ASSERT_EQ(InsertMenuItemAt(7, -1, 10001, L"Item", blankImage, nullptr, nullptr, 0), 1);
    HMENU popup = CreateStyledPopupMenu(8, UISTYLE_WHIDBEY);
    ASSERT_NE(popup, nullptr);
    // No menu is named in this call; the item goes to the popup created just before, as the check
    // on the remaining item's menu confirms.
    ASSERT_EQ(AddMenuItem(10002, L"Item", blankImage, nullptr, nullptr, 0), 1);
    ASSERT_EQ(menuItemList.count(), 2u);

    EXPECT_EQ(FreeMenu(reinterpret_cast<intptr_t>(barMenu)), 1);
    EXPECT_FALSE(IsMenu(barMenu));
    EXPECT_FALSE(IsWindow(barToolbar));
    EXPECT_TRUE(toolbarList.empty());
    EXPECT_TRUE(IsMenu(popup));
    ASSERT_EQ(menuItemList.count(), 1u);
    EXPECT_EQ(menuItemList.first()->menu, popup);
    EXPECT_EQ(FreeMenu(8), 1);  // by ID
    EXPECT_FALSE(IsMenu(popup));
    EXPECT_TRUE(menuList.empty());
    EXPECT_TRUE(menuItemList.empty());
    EXPECT_EQ(FreeMenu(8), 0);
    DestroyWindow(parent);
}

namespace {
// Whether another thread can take menuLock while a window message is handled;
// it tries for up to 5 s.
bool menuLockFreeForAnotherThread()
{
    // The probe needs a second thread because a critical section is recursive: its owner could
    // enter it again and would see it as free. If the calling thread holds the lock, it waits in
    // join and cannot release it, so the time limit is what ends the probe, with false.
    bool taken = false;
    std::thread other([&] {
        // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to
        // 0x00000100 gives 0x200, or 512 ms.
        for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(1))
            if (TryEnterCriticalSection(&menuLock)) {
                LeaveCriticalSection(&menuLock);
                taken = true;
                return;
            }
    });
    other.join();
    return taken;
}

// Filled by both window procedures below, so the order of the strings is the order in which the
// windows were hidden and destroyed.
std::vector<std::string> lockSeen;
// The procedures replaced by subclassing, one pair at a time; the test sets them anew in each
// round.
WNDPROC hostedProcedure, toolbarProcedure;
LRESULT CALLBACK watchHostedProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // A zero wParam means the window is being hidden; showing it is not recorded.
    if (m == WM_SHOWWINDOW && !wp)
        lockSeen.push_back(menuLockFreeForAnotherThread() ? "hide: free" : "hide: held");
    return CallWindowProcW(hostedProcedure, w, m, wp, lp);
}
LRESULT CALLBACK watchToolbarProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_DESTROY)
        lockSeen.push_back(menuLockFreeForAnotherThread() ? "destroy: free" : "destroy: held");
    return CallWindowProcW(toolbarProcedure, w, m, wp, lp);
}
}  // namespace

TEST(BarServices, WindowsOfAFreedToolbarAreTouchedWithMenuLockFree)
{
    // Freed on its own, and as the toolbar of a menu bar (FreeMenu holds menuLock for its records).
    for (bool throughMenu : {false, true}) {
        HWND parent = createTestWindow(200, 100);
        HWND toolbar = GetToolbarHandle(int(CreateToolbar(-1, parent, 0, 0, 0)));
        ASSERT_NE(toolbar, nullptr);
        HWND hosted =
            CreateWindowW(L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, parent, nullptr, nullptr, nullptr);
        ASSERT_NE(AddToolbarControl(-1, hosted, 0, 0, 0, 0, 0), 0);
        hostedProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hosted, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watchHostedProc)));
        toolbarProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(toolbar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watchToolbarProc)));
        HMENU menu = CreateMenu();
        if (throughMenu) {
            MenuRecord title;  // a menu-bar title on that toolbar
            title.id = 9;
            title.handle = menu;
            title.barToolbar = toolbar;
            title.kind = MenuRecordKind::BarTitle;
            menuList.append(title);
        }

        // Drops the previous round's entries and anything recorded during set-up, since the
        // comparison below expects exactly two strings.
        lockSeen.clear();
        EXPECT_EQ(throughMenu ? FreeMenu(9) : FreeToolbar(reinterpret_cast<intptr_t>(toolbar)), 1);
        EXPECT_EQ(lockSeen, (std::vector<std::string>{"hide: free", "destroy: free"}))
            << "through the menu: " << throughMenu;
        EXPECT_FALSE(IsWindow(toolbar));
        EXPECT_TRUE(toolbarList.empty());
        EXPECT_TRUE(toolbarButtonList.empty());
        EXPECT_TRUE(menuList.empty());
        // In the other round the menu belongs to the record and goes with FreeMenu; here no record
        // refers to it, so the test destroys it.
        if (!throughMenu)
            DestroyMenu(menu);
        // Also destroys the edit control, which was handed back to this window when its toolbar
        // was freed.
        DestroyWindow(parent);
    }
}

// A freed rebar gives its control ID back: an explicit ID can be taken again
// by the next CreateRebar, and a dynamic one leaves the registry (each kept
// one grew the process by about 100 bytes a cycle). Menus keep theirs.
TEST(BarServices, FreeRebarGivesItsControlIdBack)
{
    HWND parent = createTestWindow(300, 200);
    const int explicitId = 77;
    for (int round = 0; round < 2; ++round) {
        ASSERT_NE(CreateRebar(explicitId, parent, nullptr, RBS_VARHEIGHT, 0), 0) << "round " << round;
        // Index 77 needs at least 78 slots, so the size is asserted before the array is read.
        ASSERT_GT(controlIdArray.size(), size_t(explicitId));
        EXPECT_NE(controlIdArray[explicitId], nullptr);
        EXPECT_EQ(FreeRebar(explicitId), 1);
        // An explicit ID leaves an empty slot in the array, whereas a dynamic one has its map
        // entry removed, as checked further down.
        EXPECT_EQ(controlIdArray[explicitId], nullptr);
    }
    const INT_PTR dynamic = CreateRebar(Ostrel_Any, parent, nullptr, RBS_VARHEIGHT, 0);
    ASSERT_NE(dynamic, 0);
    // Dynamic IDs are keyed by their decimal text, so an ID of 12345 would be found under
    // L"12345".
    ASSERT_EQ(dynamicControlIdMap.count(std::to_wstring(dynamic)), 1u);
    EXPECT_EQ(FreeRebar(dynamic), 1);
    EXPECT_EQ(dynamicControlIdMap.count(std::to_wstring(dynamic)), 0u);
    DestroyWindow(parent);
}
