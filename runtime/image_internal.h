// image_internal.h - what the image units (image.cpp, image_decode.cpp,
// image_draw.cpp) share and nobody else needs.
#pragma once
#include "runtime/image.h"

namespace rt {

// True when the size is one this layer agrees to allocate.
bool imageSizeAllowed(std::int64_t width, std::int64_t height);
// Start of row y of the pixel memory.
inline unsigned char *imageRow(const Image *image, int y)
{
    return static_cast<unsigned char *>(image->bits) + std::size_t(y) * std::size_t(image->stride);
}
// A 32-bit image for a decoder that writes every pixel: its memory is left as
// the system hands it out (no clearing pass). nullptr when refused.
Image *createDecodeTarget(int width, int height);
// Multiplies the colour channels of a 32-bit image by its alpha, in place.
void premultiplyImage(Image *image);
// The same for one row of blue-green-red-alpha pixels: channel * alpha / 255
// rounded to the nearest (what premultiplyImage gives, pixel for pixel).
void premultiplyRow(unsigned char *row, int width);
// Forgets the drawing target of this thread when it is this image.
void forgetDrawingTarget(const Image *image);

}  // namespace rt
