// small_routines.cpp - see small_routines.h.
#include "core/small_routines.h"
#include "runtime/selected_object.h"
#include "runtime/thread_objects.h"

int drawDropDownArrow(HDC dc, int x, int y, int width, int height, COLORREF colour)
{
    HPEN pen = CreatePen(PS_SOLID, 0, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    {
        SelectedObject penIn(dc, pen), brushIn(dc, brush);
        int w = width - 1, h = height - 1;
        POINT corners[3] = {{x + w / 2, y + h}, {x, y}, {x + w, y}};
        Polygon(dc, corners, 3);
    }
    DeleteObject(brush);
    DeleteObject(pen);
    return 0;
}

BOOL deleteGdiObject(HGDIOBJ object)
{
    return DeleteObject(object);
}

bool isWindowOfClass(HWND window, const wchar_t *className)
{
    // The longest class name the system registers is 256 characters.
    wchar_t name[257];
    return window && GetClassNameW(window, name, 257) > 0 && _wcsicmp(name, className) == 0;
}

int storeOutValue(int32_t *address, int32_t value)
{
    if (!address)
        return 0;
    *address = value;
    return 1;
}

uint32_t getHighWord(int32_t value)
{
    return uint32_t(value >> 16) & 0xFFFF;
}

uint32_t getLowWord(int32_t value)
{
    return uint32_t(value) & 0xFFFF;
}

int64_t packWords(int64_t lowWord, int64_t highWord)
{
    return int64_t(int16_t(uint16_t(highWord & 0xFFFF))) * 65536 + (lowWord & 0xFFFF);
}

namespace {

// One per thread: a getter on the render thread never overwrites, or frees,
// the text a window procedure is still reading. Not a thread_local: see
// runtime/thread_objects.h.
rt::ThreadObject<std::wstring> publicResultString;

}  // namespace

const wchar_t *returnPublicText(const std::wstring &text)
{
    try {
        std::wstring &result = publicResultString.get();
        result = text;
        return result.c_str();
    } catch (const std::bad_alloc &) {
        // The getters' answer for nothing found, rather than an exception
        // through a public function.
        return L"";
    }
}
