// style_parser.cpp - the style language of skin values: fields, items,
// parameters, the single-colour test, and the tests on file names that values
// carry. Plain text work, no Win32; see style_parser.h for the grammar.
#include "skin/portable/style_parser.h"
#include <cwctype>

std::wstring trimSkinSpaceChars(const std::wstring &text)
{
    size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) return std::wstring();
    size_t last = text.find_last_not_of(L' ');
    return text.substr(first, last - first + 1);
}

std::wstring lowerSkinChars(const std::wstring &text)
{
    std::wstring out(text);
    for (wchar_t &c : out) {
        if (c >= L'A' && c <= L'Z') c = wchar_t(c + 32);
        else if (c >= 0x80) c = wchar_t(std::towlower(wint_t(c)));
    }
    return out;
}

// Calls visit(start, length) for each field of the text split at `separator`,
// until visit returns false or the text ends.
template <class Visit>
static void forEachField(const std::wstring &text, wchar_t separator, Visit visit)
{
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        size_t length = (end == std::wstring::npos ? text.size() : end) - start;
        if (!visit(start, length)) return;
        if (end == std::wstring::npos) return;
        start = end + 1;
    }
}

std::wstring skinTextField(const std::wstring &text, wchar_t separator, size_t n)
{
    std::wstring out;
    size_t k = 0;
    forEachField(text, separator, [&](size_t start, size_t length) {
        if (++k < n) return true;
        if (k == n) out = text.substr(start, length);
        return false;
    });
    return out;
}

// Item name (before the first ":") and parameters text (between the first and a
// second ":"), both trimmed.
static void splitSkinField(const std::wstring &field, std::wstring &name, std::wstring &parameters)
{
    size_t colon = field.find(L':');
    if (colon == std::wstring::npos) {
        name = trimSkinSpaceChars(field);
        parameters.clear();
        return;
    }
    name = trimSkinSpaceChars(field.substr(0, colon));
    size_t second = field.find(L':', colon + 1);
    size_t end = second == std::wstring::npos ? field.size() : second;
    parameters = trimSkinSpaceChars(field.substr(colon + 1, end - colon - 1));
}

bool parseSkinOptions(const std::wstring &value, std::vector<SkinOption> &options)
{
    bool found = false;
    forEachField(value, L';', [&](size_t start, size_t length) {
        if (length == 0) return false;  // the list ends at the first empty field
        SkinOption option;
        splitSkinField(value.substr(start, length), option.name, option.parameters);
        if (option.name.empty()) return true;
        if (option.parameters.empty()) option.parameters = L"true";
        options.push_back(std::move(option));
        found = true;
        return true;
    });
    return found;
}

const SkinOption *findSkinOption(const std::vector<SkinOption> &options, const std::wstring &item)
{
    std::wstring wanted = lowerSkinChars(item);
    for (const SkinOption &option : options)
        if (lowerSkinChars(option.name) == wanted) return &option;
    return nullptr;
}

std::vector<std::wstring> splitSkinParameters(const std::wstring &parameters, std::vector<size_t> *rawLengths)
{
    std::vector<std::wstring> out;
    bool bracket = false, quote = false;
    size_t start = 0;
    auto finish = [&](size_t end) {
        if (rawLengths) rawLengths->push_back(end - start);
        out.push_back(trimSkinSpaceChars(parameters.substr(start, end - start)));
    };
    for (size_t i = 0; i < parameters.size(); ++i) {
        wchar_t c = parameters[i];
        if (c == L'"' || c == L'\'') {
            // A quote opens a run that protects commas like a bracket; a quote of
            // either kind closes it.
            if (!bracket && !quote) bracket = quote = true;
            else if (quote) bracket = quote = false;
        } else if (c == L'(' || c == L'{') {
            bracket = true;
        } else if (c == L')' || c == L'}') {
            bracket = false;
        } else if (c == L',' && !bracket) {
            finish(i);
            start = i + 1;
        }
    }
    finish(parameters.size());
    return out;
}

size_t countSkinParameters(const std::wstring &parameters)
{
    std::vector<size_t> raw;
    splitSkinParameters(parameters, &raw);
    size_t count = 0;
    while (count < raw.size() && raw[count] > 0) ++count;
    return count;
}

bool skinParameter(const std::wstring &parameters, int64_t n, std::wstring &out)
{
    if (n < 0) return false;
    if (n == 0) n = 1;
    std::vector<std::wstring> all = splitSkinParameters(parameters);
    if (uint64_t(n) > all.size()) return false;
    out = all[size_t(n - 1)];
    return true;
}

