// image.h - the toolkit's own images: 32-bit (or other depth) top-down DIB
// sections with their pixel memory, decoders for PNG, JPEG, BMP and ICO,
// smooth resize, rectangle copy, and drawing on one image at a time.
//
// Pixels of a 32-bit image are stored blue, green, red, alpha in memory (a
// DIB section). Colours passed to and from the drawing routines are packed
// red in bits 0-7, green 8-15, blue 16-23 and alpha 24-31 (rgba() builds one).
// Whether the colour channels are premultiplied by alpha is the caller's
// choice at decode time; the image remembers it for resizing.
//
// Decoders are always available: nothing has to be registered first. Every
// decoder refuses malformed and truncated files and any image beyond
// maxImageDimension on a side or maxImagePixels in all, before allocating.
// Decoders write straight into the image's pixel memory; premultiplied
// decoding is done row by row as the rows come. Nothing here throws: a
// failure, an allocation included, gives nullptr.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

namespace rt {

struct Image {
    HBITMAP bitmap = nullptr;  // the DIB section (owned)
    void *bits = nullptr;      // its pixel memory, first row = top row
    int width = 0;
    int height = 0;
    int depth = 0;               // bits per pixel: 1, 4, 8, 16, 24 or 32
    int stride = 0;              // bytes per row (DWORD aligned)
    bool premultiplied = false;  // 32-bit only: colour channels carry alpha
    HDC dc = nullptr;            // drawing DC, made on first imageDC() (owned)
    HGDIOBJ dcOldBitmap = nullptr;
};

inline constexpr int maxImageDimension = 32768;
inline constexpr std::int64_t maxImagePixels = std::int64_t(1) << 25;  // 32 Mi pixels

// Decode flags.
enum : unsigned {
    ImageStraightAlpha = 0,  // colour channels as in the file (default)
    ImagePremultiplied = 1,  // colour channels multiplied by alpha / 255
};

inline constexpr std::uint32_t rgba(unsigned r, unsigned g, unsigned b, unsigned a = 255)
{
    return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16 | std::uint32_t(a & 0xFF) << 24;
}

// --- making and releasing -------------------------------------------------------
// A new image of the size, all pixels 0 (transparent black); depth 1, 4, 8
// (grey palettes), 16, 24 or 32. nullptr for a bad size or depth or when GDI refuses.
Image *createImage(int width, int height, int depth = 32);
// Decodes a PNG, JPEG, BMP or ICO file (told apart by content, not by name).
Image *loadImage(const wchar_t *path, unsigned flags = ImageStraightAlpha);
Image *decodeImage(const void *data, std::size_t size, unsigned flags = ImageStraightAlpha);
// A caller's bound on one decode: an image of more pixels than maxPixels is
// refused from its header, before anything is allocated, and refusedPixels
// then tells how many it had (0 when nothing was refused for size).
struct DecodeLimit {
    std::int64_t maxPixels;
    std::int64_t refusedPixels = 0;
};
Image *decodeImage(const void *data, std::size_t size, unsigned flags, DecodeLimit *limit);
// Releases the image, its DC and its bitmap. nullptr or a freed image is ignored.
void freeImage(Image *image);
// True while the address is a live image of this layer.
bool isImage(const void *address);
// The end of the images library (runtime_start.cpp): frees every image still alive.
void freeAllImages();

// The images and fonts the system refused to make on the calling thread so
// far (a bitmap or font it would not give: the process's table of GDI objects
// full, or its memory). Work that must not go on without its objects (a skin
// load, a built-in skin) compares the count before and after, which tells a
// refusal from a file that is no image.
long systemRefusals();
// Counts one refusal on the calling thread (the image and font makers).
void noteSystemRefusal();
// After a failure that a handle the caller gave could also explain (an icon
// whose bitmaps could not be copied, an image a list would not take): counts
// a refusal when the system refuses a few GDI objects now, its table full.
// True then. Asked only on failure paths.
bool noteRefusalIfObjectsRefused();

// --- whole-image operations (source unchanged; results are new images) -----------
// Smooth (area-averaging when shrinking, bilinear when enlarging) resize of a
// 24- or 32-bit image; alpha is respected (interpolated premultiplied). The
// axis that shrinks more goes first, so the intermediate plane stays within
// the pixel cap whenever source and target are; nullptr for a target beyond it
// or when memory runs out.
Image *resizeImage(const Image *image, int width, int height);
// Copy of a rectangle, clipped to the image; nullptr when nothing remains.
Image *copyImageRect(const Image *image, int x, int y, int width, int height);

// --- native access -------------------------------------------------------------
inline HBITMAP imageBitmap(const Image *image)
{
    return image ? image->bitmap : nullptr;
}
// A memory DC with the image's bitmap selected, kept until freeImage.
HDC imageDC(Image *image);
// True when dc is the DC imageDC made for a live image and `selected` is that
// image's bitmap: its rows then lie top row first, as every image's do.
bool isImageDC(HDC dc, HBITMAP selected);

// --- drawing on an image --------------------------------------------------------
// One image at a time per thread is the drawing target, between startDrawing
// and stopDrawing; the drawing routines below act on it (and do nothing, or
// answer 0, outside). Drawing supports 24- and 32-bit images.
bool startDrawing(Image *image);
void stopDrawing();

enum class DrawMode {
    Blend,         // source over target, straight alpha (the mode after startDrawing)
    AllChannels,   // red, green, blue and alpha written unchanged, no blending
    AlphaOnly,     // only the alpha channel is written
    CustomFilter,  // every pixel is the filter's result of (x, y, source, target)
};
using DrawFilter = std::uint32_t (*)(int x, int y, std::uint32_t source, std::uint32_t target);
void setDrawMode(DrawMode mode);
// The callback of DrawMode::CustomFilter (colours packed as above).
void setDrawFilter(DrawFilter filter);

void plot(int x, int y, std::uint32_t colour);
// The packed colour at a point of the target; 0 outside it.
std::uint32_t pixel(int x, int y);
void fillRect(int x, int y, int width, int height, std::uint32_t colour);
// The 4-connected area of pixels equal to the start pixel (all four channels)
// takes the colour, written in the current mode.
void floodFill(int x, int y, std::uint32_t colour);
// Draws a 24- or 32-bit image with its top-left corner at (x, y) in the current mode.
void drawImage(const Image *source, int x, int y);

}  // namespace rt
