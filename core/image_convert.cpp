// image_convert.cpp - conversions between the image forms the toolkit draws
// with: icons and bitmaps into 32-bit alpha bitmaps (through the shared pixel
// walk), bitmaps into icons, GDI+ bitmaps and runtime images; image-list
// insertion, the images of a list read and put in as pixels, alpha repair of
// GDI-drawn bitmaps and the white-key filter.
//
// Pixels are always fetched at 32 bits per pixel, whatever the source depth,
// so that no buffer is ever sized for one depth and filled at another.
#include "core/image_convert.h"
#include "runtime/selected_object.h"
#include "core/system_access.h"
#include "runtime/image.h"
#include "runtime/no_exceptions.h"
#include "ostrel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

// ---- Small helpers ---------------------------------------------------------------

std::wstring handleKey(const void *handle)
{
    wchar_t text[32];
    swprintf(text, 32, L"%lld", static_cast<long long>(reinterpret_cast<intptr_t>(handle)));
    return text;
}


HBITMAP createDibSection(int width, int height, int bitsPerPixel, bool topDown, void **bits)
{
    if (width < 1 || height < 1)
        return nullptr;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = topDown ? -height : height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = WORD(bitsPerPixel);
    info.bmiHeader.biCompression = BI_RGB;
    void *memory = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    if (bits)
        *bits = bitmap ? memory : nullptr;
    return bitmap;
}

HBITMAP createDibSection32(int width, int height, uint32_t **bits)
{
    void *memory = nullptr;
    HBITMAP bitmap = createDibSection(width, height, 32, true, &memory);
    if (bits)
        *bits = static_cast<uint32_t *>(memory);
    return bitmap;
}

// The header that asks for 32-bit pixels of a picture of the given size; a
// negative height asks for rows top first. Room for a colour table follows
// although none is written at 32 bits per pixel.
namespace {
struct BitmapInfo32 {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
    BITMAPINFO *info() { return reinterpret_cast<BITMAPINFO *>(this); }
};
}  // namespace

