// Palettes, colour modes, colour text through the system, colour arithmetic and
// the colour-mode switch with a small window tree.
#include <windows.h>
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <string>
#include "testsupport.h"
#include "core/colour.h"
#include "core/palette_tables.h"
#include "core/system_access.h"
#include "core/toolkit.h"
#include "barhost/bar_host.h"
#include "menus/menu.h"

using namespace testsupport;

OSTREL_ALSO_CLASSIC

namespace {

// The test's own reading of a stored cell: ARGB (top byte not 0) to COLORREF.
int64_t asColourRef(int64_t v)
{
    uint32_t u = uint32_t(v);
    if ((u >> 24) == 0)
        return v;
    return int64_t((u >> 16) & 0xff) | (int64_t((u >> 8) & 0xff) << 8) | (int64_t(u & 0xff) << 16);
}

constexpr int kRgbC(int r, int g, int b)
{
    return r | (g << 8) | (b << 16);
}

// Puts the colour state back as the start leaves it, around every test.
class Colour : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedTheme = scrollbarTheme;
        savedThemeColour = themeColour;
        savedVersion = windowsVersion;
        scrollbarTheme = nullptr;
        currentColourMode = 0;
        initialiseColourTables();
    }
    void TearDown() override
    {
        scrollbarTheme = savedTheme;
        themeColour = savedThemeColour;
        windowsVersion = savedVersion;
        currentColourMode = 0;
        colourSchemeName.clear();
        initialiseColourTables();
    }
    // A handle that only marks the scrollbar theme as open: the column choice
    // never calls into UxTheme with it.
    void fakeTheme(COLORREF colour)
    {
        scrollbarTheme = reinterpret_cast<HTHEME>(uintptr_t(1));
        themeColour = colour;
    }
    HTHEME savedTheme;
    COLORREF savedThemeColour;
    int savedVersion;
};

}  // namespace

// ---- The start -----------------------------------------------------------------------

TEST(ColourStart, StartFillsThePalettesAndReadsTheSystemScheme)
{
    ASSERT_EQ(InitialiseToolkit(), 0);
    EXPECT_EQ(GetUIColour(UISTYLE_OFFICE2003, 3, 1), kRgbC(0, 0, 128));
    EXPECT_EQ(GetUIColourMode(), 0);
    if (scrollbarTheme) {
        // A theme opened at start: the name follows its colour (always "blue"
        // from Vista on), and mode 0 reads the scheme the colour selects.
        EXPECT_STREQ(GetSystemColourSchemeName(), systemSchemeNameFor(themeColour, windowsVersion));
        EXPECT_STRNE(GetSystemColourSchemeName(), L"");
    } else {
        EXPECT_TRUE(classicRun()) << "the scrollbar theme should open with visual styles on";
        EXPECT_STREQ(GetSystemColourSchemeName(), L"");
        EXPECT_EQ(GetUIColourScheme(), 4);  // grey without a theme
        EXPECT_EQ(GetUIColour(UISTYLE_OFFICE2003, 3, 0), kRgbC(10, 36, 106));
    }
    // Both getters share one result string: keep a copy before the second call.
    std::wstring system = GetSystemColourSchemeName();
    EXPECT_EQ(std::wstring(GetColourSchemeName()), system);
    FreeToolkit();
}

// ---- The default palettes -------------------------------------------------------

TEST_F(Colour, GeneratedTableStillHoldsWhatTheGeneratorWrote)
{
    // The generator's checksum over the rows it wrote, recomputed over the
    // committed table: a cell edited by hand afterwards changes it.
    uint32_t h = 0x811C9DC5;
    auto add = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xff;
            h *= 0x01000193;
        }
    };
    for (int i = 0; i < whidbeyDefaultColoursCount; ++i) {
        add(uint32_t(whidbeyDefaultColours[i].role));
        for (uint32_t c : whidbeyDefaultColours[i].cells)
            add(c);
    }
    for (int i = 0; i < office2003DefaultColoursCount; ++i) {
        add(uint32_t(office2003DefaultColours[i].role));
        for (uint32_t c : office2003DefaultColours[i].cells)
            add(c);
    }
    for (int i = 0; i < office2007DefaultColoursCount; ++i) {
        add(uint32_t(office2007DefaultColours[i].role));
        for (uint32_t c : office2007DefaultColours[i].cells)
            add(c);
    }
    EXPECT_EQ(h, paletteDefaultsChecksum);
}

