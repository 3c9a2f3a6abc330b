// image.cpp - images as DIB sections: making, releasing, the live-image
// registry, drawing DCs, rectangle copies and the smooth resize.
// Decoders are in image_decode.cpp, drawing in image_draw.cpp.
#include "runtime/image.h"
#include "runtime/image_internal.h"
#include "runtime/live_objects.h"
#include "runtime/selected_object.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <unordered_map>
#include <vector>

namespace rt {

static LiveObjects &liveImages()
{
    // Never destroyed: a release from another static destructor stays safe.
    static LiveObjects *images = new LiveObjects;
    return *images;
}

// The DCs imageDC made, with the bitmap of their image.
struct ImageDCs {
    Mutex lock;
    std::unordered_map<HDC, HBITMAP> bitmaps;
};

static ImageDCs &imageDCs()
{
    static ImageDCs *dcs = new ImageDCs;  // never destroyed, as liveImages
    return *dcs;
}

namespace {

// A plain number: a thread_local of a trivial type is safe with this toolchain
// (runtime/thread_objects.h).
thread_local long refusalsOfThisThread = 0;

}  // namespace

long systemRefusals()
{
    return refusalsOfThisThread;
}

void noteSystemRefusal()
{
    ++refusalsOfThisThread;
}

bool noteRefusalIfObjectsRefused()
{
    // As many objects as the failed call might have needed: what it made
    // before its failure it freed, which leaves a few slots free.
    HRGN made[8] = {};
    bool refused = false;
    for (HRGN &region : made)
        if (!(region = CreateRectRgn(0, 0, 1, 1))) {
            refused = true;
            break;
        }
    for (HRGN region : made)
        if (region)
            DeleteObject(region);
    if (refused)
        noteSystemRefusal();
    return refused;
}

bool imageSizeAllowed(std::int64_t width, std::int64_t height)
{
    return width >= 1 && height >= 1 && width <= maxImageDimension && height <= maxImageDimension &&
           width * height <= maxImagePixels;
}

// A DIB section, registered; its pixel memory cleared when asked.
static Image *makeImage(int width, int height, int depth, bool clear)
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
    info.header.biHeight = -height;  // top-down: the first row in memory is the top row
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
    HBITMAP bitmap =
        CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        noteSystemRefusal();
        return nullptr;
    }
    Image *image = nullptr;
    try {
        image = new Image;
        liveImages().add(image);
    } catch (...) {
        delete image;
        DeleteObject(bitmap);
        return nullptr;
    }
    image->bitmap = bitmap;
    image->bits = bits;
    image->width = width;
    image->height = height;
    image->depth = depth;
    image->stride = ((width * depth + 31) / 32) * 4;
    if (clear)
        std::memset(bits, 0, std::size_t(image->stride) * std::size_t(height));
    return image;
}

Image *createImage(int width, int height, int depth)
{
    return makeImage(width, height, depth, true);
}

Image *createDecodeTarget(int width, int height)
{
    // A first pass over fresh pages costs as much as the decoder's own writes:
    // the decoder is the first and only writer.
    return makeImage(width, height, 32, false);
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
        {
            MutexLock hold(imageDCs().lock);
            imageDCs().bitmaps.erase(image->dc);
        }
        SelectObject(image->dc, image->dcOldBitmap);
        DeleteDC(image->dc);
    }
    DeleteObject(image->bitmap);
    delete image;
}

void freeAllImages()
{
    for (const void *image : liveImages().snapshot())
        freeImage(static_cast<Image *>(const_cast<void *>(image)));
}

HDC imageDC(Image *image)
{
    if (!isImage(image))
        return nullptr;
    if (!image->dc) {
        image->dc = CreateCompatibleDC(nullptr);
        if (!image->dc)
            noteSystemRefusal();
        if (image->dc) {
            image->dcOldBitmap = SelectObject(image->dc, image->bitmap);
            try {
                MutexLock hold(imageDCs().lock);
                imageDCs().bitmaps[image->dc] = image->bitmap;
            } catch (...) {
                // Unregistered, the DC is only never taken for an image's own.
            }
        }
    }
    return image->dc;
}

