// Toolbars through their public functions: creation on a container page with
// its flags and styles, buttons added, inserted and removed with their images
// staying on them, separators, texts with formatting codes, sizes by UI style,
// the button functions on the named toolbar only, tooltips, menu buttons and
// their links, hosted windows, generated disabled images, freeing, and
// create/free cycles on the object ledger. OSTREL_ALSO_CLASSIC: runs again
// with visual styles off.
#include "toolbar_fixtures.h"
#include "menus/menu_tracking.h"
#include "core/control_ids.h"
#include "core/image_adjust.h"
#include "runtime/toolbar.h"
#include <atomic>
#include <functional>
#include <thread>

using namespace testsupport;
using namespace toolbarfixtures;

namespace {

// Registration happens during static initialisation, before main can start the tests, so the
// toolkit environment is in place for the first one. The pointer exists only to make the
// initialiser run; GoogleTest owns the environment and deletes it.
const auto *started = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

// Fixture shared by the tests below. It needs no SetUp: each test makes its own windows, toolbars
// and menus, and TearDown returns the toolkit's global lists to empty, which later tests rely on
// when they count records.
class Toolbars : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well, so a test that stops halfway does not hand its toolbars
    // and menus on to the next one.
    void TearDown() override
    {
        // Toolbars go before menus. An id of -1 frees the toolbars that are left, and with nothing
        // left it does no harm, so tests that freed their own still pass here.
        FreeToolbar(-1);
        FreeMenu(-1);
        // Button records belong to their toolbars; one still listed here means that freeing a
        // toolbar lost track of a button.
        EXPECT_TRUE(toolbarButtonList.empty());
        // Tooltips are keyed by command number alone, and several tests use command 7. The list is
        // emptied directly so that a text set in one test cannot answer for the same number in
        // another.
        toolbarTooltipList.clear();
    }
};

// Child windows of a window with that class name.
int childrenOfClass(HWND parent, const wchar_t *className)
{
    // EnumChildWindows takes a plain function pointer, so the lambda cannot capture. The class
    // name and the running count travel through the LPARAM in this struct, which lives on the
    // stack until the enumeration returns.
    struct Count {
        const wchar_t *name;
        int n;
    } count = {className, 0};
    // The enumeration also descends into children of children, so a container nested inside
    // another window is counted as well.
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) -> BOOL {
            auto *c = reinterpret_cast<Count *>(data);
            wchar_t name[64];
            if (GetClassNameW(child, name, 64) && wcscmp(name, c->name) == 0)
                ++c->n;
            // FALSE would end the enumeration at the first child.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.n;
}

DWORD toolbarStyle(HWND toolbar)
{
    // Wine keeps TB_SETSTYLE out of GWL_STYLE; the toolbar's own answer is what both platforms agree on.
    return DWORD(SendMessageW(toolbar, TB_GETSTYLE, 0, 0));
}

// The styles a menu bar gives its toolbar (0x10 is CCS_NOHILITE, which the
// headers no longer define).
constexpr DWORD menuBarToolbarStyles =
    TBSTYLE_LIST | TBSTYLE_FLAT | TBSTYLE_WRAPABLE | CCS_NODIVIDER | 0x10 | CCS_NORESIZE;

}  // namespace

// ---- Creation -------------------------------------------------------------------------------

