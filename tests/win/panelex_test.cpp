// PanelEx containers and their pages: creation and release with control IDs,
// the getters, adding, inserting, showing and freeing pages with the current
// page and the parent of new controls, the messages a user callback and the
// container's parent receive, click-through pages, page cursors and switching
// drawing off.
#include <windows.h>
#include <commctrl.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "panel_fixtures.h"
#include "rebars/rebar.h"
#include "core/control_ids.h"
#include "gdi_ledger.h"
#include "runtime/current_parent.h"

using namespace testsupport;
using namespace panelfixtures;

OSTREL_ALSO_CLASSIC

namespace {

// Registering while statics are initialised puts the environment in place before the test run
// starts, so its SetUp has started the toolkit and diverted rendering before the first test.
// GoogleTest owns and deletes the object; the pointer is only there to make the call happen.
const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

// The buffer starts zeroed, so a handle that names no window gives an empty string and the
// comparison fails instead of reading garbage.
std::wstring classOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Reads the window's own style bit. IsWindowVisible would also require every ancestor to be shown,
// which would mix up the state of a page with that of its container.
bool visible(HWND window)
{
    return (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

// Refuses the creation of windows of one class while alive.
class RefuseCreation {
public:
    // The name is stored before the hook goes in, because the hook procedure reads it from its
    // first call on. The hook covers only the calling thread, so the creation to refuse must
    // happen on that thread.
    explicit RefuseCreation(const wchar_t *className)
    {
        refused = className;
        hook_ = SetWindowsHookExW(WH_CBT, cbtHookProc, nullptr, GetCurrentThreadId());
    }
    ~RefuseCreation() { UnhookWindowsHookEx(hook_); }

private:
    // A nonzero answer to HCBT_CREATEWND makes the system abandon the window, and CreateWindowEx
    // returns null to its caller. Everything else goes on down the hook chain.
    static LRESULT CALLBACK cbtHookProc(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_CREATEWND) {
            auto *create = reinterpret_cast<CBT_CREATEWNDW *>(lParam);
            // A class can be given as an atom stored in the pointer itself. It has to be ruled out
            // first, since comparing it as a string would read from an invalid address. The
            // comparison is case-sensitive.
            if (!IS_INTRESOURCE(create->lpcs->lpszClass) && refused == create->lpcs->lpszClass)
                return 1;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    // Static because a hook procedure gets no user pointer. Two objects alive at once would
    // therefore share the name set last.
    static inline std::wstring refused;
    HHOOK hook_;
};

}  // namespace

TEST(PanelExContainer, CreatorReturnsTheIdForAnyAndTheWindowOtherwise)
{
    TopWindow top;
    INT_PTR dynamic = CreatePanelEx(Ostrel_Any, top, 0, 0, 100, 80, nullptr);
    ASSERT_GT(dynamic, 16777215);
    HWND dynamicWindow = GetPanelExWindow(dynamic, -1);
    EXPECT_EQ(getControlWindow(dynamic), dynamicWindow);
    EXPECT_EQ(classOf(dynamicWindow), L"Ostrel_PanelEx");
    EXPECT_FALSE(visible(dynamicWindow)) << "hidden until its first page";

    // With an explicit ID the caller knows the ID already, so the result is the window handle and
    // is cast back here; with Ostrel_Any it is the new ID.
    INT_PTR explicitResult = CreatePanelEx(77, top, 0, 0, 100, 80, nullptr);
    HWND explicitWindow = reinterpret_cast<HWND>(explicitResult);
    ASSERT_TRUE(IsWindow(explicitWindow));
    EXPECT_EQ(getControlWindow(77), explicitWindow);
    EXPECT_EQ(GetPanelExWindow(77, -1), explicitWindow) << "an ID and the window both name it";
    // The refused second creation must leave the first container untouched: the checks below still
    // free it through ID 77.
    EXPECT_EQ(CreatePanelEx(77, top, 0, 0, 10, 10, nullptr), 0) << "an explicit ID in use";

    EXPECT_EQ(FreePanelEx(77), 1);
    EXPECT_FALSE(IsWindow(explicitWindow));
    EXPECT_EQ(getControlWindow(77), nullptr) << "released with the window";
    // The handle outlives its window only as a number. It no longer names a container, so the free
    // reports 0 and not a second success.
    EXPECT_EQ(FreePanelEx(reinterpret_cast<INT_PTR>(explicitWindow)), 0);
    EXPECT_EQ(FreePanelEx(dynamic), 1);
}

TEST(PanelExContainer, FailedCreationsTakeNoIdAndGiveBackTheOneTaken)
{
    TopWindow top;
    // A parent that is no window fails before any ID is taken.
    EXPECT_EQ(CreatePanelEx(78, reinterpret_cast<HWND>(INT_PTR(0x1234)), 0, 0, 10, 10, nullptr), 0);
    // The array is indexed by ID and may still be shorter than 79 entries. The size check avoids
    // reading past its end, and a missing entry counts as not taken.
    EXPECT_EQ(controlIdArray.size() > 78 ? controlIdArray[78] : nullptr, nullptr);

    const size_t dynamicBefore = dynamicControlIdMap.size();
    {
        // The inner scope matters: the hook must be gone before ID 79 is tried again below, or
        // that creation would be refused as well.
        RefuseCreation refuse(L"Ostrel_PanelEx");
        EXPECT_EQ(CreatePanelEx(79, top, 0, 0, 10, 10, nullptr), 0);
        EXPECT_EQ(CreatePanelEx(Ostrel_Any, top, 0, 0, 10, 10, nullptr), 0);
    }
    EXPECT_EQ(dynamicControlIdMap.size(), dynamicBefore) << "the dynamic ID went back";
    // ID 79 was part of a refused creation. Had it stayed registered, this call would return 0, as
    // a creation with an ID in use does.
    INT_PTR again = CreatePanelEx(79, top, 0, 0, 10, 10, nullptr);
    EXPECT_NE(again, 0) << "the explicit ID is free again";
    FreePanelEx(79);
}

TEST(PanelExContainer, GettersAnswerForContainersAndNotForOtherWindows)
{
    TopWindow top;
    INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 5, 6, 150, 90, nullptr);
    // -1 means a container without pages, while a value that names no container gives 0. As 0 is
    // also the index of the first page, the result alone does not tell a caller that the container
    // exists.
    EXPECT_EQ(GetPanelExCurrentPage(panel), -1) << "no pages";
    EXPECT_NE(GetPanelExWindow(panel, -1), nullptr) << "even without pages";
    EXPECT_EQ(GetPanelExWindow(panel, 0), nullptr);
    EXPECT_EQ(GetPanelExWidth(panel), 150);
    EXPECT_EQ(GetPanelExHeight(panel), 90);
    EXPECT_EQ(GetPanelExBufferDC(panel), nullptr) << "before the first paint";

    HWND notPanel = top;
    // Covers a live window of another class, zero, a negative number and a number never handed out
    // as an ID. Each call must answer with its failure value for all four.
    for (INT_PTR other : {reinterpret_cast<INT_PTR>(notPanel), INT_PTR(0), INT_PTR(-5), INT_PTR(123456)}) {
        EXPECT_EQ(GetPanelExCurrentPage(other), 0);
        EXPECT_EQ(GetPanelExWindow(other, -1), nullptr);
        EXPECT_EQ(GetPanelExWidth(other), 0);
        EXPECT_EQ(SetPanelExCallback(other, DefWindowProcW), 0);
        EXPECT_EQ(GetPanelExCallback(other), nullptr);
        EXPECT_EQ(SetPanelExRedraw(other, 0), 0);
        EXPECT_EQ(AddPanelExPage(other, -1), nullptr);
        EXPECT_EQ(FreePanelEx(other), 0);
    }
    EXPECT_EQ(SetPanelExCallback(panel, DefWindowProcW), 1);
    EXPECT_EQ(GetPanelExCallback(panel), DefWindowProcW);

    Fill white(0xFFFFFFFF);
    // The page is needed for the buffer checks: a container stays hidden until its first page, so
    // without one it would not be painted and would have no buffer.
    AddPanelExPage(panel, white.value());
    pumpUntilIdle();
    HBITMAP buffer = GetPanelExBufferImage(panel);
    ASSERT_NE(buffer, nullptr) << "the outermost container has a buffer after its first paint";
    BITMAP facts = {};
    GetObjectW(buffer, sizeof(facts), &facts);
    // Each side is rounded up on its own: 150 becomes 256 and 90 becomes 128. The buffer size
    // therefore must not be used as the container's size.
    EXPECT_EQ(facts.bmWidth, 256) << "150 grows to the next power of two";
    EXPECT_EQ(facts.bmHeight, 128);
    EXPECT_NE(GetPanelExBufferDC(panel), nullptr);
    FreePanelEx(panel);
}

TEST(PanelExPages, AddAndInsertKeepThePageOrderAndTheFirstPageShows)
{
    TopWindow top;
    INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 0, 0, 120, 80, nullptr);
    HWND a = AddPanelExPage(panel, -1);
    HWND b = AddPanelExPageWithImage(panel, -1, nullptr, 0, 0, 0, 0, 0);
    // The order develops as a b, then a c b, then d a c b, then d a c b e. The position may be an
    // index, the window of an existing page, or -1 to append.
    HWND c = InsertPanelExPage(panel, 1, -1);                             // before index 1
    HWND d = InsertPanelExPage(panel, reinterpret_cast<INT_PTR>(a), -1);  // before the window of a
    HWND e = InsertPanelExPage(panel, -1, -1);                            // appended
    ASSERT_TRUE(a && b && c && d && e);
    EXPECT_EQ(InsertPanelExPage(panel, 9, -1), nullptr) << "no page at that index";
    EXPECT_EQ(InsertPanelExPageWithImage(panel, reinterpret_cast<INT_PTR>(HWND(top)), -1, nullptr, 0, 0, 0, 0, 0),
              nullptr);

    const HWND expected[] = {d, a, c, b, e};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(GetPanelExWindow(panel, i), expected[i]) << i;
    EXPECT_EQ(GetPanelExWindow(panel, 5), nullptr);
    EXPECT_EQ(classOf(a), L"Ostrel_PanelExPage");
    // The current page is held to its window and not to a number: page a was index 0 until d went
    // in before it, and is index 1 now without any page switch.
    EXPECT_EQ(GetPanelExCurrentPage(panel), 1) << "the first page added stays current";
    EXPECT_TRUE(visible(a));
    EXPECT_TRUE(visible(GetPanelExWindow(panel, -1)));
    for (HWND later : {b, c, d, e})
        EXPECT_FALSE(visible(later));
    FreePanelEx(panel);
}

TEST(PanelExPages, NewPagesBecomeTheParentOfNewControlsUnlessAskedNot)
{
    TopWindow top;
    INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 0, 0, 120, 80, nullptr);
    HWND first = AddPanelExPage(panel, -1);
    EXPECT_EQ(rt::currentParent(), first);
    HWND quiet = AddPanelExPageWithImage(panel, -1, nullptr, 0, 0, 0, 0, PANELEXPAGE_NOAUTOPARENT);
    EXPECT_EQ(rt::currentParent(), first);
    HWND inserted = InsertPanelExPageWithImage(panel, 0, -1, nullptr, 0, 0, 0, 0, 0);
    EXPECT_EQ(rt::currentParent(), inserted);
    ASSERT_TRUE(quiet);
    // Destroys the window directly instead of going through FreePanelExPage. The current parent
    // must be cleared on this path too, and it becomes null rather than falling back to the
    // earlier page.
    DestroyWindow(inserted);
    EXPECT_EQ(rt::currentParent(), nullptr) << "a destroyed page is no parent";
    FreePanelEx(panel);
}