TEST_F(Colour, SpotChecksTypedFromTheReferenceTable)
{
    // Cells typed by hand from the reference table, independent of the generator:
    // form C cells come back as the COLORREF of their red, green, blue; form A
    // cells as well (converted roles); direct roles exactly as stored.
    struct Case {
        int style, role, mode;
        int64_t expected;
    };
    const Case cases[] = {
        {UISTYLE_WHIDBEY, 3, 4, kRgbC(0x80, 0x80, 0x80)},
        {UISTYLE_WHIDBEY, 5, 2, kRgbC(0xCE, 0xD2, 0xC5)},
        {UISTYLE_WHIDBEY, 19, 3, kRgbC(0x9D, 0x9D, 0xA1)},
        {UISTYLE_WHIDBEY, 30, 4, kRgbC(0xF9, 0xF9, 0xF8)},
        {UISTYLE_WHIDBEY, 20, 1, 0},                       // ARGB black, alpha 50, converted
        {UISTYLE_WHIDBEY, 6, 1, 0},                        // not in the Whidbey table
        {UISTYLE_OFFICE2003, 3, 1, kRgbC(0, 0, 128)},      // navy, not its red-blue exchange
        {UISTYLE_OFFICE2003, 6, 1, kRgbC(255, 244, 204)},  // ARGB converted, alpha dropped
        {UISTYLE_OFFICE2003, 8, 2, kRgbC(0x3F, 0x5D, 0x38)},
        {UISTYLE_OFFICE2003, 20, 4, kRgbC(0x66, 0x66, 0x66)},
        {UISTYLE_OFFICE2003, 40, 3, kRgbC(0x76, 0x74, 0x92)},
        {UISTYLE_OFFICE2003, 47, 4, kRgbC(0xD4, 0xD5, 0xD8)},
        {UISTYLE_OFFICE2003, 5, 1, 0},  // roles 5, 9, 13, 18 hold 0
        {UISTYLE_OFFICE2003, 13, 3, 0},
        {UISTYLE_OFFICE2007, 0, 4, kRgbC(255, 255, 255)},
        {UISTYLE_OFFICE2007, 50, 3, kRgbC(255, 0, 0)},  // silver hot text is red
        {UISTYLE_OFFICE2007, 50, 1, 0},
        {UISTYLE_OFFICE2007, 20, 3, kRgbC(0x73, 0x6C, 0x8C)},
        {UISTYLE_OFFICE2007, 31, 4, kRgbC(0x53, 0x53, 0x53)},
        {UISTYLE_OFFICE2007, 48, 1, kRgbC(0xFF, 0xAB, 0x3F)},
        {UISTYLE_OFFICE2007, 55, 4, kRgbC(0xDD, 0xE0, 0xE3)},
        {UISTYLE_OFFICE2007, 11, 2, kRgbC(0x90, 0xB9, 0xEE)},  // olive shows blue
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetUIColour(c.style, c.role, c.mode), c.expected)
            << c.style << " role " << c.role << " mode " << c.mode;
}

TEST_F(Colour, EveryCellThatGetUIColourAnswersEqualsTheTable)
{
    struct Palette {
        int style;
        const PaletteDefaultRow4 *rows4;
        const PaletteDefaultRow3 *rows3;
        int count;
    };
    const Palette palettes[] = {
        {UISTYLE_WHIDBEY, whidbeyDefaultColours, nullptr, whidbeyDefaultColoursCount},
        {UISTYLE_OFFICE2003, office2003DefaultColours, nullptr, office2003DefaultColoursCount},
        {UISTYLE_OFFICE2007, nullptr, office2007DefaultColours, office2007DefaultColoursCount},
    };
    for (const Palette &p : palettes) {
        int64_t expected[COLOUR_ROLE_COUNT][4] = {};  // roles missing from a table stay 0
        for (int i = 0; i < p.count; ++i) {
            if (p.rows4) {
                for (int c = 0; c < 4; ++c)
                    expected[p.rows4[i].role][c] = int32_t(p.rows4[i].cells[c]);
            } else {
                const PaletteDefaultRow3 &r = p.rows3[i];
                int64_t blue = int32_t(r.cells[0]);
                int64_t cells[4] = {blue, blue, int32_t(r.cells[1]), int32_t(r.cells[2])};
                for (int c = 0; c < 4; ++c)
                    expected[r.role][c] = cells[c];
            }
        }
        for (int role = 0; role < COLOUR_ROLE_COUNT; ++role)
            for (int scheme = 0; scheme < 4; ++scheme) {
                int64_t want = isDirectColourRole(role) ? expected[role][scheme] : asColourRef(expected[role][scheme]);
                // The default column and the custom column that starts as its copy.
                EXPECT_EQ(GetUIColour(p.style, role, scheme + 1), want) << p.style << " role " << role;
                EXPECT_EQ(GetUIColour(p.style, role, scheme + 6), want) << p.style << " role " << role;
            }
        // Row 56 exists and stays zero.
        const PaletteEntry *array = p.style == UISTYLE_WHIDBEY      ? whidbeyPaletteArray
                                    : p.style == UISTYLE_OFFICE2003 ? office2003PaletteArray
                                                                    : office2007PaletteArray;
        for (int c = 0; c < PALETTE_COLUMNS; ++c)
            EXPECT_EQ(array[56].colours[c], 0);
    }
}