TEST_F(Toolbars, CreateToolbarPutsARuntimeToolbarOnPageZeroOfItsOwnContainer)
{
    // Passing -1 asks for a generated id, and the return value is then the toolbar's id. With an
    // explicit id the return value is the container window instead, as a later test shows. The
    // image size of 0 by 0 is what leaves the toolbar without image lists.
    HWND window = createTestWindow(300, 100);
    INT_PTR id = CreateToolbar(-1, window, 0, 0, menuBarToolbarStyles);
    ASSERT_NE(id, 0);
    HWND toolbar = GetToolbarHandle(int(id));
    ASSERT_NE(toolbar, nullptr);
    EXPECT_TRUE(rt::isToolbar(id)) << "the id is the runtime toolbar's number";
    ToolbarRecord *record = findToolbar(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(findToolbar(reinterpret_cast<INT_PTR>(toolbar)), record) << "found by its window too";
    EXPECT_EQ(currentToolbarId, id);
    EXPECT_EQ(record->normalImages, nullptr) << "no image size: no image lists of its own";
    EXPECT_EQ(record->rowCount, 1);
    EXPECT_EQ(record->styleFlags, menuBarToolbarStyles | TBSTYLE_TOOLTIPS);

    // Page 0 of a container on the parent; the page is subclassed with the bar host.
    EXPECT_EQ(GetParent(record->container), window);
    EXPECT_EQ(GetPanelExWindow(reinterpret_cast<INT_PTR>(record->container), 0), record->page);
    EXPECT_EQ(GetParent(toolbar), record->page);
    // GetWindowLongPtr gives the real procedure address only when its character set matches that
    // of the window's procedure; otherwise it returns a handle that would not compare equal. Hence
    // the W form here.
    EXPECT_EQ(GetWindowLongPtrW(record->page, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(barHostWindowProc));
    EXPECT_TRUE(GetWindowLongPtrW(record->page, GWL_STYLE) & WS_CLIPCHILDREN);
    EXPECT_NE(windowCreationHook, nullptr);
    EXPECT_EQ(windowWatchHook, nullptr) << "no menu is tracked";
    EXPECT_NE(menuKeyboardHook, nullptr);
    EXPECT_NE(menuItemFont, nullptr);

    // The first entry is a mask of six styles, so comparing with the whole mask rather than with
    // zero requires all of them to be present, not just one.
    DWORD style = toolbarStyle(toolbar);
    for (DWORD bit : {menuBarToolbarStyles, DWORD(TBSTYLE_TOOLTIPS), DWORD(TBSTYLE_CUSTOMERASE), DWORD(TBSTYLE_FLAT)})
        EXPECT_EQ(style & bit, bit) << std::hex << bit;
    EXPECT_TRUE(GetWindowLongPtrW(toolbar, GWL_STYLE) & CCS_NODIVIDER)
        << "the window watch gives new toolbars no divider";
    EXPECT_TRUE(SendMessageW(toolbar, TB_GETEXTENDEDSTYLE, 0, 0) & TBSTYLE_EX_DRAWDDARROWS);
    EXPECT_NE(SendMessageW(toolbar, TB_GETTOOLTIPS, 0, 0), 0) << "a toolbar with tooltips";
    DestroyWindow(window);
}

// The windows are made with plain CreateWindowExW and WS_CHILD alone, so the divider bit cannot
// come from the arguments. It must be added while the window is being created, and for the toolbar
// class only: the same bit, 0x40, means BS_ICON on a button and would change how it draws.
TEST_F(Toolbars, OnlyNewToolbarsGetNoDivider)
{
    HWND window = createTestWindow(300, 100);
    struct Case {
        const wchar_t *className;
        bool divider;
    } cases[] = {{TOOLBARCLASSNAMEW, true}, {L"Button", false}, {L"Static", false}};
    for (const Case &c : cases) {
        HWND child = CreateWindowExW(0, c.className, L"", WS_CHILD, 0, 0, 10, 10, window, nullptr, nullptr, nullptr);
        EXPECT_EQ((GetWindowLongPtrW(child, GWL_STYLE) & CCS_NODIVIDER) != 0, c.divider) << c.className;
    }
    DestroyWindow(window);
}

// A single flags argument carries native toolbar styles, the UI style and options of the toolkit.
// The cases pin how they are separated. With both Office flags set, 2003 wins; with image-only and
// Office 2003, image-only wins; hiding clipped buttons ends up in the extended style and leaves
// the UI style alone.
TEST_F(Toolbars, FlagsChooseTheUIStyleAndOptionsWithoutReachingTheWindowStyle)
{
    struct Case {
        int flags;
        int32_t uiStyle;
        bool hideClipped;
    } cases[] = {
        {0, 0, false},
        {UISTYLE_OFFICE2003, UISTYLE_OFFICE2003, false},
        {UISTYLE_OFFICE2007, UISTYLE_OFFICE2007, false},
        {UISTYLE_OFFICE2003 | UISTYLE_OFFICE2007, UISTYLE_OFFICE2003, false},
        {UISTYLE_IMAGEONLY | UISTYLE_OFFICE2003, UISTYLE_IMAGEONLY, false},
        {TOOLBAR_HIDECLIPPED | UISTYLE_OFFICE2003 | TBSTYLE_LIST, UISTYLE_OFFICE2003, true},
    };
    for (const Case &c : cases) {
        // Constructed anew for each case and destroyed at the end of the iteration, so no style
        // carries over from the case before.
        ToolbarWindow host(16, 16, c.flags);
        ASSERT_NE(host.record(), nullptr);
        EXPECT_EQ(host.record()->uiStyle, c.uiStyle) << std::hex << c.flags;
        EXPECT_EQ((SendMessageW(host.toolbar(), TB_GETEXTENDEDSTYLE, 0, 0) & TBSTYLE_EX_HIDECLIPPEDBUTTONS) != 0,
                  c.hideClipped);
        EXPECT_EQ(host.record()->styleFlags, uint32_t(c.flags) | TBSTYLE_TOOLTIPS) << "the record keeps every bit";
        // 0x800000 and 0x1000000 would be WS_BORDER and WS_MAXIMIZE.
        DWORD style = toolbarStyle(host.toolbar()) | DWORD(GetWindowLongPtrW(host.toolbar(), GWL_STYLE));
        EXPECT_EQ(style & (WS_BORDER | WS_MAXIMIZE), 0u) << std::hex << c.flags;
        if (c.flags & TBSTYLE_LIST) {
            EXPECT_TRUE(toolbarStyle(host.toolbar()) & TBSTYLE_LIST);
        }
    }
}

TEST_F(Toolbars, AnIdInUseCreatesNothingAndAFailedRuntimeToolbarLeavesNoContainer)
{
    HWND window = createTestWindow(300, 100);
    // An explicit id returns the container as a number, so the toolbar itself has to be looked up
    // by the id 41.
    INT_PTR made = CreateToolbar(41, window, 16, 16, 0);
    ASSERT_NE(findToolbar(41), nullptr);
    EXPECT_EQ(made, reinterpret_cast<INT_PTR>(findToolbar(41)->container))
        << "an explicit id gives the container window";
    // Counted after the first creation and compared after each refused one. A refusal that left an
    // empty container behind would raise the number even though the call returned 0.
    int containers = childrenOfClass(window, L"Ostrel_PanelEx");
    EXPECT_EQ(CreateToolbar(41, window, 16, 16, 0), 0);
    EXPECT_EQ(childrenOfClass(window, L"Ostrel_PanelEx"), containers);

    // A runtime toolbar that already has the number: the runtime refuses it,
    // and the container made for it goes again.
    HWND elsewhere = createTestWindow(100, 50);
    // Made through the runtime directly, so number 42 is taken there while no toolkit record
    // exists for it. The toolkit's own check for a used id therefore passes, and the failure comes
    // later, when a container has already been made.
    ASSERT_NE(rt::createToolbar(42, elsewhere), 0);
    EXPECT_EQ(CreateToolbar(42, window, 16, 16, 0), 0);
    pumpUntilIdle();
    EXPECT_EQ(childrenOfClass(window, L"Ostrel_PanelEx"), containers);
    EXPECT_EQ(findToolbar(42), nullptr);
    // No toolkit record knows this toolbar, so the fixture's clean-up would not find it; it is
    // freed by hand through the runtime.
    rt::freeToolbar(42);
    DestroyWindow(elsewhere);
    DestroyWindow(window);
}

// ---- Buttons and their images ----------------------------------------------------------------

TEST_F(Toolbars, ImagesStayOnTheirButtonsThroughInsertsAndRemovals)
{
    // Creating a toolbar also makes it the current one, and the Add functions take no toolbar
    // argument: they act on the current toolbar. The Insert and Remove functions name theirs, by
    // id or by window handle.
    ToolbarWindow host;
    IconSet icon;
    HWND toolbar = host.toolbar();
    int red = AddToolbarButton(-1, L"", icon(RED), nullptr, nullptr, 0);
    int green = AddToolbarButton(-1, L"", icon(GREEN), nullptr, nullptr, 0);
    int blue = AddToolbarButton(-1, L"", icon(BLUE), nullptr, nullptr, 0);
    ASSERT_TRUE(red && green && blue);

    // Steps build on each other: each colour list is the full expected order after that step and
    // all earlier ones. Moving or dropping a step means rewriting the lists after it.
    struct Step {
        const char *what;
        std::function<int()> change;
        std::vector<uint32_t> colours;  // normal images in button order
    };
    // Index 0 holds MAGENTA by the time the last step runs, so removing by index takes MAGENTA
    // away and leaves YELLOW first.
    int removedIndex = 0;
    // The first step changes nothing and returns 1, so that the three appended buttons go through
    // the same checks as the later states.
    Step steps[] = {
        {"appended", [] { return 1; }, {RED, GREEN, BLUE}},
        {"inserted at 0",
         [&] { return InsertToolbarButton(host.id(), 0, -1, L"", icon(YELLOW), nullptr, nullptr, 0); },
         {YELLOW, RED, GREEN, BLUE}},
        {"inserted at 2",
         [&] { return InsertToolbarButton(host.byWindow(), 2, -1, L"", icon(CYAN), nullptr, nullptr, 0); },
         {YELLOW, RED, CYAN, GREEN, BLUE}},
        {"a position below -1 inserts at 0",
         [&] { return InsertToolbarButton(host.id(), -5, -1, L"", icon(MAGENTA), nullptr, nullptr, 0); },
         {MAGENTA, YELLOW, RED, CYAN, GREEN, BLUE}},
        {"a position past the end appends",
         [&] { return InsertToolbarButton(host.id(), 99, -1, L"", icon(ORANGE), nullptr, nullptr, 0); },
         {MAGENTA, YELLOW, RED, CYAN, GREEN, BLUE, ORANGE}},
        {"removed by command",
         [&] { return RemoveToolbarButton(host.id(), red, 0); },
         {MAGENTA, YELLOW, CYAN, GREEN, BLUE, ORANGE}},
        {"removed by index",
         [&] { return RemoveToolbarButton(host.id(), removedIndex, 1); },
         {YELLOW, CYAN, GREEN, BLUE, ORANGE}},
    };
    for (const Step &step : steps) {
        // A fatal check, because every later expectation assumes that this change took place.
        ASSERT_NE(step.change(), 0) << step.what;
        EXPECT_EQ(host.normalColours(), step.colours) << step.what;
        // The rule being kept is that button i uses image i in the normal, hot and disabled lists
        // alike. Inserting YELLOW at 0 must therefore shift the images of RED, GREEN and BLUE to
        // 1, 2 and 3 and renumber those native buttons, or they would show their neighbour's
        // picture.
        const int count = buttonCount(toolbar);
        for (HIMAGELIST list : {host.record()->normalImages, host.record()->hotImages, host.record()->disabledImages})
            EXPECT_EQ(ImageList_GetImageCount(list), count) << step.what << ": one image per button in every list";
        for (int i = 0; i < count; ++i) {
            TBBUTTON button = buttonAt(toolbar, i);
            EXPECT_EQ(button.iBitmap, i) << step.what << ": the native button names its own image";
            EXPECT_EQ(imageRgb(host.record()->hotImages, i), step.colours[size_t(i)])
                << step.what << ": no hot image given, the normal one is the hot one";
            // The native button's dwData carries a pointer to the toolkit's record. It is tested
            // against the known records before it is read, so a stale value fails the test instead
            // of crashing it.
            auto *record = reinterpret_cast<ToolbarButtonRecord *>(button.dwData);
            ASSERT_TRUE(isToolbarButtonRecord(record));
            EXPECT_EQ(record->commandId, button.idCommand);
        }
    }
}

// Image places are found by counting, so a hot image that cannot be added must still use up its
// place. Without the blank in slot 1, BLUE would land there and the second button would show the
// third one's hot image.
TEST_F(Toolbars, ARefusedImageLeavesABlankInItsSlot)
{
    ToolbarWindow host;
    IconSet icon;
    // An arbitrary number that no image function returned, so adding it to an image list fails.
    HANDLE notAnImage = reinterpret_cast<HANDLE>(intptr_t(0x7f001234));
    ASSERT_NE(AddToolbarButton(-1, L"", icon(RED), nullptr, nullptr, 0), 0);
    ASSERT_NE(AddToolbarButton(-1, L"", icon(GREEN), notAnImage, nullptr, 0), 0);
    ASSERT_NE(AddToolbarButton(-1, L"", icon(BLUE), nullptr, nullptr, 0), 0);
    EXPECT_EQ(ImageList_GetImageCount(host.record()->hotImages), 3);
    EXPECT_EQ(imageRgb(host.record()->hotImages, 1), PAPER) << "the blank image in place of the refused one";
    EXPECT_EQ(imageRgb(host.record()->hotImages, 2), BLUE) << "later images keep their places";
}

// The text button takes slot 0 although its native button names no image. The next button
// therefore names image 1, not 0, and button index and image index stay equal.
TEST_F(Toolbars, ButtonsWithoutAnImageNameNoneAndStillHoldASlot)
{
    ToolbarWindow host;
    IconSet icon;
    int plain = AddToolbarTextButton(-1, L"Text", 0);
    int withImage = AddToolbarButton(-1, L"", icon(RED), nullptr, nullptr, 0);
    ASSERT_TRUE(plain && withImage);
    EXPECT_EQ(buttonAt(host.toolbar(), 0).iBitmap, I_IMAGENONE);
    EXPECT_EQ(buttonAt(host.toolbar(), 1).iBitmap, 1);
    EXPECT_EQ(imageRgb(host.record()->normalImages, 1), RED);
    auto *record = reinterpret_cast<ToolbarButtonRecord *>(buttonAt(host.toolbar(), 0).dwData);
    EXPECT_EQ(record->normalIcon, HANDLE(blankImage));
    EXPECT_EQ(record->disabledGenerated, 0) << "nothing to generate from the blank image";
    auto *imaged = reinterpret_cast<ToolbarButtonRecord *>(buttonAt(host.toolbar(), 1).dwData);
    EXPECT_EQ(imaged->disabledGenerated, 1);
}

TEST_F(Toolbars, SeparatorsAreSixPixelDisabledButtonsWithAFreshCommand)
{
    ToolbarWindow host;
    IconSet icon;
    ASSERT_NE(AddToolbarButton(-1, L"", icon(RED), nullptr, nullptr, 0), 0);
    // With BTNS_SEP the id, text and image passed in are all ignored: the command is a generated
    // one and the slot gets the blank image instead of GREEN.
    int separator = AddToolbarButton(500, L"ignored", icon(GREEN), nullptr, nullptr, BTNS_SEP);
    ASSERT_NE(separator, 0);
    EXPECT_NE(separator, 500) << "the id argument is not used";
    // Inserting at 0 moves the red button to 1 and the first separator to 2, which gives the final
    // order of blank, RED, blank.
    int inserted = InsertToolbarSeparator(host.id(), 0);
    ASSERT_NE(inserted, 0);
    EXPECT_EQ(InsertToolbarSeparator(12345, 0), 0) << "no such toolbar";
    for (int command : {separator, inserted}) {
        EXPECT_EQ(GetToolbarButtonWidth(host.id(), command), 6);
        EXPECT_FALSE(SendMessageW(host.toolbar(), TB_ISBUTTONENABLED, WPARAM(command), 0));
        // Looked up by command because the insertion at 0 has shifted the earlier separator.
        int index = int(SendMessageW(host.toolbar(), TB_COMMANDTOINDEX, WPARAM(command), 0));
        auto *record = reinterpret_cast<ToolbarButtonRecord *>(buttonAt(host.toolbar(), index).dwData);
        EXPECT_EQ(record->separator, 1);
        EXPECT_EQ(record->normalIcon, NO_BUTTON_ICON);
        EXPECT_EQ(imageRgb(host.record()->normalImages, index), PAPER);
    }
    EXPECT_EQ(host.normalColours(), (std::vector<uint32_t>{PAPER, RED, PAPER}));
}

// A command id has to be unique within one toolbar only. Refusing a duplicate matters because the
// other button functions find their button by toolbar and command, and two buttons with one number
// could not be told apart.
TEST_F(Toolbars, CommandIdsAreFreshOrRefusedOnTheSameToolbarOnly)
{
    ToolbarWindow first, second;
    first.makeCurrent();
    EXPECT_EQ(AddToolbarTextButton(700, L"a", 0), 700);
    EXPECT_EQ(AddToolbarTextButton(700, L"again", 0), 0) << "explicit id already on this toolbar";
    second.makeCurrent();
    EXPECT_EQ(AddToolbarTextButton(700, L"b", 0), 700) << "another toolbar may use it";
    int automatic = AddToolbarTextButton(-1, L"c", 0);
    // Generated ids stay inside 16 bits, since WM_COMMAND carries the command in the low word of
    // its wParam and a larger number would arrive cut off.
    EXPECT_GE(automatic, 10001);
    EXPECT_LE(automatic, 65534);
    EXPECT_NE(AddToolbarTextButton(-1, L"d", 0), automatic);
    // With no current toolbar the Add functions have no target. Both the text form and the image
    // form must then return 0.
    currentToolbarId = -1;
    EXPECT_EQ(AddToolbarTextButton(-1, L"none", 0), 0);
    EXPECT_EQ(AddToolbarButton(-1, L"none", nullptr, nullptr, nullptr, 0), 0);
}

TEST_F(Toolbars, AddingToAFreedCurrentToolbarFails)
{
    // Allocated on the heap so that the toolbar can be destroyed in the middle of the test.
    // currentToolbarId then holds a number that no longer leads to a record, and the add must
    // notice this through the lookup.
    auto *host = new ToolbarWindow;
    INT_PTR id = host->id();
    delete host;
    EXPECT_EQ(currentToolbarId, id) << "freeing leaves the current toolbar";
    EXPECT_EQ(AddToolbarTextButton(-1, L"late", 0), 0);
}

// Each button keeps two texts: the one given, with its formatting codes, and the plain one. For
// "Open \bfile\b" the plain text is "Open file", and the native button holds the plain form. A
// change of text has to update all three, or measuring and drawing would disagree.
TEST_F(Toolbars, TextsKeepTheirCodesWhileTheToolbarShowsThePlainText)
{
    ToolbarWindow host;
    int command = AddToolbarTextButton(-1, L"Open \\bfile\\b", 0);
    ASSERT_NE(command, 0);
    EXPECT_EQ(nativeText(host.toolbar(), command), L"Open file");
    EXPECT_EQ(findToolbarButton(host.record(), command)->text, L"Open \\bfile\\b");
    EXPECT_EQ(findToolbarButton(host.record(), command)->plainText, L"Open file") << "what the drawing measures";
    // The \i code has no closing partner here and is still removed from the plain text.
    ASSERT_EQ(ChangeToolbarButton(host.id(), command, L"\\iNew", nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(nativeText(host.toolbar(), command), L"New");
    EXPECT_EQ(findToolbarButton(host.record(), command)->text, L"\\iNew");
    EXPECT_EQ(findToolbarButton(host.record(), command)->plainText, L"New");
}

// Heights are compared with a plain toolbar measured in the same run, not with fixed numbers,
// because the native height depends on the font and on whether visual styles are on.
TEST_F(Toolbars, ButtonSizesFollowTheUIStyle)
{
    IconSet icon;
    // Plain: the toolbar's own size. Office: 3 pixels taller, once for all buttons.
    ToolbarWindow plain(16, 16, 0);
    // Goes to the plain toolbar because that one was created last; the same holds for the office
    // and image-only toolbars further down.
    AddToolbarButton(-1, L"", icon(RED), nullptr, nullptr, 0);
    const int plainHeight = GetToolbarButtonHeight(plain.id());
    ToolbarWindow office(16, 16, UISTYLE_OFFICE2003);
    AddToolbarButton(-1, L"", icon(RED), nullptr, nullptr, 0);
    EXPECT_EQ(GetToolbarButtonHeight(office.id()), plainHeight + 3);
    EXPECT_EQ(office.record()->buttonHeight, plainHeight + 3);
    AddToolbarButton(-1, L"", icon(GREEN), nullptr, nullptr, 0);
    EXPECT_EQ(GetToolbarButtonHeight(office.id()), plainHeight + 3) << "the increase comes once";
    // The Office increase is added to the current height at each call: with a plain height of 22,
    // the buttons go from 25 to 28 to 31. Code that calls this more than once gets taller buttons
    // every time.
    ASSERT_EQ(DisableToolbarTheme(office.id()), 1);
    EXPECT_EQ(GetToolbarButtonHeight(office.id()), plainHeight + 6) << "and again at each DisableToolbarTheme";
    ASSERT_EQ(DisableToolbarTheme(office.id()), 1);
    EXPECT_EQ(GetToolbarButtonHeight(office.id()), plainHeight + 9);
    ASSERT_EQ(DisableToolbarTheme(plain.id()), 1);
    EXPECT_EQ(GetToolbarButtonHeight(plain.id()), plainHeight) << "other styles keep their height";
    EXPECT_EQ(DisableToolbarTheme(4242), 0);

    // Image only: exactly the image size, no insets.
    ToolbarWindow imageOnly(24, 20, UISTYLE_IMAGEONLY);
    AddToolbarButton(-1, L"", icon(RED, 24), nullptr, nullptr, 0);
    // TB_GETBUTTONSIZE packs the width into the low word and the height into the high word. The
    // image is 24 by 20, unequal on purpose, so that swapped dimensions would show.
    LRESULT size = SendMessageW(imageOnly.toolbar(), TB_GETBUTTONSIZE, 0, 0);
    EXPECT_EQ(LOWORD(size), 24);
    EXPECT_EQ(HIWORD(size), 20);
    EXPECT_EQ(SendMessageW(imageOnly.toolbar(), TB_GETPADDING, 0, 0), 0);
    EXPECT_EQ(imageOnly.record()->buttonHeight, 20);

    ASSERT_EQ(SetToolbarButtonHeight(plain.id(), 40), 1);
    EXPECT_EQ(GetToolbarButtonHeight(plain.id()), 40);
    EXPECT_EQ(SetToolbarButtonHeight(4242, 40), 0);
    EXPECT_EQ(GetToolbarButtonHeight(4242), 0);
}

// Both toolbars hold a button with command 7, so a function that searched by command alone could
// hit the wrong one. Every call names the second toolbar, and the first is checked for staying as
// it was.
TEST_F(Toolbars, ButtonFunctionsActOnTheNamedToolbarOnly)
{
    ToolbarWindow first, second;
    IconSet icon;
    first.makeCurrent();
    ASSERT_EQ(AddToolbarButton(7, L"one", icon(RED), nullptr, nullptr, BTNS_CHECK), 7);
    second.makeCurrent();
    ASSERT_EQ(AddToolbarButton(7, L"two", icon(GREEN), nullptr, nullptr, BTNS_CHECK), 7);

    // One function makes the change through the toolkit and the other reads the result from the
    // native control, so a change that reached only the toolkit's record would not pass.
    struct Case {
        const char *what;
        std::function<int(INT_PTR)> call;
        std::function<bool(HWND)> changed;
    } cases[] = {
        {"DisableToolbarButton", [](INT_PTR t) { return DisableToolbarButton(t, 7, 1); },
         [](HWND w) { return !SendMessageW(w, TB_ISBUTTONENABLED, 7, 0); }},
        {"SetToolbarButtonChecked", [](INT_PTR t) { return SetToolbarButtonChecked(t, 7, 1); },
         [](HWND w) { return SendMessageW(w, TB_ISBUTTONCHECKED, 7, 0) != 0; }},
        {"HideToolbarButton", [](INT_PTR t) { return HideToolbarButton(t, 7, 1); },
         [](HWND w) { return SendMessageW(w, TB_ISBUTTONHIDDEN, 7, 0) != 0; }},
        {"ChangeToolbarButton",
         [&](INT_PTR t) { return ChangeToolbarButton(t, 7, L"new", icon(BLUE), nullptr, nullptr); },
         [](HWND w) { return nativeText(w, 7) == L"new"; }},
    };
    // The cases run on the same button one after another without being undone: by the time its
    // text changes, button 7 is disabled, checked and hidden. The changes must work in that state
    // too.
    for (const Case &c : cases) {
        EXPECT_NE(c.call(second.id()), 0) << c.what;
        EXPECT_TRUE(c.changed(second.toolbar())) << c.what;
        EXPECT_FALSE(c.changed(first.toolbar())) << c.what << " changed the other toolbar's button 7";
        EXPECT_EQ(c.call(4242), 0) << c.what << ": no such toolbar";
    }
    EXPECT_EQ(imageRgb(first.record()->normalImages, 0), RED);
    EXPECT_EQ(imageRgb(second.record()->normalImages, 0), BLUE);
    EXPECT_EQ(DisableToolbarButton(second.id(), 8, 1), 0) << "no such button";
    // Passing 0 enables the button again, so the flag sets a state and is not a toggle.
    EXPECT_EQ(DisableToolbarButton(second.id(), 7, 0), 1);
    EXPECT_TRUE(SendMessageW(second.toolbar(), TB_ISBUTTONENABLED, 7, 0));
}

TEST_F(Toolbars, ChangeToolbarButtonReplacesTheImagesInPlace)
{
    ToolbarWindow host;
    IconSet icon;
    int first = AddToolbarButton(-1, L"", icon(RED), icon(GREEN), nullptr, 0);
    int second = AddToolbarTextButton(-1, L"text", 0);
    ASSERT_TRUE(first && second);
    // Changing differs from adding here: a missing hot image shows as blank, whereas a newly added
    // button falls back to its normal image. Callers who want the normal image when hot must pass
    // it again.
    ASSERT_EQ(ChangeToolbarButton(host.id(), first, L"", icon(BLUE), nullptr, icon(YELLOW)), 1);
    EXPECT_EQ(imageRgb(host.record()->normalImages, 0), BLUE);
    EXPECT_EQ(imageRgb(host.record()->hotImages, 0), PAPER) << "a hot image of 0 shows the blank image";
    EXPECT_EQ(imageRgb(host.record()->disabledImages, 0), YELLOW);
    // A disabled image that the caller supplied is marked as not generated, which is what keeps
    // later style changes from overwriting it.
    EXPECT_EQ(findToolbarButton(host.record(), first)->disabledGenerated, 0);

    // A button that had no image gets one, and the native button names it.
    ASSERT_EQ(ChangeToolbarButton(host.id(), second, L"text", icon(RED), nullptr, nullptr), 1);
    EXPECT_EQ(imageRgb(host.record()->normalImages, 1), RED);
    EXPECT_EQ(buttonAt(host.toolbar(), 1).iBitmap, 1);
    ToolbarButtonRecord *record = findToolbarButton(host.record(), second);
    EXPECT_EQ(record->disabledGenerated, 1);
    EXPECT_NE(imageRgb(host.record()->disabledImages, 1), PAPER) << "a generated disabled image";
    EXPECT_EQ(ChangeToolbarButton(host.id(), 9999, L"", nullptr, nullptr, nullptr), 0);

    // Lists the program gave the toolbar, of another depth: the disabled
    // image is still made from the normal one.
    HIMAGELIST own[3];
    const UINT set[3] = {TB_SETIMAGELIST, TB_SETHOTIMAGELIST, TB_SETDISABLEDIMAGELIST};
    for (int i = 0; i < 3; ++i) {
        own[i] = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 0);
        ImageList_ReplaceIcon(own[i], -1, icon(CYAN));
        ImageList_ReplaceIcon(own[i], -1, icon(CYAN));
        SendMessageW(host.toolbar(), set[i], 0, reinterpret_cast<LPARAM>(own[i]));
    }
    ASSERT_EQ(ChangeToolbarButton(host.id(), second, L"text", icon(RED), nullptr, nullptr), 1);
    EXPECT_EQ(record->disabledGenerated, 1);
    // The three comparisons rule out three ways to fail: CYAN would mean the slot was not written,
    // PAPER that the blank went in, and RED that the normal image was copied without being turned
    // into a disabled one.
    const uint32_t made = imageRgb(own[2], 1);
    EXPECT_NE(made, CYAN);
    EXPECT_NE(made, PAPER);
    EXPECT_NE(made, RED);
    // The record's lists go back before the test's own are destroyed. A toolbar control does not
    // own the lists it is given, so it would otherwise keep handles to destroyed ones.
    for (int i = 0; i < 3; ++i)
        SendMessageW(host.toolbar(), set[i], 0,
                     reinterpret_cast<LPARAM>(i == 0   ? host.record()->normalImages
                                              : i == 1 ? host.record()->hotImages
                                                       : host.record()->disabledImages));
    for (HIMAGELIST list : own)
        ImageList_Destroy(list);
}

// Removal must clean up three places: the native button, the tooltip stored under the command, and
// the entry that marks the command as used. A command left marked could not be given out again.
TEST_F(Toolbars, RemovingAButtonTakesItsTooltipAndGivesBackItsCommand)
{
    ToolbarWindow host;
    int command = AddToolbarTextButton(-1, L"a", 0);
    ASSERT_EQ(SetToolbarButtonTooltip(host.id(), command, L"tip"), 1);
    EXPECT_TRUE(commandIdInUse(command));
    EXPECT_EQ(RemoveToolbarButton(host.id(), command, 0), 1);
    EXPECT_EQ(findToolbarTooltip(command), nullptr);
    EXPECT_FALSE(commandIdInUse(command));
    EXPECT_EQ(RemoveToolbarButton(host.id(), command, 0), 0) << "not found";
    // The toolbar is empty by now, so an index of 5 is out of range and must be refused, not
    // adjusted as an insert position would be.
    EXPECT_EQ(RemoveToolbarButton(host.id(), 5, 1), 0) << "no button at that index";
    EXPECT_EQ(RemoveToolbarButton(4242, command, 0), 0);
}

TEST_F(Toolbars, OtherGettersAndSetters)
{
    ToolbarWindow host;
    int command = AddToolbarTextButton(-1, L"width", 0);
    EXPECT_GT(GetToolbarButtonWidth(host.id(), command), 0);
    EXPECT_EQ(GetToolbarButtonWidth(host.id(), 9999), 0);
    EXPECT_EQ(GetToolbarButtonWidth(4242, command), 0);

    ASSERT_EQ(SetToolbarTooltipDelays(host.id(), 100, 0, 300), 1);
    HWND tooltip = reinterpret_cast<HWND>(SendMessageW(host.toolbar(), TB_GETTOOLTIPS, 0, 0));
    // Read back from the tooltip control itself: the first argument is the initial delay and the
    // third the delay between one tip and the next.
    EXPECT_EQ(SendMessageW(tooltip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 100);
    EXPECT_EQ(SendMessageW(tooltip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 300);
    EXPECT_EQ(SetToolbarTooltipDelays(4242, 1, 1, 1), 0);
    EXPECT_EQ(GetToolbarHandle(int(host.id())), host.toolbar());
    EXPECT_EQ(GetToolbarHandle(4242), nullptr);
}

// The text is set through the first toolbar and asked for through the second. Both own a command
// 7, and the list has one entry per command, so the second toolbar shows the same text.
TEST_F(Toolbars, TooltipsAreKeyedByTheCommandAcrossToolbars)
{
    ToolbarWindow first, second;
    first.makeCurrent();
    ASSERT_EQ(AddToolbarTextButton(7, L"a", 0), 7);
    second.makeCurrent();
    ASSERT_EQ(AddToolbarTextButton(7, L"b", 0), 7);
    ASSERT_EQ(SetToolbarButtonTooltip(first.id(), 7, L"Open a file"), 1);
    ASSERT_EQ(SetToolbarButtonTooltip(first.id(), 7, L"Open a file \x00e9"), 1) << "replaced, not added";
    EXPECT_EQ(toolbarTooltipList.count(), 1u);
    EXPECT_EQ(SetToolbarButtonTooltip(4242, 7, L"x"), 0);

    // The tooltip of the second toolbar asks its page for the text of command 7.
    NMTTDISPINFOW wide = {};
    wide.hdr.hwndFrom = reinterpret_cast<HWND>(SendMessageW(second.toolbar(), TB_GETTOOLTIPS, 0, 0));
    wide.hdr.idFrom = 7;
    wide.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(second.page(), WM_NOTIFY, 7, reinterpret_cast<LPARAM>(&wide));
    ASSERT_NE(wide.lpszText, nullptr);
    EXPECT_STREQ(wide.lpszText, L"Open a file \x00e9");

    NMTTDISPINFOA narrow = {};
    narrow.hdr = wide.hdr;
    narrow.hdr.code = TTN_GETDISPINFOA;
    SendMessageW(second.page(), WM_NOTIFY, 7, reinterpret_cast<LPARAM>(&narrow));
    ASSERT_NE(narrow.lpszText, nullptr);
    // The expected bytes come from the same code page conversion and not from a literal, since the
    // accented letter may become a different byte, or more than one, depending on the system.
    char expected[64] = {};
    WideCharToMultiByte(CP_ACP, 0, L"Open a file \x00e9", -1, expected, 64, nullptr, nullptr);
    EXPECT_STREQ(narrow.lpszText, expected) << "converted in the code page, sized by the conversion";

    // Copied from the answered request, then given a marker text and command 8. The handler must
    // leave requests it has no text for alone, so the marker has to survive.
    NMTTDISPINFOW other = wide;
    other.lpszText = const_cast<wchar_t *>(L"untouched");
    other.hdr.idFrom = 8;
    SendMessageW(second.page(), WM_NOTIFY, 8, reinterpret_cast<LPARAM>(&other));
    EXPECT_STREQ(other.lpszText, L"untouched") << "no tooltip for that command";
}

// ---- Menu buttons -----------------------------------------------------------------------------

namespace {
// Finds the record that ties a toolbar button to its menu. Window and command must both match,
// since a command number may occur on several toolbars. The pointer is borrowed from the list and
// holds only until that record is freed, so the tests look it up again after changes.
MenuRecord *linkOf(HWND toolbar, int command)
{
    for (MenuRecord &record : menuList)
        if (record.kind == MenuRecordKind::MenuButton && record.barToolbar == toolbar && record.titleButtonId == command)
            return &record;
    return nullptr;
}
}  // namespace

// The drop-down style is added unless the caller asked for a whole drop-down: 0 becomes
// BTNS_DROPDOWN, BTNS_AUTOSIZE keeps its bit and gains it, and BTNS_WHOLEDROPDOWN stays alone.
// Each button gets its own link record, while all the links lead to one menu.
TEST_F(Toolbars, MenuButtonsAreDropDownsLinkedToTheirMenu)
{
    ToolbarWindow host;
    HMENU popup = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_OFFICE2007);
    ASSERT_NE(popup, nullptr);
    host.makeCurrent();
    struct Case {
        int flags;
        BYTE style;
    } cases[] = {
        {0, BTNS_DROPDOWN}, {BTNS_WHOLEDROPDOWN, BTNS_WHOLEDROPDOWN}, {BTNS_AUTOSIZE, BTNS_AUTOSIZE | BTNS_DROPDOWN}};
    std::vector<int> commands;
    for (const Case &c : cases) {
        int command =
            AddToolbarMenuButton(-1, reinterpret_cast<INT_PTR>(popup), L"Menu", nullptr, nullptr, nullptr, c.flags);
        ASSERT_NE(command, 0);
        commands.push_back(command);
        int index = int(SendMessageW(host.toolbar(), TB_COMMANDTOINDEX, WPARAM(command), 0));
        EXPECT_EQ(buttonAt(host.toolbar(), index).fsStyle, c.style) << std::hex << c.flags;
        MenuRecord *link = linkOf(host.toolbar(), command);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->ownerWindow, nullptr);
        EXPECT_EQ(link->handle, popup);
        EXPECT_EQ(link->uiStyle, UISTYLE_OFFICE2007) << "the opened menu's style";
        EXPECT_TRUE(isMenuRecord(link));
        EXPECT_NE(link->id, 0);
        // Held to the end of the iteration, because resolving a link walks the shared menu
        // records. It is released before the next button is added.
        MenuLockHolder lock;
        EXPECT_EQ(menuToShowForLink(link), findMenuRecordOfHandle(popup)) << "two buttons, one menu";
    }
    int inserted = InsertToolbarMenuButton(host.id(), 0, -1, reinterpret_cast<INT_PTR>(popup), L"first", nullptr,
                                           nullptr, nullptr, 0);
    ASSERT_NE(inserted, 0);
    EXPECT_EQ(buttonAt(host.toolbar(), 0).idCommand, inserted);
    EXPECT_NE(linkOf(host.toolbar(), inserted), nullptr);
}

TEST_F(Toolbars, MenuButtonLinksFindTheirMenuAgainOrOpenNothing)
{
    ToolbarWindow host;
    HMENU popup = CreateStyledPopupMenu(Ostrel_Any, 0);
    // A plain Win32 menu without a toolkit record, which makes it the unknown target in this test.
    HMENU foreign = CreatePopupMenu();
    AppendMenuW(foreign, MF_STRING, 1, L"native item");
    host.makeCurrent();
    int known = AddToolbarMenuButton(-1, reinterpret_cast<INT_PTR>(popup), L"a", nullptr, nullptr, nullptr, 0);
    int unknown = AddToolbarMenuButton(-1, reinterpret_cast<INT_PTR>(foreign), L"b", nullptr, nullptr, nullptr, 0);
    int plain = AddToolbarTextButton(-1, L"c", 0);
    ASSERT_TRUE(known && unknown && plain);
    {
        // The lock sits in its own block so that it is dropped before the next toolkit call
        // changes the menus.
        MenuLockHolder lock;
        EXPECT_EQ(menuToShowForLink(linkOf(host.toolbar(), unknown)), nullptr) << "no toolkit menu: nothing opens";
    }
    // Relinked to a native menu no record knows: the link itself opens it.
    ASSERT_EQ(SetToolbarButtonMenu(host.id(), unknown, reinterpret_cast<INT_PTR>(foreign)), 1);
    {
        MenuLockHolder lock;
        MenuRecord *link = linkOf(host.toolbar(), unknown);
        EXPECT_EQ(menuToShowForLink(link), link);
        EXPECT_EQ(link->handle, foreign);
    }
    EXPECT_EQ(SetToolbarButtonMenu(host.id(), plain, reinterpret_cast<INT_PTR>(popup)), 0) << "a button without a link";
    EXPECT_EQ(SetToolbarButtonMenu(host.id(), 9999, reinterpret_cast<INT_PTR>(popup)), 0);

    // The linked menu is freed: the link finds nothing instead of a freed record.
    ASSERT_EQ(FreeMenu(reinterpret_cast<INT_PTR>(popup)), 1);
    {
        MenuLockHolder lock;
        EXPECT_EQ(menuToShowForLink(linkOf(host.toolbar(), known)), nullptr);
    }
    // Freeing a link by its native menu leaves that menu's items alone.
    ASSERT_EQ(FreeMenu(reinterpret_cast<INT_PTR>(foreign)), 1);
    EXPECT_EQ(GetMenuItemCount(foreign), 1);
    DestroyMenu(foreign);
}

TEST_F(Toolbars, FreeToolbarRemovesTheLinksOfItsMenuButtons)
{
    HMENU popup = CreateStyledPopupMenu(Ostrel_Any, 0);
    // Kept as a bare number after the window is gone. Windows may reuse window handles, so a link
    // left under this value could later be taken for one of a new toolbar.
    HWND toolbarWindow;
    {
        ToolbarWindow host;
        toolbarWindow = host.toolbar();
        ASSERT_NE(AddToolbarMenuButton(-1, reinterpret_cast<INT_PTR>(popup), L"a", nullptr, nullptr, nullptr, 0), 0);
        // One record for the popup menu and one for the button's link. The exact count relies on
        // the fixture having emptied the list after the previous test.
        ASSERT_EQ(menuList.count(), 2u);
    }
    EXPECT_EQ(menuList.count(), 1u) << "only the popup menu is left";
    MenuLockHolder lock;
    EXPECT_EQ(findMenuRecord(reinterpret_cast<INT_PTR>(toolbarWindow)), nullptr)
        << "a later window with the same handle finds no stale link";
}

// ---- Hosted windows ------------------------------------------------------------------------------

namespace {
// An unknown command gives index -1, for which the control fills in nothing; the rectangle was
// zeroed first, so the result is then empty and not random.
RECT itemRect(HWND toolbar, int command)
{
    RECT r = {};
    int index = int(SendMessageW(toolbar, TB_COMMANDTOINDEX, WPARAM(command), 0));
    SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
    return r;
}
// GetWindowRect answers in screen coordinates while item rectangles are relative to the toolbar.
// Mapping both corners into the parent makes the two comparable.
RECT rectInParent(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT *>(&r), 2);
    return r;
}
}  // namespace

TEST_F(Toolbars, HostedWindowsArePlacedInsideTheirButtons)
{
    ToolbarWindow host;
    IconSet icon;
    AddToolbarButton(-1, L"", icon(RED), nullptr, nullptr, 0);
    HWND combo = CreateWindowW(L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 120, 200,
                               host.window(), nullptr, nullptr, nullptr);
    HWND edit =
        CreateWindowW(L"Edit", L"", WS_CHILD | WS_VISIBLE, 0, 0, 60, 18, host.window(), nullptr, nullptr, nullptr);
    host.makeCurrent();
    // The four numbers after the window are margins in the order left, top, right, bottom, the
    // same order as in the RECT of the cases below.
    int comboButton = AddToolbarControl(-1, combo, 2, 2, 2, 2, 1);
    // Inserting at 0 puts the edit field before the image button and the combo box, so the order
    // becomes edit, image, combo. The margins 3, 1, 4 and 0 all differ, which makes a mixed-up
    // side visible.
    int editButton = InsertToolbarControl(host.id(), 0, -1, edit, 3, 1, 4, 0, 0);
    ASSERT_TRUE(comboButton && editButton);
    EXPECT_EQ(GetToolbarControl(host.id(), comboButton), combo);
    EXPECT_EQ(GetToolbarControl(host.id(), 9999), nullptr);
    RECT comboBounds;
    GetWindowRect(combo, &comboBounds);

    struct Case {
        HWND window;
        int command;
        RECT margins;
    } cases[] = {{combo, comboButton, {2, 2, 2, 2}}, {edit, editButton, {3, 1, 4, 0}}};
    // The width loses both side margins, but the height loses only the bottom one. For the edit
    // field, with top 1 and bottom 0, the window starts 1 pixel below the button's top and is as
    // tall as the whole button.
    for (const Case &c : cases) {
        EXPECT_EQ(GetParent(c.window), host.toolbar());
        EXPECT_TRUE(IsWindowVisible(c.window));
        RECT item = itemRect(host.toolbar(), c.command);
        RECT placed = rectInParent(c.window);
        EXPECT_EQ(placed.left, item.left + c.margins.left);
        EXPECT_EQ(placed.top, item.top + c.margins.top) << "the top margin moves it down";
        EXPECT_EQ(placed.bottom - placed.top, item.bottom - item.top - c.margins.bottom) << "without shortening it";
        EXPECT_EQ(placed.right - placed.left, item.right - item.left - c.margins.left - c.margins.right);
    }
    // The selection field is 6 pixels lower than the box. Wine answers
    // CB_GETITEMHEIGHT with 2 more than was set: compare with a combo box
    // given that height directly.
    RECT comboItem = itemRect(host.toolbar(), comboButton);
    HWND reference = CreateWindowW(L"ComboBox", L"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 120, 200, host.window(),
                                   nullptr, nullptr, nullptr);
    // Index -1 addresses the selection field and not the list items. In a button 30 pixels high
    // the box gets 30 - 2 = 28, and its field 28 - 6 = 22.
    SendMessageW(reference, CB_SETITEMHEIGHT, WPARAM(-1), (comboItem.bottom - comboItem.top - 2) - 6);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, WPARAM(-1), 0),
              SendMessageW(reference, CB_GETITEMHEIGHT, WPARAM(-1), 0))
        << "the selection field 6 pixels lower than the box";
    DestroyWindow(reference);
    EXPECT_EQ(buttonAt(host.toolbar(), 0).idCommand, editButton) << "inserted first, and placed there";
    EXPECT_FALSE(SendMessageW(host.toolbar(), TB_ISBUTTONENABLED, WPARAM(comboButton), 0));

    // The width given is that of the hosted window. The button has to be wider by the side
    // margins: 3 + 100 + 4 = 107.
    ASSERT_EQ(SetToolbarControlWidth(host.id(), editButton, 100), 1);
    EXPECT_EQ(GetToolbarButtonWidth(host.id(), editButton), 107) << "width and the margins 3 and 4";
    EXPECT_EQ(rectInParent(edit).right - rectInParent(edit).left, 100);
    EXPECT_EQ(SetToolbarControlWidth(host.id(), 9999, 100), 0);

    // Hiding the button must hide the window along with it; the hosted window is a separate child
    // and would otherwise stay visible over the bar.
    ASSERT_EQ(HideToolbarButton(host.id(), comboButton, 1), 1);
    EXPECT_FALSE(IsWindowVisible(combo));
    ASSERT_EQ(HideToolbarButton(host.id(), comboButton, 0), 1);
    EXPECT_TRUE(IsWindowVisible(combo));

    // The window belongs to the caller, so removal hides it and moves it out of the toolbar. Left
    // as the toolbar's child, it would be destroyed together with the toolbar.
    ASSERT_EQ(RemoveToolbarButton(host.id(), editButton, 0), 1);
    EXPECT_FALSE(IsWindowVisible(edit));
    EXPECT_EQ(GetParent(edit), host.window()) << "given to its root window, not destroyed";
    // Two slots remain, for the image button and the combo box, and RED has moved from 1 back to
    // 0.
    EXPECT_EQ(host.normalColours().size(), 2u);
    EXPECT_EQ(host.normalColours()[0], RED) << "the images moved with the buttons";
    (void)comboBounds;
}

