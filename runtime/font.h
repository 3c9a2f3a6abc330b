// font.h - the toolkit's font objects: a GDI font made from a face, a point
// size and style flags, told apart from plain HFONT values by isFont().
#pragma once
#include <windows.h>
#include <cstddef>

namespace rt {

struct Font {
    HFONT handle = nullptr;  // owned
};

// Style flags, combinable.
enum : unsigned {
    FontUnderline = 4,
    FontStrikeOut = 8,
    FontBold = 0x100,
    FontItalic = 0x200,
};

// A font of the face with the character height of the point size at the
// screen's resolution, weight 700 for bold else 400, default character set and
// quality. nullptr when GDI refuses.
Font *createFont(const wchar_t *face, int points, unsigned style);
// True while the address is a live font of this layer.
bool isFont(const void *address);
// The native handle of a font of this layer, or nullptr.
HFONT fontHandle(const void *address);
// Releases the font and its handle; anything else is ignored.
void freeFont(Font *font);
// How many fonts of this layer are alive (made and not yet freed).
size_t liveFontCount();
// The end of the fonts library (runtime_start.cpp): frees every font still alive.
void freeAllFonts();

}  // namespace rt