TEST_F(Colour, DirectRolesComeBackAsStored)
{
    // Whidbey role 20 is ARGB; the reader keeps the alpha, GetUIColour drops it.
    currentColourMode = 1;
    EXPECT_EQ(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, 20), 0x32000000);
    EXPECT_EQ(GetUIColour(UISTYLE_WHIDBEY, 20, 1), 0);
    // A direct role holding an ARGB with alpha >= 128 comes back negative.
    EXPECT_EQ(SetUIColour(UISTYLE_OFFICE2003, 8, int(0x80102030u), 1, 1), 1);
    EXPECT_EQ(GetUIColour(UISTYLE_OFFICE2003, 8, 6), int64_t(int32_t(0x80102030u)));
}

// ---- Column choice and scheme --------------------------------------------------

TEST_F(Colour, AutomaticModesFollowTheThemeColour)
{
    // Without a scrollbar theme: grey.
    EXPECT_EQ(getOfficePaletteColour(UISTYLE_OFFICE2003, 3, PALETTE_READ_COLORREF), kRgbC(10, 36, 106));
    EXPECT_EQ(getOfficePaletteColour(UISTYLE_OFFICE2003, -1, PALETTE_READ_BRUSH), 9);
    struct Case {
        COLORREF theme;
        int scheme;
    };
    const Case cases[] = {
        {RGB(199, 199, 200), 6}, {RGB(200, 200, 199), 7}, {RGB(200, 200, 200), 8},
        {RGB(200, 199, 255), 9}, {RGB(0, 0, 255), 6},     {RGB(0, 0, 0), 9},
    };
    for (const Case &c : cases) {
        fakeTheme(c.theme);
        currentColourMode = 0;
        EXPECT_EQ(getOfficePaletteColour(UISTYLE_OFFICE2003, -1, PALETTE_READ_BRUSH), c.scheme);
        EXPECT_EQ(getOfficePaletteColour(UISTYLE_OFFICE2003_MENU, -5, PALETTE_READ_STORED), c.scheme);
        EXPECT_EQ(GetUIColourScheme(), c.scheme - 5);
        // Mode 0 reads the scheme's default column, mode 5 its custom column.
        int column = c.scheme - 6;
        EXPECT_EQ(getOfficePaletteColour(UISTYLE_OFFICE2007, 12, PALETTE_READ_STORED),
                  office2007PaletteArray[12].colours[column]);
        currentColourMode = 5;
        office2007PaletteArray[12].colours[column + 4] = 0x123456;
        EXPECT_EQ(getOfficePaletteColour(UISTYLE_OFFICE2007, 12, PALETTE_READ_STORED), 0x123456);
        EXPECT_EQ(GetUIColourScheme(), c.scheme);
        EXPECT_EQ(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, -1), c.scheme);
    }
    currentColourMode = 7;
    EXPECT_EQ(GetUIColourScheme(), 2);
    currentColourMode = 9;
    EXPECT_EQ(GetUIColourScheme(), 4);
    currentColourMode = 1;
    EXPECT_EQ(getOfficePaletteColour(UISTYLE_OFFICE2003, -1, PALETTE_READ_BRUSH), 6);
}

