// Menu item drawing, read back as pixels from memory DCs: the looks by state
// (normal, hot, disabled, checked, radio, with image) in each UI style
// (Whidbey, Office 2003 stored as 6, Office 2007, the system look classic and
// themed), off-screen and straight; texts with "$" shortcuts; submenu arrows
// and the strip Windows would draw its own arrow into; scroll items and
// separators; and the item frame: paint passes, the captured menu image, the
// right edge of the tracked root menu, items left alone. OSTREL_ALSO_CLASSIC:
// runs again with visual styles off (the themed system look is not chosen).
#include "menu_fixtures.h"
#include "menus/menu_tracking.h"
#include "core/colour.h"
#include "core/formatted_text.h"
#include "core/system_access.h"
#include "core/ui_element.h"
#include <vsstyle.h>

using namespace testsupport;
using namespace menufixtures;

namespace {

// The variable is here for its initialiser: it registers the environment during static
// initialisation, before RUN_ALL_TESTS runs, so the toolkit is started ahead of the first test.
// GoogleTest takes ownership of the object, so nothing here deletes it.
const auto *started = ::testing::AddGlobalTestEnvironment(new StartedToolkit);

// The alpha byte is set too, so a whole-pixel comparison with paper shows that nothing wrote to
// that pixel, not even in its alpha.
const uint32_t paper = 0xFF123456;  // what the DC holds before an item is drawn
// SetUp hands gap to the menu code as its gutter gap. With 16-pixel images the column offset C
// used by the probes is therefore 16 + 6 = 22; a change here moves nearly every probed position.
const int itemWidth = 200, itemHeight = 24, gap = 6;

// A COLORREF keeps red in its low byte while Dib pixels are 0xRRGGBB, so red and blue trade
// places. RGB(200, 30, 60) is 0x3C1EC8 as a COLORREF and becomes 0xC81E3C. The alpha byte stays 0.
uint32_t rgbOf(COLORREF c)
{
    return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

// Reads the colour back out of a brush handle that the palette passes as an integer. lbColor is
// the fill colour of a solid brush; if GetObjectW fails, the zeroed structure makes the answer
// black. The brush is not deleted, as the palette goes on using it.
COLORREF brushColour(int64_t brush)
{
    LOGBRUSH info = {};
    GetObjectW(reinterpret_cast<HBRUSH>(intptr_t(brush)), sizeof info, &info);
    return info.lbColor;
}

// The Whidbey palette answers some roles with a colour and the rest with a brush handle, both as
// int64_t. Roles 0 to 4, 20, 27 and 29 are taken as colours; for instance role 4 is cast directly
// while role 30 goes through brushColour. A role put on the wrong side gives a meaningless colour,
// not an error.
uint32_t whidbey(int role)
{
    bool direct = (role >= 0 && role <= 4) || role == 20 || role == 27 || role == 29;
    int64_t value = getWhidbeyPaletteColour(UISTYLE_WHIDBEY, role);
    return rgbOf(direct ? COLORREF(value) : brushColour(value));
}

// Expects the style number as stored, so callers pass 6 for Office 2003 and not
// UISTYLE_OFFICE2003. The read mode asks for a COLORREF whatever the role, so no brush has to be
// unpacked as in whidbey.
uint32_t office(int style, int role)
{
    return rgbOf(COLORREF(getOfficePaletteColour(style, role, PALETTE_READ_COLORREF)));
}

// The int parameter keeps this apart from the C library's system(const char *), which may be
// visible at the same time.
uint32_t system(int index)
{
    return rgbOf(GetSysColor(index));
}

// The tests alter process-wide state: the common-controls version, the paint pass, the key flags
// and the live menus. The fixture gives each test a known start and puts that state back, so the
// tests do not depend on their order.
class MenuDraw : public ::testing::Test {
protected:
    // The version globals are saved because several tests overwrite them to choose the classic or
    // the themed look. The pass starts as LaterPaint, so a test that sets no pass draws
    // off-screen.
    void SetUp() override
    {
        savedMajor = comctlVersionMajor;
        savedMinor = comctlVersionMinor;
        menuRun().menuGutterGap = gap;
        menuSession().menuPaintState = MenuPaintState::LaterPaint;
    }
    // Runs after early returns and failed ASSERTs as well, so a test may leave its menus and
    // version globals as they are. The image size goes back to 16 x 16 because the probe positions
    // are worked out from it.
    void TearDown() override
    {
        FreeMenu(-1);
        comctlVersionMajor = savedMajor;
        comctlVersionMinor = savedMinor;
        endMenuSession();
        menuBarKeys().lastInputWasKey = false;
        menuBarKeys().arrowNavigation = false;
        SetMenuImageSize(16, 16);
    }
    DWORD savedMajor = 0, savedMinor = 0;
};

// Owns both icons. Pure red and pure green let one pixel tell which image was drawn. Pass it by
// reference, as oneItemMenu does: a copy would destroy the same handles a second time. The tests
// declare it ahead of the menu, so the handles are valid while the item is drawn.
struct Icons {
    HICON normal = solidIcon(0xFF0000);
    HICON hot = solidIcon(0x00FF00);
    ~Icons()
    {
        DestroyIcon(normal);
        DestroyIcon(hot);
    }
};

// Draws one item of a menu through onDrawItem into dib at rect; the DC's
// clipping region is reset afterwards. Returns what onDrawItem answered.
bool drawItem(HMENU menu, UINT command, UINT state, Dib &dib, RECT rect = {0, 0, itemWidth, itemHeight})
{
    DRAWITEMSTRUCT draw = {};
    draw.CtlType = ODT_MENU;
    draw.itemID = command;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.itemState = state;
    draw.hwndItem = reinterpret_cast<HWND>(menu);
    draw.hDC = dib.dc();
    draw.rcItem = rect;
    // onDrawItem finds the item through this record pointer, not through the command, so the
    // command must already exist in the menu.
    draw.itemData = reinterpret_cast<ULONG_PTR>(recordOf(menu, command));
    bool answer = onDrawItem(&draw);
    // GDI may batch its calls. Without the flush, reading the DIB's bits straight from memory
    // could miss the drawing just done.
    GdiFlush();
    // Drawing a submenu item leaves a strip excluded from the clipping region, which would cut
    // into later drawing on the same Dib.
    SelectClipRgn(dib.dc(), nullptr);
    // These two checks are non-fatal, so the answer is still returned. They matter because
    // off-screen drawing works on another DC and rectangle, while Windows goes on using the
    // structure after the call.
    EXPECT_EQ(draw.hDC, dib.dc()) << "the structure's DC is put back";
    EXPECT_TRUE(EqualRect(&draw.rcItem, &rect)) << "the structure's rectangle is put back";
    return answer;
}

// Whether some pixel of the box is within `tolerance` of the colour.
bool showsColour(const Dib &dib, RECT box, uint32_t rgb, int tolerance = 24)
{
    // The box is clamped to the bitmap, so it may reach past the edges; a box that ends up empty
    // answers false. A tolerance of 0 asks for the exact colour.
    for (int y = std::max(0, int(box.top)); y < std::min(dib.height(), int(box.bottom)); ++y)
        for (int x = std::max(0, int(box.left)); x < std::min(dib.width(), int(box.right)); ++x)
            if (rgbDistance(dib.pixel(x, y), rgb) <= tolerance)
                return true;
    return false;
}

// Columns (x) of the box that hold pixels other than the background colour.
std::pair<int, int> inkColumns(const Dib &dib, RECT box, uint32_t background)
{
    // Both stay -1 when the box holds no ink. Unlike showsColour this does not clamp, so the box
    // must lie inside the bitmap. The threshold of 40 passes over the faintest edge pixels of
    // smoothed glyphs.
    int first = -1, last = -1;
    for (int x = box.left; x < box.right; ++x)
        for (int y = box.top; y < box.bottom; ++y)
            if (rgbDistance(dib.pixel(x, y), background) > 40) {
                if (first < 0)
                    first = x;
                last = x;
                // One inked pixel settles the column; the scan goes on with the next x.
                break;
            }
    return {first, last};
}

// What the single test item carries. IMAGE_CHECK is an item with an image that is also checked,
// where the image sits in the check box instead of a tick.
enum Kind { PLAIN, IMAGE, IMAGE_AND_HOT, CHECK, RADIO, IMAGE_CHECK };

// A one-item menu of the style; the item is command 900.
HMENU oneItemMenu(int style, Kind kind, const Icons &icons, const wchar_t *text = L"Item")
{
    // AddMenuItem takes no menu handle: it adds to the menu created last. No other menu may be
    // created between these two calls.
    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, style);
    HANDLE image = kind == IMAGE || kind == IMAGE_AND_HOT || kind == IMAGE_CHECK ? icons.normal : nullptr;
    HANDLE hot = kind == IMAGE_AND_HOT ? icons.hot : nullptr;
    AddMenuItem(900, text, image, hot, nullptr, 0);
    INT_PTR id = reinterpret_cast<INT_PTR>(menu);
    // The check is set by command, so the item has to be in the menu first. Passing the menu
    // handle as the id keeps the call to this one menu.
    if (kind == CHECK)
        SetMenuItemCheck(id, 900, MENUITEM_CHECKED);
    else if (kind == RADIO)
        SetMenuItemCheck(id, 900, MENUITEM_RADIOCHECKED);
    else if (kind == IMAGE_CHECK)
        SetMenuItemCheck(id, 900, MENUITEM_CHECKED | MENUITEM_IMAGECHECK);
    // The caller frees the menu, or leaves it to TearDown.
    return menu;
}

// Windows would put ODS_CHECKED into the item state from the menu's own flags. The tests call
// onDrawItem directly, so they have to add the bit themselves, and it must agree with what
// oneItemMenu set.
UINT checkedState(Kind kind)
{
    return kind == CHECK || kind == RADIO || kind == IMAGE_CHECK ? ODS_CHECKED : 0;
}

// The pixel the item's image list draws at the centre of image `index` over
// a background (0xRRGGBB).
uint32_t imageListPixel(HMENU menu, int index, uint32_t background)
{
    // The bitmap is as large as one image, so (8, 8) is the image's centre. The alpha byte is
    // masked off, as drawing may have changed it and only the colour is wanted.
    Dib dib(16, 16);
    dib.fill(0xFF000000 | background);
    ImageList_Draw(recordOf(menu, 900)->imageList, index, dib.dc(), 0, 0, ILD_TRANSPARENT);
    GdiFlush();
    return dib.pixel(8, 8) & 0xFFFFFF;
}

}  // namespace

