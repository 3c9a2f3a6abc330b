// Rebar layout files as outside input: the file-name check with device names,
// the 32-bit integer reading on top of the toolkit's integer reader, a table
// of hostile documents that yield nothing, the size and band caps at their
// edge, clamped widths, the written format read back, and saving refusing
// what loading would.
#include <gtest/gtest.h>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>
#include "rebars/portable/rebar_layout_file.h"

namespace {

// Hands the reader the pointer and the length together, so the text's own size counts and not a
// closing zero. Tests pass the same vector in again and again and expect only the bands of the
// latest text in it.
bool read(const std::string &text, std::vector<RebarLayoutBand> &bands)
{
    return readRebarLayout(text.data(), text.size(), bands);
}

// The root name goes into both the start and the end tag, so a text with another root is still
// well-formed and can be refused only for its root.
std::string layoutOf(const std::string &bands, const std::string &root = "Layout")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + root + ">" + bands + "</" + root + ">";
}

// A layout of one band padded with a comment to exactly `size` bytes.
std::string paddedLayout(size_t size)
{
    std::string head = "<Layout><Band ID=\"1\" cx=\"10\" fStyle=\"4\"/><!--";
    std::string tail = "--></Layout>";
    // The size must be at least head plus tail, 45 + 12 = 57 bytes; below that the unsigned
    // subtraction wraps to a huge count. A size of 100 gives 43 filler letters. The filler has no
    // hyphens, since two in a row may not stand inside an XML comment.
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

}  // namespace

TEST(RebarLayoutFile, FileNamesRefuseBadLastPartsAndDeviceNames)
{
    // A device name counts in any letter case, with an extension, and with a blank or a bare dot
    // after it. One row writes its second question mark escaped, because two question marks and a
    // slash form a trigraph that some language modes turn into a backslash.
    struct Case {
        const wchar_t *name;
        bool valid;
    } cases[] = {
        {L"layout.xml", true},
        {L"C:\\settings\\bands.xml", true},
        {L"folder/bands.layout", true},
        {L"console.xml", true},  // only whole device names are reserved
        {L"LPT10.xml", true},
        {L"com.xml", true},
        {L"", false},
        {L"C:\\settings\\", false},  // ends in a separator
        {L"settings/", false},
        {L"bands?.xml", false},
        {L"C:\\x\\*.xml", false},
        {L"a:b.xml", false},
        {L"a<b", false},
        {L"a>b", false},
        {L"a|b", false},
        {L"a\"b", false},
        {L"tab\there", false},
        {L"CON", false},
        {L"con.xml", false},
        {L"C:\\dir\\Nul.layout", false},
        {L"AUX.", false},
        {L"prn .xml", false},
        {L"COM1", false},
        {L"lpt9.txt", false},
        {L"CONOUT$", false},
        {L"conin$.xml", false},
        {L"\\\\.\\PhysicalDrive0", false},  // the device namespace
        {L"\\\\?\\C:\\x.xml", false},
        {L"\\\\?/C:\\x.xml", false},  // the raw namespace in every spelling
        {L"\\??\\C:\\x.xml", false},
        {L"//?/C:/x.xml", false},
        {L"/?\?/C:/x.xml", false},
        {L"C:\\aux\\x.xml", false},  // a device name in a folder part
    };
    // Copying the wide characters one by one into a narrow string works for the message because
    // the names are plain ASCII.
    for (const Case &c : cases)
        EXPECT_EQ(isValidLayoutFileName(c.name), c.valid) << std::string(c.name, c.name + wcslen(c.name));
}

