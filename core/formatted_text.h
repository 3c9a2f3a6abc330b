// formatted_text.h - drawing and measuring texts with inline formatting codes.
//
// Codes: \b \i \u \s (bold, italic, underline, strike-out on/off), \n (base font
// and colour), \cRRGGBB (text colour), \| (line break), \lN text \l (hyperlink N),
// \\ (a backslash). The code parser itself is portable (portable/format_codes.h);
// this unit measures and draws its segments with DrawTextW.
#pragma once
#include "ostrel.h"
#include <cstdint>
#include <string>
#include <vector>

// Flags of drawFormattedText (combine by OR).
enum : int {
    FORMATTEXT_TOP = 0x1,       // segments top-aligned, each as tall as itself
    FORMATTEXT_HCENTRE = 0x10,  // with FORMATTEXT_VCENTRE (and not TOP): centred
    FORMATTEXT_VCENTRE = 0x20,
    FORMATTEXT_NOCOLOUR = 0x100,  // \c leaves the colour alone (drawing only)
    FORMATTEXT_MEASURE = 0x400,   // nothing drawn; the rectangle receives the size
    FORMATTEXT_PATHELLIPSIS = 0x4000,
    FORMATTEXT_ENDELLIPSIS = 0x8000,
    FORMATTEXT_LINKS = 0x100000,  // record hyperlinks into the list the caller hands over
    FORMATTEXT_PLAIN = 0x200000,  // no codes: backslashes are text
    FORMATTEXT_STRIP = 0x800000,  // return the text without its codes
};

// One hyperlink rectangle, in the coordinates of the rectangle given.
struct HyperlinkArea {
    int32_t linkId;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Extra pixels added to the line height of texts with "\|". Callers store it
// right before they call (TextControl its line spacing, ButtonEx 0).
extern int64_t formattedTextLineSpacing;

// Draws (or with FORMATTEXT_MEASURE measures) text into rect on dc in font (0:
// the DC's font) and returns the text without codes when FORMATTEXT_STRIP is
// set, else "". window: the control drawn for, or -1 (measuring). With
// FORMATTEXT_LINKS and a list, the list is emptied and gets one area per
// closed hyperlink, in text order (a TextControl hands over its own list).
std::wstring drawFormattedText(HDC dc, const wchar_t *text, RECT *rect, HFONT font, int flags, HWND window,
                               std::vector<HyperlinkArea> *hyperlinks = nullptr);
