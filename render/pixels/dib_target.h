// dib_target.h - writing pixels straight into the 32-bit DIB section selected
// into a memory DC, inside what the DC's clip lets drawing reach
// (render/pixels/dib_target.cpp, where the design note is).
#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>

struct DibTarget {
    uint8_t *bits = nullptr;  // the bitmap's top row
    ptrdiff_t stride = 0;     // bytes from one row to the row below it
    POINT origin = {};        // device point = logical point + origin
    RECT area = {};           // the rectangle asked for, device coordinates
    // What of `area` drawing may reach: inside the bitmap and the DC's clip,
    // outside the excluded rectangles; device coordinates.
    std::vector<RECT> rects;
    uint32_t *row(int y) const { return reinterpret_cast<uint32_t *>(bits + ptrdiff_t(y) * stride); }
};

// Opens `area` (logical coordinates of dc) for direct writes, less the
// `excluded` rectangles (logical too, may be 0): true when dc is the DC of a
// runtime image of 32-bit pixels (rt::imageDC) and its logical coordinates
// are its device coordinates moved by an offset; false otherwise (draw
// through GDI then).
// Pending GDI drawing has reached the pixels when it returns true.
bool openDibTarget(HDC dc, const RECT &area, const std::vector<RECT> *excluded, DibTarget &target);

// Row writes for a target: `count` pixels of one value, and `count` pixels
// copied (the two spans do not overlap).
void fillPixels(uint32_t *to, uint32_t pixel, int count);
void copyPixels(uint32_t *to, const uint32_t *from, int count);

// Makes every pixel of `area` (logical coordinates of dc) that drawing may
// reach opaque (alpha 255), colours unchanged: GDI leaves alpha 0 behind. True
// when dc is a target as openDibTarget takes it; false (nothing done) otherwise.
bool makeTargetOpaque(HDC dc, const RECT &area);

// An alpha buffer (the buffer a translucent page is painted into) marks its
// clear pixels with `clearAlphaPixel` while a page is painted into it: alpha
// 0, as clear, but a colour that GDI never leaves behind, so that what GDI
// draws there, which GDI writes with alpha 0 (and Wine's GDI+ over pixels
// taken as RGB), can be told from what nothing drew.
constexpr uint32_t clearAlphaPixel = 0x00000001u;

// Settles what drawing left in `area` (logical coordinates of dc) of an
// alpha buffer into premultiplied pixels: a pixel of alpha 0 other than the
// mark was drawn by GDI and is made opaque; a pixel whose colour exceeds its
// alpha was blended over such a pixel and is made opaque too, or, when it
// exceeds it only by the mark's rounding, is cut to its alpha. With
// `clearMarks` the marks become 0, transparent black, for the blend. Only
// what the DC's clip lets drawing reach is touched. True when dc is a target
// as openDibTarget takes it; false (nothing done) otherwise.
bool settleAlphaTarget(HDC dc, const RECT &area, bool clearMarks);

// Blends an alpha buffer, as a page's paint left it, over `area` (logical
// coordinates of dc), and clears it: each pixel is first settled as
// settleAlphaTarget settles it with `clearMarks`, then blended as AlphaBlend
// does with AC_SRC_OVER, AC_SRC_ALPHA and the constant alpha `opacity` (each
// source channel scaled by opacity / 255, what lies beneath by 1 - the scaled
// source alpha / 255, each product rounded to the nearest), where the DC's
// clip lets drawing reach; then every pixel of the buffer's area is set to 0.
// `buffer` holds the pixels for the area's top-left, `stride` bytes from row
// to row. True when dc is a target as openDibTarget takes it; false (nothing
// done, the buffer as it was) otherwise.
bool blendAlphaBufferOntoTarget(HDC dc, const RECT &area, uint32_t *buffer, ptrdiff_t stride, uint8_t opacity);
