// strings.cpp - see strings.h.
#include "runtime/portable/strings.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace rt {

// ---- case mapping ------------------------------------------------------------
// Table-free ranges of the scripts the toolkit's texts use; the mapping is
// symmetric so lowerChar(upperChar(c)) == c for every letter of a pair.

wchar_t lowerChar(wchar_t c)
{
    unsigned u = static_cast<unsigned>(c);
    if (u < 0x80)
        return (u >= 'A' && u <= 'Z') ? wchar_t(u + 32) : c;
    // The multiplication sign 0xD7 sits among the capitals but has no lower-case form, so it
    // passes through unchanged.
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7)
        return wchar_t(u + 0x20);
    if (u >= 0x100 && u <= 0x17F) {
        // Capital and small letter are neighbours in this block, but which of them is even changes
        // along the way: 0x100 pairs with 0x101, while 0x139 pairs with 0x13A. Codes outside these
        // runs, such as 0x130, 0x138 and 0x149, have no neighbour to pair with and stay as they
        // are.
        if ((u <= 0x12F || (u >= 0x132 && u <= 0x137) || (u >= 0x14A && u <= 0x177)) && u % 2 == 0)
            return wchar_t(u + 1);
        if (((u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E)) && u % 2 == 1)
            return wchar_t(u + 1);
        // The small partner lies outside this block, so neither parity rule can reach it.
        if (u == 0x178)
            return wchar_t(0xFF);
        return c;
    }
    // 0x3A2 is an unassigned gap in the Greek capitals; adding 0x20 to it would produce the final
    // sigma 0x3C2.
    if (u >= 0x391 && u <= 0x3A9 && u != 0x3A2)
        return wchar_t(u + 0x20);
    if (u == 0x386)
        return wchar_t(0x3AC);
    // The accented Greek capitals do not keep the 0x20 distance, so each group has its own offset:
    // 0x388 + 0x25 = 0x3AD, and below 0x38E + 0x3F = 0x3CD.
    if (u >= 0x388 && u <= 0x38A)
        return wchar_t(u + 0x25);
    if (u == 0x38C)
        return wchar_t(0x3CC);
    if (u == 0x38E || u == 0x38F)
        return wchar_t(u + 0x3F);
    if (u >= 0x410 && u <= 0x42F)
        return wchar_t(u + 0x20);
    // These capitals stand before the main Cyrillic row while their small letters stand after it,
    // hence the wider step: 0x401 becomes 0x451.
    if (u >= 0x400 && u <= 0x40F)
        return wchar_t(u + 0x50);
    return c;
}

wchar_t upperChar(wchar_t c)
{
    unsigned u = static_cast<unsigned>(c);
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') ? wchar_t(u - 32) : c;
    // The division sign 0xF7 is no letter, and 0xFF is handled on its own below because its
    // capital is 0x178, not 0xDF.
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7)
        return wchar_t(u - 0x20);
    if (u == 0xFF)
        return wchar_t(0x178);
    if (u >= 0x100 && u <= 0x17F) {
        // Same runs as in lowerChar with the parity turned round; a change to one function's
        // ranges needs the same change in the other.
        if ((u <= 0x12F || (u >= 0x132 && u <= 0x137) || (u >= 0x14A && u <= 0x177)) && u % 2 == 1)
            return wchar_t(u - 1);
        if (((u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E)) && u % 2 == 0)
            return wchar_t(u - 1);
        return c;
    }
    // Both small sigmas, 0x3C2 and 0x3C3, share the capital 0x3A3. Subtracting 0x20 from the final
    // one would give the unassigned 0x3A2.
    if (u >= 0x3B1 && u <= 0x3C9)
        return wchar_t(u == 0x3C2 ? 0x3A3 : u - 0x20);
    if (u == 0x3AC)
        return wchar_t(0x386);
    if (u >= 0x3AD && u <= 0x3AF)
        return wchar_t(u - 0x25);
    if (u == 0x3CC)
        return wchar_t(0x38C);
    if (u == 0x3CD || u == 0x3CE)
        return wchar_t(u - 0x3F);
    if (u >= 0x430 && u <= 0x44F)
        return wchar_t(u - 0x20);
    if (u >= 0x450 && u <= 0x45F)
        return wchar_t(u - 0x50);
    return c;
}

