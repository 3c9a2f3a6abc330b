// Rebars through their public functions: creation (styles, class brush, the
// ID given back when creation fails), band ids, inserts, removal, showing and
// moving, band heights (class-checked toolbar sizes), toolbars in bands,
// per-band styles and backgrounds, bands the application inserted itself, the
// height announcement once per real change and per rebar, fill-height and
// resizable bands, the Office backgrounds as pixels of the shared images
// (this system's rebar paints no band bitmaps), layout files (round trip
// and hostile files), the chevron menu of clipped buttons, and freeing.
// OSTREL_ALSO_CLASSIC: runs again with visual styles off.
#include "rebar_fixtures.h"
#include <map>
#include "rebars/portable/rebar_layout_file.h"
#include "menus/menu_tracking.h"
#include "core/colour.h"
#include "core/control_ids.h"
#include "runtime/files.h"
#include "runtime/image.h"
#include "tests/support/folder_fixtures.h"
#include "tests/support/temporary_names.h"
#include <functional>

#include <fstream>

using namespace testsupport;
using namespace toolbarfixtures;
using namespace rebarfixtures;

namespace {

// Registered while static variables are initialised, so the environment is in place before the
// first test runs. Googletest owns the pointer from here on and deletes it itself. The variable
// exists because a call at namespace scope needs something to initialise.
const auto *started = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

// The log of received messages and the toolkit's lists outlive a single test, so each test starts
// with an empty log and ends by freeing what it left. A test's own RebarWindow and ToolbarWindow
// locals are destroyed before TearDown runs. The check on rebarBandList then fails the test that
// leaked a band record, not a later one.
class Rebars : public ::testing::Test {
protected:
    void SetUp() override { received().clear(); }
    void TearDown() override
    {
        // Minus one asks for all rebars and answers success when there are none, so this also
        // works for a test that freed its own.
        FreeRebar(-1);
        FreeToolbar(-1);
        FreeMenu(-1);
        EXPECT_TRUE(rebarBandList.empty());
    }
};

const wchar_t *const NO_TEXT = L"";

}  // namespace

// ---- Creation -------------------------------------------------------------------------------

TEST_F(Rebars, CreateRebarMakesAListedRebarOnASubclassedParent)
{
    // The last bit has the same value as WS_BORDER. The toolkit takes it as an option of its own,
    // and the check further down makes sure it does not reach the window as a border.
    RebarWindow host(RBS_VARHEIGHT | RBS_BANDBORDERS | 0x800000);
    ASSERT_NE(host.id(), 0);
    ASSERT_NE(host.rebar(), nullptr);
    EXPECT_TRUE(isRebarWindow(host.rebar()));
    EXPECT_EQ(GetParent(host.rebar()), host.window());
    EXPECT_EQ(currentRebarId, host.id());
    EXPECT_EQ(GetRebarHandle(int(host.id())), host.rebar());
    // Passes the window handle where an id is expected. Functions such as ShowRebarBand take
    // either one, but GetRebarHandle looks up ids and answers null here.
    EXPECT_EQ(GetRebarHandle(int(reinterpret_cast<INT_PTR>(host.rebar()))), nullptr) << "ids only";

    LONG_PTR style = GetWindowLongPtrW(host.rebar(), GWL_STYLE);
    EXPECT_TRUE(style & CCS_NODIVIDER);
    EXPECT_TRUE(style & RBS_BANDBORDERS) << "kept without a background";
    EXPECT_FALSE(style & 0x800000) << "an option bit, not a border";
    // The background brush belongs to the window class, not to one window, so it is read with
    // GetClassLongPtrW. With the null brush the class background paints nothing.
    EXPECT_EQ(GetClassLongPtrW(host.rebar(), GCLP_HBRBACKGROUND),
              reinterpret_cast<LONG_PTR>(GetStockObject(NULL_BRUSH)));
    // The parent's procedure is replaced when the rebar is created. Later tests build on this:
    // they send WM_NOTIFY and WM_SIZE to the host window and expect the toolkit to act on them.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(host.window(), GWLP_WNDPROC)), barHostWindowProc);
    EXPECT_TRUE(GetWindowLongPtrW(host.window(), GWL_STYLE) & WS_CLIPCHILDREN);
    EXPECT_NE(bandResizeMouseHook, nullptr);
    // The template holds the style of a band that is added with style 0, as
    // ABandStyleAppliesToThatBandOnly checks on a real band.
    EXPECT_EQ(host.record()->bandTemplate.fStyle, UINT(RBBS_CHILDEDGE));
}

// The same explicit id is used twice, first with a parent that does not exist and then with a real
// one. If the failed call kept 4321 registered, the second call would find it taken and fail too.
TEST_F(Rebars, AnExplicitIdIsGivenBackWhenTheWindowCannotBeMade)
{
    MessageBoxRecorder boxes;
    HWND window = createTestWindow(200, 100);
    HWND noWindow = reinterpret_cast<HWND>(intptr_t(0x7FFF0));
    EXPECT_EQ(CreateRebar(4321, noWindow, nullptr, 0, 0), 0);
    INT_PTR made = CreateRebar(4321, window, nullptr, 0, 0);
    EXPECT_NE(made, 0) << "the failed call did not keep the id";
    // For an id chosen by the caller the answer is the window handle, not the id, so the value is
    // compared as a handle.
    EXPECT_EQ(reinterpret_cast<HWND>(made), GetRebarHandle(4321));
    EXPECT_TRUE(boxes.boxes().empty());
    // This rebar was made without the RebarWindow fixture, so the test cleans up by hand: first
    // the rebar, then its id, and the parent window last.
    FreeRebar(4321);
    releaseControlId(4321);
    DestroyWindow(window);
}

// The Office style constant shares its bit with WS_MAXIMIZE, so it has to be taken out of the
// style before the window is made. Band borders come off for an Office style as well as for a
// plain background bitmap, and the two rebars here cover one case each.
TEST_F(Rebars, AnOfficeStyleOrBackgroundTakesTheBandBordersOff)
{
    RebarWindow office(RBS_BANDBORDERS | UISTYLE_OFFICE2003);
    EXPECT_FALSE(GetWindowLongPtrW(office.rebar(), GWL_STYLE) & RBS_BANDBORDERS);
    EXPECT_FALSE(GetWindowLongPtrW(office.rebar(), GWL_STYLE) & WS_MAXIMIZE) << "0x1000000 chooses the style only";
    EXPECT_EQ(office.record()->bandBordersRemoved, 1);
    EXPECT_EQ(office.record()->uiStyle, UISTYLE_OFFICE2003);

    OwnedBitmap bitmap(32, 32, 0xFF336699);
    RebarWindow withBitmap(RBS_BANDBORDERS, bitmap.get());
    EXPECT_FALSE(GetWindowLongPtrW(withBitmap.rebar(), GWL_STYLE) & RBS_BANDBORDERS);
    // No rebar is named: the band goes to the current one, which is the rebar created last, so
    // withBitmap and not office.
    int id = AddRebarBand(reinterpret_cast<INT_PTR>(withBitmap.child(50, 20)), NO_TEXT, 100, 50, 0, nullptr, 0);
    REBARBANDINFOW info = bandInfo(withBitmap.rebar(), 0, RBBIM_STYLE | RBBIM_BACKGROUND | RBBIM_ID);
    EXPECT_EQ(int(info.wID), id);
    EXPECT_EQ(info.hbmBack, bitmap.get());
    // RBBS_FIXEDBMP keeps the bitmap in place when the band is resized, so the background reads as
    // one picture behind the bands.
    EXPECT_TRUE(info.fStyle & RBBS_FIXEDBMP);
}

// ---- Bands ------------------------------------------------------------------------------------

TEST_F(Rebars, BandIdsAreNeverHandedOutTwice)
{
    // Ids come from a count that removal does not turn back. After adding 1 and 2 and removing 1,
    // the next band gets 3, so an id the application still holds cannot come to mean another band.
    RebarWindow host;
    // Ids count from 1: 0 is the failure answer.
    EXPECT_EQ(AddRebarBand(reinterpret_cast<INT_PTR>(host.child(50, 20)), L"a", 100, 40, 0, nullptr, 0), 1);
    EXPECT_EQ(AddRebarBand(reinterpret_cast<INT_PTR>(host.child(50, 20)), L"b", 100, 40, 0, nullptr, 0), 2);
    // The number is tried as an id before it is tried as an index. Band 1 sits at index 0 and band
    // 2 at index 1, and the list {2, 3} checked below shows that the band with id 1 went.
    EXPECT_EQ(RemoveRebarBand(host.id(), 1), 1);
    EXPECT_EQ(AddRebarBand(reinterpret_cast<INT_PTR>(host.child(50, 20)), L"c", 100, 40, 0, nullptr, 0), 3);
    EXPECT_EQ(bandIds(host.rebar()), (std::vector<int>{2, 3}));
    EXPECT_EQ(GetRebarBandId(host.id(), 1), 3);
    // The two failures differ: 0 for an index without a band, -1 for a rebar that does not exist.
    // Since ids start at 1, neither can be mistaken for a band.
    EXPECT_EQ(GetRebarBandId(host.id(), 7), 0) << "no band at that index";
    EXPECT_EQ(GetRebarBandId(98765, 0), -1) << "no such rebar";
    EXPECT_EQ(RemoveRebarBand(host.id(), 9), 0) << "neither an id nor an index";
    EXPECT_EQ(RemoveRebarBand(98765, 1), 0);
}

// The position argument is first looked up as a band id, then taken as an index, and past the end
// it appends. From {3, 1, 2} the steps give {3, 1, 4, 2}, then 5 at the end, 6 before band 1, 7 in
// front, and finally 8 at the end through a plain add.
TEST_F(Rebars, InsertTakesAnIdOrAnIndexAndTheNextAddAppendsToThatRebar)
{
    RebarWindow first, second;
    // Creating the second rebar made it the current one, so the first is chosen again before the
    // adds.
    currentRebarId = first.id();
    for (int i = 0; i < 3; ++i)
        AddRebarBand(reinterpret_cast<INT_PTR>(first.child(40, 20)), NO_TEXT, 80, 40, 0, nullptr, 0);
    // Ids 1, 2, 3 at indexes 0, 1, 2; band 3 moved first: ids 3, 1, 2.
    MoveRebarBand(first.id(), 2, 0);
    ASSERT_EQ(bandIds(first.rebar()), (std::vector<int>{3, 1, 2}));

    // The second rebar is made current on purpose. The inserts below name the first rebar, and the
    // checks at the end show that an insert also makes its rebar the current one.
    currentRebarId = second.id();
    EXPECT_EQ(
        InsertRebarBand(first.id(), 2, reinterpret_cast<INT_PTR>(first.child(40, 20)), NO_TEXT, 80, 40, 0, nullptr, 0),
        4);
    EXPECT_EQ(bandIds(first.rebar()), (std::vector<int>{3, 1, 4, 2})) << "before the band with id 2";
    // The rebar is given by its window handle this time, which the insert accepts as well as an
    // id.
    EXPECT_EQ(InsertRebarBand(reinterpret_cast<INT_PTR>(first.rebar()), 7,
                              reinterpret_cast<INT_PTR>(first.child(40, 20)), NO_TEXT, 80, 40, 0, nullptr, 0),
              5);
    EXPECT_EQ(bandIds(first.rebar()).back(), 5) << "7 is no id and past the end: appended";
    EXPECT_EQ(
        InsertRebarBand(first.id(), 1, reinterpret_cast<INT_PTR>(first.child(40, 20)), NO_TEXT, 80, 40, 0, nullptr, 0),
        6);
    EXPECT_EQ(bandIds(first.rebar()), (std::vector<int>{3, 6, 1, 4, 2, 5})) << "1 is an id: before band 1";
    EXPECT_EQ(
        InsertRebarBand(first.id(), 0, reinterpret_cast<INT_PTR>(first.child(40, 20)), NO_TEXT, 80, 40, 0, nullptr, 0),
        7);
    EXPECT_EQ(bandIds(first.rebar()).front(), 7) << "0 is no id: index 0";

    EXPECT_EQ(currentRebarId, first.id());
    // After an insert the position is back at -2, the value with which AddRebarBand appends. If
    // the position of the last insert stayed behind, band 8 would land in front and not at the
    // end.
    EXPECT_EQ(rebarInsertPosition, -2);
    AddRebarBand(reinterpret_cast<INT_PTR>(first.child(40, 20)), NO_TEXT, 80, 40, 0, nullptr, 0);
    EXPECT_EQ(bandIds(first.rebar()).back(), 8);
    EXPECT_EQ(bandCount(second.rebar()), 0);
    EXPECT_EQ(InsertRebarBand(98765, 0, 0, NO_TEXT, 1, 1, 1, nullptr, 0), 0);
}