TEST(RebarLayoutFile, IntegersAreReadAsTheToolkitReadsThemAndRefusedBeyond32Bits)
{
    struct Case {
        const wchar_t *text;
        bool fits;
        // Compared only where fits is true; the 0 in the refused rows is a filler and promises
        // nothing about the output after a refusal.
        int32_t value;
    } cases[] = {
        {L"12", true, 12},
        {L"  -7", true, -7},
        {L"+\t3", true, 0},  // a blank after the sign ends the number: 0, as the reader gives
        {L"$FF", true, 255},
        {L"-$10", true, -16},
        {L"%101", true, 5},
        {L"12abc", true, 12},
        {L"", true, 0},
        {L"abc", true, 0},
        {L"2147483647", true, INT32_MAX},
        {L"-2147483648", true, INT32_MIN},
        {L"0000000000002147483647", true, INT32_MAX},  // leading zeros are not digits that count
        {L"$7FFFFFFF", true, INT32_MAX},
        {L"2147483648", false, 0},
        {L"-2147483649", false, 0},
        {L"$80000000", false, 0},
        {L"%100000000000000000000000000000000", false, 0},
        // Beyond 64 bits the reader wraps: 2^64 + 5 would read as 5.
        {L"18446744073709551621", false, 0},
        {L"$10000000000000005", false, 0},
    };
    for (const Case &c : cases) {
        // No row expects -99, so a call that reports success without storing a number fails the
        // comparison. The hex row $80000000 is 2147483648, one past INT32_MAX, and has to be
        // refused rather than turned into a negative number.
        int32_t value = -99;
        bool fits = readLayoutInteger(c.text, &value);
        std::string text(c.text, c.text + wcslen(c.text));
        EXPECT_EQ(fits, c.fits) << text;
        if (c.fits) {
            EXPECT_EQ(value, c.value) << text;
        }
    }
}

TEST(RebarLayoutFile, AWrittenLayoutReadsBackAndHasTheFileFormat)
{
    // The ids stand out of order, so the loop below also proves that file order is kept. The
    // second style is 0x800004 = 8388608 + 4 = 8388612, the decimal text looked for further down.
    std::vector<RebarLayoutBand> bands = {{2, 120, 4}, {0, 300, 0x800004}, {1, 0, 0x60000 | 8}};
    std::string text = writeRebarLayout(bands);
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // prefix check.
    EXPECT_EQ(text.rfind("<?xml", 0), 0u) << text;
    EXPECT_NE(text.find("<Layout>\r\n   <Band ID=\"2\" cx=\"120\" fStyle=\"4\""), std::string::npos) << text;
    EXPECT_NE(text.find("fStyle=\"8388612\""), std::string::npos) << "signed decimal values";
    std::vector<RebarLayoutBand> back;
    ASSERT_TRUE(read(text, back));
    ASSERT_EQ(back.size(), bands.size());
    for (size_t i = 0; i < bands.size(); ++i) {
        EXPECT_EQ(back[i].id, bands[i].id);
        EXPECT_EQ(back[i].cx, bands[i].cx);
        EXPECT_EQ(back[i].style, bands[i].style);
    }

    std::string empty = writeRebarLayout({});
    // back still holds the three bands read above, so finding it empty afterwards shows that a
    // successful read replaces the list instead of adding to it.
    ASSERT_TRUE(read(empty, back)) << empty;
    EXPECT_TRUE(back.empty());
}

// One cap for saving and loading: what may be saved reads back, up to the
// cap and with the widest numbers; beyond it, nothing is saved.
TEST(RebarLayoutFile, EveryLayoutThatMayBeSavedReadsBack)
{
    std::vector<RebarLayoutBand> thousand;
    for (int32_t i = 0; i < 1000; ++i)
        thousand.push_back({i, 100 + i, i % 7 == 0 ? 1u : 0u});
    // INT32_MIN takes 11 characters as decimal text, the most a 32-bit number can need. With the
    // full number of bands this tests that the band cap and the byte cap agree.
    std::vector<RebarLayoutBand> widest(maxRebarLayoutBands,
                                        RebarLayoutBand{INT32_MIN, INT32_MIN, allowedRebarLayoutStyles});
    for (const std::vector<RebarLayoutBand> *bands : {&thousand, &widest}) {
        SCOPED_TRACE(bands->size());
        ASSERT_TRUE(isSavableRebarLayout(*bands));
        std::string text = writeRebarLayout(*bands);
        EXPECT_LE(text.size(), maxRebarLayoutBytes);
        std::vector<RebarLayoutBand> back;
        ASSERT_TRUE(read(text, back));
        ASSERT_EQ(back.size(), bands->size());
        // The width is left out of the comparison because reading clamps it: a negative cx is
        // saved as it is but comes back as 0.
        EXPECT_EQ(back.back().id, bands->back().id);
        EXPECT_EQ(back.back().style, bands->back().style);
    }
    widest.push_back(widest.back());
    EXPECT_FALSE(isSavableRebarLayout(widest)) << "one band over the cap";
    // The list was savable a moment ago, so this one bit is the sole cause of the refusal. It sits
    // in the middle, so a check of just the first or last band would miss it.
    thousand[500].style = 0x1000;
    EXPECT_FALSE(isSavableRebarLayout(thousand)) << "a style bit no layout may carry";
}

