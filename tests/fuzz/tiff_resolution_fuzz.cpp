// Fuzz target: the TIFF resolution patch planner on arbitrary file contents
// (the first 4 bytes of the input give the size the file claims, so sizes
// beyond the bytes present are tried too), and the output path check on the
// input read as UTF-16. Every planned write must lie wholly inside the file
// and carry the three values; nothing is planned unless all three are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "graph/portable/tiff_resolution.h"
#include "runtime/portable/output_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t claimed = 0;
    std::memcpy(&claimed, data, 4);
    const uint8_t *file = data + 4;
    const size_t present = size - 4;
    // Mostly the real size; sometimes a claim beyond what is there.
    uint64_t fileSize = (claimed & 1) ? uint64_t(claimed >> 1) : present;
    auto read = [&](uint64_t offset, void *into, size_t count) {
        if (offset > present || count > present - offset)
            return false;
        std::memcpy(into, file + offset, count);
        return true;
    };
    std::vector<TiffPatchWrite> writes;
    TiffPatchResult result = planTiffResolutionPatch(read, fileSize, 600, writes);
    if (result == TiffPatchResult::Planned) {
        if (writes.size() != 3)
            std::abort();
        for (const TiffPatchWrite &w : writes)
            if (w.bytes.empty() || w.offset + w.bytes.size() > fileSize || w.offset + w.bytes.size() < w.offset)
                std::abort();
    } else if (!writes.empty()) {
        std::abort();
    }

    std::wstring path;
    for (size_t i = 0; i + 1 < present; i += 2)
        path.push_back(wchar_t(file[i] | (file[i + 1] << 8)));
    if (rt::isPlainFilePath(path) && (path.empty() || path.find(L'\0') != std::wstring::npos))
        std::abort();
    return 0;
}
