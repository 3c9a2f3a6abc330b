// Strings, CRC-32, the cursor list and list removal of the runtime layer.
#include "runtime/portable/crc32.h"
#include "runtime/portable/cursor_list.h"
#include "runtime/portable/list_removal.h"
#include "runtime/portable/strings.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace rt;

TEST(RuntimeStrings, CaseMappingCoversTheToolkitScripts)
{
    struct {
        const wchar_t *upper, *lower;
    } cases[] = {
        {L"BUTTONEX:BLUE", L"buttonex:blue"},
        {L"\u00C0\u00C9\u00DE \u00D7", L"\u00E0\u00E9\u00FE \u00D7"},  // Latin-1; the sign stays
        {L"\u0100\u0139\u0178", L"\u0101\u013A\u00FF"},                // Latin Extended-A
        {L"\u0391\u03A3\u038F", L"\u03B1\u03C3\u03CE"},                // Greek
        {L"\u0416\u0401", L"\u0436\u0451"},                            // Cyrillic
        {L"123 \t;", L"123 \t;"},
    };
    // Each row is checked in both directions, so it may hold only pairs that map back to each
    // other. U+00FF pairs with U+0178, outside Latin-1, so adding a fixed offset within the block
    // would fail here.
    for (const auto &c : cases) {
        EXPECT_EQ(lowerCase(c.upper), c.lower) << "lower of case " << toUtf8(c.upper);
        EXPECT_EQ(upperCase(c.lower), c.upper) << "upper of case " << toUtf8(c.lower);
    }
    // Tested apart from the table because the way back differs: U+03A3 lowers to U+03C3, not to
    // the U+03C2 it came from.
    EXPECT_EQ(upperChar(L'\u03C2'), L'\u03A3');  // final sigma has no lower form of its own
}

TEST(RuntimeStrings, TrimRemovesSpacesOnly)
{
    EXPECT_EQ(trim(L"  a b  "), L"a b");
    // A tab at either end stops the trimming at once, so the spaces behind it stay as well.
    EXPECT_EQ(trim(L"\t a \t"), L"\t a \t");
    EXPECT_EQ(trim(L"    "), L"");
    EXPECT_EQ(trimLeft(L"  x "), L"x ");
    EXPECT_EQ(trimRight(L"  x "), L"  x");
}