// The two answers tell two states apart: 0 when no rebar is current, and -1 when the current id
// names a rebar that does not exist.
TEST_F(Rebars, AddRebarBandAnswersForAMissingRebar)
{
    // currentRebarId is global to the process, so it is kept and put back at the end of the test.
    int64_t saved = currentRebarId;
    currentRebarId = -1;
    EXPECT_EQ(AddRebarBand(0, NO_TEXT, 10, 10, 10, nullptr, 0), 0);
    currentRebarId = 98765;
    EXPECT_EQ(AddRebarBand(0, NO_TEXT, 10, 10, 10, nullptr, 0), -1);
    currentRebarId = saved;
}

// A band or a hosted control that would hold its own rebar or toolbar (or a
// window holding it) is refused with the failure answer and adds nothing;
// the first band's id is a success answer.
TEST_F(Rebars, CallsThatAddNothingAnswerFailure)
{
    RebarWindow host;
    ToolbarWindow bar;
    currentRebarId = host.id();
    const int first = AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 20)), NO_TEXT, 80, 40, 0, nullptr, 0);
    EXPECT_NE(first, 0) << "the first band is no failure";
    EXPECT_EQ(bandIds(host.rebar()), (std::vector<int>{first}));
    // Each case carries its own way of counting, because two of them count bands and two count
    // buttons. The count is taken before and after the call, so an item that was added although
    // the answer was 0 would still be noticed.
    struct Case {
        const char *what;
        std::function<int()> call;
        std::function<int()> count;
    } cases[] = {
        {"InsertRebarBand with the rebar itself",
         [&] {
             return InsertRebarBand(host.id(), 0, reinterpret_cast<INT_PTR>(host.rebar()), NO_TEXT, 80, 40, 0, nullptr,
                                    0);
         },
         [&] { return bandCount(host.rebar()); }},
        {"AddRebarBand with the rebar's parent",
         [&] {
             // AddRebarBand has no rebar argument, so the case chooses its target itself and does
             // not depend on what the cases before it left current.
             currentRebarId = host.id();
             return AddRebarBand(reinterpret_cast<INT_PTR>(host.window()), NO_TEXT, 80, 40, 0, nullptr, 0);
         },
         [&] { return bandCount(host.rebar()); }},
        {"InsertToolbarControl with the toolbar itself",
         [&] { return InsertToolbarControl(bar.id(), 0, -1, bar.toolbar(), 2, 2, 2, 2, 0); },
         [&] { return buttonCount(bar.toolbar()); }},
        {"AddToolbarControl with the toolbar's page",
         [&] {
             bar.makeCurrent();
             return AddToolbarControl(-1, bar.page(), 2, 2, 2, 2, 0);
         },
         [&] { return buttonCount(bar.toolbar()); }},
    };
    for (const Case &c : cases) {
        const int before = c.count();
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(c.count(), before) << c.what;
    }
    // Hosting a window in a bar makes it a child of that bar, and a bar inside itself or inside
    // its own child would close a loop of parents. Unchanged parents show that the refusal came
    // before any reparenting.
    EXPECT_EQ(GetParent(host.rebar()), host.window());
    EXPECT_EQ(GetParent(bar.toolbar()), bar.page());
}

// Answers the toolbar button-size message with a size of its own, as a
// window of another class may for a WM_USER message of its own.
LRESULT CALLBACK sizeAnsweringProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A toolbar reports its button height in the high word, so 77 is the height a caller would
    // read here. The tests expect 21 and 0 for windows of this class, and a 77 would show that the
    // message was sent to a window that is no toolbar.
    if (message == TB_GETBUTTONSIZE)
        return MAKELONG(10, 77);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Four sources of a band's height are compared: a toolbar gives its button height, a plain window
// its own height of 33, a window that merely answers the toolbar message its own height of 21, and
// an explicit 12 wins over the window's 33.
TEST_F(Rebars, BandHeightsComeFromTheToolbarOrTheWindow)
{
    RebarWindow host;
    ToolbarWindow toolbar(16, 16, 0);
    AddToolbarButton(-1, L"One", nullptr, nullptr, nullptr, 0);
    int buttonHeight = HIWORD(SendMessageW(toolbar.toolbar(), TB_GETBUTTONSIZE, 0, 0));
    currentRebarId = host.id();
    AddRebarBand(toolbar.id(), NO_TEXT, 200, 50, 0, nullptr, 0);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 33)), NO_TEXT, 100, 40, 0, nullptr, 0);
    WNDCLASSW cls = {};
    cls.lpfnWndProc = sizeAnsweringProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"OstrelTestSizeAnswering";
    // The result is not checked because GetRebarHeightAsksOnlyRebars registers the same class.
    // Whichever test runs second in a process fails to register it and uses the existing class,
    // which has the same procedure.
    RegisterClassW(&cls);
    HWND other = CreateWindowExW(0, cls.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 40, 21, host.window(), nullptr,
                                 nullptr, nullptr);
    AddRebarBand(reinterpret_cast<INT_PTR>(other), NO_TEXT, 100, 40, 0, nullptr, 0);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 33)), NO_TEXT, 100, 40, 12, nullptr, 0);

    EXPECT_EQ(int(bandInfo(host.rebar(), 0, RBBIM_CHILDSIZE).cyMinChild), buttonHeight);
    EXPECT_EQ(int(bandInfo(host.rebar(), 1, RBBIM_CHILDSIZE).cyMinChild), 33);
    EXPECT_EQ(int(bandInfo(host.rebar(), 2, RBBIM_CHILDSIZE).cyMinChild), 21) << "only toolbars are asked their size";
    EXPECT_EQ(int(bandInfo(host.rebar(), 3, RBBIM_CHILDSIZE).cyMinChild), 12) << "a given height";
}

// One toolbar is named by its id and the other by its container window. In both cases the band
// must hold the toolbar window itself, because a band with the container would put an extra window
// between the rebar and the toolbar.
TEST_F(Rebars, AToolbarIdOrContainerPutsTheToolbarWindowItselfInTheBand)
{
    RebarWindow host;
    ToolbarWindow byId(16, 16, 0), byContainer(16, 16, 0);
    // Read before the band is added, since the container itself is what gets passed as the band's
    // window.
    HWND container = byContainer.record()->container;
    currentRebarId = host.id();
    AddRebarBand(byId.id(), NO_TEXT, 150, 50, 0, nullptr, 0);
    AddRebarBand(reinterpret_cast<INT_PTR>(container), NO_TEXT, 150, 50, 0, nullptr, 0);
    EXPECT_EQ(bandInfo(host.rebar(), 0, RBBIM_CHILD).hwndChild, byId.toolbar());
    EXPECT_EQ(bandInfo(host.rebar(), 1, RBBIM_CHILD).hwndChild, byContainer.toolbar());
    EXPECT_EQ(GetParent(byId.toolbar()), host.rebar());
    EXPECT_FALSE(IsWindowVisible(byId.record()->container)) << "the empty container is hidden";
    EXPECT_FALSE(IsWindowVisible(container));
    DWORD style = DWORD(SendMessageW(byId.toolbar(), TB_GETSTYLE, 0, 0));
    // A toolbar normally sizes and places itself along an edge of its parent. CCS_NORESIZE stops
    // that, so the rebar alone decides the toolbar's size, and CCS_NODIVIDER removes the line at
    // its top.
    EXPECT_EQ(style & (CCS_NODIVIDER | CCS_NORESIZE), DWORD(CCS_NODIVIDER | CCS_NORESIZE));
}

TEST_F(Rebars, ABandStyleAppliesToThatBandOnly)
{
    RebarWindow host;
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 20)), NO_TEXT, 100, 40, 0, nullptr,
                 RBBS_GRIPPERALWAYS | BANDSTYLE_RESIZABLE);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 20)), NO_TEXT, 100, 40, 0, nullptr, 0);
    EXPECT_EQ(bandInfo(host.rebar(), 0, RBBIM_STYLE).fStyle & (RBBS_GRIPPERALWAYS | BANDSTYLE_RESIZABLE),
              UINT(RBBS_GRIPPERALWAYS | BANDSTYLE_RESIZABLE));
    // The whole style is compared, not just the two bits of the first band. A style that was
    // written into the shared template would show up here.
    EXPECT_EQ(bandInfo(host.rebar(), 1, RBBIM_STYLE).fStyle, UINT(RBBS_CHILDEDGE));
}

TEST_F(Rebars, ShowRebarBandHidesAndShowsByIdOrIndex)
{
    RebarWindow host;
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 20)), NO_TEXT, 100, 40, 0, nullptr, 0);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 20)), NO_TEXT, 100, 40, 0, nullptr, 0);
    MoveRebarBand(host.id(), 1, 0);                // ids 2, 1
    EXPECT_EQ(ShowRebarBand(host.id(), 1, 0), 1);  // id 1, at index 1
    // Band 1 sits at index 1 and band 2 at index 0 after the move, so this and the next line prove
    // that the hidden band was the right one.
    EXPECT_TRUE(bandInfo(host.rebar(), 1, RBBIM_STYLE).fStyle & RBBS_HIDDEN);
    EXPECT_FALSE(bandInfo(host.rebar(), 0, RBBIM_STYLE).fStyle & RBBS_HIDDEN);
    // The band's lParam leads to the toolkit's record of it. The record keeps its own visible
    // flag, 255 for shown and 0 for hidden, which has to follow the rebar's RBBS_HIDDEN bit.
    RebarBandRecord *record = bandRecordOf(bandInfo(host.rebar(), 1, RBBIM_LPARAM).lParam);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->visible, 0);
    EXPECT_EQ(ShowRebarBand(reinterpret_cast<INT_PTR>(host.rebar()), 1, 1), 1) << "the rebar given by window";
    EXPECT_EQ(record->visible, 255);
    EXPECT_EQ(ShowRebarBand(host.id(), 5, 0), 0) << "no such band";
    HWND button = CreateWindowExW(0, L"Button", L"", WS_CHILD, 0, 0, 10, 10, host.window(), nullptr, nullptr, nullptr);
    // Rebar messages lie in the WM_USER range, where another class may give the same number its
    // own meaning, so the class is checked before anything is sent.
    EXPECT_EQ(ShowRebarBand(reinterpret_cast<INT_PTR>(button), 0, 0), 0) << "no rebar messages to another class";
}

