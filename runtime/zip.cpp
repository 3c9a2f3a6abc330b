// zip.cpp - zip packs read from and written to files (see zip.h).
#include "runtime/files.h"
#include "runtime/portable/output_paths.h"
#include "runtime/portable/strings.h"
#include "runtime/zip.h"

namespace rt {

bool ZipFile::open(const std::wstring &path)
{
    bytes_.clear();
    reader_ = ZipReader(nullptr, 0);
    if (!readWholeFile(path, bytes_, maxPackBytes) || bytes_.empty()) {
        bytes_.clear();
        return false;
    }
    reader_ = ZipReader(bytes_.data(), bytes_.size());
    return true;
}

bool ZipFileWriter::create(const std::wstring &path)
{
    // A target that cannot be written fails here, before any work; the file
    // itself is written whole by finish(), so an existing pack stays as it is
    // until the new one is complete.
    if (!writer_.ok() || !isPlainFilePath(path) || writeTargetAt(path) == WriteTarget::Refused)
        return false;
    std::wstring folder = pathFolderPart(path);
    if (!folder.empty() && !folderExists(folder))
        return false;
    path_ = path;
    return true;
}

bool ZipFileWriter::addFile(std::wstring_view name, const std::wstring &path)
{
    std::vector<unsigned char> bytes;
    if (path_.empty() || !readWholeFile(path, bytes, maxZipEntryBytes))
        return false;
    return writer_.add(name, bytes.data(), bytes.size());
}

bool ZipFileWriter::finish()
{
    if (path_.empty())
        return false;
    std::vector<unsigned char> pack;
    bool ok = writer_.finish(pack) && writeWholeFile(path_, pack.data(), pack.size());
    path_.clear();
    return ok;
}

}  // namespace rt
