// font.cpp - see font.h.
#include "runtime/font.h"
#include "runtime/threads.h"
#include <unordered_set>

namespace rt {

static Mutex &fontLock()
{
    static Mutex lock;
    return lock;
}
static std::unordered_set<const void *> &liveFonts()
{
    static std::unordered_set<const void *> fonts;
    return fonts;
}

Font *createFont(const wchar_t *face, int points, unsigned style)
{
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    HFONT handle = CreateFontW(-MulDiv(points, dpi, 72), 0, 0, 0, (style & FontBold) ? FW_BOLD : FW_NORMAL,
                               (style & FontItalic) != 0, (style & FontUnderline) != 0, (style & FontStrikeOut) != 0,
                               DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, face ? face : L"");
    if (!handle)
        return nullptr;
    auto *font = new Font;
    font->handle = handle;
    MutexLock hold(fontLock());
    liveFonts().insert(font);
    return font;
}

bool isFont(const void *address)
{
    if (!address)
        return false;
    MutexLock hold(fontLock());
    return liveFonts().count(address) != 0;
}

HFONT fontHandle(const void *address)
{
    return isFont(address) ? static_cast<const Font *>(address)->handle : nullptr;
}

void freeFont(Font *font)
{
    {
        MutexLock hold(fontLock());
        if (!font || liveFonts().erase(font) == 0)
            return;
    }
    DeleteObject(font->handle);
    delete font;
}

} // namespace rt