// Maps one character to one character, so the result has the input's length and a position in one
// is valid in the other. findNoCase depends on this.
std::wstring lowerCase(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t &c : out)
        c = lowerChar(c);
    return out;
}

std::wstring upperCase(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t &c : out)
        c = upperChar(c);
    return out;
}

// ---- trimming, fields, find, replace ------------------------------------------------

std::wstring trimLeft(std::wstring_view text)
{
    // Only the space character is trimmed; tabs and line breaks stay. Text made of spaces alone
    // finds nothing and gives an empty string.
    std::size_t start = text.find_first_not_of(L' ');
    return start == npos ? std::wstring() : std::wstring(text.substr(start));
}

std::wstring trimRight(std::wstring_view text)
{
    std::size_t end = text.find_last_not_of(L' ');
    return end == npos ? std::wstring() : std::wstring(text.substr(0, end + 1));
}

// The result points into the caller's text and is valid only as long as that text is; trim() makes
// the owned copy.
std::wstring_view trimmedView(std::wstring_view text)
{
    std::size_t start = text.find_first_not_of(L' ');
    if (start == npos)
        return std::wstring_view();
    // A non-space character exists at this point, so this search cannot fail and end is at least
    // start.
    std::size_t end = text.find_last_not_of(L' ');
    return text.substr(start, end - start + 1);
}

std::wstring trim(std::wstring_view text)
{
    return std::wstring(trimmedView(text));
}

// Fields count from 1. For "a,b,c" and n = 2 the loop skips one separator, start becomes 2, the
// next separator is at 3, and the result is "b". A number below 1 or past the last field gives an
// empty string, the same answer as for a field that is present but empty.
std::wstring field(std::wstring_view text, int n, std::wstring_view separator)
{
    if (n < 1)
        return std::wstring();
    if (separator.empty())
        return n == 1 ? std::wstring(text) : std::wstring();
    std::size_t start = 0;
    for (int k = 1; k < n; ++k) {
        std::size_t at = text.find(separator, start);
        if (at == npos)
            return std::wstring();
        start = at + separator.size();
    }
    std::size_t end = text.find(separator, start);
    return std::wstring(text.substr(start, end == npos ? npos : end - start));
}

// One more than the number of separators, stepping over them as field() does: "a,,b" has 3 fields
// and empty text has 1. An empty separator must return early, since the search would match without
// ever advancing.
int countFields(std::wstring_view text, std::wstring_view separator)
{
    if (separator.empty())
        return 1;
    int count = 1;
    for (std::size_t at = text.find(separator); at != npos; at = text.find(separator, at + separator.size()))
        ++count;
    return count;
}

std::size_t find(std::wstring_view text, std::wstring_view what, std::size_t start)
{
    // A start equal to the length is still accepted, so an empty search text is found there.
    if (start > text.size())
        return npos;
    return text.find(what, start);
}

// Lowers copies of both texts; the position found in the copy also fits the original, because
// lowering keeps the length.
std::size_t findNoCase(std::wstring_view text, std::wstring_view what, std::size_t start)
{
    return find(lowerCase(text), lowerCase(what), start);
}

// Works in one pass from left to right and never searches inserted text again, so a replacement
// that contains the searched text cannot loop: "aaa" with "aa" replaced by "b" gives "ba".
std::wstring replaceAll(std::wstring_view text, std::wstring_view what, std::wstring_view with)
{
    if (what.empty())
        return std::wstring(text);
    std::wstring out;
    std::size_t from = 0;
    for (std::size_t at = text.find(what); at != npos; at = text.find(what, from)) {
        out.append(text.substr(from, at - from));
        out.append(with);
        from = at + what.size();
    }
    out.append(text.substr(from));
    return out;
}

// ---- numbers -------------------------------------------------------------------