TEST_F(Colour, GetUIColourModesAndStyles)
{
    for (int role = 0; role < COLOUR_ROLE_COUNT; ++role)
        EXPECT_EQ(GetUIColour(UISTYLE_OFFICE2007, role, 2), GetUIColour(UISTYLE_OFFICE2007, role, 1)) << role;
    // Office modes 0 and 5 read under the current mode; Whidbey mode 0 reads
    // the custom column of the current scheme, mode 5 nothing.
    currentColourMode = 7;
    office2003PaletteArray[25].colours[5] = kRgbC(1, 2, 3);
    EXPECT_EQ(GetUIColour(UISTYLE_OFFICE2003, 25, 0), kRgbC(1, 2, 3));
    EXPECT_EQ(GetUIColour(UISTYLE_OFFICE2003, 25, 5), kRgbC(1, 2, 3));
    EXPECT_EQ(GetUIColour(UISTYLE_OFFICE2003, 25, 42), kRgbC(1, 2, 3));
    currentColourMode = 1;
    whidbeyPaletteArray[25].colours[4] = kRgbC(4, 5, 6);
    EXPECT_EQ(GetUIColour(UISTYLE_WHIDBEY, 25, 0), kRgbC(4, 5, 6));
    EXPECT_EQ(GetUIColour(UISTYLE_WHIDBEY, 25, 1), kRgbC(0xC6, 0xC5, 0xBA));
    EXPECT_EQ(GetUIColour(UISTYLE_WHIDBEY, 25, 5), 0);
    EXPECT_EQ(GetUIColour(UISTYLE_WHIDBEY, 25, 10), 0);
    // Unknown styles, the menu-record form of Office 2003, roles outside 0-55.
    struct Case {
        int style, role, mode;
    };
    const Case zero[] = {
        {0, 3, 1},
        {UISTYLE_OFFICE2003_MENU, 3, 1},
        {UISTYLE_OFFICE2003, 56, 1},
        {UISTYLE_OFFICE2003, -1, 1},
        {UISTYLE_WHIDBEY, 56, 1},
        {UISTYLE_OFFICE2007, 1000000, 1},
    };
    for (const Case &c : zero)
        EXPECT_EQ(GetUIColour(c.style, c.role, c.mode), 0) << c.style << " " << c.role;
}

TEST_F(Colour, ReadersGiveNoColourForRolesOutsideTheTable)
{
    // Beyond 55 (row 56 included) and far beyond: no colour instead of a read
    // outside the palette or the brush cache.
    const int roles[] = {56, 57, 1000, INT_MAX};
    for (int role : roles) {
        for (PaletteRead read : {PALETTE_READ_BRUSH, PALETTE_READ_STORED, PALETTE_READ_COLORREF}) {
            EXPECT_EQ(getOfficePaletteColour(UISTYLE_OFFICE2003, role, read), -1) << role;
            EXPECT_EQ(getOfficePaletteColour(UISTYLE_OFFICE2007, role, read), -1) << role;
        }
        EXPECT_EQ(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, role), -1) << role;
    }
    // A negative role with a style the reader does not serve has no scheme either.
    EXPECT_EQ(getOfficePaletteColour(0, -1, PALETTE_READ_BRUSH), -1);
    EXPECT_EQ(getOfficePaletteColour(UISTYLE_WHIDBEY, INT_MIN, PALETTE_READ_STORED), -1);
    EXPECT_EQ(getWhidbeyPaletteColour(UISTYLE_OFFICE2003, -1), -1);
    // A style without palette reads black for a valid role.
    EXPECT_EQ(getOfficePaletteColour(0, 3, PALETTE_READ_STORED), 0);
    EXPECT_EQ(getWhidbeyPaletteColour(0, 3), 0);
}

