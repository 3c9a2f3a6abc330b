// Images of the runtime layer: decoding PNG, JPEG, BMP and ICO files the tests
// make themselves, refusing broken and oversized ones, resizing, copying and
// drawing in every mode; fonts.
#include "runtime/crc32.h"
#include "runtime/files.h"
#include "runtime/font.h"
#include "runtime/image.h"
#include "testsupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <jpeglib.h>
#include <string>
#include <vector>

using namespace rt;
using Bytes = std::vector<unsigned char>;

// ---- fixtures -------------------------------------------------------------------

// A 4 x 3 picture with straight alpha, packed as rgba() does.
static const std::uint32_t picture[3][4] = {
    {rgba(255, 0, 0), rgba(0, 255, 0), rgba(0, 0, 255), rgba(255, 255, 255, 0)},
    {rgba(200, 100, 50, 128), rgba(10, 20, 30, 255), rgba(255, 255, 0, 1), rgba(0, 0, 0, 255)},
    {rgba(90, 80, 70, 60), rgba(1, 2, 3, 4), rgba(250, 128, 7, 200), rgba(33, 66, 99, 255)},
};

// Reads a pixel from memory, where the bytes lie as blue, green, red, alpha, and packs it as
// rgba() does, with red in the lowest byte. It takes four bytes a pixel, so it suits 32-bit images
// only. With a stride of 16, pixel (1,2) starts at byte 2 * 16 + 4 = 36.
static std::uint32_t at(const Image *image, int x, int y)
{
    const unsigned char *p =
        static_cast<const unsigned char *>(image->bits) + std::size_t(y) * image->stride + std::size_t(x) * 4;
    return rgba(p[2], p[1], p[0], p[3]);
}

static Bytes pngOfPicture()
{
    // Taking the packed value from its lowest byte upwards gives red, green, blue, alpha, the
    // order PNG_FORMAT_RGBA asks for.
    std::vector<unsigned char> rgbaBytes;
    for (auto &row : picture)
        for (std::uint32_t c : row)
            for (int i = 0; i < 4; ++i)
                rgbaBytes.push_back((c >> (8 * i)) & 0xFF);
    png_image png;
    // libpng's simplified interface wants the structure zeroed and its version set before the
    // first call; otherwise the call is refused.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = 4;
    png.height = 3;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer the call only works out the size. The second call writes into a buffer of
    // that size and updates the count, to which the result is then cut.
    EXPECT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, rgbaBytes.data(), 0, nullptr));
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&png, out.data(), &size, 0, rgbaBytes.data(), 0, nullptr));
    out.resize(size);
    return out;
}

// A 16 x 16 JPEG in four solid quadrants: red, green / blue, white.
static Bytes jpegOfQuadrants()
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler must be in place before jpeg_create_compress, because that call may
    // already report an error through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // Starting with a null buffer and a size of 0 lets libjpeg allocate the memory itself. The
    // caller then owns it, hence the free() after the bytes have been copied out.
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 16;
    info.image_height = 16;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Derives its defaults from the input colour space, so in_color_space must be set before it,
    // and the quality, which overrides one of the defaults, after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    unsigned char row[16 * 3];
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            static const unsigned char colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
            // The index counts quadrants row by row: x 12, y 3 gives 0 * 2 + 1 = 1, green, and x
            // 3, y 12 gives 1 * 2 + 0 = 2, blue.
            std::memcpy(row + 3 * x, colours[(y / 8) * 2 + x / 8], 3);
        }
        JSAMPROW rows[] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