// ---- Looks by state and style -------------------------------------------------------

TEST_F(MenuDraw, WhidbeyLooksByState)
{
    // Rectangle (0, 0, 200, 24); C = 16 + 6 = 22; M = 12; image Y = 4.
    const int c = 16 + gap;
    // One pixel that must show a colour; what names it in the failure message.
    struct Probe {
        int x, y;
        uint32_t rgb;
        const char *what;
    };
    // arrows is copied to arrowNavigation. It separates a disabled item reached with the arrow
    // keys, which gets a frame, from one under the pointer, which gets none.
    struct Case {
        const char *name;
        Kind kind;
        UINT state;
        int64_t arrows;
        std::vector<Probe> probes;
    };
    const uint32_t black = 0;
    // The probes sit on edges, to catch shifts of one pixel. The column covers x 0 to 22, so c and
    // c + 1 fall on either side of its border. The hot frame covers y 0 to 22, which leaves row 23
    // in the normal colours. A 16-pixel image centred in 22 would start at x = 3; the plain image
    // starts at 4, and the hot one at (3, 3), one pixel up from y = 4.
    const Case cases[] = {
        {"normal",
         PLAIN,
         0,
         0,
         {{190, 12, whidbey(30), "background"},
          {5, 12, whidbey(13), "image column"},
          {c, 12, whidbey(13), "column's last pixel"},
          {c + 1, 12, whidbey(30), "right part"}}},
        {"hot",
         PLAIN,
         ODS_SELECTED,
         0,
         {{0, 12, whidbey(28), "frame left"},
          {100, 0, whidbey(28), "frame top"},
          {100, 22, whidbey(28), "frame bottom"},
          {190, 12, whidbey(26), "selection"},
          {100, 23, whidbey(30), "row below the frame"},
          {5, 23, whidbey(13), "column below the frame"}}},
        {"disabled", PLAIN, ODS_DISABLED, 0, {{190, 12, whidbey(30), "background"}, {5, 12, whidbey(13), "column"}}},
        {"disabled hot by pointer", PLAIN, ODS_DISABLED | ODS_SELECTED, 0, {{0, 12, whidbey(13), "no frame"}}},
        {"disabled hot by arrow keys",
         PLAIN,
         ODS_DISABLED | ODS_SELECTED,
         1,
         {{0, 12, whidbey(28), "frame"}, {190, 12, whidbey(30), "filled with the background"}}},
        // Box of side 20 at (1, 2); tick 7 x 7 at (7, 8).
        {"checked",
         CHECK,
         0,
         0,
         {{1, 12, whidbey(15), "box frame"}, {3, 4, whidbey(14), "box inside"}, {7, 11, black, "tick"}}},
        {"checked hot", CHECK, ODS_SELECTED, 0, {{1, 12, whidbey(17), "box frame"}, {3, 4, whidbey(16), "box inside"}}},
        {"checked disabled",
         CHECK,
         ODS_DISABLED,
         0,
         {{1, 12, whidbey(19), "box frame"}, {3, 4, whidbey(18), "box inside"}}},
        // Bullet 7 x 7 at (8, 9), no box.
        {"radio", RADIO, 0, 0, {{11, 12, black, "bullet"}, {1, 12, whidbey(13), "no box"}}},
        {"image", IMAGE, 0, 0, {{12, 12, 0xFF0000, "image one pixel right"}, {4, 12, 0xFF0000, "image's left column"}}},
        {"image hot",
         IMAGE_AND_HOT,
         ODS_SELECTED,
         0,
         {{11, 11, 0x00FF00, "hot image"}, {3, 3, 0x00FF00, "one pixel up"}}},
        {"image checked", IMAGE_CHECK, 0, 0, {{11, 12, 0xFF0000, "image in the box"}, {1, 12, whidbey(15), "box frame"}}},
    };
    // Both drawing paths are held to the same probes, so a coordinate error in the off-screen copy
    // shows up as a failure of one pass only.
    for (MenuPaintState paint : {MenuPaintState::LaterPaint, MenuPaintState::FirstPaint}) {
        for (const Case &c2 : cases) {
            SCOPED_TRACE(std::string(c2.name) + (paint == MenuPaintState::LaterPaint ? " off-screen" : " straight"));
            Icons icons;
            HMENU menu = oneItemMenu(UISTYLE_WHIDBEY, c2.kind, icons);
            // Assigned for each case, also when 0, so that the arrow-key case does not leak into
            // the next ones.
            menuBarKeys().arrowNavigation = c2.arrows;
            menuSession().menuPaintState = paint;
            Dib dib(220, 30);
            // A probe inside the item that was never painted would still hold this colour and
            // fail.
            dib.fill(paper);
            EXPECT_TRUE(drawItem(menu, 900, c2.state | checkedState(c2.kind), dib));
            for (const Probe &p : c2.probes)
                EXPECT_LE(rgbDistance(dib.pixel(p.x, p.y), p.rgb), 8)
                    << p.what << " at " << p.x << "," << p.y << ": " << std::hex << dib.pixel(p.x, p.y);
            FreeMenu(reinterpret_cast<INT_PTR>(menu));
        }
    }
}

