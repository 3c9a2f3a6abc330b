// format_codes.h - the code parser of formatted text (Win32-free).
//
// Splits a text with formatting codes into segments of plain text, each ended
// by one code, so that the drawing side only measures and draws. Broken codes
// (a "\c" with fewer than six characters left, a closing "\l" without an open
// link) stay in the text as plain characters; a lone backslash at the end is
// dropped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace formatcodes {

enum class Code : uint8_t {
    End,        // no code: the last segment of the text (trimmed of spaces)
    Bold,       // \b
    Italic,     // \i
    Underline,  // \u
    StrikeOut,  // \s
    Normal,     // \n: base font and colour
    Colour,     // \cRRGGBB
    LinkOpen,   // \l and a decimal number
    LinkClose,  // \l without a digit, closing an open link
    LineBreak,  // \|
    Other,      // \ and any other character: the backslash is dropped
};

struct Step {
    std::u16string segment;  // text before the code, escapes resolved
    Code code = Code::End;
    uint8_t red = 0, green = 0, blue = 0;  // Colour
    int32_t linkId = 0;                    // LinkOpen and LinkClose
    std::u16string linkText;               // LinkClose: the link's text as measured
};

// True when the text holds a backslash, i.e. is not plain.
bool hasCodes(std::u16string_view text);

// The steps of a text in order. Every step but the last ends with a code; the
// last step has Code::End and is present only when text follows the last code.
std::vector<Step> parseFormatCodes(std::u16string_view text);

// The text without its codes: the segments joined.
std::u16string stripFormatCodes(std::u16string_view text);

}  // namespace formatcodes
