// files.cpp - see files.h.
#include "runtime/files.h"
#include "runtime/portable/output_paths.h"
#include "runtime/portable/strings.h"
#include <bcrypt.h>
#include <algorithm>

namespace rt {

static bool attributesOf(const std::wstring &path, WIN32_FILE_ATTRIBUTE_DATA &data)
{
    return !path.empty() && GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) != 0;
}

std::int64_t fileSize(const std::wstring &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!attributesOf(path, data))
        return -1;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return -2;
    return (std::int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool fileExists(const std::wstring &path)
{
    return fileSize(path) >= 0;
}

bool folderExists(const std::wstring &path)
{
    return fileSize(path) == -2;
}

bool copyFile(const std::wstring &from, const std::wstring &to, bool replace)
{
    return !from.empty() && !to.empty() && CopyFileW(from.c_str(), to.c_str(), replace ? FALSE : TRUE) != 0;
}

bool deleteFile(const std::wstring &path)
{
    return !path.empty() && DeleteFileW(path.c_str()) != 0;
}

bool createFolder(const std::wstring &path)
{
    if (path.empty())
        return false;
    if (CreateDirectoryW(path.c_str(), nullptr))
        return true;
    return GetLastError() == ERROR_ALREADY_EXISTS && folderExists(path);
}

namespace {

// Reads the rest of an open file into data (at most cap bytes).
bool readOpenFile(HANDLE file, std::vector<unsigned char> &data, std::size_t cap)
{
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && std::uint64_t(size.QuadPart) <= cap;
    if (ok) {
        try {
            data.resize(std::size_t(size.QuadPart));
        } catch (...) {
            ok = false;  // no room for the file: fails like an unreadable one
        }
    }
    if (ok) {
        std::size_t done = 0;
        while (ok && done < data.size()) {
            DWORD piece = DWORD(std::min<std::size_t>(data.size() - done, 1u << 30));
            DWORD got = 0;
            ok = ReadFile(file, data.data() + done, piece, &got, nullptr) != 0;
            if (ok && got == 0)
                break;  // the file shrank meanwhile: keep what was read
            done += got;
        }
        data.resize(done);
    }
    if (!ok)
        data.clear();
    return ok;
}

// Sharing deletion lets a writer of another process replace the file while
// it is read: the reader keeps the bytes it opened.
HANDLE openForReading(const std::wstring &path, DWORD flags)
{
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, flags, nullptr);
}

std::wstring finalPathOfHandle(HANDLE handle)
{
    std::wstring out(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD n = GetFinalPathNameByHandleW(handle, &out[0], DWORD(out.size()), FILE_NAME_NORMALIZED);
        if (n == 0)
            return std::wstring();
        if (n < out.size()) {
            out.resize(n);
            if (out.compare(0, 8, L"\\\\?\\UNC\\") == 0)
                return L"\\" + out.substr(7);
            if (out.compare(0, 4, L"\\\\?\\") == 0)
                return out.substr(4);
            return out;
        }
        out.assign(n, L'\0');
    }
    return std::wstring();
}

}  // namespace

