// The Graph support made at toolkit start: quality levels, the default fonts
// and createGraphFont's flags, cursors and context-menu IDs.
#include <windows.h>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include "testsupport.h"
#include "ostrel.h"
#include "graph/graph_fonts.h"
#include "graph/graph_support.h"

namespace {
// Starts the toolkit once for the process, then checks the quality table, fonts, cursors and
// command IDs found in globals. logFont reads a font handle back from GDI, so the font tests can
// compare the handles with the fields of their GraphFont. The last two tests change the shared
// font list and ID counter without restoring them, so the tests rely on running once per process
// in the order written.
struct StartedToolkit : ::testing::Environment {
    void SetUp() override { ASSERT_EQ(InitialiseToolkit(), 0); }
};
// The static initialiser registers the environment before the tests run; GoogleTest takes
// ownership, so it must not be deleted here.
const auto *started = ::testing::AddGlobalTestEnvironment(new StartedToolkit);

LOGFONTW logFont(HFONT font)
{
    LOGFONTW lf = {};
    GetObjectW(font, sizeof(lf), &lf);
    return lf;
}
}  // namespace

TEST(GraphSupport, QualityLevels)
{
    // Indexes 0 and 4 are zero entries on either side of the three usable levels. Scales are
    // compared exactly and cannot be computed from the dots per inch: 300 / 96 is 3.125, but level
    // 3 holds 6.2475, not 6.25.
    struct {
        int index;
        int64_t dpi;
        double scale;
        int64_t width, height;
        const wchar_t *name;
    } levels[] = {
        {0, 0, 0.0, 0, 0, L""},
        {1, 96, 1.0, 1123, 797, L"draft"},
        {2, 300, 3.125, 3398, 2370, L"high"},
        {3, 600, 6.2475, 6906, 4850, L"very high"},
        {4, 0, 0.0, 0, 0, L""},
    };
    for (const auto &l : levels) {
        const QualityLevel &q = qualityLevelArray[l.index];
        EXPECT_EQ(q.dotsPerInch, l.dpi) << l.index;
        EXPECT_EQ(q.scale, l.scale) << l.index;
        EXPECT_EQ(q.pageWidth, l.width) << l.index;
        EXPECT_EQ(q.pageHeight, l.height) << l.index;
        EXPECT_EQ(q.name, l.name) << l.index;
    }
}

TEST(GraphSupport, DefaultFontsInOrderWithTheirHeights)
{
    struct {
        GraphFont *font;
        int32_t size;
        bool bold;
    } defaults[] = {
        {graphDefaultFont, 8, false},    {graphTitleFont, 16, true},    {graphAxisTitleFont, 10, false},
        {graphAxisLabelFont, 8, false},  {graphCaptionFont, 26, true},  {graphSeriesFont, 12, true},
        {graphHeatMapFont, 6, false},    {graphBarLabelFont, 16, true}, {graphBarValueFont, 8, true},
        {graphMarkerLineFont, 12, true}, {graphLegendFont, 10, false},
    };
    // Holds only before CreateGraphFontDecodesItsFlags runs, which appends twelve fonts and frees
    // none. It also keeps the iterator below within the list.
    ASSERT_EQ(graphFontList.count(), 11u);
    auto listed = graphFontList.begin();
    for (const auto &d : defaults) {
        ASSERT_NE(d.font, nullptr);
        EXPECT_EQ(d.font, &*listed++) << "created in order";
        EXPECT_EQ(d.font->faceName, L"Arial");
        EXPECT_EQ(d.font->size, d.size);
        EXPECT_EQ(d.font->flags, 0);
        // Level 0 counts too: its 0 dots per inch give an expected height of 0.
        for (int level = 0; level < 4; ++level) {
            LOGFONTW lf = logFont(d.font->handles[level]);
            // MulDiv rounds to nearest, so 26 points at 96 dots per inch is 34.67 and becomes -35;
            // the minus sign asks GDI for character height, not cell height.
            EXPECT_EQ(lf.lfHeight, -MulDiv(d.size, int(qualityLevelArray[level].dotsPerInch), 72)) << level;
            EXPECT_EQ(lf.lfWeight, d.bold ? FW_BOLD : FW_DONTCARE);
            EXPECT_STREQ(lf.lfFaceName, L"Arial");
        }
    }
    // A 10-point font is 13 pixels high at level 1 and 83 at level 3.
    EXPECT_EQ(logFont(graphLegendFont->handles[1]).lfHeight, -13);
    EXPECT_EQ(logFont(graphLegendFont->handles[3]).lfHeight, -83);
}