// Writes the low byte first, as BMP and ICO files store their numbers. put32 sends the low half
// through here and then the high half, so 0x12345678 becomes 78 56 34 12.
static void put16(Bytes &b, unsigned v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
static void put32(Bytes &b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Builds the 40-byte header shared by BMP files and icon images, uncompressed. A negative height
// wraps to its two's complement bit pattern, which marks rows stored top-down. Icon images pass
// twice their height, because the mask rows are counted too.
static Bytes infoHeader(int width, int height, int bits, std::uint32_t colours = 0)
{
    Bytes h;
    put32(h, 40);
    put32(h, std::uint32_t(width));
    put32(h, std::uint32_t(height));
    put16(h, 1);
    put16(h, unsigned(bits));
    put32(h, 0);
    put32(h, 0);
    put32(h, 0);
    put32(h, 0);
    put32(h, colours);
    put32(h, 0);
    return h;
}

static Bytes bmpFile(const Bytes &header, const Bytes &palette, const Bytes &rows)
{
    Bytes b = {'B', 'M'};
    // The total size and the pixel offset both start from the 14 bytes of the file header. With a
    // 40-byte info header and twelve palette entries of 4 bytes, the pixels begin at 14 + 40 + 48
    // = 102.
    put32(b, std::uint32_t(14 + header.size() + palette.size() + rows.size()));
    put32(b, 0);
    put32(b, std::uint32_t(14 + header.size() + palette.size()));
    b.insert(b.end(), header.begin(), header.end());
    b.insert(b.end(), palette.begin(), palette.end());
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

// Rows of the picture as a DIB stores them: bottom-up unless topDown.
static Bytes dibRows(int bits, bool topDown)
{
    Bytes rows;
    for (int r = 0; r < 3; ++r) {
        // Bottom-up order stores the last row first: r 0 picks picture row 2, and r 2 picks row 0.
        const std::uint32_t *row = picture[topDown ? r : 2 - r];
        std::size_t start = rows.size();
        for (int x = 0; x < 4; ++x) {
            std::uint32_t c = row[x];
            // Red sits in the lowest byte of the packed colour, so blue, green, red means taking
            // the bytes from bit 16 downwards.
            rows.push_back((c >> 16) & 0xFF);
            rows.push_back((c >> 8) & 0xFF);
            rows.push_back(c & 0xFF);
            if (bits == 32)
                rows.push_back(c >> 24);
        }
        // DIB rows are padded to a multiple of four bytes, counted from the start of the row. Four
        // pixels take 12 or 16 bytes, so this picture needs no padding at either depth.
        while ((rows.size() - start) % 4)
            rows.push_back(0);
    }
    return rows;
}

// Writes the directory first and the image data after it, in the same order, so each offset is the
// previous one plus the previous length. The data starts after 6 bytes of header and 16 for each
// entry: at 22 for one image, at 38 for two.
static Bytes iconFile(const std::vector<std::pair<int, Bytes>> &images)  // (size, image data)
{
    Bytes b;
    put16(b, 0);
    put16(b, 1);
    put16(b, unsigned(images.size()));
    std::uint32_t offset = std::uint32_t(6 + 16 * images.size());
    for (const auto &[size, data] : images) {
        // Width and height have one byte each in the directory, which cannot hold 256; 0 stands
        // for it. The second byte repeats the size, so a 4 x 3 picture is listed as 4 x 4, and its
        // true height has to come from the image data.
        b.push_back(size == 256 ? 0 : size);
        b.push_back(size == 256 ? 0 : size);
        b.push_back(0);
        b.push_back(0);
        put16(b, 1);
        put16(b, 32);
        put32(b, std::uint32_t(data.size()));
        put32(b, offset);
        offset += std::uint32_t(data.size());
    }
    for (const auto &entry : images)
        b.insert(b.end(), entry.second.begin(), entry.second.end());
    return b;
}

// An icon image of the picture: 24-bit colour rows and an AND mask whose set
// bits (transparent) are where the picture's alpha is below 128.
static Bytes iconDib24()
{
    // The height is 6 for three rows of picture, because an icon's DIB counts the colour rows and
    // the mask rows together.
    Bytes d = infoHeader(4, 6, 24);
    Bytes rows = dibRows(24, false);
    d.insert(d.end(), rows.begin(), rows.end());
    // Mask rows run bottom-up like the colour rows. The leftmost pixel takes the highest bit:
    // picture row 2 has alphas 60, 4, 200 and 255, so its first two pixels are transparent and the
    // byte is 0x80 | 0x40 = 0xC0.
    for (int r = 2; r >= 0; --r) {
        unsigned char bitsOfRow = 0;
        for (int x = 0; x < 4; ++x)
            if ((picture[r][x] >> 24) < 128)
                bitsOfRow |= 0x80 >> x;
        d.push_back(bitsOfRow);
        // Three zero bytes fill the mask row up to the four-byte boundary that DIB rows keep.
        d.push_back(0);
        d.push_back(0);
        d.push_back(0);
    }
    return d;
}

// ---- decoding -----------------------------------------------------------------------

TEST(RuntimeImage, PngWithAlphaDecodesStraightAndPremultiplied)
{
    Bytes png = pngOfPicture();
    Image *straight = decodeImage(png.data(), png.size());
    ASSERT_NE(straight, nullptr);
    EXPECT_EQ(straight->depth, 32);
    EXPECT_EQ(straight->width, 4);
    EXPECT_EQ(straight->height, 3);
    EXPECT_FALSE(straight->premultiplied);
    Image *premultiplied = decodeImage(png.data(), png.size(), ImagePremultiplied);
    ASSERT_NE(premultiplied, nullptr);
    EXPECT_TRUE(premultiplied->premultiplied);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint32_t c = picture[y][x];
            EXPECT_EQ(at(straight, x, y), c) << x << "," << y;
            unsigned a = c >> 24;
            // Adding 127 before the division rounds to the nearest value: 80 at alpha 60 is 4800 /
            // 255 = 18.8, and (4800 + 127) / 255 gives 19.
            auto pm = [&](int shift) { return (((c >> shift) & 0xFF) * a + 127) / 255; };
            EXPECT_EQ(at(premultiplied, x, y), rgba(pm(0), pm(8), pm(16), a)) << x << "," << y;
        }
    freeImage(straight);
    freeImage(premultiplied);
}

// Every colour value at every alpha, premultiplied while decoding, against
// channel * alpha / 255 rounded to the nearest. The width is no multiple of
// four, so each row ends with pixels taken one at a time.
TEST(RuntimeImage, PremultipliedPngRoundsEveryValueAtEveryAlpha)
{
    // 259 columns are all 256 colour values and three more, which leaves a remainder of 3 after
    // groups of four. The 256 rows are the alphas 0 to 255.
    const int w = 259, h = 256;
    auto pixelAt = [](int x, int y) {
        // Red rises with x while green falls, and blue also depends on y, so swapped channels or a
        // shifted row cannot pass unnoticed.
        return rgba(unsigned(x & 255), unsigned(255 - (x & 255)), unsigned((x * 7 + y) & 255), unsigned(y));
    };
    std::vector<unsigned char> bytes;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int i = 0; i < 4; ++i)
                bytes.push_back((pixelAt(x, y) >> (8 * i)) & 0xFF);
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = w;
    png.height = h;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, bytes.data(), 0, nullptr));
    Bytes file(size);
    ASSERT_TRUE(png_image_write_to_memory(&png, file.data(), &size, 0, bytes.data(), 0, nullptr));
    Image *image = decodeImage(file.data(), size, ImagePremultiplied);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->premultiplied);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t c = pixelAt(x, y);
            unsigned a = c >> 24;
            auto pm = [&](int shift) { return (((c >> shift) & 0xFF) * a + 127) / 255; };
            // The counter goes up for each wrong pixel, but only the first five are reported: a
            // general error would otherwise print a message for up to 66304 pixels.
            if (at(image, x, y) != rgba(pm(0), pm(8), pm(16), a) && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
        }
    EXPECT_EQ(wrong, 0);
    freeImage(image);
}