static BitmapInfo32 bitmapInfo32(int width, int signedHeight)
{
    BitmapInfo32 info = {};
    info.header = {sizeof(BITMAPINFOHEADER), width, signedHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    return info;
}

bool readBitmapRows32(HBITMAP bitmap, int width, int height, int top, int rows, std::vector<uint32_t> &pixels, HDC dc)
{
    if (width < 1 || height < 1 || top < 0 || rows < 1 || top > height - rows)
        return false;
    // A hostile bitmap's size may not fit in memory: refused, not thrown.
    try {
        pixels.assign(size_t(width) * size_t(rows), 0);
    } catch (...) {
        return false;
    }
    HDC own = nullptr;
    if (!dc) {
        own = dc = CreateCompatibleDC(nullptr);
        if (!dc) {
            rt::noteSystemRefusal();  // its GDI table full
            return false;
        }
    }
    int lines = 0;
    if (top == 0 && rows == height) {
        BitmapInfo32 info = bitmapInfo32(width, -height);
        lines = GetDIBits(dc, bitmap, 0, UINT(height), pixels.data(), info.info(), DIB_RGB_COLORS);
    } else {
        // A part is asked for bottom-up, where scan lines count from the
        // bottom row, which reads a part of any bitmap alike; its rows are
        // then put top first.
        BitmapInfo32 info = bitmapInfo32(width, height);
        lines =
            GetDIBits(dc, bitmap, UINT(height - top - rows), UINT(rows), pixels.data(), info.info(), DIB_RGB_COLORS);
        for (int r = 0; r < rows / 2; ++r) {
            auto upper = pixels.begin() + long(size_t(r) * size_t(width));
            std::swap_ranges(upper, upper + width, pixels.begin() + long(size_t(rows - 1 - r) * size_t(width)));
        }
    }
    if (own)
        DeleteDC(own);
    return lines == rows;
}

bool readBitmapPixels32(HBITMAP bitmap, int width, int height, std::vector<uint32_t> &pixels, HDC dc)
{
    return readBitmapRows32(bitmap, width, height, 0, height, pixels, dc);
}

bool getBitmapFacts(HBITMAP bitmap, BitmapFacts *facts)
{
    DIBSECTION section = {};
    int size = GetObjectW(bitmap, sizeof(section), &section);
    if (size != sizeof(BITMAP) && size != sizeof(DIBSECTION))
        return false;
    facts->width = section.dsBm.bmWidth;
    facts->height = section.dsBm.bmHeight;
    facts->bitsPerPixel = section.dsBm.bmBitsPixel;
    facts->bits = section.dsBm.bmBits;
    return true;
}

// GetObject reports the height of a top-down DIB section as positive, so the
// order of rows in memory is found by asking GDI for one picture row that
// differs from its mirror row and seeing which memory row holds it.
static bool isTopDown32(HBITMAP bitmap, const BitmapFacts &facts)
{
    const size_t w = size_t(facts.width);
    const auto *memory = static_cast<const uint32_t *>(facts.bits);
    GdiFlush();
    for (int r = 0; r < facts.height / 2; ++r) {
        const uint32_t *row = memory + size_t(r) * w, *mirror = memory + size_t(facts.height - 1 - r) * w;
        if (std::equal(row, row + w, mirror))
            continue;
        std::vector<uint32_t> picture;
        // One picture row as GDI shows it (and so as GDI+ will).
        bool got = readBitmapRows32(bitmap, facts.width, facts.height, r, 1, picture);
        return got && std::equal(picture.begin(), picture.end(), row);
    }
    return false;  // symmetric top to bottom: either order shows the same picture
}

// ---- The pixel walk ------------------------------------------------------------

namespace {

// Pixels read from a source, top row first, with its mask when it has one.
struct WalkSource {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    std::vector<uint32_t> mask;  // read at its own size; a pixel outside it counts as opaque
    int maskWidth = 0, maskHeight = 0;
    bool hasAlpha = false, hasMask = false, isIcon = false;
};

// The rule's colours of every pixel, as a new 32-bit bottom-up DIB; 0 when
// the system gives none.
HBITMAP walkSource(const WalkSource &s, PixelRule rule, void *context)
{
    uint32_t *out = nullptr;
    HBITMAP output = createDibSection(s.width, s.height, 32, false, reinterpret_cast<void **>(&out));
    if (!output)
        return nullptr;
    WalkPixel p = {};
    p.hasAlpha = s.hasAlpha;
    p.hasMask = s.hasMask;
    p.isIcon = s.isIcon;
    for (int y = 0; y < s.height; ++y) {
        const uint32_t *row = &s.pixels[size_t(y) * s.width];
        // The output DIB is bottom-up: row y of the picture is memory row H - 1 - y.
        uint32_t *outRow = out + size_t(s.height - 1 - y) * s.width;
        for (int x = 0; x < s.width; ++x) {
            uint32_t v = row[x];
            p.blue = uint8_t(v);
            p.green = uint8_t(v >> 8);
            p.red = uint8_t(v >> 16);
            p.alpha = p.hasAlpha ? uint8_t(v >> 24) : 0;
            p.maskOpaque = !s.hasMask || x >= s.maskWidth || y >= s.maskHeight ||
                           (s.mask[size_t(y) * s.maskWidth + x] & 0xFF) == 0;
            outRow[x] = rule(p, context);
        }
    }
    GdiFlush();
    return output;
}

// The part `area` of a bitmap's pixels, top row first.
bool readBitmapArea(HBITMAP bitmap, const RECT &area, std::vector<uint32_t> &pixels)
{
    BitmapFacts facts = {};
    std::vector<uint32_t> whole;
    if (!getBitmapFacts(bitmap, &facts) || area.left < 0 || area.top < 0 || area.right > facts.width ||
        area.bottom > facts.height || area.right <= area.left || area.bottom <= area.top ||
        !readBitmapPixels32(bitmap, facts.width, facts.height, whole))
        return false;
    const int width = area.right - area.left;
    pixels.resize(size_t(width) * size_t(area.bottom - area.top));
    for (int y = area.top; y < area.bottom; ++y)
        std::copy_n(&whole[size_t(y) * facts.width + area.left], width, &pixels[size_t(y - area.top) * width]);
    return true;
}

}  // namespace

HBITMAP walkImageListPixels(HIMAGELIST list, int index, PixelRule rule, void *context)
{
    IMAGEINFO info = {};
    if (!list || !ImageList_GetImageInfo(list, index, &info) || !info.hbmImage)
        return nullptr;
    return rt::withoutExceptions(HBITMAP(nullptr), [&] {
        WalkSource s;
        BitmapFacts facts = {};
        if (!getBitmapFacts(info.hbmImage, &facts) || !readBitmapArea(info.hbmImage, info.rcImage, s.pixels))
            return HBITMAP(nullptr);
        s.width = info.rcImage.right - info.rcImage.left;
        s.height = info.rcImage.bottom - info.rcImage.top;
        s.hasAlpha = facts.bitsPerPixel == 32;
        // As the icon of ImageList_GetIcon would be read: the list's mask is
        // the icon's, but an image with alpha draws its mask from the alpha
        // (transparent where it is 0), as the icon's mask then is.
        s.isIcon = true;
        s.hasMask = info.hbmMask && readBitmapArea(info.hbmMask, info.rcImage, s.mask);
        s.maskWidth = s.width;
        s.maskHeight = s.height;
        const bool alpha =
            s.hasAlpha && std::any_of(s.pixels.begin(), s.pixels.end(), [](uint32_t p) { return p >> 24; });
        if (s.hasMask && alpha)
            for (size_t i = 0; i < s.pixels.size(); ++i)
                s.mask[i] = (s.pixels[i] >> 24) == 0 ? 0xFFFFFFu : 0;
        return walkSource(s, rule, context);
    });
}

HANDLE walkImagePixels(HANDLE image, PixelRule rule, void *context, bool asIcon, bool *wasIcon)
{
    if (wasIcon)
        *wasIcon = false;
    if (!image)
        return nullptr;
    ICONINFO iconInfo = {};
    bool icon = GetIconInfo(static_cast<HICON>(image), &iconInfo) != FALSE;
    HBITMAP colour = icon ? iconInfo.hbmColor : static_cast<HBITMAP>(image);
    if (wasIcon)
        *wasIcon = icon;

    WalkSource s;
    BitmapFacts maskFacts = {};
    s.hasMask = icon && iconInfo.hbmMask && getBitmapFacts(iconInfo.hbmMask, &maskFacts) && maskFacts.width >= 1 &&
                maskFacts.height >= 1 &&
                readBitmapPixels32(iconInfo.hbmMask, maskFacts.width, maskFacts.height, s.mask);
    s.maskWidth = maskFacts.width;
    s.maskHeight = maskFacts.height;
    s.isIcon = icon;

    HANDLE result = nullptr;
    BitmapFacts facts = {};
    if (colour && getBitmapFacts(colour, &facts) && facts.width >= 1 && facts.height >= 1 &&
        readBitmapPixels32(colour, facts.width, facts.height, s.pixels)) {
        s.width = facts.width;
        s.height = facts.height;
        s.hasAlpha = facts.bitsPerPixel == 32;
        if (HBITMAP output = walkSource(s, rule, context)) {
            if (asIcon) {
                result = convertBitmapToIcon(output);
                DeleteObject(output);
            } else {
                result = output;
            }
        }
    }
    if (icon) {
        if (iconInfo.hbmMask)
            DeleteObject(iconInfo.hbmMask);
        if (iconInfo.hbmColor)
            DeleteObject(iconInfo.hbmColor);
    }
    return result;
}

// ---- ConvertToAlphaBitmap --------------------------------------------------------

static uint32_t alphaBitmapRule(const WalkPixel &p, void *context)
{
    int mode = int(int8_t(*static_cast<int *>(context)));
    int alpha = p.hasAlpha ? p.alpha : (p.isIcon ? 0 : 255);
    if (alpha == 0 && p.hasMask)
        alpha = p.maskOpaque ? 255 : 0;
    int r = p.red, g = p.green, b = p.blue;
    if (mode == ALPHABITMAP_PREMULTIPLY) {
        r = r * alpha / 255;
        g = g * alpha / 255;
        b = b * alpha / 255;
    } else if (mode == ALPHABITMAP_UNPREMULTIPLY) {
        if (alpha > 0) {
            // A channel above its alpha was never premultiplied: keep it in range.
            r = std::min(255, (r * 255 + alpha / 2) / alpha);
            g = std::min(255, (g * 255 + alpha / 2) / alpha);
            b = std::min(255, (b * 255 + alpha / 2) / alpha);
        } else {
            r = g = b = 255;
        }
    }
    return uint32_t(alpha) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

HBITMAP ConvertToAlphaBitmap(HANDLE image, int mode)
{
    return rt::withoutExceptions(HBITMAP(nullptr), [&] {
        return static_cast<HBITMAP>(walkImagePixels(image, alphaBitmapRule, &mode, false, nullptr));
    });
}

// ---- Icons and image lists --------------------------------------------------------

HICON convertBitmapToIcon(HBITMAP bitmap)
{
    BitmapFacts facts = {};
    if (!bitmap || !getBitmapFacts(bitmap, &facts) || facts.width < 1 || facts.height < 1)
        return nullptr;
    HIMAGELIST list = ImageList_Create(facts.width, facts.height, ILC_COLOR32 | ILC_MASK, 0, 0);
    if (!list)
        return nullptr;
    HICON icon = nullptr;
    if (ImageList_Add(list, bitmap, nullptr) == 0)
        icon = ImageList_GetIcon(list, 0, ILD_NORMAL);
    ImageList_Destroy(list);
    return icon;
}

namespace {

// Moves the last image to index one slot at a time, through an icon per slot:
// the way for a list whose pixels cannot be read back.
void moveLastImageBySlots(HIMAGELIST imageList, int index)
{
    int count = ImageList_GetImageCount(imageList);
    for (int i = count - 1; i > index && i > 0; --i) {
        HICON upper = ImageList_GetIcon(imageList, i, ILD_TRANSPARENT);
        HICON lower = ImageList_GetIcon(imageList, i - 1, ILD_TRANSPARENT);
        if (lower)
            ImageList_ReplaceIcon(imageList, i, lower);
        if (upper)
            ImageList_ReplaceIcon(imageList, i - 1, upper);
        if (upper)
            DestroyIcon(upper);
        if (lower)
            DestroyIcon(lower);
    }
}

// A list's whole image and mask bitmaps read back at 32 bits per pixel (the
// mask as black and white); the mask is empty for a list without one.
struct ListPixels {
    int width = 0, height = 0;
    std::vector<uint32_t> image, mask;
};

bool readListPixels(HIMAGELIST imageList, ListPixels *out)
{
    IMAGEINFO info = {};
    BITMAP image = {};
    if (!ImageList_GetImageInfo(imageList, 0, &info) || !info.hbmImage ||
        !GetObjectW(info.hbmImage, sizeof image, &image) || image.bmWidth < 1 || image.bmHeight < 1)
        return false;
    out->width = image.bmWidth;
    out->height = image.bmHeight;
    HDC dc = CreateCompatibleDC(nullptr);
    bool read = dc && readBitmapPixels32(info.hbmImage, out->width, out->height, out->image, dc);
    if (read && info.hbmMask) {
        BITMAP mask = {};
        read = GetObjectW(info.hbmMask, sizeof mask, &mask) && mask.bmWidth == image.bmWidth &&
               mask.bmHeight == image.bmHeight &&
               readBitmapPixels32(info.hbmMask, out->width, out->height, out->mask, dc);
    }
    if (dc)
        DeleteDC(dc);
    return read;
}

// Where an image lies in the list's bitmaps.
struct ImagePlace {
    RECT rect = {};
};

bool findImagePlace(HIMAGELIST imageList, const ListPixels &pixels, int index, int cx, int cy, ImagePlace *place)
{
    IMAGEINFO info = {};
    if (!ImageList_GetImageInfo(imageList, index, &info) || info.rcImage.left < 0 || info.rcImage.top < 0 ||
        info.rcImage.left + cx > pixels.width || info.rcImage.top + cy > pixels.height)
        return false;
    place->rect = info.rcImage;
    return true;
}

// One row of images as an image list adds them: a 32-bit DIB section and,
// when the list has a mask, a monochrome bitmap (1 where the list's mask is
// white).
struct ImageStrip {
    HBITMAP image = nullptr, mask = nullptr;
    ImageStrip() = default;
    ImageStrip(const ImageStrip &) = delete;
    ImageStrip &operator=(const ImageStrip &) = delete;
    ~ImageStrip()
    {
        if (image)
            DeleteObject(image);
        if (mask)
            DeleteObject(mask);
    }
};

// One image of a strip: where it comes from in the list's pixels, or (with
// `given` set) cx x cy pixels of its own, 0xAARRGGBB, whose mask is made from
// their alpha.
struct StripImage {
    RECT rect = {};
    const uint32_t *given = nullptr;
};

// A strip of images for one add. With `hasMask` false the list has no mask,
// and none is made.
bool buildImageStrip(const ListPixels *pixels, bool hasMask, const std::vector<StripImage> &images, int cx, int cy,
                     ImageStrip *strip)
{
    const int width = cx * int(images.size());
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    strip->image = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!strip->image || !bits)
        return false;
    auto *target = static_cast<uint32_t *>(bits);
    const size_t maskStride = size_t((width + 15) / 16) * 2;  // monochrome rows are word-aligned
    std::vector<uint8_t> maskBits(hasMask ? maskStride * size_t(cy) : 0, 0);
    const auto setMaskBit = [&](size_t k, int x, int y) {
        const size_t bit = k * size_t(cx) + size_t(x);
        maskBits[size_t(y) * maskStride + bit / 8] |= uint8_t(0x80 >> (bit % 8));
    };
    for (size_t k = 0; k < images.size(); ++k) {
        const StripImage &image = images[k];
        for (int y = 0; y < cy; ++y) {
            uint32_t *row = target + size_t(y) * size_t(width) + k * size_t(cx);
            if (image.given) {
                const uint32_t *from = image.given + size_t(y) * size_t(cx);
                std::copy_n(from, cx, row);
                for (int x = 0; x < cx && hasMask; ++x)
                    if ((from[x] >> 24) == 0)
                        setMaskBit(k, x, y);
                continue;
            }
            const size_t from = size_t(image.rect.top + y) * size_t(pixels->width) + size_t(image.rect.left);
            std::copy_n(pixels->image.begin() + long(from), cx, row);
            if (!hasMask || pixels->mask.empty())
                continue;
            for (int x = 0; x < cx; ++x)
                if (pixels->mask[from + size_t(x)] & 0xFFFFFF)
                    setMaskBit(k, x, y);
        }
    }
    if (hasMask) {
        strip->mask = CreateBitmap(width, cy, 1, 1, maskBits.data());
        if (!strip->mask)
            return false;
    }
    return true;
}

// Makes the list again with its images in the given order (indices of the
// list as it is); false when its pixels could not be read back, and nothing
// changed then. An image list notes for each slot at an add whether the image
// draws through its alpha channel, and neither a copy within the list, nor a
// removal that moves the images behind it, nor an add into a slot that held
// such an image is sure to set that note right; so the list is emptied and
// given all its images again in one add, each one telling its own kind.
bool rebuildImageList(HIMAGELIST imageList, const std::vector<int> &order)
{
    int cx = 0, cy = 0;
    ListPixels pixels;
    std::vector<StripImage> images(order.size());
    bool read = ImageList_GetIconSize(imageList, &cx, &cy) && cx > 0 && cy > 0 && readListPixels(imageList, &pixels);
    for (size_t k = 0; read && k < order.size(); ++k) {
        ImagePlace place;
        read = findImagePlace(imageList, pixels, order[k], cx, cy, &place);
        images[k].rect = place.rect;
    }
    ImageStrip strip;
    if (!read || (!order.empty() && !buildImageStrip(&pixels, !pixels.mask.empty(), images, cx, cy, &strip)))
        return false;
    ImageList_Remove(imageList, -1);
    if (!order.empty())
        ImageList_Add(imageList, strip.image, strip.mask);
    return true;
}

}  // namespace

int addImageListIcon(HIMAGELIST imageList, HICON icon)
{
    return replaceImageListIcon(imageList, -1, icon);
}

int replaceImageListIcon(HIMAGELIST imageList, int index, HICON icon)
{
    // An icon the list takes as it is: its own bitmaps. The list would
    // otherwise copy the icon first (to fit it to its size), and an icon is
    // an object of the window system, dear to make and to destroy.
    ICONINFO info = {};
    int cx = 0, cy = 0;
    if (icon && ImageList_GetIconSize(imageList, &cx, &cy) && GetIconInfo(icon, &info)) {
        BITMAP colour = {}, mask = {};
        const bool fits = info.hbmColor && info.hbmMask && GetObjectW(info.hbmColor, sizeof colour, &colour) &&
                          GetObjectW(info.hbmMask, sizeof mask, &mask) && colour.bmWidth == cx &&
                          colour.bmHeight == cy && mask.bmWidth == cx && mask.bmHeight == cy;
        int done = -1;
        if (fits && index < 0)
            done = ImageList_Add(imageList, info.hbmColor, info.hbmMask);
        else if (fits)
            done = ImageList_Replace(imageList, index, info.hbmColor, info.hbmMask) ? index : -1;
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        if (info.hbmMask)
            DeleteObject(info.hbmMask);
        if (fits)
            return done;
    }
    return ImageList_ReplaceIcon(imageList, index, icon);
}

int insertImageListIcon(HIMAGELIST imageList, HICON icon, int index)
{
    if (icon && addImageListIcon(imageList, icon) == -1)
        return 0;
    const int count = ImageList_GetImageCount(imageList);
    if (index < 0)
        index = 0;
    if (index >= count - 1)
        return 1;
    // Moving slot by slot costs two icons per slot; the list is made again
    // in its new order instead.
    std::vector<int> order;
    for (int k = 0; k < count; ++k)
        order.push_back(k < index ? k : k == index ? count - 1 : k - 1);
    if (!rebuildImageList(imageList, order))
        moveLastImageBySlots(imageList, index);
    return ImageList_GetImageCount(imageList) == count ? 1 : 0;
}

int removeImageListImage(HIMAGELIST imageList, int index)
{
    const int count = ImageList_GetImageCount(imageList);
    if (index < 0 || index >= count)
        return 0;
    // Also for the last image: the slot keeps the note of how its image drew,
    // and the next image added there would draw that way.
    std::vector<int> order;
    for (int k = 0; k < count; ++k)
        if (k != index)
            order.push_back(k);
    if (!rebuildImageList(imageList, order))
        return ImageList_Remove(imageList, index) ? 1 : 0;
    return ImageList_GetImageCount(imageList) == count - 1 ? 1 : 0;
}

// ---- Images as a list draws them ---------------------------------------------------
//
// Reading an image as an icon (ImageList_GetIcon) and putting one in
// (ImageList_ReplaceIcon) makes and copies window-system objects, milliseconds
// each under some window systems; these read the list's own bitmaps and give
// it new images in one add.

bool readImageListImages(HIMAGELIST imageList, int first, int count, std::vector<uint32_t> *pixels)
{
    int cx = 0, cy = 0;
    if (!imageList || first < 0 || count < 1 || first + count > ImageList_GetImageCount(imageList) ||
        !ImageList_GetIconSize(imageList, &cx, &cy) || cx < 1 || cy < 1)
        return false;
    std::vector<RECT> places(static_cast<size_t>(count));
    IMAGEINFO info = {};
    int top = 0, bottom = 0;
    for (int k = 0; k < count; ++k) {
        if (!ImageList_GetImageInfo(imageList, first + k, &info))
            return false;
        places[size_t(k)] = info.rcImage;
        top = k == 0 ? info.rcImage.top : std::min<int>(top, info.rcImage.top);
        bottom = std::max<int>(bottom, info.rcImage.top + cy);
    }
    BITMAP image = {}, mask = {};
    if (!info.hbmImage || !GetObjectW(info.hbmImage, sizeof image, &image) || image.bmBitsPixel != 32 ||
        (info.hbmMask && (!GetObjectW(info.hbmMask, sizeof mask, &mask) || mask.bmWidth != image.bmWidth ||
                          mask.bmHeight != image.bmHeight)))
        return false;
    for (const RECT &at : places)
        if (at.left < 0 || at.top < 0 || at.left + cx > image.bmWidth || at.top + cy > image.bmHeight)
            return false;
    std::vector<uint32_t> colours, masks;
    HDC dc = CreateCompatibleDC(nullptr);
    bool read =
        dc && readBitmapRows32(info.hbmImage, image.bmWidth, image.bmHeight, top, bottom - top, colours, dc) &&
        (!info.hbmMask || readBitmapRows32(info.hbmMask, image.bmWidth, image.bmHeight, top, bottom - top, masks, dc));
    if (dc)
        DeleteDC(dc);
    if (!read)
        return false;
    const size_t size = size_t(cx) * size_t(cy);
    pixels->assign(size * size_t(count), 0);
    for (int k = 0; k < count; ++k) {
        const RECT &at = places[size_t(k)];
        const auto offset = [&](int x, int y) {
            return size_t(at.top - top + y) * size_t(image.bmWidth) + size_t(at.left + x);
        };
        // The list draws an image through its alpha channel when it has one
        // (an alpha byte that is not 0), else through its mask.
        bool alpha = false;
        for (int y = 0; y < cy && !alpha; ++y)
            for (int x = 0; x < cx && !alpha; ++x)
                alpha = (colours[offset(x, y)] >> 24) != 0;
        uint32_t *out = pixels->data() + size * size_t(k);
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x) {
                const uint32_t p = colours[offset(x, y)];
                const uint32_t a = alpha ? p >> 24 : !masks.empty() && (masks[offset(x, y)] & 0xFFFFFF) ? 0 : 255;
                out[size_t(y) * size_t(cx) + size_t(x)] = a ? a << 24 | (p & 0xFFFFFF) : 0;
            }
    }
    return true;
}

