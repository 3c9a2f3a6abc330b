// format_codes_test.cpp - the formatted-text code parser: segments, codes,
// link texts, and broken codes read as plain text.
#include "core/portable/format_codes.h"
#include <gtest/gtest.h>
#include <string>

using formatcodes::Code;
using formatcodes::Step;

namespace {

std::string narrow(const std::u16string &s)
{
    std::string out;
    for (char16_t c : s)
        out += c < 128 ? char(c) : '?';
    return out;
}

// "segment<code>" per step, e.g. "Hello <b>world<b>!<end>".
std::string describe(const std::vector<Step> &steps)
{
    std::string out;
    for (const Step &s : steps) {
        out += narrow(s.segment);
        // There is no default branch: a code without a case would add only its segment, so a new
        // Code value needs its own mark here to show up in the comparisons.
        switch (s.code) {
        case Code::End:
            out += "<end>";
            break;
        case Code::Bold:
            out += "<b>";
            break;
        case Code::Italic:
            out += "<i>";
            break;
        case Code::Underline:
            out += "<u>";
            break;
        case Code::StrikeOut:
            out += "<s>";
            break;
        case Code::Normal:
            out += "<n>";
            break;
        case Code::LineBreak:
            out += "<|>";
            break;
        case Code::Other:
            out += "<?>";
            break;
        // The three parts print in decimal, so \cFF0000 shows as <c:255,0,0>.
        case Code::Colour:
            out += "<c:" + std::to_string(s.red) + "," + std::to_string(s.green) + "," + std::to_string(s.blue) + ">";
            break;
        case Code::LinkOpen:
            out += "<l" + std::to_string(s.linkId) + ">";
            break;
        // The closing step carries the number of its link and the text gathered for it, while the
        // opening step shows the number alone.
        case Code::LinkClose:
            out += "<l" + std::to_string(s.linkId) + ":" + narrow(s.linkText) + ">";
            break;
        }
    }
    return out;
}

struct Case {
    const char16_t *text;
    const char *steps;
};

}  // namespace

TEST(FormatCodes, StepsOfWellFormedTexts)
{
    // Each colour part is two characters read as hex up to the first character that is no hex
    // digit: "1Z" gives 1, "ab" 171, "G1" and "zz" 0. A text that ends right after a code gets no
    // <end> step, as "\b\i" shows. Blanks directly after a code are dropped, yet those before one
    // stay in the segment ("Hello "). A colour inside a link restarts its text, so ab, colour, cd
    // leaves "cd".
    const Case cases[] = {
        {u"Hello \\bworld\\b!", "Hello <b>world<b>!<end>"},
        {u"\\Bx\\I\\U\\S\\N", "<b>x<i><u><s><n>"},
        {u"\\cFF0000red\\nblack", "<c:255,0,0>red<n>black<end>"},
        {u"\\C1Zab03x", "<c:1,171,3>x<end>"},
        {u"\\cG1zz0fq", "<c:0,0,15>q<end>"},
        {u"\\c12\\b34x", "<c:18,0,52>x<end>"},  // the six characters are taken whole
        {u"one\\|two", "one<|>two<end>"},
        {u"a\\\\b", "a\\b<end>"},
        {u"a\\xb", "a<?>xb<end>"},
        {u"see \\l7\\cFF0000here\\l now", "see <l7><c:255,0,0>here<l7:here>now<end>"},
        {u"see \\l7here\\l", "see <l7>here<l7:here>"},
        {u"\\l3a\\\\b\\l", "<l3>a\\b<l3:a\\b>"},
        {u"\\l3x\\\\bz\\l", "<l3>x\\bz<l3:x\\bz>"},  // escaped backslash keeps the b
        {u"\\l3\\Bq\\l", "<l3><b>q<l3:\\Bq>"},       // only lower-case style codes go
        {u"\\l3ab\\cFF0000cd\\l", "<l3>ab<c:255,0,0>cd<l3:cd>"},
        {u"\\l4294967297x\\l", "<l1>x<l1:x>"},  // link numbers wrap at 32 bits
        {u"\\b  tail  ", "<b>tail<end>"},
        {u"A \\bB", "A <b>B<end>"},
        {u"\\b\\i", "<b><i>"},
        {u"x\\l7", "x<l7>"},
    };
    // The input is printed on failure because the rows have no names.
    for (const Case &c : cases)
        EXPECT_EQ(describe(formatcodes::parseFormatCodes(c.text)), c.steps) << narrow(c.text);
}

// Codes cut off at the end and closing links without an opening stay as text.
TEST(FormatCodes, BrokenCodesArePlainText)
{
    // A colour needs six characters after \c. In "\c1\b" only three follow, so "\c1" becomes text
    // and the \b behind it still works as a code. A closing \l counts only while a link is open,
    // hence the second one in a row is text. A single backslash at the very end is the exception:
    // it vanishes instead of staying as text.
    const Case cases[] = {
        {u"x\\c12", "x\\c12<end>"},
        {u"x\\cFF00F", "x\\cFF00F<end>"},
        {u"x\\c", "x\\c<end>"},
        {u"\\c1\\b", "\\c1<b>"},
        {u"abc\\l def", "abc\\l def<end>"},
        {u"\\L", "\\L<end>"},
        {u"\\l1ab\\l\\l", "<l1>ab<l1:ab>\\l<end>"},
        {u"a\\", "a<end>"},
        {u"\\b\\", "<b><end>"},
        {u"\\", "<end>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(formatcodes::parseFormatCodes(c.text)), c.steps) << narrow(c.text);
}

TEST(FormatCodes, StripAndPlainTest)
{
    // Stripping removes the code with its colour digits or link number but leaves the blanks
    // around it, and an escaped backslash shrinks to one.
    EXPECT_EQ(formatcodes::stripFormatCodes(u"A \\bB"), u"A B");
    EXPECT_EQ(formatcodes::stripFormatCodes(u"\\cFF0000r\\\\ed\\l2 x\\l"), u"r\\ed x");
    EXPECT_FALSE(formatcodes::hasCodes(u"plain text"));
    // A lone trailing backslash counts as a code, since parsing would not return such a text
    // unchanged.
    EXPECT_TRUE(formatcodes::hasCodes(u"a\\"));
}