// The capitals M and W have strokes thick enough to leave pixels in the full text colour; thin
// smoothed strokes might only give blends with the background. The search box starts at C + 9 =
// 31, to the right of the image column.
TEST_F(MenuDraw, WhidbeyTextColoursAndTheDisabledImage)
{
    struct Case {
        UINT state;
        uint32_t text;
    } cases[] = {{0, whidbey(4)}, {ODS_SELECTED, whidbey(27)}, {ODS_DISABLED, whidbey(29)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        Icons icons;
        HMENU menu = oneItemMenu(UISTYLE_WHIDBEY, IMAGE, icons, L"MWMWM");
        Dib dib(220, 30);
        drawItem(menu, 900, c.state, dib);
        EXPECT_TRUE(showsColour(dib, RECT{16 + gap + 9, 0, 120, 23}, c.text, 12)) << std::hex << c.text;
        if (c.state == ODS_DISABLED) {
            // Index 2 of the item's image list holds the disabled image. The expected pixel is
            // drawn over the column colour, since the image lies on the column. The image starts
            // at (4, 4), so its centre (8, 8) is the item's pixel (12, 12).
            EXPECT_LE(rgbDistance(dib.pixel(12, 12), imageListPixel(menu, 2, whidbey(13))), 8) << "the disabled image";
        }
        FreeMenu(reinterpret_cast<INT_PTR>(menu));
    }
}

TEST_F(MenuDraw, OfficeLooksByStateInBothOfficeStyles)
{
    for (int style : {UISTYLE_OFFICE2003, UISTYLE_OFFICE2007}) {
        // The palette and element calls want the stored number, 6 for Office 2003, while the menu
        // is created with the public constant.
        const int stored = style == UISTYLE_OFFICE2003 ? 6 : style;
        // Office 2007 has a column two pixels wider: C is 22 for Office 2003 and 24 for Office
        // 2007.
        const int c = 16 + gap + (style == UISTYLE_OFFICE2007 ? 2 : 0);
        SCOPED_TRACE(style);
        Icons icons;
        // Normal, off-screen: the bitmap lies one pixel right; the column is
        // the role-13 element over (-1, 0, C + 1, B) of the bitmap.
        {
            HMENU menu = oneItemMenu(style, PLAIN, icons, L"MWMWM");
            Dib dib(220, 30);
            dib.fill(paper);
            menuSession().menuPaintState = MenuPaintState::LaterPaint;
            drawItem(menu, 900, 0, dib);
            EXPECT_LE(rgbDistance(dib.pixel(190, 12), office(stored, 30)), 8) << "background";
            // Draws the element alone, to compare with, because its colours can vary across its
            // width. The element begins at x = -1 of the item's bitmap and the bitmap lies one
            // pixel right, so x here equals x in the item: pixel 5 is compared with pixel 5.
            Dib column(c + 2, 25);
            RECT element = {0, 0, c + 2, 25};
            drawUIStyleElement(column.dc(), stored, 13, &element, BLIT_MATCH_WIDTH);
            GdiFlush();
            EXPECT_LE(rgbDistance(dib.pixel(5, 12), column.pixel(5, 12)), 8) << "image column";
            // The element's first column falls outside the bitmap and is cut off, so x = 0 of the
            // target is not painted at all.
            EXPECT_EQ(dib.pixel(0, 12), paper) << "the item starts one pixel right";
            EXPECT_TRUE(showsColour(dib, RECT{c + 9, 0, 120, 23}, office(stored, 4), 12)) << "text";
            // Drawn straight, background and column too: the popup's own
            // paint may have filled everything in the menu colour first.
            Dib straight(220, 30);
            straight.fill(paper);
            menuSession().menuPaintState = MenuPaintState::FirstPaint;
            drawItem(menu, 900, 0, straight);
            EXPECT_LE(rgbDistance(straight.pixel(190, 12), office(stored, 30)), 8) << "background drawn straight";
            // Drawn straight, the column lies one pixel further right than in the off-screen case,
            // so pixel 6 is compared with the reference's pixel 5.
            EXPECT_LE(rgbDistance(straight.pixel(6, 12), column.pixel(5, 12)), 8) << "image column drawn straight";
            EXPECT_TRUE(showsColour(straight, RECT{c + 9, 0, 120, 23}, office(stored, 4), 12));
            FreeMenu(reinterpret_cast<INT_PTR>(menu));
        }
        // Hot: frame (0, 0, 200, 23) and fill, one pixel right.
        for (MenuPaintState paint : {MenuPaintState::LaterPaint, MenuPaintState::FirstPaint}) {
            HMENU menu = oneItemMenu(style, IMAGE_AND_HOT, icons, L"MWMWM");
            Dib dib(220, 30);
            dib.fill(paper);
            menuSession().menuPaintState = paint;
            drawItem(menu, 900, ODS_SELECTED, dib);
            EXPECT_LE(rgbDistance(dib.pixel(1, 12), office(stored, 28)), 8) << "frame, paint " << int(paint);
            EXPECT_LE(rgbDistance(dib.pixel(190, 12), office(stored, 26)), 8) << "selection";
            // This is the middle of the image: x is 1 + 11 = 12 for Office 2003 and 1 + 12 = 13
            // for Office 2007.
            EXPECT_LE(rgbDistance(dib.pixel(1 + c / 2, 12), 0x00FF00), 8) << "hot image";
            EXPECT_TRUE(showsColour(dib, RECT{c + 10, 0, 120, 22}, office(stored, 27), 12)) << "text";
            FreeMenu(reinterpret_cast<INT_PTR>(menu));
        }
        // Disabled, checked, radio, off-screen.
        struct Case {
            // The positions follow from a box of side 20 centred at 1 + (c + 1) / 2, in whole
            // numbers. For C = 22 the centre is 1 + 11 = 12 and the frame's left edge 2; for C =
            // 24 they are 13 and 3. Two pixels further in lies the fill of the box.
            Kind kind;
            UINT state;
            int x, y;
            uint32_t rgb;
            const char *what;
        } cases[] = {
            {PLAIN, ODS_DISABLED, 190, 12, office(stored, 30), "background"},
            {CHECK, 0, 1 + (c + 1) / 2 - 10, 12, office(stored, 15), "box frame"},
            {CHECK, 0, 1 + (c + 1) / 2 - 8, 5, office(stored, 14), "box inside"},
            {CHECK, ODS_SELECTED, 1 + (c + 1) / 2 - 10, 12, office(stored, 17), "hot box frame"},
            {CHECK, ODS_DISABLED, 1 + (c + 1) / 2 - 10, 12, office(stored, 19), "disabled box frame"},
            {RADIO, 0, 1 + (c + 1) / 2, 12, 0, "bullet"},
            {IMAGE, 0, 1 + c / 2, 12, 0xFF0000, "image"},
        };
        for (const Case &k : cases) {
            HMENU menu = oneItemMenu(style, k.kind, icons, L"MWMWM");
            Dib dib(220, 30);
            dib.fill(paper);
            menuSession().menuPaintState = MenuPaintState::LaterPaint;
            drawItem(menu, 900, k.state | checkedState(k.kind), dib);
            EXPECT_LE(rgbDistance(dib.pixel(k.x, k.y), k.rgb), 8) << k.what << ": " << std::hex << dib.pixel(k.x, k.y);
            // Covers both disabled cases, the plain item and the checked one: the text must take
            // the disabled colour whatever stands in the column.
            if (k.state & ODS_DISABLED) {
                EXPECT_TRUE(showsColour(dib, RECT{c + 10, 0, 120, 22}, office(stored, 29), 12)) << "disabled text";
            }
            FreeMenu(reinterpret_cast<INT_PTR>(menu));
        }
    }
}

TEST_F(MenuDraw, OfficeTextColoursSetAsArgbAreDrawnInTheirColour)
{
    // SetUIColour stores a text role as ARGB; the item text shows the colour given.
    const COLORREF given = RGB(200, 30, 60);
    // The colour and the mode are read before anything is changed. The palette is shared by the
    // whole process, and other tests take their expected colours from it.
    const int64_t before = GetUIColour(UISTYLE_OFFICE2003, 4, UICOLOURMODE_CUSTOM_BLUE);
    const int64_t mode = GetUIColourMode();
    // The mode being changed must also be the current one, or the item would be drawn from another
    // set of colours.
    SetUIColourMode(UICOLOURMODE_CUSTOM_BLUE);
    ASSERT_EQ(SetUIColour(UISTYLE_OFFICE2003, 4, int(given), UICOLOURMODE_CUSTOM_BLUE, 1), 1);
    Icons icons;
    HMENU menu = oneItemMenu(UISTYLE_OFFICE2003, PLAIN, icons, L"MWMWM");
    Dib dib(220, 30);
    drawItem(menu, 900, 0, dib);
    // The probe uses the COLORREF passed in, not a value read back from the palette, so a swap of
    // red and blue between storing and drawing would be noticed.
    EXPECT_TRUE(showsColour(dib, RECT{16 + gap + 10, 0, 120, 22}, rgbOf(given), 12));
    SetUIColour(UISTYLE_OFFICE2003, 4, int(before), UICOLOURMODE_CUSTOM_BLUE, 1);
    SetUIColourMode(int(mode));
}

TEST_F(MenuDraw, ClassicSystemLooksByState)
{
    // Style 0 without a theme (the version globals below 6.1): K = 16 + 7 = 23.
    comctlVersionMajor = 5;
    comctlVersionMinor = 81;
    // A 16-pixel image centred in K = 23 starts at x = 3 and y = 4, so its centre is (11, 12). The
    // last case probes (4, 5), near the image's corner and away from the tick: it would be red if
    // the image were drawn.
    struct Case {
        const char *name;
        Kind kind;
        UINT state;
        int x, y;
        uint32_t rgb;
    } cases[] = {
        {"normal", PLAIN, 0, 190, 12, system(COLOR_MENU)},
        {"hot", PLAIN, ODS_SELECTED, 190, 12, system(COLOR_HIGHLIGHT)},
        {"disabled", PLAIN, ODS_DISABLED, 190, 12, system(COLOR_MENU)},
        {"tick", CHECK, 0, 7, 12, 0},
        {"bullet", RADIO, 0, 11, 12, 0},
        {"image", IMAGE, 0, 11, 12, 0xFF0000},
        {"checked image shows the tick, not the image", IMAGE_CHECK, 0, 4, 5, system(COLOR_MENU)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Icons icons;
        HMENU menu = oneItemMenu(0, c.kind, icons, L"MWMWM");
        Dib dib(220, 30);
        dib.fill(paper);
        drawItem(menu, 900, c.state | checkedState(c.kind), dib);
        EXPECT_LE(rgbDistance(dib.pixel(c.x, c.y), c.rgb), 8) << std::hex << dib.pixel(c.x, c.y);
        FreeMenu(reinterpret_cast<INT_PTR>(menu));
    }
    // The disabled text is embossed: highlight one pixel down and right, grey text.
    Icons icons;
    HMENU menu = oneItemMenu(0, PLAIN, icons, L"MWMWM");
    Dib dib(220, 30);
    drawItem(menu, 900, ODS_DISABLED, dib);
    EXPECT_TRUE(showsColour(dib, RECT{25, 0, 120, 24}, system(COLOR_GRAYTEXT), 12));
    // The box is one row taller than the one for the grey text, because the highlight copy lies
    // one pixel lower. Both boxes start at x = 25, past the column.
    EXPECT_TRUE(showsColour(dib, RECT{25, 0, 120, 25}, system(COLOR_BTNHIGHLIGHT), 12));
}

TEST_F(MenuDraw, ThemedSystemLooksDrawTheMenuThemeParts)
{
    // Any version from 6.1 on lets style 0 take the themed look, provided a menu theme is open.
    comctlVersionMajor = 6;
    comctlVersionMinor = 1;
    Icons icons;
    HMENU menu = oneItemMenu(0, PLAIN, icons, L"MWMWM");
    Dib dib(220, 30);
    dib.fill(paper);
    drawItem(menu, 900, ODS_SELECTED, dib);
    // Must come before the theme calls below, which need menuTheme. It also lets the test pass in
    // the run with visual styles off, where the hot item shows the plain highlight colour.
    if (!menuTheme || visualStylesActive != 1) {
        // Without visual styles the classic look stays, whatever the version.
        EXPECT_LE(rgbDistance(dib.pixel(190, 12), system(COLOR_HIGHLIGHT)), 8);
        return;
    }
    // The hot item part over the popup background and gutter, drawn here alike.
    Dib expected(220, 30);
    // Theme parts can be partly transparent, so the reference starts from the same paper colour
    // and paints the parts in the same order, each over the one before.
    expected.fill(paper);
    // The gutter ends at 16 + 6 + 5 + 1 = 28.
    RECT item = {0, 0, itemWidth, itemHeight}, gutter = {0, 0, 16 + gap + 5 + 1, itemHeight};
    drawThemeBackgroundProc(menuTheme, expected.dc(), MENU_POPUPBACKGROUND, 1, &item, nullptr);
    drawThemeBackgroundProc(menuTheme, expected.dc(), MENU_POPUPGUTTER, 1, &gutter, nullptr);
    drawThemeBackgroundProc(menuTheme, expected.dc(), MENU_POPUPITEM, MPI_HOT, &item, nullptr);
    GdiFlush();
    // One point in the middle of the item, one near its corner and one at its top edge, so the
    // borders of the hot part are compared as well as its fill.
    for (POINT p : {POINT{190, 12}, POINT{2, 2}, POINT{100, 1}})
        EXPECT_LE(rgbDistance(dib.pixel(p.x, p.y), expected.pixel(p.x, p.y)), 8) << p.x << "," << p.y;
    EXPECT_TRUE(showsColour(dib, RECT{16 + gap + 5 + 6, 0, 120, 23}, system(COLOR_MENUTEXT), 12));
}

// ---- Texts ----------------------------------------------------------------------------

TEST_F(MenuDraw, ShortcutsAreRightAlignedAndDollarPairsShowOneDollar)
{
    // The check-mark width comes from the system because it varies with the display settings; the
    // shortcut's position is derived from it.
    const int c = 16 + gap, check = GetSystemMetrics(SM_CXMENUCHECK);
    const uint32_t background = whidbey(30);
    // The shortcut ends SM_CXMENUCHECK + 6 before the right edge; the caption
    // starts at the text inset.
    {
        Icons icons;
        HMENU menu = oneItemMenu(UISTYLE_WHIDBEY, PLAIN, icons, L"Open$Ctrl+O");
        Dib dib(220, 30);
        drawItem(menu, 900, 0, dib);
        // The item is split at x = 100 so that caption and shortcut are measured apart; the
        // caption has to be short enough to end before that.
        auto caption = inkColumns(dib, RECT{c + 1, 0, 100, 23}, background);
        auto shortcut = inkColumns(dib, RECT{100, 0, itemWidth, 23}, background);
        EXPECT_NEAR(caption.first, c + 9, 2);
        // The glyphs end within their advance.
        EXPECT_LE(shortcut.second, itemWidth - (check + 6) - 1);
        // The ink may stop up to five pixels short of the text's end because of the last glyph's
        // side bearing. With a check-mark width of 15 the text ends at 200 - 21 = 179, so the last
        // inked column must lie between 174 and 178.
        EXPECT_GE(shortcut.second, itemWidth - (check + 6) - 5);
        FreeMenu(reinterpret_cast<INT_PTR>(menu));
    }
    // Each text is drawn as the caption (and shortcut) it stands for.
    struct Case {
        // "$$" stands for one dollar sign, and a single "$" parts the caption from the shortcut.
        // With nothing after it, a "$" stays in the caption as it is. "A$$B$F2" uses both rules:
        // the caption is "A$B" and the shortcut "F2". A null shortcut means that none is drawn.
        const wchar_t *text;
        const wchar_t *caption;
        const wchar_t *shortcut;
    } cases[] = {
        {L"Price $$5", L"Price $5", nullptr},
        {L"$Ctrl+X", L"", L"Ctrl+X"},
        {L"End$", L"End$", nullptr},
        {L"A$$B$F2", L"A$B", L"F2"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(k.text)));
        Icons icons;
        HMENU menu = oneItemMenu(UISTYLE_WHIDBEY, PLAIN, icons, k.text);
        Dib drawn(220, 30);
        drawItem(menu, 900, 0, drawn);
        Dib expected(220, 30);
        drawItem(menu, 900, 0, expected);  // the same background
        HDC dc = expected.dc();
        RECT r = {0, 0, itemWidth, itemHeight};
        // Covers the text that the line above drew, so that only the reference text remains. Roles
        // 30 and 13 are brush handles and can go straight to FillRect, while role 4 is already a
        // colour.
        FillRect(dc, &r, reinterpret_cast<HBRUSH>(intptr_t(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, 30))));
        // The right edge of a RECT is exclusive, so c + 1 paints x 0 to 22, the full column.
        RECT column = {0, 0, c + 1, itemHeight};
        FillRect(dc, &column, reinterpret_cast<HBRUSH>(intptr_t(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, 13))));
        SetTextColor(dc, COLORREF(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, 4)));
        HWND none = reinterpret_cast<HWND>(intptr_t(-1));
        // The rectangle is the item's moved right by C + 9, not narrowed: it runs from 31 to 231
        // and keeps the width of 200. Its bottom is one row short, which affects the vertical
        // position of the text.
        RECT captionRect = {c + 9, 0, itemWidth + c + 9, itemHeight - 1};
        drawFormattedText(dc, k.caption, &captionRect, GetMenuFont(), 0, none);
        if (k.shortcut) {
            RECT extent = {0, 0, 0, 0};
            // In measuring mode nothing is drawn; the call leaves the text's width in
            // extent.right.
            drawFormattedText(dc, k.shortcut, &extent, GetMenuFont(), FORMATTEXT_MEASURE, none);
            // The right edge is fixed and the left one follows from the width. A shortcut 40
            // pixels wide with a check-mark width of 15 runs from 200 - 61 = 139 to 179.
            RECT shortcutRect = {itemWidth - (extent.right + check + 6), 0, itemWidth - (check + 6), itemHeight - 1};
            drawFormattedText(dc, k.shortcut, &shortcutRect, GetMenuFont(), 0, none);
        }
        GdiFlush();
        // Only the item's own area is compared, with tolerance 0, so the smoothed glyph edges and
        // the alpha bytes must match as well.
        const RECT item = {0, 0, itemWidth, itemHeight};
        EXPECT_EQ(
            comparePixels(PixelArea(drawn).part(item), PixelArea(expected).part(item), 0, Channels::colourAndAlpha).count,
            0);
        FreeMenu(reinterpret_cast<INT_PTR>(menu));
    }
}