bool isImageDC(HDC dc, HBITMAP selected)
{
    MutexLock hold(imageDCs().lock);
    auto found = imageDCs().bitmaps.find(dc);
    return found != imageDCs().bitmaps.end() && found->second == selected;
}

void premultiplyRow(unsigned char *row, int width)
{
    // Four pixels at a time in 16-bit lanes: t = c * a + 128, then
    // (t + (t >> 8)) >> 8 is c * a / 255 rounded to the nearest, exactly (the
    // alpha lane multiplies by 255 and so keeps its value).
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i alpha255 = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i half = _mm_set1_epi16(128);
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        unsigned char *p = row + std::size_t(x) * 4;
        __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // All four opaque: nothing changes (the common case in most images).
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(pixels, _mm_set1_epi8(-1))) & 0x8888) == 0x8888)
            continue;
        __m128i result[2];
        for (int half16 = 0; half16 < 2; ++half16) {
            __m128i c = half16 ? _mm_unpackhi_epi8(pixels, zero) : _mm_unpacklo_epi8(pixels, zero);
            __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
            a = _mm_or_si128(_mm_andnot_si128(alphaLanes, a), alpha255);
            __m128i t = _mm_add_epi16(_mm_mullo_epi16(c, a), half);
            result[half16] = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(result[0], result[1]));
    }
    for (unsigned char *p = row + std::size_t(x) * 4; x < width; ++x, p += 4) {
        unsigned a = p[3];
        if (a == 255)
            continue;
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<unsigned char>((p[c] * a + 127) / 255);
    }
}

void premultiplyImage(Image *image)
{
    if (image->depth != 32)
        return;
    for (int y = 0; y < image->height; ++y)
        premultiplyRow(imageRow(image, y), image->width);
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
    GdiFlush();  // pending GDI drawing on the source must reach its memory first
    if (image->depth >= 8) {
        std::size_t bytesPerPixel = std::size_t(image->depth / 8);
        for (int row = top; row < bottom; ++row)
            std::memcpy(imageRow(copy, row - top), imageRow(image, row) + std::size_t(left) * bytesPerPixel,
                        std::size_t(right - left) * bytesPerPixel);
    } else {
        HDC source = CreateCompatibleDC(nullptr);
        HDC target = CreateCompatibleDC(nullptr);
        {
            SelectedObject sourceBitmap(source, image->bitmap), targetBitmap(target, copy->bitmap);
            BitBlt(target, 0, 0, right - left, bottom - top, image->dc ? image->dc : source, left, top, SRCCOPY);
        }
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
    int first = 0;               // first source index
    std::vector<float> weights;  // normalised weights from first on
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
        if (hi < lo)  // a centre outside the source (first or last pixel when enlarging)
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
    // cvtss2si rounds as the current mode says, to the nearest even by
    // default: what nearbyint gives, without its library call per channel.
    return static_cast<unsigned char>(_mm_cvtss_si32(_mm_set_ss(v)));
}

}  // namespace

// A source pixel as premultiplied floats (blue, green, red, alpha).
static inline void loadPixel(const unsigned char *p, int bpp, bool straight, float *q)
{
    float a = bpp == 4 ? p[3] : 255.0f;
    float f = straight ? a / 255.0f : 1.0f;
    q[0] = p[0] * f;
    q[1] = p[1] * f;
    q[2] = p[2] * f;
    q[3] = a;
}

// A premultiplied sum written back in the image's own alpha form.
static inline void storePixel(unsigned char *p, int bpp, bool straight, const float *sum)
{
    float f = 1.0f;
    if (straight)
        f = sum[3] > 0.0f ? 255.0f / sum[3] : 0.0f;
    p[0] = toByte(sum[0] * f);
    p[1] = toByte(sum[1] * f);
    p[2] = toByte(sum[2] * f);
    if (bpp == 4)
        p[3] = toByte(sum[3]);
}

// Weighted sum of `taps` four-float pixels spaced `step` floats apart.
static inline void sumTaps(const Tap &tap, const float *first, std::size_t step, float *sum)
{
    sum[0] = sum[1] = sum[2] = sum[3] = 0.0f;
    for (std::size_t k = 0; k < tap.weights.size(); ++k) {
        const float *s = first + k * step;
        for (int c = 0; c < 4; ++c)
            sum[c] += s[c] * tap.weights[k];
    }
}