TEST(PanelExPages, ShowingAndFreeingPagesMoveTheCurrentPage)
{
    TopWindow top;
    INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 0, 0, 120, 80, nullptr);
    HWND pages[4];
    // The first page added becomes current and the later ones are created hidden, so the test
    // starts with index 0 showing.
    for (HWND &page : pages)
        page = AddPanelExPage(panel, -1);

    EXPECT_EQ(ShowPanelExPage(panel, 2), 1);
    EXPECT_EQ(GetPanelExCurrentPage(panel), 2);
    EXPECT_FALSE(visible(pages[0]));
    EXPECT_TRUE(visible(pages[2]));
    EXPECT_EQ(ShowPanelExPage(panel, reinterpret_cast<INT_PTR>(pages[3])), 1) << "by window";
    EXPECT_EQ(GetPanelExCurrentPage(panel), 3);
    // An index without a page and a window that is not one of the pages are both refused with 0,
    // and page 3 has to stay current for the next step.
    EXPECT_EQ(ShowPanelExPage(panel, 7), 0);
    EXPECT_EQ(ShowPanelExPage(panel, reinterpret_cast<INT_PTR>(HWND(top))), 0);

    // Freeing the current page shows the one before it when it was the last.
    EXPECT_EQ(FreePanelExPage(panel, 3), 1);
    EXPECT_EQ(GetPanelExCurrentPage(panel), 2);
    EXPECT_TRUE(visible(pages[2]));
    // ... and the next one otherwise.
    ShowPanelExPage(panel, 0);
    // Pages 0, 1 and 2 are left here. Removing page 0 moves pages[1] from index 1 to index 0, so
    // the current index stays 0 although another window is now shown.
    EXPECT_EQ(FreePanelExPage(panel, 0), 1);
    EXPECT_EQ(GetPanelExWindow(panel, 0), pages[1]);
    EXPECT_EQ(GetPanelExCurrentPage(panel), 0);
    EXPECT_TRUE(visible(pages[1]));
    EXPECT_EQ(FreePanelExPage(panel, 5), 0);

    // -1 frees every page but keeps the container. It succeeds even when there is nothing to free,
    // unlike an index that has no page, which gives 0.
    EXPECT_EQ(FreePanelExPage(panel, -1), 1);
    EXPECT_EQ(GetPanelExCurrentPage(panel), -1);
    EXPECT_FALSE(IsWindow(pages[1]));
    EXPECT_FALSE(IsWindow(pages[2]));
    EXPECT_EQ(FreePanelExPage(panel, -1), 1) << "also with no pages";

    // A container emptied this way is still usable: a new page can be added and becomes the only
    // one.
    HWND only = AddPanelExPage(panel, -1);
    FreePanelExPage(panel, 0);
    EXPECT_FALSE(IsWindow(only));
    EXPECT_EQ(GetPanelExCurrentPage(panel), -1) << "freeing the only page leaves none";
    FreePanelEx(panel);
}

