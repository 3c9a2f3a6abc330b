// image_decode.cpp - PNG (libpng), JPEG (libjpeg), BMP and ICO (our own
// parser) into 32-bit top-down images. Every size is checked against the
// layer's cap before memory is allocated; truncated or malformed files fail.
#include "runtime/files.h"
#include "runtime/image.h"
#include "runtime/image_internal.h"
#include <algorithm>
#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <vector>
#include <png.h>
#include <jpeglib.h>
#include <jerror.h>

namespace rt {

namespace {

// The size test of every decoder: the layer's own cap, then the caller's.
bool decodeSizeAllowed(DecodeLimit *limit, std::int64_t width, std::int64_t height)
{
    if (!imageSizeAllowed(width, height))
        return false;
    if (limit && width * height > limit->maxPixels) {
        limit->refusedPixels = width * height;
        return false;
    }
    return true;
}

// ---- little helpers for reading binary headers -------------------------------------

std::uint32_t u16At(const unsigned char *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}
std::uint32_t u32At(const unsigned char *p)
{
    return u16At(p) | u16At(p + 2) << 16;
}
std::int32_t s32At(const unsigned char *p)
{
    return std::int32_t(u32At(p));
}

bool isPng(const unsigned char *p, std::size_t n)
{
    return n >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0;
}
bool isJpeg(const unsigned char *p, std::size_t n)
{
    return n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF;
}
bool isBmp(const unsigned char *p, std::size_t n)
{
    return n >= 14 && p[0] == 'B' && p[1] == 'M';
}
bool isIco(const unsigned char *p, std::size_t n)
{
    return n >= 6 && u16At(p) == 0 && (u16At(p + 2) == 1 || u16At(p + 2) == 2) && u16At(p + 4) >= 1;
}

// ---- PNG ---------------------------------------------------------------------------
// Rows are decoded straight into the DIB section's pixel memory (top-down,
// blue-green-red-alpha), with no intermediate copy. Two ways in:
//  - libpng's simplified read, for straight alpha: it sets up every transform
//    (expansion, grey to colour, 16 to 8 bits, gamma, added alpha) itself;
//  - libpng's row interface with the same transforms, for premultiplied
//    output (each row is premultiplied while it is still in the cache) and for
//    16-bit interlaced images, which the simplified read of the libpng we
//    build decodes wrongly: its 16-to-8-bit path copies whole rows on every
//    interlace pass and so overwrites the pixels of earlier passes.

// Bit depth and interlace method from the IHDR chunk, which must come first.
bool pngIs16BitInterlaced(const unsigned char *data, std::size_t size)
{
    return size >= 29 && std::memcmp(data + 12, "IHDR", 4) == 0 && data[24] == 16 && data[28] != 0;
}

Image *decodePngSimplified(const unsigned char *data, std::size_t size, DecodeLimit *limit)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size))
        return nullptr;
    if (!decodeSizeAllowed(limit, png.width, png.height)) {
        png_image_free(&png);
        return nullptr;
    }
    png.format = PNG_FORMAT_BGRA;  // a DIB section's byte order; alpha 255 where the file has none
    Image *image = createDecodeTarget(int(png.width), int(png.height));
    if (!image) {
        png_image_free(&png);
        return nullptr;
    }
    if (!png_image_finish_read(&png, nullptr, image->bits, image->stride, nullptr)) {
        png_image_free(&png);
        freeImage(image);
        return nullptr;
    }
    return image;
}

struct PngInput {
    const unsigned char *data;
    std::size_t size;
    std::size_t offset;
};

void pngReadFromMemory(png_structp png, png_bytep out, std::size_t count)
{
    auto *input = static_cast<PngInput *>(png_get_io_ptr(png));
    if (count > input->size - input->offset)
        png_error(png, "truncated");
    std::memcpy(out, input->data + input->offset, count);
    input->offset += count;
}

void pngIgnoreWarning(png_structp, png_const_charp) {}

