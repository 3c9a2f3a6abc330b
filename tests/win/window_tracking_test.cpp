// Window tracking: kinds from window classes, the links into PanelEx trees
// and how they follow nesting, page switches and re-parenting (through the
// SetParent detour and behind its back), linking only what changed giving the
// links a whole re-link gives, the records' own rectangles and z-order, shown
// flags, late tracking, message-only windows and the release of records.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include "panel_fixtures.h"
#include "barhost/window_watch.h"
#include "render/tracking/api_hooks.h"
#include "render/start/render_lifecycle.h"

using namespace testsupport;
using namespace panelfixtures;

namespace {

// Nothing reads this variable; it exists so that its initialiser registers the environment before
// main starts the tests. googletest owns the object from then on and deletes it.
const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

// Makes a visible child with no text, no extended style and the id 0. Extended styles that a test
// finds on it later were therefore set after this call's arguments, by the system or by tracking.
// The result is CreateWindowExW's own: null if the class is not registered.
HWND child(const wchar_t *className, HWND parent, DWORD style = 0, int x = 0, int y = 0, int w = 40, int h = 20)
{
    return CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// The result of RegisterClassW is ignored on purpose of use: a second registration of the same
// name fails and leaves the first class in place, so two tests in one process may both ask for
// L"SomethingElse".
void registerPlainClass(const wchar_t *name)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = name;
    RegisterClassW(&wc);
}

// A container with one page on a top window, and a nested container with one page.
struct Tree {
    // Declared first, so it exists before the constructor's body makes the containers on it and
    // goes after the destructor's body has run.
    TopWindow top;
    INT_PTR outer, inner;
    HWND outerWindow, outerPage, innerWindow, innerPage;
    // Outside in: a page must exist before a container can be made on it. The pump at the end lets
    // posted messages finish, so a test starts from a settled tree.
    Tree()
    {
        outer = CreatePanelEx(Ostrel_Any, top, 10, 10, 250, 180, nullptr);
        outerWindow = GetPanelExWindow(outer, -1);
        outerPage = AddPanelExPage(outer, -1);
        inner = CreatePanelEx(Ostrel_Any, outerPage, 20, 30, 120, 90, nullptr);
        innerWindow = GetPanelExWindow(inner, -1);
        innerPage = AddPanelExPage(inner, -1);
        pumpUntilIdle();
    }
    // Destroying the outer window takes the page and the nested container below it along. The
    // check covers a window that is already gone when the test ends.
    ~Tree()
    {
        if (IsWindow(outerWindow))
            DestroyWindow(outerWindow);
    }
};

// A copy of a record's link fields, so that links can be compared by value before and after a
// change. The tests fill it by position, so the order of the members matters; Links{} has null
// everywhere and no controls, which is what a window outside every tree must show.
struct Links {
    HWND rootPanelExWindow, rootPageWindow;
    PanelEx *bufferOwner, *enclosing;
    PanelExPage *rootCurrentPage;
    bool hasTrackedControls;
    // A field added to the struct must be added here too, or the tests would pass over a
    // difference in it.
    bool operator==(const Links &o) const
    {
        return rootPanelExWindow == o.rootPanelExWindow && rootPageWindow == o.rootPageWindow &&
               bufferOwner == o.bufferOwner && enclosing == o.enclosing && rootCurrentPage == o.rootCurrentPage &&
               hasTrackedControls == o.hasTrackedControls;
    }
};

// A window without a record gives the same empty Links as a tracked window outside every tree.
// Where the difference matters, the tests look at trackedWindowOf as well.
Links linksOf(HWND window)
{
    TrackedWindow *t = trackedWindowOf(window);
    if (!t)
        return {};
    // The values follow the order of the members of Links.
    return {t->rootPanelExWindow, t->rootPageWindow,  t->bufferOwner,
            t->enclosingPanelEx,  t->rootCurrentPage, t->hasTrackedControls};
}

// Depth first, a record before its children. It appends to `out` without clearing it and follows
// the records' own child lists, not the window system's.
void collect(TrackedWindow *record, std::vector<TrackedWindow *> &out)
{
    out.push_back(record);
    for (TrackedWindow *c : record->children)
        collect(c, out);
}

}  // namespace

