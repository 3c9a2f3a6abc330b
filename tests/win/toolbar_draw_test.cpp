// The custom draw of toolbars, read back from the drawing buffer: Office
// buttons by item state (gradient pair, frame, which image list), Office and
// system separators, image-only buttons, the themed look's pressed image, the
// 17-pixel gap of Office rebars, formatting codes in button texts, item data
// that is no live record; the strip background and the background behind
// the items of a toolbar that paints into a buffer, refreshed once per paint
// cycle. OSTREL_ALSO_CLASSIC: runs again with visual styles off.
#include "toolbar_fixtures.h"
#include "core/colour.h"
#include "core/system_access.h"
#include "render/diverted/diverted_dc.h"
#include "render/containers/panelex.h"
#include "render/tracking/window_tracking.h"
#include <algorithm>

using namespace testsupport;
using namespace toolbarfixtures;

namespace {

const auto *started = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

class ToolbarDraw : public ::testing::Test {
protected:
    // The pointer away from the windows: a button left under it turns hot and,
    // on a slow run, shows its tooltip, which makes fonts of its own.
    void SetUp() override { SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1); }
    void TearDown() override
    {
        FreeToolbar(-1);
        FreeMenu(-1);
    }
};

// Palette roles the looks use.
enum Role {
    HOT_BORDER = 8,
    SEPARATOR_BAR = 25,
    STRIP_BACKGROUND = 33,
    SELECT_GRADIENT = 44,
    STICKY_GRADIENT = 46,
    STICKY_BORDER = 48,
    HOT_GRADIENT = 52,
    TOOLBAR_SEPARATOR = 54,
    TOOLBAR_SEPARATOR_SHADOW = 55,
};

uint32_t rgbOf(COLORREF c)
{
    return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

uint32_t officeRgb(int64_t style, int role)
{
    return rgbOf(COLORREF(getOfficePaletteColour(style, role, PALETTE_READ_COLORREF)));
}

// Sends one NM_CUSTOMDRAW of the toolbar to the page that hosts it, drawing on dc.
LRESULT customDraw(const ToolbarWindow &host, DWORD stage, HDC dc, RECT rc, int command = 0, UINT state = 0,
                   LPARAM itemData = -1)
{
    NMTBCUSTOMDRAW draw = {};
    draw.nmcd.hdr.hwndFrom = host.toolbar();
    draw.nmcd.hdr.idFrom = UINT_PTR(GetDlgCtrlID(host.toolbar()));
    draw.nmcd.hdr.code = NM_CUSTOMDRAW;
    draw.nmcd.dwDrawStage = stage;
    draw.nmcd.hdc = dc;
    draw.nmcd.rc = rc;
    draw.nmcd.dwItemSpec = DWORD_PTR(command);
    draw.nmcd.uItemState = state;
    if (itemData == -1 && command) {
        int index = int(SendMessageW(host.toolbar(), TB_COMMANDTOINDEX, WPARAM(command), 0));
        itemData = LPARAM(buttonAt(host.toolbar(), index).dwData);
    }
    draw.nmcd.lItemlParam = itemData == -1 ? 0 : itemData;
    return SendMessageW(host.page(), WM_NOTIFY, draw.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&draw));
}

uint32_t rgbAt(const Dib &dib, int x, int y)
{
    return dib.pixel(x, y) & 0xFFFFFF;
}

// Whether any pixel of the rectangle shows the colour (within 2 per channel).
bool shows(const Dib &dib, RECT r, uint32_t rgb)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (rgbDistance(rgbAt(dib, x, y), rgb) <= 2)
                return true;
    return false;
}

// Pixels of the rectangle that differ from the paper.
int inkCount(const Dib &dib, RECT r)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += rgbDistance(rgbAt(dib, x, y), PAPER) > 40;
    return n;
}

