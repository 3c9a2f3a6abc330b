// font.cpp - see font.h.
#include "runtime/font.h"
#include "runtime/image.h"
#include "runtime/live_objects.h"

namespace rt {

// Wraps GDI fonts in small heap objects and keeps the address of each live one in a shared
// registry. Creation enters the address, and the handle is read only from an address the registry
// knows. Release goes on only if the registry gave the address up, so freeing the same pointer
// twice does nothing the second time.
static LiveObjects &liveFonts()
{
    // Never destroyed: a release from another static destructor stays safe.
    static LiveObjects *fonts = new LiveObjects;
    return *fonts;
}

Font *createFont(const wchar_t *face, int points, unsigned style)
{
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    // A negative height asks for character height instead of cell height: 12 points at 96 dpi give
    // -(12 * 96 / 72) = -16.
    HFONT handle = CreateFontW(-MulDiv(points, dpi, 72), 0, 0, 0, (style & FontBold) ? FW_BOLD : FW_NORMAL,
                               (style & FontItalic) != 0, (style & FontUnderline) != 0, (style & FontStrikeOut) != 0,
                               DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, face ? face : L"");
    if (!handle) {
        noteSystemRefusal();
        return nullptr;
    }
    auto *font = new Font;
    font->handle = handle;
    liveFonts().add(font);
    return font;
}

bool isFont(const void *address)
{
    return liveFonts().contains(address);
}

HFONT fontHandle(const void *address)
{
    return isFont(address) ? static_cast<const Font *>(address)->handle : nullptr;
}

void freeFont(Font *font)
{
    if (!liveFonts().remove(font))
        return;
    DeleteObject(font->handle);
    delete font;
}

size_t liveFontCount()
{
    return liveFonts().count();
}

void freeAllFonts()
{
    // freeFont takes entries out of the registry during the loop, hence the snapshot.
    for (const void *font : liveFonts().snapshot())
        freeFont(static_cast<Font *>(const_cast<void *>(font)));
}

}  // namespace rt
