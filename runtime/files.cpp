// files.cpp - see files.h.
#include "runtime/files.h"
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

bool readWholeFile(const std::wstring &path, std::vector<unsigned char> &data, std::size_t cap)
{
    data.clear();
    if (path.empty())
        return false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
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
                break; // the file shrank meanwhile: keep what was read
            done += got;
        }
        data.resize(done);
    }
    CloseHandle(file);
    if (!ok)
        data.clear();
    return ok;
}

bool writeWholeFile(const std::wstring &path, const void *data, std::size_t size)
{
    if (path.empty() || (!data && size))
        return false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const auto *p = static_cast<const unsigned char *>(data);
    bool ok = true;
    while (ok && size > 0) {
        DWORD piece = DWORD(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        ok = WriteFile(file, p, piece, &written, nullptr) != 0 && written == piece;
        p += piece;
        size -= piece;
    }
    ok = CloseHandle(file) != 0 && ok;
    if (!ok)
        DeleteFileW(path.c_str());
    return ok;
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

} // namespace rt