// A vertical gradient from `top` to `bottom`: the pixel near its top is nearer
// the first colour, the one near its bottom nearer the second (or both equal
// it when the two colours are the same).
void expectGradient(const Dib &dib, int x, int yTop, int yBottom, uint32_t top, uint32_t bottom, const char *what)
{
    uint32_t a = rgbAt(dib, x, yTop), b = rgbAt(dib, x, yBottom);
    if (rgbDistance(top, bottom) <= 6) {
        EXPECT_LE(rgbDistance(a, top), 6) << what << std::hex << " top " << a << " want " << top;
        EXPECT_LE(rgbDistance(b, bottom), 6) << what << std::hex << " bottom " << b << " want " << bottom;
        return;
    }
    EXPECT_LT(rgbDistance(a, top), rgbDistance(a, bottom)) << what << std::hex << " top " << a;
    EXPECT_LT(rgbDistance(b, bottom), rgbDistance(b, top)) << what << std::hex << " bottom " << b;
}

}  // namespace

// ---- Office buttons by state --------------------------------------------------------------

TEST_F(ToolbarDraw, OfficeButtonsTakeTheRebarsLookByItemState)
{
    for (int64_t style : {int64_t(UISTYLE_OFFICE2003), int64_t(UISTYLE_OFFICE2007)}) {
        // The toolbar's own style is Office too, so its buttons are trimmed.
        ToolbarWindow host(16, 16, int(style));
        IconSet icon;
        int command = AddToolbarButton(-1, L"", icon(RED), icon(GREEN), icon(BLUE), 0);
        ASSERT_NE(command, 0);
        StyledRebar rebar(host, style);
        struct Case {
            UINT state;
            int gradient;  // first role of the pair; 0 for none
            int frame;
            uint32_t image;
        } cases[] = {
            {0, 0, 0, RED},
            {CDIS_HOT, HOT_GRADIENT, HOT_BORDER, GREEN},
            {CDIS_CHECKED, STICKY_GRADIENT, STICKY_BORDER, RED},
            {CDIS_HOT | CDIS_SELECTED, SELECT_GRADIENT, HOT_BORDER, GREEN},
            {CDIS_HOT | CDIS_CHECKED, SELECT_GRADIENT, HOT_BORDER, GREEN},
            {CDIS_DISABLED, 0, 0, BLUE},
        };
        const RECT item = {0, 0, 48, 34};
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << "style " << style << " state " << c.state);
            Dib dib(60, 40);
            dib.fill(0xFF000000u | PAPER);
            EXPECT_EQ(customDraw(host, CDDS_ITEMPREPAINT, dib.dc(), item, command, c.state), CDRF_SKIPDEFAULT);
            GdiFlush();
            for (uint32_t image : {RED, GREEN, BLUE})
                EXPECT_EQ(shows(dib, item, image), image == c.image) << std::hex << image;
            const int T = item.top + 1, B = item.bottom - 2;  // trimmed
            if (!c.frame) {
                EXPECT_EQ(rgbAt(dib, 2, 6), PAPER) << "no background";
                continue;
            }
            EXPECT_EQ(rgbAt(dib, 0, (T + B) / 2), officeRgb(style, c.frame)) << "frame";
            EXPECT_EQ(rgbAt(dib, 3, T), officeRgb(style, c.frame)) << "frame top, trimmed by one";
            EXPECT_EQ(rgbAt(dib, 3, item.bottom - 1), PAPER) << "below the trimmed frame";
            if (startGdiPlus())
                expectGradient(dib, 2, T + 2, B - 3, officeRgb(style, c.gradient), officeRgb(style, c.gradient + 1),
                               "gradient");
        }
    }
}

