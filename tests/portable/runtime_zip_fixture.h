// runtime_zip_fixture.h - a stored (uncompressed) zip pack written by hand, for
// the runtime tests that need entry names the layer's own writer refuses.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline Bytes handMadeZip(const std::vector<std::pair<std::string, std::string>> &entries)
{
    Bytes out, central;
    auto u16 = [](Bytes &b, unsigned v) { b.push_back(v & 0xFF); b.push_back((v >> 8) & 0xFF); };
    auto u32 = [&](Bytes &b, std::uint32_t v) { u16(b, v & 0xFFFF); u16(b, v >> 16); };
    auto crc = [](const std::string &s) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (unsigned char ch : s) {
            c ^= ch;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return ~c;
    };
    for (const auto &[name, data] : entries) {
        std::uint32_t offset = std::uint32_t(out.size());
        u32(out, 0x04034b50); u16(out, 20); u16(out, 0); u16(out, 0); u16(out, 0); u16(out, 0x21);
        u32(out, crc(data)); u32(out, std::uint32_t(data.size())); u32(out, std::uint32_t(data.size()));
        u16(out, unsigned(name.size())); u16(out, 0);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), data.begin(), data.end());
        u32(central, 0x02014b50); u16(central, 20); u16(central, 20); u16(central, 0); u16(central, 0);
        u16(central, 0); u16(central, 0x21); u32(central, crc(data));
        u32(central, std::uint32_t(data.size())); u32(central, std::uint32_t(data.size()));
        u16(central, unsigned(name.size())); u16(central, 0); u16(central, 0); u16(central, 0); u16(central, 0);
        u32(central, 0); u32(central, offset);
        central.insert(central.end(), name.begin(), name.end());
    }
    std::uint32_t centralOffset = std::uint32_t(out.size());
    out.insert(out.end(), central.begin(), central.end());
    u32(out, 0x06054b50); u16(out, 0); u16(out, 0); u16(out, unsigned(entries.size()));
    u16(out, unsigned(entries.size())); u32(out, std::uint32_t(central.size())); u32(out, centralOffset); u16(out, 0);
    return out;
}