// ---- Submenu arrows ---------------------------------------------------------------------

TEST_F(MenuDraw, SubmenuArrowsTakeTheLooksColourAndHideTheSystemArrow)
{
    // The width of the strip at the right edge where the arrow stands; it scales with the system's
    // check-mark width.
    const int arrowWidth = GetSystemMetrics(SM_CXMENUCHECK) + 2;
    struct Case {
        const char *name;
        int style;
        UINT state;
        uint32_t arrow;
    } cases[] = {
        {"Whidbey normal", UISTYLE_WHIDBEY, 0, 0},
        {"Whidbey disabled", UISTYLE_WHIDBEY, ODS_DISABLED, whidbey(29)},
        {"Office disabled", UISTYLE_OFFICE2003, ODS_DISABLED, office(6, 29)},
        {"classic hot", 0, ODS_SELECTED, 0xFFFFFF},
        {"classic disabled", 0, ODS_DISABLED, system(COLOR_GRAYTEXT)},
    };
    // Keeps style 0 on the classic look; a themed arrow would not have the colours listed.
    comctlVersionMajor = 5;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The submenu is completed before the outer menu is created, since AddMenuItem goes to the
        // menu created last. Its handle, given as the last argument below, is what makes the outer
        // item open it.
        HMENU submenu = CreateStyledPopupMenu(Ostrel_Any, k.style);
        AddMenuItem(950, L"Inner", nullptr, nullptr, nullptr, 0);
        HMENU menu = CreateStyledPopupMenu(Ostrel_Any, k.style);
        AddMenuItem(900, L"Outer", nullptr, nullptr, nullptr, reinterpret_cast<INT_PTR>(submenu));
        Dib dib(220, 30);
        dib.fill(paper);
        // drawItem is not used here because it resets the clipping region, and the region that
        // onDrawItem leaves behind is what this test examines.
        DRAWITEMSTRUCT draw = {};
        draw.CtlType = ODT_MENU;
        draw.itemID = 900;
        draw.itemState = k.state;
        draw.hwndItem = reinterpret_cast<HWND>(menu);
        draw.hDC = dib.dc();
        draw.rcItem = RECT{0, 0, itemWidth, itemHeight};
        draw.itemData = reinterpret_cast<ULONG_PTR>(recordOf(menu, 900));
        onDrawItem(&draw);
        // The strip Windows draws its own arrow into is out of the clipping region.
        RECT all = {0, 0, 220, 30};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        // Plays the part of Windows drawing after the handler has returned: it floods the whole
        // bitmap, and only the excluded strip keeps its pixels.
        FillRect(dib.dc(), &all, red);
        DeleteObject(red);
        SelectClipRgn(dib.dc(), nullptr);
        GdiFlush();
        const int shift = k.style == UISTYLE_OFFICE2003 ? 1 : 0;
        // With a check-mark width of 15 the strip is 17 wide, x 183 to 199, and one pixel further
        // right for Office. Three rows at the top and bottom are left out of the probe.
        RECT strip = {itemWidth + shift - arrowWidth, 3, itemWidth + shift, itemHeight - 3};
        EXPECT_TRUE(showsColour(dib, strip, k.arrow, 16)) << "the arrow in its colour";
        // Tolerance 0, because a single pure red pixel in the strip would mean that Windows could
        // paint over the arrow there.
        EXPECT_FALSE(showsColour(dib, strip, 0xFF0000, 0)) << "the strip was excluded";
        EXPECT_EQ(dib.pixel(100, 12) & 0xFFFFFF, 0xFF0000u) << "the rest was not";
        FreeMenu(-1);
    }
}