TEST_F(Colour, BrushCacheKeepsEveryBrushItHandedOut)
{
    currentColourMode = 1;
    auto colourOf = [](HBRUSH brush) {
        LOGBRUSH lb{};
        return GetObjectW(brush, sizeof lb, &lb) == int(sizeof lb) ? lb.lbColor : COLORREF(-1);
    };
    HBRUSH a = reinterpret_cast<HBRUSH>(getOfficePaletteColour(UISTYLE_OFFICE2003, 25, PALETTE_READ_BRUSH));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(colourOf(a), COLORREF(kRgbC(0x6A, 0x8C, 0xCB)));
    // The same colour again: the same brush, no new GDI object.
    EXPECT_EQ(reinterpret_cast<HBRUSH>(getOfficePaletteColour(UISTYLE_OFFICE2003, 25, PALETTE_READ_BRUSH)), a);
    // Other colours of the role (the other style, the Whidbey reader) get brushes
    // of their own; the one handed out first is still alive and still answers.
    HBRUSH b = reinterpret_cast<HBRUSH>(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, 25));
    HBRUSH c = reinterpret_cast<HBRUSH>(getOfficePaletteColour(UISTYLE_OFFICE2007, 25, PALETTE_READ_BRUSH));
    EXPECT_EQ(colourOf(b), COLORREF(kRgbC(0xC6, 0xC5, 0xBA)));
    EXPECT_EQ(colourOf(c), COLORREF(kRgbC(0x9A, 0xC6, 0xFF)));
    EXPECT_EQ(colourOf(a), COLORREF(kRgbC(0x6A, 0x8C, 0xCB)));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(getOfficePaletteColour(UISTYLE_OFFICE2003, 25, PALETTE_READ_BRUSH)), a);
    EXPECT_EQ(reinterpret_cast<HBRUSH>(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, 25)), b);
    // A converted role's brush is made from the COLORREF of its ARGB cell.
    HBRUSH d = reinterpret_cast<HBRUSH>(getOfficePaletteColour(UISTYLE_OFFICE2003, 6, PALETTE_READ_BRUSH));
    EXPECT_EQ(colourOf(d), COLORREF(kRgbC(255, 244, 204)));
}

// ---- SetUIColour -------------------------------------------------------------------

TEST_F(Colour, SetUIColourStoresCustomColours)
{
    const int colour = kRgbC(1, 2, 3) | 0x7F000000;  // top byte ignored for converted roles
    EXPECT_EQ(SetUIColour(UISTYLE_OFFICE2007, 6, colour, 1, 1), 1);
    EXPECT_EQ(office2007PaletteArray[6].colours[4], int32_t(0xFF010203u));
    EXPECT_EQ(GetUIColour(UISTYLE_OFFICE2007, 6, 6), kRgbC(1, 2, 3));
    EXPECT_EQ(GetUIColour(UISTYLE_OFFICE2007, 6, 1), kRgbC(0xFF, 0xF5, 0xCC));  // the default stays
    EXPECT_EQ(SetUIColour(UISTYLE_OFFICE2003, 8, colour, 3, 1), 1);             // direct: unchanged
    EXPECT_EQ(office2003PaletteArray[8].colours[6], colour);
    EXPECT_EQ(SetUIColour(UISTYLE_WHIDBEY, 30, kRgbC(9, 9, 9), 9, 1), 1);
    EXPECT_EQ(whidbeyPaletteArray[30].colours[7], kRgbC(9, 9, 9));
    // Mode 0 and 5 store into the custom column of the current scheme.
    fakeTheme(RGB(200, 200, 199));  // olive
    EXPECT_EQ(SetUIColour(UISTYLE_OFFICE2003, 12, kRgbC(7, 7, 7), 0, 1), 1);
    EXPECT_EQ(office2003PaletteArray[12].colours[5], kRgbC(7, 7, 7));

    struct Case {
        int style, role, mode;
    };
    const Case refused[] = {
        {UISTYLE_OFFICE2003, 8, 10},
        {UISTYLE_OFFICE2003, 8, -1},
        {UISTYLE_OFFICE2003, 8, -6},
        {UISTYLE_OFFICE2003_MENU, 8, 1},
        {0, 8, 1},
        {UISTYLE_OFFICE2003, 56, 1},
        {UISTYLE_OFFICE2003, -1, 1},
    };
    int32_t before[PALETTE_ROWS][PALETTE_COLUMNS];
    for (int r = 0; r < PALETTE_ROWS; ++r)
        for (int c = 0; c < PALETTE_COLUMNS; ++c)
            before[r][c] = office2003PaletteArray[r].colours[c];
    for (const Case &c : refused)
        EXPECT_EQ(SetUIColour(c.style, c.role, 0x112233, c.mode, 1), 0) << c.style << " " << c.role << " " << c.mode;
    for (int r = 0; r < PALETTE_ROWS; ++r)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(office2003PaletteArray[r].colours[c], before[r][c]);
}