// The row interface, set up exactly as the simplified read sets itself up for
// 8-bit BGRA output, so that both give the same pixels.
Image *decodePngRows(const unsigned char *data, std::size_t size, bool premultiply, DecodeLimit *limit)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, pngIgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    PngInput input = {data, size, 0};
    std::vector<png_bytep> rows;  // made before the jump point, so never skipped by a jump
    Image *volatile image = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        freeImage(image);
        return nullptr;
    }
    png_set_read_fn(png, &input, pngReadFromMemory);
    png_set_benign_errors(png, 1);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info), bitDepth = png_get_bit_depth(png, info);
    const bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    if (!decodeSizeAllowed(limit, width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    png_set_expand(png);
    if (!(colourType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    // The simplified read takes 16-bit samples as linear and 8-bit ones as sRGB
    // unless the file says otherwise, and writes sRGB.
    png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, bitDepth == 16 ? PNG_GAMMA_LINEAR : PNG_DEFAULT_sRGB);
    if (bitDepth == 16)
        png_set_scale_16(png);
    if (!hasAlpha)
        png_set_add_alpha(png, 255, PNG_FILLER_AFTER);
    png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4)
        png_error(png, "unexpected row size");

    image = createDecodeTarget(int(width), int(height));
    if (!image)
        png_error(png, "out of memory");
    Image *target = image;
    if (passes == 1) {
        for (int y = 0; y < target->height; ++y) {
            unsigned char *row = imageRow(target, y);
            png_read_row(png, row, nullptr);
            if (premultiply)
                premultiplyRow(row, target->width);
        }
    } else {
        bool haveRows = true;
        try {
            rows.resize(std::size_t(height));
        } catch (...) {
            haveRows = false;
        }
        if (!haveRows)
            png_error(png, "out of memory");
        for (int y = 0; y < target->height; ++y)
            rows[std::size_t(y)] = imageRow(target, y);
        png_read_image(png, rows.data());
        if (premultiply)
            for (int y = 0; y < target->height; ++y)
                premultiplyRow(imageRow(target, y), target->width);
    }
    // Like the simplified read, nothing after the image data is read.
    png_destroy_read_struct(&png, &info, nullptr);
    target->premultiplied = premultiply;
    return target;
}

Image *decodePng(const unsigned char *data, std::size_t size, bool premultiply, DecodeLimit *limit)
{
    if (premultiply || pngIs16BitInterlaced(data, size))
        return decodePngRows(data, size, premultiply, limit);
    return decodePngSimplified(data, size, limit);
}

// ---- JPEG --------------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool truncated = false;
};

void jpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1);
}

void jpegMessage(j_common_ptr info, int level)
{
    // A file that ends early decodes as grey filler with only a warning;
    // here it counts as the truncated file it is.
    auto *error = reinterpret_cast<JpegError *>(info->err);
    if (level < 0 && error->manager.msg_code == JWRN_JPEG_EOF)
        error->truncated = true;
}

// Rows go straight into the DIB section as blue, green, red and an opaque
// fourth byte, several rows per call as the decoder produces them.
Image *decodeJpeg(const unsigned char *data, std::size_t size, DecodeLimit *limit)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.emit_message = jpegMessage;
    Image *volatile image = nullptr;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        freeImage(image);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
        !decodeSizeAllowed(limit, info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;  // alpha set opaque by the decoder
    jpeg_start_decompress(&info);
    image = createDecodeTarget(int(info.output_width), int(info.output_height));
    if (!image) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    Image *target = image;
    const int batch = 16;
    JSAMPROW rows[batch];
    while (info.output_scanline < info.output_height && !error.truncated) {
        int first = int(info.output_scanline);
        int count = std::min(batch, target->height - first);
        for (int i = 0; i < count; ++i)
            rows[i] = imageRow(target, first + i);
        if (jpeg_read_scanlines(&info, rows, JDIMENSION(count)) == 0)
            break;
    }
    const bool complete = !error.truncated && info.output_scanline == info.output_height;
    if (complete)
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (!complete) {
        freeImage(target);
        return nullptr;
    }
    if (cmyk) {
        // Inverted CMYK as written by the common tools: channel = ink * black / 255.
        for (int y = 0; y < target->height; ++y) {
            unsigned char *p = imageRow(target, y);
            for (int x = 0; x < target->width; ++x, p += 4) {
                unsigned c = p[0], m = p[1], yy = p[2], k = p[3];
                p[0] = static_cast<unsigned char>((yy * k + 127) / 255);
                p[1] = static_cast<unsigned char>((m * k + 127) / 255);
                p[2] = static_cast<unsigned char>((c * k + 127) / 255);
                p[3] = 255;
            }
        }
    }
    return target;
}

// ---- BMP and ICO (device-independent bitmaps) --------------------------------------

// Position and width of the bits a mask selects.
struct Channel {
    int shift = 0;
    int bits = 0;
    std::uint32_t mask = 0;
};

Channel channelOf(std::uint32_t mask)
{
    Channel c;
    c.mask = mask;
    if (!mask)
        return c;
    while (!(mask & 1)) {
        mask >>= 1;
        ++c.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++c.bits;
    }
    return c;
}

unsigned channelValue(std::uint32_t pixel, const Channel &c)
{
    if (!c.bits)
        return 0;
    std::uint32_t v = (pixel & c.mask) >> c.shift;
    std::uint32_t max = c.bits >= 32 ? 0xFFFFFFFFu : (1u << c.bits) - 1;
    return unsigned((std::uint64_t(v) * 255 + max / 2) / max);
}

