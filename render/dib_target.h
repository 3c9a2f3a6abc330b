// dib_target.h - writing pixels straight into the 32-bit DIB section selected
// into a memory DC, inside what the DC's clip lets drawing reach
// (render/dib_target.cpp, where the design note is).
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