// ---- Scroll items and separators --------------------------------------------------------

TEST_F(MenuDraw, ScrollItemsShowTrianglesAndTheSpacerNone)
{
    // The division drops the remainder first: a check-mark width of 15 gives 2 * 3 = 6, so the
    // triangle is looked for between x = 94 and x = 106.
    const int w = 2 * (GetSystemMetrics(SM_CXMENUCHECK) / 4);
    struct Case {
        int marker;
        bool triangle;
    } cases[] = {{SCROLL_MARKER_UP, true}, {SCROLL_MARKER_DOWN, true}, {SCROLL_MARKER_SPACER, false}};
    for (int style : {UISTYLE_WHIDBEY, 0})
        for (const Case &k : cases) {
            SCOPED_TRACE(k.marker);
            HMENU menu = CreateStyledPopupMenu(Ostrel_Any, style);
            // The last argument, which carries a submenu handle for ordinary items, holds the
            // scroll marker here. Position -1 appends the item. The check is an ASSERT because
            // drawItem needs the item's record.
            ASSERT_EQ(
                InsertMenuItemAt(reinterpret_cast<INT_PTR>(menu), -1, 900, L"", nullptr, nullptr, nullptr, k.marker),
                1);
            Dib dib(220, 30);
            dib.fill(paper);
            drawItem(menu, 900, 0, dib);
            const uint32_t background = style == 0 ? system(COLOR_MENU) : whidbey(30);
            EXPECT_LE(rgbDistance(dib.pixel(190, 12), background), 8);
            // Looks for exact black in the middle of the item; its text is empty, so only a
            // triangle can supply it.
            EXPECT_EQ(showsColour(dib, RECT{itemWidth / 2 - w, 0, itemWidth / 2 + w, itemHeight}, 0, 0), k.triangle);
            FreeMenu(-1);
        }
}

