// output_paths.cpp - see output_paths.h.
#include "runtime/portable/output_paths.h"
#include <string>

namespace rt {

namespace {

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

wchar_t upper(wchar_t c)
{
    return (c >= L'a' && c <= L'z') ? wchar_t(c - 32) : c;
}

// A path part the system takes for a device: the name before the first "."
// with trailing spaces dropped, as the system itself reads "NUL .txt".
bool isDeviceName(std::wstring_view part)
{
    size_t dot = part.find(L'.');
    std::wstring base(part.substr(0, dot));
    while (!base.empty() && (base.back() == L' ' || base.back() == L'.'))
        base.pop_back();
    for (wchar_t &c : base)
        c = upper(c);
    static const wchar_t *const names[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"};
    for (const wchar_t *name : names)
        if (base == name)
            return true;
    if (base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0)) {
        wchar_t d = base[3];
        // The superscript digits count too.
        if ((d >= L'1' && d <= L'9') || d == 0xB9 || d == 0xB2 || d == 0xB3)
            return true;
    }
    return false;
}

}  // namespace

bool isPlainFilePath(std::wstring_view path)
{
    if (path.empty())
        return false;
    for (wchar_t c : path)
        if (c < 0x20)
            return false;
    // "\\.\", "\\?\", "\??\" and their "/" forms.
    if (path.size() >= 3 && isSeparator(path[0]) &&
        ((isSeparator(path[1]) && (path[2] == L'.' || path[2] == L'?')) || (path[1] == L'?' && path[2] == L'?')))
        return false;
    // A drive letter's colon only.
    size_t start = 0;
    if (path.size() >= 2 && path[1] == L':' &&
        ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')))
        start = 2;
    if (path.find(L':', start) != std::wstring_view::npos)
        return false;
    // Every part of the path, the file name and the folders.
    size_t from = start;
    while (from <= path.size()) {
        size_t to = from;
        while (to < path.size() && !isSeparator(path[to]))
            ++to;
        std::wstring_view part = path.substr(from, to - from);
        if (!part.empty() && isDeviceName(part))
            return false;
        from = to + 1;
    }
    // The name itself must be there.
    return !isSeparator(path.back());
}

}  // namespace rt
