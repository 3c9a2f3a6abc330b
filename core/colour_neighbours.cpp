// colour_neighbours.cpp - the colour functions' calls into other areas (see
// colour_neighbours.h): system access and start values of the core, and the
// menu and bar caches.
#include "core/colour_neighbours.h"

#include "core/colour.h"
#include "core/system_access.h"
#include "core/toolkit.h"

bool paletteThemeOpen()
{
    return scrollbarTheme != nullptr;
}

COLORREF paletteThemeColour()
{
    return themeColour;
}

int colourWindowsVersionCode()
{
    return windowsVersion;
}

const wchar_t *setPublicResult(const std::wstring &text)
{
    static std::wstring result;
    result = text;
    return result.c_str();
}

void flushPaletteCaches()
{
    freeBlitCaches();
}

void dropMenuSnapshots()
{
}

void redrawBarHostWindows()
{
}
