// file_fixtures.h - fixtures shared by the runtime and skin-file tests (and
// the skin benchmarks): zip packs built in memory with any entry names
// (hostile ones included, which the toolkit's own writer refuses), 24-bit BMP
// files, and, on Windows, whole files read back by wide path.
#pragma once
#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace filefixtures {

// The bytes of a 24-bit BMP file of w x h pixels: a frame `edge` pixels wide
// in `frame` around `fill` (0xRRGGBB each; edge 0 for one colour).
inline std::string bmpFile(int w, int h, int edge, unsigned frame, unsigned fill)
{
    const int stride = (w * 3 + 3) & ~3;
    std::string b(54 + size_t(stride) * size_t(h), '\0');
    auto put32 = [&](size_t at, unsigned v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, unsigned(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, unsigned(w));
    put32(22, unsigned(h));
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inFrame = x < edge || y < edge || x >= w - edge || y >= h - edge;
            const unsigned c = inFrame ? frame : fill;
            char *px = &b[54 + size_t(y) * size_t(stride) + size_t(x) * 3];
            px[0] = char(c & 0xFF);
            px[1] = char((c >> 8) & 0xFF);
            px[2] = char((c >> 16) & 0xFF);
        }
    return b;
}

// A zip in memory, entries in the order given, names stored as given.
inline std::string makeZip(const std::vector<std::pair<std::string, std::string>> &files)
{
    size_t total = 4096;
    for (const auto &f : files)
        total += f.first.size() * 2 + f.second.size() + 256;
    std::vector<char> buffer(total);
    size_t used = 0;
    archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
    for (const auto &f : files) {
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, f.first.c_str());
        archive_entry_set_size(e, la_int64_t(f.second.size()));
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_write_header(a, e);
        archive_write_data(a, f.second.data(), f.second.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return std::string(buffer.data(), used);
}

// The same pack as bytes.
inline std::vector<unsigned char> makeZipBytes(const std::vector<std::pair<std::string, std::string>> &files)
{
    const std::string zip = makeZip(files);
    return std::vector<unsigned char>(zip.begin(), zip.end());
}

#ifdef _WIN32
// The whole file, or an empty text when it cannot be read.
inline std::string readFile(const std::wstring &path)
{
    FILE *f = _wfopen(path.c_str(), L"rb");
    if (!f)
        return std::string();
    std::string data;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
        data.append(buffer, n);
    fclose(f);
    return data;
}
#endif

}  // namespace filefixtures
