// rebar_layout_file.cpp - see rebar_layout_file.h.
#include "rebars/portable/rebar_layout_file.h"
#include "core/portable/colour_text.h"
#include "runtime/portable/output_paths.h"
#include "runtime/portable/strings.h"
#include "runtime/portable/xml.h"

#include <algorithm>
#include <cwctype>

// The general path check runs first; the character tests then see only the last component, so the
// colon of a drive prefix is not counted against the name.
bool isValidLayoutFileName(std::wstring_view name)
{
    if (!rt::isPlainFilePath(name))
        return false;
    size_t cut = name.find_last_of(L"\\/");
    // For "C:\bars\main.xml" this leaves "main.xml"; a path ending in a separator, such as
    // "bars\", leaves an empty part and is refused.
    std::wstring_view part = cut == std::wstring_view::npos ? name : name.substr(cut + 1);
    if (part.empty())
        return false;
    for (wchar_t c : part)
        if (c < 32 || c == 127 || std::wstring_view(L"\"*:<>?|").find(c) != std::wstring_view::npos)
            return false;
    return true;
}

bool readLayoutInteger(std::wstring_view text, int32_t *value)
{
    // Count the significant digits the reader will take: within the count
    // that fits, the reader's 64-bit result is exact and only the range
    // remains to be checked.
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
        ++i;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        ++i;
    unsigned base = 10;
    // Ten decimal, eight hexadecimal or 32 binary digits can write any 32-bit magnitude, yet stay
    // far below what 64 bits hold.
    size_t limit = 10;
    if (i < text.size() && text[i] == L'$') {
        base = 16, limit = 8, ++i;
    } else if (i < text.size() && text[i] == L'%') {
        base = 2, limit = 32, ++i;
    }
    size_t significant = 0;
    for (; i < text.size(); ++i) {
        wchar_t c = text[i];
        int digit = c >= L'0' && c <= L'9'   ? c - L'0'
                    : c >= L'a' && c <= L'f' ? c - L'a' + 10
                    : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                             : -1;
        // Counting ends at the first character that is no digit of the base, so "12px" counts two
        // digits and is not refused here.
        if (digit < 0 || unsigned(digit) >= base)
            break;
        // Leading zeros are not counted: "0000000000012" has two significant digits, while
        // "80000000000" has eleven and fails before the reader is called.
        if (significant || digit)
            ++significant;
        if (significant > limit)
            return false;
    }
    int64_t read = readTextInteger(text);
    // Ten digits can still be too large: 4294967295 passes the count and is refused here.
    if (read < INT32_MIN || read > INT32_MAX)
        return false;
    *value = int32_t(read);
    return true;
}

bool readRebarLayout(const void *data, std::size_t size, std::vector<RebarLayoutBand> &bands)
{
    // Cleared before the first check, so that no failing return leaves the caller with bands of an
    // earlier layout.
    bands.clear();
    if (size > maxRebarLayoutBytes)
        return false;
    rt::XmlDocument document;
    if (rt::parseXml(data, size, document) != rt::XmlParseResult::Ok)
        return false;
    std::wstring rootName = document.root.name;
    std::transform(rootName.begin(), rootName.end(), rootName.begin(), [](wchar_t c) { return std::towlower(c); });
    if (rootName != L"layout")
        return false;
    std::vector<const rt::XmlNode *> elements = document.root.elements();
    if (elements.size() > maxRebarLayoutBands)
        return false;

    // Bands collect here and move to the caller only after the last one has passed; a bad number
    // in the final element discards them all.
    std::vector<RebarLayoutBand> read;
    read.reserve(elements.size());
    for (const rt::XmlNode *element : elements) {
        int32_t values[3] = {0, 0, 0};
        const wchar_t *names[3] = {L"ID", L"cx", L"fStyle"};
        for (int k = 0; k < 3; ++k)
            if (const std::wstring *text = element->attribute(names[k]))
                if (!readLayoutInteger(*text, &values[k]))
                    return false;
        // A negative fStyle becomes a large unsigned value, so -1 sets every bit and fails the
        // mask test below.
        uint32_t style = uint32_t(values[2]);
        if (style & ~allowedRebarLayoutStyles)
            return false;
        // An odd width is corrected, not refused: -5 becomes 0 and 40000 becomes 32767.
        read.push_back({values[0], std::clamp(values[1], 0, maxRebarBandWidth), style});
    }
    bands = std::move(read);
    return true;
}

// Widths are not tested, since reading clamps them; only the band count and style bits could make
// the file unreadable.
bool isSavableRebarLayout(const std::vector<RebarLayoutBand> &bands)
{
    if (bands.size() > maxRebarLayoutBands)
        return false;
    for (const RebarLayoutBand &band : bands)
        if (band.style & ~allowedRebarLayoutStyles)
            return false;
    return true;
}

// Checks nothing itself: bands that isSavableRebarLayout refuses would still be written, into a
// file that readRebarLayout rejects.
std::string writeRebarLayout(const std::vector<RebarLayoutBand> &bands)
{
    rt::XmlDocument document;
    document.root.name = L"Layout";
    for (const RebarLayoutBand &band : bands) {
        rt::XmlNode &element = document.root.addElement(L"Band");
        element.setAttribute(L"ID", rt::decimalText(int64_t(band.id)));
        element.setAttribute(L"cx", rt::decimalText(int64_t(band.cx)));
        element.setAttribute(L"fStyle", rt::decimalText(int64_t(int32_t(band.style))));
    }
    return rt::exportXml(document);
}
