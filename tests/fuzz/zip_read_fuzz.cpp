// Fuzz target: list and extract every entry of any bytes taken as a zip pack,
// with a small cap so that inflating entries cannot exhaust memory.
#include "runtime/portable/zip_pack.h"
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    rt::ZipReader reader(data, size);
    std::vector<rt::ZipEntry> entries;
    reader.list(entries);
    for (std::size_t i = 0; i < entries.size() && i < 8; ++i) {
        std::vector<unsigned char> out;
        if (reader.extract(entries[i].name, out, 1 << 20) && out.size() > (1u << 20))
            std::abort();  // the cap must hold
        if (entries[i].unsafeName != rt::isUnsafeEntryName(entries[i].name))
            std::abort();
    }
    return 0;
}
