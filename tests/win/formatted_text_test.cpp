// formatted_text_test.cpp - drawFormattedText: measuring, hyperlink areas,
// bold and coloured runs drawn where they belong, broken codes, and the DC
// left as it was found.
#include <windows.h>
#include <gtest/gtest.h>
#include "testsupport.h"
#include "core/formatted_text.h"

using namespace testsupport;

namespace {

struct Fixture : ::testing::Test {
    // The size of the system's message font: Wine's Tahoma has a bold of its
    // own only up to 12 pixels, and draws its regular glyphs for a bold above.
    HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             NONANTIALIASED_QUALITY, VARIABLE_PITCH, L"Tahoma");
    Dib dib{300, 60};

    void SetUp() override
    {
        dib.fill(0xFFFFFFFF);
        SetTextColor(dib.dc(), RGB(0, 0, 0));
    }
    void TearDown() override { DeleteObject(font); }

    // Width and height of a plain text in the base font (or bold).
    SIZE extent(const wchar_t *text, bool bold = false)
    {
        HFONT f = font, made = nullptr;
        if (bold) {
            LOGFONTW lf;
            GetObjectW(font, sizeof(lf), &lf);
            lf.lfWeight = FW_BOLD;
            f = made = CreateFontIndirectW(&lf);
        }
        HGDIOBJ old = SelectObject(dib.dc(), f);
        RECT r = {0, 0, 0, 0};
        DrawTextW(dib.dc(), text, -1, &r, DT_CALCRECT | DT_EXPANDTABS);
        SelectObject(dib.dc(), old);
        if (made)
            DeleteObject(made);
        return SIZE{r.right, r.bottom};
    }

    // Pixels in columns [x0, x1) that are not background.
    int ink(int x0, int x1, uint32_t *reds = nullptr)
    {
        GdiFlush();
        int count = 0, red = 0;
        for (int y = 0; y < dib.height(); y++)
            for (int x = std::max(0, x0); x < std::min(x1, dib.width()); x++) {
                uint32_t p = dib.pixel(x, y);
                if (rgbDistance(p, 0xFFFFFF) < 60)
                    continue;
                count++;
                int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
                if (r > 150 && g < 110 && b < 110)
                    red++;
            }
        if (reds)
            *reds = red;
        return count;
    }

    std::wstring draw(const wchar_t *text, int flags, RECT box = {0, 0, 300, 60})
    {
        return drawFormattedText(dib.dc(), text, &box, font, flags, HWND(-1));
    }
};

}  // namespace

TEST_F(Fixture, MeasuresLinesWithSpacingBetweenThem)
{
    const SIZE one = extent(L"one"), two = extent(L"two"), wide = extent(L"wider");
    struct {
        const wchar_t *text;
        int64_t spacing;
        LONG width, height;
    } cases[] = {
        {L"one\\|two", 3, std::max(one.cx, two.cx), one.cy + 3 + two.cy},
        {L"one\\|wider", 0, wide.cx, one.cy + wide.cy},
        {L"one\\|wider\\|two", 5, wide.cx, one.cy + 5 + wide.cy + 5 + two.cy},
        {L"one\\bwider", 7, one.cx + extent(L"wider", true).cx, one.cy},  // no "\|": no spacing
    };
    // The bold run's font is made from the text metrics, so its width may differ
    // by a pixel or two from a bold font made from the LOGFONT.
    const LONG slack[] = {0, 0, 0, 3};
    int row = 0;
    for (const auto &c : cases) {
        formattedTextLineSpacing = c.spacing;
        RECT box = {40, 50, 41, 51};
        drawFormattedText(dib.dc(), c.text, &box, font, FORMATTEXT_MEASURE, HWND(-1));
        EXPECT_EQ(box.left, 0);
        EXPECT_EQ(box.top, 0);
        EXPECT_NEAR(box.right, c.width, slack[row]) << c.text;
        EXPECT_EQ(box.bottom, c.height) << c.text;
        row++;
    }
    formattedTextLineSpacing = 0;
    EXPECT_EQ(ink(0, 300), 0) << "measuring draws nothing";

    // Plain texts are measured in place: left and top stay.
    RECT box = {40, 50, 41, 51};
    drawFormattedText(dib.dc(), L"one", &box, font, FORMATTEXT_MEASURE, HWND(-1));
    EXPECT_EQ(box.left, 40);
    EXPECT_EQ(box.right, 40 + one.cx);
    EXPECT_EQ(box.bottom, 50 + one.cy);
}

