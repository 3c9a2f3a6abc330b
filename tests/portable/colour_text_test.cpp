// Colour text, the integer reader and the channel packers, with recording
// stand-ins for the system colour and palette lookups.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "core/portable/colour_text.h"

namespace {

struct UiCall {
    int style, role, mode;
};
UiCall lastUiCall;
int lastSystemIndex;

int64_t fakeSystemColour(int index)
{
    lastSystemIndex = index;
    return 0x00100000 + index;  // distinct per index, a COLORREF
}

int64_t fakeUiColour(int style, int role, int mode)
{
    lastUiCall = {style, role, mode};
    return 0x00ABCDEF;
}

const ColourTextLookups lookups = {fakeSystemColour, fakeUiColour};

int64_t parse(const wchar_t *text)
{
    return parseColourText(text, lookups);
}

}  // namespace

TEST(ColourText, FormsAndRejections)
{
    struct Case {
        const wchar_t *text;
        int64_t expected;
    };
    const Case cases[] = {
        // rgb: case, spaces around numbers and a closing ";" do not matter
        {L"RGB( 255 , 0 , 0 );", 0x0000FF},
        {L"rgb(1,2)", 0x000201},          // missing blue reads 0
        {L"rgb(300,0,0)", 0x00012C},      // no clamping: spills into green
        {L"rgb(100%,50%,0%)", 0x003264},  // the reader stops at "%"
        {L"rgb($ff,0,0)", 0x0000FF},
        {L"rgb(%101,0,0)", 0x000005},  // "%" before digits is binary
        {L"rgb(-1,0,0)", -1},          // -1 spills over all 32 bits
        {L"rgb(\t7,0,0)", 0x000007},   // the reader skips tabs
        {L"rgb(1,2,3", -1},            // no ")": not a function form
        {L"rgb)1,2,3(", -1},           // ")" before "(": name form, unknown
        {L"rgb 1,2,3)", 0x030201},     // ")" without "(" passes the test
        // rgba: ARGB with alpha 0 raised to 1, fractions rounded halves to even
        {L"rgba(255,0,0,0)", 0x01FF0000},
        {L"rgba(255,0,0,0.5)", int64_t(int32_t(0x80FF0000u))},
        {L"rgba(255,255,255,255)", -1},  // opaque white reads like no colour
        {L"rgba(1,2,3)", 0x01010203},
        {L"rgba(0,0,0,1.0)", int64_t(int32_t(0xFF000000u))},
        {L"rgba(0,0,0,.1)", 0x1A000000},          // float 0.1 * 255 is 25.5: to even 26
        {L"rgba(0,0,0,0.01764706)", 0x04000000},  // float product 4.5: to even 4, not 5
        {L"rgba(0,0,0,0.0)", 0x01000000},         // fraction 0 -> alpha 0 -> 1
        {L"rgba(0,0,0,$7f)", 0x7F000000},
        {L"RGBA (0, 0, 0, 16);", 0x10000000},
        // "#" with exactly six hex digits; anything before or after is ignored
        {L"#FFA500", 0x00A5FF},
        {L"#ffa500", 0x00A5FF},
        {L"colour #ffa500 here", 0x00A5FF},
        {L"#ffa500x", 0x00A5FF},
        {L"#fff", -1},
        {L"#ffa50", -1},
        {L"#ffa5001", -1},
        {L"#", -1},
        {L"#ffa5g0", -1},
        // named colours: any case, trailing ";" without a space, both grey forms
        {L"orange", 0x00A5FF},
        {L"orange;", 0x00A5FF},
        {L"  Orange  ", 0x00A5FF},
        {L"orange ;", -1},            // trimming comes before ";" goes
        {L"mediumpurple", 0xD87093},  // kept deviations of the table
        {L"palevioletred", 0x9370D8},
        {L"gray", 0x808080},
        {L"grey", 0x808080},
        {L"DarkSlateGrey", 0x4F4F2F},
        {L"", -1},
        {L"   ", -1},
        {L"dark red", -1},
        {L"\torange", -1},  // tabs are not trimmed
    };
    for (const Case &c : cases) {
        std::string label(c.text, c.text + wcslen(c.text));
        EXPECT_EQ(parse(c.text), c.expected) << label;
    }
}

TEST(ColourText, SystemColourNamesGoThroughTheLookup)
{
    struct Case {
        const wchar_t *text;
        int index;
    };
    const Case cases[] = {
        {L"color_btnface", 15},    {L"  COLOR_3DFACE;", 15}, {L"Color_Desktop", 1},
        {L"COLOR_SCROLLBAR", 0},   {L"COLOR_MENUBAR", 30},   {L"COLOR_GRADIENTINACTIVECAPTION", 28},
        {L"COLOR_BTNHILIGHT", 20}, {L"COLOR_GRAYTEXT", 17},  {L"COLOR_HOTLIGHT", 26},
    };
    for (const Case &c : cases) {
        lastSystemIndex = -1;
        EXPECT_EQ(parse(c.text), 0x00100000 + c.index) << c.index;
        EXPECT_EQ(lastSystemIndex, c.index);
    }
    EXPECT_EQ(parse(L"COLOR_3DFACE ;"), -1);
    EXPECT_EQ(parse(L"COLOR_GREYTEXT"), -1);
    // Without a system lookup a system name is no colour (it is not a named colour).
    EXPECT_EQ(parseColourText(L"color_btnface", ColourTextLookups{nullptr, nullptr}), -1);
}