// ---- Messages to the user callback and the container's parent --------------------------

namespace {

// Global because the callback is a plain function without a user pointer. Null means that nothing
// is recorded, which keeps set-up and tear-down messages out. The test that sets it must clear it
// before its recorder goes out of scope.
MessageRecorder *log = nullptr;
// What the callback answers to WM_COMMAND. A nonzero value ends the routing there; a test that
// changes it must set it back to 0, since all tests share it.
LRESULT commandResult = 0;

LRESULT CALLBACK recordingCallback(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (log)
        log->record(window, message, wParam, lParam);
    return message == WM_COMMAND ? commandResult : 0;
}

// A 120 by 80 container at (10, 10) of the top window, with one page at index 0. It is not freed
// explicitly: destroying the top window destroys its child windows as well.
struct RoutingFixture {
    TopWindow top;
    MessageRecorder recorder;
    INT_PTR panel;
    HWND panelWindow, page;
    // The recorder is connected last, after the pending messages are pumped, so creation and the
    // first paint leave no entries. The top window is watched too, which lets a test see what the
    // container sends on to its parent.
    RoutingFixture()
    {
        panel = CreatePanelEx(Ostrel_Any, top, 10, 10, 120, 80, recordingCallback);
        panelWindow = GetPanelExWindow(panel, -1);
        page = AddPanelExPage(panel, -1);
        pumpUntilIdle();
        // Sequences are compared as a whole, so messages outside this list, such as painting, must
        // not be recorded. A message used in a new expectation has to be added here.
        recorder.onlyMessages({WM_COMMAND, WM_NOTIFY, WM_HYPERLINKHOVER, WM_HYPERLINKCLICK, WM_REBARHEIGHTCHANGED,
                               WM_SKINCHANGED, WM_LBUTTONDOWN, WM_SIZE, WM_DESTROY, WM_NCDESTROY, WM_CTLCOLORSTATIC,
                               WM_USER + 7});
        recorder.watch(top, true);
        log = &recorder;
    }
    // Runs before the members are destroyed. The recorder goes first and the top window after it,
    // so the callback must no longer hold a pointer to the recorder when the window's destruction
    // reaches it.
    ~RoutingFixture() { log = nullptr; }
};

}  // namespace

