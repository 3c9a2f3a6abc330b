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
bool fileExists(const std::wstring &path);  // a file, not a folder
bool folderExists(const std::wstring &path);

// Copies a file; an existing target is replaced only when replace is true.
bool copyFile(const std::wstring &from, const std::wstring &to, bool replace = true);
bool deleteFile(const std::wstring &path);
// Creates one folder (its parent must exist); true also when it exists already.
bool createFolder(const std::wstring &path);

inline constexpr std::size_t maxReadBytes = 512u * 1024 * 1024;
// Reads a whole file; false when it cannot be opened or read, or is larger than cap.
// The file is opened sharing deletion: a writer may replace it meanwhile.
bool readWholeFile(const std::wstring &path, std::vector<unsigned char> &data, std::size_t cap = maxReadBytes);

// The path the system reached a file or folder by, every link and junction on
// the way followed ("C:\real\x.png" for a link "C:\skins\x.png" to it); ""
// when it cannot be opened. Without the "\\?\" prefix.
std::wstring finalPath(const std::wstring &path);
// True when a final path lies inside a folder's final path (the folder itself
// included), without regard to case.
bool finalPathInside(const std::wstring &path, const std::wstring &folder);
// readWholeFile of a file that must be reached inside a folder (given by its
// final path): the file is opened, the path the system reached it by is
// checked, and the bytes are read through the same handle, so that a link
// swapped in meanwhile cannot take the read elsewhere. `outside` (may be null)
// is set when the file exists but was reached outside the folder.
bool readWholeFileWithin(const std::wstring &path, const std::wstring &folder, std::vector<unsigned char> &data,
                         std::size_t cap, bool *outside);

// ---- Writing files ----------------------------------------------------------------
// Every file the toolkit writes goes through writeFileReplacing. The bytes go
// to a new file beside the target whose name cannot be predicted ("~" and 16
// random hexadecimal digits, ".tmp"), created with CREATE_NEW so that nothing
// planted at that name (a hard link, a folder) is ever opened or written
// through; it is flushed and, complete, renamed over the target. Until then the
// system deletes the temporary when it is closed, so a process ended mid-save
// leaves none behind (all but the instants between making the temporary and
// marking it, and between unmarking it and the rename). A failure at any step (a full drive included) removes
// the temporary and leaves the target as it was. Another program holding the
// target open for a moment is waited for (a second or two) before the write
// is refused. A target is never replaced when the system would refuse to delete
// it (a folder, a read-only file, a file open elsewhere without delete
// sharing), whatever the rename would do: running as root, some systems rename
// over a read-only file.

// What stands at a path a file is about to be written to.
enum class WriteTarget {
    Absent,       // nothing seen there (a missing folder, a bad name: the write will tell)
    Replaceable,  // a file that may be replaced
    Refused,      // a folder, or a file the system would refuse to delete
};
WriteTarget writeTargetAt(const std::wstring &path);

enum class WriteResult {
    Written,
    NotAFilePath,   // refused by isPlainFilePath: a device, a raw or stream name
    TargetRefused,  // writeTargetAt gave Refused, before or at the rename
    Failed,         // no temporary could be made or written, or the rename failed
};
WriteResult writeFileReplacing(const std::wstring &path, const void *data, std::size_t size);

// writeFileReplacing, as a yes or no.
bool writeWholeFile(const std::wstring &path, const void *data, std::size_t size);

// The name of the temporary that writeFileReplacing uses for the target when
// it draws the value: in the target's folder, whatever the target's own name.
std::wstring temporaryNameBeside(const std::wstring &target, std::uint64_t draw);

// Test seam: the values drawn for temporary names come from the source while
// one is set (nullptr: from the system's random generator again).
using TemporaryNameSource = std::uint64_t (*)(void *context);
void setTemporaryNameSource(TemporaryNameSource source, void *context);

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

}  // namespace rt