// bandRecordOf has to tell the toolkit's own records from other pointers in lParam. The band
// carries the fill and resizable bits so that the layout has a reason to look for its record.
TEST_F(Rebars, ABandLParamOfTheApplicationIsNotTakenAsARecord)
{
    RebarWindow host;
    // A band of the application's own with a fill bit and an lParam that points
    // at something else: the toolkit must neither write through it nor read it.
    std::vector<unsigned char> foreign(64, 0xAB);
    REBARBANDINFOW band = {};
    band.cbSize = REBAR_BAND_INFO_SIZE;
    band.fMask = RBBIM_STYLE | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_LPARAM | RBBIM_ID;
    band.fStyle = BANDSTYLE_FILLHEIGHT | BANDSTYLE_RESIZABLE;
    band.cyMinChild = 20;
    band.cx = 100;
    band.wID = 500;
    band.lParam = reinterpret_cast<LPARAM>(foreign.data());
    // Sent straight to the rebar, past AddRebarBand, so the toolkit makes no record for this band.
    // The id 500 is still found by ShowRebarBand below, because the rebar itself can map an id to
    // an index.
    ASSERT_TRUE(SendMessageW(host.rebar(), RB_INSERTBANDW, WPARAM(-1), reinterpret_cast<LPARAM>(&band)));
    layoutRebarBands(host.window());
    EXPECT_EQ(ShowRebarBand(host.id(), 500, 0), 1);
    EXPECT_EQ(std::vector<unsigned char>(64, 0xAB), foreign);
    EXPECT_EQ(bandRecordOf(band.lParam), nullptr);
}

// ---- Height announcements -------------------------------------------------------------------

std::vector<Received> &callbackCalls()
{
    static std::vector<Received> calls;
    return calls;
}

LRESULT CALLBACK heightCallback(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    callbackCalls().push_back({window, message, wParam, lParam});
    // The null window marks this entry as coming from the callback. Messages that reach the
    // windows are logged in the same list, so the list shows the order between callback and
    // messages.
    received().push_back({nullptr, message, wParam, lParam});  // its place in the order
    return 0;
}

// One band makes the height change once, and that one change gives three log entries. A second
// band of the same height in the same row then has to give none.
TEST_F(Rebars, AHeightChangeIsAnnouncedOncePerRealChange)
{
    callbackCalls().clear();
    RebarWindow host;
    // The answers of SetRebarCallback are -1 for a null callback or an unknown rebar, 0 when there
    // was no callback before, and the previous callback otherwise.
    EXPECT_EQ(SetRebarCallback(host.id(), nullptr), -1);
    EXPECT_EQ(SetRebarCallback(98765, heightCallback), -1);
    EXPECT_EQ(SetRebarCallback(host.id(), heightCallback), 0);
    EXPECT_EQ(SetRebarCallback(host.id(), heightCallback), reinterpret_cast<INT_PTR>(heightCallback));
    EXPECT_EQ(SetRebarCallback(host.id(), nullptr), -1) << "and the callback stays";
    // The log is emptied after the set-up, so messages from creating the rebar do not count among
    // the three expected ones.
    received().clear();

    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 30)), NO_TEXT, 100, 40, 0, nullptr, 0);
    pumpUntilIdle();
    int height = GetRebarHeight(host.id());
    ASSERT_GT(height, 0);
    std::vector<Received> seen = receivedOf(WM_REBARHEIGHTCHANGED);
    // The message goes to the root window and to the rebar's parent. The host is both, so it
    // receives two messages for one change; with the callback's entry that makes three.
    ASSERT_EQ(seen.size(), 3u) << "callback, then the window as root and as parent";
    EXPECT_EQ(seen[0].window, nullptr) << "the callback first";
    for (const Received &r : seen) {
        EXPECT_EQ(int(r.wParam), height);
        EXPECT_EQ(r.lParam, reinterpret_cast<LPARAM>(host.rebar()));
    }
    EXPECT_EQ(seen[1].window, host.window());
    EXPECT_EQ(seen[2].window, host.window());
    ASSERT_EQ(callbackCalls().size(), 1u);
    EXPECT_EQ(callbackCalls()[0].window, host.rebar());

    // A second band in the same row changes no height: nothing is announced.
    received().clear();
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 30)), NO_TEXT, 100, 40, 0, nullptr, 0);
    pumpUntilIdle();
    // Checks the premise first: if the second band had wrapped into a row of its own, the height
    // would have changed and an announcement would be right.
    ASSERT_EQ(GetRebarHeight(host.id()), height);
    EXPECT_TRUE(receivedOf(WM_REBARHEIGHTCHANGED).empty());
}

// Both rebars end up equally high. If the last announced height were kept once for the process and
// not for each rebar, the second change would look like no change and go unannounced.
TEST_F(Rebars, EachRebarAnnouncesItsOwnChange)
{
    RebarWindow first, second;
    received().clear();
    currentRebarId = first.id();
    AddRebarBand(reinterpret_cast<INT_PTR>(first.child(40, 30)), NO_TEXT, 100, 40, 0, nullptr, 0);
    currentRebarId = second.id();
    AddRebarBand(reinterpret_cast<INT_PTR>(second.child(40, 30)), NO_TEXT, 100, 40, 0, nullptr, 0);
    pumpUntilIdle();
    ASSERT_EQ(GetRebarHeight(first.id()), GetRebarHeight(second.id()));
    int toFirst = 0, toSecond = 0;
    for (const Received &r : receivedOf(WM_REBARHEIGHTCHANGED)) {
        // The comparison adds 1 or 0. Each host counts 2, since it is told once as the root window
        // and once as the parent.
        toFirst += r.window == first.window();
        toSecond += r.window == second.window();
    }
    EXPECT_EQ(toFirst, 2);
    EXPECT_EQ(toSecond, 2) << "the same height on another rebar is still a change of that rebar";
}

TEST_F(Rebars, GetRebarHeightAsksOnlyRebars)
{
    RebarWindow host;
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 30)), NO_TEXT, 100, 40, 0, nullptr, 0);
    int height = GetRebarHeight(host.id());
    EXPECT_GT(height, 0);
    // Created directly, without the toolkit, so it has a rebar's class but no record. The height
    // must then come from the control itself.
    HWND raw = CreateWindowExW(0, REBARCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 40, host.window(), nullptr,
                               nullptr, nullptr);
    EXPECT_EQ(GetRebarHeight(reinterpret_cast<INT_PTR>(raw)), int(SendMessageW(raw, RB_GETBARHEIGHT, 0, 0)))
        << "a rebar window without a record";
    WNDCLASSW cls = {};
    cls.lpfnWndProc = sizeAnsweringProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"OstrelTestSizeAnswering";
    RegisterClassW(&cls);
    HWND other =
        CreateWindowExW(0, cls.lpszClassName, L"", WS_CHILD, 0, 0, 10, 10, host.window(), nullptr, nullptr, nullptr);
    // This class does not belong to a rebar, so the function answers 0 and sends it no rebar
    // message.
    EXPECT_EQ(GetRebarHeight(reinterpret_cast<INT_PTR>(other)), 0);
}

// ---- Fill-height and resizable bands --------------------------------------------------------

TEST_F(Rebars, AFillBandTakesTheHeightTheOtherRowsAndTheWindowsBelowLeave)
{
    // The fill band gets the client height less the windows below the rebar, less 5, less the
    // other visible rows. In a client area 260 high with the 30-pixel window at the bottom, that
    // gives 260 - 30 - 5 = 225 while the fill band stands alone.
    RebarWindow host(RBS_VARHEIGHT | RBS_BANDBORDERS, nullptr, 400, 300);
    RECT client;
    GetClientRect(host.window(), &client);
    const int statusTop = client.bottom - 30;
    CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, statusTop, client.right, 30, host.window(), nullptr,
                    nullptr, nullptr);
    int top = AddRebarBand(reinterpret_cast<INT_PTR>(host.child(60, 24)), NO_TEXT, 380, 40, 0, nullptr, 0);
    int fill = AddRebarBand(reinterpret_cast<INT_PTR>(host.child(60, 24)), NO_TEXT, 380, 40, 0, nullptr,
                            RBBS_BREAK | BANDSTYLE_FILLHEIGHT);
    (void)top;
    // Hidden first: the fill band stands alone.
    ShowRebarBand(host.id(), 0, 0);
    // The index is looked up from the id because the messages that read a band take an index,
    // while AddRebarBand answers an id.
    int fillIndex = int(SendMessageW(host.rebar(), RB_IDTOINDEX, WPARAM(fill), 0));
    EXPECT_EQ(int(bandInfo(host.rebar(), fillIndex, RBBIM_CHILDSIZE).cyMinChild), statusTop - 5)
        << "the client height less the status bar's and 5; hidden bands do not count";

    ShowRebarBand(host.id(), 0, 1);
    RECT borders = {};
    SendMessageW(host.rebar(), RB_GETBANDBORDERS, 0, reinterpret_cast<LPARAM>(&borders));
    // The height of row 0 as the layout counts it, which is the row itself plus the band borders
    // above and below it. Once the first band is shown again, the fill band is smaller by exactly
    // this much.
    int row = int(SendMessageW(host.rebar(), RB_GETROWHEIGHT, 0, 0)) + borders.top + borders.bottom;
    EXPECT_EQ(int(bandInfo(host.rebar(), fillIndex, RBBIM_CHILDSIZE).cyMinChild), statusTop - 5 - row);
    // The record keeps the space taken below the rebar: the 30 pixels of the static window plus
    // the 5, so 35.
    EXPECT_EQ(bandRecordOf(bandInfo(host.rebar(), fillIndex, RBBIM_LPARAM).lParam)->spaceBelow,
              client.bottom - statusTop + 5);
}

// The static window starts at y = 2, which leaves 2 - 5 = -3 for the band. cyMinChild is unsigned,
// so without a lower limit of 0 this would turn into a height of more than four thousand million.
TEST_F(Rebars, AFillBandNeverWrapsToAHugeHeight)
{
    RebarWindow host(RBS_VARHEIGHT, nullptr, 300, 100);
    // A window near the top leaves less than nothing for the band.
    CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 2, 300, 90, host.window(), nullptr, nullptr, nullptr);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(60, 24)), NO_TEXT, 280, 40, 0, nullptr, BANDSTYLE_FILLHEIGHT);
    layoutRebarBands(host.window());
    EXPECT_EQ(int(bandInfo(host.rebar(), 0, RBBIM_CHILDSIZE).cyMinChild), 0);
    EXPECT_LT(GetRebarHeight(host.id()), 100);
}

// A resizable band alone in its row has its own height. When it joins the row of a fill band it
// takes that band's height, and its own is kept in savedHeight until it leaves the row again.
TEST_F(Rebars, AResizableBandSharesTheHeightOfItsRowPartnerAndGetsItsOwnBack)
{
    RebarWindow host(RBS_VARHEIGHT, nullptr, 500, 400);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(60, 24)), NO_TEXT, 200, 40, 0, nullptr, BANDSTYLE_FILLHEIGHT);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(60, 20)), NO_TEXT, 200, 40, 20, nullptr,
                 RBBS_BREAK | BANDSTYLE_RESIZABLE);
    layoutRebarBands(host.window());
    const int fillHeight = int(bandInfo(host.rebar(), 0, RBBIM_CHILDSIZE).cyMinChild);
    ASSERT_GT(fillHeight, 100);
    EXPECT_EQ(int(bandInfo(host.rebar(), 1, RBBIM_CHILDSIZE).cyMinChild), 20) << "alone in its row";

    // Into the fill band's row.
    REBARBANDINFOW style = bandInfo(host.rebar(), 1, RBBIM_STYLE);
    // RBBS_BREAK starts a new row. Without it the band moves up behind the fill band, and the two
    // widths of 200 fit side by side in the 500-pixel window.
    style.fStyle &= ~RBBS_BREAK;
    SendMessageW(host.rebar(), RB_SETBANDINFOW, 1, reinterpret_cast<LPARAM>(&style));
    layoutRebarBands(host.window());
    // Equal tops show that the two bands really share a row. Without that, the height checks below
    // would say nothing.
    ASSERT_EQ(bandRect(host.rebar(), 0).top, bandRect(host.rebar(), 1).top);
    int fillNow = int(bandInfo(host.rebar(), 0, RBBIM_CHILDSIZE).cyMinChild);
    EXPECT_EQ(int(bandInfo(host.rebar(), 1, RBBIM_CHILDSIZE).cyMinChild), fillNow);
    RebarBandRecord *record = bandRecordOf(bandInfo(host.rebar(), 1, RBBIM_LPARAM).lParam);
    // The 20 has to be remembered at the moment the band borrows the fill height, because the
    // rebar itself keeps just the current value.
    EXPECT_EQ(record->savedHeight, 20);

    // Out again.
    style.fStyle |= RBBS_BREAK;
    SendMessageW(host.rebar(), RB_SETBANDINFOW, 1, reinterpret_cast<LPARAM>(&style));
    layoutRebarBands(host.window());
    EXPECT_EQ(int(bandInfo(host.rebar(), 1, RBBIM_CHILDSIZE).cyMinChild), 20);
    // Zero means that no height is waiting to be restored. A value left here could be applied
    // again by a later layout.
    EXPECT_EQ(record->savedHeight, 0);
}

