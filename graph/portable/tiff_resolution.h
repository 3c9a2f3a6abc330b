// tiff_resolution.h - the resolution fields of a TIFF file's first image
// directory: where XResolution (282), YResolution (283) and ResolutionUnit
// (296) keep their values, and the bytes that state a number of dots per inch.
//
// The planner reads only the header and directory 0 through a reader and
// returns the few writes that set the three values; it writes nothing itself,
// so a file is changed only when all three fields were found in the form the
// format gives them (282 and 283 one RATIONAL each, 296 one SHORT). Every
// offset is checked in 64 bits against the file size: a directory or value
// that lies outside the file is refused, never wrapped round. Both byte
// orders ("II" little-endian, "MM" big-endian) are handled.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The four bytes of a 32-bit value in reverse order.
uint32_t swapBytes32(uint32_t value);
// The two bytes of a 16-bit value exchanged.
uint16_t swapBytes16(uint16_t value);

// Files shorter than this are never patched: no encoder writes a picture with
// its directory and resolution values in fewer bytes.
constexpr uint64_t TIFF_SHORTEST_PATCHED_FILE = 155;

enum class TiffPatchResult {
    Planned,           // writes hold the three values
    TooShort,          // shorter than TIFF_SHORTEST_PATCHED_FILE
    NotTiff,           // neither "II" nor "MM"
    DirectoryOutside,  // directory 0 or its count lies beyond the end
    NoEntries,         // directory 0 has no entries
    FieldsNotFound,    // one of the three is missing or not in its format's form
    ReadFailed,        // the reader could not deliver bytes inside the file
};

// Reads size bytes at offset into the buffer; false when it cannot.
using TiffReader = std::function<bool(uint64_t offset, void *into, size_t size)>;

// One write of the patch: bytes at an offset of the file.
struct TiffPatchWrite {
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;
};

// Plans the patch that states dotsPerInch over 1 in both resolutions and the
// unit inch (2). writes is filled only when the result is Planned.
TiffPatchResult planTiffResolutionPatch(const TiffReader &read, uint64_t fileSize, uint32_t dotsPerInch,
                                        std::vector<TiffPatchWrite> &writes);