TEST_F(ToolbarDraw, SeparatorsAreTwoLinesInTheirLook)
{
    ToolbarWindow host(16, 16, 0);
    int separator = AddToolbarButton(-1, L"", nullptr, nullptr, nullptr, BTNS_SEP);
    ASSERT_NE(separator, 0);
    const RECT item = {0, 0, 6, 30};
    {
        // A toolbar outside a styled rebar: the system separator.
        Dib dib(6, 30);
        dib.fill(0xFF000000u | PAPER);
        EXPECT_EQ(customDraw(host, CDDS_ITEMPREPAINT, dib.dc(), item, separator, CDIS_DISABLED), CDRF_SKIPDEFAULT);
        GdiFlush();
        if (!visualStylesActive) {
            LOGBRUSH separatorBar = {};
            GetObjectW(reinterpret_cast<HBRUSH>(intptr_t(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, SEPARATOR_BAR))),
                       sizeof separatorBar, &separatorBar);
            EXPECT_EQ(rgbAt(dib, 2, 15), rgbOf(separatorBar.lbColor)) << "dark line";
            EXPECT_EQ(rgbAt(dib, 3, 15), 0xFFFFFFu) << "light line";
            EXPECT_NE(rgbAt(dib, 2, 2), rgbOf(separatorBar.lbColor)) << "three pixels from the top";
        }
    }
    for (int64_t style : {int64_t(UISTYLE_OFFICE2003), int64_t(UISTYLE_OFFICE2007)}) {
        ToolbarWindow office(16, 16, 0);
        separator = AddToolbarButton(-1, L"", nullptr, nullptr, nullptr, BTNS_SEP);
        StyledRebar rebar(office, style);
        Dib dib(6, 30);
        dib.fill(0xFF000000u | PAPER);
        EXPECT_EQ(customDraw(office, CDDS_ITEMPREPAINT, dib.dc(), item, separator, CDIS_DISABLED), CDRF_SKIPDEFAULT);
        GdiFlush();
        EXPECT_EQ(rgbAt(dib, 2, 15), officeRgb(style, TOOLBAR_SEPARATOR)) << std::hex << style;
        EXPECT_EQ(rgbAt(dib, 3, 15), officeRgb(style, TOOLBAR_SEPARATOR_SHADOW)) << std::hex << style;
        EXPECT_EQ(rgbAt(dib, 2, 4), PAPER) << "five pixels from the top";
        EXPECT_EQ(rgbAt(dib, 1, 15), PAPER);
    }
}

TEST_F(ToolbarDraw, ImageOnlyButtonsShowOneImageByState)
{
    ToolbarWindow host(16, 16, UISTYLE_IMAGEONLY);
    IconSet icon;
    int command = AddToolbarButton(-1, L"", icon(RED), icon(GREEN), icon(BLUE), 0);
    ASSERT_NE(command, 0);
    struct Case {
        UINT state;
        uint32_t image;
    } cases[] = {
        {0, RED},
        {CDIS_HOT, GREEN},
        {CDIS_HOT | CDIS_SELECTED, BLUE},
        {CDIS_CHECKED, BLUE},
        {CDIS_HOT | CDIS_CHECKED, BLUE},
        {CDIS_DISABLED, RED},  // a disabled image-only button shows its normal image
    };
    const RECT item = {4, 2, 20, 18};
    for (const Case &c : cases) {
        Dib dib(24, 24);
        dib.fill(0xFF000000u | PAPER);
        // The themed look never takes an image-only toolbar.
        EXPECT_EQ(customDraw(host, CDDS_ITEMPREPAINT, dib.dc(), item, command, c.state), CDRF_SKIPDEFAULT);
        GdiFlush();
        EXPECT_EQ(rgbAt(dib, 4 + 8, 2 + 8), c.image) << std::hex << c.state;
        EXPECT_EQ(rgbAt(dib, 2, 2), PAPER) << "only the image, at the item's corner";
    }
}

