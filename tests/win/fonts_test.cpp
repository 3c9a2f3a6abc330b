// fonts_test.cpp - fonts from a face, a point size and flags, read back: face
// name, point size, weight, styles and quality; SetWindowFont.
#include <windows.h>
#include <gtest/gtest.h>
#include "testsupport.h"
#include "core/fonts.h"
#include "runtime/font.h"

namespace {

LOGFONTW logFont(HFONT font)
{
    LOGFONTW lf = {};
    EXPECT_NE(GetObjectW(font, sizeof(lf), &lf), 0);
    return lf;
}

}  // namespace

TEST(Fonts, PointSizeGoesThereAndBack)
{
    const int dpi = getScreenDpi(false);
    ASSERT_GT(dpi, 0);
    EXPECT_GT(getScreenDpi(true), 0);
    for (int points : {6, 8, 9, 10, 12, 20}) {
        HFONT font = createGdiFont(L"Tahoma", points, 0);
        ASSERT_TRUE(font);
        EXPECT_EQ(logFont(font).lfHeight, -MulDiv(points, dpi, 72)) << points;
        EXPECT_EQ(getFontPointSize(font), points);
        DeleteObject(font);
    }
    // A cell height (positive lfHeight) counts like a character height.
    HFONT cell = CreateFontW(MulDiv(14, dpi, 72), 0, 0, 0, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    EXPECT_EQ(getFontPointSize(cell), 14);
    DeleteObject(cell);
}

TEST(Fonts, FaceNameIsReadBack)
{
    HFONT font = createGdiFont(L"Tahoma", 10, 0);
    EXPECT_STREQ(GetFontName(font), L"Tahoma");
    EXPECT_STREQ(getFontFaceName(font), L"Tahoma");

    // The face the system drew with: the test reads it rather than assuming it.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t drawn[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, drawn);
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_NE(drawn[0], 0);

    // No font, or a deleted one, gives "" and replaces the previous text.
    EXPECT_STREQ(GetFontName(nullptr), L"");
    GetFontName(font);
    DeleteObject(font);
    EXPECT_STREQ(getFontFaceName(font), L"");
    EXPECT_EQ(getFontPointSize(font), 0);
    EXPECT_EQ(getFontPointSize(nullptr), 0);
}

TEST(Fonts, RuntimeFontObjectsAreUnwrapped)
{
    rt::Font *object = rt::createFont(L"Tahoma", 9, rt::FontBold);
    ASSERT_TRUE(object);
    HFONT asValue = reinterpret_cast<HFONT>(object);
    EXPECT_STREQ(GetFontName(asValue), L"Tahoma");
    EXPECT_EQ(getFontPointSize(asValue), 9);
    rt::freeFont(object);
}

TEST(Fonts, FlagsGiveWeightStylesAndQuality)
{
    struct {
        int64_t flags;
        LONG weight;
        BYTE italic, underline, strikeOut, quality;
    } cases[] = {
        {0, 0, 0, 0, 0, DEFAULT_QUALITY},
        {0x1, FW_BOLD, 0, 0, 0, DEFAULT_QUALITY},
        {0x100, FW_BOLD, 0, 0, 0, DEFAULT_QUALITY},
        {0x2, 0, 1, 0, 0, DEFAULT_QUALITY},
        {0x200, 0, 1, 0, 0, DEFAULT_QUALITY},
        {0x4, 0, 0, 1, 0, DEFAULT_QUALITY},
        {0x8, 0, 0, 0, 1, DEFAULT_QUALITY},
        {400, 0, 0, 0, 0, DEFAULT_QUALITY},        // normal, although 400 holds 0x100
        {700, FW_BOLD, 0, 0, 0, DEFAULT_QUALITY},  // 700 holds 0x200, 4 and 8: not read
        {702, FW_BOLD, 1, 0, 0, DEFAULT_QUALITY},
        {704, FW_BOLD, 0, 0, 0, DEFAULT_QUALITY},  // 4 is not available in this form
        {0x10000 | 0x100, FW_BOLD, 0, 0, 0, ANTIALIASED_QUALITY},
        {0x10000 | 0x4, 0, 0, 0, 0, ANTIALIASED_QUALITY},     // quality 4 clears underline
        {0x20000 | 0x3, 0, 0, 0, 0, NONANTIALIASED_QUALITY},  // quality 3 clears bits 1 and 2
        {0x20000 | 0x300, FW_BOLD, 1, 0, 0, NONANTIALIASED_QUALITY},
        {0x40000 | 0x5, 0, 0, 0, 0, CLEARTYPE_QUALITY},  // quality 5 clears bits 1 and 4
        {0x80000 | 0x3, 0, 1, 0, 0, DEFAULT_QUALITY},
        {0x10000 | 0x20000, 0, 0, 0, 0, ANTIALIASED_QUALITY},  // first quality wins
    };
    for (const auto &c : cases) {
        HFONT font = createGdiFont(L"Tahoma", 10, c.flags);
        ASSERT_TRUE(font);
        LOGFONTW lf = logFont(font);
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfItalic, c.italic);
        EXPECT_EQ(lf.lfUnderline, c.underline);
        EXPECT_EQ(lf.lfStrikeOut, c.strikeOut);
        EXPECT_EQ(lf.lfQuality, c.quality);
        EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(lf.lfPitchAndFamily & 3, VARIABLE_PITCH);
        DeleteObject(font);
    }
}

TEST(Fonts, SetWindowFontSetsAndAnswers)
{
    HWND parent = testsupport::createTestWindow(100, 50);
    HWND edit = CreateWindowW(L"EDIT", L"x", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, parent, nullptr, nullptr, nullptr);
    HFONT font = createGdiFont(L"Tahoma", 11, 1);
    EXPECT_EQ(SetWindowFont(edit, font), 0);
    EXPECT_EQ(HFONT(SendMessageW(edit, WM_GETFONT, 0, 0)), font);
    DestroyWindow(parent);
    DeleteObject(font);
}