TEST_F(MenuDraw, SeparatorsAreLinesAndPassTheKeyboardOn)
{
    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_WHIDBEY);
    AddMenuSeparator();
    // A separator has no command to look it up by, so its record is fetched by position.
    MenuItemRecord *separator = menuItemAt(menu, 0);
    ASSERT_NE(separator, nullptr);
    // The rectangle is two rows high: the first holds the line and the second the background. top
    // places the separator in the menu, which decides the direction of the key it passes on.
    auto drawSeparator = [&](UINT state, Dib &dib, int top) {
        DRAWITEMSTRUCT draw = {};
        draw.CtlType = ODT_MENU;
        draw.itemState = state;
        draw.hwndItem = reinterpret_cast<HWND>(menu);
        draw.hDC = dib.dc();
        draw.rcItem = RECT{0, top, itemWidth, top + 2};
        draw.itemData = reinterpret_cast<ULONG_PTR>(separator);
        onDrawItem(&draw);
        GdiFlush();
    };
    Dib dib(220, 30);
    dib.fill(paper);
    drawSeparator(0, dib, 10);
    EXPECT_LE(rgbDistance(dib.pixel(100, 10), whidbey(25)), 8) << "the line";
    EXPECT_LE(rgbDistance(dib.pixel(100, 11), whidbey(30)), 8) << "below the line";
    EXPECT_LE(rgbDistance(dib.pixel(5, 10), whidbey(13)), 8) << "column";

    // Drawn selected it shows nothing; reached by a key it sends the key on
    // in its direction, pressed and released.
    struct Seen {
        std::vector<std::pair<UINT, WPARAM>> keys;
    };
    // The window procedure is a lambda without captures, so that it can serve as a plain callback.
    // It reaches the test's local record through this static pointer.
    static Seen *seen = nullptr;
    Seen record;
    seen = &record;
    HWND focus = createTestWindow(100, 100, L"keys", [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if ((m == WM_KEYDOWN || m == WM_KEYUP) && seen)
            seen->keys.push_back({m, wp});
        return DefWindowProcW(w, m, wp, lp);
    });
    // The keys passed on are real keyboard input and arrive at the window with the focus, so the
    // test's window has to take it first.
    SetForegroundWindow(focus);
    SetFocus(focus);
    // The direction comes from comparing the last selected item's top with this one's. Coming from
    // 30 to 10 the selection moves up and VK_UP is sent; from 0 to 10 it moves down and VK_DOWN is
    // sent. When the last input was no key, nothing is sent.
    struct Case {
        int64_t key;
        int64_t lastTop;
        int top;
        std::vector<std::pair<UINT, WPARAM>> expected;
    } cases[] = {
        {1, 30, 10, {{WM_KEYDOWN, VK_UP}, {WM_KEYUP, VK_UP}}},
        {1, 0, 10, {{WM_KEYDOWN, VK_DOWN}, {WM_KEYUP, VK_DOWN}}},
        {0, 0, 10, {}},
    };
    for (const Case &k : cases) {
        record.keys.clear();
        menuBarKeys().lastInputWasKey = k.key;
        menuSession().lastSelectedItemTop = k.lastTop;
        Dib selected(220, 30);
        selected.fill(paper);
        drawSeparator(ODS_SELECTED, selected, k.top);
        // The keys arrive as messages, so they have to be pumped before the record can be
        // compared.
        pumpUntilIdle(50);
        EXPECT_EQ(selected.pixel(100, k.top), paper) << "nothing drawn";
        // The top is remembered in each case, also when no key is sent; the next item needs it to
        // tell the direction.
        EXPECT_EQ(menuSession().lastSelectedItemTop, k.top);
        EXPECT_EQ(record.keys, k.expected);
        // A key that stayed pressed would act on whatever runs after this test.
        EXPECT_FALSE(GetAsyncKeyState(VK_DOWN) & 0x8000);
    }
    // The record is a local variable, so the pointer is cleared before DestroyWindow sends the
    // window its last messages.
    seen = nullptr;
    DestroyWindow(focus);
}