TEST_F(Toolbars, AddToolbarControlRefusesMissingWindowsAndToolbars)
{
    ToolbarWindow host;
    HWND gone = CreateWindowW(L"Edit", L"", WS_CHILD, 0, 0, 10, 10, host.window(), nullptr, nullptr, nullptr);
    // Destroyed before use, so the handle is not null but names no window; a check for null alone
    // would let it through.
    DestroyWindow(gone);
    EXPECT_EQ(AddToolbarControl(-1, gone, 0, 0, 0, 0, 0), 0);
    // Here the window exists and the toolbar does not, so each of the two arguments is refused on
    // its own.
    EXPECT_EQ(InsertToolbarControl(4242, 0, -1, host.window(), 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(buttonCount(host.toolbar()), 0);
}

// ---- Generated disabled images ------------------------------------------------------------------

namespace {
// The colour of the disabled form of a solid icon in a style.
uint32_t disabledRgb(uint32_t rgb, int style)
{
    HICON source = solidIcon(rgb);
    HICON disabled = createDisabledImage(source, style);
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 0);
    ImageList_ReplaceIcon(list, -1, disabled);
    uint32_t colour = imageRgb(list, 0);
    // The image list holds its own copy of the pixels, so both icons can be destroyed here. That
    // leaves no GDI objects behind, however often the helper is called.
    ImageList_Destroy(list);
    DestroyIcon(disabled);
    DestroyIcon(source);
    return colour;
}
}  // namespace

TEST_F(Toolbars, SetToolbarUIStyleRegeneratesOnlyItsGeneratedImages)
{
    ToolbarWindow first(16, 16, UISTYLE_OFFICE2003), second(16, 16, UISTYLE_OFFICE2003);
    IconSet icon;
    first.makeCurrent();
    int generated = AddToolbarButton(-1, L"", icon(RED), nullptr, nullptr, 0);
    // Supplies its own disabled image and serves as the control: it must stay YELLOW through every
    // style change and refresh below.
    int given = AddToolbarButton(-1, L"", icon(GREEN), nullptr, icon(YELLOW), 0);
    second.makeCurrent();
    int other = AddToolbarButton(-1, L"", icon(RED), nullptr, nullptr, 0);
    ASSERT_TRUE(generated && given && other);
    const uint32_t office2003 = disabledRgb(RED, UISTYLE_OFFICE2003), office2007 = disabledRgb(RED, UISTYLE_OFFICE2007);
    // If both styles gave the same colour, the checks after the switch would pass even without any
    // regeneration.
    ASSERT_NE(office2003, office2007);
    EXPECT_EQ(imageRgb(first.record()->disabledImages, 0), office2003) << "made in the toolbar's style";

    ASSERT_EQ(SetToolbarUIStyle(first.id(), UISTYLE_OFFICE2007), 1);
    EXPECT_EQ(first.record()->uiStyle, UISTYLE_OFFICE2007);
    EXPECT_EQ(imageRgb(first.record()->disabledImages, 0), office2007);
    EXPECT_EQ(findToolbarButton(first.record(), generated)->generatedStyle, UISTYLE_OFFICE2007);
    EXPECT_EQ(imageRgb(first.record()->disabledImages, 1), YELLOW) << "a given disabled image stays";
    EXPECT_EQ(imageRgb(second.record()->disabledImages, 0), office2003) << "other toolbars stay";
    EXPECT_EQ(SetToolbarUIStyle(4242, 0), 0);

    // A palette change (mode 0) regenerates every generated image in its toolbar's style.
    second.record()->uiStyle = UISTYLE_WHIDBEY;
    refreshDisabledImages(0, DisabledImageRefresh::Everything);
    EXPECT_EQ(imageRgb(second.record()->disabledImages, 0), disabledRgb(RED, UISTYLE_WHIDBEY));
    EXPECT_EQ(imageRgb(first.record()->disabledImages, 1), YELLOW);
}

// Switching back to a style sets the images of that style again (kept, not
// made anew); a button added between switches is made in the style of the
// moment and in every style after it.
TEST_F(Toolbars, AStyleRoundTripGivesEachStyleItsDisabledImagesAgain)
{
    ToolbarWindow bar(16, 16, 0);
    IconSet icon;
    bar.makeCurrent();
    AddToolbarButton(-1, L"", icon(RED), nullptr, nullptr, 0);
    AddToolbarButton(-1, L"", icon(GREEN), nullptr, icon(YELLOW), 0);
    // Each style is visited twice, the second time after others have been shown, so the images
    // kept from the first visit are put to use as well.
    const int styles[] = {UISTYLE_OFFICE2003, UISTYLE_OFFICE2007, 0, UISTYLE_OFFICE2007, UISTYLE_OFFICE2003, 0};
    for (int style : styles) {
        ASSERT_EQ(SetToolbarUIStyle(bar.id(), style), 1);
        EXPECT_EQ(imageRgb(bar.record()->disabledImages, 0), disabledRgb(RED, style)) << style;
        EXPECT_EQ(imageRgb(bar.record()->disabledImages, 1), YELLOW) << style;
        // The native control and the record must name the same list after a switch; otherwise
        // later changes would go into a list that is not on the screen.
        EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(bar.toolbar(), TB_GETDISABLEDIMAGELIST, 0, 0)),
                  bar.record()->disabledImages);
    }
    // Images for all three styles have been made by now. The new button takes slot 2, so that slot
    // must come out right in every style, not just in the one now showing.
    AddToolbarButton(-1, L"", icon(BLUE), nullptr, nullptr, 0);
    for (int style : styles) {
        ASSERT_EQ(SetToolbarUIStyle(bar.id(), style), 1);
        EXPECT_EQ(imageRgb(bar.record()->disabledImages, 0), disabledRgb(RED, style)) << style;
        EXPECT_EQ(imageRgb(bar.record()->disabledImages, 2), disabledRgb(BLUE, style)) << style;
    }
}

