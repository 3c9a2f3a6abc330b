// zip_pack.cpp - see zip_pack.h. libarchive reads and writes; this file only
// walks entries, caps what is read and checks names.
#include "runtime/portable/zip_pack.h"
#include "runtime/portable/strings.h"
#include <archive.h>
#include <archive_entry.h>
#include <ctime>
#ifndef _WIN32
#    include <locale.h>
#endif

namespace rt {

bool isUnsafeEntryName(std::wstring_view name)
{
    if (name.empty())
        return false;
    if (name[0] == L'/' || name[0] == L'\\')
        return true;  // absolute, or a UNC name
    if (name.find(L':') != std::wstring_view::npos)
        return true;  // drive letter ("C:x"), or an NTFS stream name
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of(L"/\\", start);
        std::wstring_view part =
            name.substr(start, end == std::wstring_view::npos ? std::wstring_view::npos : end - start);
        if (part == L"..")
            return true;
        if (end == std::wstring_view::npos)
            break;
        start = end + 1;
    }
    return false;
}

// ---- reading -------------------------------------------------------------------

// libarchive converts UTF-8 entry names into the thread's locale and drops
// names it cannot convert. On Windows it converts through UTF-16 and needs no
// help; elsewhere the thread reads packs under a UTF-8 character type for the
// time of the call, without touching the process's global locale.
class NameLocaleScope {
public:
#ifndef _WIN32
    NameLocaleScope()
    {
        utf8_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (utf8_)
            previous_ = uselocale(utf8_);
    }
    ~NameLocaleScope()
    {
        if (utf8_) {
            uselocale(previous_);
            freelocale(utf8_);
        }
    }

private:
    locale_t utf8_ = static_cast<locale_t>(0);
    locale_t previous_ = static_cast<locale_t>(0);
#endif
};

static std::wstring entryName(archive_entry *entry)
{
    if (const char *utf8 = archive_entry_pathname_utf8(entry))
        return fromUtf8(utf8);
    if (const wchar_t *wide = archive_entry_pathname_w(entry))
        return std::wstring(wide);
    // Names that libarchive cannot convert are taken as UTF-8 bytes; what is
    // not UTF-8 becomes U+FFFD, so such a name never matches a real one.
    const char *raw = archive_entry_pathname(entry);
    return raw ? fromUtf8(raw) : std::wstring();
}

archive *ZipReader::open() const
{
    if (!data_ || size_ == 0)
        return nullptr;
    archive *a = archive_read_new();
    if (!a)
        return nullptr;
    archive_read_support_format_zip(a);
    if (archive_read_open_memory(a, data_, size_) != ARCHIVE_OK) {
        archive_read_free(a);
        return nullptr;
    }
    return a;
}

// Steps to the next header; false at the end and on a fault (faulted set then).
static bool nextHeader(archive *a, archive_entry **entry, bool &faulted)
{
    int r = archive_read_next_header(a, entry);
    if (r == ARCHIVE_OK || r == ARCHIVE_WARN)
        return true;
    faulted = r != ARCHIVE_EOF;
    return false;
}

bool ZipReader::list(std::vector<ZipEntry> &entries) const
{
    [[maybe_unused]] NameLocaleScope names;
    entries.clear();
    archive *a = open();
    if (!a)
        return false;
    archive_entry *entry;
    bool faulted = false;
    while (nextHeader(a, &entry, faulted)) {
        ZipEntry e;
        e.name = entryName(entry);
        e.size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
        e.isFolder = archive_entry_filetype(entry) == AE_IFDIR;
        e.unsafeName = isUnsafeEntryName(e.name);
        entries.push_back(std::move(e));
    }
    archive_read_free(a);
    return !faulted;
}

// Reads the data of the entry the archive stands on, at most cap bytes.
static bool readEntryData(archive *a, std::vector<unsigned char> &out, std::size_t cap)
{
    out.clear();
    unsigned char buffer[65536];
    for (;;) {
        la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
        if (n < 0) {
            out.clear();
            return false;
        }
        if (n == 0)
            return true;
        if (out.size() + std::size_t(n) > cap) {
            out.clear();
            return false;
        }
        out.insert(out.end(), buffer, buffer + n);
    }
}

template <typename Match>
static bool extractFirst(archive *a, Match matches, std::vector<unsigned char> &out, std::wstring *foundName,
                         std::size_t cap)
{
    out.clear();
    [[maybe_unused]] NameLocaleScope names;
    if (!a)
        return false;
    archive_entry *entry;
    bool faulted = false, done = false;
    while (!done && nextHeader(a, &entry, faulted)) {
        if (archive_entry_filetype(entry) == AE_IFDIR)
            continue;
        std::wstring name = entryName(entry);
        if (!matches(name))
            continue;
        done = readEntryData(a, out, cap);
        if (done && foundName)
            *foundName = name;
        break;  // only the first entry that matches is tried
    }
    archive_read_free(a);
    return done;
}