// ---- The item frame ---------------------------------------------------------------------

TEST_F(MenuDraw, PaintPassesGoStraightThenOffScreen)
{
    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_WHIDBEY);
    // Three items, so that there is one in the middle: drawing it neither starts nor ends the
    // pass.
    for (UINT id : {901u, 902u, 903u})
        AddMenuItem(int(id), L"Item", nullptr, nullptr, nullptr, 0);
    menuSession().menuPaintState = MenuPaintState::FirstPaint;
    Dib dib(220, 30);
    // The first paint: straight until the last item, which is drawn at -1.
    drawItem(menu, 901, 0, dib);
    EXPECT_EQ(menuSession().menuPaintState, MenuPaintState::FirstPaint);
    drawItem(menu, 902, 0, dib);
    EXPECT_EQ(menuSession().menuPaintState, MenuPaintState::FirstPaint);
    drawItem(menu, 903, 0, dib);
    EXPECT_EQ(menuSession().menuPaintState, MenuPaintState::FirstPaintLastItem);
    // Which item comes next makes no difference: once the last one has been drawn, any further
    // draw counts as a later paint.
    drawItem(menu, 901, ODS_SELECTED, dib);
    EXPECT_EQ(menuSession().menuPaintState, MenuPaintState::LaterPaint) << "every later paint";
    drawItem(menu, 903, 0, dib);
    EXPECT_EQ(menuSession().menuPaintState, MenuPaintState::LaterPaint);

    // Off-screen and straight drawing give the same pixels.
    for (UINT state : {0u, UINT(ODS_SELECTED), UINT(ODS_DISABLED)}) {
        // Neither bitmap is filled, so both start alike and the whole of each can be compared,
        // including what lies outside the item. Item 902 is not the last one, so the first-paint
        // draw stays in its pass.
        Dib straight(220, 30), offscreen(220, 30);
        menuSession().menuPaintState = MenuPaintState::FirstPaint;
        drawItem(menu, 902, state, straight);
        menuSession().menuPaintState = MenuPaintState::LaterPaint;
        drawItem(menu, 902, state, offscreen);
        EXPECT_EQ(std::vector<uint32_t>(straight.bits(), straight.bits() + 220 * 30),
                  std::vector<uint32_t>(offscreen.bits(), offscreen.bits() + 220 * 30))
            << "state " << state;
    }
}