// Generated disabled images are made from the pixels of the normal list, not
// through icons (window-system objects, dear to make and to read back):
// adding and inserting buttons, changing one, switching the toolbar's style
// and a palette change make no icon, and each disabled image is the one the
// style makes of the button's image, at the button's place.
TEST_F(Toolbars, GeneratedDisabledImagesAreMadeWithoutIcons)
{
    ASSERT_TRUE(GdiLedger::install());
    ToolbarWindow bar(16, 16, UISTYLE_OFFICE2003);
    IconSet icon;
    const uint32_t colours[] = {RED, GREEN, BLUE};
    // Made before any counting starts, so that the test's own icons are not charged to the toolbar
    // calls.
    const HICON icons[] = {icon(RED), icon(GREEN), icon(BLUE)};
    HICON yellow = icon(YELLOW);
    std::vector<uint32_t> shown;  // the normal colour of each button, in button order
    long iconsMade = 0;           // by the toolbar calls alone
    // Adds up the icons made inside the wrapped call only. This matters because disabledRgb, used
    // between the calls for the expected colours, makes icons of its own.
    const auto counted = [&](const std::function<void()> &call) {
        const long before = GdiLedger::made()[GdiKind::Icon];
        call();
        iconsMade += GdiLedger::made()[GdiKind::Icon] - before;
    };
    bar.makeCurrent();
    int inserted = 0;
    counted([&] {
        for (int i = 0; i < 6; ++i)
            AddToolbarButton(-1, L"", icons[i % 3], nullptr, nullptr, 0);
    });
    counted([&] { inserted = InsertToolbarButton(bar.id(), 2, -1, L"", icons[2], nullptr, nullptr, 0); });
    counted([&] { ChangeToolbarButton(bar.id(), inserted, L"", yellow, nullptr, nullptr); });
    // Rebuilds the order the bar should have: six buttons in the cycle red, green, blue, then the
    // inserted one at 2. It was added as BLUE and changed to YELLOW, which gives R, G, Y, B, R, G,
    // B.
    for (int i = 0; i < 6; ++i)
        shown.push_back(colours[i % 3]);
    shown.insert(shown.begin() + 2, YELLOW);
    ASSERT_EQ(buttonCount(bar.toolbar()), 7);
    const auto expectDisabledImages = [&](int style) {
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(imageRgb(bar.record()->disabledImages, int(i)), disabledRgb(shown[i], style))
                << "button " << i << ", style " << style;
    };
    expectDisabledImages(UISTYLE_OFFICE2003);
    for (int style : {int(UISTYLE_OFFICE2007), 0, int(UISTYLE_WHIDBEY)}) {
        counted([&] { SetToolbarUIStyle(bar.id(), style); });
        expectDisabledImages(style);
    }
    // The mode is set to the value it already has, so the expected colours stay those of the last
    // style in the loop, UISTYLE_WHIDBEY.
    counted([] { SetUIColourMode(int(GetUIColourMode())); });
    expectDisabledImages(UISTYLE_WHIDBEY);
    EXPECT_EQ(iconsMade, 0) << "icons made on the way";
}