TEST(PanelExMessages, CommandsGoToTheCallbackAndOnUnlessItAnswers)
{
    RoutingFixture f;
    struct Case {
        LRESULT callbackAnswer;
        bool reachesParent;
    } cases[] = {{0, true}, {1, false}};
    for (const Case &c : cases) {
        f.recorder.clear();
        commandResult = c.callbackAnswer;
        // Sent to the page, because controls on a page notify their parent. SendMessageW returns
        // only after the routing is complete, so the record can be compared at once without
        // pumping.
        SendMessageW(f.page, WM_COMMAND, MAKEWPARAM(42, BN_CLICKED), 0);
        std::vector<ExpectedMessage> expected = {{WM_COMMAND, MSG_WPARAM, MAKEWPARAM(42, BN_CLICKED), 0}};
        if (c.reachesParent)
            expected.push_back({WM_COMMAND, MSG_WPARAM | MSG_PARENT, MAKEWPARAM(42, BN_CLICKED), 0});
        std::string why;
        EXPECT_TRUE(f.recorder.matchesSequence(expected, &why)) << why;
        // The command was sent to the page, yet the callback sees the container window for it.
        // Other messages, such as WM_NOTIFY, arrive with the page window.
        EXPECT_EQ(f.recorder.messages()[0].window, f.panelWindow) << "the callback gets the container window";
    }
    commandResult = 0;
}

TEST(PanelExMessages, EachMessageReachesTheCallbackWithItsWindow)
{
    RoutingFixture f;
    NMHDR header = {f.page, 1, NM_CLICK};
    SendMessageW(f.page, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&header));
    SendMessageW(f.page, WM_HYPERLINKHOVER, 3, 4);
    SendMessageW(f.page, WM_SKINCHANGED, 0, 99);
    SendMessageW(f.page, WM_USER + 7, 5, 6);
    // Resizing the container also resizes its page, but the callback is expected to get a single
    // WM_SIZE, the container's.
    SetWindowPos(f.panelWindow, nullptr, 0, 0, 140, 90, SWP_NOMOVE | SWP_NOZORDER);
    // Marks the border between the messages sent by hand and those of the destruction, so that a
    // late message of the first group cannot pass as one of the second.
    f.recorder.separate();
    DestroyWindow(f.panelWindow);

    std::string why;
    EXPECT_TRUE(f.recorder.matchesSequence(
        {
            {WM_NOTIFY, MSG_WPARAM, 1, 0},  // page window, not sent further
            {WM_HYPERLINKHOVER, MSG_WPARAM | MSG_LPARAM, 3, 4},
            {WM_HYPERLINKHOVER, MSG_WPARAM | MSG_LPARAM | MSG_PARENT, 3, 4},  // always sent on
            {WM_SKINCHANGED, MSG_LPARAM, 0, 99},                              // container window
            {WM_SKINCHANGED, MSG_LPARAM, 0, 99},                              // then page window
            {WM_USER + 7, MSG_WPARAM | MSG_LPARAM, 5, 6},
            {WM_SIZE, MSG_LPARAM, 0, MAKELPARAM(140, 90)},
            {RECORD_SEPARATOR, 0, 0, 0},
            {WM_DESTROY, 0, 0, 0},    // container window
            {WM_DESTROY, 0, 0, 0},    // page window, as any other page message
            {WM_NCDESTROY, 0, 0, 0},  // container window
        },
        &why))
        << why;
    const auto &m = f.recorder.messages();
    // The loop below indexes an array of 11 windows by message number, so a different count has to
    // stop the test here.
    ASSERT_EQ(m.size(), 11u);
    // In the order of the expected sequence. Null stands for entries whose window is not checked:
    // the message passed to the parent and the separator.
    const HWND windows[] = {f.page,        f.page,  nullptr,       f.panelWindow, f.page,       f.page,
                            f.panelWindow, nullptr, f.panelWindow, f.page,        f.panelWindow};
    for (size_t i = 0; i < m.size(); ++i) {
        if (windows[i]) {
            EXPECT_EQ(m[i].window, windows[i]) << "message " << i;
        }
    }
}

