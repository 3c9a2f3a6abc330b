// The resolution patch of a TIFF file's directory 0 in both byte orders, the
// bounds it keeps, and the output path check.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "graph/portable/tiff_resolution.h"
#include "runtime/portable/output_paths.h"

namespace {

// A small TIFF-like file: header, directory 0 at dirAt with the given entries,
// then padding up to size.
struct Entry {
    // An entry takes 12 bytes in the file, in this order: tag at 0, type at 2, count at 4, value
    // at 8. For a RATIONAL the value is the file offset of its 8 bytes; a single SHORT sits in the
    // value itself.
    uint16_t tag, type;
    uint32_t count, value;
};

void put16(std::vector<uint8_t> &f, size_t at, uint16_t v, bool big)
{
    f[at] = uint8_t(big ? v >> 8 : v);
    f[at + 1] = uint8_t(big ? v : v >> 8);
}

void put32(std::vector<uint8_t> &f, size_t at, uint32_t v, bool big)
{
    // The shift picks the byte for position i: 600 (0x258) becomes 00 00 02 58 when big, 58 02 00
    // 00 otherwise.
    for (int i = 0; i < 4; ++i)
        f[at + i] = uint8_t(v >> (big ? 24 - 8 * i : 8 * i));
}

std::vector<uint8_t> craft(bool big, uint32_t dirAt, const std::vector<Entry> &entries, size_t size)
{
    // The filler is not zero, so bytes that no put call wrote can't pass for a zero count or
    // offset. The size must be at least 8, as the header is written without a check.
    std::vector<uint8_t> f(size, 0xEE);
    f[0] = f[1] = big ? 'M' : 'I';
    put16(f, 2, 42, big);
    put32(f, 4, dirAt, big);
    // The sum is made in 64 bits: in 32 bits a dirAt of 0xFFFFFFFF would wrap to 1 and the count
    // would be written outside the vector.
    if (uint64_t(dirAt) + 2 <= size) {
        put16(f, dirAt, uint16_t(entries.size()), big);
        for (size_t i = 0; i < entries.size(); ++i) {
            uint64_t e = uint64_t(dirAt) + 2 + 12 * i;
            // Stops at the first entry that would cross the end, while the stored count still
            // names them all. That is how a cut directory is made.
            if (e + 12 > size)
                break;
            put16(f, e, entries[i].tag, big);
            put16(f, e + 2, entries[i].type, big);
            put32(f, e + 4, entries[i].count, big);
            put32(f, e + 8, entries[i].value, big);
        }
    }
    return f;
}

// Plans a 600 dpi patch with the vector as the file; a claimedSize of 0 stands for the vector's
// real size.
TiffPatchResult plan(const std::vector<uint8_t> &file, std::vector<TiffPatchWrite> &writes, uint64_t claimedSize = 0)
{
    auto read = [&](uint64_t offset, void *into, size_t size) {
        // Comparing the offset first keeps the subtraction from wrapping below zero.
        if (offset > file.size() || size > file.size() - offset)
            return false;
        std::memcpy(into, file.data() + offset, size);
        return true;
    };
    return planTiffResolutionPatch(read, claimedSize ? claimedSize : file.size(), 600, writes);
}

void applyWrites(std::vector<uint8_t> &file, const std::vector<TiffPatchWrite> &writes)
{
    // The offsets must lie inside the file, since nothing is checked here.
    for (const TiffPatchWrite &w : writes)
        std::memcpy(file.data() + w.offset, w.bytes.data(), w.bytes.size());
}

// Five entries in a directory at 8 end at 8 + 2 + 60 = 70, well before the two RATIONALs at 160
// and 168. The unit's 3 << 16 is stored as 00 03 00 00 in a big-endian file and 00 00 03 00 in a
// little-endian one, so the little-endian unit starts as 0 with a 3 in the unused half.
const std::vector<Entry> goodEntries = {
    {256, 3, 1, 10}, {282, 5, 1, 160}, {283, 5, 1, 168}, {296, 3, 1, 3 << 16}, {305, 2, 4, 0}};

}  // namespace

TEST(TiffResolution, SwapsBytes)
{
    EXPECT_EQ(swapBytes32(600), 0x58020000u);
    EXPECT_EQ(swapBytes32(0x01020304u), 0x04030201u);
    EXPECT_EQ(swapBytes16(2), 0x0200);
    EXPECT_EQ(swapBytes16(0xABCD), 0xCDAB);
}

TEST(TiffResolution, PatchesBothByteOrders)
{
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        std::vector<uint8_t> file = craft(big, 8, goodEntries, 200);
        std::vector<uint8_t> before = file;
        std::vector<TiffPatchWrite> writes;
        ASSERT_EQ(plan(file, writes), TiffPatchResult::Planned);
        applyWrites(file, writes);
        const uint8_t x600[] = {0x00, 0x00, 0x02, 0x58}, x600le[] = {0x58, 0x02, 0x00, 0x00};
        const uint8_t one[] = {0, 0, 0, 1}, onele[] = {1, 0, 0, 0};
        // Each resolution is a numerator and then a denominator, 600/1, in the file's own byte
        // order.
        for (size_t at : {size_t(160), size_t(168)}) {
            EXPECT_EQ(std::memcmp(file.data() + at, big ? x600 : x600le, 4), 0) << at;
            EXPECT_EQ(std::memcmp(file.data() + at + 4, big ? one : onele, 4), 0) << at;
        }
        // The unit is the fourth entry, so its value begins at 54.
        size_t unitField = 8 + 2 + 12 * 3 + 8;
        EXPECT_EQ(file[unitField], big ? 0 : 2);
        EXPECT_EQ(file[unitField + 1], big ? 2 : 0);
        // Nothing else changed: the other half of the unit's field included.
        size_t changed = 0;
        // The limit is the 18 bytes the patch may touch. Here 17 differ: all 16 of the RATIONALs,
        // which held filler, and one of the unit's two, whose other byte was already 0.
        for (size_t i = 0; i < file.size(); ++i)
            changed += file[i] != before[i];
        EXPECT_LE(changed, 8u + 8u + 2u);
        EXPECT_EQ(file[unitField + 2], before[unitField + 2]);
    }
}

