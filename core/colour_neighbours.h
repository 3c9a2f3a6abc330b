// colour_neighbours.h - what the colour functions use of other areas, in one
// place: the scrollbar theme and the Windows version (toolkit start), the shared
// result string, the menu and bar caches that hold palette colours (rebar
// backgrounds, disabled images, menu snapshots, bar-host windows).
#pragma once
#include <windows.h>
#include <string>

// True while the "scrollbar" visual-styles theme is open, and its active-caption colour.
bool paletteThemeOpen();
COLORREF paletteThemeColour();

// The toolkit's Windows version code (70 and above: Vista or later).
int colourWindowsVersionCode();

// Copies a text into the shared result string of the public getters and returns it.
const wchar_t *setPublicResult(const std::wstring &text);

// Everything that holds pixels made from palette colours is made anew: the
// Office blit caches, the Office rebar backgrounds and the generated disabled
// images of menu items and toolbar buttons.
void flushPaletteCaches();
// Open menus are drawn afresh instead of from their snapshots (no menuLock).
void dropMenuSnapshots();
// Redraws every subclassed bar-host window with its children.
void redrawBarHostWindows();
