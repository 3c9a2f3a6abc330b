// style_language_test.cpp - the style language of skin values: fields, items,
// parameters with their bracket and quote runs, the single-colour test, file
// names in values and the paths a skin value may reach.
#include "skin/portable/style_parser.h"
#include "core/portable/colour_text.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// Allocations made while `countingAllocations` is set: the test of a long item
// checks that reading it makes none.
static std::atomic<bool> countingAllocations{false};
static std::atomic<long> allocationsCounted{0};

void *operator new(size_t size)
{
    if (countingAllocations)
        ++allocationsCounted;
    if (void *block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void operator delete(void *block) noexcept
{
    std::free(block);
}
void operator delete(void *block, size_t) noexcept
{
    std::free(block);
}

namespace {

int64_t parseColour(const std::wstring &text)
{
    return parseColourText(text, ColourTextLookups{nullptr, nullptr});
}

struct OptionsCase {
    const wchar_t *value;
    std::vector<std::pair<std::wstring, std::wstring>> items;
};

TEST(StyleLanguage, ValueSplitsIntoItems)
{
    const OptionsCase cases[] = {
        {L"font: Segoe UI, 8, bold; colour: black;", {{L"font", L"Segoe UI, 8, bold"}, {L"colour", L"black"}}},
        {L"bold", {{L"bold", L"true"}}},                      // bare word
        {L"x:", {{L"x", L"true"}}},                           // nothing after ":"
        {L";font: a", {}},                                    // leading ";" ends the list at once
        {L"a: 1;; b: 2", {{L"a", L"1"}}},                     // nothing after ";;" is seen
        {L"a: 1 : 2; b : 3 ", {{L"a", L"1"}, {L"b", L"3"}}},  // text after a second ":" dropped
        {L" : x; y", {{L"y", L"true"}}},                      // empty item name skipped
        {L"\ta :\t1", {{L"\ta", L"\t1"}}},                    // tabs are text, not trimmed
        {L"a: (1;2)", {{L"a", L"(1"}, {L"2)", L"true"}}},     // ";" splits inside brackets too
        {L"", {}},
    };
    for (const OptionsCase &c : cases) {
        std::vector<SkinOption> options;
        bool found = parseSkinOptions(c.value, options);
        EXPECT_EQ(found, !c.items.empty()) << c.value;
        ASSERT_EQ(options.size(), c.items.size()) << c.value;
        for (size_t i = 0; i < options.size(); ++i) {
            EXPECT_EQ(options[i].name, c.items[i].first) << c.value;
            EXPECT_EQ(options[i].parameters, c.items[i].second) << c.value;
            // Found in place as among the items taken apart.
            std::wstring_view parameters;
            EXPECT_TRUE(findSkinItemParameters(c.value, options[i].name, parameters)) << c.value;
            EXPECT_EQ(parameters, findSkinOption(options, options[i].name)->parameters) << c.value;
        }
        std::wstring_view none;
        EXPECT_FALSE(findSkinItemParameters(c.value, L"absent", none)) << c.value;
    }
}

TEST(StyleLanguage, FirstItemOfANameWinsCaseInsensitively)
{
    std::vector<SkinOption> options;
    ASSERT_TRUE(parseSkinOptions(L"X: 1; x: 2", options));
    const SkinOption *found = findSkinOption(options, L"x");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->parameters, L"1");
    EXPECT_EQ(findSkinOption(options, L"y"), nullptr);
    std::wstring_view parameters;
    ASSERT_TRUE(findSkinItemParameters(L"X: 1; x: 2", L"x", parameters));
    EXPECT_EQ(parameters, L"1");
}

struct ParametersCase {
    const wchar_t *parameters;
    size_t count;                     // countSkinParameters
    std::vector<std::wstring> split;  // every parameter, trimmed
};

TEST(StyleLanguage, ParametersSplitOutsideBracketsAndQuotes)
{
    const ParametersCase cases[] = {
        {L"vertical, rgb(227,239,255), rgb(182,214,255), 0.25, rgb(227,239,255), 0.75, rgb(182,214,255)",
         7,
         {L"vertical", L"rgb(227,239,255)", L"rgb(182,214,255)", L"0.25", L"rgb(227,239,255)", L"0.75",
          L"rgb(182,214,255)"}},
        {L"f(a(b), c), d", 3, {L"f(a(b)", L"c)", L"d"}},  // brackets do not nest
        {L"{a, b}, c", 2, {L"{a, b}", L"c"}},
        {L"\"a)b, c\", d", 3, {L"\"a)b", L"c\"", L"d"}},  // ")" inside quotes ends protection
        {L"'a, b\", c", 2, {L"'a, b\"", L"c"}},           // either quote closes the run
        {L"\"a, (b, c", 1, {L"\"a, (b, c"}},              // never closed: one parameter
        {L"(a, b", 1, {L"(a, b"}},
        {L"a,,b", 1, {L"a", L"", L"b"}},  // count stops at the empty one
        {L",a", 0, {L"", L"a"}},
        {L"a, ,b", 3, {L"a", L"", L"b"}},  // " " has characters before trimming
        {L"a,", 1, {L"a", L""}},
        {L"true", 1, {L"true"}},
    };
    for (const ParametersCase &c : cases) {
        EXPECT_EQ(countSkinParameters(c.parameters), c.count) << c.parameters;
        EXPECT_EQ(splitSkinParameters(c.parameters), c.split) << c.parameters;
        // Read in place, from the last parameter back to the first: each
        // earlier one reads the text from its start again.
        SkinParameterList list(c.parameters);
        EXPECT_EQ(list.count(), c.count) << c.parameters;
        std::wstring_view parameter;
        EXPECT_FALSE(list.at(int64_t(c.split.size()) + 1, parameter)) << c.parameters;
        for (size_t n = c.split.size(); n >= 1; --n) {
            ASSERT_TRUE(list.at(int64_t(n), parameter)) << c.parameters;
            EXPECT_EQ(parameter, c.split[n - 1]) << c.parameters;
        }
    }
}

TEST(StyleLanguage, ALongItemIsReadInPlace)
{
    // An item of 20,001 parameters, found and read to its end as the gradient
    // and font steps read one, makes no allocation at all: a list of its
    // parameters is a block of hundreds of kilobytes, which under Wine costs
    // the mapping of its pages at every value set.
    std::wstring value = L"colour: red; gradient: vertical";
    for (int i = 0; i < 20000; ++i)
        value += i % 2 ? L", #708090" : L", 0.5";
    value += L"; font: a, 8";
    countingAllocations = true;
    std::wstring_view parameters;
    const bool found = findSkinItemParameters(value, L"gradient", parameters);
    SkinParameterList list(parameters);
    size_t read = 0, characters = 0;
    std::wstring_view parameter;
    for (int64_t n = 1; list.at(n, parameter); ++n) {
        ++read;
        characters += parameter.size();
    }
    countingAllocations = false;
    EXPECT_TRUE(found);
    EXPECT_EQ(list.count(), 20001u);
    EXPECT_EQ(read, 20001u);
    EXPECT_EQ(characters, 8u + 10000u * 3u + 10000u * 7u);
    EXPECT_EQ(allocationsCounted, 0);
}

TEST(StyleLanguage, ParameterNumbers)
{
    struct Case {
        int64_t n;
        bool found;
        const wchar_t *text;
    };
    const Case cases[] = {{0, true, L"a"}, {1, true, L"a"}, {3, true, L"c"}, {4, false, L""}, {-1, false, L""}};
    for (const Case &c : cases) {
        std::wstring out;
        EXPECT_EQ(skinParameter(L"a, b ,c", c.n, out), c.found) << c.n;
        if (c.found) {
            EXPECT_EQ(out, c.text) << c.n;
        }
    }
}

TEST(StyleLanguage, SingleColourTest)
{
    struct Case {
        const wchar_t *value;
        bool single;
        int64_t colour;
    };
    const Case cases[] = {
        {L"black", true, 0},
        {L"#102030", true, 0x302010},
        {L"rgb(1,2,3)", true, 0x030201},
        {L"rgba(1,2,3,4)", true, 0x04010203},
        {L"getuicolour(uistyle_whidbey, buttonface, uicolourmode_default)", false, -1},  // its commas stay
        {L"font: a, 8", false, -1},
        {L"12", false, -1},             // a plain number is no colour
        {L"black;; white", false, -1},  // two ";"
    };
    for (const Case &c : cases) {
        int64_t colour = -1;
        EXPECT_EQ(isSingleSkinColour(c.value, parseColour, &colour), c.single) << c.value;
        if (c.single) {
            EXPECT_EQ(colour, c.colour) << c.value;
        }
    }
}

TEST(StyleLanguage, SingleColourIsParsedFromTheWholeValue)
{
    static std::vector<std::wstring> seen;
    seen.clear();
    auto recorder = [](const std::wstring &text) -> int64_t {
        seen.push_back(text);
        return 7;
    };
    int64_t colour = -1;
    EXPECT_TRUE(isSingleSkinColour(L"black;", recorder, &colour));
    EXPECT_EQ(colour, 7);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), L"black;");
}