TEST(ColourText, GetUIColourTakesConstantNamesOnly)
{
    struct Case {
        const wchar_t *text;
        int style, role, mode;
    };
    const Case cases[] = {
        {L"getuicolour(#UISTYLE_OFFICE2007, menuhotcolor, #UICOLOURMODE_DEFAULT_BLUE)", 0x2000000, 5, 1},
        {L"getuicolour(uistyle_office2007,menuhotcolor,uicolourmode_default_blue)", 0x2000000, 5, 1},
        {L"GETUICOLOUR(UISTYLE_WHIDBEY, ToolbarSeparatorShadow, UICOLOURMODE_CUSTOM_GREY);", 5, 55, 9},
        {L"getuicolour(UISTYLE_OFFICE2003,background,UICOLOURMODE_CUSTOM)", 0x1000000, 30, 5},
        {L"getuicolour(6, 5, 1)", 0, 0, 0},  // numbers are not names
        {L"getuicolour(UISTYLE_OFFICE2003)", 0x1000000, 0, 0},
        {L"getuicolour(UISTYLE_OFFICE2003,\tbackground,UICOLOURMODE_CUSTOM)", 0x1000000, 0, 5},
    };
    for (const Case &c : cases) {
        lastUiCall = {-1, -1, -1};
        EXPECT_EQ(parse(c.text), 0x00ABCDEF);
        EXPECT_EQ(lastUiCall.style, c.style);
        EXPECT_EQ(lastUiCall.role, c.role);
        EXPECT_EQ(lastUiCall.mode, c.mode);
    }
    // A "getuicolour" without brackets is read as a hex text here.
    EXPECT_EQ(parse(L"getuicolour #UISTYLE"), -1);
}

TEST(ColourText, IntegerReader)
{
    struct Case {
        const wchar_t *text;
        int64_t expected;
    };
    const Case cases[] = {
        {L"42", 42},
        {L"  \t-17xyz", -17},
        {L"+8", 8},
        {L"$ff", 255},
        {L"$FfG", 255},
        {L"-$10", -16},
        {L"%1011", 11},
        {L"%102", 2},
        {L"", 0},
        {L"abc", 0},
        {L"-", 0},
        {L"$", 0},
        {L" 1 2", 1},
        {L"$7fffffffffffffff", INT64_MAX},
        {L"18446744073709551617", 1},  // wraps modulo 2^64 instead of overflowing
    };
    for (const Case &c : cases) {
        std::string label(c.text, c.text + wcslen(c.text));
        EXPECT_EQ(readTextInteger(c.text), c.expected) << label;
    }
    EXPECT_FLOAT_EQ(readTextFraction(L" 0.25x"), 0.25f);
    EXPECT_FLOAT_EQ(readTextFraction(L"-.5"), -0.5f);
    EXPECT_FLOAT_EQ(readTextFraction(L"."), 0.0f);
}

TEST(ColourText, PackersSignExtendWithoutMasking)
{
    EXPECT_EQ(packARGB(255, 255, 255, 255), -1);
    EXPECT_EQ(packARGB(128, 0, 0, 0), int64_t(INT32_MIN));
    EXPECT_EQ(packARGB(1, 2, 3, 4), 0x01020304);
    EXPECT_EQ(packARGB(0, 0, 0, 256), 0x100);  // blue spills into green
    EXPECT_EQ(packARGB(0, 0, 0, -1), -1);      // negative channel fills every byte
    EXPECT_EQ(packRGB(1, 2, 3), 0x030201);
    EXPECT_EQ(packRGB(0, 0, 256), 0x01000000);  // blue spills into the top byte
    EXPECT_EQ(packRGB(0, 0, 65536), 0);         // truncated to 32 bits
    EXPECT_EQ(packRGB(0, 0, 128), 0x800000);
    EXPECT_EQ(packRGB(0, 0, 0x8000), int64_t(INT32_MIN));
}

TEST(ColourText, TablesAreConsistent)
{
    // The named colours are sorted (the lookup is a binary search) and unique.
    for (int i = 1; i < namedColourCount; ++i)
        EXPECT_LT(std::wcscmp(namedColours[i - 1].name, namedColours[i].name), 0) << i;
    // Every role name maps back to its own number.
    for (int i = 0; i < COLOUR_ROLE_COUNT; ++i)
        EXPECT_EQ(findColourRole(colourRoleNames[i]), i);
    EXPECT_EQ(findColourRole(L"nosuchrole"), -1);
    // Spot checks typed from the keyword list (first, last, the grey pairs).
    EXPECT_EQ(findNamedColour(L"aliceblue"), 0xF0F8FF);
    EXPECT_EQ(findNamedColour(L"yellowgreen"), 0x9ACD32);
    EXPECT_EQ(findNamedColour(L"lightslategrey"), findNamedColour(L"lightslategray"));
    EXPECT_EQ(findNamedColour(L"rebeccapurple"), -1);
}