TEST(PanelExMessages, TheContainerSizesItsPageToItsClientArea)
{
    RoutingFixture f;
    SetWindowPos(f.panelWindow, nullptr, 0, 0, 170, 60, SWP_NOMOVE | SWP_NOZORDER);
    RECT page;
    GetClientRect(f.page, &page);
    EXPECT_EQ(page.right, 170);
    EXPECT_EQ(page.bottom, 60);
    // An unchanged client size leaves the page alone; the callback still hears of it.
    SetWindowPos(f.page, nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER);
    f.recorder.clear();
    // Repeats the size the container already has. The page was set to 50 by 50 by hand just
    // before, so its width would jump back to 170 if the container laid it out again.
    SendMessageW(f.panelWindow, WM_SIZE, 0, MAKELPARAM(170, 60));
    GetClientRect(f.page, &page);
    EXPECT_EQ(page.right, 50);
    std::string why;
    EXPECT_TRUE(f.recorder.matchesSequence({{WM_SIZE, 0, 0, 0}}, &why)) << why;
}

TEST(PanelExMessages, WithoutPagesOnlyCreationAndDestructionAreHandled)
{
    TopWindow top;
    MessageRecorder recorder;
    // Connected before the creation, unlike in the fixture, so a WM_SIZE passed on during creation
    // would show up as well as the one from the resize below.
    log = &recorder;
    recorder.onlyMessages({WM_SIZE, WM_DESTROY, WM_NCDESTROY});
    INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 0, 0, 50, 50, recordingCallback);
    HWND window = GetPanelExWindow(panel, -1);
    SetWindowPos(window, nullptr, 0, 0, 60, 60, SWP_NOMOVE | SWP_NOZORDER);
    DestroyWindow(window);
    log = nullptr;
    std::string why;
    EXPECT_TRUE(recorder.matchesSequence({{WM_DESTROY, 0, 0, 0}, {WM_NCDESTROY, 0, 0, 0}}, &why)) << why;
}

TEST(PanelExMessages, ASecondFreeDuringDestructionDoesNothing)
{
    TopWindow top;
    // The callback must be a lambda without captures to convert to WNDPROC, so what it shares with
    // the test has to be static.
    static INT_PTR freeing = 0;
    static int secondResult = -1;
    static int destroyMessages = 0;
    WNDPROC callback = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // The free below sends WM_DESTROY, and this calls FreePanelEx again from inside it. The
        // nested call must return 1 without destroying anew; a second WM_DESTROY would raise the
        // count to 2. Only the first message makes the nested call, so a failure cannot recurse
        // without end.
        if (message == WM_DESTROY && ++destroyMessages == 1)
            secondResult = FreePanelEx(freeing);
        return 0;
    };
    freeing = CreatePanelEx(Ostrel_Any, top, 0, 0, 50, 50, callback);
    EXPECT_EQ(FreePanelEx(freeing), 1);
    EXPECT_EQ(secondResult, 1);
    EXPECT_EQ(destroyMessages, 1) << "the destruction started again";
}

// A WM_DESTROY that no destruction sent leaves the container alive: freeing
// it afterwards still destroys it with everything on it, whether it was shown
// or hidden (as DestroyWindow leaves a container it really destroys) when the
// message came.
TEST(PanelExMessages, AFreeAfterAStrayDestroyMessageFreesEverything)
{
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden container" : "shown container");
        TopWindow top;
        INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 0, 0, 200, 150, nullptr);
        HWND page = AddPanelExPage(panel, 0);
        // A plain control and a nested container with its own page give the tree several levels,
        // so anything left behind by the free is found by the count at the end.
        CreateWindowW(L"EDIT", L"text", WS_CHILD | WS_VISIBLE, 10, 10, 100, 24, page, nullptr, nullptr, nullptr);
        INT_PTR inner = CreatePanelEx(Ostrel_Any, page, 10, 50, 80, 60, nullptr);
        AddPanelExPage(inner, 0);
        pumpUntilIdle();
        HWND window = GetPanelExWindow(panel, -1);
        ASSERT_TRUE(IsWindowVisible(window));
        if (hidden)
            ShowWindow(window, SW_HIDE);
        // Only the message is sent, so the window still exists afterwards. A container that took
        // it as proof of its destruction would make the following free do nothing.
        SendMessageW(window, WM_DESTROY, 0, 0);
        EXPECT_EQ(FreePanelEx(panel), 1);
        pumpUntilIdle();
        EXPECT_FALSE(IsWindow(window));
        int left = 0;
        // EnumChildWindows visits descendants at every depth, so a leftover control deep in the
        // tree counts too.
        EnumChildWindows(
            top,
            [](HWND, LPARAM count) -> BOOL {
                ++*reinterpret_cast<int *>(count);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&left));
        EXPECT_EQ(left, 0) << "windows left on the top window";
    }
}

// ---- Input on pages ----------------------------------------------------------------------