// PngSuite (tests/data/pngsuite): every colour type and bit depth, with and
// without transparency, interlaced and not.
static const std::wstring &pngSuite()
{
    // Looked up once and kept for the tests that follow. Callers append a file name directly, so
    // the folder has to end in a separator.
    static const std::wstring folder = testsupport::testDataFolder(L"pngsuite");
    return folder;
}

// Gives null both for a file that cannot be read, or is larger than 1 MiB, and for one that does
// not decode. The caller frees the image.
static Image *decodeFile(const std::wstring &path, unsigned flags)
{
    Bytes bytes;
    if (!readWholeFile(path, bytes, std::size_t(1) << 20))
        return nullptr;
    return decodeImage(bytes.data(), bytes.size(), flags);
}

// Pixels of two images that differ (all of them when the sizes differ).
static int differingPixels(const Image *a, const Image *b)
{
    // Checked first because the loop below reads both images at the same coordinates and would run
    // past the end of the smaller one.
    if (a->width != b->width || a->height != b->height)
        return a->width * a->height;
    int count = 0;
    for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width; ++x)
            count += at(a, x, y) != at(b, x, y);
    return count;
}

TEST(RuntimeImage, SixteenBitInterlacedPngsDecodeLikeTheirTwins)
{
    // Each name stands for two files with the same picture: basn0g16.png and its interlaced twin,
    // ibasn0g16.png.
    const wchar_t *twins[] = {L"basn0g16",  L"basn2c16",  L"basn4a16", L"basn6a16",
                              L"ftbbn2c16", L"ftbgn2c16", L"ftbwn0g16"};
    // Both ways of decoding are compared, since interlaced rows arrive in several passes and
    // either way could mix them up.
    for (const wchar_t *name : twins)
        for (unsigned flags : {unsigned(ImageStraightAlpha), unsigned(ImagePremultiplied)}) {
            std::string what = std::string(name, name + wcslen(name)) + (flags ? " premultiplied" : " straight");
            Image *plain = decodeFile(pngSuite() + name + L".png", flags);
            Image *interlaced = decodeFile(pngSuite() + L"i" + name + L".png", flags);
            ASSERT_NE(plain, nullptr) << what;
            ASSERT_NE(interlaced, nullptr) << what;
            EXPECT_EQ(differingPixels(interlaced, plain), 0) << what;
            freeImage(plain);
            freeImage(interlaced);
        }
}

// Straight decoding and premultiplied decoding take different ways through
// libpng; both must give the same picture.
TEST(RuntimeImage, PngSuiteDecodesToTheSamePictureStraightAndPremultiplied)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((pngSuite() + L"*.png").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << std::string(pngSuite().begin(), pngSuite().end());
    int files = 0;
    // FindFirstFileW has already delivered the first file, so the body runs before the next one is
    // asked for.
    do {
        std::string what(found.cFileName, found.cFileName + wcslen(found.cFileName));
        Image *straight = decodeFile(pngSuite() + found.cFileName, ImageStraightAlpha);
        Image *premultiplied = decodeFile(pngSuite() + found.cFileName, ImagePremultiplied);
        ASSERT_NE(straight, nullptr) << what;
        ASSERT_NE(premultiplied, nullptr) << what;
        ASSERT_EQ(premultiplied->width, straight->width) << what;
        ASSERT_EQ(premultiplied->height, straight->height) << what;
        int wrong = 0;
        for (int y = 0; y < straight->height; ++y)
            for (int x = 0; x < straight->width; ++x) {
                std::uint32_t c = at(straight, x, y);
                unsigned a = c >> 24;
                auto pm = [&](int shift) { return (((c >> shift) & 0xFF) * a + 127) / 255; };
                // The straight image is the reference: premultiplying its pixels by hand must give
                // the other image exactly. A pixel with alpha 0 must therefore come out as 0 in
                // each channel.
                wrong += at(premultiplied, x, y) != rgba(pm(0), pm(8), pm(16), a);
            }
        EXPECT_EQ(wrong, 0) << what;
        freeImage(straight);
        freeImage(premultiplied);
        ++files;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // Keeps the test from passing on a folder that holds only a few of the pictures.
    EXPECT_GE(files, 50);
}

TEST(RuntimeImage, JpegDecodesOpaqueWithItsColours)
{
    Bytes jpeg = jpegOfQuadrants();
    Image *image = decodeImage(jpeg.data(), jpeg.size());
    ASSERT_NE(image, nullptr);
    // The probes lie well inside the quadrants, away from the edges where the lossy compression
    // mixes neighbouring colours. The tolerance of 12 covers what remains; alpha is not part of
    // the compression and must be exact.
    struct {
        int x, y;
        int r, g, b;
    } probes[] = {{3, 3, 255, 0, 0}, {12, 3, 0, 255, 0}, {3, 12, 0, 0, 255}, {12, 12, 255, 255, 255}};
    for (const auto &p : probes) {
        std::uint32_t c = at(image, p.x, p.y);
        EXPECT_NEAR(int(c & 0xFF), p.r, 12) << p.x << "," << p.y;
        EXPECT_NEAR(int((c >> 8) & 0xFF), p.g, 12) << p.x << "," << p.y;
        EXPECT_NEAR(int((c >> 16) & 0xFF), p.b, 12) << p.x << "," << p.y;
        EXPECT_EQ(c >> 24, 255u);
    }
    // Opaque everywhere, so premultiplied decoding gives the very same pixels.
    Image *premultiplied = decodeImage(jpeg.data(), jpeg.size(), ImagePremultiplied);
    ASSERT_NE(premultiplied, nullptr);
    EXPECT_TRUE(premultiplied->premultiplied);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            EXPECT_EQ(at(image, x, y) >> 24, 255u) << x << "," << y;
            EXPECT_EQ(at(premultiplied, x, y), at(image, x, y)) << x << "," << y;
        }
    freeImage(premultiplied);
    freeImage(image);
}

