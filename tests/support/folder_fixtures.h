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
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            removeTree(path + L"\\");
        } else {
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(path.c_str());
        }
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace folderfixtures