// The edge between the two rows is dragged three times: a normal move, one far above the fill row,
// and one far below the own row. What one row gains the other loses, up to the limits that the
// last two drags run into.
TEST_F(Rebars, ResizingARowAgainstAFillNeighbourKeepsBothAboveTheirLimits)
{
    RebarWindow host(RBS_VARHEIGHT, nullptr, 500, 400);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(60, 24)), NO_TEXT, 400, 40, 0, nullptr, BANDSTYLE_FILLHEIGHT);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(60, 20)), NO_TEXT, 400, 40, 40, nullptr,
                 RBBS_BREAK | BANDSTYLE_RESIZABLE);
    layoutRebarBands(host.window());
    RECT own = bandRect(host.rebar(), 1);
    int ownBefore = int(bandInfo(host.rebar(), 1, RBBIM_CHILDSIZE).cyMinChild);
    int fillBefore = int(bandInfo(host.rebar(), 0, RBBIM_CHILDSIZE).cyMinChild);

    // The top edge dragged 25 pixels up: the fill row gives them.
    resizeRebarRow(host.rebar(), 1, false, own.top - 25);
    EXPECT_EQ(int(bandInfo(host.rebar(), 1, RBBIM_CHILDSIZE).cyMinChild), ownBefore + 25);
    // The two heights change by the same 25 pixels in opposite directions, so the rebar's total
    // height stays as it was.
    EXPECT_EQ(int(bandInfo(host.rebar(), 0, RBBIM_CHILDSIZE).cyMinChild), fillBefore - 25);

    // Far above the fill row's top: the neighbour keeps 6 pixels at the pointer.
    RECT fillRow = bandRect(host.rebar(), 0);
    // Both rectangles are read again, because the first drag moved the edge between the rows.
    own = bandRect(host.rebar(), 1);
    int ownNow = int(bandInfo(host.rebar(), 1, RBBIM_CHILDSIZE).cyMinChild);
    resizeRebarRow(host.rebar(), 1, false, -500);
    // The pointer position is limited to 6 pixels below the fill row's top. With that top at 0 and
    // the own row starting at 200, the own row would grow by 200 - 6 = 194, however far up the
    // pointer went.
    EXPECT_EQ(int(bandInfo(host.rebar(), 1, RBBIM_CHILDSIZE).cyMinChild), ownNow + (own.top - (fillRow.top + 6)));

    // Far below its own bottom: the own row keeps its tallest fixed band + 4.
    int fill = int(bandInfo(host.rebar(), 0, RBBIM_CHILDSIZE).cyMinChild);
    own = bandRect(host.rebar(), 1);
    resizeRebarRow(host.rebar(), 1, false, own.bottom + 500);
    // The height is unsigned in the band and read as int here, so a value that wrapped just below
    // zero would come out negative and fail.
    EXPECT_GE(int(bandInfo(host.rebar(), 1, RBBIM_CHILDSIZE).cyMinChild), 0);
    EXPECT_LT(int(bandInfo(host.rebar(), 0, RBBIM_CHILDSIZE).cyMinChild), 100000) << "no wrap";
    EXPECT_GE(int(bandInfo(host.rebar(), 0, RBBIM_CHILDSIZE).cyMinChild), fill);
}

// There is no row below the last one to take pixels from, so the parent window grows by the
// dragged distance. The band goes from 30 to 45 and the window gets 15 pixels higher.
TEST_F(Rebars, DraggingTheLastRowsBottomEdgeGrowsTheWindowButNotWhenMaximised)
{
    RebarWindow host(RBS_VARHEIGHT, nullptr, 400, 200);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(60, 24)), NO_TEXT, 380, 40, 30, nullptr, BANDSTYLE_RESIZABLE);
    RECT before;
    GetWindowRect(host.window(), &before);
    RECT own = bandRect(host.rebar(), 0);
    resizeRebarRow(host.rebar(), 0, true, own.bottom + 15);
    RECT after;
    GetWindowRect(host.window(), &after);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + 15);
    EXPECT_EQ(int(bandInfo(host.rebar(), 0, RBBIM_CHILDSIZE).cyMinChild), 45);

    // A maximised window cannot grow, so the same drag must leave the band's height alone.
    // Otherwise the rebar would spread over the rest of the client area.
    ShowWindow(host.window(), SW_MAXIMIZE);
    pumpUntilIdle();
    int cy = int(bandInfo(host.rebar(), 0, RBBIM_CHILDSIZE).cyMinChild);
    own = bandRect(host.rebar(), 0);
    resizeRebarRow(host.rebar(), 0, true, own.bottom + 15);
    EXPECT_EQ(int(bandInfo(host.rebar(), 0, RBBIM_CHILDSIZE).cyMinChild), cy);
}

// The two halves share one toolbar in a band. A drag notification switches composed painting on
// and off, and between the two the band's height is brought in line with the number of rows the
// toolbar shows.
TEST_F(Rebars, ABandDragComposesItsToolbarsAndToolbarBandsFollowTheirRowCount)
{
    RebarWindow host(RBS_VARHEIGHT, nullptr, 500, 300);
    INT_PTR toolbar = CreateToolbar(-1, host.window(), 16, 16, TBSTYLE_FLAT | TBSTYLE_WRAPABLE);
    HWND window = GetToolbarHandle(int(toolbar));
    for (int i = 0; i < 6; ++i)
        AddToolbarTextButton(-1, L"Button", 0);
    currentRebarId = host.id();
    AddRebarBand(toolbar, NO_TEXT, 450, 60, 0, nullptr, 0);
    const int button = HIWORD(SendMessageW(window, TB_GETBUTTONSIZE, 0, 0));
    const int before = int(bandInfo(host.rebar(), 0, RBBIM_CHILDSIZE).cyMinChild);
    ASSERT_EQ(int(SendMessageW(window, TB_GETROWS, 0, 0)), 1);

    // Built by hand and sent to the parent, as the control would do at the start of a drag.
    // hwndFrom, the code and the band are what identify the drag, and the same structure is used
    // again for its end.
    NMREBAR drag = {};
    drag.hdr.hwndFrom = host.rebar();
    drag.hdr.code = RBN_BEGINDRAG;
    drag.uBand = 0;
    drag.wID = UINT(bandInfo(host.rebar(), 0, RBBIM_ID).wID);
    SendMessageW(host.window(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&drag));
    // WS_EX_COMPOSITED paints the window through an off-screen buffer, which keeps the toolbar
    // from flickering while its band is dragged. It has to go again at the end of the drag.
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_COMPOSITED);

    // The toolbar had three rows when its band was sized and shows one now
    // (this system's toolbars do not wrap on request, so the record holds the
    // earlier count): the band loses two button heights.
    findToolbar(toolbar)->rowCount = 3;
    const int tall = before + 2 * button;
    REBARBANDINFOW sizes = bandInfo(host.rebar(), 0, RBBIM_CHILDSIZE);
    sizes.cyMinChild = UINT(tall);
    SendMessageW(host.rebar(), RB_SETBANDINFOW, 0, reinterpret_cast<LPARAM>(&sizes));
    // The stored row count is compared with the one the toolbar reports. It goes from 3 to 1, so
    // the band loses two button heights; with 22-pixel buttons, a band of 66 would return to 22.
    syncToolbarBandRows(host.rebar());
    EXPECT_EQ(int(bandInfo(host.rebar(), 0, RBBIM_CHILDSIZE).cyMinChild), before);
    EXPECT_EQ(findToolbar(toolbar)->rowCount, 1);
    // The first call stored the new count of 1. A second call finds no difference, so it must not
    // take the height away once more.
    syncToolbarBandRows(host.rebar());
    EXPECT_EQ(int(bandInfo(host.rebar(), 0, RBBIM_CHILDSIZE).cyMinChild), before) << "once per change";

    drag.hdr.code = RBN_ENDDRAG;
    SendMessageW(host.window(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&drag));
    EXPECT_FALSE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_COMPOSITED);
}

// ---- Office backgrounds -----------------------------------------------------------------------

TEST_F(Rebars, OfficeRebarsShareOneGradientImagePerStyle)
{
    // The shared images live as long as the process. This check holds as long as no earlier test
    // in the same run asks for the 2007 style, so a new test using that style belongs after this
    // one.
    ASSERT_EQ(officeBackgroundImage(office2007Background), nullptr) << "not asked for by any rebar yet";
    RebarWindow office(RBS_VARHEIGHT | RBS_BANDBORDERS | UISTYLE_OFFICE2003);
    rt::Image *image = officeBackgroundImage(office2003Background);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(office2007Background, OFFICE_BACKGROUND_NOT_ASKED) << "the other style is not rendered";
    // The image is as wide as the widest monitor plus 4, so a rebar spanning any one monitor can
    // be covered without tiling sideways.
    EXPECT_EQ(image->width, widestMonitorWidth() + 4);
    EXPECT_EQ(image->height, 256);
    EXPECT_GE(widestMonitorWidth(), GetSystemMetrics(SM_CXSCREEN));

    uint32_t from = uint32_t(getOfficePaletteColour(UISTYLE_OFFICE2003, 31, PALETTE_READ_COLORREF));
    uint32_t to = uint32_t(getOfficePaletteColour(UISTYLE_OFFICE2003, 32, PALETTE_READ_COLORREF));
    // A COLORREF keeps red in its lowest byte, while the bitmap's pixels keep blue there, so the
    // channels are swapped before comparing. RGB(1, 2, 3) is 0x030201 as a COLORREF and becomes
    // 0x010203.
    auto rgbOf = [](COLORREF c) { return uint32_t(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c); };
    std::vector<uint32_t> pixels = bitmapPixels(image->bitmap);
    const int w = image->width;
    // These three samples fix the shape of the gradient: the first colour at the left edge, the
    // second from the middle on, and no change from there to the right edge. Rows 0, 255 and 100
    // are used, so the colours may not depend on the height either.
    EXPECT_LE(rgbDistance(pixels[0], rgbOf(from)), 1);
    EXPECT_LE(rgbDistance(pixels[size_t(w) * 255 + w / 2], rgbOf(to)), 1);
    EXPECT_LE(rgbDistance(pixels[size_t(w) * 100 + w - 1], rgbOf(to)), 1);
    // The gradient ends at half the width, so a quarter of the width is its midpoint. A channel
    // that goes from 0x40 to 0x80 must be about 0x60 there, and a difference of 2 is allowed for
    // rounding.
    uint32_t quarter = pixels[size_t(w) * 10 + w / 4];
    for (int shift : {0, 8, 16}) {
        int a = (rgbOf(from) >> shift) & 0xFF, b = (rgbOf(to) >> shift) & 0xFF, q = (quarter >> shift) & 0xFF;
        EXPECT_LE(std::abs(q - (a + b) / 2), 2) << "halfway between the two at a quarter of the width";
    }

    // A bitmap given to one band belongs to that band. The second band carries it through all the
    // style changes below, to show that just the shared image gets replaced.
    OwnedBitmap own(16, 16, 0xFF00FF00);
    AddRebarBand(reinterpret_cast<INT_PTR>(office.child(60, 24)), NO_TEXT, 150, 40, 0, nullptr, 0);
    AddRebarBand(reinterpret_cast<INT_PTR>(office.child(60, 24)), NO_TEXT, 150, 40, 0, own.get(), 0);
    REBARBANDINFOW shared = bandInfo(office.rebar(), 0, RBBIM_STYLE | RBBIM_BACKGROUND);
    EXPECT_EQ(shared.hbmBack, image->bitmap);
    EXPECT_TRUE(shared.fStyle & RBBS_FIXEDBMP);

    // Another style, then none: the shared image goes, the band's own stays.
    EXPECT_EQ(SetRebarBackground(office.id(), UISTYLE_OFFICE2007), 1);
    rt::Image *image2007 = officeBackgroundImage(office2007Background);
    ASSERT_NE(image2007, nullptr);
    EXPECT_EQ(bandInfo(office.rebar(), 0, RBBIM_BACKGROUND).hbmBack, image2007->bitmap);
    EXPECT_EQ(bandInfo(office.rebar(), 1, RBBIM_BACKGROUND).hbmBack, own.get());
    EXPECT_EQ(SetRebarBackground(office.id(), 0), 1);
    EXPECT_EQ(bandInfo(office.rebar(), 0, RBBIM_BACKGROUND).hbmBack, nullptr);
    EXPECT_EQ(bandInfo(office.rebar(), 1, RBBIM_BACKGROUND).hbmBack, own.get());
    // The borders were asked for at creation and taken off for the Office style. The rebar
    // remembers that, and gives them back once it has no background.
    EXPECT_TRUE(GetWindowLongPtrW(office.rebar(), GWL_STYLE) & RBS_BANDBORDERS) << "the borders come back";
    EXPECT_EQ(SetRebarBackground(98765, 0), 0);

    // A forced render makes a new image and hands it to the bands that showed the old.
    SetRebarBackground(office.id(), UISTYLE_OFFICE2003);
    // Kept for the comparison of pointers alone. After the forced render it may no longer point to
    // an image, so it must not be read through.
    rt::Image *old = officeBackgroundImage(office2003Background);
    renderOfficeBackgrounds(1);
    rt::Image *renewed = officeBackgroundImage(office2003Background);
    ASSERT_NE(renewed, nullptr);
    EXPECT_NE(renewed, old);
    // A band that still held the old bitmap would paint from an image that has been replaced, so
    // the render has to visit the bands that showed it.
    EXPECT_EQ(bandInfo(office.rebar(), 0, RBBIM_BACKGROUND).hbmBack, renewed->bitmap);
}