TEST_F(Toolbars, RefreshingDisabledImagesWalksMenuItemsUnderMenuLock)
{
    HMENU popup = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_OFFICE2003);
    HICON red = solidIcon(RED);
    ASSERT_EQ(AddMenuItem(10500, L"Item", red, nullptr, nullptr, 0), 1);
    MenuItemRecord *item = menufixtures::recordOf(popup, 10500);
    ASSERT_NE(item, nullptr);
    // Changes the menu's style without touching its items, so the item's disabled image is now out
    // of date and the refresh has something to do.
    findMenuRecordOfHandle(popup)->uiStyle = UISTYLE_OFFICE2007;

    // Another thread holds menuLock (as the menu scroll thread does while it
    // changes items); the refresh must wait for it.
    std::atomic<int> phase{0};
    std::atomic<bool> refreshed{false};
    // Starts as true so that the check fails unless the holder really ran and recorded its
    // observation. A plain bool is enough, because it is read only after the join.
    bool refreshedWhileHeld = true;
    std::thread holder([&] {
        EnterCriticalSection(&menuLock);
        phase = 1;
        // Gives a refresh that ignored the lock time to finish. The flag is then read before the
        // lock is released; read afterwards, it could be true for a refresh that had waited
        // properly.
        Sleep(300);
        refreshedWhileHeld = refreshed.load();
        LeaveCriticalSection(&menuLock);
    });
    // The refresh may start only once the other thread owns the lock, or it could finish first and
    // the test would show nothing.
    while (phase.load() == 0)
        Sleep(1);
    refreshDisabledImages(0, DisabledImageRefresh::Everything);
    refreshed = true;
    holder.join();
    EXPECT_FALSE(refreshedWhileHeld);
    EXPECT_EQ(item->generatedStyle, UISTYLE_OFFICE2007);
    EXPECT_EQ(imageRgb(item->imageList, 2), disabledRgb(RED, UISTYLE_OFFICE2007));

    // Mode 2 regenerates the items of that menu only when the style changed.
    item->generatedStyle = UISTYLE_OFFICE2007;
    // RED is planted in the disabled slot as a marker. Regenerating would overwrite it, so finding
    // it again proves that the item was skipped because its style already matched.
    ImageList_ReplaceIcon(item->imageList, 2, red);
    refreshDisabledImages(reinterpret_cast<intptr_t>(popup), DisabledImageRefresh::ItemsOfMenu);
    EXPECT_EQ(imageRgb(item->imageList, 2), RED) << "made for this style already";
    DestroyIcon(red);
}