// The separable filter runs along the axis that shrinks more (or grows less)
// first, so that the intermediate plane is the smaller of target width x
// source height and source width x target height. One of the two is always
// within the pixel cap when source and target are; a larger one is refused
// rather than allocated.
Image *resizeImage(const Image *image, int width, int height)
{
    if (!isImage(image) || (image->depth != 24 && image->depth != 32) || !imageSizeAllowed(width, height))
        return nullptr;
    const bool acrossFirst = double(width) / image->width <= double(height) / image->height;
    const int planeWidth = acrossFirst ? width : image->width;
    const int planeHeight = acrossFirst ? image->height : height;
    if (!imageSizeAllowed(planeWidth, planeHeight))
        return nullptr;
    const int bpp = image->depth / 8;
    const bool straight = image->depth == 32 && !image->premultiplied;
    const std::size_t channels = 4;

    std::vector<Tap> across, down;
    std::vector<float> line, plane;
    try {
        across = filterTaps(image->width, width);
        down = filterTaps(image->height, height);
        if (acrossFirst)
            line.resize(std::size_t(image->width) * channels);
        plane.resize(std::size_t(planeWidth) * std::size_t(planeHeight) * channels);
    } catch (...) {
        return nullptr;
    }
    Image *result = createImage(width, height, image->depth);
    if (!result)
        return nullptr;
    result->premultiplied = image->premultiplied;
    GdiFlush();

    float sum[4];
    if (acrossFirst) {
        // Pass 1: each source row, premultiplied, resampled across into the plane.
        for (int y = 0; y < image->height; ++y) {
            const unsigned char *p = imageRow(image, y);
            for (int x = 0; x < image->width; ++x, p += bpp)
                loadPixel(p, bpp, straight, &line[std::size_t(x) * channels]);
            float *out = &plane[std::size_t(y) * std::size_t(width) * channels];
            for (int x = 0; x < width; ++x)
                sumTaps(across[std::size_t(x)], &line[std::size_t(across[std::size_t(x)].first) * channels], channels,
                        out + std::size_t(x) * channels);
        }
        // Pass 2: down the plane's columns into the result.
        for (int y = 0; y < height; ++y) {
            const Tap &tap = down[std::size_t(y)];
            unsigned char *p = imageRow(result, y);
            const float *first = &plane[std::size_t(tap.first) * std::size_t(width) * channels];
            for (int x = 0; x < width; ++x, p += bpp) {
                sumTaps(tap, first + std::size_t(x) * channels, std::size_t(width) * channels, sum);
                storePixel(p, bpp, straight, sum);
            }
        }
    } else {
        // Pass 1: each plane row is a weighted sum of source rows, premultiplied.
        const std::size_t rowFloats = std::size_t(image->width) * channels;
        for (int y = 0; y < height; ++y) {
            const Tap &tap = down[std::size_t(y)];
            float *out = &plane[std::size_t(y) * rowFloats];
            std::fill(out, out + rowFloats, 0.0f);
            for (std::size_t k = 0; k < tap.weights.size(); ++k) {
                const unsigned char *p = imageRow(image, tap.first + int(k));
                const float w = tap.weights[k];
                for (int x = 0; x < image->width; ++x, p += bpp) {
                    float v[4];
                    loadPixel(p, bpp, straight, v);
                    for (std::size_t c = 0; c < channels; ++c)
                        out[std::size_t(x) * channels + c] += v[c] * w;
                }
            }
        }
        // Pass 2: each plane row resampled across into the result.
        for (int y = 0; y < height; ++y) {
            const float *row = &plane[std::size_t(y) * rowFloats];
            unsigned char *p = imageRow(result, y);
            for (int x = 0; x < width; ++x, p += bpp) {
                const Tap &tap = across[std::size_t(x)];
                sumTaps(tap, row + std::size_t(tap.first) * channels, channels, sum);
                storePixel(p, bpp, straight, sum);
            }
        }
    }
    return result;
}

}  // namespace rt
