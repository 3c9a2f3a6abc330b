// image.cpp - images as DIB sections: making, releasing, the live-image
// registry, drawing DCs, rectangle copies and the smooth resize.
// Decoders are in image_decode.cpp, drawing in image_draw.cpp.
#include "runtime/image.h"
#include "runtime/image_internal.h"
#include "runtime/live_objects.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace rt {

static LiveObjects &liveImages()
{
    // Never destroyed: a release from another static destructor stays safe.
    static LiveObjects *images = new LiveObjects;
    return *images;
}

bool imageSizeAllowed(std::int64_t width, std::int64_t height)
{
    return width >= 1 && height >= 1 && width <= maxImageDimension && height <= maxImageDimension &&
           width * height <= maxImagePixels;
}

Image *createImage(int width, int height, int depth)
{
    if (!imageSizeAllowed(width, height))
        return nullptr;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return nullptr;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = -height; // top-down: the first row in memory is the top row
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(depth);
    info.header.biCompression = BI_RGB;
    if (depth <= 8) {
        // A grey ramp, so that copies into low depths keep brightness.
        int count = 1 << depth;
        info.header.biClrUsed = DWORD(count);
        for (int i = 0; i < count; ++i) {
            BYTE v = BYTE(i * 255 / (count - 1));
            info.colours[i] = RGBQUAD{v, v, v, 0};
        }
    }
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        return nullptr;
    }
    auto *image = new Image;
    image->bitmap = bitmap;
    image->bits = bits;
    image->width = width;
    image->height = height;
    image->depth = depth;
    image->stride = ((width * depth + 31) / 32) * 4;
    std::memset(bits, 0, std::size_t(image->stride) * std::size_t(height));
    liveImages().add(image);
    return image;
}

bool isImage(const void *address)
{
    return liveImages().contains(address);
}

void freeImage(Image *image)
{
    if (!liveImages().remove(image))
        return;
    forgetDrawingTarget(image);
    if (image->dc) {
        SelectObject(image->dc, image->dcOldBitmap);
        DeleteDC(image->dc);
    }
    DeleteObject(image->bitmap);
    delete image;
}

HDC imageDC(Image *image)
{
    if (!isImage(image))
        return nullptr;
    if (!image->dc) {
        image->dc = CreateCompatibleDC(nullptr);
        if (image->dc)
            image->dcOldBitmap = SelectObject(image->dc, image->bitmap);
    }
    return image->dc;
}

void premultiplyImage(Image *image)
{
    if (image->depth != 32)
        return;
    for (int y = 0; y < image->height; ++y) {
        unsigned char *p = imageRow(image, y);
        for (int x = 0; x < image->width; ++x, p += 4) {
            unsigned a = p[3];
            if (a == 255)
                continue;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<unsigned char>((p[c] * a + 127) / 255);
        }
    }
    image->premultiplied = true;
}

Image *copyImageRect(const Image *image, int x, int y, int width, int height)
{
    if (!isImage(image))
        return nullptr;
    // Clip to the image.
    int left = std::max(x, 0), top = std::max(y, 0);
    int right = int(std::min<std::int64_t>(std::int64_t(x) + width, image->width));
    int bottom = int(std::min<std::int64_t>(std::int64_t(y) + height, image->height));
    if (right <= left || bottom <= top)
        return nullptr;
    Image *copy = createImage(right - left, bottom - top, image->depth);
    if (!copy)
        return nullptr;
    copy->premultiplied = image->premultiplied;
    GdiFlush(); // pending GDI drawing on the source must reach its memory first
    if (image->depth >= 8) {
        std::size_t bytesPerPixel = std::size_t(image->depth / 8);
        for (int row = top; row < bottom; ++row)
            std::memcpy(imageRow(copy, row - top), imageRow(image, row) + std::size_t(left) * bytesPerPixel,
                        std::size_t(right - left) * bytesPerPixel);
    } else {
        HDC source = CreateCompatibleDC(nullptr);
        HDC target = CreateCompatibleDC(nullptr);
        HGDIOBJ oldSource = SelectObject(source, image->bitmap);
        HGDIOBJ oldTarget = SelectObject(target, copy->bitmap);
        BitBlt(target, 0, 0, right - left, bottom - top, image->dc ? image->dc : source, left, top, SRCCOPY);
        SelectObject(source, oldSource);
        SelectObject(target, oldTarget);
        DeleteDC(source);
        DeleteDC(target);
    }
    return copy;
}

