// rebar_layout_file.h - the saved layout of a rebar's bands as an XML file:
// the file-name check, reading a layout whole and checked, and writing one.
//
// A layout file is outside input: it may come from anywhere and be edited by
// hand. Reading therefore checks the whole file before the caller applies any
// of it: the size and the number of bands are capped, every number must fit
// in 32 bits (read as the toolkit's integer reader reads it, "$" hexadecimal
// and "%" binary included), a style may carry only the native band bits and
// the toolkit's two band bits, and widths are clamped. A file that fails any
// check yields nothing, so a load either applies a whole layout or none.
//
// Win32-free; rebars/rebar_layout_files.cpp reads and writes the files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RebarLayoutBand {
    int32_t id = 0;      // the band id (wID)
    int32_t cx = 0;      // the band width
    uint32_t style = 0;  // fStyle
};

// Caps of a layout file, for saving and loading alike: a layout that can be
// saved can be loaded. A rebar usually holds a handful of bands; the caps leave
// room for thousands. One band takes at most maxRebarLayoutBandBytes.
inline constexpr std::size_t maxRebarLayoutBands = 4096;
inline constexpr std::size_t maxRebarLayoutBandBytes = 80;
inline constexpr std::size_t maxRebarLayoutBytes = 512 * 1024;
static_assert(maxRebarLayoutBands * maxRebarLayoutBandBytes + 1024 <= maxRebarLayoutBytes,
              "every layout that may be saved fits the size that may be loaded");
// Widths are clamped into 0 .. maxRebarBandWidth.
inline constexpr int32_t maxRebarBandWidth = 32767;
// The band style bits a layout may carry: RBBS_BREAK to RBBS_TOPALIGN and the
// toolkit's fill-height (0x60000) and resizable (0x800000) bits.
inline constexpr uint32_t allowedRebarLayoutStyles = 0xFFFu | 0x60000u | 0x800000u;

// True when the name may be used as a layout file: the part after the last
// "\" or "/" is not empty and holds none of " * : < > ? | nor a control
// character, and the whole path passes the toolkit's one check of the paths
// it is given (rt::isPlainFilePath: no device name in any part, no device or
// raw namespace in any of its spellings, no stream).
bool isValidLayoutFileName(std::wstring_view name);

// Reads an integer as the toolkit's integer reader does; false when the
// number does not fit in a signed 32-bit value.
bool readLayoutInteger(std::wstring_view text, int32_t *value);

// Parses and checks a whole layout file. The root element must be "Layout"
// (case ignored); each child element (its name is not looked at) gives a band
// from its "ID", "cx" and "fStyle" attributes (a missing one counts as 0).
// False, with bands left empty, when the file is over the size cap, not
// well-formed, has another root, more than maxRebarLayoutBands children, a
// number beyond 32 bits or a style with foreign bits.
bool readRebarLayout(const void *data, std::size_t size, std::vector<RebarLayoutBand> &bands);

// True when readRebarLayout would take back the file that writeRebarLayout
// makes of the bands: not more than maxRebarLayoutBands, no foreign style bit.
bool isSavableRebarLayout(const std::vector<RebarLayoutBand> &bands);

// The layout file of the bands, in band order (UTF-8 XML, CR LF, indent 3).
std::string writeRebarLayout(const std::vector<RebarLayoutBand> &bands);
