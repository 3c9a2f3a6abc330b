// colour_neighbours.cpp - the colour functions' calls into other areas (see
// colour_neighbours.h): system access and start values of the core, the
// shared result string of the text getters, and the menu and bar caches.
#include "core/colour_neighbours.h"

#include "core/colour.h"
#include "core/system_access.h"
#include "core/toolkit.h"
#include "bars/bar_host.h"
#include "bars/menu.h"
#include "bars/rebar.h"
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

void flushPaletteCaches()
{
    freeBlitCaches();
    renderOfficeBackgrounds(1);
    refreshDisabledImages(0, 0);
}

void dropMenuSnapshots()
{
    // Walked by iterator: menuList's cursor stays where its owners left it.
    for (MenuRecord &menu : menuList) menu.cachedWidth = menu.cachedHeight = 0;
}

void redrawBarHostWindows()
{
    for (const SubclassEntry &entry : subclassedWindowList)
        if (entry.window) RedrawWindow(entry.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}