TEST(TiffResolution, RefusesWhatDoesNotFit)
{
    std::vector<TiffPatchWrite> writes;
    struct Case {
        const char *what;
        std::vector<uint8_t> file;
        TiffPatchResult expected;
    };
    std::vector<uint8_t> notTiff = craft(false, 8, goodEntries, 200);
    notTiff[0] = 'X';
    std::vector<uint8_t> noEntries = craft(false, 8, {}, 200);
    // The numbers sit on the limits. An X value at 193 would need bytes up to 201 of 200, so 192
    // is the last offset that fits; 0xFFFFFFFC + 8 would wrap to 4 in 32 bits. With the directory
    // at 170, two entries end at 196 and the third would end at 208, so Y and the unit are out of
    // reach although the count says five.
    const Case cases[] = {
        {"154 bytes", craft(false, 8, goodEntries, 154), TiffPatchResult::TooShort},
        {"not a TIFF", notTiff, TiffPatchResult::NotTiff},
        {"directory at size - 2", craft(false, 198, {}, 200), TiffPatchResult::DirectoryOutside},
        {"directory far beyond (no 32-bit wrap)", craft(false, 0xFFFFFFFFu, {}, 200), TiffPatchResult::DirectoryOutside},
        {"no entries", noEntries, TiffPatchResult::NoEntries},
        {"X value within the last 7 bytes", craft(false, 8, {{282, 5, 1, 193}, {283, 5, 1, 168}, {296, 3, 1, 0}}, 200),
         TiffPatchResult::FieldsNotFound},
        {"X value offset near 2^32", craft(false, 8, {{282, 5, 1, 0xFFFFFFFCu}, {283, 5, 1, 168}, {296, 3, 1, 0}}, 200),
         TiffPatchResult::FieldsNotFound},
        {"no unit", craft(false, 8, {{282, 5, 1, 160}, {283, 5, 1, 168}}, 200), TiffPatchResult::FieldsNotFound},
        {"X not RATIONAL", craft(false, 8, {{282, 4, 1, 160}, {283, 5, 1, 168}, {296, 3, 1, 0}}, 200),
         TiffPatchResult::FieldsNotFound},
        {"Y count 2", craft(false, 8, {{282, 5, 1, 160}, {283, 5, 2, 168}, {296, 3, 1, 0}}, 200),
         TiffPatchResult::FieldsNotFound},
        {"unit LONG", craft(false, 8, {{282, 5, 1, 160}, {283, 5, 1, 168}, {296, 4, 1, 0}}, 200),
         TiffPatchResult::FieldsNotFound},
        {"entries cut by the end of the file", craft(false, 170, goodEntries, 200), TiffPatchResult::FieldsNotFound},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plan(c.file, writes), c.expected);
        EXPECT_TRUE(writes.empty());
    }
    // A reader that fails inside the file is reported, not taken as zeros.
    std::vector<uint8_t> file = craft(false, 8, goodEntries, 200);
    // The size given is the real one, so only the reader can cause the refusal.
    auto failing = [](uint64_t, void *, size_t) { return false; };
    EXPECT_EQ(planTiffResolutionPatch(failing, file.size(), 96, writes), TiffPatchResult::ReadFailed);
}

TEST(OutputPaths, RefusesDevicesAndRawPaths)
{
    struct Case {
        const wchar_t *path;
        bool plain;
    };
    const Case cases[] = {
        {L"chart.tiff", true},
        {L"C:\\charts\\q3 chart.tif", true},
        {L"relative/folder/chart", true},
        {L"\\\\server\\share\\chart.tiff", true},
        {L"console.tiff", true},
        {L"COM10.tiff", true},
        {L"", false},
        {L"\\\\.\\PhysicalDrive0", false},
        {L"\\\\?\\C:\\chart.tiff", false},
        {L"//./pipe/x", false},
        {L"\\??\\C:\\chart.tiff", false},
        {L"\\\\?/C:\\chart.tiff", false},
        {L"/?\?/C:/chart.tiff", false},
        {L"CON", false},
        {L"nul.tiff", false},
        {L"C:\\temp\\NUL .tif", false},
        {L"C:\\aux\\chart.tiff", false},
        {L"LPT1", false},
        {L"com3.tif", false},
        {L"CONOUT$", false},
        {L"chart.tiff:stream", false},
        {L"C:chart.tiff", true},
        {L"C:\\charts\\", false},
        {L"chart\x0001.tiff", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rt::isPlainFilePath(c.path), c.plain) << static_cast<const void *>(c.path);
}
