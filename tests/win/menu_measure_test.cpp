// Menu measuring: the item gap by font size, item widths against the texts
// measured here in the menu font (caption and shortcut apart, codes taking no
// width), item and menu heights by UI style, menu widths, the answer to
// WM_MEASUREITEM through the bar-host procedure in a menu the window system
// really opens, and a new menu font reaching an open menu's items.
#include "menu_fixtures.h"
#include <cmath>
#include <functional>
#include <string>

using namespace testsupport;
using namespace menufixtures;

namespace {

// Checks the menu measuring functions against sizes worked out here from GDI text extents, system
// metrics and small tables per style or font size. Most tests make a styled popup, which becomes
// the current menu, add items to it, and compare the record's measured size with the expected sum.
// The last two tests go further: one fills a WM_MEASUREITEM structure by hand, the other lets the
// window system open the menu and reads back its item rectangles. Menu font, image size and menu
// session are process-wide, so the fixture sets or resets them around each test.
const auto *started = ::testing::AddGlobalTestEnvironment(new StartedToolkit);

class MenuMeasure : public ::testing::Test {
protected:
    // Widths and heights depend on the current menu font, so a test that sets its own font must
    // not pass it on to the next one.
    void SetUp() override { SetMenuFont(systemFont()); }
    void TearDown() override
    {
        FreeMenu(-1);
        clearShortcuts();
        endMenuSession();
        // The heights test leaves 32 by 32 behind, while the width tests count on 16-pixel images.
        SetMenuImageSize(16, 16);
    }
    static HFONT systemFont()
    {
        // Made once and shared by all tests of the fixture, so a caller must not delete it.
        // SetMenuFont keeps its own copy.
        static HFONT font = [] {
            NONCLIENTMETRICSW metrics = {};
            metrics.cbSize = sizeof metrics;
            SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
            return CreateFontIndirectW(&metrics.lfMenuFont);
        }();
        return font;
    }
};

// The caller owns the font. The negative height asks for a character height rather than a cell
// height: at 96 dpi, 10 points give 13.33, rounded to 13, so -13 is passed.
HFONT fontOfPoints(int points)
{
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return CreateFontW(-MulDiv(points, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
}

// The size of a plain text in the current menu font, measured here.
SIZE textSize(const std::wstring &text)
{
    // Asks for the menu font at each call, so the result follows the latest SetMenuFont. The old
    // font goes back before the DC is deleted, since a font still selected into a DC must not be
    // deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetMenuFont());
    SIZE size = {};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    return size;
}

// Adds to the current menu, the last one created, and finds the record again by its command.
// Commands must therefore be explicit and unique within that menu; an automatic one would return
// the chosen ID instead of 1.
MenuItemRecord *addItem(int command, const wchar_t *text, HANDLE image = nullptr)
{
    EXPECT_EQ(AddMenuItem(command, text, image, nullptr, nullptr, 0), 1);
    return recordOf(reinterpret_cast<HMENU>(currentMenuHandle), UINT(command));
}

int itemHeight(MenuItemRecord *item)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // The measuring function is called with the menu lock held; the holder lets go when the helper
    // returns.
    MenuLockHolder lock;
    int height = measureMenuItemHeight(dc, item);
    DeleteDC(dc);
    return height;
}

int itemWidth(MenuItemRecord *item)
{
    MenuLockHolder lock;
    return measureMenuItemWidth(item);
}

// Runs `whileOpen` once the window system shows the menu, then closes it.
std::function<void()> openMenuAction;
int openMenuWaits = 0;

// TrackPopupMenuEx does not return while the menu is open, so the action has to come from a timer
// running inside its message loop. A timer procedure cannot capture, which is why the action and
// the tick count live outside the function, and why one call must finish before the next starts.
void runWhileOpen(HWND owner, HMENU menu, std::function<void()> whileOpen)
{
    openMenuAction = std::move(whileOpen);
    openMenuWaits = 0;
    // The action runs once the popup window shows (on a loaded machine that
    // can take longer than any fixed delay), or after about 10 s without it.
    SetTimer(owner, 7, 20, [](HWND window, UINT, UINT_PTR, DWORD) {
        // Ticks come every 20 ms, so the 500th, after about 10 s, goes on and runs the action even
        // without a popup. A menu that never shows thus cannot hang the test.
        if (!shownPopup() && ++openMenuWaits < 500)
            return;
        // Stopped before the action runs, so that messages handled during the action cannot start
        // it a second time.
        KillTimer(window, 7);
        if (openMenuAction)
            openMenuAction();
        openMenuAction = nullptr;
        EndMenu();
    });
    TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY, 40, 40, owner, nullptr);
    // Covers a menu that closed or failed to open before the timer acted. A later tick would call
    // an action whose captured locals are gone.
    KillTimer(owner, 7);
    pumpUntilIdle();
}

}  // namespace