TEST(StyleLanguage, FileNamesInValues)
{
    struct Case {
        const wchar_t *value;
        const wchar_t *fileName;
        bool plainNumber;
        bool namesFile;
    };
    const Case cases[] = {
        {L"image.png; width: 16", L"image.png", false, true},
        {L"  3d.png ", L"3d.png", false, true},  // begins with a digit but has letters
        {L"1.5", L"1.5", true, false},           // a plain number never names a file
        {L"1.5.7", L"1.5.7", true, false},
        {L"noext", L"noext", false, false},
        {L".png", L".png", false, false},  // nothing before the first "."
        {L"a..b", L"a..b", false, false},  // two dots in a row after the first part
        {L"sub\\pic.png", L"sub\\pic.png", false, true},
        {L"pic.png\\", L"pic.png\\", false, false},  // empty file part
        {L"a.b/c?", L"a.b/c?", false, false},        // unusable character in the file part
        {L";x.png", L";x.png", false, true},         // empty first field: the whole text
        {L" ;x.png", L"", false, false},             // first field " " has characters
        {L".", L".", false, false},
        {L"", L"", false, false},
        // A colour written whole is a colour, though its opacity holds a ".".
        {L"rgba(85,136,238,0.5)", L"rgba(85,136,238,0.5)", false, false},
        {L" RGBA ( 85, 136, 238, .5 ) ; x: 1", L"RGBA ( 85, 136, 238, .5 )", false, false},
        {L"rgb(1.5,2,3)", L"rgb(1.5,2,3)", false, false},
        // Names that merely hold a colour stay files.
        {L"rgba(1,2,3,0.5).png", L"rgba(1,2,3,0.5).png", false, true},
        {L"x.rgba(1,2,3,0.5)", L"x.rgba(1,2,3,0.5)", false, true},
        {L"rgba(1,2,3,0.5) (2).png", L"rgba(1,2,3,0.5) (2).png", false, true},
        {L"1.png", L"1.png", false, true},
    };
    for (const Case &c : cases) {
        std::wstring f = getSkinValueFileName(c.value);
        EXPECT_EQ(f, c.fileName) << c.value;
        EXPECT_EQ(isPlainNumber(f), c.plainNumber) << c.value;
        EXPECT_EQ(namesSkinFile(f, parseColour), c.namesFile) << c.value;
    }
    EXPECT_FALSE(isPlainNumber(L"1 .5"));
    EXPECT_TRUE(isPlainNumber(L"..."));
}

