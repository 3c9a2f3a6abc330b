// fonts.h - GDI fonts from a face name and a point size, and back.
//
// A "font" argument may be an HFONT or a font object of the application
// runtime; resolveFontHandle turns either into the HFONT to use.
#pragma once
#include "ostrel.h"
#include <cstdint>
#include <string>

// Style and quality flags of createGdiFont. A flags value of 700 to 708 also
// means bold, its part above 700 read as the style bits 1 and 2; a value of
// exactly 400 means a normal font.
enum : int64_t {
    FONT_BOLD = 0x1,
    FONT_ITALIC = 0x2,
    FONT_UNDERLINE = 0x4,
    FONT_STRIKEOUT = 0x8,
    FONT_BOLD_STYLE = 0x100,    // bold, never cleared by a quality flag
    FONT_ITALIC_STYLE = 0x200,  // italic, never cleared by a quality flag
    FONT_ANTIALIASED = 0x10000,
    FONT_NONANTIALIASED = 0x20000,
    FONT_CLEARTYPE = 0x40000,
    FONT_QUALITY_OTHER = 0x80000,  // chooses no quality; clears bit 1
};

// Logical pixels per inch of the screen, horizontal or vertical.
int getScreenDpi(bool horizontal);
// A new HFONT (owned by the caller) of the face and point size, or 0.
HFONT createGdiFont(const wchar_t *face, int points, int64_t flags);
// The face name, copied into the calling thread's result string (returnPublicText) and
// returned; "" when unreadable.
const wchar_t *getFontFaceName(HFONT font);
// The point size of a font at the screen's vertical resolution; 0 when unreadable.
int getFontPointSize(HFONT font);
// A new HFONT (owned by the caller) of one font of the system's non-client
// metrics, e.g. &NONCLIENTMETRICSW::lfMenuFont; 0 when the metrics cannot be read.
HFONT createNonClientFont(LOGFONTW NONCLIENTMETRICSW::*which);
// The HFONT behind a font argument (runtime font object or HFONT).
HFONT resolveFontHandle(HFONT font);