TEST_F(Colour, SetUIColourShowsTheChangeUnlessAskedNotTo)
{
    HWND host = createTestWindow(60, 40, L"bar host");
    pumpUntilIdle();
    subclassedWindowList.append(SubclassEntry{host, nullptr, nullptr});
    subclassedWindowList.append(SubclassEntry{nullptr, nullptr, nullptr});  // skipped
    MenuRecord &menu = menuList.append(MenuRecord{});
    MessageRecorder recorder;
    recorder.onlyMessages({WM_PAINT});
    recorder.watch(host);
    auto withSnapshotAndCache = [&] {
        menu.cachedWidth = 120;
        menu.cachedHeight = 80;
        HDC screen = GetDC(nullptr);
        office2007PaletteArray[10].cacheDC = CreateCompatibleDC(screen);
        office2007PaletteArray[10].cacheBitmap = CreateCompatibleBitmap(screen, 2, 2);
        ReleaseDC(nullptr, screen);
    };

    withSnapshotAndCache();
    ASSERT_EQ(SetUIColour(UISTYLE_OFFICE2007, 10, kRgbC(1, 1, 1), 1, 1), 1);
    EXPECT_EQ(menu.cachedWidth, 120);
    EXPECT_NE(office2007PaletteArray[10].cacheDC, nullptr);
    EXPECT_TRUE(recorder.messages().empty());

    ASSERT_EQ(SetUIColour(UISTYLE_OFFICE2007, 10, kRgbC(2, 2, 2), 1, 0), 1);
    EXPECT_EQ(menu.cachedWidth, 0);
    EXPECT_EQ(menu.cachedHeight, 0);
    EXPECT_EQ(office2007PaletteArray[10].cacheDC, nullptr);
    EXPECT_FALSE(recorder.messagesOf(host).empty());  // redrawn at once (RDW_UPDATENOW)

    subclassedWindowList.clear();
    menuList.clear();
    DestroyWindow(host);
}

TEST_F(Colour, FreeBlitCachesReleasesEveryCache)
{
    auto makeCache = [](HDC &dc, HBITMAP &bitmap) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, 4, 4);
        ReleaseDC(nullptr, screen);
        SelectObject(dc, bitmap);
    };
    PaletteEntry &single = office2003PaletteArray[6];
    makeCache(single.cacheDC, single.cacheBitmap);
    single.cacheWidth = single.cacheHeight = 4;
    PaletteEntry &listed = office2007PaletteArray[44];
    listed.sizedCaches.append(BlitCache{});
    BlitCache &used = listed.sizedCaches.append(BlitCache{});
    makeCache(used.dc, used.bitmap);
    used.width = 10;
    used.height = 3;
    HDC oldDc = single.cacheDC;
    HBITMAP oldBitmap = used.bitmap;

    EXPECT_EQ(freeBlitCaches(), 0);
    EXPECT_EQ(single.cacheDC, nullptr);
    EXPECT_EQ(single.cacheBitmap, nullptr);
    EXPECT_EQ(single.cacheWidth, 0);
    EXPECT_EQ(single.cacheHeight, 0);
    ASSERT_EQ(listed.sizedCaches.count(), 2u);  // elements stay in their list
    for (const BlitCache &c : listed.sizedCaches) {
        EXPECT_EQ(c.dc, nullptr);
        EXPECT_EQ(c.width, 0);
        EXPECT_EQ(c.height, 0);
    }
    // The GDI objects are gone.
    EXPECT_EQ(GetObjectType(oldDc), 0u);
    EXPECT_EQ(GetObjectType(oldBitmap), 0u);
    listed.sizedCaches.clear();
}

// ---- Scheme names --------------------------------------------------------------------