TEST_F(MenuMeasure, TheItemGapGrowsWithTheFontSize)
{
    // Pairs of font points and gap. The growth has flat stretches: 6 and 9 points both give 8, and
    // 14 and 15 both give 18.
    const int cases[][2] = {{6, 8}, {9, 8}, {10, 10}, {11, 12}, {14, 18}, {15, 18}, {16, 20}, {20, 26}};
    for (const auto &c : cases)
        EXPECT_EQ(computeMenuItemGap(c[0]), c[1]) << c[0] << " points";
}

TEST_F(MenuMeasure, ItemWidthsAreTheTextsMeasuredApartPlusImageGapAndCheck)
{
    CreateStyledPopupMenu(Ostrel_Any, UISTYLE_WHIDBEY);
    int points = menuFontPoints();
    // Item widths use a gap 2 smaller up to 9 points: 9 points give 8 - 2 = 6, while 10 points
    // keep the full 10. The system font differs between machines, so the size is read rather than
    // assumed.
    int gap = computeMenuItemGap(points) - (points <= 9 ? 2 : 0);
    int check = GetSystemMetrics(SM_CXMENUCHECK);
    HICON icon = solidIcon(0x336699);
    // A single "$" splits caption from shortcut and takes no width, while "$$" is one literal
    // dollar sign. "Price $$5" therefore has no shortcut and is measured as "Price $5".
    const struct {
        const wchar_t *text;
        const wchar_t *caption, *shortcut;
        bool image;
    } cases[] = {
        {L"Plain", L"Plain", L"", false},
        {L"Open$Ctrl+O", L"Open", L"Ctrl+O", false},
        {L"Save $$ As$Ctrl+Shift+S", L"Save $ As", L"Ctrl+Shift+S", false},
        {L"Price $$5", L"Price $5", L"", false},
        {L"With image$F5", L"With image", L"F5", true},
    };
    int command = 100;
    for (const auto &c : cases) {
        MenuItemRecord *item = addItem(++command, c.text, c.image ? icon : nullptr);
        ASSERT_NE(item, nullptr);
        int texts = textSize(c.caption).cx + (*c.shortcut ? textSize(c.shortcut).cx : 0);
        ASSERT_EQ(item->imageWidth, 16) << "every item keeps room for an image";
        // The image width counts twice, 32 pixels in all, whether or not the item has an image.
        EXPECT_EQ(itemWidth(item), texts + 2 * 16 + gap + check) << std::string(c.text, c.text + wcslen(c.text));
    }
    // Formatting codes take no width.
    EXPECT_EQ(itemWidth(addItem(201, L"\\uUnderlined\\u")), itemWidth(addItem(202, L"Underlined")));
    EXPECT_GT(itemWidth(addItem(203, L"Wider text here")), itemWidth(addItem(204, L"Wide")));
    DestroyIcon(icon);
}

TEST_F(MenuMeasure, SmallFontsUseASmallerGap)
{
    CreateStyledPopupMenu(Ostrel_Any, 0);
    const struct {
        int points, gap;
    } cases[] = {{8, 6}, {9, 6}, {10, 10}, {14, 18}};
    int command = 300;
    for (const auto &c : cases) {
        HFONT font = fontOfPoints(c.points);
        ASSERT_EQ(SetMenuFont(font), 1);
        DeleteObject(font);
        // Points become whole pixels and must read back as the same points: at 96 dpi, 8 points
        // make 11 pixels, which are 8.25 points, so 8 again.
        ASSERT_EQ(menuFontPoints(), c.points);
        MenuItemRecord *item = addItem(++command, L"Text");
        EXPECT_EQ(itemWidth(item), textSize(L"Text").cx + 2 * 16 + c.gap + GetSystemMetrics(SM_CXMENUCHECK))
            << c.points << " points";
    }
}