TEST(PanelExInput, AClickTransparentPageLetsClicksThroughToTheWindowBeneath)
{
    RoutingFixture f;
    SetForegroundWindow(f.top);
    pumpUntilIdle();
    // Bringing the window to the front can cause messages of its own; they are dropped so that
    // only the click remains.
    f.recorder.clear();
    clickAt(f.page, 20, 20);
    pumpUntilIdle();
    std::string why;
    EXPECT_TRUE(f.recorder.matchesSequence({{WM_LBUTTONDOWN, MSG_LPARAM, 0, MAKELPARAM(20, 20)}}, &why)) << why;
    EXPECT_EQ(f.recorder.messages().empty() ? nullptr : f.recorder.messages()[0].window, f.page);

    // PANELEXPAGE_KEEP in the other arguments leaves the fill, image and layout as they are, so
    // only the hit-test flag changes.
    SetPanelExPageBackground(f.panel, 0, PANELEXPAGE_KEEP, reinterpret_cast<HANDLE>(INT_PTR(PANELEXPAGE_KEEP)),
                             PANELEXPAGE_KEEP, PANELEXPAGE_KEEP, PANELEXPAGE_KEEP, PANELEXPAGE_KEEP,
                             PANELEXPAGE_HITTRANSPARENT, 1);
    f.recorder.clear();
    // The same screen point as before. The page fills the container, which lies at (10, 10), so
    // (20, 20) on the page is (30, 30) in the top window's client area.
    clickAt(f.page, 20, 20);
    pumpUntilIdle();
    // The click lands on the top window, at the page's point in its client area.
    EXPECT_TRUE(f.recorder.matchesSequence({{WM_LBUTTONDOWN, MSG_LPARAM | MSG_PARENT, 0, MAKELPARAM(30, 30)}}, &why))
        << why;
}

TEST(PanelExInput, ThePageCursorShowsOnMouseMessages)
{
    RoutingFixture f;
    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    // The returned handle can be compared with LoadCursorW's because system cursors are shared:
    // loading one again gives the same handle.
    EXPECT_EQ(SetPanelExPageCursor(f.panel, 0, 32649), hand) << "a system cursor ID is loaded";
    EXPECT_EQ(SetPanelExPageCursor(f.panel, 3, 32649), nullptr) << "no such page";
    SetForegroundWindow(f.top);
    moveMouseTo(f.page, 30, 30);
    pumpUntilIdle();
    // Sent directly after the real pointer move, so the cursor has certainly been handled by the
    // time GetCursor reads it.
    SendMessageW(f.page, WM_MOUSEMOVE, 0, MAKELPARAM(30, 30));
    EXPECT_EQ(GetCursor(), hand);
    SetPanelExPageCursor(f.panel, 0, 0);
    SendMessageW(f.page, WM_MOUSEMOVE, 0, MAKELPARAM(30, 30));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW)) << "0 shows the arrow";
}

// ---- Switching drawing off ----------------------------------------------------------------

TEST(PanelExRedraw, SwitchingDrawingOffStopsRefreshesOfTheWholeTree)
{
    TopWindow top;
    Fill red(0xFFFF0000), blue(0xFF0000FF);
    INT_PTR outer = CreatePanelEx(Ostrel_Any, top, 0, 0, 200, 150, nullptr);
    HWND outerPage = AddPanelExPage(outer, red.value());
    INT_PTR inner = CreatePanelEx(Ostrel_Any, outerPage, 20, 20, 60, 40, nullptr);
    AddPanelExPage(inner, red.value());
    pumpUntilIdle();

    EXPECT_EQ(SetPanelExRedraw(inner, 0), 1) << "switches the outermost container's drawing";
    EXPECT_TRUE(panelRecord(outer)->dontDraw);
    // The two results differ although neither call draws: the outermost container reports 1 while
    // a container nested in it reports 0.
    EXPECT_EQ(RefreshPanelEx(outer, nullptr, 0), 1) << "the switched-off container itself";
    EXPECT_EQ(RefreshPanelEx(inner, nullptr, 0), 0) << "a container inside it";
    SetPanelExPageBackground(outer, 0, blue.value(), nullptr, 0, 0, 0, 0, 0, 0);
    // The point (100, 100) lies on the outer page and outside the inner container, which covers 20
    // to 80 across and 20 to 60 down. It still shows the old red although the page's fill is
    // already blue.
    EXPECT_EQ(Screen(top).at(100, 100), 0xFF0000u) << "nothing was drawn";

    EXPECT_EQ(SetPanelExRedraw(outer, 1), 1);
    RefreshPanelEx(outer, nullptr, 0);
    EXPECT_EQ(Screen(top).at(100, 100), 0x0000FFu);
    FreePanelEx(outer);
}