static std::wstring decimalText(int64_t number)
{
    // Digits by hand: std::to_wstring is fine too, but this stays free of locale.
    uint64_t magnitude = number < 0 ? uint64_t(0) - uint64_t(number) : uint64_t(number);
    std::wstring digits;
    do {
        digits.insert(digits.begin(), wchar_t(L'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude);
    if (number < 0) digits.insert(digits.begin(), L'-');
    return digits;
}

static void replaceAll(std::wstring &text, const std::wstring &what, const std::wstring &with)
{
    if (what.empty()) return;
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

bool isSingleSkinColour(const std::wstring &value, int64_t (*parseColour)(const std::wstring &), int64_t *colour)
{
    std::wstring working(value);
    for (const wchar_t *function : {L"rgba", L"rgb"}) {
        size_t at = value.find(function);
        if (at == std::wstring::npos) continue;
        size_t close = value.find(L')', at);
        if (close == std::wstring::npos) continue;
        std::wstring run = value.substr(at, close - at + 1);
        int64_t c = parseColour(run);
        if (c != -1) replaceAll(working, run, decimalText(c));
    }
    size_t semicolons = 0;
    for (wchar_t c : working) {
        if (c == L',' || c == L':') return false;
        if (c == L';' && ++semicolons > 1) return false;
    }
    int64_t c = parseColour(value);
    if (c == -1) return false;
    if (colour) *colour = c;
    return true;
}

std::wstring getSkinValueFileName(const std::wstring &text)
{
    std::wstring first = skinTextField(text, L';', 1);
    return trimSkinSpaceChars(first.empty() ? text : first);
}

bool isPlainNumber(const std::wstring &text)
{
    if (text.empty() || trimSkinSpaceChars(text) == L".") return false;
    for (wchar_t c : text)
        if (!((c >= L'0' && c <= L'9') || c == L'.')) return false;
    return true;
}

std::wstring skinFilePart(const std::wstring &path)
{
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

static bool isForbiddenNameChar(wchar_t c)
{
    return uint32_t(c) < 0x20 || c == L'"' || c == L'*' || c == L'/' || c == L':' || c == L'<' ||
           c == L'>' || c == L'?' || c == L'\\' || c == L'|';
}

bool isUsableSkinFileName(const std::wstring &name)
{
    if (name.empty()) return false;
    for (wchar_t c : name)
        if (isForbiddenNameChar(c)) return false;
    return true;
}

bool namesSkinFile(const std::wstring &f)
{
    size_t dot = f.find(L'.');
    if (dot == std::wstring::npos || dot == 0) return false;
    size_t second = f.find(L'.', dot + 1);
    size_t end = second == std::wstring::npos ? f.size() : second;
    if (end == dot + 1) return false;
    if (isPlainNumber(f)) return false;
    return isUsableSkinFileName(skinFilePart(f));
}

// Windows opens these names (with any extension) as devices in every folder.
static bool isDeviceName(const std::wstring &component)
{
    std::wstring base = lowerSkinChars(component.substr(0, component.find(L'.')));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    static const wchar_t *const devices[] = {L"con", L"prn", L"aux", L"nul", L"conin$", L"conout$", L"clock$"};
    for (const wchar_t *device : devices)
        if (base == device) return true;
    if (base.size() == 4 && (base.compare(0, 3, L"com") == 0 || base.compare(0, 3, L"lpt") == 0) &&
        base[3] >= L'0' && base[3] <= L'9')
        return true;
    return false;
}

bool isConfinedSkinPath(const std::wstring &path)
{
    if (path.empty() || path[0] == L'\\' || path[0] == L'/') return false;  // rooted, UNC, device prefix
    long depth = 0;
    bool ok = true;
    size_t start = 0;
    while (ok && start <= path.size()) {
        size_t end = path.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == L".") continue;
        if (component == L"..") {
            if (--depth < 0) ok = false;
            continue;
        }
        for (wchar_t c : component)
            if (isForbiddenNameChar(c)) ok = false;
        // Windows drops trailing dots and spaces from a name, so ".. " or "..."
        // would not mean what they seem to.
        if (component.back() == L'.' || component.back() == L' ') ok = false;
        if (isDeviceName(component)) ok = false;
        ++depth;
    }
    return ok;
}

std::wstring replaceSkinItem(const std::wstring &value, const std::wstring &item, const std::wstring &itemValue)
{
    std::wstring wanted = lowerSkinChars(item);
    std::wstring result(value);
    bool replaced = false;
    forEachField(value, L';', [&](size_t start, size_t length) {
        if (length == 0) return false;
        std::wstring field = value.substr(start, length);
        std::wstring name = trimSkinSpaceChars(field.substr(0, field.find(L':')));
        if (lowerSkinChars(name) != wanted) return true;
        std::wstring replacement = (field[0] == L' ' ? L" " : L"") + item + L": " + itemValue;
        result = value.substr(0, start) + replacement + value.substr(start + length);
        replaced = true;
        return false;
    });
    if (replaced) return result;
    if (!result.empty() && result.back() != L';') result += L"; ";
    return result + item + L": " + itemValue + L";";
}
