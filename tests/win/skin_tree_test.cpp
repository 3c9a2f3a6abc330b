// skin_tree_test.cpp - the skin tree and the value readers: handles, names,
// the auto-update flag, lookups with colour-scheme qualification, copies of
// components and properties, the current-skin rule after every operation, and
// the readers' edge cases.
#include "skin/skin_tree.h"
#include "skin/style_language.h"
#include "core/colour.h"
#include "runtime/strings.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// Frees the skins a test made, and puts the colour scheme back.
class SkinTree : public ::testing::Test {
protected:
    // Each skin is recorded in made, so TearDown frees it even when an assertion ends the test
    // early. The auto-update flag is 1 on a new skin and is cleared here, so tests that need the
    // default call CreateSkin themselves.
    INT_PTR make(const wchar_t *name)
    {
        INT_PTR skin = CreateSkin(name);
        SetSkinAutoUpdate(skin, 0);
        made.push_back(skin);
        return skin;
    }
    void set(INT_PTR skin, const wchar_t *component, const wchar_t *state, const wchar_t *property,
             const wchar_t *value)
    {
        SetSkinProperty(skin, component, state, property, value);
    }
    void TearDown() override
    {
        // A skin that a test frees itself stays out of made, so that each handle is released once.
        for (INT_PTR skin : made)
            FreeSkin(skin);
        // The scheme name is a global that outlives the fixture. Without this line a test that
        // sets "blue" would change the lookups of the tests after it.
        colourSchemeName = savedScheme;
    }
    std::vector<INT_PTR> made;
    // This initialiser runs when the fixture is constructed, which is once per test and before the
    // test body, so it holds the scheme from before any change.
    std::wstring savedScheme = colourSchemeName;
};