TEST(PanelExRedraw, SetRedrawSuspendsTheTrackedSubtreeOfAContainerInATree)
{
    TopWindow top;
    INT_PTR outer = CreatePanelEx(Ostrel_Any, top, 0, 0, 200, 150, nullptr);
    HWND outerPage = AddPanelExPage(outer, -1);
    INT_PTR inner = CreatePanelEx(Ostrel_Any, outerPage, 20, 20, 60, 40, nullptr);
    HWND innerWindow = GetPanelExWindow(inner, -1);
    HWND innerPage = AddPanelExPage(inner, -1);
    HWND button =
        CreateWindowW(L"BUTTON", L"b", WS_CHILD | WS_VISIBLE, 0, 0, 30, 20, innerPage, nullptr, nullptr, nullptr);
    pumpUntilIdle();
    // Reads the inner container, its page and the button on it, one window from each level of the
    // subtree, so a step that misses a level shows up.
    auto counts = [&] {
        return std::vector<int>{trackedWindowOf(innerWindow)->suspendCount, trackedWindowOf(innerPage)->suspendCount,
                                trackedWindowOf(button)->suspendCount};
    };
    struct Step {
        WPARAM redraw;
        // The suspensions nest: two 0s raise the count to 2 and need two 1s to undo. A further 1
        // leaves it at 0 instead of going negative, and a value other than 0 and 1 does not
        // suspend either.
        int expected;
    } steps[] = {{0, 1}, {0, 2}, {1, 1}, {1, 0}, {1, 0}, {TRUE + 1, 0}};
    for (const Step &step : steps) {
        SendMessageW(innerWindow, WM_SETREDRAW, step.redraw, 0);
        EXPECT_EQ(counts(), (std::vector<int>{step.expected, step.expected, step.expected})) << step.redraw;
    }
    EXPECT_FALSE(panelRecord(outer)->dontDraw) << "the message did not reach the container's own procedure";
    EXPECT_EQ(trackedWindowOf(outerPage)->suspendCount, 0) << "only the subtree";

    // A suspended window's paint only validates.
    SendMessageW(button, WM_SETREDRAW, 0, 0);
    InvalidateRect(button, nullptr, TRUE);
    // The answer 1 and the empty update region show that the paint was consumed. Without the
    // validation Windows would keep generating WM_PAINT for the button.
    EXPECT_EQ(SendMessageW(button, WM_PAINT, 0, 0), 1);
    EXPECT_FALSE(GetUpdateRect(button, nullptr, FALSE));
    // Balances the suspension above, so the button's count is back at 0 before the tree is freed.
    SendMessageW(button, WM_SETREDRAW, 1, 0);
    FreePanelEx(outer);
}

// ---- Scroll messages, hosted rebars, looks of pages not shown ----------------------------------

TEST(PanelExScrolling, TheBarsScrollMessagesMoveThePositionByWhatTheBarAllows)
{
    RoutingFixture f;
    // The test supplies its own bar and enters it in the page's record below, so the scroll
    // handling is exercised without laying out a scrolled page.
    HWND bar =
        CreateWindowW(L"ScrollBar", L"", WS_CHILD | SBS_HORZ, 0, 60, 100, 16, f.panelWindow, nullptr, nullptr, nullptr);
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 100;
    info.nPage = 20;
    SetScrollInfo(bar, SB_CTL, &info, FALSE);
    PanelExPage *page = panelRecord(f.panel)->currentPage;
    page->horizontalBar = bar;
    page->autoScroll = true;
    // A line is 10 and a page is 20, the bar's nPage. The highest position is nMax - nPage + 1 =
    // 100 - 20 + 1 = 81, so SB_RIGHT stops at 81 and a further line right stays there. At the
    // other end, a line left from 5 stops at 0 and not at -5.
    struct Step {
        WORD code, thumb;
        int position;  // the page's scroll position and the bar's afterwards
    } steps[] = {
        {SB_LINERIGHT, 0, 10},    {SB_PAGERIGHT, 0, 30}, {SB_THUMBTRACK, 50, 50}, {SB_LINELEFT, 0, 40},
        {SB_PAGELEFT, 0, 20},     {SB_LEFT, 0, 0},       {SB_RIGHT, 0, 81},       {SB_LINERIGHT, 0, 81},
        {SB_THUMBPOSITION, 5, 5}, {SB_LINELEFT, 0, 0},   {SB_ENDSCROLL, 0, 0},
    };
    for (const Step &step : steps) {
        SendMessageW(f.panelWindow, WM_HSCROLL, MAKEWPARAM(step.code, step.thumb), reinterpret_cast<LPARAM>(bar));
        EXPECT_EQ(page->scrollX, step.position) << "code " << step.code;
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), step.position) << "code " << step.code;
    }
    // Another window's scroll messages, or a page without auto-scroll, change nothing.
    SendMessageW(f.panelWindow, WM_HSCROLL, SB_LINERIGHT, 0);
    // With auto-scroll off the bar itself is named in the message, so only the flag can be what
    // stops a move from 0 to 10.
    page->autoScroll = false;
    SendMessageW(f.panelWindow, WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(page->scrollX, 0);
    // Takes the test's bar out of the page's record again before the fixture is torn down.
    page->horizontalBar = nullptr;
}