bool ZipReader::extract(std::wstring_view name, std::vector<unsigned char> &out, std::size_t cap) const
{
    return extractFirst(
        open(), [&](const std::wstring &n) { return n == name; }, out, nullptr, cap);
}

bool ZipReader::extractFirstContaining(std::wstring_view text, std::vector<unsigned char> &out, std::wstring *foundName,
                                       std::size_t cap) const
{
    const std::wstring wanted = lowerCase(text);
    return extractFirst(
        open(), [&](const std::wstring &n) { return lowerCase(n).find(wanted) != std::wstring::npos; }, out, foundName,
        cap);
}

// ---- walking -------------------------------------------------------------------

ZipEntryWalker::~ZipEntryWalker()
{
    close();
}

void ZipEntryWalker::close()
{
    if (archive_)
        archive_read_free(archive_);
    archive_ = nullptr;
    next_ = 0;
}

bool ZipEntryWalker::extract(std::size_t index, std::vector<unsigned char> &out, std::size_t cap)
{
    out.clear();
    [[maybe_unused]] NameLocaleScope names;
    if (archive_ && index < next_)
        close();  // behind us: from the start again
    if (!archive_ && !(archive_ = reader_.open()))
        return false;
    archive_entry *entry = nullptr;
    bool faulted = false;
    while (next_ <= index) {
        if (!nextHeader(archive_, &entry, faulted)) {
            close();  // the pack ends (or breaks) before that entry
            return false;
        }
        ++next_;
    }
    if (archive_entry_filetype(entry) == AE_IFDIR)
        return false;
    if (!readEntryData(archive_, out, cap)) {
        close();  // the archive may stand anywhere inside a broken entry
        return false;
    }
    return true;
}

// ---- writing -------------------------------------------------------------------

static la_ssize_t appendBytes(archive *, void *user, const void *data, size_t size)
{
    auto *bytes = static_cast<std::vector<unsigned char> *>(user);
    const auto *p = static_cast<const unsigned char *>(data);
    bytes->insert(bytes->end(), p, p + size);
    return static_cast<la_ssize_t>(size);
}

ZipWriter::ZipWriter()
{
    archive *a = archive_write_new();
    if (!a)
        return;
    bool ok = archive_write_set_format_zip(a) == ARCHIVE_OK &&
              archive_write_zip_set_compression_deflate(a) == ARCHIVE_OK &&
              archive_write_set_options(a, "zip:compression-level=6") == ARCHIVE_OK &&
              archive_write_set_options(a, "zip:hdrcharset=UTF-8") == ARCHIVE_OK &&
              archive_write_set_bytes_per_block(a, 0) == ARCHIVE_OK &&
              archive_write_open(a, &bytes_, nullptr, appendBytes, nullptr) == ARCHIVE_OK;
    if (!ok) {
        archive_write_free(a);
        return;
    }
    archive_ = a;
}

ZipWriter::~ZipWriter()
{
    if (archive_)
        archive_write_free(archive_);
}

bool ZipWriter::has(std::wstring_view name) const
{
    for (const std::wstring &n : names_)
        if (n == name)
            return true;
    return false;
}

bool ZipWriter::add(std::wstring_view name, const void *data, std::size_t size)
{
    if (!archive_ || failed_ || name.empty() || isUnsafeEntryName(name) || (!data && size))
        return false;
    archive_entry *entry = archive_entry_new();
    if (!entry)
        return false;
    archive_entry_set_pathname_utf8(entry, toUtf8(name).c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(size));
    archive_entry_set_mtime(entry, std::time(nullptr), 0);
    bool ok = archive_write_header(archive_, entry) == ARCHIVE_OK;
    archive_entry_free(entry);
    const auto *p = static_cast<const unsigned char *>(data);
    while (ok && size > 0) {
        la_ssize_t n = archive_write_data(archive_, p, size);
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        size -= std::size_t(n);
    }
    if (ok)
        ok = archive_write_finish_entry(archive_) == ARCHIVE_OK;
    if (!ok) {
        failed_ = true;  // a half-written entry leaves the pack unusable
        return false;
    }
    names_.emplace_back(name);
    return true;
}

bool ZipWriter::finish(std::vector<unsigned char> &pack)
{
    pack.clear();
    if (!archive_)
        return false;
    bool ok = archive_write_close(archive_) == ARCHIVE_OK && !failed_;
    archive_write_free(archive_);
    archive_ = nullptr;
    if (ok)
        pack.swap(bytes_);
    bytes_.clear();
    return ok;
}

}  // namespace rt
