// tiff_resolution.cpp - see tiff_resolution.h.
#include "graph/portable/tiff_resolution.h"

// Works out which bytes of a TIFF to overwrite in place so that it states a given resolution.
// planTiffResolutionPatch takes the byte order from the header, follows the header's offset to the
// directory and walks its entries once, fetching all bytes through the caller's reader. ByteOrder
// decodes the numbers read and encodes the new values in the same order. What is found stays in
// locals until all three fields are there, so a failed plan leaves writes empty. The planner does
// not use the two swap functions.
uint32_t swapBytes32(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

uint16_t swapBytes16(uint16_t value)
{
    // The operand is promoted to int, so the cast must drop the high bits: 0x1234 gives 0x123412,
    // then 0x3412.
    return uint16_t((value >> 8) | (value << 8));
}

namespace {

constexpr uint16_t TAG_X_RESOLUTION = 282;
constexpr uint16_t TAG_Y_RESOLUTION = 283;
constexpr uint16_t TAG_RESOLUTION_UNIT = 296;
constexpr uint16_t TYPE_SHORT = 3;
constexpr uint16_t TYPE_RATIONAL = 5;
constexpr uint64_t ENTRY_SIZE = 12;

// Numbers in the file's byte order.
struct ByteOrder {
    bool big = false;

    uint16_t u16(const uint8_t *p) const { return big ? uint16_t((p[0] << 8) | p[1]) : uint16_t(p[0] | (p[1] << 8)); }
    uint32_t u32(const uint8_t *p) const
    {
        // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would
        // not fit a signed int.
        return big ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                   : uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    void put16(std::vector<uint8_t> &out, uint16_t v) const
    {
        if (big) {
            out.push_back(uint8_t(v >> 8));
            out.push_back(uint8_t(v));
        } else {
            out.push_back(uint8_t(v));
            out.push_back(uint8_t(v >> 8));
        }
    }
    void put32(std::vector<uint8_t> &out, uint32_t v) const
    {
        for (int i = 0; i < 4; ++i) {
            // Shifts run 24, 16, 8, 0 for big-endian and 0, 8, 16, 24 for little-endian.
            int shift = big ? 24 - 8 * i : 8 * i;
            out.push_back(uint8_t(v >> shift));
        }
    }
};

}  // namespace

TiffPatchResult planTiffResolutionPatch(const TiffReader &read, uint64_t fileSize, uint32_t dotsPerInch,
                                        std::vector<TiffPatchWrite> &writes)
{
    writes.clear();
    if (fileSize < TIFF_SHORTEST_PATCHED_FILE)
        return TiffPatchResult::TooShort;
    uint8_t header[8];
    if (!read(0, header, sizeof header))
        return TiffPatchResult::ReadFailed;
    ByteOrder order;
    if (header[0] == 'M' && header[1] == 'M')
        order.big = true;
    else if (!(header[0] == 'I' && header[1] == 'I'))
        return TiffPatchResult::NotTiff;

    // Held in 64 bits so the sums below cannot wrap: 0xFFFFFFFF + 2 would be 1 in 32 bits.
    uint64_t directory = order.u32(header + 4);
    if (directory + 2 >= fileSize)
        return TiffPatchResult::DirectoryOutside;
    uint8_t countBytes[2];
    if (!read(directory, countBytes, 2))
        return TiffPatchResult::ReadFailed;
    uint64_t count = order.u16(countBytes);
    if (count == 0)
        return TiffPatchResult::NoEntries;

    TiffPatchWrite x, y, unit;
    bool foundX = false, foundY = false, foundUnit = false;
    for (uint64_t i = 0; i < count; ++i) {
        // Entries follow the two-byte count: with the directory at 8, entry 2 starts at 8 + 2 + 24
        // = 34.
        uint64_t entry = directory + 2 + ENTRY_SIZE * i;
        if (entry + ENTRY_SIZE > fileSize)
            break;  // the rest of the directory lies beyond the end
        uint8_t e[ENTRY_SIZE];
        if (!read(entry, e, sizeof e))
            return TiffPatchResult::ReadFailed;
        uint16_t tag = order.u16(e), type = order.u16(e + 2);
        uint32_t valueCount = order.u32(e + 4);
        if (tag == TAG_X_RESOLUTION || tag == TAG_Y_RESOLUTION) {
            // An entry of another form is passed over, not fatal: a later one with the same tag
            // can still supply the field.
            if (type != TYPE_RATIONAL || valueCount != 1)
                continue;
            // A RATIONAL takes eight bytes, too many for the entry's four-byte value field, which
            // therefore holds the value's offset.
            uint64_t at = order.u32(e + 8);
            if (at + 8 > fileSize)
                continue;
            TiffPatchWrite &w = tag == TAG_X_RESOLUTION ? x : y;
            w.offset = at;
            // When a tag occurs twice the last usable entry wins; without the clear its bytes
            // would be appended to the earlier ones.
            w.bytes.clear();
            // Numerator, then denominator: 300 in little-endian order becomes 2C 01 00 00 01 00 00
            // 00.
            order.put32(w.bytes, dotsPerInch);
            order.put32(w.bytes, 1);
            (tag == TAG_X_RESOLUTION ? foundX : foundY) = true;
        } else if (tag == TAG_RESOLUTION_UNIT) {
            if (type != TYPE_SHORT || valueCount != 1)
                continue;
            // One SHORT fits inside the entry, at the start of its value field in either byte
            // order, so the entry itself is patched.
            unit.offset = entry + 8;
            unit.bytes.clear();
            order.put16(unit.bytes, 2);
            foundUnit = true;
        }
    }
    if (!foundX || !foundY || !foundUnit)
        return TiffPatchResult::FieldsNotFound;
    writes = {x, y, unit};
    return TiffPatchResult::Planned;
}