// ---- Freeing and cycles ----------------------------------------------------------------------------

TEST_F(Toolbars, FreeToolbarResults)
{
    // Freeing everything succeeds even when there is nothing to free, while a particular id that
    // does not exist gives 0. Callers can tell an unknown id from an empty list.
    EXPECT_EQ(FreeToolbar(-1), 1) << "no toolbars: still 1";
    EXPECT_EQ(FreeToolbar(4242), 0);
    HWND window = createTestWindow(200, 80);
    INT_PTR id = CreateToolbar(-1, window, 16, 16, 0);
    // The window handles are collected before the free, since the record they are reached through
    // is gone afterwards.
    HWND container = findToolbar(id)->container;
    HWND toolbar = GetToolbarHandle(int(id));
    HWND tooltip = reinterpret_cast<HWND>(SendMessageW(toolbar, TB_GETTOOLTIPS, 0, 0));
    EXPECT_EQ(FreeToolbar(id), 1);
    EXPECT_FALSE(IsWindow(toolbar));
    EXPECT_FALSE(IsWindow(tooltip));
    EXPECT_FALSE(rt::isToolbar(id));
    EXPECT_TRUE(IsWindow(container)) << "the container stays";
    // The second call finds no record and returns 0, so freeing twice is reported and changes
    // nothing.
    EXPECT_EQ(FreeToolbar(id), 0);
    DestroyWindow(window);
}