// ---- smooth resize -------------------------------------------------------------
// Separable filter: a tent as wide as the scale factor when shrinking (every
// source pixel contributes, an area average) and a unit tent when enlarging
// (bilinear). Colours are interpolated premultiplied, so transparent pixels
// do not bleed their colour into the result.

namespace {

struct Tap {
    int first = 0;              // first source index
    std::vector<float> weights; // normalised weights from first on
};

std::vector<Tap> filterTaps(int sourceLength, int targetLength)
{
    std::vector<Tap> taps(static_cast<std::size_t>(targetLength));
    double scale = double(sourceLength) / targetLength;
    double radius = scale > 1.0 ? scale : 1.0;
    for (int i = 0; i < targetLength; ++i) {
        double centre = (i + 0.5) * scale - 0.5;
        int lo = int(std::floor(centre - radius)) + 1;
        int hi = int(std::ceil(centre + radius)) - 1;
        lo = std::max(lo, 0);
        hi = std::min(hi, sourceLength - 1);
        if (hi < lo) // a centre outside the source (first or last pixel when enlarging)
            lo = hi = std::min(std::max(int(std::lround(centre)), 0), sourceLength - 1);
        Tap &tap = taps[std::size_t(i)];
        tap.first = lo;
        double total = 0;
        for (int s = lo; s <= hi; ++s) {
            double w = 1.0 - std::fabs(s - centre) / radius;
            if (w < 0)
                w = 0;
            tap.weights.push_back(float(w));
            total += w;
        }
        if (total <= 0) {
            tap.weights.assign(tap.weights.size(), 0.0f);
            tap.weights[0] = 1.0f;
        } else {
            for (float &w : tap.weights)
                w = float(w / total);
        }
    }
    return taps;
}

unsigned char toByte(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<unsigned char>(std::nearbyint(v));
}

} // namespace

Image *resizeImage(const Image *image, int width, int height)
{
    if (!isImage(image) || (image->depth != 24 && image->depth != 32) || !imageSizeAllowed(width, height))
        return nullptr;
    Image *result = createImage(width, height, image->depth);
    if (!result)
        return nullptr;
    result->premultiplied = image->premultiplied;
    GdiFlush();

    const int channels = 4; // blue, green, red, alpha (alpha 255 for 24-bit)
    const int bpp = image->depth / 8;
    const bool straight = image->depth == 32 && !image->premultiplied;
    std::vector<Tap> across = filterTaps(image->width, width);
    std::vector<Tap> down = filterTaps(image->height, height);

    // Pass 1: rows of the source, premultiplied, resampled across.
    std::vector<float> line(std::size_t(image->width) * channels);
    std::vector<float> wide(std::size_t(width) * std::size_t(image->height) * channels);
    for (int y = 0; y < image->height; ++y) {
        const unsigned char *p = imageRow(image, y);
        for (int x = 0; x < image->width; ++x, p += bpp) {
            float a = bpp == 4 ? p[3] : 255.0f;
            float f = straight ? a / 255.0f : 1.0f;
            float *q = &line[std::size_t(x) * channels];
            q[0] = p[0] * f;
            q[1] = p[1] * f;
            q[2] = p[2] * f;
            q[3] = a;
        }
        float *out = &wide[std::size_t(y) * std::size_t(width) * channels];
        for (int x = 0; x < width; ++x) {
            const Tap &tap = across[std::size_t(x)];
            float sum[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < tap.weights.size(); ++k) {
                const float *s = &line[(std::size_t(tap.first) + k) * channels];
                for (int c = 0; c < channels; ++c)
                    sum[c] += s[c] * tap.weights[k];
            }
            for (int c = 0; c < channels; ++c)
                out[std::size_t(x) * channels + std::size_t(c)] = sum[c];
        }
    }
    // Pass 2: down the columns, then back to the image's own alpha form.
    for (int y = 0; y < height; ++y) {
        const Tap &tap = down[std::size_t(y)];
        unsigned char *p = imageRow(result, y);
        for (int x = 0; x < width; ++x, p += bpp) {
            float sum[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < tap.weights.size(); ++k) {
                const float *s = &wide[((std::size_t(tap.first) + k) * std::size_t(width) + std::size_t(x)) * channels];
                for (int c = 0; c < channels; ++c)
                    sum[c] += s[c] * tap.weights[k];
            }
            float f = 1.0f;
            if (straight)
                f = sum[3] > 0.0f ? 255.0f / sum[3] : 0.0f;
            p[0] = toByte(sum[0] * f);
            p[1] = toByte(sum[1] * f);
            p[2] = toByte(sum[2] * f);
            if (bpp == 4)
                p[3] = toByte(sum[3]);
        }
    }
    return result;
}

} // namespace rt