int addImageListPixels(HIMAGELIST imageList, const uint32_t *pixels)
{
    int cx = 0, cy = 0;
    if (!pixels || !ImageList_GetIconSize(imageList, &cx, &cy) || cx < 1 || cy < 1)
        return -1;
    StripImage image;
    image.given = pixels;
    ImageStrip strip;
    if (!buildImageStrip(nullptr, true, {image}, cx, cy, &strip))
        return -1;
    return ImageList_Add(imageList, strip.image, strip.mask);
}

bool replaceImageListPixels(HIMAGELIST imageList, const std::vector<int> &indices, const std::vector<uint32_t> &pixels)
{
    int cx = 0, cy = 0;
    const int count = ImageList_GetImageCount(imageList);
    if (indices.empty() || !ImageList_GetIconSize(imageList, &cx, &cy) || cx < 1 || cy < 1)
        return false;
    const size_t size = size_t(cx) * size_t(cy);
    if (pixels.size() != size * indices.size())
        return false;
    for (int index : indices)
        if (index < 0 || index >= count)
            return false;
    if (indices.size() == 1) {
        StripImage image;
        image.given = pixels.data();
        ImageStrip strip;
        return buildImageStrip(nullptr, true, {image}, cx, cy, &strip) &&
               ImageList_Replace(imageList, indices[0], strip.image, strip.mask);
    }
    // Many: the list is made again in one add, the others as they are.
    ListPixels list;
    if (!readListPixels(imageList, &list))
        return false;
    std::vector<StripImage> images(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        ImagePlace place;
        if (!findImagePlace(imageList, list, k, cx, cy, &place))
            return false;
        images[size_t(k)].rect = place.rect;
    }
    for (size_t i = 0; i < indices.size(); ++i)
        images[size_t(indices[i])].given = pixels.data() + size * i;
    ImageStrip strip;
    if (!buildImageStrip(&list, true, images, cx, cy, &strip))
        return false;
    ImageList_Remove(imageList, -1);
    return ImageList_Add(imageList, strip.image, strip.mask) == 0;
}