TEST_F(Toolbars, CreateFreeCyclesAreFlatOnTheLedger)
{
    IconSet icon;
    // Icons, window and menu are made once outside the cycle, so the ledger compares only what the
    // toolbar calls leave behind.
    HICON red = icon(RED), green = icon(GREEN);
    HWND window = createTestWindow(300, 100);
    HMENU popup = CreateStyledPopupMenu(Ostrel_Any, 0);
    // One round covers the different sorts of button: formatted text, hot image, separator, menu
    // link and hosted window, plus a tooltip and a style switch, so each one's clean-up is
    // measured.
    auto cycle = [&] {
        INT_PTR id = CreateToolbar(-1, window, 16, 16, UISTYLE_OFFICE2003);
        AddToolbarButton(-1, L"\\bOne", red, nullptr, nullptr, 0);
        AddToolbarButton(-1, L"Two", green, red, nullptr, BTNS_CHECK);
        AddToolbarButton(-1, L"", nullptr, nullptr, nullptr, BTNS_SEP);
        AddToolbarMenuButton(-1, reinterpret_cast<INT_PTR>(popup), L"Menu", red, nullptr, nullptr, 0);
        HWND combo = CreateWindowW(L"ComboBox", L"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 80, 100, window, nullptr,
                                   nullptr, nullptr);
        AddToolbarControl(-1, combo, 1, 1, 1, 1, 1);
        SetToolbarButtonTooltip(id, 10001, L"tip");
        SetToolbarUIStyle(id, UISTYLE_OFFICE2007);
        // Forces painting at once; without it the toolbar could be freed before drawing had made
        // any of its objects, and a leak there would go unseen.
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        // Fetched while the record still exists. FreeToolbar leaves the container standing, so
        // each round must free it separately or containers would pile up on the window.
        HWND container = findToolbar(id)->container;
        FreeToolbar(id);
        DestroyWindow(combo);
        FreePanelEx(reinterpret_cast<INT_PTR>(container));
        pumpUntilIdle(5, 200);
    };
    cycle();  // first use makes the shared fonts, brushes and caches
    // Taken after the first round, so objects made once and kept for later do not count as growth.
    // From here on, one object lost per round would show as a difference equal to the number of
    // rounds.
    const GdiCounts before = GdiLedger::snapshot();
    const size_t menus = menuList.count();
    for (int i = 0, n = menufixtures::cycleCount(20); i < n; ++i)
        cycle();
    const GdiCounts change = GdiLedger::snapshot() - before;
    EXPECT_TRUE(change.zero()) << change.describe();
    EXPECT_TRUE(toolbarList.empty());
    EXPECT_TRUE(toolbarButtonList.empty());
    EXPECT_EQ(menuList.count(), menus) << "the links went with their toolbars";
    DestroyWindow(window);
}
