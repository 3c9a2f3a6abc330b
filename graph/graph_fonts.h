// graph_fonts.h - the fonts of the Graph control: a font described once by
// face, size in points and style flags, realised as one GDI font per quality
// level so that a chart keeps its proportions at 96, 300 or 600 dots per inch.
//
// A font is referred to by the address of its element in graphFontList. The
// eleven defaults are shared by every Graph and live until the process ends;
// fonts made by a Graph's font setters belong to that Graph, which frees the one
// it replaces and the ones in use when it is destroyed.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include "runtime/cursor_list.h"

struct GraphFont {
    std::wstring faceName;  // as passed to createGraphFont
    int32_t size;           // points, as passed
    int64_t flags;          // what is left after the style and quality bits are decoded
    HFONT handles[4];       // one per quality level 0 to 3, each with that level's height
};

extern rt::CursorList<GraphFont> graphFontList;

// The eleven default fonts, all "Arial", shared by every Graph.
extern GraphFont *graphDefaultFont;     // 8
extern GraphFont *graphTitleFont;       // 16 bold
extern GraphFont *graphAxisTitleFont;   // 10
extern GraphFont *graphAxisLabelFont;   // 8
extern GraphFont *graphCaptionFont;     // 26 bold
extern GraphFont *graphSeriesFont;      // 12 bold
extern GraphFont *graphHeatMapFont;     // 6
extern GraphFont *graphBarLabelFont;    // 16 bold
extern GraphFont *graphBarValueFont;    // 8 bold
extern GraphFont *graphMarkerLineFont;  // 12 bold
extern GraphFont *graphLegendFont;      // 10

// Flags: quality by the first of 0x10000 antialiased, 0x20000 not antialiased,
// 0x40000 ClearType (else, and with 0x80000, default); style: 700 to 708 bold
// (the rest read on), 1 bold, 2 italic, 4 underline, 8 strike-out, 400 means
// nothing, 0x100 bold, 0x200 italic. Appends a new font to graphFontList (the
// list's cursor stays where it was); 0 when a handle cannot be made.
GraphFont *createGraphFont(const wchar_t *face, int32_t size, int64_t flags);
// The largest size a Graph font is realised at, in points (four inches): a
// size beyond it, either sign, is drawn at it.
constexpr int32_t largestGraphFontSize = 288;

// Empties graphFontList (deleting every handle) and makes the eleven defaults.
void createDefaultGraphFonts();

// Deletes the font's four handles and removes it from graphFontList (the list's
// cursor stays where it was, or on none when it stood on this font). 1 when it
// was freed; 0 for 0 and for anything that is not in the list.
int freeGraphFont(GraphFont *font);

// The font is one of the eleven shared defaults (never freed).
bool isDefaultGraphFont(const GraphFont *font);

// The handle of the font for currentQualityLevel (graphDefaultFont's for 0);
// 0 when the level is outside 0 to 3.
HFONT getGraphFontHandle(const GraphFont *font);