// ---- Layout files -----------------------------------------------------------------------------

class RebarLayouts : public Rebars {
protected:
    void SetUp() override
    {
        Rebars::SetUp();
        // The process id in the name keeps runs at the same time apart, such as one with visual
        // styles and one without.
        folder_ = rt::tempFolder() + L"ostrel_rebar_layouts_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        rt::createFolder(folder_);
    }
    void TearDown() override
    {
        folderfixtures::removeTree(folder_);
        Rebars::TearDown();
    }
    std::wstring path(const wchar_t *name) const { return folder_ + name; }
    // An ASSERT in a helper leaves just the helper. The test goes on after a failed write, but it
    // is already marked as failed.
    void write(const std::wstring &file, const std::string &text) const
    {
        ASSERT_TRUE(rt::writeWholeFile(file, text.data(), text.size()));
    }
    std::string read(const std::wstring &file) const
    {
        std::vector<unsigned char> data;
        rt::readWholeFile(file, data);
        return std::string(data.begin(), data.end());
    }
    // Counts files and leaves out folders, which also drops the entries for the folder itself and
    // its parent. The tests use the number to notice temporary files that a save left behind.
    int filesInFolder() const
    {
        int n = 0;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder_ + L"*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do
                n += !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
            while (FindNextFileW(search, &found));
            FindClose(search);
        }
        return n;
    }

    std::wstring folder_;
};

// A snapshot of a rebar's bands, with the three lists running in band order. Two snapshots are
// equal when order, widths and styles all agree, so one comparison tells whether a load changed
// the bands.
struct BandState {
    std::vector<int> ids;
    std::vector<UINT> widths, styles;
    bool operator==(const BandState &o) const { return ids == o.ids && widths == o.widths && styles == o.styles; }
};

BandState bandState(HWND rebar)
{
    BandState state;
    for (int i = 0; i < bandCount(rebar); ++i) {
        REBARBANDINFOW info = bandInfo(rebar, i, RBBIM_ID | RBBIM_SIZE | RBBIM_STYLE);
        state.ids.push_back(int(info.wID));
        state.widths.push_back(info.cx);
        state.styles.push_back(info.fStyle);
    }
    return state;
}

// The layout is saved, every band is changed in order, width and style, and the file must then
// bring the old state back. The asserts in between make sure there really was a difference to
// undo.
TEST_F(RebarLayouts, ASavedLayoutComesBackAfterTheBandsWereRearranged)
{
    RebarWindow host(RBS_VARHEIGHT, nullptr, 600, 300);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 20)), NO_TEXT, 150, 40, 0, nullptr, 0);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 20)), NO_TEXT, 160, 40, 0, nullptr,
                 RBBS_CHILDEDGE | BANDSTYLE_RESIZABLE);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 20)), NO_TEXT, 170, 40, 0, nullptr,
                 RBBS_CHILDEDGE | RBBS_BREAK);
    MoveRebarBand(host.id(), 0, 1);  // ids 2, 1 | 3
    pumpUntilIdle();
    BandState saved = bandState(host.rebar());
    int savedHeight = GetRebarHeight(host.id());
    std::wstring file = path(L"bands.xml");
    ASSERT_EQ(SaveRebarLayout(host.id(), file.c_str()), 1);
    std::string text = read(file);
    EXPECT_NE(text.find("<Layout>"), std::string::npos) << text;
    EXPECT_LT(text.find("ID=\"2\""), text.find("ID=\"1\"")) << "in band order";
    EXPECT_LT(text.find("ID=\"1\""), text.find("ID=\"3\""));
    // 8388612 is 0x800004, the resizable bit 0x800000 together with RBBS_CHILDEDGE, which is 4.
    // The number is written in decimal, and it includes the toolkit's own bit and not just those
    // the rebar knows.
    EXPECT_NE(text.find("fStyle=\"8388612\""), std::string::npos) << "the toolkit bits are saved";
    EXPECT_EQ(filesInFolder(), 1) << "no temporary file left";

    // Rearranged: another order, other widths, the break taken off (one row).
    MoveRebarBand(host.id(), 2, 0);
    for (int i = 0; i < 3; ++i) {
        REBARBANDINFOW info = bandInfo(host.rebar(), i, RBBIM_STYLE | RBBIM_SIZE);
        info.fStyle &= ~RBBS_BREAK;
        info.cx = 90;
        SendMessageW(host.rebar(), RB_SETBANDINFOW, WPARAM(i), reinterpret_cast<LPARAM>(&info));
    }
    pumpUntilIdle();
    ASSERT_FALSE(bandState(host.rebar()) == saved);
    // Taking the break off puts all three bands into one row, so the height differs from the saved
    // one. Without that, the announcement expected after the load would not have to come.
    ASSERT_NE(GetRebarHeight(host.id()), savedHeight);
    received().clear();

    EXPECT_EQ(LoadRebarLayout(host.id(), file.c_str()), 1);
    pumpUntilIdle();
    BandState loaded = bandState(host.rebar());
    EXPECT_EQ(loaded.ids, saved.ids);
    EXPECT_EQ(loaded.styles, saved.styles);
    EXPECT_EQ(loaded.widths[0], saved.widths[0]) << "the first band of a row keeps its width";
    EXPECT_EQ(GetRebarHeight(host.id()), savedHeight);
    EXPECT_FALSE(receivedOf(WM_REBARHEIGHTCHANGED).empty()) << "the height changed back";

    // Saving again replaces the file.
    ASSERT_EQ(SaveRebarLayout(reinterpret_cast<INT_PTR>(host.rebar()), file.c_str()), 1);
    // The new file takes the place of the old one, so there is still one file and no temporary
    // beside it.
    EXPECT_EQ(filesInFolder(), 1);
}

// An empty layout is written as one self-closing element and is a valid file: loading it succeeds
// and has no band to change.
TEST_F(RebarLayouts, ARebarWithoutBandsSavesAnEmptyLayout)
{
    RebarWindow host;
    std::wstring file = path(L"empty.xml");
    ASSERT_EQ(SaveRebarLayout(host.id(), file.c_str()), 1);
    std::string text = read(file);
    EXPECT_NE(text.find("<Layout/>"), std::string::npos) << text;
    EXPECT_EQ(LoadRebarLayout(host.id(), file.c_str()), 1);
}

// Loading is all or nothing. Several cases name a good band before the bad value, so a loader that
// applied bands while reading would have changed band 2 before failing, and the snapshot would
// differ.
TEST_F(RebarLayouts, HostileFilesChangeNothingAndFail)
{
    RebarWindow host(RBS_VARHEIGHT, nullptr, 600, 300);
    for (int i = 0; i < 3; ++i)
        AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 20)), NO_TEXT, 120 + 10 * i, 40, 0, nullptr, 0);
    pumpUntilIdle();
    const BandState before = bandState(host.rebar());
    auto layout = [](const std::string &bands) { return "<Layout>" + bands + "</Layout>"; };
    std::string overCap = "<Layout><Band ID=\"2\" cx=\"50\"/><!--";
    // Fills a comment so that the file is exactly one byte over the limit; the 12 is the length of
    // the closing text that follows. The document is otherwise well formed, so its size is the one
    // reason to refuse it.
    overCap += std::string(maxRebarLayoutBytes + 1 - overCap.size() - 12, 'x') + "--></Layout>";
    ASSERT_EQ(overCap.size(), maxRebarLayoutBytes + 1);
    // The two large widths are 2^32 + 50 and 2^64 + 50. Cut off at 32 or 64 bits they would both
    // read as a harmless 50, so they are refused just when the overflow is noticed. A dollar sign
    // marks a hexadecimal number.
    struct Case {
        const char *what;
        std::string text;
    } cases[] = {
        {"a number beyond 32 bits after a good band",
         layout("<Band ID=\"2\" cx=\"50\"/><Band ID=\"1\" cx=\"4294967346\"/>")},
        {"a number beyond 64 bits", layout("<Band ID=\"2\" cx=\"18446744073709551666\"/>")},
        {"a foreign style bit", layout("<Band ID=\"2\" cx=\"50\"/><Band ID=\"1\" fStyle=\"$10000004\"/>")},
        {"a root named otherwise", "<Bands><Band ID=\"2\" cx=\"50\"/></Bands>"},
        {"a document type", "<!DOCTYPE Layout><Layout><Band ID=\"2\" cx=\"50\"/></Layout>"},
        {"one byte over the cap", overCap},
        {"not XML", "Band ID=2"},
    };
    std::wstring file = path(L"hostile.xml");
    for (const Case &c : cases) {
        write(file, c.text);
        EXPECT_EQ(LoadRebarLayout(host.id(), file.c_str()), 0) << c.what;
        EXPECT_TRUE(bandState(host.rebar()) == before) << c.what;
    }
    EXPECT_EQ(LoadRebarLayout(host.id(), path(L"missing.xml").c_str()), 0);
    EXPECT_EQ(LoadRebarLayout(98765, file.c_str()), 0) << "no such rebar";

    // Windows keeps names such as CON, NUL and COM1 for devices, with an extension too, and does
    // not allow ? and * in file names. Each is tried alone and behind the folder's path, since a
    // device name counts in a folder as well.
    for (const wchar_t *name : {L"CON", L"nul.xml", L"COM1.layout", L"\\\\.\\NUL", L"bands?.xml", L"*.xml"}) {
        std::wstring device = folder_ + name;
        EXPECT_EQ(LoadRebarLayout(host.id(), name), 0);
        EXPECT_EQ(SaveRebarLayout(host.id(), name), 0);
        EXPECT_EQ(SaveRebarLayout(host.id(), device.c_str()), 0);
    }
    EXPECT_EQ(SaveRebarLayout(host.id(), folder_.c_str()), 0) << "a name that ends in a separator";
    EXPECT_EQ(SaveRebarLayout(host.id(), (folder_ + L"no such folder\\x.xml").c_str()), 0);
    // Each of the refused saves had to stop before it created anything, a temporary file included.
    EXPECT_EQ(filesInFolder(), 1) << "only the hostile file itself";
}