// ---- GDI+ bitmaps and runtime images --------------------------------------------

GpImage *createGdiPlusBitmap(const void *image)
{
    if (!startGdiPlus() || !image)
        return nullptr;
    HBITMAP bitmap = rt::isImage(image) ? static_cast<const rt::Image *>(image)->bitmap
                                        : static_cast<HBITMAP>(const_cast<void *>(image));
    BitmapFacts facts = {};
    if (!getBitmapFacts(bitmap, &facts))
        return nullptr;
    GpBitmap *result = nullptr;
    if (facts.bitsPerPixel == 32 && facts.bits) {
        if (!gdiPlusImagingEntries.GdipCreateBitmapFromScan0)
            return nullptr;
        // The GDI+ bitmap shares the pixel memory. A bottom-up DIB is shown
        // upright by starting at its last row with a negative stride, so the
        // memory itself is never flipped: it still belongs to the caller.
        INT stride = facts.width * 4;
        BYTE *scan0 = static_cast<BYTE *>(facts.bits);
        if (!isTopDown32(bitmap, facts)) {
            scan0 += size_t(stride) * size_t(facts.height - 1);
            stride = -stride;
        }
        if (gdiPlusImagingEntries.GdipCreateBitmapFromScan0(facts.width, facts.height, stride, GpPixelFormat32bppARGB,
                                                            scan0, &result) != GpOk)
            return nullptr;
        return result;
    }
    // Other depths, and bitmaps without pixel memory: GDI+ copies them upright.
    if (!gdiPlusImagingEntries.GdipCreateBitmapFromHBITMAP ||
        gdiPlusImagingEntries.GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &result) != GpOk)
        return nullptr;
    return result;
}

