// image_convert.h - internal image conversions: icons and bitmaps into 32-bit
// alpha bitmaps, GDI+ bitmaps, runtime images and icons; image-list insertion,
// the images of a list read and put in as pixels, alpha repair and the
// white-key drawing filter; and the pixel walk that the adjustment routines
// share with ConvertToAlphaBitmap.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <string>
#include <vector>

namespace rt {
struct Image;
}
struct GpImage;  // a GDI+ bitmap is a GDI+ image (core/system_access.h)

// One source pixel as the pixel walk hands it to a routine.
struct WalkPixel {
    uint8_t blue, green, red;
    uint8_t alpha;    // the alpha byte of a 32-bit source, else 0
    bool hasAlpha;    // the source has 32 bits per pixel
    bool maskOpaque;  // an icon's mask bit is clear (opaque) at this pixel
    bool hasMask;     // the source is an icon with a usable mask
    bool isIcon;      // the source is an icon
};
// A routine's rule: turns one source pixel into 0xAARRGGBB.
using PixelRule = uint32_t (*)(const WalkPixel &pixel, void *context);

// Runs the pixel walk over an icon or bitmap of 24 or 32 bits per pixel and
// returns a new 32-bit bitmap (or an icon when asIcon) of the rule's colours.
// Returns 0 for a handle that is neither, an empty image or an unsupported
// depth; *wasIcon tells the caller what the source was (may be null).
HANDLE walkImagePixels(HANDLE image, PixelRule rule, void *context, bool asIcon, bool *wasIcon);
// The same walk over image `index` of an image list, read from the list's own
// bitmaps as the icon ImageList_GetIcon gives would be: a new 32-bit bitmap of
// the list's image size, or 0.
HBITMAP walkImageListPixels(HIMAGELIST list, int index, PixelRule rule, void *context);

// A GDI+ bitmap of a bitmap handle or a runtime image; 0 without GDI+. A 32-bit
// source is shown upright; the source's own pixels are never changed.
GpImage *createGdiPlusBitmap(const void *image);
// A runtime image copied from a DIB section at the given depth (0: its own).
rt::Image *createImageFromBitmap(HBITMAP bitmap, int depth);
// An icon made from a bitmap through a one-image 32-bit image list.
HICON convertBitmapToIcon(HBITMAP bitmap);
// Appends an icon as ImageList_ReplaceIcon(list, -1, icon) does; the index
// of the new image, or -1.
int addImageListIcon(HIMAGELIST imageList, HICON icon);
// Replaces image `index` with an icon (-1 appends) as ImageList_ReplaceIcon
// does, without copying an icon of the list's size; the index, or -1.
int replaceImageListIcon(HIMAGELIST imageList, int index, HICON icon);
// Appends the icon (when given) and moves the last image to index.
int insertImageListIcon(HIMAGELIST imageList, HICON icon, int index);
// Removes the image at index; every other image keeps its look (whether it
// draws through its alpha channel or its mask). 1 when removed, else 0.
int removeImageListImage(HIMAGELIST imageList, int index);
// Images first .. first + count - 1 of a 32-bit image list as the list draws
// them, one after another, each as large as the list's images: 0xAARRGGBB
// with straight alpha. An image with an alpha channel (a pixel whose alpha is
// not 0) keeps its alpha; one without takes 255 where its mask shows it and 0
// elsewhere; a pixel of alpha 0 reads 0. False when the list is not 32-bit or
// its pixels cannot be read back.
bool readImageListImages(HIMAGELIST imageList, int first, int count, std::vector<uint32_t> *pixels);
// Appends an image as large as the list's images (pixels as
// readImageListImages gives them, with a mask made from their alpha); its
// index, or -1.
int addImageListPixels(HIMAGELIST imageList, const uint32_t *pixels);
// Gives the images at the indices these pixels (one image per index, in that
// order, as for addImageListPixels); every other image stays as it is. Many
// images are put in with one add of the whole list. False when nothing
// changed.
bool replaceImageListPixels(HIMAGELIST imageList, const std::vector<int> &indices, const std::vector<uint32_t> &pixels);
// Gives every pixel of a 32-bit bitmap whose alpha is 0 the given alpha.
int setTransparentPixelsAlpha(HDC dc, HBITMAP bitmap, int alpha);
// Runtime drawing filter: white becomes transparent, all else opaque. Colours
// are packed red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
uint32_t whiteKeyFilterCallback(int x, int y, uint32_t sourceColour, uint32_t targetColour);

// ---- Helpers shared by the image units ----

// Decimal text of a handle's or record's address, as the registries key it.
std::wstring handleKey(const void *handle);

// What GetObject tells of a bitmap.
struct BitmapFacts {
    int width, height, bitsPerPixel;
    void *bits;  // pixel memory of a DIB section, null for a device-dependent bitmap
};
bool getBitmapFacts(HBITMAP bitmap, BitmapFacts *facts);
// A DIB section of the given size and depth (bits may be null).
HBITMAP createDibSection(int width, int height, int bitsPerPixel, bool topDown, void **bits);
// A 32-bit top-down DIB section of the given size (bits may be null).
HBITMAP createDibSection32(int width, int height, uint32_t **bits);
// Reads rows top .. top + rows - 1 of any bitmap of the given size as 32-bit
// pixels 0xAARRGGBB, top row first; the alpha byte means something only for a
// 32-bit source. Every reading of a bitmap's pixels comes here: a size that
// cannot be allocated is refused, not thrown, and without a DC of the
// caller's one is made, a refusal counted when the system gives none. False
// unless every row asked for was read.
bool readBitmapRows32(HBITMAP bitmap, int width, int height, int top, int rows, std::vector<uint32_t> &pixels,
                      HDC dc = nullptr);
// The whole bitmap, as readBitmapRows32.
bool readBitmapPixels32(HBITMAP bitmap, int width, int height, std::vector<uint32_t> &pixels, HDC dc = nullptr);