TEST_F(RebarLayouts, ASaveWritesThroughNothingPlantedBesideItsTarget)
{
    RebarWindow host;
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 20)), NO_TEXT, 150, 40, 0, nullptr, 0);
    // The victim is reached through hard links placed where a temporary file might go. A save that
    // opened such a name for writing would change the victim's text, which is checked at the end.
    const std::wstring victim = path(L"victim.txt");
    write(victim, "another file");
    // Where a save used to put its temporary: "<target>.<process id>.tmp".
    const std::wstring linked = path(L"linked.xml"), blocked = path(L"blocked.xml");
    const std::wstring pid = std::to_wstring(GetCurrentProcessId());
    // A hard link is a second name for the same file, not a copy, so writing to the link writes to
    // victim.txt.
    ASSERT_TRUE(CreateHardLinkW((linked + L"." + pid + L".tmp").c_str(), victim.c_str(), nullptr));
    ASSERT_TRUE(rt::createFolder(blocked + L"." + pid + L".tmp"));
    EXPECT_EQ(SaveRebarLayout(host.id(), linked.c_str()), 1);
    EXPECT_EQ(SaveRebarLayout(host.id(), blocked.c_str()), 1) << "a folder at the old name blocks nothing";
    // And where it draws them now: a link at the first name, a folder at the second.
    const std::wstring drawn = path(L"drawn.xml");
    ASSERT_TRUE(CreateHardLinkW(rt::temporaryNameBeside(drawn, 7).c_str(), victim.c_str(), nullptr));
    ASSERT_TRUE(rt::createFolder(rt::temporaryNameBeside(drawn, 8)));
    {
        // Fixes the numbers from which the temporary names are made. Name 7 is taken by the link
        // and name 8 by the folder, so the save must pass over both without touching them and use
        // 9. The block ends this for the saves after it.
        KnownTemporaryNames names({7, 8, 9});
        EXPECT_EQ(SaveRebarLayout(host.id(), drawn.c_str()), 1);
    }
    EXPECT_EQ(read(victim), "another file");
    EXPECT_EQ(read(linked + L"." + pid + L".tmp"), "another file");
    EXPECT_TRUE(rt::folderExists(blocked + L"." + pid + L".tmp"));
    EXPECT_TRUE(rt::folderExists(rt::temporaryNameBeside(drawn, 8)));
    for (const std::wstring &file : {linked, blocked, drawn})
        EXPECT_NE(read(file).find("<Band ID=\"1\""), std::string::npos);
    // The temporary was renamed or removed after the save, so the third name must be free again.
    EXPECT_FALSE(rt::fileExists(rt::temporaryNameBeside(drawn, 9))) << "no temporary left";
}

// A target can refuse to be replaced in three ways: it is read-only, another handle holds it open,
// or it is a folder. Each save must then fail, leave the old content in place and remove its own
// temporary file.
TEST_F(RebarLayouts, ATargetThatCannotBeDeletedIsLeftAsItWas)
{
    RebarWindow host;
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 20)), NO_TEXT, 150, 40, 0, nullptr, 0);
    const std::wstring readOnly = path(L"readonly.xml"), held = path(L"held.xml"), folder = path(L"folder.xml");
    write(readOnly, "old layout");
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    write(held, "old layout");
    // Shares reading but neither writing nor deleting. While this handle is open, the file can be
    // read but not deleted or replaced, so the handle must stay open until the saves are done.
    HANDLE open = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(rt::createFolder(folder));
    EXPECT_EQ(SaveRebarLayout(host.id(), readOnly.c_str()), 0);
    EXPECT_EQ(SaveRebarLayout(host.id(), held.c_str()), 0);
    EXPECT_EQ(SaveRebarLayout(host.id(), folder.c_str()), 0);
    CloseHandle(open);
    EXPECT_EQ(read(readOnly), "old layout");
    EXPECT_EQ(read(held), "old layout");
    EXPECT_TRUE(rt::folderExists(folder));
    // The two files are the read-only one and the held one; the folder is not counted.
    EXPECT_EQ(filesInFolder(), 2) << "no temporary left";
}

TEST_F(RebarLayouts, RawPathFormsAreRefusedInEitherSeparator)
{
    RebarWindow host;
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 20)), NO_TEXT, 150, 40, 0, nullptr, 0);
    const std::wstring file = path(L"bands.xml");
    ASSERT_EQ(SaveRebarLayout(host.id(), file.c_str()), 1);
    ASSERT_EQ(LoadRebarLayout(host.id(), file.c_str()), 1);
    // These prefixes pass a path to the system without the usual clean-up of names. They are tried
    // with slashes and backslashes, since a check for just one spelling would let the other
    // through. The backslash before the second question mark keeps the compiler from reading a
    // trigraph.
    for (const wchar_t *prefix : {L"\\\\?\\", L"\\\\?/", L"\\??\\", L"/?\?/", L"//?/", L"\\\\.\\"}) {
        // The prefix goes before a full path that was saved and loaded a moment ago, so the
        // refusal is due to the prefix and not to a missing file.
        const std::wstring raw = prefix + file;
        EXPECT_EQ(LoadRebarLayout(host.id(), raw.c_str()), 0) << std::string(raw.begin(), raw.end());
        // The added 2 gives the save a new name, so a save that got through would show up as a
        // second file in the count.
        EXPECT_EQ(SaveRebarLayout(host.id(), (raw + L"2").c_str()), 0) << std::string(raw.begin(), raw.end());
    }
    EXPECT_EQ(filesInFolder(), 1);
}

// A save never writes what a load would refuse (the caps themselves are
// checked on the file format): a band style that no layout may carry.
TEST_F(RebarLayouts, ALayoutThatLoadingWouldRefuseIsNotSaved)
{
    RebarWindow host;
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 20)), NO_TEXT, 150, 40, 0, nullptr, 0);
    const std::wstring file = path(L"kept.xml");
    ASSERT_EQ(SaveRebarLayout(host.id(), file.c_str()), 1);
    const std::string kept = read(file);

    RebarWindow foreign;
    AddRebarBand(reinterpret_cast<INT_PTR>(foreign.child(40, 20)), NO_TEXT, 150, 40, 0, nullptr, 0x10000000);
    // Makes sure the rebar kept the bit. If the control had dropped it, there would be nothing to
    // refuse and the test would not reach its case.
    ASSERT_EQ(bandInfo(foreign.rebar(), 0, RBBIM_STYLE).fStyle & 0x10000000u, 0x10000000u);
    EXPECT_EQ(SaveRebarLayout(foreign.id(), file.c_str()), 0);
    EXPECT_EQ(read(file), kept);
    // The file still holds the first rebar's layout and can be loaded, so the refused save did not
    // damage it.
    EXPECT_EQ(LoadRebarLayout(foreign.id(), file.c_str()), 1);
}

// The file names bands 77, 3 and 2. Band 77 does not exist and is passed over, so band 3 goes to
// index 0, band 2 to index 1, and band 1, which is not named, ends up last.
TEST_F(RebarLayouts, UnknownIdsAreSkippedAndLayoutValuesAreClamped)
{
    RebarWindow host(RBS_VARHEIGHT, nullptr, 600, 300);
    for (int i = 0; i < 3; ++i)
        AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 20)), NO_TEXT, 120, 40, 0, nullptr, 0);
    std::wstring file = path(L"unknown.xml");
    // The root is in lower case, and the numbers use three notations: %1100100 is binary for 100,
    // $808 is hexadecimal and includes the RBBS_HIDDEN bit 8, and the rest is decimal. The
    // negative width does not make the load fail.
    write(file, "<layout><Band ID=\"77\" cx=\"300\" fStyle=\"$808\"/><Band ID=\"3\" cx=\"%1100100\" fStyle=\"4\"/>"
                "<Band ID=\"2\" cx=\"-40\" fStyle=\"$800004\"/></layout>");
    ASSERT_EQ(LoadRebarLayout(host.id(), file.c_str()), 1);
    BandState state = bandState(host.rebar());
    EXPECT_EQ(state.ids, (std::vector<int>{3, 2, 1})) << "band 77 took no position";
    EXPECT_EQ(state.styles[2] & RBBS_HIDDEN, 0u) << "the unknown band's style landed nowhere";
    EXPECT_EQ(state.styles[1] & 0x800000u, 0x800000u);
    EXPECT_FALSE(bandInfo(host.rebar(), 0, RBBIM_STYLE).fStyle & RBBS_HIDDEN);
}

// Band ids were once counted from 0: a file naming a band 0 the rebar does not
// have still puts the bands it meant in its order.
TEST_F(RebarLayouts, AFileThatNamesBandZeroCountedItsBandsFromZero)
{
    // Naming band 0 decides how the whole file is read, since the rebar has no such band. Each id
    // is then raised by one, so 2, 0, 1 becomes 3, 1, 2. The second file names no band 0, and its
    // 2, 3, 1 is used as written.
    RebarWindow host(RBS_VARHEIGHT, nullptr, 600, 300);
    for (int i = 0; i < 3; ++i)
        AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 20)), NO_TEXT, 120, 40, 0, nullptr, 0);
    ASSERT_EQ(bandIds(host.rebar()), (std::vector<int>{1, 2, 3}));
    std::wstring file = path(L"counted from zero.xml");
    write(file, "<Layout><Band ID=\"2\" cx=\"130\" fStyle=\"4\"/><Band ID=\"0\" cx=\"140\" fStyle=\"4\"/>"
                "<Band ID=\"1\" cx=\"150\" fStyle=\"4\"/></Layout>");
    ASSERT_EQ(LoadRebarLayout(host.id(), file.c_str()), 1);
    EXPECT_EQ(bandIds(host.rebar()), (std::vector<int>{3, 1, 2}));
    // The same file counted from 1 is taken as it stands.
    write(file, "<Layout><Band ID=\"2\" cx=\"130\" fStyle=\"4\"/><Band ID=\"3\" cx=\"140\" fStyle=\"4\"/>"
                "<Band ID=\"1\" cx=\"150\" fStyle=\"4\"/></Layout>");
    ASSERT_EQ(LoadRebarLayout(host.id(), file.c_str()), 1);
    EXPECT_EQ(bandIds(host.rebar()), (std::vector<int>{2, 3, 1}));
}

// ---- The chevron menu -------------------------------------------------------------------------

struct ChevronSeen {
    HMENU menu = nullptr;
    std::vector<std::wstring> texts;
    std::vector<UINT> commands;
    std::vector<bool> disabled;
    std::vector<HMENU> submenus;
    std::vector<bool> separators;
    std::vector<bool> images;
};

ChevronSeen &chevronSeen()
{
    static ChevronSeen seen;
    return seen;
}