TEST_F(SkinTree, FindingSkinsByName)
{
    INT_PTR first = make(L"sysButtonSkin");
    INT_PTR copy = CopySkin(first);
    // CopySkin returns a new skin that the caller must free. It did not come from make, so it is
    // added by hand.
    made.push_back(copy);
    struct Case {
        const wchar_t *name;
        INT_PTR found;
    };
    // Both skins carry the same name, so the first case also fixes the search order: the original
    // comes before its copy. The last case shows that a prefix of a name is no match.
    const Case cases[] = {
        {L"  SYSBUTTONSKIN  ", first},  // lower-cased and trimmed; the first of two wins
        {L"\tsysButtonSkin", 0},        // tabs are not trimmed
        {L"sysButton", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindSkin(c.name), c.found) << c.name;
    // Only the comparison ignores case. The copy keeps the name in its original spelling, capital
    // letters included.
    EXPECT_STREQ(GetSkinName(copy), L"sysButtonSkin");
}

TEST_F(SkinTree, HandlesNamesAndFlags)
{
    INT_PTR empty = make(L"");
    EXPECT_NE(empty, 0);
    EXPECT_STREQ(GetSkinName(empty), L"");
    // The name is stored as given, with its outer spaces and capitals. Trimming and lower-casing
    // belong to the search in FindSkin, not to the setter.
    EXPECT_EQ(SetSkinName(empty, L" Mixed Case "), 1);
    EXPECT_STREQ(GetSkinName(empty), L" Mixed Case ");

    // This skin bypasses make because the test needs the flag's initial value, and because it
    // frees the skin itself below.
    INT_PTR skin = CreateSkin(L"flags");
    EXPECT_EQ(GetSkinAutoUpdate(skin), 1);
    // The result reports that the handle was valid, not that the flag changed: 2 returns 1, yet
    // the flag keeps its old value.
    EXPECT_EQ(SetSkinAutoUpdate(skin, 2), 1);  // other values leave the flag
    EXPECT_EQ(GetSkinAutoUpdate(skin), 1);
    EXPECT_EQ(SetSkinAutoUpdate(skin, 0), 1);
    EXPECT_EQ(GetSkinAutoUpdate(skin), 0);
    EXPECT_EQ(FreeSkin(skin), 1);

    // A freed skin, 0 and addresses that are no skin are refused everywhere.
    int local = 0;
    // The refused value depends on the return type: 0 from the calls that return numbers or
    // handles, an empty text from GetSkinName. A 0 from GetSkinAutoUpdate can therefore mean
    // either a cleared flag or a bad handle.
    for (INT_PTR bad : {skin, INT_PTR(0), INT_PTR(&local), INT_PTR(-1)}) {
        EXPECT_EQ(IsSkin(bad), 0);
        EXPECT_STREQ(GetSkinName(bad), L"");
        EXPECT_EQ(SetSkinName(bad, L"x"), 0);
        EXPECT_EQ(GetSkinAutoUpdate(bad), 0);
        EXPECT_EQ(SetSkinAutoUpdate(bad, 1), 0);
        EXPECT_EQ(FreeSkin(bad), 0);
        EXPECT_EQ(CopySkin(bad), 0);
        EXPECT_EQ(SetSkinProperty(bad, L"a", L"b", L"c", L"d"), 0);
        EXPECT_EQ(CopySkinComponent(bad, L"a", L"b"), 0);
        // The two-skin copy is tried with the bad handle on either side, as both source and
        // destination have to be checked.
        EXPECT_EQ(CopySkinProperties(bad, empty), 0);
        EXPECT_EQ(CopySkinProperties(empty, bad), 0);
    }
}

TEST_F(SkinTree, CurrentSkinSurvivesEveryReaderAndSetter)
{
    INT_PTR mine = make(L"mine"), other = make(L"other");
    set(other, L"buttonex", L"normal", L"font", L"font: arial, 8; colour: red");
    // Nearly all the operations work on the other skin, so each has a reason to move the cursor
    // off mine and must put it back. Failing lookups are included because an early return has to
    // restore it too.
    const std::vector<std::function<void()>> operations = {
        [&] { FindSkin(L"mine"); },
        [&] { GetSkinName(other); },
        [&] { SetSkinName(other, L"other"); },
        [&] { GetSkinAutoUpdate(other); },
        [&] { SetSkinAutoUpdate(other, 0); },
        [&] { CopySkinProperties(other, other); },
        [&] { readSkinPropertyText(other, L"buttonex", L"normal", L"font"); },
        [&] { readSkinPropertyColour(other, L"buttonex", L"normal", L"font"); },
        [&] { readSkinPropertyItem(other, L"buttonex", L"normal", L"font", L"colour"); },
        [&] { countSkinItemParameters(other, L"buttonex", L"normal", L"font", L"font"); },
        [&] { readSkinItemParameter(other, L"buttonex", L"normal", L"font", L"font", 1); },
        [&] { readSkinItemColour(other, L"buttonex", L"normal", L"font", L"colour", 1); },
        [&] { readSkinPropertyText(INT_PTR(1), L"a", L"b", L"c"); },  // skin not found
        [&] { GetSkinProperty(other, L"buttonex", L"normal", L"missing"); },
        [&] { GetSkinPropertyItem(other, L"buttonex", L"normal", L"font", L"font"); },
        [&] { GetSkinItemParameter(other, L"buttonex", L"normal", L"font", L"font", 2); },
        [&] { GetSkinItemColour(other, L"buttonex", L"normal", L"font", L"colour", 1); },
        [&] { getSkinPropertyObject(other, L"buttonex", L"normal", L"font"); },
        [&] { getSkinPropertyTag(other, L"buttonex", L"normal", L"font"); },
        [&] { setSkinPropertyObject(other, L"buttonex", L"normal", L"image", 0); },
        [&] { setSkinPropertyTag(other, L"buttonex", L"normal", L"image", 0); },
        [&] { findOrAddSkinPropertyIn(other, L"x", L"y", L"z"); },
        [&] { SetSkinProperty(other, L"buttonex", L"normal", L"colour", L"blue"); },
        [&] { SetSkinPropertyItem(other, L"buttonex", L"normal", L"font", L"colour", L"green"); },
    };
    for (size_t i = 0; i < operations.size(); ++i) {
        // The cursor is set again for each operation, so one that fails to restore it does not
        // make the following ones fail as well. The index in the message tells which one it was.
        ASSERT_EQ(IsSkin(mine), 1);  // leaves the cursor on the skin
        operations[i]();
        // A handle is the address of its Skin record, which is why it can be compared with the
        // pointer from currentSkin after a cast.
        EXPECT_EQ(currentSkin(), reinterpret_cast<Skin *>(mine)) << "operation " << i;
    }
    // With no skin current, none is current afterwards.
    skinList.resetCursor();
    // Restoring must also cover the null cursor. Here the reader has to walk to the other skin and
    // still leave no skin current.
    readSkinPropertyText(other, L"buttonex", L"normal", L"font");
    EXPECT_EQ(currentSkin(), nullptr);
}

TEST_F(SkinTree, OperationsThatMoveTheCursor)
{
    INT_PTR a = make(L"a");
    // This skin is created directly because the test frees it halfway through, and so that
    // CreateSkin is the last call before the cursor is checked.
    INT_PTR b = CreateSkin(L"b");
    EXPECT_EQ(currentSkin(), reinterpret_cast<Skin *>(b));  // CreateSkin: on the new skin
    INT_PTR c = make(L"c");
    IsSkin(c);
    // The list is a, b, c with the cursor on c. Ending on a shows that freeing moves the cursor to
    // the predecessor of b, and does not leave it where it stood.
    EXPECT_EQ(FreeSkin(b), 1);
    EXPECT_EQ(currentSkin(), reinterpret_cast<Skin *>(a));  // the skin before the freed one
    // After b is gone the list is a, c. The walk for an unknown handle passes both and ends on c,
    // so a failed IsSkin still changes the current skin.
    EXPECT_EQ(IsSkin(INT_PTR(1)), 0);
    EXPECT_EQ(currentSkin(), reinterpret_cast<Skin *>(c));  // a failed walk stops on the last skin
    IsSkin(c);
    INT_PTR copy = CopySkin(a);
    made.push_back(copy);
    EXPECT_EQ(currentSkin(), reinterpret_cast<Skin *>(copy));
}

TEST_F(SkinTree, SchemeVariantsOverridePropertyByProperty)
{
    INT_PTR skin = make(L"schemes");
    set(skin, L"explorerbar", L"normal", L"both", L"plain");
    set(skin, L"explorerbar", L"normal", L"plainonly", L"plain");
    set(skin, L"explorerbar:blue", L"normal", L"both", L"variant");
    set(skin, L"explorerbar:blue", L"normal", L"blueonly", L"variant");
    colourSchemeName = L"blue";
    struct Case {
        const wchar_t *component, *property, *value;
    };
    // With "blue" in force a plain name is tried as "explorerbar:blue" first, then as
    // "explorerbar". The fallback works for each property: "both" comes from the variant, while
    // "plainonly", which the variant lacks, comes from the plain component. A name that asks for
    // silver gets the plain value and not the blue one.
    const Case cases[] = {
        {L"explorerbar", L"both", L"variant"},
        {L"ExplorerBar", L"plainonly", L"plain"},  // falls back to the plain component
        {L"explorerbar", L"blueonly", L"variant"},
        {L"explorerbar : blue ", L"plainonly", L"plain"},
        {L"explorerbar:silver", L"both", L"plain"},  // a variant the skin lacks
    };
    for (const Case &c : cases)
        EXPECT_EQ(readSkinPropertyText(skin, c.component, L"normal", c.property), c.value)
            << c.component << " " << c.property;
    // The scheme is consulted at each lookup, so changing the global takes effect on a skin that
    // is already filled. No silver variant exists here, which leaves the plain value.
    colourSchemeName = L"silver";
    EXPECT_EQ(readSkinPropertyText(skin, L"explorerbar", L"normal", L"both"), L"plain");
}

TEST_F(SkinTree, ObjectsAndTagsOnNormalisedNames)
{
    INT_PTR skin = make(L"objects");
    EXPECT_EQ(setSkinPropertyObject(skin, L" SplitterEx : Silver ", L"HOT", L"Background", 1234), 1);
    EXPECT_EQ(setSkinPropertyTag(skin, L"splitterex:silver", L"hot", L"background", 5), 1);
    Skin *record = reinterpret_cast<Skin *>(skin);
    // One component after two differently spelled calls proves that both names were reduced to the
    // same form: lower case, with the spaces around the colon removed.
    ASSERT_EQ(record->components.count(), 1u);
    EXPECT_EQ(record->components.begin()->name, L"splitterex:silver");
    EXPECT_EQ(getSkinPropertyObject(skin, L"SPLITTEREX:SILVER", L"hot", L"background"), 1234u);
    EXPECT_EQ(getSkinPropertyTag(skin, L"splitterex:silver", L"Hot", L"background"), 5);
    // The fallback does not run the other way. The object sits under the silver variant only, so
    // asking for the plain component finds none and gives 0.
    EXPECT_EQ(getSkinPropertyObject(skin, L"splitterex", L"hot", L"background"), 0u);
    // A handle stored by a caller stays the caller's: freeing the skin leaves it.
    EXPECT_EQ(record->components.begin()->states.begin()->properties.begin()->share, nullptr);
}

TEST_F(SkinTree, OnlyTheFirstComponentOfANameIsSearched)
{
    INT_PTR skin = make(L"dupes");
    set(skin, L"a", L"normal", L"x", L"1");
    set(skin, L"b", L"normal", L"p", L"2");             // component cursor now on "b"
    // The new component has the contents of "b", including "p". A lookup of "a" stops at the first
    // component of that name, which holds only "x", so "p" is not found in the second.
    EXPECT_EQ(CopySkinComponent(skin, L"b", L"a"), 1);  // a second "a", after "b"
    EXPECT_EQ(readSkinPropertyText(skin, L"a", L"normal", L"p"), L"");
    // A copy whose source is absent adds nothing and must leave the component cursor on the first
    // "a", because the place of the next copy in the expected order below depends on it.
    EXPECT_EQ(CopySkinComponent(skin, L"nothing", L"c"), 0);
    EXPECT_EQ(CopySkinComponent(skin, L"b", L"Copied"), 1);                  // stored as written
    EXPECT_EQ(readSkinPropertyText(skin, L"Copied", L"normal", L"p"), L"");  // readers lower-case
    EXPECT_EQ(CopySkinComponent(skin, L"b", L"copied2"), 1);
    EXPECT_EQ(readSkinPropertyText(skin, L"copied2", L"normal", L"p"), L"2");
    Skin *record = reinterpret_cast<Skin *>(skin);
    std::vector<std::wstring> names;
    for (const SkinComponent &c : record->components)
        names.push_back(c.name);
    // Each copy goes after the component the cursor stood on when the call began:
    // the reader before it left the cursor on the first "a", then on the last.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"Copied", L"b", L"a", L"copied2"}));
}

TEST_F(SkinTree, CopiesDuplicateTexts)
{
    INT_PTR source = make(L"source");
    set(source, L"c", L"normal", L"keep", L"1");
    set(source, L"c", L"normal", L"change", L"2");
    // Changing one property in the copy and then reading both skins shows that they share no text.
    // The source keeps "2" while the copy has "3".
    INT_PTR copy = CopySkin(source);
    made.push_back(copy);
    set(copy, L"c", L"normal", L"change", L"3");
    EXPECT_EQ(readSkinPropertyText(source, L"c", L"normal", L"change"), L"2");
    EXPECT_EQ(readSkinPropertyText(copy, L"c", L"normal", L"change"), L"3");

    INT_PTR destination = make(L"destination");
    set(destination, L"c", L"normal", L"keep", L"old");
    set(destination, L"d", L"hot", L"own", L"mine");
    // This is a merge, not a replacement: "keep" is overwritten, "change" is added, and the
    // destination's own component "d" stays.
    EXPECT_EQ(CopySkinProperties(source, destination), 1);
    EXPECT_EQ(readSkinPropertyText(destination, L"c", L"normal", L"keep"), L"1");
    EXPECT_EQ(readSkinPropertyText(destination, L"c", L"normal", L"change"), L"2");
    EXPECT_EQ(readSkinPropertyText(destination, L"d", L"hot", L"own"), L"mine");
}

// One value with the results expected from each reader. A null text stands for the whole value in
// lower case, and a null itemText skips that check. A colour of -1 means the value is no colour.
struct ReaderCase {
    const wchar_t *value;
    const wchar_t *item;
    const wchar_t *text;      // readSkinPropertyText
    int64_t colour;           // readSkinPropertyColour
    const wchar_t *itemText;  // readSkinPropertyItem
    int64_t count;            // countSkinItemParameters
    // Parameters count from 1, and the font case shows that 0 gives the first one too. A number
    // past the count gives an empty text and the colour -1.
    int64_t n;
    const wchar_t *parameter;  // readSkinItemParameter n
    int64_t itemColour;        // readSkinItemColour n
};

TEST_F(SkinTree, ReadersTakeValuesApart)
{
    // The commas inside rgb( ) do not separate parameters, so this value has seven. The third is
    // rgb(182,214,255), which reads as 182 + 214*256 + 255*65536 = 16766646, or 0xFFD6B6, with red
    // in the lowest byte.
    const wchar_t *gradient = L"gradient: vertical, rgb(227,239,255), rgb(182,214,255), 0.25, rgb(227,239,255), "
                              L"0.75, rgb(182,214,255);";
    // A value that is a colour as a whole reads as its decimal number, so "black" gives "0", but
    // inside a longer text the word stays as written. For rgba the bytes run the other way from
    // rgb: rgba(1,2,3,4) is 0x04010203, with the fourth number on top and the first above the
    // second and third. A bare word such as "bold" acts as an item whose value is "true".
    const ReaderCase cases[] = {
        {L"font: Segoe UI, 8, bold; colour: black;", L"colour", L"font: segoe ui, 8, bold; colour: black;", -1, L"0", 1,
         1, L"0", 0},
        {L"font: Segoe UI, 8, bold; colour: black;", L"font", nullptr, -1, L"segoe ui, 8, bold", 3, 0, L"segoe ui", -1},
        {L"font: Segoe UI, 8, bold; colour: black;", L"", nullptr, -1, L"font: segoe ui, 8, bold", 0, 1, L"", -1},
        {gradient, L"gradient", nullptr, -1, nullptr, 7, 3, L"16766646", 0xFFD6B6},
        {gradient, L"gradient", nullptr, -1, nullptr, 7, 8, L"", -1},
        {L"bold", L"bold", L"bold", -1, L"true", 1, 1, L"true", -1},
        {L";a: 1;", L"a", L";a: 1;", -1, L"a: 1", 0, 1, L"", -1},  // no items at all
        {L"a: 1;; b: 2", L"b", nullptr, -1, L"", 0, 1, L"", -1},   // hidden after ";;"
        {L"a: 1 : 2", L"a", nullptr, -1, L"1", 1, 1, L"1", -1},
        {L"black", L"", L"0", 0, L"black", 0, 1, L"", -1},
        {L"black;;", L"", L"black;;", -1, L"black", 0, 1, L"", -1},
        {L"12", L"", L"12", -1, L"12", 0, 1, L"", -1},
        {L"rgba(1,2,3,4)", L"", L"67174915", 0x04010203, nullptr, 0, 1, L"", -1},
        {L"getuicolour(uistyle_whidbey, 0, uicolourmode_default)", L"", nullptr, -1, nullptr, 0, 1, L"", -1},
    };
    INT_PTR skin = make(L"readers");
    // Every case overwrites the same property, so each round also shows that the readers see the
    // latest value and keep nothing from the one before.
    for (const ReaderCase &c : cases) {
        set(skin, L"c", L"s", L"p", c.value);
        // The expected text may point into this string, so it has to live until the end of the
        // round.
        std::wstring value = rt::lowerCase(c.value);
        const wchar_t *expectText = c.text ? c.text : value.c_str();
        EXPECT_EQ(readSkinPropertyText(skin, L"c", L"s", L"p"), expectText) << c.value;
        EXPECT_EQ(readSkinPropertyColour(skin, L"c", L"s", L"p"), c.colour) << c.value;
        if (c.itemText) {
            EXPECT_EQ(readSkinPropertyItem(skin, L"c", L"s", L"p", c.item), c.itemText) << c.value;
        }
        EXPECT_EQ(countSkinItemParameters(skin, L"c", L"s", L"p", c.item), c.count) << c.value;
        EXPECT_EQ(readSkinItemParameter(skin, L"c", L"s", L"p", c.item, c.n), c.parameter) << c.value;
        EXPECT_EQ(GetSkinItemColour(skin, L"c", L"s", L"p", c.item, c.n), c.itemColour) << c.value;
    }
    // Missing properties give each reader's failure value.
    EXPECT_STREQ(GetSkinProperty(skin, L"c", L"s", L"missing"), L"");
    EXPECT_STREQ(GetSkinPropertyItem(skin, L"c", L"s", L"missing", L"a"), L"");
    EXPECT_STREQ(GetSkinItemParameter(skin, L"c", L"s", L"missing", L"a", 1), L"");
    EXPECT_EQ(readSkinPropertyColour(skin, L"c", L"s", L"missing"), -1);
}

TEST_F(SkinTree, ValuesAreStoredInLowerCase)
{
    INT_PTR skin = make(L"case");
    set(skin, L"ButtonEx", L"Normal", L"Caption", L"Hello WORLD");
    // Names and value are both lower-cased, so the capitals of a caption cannot be recovered
    // through the reader.
    EXPECT_STREQ(GetSkinProperty(skin, L"buttonex", L"normal", L"caption"), L"hello world");
}

}  // namespace
