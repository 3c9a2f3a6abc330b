// image_fixtures.h - small image fixtures for the image tests: DIB sections of
// a chosen depth filled from 0xAARRGGBB pixels, icons with a mask, and pixel
// read-back of icons.
#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>
#include "testsupport.h"

namespace imagefixtures {

// A bottom-up DIB section (as GDI usually makes them) of 24 or 32 bits per
// pixel holding the given pixels, top row first.
inline HBITMAP makeDib(int bitsPerPixel, int width, int height, const std::vector<uint32_t> &pixels)
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = WORD(bitsPerPixel);
    bi.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    size_t stride = (size_t(width) * bitsPerPixel + 31) / 32 * 4;
    auto *bytes = static_cast<uint8_t *>(bits);
    for (int y = 0; y < height; ++y) {
        uint8_t *row = bytes + size_t(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[size_t(y) * width + x];
            uint8_t *q = row + size_t(x) * (bitsPerPixel / 8);
            q[0] = uint8_t(p);
            q[1] = uint8_t(p >> 8);
            q[2] = uint8_t(p >> 16);
            if (bitsPerPixel == 32)
                q[3] = uint8_t(p >> 24);
        }
    }
    GdiFlush();
    return bitmap;
}

inline HBITMAP makeSolidDib(int bitsPerPixel, int width, int height, uint32_t argb)
{
    return makeDib(bitsPerPixel, width, height, std::vector<uint32_t>(size_t(width) * height, argb));
}

// A monochrome mask: 1 (transparent) where set[i] is true.
inline HBITMAP makeMask(int width, int height, const std::vector<bool> &set)
{
    int stride = (width + 15) / 16 * 2;
    std::vector<uint8_t> bits(size_t(stride) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (set[size_t(y) * width + x])
                bits[size_t(y) * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
    return CreateBitmap(width, height, 1, 1, bits.data());
}

// An icon from a colour DIB and a mask; the bitmaps are copied by the system.
inline HICON makeIcon(int bitsPerPixel, int width, int height, const std::vector<uint32_t> &pixels,
                      const std::vector<bool> &maskSet)
{
    HBITMAP colour = makeDib(bitsPerPixel, width, height, pixels);
    HBITMAP mask = makeMask(width, height, maskSet);
    ICONINFO info = {TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

// The colour bitmap of an icon as 0xAARRGGBB pixels, top row first.
inline std::vector<uint32_t> iconPixels(HICON icon, int *width = nullptr, int *height = nullptr)
{
    ICONINFO info = {};
    if (!GetIconInfo(icon, &info))
        return {};
    std::vector<uint32_t> pixels;
    if (info.hbmColor)
        pixels = testsupport::bitmapPixels(info.hbmColor, width, height);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return pixels;
}

// The mask bitmap of an icon: true where set (transparent).
inline std::vector<bool> iconMask(HICON icon)
{
    ICONINFO info = {};
    if (!GetIconInfo(icon, &info))
        return {};
    std::vector<uint32_t> m = testsupport::bitmapPixels(info.hbmMask);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    std::vector<bool> set;
    for (uint32_t p : m)
        set.push_back((p & 0xFFFFFF) != 0);
    return set;
}

inline bool isIcon(HANDLE h)
{
    ICONINFO info = {};
    if (!GetIconInfo(static_cast<HICON>(h), &info))
        return false;
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return true;
}

}  // namespace imagefixtures
