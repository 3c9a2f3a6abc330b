// face_registrations.h - counts the process's private font registrations
// (AddFontMemResourceEx and AddFontResourceExW, detoured in gdi32), for the
// tests that check a skin registers each face once.
#pragma once
#include "testsupport.h"

#include <windows.h>

#include <atomic>

namespace facecount {

inline std::atomic<int> memoryFaceAdds{0}, fileFaceAdds{0};
inline HANDLE(WINAPI *realAddFontMemResourceEx)(PVOID, DWORD, PVOID, DWORD *) = nullptr;
inline int(WINAPI *realAddFontResourceExW)(LPCWSTR, DWORD, PVOID) = nullptr;

inline HANDLE WINAPI countAddFontMemResourceEx(PVOID data, DWORD size, PVOID reserved, DWORD *fonts)
{
    ++memoryFaceAdds;
    return realAddFontMemResourceEx(data, size, reserved, fonts);
}

inline int WINAPI countAddFontResourceExW(LPCWSTR name, DWORD flags, PVOID reserved)
{
    ++fileFaceAdds;
    return realAddFontResourceExW(name, flags, reserved);
}

// Puts the two counting detours in place once; false when either could not be.
inline bool countFaceRegistrations()
{
    static bool hooked = testsupport::detourSystemFunction(L"gdi32", "AddFontMemResourceEx",
                                                           reinterpret_cast<void *>(countAddFontMemResourceEx),
                                                           reinterpret_cast<void **>(&realAddFontMemResourceEx)) &&
                         testsupport::detourSystemFunction(L"gdi32", "AddFontResourceExW",
                                                           reinterpret_cast<void *>(countAddFontResourceExW),
                                                           reinterpret_cast<void **>(&realAddFontResourceExW));
    return hooked;
}

}  // namespace facecount
