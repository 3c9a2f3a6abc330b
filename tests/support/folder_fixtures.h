// folder_fixtures.h - what the Windows file tests do with their scratch
// folders: list the names in one and remove one with everything in it, the
// read-only files the tests plant included.
#pragma once
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace folderfixtures {

// The names in a folder (ending in a separator), sorted, without "." and "..".
inline std::vector<std::wstring> namesIn(const std::wstring &folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name != L"." && name != L"..")
                names.push_back(name);
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Removes a folder (ending in a separator) and everything in it.
inline void removeTree(const std::wstring &folder)
{
    for (const std::wstring &name : namesIn(folder)) {
        const std::wstring path = folder + name;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            // A link: removed itself, never what it leads to.
            if (!RemoveDirectoryW(path.c_str()))
                DeleteFileW(path.c_str());
        } else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            removeTree(path + L"\\");
        } else {
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(path.c_str());
        }
    }
    RemoveDirectoryW(folder.c_str());
}

// Makes a symbolic link (a folder link when `folder`) to a target, and tells
// whether one is there afterwards. CreateSymbolicLinkW first; Wine answers it
// without making anything, but maps Unix symbolic links onto its drives, so
// under Wine the link is made by the Unix system call on the two paths' Unix
// names.
inline bool makeSymbolicLink(const std::wstring &link, const std::wstring &target, bool folder)
{
    const auto linkThere = [&] {
        WIN32_FILE_ATTRIBUTE_DATA data;
        return GetFileAttributesExW(link.c_str(), GetFileExInfoStandard, &data) != 0;
    };
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(), folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) && linkThere())
        return true;
    using UnixName = char *(__cdecl *)(LPCWSTR);
    const auto unixName =
        reinterpret_cast<UnixName>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name"));
    if (!unixName)
        return false;
    char *unixTarget = unixName(target.c_str()), *unixLink = unixName(link.c_str());
    long result = -1;
#if defined(__x86_64__)
    if (unixTarget && unixLink) {
        const long symlinkCall = 88;  // x86-64 Linux: symlink(target, link)
        asm volatile("syscall"
                     : "=a"(result)
                     : "a"(symlinkCall), "D"(unixTarget), "S"(unixLink)
                     : "rcx", "r11", "memory");
    }
#endif
    HeapFree(GetProcessHeap(), 0, unixTarget);
    HeapFree(GetProcessHeap(), 0, unixLink);
    return result == 0 && linkThere();
}

}  // namespace folderfixtures