TEST_F(Fixture, RecordsHyperlinksInTextOrder)
{
    std::vector<HyperlinkArea> links = {{99, 0, 0, 0, 0}};  // emptied by the next recording call
    RECT box = {10, 20, 300, 60};
    drawFormattedText(dib.dc(), L"see \\l7\\cFF0000here\\l now \\l12x\\\\y\\l", &box, font,
                      FORMATTEXT_LINKS | FORMATTEXT_MEASURE, HWND(-1), &links);
    ASSERT_EQ(links.size(), 2u);
    const HyperlinkArea &a = links[0];
    EXPECT_EQ(a.linkId, 7);
    EXPECT_EQ(a.left, 10 + extent(L"see ").cx);
    EXPECT_EQ(a.top, 20);
    EXPECT_EQ(a.right - a.left, extent(L"here").cx);
    EXPECT_EQ(a.bottom - a.top, extent(L"here").cy);
    const HyperlinkArea &b = links[1];
    EXPECT_EQ(b.linkId, 12);
    EXPECT_EQ(b.left, 10 + extent(L"see ").cx + extent(L"here").cx + extent(L" now ").cx);
    EXPECT_EQ(b.right - b.left, extent(L"x\\y").cx);

    // Without the links flag the list is left alone.
    box = {10, 20, 300, 60};
    drawFormattedText(dib.dc(), L"see \\l3here\\l", &box, font, FORMATTEXT_MEASURE, HWND(-1), &links);
    EXPECT_EQ(links.size(), 2u);

    // A closing "\l" without an opening one records nothing and is drawn as text.
    box = {10, 20, 300, 60};
    std::wstring shown =
        drawFormattedText(dib.dc(), L"a\\l b \\b", &box, font, FORMATTEXT_LINKS | FORMATTEXT_STRIP, HWND(-1), &links);
    EXPECT_TRUE(links.empty());
    EXPECT_EQ(shown, L"a\\l b ");
    EXPECT_GT(ink(10, 300), 0);
}

TEST_F(Fixture, DrawsBoldAndColouredRunsWhereTheyBelong)
{
    // "world" in bold covers more pixels than in the base font, starting after "Hello ".
    const LONG hello = extent(L"Hello ").cx, world = extent(L"world", true).cx;
    draw(L"Hello \\bworld\\b!", FORMATTEXT_TOP);
    const int boldInk = ink(hello, hello + world);
    const int before = ink(0, hello);
    dib.fill(0xFFFFFFFF);
    draw(L"Hello world!", FORMATTEXT_TOP);
    EXPECT_GT(boldInk, ink(hello, hello + world) * 11 / 10);
    dib.fill(0xFFFFFFFF);
    draw(L"Hello ", FORMATTEXT_TOP);
    EXPECT_EQ(before, ink(0, hello)) << "Hello and its space stay in the base font";
    dib.fill(0xFFFFFFFF);
    draw(L"Hello \\Bworld\\B!", FORMATTEXT_TOP);
    EXPECT_EQ(ink(hello, hello + world), boldInk) << "\\B works like \\b";

    // Red run, then the base colour again.
    dib.fill(0xFFFFFFFF);
    const LONG red = extent(L"red").cx;
    draw(L"\\cFF0000red\\nblack", FORMATTEXT_TOP);
    uint32_t reds = 0;
    EXPECT_GT(ink(0, red, &reds), 0);
    EXPECT_GT(reds, 10u);
    uint32_t blackReds = 0;
    EXPECT_GT(ink(red, 300, &blackReds), 10);
    EXPECT_EQ(blackReds, 0u);

    // Flag 0x100 keeps the base colour.
    dib.fill(0xFFFFFFFF);
    draw(L"\\cFF0000red\\nblack", FORMATTEXT_TOP | FORMATTEXT_NOCOLOUR);
    EXPECT_GT(ink(0, red, &reds), 0);
    EXPECT_EQ(reds, 0u);
}

