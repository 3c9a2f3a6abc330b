// format_codes.cpp - the code parser of formatted text (Win32-free).
//
// One pass from left to right. Text between codes accumulates into the current
// segment; "\\" adds one backslash to it. A code ends the segment and becomes
// one Step. Everything that reads after a code checks the text's end first.
#include "core/portable/format_codes.h"
#include "core/portable/colour_text.h"

namespace formatcodes {

namespace {

char16_t lowerAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// A colour pair is read by the integer reader with "$" in front: the value of
// its leading hexadecimal digits, 0 when there are none.
uint8_t readHexPair(char16_t first, char16_t second)
{
    const wchar_t pair[3] = {L'$', wchar_t(first), wchar_t(second)};
    return uint8_t(readTextInteger(std::wstring_view(pair, 3)));
}

// The text a closing "\l" measures: style codes (lower-case forms) removed,
// "\\" made one backslash, and everything up to and including each "\c" with
// its six characters dropped. Read code by code, so that an escaped backslash
// never pairs with the letter after it.
std::u16string cleanLinkText(std::u16string_view raw)
{
    std::u16string out;
    size_t k = 0;
    while (k < raw.size()) {
        if (raw[k] != u'\\' || k + 1 >= raw.size()) {
            out += raw[k++];
            continue;
        }
        char16_t next = raw[k + 1];
        if (next == u'\\') {
            out += u'\\';
            k += 2;
        } else if (next == u'u' || next == u'b' || next == u'i' || next == u's' || next == u'n') {
            k += 2;
        } else if (lowerAscii(next) == u'c') {
            out.clear();
            k = (raw.size() - k < 8) ? raw.size() : k + 8;
        } else {
            out += raw[k++];
        }
    }
    return out;
}

void trimSpaces(std::u16string &s)
{
    size_t first = s.find_first_not_of(u' ');
    if (first == std::u16string::npos) {
        s.clear();
        return;
    }
    size_t last = s.find_last_not_of(u' ');
    s = s.substr(first, last - first + 1);
}

}  // namespace

bool hasCodes(std::u16string_view text)
{
    return text.find(u'\\') != std::u16string_view::npos;
}

std::vector<Step> parseFormatCodes(std::u16string_view text)
{
    std::vector<Step> steps;
    const size_t n = text.size();
    std::u16string segment;
    size_t segmentStart = 0;  // where the text after the last code begins
    bool linkOpen = false;
    size_t linkStart = 0;  // first character of the open link's text
    int32_t linkId = 0;

    size_t i = 0;
    while (i < n) {
        if (text[i] != u'\\') {
            segment += text[i++];
            continue;
        }
        if (i + 1 >= n) {  // a lone backslash at the end is dropped
            i++;
            break;
        }
        const char16_t next = text[i + 1];
        if (next == u'\\') {
            segment += u'\\';
            i += 2;
            continue;
        }

        Step step;
        const char16_t letter = lowerAscii(next);
        switch (letter) {
        case u'b':
            step.code = Code::Bold;
            i += 2;
            break;
        case u'i':
            step.code = Code::Italic;
            i += 2;
            break;
        case u'u':
            step.code = Code::Underline;
            i += 2;
            break;
        case u's':
            step.code = Code::StrikeOut;
            i += 2;
            break;
        case u'n':
            step.code = Code::Normal;
            i += 2;
            break;
        case u'|':
            step.code = Code::LineBreak;
            i += 2;
            break;
        case u'c':
            if (n - (i + 2) < 6) {
                // Cut off at the end: the code stays as plain text.
                segment += text[i];
                segment += next;
                i += 2;
                continue;
            }
            step.code = Code::Colour;
            step.red = readHexPair(text[i + 2], text[i + 3]);
            step.green = readHexPair(text[i + 4], text[i + 5]);
            step.blue = readHexPair(text[i + 6], text[i + 7]);
            i += 8;
            break;
        case u'l':
            if (i + 2 < n && isDigit(text[i + 2])) {
                uint32_t number = 0;  // wraps like a 32-bit counter; never overflows
                size_t j = i + 2;
                while (j < n && isDigit(text[j]))
                    number = number * 10u + uint32_t(text[j++] - u'0');
                linkId = int32_t(number);
                linkOpen = true;
                linkStart = j;
                step.code = Code::LinkOpen;
                step.linkId = linkId;
                i = j;
            } else if (linkOpen) {
                step.code = Code::LinkClose;
                step.linkId = linkId;
                step.linkText = cleanLinkText(text.substr(linkStart, i - linkStart));
                linkOpen = false;
                i += 2;
            } else {
                // A closing "\l" with no open link is plain text.
                segment += text[i];
                segment += next;
                i += 2;
                continue;
            }
            break;
        default:
            // Any other character: the backslash goes, the character starts
            // the next segment.
            step.code = Code::Other;
            i += 1;
            break;
        }
        step.segment = std::move(segment);
        segment.clear();
        steps.push_back(std::move(step));
        segmentStart = i;
    }

    if (segmentStart < n) {
        Step last;
        last.code = Code::End;
        trimSpaces(segment);
        last.segment = std::move(segment);
        steps.push_back(std::move(last));
    }
    return steps;
}

std::u16string stripFormatCodes(std::u16string_view text)
{
    std::u16string out;
    for (const Step &step : parseFormatCodes(text))
        out += step.segment;
    return out;
}

}  // namespace formatcodes