TEST(RuntimeImage, BmpVariantsDecodeToThePicture)
{
    // 8-bit: a palette holding the picture's twelve colours, indexes 0..11.
    Bytes palette, indexRows;
    // Palette entries are stored as blue, green, red and an unused byte, so the picture's alpha is
    // dropped here.
    for (auto &row : picture)
        for (std::uint32_t c : row) {
            palette.push_back((c >> 16) & 0xFF);
            palette.push_back((c >> 8) & 0xFF);
            palette.push_back(c & 0xFF);
            palette.push_back(0);
        }
    // The rows go in bottom-up, so the first one stored is picture row 2 with the indexes 8 to 11.
    // Four one-byte indexes fill a row without padding.
    for (int r = 2; r >= 0; --r)
        for (int x = 0; x < 4; ++x)
            indexRows.push_back(static_cast<unsigned char>(r * 4 + x));

    // Between them the cases cover both row orders (a height of 3 and of -3), a palette, and files
    // with and without alpha.
    struct {
        const char *what;
        Bytes file;
        bool keepsAlpha;
    } cases[] = {
        {"24-bit bottom-up", bmpFile(infoHeader(4, 3, 24), {}, dibRows(24, false)), false},
        {"32-bit top-down with alpha", bmpFile(infoHeader(4, -3, 32), {}, dibRows(32, true)), true},
        {"8-bit palette", bmpFile(infoHeader(4, 3, 8, 12), palette, indexRows), false},
    };
    for (const auto &c : cases) {
        Image *image = decodeImage(c.file.data(), c.file.size());
        ASSERT_NE(image, nullptr) << c.what;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                std::uint32_t want = picture[y][x];
                // A file without alpha decodes as opaque, but the colour stays, even where the
                // picture is fully transparent: the white at (3,0) has alpha 0 in the picture and
                // is expected with 255.
                if (!c.keepsAlpha)
                    want |= 0xFF000000u;
                EXPECT_EQ(at(image, x, y), want) << c.what << " at " << x << "," << y;
            }
        freeImage(image);
    }
    // A 32-bit file whose alpha bytes are all 0 is an opaque bitmap.
    Bytes rows = dibRows(32, true);
    // Alpha is the last of each pixel's four bytes, so the loop starts at 3 and steps by 4.
    for (std::size_t i = 3; i < rows.size(); i += 4)
        rows[i] = 0;
    Bytes file = bmpFile(infoHeader(4, -3, 32), {}, rows);
    Image *image = decodeImage(file.data(), file.size());
    ASSERT_NE(image, nullptr);
    // This pixel has alpha 0 in the picture itself, and yet it must be opaque, because no pixel in
    // the file has any alpha at all.
    EXPECT_EQ(at(image, 3, 0), rgba(255, 255, 255, 255));
    freeImage(image);
}

TEST(RuntimeImage, IconsDecodeTheLargestEntryWithItsTransparency)
{
    // 32-bit DIB entry: its own alpha.
    Bytes dib32 = infoHeader(4, 6, 32);
    // The colour rows are stored bottom-up. The 12 bytes added after them are the mask: three rows
    // padded to four bytes each.
    Bytes rows = dibRows(32, false);
    dib32.insert(dib32.end(), rows.begin(), rows.end());
    dib32.insert(dib32.end(), 12, 0);  // AND mask, ignored when alpha is present
    // A tiny 1 x 1 entry listed first must lose against the larger one.
    Bytes tiny = infoHeader(1, 2, 32);
    // One pixel with alpha 255 and one mask row of four bytes. Listed first, it would give a 1 x 1
    // image if the decoder simply took the first entry.
    tiny.insert(tiny.end(), {1, 2, 3, 255, 0, 0, 0, 0});

    struct {
        const char *what;
        Bytes file;
        bool maskOnly;
    } cases[] = {
        {"32-bit entry", iconFile({{1, tiny}, {4, dib32}}), false},
        {"24-bit entry with mask", iconFile({{4, iconDib24()}}), true},
        {"PNG entry", iconFile({{4, pngOfPicture()}}), false},
    };
    for (const auto &c : cases) {
        Image *image = decodeImage(c.file.data(), c.file.size());
        ASSERT_NE(image, nullptr) << c.what;
        ASSERT_EQ(image->width, 4) << c.what;
        ASSERT_EQ(image->height, 3) << c.what;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                std::uint32_t want = picture[y][x];
                if (c.maskOnly)
                    want = (want & 0xFFFFFFu) | ((want >> 24) < 128 ? 0u : 0xFF000000u);
                EXPECT_EQ(at(image, x, y), want) << c.what << " at " << x << "," << y;
            }
        freeImage(image);
    }
}