TEST(RebarLayoutFile, RootNameCaseIsIgnoredAndChildNamesAreNotLookedAt)
{
    std::vector<RebarLayoutBand> bands;
    for (const char *root : {"LAYOUT", "layout", "LaYoUt"}) {
        // $A is hex for 10 and %11 is binary for 3, so attributes go through the same integer
        // reading as above. The first child is named Item and still counts as a band.
        ASSERT_TRUE(read(layoutOf("<Item ID=\"$A\" cx=\"%11\"/><Band/>", root), bands)) << root;
        ASSERT_EQ(bands.size(), 2u);
        EXPECT_EQ(bands[0].id, 10);
        EXPECT_EQ(bands[0].cx, 3);
        EXPECT_EQ(bands[1].id, 0) << "missing attributes count as 0";
        EXPECT_EQ(bands[1].style, 0u);
    }
}

TEST(RebarLayoutFile, WidthsAreClamped)
{
    std::vector<RebarLayoutBand> bands;
    // 2000000000 fits into 32 bits, so it is cut down to the maximum; a width that does not fit
    // makes the whole file fail instead, as the next test shows.
    ASSERT_TRUE(read(layoutOf("<Band ID=\"1\" cx=\"-5\"/><Band ID=\"2\" cx=\"2000000000\"/>"), bands));
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].cx, 0);
    EXPECT_EQ(bands[1].cx, maxRebarBandWidth);
}

TEST(RebarLayoutFile, HostileFilesYieldNothing)
{
    std::string manyBands;
    // The <= makes one band more than the cap, with ids from 0 up to the cap itself.
    for (size_t i = 0; i <= maxRebarLayoutBands; ++i)
        manyBands += "<Band ID=\"" + std::to_string(i) + "\"/>";
    struct Case {
        const char *what;
        // Several numbers are chosen to look harmless if cut short: 4294967297 is 2^32 + 1 and
        // would become 1, and $100000004 would become 4, a style that may be used. Two rows put a
        // good band before the bad one, so a partial result would show.
        std::string text;
    } cases[] = {
        {"another root", layoutOf("<Band ID=\"1\"/>", "Bands")},
        {"not well-formed", "<Layout><Band ID=\"1\"></Layout>"},
        {"empty", ""},
        {"a document type", "<!DOCTYPE Layout [<!ENTITY x \"1\">]><Layout><Band ID=\"&x;\"/></Layout>"},
        {"an id beyond 32 bits", layoutOf("<Band ID=\"0\"/><Band ID=\"4294967297\"/>")},
        {"an id beyond 64 bits", layoutOf("<Band ID=\"18446744073709551617\"/>")},
        {"a width beyond 32 bits", layoutOf("<Band ID=\"1\" cx=\"$100000000\"/>")},
        {"a foreign style bit", layoutOf("<Band ID=\"0\" fStyle=\"4\"/><Band ID=\"1\" fStyle=\"$1000\"/>")},
        {"a negative style", layoutOf("<Band ID=\"1\" fStyle=\"-1\"/>")},
        {"a style beyond 32 bits", layoutOf("<Band ID=\"1\" fStyle=\"$100000004\"/>")},
        {"one band over the cap", layoutOf(manyBands)},
        {"one byte over the size cap", paddedLayout(maxRebarLayoutBytes + 1)},
    };
    for (const Case &c : cases) {
        // Starts with a band in the list, so the emptiness check fails if a refusal leaves old
        // content behind.
        std::vector<RebarLayoutBand> bands = {{5, 5, 5}};
        EXPECT_FALSE(read(c.text, bands)) << c.what;
        EXPECT_TRUE(bands.empty()) << c.what;
    }
    std::vector<RebarLayoutBand> bands;
    EXPECT_TRUE(read(paddedLayout(maxRebarLayoutBytes), bands)) << "a file at the cap is read";
    EXPECT_EQ(bands.size(), 1u);
    // Removes the last band from its opening bracket to the end of the string, which leaves
    // exactly as many as the cap allows.
    manyBands.erase(manyBands.rfind("<Band"));
    EXPECT_TRUE(read(layoutOf(manyBands), bands)) << "as many bands as the cap are read";
    EXPECT_EQ(bands.size(), maxRebarLayoutBands);
}
