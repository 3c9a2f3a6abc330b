// colour_values.cpp - parseColourValue: the colour-text grammar of
// core/portable/colour_text.cpp with the system behind its two lookups
// (GetSysColor at the time of the call, and the palettes through GetUIColour).
#include "core/colour.h"

#include <cwchar>

namespace {

int64_t systemColourLookup(int index)
{
    return int64_t(GetSysColor(index));
}

int64_t uiColourLookup(int style, int role, int mode)
{
    return GetUIColour(style, role, mode);
}

const ColourTextLookups systemLookups = {systemColourLookup, uiColourLookup};

}  // namespace

int64_t parseColourValue(std::wstring_view text)
{
    return parseColourText(text, systemLookups);
}

int64_t parseColourValue(const wchar_t *text)
{
    if (!text)
        return -1;
    return parseColourText(std::wstring_view(text, wcslen(text)), systemLookups);
}
