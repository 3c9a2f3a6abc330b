// zip_pack.h - zip packs on libarchive, held in memory: list the entries,
// extract one entry into memory, and write a new pack.
//
// Nothing is ever extracted to disk by the name stored in a pack. Names are
// outside input: an entry whose name climbs out of its folder ("..") or is
// absolute ("/x", "\x", "C:x", "\\server\x") is listed with unsafeName set,
// and callers that turn entry names into paths must skip such entries. An
// extraction is capped: the size reported is what was actually read, and an
// entry that inflates beyond the cap fails instead of filling memory.
// The Windows layer (zip.h) adds reading a pack from a file and writing one to
// a file on top of these.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct archive;

namespace rt {

struct ZipEntry {
    std::wstring name;       // as stored ("/" separators kept)
    std::int64_t size = -1;  // uncompressed size the pack declares; -1 when unknown
    bool isFolder = false;
    bool unsafeName = false;  // "..", absolute or drive-letter name: never a path
};

// True when a stored name must not be used as a relative path.
bool isUnsafeEntryName(std::wstring_view name);

inline constexpr std::size_t maxZipEntryBytes = 256u * 1024 * 1024;

class ZipReader {
public:
    // Reads from a block the caller keeps alive for the reader's lifetime.
    ZipReader(const void *data, std::size_t size) : data_(data), size_(size) {}

    // Every entry in pack order; false when the pack cannot be read to its end
    // (the entries read before the fault are still given).
    bool list(std::vector<ZipEntry> &entries) const;

    // The first entry named exactly so (case counts), into out. False when it
    // is absent, is a folder, cannot be read, or holds more than cap bytes.
    bool extract(std::wstring_view name, std::vector<unsigned char> &out, std::size_t cap = maxZipEntryBytes) const;

    // The first entry whose lower-cased name contains the lower-cased text.
    bool extractFirstContaining(std::wstring_view text, std::vector<unsigned char> &out,
                                std::wstring *foundName = nullptr, std::size_t cap = maxZipEntryBytes) const;

private:
    friend class ZipEntryWalker;
    archive *open() const;
    const void *data_;
    std::size_t size_;
};

// Takes entries of one pack by their position in list(), through one open
// archive: each extraction moves forward from the one before, and the pack is
// opened again only to go back. Many entries taken in pack order cost one pass
// over the pack instead of a walk from its start for each.
class ZipEntryWalker {
public:
    // The reader's block must stay alive as long as the walker.
    explicit ZipEntryWalker(const ZipReader &reader) : reader_(reader) {}
    ~ZipEntryWalker();
    ZipEntryWalker(const ZipEntryWalker &) = delete;
    ZipEntryWalker &operator=(const ZipEntryWalker &) = delete;

    // Entry number `index` of list(), into out. False when there is no such
    // entry, it is a folder, or it cannot be read or holds more than cap bytes.
    bool extract(std::size_t index, std::vector<unsigned char> &out, std::size_t cap = maxZipEntryBytes);

private:
    void close();
    ZipReader reader_;
    archive *archive_ = nullptr;
    std::size_t next_ = 0;  // position of the entry the next header read gives
};

class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // False when libarchive could not start the pack; every add then fails.
    bool ok() const { return archive_ != nullptr; }

    // Adds a file entry holding the block, deflated at level 6. Names are
    // stored as given; an unsafe name (see above) or an empty one is refused.
    bool add(std::wstring_view name, const void *data, std::size_t size);
    // True when an entry of exactly this name was added already.
    bool has(std::wstring_view name) const;

    // Ends the pack and hands out its bytes; false when writing failed. The
    // writer takes no more entries afterwards.
    bool finish(std::vector<unsigned char> &pack);

private:
    archive *archive_ = nullptr;
    std::vector<unsigned char> bytes_;
    std::vector<std::wstring> names_;
    bool failed_ = false;
};

}  // namespace rt