static std::wstring widen(const char *ascii)
{
    std::wstring out;
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended into a
    // large wide character.
    for (; *ascii; ++ascii)
        out.push_back(wchar_t(static_cast<unsigned char>(*ascii)));
    return out;
}

std::wstring decimalText(std::int64_t value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
    return widen(buffer);
}

// Scales the value to a whole number, rounds it, and puts the point back into its digits. With 2
// decimals 0.125 becomes 12.5, rounds to the even 12 and reads "0.12".
std::wstring decimalText(double value, int decimals)
{
    if (!std::isfinite(value))
        return widen(std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf");
    if (decimals < 0)
        decimals = 0;
    if (decimals > 17)
        decimals = 17;
    double scale = std::pow(10.0, decimals);
    double scaled = std::nearbyint(value * scale);  // default rounding: nearest, ties to even
    // Keeps the cast to long long below in range; a product that overflowed to infinity also comes
    // here, where the unscaled value is printed.
    if (std::fabs(scaled) >= 9.0e18) {
        // Too large for the exact integer path; the C library's rounding is close enough.
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
        return widen(buffer);
    }
    long long whole = static_cast<long long>(scaled);
    // The sign is taken after rounding, so -0.001 with 2 decimals gives "0.00" without a minus.
    bool negative = whole < 0;
    unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(whole) : whole;
    char digits[32];
    // Padding to decimals + 1 digits leaves at least one digit before the point: 0.05 with 2
    // decimals is 5, padded to "005", then "0.05".
    std::snprintf(digits, sizeof digits, "%0*llu", decimals + 1, magnitude);
    std::string text(digits);
    if (decimals > 0)
        text.insert(text.size() - decimals, ".");
    if (negative)
        text.insert(0, "-");
    return widen(text.c_str());
}

std::wstring hexText(std::uint64_t value, int minDigits)
{
    static const char digits[] = "0123456789ABCDEF";
    std::wstring out;
    // The body runs once even for 0, which therefore gives "0". Digits come out lowest first, so
    // each goes in at the front.
    do {
        out.insert(out.begin(), wchar_t(digits[value & 15]));
        value >>= 4;
    } while (value);
    while (static_cast<int>(out.size()) < minDigits)
        out.insert(out.begin(), L'0');
    return out;
}

// Counts leading spaces and tabs for the two number readers; the trim functions take off spaces
// only.
static std::size_t skipBlanks(std::wstring_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
        ++i;
    return i;
}

// Reads an optional sign and the digits after it, and stops at the first other character: " 12ab"
// gives 12, and text without leading digits gives 0. Values out of range stick at the nearest
// 64-bit limit.
std::int64_t readInteger(std::wstring_view text)
{
    std::size_t i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
        negative = text[i++] == L'-';
    // The negative range reaches one further than the positive, so the magnitude is collected
    // unsigned against its own limit.
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        unsigned digit = unsigned(text[i] - L'0');
        // Compares before multiplying, so the product cannot wrap. Once at the limit, every
        // further digit keeps it there.
        value = (value > (limit - digit) / 10) ? limit : value * 10 + digit;
    }
    // The magnitude of the minimum does not fit a signed 64-bit value, so it is answered directly
    // instead of being negated.
    if (negative)
        return value == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(value);
    return static_cast<std::int64_t>(value);
}

double readDecimal(std::wstring_view text)
{
    // Only the characters a decimal number may hold are handed to strtod, so
    // neither hexadecimal floats nor "inf"/"nan" are read.
    std::size_t i = skipBlanks(text);
    std::string ascii;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
        ascii.push_back(char(text[i++]));
    bool digits = false;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i, digits = true)
        ascii.push_back(char(text[i]));
    if (i < text.size() && text[i] == L'.') {
        ascii.push_back('.');
        for (++i; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i, digits = true)
            ascii.push_back(char(text[i]));
    }
    // Digits on either side of the point are enough, so ".5" and "5." are read, while a lone sign
    // or point gives 0.
    if (!digits)
        return 0.0;
    // The exponent is collected apart and added only if it has digits: "2e+" reads as 2.
    if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
        std::string exponent = "e";
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == L'-' || text[j] == L'+'))
            exponent.push_back(char(text[j++]));
        bool expDigits = false;
        for (; j < text.size() && text[j] >= L'0' && text[j] <= L'9'; ++j, expDigits = true)
            exponent.push_back(char(text[j]));
        if (expDigits)
            ascii += exponent;
    }
    return std::strtod(ascii.c_str(), nullptr);
}

