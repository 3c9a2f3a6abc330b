// colour_neighbours.cpp - the colour functions' calls into the rest of the
// core (see colour_neighbours.h): system access, start values and the result
// string of the text getters.
#include "core/colour_neighbours.h"

#include "core/system_access.h"
#include "core/toolkit.h"
#include "core/small_routines.h"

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
    // One result string for every public text getter of the toolkit.
    return returnPublicText(text);
}
