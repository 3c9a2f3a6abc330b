// crc32.cpp - see crc32.h. zlib does the arithmetic; blocks above 4 GiB are fed in pieces.
#include "runtime/portable/crc32.h"
#include "runtime/portable/strings.h"
#include <zlib.h>

namespace rt {

std::uint32_t crc32(const void *data, std::size_t size)
{
    uLong crc = ::crc32(0L, Z_NULL, 0);
    const Bytef *p = static_cast<const Bytef *>(data);
    while (size > 0) {
        uInt piece = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
        crc = ::crc32(crc, p, piece);
        p += piece;
        size -= piece;
    }
    return static_cast<std::uint32_t>(crc);
}

std::wstring crc32Text(const void *data, std::size_t size)
{
    return hexText(crc32(data, size));
}

}  // namespace rt