TEST(RuntimeStrings, FieldsCountFromOne)
{
    // Field 0 and fields past the last give an empty text, the same as a field that is really
    // empty, such as the third of a;b;;c. A caller who must tell them apart needs countFields. An
    // empty separator never splits, so field 1 is the whole text.
    struct {
        const wchar_t *text, *sep;
        int n;
        const wchar_t *want;
    } cases[] = {
        {L"a;b;;c", L";", 1, L"a"}, {L"a;b;;c", L";", 3, L""}, {L"a;b;;c", L";", 4, L"c"}, {L"a;b;;c", L";", 5, L""},
        {L"a;b", L";", 0, L""},     {L"x::y", L"::", 2, L"y"}, {L"abc", L"", 1, L"abc"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(field(c.text, c.n, c.sep), c.want) << toUtf8(c.text) << " field " << c.n;
    EXPECT_EQ(countFields(L"a;b;;c", L";"), 4);
    // An empty text still has one field, the empty one, so a loop from 1 to the count runs once
    // for it.
    EXPECT_EQ(countFields(L"", L";"), 1);
}

TEST(RuntimeStrings, FindAndReplace)
{
    // Positions count from 0 in the whole text, not from the start position: the match at 1 lies
    // before the start at 2 and is skipped, and the next one is at 4.
    EXPECT_EQ(find(L"abcabc", L"bc", 2), 4u);
    EXPECT_EQ(find(L"abc", L"x"), npos);
    // A start beyond the end finds nothing, even though an empty text would otherwise match
    // anywhere.
    EXPECT_EQ(find(L"abc", L"", 9), npos);
    EXPECT_EQ(findNoCase(L"Hello World", L"WORLD"), 6u);
    EXPECT_EQ(replaceAll(L"aaa", L"a", L"aa"), L"aaaaaa");  // no rescan of inserted text
    EXPECT_EQ(replaceAll(L"c:\\x\\pic.png;width:3", L"c:\\x\\pic.png", L""), L";width:3");
    // An empty search text matches between all characters, so it is treated as nothing to replace
    // and the text comes back unchanged.
    EXPECT_EQ(replaceAll(L"abc", L"", L"z"), L"abc");
}

TEST(RuntimeStrings, NumbersToAndFromText)
{
    // The smallest 64-bit value is written as a subtraction because 9223372036854775808 alone does
    // not fit a signed literal. It has no positive counterpart either, so a conversion that simply
    // negates it would overflow.
    EXPECT_EQ(decimalText(std::int64_t(-9223372036854775807LL - 1)), L"-9223372036854775808");
    // Exact halves go to the even digit: 2.5 gives 2, 3.5 gives 4, 0.125 gives 0.12 and 0.375
    // gives 0.38. These values are exact in binary, so the ties are real. A negative number that
    // rounds to zero loses its sign.
    struct {
        double v;
        int d;
        const wchar_t *want;
    } reals[] = {
        {2.5, 0, L"2"},     {3.5, 0, L"4"},       {-2.5, 0, L"-2"},    {0.125, 2, L"0.12"},        {0.375, 2, L"0.38"},
        {1.0, 3, L"1.000"}, {-0.001, 2, L"0.00"}, {-1.25, 1, L"-1.2"}, {12345.678, 1, L"12345.7"},
    };
    for (const auto &r : reals)
        EXPECT_EQ(decimalText(r.v, r.d), r.want) << r.v << " with " << r.d;
    EXPECT_EQ(hexText(0xABCu, 4), L"0ABC");

    // Leading blanks and tabs are skipped and reading stops at the first character that is no
    // digit. A number beyond 64 bits gives the nearest limit instead of wrapping around.
    struct {
        const wchar_t *text;
        std::int64_t want;
    } ints[] = {
        {L" \t-42x", -42},
        {L"+7", 7},
        {L"abc", 0},
        {L"", 0},
        {L"99999999999999999999", 9223372036854775807LL},
        {L"-99999999999999999999", -9223372036854775807LL - 1},
    };
    for (const auto &c : ints)
        EXPECT_EQ(readInteger(c.text), c.want) << toUtf8(c.text);
    // The exponent is applied, -1.5 times 100, and the letter behind it ends the number without an
    // error.
    EXPECT_DOUBLE_EQ(readDecimal(L"  -1.5e2z"), -150.0);
    EXPECT_DOUBLE_EQ(readDecimal(L".5"), 0.5);
    // Hex notation and the word inf, which the C library's strtod would accept, are not numbers
    // here: reading ends at the x, leaving 0, and inf gives 0 too.
    EXPECT_DOUBLE_EQ(readDecimal(L"0x10"), 0.0);
    EXPECT_DOUBLE_EQ(readDecimal(L"inf"), 0.0);
    // An exponent sign with no digits after it is ignored, so the 3 before it still counts.
    EXPECT_DOUBLE_EQ(readDecimal(L"3e"), 3.0);
}

TEST(RuntimeStrings, PathParts)
{
    EXPECT_EQ(pathFilePart(L"c:\\a/b\\pic.PNG"), L"pic.PNG");
    // The folder keeps its closing separator, so folder part plus file part gives the full path
    // again. Both slash kinds count as separators.
    EXPECT_EQ(pathFolderPart(L"c:\\a/b\\pic.PNG"), L"c:\\a/b\\");
    EXPECT_EQ(pathFolderPart(L"pic.png"), L"");
    EXPECT_EQ(pathExtension(L"dir.x\\name.tar.skn"), L"skn");
    // The dot belongs to the folder name; a search for the last dot must not go back past the last
    // separator.
    EXPECT_EQ(pathExtension(L"dir.x\\name"), L"");
}

TEST(RuntimeStrings, Utf8RoundTripAndMalformedInput)
{
    const std::wstring text = L"a\u00E9\u20AC\U0001F600z";
    const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
    EXPECT_EQ(toUtf8(text), utf8);
    EXPECT_EQ(fromUtf8(utf8), text);
    // Where wchar_t has 16 bits, the six units are a, U+00E9, U+20AC, two surrogates and z. With
    // 32 bits the emoji is a single unit, so the size is not checked there.
    if (sizeof(wchar_t) == 2) {
        EXPECT_EQ(text.size(), 6u);  // the emoji is a surrogate pair
    }
    // The number of replacement characters matters as well as their presence: the two bytes of the
    // overlong slash give one each, while an encoded surrogate or a value past the end of Unicode
    // gives one for the whole sequence.
    struct {
        std::string bytes;
        std::wstring want;
    } bad[] = {
        {"\xC0\xAF", L"\uFFFD\uFFFD"},                                   // overlong "/"
        {"\xED\xA0\x80x", L"\uFFFDx"},                                   // encoded surrogate
        {"\xE2\x82", L"\uFFFD"},                                         // truncated
        {"\xFF", L"\uFFFD"},           {"\xF4\x90\x80\x80", L"\uFFFD"},  // past U+10FFFF
    };
    for (const auto &b : bad)
        EXPECT_EQ(fromUtf8(b.bytes), b.want);
    std::wstring lone;
    lone.push_back(wchar_t(0xD800));
    lone.push_back(L'x');
    EXPECT_EQ(toUtf8(lone), "\xEF\xBF\xBDx");
}

TEST(RuntimeCrc32, MatchesTheStandardCheckValue)
{
    // 0xCBF43926 is the published check value of the common CRC-32 for these nine digits, so a
    // wrong polynomial, bit order or final inversion shows up here.
    EXPECT_EQ(crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32Text("123456789", 9), L"CBF43926");
    // With length 0 the pointer may be null. The text form has no leading zeros, so a checksum of
    // 0 is written as a single digit.
    EXPECT_EQ(crc32(nullptr, 0), 0u);
    EXPECT_EQ(crc32Text("", 0), L"0");
}

// ---- cursor list ----------------------------------------------------------------

struct Node {
    std::wstring name;
    // A list inside the element lets the copy test see whether copying reaches below the top
    // level.
    CursorList<std::wstring> texts;
};

// Iterates over a const list and not with next(), so checking the names leaves the cursor where
// the test put it.
static std::vector<std::wstring> names(const CursorList<Node> &list)
{
    std::vector<std::wstring> out;
    for (const Node &n : list)
        out.push_back(n.name);
    return out;
}

TEST(RuntimeCursorList, WalkStopsOnTheLastElement)
{
    CursorList<Node> list;
    EXPECT_FALSE(list.next());
    EXPECT_EQ(list.current(), nullptr);
    list.append({L"a", {}});
    list.append({L"b", {}});
    list.resetCursor();
    ASSERT_TRUE(list.next());
    EXPECT_EQ(list.current()->name, L"a");
    ASSERT_TRUE(list.next());
    // At the end next() reports false but stays on the last element. A loop on its result ends
    // correctly, but the cursor is not on none afterwards.
    EXPECT_FALSE(list.next());
    ASSERT_NE(list.current(), nullptr);
    EXPECT_EQ(list.current()->name, L"b");
}

TEST(RuntimeCursorList, AddInsertAndDeleteFollowTheCursor)
{
    CursorList<Node> list;
    // The address is used again after several insertions, so elements must stay where they are in
    // memory while the list changes around them.
    Node *a = &list.addAfterCurrent({L"a", {}});
    list.addAfterCurrent({L"c", {}});
    list.select(a);
    list.addAfterCurrent({L"b", {}});  // after the current element
    EXPECT_EQ(list.current()->name, L"b");
    list.resetCursor();
    list.addAfterCurrent({L"front", {}});  // on none: at the front
    EXPECT_EQ(names(list), (std::vector<std::wstring>{L"front", L"a", L"b", L"c"}));

    // A successful insertBefore moves the cursor to the new element; with an unknown target it
    // returns null and changes neither list nor cursor.
    Node *z = list.insertBefore(a, {L"z", {}});
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(list.current(), z);
    EXPECT_EQ(names(list), (std::vector<std::wstring>{L"front", L"z", L"a", L"b", L"c"}));
    Node stranger;
    EXPECT_EQ(list.insertBefore(&stranger, {L"no", {}}), nullptr);
    EXPECT_FALSE(list.select(&stranger));
    EXPECT_EQ(list.current(), z);  // a failed select leaves the cursor

    // From front, z, a, b, c the first deletion takes a and steps back to z. The second takes
    // front, which has nothing before it, so the cursor is on none and a third deletion does
    // nothing.
    list.select(a);
    ASSERT_TRUE(list.deleteCurrent());
    EXPECT_EQ(list.current(), z);  // on the element before
    list.first();
    ASSERT_TRUE(list.deleteCurrent());
    EXPECT_EQ(list.current(), nullptr);  // the first was removed: on none
    EXPECT_FALSE(list.deleteCurrent());
    EXPECT_EQ(names(list), (std::vector<std::wstring>{L"z", L"b", L"c"}));
    EXPECT_EQ(list.count(), 3u);
}

TEST(RuntimeCursorList, CopyIsDeepAndKeepsTheCursorPosition)
{
    CursorList<Node> list;
    Node &a = list.append({L"a", {}});
    a.texts.append(L"one");
    list.append({L"b", {}});
    list.first();
    CursorList<Node> copy(list);
    ASSERT_NE(copy.current(), nullptr);
    EXPECT_NE(copy.current(), list.current());  // its own element
    EXPECT_EQ(copy.current()->name, L"a");
    // Changes the inner list of the copy; if both lists shared it, the check on the source below
    // would see the new text.
    copy.current()->texts.first()->assign(L"changed");
    EXPECT_EQ(*a.texts.first(), L"one");

    Node *bInList = &*std::next(list.begin());
    list.select(bInList);
    CursorList<Node> moved(std::move(list));
    EXPECT_EQ(moved.current(), bInList);  // moving keeps addresses and cursor
}

TEST(RuntimeCursorList, KeeperPutsTheCursorBack)
{
    CursorList<int> list;
    list.append(1);
    int *two = &list.append(2);
    list.append(3);
    list.select(two);
    {
        // The keeper notes the cursor when it is made and restores it when the block ends, so the
        // braces decide when that happens. Appending in between does not disturb the noted
        // element.
        CursorKeeper<int> keep(list);
        list.first();
        list.append(4);
    }
    EXPECT_EQ(list.current(), two);
    list.resetCursor();
    {
        // A cursor on none is a position too and has to come back as none, not stay on the last
        // element.
        CursorKeeper<int> keep(list);
        list.last();
    }
    EXPECT_EQ(list.current(), nullptr);
}

TEST(RuntimeCursorList, RemovingAnElementByAddressKeepsTheCursorElsewhere)
{
    CursorList<int> list;
    int *one = &list.append(1);
    int *two = &list.append(2);
    int *three = &list.append(3);
    list.select(three);
    EXPECT_TRUE(removeElement(list, two));
    EXPECT_EQ(list.current(), three);  // the cursor stays on another element
    EXPECT_TRUE(removeElement(list, three));
    EXPECT_EQ(list.current(), nullptr);  // ... and is reset when it stood on the one removed
    // Equal in value to the first element but at another address, so a comparison by value would
    // wrongly remove that element.
    const int elsewhere = 1;
    EXPECT_FALSE(removeElement(list, &elsewhere));
    ASSERT_EQ(list.count(), 1u);
    EXPECT_EQ(list.first(), one);
}

// ---- named cursor list ------------------------------------------------------------

// What a walk from the start gives: the first record of that name, the cursor
// on it, or on the last record when none has it.
static const Node *walkedTo(const NamedCursorList<Node> &list, const std::wstring &name, long &cursor)
{
    // Starts at -1 so the first increment gives index 0.
    long at = -1;
    for (const Node &n : list) {
        ++at;
        if (n.name == name) {
            cursor = at;
            return &n;
        }
    }
    // Converted to long before the subtraction, so an empty list gives -1 and not a wrapped
    // unsigned number.
    cursor = long(list.count()) - 1;
    return nullptr;
}

TEST(RuntimeNamedCursorList, IndexAnswersAsAWalkThroughEveryChange)
{
    // Random changes to a list that grows past the index threshold and back,
    // with names repeating; after each, look-ups must equal a walk.
    NamedCursorList<Node> list;
    // The fixed seed repeats the same sequence on each run, so a failing step number can be
    // reproduced.
    unsigned seed = 12345;
    auto random = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        // Takes the higher bits, since the low bits of such a generator repeat after a short
        // period.
        return (seed >> 16) % n;
    };
    auto nameOf = [](unsigned n) { return L"n" + std::to_wstring(n); };
    for (int step = 0; step < 3000; ++step) {
        // Of 100 draws 60 append, 15 insert, 10 delete, 3 copy and 1 clears; the other 11 change
        // nothing and only look up. Additions far outnumber deletions, so the list grows between
        // clears.
        const unsigned op = random(100);
        if (op < 60) {
            list.append({nameOf(random(80)), {}});
        } else if (op < 75) {
            list.walkToName(nameOf(random(80)));
            list.addAfterCurrent({nameOf(random(80)), {}});  // may stand before a record of the same name
        } else if (op < 85) {
            if (!list.empty()) {
                // If the name is missing, the walk ends on the last record and that one is
                // deleted, so the removal covers both the middle and the end of the list.
                list.walkToName(nameOf(random(80)));
                list.deleteCurrent();
            }
        } else if (op < 88) {
            NamedCursorList<Node> copy(list);  // a copy answers about its own records
            const std::wstring name = nameOf(random(80));
            long cursor;
            const Node *expected = walkedTo(copy, name, cursor);
            Node *found = copy.walkToName(name);
            EXPECT_EQ(found ? found->name : L"-", expected ? expected->name : L"-");
            // The found record must belong to the copy itself; an index copied with addresses into
            // the source list would fail here.
            EXPECT_TRUE(!found || copy.contains(found));
            EXPECT_EQ(copy.cursorIndex(), cursor);
        } else if (op < 89) {
            list.clear();
        }
        for (int probe = 0; probe < 3; ++probe) {
            // Records use names n0 to n79 but probes go up to n89, so some look-ups are sure to
            // miss and test where the cursor lands then.
            const std::wstring name = nameOf(random(90));
            long cursor;
            const Node *expected = walkedTo(list, name, cursor);
            ASSERT_EQ(list.walkToName(name), expected) << "step " << step;
            ASSERT_EQ(list.cursorIndex(), cursor) << "step " << step;
        }
    }
    EXPECT_GE(NamedCursorList<Node>::indexThreshold, 2u);
}

TEST(RuntimeListRemoval, TakesOutByValueAndKeepsTheOrder)
{
    int a = 0, b = 0, c = 0;
    std::vector<int *> list = {&a, &b, &c, &b};
    EXPECT_TRUE(removeFirst(list, &b));
    EXPECT_EQ(list, (std::vector<int *>{&a, &c, &b})) << "only the first one goes";
    int absent = 0;
    EXPECT_FALSE(removeFirst(list, &absent));
    EXPECT_EQ(list.size(), 3u);

    // The value stands first, in the middle and last, so removal at both ends is covered along
    // with the returned count.
    list = {&b, &a, &b, &c, &b};
    EXPECT_EQ(removeEvery(list, &b), 3u);
    EXPECT_EQ(list, (std::vector<int *>{&a, &c}));
    EXPECT_EQ(removeEvery(list, &b), 0u);
    EXPECT_EQ(list, (std::vector<int *>{&a, &c}));
}
