// file_fixtures.h - fixtures shared by the runtime and skin-file tests: zip
// packs built in memory with any entry names (hostile ones included, which the
// toolkit's own writer refuses), and, on Windows, whole files read back by wide path.
#pragma once
#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace filefixtures {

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