TEST(TrackingKinds, EachWindowClassGivesItsKindAndFlags)
{
    // Loading the library registers the RichEdit20W class; it is not freed, so the class stays for
    // the loop below.
    LoadLibraryW(L"riched20.dll");
    InitCommonControls();
    // Classes registered here by name alone, with the default window procedure, so the kind must
    // come from the name. L"XRICHEDITY" has letters on both sides of RICHEDIT and still has to
    // count as a rich edit, while L"SomethingElse" has to fall through to TRACKED_OTHER.
    for (const wchar_t *name : {L"XRICHEDITY", L"Shell Embedding", L"Internet Explorer_Server", L"Shell DocObject View",
                                L"Ostrel_ScrollbarBox", L"SomethingElse"})
        registerPlainClass(name);
    TopWindow top;
    // One window to make and what its record must say. The class does not decide alone: BUTTON
    // rows differ only in style, and BS_GROUPBOX gives TRACKED_GROUP_BOX where BS_PUSHBUTTON gives
    // TRACKED_BUTTON.
    struct Case {
        const wchar_t *className;
        DWORD style;
        int32_t kind;
        bool noErase, webHost;
    } cases[] = {
        {L"ToolbarWindow32", 0, TRACKED_TOOLBAR, false, false},
        {L"ComboBox", CBS_DROPDOWNLIST, TRACKED_COMBOBOX, false, false},
        {L"EDIT", 0, TRACKED_EDIT, true, false},
        {L"msctls_progress32", 0, TRACKED_PROGRESS, true, false},
        {L"BUTTON", BS_GROUPBOX, TRACKED_GROUP_BOX, true, false},
        {L"BUTTON", 15, TRACKED_GROUP_BOX, true, false},
        {L"BUTTON", BS_PUSHBUTTON, TRACKED_BUTTON, true, false},
        {L"BUTTON", BS_AUTOCHECKBOX, TRACKED_BUTTON, true, false},
        {L"SysTabControl32", 0, TRACKED_TAB, false,
         false},  // erases into its buffer: it leaves its background to WM_ERASEBKGND
        {L"ReBarWindow32", 0, TRACKED_REBAR, false, false},
        {L"ScrollBar", 0, TRACKED_SCROLLBAR, true, false},
        {L"Ostrel_ScrollbarBox", 0, TRACKED_SCROLLBARBOX, false, false},
        {L"STATIC", 0, TRACKED_STATIC, true, false},
        {L"RichEdit20W", 0, TRACKED_RICHEDIT, true, false},
        {L"XRICHEDITY", 0, TRACKED_RICHEDIT, true, false},
        {L"ListBox", 0, TRACKED_LISTBOX, true, false},
        {L"SysListView32", 0, TRACKED_LISTVIEW, true, false},
        {L"SysHeader32", 0, TRACKED_HEADER, false, false},
        {L"msctls_updown32", 0, TRACKED_UPDOWN, false, false},
        {L"SysTreeView32", 0, TRACKED_TREEVIEW, true, false},
        {L"msctls_trackbar32", 0, TRACKED_TRACKBAR, false, false},
        {L"SysMonthCal32", 0, TRACKED_MONTHCAL, false, false},
        {L"Shell Embedding", 0, TRACKED_SHELLEMBEDDING, true, true},
        {L"Internet Explorer_Server", 0, TRACKED_IESERVER, true, true},
        {L"Shell DocObject View", 0, TRACKED_SHELLDOCOBJECTVIEW, true, true},
        {L"SomethingElse", 0, TRACKED_OTHER, false, false},
    };
    // The record is looked up straight after creation, with no messages pumped: tracking has to
    // happen while the window is being made.
    for (const Case &c : cases) {
        HWND window = child(c.className, top, c.style);
        TrackedWindow *record = trackedWindowOf(window);
        ASSERT_NE(record, nullptr) << c.className;
        EXPECT_EQ(record->kind, c.kind) << c.className << " " << c.style;
        EXPECT_EQ(record->noErase, c.noErase) << c.className;
        EXPECT_EQ(record->webHost, c.webHost) << c.className;
        DestroyWindow(window);
    }

    // The edit inside a combo box is told apart from other edits.
    HWND combo = child(L"ComboBox", top, CBS_DROPDOWN, 0, 0, 80, 100);
    // GetComboBoxInfo needs cbSize set beforehand and fails without it. For a CBS_DROPDOWN box
    // hwndItem is the edit inside it.
    COMBOBOXINFO info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    ASSERT_NE(trackedWindowOf(info.hwndItem), nullptr);
    // The class name is that of a plain edit, so the kind depends on the parent; noErase differs
    // too, false here and true for the edit in the table.
    EXPECT_EQ(trackedWindowOf(info.hwndItem)->kind, TRACKED_COMBOEDIT);
    EXPECT_FALSE(trackedWindowOf(info.hwndItem)->noErase);

    Tree tree;
    EXPECT_EQ(trackedWindowOf(tree.outerWindow)->kind, TRACKED_PANELEX);
    EXPECT_EQ(trackedWindowOf(tree.outerPage)->kind, TRACKED_PANELEXPAGE);
}

