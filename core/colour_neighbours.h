// colour_neighbours.h - what the colour functions use of other parts of the
// core, in one place: the scrollbar theme and the Windows version (toolkit
// start) and the result string of the text getters.
#pragma once
#include <windows.h>
#include <string>

// True while the "scrollbar" visual-styles theme is open, and its active-caption colour.
bool paletteThemeOpen();
COLORREF paletteThemeColour();

// The toolkit's Windows version code (70 and above: Vista or later).
int colourWindowsVersionCode();

// Copies a text into the result string of the public getters and returns it.
const wchar_t *setPublicResult(const std::wstring &text);