// ---- paths ---------------------------------------------------------------------

static std::size_t lastSeparator(std::wstring_view path)
{
    return path.find_last_of(L"\\/");
}

std::wstring pathFilePart(std::wstring_view path)
{
    std::size_t at = lastSeparator(path);
    return std::wstring(at == npos ? path : path.substr(at + 1));
}

// Keeps the trailing separator, so folder part and file part joined give the path again.
std::wstring pathFolderPart(std::wstring_view path)
{
    std::size_t at = lastSeparator(path);
    return at == npos ? std::wstring() : std::wstring(path.substr(0, at + 1));
}

// Looks in the file part only, so a dot in a folder name is not taken for an extension. The result
// has no dot: "a.tar.gz" gives "gz", and a name ending in a dot gives an empty string.
std::wstring pathExtension(std::wstring_view path)
{
    std::wstring file = pathFilePart(path);
    std::size_t dot = file.rfind(L'.');
    return dot == npos ? std::wstring() : file.substr(dot + 1);
}

// ---- UTF-8 ---------------------------------------------------------------------

static void appendUtf8(std::string &out, char32_t cp)
{
    // Expects a code point that toUtf8 has already checked. U+20AC takes the three-byte branch and
    // becomes E2 82 AC.
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

static void appendWide(std::wstring &out, char32_t cp)
{
    if constexpr (sizeof(wchar_t) == 2) {
        // Beyond 16 bits a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, whose upper
        // bits give D83D and lower ten bits DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(wchar_t(0xD800 + (cp >> 10)));
            out.push_back(wchar_t(0xDC00 + (cp & 0x3FF)));
            return;
        }
    }
    out.push_back(wchar_t(cp));
}

std::string toUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = static_cast<char32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            cp &= 0xFFFF;
            // A high surrogate joins the next unit only if that is a low one. Otherwise i stays
            // put, and the next unit is converted on its own.
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
                char32_t low = static_cast<char32_t>(text[i + 1]) & 0xFFFF;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        // A surrogate still here has no partner, and UTF-8 cannot carry it; U+FFFD takes its
        // place.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            cp = 0xFFFD;
        appendUtf8(out, cp);
    }
    return out;
}

// Decodes one sequence at a time and never fails: malformed input yields U+FFFD, and reading goes
// on after the bytes that belonged to it.
std::wstring fromUtf8(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(wchar_t(lead));
            ++i;
            continue;
        }
        // Continuation bytes without a lead, C0 and C1 (always overlong) and leads above F4 get -1
        // and count as malformed at once.
        int extra = lead >= 0xF0 && lead <= 0xF4   ? 3
                    : lead >= 0xE0 && lead <= 0xEF ? 2
                    : lead >= 0xC2 && lead <= 0xDF ? 1
                                                   : -1;
        char32_t cp = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : lead & 0x1F;
        std::size_t j = i + 1;
        bool good = extra > 0;
        for (int k = 0; good && k < extra; ++k, ++j) {
            // On a failure j stays at the byte that broke the sequence. For E2 82 41 that is the
            // 41, so the first two bytes give one U+FFFD and "A" is read normally.
            if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
                good = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        }
        if (good) {
            // Overlong forms, surrogates and values past U+10FFFF are malformed.
            char32_t minimum = extra == 3 ? 0x10000 : extra == 2 ? 0x800 : 0x80;
            good = cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (good) {
            appendWide(out, cp);
            i = j;
        } else {
            out.push_back(wchar_t(0xFFFD));
            // Skip the lead byte and any continuation bytes that belonged to it.
            ++i;
            while (i < text.size() && i < j && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
                ++i;
        }
    }
    return out;
}

}  // namespace rt