rt::Image *createImageFromBitmap(HBITMAP bitmap, int depth)
{
    BitmapFacts facts = {};
    if (!bitmap || !getBitmapFacts(bitmap, &facts) || !facts.bits)
        return nullptr;
    rt::Image *image = rt::createImage(facts.width, facts.height, depth ? depth : facts.bitsPerPixel);
    HDC target = image ? rt::imageDC(image) : nullptr;
    if (!target) {
        rt::freeImage(image);
        return nullptr;
    }
    HDC source = CreateCompatibleDC(nullptr);
    {
        SelectedObject selected(source, bitmap);
        BitBlt(target, 0, 0, facts.width, facts.height, source, 0, 0, SRCCOPY);
    }
    DeleteDC(source);
    GdiFlush();
    return image;
}

// ---- Alpha repair and the white key ----------------------------------------------

int setTransparentPixelsAlpha(HDC dc, HBITMAP bitmap, int alpha)
{
    BitmapFacts facts = {};
    if (!getBitmapFacts(bitmap, &facts) || facts.width < 1 || facts.height < 1)
        return 0;
    // Read and written back at 32 bits per pixel: the alpha byte is only
    // meaningful there, and one buffer size serves both directions.
    std::vector<uint32_t> pixels;
    if (!dc || facts.bitsPerPixel != 32 || !readBitmapPixels32(bitmap, facts.width, facts.height, pixels, dc))
        return 0;
    uint32_t fill = uint32_t(alpha & 0xFF) << 24;
    for (uint32_t &p : pixels)
        if ((p >> 24) == 0)
            p |= fill;
    BitmapInfo32 info = bitmapInfo32(facts.width, -facts.height);
    SetDIBits(dc, bitmap, 0, UINT(facts.height), pixels.data(), info.info(), DIB_RGB_COLORS);
    return 0;
}

uint32_t whiteKeyFilterCallback(int x, int y, uint32_t sourceColour, uint32_t targetColour)
{
    uint32_t rgb = sourceColour & 0xFFFFFF;
    return rgb == 0xFFFFFF ? rgb : rgb | 0xFF000000u;
}