TEST_F(MenuDraw, TheDropDownImageIsCapturedOnceAndShownAfterwards)
{
    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_WHIDBEY);
    AddMenuItem(901, L"One", nullptr, nullptr, nullptr, 0);
    AddMenuItem(902, L"Two", nullptr, nullptr, nullptr, 0);
    MenuRecord *record = findMenuRecord(reinterpret_cast<INT_PTR>(menu));
    // A menu-bar title's drop-down, open at 150 x 50.
    record->kind = MenuRecordKind::BarTitle;
    // No menu is really shown. These fields are set by hand to what an open drop-down would have,
    // and the open size decides how much of the DC is captured.
    record->dropDown = true;
    record->openWidth = 150;
    record->openHeight = 50;
    // The bitmap takes the place of the popup's window. It is larger than 150 x 50, so the capture
    // has to go by the record's size and not by the bitmap's.
    Dib window(160, 60);
    window.fill(paper);
    RECT first = {0, 0, 150, 24}, second = {0, 24, 150, 48};

    // Opened from the keyboard, the first item selected: no capture.
    menuSession().menuPaintState = MenuPaintState::FirstPaint;
    drawItem(menu, 901, ODS_SELECTED, window, first);
    drawItem(menu, 902, 0, window, second);
    // A capture at this point would keep the first item's selection in the image for every later
    // opening.
    EXPECT_EQ(record->cachedDC, nullptr);

    // Opened with the pointer: the window is captured after the last item.
    menuSession().menuPaintState = MenuPaintState::FirstPaint;
    drawItem(menu, 901, 0, window, first);
    drawItem(menu, 902, 0, window, second);
    ASSERT_NE(record->cachedDC, nullptr);
    EXPECT_EQ(record->cachedWidth, 150);
    EXPECT_EQ(record->cachedHeight, 50);
    // (100, 30) lies in the second item, so a match shows that the capture waited until the last
    // item was painted.
    EXPECT_EQ(GetPixel(record->cachedDC, 100, 30), GetPixel(window.dc(), 100, 30));

    // Opened again: a selected item is drawn; items that are not selected
    // are left as the image shows them; after the last item the pass is 1.
    Dib reopened(160, 60);
    reopened.fill(paper);
    menuSession().menuPaintState = MenuPaintState::FirstPaint;
    EXPECT_TRUE(drawItem(menu, 901, ODS_SELECTED, reopened, first));
    EXPECT_NE(reopened.pixel(100, 12), paper);
    // The false answer goes with an untouched rectangle: a new bitmap is used, so the paper colour
    // proves that the item was not redrawn.
    EXPECT_FALSE(drawItem(menu, 902, 0, reopened, second)) << "answered 0";
    EXPECT_EQ(reopened.pixel(100, 36), paper);
    EXPECT_EQ(menuSession().menuPaintState, MenuPaintState::LaterPaint);

    // A changed menu is captured again at its next full paint.
    AddMenuItem(903, L"Three", nullptr, nullptr, nullptr, 0);
    // Adding an item sets the cached width to 0, which marks the image as out of date until the
    // next full paint replaces it.
    EXPECT_EQ(record->cachedWidth, 0);
    // Set by hand, as no real window grows here: 50 plus one more item of 24.
    record->openHeight = 74;
    menuSession().menuPaintState = MenuPaintState::FirstPaint;
    drawItem(menu, 901, 0, window, first);
    drawItem(menu, 902, 0, window, second);
    drawItem(menu, 903, 0, window, RECT{0, 48, 150, 72});
    EXPECT_EQ(record->cachedHeight, 74);
    EXPECT_NE(record->cachedDC, nullptr);

    // Popup menus and a switched-off cache are never captured.
    HMENU popup = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_WHIDBEY);
    AddMenuItem(904, L"Only", nullptr, nullptr, nullptr, 0);
    MenuRecord *popupRecord = findMenuRecord(reinterpret_cast<INT_PTR>(popup));
    // The drop-down flag and the open size are set as for the bar title, so the record's kind is
    // what keeps the popup from being captured.
    popupRecord->dropDown = true;
    popupRecord->openWidth = 150;
    popupRecord->openHeight = 26;
    menuSession().menuPaintState = MenuPaintState::FirstPaint;
    drawItem(popup, 904, 0, window, first);
    EXPECT_EQ(popupRecord->cachedDC, nullptr);
}

TEST_F(MenuDraw, TheTrackedRootMenuEndsItsItemsAtItsOpenWidth)
{
    // inset is the distance between the menu's open width and the right edge of its items: 6 for
    // Whidbey and the classic look, 4 for both Office styles.
    struct Case {
        int style;
        int inset;
    } cases[] = {{UISTYLE_WHIDBEY, 6}, {0, 6}, {UISTYLE_OFFICE2003, 4}, {UISTYLE_OFFICE2007, 4}};
    comctlVersionMajor = 5;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.style);
        Icons icons;
        HMENU menu = oneItemMenu(k.style, PLAIN, icons);
        MenuRecord *record = findMenuRecord(reinterpret_cast<INT_PTR>(menu));
        // The open flag marks the record as the tracked root menu, and only then does its open
        // width replace the right edge of the rectangle given.
        record->open = true;
        record->openWidth = 150;
        Dib dib(220, 30);
        dib.fill(paper);
        drawItem(menu, 900, ODS_SELECTED, dib);
        // The selection ends at the open width less the inset (Office items lie one pixel right).
        const int shift = k.inset == 4 ? 1 : 0;
        const int end = 150 - k.inset + shift;
        // For Whidbey the end is 150 - 6 = 144, so x = 142 must be painted and x = 145 must not.
        // For Office it is 150 - 4 + 1 = 147, with probes at 145 and 148. The pixels right at the
        // edge are not checked.
        EXPECT_NE(dib.pixel(end - 2, 12), paper);
        EXPECT_EQ(dib.pixel(end + 1, 12), paper);
        // A submenu (not the tracked root) keeps the rectangle it is given.
        record->open = false;
        Dib whole(220, 30);
        whole.fill(paper);
        drawItem(menu, 900, ODS_SELECTED, whole);
        // The same item now reaches the right edge of its 200-pixel rectangle, though openWidth is
        // still 150.
        EXPECT_NE(whole.pixel(itemWidth - 3 + shift, 12), paper);
        FreeMenu(-1);
    }
}

TEST_F(MenuDraw, ItemsThatAreNotToDrawAreLeftAlone)
{
    Icons icons;
    HMENU menu = oneItemMenu(UISTYLE_WHIDBEY, PLAIN, icons);
    Dib dib(220, 30);
    dib.fill(paper);
    // While the scroll thread moves items nothing is drawn, and the answer is 0.
    menuSession().menuScrolling = true;
    // False distinguishes this from the two cases further down, which are also left undrawn but
    // answered with true.
    EXPECT_FALSE(drawItem(menu, 900, 0, dib));
    menuSession().menuScrolling = false;
    EXPECT_EQ(dib.pixel(100, 12), paper);
    // Item data that is no live item record, or another control type: left alone.
    MenuItemRecord stranger;
    DRAWITEMSTRUCT draw = {};
    draw.CtlType = ODT_MENU;
    draw.hDC = dib.dc();
    draw.rcItem = RECT{0, 0, itemWidth, itemHeight};
    draw.itemData = reinterpret_cast<ULONG_PTR>(&stranger);
    EXPECT_TRUE(onDrawItem(&draw));
    // The item data is now a live record, so the control type alone keeps the item from being
    // drawn.
    draw.CtlType = ODT_BUTTON;
    draw.itemData = reinterpret_cast<ULONG_PTR>(recordOf(menu, 900));
    EXPECT_TRUE(onDrawItem(&draw));
    GdiFlush();
    EXPECT_EQ(dib.pixel(100, 12), paper);
}