TEST_F(ToolbarDraw, ThemedPressedButtonsShiftTheirImageOnePixelRight)
{
    if (!visualStylesActive || !toolbarTheme)
        GTEST_SKIP() << "visual styles are off in this prefix: the native toolbar draws the buttons";
    ToolbarWindow host(16, 16, TBSTYLE_LIST);
    IconSet icon;
    int command = AddToolbarButton(-1, L"", icon(RED), icon(RED), nullptr, 0);
    const RECT item = {0, 0, 40, 26};
    struct Case {
        UINT state;
        int firstColumn;  // leftmost column of the image
    } cases[] = {{0, 3}, {CDIS_HOT, 3}, {CDIS_HOT | CDIS_SELECTED, 4}, {CDIS_CHECKED, 4}};
    for (const Case &c : cases) {
        Dib dib(40, 26);
        dib.fill(0xFF000000u | PAPER);
        EXPECT_EQ(customDraw(host, CDDS_ITEMPREPAINT, dib.dc(), item, command, c.state), CDRF_SKIPDEFAULT);
        GdiFlush();
        const int y = 4 + 8;  // image top: 3, one lower without text
        EXPECT_EQ(rgbAt(dib, c.firstColumn, y), RED) << std::hex << c.state;
        EXPECT_NE(rgbAt(dib, c.firstColumn - 1, y), RED) << std::hex << c.state;
        EXPECT_EQ(rgbAt(dib, c.firstColumn + 15, y), RED) << std::hex << c.state;
    }
}

TEST_F(ToolbarDraw, ResultsOfTheStepsThatDrawNothing)
{
    ToolbarWindow host(16, 16, UISTYLE_OFFICE2003);
    int command = AddToolbarTextButton(-1, L"text", 0);
    Dib dib(40, 30);
    dib.fill(0xFF000000u | PAPER);
    {
        // In an Office rebar an item exactly 17 pixels wide is left undrawn.
        StyledRebar rebar(host, UISTYLE_OFFICE2003);
        EXPECT_EQ(customDraw(host, CDDS_ITEMPREPAINT, dib.dc(), {0, 0, 17, 30}, command, CDIS_HOT), CDRF_SKIPDEFAULT);
        GdiFlush();
        EXPECT_EQ(inkCount(dib, {0, 0, 40, 30}), 0);
        EXPECT_EQ(customDraw(host, CDDS_PREPAINT, dib.dc(), {0, 0, 40, 30}), CDRF_NOTIFYITEMDRAW)
            << "a listed toolbar asks for its items";
    }
    // A hot item of a sender that is no listed toolbar keeps the native drawing.
    HWND other =
        CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", WS_CHILD, 0, 0, 10, 10, host.page(), nullptr, nullptr, nullptr);
    NMTBCUSTOMDRAW draw = {};
    draw.nmcd.hdr = {other, 0, UINT(NM_CUSTOMDRAW)};
    draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    draw.nmcd.hdc = dib.dc();
    draw.nmcd.rc = {0, 0, 30, 20};
    draw.nmcd.uItemState = CDIS_HOT;
    EXPECT_EQ(SendMessageW(host.page(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&draw)), CDRF_DODEFAULT);
    DestroyWindow(other);
}