TEST_F(MenuMeasure, ItemHeightsBySortOfItemAndStyle)
{
    HICON big = solidIcon(0xFF0000, 32);
    const struct {
        int style;
        int separator;
    } styles[] = {{0, 7}, {4, 7}, {UISTYLE_WHIDBEY, 2}, {UISTYLE_OFFICE2003, 2}, {UISTYLE_OFFICE2007, 2}};
    int command = 400;
    for (const auto &s : styles) {
        CreateStyledPopupMenu(Ostrel_Any, s.style);
        AddMenuSeparator();
        HMENU menu = reinterpret_cast<HMENU>(currentMenuHandle);
        // A separator is added without a command to look it up by, so its record comes from the
        // native item data at position 0.
        auto *separator = reinterpret_cast<MenuItemRecord *>(nativeItem(menu, 0, true).dwItemData);
        EXPECT_EQ(itemHeight(separator), s.separator) << "style " << s.style;
    }
    int line = textSize(L"Text").cy;
    SetMenuImageSize(16, 16);
    // With a 13-pixel text line the image decides: max(13 + 4, 16 + 4) + 3 = 23.
    EXPECT_EQ(itemHeight(addItem(++command, L"Text")), std::max(line + 4, 16 + 4) + 3);
    // Must come before the item is added, because an item takes the image size in force at that
    // moment.
    SetMenuImageSize(32, 32);
    MenuItemRecord *withImage = addItem(++command, L"Text", big);
    EXPECT_EQ(itemHeight(withImage), line + 4 > 36 ? line + 7 : 39) << "a 32-pixel image: 32 + 4 + 3";

    // Scroll items of an overflowing copy take the copy's heights.
    menuSession().overflowItemHeight = 13;
    menuSession().spacerHeight = 5;
    HMENU menu = reinterpret_cast<HMENU>(currentMenuHandle);
    // The last argument, a submenu for ordinary items, carries the scroll marker here.
    InsertMenuItemAt(reinterpret_cast<intptr_t>(menu), -1, 450, L"", nullptr, nullptr, nullptr, SCROLL_MARKER_DOWN);
    InsertMenuItemAt(reinterpret_cast<intptr_t>(menu), -1, 451, L"", nullptr, nullptr, nullptr, SCROLL_MARKER_SPACER);
    EXPECT_EQ(itemHeight(recordOf(menu, 450)), 13);
    EXPECT_EQ(itemHeight(recordOf(menu, 451)), 5);
    DestroyIcon(big);
}

TEST_F(MenuMeasure, MenuHeightsAddTheFrameOfTheStyle)
{
    const struct {
        int style, frame;
    } cases[] = {{0, 6}, {UISTYLE_WHIDBEY, 5}, {UISTYLE_OFFICE2003, 3}, {UISTYLE_OFFICE2007, 3}};
    int command = 500;
    for (const auto &c : cases) {
        HMENU menu = CreateStyledPopupMenu(Ostrel_Any, c.style);
        MenuItemRecord *a = addItem(++command, L"One");
        AddMenuSeparator();
        MenuItemRecord *b = addItem(++command, L"Two$Ctrl+T");
        auto *separator = reinterpret_cast<MenuItemRecord *>(nativeItem(menu, 1, true).dwItemData);
        // Appended last, so the separator read above stays at position 1.
        AppendMenuW(menu, MF_STRING, ++command, L"not owner-drawn: no height");
        EXPECT_EQ(measureMenuHeight(menu), itemHeight(a) + itemHeight(separator) + itemHeight(b) + c.frame)
            << "style " << c.style;
    }
    HMENU empty = CreatePopupMenu();
    EXPECT_EQ(measureMenuHeight(empty), 0) << "no record, no items";
    DestroyMenu(empty);
}

TEST_F(MenuMeasure, MenuWidthsAreTheWidestItem)
{
    // What each style adds to the widest item beyond SM_CXMENUSIZE.
    const struct {
        int style, extra;
    } cases[] = {{0, 0}, {UISTYLE_OFFICE2003, -2}, {UISTYLE_OFFICE2007, 1}};
    int command = 600;
    int menuSize = GetSystemMetrics(SM_CXMENUSIZE);
    for (const auto &c : cases) {
        HMENU menu = CreateStyledPopupMenu(Ostrel_Any, c.style);
        // The short item goes first, so a width taken from the first item would fail.
        addItem(++command, L"Short");
        MenuItemRecord *wide = addItem(++command, L"A much wider item$Ctrl+W");
        EXPECT_EQ(measureMenuWidth(menu), itemWidth(wide) + menuSize + c.extra) << "style " << c.style;
    }
    // An item the toolkit does not draw is measured from its text.
    HMENU plain = CreateStyledPopupMenu(Ostrel_Any, 0);
    AppendMenuW(plain, MF_STRING, 650, L"A plain item that is long");
    int check = GetSystemMetrics(SM_CXMENUCHECK);
    // No room for images or SM_CXMENUSIZE is added here. A check width of 13 gives 32.5 + 12 =
    // 44.5, rounded up to 45, plus the text.
    EXPECT_EQ(measureMenuWidth(plain), int(std::lround(check * 2.5 + 12)) + textSize(L"A plain item that is long").cx);
    HMENU empty = CreatePopupMenu();
    EXPECT_EQ(measureMenuWidth(empty), 0);
    DestroyMenu(empty);
}