TEST(GraphSupport, CreateGraphFontDecodesItsFlags)
{
    // 400 and 700 must be recognised as weights before single bits are tested: 700 is 0x2BC, which
    // contains 4 and 8, yet neither underline nor strikeout may result. 702 is 700 plus the italic
    // bit.
    struct {
        int64_t flags;
        bool bold, italic, underline, strikeOut;
        BYTE quality;
        int64_t stored;
    } cases[] = {
        {0, false, false, false, false, DEFAULT_QUALITY, 0},
        {1, true, false, false, false, DEFAULT_QUALITY, 0},
        {2 | 4 | 8, false, true, true, true, DEFAULT_QUALITY, 0},
        {400, false, false, false, false, DEFAULT_QUALITY, 0},
        {700, true, false, false, false, DEFAULT_QUALITY, 0},
        {702, true, true, false, false, DEFAULT_QUALITY, 0},
        {0x100, true, false, false, false, DEFAULT_QUALITY, 0x100},
        {0x200 | 0x1000, false, true, false, false, DEFAULT_QUALITY, 0x1200},
        {0x10000 | 1, true, false, false, false, ANTIALIASED_QUALITY, 0},
        {0x20000 | 0x40000, false, false, false, false, NONANTIALIASED_QUALITY, 0x40000},
        {0x40000, false, false, false, false, CLEARTYPE_QUALITY, 0},
        {0x80000 | 2, false, true, false, false, DEFAULT_QUALITY, 0},
    };
    // Puts the cursor on a known element, so that an append that moved it would show.
    graphFontList.first();
    const GraphFont *cursorBefore = graphFontList.current();
    for (const auto &c : cases) {
        GraphFont *font = createGraphFont(L"Tahoma", 9, c.flags);
        ASSERT_NE(font, nullptr) << c.flags;
        EXPECT_EQ(graphFontList.current(), cursorBefore) << "the list's cursor stays";
        EXPECT_EQ(&*std::prev(graphFontList.end()), font) << "appended";
        EXPECT_EQ(font->flags, c.stored) << c.flags;
        LOGFONTW lf = logFont(font->handles[1]);
        EXPECT_EQ(lf.lfWeight, c.bold ? FW_BOLD : FW_DONTCARE) << c.flags;
        EXPECT_EQ(lf.lfItalic != 0, c.italic) << c.flags;
        EXPECT_EQ(lf.lfUnderline != 0, c.underline) << c.flags;
        EXPECT_EQ(lf.lfStrikeOut != 0, c.strikeOut) << c.flags;
        EXPECT_EQ(lf.lfQuality, c.quality) << c.flags;
        EXPECT_EQ(lf.lfHeight, -12) << "9 points at 96 dots per inch";
    }
}

TEST(GraphSupport, CursorsAndContextMenuIds)
{
    // System cursors are shared, so loading one again gives the same handle.
    EXPECT_EQ(graphArrowCursor, LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(graphWaitCursor, LoadCursorW(nullptr, IDC_WAIT));
    uint16_t ids[] = {GRAPH_CMD_DEFAULT_RANGES, GRAPH_CMD_SET_RANGES, GRAPH_CMD_COPY,    GRAPH_CMD_SAVE,
                      GRAPH_CMD_PRINT,          GRAPH_CMD_ZOOM_IN,    GRAPH_CMD_ZOOM_OUT};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(ids[i], 65534 - i) << i;
    // Seven IDs from 65534 down end at 65528, so the first one allocated is 65527, provided
    // nothing in the process allocated one earlier.
    EXPECT_EQ(allocateContextMenuId(), 65527);
    contextMenuIdCounter = 0;
    EXPECT_EQ(allocateContextMenuId(), 65535) << "16-bit wrap";
    EXPECT_NE(wheelHook, nullptr);
}
