// files.h - files, folders and the current directory, with UTF-16 paths.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rt {

// Size in bytes of a file; -1 when it does not exist (or cannot be reached),
// -2 when the path names a folder.
std::int64_t fileSize(const std::wstring &path);
bool fileExists(const std::wstring &path);   // a file, not a folder
bool folderExists(const std::wstring &path);

// Copies a file; an existing target is replaced only when replace is true.
bool copyFile(const std::wstring &from, const std::wstring &to, bool replace = true);
bool deleteFile(const std::wstring &path);
// Creates one folder (its parent must exist); true also when it exists already.
bool createFolder(const std::wstring &path);

inline constexpr std::size_t maxReadBytes = 512u * 1024 * 1024;
// Reads a whole file; false when it cannot be opened or read, or is larger than cap.
bool readWholeFile(const std::wstring &path, std::vector<unsigned char> &data,
                   std::size_t cap = maxReadBytes);
// Writes a whole file, replacing an existing one; false on any failure (a
// partly written file is deleted again).
bool writeWholeFile(const std::wstring &path, const void *data, std::size_t size);

// The system's temporary folder, ending in "\".
std::wstring tempFolder();
// A new, empty file with a unique name in the temporary folder; its path, or
// an empty text on failure. The caller deletes it.
std::wstring createTempFile();

std::wstring currentDirectory();
bool setCurrentDirectory(const std::wstring &path);

// Remembers the current directory and makes it current again when the scope
// ends, on every path out (return, exception). enter() changes into a folder
// meanwhile; it may be called several times.
class CurrentDirectoryGuard {
public:
    CurrentDirectoryGuard();
    ~CurrentDirectoryGuard();
    CurrentDirectoryGuard(const CurrentDirectoryGuard &) = delete;
    CurrentDirectoryGuard &operator=(const CurrentDirectoryGuard &) = delete;

    bool enter(const std::wstring &folder);
    const std::wstring &saved() const { return saved_; }

private:
    std::wstring saved_;
};

} // namespace rt