TEST_F(MenuMeasure, MeasureItemAnswersOnlyForLiveItemsAndHonoursTheOverflowCopy)
{
    CreateStyledPopupMenu(Ostrel_Any, UISTYLE_WHIDBEY);
    MenuItemRecord *item = addItem(700, L"Measured$F2");
    // Width and height start at 1, so an answer that was never written cannot pass for a measured
    // one.
    MEASUREITEMSTRUCT measure = {ODT_MENU, 0, 700, 1, 1, reinterpret_cast<ULONG_PTR>(item)};
    onMeasureItem(&measure);
    EXPECT_EQ(int(measure.itemWidth), itemWidth(item));
    EXPECT_EQ(int(measure.itemHeight), itemHeight(item));
    // Answering also stores the gap in the shared run state: at 9 points, 8 - 2 = 6.
    EXPECT_EQ(menuRun().menuGutterGap, computeMenuItemGap(menuFontPoints()) - 2);

    // Foreign item data and other control types are left alone.
    MenuItemRecord fake;
    // A real record object that no menu owns, and below it a number that is no record's address.
    // Neither may be taken for a live item; the height of 500 would show if this one were
    // measured.
    fake.imageHeight = 500;
    for (MEASUREITEMSTRUCT other : {MEASUREITEMSTRUCT{ODT_MENU, 0, 1, 3, 4, reinterpret_cast<ULONG_PTR>(&fake)},
                                    MEASUREITEMSTRUCT{ODT_MENU, 0, 1, 3, 4, 12345},
                                    MEASUREITEMSTRUCT{ODT_LISTBOX, 0, 1, 3, 4, reinterpret_cast<ULONG_PTR>(item)}}) {
        onMeasureItem(&other);
        EXPECT_EQ(other.itemWidth, 3u);
        EXPECT_EQ(other.itemHeight, 4u);
    }

    // While an overflow copy is open its fixed width is given, except to the
    // items of a submenu opening from it.
    HMENU copy = CreatePopupMenu();
    menuSession().overflowMenu = copy;
    menuSession().overflowItemWidth = 321;
    onMeasureItem(&measure);
    EXPECT_EQ(measure.itemWidth, 321u);
    // The same structure still holds 321 from the call before, so the item's own width must be
    // written over it.
    menuSession().submenuPending = true;
    onMeasureItem(&measure);
    EXPECT_EQ(int(measure.itemWidth), itemWidth(item));
    DestroyMenu(copy);
}

// The window system asks the owner (through the bar-host procedure) for the
// item sizes, and an open menu measures as its first item plus 6.
TEST_F(MenuMeasure, AnOpenMenuHasTheMeasuredItems)
{
    HWND owner = menuOwnerWindow();
    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_WHIDBEY);
    MenuItemRecord *first = addItem(801, L"First item$Ctrl+F");
    AddMenuSeparator();
    MenuItemRecord *second = addItem(802, L"Second");
    auto *separator = reinterpret_cast<MenuItemRecord *>(nativeItem(menu, 1, true).dwItemData);

    RECT rects[3] = {};
    int openWidth = 0;
    runWhileOpen(owner, menu, [&] {
        for (int i = 0; i < 3; ++i)
            GetMenuItemRect(nullptr, menu, UINT(i), &rects[i]);
        // While open, the window system's rectangle counts, not the texts.
        std::wstring text = first->text;
        // Measuring by text would now give a larger width than the open menu has. The old text
        // returns before the menu closes, because the checks below measure this item again.
        first->text = L"A much, much longer text than the menu shows$Ctrl+F";
        openWidth = measureMenuWidth(menu);
        first->text = text;
    });
    MenuItemRecord *items[3] = {first, separator, second};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rects[i].bottom - rects[i].top, itemHeight(items[i])) << "item " << i;
        // Items of a popup share one width, set by the widest, here the first. The window system
        // may add to the width, so this is a lower bound, while heights must match exactly.
        EXPECT_GE(rects[i].right - rects[i].left, itemWidth(first)) << "item " << i;
    }
    EXPECT_EQ(openWidth, rects[0].right - rects[0].left + 6);

    // A larger menu font reaches the items the next time the menu opens.
    HFONT large = fontOfPoints(20);
    ASSERT_EQ(SetMenuFont(large), 1);
    DeleteObject(large);
    RECT larger = {};
    runWhileOpen(owner, menu, [&] { GetMenuItemRect(nullptr, menu, 0, &larger); });
    EXPECT_EQ(larger.bottom - larger.top, itemHeight(first));
    EXPECT_GT(larger.bottom - larger.top, rects[0].bottom - rects[0].top);
    EXPECT_GT(larger.right - larger.left, rects[0].right - rects[0].left);
    DestroyWindow(owner);
}