TEST_F(ToolbarDraw, ItemDataIsTrustedOnlyAsALiveRecordOfTheSender)
{
    ToolbarWindow host(16, 16, 0), other(16, 16, 0);
    host.makeCurrent();
    int command = AddToolbarTextButton(-1, L"plain", 0);
    other.makeCurrent();
    int foreignSeparator = AddToolbarButton(-1, L"", nullptr, nullptr, nullptr, BTNS_SEP);
    int index = int(SendMessageW(other.toolbar(), TB_COMMANDTOINDEX, WPARAM(foreignSeparator), 0));
    const LPARAM foreignRecord = LPARAM(buttonAt(other.toolbar(), index).dwData);
    int stale = AddToolbarTextButton(-1, L"stale", 0);
    index = int(SendMessageW(other.toolbar(), TB_COMMANDTOINDEX, WPARAM(stale), 0));
    const LPARAM freedRecord = LPARAM(buttonAt(other.toolbar(), index).dwData);
    ASSERT_EQ(RemoveToolbarButton(other.id(), stale, 0), 1);

    // Whatever the item data, the button is drawn as the button it is (or left
    // to the native toolbar), never read through a dead or foreign pointer.
    StyledRebar rebar(host, UISTYLE_OFFICE2003);
    for (LPARAM data : {LPARAM(0), LPARAM(0x12345678), foreignRecord, freedRecord}) {
        Dib dib(60, 30);
        dib.fill(0xFF000000u | PAPER);
        EXPECT_EQ(customDraw(host, CDDS_ITEMPREPAINT, dib.dc(), {0, 0, 60, 30}, command, 0, data), CDRF_SKIPDEFAULT)
            << std::hex << data;
        GdiFlush();
        EXPECT_GT(inkCount(dib, {0, 0, 28, 30}), 0) << "the native text is drawn";
        EXPECT_NE(rgbAt(dib, 29, 15), officeRgb(UISTYLE_OFFICE2003, TOOLBAR_SEPARATOR)) << "not a separator";
    }
}

TEST_F(ToolbarDraw, FormattingCodesOfTheTextAreDrawn)
{
    ToolbarWindow host(16, 16, UISTYLE_OFFICE2007);
    int plain = AddToolbarTextButton(-1, L"MMMM", 0);
    int bold = AddToolbarTextButton(-1, L"\\bMMMM\\b", 0);
    StyledRebar rebar(host, UISTYLE_OFFICE2007);
    // The width the ink spans: bold strokes make the same letters wider.
    int extent[2] = {};
    for (int i : {0, 1}) {
        Dib dib(120, 30);
        dib.fill(0xFF000000u | PAPER);
        customDraw(host, CDDS_ITEMPREPAINT, dib.dc(), {0, 0, 120, 30}, i ? bold : plain, 0);
        GdiFlush();
        int left = 120, right = -1;
        for (int x = 0; x < 120; ++x)
            if (inkCount(dib, {x, 0, x + 1, 30}) > 0) {
                left = std::min(left, x);
                right = x;
            }
        extent[i] = right - left;
    }
    EXPECT_GT(extent[0], 0);
    EXPECT_GT(extent[1], extent[0]) << "the bold code widens the text";
}

// ---- A toolbar that paints into a buffer ----------------------------------------------------

namespace {

int compositions = 0;
RECT composedBox = {};  // the clip box of the last composition's paint
LRESULT CALLBACK countingCallback(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT && wParam) {
        ++compositions;
        GetClipBox(reinterpret_cast<HDC>(wParam), &composedBox);
    }
    return toolbarContainerCallback(window, message, wParam, lParam);
}

}  // namespace

// The native toolbar measures each auto-sized button on a DC of its own at
// every insert; on a buffered toolbar each of those DCs used to report a drawn
// box, so adding n buttons composed about n^2 times. The adds report nothing
// now, the toolbar waits to be painted, and it paints its buttons after all.
TEST_F(ToolbarDraw, AddingButtonsToABufferedToolbarReportsNoDrawingPerButton)
{
    ToolbarWindow host(16, 16, UISTYLE_OFFICE2003 | TBSTYLE_LIST | TBSTYLE_WRAPABLE);
    IconSet icon;
    ASSERT_NE(AddToolbarButton(-1, L"Item", icon(RED), nullptr, nullptr, BTNS_AUTOSIZE), 0);
    pumpUntilIdle();
    TrackedWindow *tracked = trackedWindowOf(host.toolbar());
    ASSERT_NE(tracked, nullptr);
    ASSERT_NE(tracked->bufferOwner, nullptr) << "the toolbar sits in its container's tree";
    const int added = 12;
    const long before = renderCounters.reports;
    for (int i = 0; i < added; ++i) {
        ASSERT_NE(AddToolbarButton(-1, L"Item", icon(BLUE), nullptr, nullptr, BTNS_AUTOSIZE), 0);
        if (i % 4 == 3) {
            ASSERT_NE(AddToolbarButton(-1, L"", nullptr, nullptr, nullptr, BTNS_SEP), 0);
        }
    }
    EXPECT_LT(renderCounters.reports - before, added) << "fewer reports than buttons added";
    EXPECT_TRUE(GetUpdateRect(host.toolbar(), nullptr, FALSE)) << "the toolbar is left to paint";
    const long paints = renderCounters.divertedPaints;
    pumpUntilIdle();
    EXPECT_FALSE(GetUpdateRect(host.toolbar(), nullptr, FALSE));
    EXPECT_GT(renderCounters.divertedPaints - paints, 0) << "the toolbar painted into its buffer";
}