// Runs inside the menu loop: notes what the open menu lists, then chooses its
// first enabled command item with keys.
void CALLBACK readChevronMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    // A timer repeats until it is stopped. This one has no window, so its id is known here just
    // from the argument.
    KillTimer(nullptr, timer);
    ChevronSeen &seen = chevronSeen();
    seen.menu = menuSession().trackedMenu;
    // Without an open menu nothing is noted, and the null handle tells the test so.
    if (!menuSession().trackedMenu) {
        EndMenu();
        return;
    }
    for (int i = 0; i < GetMenuItemCount(menuSession().trackedMenu); ++i) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_DATA;
        GetMenuItemInfoW(menuSession().trackedMenu, UINT(i), TRUE, &info);
        // The toolkit keeps its record of an item in the item's data. The text and the image are
        // read from there, because the menu's own text is not asked for in the mask above.
        auto *record = reinterpret_cast<MenuItemRecord *>(info.dwItemData);
        bool separator = !record || record->text.empty();
        seen.separators.push_back(separator);
        seen.commands.push_back(info.wID);
        seen.texts.push_back(record ? record->text : L"");
        seen.disabled.push_back((info.fState & MFS_DISABLED) != 0);
        seen.submenus.push_back(info.hSubMenu);
        seen.images.push_back(record && record->imageList != nullptr);
    }
    // Closes the menu without choosing anything. The test's SendMessageW call waits for the menu
    // to close, so it would not return without this.
    EndMenu();
}

// The window keys are posted to while a menu is open (any window of the thread).
HWND &keyTarget()
{
    static HWND window = nullptr;
    return window;
}

// Builds a toolbar in a band too narrow for it, then plays the rebar's part by sending the chevron
// notification. The menu runs its own message loop inside that call, so the tests look at it from
// a timer started beforehand.
class ChevronMenus : public Rebars {
protected:
    // A band of a toolbar with seven buttons, narrower than the toolbar.
    void build(int bandWidth)
    {
        // The rebar takes its parent's width: a narrow window makes a narrow band.
        host_ = std::make_unique<RebarWindow>(RBS_VARHEIGHT, nullptr, bandWidth + 8, 200);
        toolbar_ = std::make_unique<ToolbarWindow>(16, 16, TBSTYLE_FLAT | TBSTYLE_LIST);
        // The new menu becomes the current one, so the item added next goes into it. It is linked
        // to button 807 below and must still exist after the chevron menu has been freed.
        dropMenu_ = CreateStyledPopupMenu(Ostrel_Any, 0);
        AddMenuItem(901, L"Inner", nullptr, nullptr, nullptr, 0);
        // The adds below name no toolbar, so the fixture's toolbar is made the current one first.
        toolbar_->makeCurrent();
        AddToolbarButton(801, L"Visible", icons_(RED), nullptr, nullptr, 0);
        AddToolbarButton(802, L"Second", icons_(GREEN), nullptr, nullptr, 0);
        AddToolbarButton(803, L"", icons_(BLUE), nullptr, nullptr, 0);
        AddToolbarButton(0, L"", nullptr, nullptr, nullptr, BTNS_SEP);
        AddToolbarTextButton(805, L"Words", 0);
        AddToolbarButton(806, L"Off", icons_(YELLOW), nullptr, nullptr, 0);
        AddToolbarMenuButton(807, reinterpret_cast<INT_PTR>(dropMenu_), L"Drop", icons_(CYAN), nullptr, nullptr, 0);
        DisableToolbarButton(toolbar_->id(), 806, 1);
        SIZE ideal = {};
        SendMessageW(toolbar_->toolbar(), TB_GETIDEALSIZE, FALSE, reinterpret_cast<LPARAM>(&ideal));
        currentRebarId = host_->id();
        AddRebarBand(toolbar_->id(), NO_TEXT, bandWidth, 20, 0, nullptr, RBBS_USECHEVRON | RBBS_NOGRIPPER);
        REBARBANDINFOW info = bandInfo(host_->rebar(), 0, RBBIM_IDEALSIZE);
        info.fMask = RBBIM_IDEALSIZE;
        // The ideal width is the full width of the toolbar. The rebar shows a chevron while a band
        // with RBBS_USECHEVRON is narrower than its ideal width, so this value is what makes the
        // chevron appear.
        info.cxIdeal = UINT(ideal.cx);
        SendMessageW(host_->rebar(), RB_SETBANDINFOW, 0, reinterpret_cast<LPARAM>(&info));
        RECT client;
        GetClientRect(host_->window(), &client);
        // Tells the host its present size again, so that the bands are laid out with the ideal
        // width just set.
        SendMessageW(host_->window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        pumpUntilIdle();
    }
    // The rebar's chevron notification for band 0, as the rebar sends it.
    void pushChevron()
    {
        chevronSeen() = ChevronSeen{};
        RECT band = bandRect(host_->rebar(), 0);
        NMREBARCHEVRON chevron = {};
        chevron.hdr.hwndFrom = host_->rebar();
        chevron.hdr.idFrom = 0;
        chevron.hdr.code = RBN_CHEVRONPUSHED;
        chevron.uBand = 0;
        chevron.wID = 0;
        chevron.rc = {band.right - 13, band.top, band.right, band.bottom};
        // Started before the notification is sent, because the call below does not return until
        // the menu is closed. The menu's loop delivers the timer message.
        SetTimer(nullptr, 0, 50, readChevronMenu);
        SendMessageW(host_->window(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&chevron));
        pumpUntilIdle();
    }
    // Commands of the toolbar buttons whose right edge + 21 passes the band's right edge.
    std::vector<int> clippedCommands() const
    {
        RECT band = bandRect(host_->rebar(), 0);
        MapWindowPoints(host_->rebar(), nullptr, reinterpret_cast<POINT *>(&band), 2);
        std::vector<int> commands;
        for (int i = 0; i < buttonCount(toolbar_->toolbar()); ++i) {
            RECT item = {};
            SendMessageW(toolbar_->toolbar(), TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&item));
            // The 21 pixels are room kept for the chevron. With the band ending at 120, a button
            // ending at 100 gives 121 and counts as clipped, while one ending at 99 does not.
            POINT right = {item.right + 21, 0};
            MapWindowPoints(toolbar_->toolbar(), nullptr, &right, 1);
            if (right.x > band.right)
                commands.push_back(buttonAt(toolbar_->toolbar(), i).idCommand);
        }
        return commands;
    }

    IconSet icons_;
    std::unique_ptr<RebarWindow> host_;
    std::unique_ptr<ToolbarWindow> toolbar_;
    HMENU dropMenu_ = nullptr;
};

TEST_F(ChevronMenus, TheMenuListsTheClippedButtonsWithTheirLooks)
{
    build(120);
    std::vector<int> clipped = clippedCommands();
    // The last five buttons include the image without text, the separator, the text-only button,
    // the disabled one and the drop-down one, so each special case below is really met.
    ASSERT_GE(clipped.size(), 5u) << "the band cuts off most of the toolbar";
    ASSERT_EQ(clipped.back(), 807);
    // Sizes that differ from the usual 16, so the checks at the end can tell restored values from
    // default ones.
    menuImageWidth = 20, menuImageHeight = 18;
    pushChevron();
    const ChevronSeen &seen = chevronSeen();
    ASSERT_NE(seen.menu, nullptr) << "the menu was open";
    ASSERT_EQ(seen.commands.size(), clipped.size());
    for (size_t i = 0; i < clipped.size(); ++i) {
        SCOPED_TRACE(clipped[i]);
        int command = clipped[i];
        EXPECT_EQ(int(seen.commands[i]), command);
        // A toolkit separator is a disabled button without image or text: an
        // item with an empty text, which is a menu separator.
        bool separator = findToolbarButton(toolbar_->record(), command)->separator != 0;
        EXPECT_EQ(seen.separators[i], separator);
        if (separator)
            continue;
        EXPECT_EQ(seen.disabled[i], command == 806);
        // The menu item carries the button's own drop-down menu, not a copy. Freeing the chevron
        // menu must therefore let go of it first, and the checks below make sure it survives with
        // its one item.
        EXPECT_EQ(seen.submenus[i], command == 807 ? dropMenu_ : nullptr);
        EXPECT_EQ(seen.images[i], command != 805) << "the text-only button has no icon";
        if (command == 803) {
            // An empty text would turn the item into a separator, so a button with just an image
            // gets a space.
            EXPECT_EQ(seen.texts[i], L" ") << "an image without text gets one space";
        }
        if (command == 805) {
            EXPECT_EQ(seen.texts[i], L"Words");
        }
        if (command == 806) {
            EXPECT_EQ(seen.texts[i], L"Off");
        }
    }
    EXPECT_EQ(menuImageWidth, 20) << "the menu image size is given back";
    EXPECT_EQ(menuImageHeight, 18);
    EXPECT_EQ(findMenuRecordOfHandle(seen.menu), nullptr) << "the chevron menu is freed";
    EXPECT_TRUE(IsMenu(dropMenu_)) << "the drop-down menu survives";
    EXPECT_EQ(GetMenuItemCount(dropMenu_), 1);
    EXPECT_EQ(menuBarKeys().activeBarWindow, toolbar_->toolbar());
    // Puts the global image size back for the tests that follow.
    menuImageWidth = menuImageHeight = 16;
}

// Command 807 exists on two toolbars with different menus. A search by command alone could find
// the other toolbar first, since it was made earlier, so the lookup has to start from the band's
// own toolbar.
TEST_F(ChevronMenus, TheSubmenuIsThatOfTheBandsOwnToolbar)
{
    // Another toolbar with a menu button of the same command, linked elsewhere.
    ToolbarWindow other(16, 16, 0);
    HMENU otherMenu = CreateStyledPopupMenu(Ostrel_Any, 0);
    AddMenuItem(911, L"Elsewhere", nullptr, nullptr, nullptr, 0);
    other.makeCurrent();
    AddToolbarMenuButton(807, reinterpret_cast<INT_PTR>(otherMenu), L"Drop", nullptr, nullptr, nullptr, 0);
    build(120);
    pushChevron();
    const ChevronSeen &seen = chevronSeen();
    ASSERT_FALSE(seen.commands.empty());
    ASSERT_EQ(seen.commands.back(), 807u);
    EXPECT_EQ(seen.submenus.back(), dropMenu_);
}

TEST_F(ChevronMenus, AChosenItemRunsItsButtonsCommand)
{
    build(120);
    std::vector<int> clipped = clippedCommands();
    ASSERT_FALSE(clipped.empty());
    received().clear();
    chevronSeen() = ChevronSeen{};
    // Set before the timer starts, because its callback reads the window from here.
    keyTarget() = host_->window();
    // Choose the first item with keys once the menu is open.
    SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        chevronSeen().menu = menuSession().trackedMenu;
        HWND focus = keyTarget();
        // The keys are posted, not sent, so that the menu's own loop takes them from the queue.
        // Down selects the first item and Return chooses it, which ends the menu and gives the
        // command.
        PostMessageW(focus, WM_KEYDOWN, VK_DOWN, 1);
        PostMessageW(focus, WM_KEYUP, VK_DOWN, 0xC0000001);
        PostMessageW(focus, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageW(focus, WM_KEYUP, VK_RETURN, 0xC0000001);
    });
    // Closes the menu after 15 seconds in case the keys do not. Without it a failure would leave
    // the test waiting inside the menu for good.
    UINT_PTR guard = SetTimer(nullptr, 0, 15000, [](HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        EndMenu();
    });
    RECT band = bandRect(host_->rebar(), 0);
    NMREBARCHEVRON chevron = {};
    chevron.hdr.hwndFrom = host_->rebar();
    chevron.hdr.code = RBN_CHEVRONPUSHED;
    chevron.rc = {band.right - 13, band.top, band.right, band.bottom};
    SendMessageW(host_->window(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&chevron));
    KillTimer(nullptr, guard);
    pumpUntilIdle();
    ASSERT_NE(chevronSeen().menu, nullptr);
    std::vector<Received> commands = receivedOf(WM_COMMAND);
    // Exactly one command must arrive, so a choice that is reported twice fails here.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(int(LOWORD(commands[0].wParam)), clipped[0]) << "the first clipped button's command";
}

