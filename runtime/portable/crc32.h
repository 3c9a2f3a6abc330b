// crc32.h - the CRC-32 checksum (the one zlib computes: reflected, initial value
// and final complement all ones), as a number and as hexadecimal text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace rt {

std::uint32_t crc32(const void *data, std::size_t size);
// Upper-case hexadecimal, no prefix, no leading zeros ("CBF43926" for "123456789").
std::wstring crc32Text(const void *data, std::size_t size);

}  // namespace rt