TEST_F(Colour, SystemSchemeName)
{
    struct Case {
        COLORREF colour;
        int version;
        const wchar_t *name;
    };
    const Case cases[] = {
        {RGB(199, 199, 200), 60, L"blue"},  {RGB(200, 200, 199), 60, L"olive"}, {RGB(200, 200, 200), 60, L"silver"},
        {RGB(200, 199, 255), 60, L"grey"},  {RGB(200, 199, 255), 70, L"blue"},  {RGB(200, 200, 200), 110, L"blue"},
        {RGB(200, 200, 199), 65, L"olive"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(systemSchemeNameFor(c.colour, c.version), c.name);
    windowsVersion = 60;
    detectSystemColourScheme(RGB(200, 200, 199));
    EXPECT_STREQ(GetSystemColourSchemeName(), L"olive");
    EXPECT_STREQ(GetColourSchemeName(), L"olive");  // no scheme name set: the system's
    windowsVersion = 110;
    detectSystemColourScheme(RGB(10, 10, 10));
    const wchar_t *shared = GetSystemColourSchemeName();
    EXPECT_STREQ(shared, L"blue");
    // One result string for all public getters: the next one overwrites it,
    // whether it is a skin, font or colour-scheme getter.
    GetSkinName(0);
    EXPECT_STREQ(shared, L"");
    const wchar_t *schemeAgain = GetSystemColourSchemeName();
    HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    const wchar_t *face = GetFontName(font);
    DeleteObject(font);
    EXPECT_EQ(face, schemeAgain);
    EXPECT_STRNE(schemeAgain, L"blue");
}

// ---- Colour text through the system ---------------------------------------------------

TEST_F(Colour, ParseColourValueReadsTheSystem)
{
    EXPECT_EQ(parseColourValue(L"color_btnface"), int64_t(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(parseColourValue(L"  COLOR_3DFACE;"), int64_t(GetSysColor(COLOR_3DFACE)));
    EXPECT_EQ(parseColourValue(L"COLOR_INFOBK"), int64_t(GetSysColor(COLOR_INFOBK)));
    // Every system colour name stands for the Windows constant of that name.
#define NAME_AND_INDEX(n)                                                                                              \
    {                                                                                                                  \
        L## #n, n                                                                                                      \
    }
    const struct {
        const wchar_t *name;
        int index;
    } names[] = {
        NAME_AND_INDEX(COLOR_3DDKSHADOW),
        NAME_AND_INDEX(COLOR_3DFACE),
        NAME_AND_INDEX(COLOR_3DHIGHLIGHT),
        NAME_AND_INDEX(COLOR_3DLIGHT),
        NAME_AND_INDEX(COLOR_3DSHADOW),
        NAME_AND_INDEX(COLOR_ACTIVEBORDER),
        NAME_AND_INDEX(COLOR_ACTIVECAPTION),
        NAME_AND_INDEX(COLOR_APPWORKSPACE),
        NAME_AND_INDEX(COLOR_BACKGROUND),
        NAME_AND_INDEX(COLOR_BTNFACE),
        NAME_AND_INDEX(COLOR_BTNHIGHLIGHT),
        NAME_AND_INDEX(COLOR_BTNHILIGHT),
        NAME_AND_INDEX(COLOR_BTNSHADOW),
        NAME_AND_INDEX(COLOR_BTNTEXT),
        NAME_AND_INDEX(COLOR_CAPTIONTEXT),
        NAME_AND_INDEX(COLOR_DESKTOP),
        NAME_AND_INDEX(COLOR_GRADIENTACTIVECAPTION),
        NAME_AND_INDEX(COLOR_GRADIENTINACTIVECAPTION),
        NAME_AND_INDEX(COLOR_GRAYTEXT),
        NAME_AND_INDEX(COLOR_HIGHLIGHT),
        NAME_AND_INDEX(COLOR_HIGHLIGHTTEXT),
        NAME_AND_INDEX(COLOR_HOTLIGHT),
        NAME_AND_INDEX(COLOR_INACTIVEBORDER),
        NAME_AND_INDEX(COLOR_INACTIVECAPTION),
        NAME_AND_INDEX(COLOR_INACTIVECAPTIONTEXT),
        NAME_AND_INDEX(COLOR_INFOBK),
        NAME_AND_INDEX(COLOR_INFOTEXT),
        NAME_AND_INDEX(COLOR_MENU),
        NAME_AND_INDEX(COLOR_MENUHILIGHT),
        NAME_AND_INDEX(COLOR_MENUBAR),
        NAME_AND_INDEX(COLOR_MENUTEXT),
        NAME_AND_INDEX(COLOR_SCROLLBAR),
        NAME_AND_INDEX(COLOR_WINDOW),
        NAME_AND_INDEX(COLOR_WINDOWFRAME),
        NAME_AND_INDEX(COLOR_WINDOWTEXT),
    };
#undef NAME_AND_INDEX
    for (const auto &n : names) {
        EXPECT_EQ(findSystemColourName(n.name), n.index);
        EXPECT_EQ(parseColourValue(n.name), int64_t(GetSysColor(n.index)));
    }
    const wchar_t *a = L"getuicolour(#UISTYLE_OFFICE2007, menuhotgradientcolor1, #UICOLOURMODE_DEFAULT_SILVER)";
    EXPECT_EQ(parseColourValue(a), GetUIColour(UISTYLE_OFFICE2007, 6, 3));
    EXPECT_EQ(parseColourValue(a), kRgbC(0xFF, 0xF5, 0xCC));
    // Numbers are no names: style 0 has no palette.
    EXPECT_EQ(parseColourValue(L"getuicolour(6, 5, 1)"), 0);
    EXPECT_EQ(parseColourValue(static_cast<const wchar_t *>(nullptr)), -1);
    EXPECT_EQ(MakeARGB(255, 255, 255, 255), -1);
    EXPECT_EQ(MakeARGB(1, 2, 3, 4), 0x01020304);
    EXPECT_EQ(MakeRGB(1, 2, 3), 0x030201);
}

// ---- Colour arithmetic ----------------------------------------------------------------

TEST(ColourArithmetic, HslToRgb)
{
    struct Case {
        float h, s, l;
        int64_t expected;
    };
    const Case cases[] = {
        {0, 1, 0.5f, kRgbC(255, 0, 0)},          {120, 1, 0.5f, kRgbC(0, 255, 0)},    {240, 1, 0.5f, kRgbC(0, 0, 255)},
        {77, 0, 0.5f, kRgbC(127, 127, 127)},  // truncated, not rounded
        {200, 0.3f, 1, kRgbC(255, 255, 255)},    {10, 0.7f, 1, kRgbC(255, 255, 255)}, {0, 1, 0, 0},
        {60, 1, 0.25f, kRgbC(127, 127, 0)},                                           // L < 0.5 branch
        {30, 0.5f, 0.75f, kRgbC(223, 191, 159)}, {330, 1, 0.5f, kRgbC(255, 0, 127)},  // red's t wraps past 1
    };
    for (const Case &c : cases) {
        HueColour hc{c.h, c.s, c.l};
        EXPECT_EQ(convertHslToRgb(&hc), c.expected) << c.h << " " << c.s << " " << c.l;
    }
}

TEST(ColourArithmetic, RgbToHsv)
{
    struct Case {
        int64_t colour;
        float h, s, v;
    };
    const Case cases[] = {
        {kRgbC(255, 165, 0), 38.823530f, 1, 1},
        {kRgbC(255, 255, 0), 60, 1, 1},
        {kRgbC(0, 0, 255), 240, 1, 1},
        {kRgbC(255, 0, 255), 300, 1, 1},  // -60 + 360
        {kRgbC(128, 128, 128), 0, 0, 128 / 255.0f},
        {0, 0, 0, 0},
        {kRgbC(0, 128, 0) | int64_t(0xAA000000u), 120, 1, 128 / 255.0f},  // top byte ignored
    };
    for (const Case &c : cases) {
        HueColour out{-1, -1, -1};
        EXPECT_EQ(convertRgbToHsv(c.colour, &out), 0);
        EXPECT_NEAR(out.hue, c.h, 1e-4) << c.colour;
        EXPECT_FLOAT_EQ(out.saturation, c.s) << c.colour;
        EXPECT_FLOAT_EQ(out.level, c.v) << c.colour;
    }
}

TEST(ColourArithmetic, DarkenAndBlend)
{
    EXPECT_EQ(darkenChannel(128, 255), 127);
    EXPECT_EQ(darkenChannel(0, 200), 200);
    EXPECT_EQ(darkenChannel(255, 200), 0);
    EXPECT_EQ(darkenChannel(100, 10), 7);  // 10 - trunc(3.92)
    EXPECT_EQ(darkenColour(0, int64_t(0xFF123456u)), 0x123456);
    EXPECT_EQ(darkenColour(255, kRgbC(255, 200, 100)), 0);
    EXPECT_EQ(darkenColour(51, kRgbC(255, 100, 5)), kRgbC(204, 80, 4));

    struct Case {
        int64_t a, b;
        int weight;
        int64_t expected;
    };
    const Case cases[] = {
        {0, kRgbC(255, 255, 255), 128, kRgbC(127, 127, 127)},
        {int64_t(0xFF102030u), int64_t(0x7F405060u), 0, 0x102030},
        {int64_t(0xFF102030u), int64_t(0x7F405060u), 256, 0x405060},
        {kRgbC(100, 0, 0), kRgbC(200, 0, 0), 64, kRgbC(125, 0, 0)},
        {0, kRgbC(255, 0, 0), 512, kRgbC(254, 1, 0)},  // not clamped: 510 spills into green
    };
    for (const Case &c : cases) {
        EXPECT_EQ(blendColours(c.a, c.b, c.weight), c.expected) << c.weight;
        EXPECT_EQ(mixColours(c.a, c.b, c.weight), c.expected) << c.weight;
    }
}