TEST(PanelExPages, RebarsOnAPageFollowItsWidth)
{
    RoutingFixture f;
    // CCS_NORESIZE keeps the control from sizing itself to its parent, so a width of 150 can only
    // come from the container's handling.
    HWND rebar = CreateWindowExW(0, REBARCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | CCS_NORESIZE, 0, 0, 30, 20, f.page,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(rebar, nullptr);
    RebarRecord record = {};
    record.window = rebar;
    record.parent = f.page;
    // The resize finds rebars through this global list and not by looking at the page's children,
    // so the record must be in it before the container changes size.
    rebarList.append(record);
    SetWindowPos(f.panelWindow, nullptr, 0, 0, 150, 70, SWP_NOMOVE | SWP_NOZORDER);
    RECT r;
    GetWindowRect(rebar, &r);
    EXPECT_EQ(r.right - r.left, 150);
    EXPECT_EQ(r.bottom - r.top, int(SendMessageW(rebar, RB_GETBARHEIGHT, 0, 0)));
    EXPECT_EQ(rebarList.last()->firstSized, -1);
    // The list is shared by the whole process. An entry left in it would name a window that is
    // destroyed with the fixture.
    rebarList.clear();
}

TEST(PanelExPages, ChangingTheLooksOfAPageNotShownPaintsNothing)
{
    TopWindow top;
    static int paints = 0;
    WNDPROC counting = [](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        paints += message == WM_PAINT;
        return 0;
    };
    INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 0, 0, 100, 60, counting);
    AddPanelExPage(panel, -1);
    AddPanelExPage(panel, -1);
    pumpUntilIdle();
    // Drops the paints of creation and first showing, so the counts below belong to the setters
    // alone.
    paints = 0;
    Fill red(0xFFFF0000);
    // Page 1 was added second and is not current, so its new look is stored without a repaint.
    EXPECT_EQ(SetPanelExPageBackground(panel, 1, red.value(), nullptr, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(SetPanelExPageOpacity(panel, 1, 100, 0), 1);
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(SetPanelExPageOpacity(panel, 0, 200, 0), 1);
    // No messages are pumped since the setter was called, so the count shows that the paint took
    // place inside the call.
    EXPECT_EQ(paints, 1) << "the current page repaints at once";
    EXPECT_EQ(SetPanelExPageOpacity(panel, 0, 220, 1), 1);
    EXPECT_EQ(paints, 1) << "unless asked not to";
    EXPECT_EQ(SetPanelExPageOpacity(panel, 2, 220, 0), 0) << "no such page";
    FreePanelEx(panel);
}

// ---- Resources ------------------------------------------------------------------------------------

TEST(PanelExResources, CreateFreeCyclesGiveBackEveryObject)
{
    ASSERT_TRUE(GdiLedger::install());
    TopWindow top(400, 300);
    Fill gradient(1, 0xFFFF0000, 0xFF0000FF), translucent(0x80FFFFFF);
    // The fills and bitmaps are made once outside the cycle and reused by each round, so they
    // weigh equally in both snapshots and must survive the freeing of the containers that use
    // them.
    HBITMAP picture = solidBitmap(20, 20, 0xFF00FF00);
    HBITMAP frame = solidBitmap(32, 32, 0xFF202020);
    const RECT slice = {8, 8, 24, 24};
    // One round passes through tiled, bordered and masked second-layer images, a nested
    // translucent container, a partial refresh and a page switch. The outer container is freed
    // with the inner one still on it, so the nested one must give back its objects without a call
    // of its own.
    auto cycle = [&] {
        INT_PTR outer = CreatePanelEx(Ostrel_Any, top, 0, 0, 380, 280, nullptr);
        HWND page = AddPanelExPageWithImage(outer, gradient.value(), picture, 0, 0, 0, 0, PANELEXPAGE_TILE);
        SetPanelExPageBorderImage(outer, 0, frame, BORDERMASK_FROMIMAGE, &slice, nullptr, 1);
        SetPanelExPageBackground(outer, 0, PANELEXPAGE_KEEP, picture, 5, 5, 0, 0,
                                 PANELEXPAGE_SECONDLAYER | PANELEXPAGE_MASKED, 1);
        INT_PTR inner = CreatePanelEx(Ostrel_Any, page, 30, 30, 120, 90, nullptr);
        AddPanelExPage(inner, translucent.value());
        SetPanelExPageOpacity(inner, 0, 128, 1);
        AddPanelExPage(inner, -1);
        CreateWindowW(L"STATIC", L"label", WS_CHILD | WS_VISIBLE, 200, 40, 80, 30, page, nullptr, nullptr, nullptr);
        // Objects made only while painting, such as the buffer, exist only once a paint has run;
        // without pumping, the round would not cover them.
        pumpUntilIdle(10);
        RECT part = {0, 0, 50, 50};
        RefreshPanelEx(inner, &part, 0);
        ShowPanelExPage(inner, 1);
        FreePanelExPage(inner, 0);
        FreePanelEx(outer);
        pumpUntilIdle(10);
    };
    cycle();  // first use makes what lasts (window classes, themed image sets)
    const size_t ids = dynamicControlIdMap.size();
    GdiCounts before = GdiLedger::snapshot();
    const char *value = std::getenv("OSTREL_PANEL_CYCLES");
    // atoi gives 0 for text that is not a number, so an unset, non-numeric, zero or negative
    // setting falls back to 20 rounds.
    const int cycles = value && std::atoi(value) > 0 ? std::atoi(value) : 20;
    for (int i = 0; i < cycles; ++i)
        cycle();
    GdiCounts change = GdiLedger::snapshot() - before;
    EXPECT_TRUE(change.zero()) << cycles << " cycles: " << change.describe();
    EXPECT_EQ(dynamicControlIdMap.size(), ids);
    DeleteObject(picture);
    DeleteObject(frame);
}