TEST_F(ToolbarDraw, ABufferedToolbarDrawsOnTheComposedBackgroundRefreshedOncePerPaint)
{
    ToolbarWindow host(16, 16, UISTYLE_OFFICE2003);
    IconSet icon;
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(AddToolbarButton(-1, L"", icon(RED), nullptr, nullptr, 0), 0);
    RedrawWindow(host.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpUntilIdle();
    TrackedWindow *tracked = trackedWindowOf(host.toolbar());
    ASSERT_NE(tracked, nullptr);
    ASSERT_NE(tracked->bufferOwner, nullptr) << "the toolbar sits in its container's tree";
    ASSERT_NE(tracked->windowDC, nullptr) << "the composition keeps the background under the toolbar";
    HDC buffer = tracked->windowDC;
    RECT client;
    GetClientRect(host.toolbar(), &client);
    PanelEx *panel = panelExOfWindow(host.record()->container);
    ASSERT_NE(panel, nullptr);
    panel->callback = countingCallback;

    // Pre-erase: the background under the toolbar, then the strip up to the
    // widest extent of the buttons + 2, its top right corner pixel kept. A
    // colour no page draws marks the buffer.
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(buffer, &client, magenta);
    DeleteObject(magenta);
    GdiFlush();
    Dib dib(client.right, client.bottom);
    dib.fill(0xFF000000u | PAPER);
    EXPECT_EQ(customDraw(host, CDDS_PREERASE, dib.dc(), client), CDRF_NOTIFYITEMDRAW);
    GdiFlush();
    SIZE maximum = {};
    SendMessageW(host.toolbar(), TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&maximum));
    const int W = maximum.cx + 2;
    ASSERT_LT(W + 4, client.right) << "the window is wider than its buttons";
    EXPECT_EQ(rgbAt(dib, W + 2, 2), rgbOf(GetPixel(buffer, W + 2, 2))) << "beyond the strip: the buffer";
    EXPECT_EQ(rgbAt(dib, W - 1, 0), rgbOf(GetPixel(buffer, W - 1, 0))) << "the strip's corner keeps the old pixel";
    EXPECT_NE(rgbAt(dib, W / 2, 2), rgbOf(GetPixel(buffer, W / 2, 2))) << "the strip";

    // One paint cycle: the first item asks for one composition of the
    // toolbar's area, every item copies its rectangle from the buffer.
    compositions = 0;
    customDraw(host, CDDS_PREPAINT, dib.dc(), client);
    RECT items[3];
    for (int i = 0; i < 3; ++i) {
        SendMessageW(host.toolbar(), TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&items[i]));
        customDraw(host, CDDS_ITEMPREPAINT, dib.dc(), items[i], int(buttonAt(host.toolbar(), i).idCommand), 0);
    }
    GdiFlush();
    EXPECT_EQ(compositions, 1) << "one refresh per paint cycle, not one per item";
    const int x = items[1].left + 1, y = items[1].top + 1;
    EXPECT_NE(rgbOf(GetPixel(buffer, x, y)), MAGENTA) << "the composition filled the buffer";
    EXPECT_EQ(rgbAt(dib, x, y), rgbOf(GetPixel(buffer, x, y))) << "the item starts from the composed background";
    customDraw(host, CDDS_PREPAINT, dib.dc(), client);
    customDraw(host, CDDS_ITEMPREPAINT, dib.dc(), items[0], int(buttonAt(host.toolbar(), 0).idCommand), 0);
    EXPECT_EQ(compositions, 2) << "the next cycle refreshes again";

    // A cycle that paints one button (a hot button changing) refreshes the
    // background of its area alone; an item reaching past it refreshes once
    // more, over its own rectangle.
    RECT last = {};
    SendMessageW(host.toolbar(), TB_GETITEMRECT, 9, reinterpret_cast<LPARAM>(&last));
    magenta = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(buffer, &client, magenta);
    DeleteObject(magenta);
    GdiFlush();
    compositions = 0;
    customDraw(host, CDDS_PREPAINT, dib.dc(), items[1]);
    customDraw(host, CDDS_ITEMPREPAINT, dib.dc(), items[1], int(buttonAt(host.toolbar(), 1).idCommand), 0);
    GdiFlush();
    EXPECT_EQ(compositions, 1);
    EXPECT_NE(rgbOf(GetPixel(buffer, x, y)), MAGENTA) << "the painted button's background was composed";
    EXPECT_EQ(rgbOf(GetPixel(buffer, items[1].right + 2, items[1].top + 2)), MAGENTA)
        << "the window buffer is written where the composition composed, not in the next button";
    EXPECT_LE(composedBox.right - composedBox.left, items[1].right - items[1].left) << "that button's area alone";
    EXPECT_LE(composedBox.bottom - composedBox.top, items[1].bottom - items[1].top);
    customDraw(host, CDDS_ITEMPREPAINT, dib.dc(), items[1], int(buttonAt(host.toolbar(), 1).idCommand), 0);
    EXPECT_EQ(compositions, 1) << "an item inside the refreshed area refreshes nothing";
    customDraw(host, CDDS_ITEMPREPAINT, dib.dc(), last, int(buttonAt(host.toolbar(), 9).idCommand), 0);
    GdiFlush();
    EXPECT_EQ(compositions, 2);
    EXPECT_LE(composedBox.right - composedBox.left, last.right - last.left);

    // A real repaint of the toolbar: the background refresh and the
    // toolbar's own paint report, and no repaint set off by either.
    compositions = 0;
    RedrawWindow(host.toolbar(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    pumpUntilIdle();
    EXPECT_GE(compositions, 1);
    EXPECT_LE(compositions, 2);

    panel->callback = toolbarContainerCallback;
}

TEST_F(ToolbarDraw, RepaintsCopyTheCachedStripInsteadOfAddingCaches)
{
    // The strip is cached per height: repainting an Office toolbar makes no
    // further device contexts or bitmaps.
    for (int64_t style : {int64_t(UISTYLE_OFFICE2003), int64_t(UISTYLE_OFFICE2007)}) {
        ToolbarWindow host(16, 16, int(style));
        IconSet icon;
        for (int i = 0; i < 4; ++i)
            ASSERT_NE(AddToolbarButton(-1, L"Button", icon(RED), nullptr, nullptr, 0), 0);
        auto repaint = [&] {
            RedrawWindow(host.toolbar(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            pumpUntilIdle();
        };
        repaint();
        const PaletteEntry &strip =
            (style == UISTYLE_OFFICE2003 ? office2003PaletteArray : office2007PaletteArray)[STRIP_BACKGROUND];
        const size_t caches = strip.sizedCaches.count();
        ASSERT_GT(caches, 0u) << "the strip was drawn through the cache list";
        const GdiCounts before = GdiLedger::snapshot();
        for (int i = 0; i < 5; ++i)
            repaint();
        const GdiCounts change = GdiLedger::snapshot() - before;
        EXPECT_TRUE(change.zero()) << style << ": " << change.describe();
        EXPECT_EQ(strip.sizedCaches.count(), caches) << style;
    }
}
