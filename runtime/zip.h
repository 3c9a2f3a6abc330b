// zip.h - zip packs as files: read one whole into memory for a ZipReader, and
// write a ZipWriter's pack to a file (portable/zip_pack.h holds both classes).
#pragma once
#include "runtime/portable/zip_pack.h"
#include <string>
#include <vector>

namespace rt {

inline constexpr std::size_t maxPackBytes = 512u * 1024 * 1024;

// A pack file held in memory with its reader.
class ZipFile {
public:
    ZipFile() = default;
    ZipFile(const ZipFile &) = delete;  // the reader points into bytes_
    ZipFile &operator=(const ZipFile &) = delete;

    // Reads the file; false when it is missing, empty, unreadable or too large.
    bool open(const std::wstring &path);
    const ZipReader &reader() const { return reader_; }
    bool list(std::vector<ZipEntry> &entries) const { return reader_.list(entries); }
    bool extract(std::wstring_view name, std::vector<unsigned char> &out) const { return reader_.extract(name, out); }

private:
    std::vector<unsigned char> bytes_;
    ZipReader reader_{nullptr, 0};
};

// A pack being written to a file: create() checks the target (so one that
// cannot be written fails early) and finish() writes the whole pack at once.
class ZipFileWriter {
public:
    bool create(const std::wstring &path);
    // Adds a memory block under the name (see ZipWriter::add for refused names).
    bool addMemory(std::wstring_view name, const void *data, std::size_t size)
    {
        return !path_.empty() && writer_.add(name, data, size);
    }
    // Adds the file's bytes under the name; false when it cannot be read.
    bool addFile(std::wstring_view name, const std::wstring &path);
    bool has(std::wstring_view name) const { return writer_.has(name); }
    // Writes the pack; false on failure (an existing file is left as it was).
    bool finish();

private:
    std::wstring path_;
    ZipWriter writer_;
};

}  // namespace rt