// A DIB: header, colour table and pixel rows. For an icon the height covers
// the colour rows and the AND mask below them; iconHeight is then the real height.
// Returns an image with the file's alpha when it has any (hasAlpha).
Image *decodeDib(const unsigned char *dib, std::size_t dibSize, const unsigned char *pixels, std::size_t pixelSize,
                 bool icon, bool &hasAlpha, DecodeLimit *limit)
{
    hasAlpha = false;
    if (dibSize < 12)
        return nullptr;
    std::uint32_t headerSize = u32At(dib);
    std::int64_t width, height;
    unsigned bitCount, compression = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    std::size_t colourEntry = 4;
    if (headerSize == 12) {  // the old core header
        width = u16At(dib + 4);
        height = std::int16_t(u16At(dib + 6));
        bitCount = u16At(dib + 10);
        colourEntry = 3;
    } else if (headerSize >= 40 && headerSize <= dibSize) {
        width = s32At(dib + 4);
        height = s32At(dib + 8);
        bitCount = u16At(dib + 14);
        compression = u32At(dib + 16);
        coloursUsed = u32At(dib + 32);
        if (headerSize >= 52)
            for (int i = 0; i < 3; ++i)
                masks[i] = u32At(dib + 40 + 4 * i);
        if (headerSize >= 56)
            masks[3] = u32At(dib + 52);
    } else {
        return nullptr;
    }
    bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (icon) {
        topDown = false;
        height /= 2;
    }
    if (!decodeSizeAllowed(limit, width, height))
        return nullptr;

    std::size_t tableOffset = headerSize;
    const bool bitfields = compression == 3 /*BI_BITFIELDS*/ || compression == 6 /*BI_ALPHABITFIELDS*/;
    if (compression != 0 && !bitfields)
        return nullptr;  // run-length and embedded formats are not supported
    if (bitfields && headerSize == 40) {
        int count = compression == 6 ? 4 : 3;
        if (dibSize < 40 + 4u * count)
            return nullptr;
        for (int i = 0; i < count; ++i)
            masks[i] = u32At(dib + 40 + 4 * i);
        tableOffset += 4u * count;
    }
    if (bitfields && bitCount != 16 && bitCount != 32)
        return nullptr;

    std::size_t paletteCount = 0;
    if (bitCount == 1 || bitCount == 4 || bitCount == 8) {
        paletteCount = coloursUsed ? coloursUsed : (1u << bitCount);
        if (paletteCount > (1u << bitCount))
            return nullptr;
    } else if (bitCount != 16 && bitCount != 24 && bitCount != 32) {
        return nullptr;
    }
    if (tableOffset + paletteCount * colourEntry > dibSize)
        return nullptr;
    const unsigned char *palette = dib + tableOffset;

    if (!bitfields) {
        if (bitCount == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else if (bitCount == 32) {
            masks[0] = 0x00FF0000;
            masks[1] = 0x0000FF00;
            masks[2] = 0x000000FF;
            // Plain 32-bit rows carry an alpha byte; whether it means anything is
            // decided below (all zero means an opaque bitmap from old writers).
            masks[3] = 0xFF000000;
        }
    }
    Channel red = channelOf(masks[0]), green = channelOf(masks[1]), blue = channelOf(masks[2]),
            alpha = channelOf(masks[3]);

    const std::size_t stride = ((std::size_t(width) * bitCount + 31) / 32) * 4;
    if (!pixels) {
        pixels = palette + paletteCount * colourEntry;
        pixelSize = std::size_t(dib + dibSize - pixels);
    }
    if (stride * std::size_t(height) > pixelSize)
        return nullptr;  // truncated
    Image *image = createImage(int(width), int(height), 32);
    if (!image)
        return nullptr;

    bool anyAlpha = false;
    for (std::int64_t row = 0; row < height; ++row) {
        const unsigned char *src = pixels + stride * std::size_t(topDown ? row : height - 1 - row);
        unsigned char *dst = imageRow(image, int(row));
        for (std::int64_t x = 0; x < width; ++x, dst += 4) {
            unsigned r, g, b, a = 255;
            if (paletteCount) {
                unsigned index;
                if (bitCount == 8)
                    index = src[x];
                else if (bitCount == 4)
                    index = (src[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
                else
                    index = (src[x / 8] >> (7 - x % 8)) & 1;
                if (index >= paletteCount)
                    index = 0;
                const unsigned char *entry = palette + index * colourEntry;
                b = entry[0];
                g = entry[1];
                r = entry[2];
            } else if (bitCount == 24) {
                const unsigned char *p = src + x * 3;
                b = p[0];
                g = p[1];
                r = p[2];
            } else {
                std::uint32_t v = bitCount == 16 ? u16At(src + x * 2) : u32At(src + x * 4);
                r = channelValue(v, red);
                g = channelValue(v, green);
                b = channelValue(v, blue);
                if (alpha.bits) {
                    a = channelValue(v, alpha);
                    anyAlpha = anyAlpha || a != 0;
                }
            }
            dst[0] = static_cast<unsigned char>(b);
            dst[1] = static_cast<unsigned char>(g);
            dst[2] = static_cast<unsigned char>(r);
            dst[3] = static_cast<unsigned char>(a);
        }
    }
    if (alpha.bits && !anyAlpha) {
        // Every alpha byte 0: the file carries no alpha at all.
        for (int y = 0; y < image->height; ++y) {
            unsigned char *p = imageRow(image, y);
            for (int x = 0; x < image->width; ++x)
                p[4 * x + 3] = 255;
        }
    }
    hasAlpha = anyAlpha;

    if (icon && !hasAlpha) {
        // The AND mask follows the colour rows: a set bit is transparent.
        const std::size_t maskStride = ((std::size_t(width) + 31) / 32) * 4;
        const unsigned char *mask = pixels + stride * std::size_t(height);
        if (maskStride * std::size_t(height) <= pixelSize - stride * std::size_t(height)) {
            for (std::int64_t row = 0; row < height; ++row) {
                const unsigned char *m = mask + maskStride * std::size_t(height - 1 - row);
                unsigned char *dst = imageRow(image, int(row));
                for (std::int64_t x = 0; x < width; ++x)
                    if ((m[x / 8] >> (7 - x % 8)) & 1)
                        dst[4 * x + 3] = 0;
            }
        }
    }
    return image;
}

Image *decodeBmp(const unsigned char *data, std::size_t size, DecodeLimit *limit)
{
    std::uint32_t offset = u32At(data + 10);
    if (offset > size || offset < 14 + 12)
        return nullptr;
    bool hasAlpha;
    return decodeDib(data + 14, size - 14, data + offset, size - offset, false, hasAlpha, limit);
}

Image *decodeIco(const unsigned char *data, std::size_t size, DecodeLimit *limit)
{
    unsigned count = u16At(data + 4);
    if (6 + 16u * count > size)
        return nullptr;
    // The largest entry; at equal size the deepest.
    const unsigned char *best = nullptr;
    std::uint64_t bestRank = 0;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char *entry = data + 6 + 16 * i;
        std::uint64_t w = entry[0] ? entry[0] : 256, h = entry[1] ? entry[1] : 256;
        std::uint64_t rank = (w * h) << 8 | std::min<std::uint32_t>(u16At(entry + 6), 255);
        if (!best || rank > bestRank) {
            best = entry;
            bestRank = rank;
        }
    }
    if (!best)  // an empty directory
        return nullptr;
    std::uint32_t length = u32At(best + 8), offset = u32At(best + 12);
    if (offset > size || length > size - offset || length == 0)
        return nullptr;
    const unsigned char *image = data + offset;
    if (isPng(image, length))
        return decodePng(image, length, false, limit);
    bool hasAlpha;
    return decodeDib(image, length, nullptr, 0, true, hasAlpha, limit);
}

}  // namespace

Image *decodeImage(const void *data, std::size_t size, unsigned flags, DecodeLimit *limit)
{
    const auto *p = static_cast<const unsigned char *>(data);
    if (!p || size == 0)
        return nullptr;
    const bool premultiply = (flags & ImagePremultiplied) != 0;
    Image *image = nullptr;
    try {
        if (isPng(p, size)) {
            image = decodePng(p, size, premultiply, limit);
        } else if (isJpeg(p, size)) {
            // Opaque throughout: premultiplied and straight are the same pixels.
            image = decodeJpeg(p, size, limit);
            if (image)
                image->premultiplied = premultiply;
        } else if (isBmp(p, size)) {
            image = decodeBmp(p, size, limit);
        } else if (isIco(p, size)) {
            image = decodeIco(p, size, limit);
        }
    } catch (...) {
        // The decoders catch their own allocation failures; this keeps any
        // other from leaving the runtime layer.
        return nullptr;
    }
    if (image && premultiply && !image->premultiplied)
        premultiplyImage(image);
    return image;
}

Image *decodeImage(const void *data, std::size_t size, unsigned flags)
{
    return decodeImage(data, size, flags, nullptr);
}

Image *loadImage(const wchar_t *path, unsigned flags)
{
    std::vector<unsigned char> bytes;
    if (!path || !readWholeFile(path, bytes, std::size_t(64) * 1024 * 1024))
        return nullptr;
    return decodeImage(bytes.data(), bytes.size(), flags);
}

}  // namespace rt