TEST(TrackingKinds, AMessageOnlyWindowIsNotTracked)
{
    HWND messageOnly = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(messageOnly, nullptr);
    // Null is also what GetParent gives for an unowned top-level window, so tracking cannot use it
    // to tell the two apart; the top window below shows that the latter does get a record.
    ASSERT_EQ(GetParent(messageOnly), nullptr) << "GetParent does not tell it";
    EXPECT_EQ(trackedWindowOf(messageOnly), nullptr);
    TopWindow top;
    EXPECT_NE(trackedWindowOf(top), nullptr) << "a top-level window is";
    DestroyWindow(messageOnly);
}

TEST(TrackingLinks, ControlsOnAPageAreTransparentAndLinkedToTheirContainers)
{
    Tree tree;
    HWND onInner = child(L"BUTTON", tree.innerPage, BS_PUSHBUTTON, 5, 5);
    // A child of the top window itself. The outer container ends at x = 10 + 250 = 260, so at 280
    // the button stands clear of it.
    HWND elsewhere = child(L"BUTTON", tree.top, BS_PUSHBUTTON, 280, 5);
    // child() passes no extended style, so this bit comes from tracking; the button outside the
    // tree must stay without it.
    EXPECT_TRUE(GetWindowLongPtrW(onInner, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    EXPECT_FALSE(GetWindowLongPtrW(elsewhere, GWL_EXSTYLE) & WS_EX_TRANSPARENT);

    // The root links name the outermost container and its current page for the whole tree, however
    // deep a window is nested; `enclosing` names the nearest container. hasTrackedControls is set
    // on the windows that lead to the button, not on the button itself.
    PanelEx *outer = panelRecord(tree.outer), *inner = panelRecord(tree.inner);
    PanelExPage *outerPage = outer->currentPage;
    // The nested container: the outer one owns its buffer, it encloses itself.
    EXPECT_EQ(linksOf(tree.innerWindow), (Links{tree.outerWindow, tree.outerPage, outer, inner, outerPage, 1}));
    EXPECT_EQ(linksOf(tree.innerPage), (Links{tree.outerWindow, tree.outerPage, outer, inner, outerPage, 1}));
    EXPECT_EQ(linksOf(onInner), (Links{tree.outerWindow, tree.outerPage, outer, inner, outerPage, 0}));
    EXPECT_EQ(linksOf(tree.outerPage), (Links{tree.outerWindow, tree.outerPage, outer, outer, outerPage, 1}))
        << "holds controls through the nested container";
    EXPECT_EQ(linksOf(elsewhere), Links{}) << "outside every tree";
    // A window directly on a page is its own page-level ancestor. With no such ancestor the second
    // argument comes back, or the window itself if that is null.
    EXPECT_EQ(findPageLevelAncestor(onInner, nullptr), onInner);
    EXPECT_EQ(findPageLevelAncestor(elsewhere, nullptr), elsewhere) << "the fallback";

    // A window inside a control on the page: its page-level ancestor is the control.
    HWND group = child(L"STATIC", tree.outerPage, 0, 150, 5, 60, 60);
    HWND inGroup = child(L"BUTTON", group, BS_PUSHBUTTON, 2, 2);
    // For a page the fallback comes back, even though the nested container it belongs to stands on
    // the outer page.
    EXPECT_EQ(findPageLevelAncestor(inGroup, nullptr), group);
    EXPECT_EQ(findPageLevelAncestor(tree.innerPage, elsewhere), elsewhere);
    EXPECT_TRUE(trackedWindowOf(group)->shown);
    // Hiding the part first makes the later SW_SHOW a real change. The group gets no SW_SHOW of
    // its own after it is hidden, so its `shown` can turn true again only through the button
    // inside it.
    ShowWindow(inGroup, SW_HIDE);
    EXPECT_FALSE(trackedWindowOf(inGroup)->shown);
    ShowWindow(group, SW_HIDE);
    ShowWindow(inGroup, SW_SHOW);
    EXPECT_TRUE(trackedWindowOf(group)->shown) << "showing a part shows the control on the page";
    DestroyWindow(elsewhere);
}

TEST(TrackingLinks, ShowingAnotherPageOfTheOutermostContainerLinksTheTreeToIt)
{
    Tree tree;
    HWND onInner = child(L"BUTTON", tree.innerPage);
    HWND secondPage = AddPanelExPage(tree.outer, -1);
    HWND onSecond = child(L"EDIT", secondPage);
    // Adding a page does not make it current, so a control on the second page still links to the
    // first one as the root page.
    EXPECT_EQ(linksOf(onSecond).rootPageWindow, tree.outerPage) << "the current page is still the first";
    ShowPanelExPage(tree.outer, 1);
    PanelExPage *current = panelRecord(tree.outer)->currentPage;
    // rootPageWindow is the outermost container's current page, not the page a window stands on:
    // the windows left on the first page must name the second one too.
    for (HWND window :
         {tree.outerWindow, tree.outerPage, secondPage, tree.innerWindow, tree.innerPage, onInner, onSecond}) {
        EXPECT_EQ(linksOf(window).rootPageWindow, secondPage);
        EXPECT_EQ(linksOf(window).rootCurrentPage, current);
    }
    // Switching pages of the nested container leaves the links as they are.
    AddPanelExPage(tree.inner, -1);
    // The button's own page is now no longer the one its container shows, but the root page
    // belongs to the outer container and stays.
    ShowPanelExPage(tree.inner, 1);
    EXPECT_EQ(linksOf(onInner).rootPageWindow, secondPage);
}

TEST(TrackingLinks, ReParentingMovesWindowsBetweenTrees)
{
    Tree tree;
    HWND button = child(L"BUTTON", tree.innerPage);
    TopWindow other;
    // A control moved off the page leaves every tree.
    EXPECT_EQ(SetParent(button, other), tree.innerPage);
    // The record still has a tracked parent, the other top window; only the links into a panel
    // tree are empty.
    EXPECT_EQ(trackedWindowOf(button)->parentTracked, trackedWindowOf(other));
    EXPECT_EQ(linksOf(button), Links{});
    // A container moved off becomes the root of its own tree; the old tree
    // finds it holds no controls any more.
    SetParent(button, tree.innerPage);
    // The button is the one control in this tree, so once the nested container leaves with it,
    // nothing is left to set the flag on the outer page and window.
    EXPECT_TRUE(linksOf(tree.outerPage).hasTrackedControls);
    SetParent(tree.innerWindow, other);
    PanelEx *inner = panelRecord(tree.inner);
    // Now outermost itself, the container is its own root and owns its own buffer; the button
    // below it must follow without having been moved itself.
    EXPECT_EQ(linksOf(tree.innerWindow),
              (Links{tree.innerWindow, tree.innerPage, inner, inner, inner->currentPage, 1}));
    EXPECT_EQ(linksOf(button).bufferOwner, inner);
    EXPECT_FALSE(linksOf(tree.outerPage).hasTrackedControls);
    EXPECT_FALSE(linksOf(tree.outerWindow).hasTrackedControls);
    EXPECT_GT(apiHookCalls(HOOK_SET_PARENT), 0) << "through the detour";
    // Moving back makes the outer container the buffer owner again. It also puts the nested
    // container back below the window that Tree's destructor destroys.
    SetParent(tree.innerWindow, tree.outerPage);
    EXPECT_EQ(linksOf(button).bufferOwner, panelRecord(tree.outer));
}

TEST(TrackingLinks, AParentChangeThatBypassedTheDetourIsFoundWhenTheWindowIsShown)
{
    Tree tree;
    HWND button = child(L"BUTTON", tree.innerPage);
    TopWindow other;
    // The trampoline reaches the system's SetParent without the detour; a null one would mean the
    // hook is not in place and the case could not be set up.
    ASSERT_NE(trampolineSetParent, nullptr);
    ShowWindow(button, SW_HIDE);  // hidden, so the move itself shows and hides nothing
    trampolineSetParent(button, other);
    EXPECT_EQ(trackedWindowOf(button)->parentWindow, tree.innerPage) << "the records do not know yet";
    ShowWindow(button, SW_SHOW);
    // parentWindow is the parent as the record last knew it. Showing the button is what makes
    // tracking compare it with the real parent and link both the old and the new place again.
    EXPECT_EQ(trackedWindowOf(button)->parentWindow, HWND(other));
    EXPECT_EQ(trackedWindowOf(button)->parentTracked, trackedWindowOf(other));
    EXPECT_EQ(linksOf(button), Links{});
    EXPECT_FALSE(linksOf(tree.innerPage).hasTrackedControls) << "the old tree was linked again";
    EXPECT_FALSE(GetWindowLongPtrW(button, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
}

TEST(TrackingLinks, LinkingWhatChangedGivesTheLinksOfAWholeReLink)
{
    // A tree built in a random order of containers, pages and controls, shown
    // and hidden along the way; afterwards a whole re-link must change nothing.
    TopWindow top;
    // The seed is fixed, so a run can be repeated. Adding or removing one draw shifts the later
    // ones and gives a different tree.
    std::mt19937 random(1234);
    INT_PTR root = CreatePanelEx(Ostrel_Any, top, 0, 0, 300, 200, nullptr);
    std::vector<HWND> pages = {AddPanelExPage(root, -1)};
    std::vector<INT_PTR> containers = {root};
    std::vector<HWND> windows;
    for (int step = 0; step < 80; ++step) {
        // Drawn for each step, also for those that do not use a page.
        HWND page = pages[random() % pages.size()];
        switch (random() % 6) {
        case 0: {
            INT_PTR panel = CreatePanelEx(Ostrel_Any, page, int(random() % 100), int(random() % 80), 60, 40, nullptr);
            containers.push_back(panel);
            pages.push_back(AddPanelExPage(panel, -1));
            break;
        }
        case 1:
            pages.push_back(AddPanelExPage(containers[random() % containers.size()], -1));
            break;
        case 2: {
            // Only the button goes into `windows`, so the show and hide steps act on a control
            // inside the holder, not on the holder.
            HWND holder = child(L"STATIC", page, 0, int(random() % 100), 0, 50, 50);
            windows.push_back(child(L"BUTTON", holder));
            break;
        }
        case 3:
            windows.push_back(child(random() % 2 ? L"EDIT" : L"BUTTON", page));
            break;
        case 4:
            if (!windows.empty()) {
                // IsWindowVisible is also false when an ancestor is hidden, so a control on a page
                // that is not showing gets SW_SHOW even if its own style is visible already.
                HWND w = windows[random() % windows.size()];
                ShowWindow(w, IsWindowVisible(w) ? SW_HIDE : SW_SHOW);
            }
            break;
        case 5: {
            INT_PTR panel = containers[random() % containers.size()];
            // The index runs from 0 to 2 whatever the container holds, so a container with a
            // single page can be asked for page 2.
            ShowPanelExPage(panel, INT_PTR(random() % 3));
            break;
        }
        }
    }
    std::vector<TrackedWindow *> records;
    collect(trackedWindowOf(GetPanelExWindow(root, -1)), records);
    // Makes sure the tree has grown large enough for zero differences to mean something.
    ASSERT_GT(records.size(), 60u);
    std::map<TrackedWindow *, Links> before;
    for (TrackedWindow *r : records)
        before[r] = linksOf(r->window);
    // Starting at the root links the whole tree afresh. No window is made or destroyed between the
    // two readings, so the record addresses used as keys stay valid.
    linkTrackedWindow(trackedWindowOf(GetPanelExWindow(root, -1)), nullptr, nullptr);
    int differences = 0;
    for (TrackedWindow *r : records)
        differences += !(linksOf(r->window) == before[r]);
    EXPECT_EQ(differences, 0);
    FreePanelEx(root);
}

TEST(TrackingRecords, RectanglesAndZOrderFollowTheWindows)
{
    Tree tree;
    HWND a = child(L"BUTTON", tree.outerPage, 0, 150, 5, 40, 20);
    HWND b = child(L"EDIT", tree.outerPage, WS_BORDER, 150, 40, 60, 22);
    HWND c = child(L"STATIC", tree.outerPage, 0, 150, 80, 30, 30);
    // A new edge style takes effect on the client area only when the frame is worked out again,
    // which SWP_FRAMECHANGED asks for. This moves the client rectangle while the window rectangle
    // stays as it was.
    SetWindowLongPtrW(b, GWL_EXSTYLE, GetWindowLongPtrW(b, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    SetWindowPos(b, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    MoveWindow(a, 160, 10, 44, 24, FALSE);
    SetWindowPos(tree.innerWindow, nullptr, 25, 35, 110, 80, SWP_NOZORDER);
    SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    for (HWND window : {a, b, c, tree.innerWindow, tree.innerPage, tree.outerPage}) {
        TrackedWindow *t = trackedWindowOf(window);
        // Records hold both rectangles in the parent's client coordinates, so the system's are
        // mapped there, a RECT passing as two points. The button moved to 160,10 with size 44 by
        // 24 must have the window rectangle 160,10,204,34.
        RECT w, cl;
        GetWindowRect(window, &w);
        MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT *>(&w), 2);
        GetClientRect(window, &cl);
        MapWindowPoints(window, GetParent(window), reinterpret_cast<POINT *>(&cl), 2);
        EXPECT_TRUE(EqualRect(&t->windowRect, &w)) << t->kind;
        EXPECT_TRUE(EqualRect(&t->clientRect, &cl)) << t->kind;
    }
    std::vector<HWND> order;
    // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it, so the list runs from top
    // to bottom and the recorded order must do the same.
    for (HWND w = GetWindow(tree.outerPage, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        order.push_back(w);
    std::vector<HWND> recorded;
    for (TrackedWindow *t : trackedChildrenInOrder(trackedWindowOf(tree.outerPage)))
        recorded.push_back(t->window);
    EXPECT_EQ(recorded, order);
    EXPECT_EQ(order.front(), c) << "brought to the top";
}

TEST(TrackingRecords, ARecordGoesWithItsWindowAndLeavesNoAddressBehind)
{
    registerPlainClass(L"SomethingElse");
    Tree tree;
    HWND holder = child(L"SomethingElse", tree.outerPage, 0, 150, 5, 60, 60);
    HWND inside = child(L"BUTTON", holder);
    TrackedWindow *holderRecord = trackedWindowOf(holder);
    TrackedWindow *pageRecord = trackedWindowOf(tree.outerPage);
    // The count is of direct children: the button inside the holder is not among them, so the
    // destruction of both windows lowers it by one, not two.
    const size_t before = pageRecord->children.size();
    // A WM_NCDESTROY that no destruction sent ends nothing: the records stay
    // as they are, linked as before.
    SendMessageW(holder, WM_NCDESTROY, 0, 0);
    EXPECT_EQ(trackedWindowOf(holder), holderRecord);
    EXPECT_EQ(pageRecord->children.size(), before);
    EXPECT_EQ(trackedWindowOf(inside)->parentTracked, holderRecord);
    // The real destruction takes both records, and the page keeps no address of them.
    DestroyWindow(holder);
    // From here on the old handles serve only for lookups, and holderRecord is not touched again.
    // pageRecord is still good because its page lives on.
    EXPECT_EQ(GetPropW(holder, MAKEINTATOM(trackWinAtom)), nullptr);
    EXPECT_EQ(pageRecord->children.size(), before - 1);
    EXPECT_EQ(trackedWindowOf(inside), nullptr);
}

TEST(TrackingRecords, WindowsMadeBeforeTrackingAreTrackedAtTheirNextSizing)
{
    // A thread whose windows are made before its window-watch hook exists.
    bool trackedBefore = true, panelFound = false, pageFound = false, linked = false;
    // Window hooks belong to a thread, so a new one starts without the watch. The results go out
    // through flags whose starting values would fail the checks, and they are read after the join.
    std::thread other([&] {
        TopWindow top;
        INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 0, 0, 100, 80, nullptr);
        HWND page = AddPanelExPage(panel, -1);
        HWND button = child(L"BUTTON", page);
        HWND panelWindow = GetPanelExWindow(panel, -1);
        trackedBefore = trackedWindowOf(panelWindow) != nullptr;
        // A WH_CALLWNDPROC hook sees sent messages before the window procedure does, so the
        // SendMessageW calls below reach the watch at once.
        HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, windowWatchHookProc, nullptr, GetCurrentThreadId());
        // Windows made before the hook are tracked at their next WM_GETMINMAXINFO;
        // children first here, so their parents adopt them.
        for (HWND w : {button, page, panelWindow}) {
            MINMAXINFO limits = {};
            SendMessageW(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        }
        TrackedWindow *record = trackedWindowOf(panelWindow);
        // The link is checked both ways: the record points to its container and the container back
        // to the record.
        panelFound = record && record->panelEx == panelRecord(panel) && panelRecord(panel)->trackedWindow == record;
        TrackedWindow *pageRecord = trackedWindowOf(page);
        pageFound =
            pageRecord && pageRecord->page == panelRecord(panel)->currentPage && pageRecord->parentTracked == record;
        // The children had records before their parents did; hiding and showing the page gives
        // tracking an occasion to link what is below it, after which the button must name the
        // container as its buffer owner.
        ShowWindow(page, SW_HIDE);
        ShowWindow(page, SW_SHOW);
        linked = trackedWindowOf(button) && trackedWindowOf(button)->bufferOwner == panelRecord(panel);
        UnhookWindowsHookEx(hook);
        FreePanelEx(panel);
    });
    other.join();
    EXPECT_FALSE(trackedBefore);
    EXPECT_TRUE(panelFound);
    EXPECT_TRUE(pageFound);
    EXPECT_TRUE(linked);
}