TEST(StyleLanguage, PathsAllowedFromSkinValues)
{
    struct Case {
        const wchar_t *path;
        bool allowed;
    };
    const Case cases[] = {
        {L"pic.png", true},
        {L"sub\\pic.png", true},
        {L"sub/./x\\..\\pic.png", true},
        {L"com10.png", true},
        {L"..\\pic.png", false},
        {L"a.b\\..\\..\\x", false},
        {L"sub\\..\\..\\sub\\x.png", false},  // climbs out, even if it comes back
        {L"c:\\windows\\x.png", false},
        {L"c:x.png", false},
        {L"\\\\server\\share\\x.png", false},
        {L"\\\\?\\c:\\x.png", false},
        {L"\\x.png", false},
        {L"/etc/x.png", false},
        {L"con.png", false},
        {L"sub\\NUL", false},
        {L"lpt1.txt", false},
        {L"x.png:stream", false},
        {L".. \\x.png", false},
        {L"...\\x.png", false},
        {L"x.png\x01", false},
        {L"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isConfinedSkinPath(c.path), c.allowed) << c.path;
}

TEST(StyleLanguage, ReplacingOneItem)
{
    struct Case {
        const wchar_t *value, *item, *itemValue, *result;
    };
    const Case cases[] = {
        {L"", L"x", L"1", L"x: 1;"},
        {L"a: 1; b: 2;", L"b", L"3", L"a: 1; b: 3;"},  // keeps the space in front
        {L"a: 1;b: 2;", L"b", L"3", L"a: 1;b: 3;"},
        {L"a: 1; ab: 2", L"b", L"3", L"a: 1; ab: 2; b: 3;"},  // a name that only contains the item
        {L"a: 1", L"a", L"2", L"a: 2"},
        {L"a: 1;", L"c", L"2", L"a: 1;c: 2;"},
        {L"bold; b: 1", L"bold", L"0", L"bold: 0; b: 1"},
        {L"a;; b: 1", L"b", L"2", L"a;; b: 1; b: 2;"},  // fields after ";;" are not seen
    };
    for (const Case &c : cases)
        EXPECT_EQ(replaceSkinItem(c.value, c.item, c.itemValue), c.result) << c.value;
}

// What the debug log of a load says about a value: each problem the readers
// would meet, and nothing for values they read whole.
TEST(StyleLanguage, ProblemsOfValues)
{
    struct Case {
        const wchar_t *value;
        std::vector<std::wstring> problems;  // each expected text is part of one problem, in order
    };
    const Case cases[] = {
        {L"font: segoe ui, 8, bold; colour: black;", {}},
        {L"gradient: vertical, rgb(227,239,255), #b6d6ff, 0.25, rgba(1,2,3,0.5);", {}},
        {L"pic.png; width: 16;; ;", {}},  // a trailing ";;" loses nothing
        {L"colour: rgb(255,zz,0;", {L"\"(\" is never closed", L"\"rgb(255,zz,0\" is no colour"}},
        {L"font: ;;;", {L"item \"font\" needs a face and a size"}},
        {L"gradient: red", {L"item \"gradient\" needs two colours"}},
        {L"a: 1;; b: 2", {L"the text after \";;\" is never read: \"b: 2\""}},
        {L": 12; c: #12345", {L"a field without an item name", L"\"#12345\" is no colour"}},
        {L"text: 'left, right", {L"\"'\" is never closed"}},
        {L"#12345", {L"\"#12345\" is no colour"}},  // a whole value meant as a colour
        {L"#123456;", {}},
        {L"font: a, 8; colour: notacolour;", {L"item \"colour\": \"notacolour\" is no colour and no number"}},
        {L"colour: 255; colour: $ff00; colour: -1; colour: navy", {}},  // numbers and colours read whole
        // Colours the parser takes, though not as written: a field that is no number reads as 0 (or as the
        // digits it starts with), a field left out as 0.
        {L"rgb(39,80,zz)", {L"\"rgb(39,80,zz)\": \"zz\" is no number: it reads as 0"}},
        {L"colour: rgb(100%, 50%, 0%)", {L"item \"colour\": \"rgb(100%, 50%, 0%)\": \"100%\" is no whole number"}},
        {L"gradient: rgb(1,2), rgba(1,2,3)",
         {L"\"rgb(1,2)\" has 2 of its 3 values", L"\"rgba(1,2,3)\" has 3 of its 4 values"}},
        {L"rgb( 39 , $50, %1 );", {}},
        {L"colour: rgba(1,2,3,\t128)", {}},  // a tab before a number is skipped by the reader
        // A kind word takes the first place: one colour after it leaves the second black.
        {L"gradient: vertical, #10284a;", {L"item \"gradient\" needs two colours after its kind \"vertical\""}},
        {L"gradient: ellipse, #10284a, #000000;", {}},
        // After a font's face and size only style words are read: a "," typed for ";" runs an item into it.
        {L"font: tahoma, 9, bold, colour: white;",
         {L"item \"font\": \"colour\" is no style word (bold, italic, underline, strikethrough) and is not read "
          L"(a \",\" typed for \";\"?)"}},
        {L"font: tahoma, 9, heavy", {L"item \"font\": \"heavy\" is no style word"}},
        {L"font: tahoma, 9, heavy, bold, other, wide",
         {L"\"heavy\" is no style word (bold, italic, underline, strikethrough) and is not read, nor 2 more"}},
        {L"font: a, 8, Italic, underlined, strike, strikeout, striked, strikethrough, underline, bold", {}},
    };
    for (const Case &c : cases) {
        const std::vector<std::wstring> problems = skinValueProblems(c.value, parseColour);
        ASSERT_EQ(problems.size(), c.problems.size()) << testing::PrintToString(problems);
        for (size_t i = 0; i < problems.size(); ++i)
            EXPECT_NE(problems[i].find(c.problems[i]), std::wstring::npos) << testing::PrintToString(problems[i]);
    }
}

}  // namespace