TEST(RuntimeImage, FilesLoadByContent)
{
    std::wstring path = createTempFile();  // a ".tmp" name: the content decides
    ASSERT_FALSE(path.empty());
    Bytes png = pngOfPicture();
    ASSERT_TRUE(writeWholeFile(path, png.data(), png.size()));
    Image *image = loadImage(path.c_str());
    ASSERT_NE(image, nullptr);
    // Column 0 of row 1, with alpha 128: one pixel that shows the file was decoded as a PNG with
    // its alpha.
    EXPECT_EQ(at(image, 0, 1), picture[1][0]);
    freeImage(image);
    deleteFile(path);
    EXPECT_EQ(loadImage(path.c_str()), nullptr);
}

// Sets the IHDR size of a PNG and recomputes the chunk's CRC.
static Bytes pngWithSize(Bytes png, std::uint32_t width, std::uint32_t height)
{
    // IHDR is the first chunk: 8 bytes of signature, 4 of length and 4 of type put the width at
    // byte 16 and the height at 20, both with the high byte first.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = (width >> (24 - 8 * i)) & 0xFF;
        png[20 + i] = (height >> (24 - 8 * i)) & 0xFF;
    }
    // The checksum covers the chunk's type and its 13 data bytes, 17 in all from byte 12, and is
    // stored behind them at byte 29. Without a matching one the file could be refused as damaged,
    // and the size would not be what is tested.
    std::uint32_t crc = crc32(png.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = (crc >> (24 - 8 * i)) & 0xFF;
    return png;
}