TEST_F(Fixture, BrokenCodesAreTextAndNothingIsReadPastTheEnd)
{
    struct {
        const wchar_t *text;
        const wchar_t *stripped;
        size_t links = 0;
    } cases[] = {
        {L"x\\c12", L"x\\c12"}, {L"x\\cFF00F", L"x\\cFF00F"},
        {L"x\\c", L"x\\c"},     {L"abc\\l def", L"abc\\l def"},
        {L"\\l", L"\\l"},       {L"a\\", L"a"},
        {L"\\", L""},           {L"\\l7", L""},
        {L"\\l7abc", L"abc"},   {L"\\l1a\\l\\l", L"a\\l", 1},
        {L"A \\bB", L"A B"},    {L"\\b  tail  ", L"tail"},
        {L"a\\\\b", L"a\\b"},   {L"a\\xb", L"axb"},
    };
    std::vector<HyperlinkArea> links;
    for (const auto &c : cases) {
        RECT box = {0, 0, 300, 60};
        std::wstring measured =
            drawFormattedText(dib.dc(), c.text, &box, font, FORMATTEXT_MEASURE | FORMATTEXT_STRIP, HWND(-1));
        EXPECT_EQ(measured, c.stripped);
        box = {0, 0, 300, 60};
        std::wstring drawn =
            drawFormattedText(dib.dc(), c.text, &box, font, FORMATTEXT_STRIP | FORMATTEXT_LINKS, HWND(-1), &links);
        EXPECT_EQ(drawn, c.stripped);
        EXPECT_EQ(links.size(), c.links) << c.stripped;
    }
}

TEST_F(Fixture, LeavesTheDcAsFound)
{
    HGDIOBJ before = GetCurrentObject(dib.dc(), OBJ_FONT);
    for (int i = 0; i < 50; i++) {
        draw(L"\\ba\\ib\\uc\\sd\\ne\\bf", FORMATTEXT_TOP);
        draw(L"\\ba\\ib", FORMATTEXT_MEASURE);
        draw(L"plain", 0);
    }
    EXPECT_EQ(GetCurrentObject(dib.dc(), OBJ_FONT), before);
    // The last colour a code set stays, also after measuring.
    draw(L"x\\c00FF00y", FORMATTEXT_MEASURE | FORMATTEXT_NOCOLOUR);
    EXPECT_EQ(GetTextColor(dib.dc()), RGB(0, 255, 0));
    EXPECT_EQ(GetBkMode(dib.dc()), TRANSPARENT);
}

TEST_F(Fixture, PlainTextFlagDrawsBackslashes)
{
    RECT box = {0, 0, 300, 60};
    std::wstring result = drawFormattedText(dib.dc(), L"a\\bc", &box, font,
                                            FORMATTEXT_PLAIN | FORMATTEXT_STRIP | FORMATTEXT_MEASURE, HWND(-1));
    EXPECT_EQ(result, L"a\\bc");
    EXPECT_EQ(box.right, extent(L"a\\bc").cx);
}

TEST_F(Fixture, OneCharacterSegmentPastTheEdgeBecomesAnEllipsis)
{
    const LONG abc = extent(L"abc").cx;
    RECT box = {0, 0, abc + 1, 60};
    std::wstring shown =
        drawFormattedText(dib.dc(), L"abc\\bd", &box, font, FORMATTEXT_ENDELLIPSIS | FORMATTEXT_STRIP, HWND(-1));
    EXPECT_EQ(shown, L"abc...");
    box = {0, 0, abc + 1, 60};
    shown = drawFormattedText(dib.dc(), L"abc\\bd", &box, font, FORMATTEXT_STRIP, HWND(-1));
    EXPECT_EQ(shown, L"abcd") << "without the ellipsis flag the segment is only clipped";
    EXPECT_EQ(ink(abc + 1, 300), 0) << "nothing is drawn past the right edge";
}