// The flag says that the click itself has already been dealt with, so the push that follows it
// must open nothing and just clear the flag. The push after that works as usual.
TEST_F(ChevronMenus, AChevronPushAfterAClickOnTheChevronOnlyClearsTheFlag)
{
    build(120);
    menuRun().chevronPressed = true;
    SetTimer(nullptr, 0, 50, readChevronMenu);
    RECT band = bandRect(host_->rebar(), 0);
    NMREBARCHEVRON chevron = {};
    chevron.hdr.hwndFrom = host_->rebar();
    chevron.hdr.code = RBN_CHEVRONPUSHED;
    chevron.rc = {band.right - 13, band.top, band.right, band.bottom};
    chevronSeen() = ChevronSeen{};
    SendMessageW(host_->window(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&chevron));
    EXPECT_FALSE(menuRun().chevronPressed);
    // Waits longer than the timer's 50 milliseconds, so readChevronMenu has run before its result
    // is checked.
    pumpUntilIdle(100);
    EXPECT_EQ(chevronSeen().menu, nullptr) << "no menu was opened";
    pushChevron();
    EXPECT_NE(chevronSeen().menu, nullptr) << "the next push opens it again";
}

// ---- Freeing ----------------------------------------------------------------------------------

TEST_F(Rebars, FreeRebarGivesTheBandWindowsBackToTheParent)
{
    EXPECT_EQ(FreeRebar(-1), 1) << "no rebars";
    RebarWindow host;
    HWND child = host.child(40, 20);
    AddRebarBand(reinterpret_cast<INT_PTR>(child), NO_TEXT, 100, 40, 0, nullptr, 0);
    // The rebar became the child's parent when the band was added. This is the state that freeing
    // has to undo; otherwise the child would be destroyed together with the rebar.
    ASSERT_EQ(GetParent(child), host.rebar());
    // Kept in a variable because the handle is needed after the rebar has been freed.
    HWND rebar = host.rebar();
    EXPECT_EQ(FreeRebar(98765), 0);
    EXPECT_EQ(FreeRebar(host.id()), 1);
    EXPECT_FALSE(IsWindow(rebar));
    EXPECT_TRUE(IsWindow(child));
    EXPECT_EQ(GetParent(child), host.window());
    EXPECT_TRUE(rebarBandList.empty());
    EXPECT_EQ(findRebar(host.id()), nullptr);
}

// Deleting the bands one by one while they held their windows laid the rebar
// out again at every deletion and moved the window of every band left: n^2
// moves for n bands. The bands let go of their windows first; no window moves.
// Nor does the rebar paint while its bands go: it is hidden first.
namespace {
// One variable holds the earlier procedure for all band windows, so those windows must share the
// same one.
WNDPROC staticProcedure = nullptr, rebarProcedure = nullptr;
int bandWindowMoves = 0, rebarPaints = 0;
LRESULT CALLBACK countMovesProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_WINDOWPOSCHANGED) {
        const auto *pos = reinterpret_cast<const WINDOWPOS *>(lParam);
        // A message with both flags set changes neither place nor size, as when a window is shown
        // or hidden. Just real moves and size changes are counted, so the hiding that the test
        // expects is left out.
        if (!(pos->flags & SWP_NOMOVE) || !(pos->flags & SWP_NOSIZE))
            ++bandWindowMoves;
    }
    return CallWindowProcW(staticProcedure, window, message, wParam, lParam);
}
LRESULT CALLBACK countPaintsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT || message == WM_ERASEBKGND || message == WM_NCPAINT || message == WM_PRINTCLIENT)
        ++rebarPaints;
    return CallWindowProcW(rebarProcedure, window, message, wParam, lParam);
}
}  // namespace

TEST_F(Rebars, FreeRebarMovesNoBandWindowAndHidesEach)
{
    RebarWindow host;
    std::vector<HWND> children;
    for (int i = 0; i < 6; ++i) {
        HWND child = host.child(40, 20);
        AddRebarBand(reinterpret_cast<INT_PTR>(child), NO_TEXT, 60 + 10 * i, 40, 0, nullptr, 0);
        children.push_back(child);
    }
    // Finishes the painting and layout still waiting from the adds, so they do not count once the
    // watching procedures are in place.
    pumpUntilIdle();
    for (HWND child : children) {
        ASSERT_TRUE(IsWindowVisible(child));
        staticProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(countMovesProc)));
    }
    rebarProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(host.rebar(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(countPaintsProc)));
    bandWindowMoves = rebarPaints = 0;
    EXPECT_EQ(FreeRebar(host.id()), 1);
    EXPECT_EQ(bandWindowMoves, 0);
    EXPECT_EQ(rebarPaints, 0);
    for (HWND child : children) {
        EXPECT_TRUE(IsWindow(child));
        EXPECT_EQ(GetParent(child), host.window());
        // Looks at the window's own style bit. IsWindowVisible would also depend on whether its
        // parents are visible.
        EXPECT_FALSE(GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE) << "hidden, as a deleted band leaves it";
        // The procedure is put back because the children outlive the rebar and still belong to the
        // host.
        SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(staticProcedure));
    }
}

// Each band deleted from the front laid the rebar out again and moved every
// band after it: n^2 band moves, each an invalidation. The parent is still told
// of every band's deletion, the first band first, and no band moves meanwhile.
namespace {
WNDPROC freedParentProcedure = nullptr;
struct Deleting {
    UINT index;
    UINT id;
};
std::vector<Deleting> deletions;
// Kept by band id, because the index of a band changes whenever one before it is deleted.
std::map<UINT, RECT> bandRects;
int bandMoves = 0;
LRESULT CALLBACK watchDeletionsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto *header = reinterpret_cast<const NMHDR *>(lParam);
    // lParam is a notification header just for WM_NOTIFY. The message is tested first, so the
    // header is not read for other messages.
    if (message == WM_NOTIFY && header->code == RBN_DELETINGBAND) {
        const auto *band = reinterpret_cast<const NMREBAR *>(lParam);
        deletions.push_back({band->uBand, band->wID});
        // At each deletion all bands still present are measured and compared with where they were
        // at the deletion before. A band seen for the first time is noted without counting as
        // moved.
        for (int i = 0; i < bandCount(header->hwndFrom); ++i) {
            const UINT id = bandInfo(header->hwndFrom, i, RBBIM_ID).wID;
            const RECT now = bandRect(header->hwndFrom, i);
            auto known = bandRects.find(id);
            if (known != bandRects.end() && !EqualRect(&known->second, &now))
                ++bandMoves;
            bandRects[id] = now;
        }
    }
    return CallWindowProcW(freedParentProcedure, window, message, wParam, lParam);
}
}  // namespace

// The heights repeat as 20, 24, 28, the widths as 60, 85, 110, 135, and bands 2 and 7 start new
// rows, counted from 0. With rows this uneven, a layout run after a deletion would move some band.
TEST_F(Rebars, FreeRebarTellsOfEachBandFirstToLastAndMovesNone)
{
    RebarWindow host;
    const int count = 12;
    for (int i = 0; i < count; ++i)
        AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 20 + 4 * (i % 3))), NO_TEXT, 60 + 25 * (i % 4), 40, 0,
                     nullptr, i % 5 == 2 ? RBBS_BREAK : 0);
    pumpUntilIdle();
    const std::vector<int> ids = bandIds(host.rebar());
    freedParentProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(host.window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watchDeletionsProc)));
    deletions.clear();
    bandRects.clear();
    bandMoves = 0;
    EXPECT_EQ(FreeRebar(host.id()), 1);
    // The host's procedure is put back before the checks, as the ASSERT below may leave the test
    // early.
    SetWindowLongPtrW(host.window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(freedParentProcedure));
    ASSERT_EQ(deletions.size(), size_t(count));
    for (int i = 0; i < count; ++i) {
        // The index is 0 each time because the front band goes first and the next one moves up
        // into its place. The ids show that the original order was kept.
        EXPECT_EQ(deletions[size_t(i)].index, 0u) << i;
        EXPECT_EQ(int(deletions[size_t(i)].id), ids[size_t(i)]) << i;
    }
    EXPECT_EQ(bandMoves, 0);
}

// The rebar's own chevron subclass is taken off before its bands go, but a
// procedure the application put on the rebar after it must stay on to the end:
// removing the last subclass entry sets the rebar's procedure back to the one
// under the first entry, past any procedure put on top meanwhile.
namespace {
WNDPROC applicationRebarProcedure = nullptr;
int applicationBandDeletions = 0;
bool applicationSawNcDestroy = false;
LRESULT CALLBACK applicationRebarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCDESTROY)
        applicationSawNcDestroy = true;
    // The message is passed on first, since the result tells whether a band was really deleted.
    const LRESULT result = CallWindowProcW(applicationRebarProcedure, window, message, wParam, lParam);
    if (message == RB_DELETEBAND && result)
        ++applicationBandDeletions;  // the bands removed, not the last request that finds none
    return result;
}
}  // namespace

TEST_F(Rebars, FreeRebarKeepsAnApplicationProcedureOnTheRebarToTheEnd)
{
    RebarWindow host;
    const int count = 4;
    for (int i = 0; i < count; ++i)
        AddRebarBand(reinterpret_cast<INT_PTR>(host.child(40, 20)), NO_TEXT, 80, 40, 0, nullptr, 0);
    pumpUntilIdle();
    // Put on after the rebar was created, so it lies on top of the toolkit's own subclass, which
    // is the order the test is about.
    applicationRebarProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(host.rebar(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(applicationRebarProc)));
    applicationBandDeletions = 0;
    applicationSawNcDestroy = false;
    EXPECT_EQ(FreeRebar(host.id()), 1);
    EXPECT_EQ(applicationBandDeletions, count);
    // WM_NCDESTROY is the last message a window gets, so seeing it proves that the procedure was
    // still in place at the very end.
    EXPECT_TRUE(applicationSawNcDestroy);
}

TEST_F(Rebars, CreateAndFreeCyclesLeaveNoObjects)
{
    // Makes and removes one complete set: window, rebar, band and child. The child returns to the
    // window when the rebar is freed, and is destroyed with it.
    auto cycle = [] {
        HWND window = createTestWindow(300, 100);
        INT_PTR id = CreateRebar(Ostrel_Any, window, nullptr, RBS_VARHEIGHT | UISTYLE_OFFICE2003, 0);
        HWND child =
            CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, window, nullptr, nullptr, nullptr);
        AddRebarBand(reinterpret_cast<INT_PTR>(child), L"band", 100, 40, 0, nullptr, 0);
        FreeRebar(id);
        releaseControlId(id);
        DestroyWindow(window);
    };
    // The shared image stays for the life of the process. Without this first cycle it would count
    // as a leak in the measured ones.
    cycle();  // the shared Office image is made once
    // 20 in CI; scripts/soak.sh runs the full count.
    const char *count = getenv("OSTREL_REBAR_CYCLES");
    const int cycles = count ? atoi(count) : 20;
    GdiCounts before = GdiLedger::snapshot();
    size_t bands = rebarBandList.count(), rebars = rebarList.count();
    for (int i = 0; i < cycles; ++i)
        cycle();
    // Any GDI object left by a cycle adds up over the repeats, so the difference must be zero for
    // each kind. The toolkit's own two lists are compared in the same way below.
    GdiCounts d = GdiLedger::snapshot() - before;
    EXPECT_TRUE(d.zero()) << d.describe();
    EXPECT_EQ(rebarBandList.count(), bands);
    EXPECT_EQ(rebarList.count(), rebars);
}