TEST(RuntimeImage, BrokenAndOversizedFilesFailCleanly)
{
    Bytes png = pngOfPicture();
    Bytes jpeg = jpegOfQuadrants();
    Bytes bmp = bmpFile(infoHeader(4, 3, 24), {}, dibRows(24, false));
    // The header claims 100000 x 100000 while only the picture's small rows follow, so a decoder
    // has to refuse before it reserves memory for the claimed size.
    Bytes hugeBmp = bmpFile(infoHeader(100000, 100000, 24), {}, dibRows(24, false));
    Bytes icon = iconFile({{4, iconDib24()}});
    Bytes iconPastEnd = icon;
    // The entry's offset field begins at 6 + 12 = 18, low byte first. The change turns 22 into
    // 255, while the file ends after 110 bytes.
    iconPastEnd[18] = 0xFF;  // entry offset far beyond the file
    Bytes rle = bmp;
    // The compression field lies 16 bytes into the info header, so at 14 + 16 = 30 in the file.
    rle[30] = 1;  // BI_RLE8
    // A file of 40000 x 1 has few pixels, so a limit on the area alone would let it through; the
    // length of a side must count too. The icon cut to 30 bytes keeps its 22-byte directory and
    // just 8 bytes of the image's header.
    struct {
        const char *what;
        Bytes bytes;
    } cases[] = {
        {"truncated PNG", Bytes(png.begin(), png.begin() + png.size() / 2)},
        {"PNG claiming 100000 x 100000", pngWithSize(png, 100000, 100000)},
        {"PNG claiming 40000 x 1", pngWithSize(png, 40000, 1)},
        {"truncated JPEG", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
        {"JPEG header only", Bytes(jpeg.begin(), jpeg.begin() + 3)},
        {"truncated BMP rows", Bytes(bmp.begin(), bmp.end() - 5)},
        {"BMP claiming 100000 x 100000", hugeBmp},
        {"run-length BMP", rle},
        {"icon entry past the end", iconPastEnd},
        {"truncated icon", Bytes(icon.begin(), icon.begin() + 30)},
        {"icon with an empty directory", iconFile({})},
        {"no image at all", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"empty", Bytes{}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeImage(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
}

// ---- making, copying, resizing ---------------------------------------------------------

TEST(RuntimeImage, CreatedImagesAreTopDownDibSections)
{
    // Three pixels take 12, 9, 3 and 1 bytes at these depths, and rounding up to a multiple of
    // four gives the strides 12, 12, 4 and 4.
    struct {
        int depth, stride;
    } cases[] = {{32, 12}, {24, 12}, {8, 4}, {1, 4}};
    for (const auto &c : cases) {
        Image *image = createImage(3, 2, c.depth);
        ASSERT_NE(image, nullptr) << c.depth;
        EXPECT_EQ(image->stride, c.stride) << c.depth;
        DIBSECTION dib;
        // GetObjectW fills a whole DIBSECTION only for a bitmap that is a DIB section. For other
        // bitmaps it returns a smaller size, so the returned count is itself the test.
        ASSERT_EQ(GetObjectW(image->bitmap, sizeof dib, &dib), int(sizeof dib));
        EXPECT_EQ(dib.dsBm.bmBits, image->bits);
        EXPECT_EQ(dib.dsBmih.biBitCount, c.depth);
        // Top-down: what GDI draws on row 0 is the first row in memory.
        HDC dc = imageDC(image);
        SetPixelV(dc, 0, 0, RGB(255, 255, 255));
        // GDI may queue its drawing calls. Without the flush the memory read on the next line
        // might not show the pixel yet.
        GdiFlush();
        EXPECT_NE(static_cast<unsigned char *>(image->bits)[0], 0) << c.depth;
        EXPECT_TRUE(isImage(image));
        freeImage(image);
        // The freed pointer is only asked about here: an image must stop being recognised once it
        // is released.
        EXPECT_FALSE(isImage(image));
    }
    // Refused in turn: a side of 0, a depth that is not supported, and a size beyond the limit.
    // Freeing null after them does nothing.
    EXPECT_EQ(createImage(0, 5), nullptr);
    EXPECT_EQ(createImage(5, 5, 12), nullptr);
    EXPECT_EQ(createImage(100000, 100000), nullptr);
    freeImage(nullptr);
}

TEST(RuntimeImage, DrawingDcShowsThePixels)
{
    Image *image = createImage(2, 2);
    // The drawing routines take no image argument: startDrawing chooses the one that plot,
    // fillRect and pixel work on until stopDrawing. The mode is set next, so that the fill stores
    // its colour unchanged.
    ASSERT_TRUE(startDrawing(image));
    setDrawMode(DrawMode::AllChannels);
    fillRect(0, 0, 2, 2, rgba(10, 20, 30, 255));
    plot(1, 1, rgba(200, 0, 0, 255));
    stopDrawing();
    HDC dc = imageDC(image);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(imageDC(image), dc);  // made once
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(200, 0, 0));
    // GDI output on the DC reaches the pixel memory the drawing routines use.
    SetPixelV(dc, 0, 1, RGB(1, 2, 3));
    ASSERT_TRUE(startDrawing(image));
    // Only the colour is compared, since GDI does not maintain the alpha byte of a 32-bit bitmap.
    EXPECT_EQ(pixel(0, 1) & 0xFFFFFFu, rgba(1, 2, 3) & 0xFFFFFFu);
    stopDrawing();
    freeImage(image);
}

TEST(RuntimeImage, CopyRectIsClippedToTheImage)
{
    Bytes png = pngOfPicture();
    Image *image = decodeImage(png.data(), png.size());
    ASSERT_NE(image, nullptr);
    // The 10 x 10 request starting at (2,1) is cut to what a 4 x 3 image has left there, 2 columns
    // and 2 rows.
    Image *copy = copyImageRect(image, 2, 1, 10, 10);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width, 2);
    EXPECT_EQ(copy->height, 2);
    EXPECT_EQ(at(copy, 0, 0), picture[1][2]);
    EXPECT_EQ(at(copy, 1, 1), picture[2][3]);
    // Two rectangles that only touch the image: column 4 is the first one past the right edge, and
    // -5 plus 5 ends at 0, just before the first pixel. With nothing left after clipping, the
    // result is null.
    EXPECT_EQ(copyImageRect(image, 4, 0, 1, 1), nullptr);
    EXPECT_EQ(copyImageRect(image, -5, -5, 5, 5), nullptr);
    freeImage(copy);
    freeImage(image);
}

TEST(RuntimeImage, SmoothResizeAveragesAndKeepsTransparentColoursOut)
{
    // 2 x 2 checker of black and white, opaque: shrinking to 1 x 1 gives grey.
    Image *checker = createImage(2, 2);
    // Fills all four pixels with black and then sets the two on one diagonal to white, so the mean
    // of each channel is (0 + 255 + 255 + 0) / 4 = 127.5.
    ASSERT_TRUE(startDrawing(checker));
    setDrawMode(DrawMode::AllChannels);
    fillRect(0, 0, 2, 2, rgba(0, 0, 0));
    plot(1, 0, rgba(255, 255, 255));
    plot(0, 1, rgba(255, 255, 255));
    stopDrawing();
    Image *one = resizeImage(checker, 1, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(at(one, 0, 0), rgba(128, 128, 128));  // 127.5 rounds to even

    // Opaque red beside fully transparent blue: enlarged, no blue appears.
    Image *pair = createImage(2, 1);
    ASSERT_TRUE(startDrawing(pair));
    setDrawMode(DrawMode::AllChannels);
    plot(0, 0, rgba(255, 0, 0, 255));
    plot(1, 0, rgba(0, 0, 255, 0));
    stopDrawing();
    Image *wide = resizeImage(pair, 8, 1);
    ASSERT_NE(wide, nullptr);
    for (int x = 0; x < 8; ++x) {
        std::uint32_t c = at(wide, x, 0);
        // The colour of a pixel with alpha 0 does not matter, so only visible ones are checked.
        // Averaging the channels without weighting them by alpha would let the hidden blue into
        // the middle pixels.
        if (c >> 24) {
            EXPECT_EQ(c & 0xFFFFFFu, 0x0000FFu) << x;  // pure red wherever visible
        }
    }
    // The outermost pixels lie nearest to one source pixel each and keep its alpha: fully opaque
    // on the left, fully transparent on the right.
    EXPECT_EQ(at(wide, 0, 0), rgba(255, 0, 0, 255));
    EXPECT_EQ(at(wide, 7, 0) >> 24, 0u);

    // The same size is the same picture; sizes beyond the cap are refused.
    Bytes png = pngOfPicture();
    Image *image = decodeImage(png.data(), png.size());
    Image *same = resizeImage(image, 4, 3);
    ASSERT_NE(same, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            if (picture[y][x] >> 24 >= 60) {  // tiny alphas cannot keep their colour exactly
                EXPECT_EQ(at(same, x, y), picture[y][x]) << x << "," << y;
            }
    EXPECT_EQ(resizeImage(image, 100000, 100000), nullptr);
    for (Image *i : {checker, one, pair, wide, image, same})
        freeImage(i);
}

// ---- drawing modes ------------------------------------------------------------------

static int filterCalls;
// What it returns is stored in the image. Returning the target at the origin and the source
// elsewhere shows that the position and both colours arrive correctly; the counter shows how often
// it was called.
static std::uint32_t swapFilter(int x, int y, std::uint32_t source, std::uint32_t target)
{
    ++filterCalls;
    return x == 0 && y == 0 ? target : source;  // keeps the target at the origin
}

// The resize runs along the axis that shrinks more first; the order must not
// show. A picture resized one way and its transpose resized the transposed
// way (which takes the other order) give transposed results.
TEST(RuntimeImage, SmoothResizeIsTheSameWhicheverAxisGoesFirst)
{
    // This local picture hides the fixture of the same name. Its sides differ, so that a mix-up of
    // width and height in the resize would show.
    const int w = 7, h = 5;
    Image *picture = createImage(w, h), *transposed = createImage(h, w);
    auto put = [](Image *image, int x, int y, std::uint32_t c) {
        // Writes blue, green, red, alpha straight into memory, the reverse of what at() reads, so
        // the test does not depend on the drawing routines.
        unsigned char *p = static_cast<unsigned char *>(image->bits) + std::size_t(y) * image->stride + x * 4;
        p[0] = (c >> 16) & 0xFF;
        p[1] = (c >> 8) & 0xFF;
        p[2] = c & 0xFF;
        p[3] = c >> 24;
    };
    std::uint32_t noise = 99;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A fixed start value and unsigned arithmetic that wraps give the same pixels on each
            // run, so a failure can be repeated.
            noise = noise * 1103515245u + 12345u;
            // Bit 0x20 is set in the alpha so that no pixel is fully transparent and each one adds
            // its colour to the result.
            std::uint32_t c = rgba(noise >> 8, noise >> 16, noise >> 24, (noise >> 4) | 0x20);
            put(picture, x, y, c);
            put(transposed, y, x, c);
        }
    // From 7 x 5, the first size shrinks across and grows down, the second does the reverse, the
    // third shrinks both ways (by 3.5 and 2.5) and the last enlarges both.
    struct {
        int width, height;
    } sizes[] = {{3, 11}, {12, 2}, {2, 2}, {20, 9}};
    for (auto size : sizes) {
        Image *a = resizeImage(picture, size.width, size.height);
        Image *b = resizeImage(transposed, size.height, size.width);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        int apart = 0;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                std::uint32_t p = at(a, x, y), q = at(b, y, x);
                for (int shift = 0; shift < 32; shift += 8)
                    apart += std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 1;
            }
        EXPECT_EQ(apart, 0) << size.width << " x " << size.height;
        freeImage(a);
        freeImage(b);
    }
    freeImage(picture);
    freeImage(transposed);
}

TEST(RuntimeImage, DrawModesWriteWhatTheyPromise)
{
    const std::uint32_t target = rgba(10, 20, 30, 200), source = rgba(100, 150, 200, 100);
    // Blend (straight): alpha = 100 + 200 * 155 / 255, colours weighted.
    double s = 100 / 255.0, t = 200 / 255.0, outA = s + t * (1 - s);
    auto mix = [&](double sc, double tc) { return unsigned(std::nearbyint((sc * s + tc * t * (1 - s)) / outA)); };
    struct {
        const char *what;
        DrawMode mode;
        std::uint32_t want;
    } cases[] = {
        {"all channels", DrawMode::AllChannels, source},
        {"alpha only", DrawMode::AlphaOnly, rgba(10, 20, 30, 100)},
        {"custom filter", DrawMode::CustomFilter, source},
        {"blend", DrawMode::Blend, rgba(mix(100, 10), mix(150, 20), mix(200, 30), unsigned(std::nearbyint(outA * 255)))},
    };
    for (const auto &c : cases) {
        Image *image = createImage(3, 1);
        ASSERT_TRUE(startDrawing(image));
        // The target colour is laid down in the mode that stores colours as they are. Filling
        // after the switch to the tested mode would give that mode a different starting picture.
        setDrawMode(DrawMode::AllChannels);
        fillRect(0, 0, 3, 1, target);
        setDrawMode(c.mode);
        setDrawFilter(swapFilter);
        filterCalls = 0;
        plot(1, 0, source);
        plot(5, 0, source);  // outside: ignored
        EXPECT_EQ(pixel(1, 0), c.want) << c.what;
        // The neighbour still has the target colour, so the plot outside the image at x 5 did not
        // wrap round or spill into the row.
        EXPECT_EQ(pixel(2, 0), target) << c.what;
        if (c.mode == DrawMode::CustomFilter) {
            plot(0, 0, source);
            EXPECT_EQ(pixel(0, 0), target);
            // One call for (1,0) and one for (0,0). The plot at x 5 must not reach the filter at
            // all, or the count would be 3.
            EXPECT_EQ(filterCalls, 2);
        }
        stopDrawing();
        freeImage(image);
    }
    // Outside startDrawing / stopDrawing nothing is drawn or read.
    plot(0, 0, source);
    EXPECT_EQ(pixel(0, 0), 0u);
}

TEST(RuntimeImage, FloodFillTakesTheFourConnectedArea)
{
    // 5 x 5 white with a black wall in column 2; a gap at the bottom row but
    // only diagonal contact at (1,1)-(2,0)... the wall is solid above row 4.
    Image *image = createImage(5, 5);
    ASSERT_TRUE(startDrawing(image));
    setDrawMode(DrawMode::AllChannels);
    const std::uint32_t white = rgba(255, 255, 255), black = rgba(0, 0, 0), red = rgba(255, 0, 0);
    fillRect(0, 0, 5, 5, white);
    // The wall covers rows 0 to 3 of column 2, which leaves (2,4) as the only way through.
    fillRect(2, 0, 1, 4, black);
    fillRect(3, 3, 2, 2, black);  // closes the right side off from the gap at (2,4)
    // The fill runs down the two left columns, passes through the gap to (2,4) and stops at the
    // black (3,4). The white pixels of columns 3 and 4 in rows 0 to 2 are cut off and must stay
    // white.
    floodFill(0, 0, red);
    const char *want[5] = {"RRBWW", "RRBWW", "RRBWW", "RRBBB", "RRRBB"};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            std::uint32_t w = want[y][x] == 'R' ? red : want[y][x] == 'B' ? black : white;
            EXPECT_EQ(pixel(x, y), w) << x << "," << y;
        }
    // Filling with the colour already there terminates and changes nothing.
    floodFill(4, 0, white);
    EXPECT_EQ(pixel(4, 0), white);
    // In alpha-only mode only alpha changes.
    setDrawMode(DrawMode::AlphaOnly);
    // Starts in the cut-off white area of six pixels. They keep their white colour and take only
    // the alpha 7, and (3,1) shows that the fill spread beyond its starting point.
    floodFill(4, 0, rgba(0, 0, 0, 7));
    EXPECT_EQ(pixel(3, 1), rgba(255, 255, 255, 7));
    stopDrawing();
    freeImage(image);
}

TEST(RuntimeImage, DrawImageIsClippedAndUsesTheMode)
{
    Bytes png = pngOfPicture();
    Image *source = decodeImage(png.data(), png.size());
    Image *target = createImage(3, 3);
    ASSERT_TRUE(startDrawing(target));
    setDrawMode(DrawMode::AllChannels);
    drawImage(source, -1, 1);  // source columns 1..3, rows 0..1 land at x 0..2, y 1..2
    // Row 0 lies above the drawn area and was never painted, so this also shows that a new image
    // starts out as all zeros.
    EXPECT_EQ(pixel(0, 0), 0u);
    // With the source placed at (-1,1), target pixel (x,y) shows source pixel (x + 1, y - 1):
    // (0,1) comes from (1,0), and (2,2) from (3,1).
    EXPECT_EQ(pixel(0, 1), picture[0][1]);
    EXPECT_EQ(pixel(2, 2), picture[1][3]);
    // Moves the picture one column to the right over itself. Copied in place from left to right,
    // (1,1) would be overwritten before it was read for (2,1), and the same colour would spread
    // along the row.
    drawImage(target, 1, 0);  // onto itself: reads the picture as it was
    EXPECT_EQ(pixel(1, 1), picture[0][1]);
    EXPECT_EQ(pixel(2, 1), picture[0][2]);  // not the pixel just written at (1,1)
    stopDrawing();
    freeImage(target);
    freeImage(source);
}

// ---- fonts ----------------------------------------------------------------------------

TEST(RuntimeFont, FontsCarryFaceSizeAndStyle)
{
    Font *font = createFont(L"Tahoma", 10, FontBold | FontItalic | FontUnderline);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(isFont(font));
    // fontHandle gives the GDI handle for one of the layer's own fonts; the tests below ask that
    // handle what Windows really created.
    ASSERT_EQ(fontHandle(font), font->handle);
    LOGFONTW lf;
    ASSERT_EQ(GetObjectW(font->handle, sizeof lf, &lf), int(sizeof lf));
    HDC screen = GetDC(nullptr);
    // A negative height asks for the character height without the internal leading, which is how
    // point sizes are meant. At 96 dots per inch, 10 points are 10 * 96 / 72 = 13.3, so -13.
    EXPECT_EQ(lf.lfHeight, -MulDiv(10, GetDeviceCaps(screen, LOGPIXELSY), 72));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_TRUE(lf.lfItalic);
    EXPECT_TRUE(lf.lfUnderline);
    // The one style that was not asked for must stay off, which shows that the flags are not
    // simply all set together.
    EXPECT_FALSE(lf.lfStrikeOut);
    EXPECT_STREQ(lf.lfFaceName, L"Tahoma");

    HFONT plain = CreateFontW(12, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    EXPECT_FALSE(isFont(plain));  // a plain HFONT is not one of ours
    // A handle made directly through GDI gives null, so a caller can use fontHandle to tell the
    // layer's fonts from foreign ones.
    EXPECT_EQ(fontHandle(plain), nullptr);
    DeleteObject(plain);
    freeFont(font);
    // The pointer is kept after the release to check that it is no longer accepted as a font,
    // which is also what makes the second release harmless.
    EXPECT_FALSE(isFont(font));
    freeFont(font);  // a second release is ignored
}
