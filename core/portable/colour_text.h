// colour_text.h - colour text and the integer reader of texts, without Win32.
//
// The grammar of colour text (rgba / rgb / getuicolour / system colour names /
// named colours / "#rrggbb"), the table of named colours and of colour-role
// names, the toolkit's integer reader and the channel packers. The two lookups
// that need the system (system colours, palette colours) come in through
// ColourTextLookups, so that this code also builds natively and can be fuzzed.
// core/colour.h wires the lookups to Win32 in parseColourValue.
//
// Texts are wide strings of any wchar_t size; only ASCII characters take part
// in the grammar, every other character simply does not match.
#pragma once
#include <cstdint>
#include <string_view>

// ---- Channel packing --------------------------------------------------------
// Every argument is a 32-bit signed integer; channels are shifted into place and
// OR-ed in without masking, the result is truncated to 32 bits and returned
// sign-extended (an ARGB value with alpha >= 128 is negative).

// (alpha << 24) | (red << 16) | (green << 8) | blue: ARGB.
int64_t packARGB(int32_t alpha, int32_t red, int32_t green, int32_t blue);
// red | (green << 8) | (blue << 16): COLORREF.
int64_t packRGB(int32_t red, int32_t green, int32_t blue);

// ---- Integer reader ---------------------------------------------------------
// Leading spaces and tabs are skipped, then an optional "+" or "-", then "$" with
// hexadecimal digits, "%" with binary digits, or decimal digits. Reading stops at
// the first character that does not fit; no digits read as 0. Values too large
// for 64 bits wrap around (modulo 2^64) instead of overflowing.
int64_t readTextInteger(std::wstring_view text);

// A decimal number ("12", "-0.5", ".25") read into a 32-bit float after leading
// spaces and tabs; it stops at the first character that does not fit; no digits
// read as 0.
float readTextFraction(std::wstring_view text);

// ---- Colour roles -------------------------------------------------------------
enum { COLOUR_ROLE_COUNT = 56 };
// The lower-case role names, indexed by role number 0 to 55.
extern const wchar_t *const colourRoleNames[COLOUR_ROLE_COUNT];
// The role number of a lower-case role name, or -1.
int findColourRole(std::wstring_view name);

// ---- Named colours ------------------------------------------------------------
struct NamedColour {
    const wchar_t *name;  // lower case
    uint32_t rgb;         // 0xRRGGBB (neither COLORREF nor ARGB)
};
// The named colours, sorted by name (both "gray" and "grey" forms).
extern const NamedColour namedColours[];
extern const int namedColourCount;
// 0xRRGGBB of a lower-case colour keyword, or -1 when it is not one.
int64_t findNamedColour(std::wstring_view name);

// The GetSysColor index of an upper-case "COLOR_..." name, or -1.
int findSystemColourName(std::wstring_view name);

// ---- Colour text ----------------------------------------------------------------
struct ColourTextLookups {
    // COLORREF of a system colour index (GetSysColor); null: system names are no colour.
    int64_t (*systemColour)(int index);
    // GetUIColour(style, role, mode); null: "getuicolour" texts are no colour.
    int64_t (*uiColour)(int style, int role, int mode);
};

// The colour value of a colour text, or -1 when the text is no colour. The
// rgba form gives ARGB, getuicolour whatever uiColour gives, all other forms a
// COLORREF.
int64_t parseColourText(std::wstring_view text, const ColourTextLookups &lookups);