bool readWholeFile(const std::wstring &path, std::vector<unsigned char> &data, std::size_t cap)
{
    data.clear();
    if (path.empty())
        return false;
    HANDLE file = openForReading(path, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = readOpenFile(file, data, cap);
    CloseHandle(file);
    return ok;
}

std::wstring finalPath(const std::wstring &path)
{
    if (path.empty())
        return std::wstring();
    // Backup semantics open folders too.
    HANDLE handle = openForReading(path, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE)
        return std::wstring();
    std::wstring result = finalPathOfHandle(handle);
    CloseHandle(handle);
    return result;
}

bool finalPathInside(const std::wstring &path, const std::wstring &folder)
{
    if (path.empty() || folder.empty())
        return false;
    std::wstring root = folder;
    while (root.size() > 1 && (root.back() == L'\\' || root.back() == L'/'))
        root.pop_back();
    if (path.size() < root.size() ||
        CompareStringOrdinal(path.c_str(), int(root.size()), root.c_str(), int(root.size()), TRUE) != CSTR_EQUAL)
        return false;
    return path.size() == root.size() || path[root.size()] == L'\\' || root.back() == L'\\';
}

bool readWholeFileWithin(const std::wstring &path, const std::wstring &folder, std::vector<unsigned char> &data,
                         std::size_t cap, bool *outside)
{
    data.clear();
    if (outside)
        *outside = false;
    if (path.empty())
        return false;
    HANDLE file = openForReading(path, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = finalPathInside(finalPathOfHandle(file), folder);
    if (!ok && outside)
        *outside = true;
    if (ok)
        ok = readOpenFile(file, data, cap);
    CloseHandle(file);
    return ok;
}

// ---- Writing files ----------------------------------------------------------------

namespace {

// Where the random part of temporary names comes from (the test seam).
struct TemporaryNames {
    TemporaryNameSource source = nullptr;
    void *context = nullptr;
};

TemporaryNames &temporaryNames()
{
    static TemporaryNames names;
    return names;
}

bool drawTemporaryName(std::uint64_t &value)
{
    const TemporaryNames &names = temporaryNames();
    if (names.source) {
        value = names.source(names.context);
        return true;
    }
    return BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&value), sizeof value, BCRYPT_USE_SYSTEM_PREFERRED_RNG) ==
           0;
}

// How long a writer waits for another program that holds its target open
// without sharing deletion (a reader of another kind, a virus scanner), and
// the pause between two tries. Such a hold lasts as long as one read.
constexpr DWORD sharedTargetWaitMs = 1500;
constexpr DWORD sharedTargetRetryMs = 10;

// A time-out counted from its making, on the tick counter.
class Deadline {
public:
    explicit Deadline(DWORD ms) : start_(GetTickCount64()), ms_(ms) {}
    bool passed() const { return GetTickCount64() - start_ >= ms_; }

private:
    ULONGLONG start_;
    DWORD ms_;
};

// The system deletes the file when its last handle closes, also when the
// process is ended mid-way: an interrupted save leaves no temporary behind.
// (A delete-on-close flag given at creation would leave no instant unmarked,
// but it can be taken back only on recent systems, not under Wine 8.)
bool setDeleteOnClose(HANDLE file, bool on)
{
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = on ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Draws before giving up on a folder where every name drawn was taken: with
// 64 random bits, only a planted name or a broken generator collides twice.
constexpr int temporaryNameAttempts = 16;

// A new temporary file beside the target, open for writing and marked for
// deletion when closed (until the caller unmarks it); its name in name.
HANDLE createTemporaryBeside(const std::wstring &target, std::wstring &name)
{
    for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
        std::uint64_t draw = 0;
        if (!drawTemporaryName(draw))
            return INVALID_HANDLE_VALUE;
        name = temporaryNameBeside(target, draw);
        HANDLE file =
            CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            if (setDeleteOnClose(file, true))
                return file;
            CloseHandle(file);
            DeleteFileW(name.c_str());
            return INVALID_HANDLE_VALUE;
        }
        DWORD error = GetLastError();
        // Something holds the name already (a file, a link, a folder, which
        // some systems answer with "access denied"): draw another.
        bool taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                     (error == ERROR_ACCESS_DENIED && GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES);
        if (!taken) {
            // The caller tells the creation's error: the look at the name
            // ("file not found" on a read-only drive) must not replace it.
            SetLastError(error);
            return INVALID_HANDLE_VALUE;
        }
    }
    return INVALID_HANDLE_VALUE;
}

bool writeAll(HANDLE file, const void *data, std::size_t size)
{
    const auto *p = static_cast<const unsigned char *>(data);
    while (size > 0) {
        DWORD piece = DWORD(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, p, piece, &written, nullptr) || written != piece)
            return false;
        p += piece;
        size -= piece;
    }
    return true;
}

}  // namespace

std::wstring temporaryNameBeside(const std::wstring &target, std::uint64_t draw)
{
    std::wstring folder = pathFolderPart(target);
    // "C:name" is relative to drive C's own current folder, not the process's.
    if (folder.empty() && target.size() >= 2 && target[1] == L':')
        folder = target.substr(0, 2);
    return folder + L"~" + hexText(draw, 16) + L".tmp";
}

void setTemporaryNameSource(TemporaryNameSource source, void *context)
{
    temporaryNames() = {source, context};
}

WriteTarget writeTargetAt(const std::wstring &path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Something there that may not even be looked at is not replaced; any
        // other answer (no such file or folder, a name the system refuses)
        // leaves it to the write to fail.
        DWORD error = GetLastError();
        return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? WriteTarget::Refused
                                                                                : WriteTarget::Absent;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        return WriteTarget::Refused;
    // Asking for delete access while sharing everything fails exactly when the
    // system would refuse the deletion: the file is open elsewhere without
    // delete sharing, or its folder does not allow it. A hold by another
    // program is waited out for a bounded time.
    const Deadline deadline(sharedTargetWaitMs);
    for (;;) {
        HANDLE probe = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (probe != INVALID_HANDLE_VALUE) {
            CloseHandle(probe);
            return WriteTarget::Replaceable;
        }
        if (GetLastError() != ERROR_SHARING_VIOLATION || deadline.passed())
            return WriteTarget::Refused;
        Sleep(sharedTargetRetryMs);
    }
}

namespace {

// Renames the finished temporary over the target. Another program reading the
// target may hold it for a moment (systems that refuse to rename over an open
// file answer "access denied" or a sharing violation): that is retried for a
// bounded time, anything else is not.
bool renameOverTarget(const std::wstring &temporary, const std::wstring &path)
{
    const Deadline deadline(sharedTargetWaitMs);
    for (;;) {
        if (MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(path.c_str());
        const bool held = (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) &&
                          attributes != INVALID_FILE_ATTRIBUTES &&
                          !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
        if (!held || deadline.passed()) {
            SetLastError(error);
            return false;
        }
        Sleep(sharedTargetRetryMs);
    }
}

}  // namespace

WriteResult writeFileReplacing(const std::wstring &path, const void *data, std::size_t size)
{
    if (!isPlainFilePath(path))
        return WriteResult::NotAFilePath;
    if (!data && size)
        return WriteResult::Failed;
    if (writeTargetAt(path) == WriteTarget::Refused)
        return WriteResult::TargetRefused;
    std::wstring temporary;
    HANDLE file = createTemporaryBeside(path, temporary);
    if (file == INVALID_HANDLE_VALUE)
        return WriteResult::Failed;
    // Complete and flushed, the temporary is kept from here on: the rename
    // follows at once.
    bool ok = writeAll(file, data, size) && FlushFileBuffers(file) && setDeleteOnClose(file, false);
    ok = CloseHandle(file) && ok;
    if (ok && renameOverTarget(temporary, path))
        return WriteResult::Written;
    DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    SetLastError(error);
    // The target may have changed between the check and the rename.
    if (ok && writeTargetAt(path) == WriteTarget::Refused)
        return WriteResult::TargetRefused;
    return WriteResult::Failed;
}

bool writeWholeFile(const std::wstring &path, const void *data, std::size_t size)
{
    return writeFileReplacing(path, data, size) == WriteResult::Written;
}

std::wstring tempFolder()
{
    wchar_t buffer[MAX_PATH + 2];
    DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    if (n == 0 || n > MAX_PATH + 1)
        return std::wstring();
    std::wstring folder(buffer, n);
    if (folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

std::wstring createTempFile()
{
    std::wstring folder = tempFolder();
    wchar_t name[MAX_PATH];
    if (folder.empty() || !GetTempFileNameW(folder.c_str(), L"ost", 0, name))
        return std::wstring();
    return name;
}

std::wstring currentDirectory()
{
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0)
        return std::wstring();
    std::wstring path(n, L'\0');
    n = GetCurrentDirectoryW(n, &path[0]);
    path.resize(n);
    return path;
}

bool setCurrentDirectory(const std::wstring &path)
{
    return !path.empty() && SetCurrentDirectoryW(path.c_str()) != 0;
}

CurrentDirectoryGuard::CurrentDirectoryGuard() : saved_(currentDirectory()) {}

CurrentDirectoryGuard::~CurrentDirectoryGuard()
{
    // Reading the directory is cheap; setting it opens the folder (a round trip
    // to the Wine server): only a directory that changed is set back.
    if (!saved_.empty() && currentDirectory() != saved_)
        SetCurrentDirectoryW(saved_.c_str());
}

bool CurrentDirectoryGuard::enter(const std::wstring &folder)
{
    return setCurrentDirectory(folder);
}

}  // namespace rt
