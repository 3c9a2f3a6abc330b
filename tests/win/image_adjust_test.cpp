// Image conversion and adjustment: alpha bitmaps (straight, premultiplied,
// un-premultiplied) from bitmaps and icons of several depths, image-list
// insertion, alpha repair, the white key, and AdjustImage's opacity, contrast,
// brightness, tint and greyscale on single pixels.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include "testsupport.h"
#include "tests/win/image_fixtures.h"
#include "core/image_convert.h"
#include "core/image_adjust.h"
#include "ostrel.h"

using namespace imagefixtures;

// Packs the channels as 0xAARRGGBB, which on little-endian Windows is the blue, green, red, alpha
// byte order of a 32-bit DIB, so values compare directly with pixels read from one. Nothing is
// masked: an argument outside 0 to 255 would spill into its neighbours.
static uint32_t argb(int a, int r, int g, int b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// The single pixel of a one-pixel result bitmap or icon.
static uint32_t onlyPixel(HANDLE image)
{
    // The result's kind depends on the flags given to AdjustImage, so the handle is tested first
    // and read through the matching helper. Casting an icon to a bitmap handle would read nothing
    // useful.
    std::vector<uint32_t> p =
        isIcon(image) ? iconPixels(static_cast<HICON>(image)) : testsupport::bitmapPixels(static_cast<HBITMAP>(image));
    // An empty read gives a recognisable marker instead of an out-of-range access, so the
    // comparison in the caller fails with a value that stands out.
    return p.empty() ? 0xDEADBEEF : p[0];
}

// ---- ConvertToAlphaBitmap ----------------------------------------------------------

TEST(ConvertToAlphaBitmap, PixelRulesPerModeAndDepth)
{
    // Each row gives a fill colour, the mode and the colour every result pixel must have.
    // Premultiplying works out as channel * alpha / 255: 200 at alpha 128 is 100.4, so 100.
    // Undoing it rounds to nearest: 25 * 255 / 128 is 49.8, so 50, while 100 comes back as 199,
    // not 200, because the first step lost the fraction. At alpha 0 there is nothing to divide by
    // and the colour is white.
    struct Case {
        int depth;
        uint32_t in;
        int mode;
        uint32_t out;
    } cases[] = {
        {32, argb(128, 50, 100, 200), ALPHABITMAP_PREMULTIPLY, argb(128, 25, 50, 100)},
        {32, argb(100, 255, 200, 0), ALPHABITMAP_PREMULTIPLY, argb(100, 100, 78, 0)},
        {32, argb(0, 10, 20, 30), ALPHABITMAP_UNPREMULTIPLY, argb(0, 255, 255, 255)},
        {32, argb(128, 25, 50, 100), ALPHABITMAP_UNPREMULTIPLY, argb(128, 50, 100, 199)},
        {32, argb(100, 78, 0, 0), ALPHABITMAP_UNPREMULTIPLY, argb(100, 199, 0, 0)},
        // A channel above its alpha was never premultiplied: held at 255.
        {32, argb(10, 200, 0, 0), ALPHABITMAP_UNPREMULTIPLY, argb(10, 255, 0, 0)},
        // Only the low byte of the mode counts.
        {32, argb(128, 50, 100, 200), 0x101, argb(128, 25, 50, 100)},
        {32, argb(128, 25, 50, 100), 0x1FF, argb(128, 50, 100, 199)},
        {32, argb(77, 1, 2, 3), 0, argb(77, 1, 2, 3)},
        {32, argb(0, 1, 2, 3), 0, argb(0, 1, 2, 3)},
        {24, argb(0, 9, 8, 7), 0, argb(255, 9, 8, 7)},
        {24, argb(0, 200, 100, 50), ALPHABITMAP_PREMULTIPLY, argb(255, 200, 100, 50)},
    };
    // Three pixels at 24 bits are 9 bytes, padded to 12 in a DIB row, so a conversion that took
    // rows to be packed would read padding into the second row and miss the expected colour.
    for (const Case &c : cases) {
        HBITMAP source = makeSolidDib(c.depth, 3, 2, c.in);
        HBITMAP result = ConvertToAlphaBitmap(source, c.mode);
        ASSERT_TRUE(result);
        int w = 0, h = 0;
        std::vector<uint32_t> px = testsupport::bitmapPixels(result, &w, &h);
        BITMAP bm = {};
        GetObjectW(result, sizeof(bm), &bm);
        EXPECT_EQ(bm.bmBitsPixel, 32);
        EXPECT_EQ(w, 3);
        EXPECT_EQ(h, 2);
        for (uint32_t p : px)
            EXPECT_EQ(p, c.out) << std::hex << "in " << c.in << " mode " << c.mode << " depth " << std::dec << c.depth;
        // The source is left as it was.
        EXPECT_EQ(testsupport::bitmapPixels(source)[0] & (c.depth == 32 ? 0xFFFFFFFFu : 0xFFFFFFu),
                  c.in & (c.depth == 32 ? 0xFFFFFFFFu : 0xFFFFFFu));
        DeleteObject(result);
        DeleteObject(source);
    }
}

// The other conversion cases use one solid colour, which cannot show a picture turned upside down
// or a wrong palette entry. These use pixels that differ by position.
TEST(ConvertToAlphaBitmap, KeepsPictureUprightAndReadsOtherDepths)
{
    // Top row red, bottom row blue, at 24 and 32 bits, and an 8-bit palette
    // bitmap read through its colour table.
    std::vector<uint32_t> pixels = {argb(255, 255, 0, 0), argb(255, 255, 0, 0), argb(255, 0, 0, 255),
                                    argb(255, 0, 0, 255)};
    // The rows differ, so a result stored in the opposite row order would come back as blue over
    // red. The expected pixels have alpha 255, which serves both depths: the 24-bit source gets it
    // from the conversion, the 32-bit one has it already.
    for (int depth : {24, 32}) {
        HBITMAP source = makeDib(depth, 2, 2, pixels);
        HBITMAP result = ConvertToAlphaBitmap(source, 0);
        EXPECT_EQ(testsupport::bitmapPixels(result), pixels) << depth;
        DeleteObject(result);
        DeleteObject(source);
    }
    // BITMAPINFO declares room for a single colour entry. An 8-bit bitmap needs up to 256 directly
    // behind the header, hence this layout, which is cast to BITMAPINFO for the call.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[256];
    } bi = {};
    bi.h.biSize = sizeof(bi.h);
    bi.h.biWidth = 4;
    bi.h.biHeight = 1;
    bi.h.biPlanes = 1;
    bi.h.biBitCount = 8;
    bi.h.biClrUsed = 256;
    // RGBQUAD holds blue, green, red in that order, so entry i is red 7, green 255 - i, blue i.
    // Index 10 must therefore read as (7, 245, 10) and index 200 as (7, 55, 200); swapped channels
    // would show at once.
    for (int i = 0; i < 256; ++i)
        bi.c[i] = RGBQUAD{BYTE(i), BYTE(255 - i), 7, 0};
    void *bits = nullptr;
    // The memory behind bits belongs to the DIB section and goes with DeleteObject(palette). Four
    // 8-bit pixels fill exactly one 4-byte row, so the byte offset is the pixel's x.
    HBITMAP palette = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(palette);
    static_cast<uint8_t *>(bits)[0] = 10;
    static_cast<uint8_t *>(bits)[3] = 200;
    HBITMAP result = ConvertToAlphaBitmap(palette, 0);
    std::vector<uint32_t> px = testsupport::bitmapPixels(result);
    ASSERT_EQ(px.size(), 4u);
    EXPECT_EQ(px[0], argb(255, 7, 245, 10));
    EXPECT_EQ(px[3], argb(255, 7, 55, 200));
    DeleteObject(result);
    DeleteObject(palette);
}

// An icon carries a mask beside its colours, and the two sources of transparency can disagree. The
// 24-bit icon has no alpha to read, while the 32-bit one covers all four pairings of zero or
// non-zero alpha with a clear or set mask bit.
TEST(ConvertToAlphaBitmap, IconsTakeTransparencyFromMaskWhereAlphaIsZero)
{
    // 2 x 2; mask set (transparent) on the right column.
    std::vector<bool> mask = {false, true, false, true};
    // 24-bit icon: alpha wholly from the mask.
    HICON icon24 = makeIcon(24, 2, 2, std::vector<uint32_t>(4, argb(0, 10, 20, 30)), mask);
    HBITMAP r24 = ConvertToAlphaBitmap(icon24, 0);
    std::vector<uint32_t> p24 = testsupport::bitmapPixels(r24);
    ASSERT_EQ(p24.size(), 4u);
    // Four pixels, row by row: the even indices are the left column, where the mask is clear, and
    // the odd ones the right column, where it is set. Only alpha is checked here.
    EXPECT_EQ(p24[0] >> 24, 255u);
    EXPECT_EQ(p24[1] >> 24, 0u);
    EXPECT_EQ(p24[2] >> 24, 255u);
    EXPECT_EQ(p24[3] >> 24, 0u);
    // 32-bit icon: its own alpha where not 0, the mask where 0.
    HICON icon32 =
        makeIcon(32, 2, 2, {argb(90, 1, 2, 3), argb(0, 4, 5, 6), argb(0, 7, 8, 9), argb(200, 1, 1, 1)}, mask);
    HBITMAP r32 = ConvertToAlphaBitmap(icon32, 0);
    std::vector<uint32_t> p32 = testsupport::bitmapPixels(r32);
    ASSERT_EQ(p32.size(), 4u);
    // Alpha 90 over a clear bit and alpha 200 over a set bit both stay, so the mask has no say
    // where alpha is not 0. The two zero-alpha pixels split: the set bit leaves 0, the clear bit
    // gives 255. The colour channels survive in each case, even in the transparent pixel.
    EXPECT_EQ(p32[0], argb(90, 1, 2, 3));
    EXPECT_EQ(p32[1], argb(0, 4, 5, 6));
    EXPECT_EQ(p32[2], argb(255, 7, 8, 9));
    EXPECT_EQ(p32[3], argb(200, 1, 1, 1));
    // A monochrome icon has no colour bitmap: no result.
    HBITMAP monoMask = makeMask(4, 8, std::vector<bool>(32, false));
    // With no colour bitmap, Windows takes the mask as two halves stacked, AND above XOR, so the 4
    // x 8 mask describes a 4 x 4 icon.
    ICONINFO info = {TRUE, 0, 0, monoMask, nullptr};
    HICON mono = CreateIconIndirect(&info);
    ASSERT_TRUE(mono);
    EXPECT_EQ(ConvertToAlphaBitmap(mono, 0), nullptr);
    EXPECT_EQ(ConvertToAlphaBitmap(nullptr, 0), nullptr);
    DestroyIcon(mono);
    // CreateIconIndirect copies the bitmaps it is given, so the mask is still the test's to
    // delete, apart from the icon.
    DeleteObject(monoMask);
    DeleteObject(r24);
    DeleteObject(r32);
    DestroyIcon(icon24);
    DestroyIcon(icon32);
}

// ---- Icons, image lists, alpha repair, white key ---------------------------------

// The colour of image i of a list, drawn onto a black 32-bit surface.
static uint32_t listColour(HIMAGELIST list, int i)
{
    testsupport::Dib dib(4, 4);
    ImageList_Draw(list, i, dib.dc(), 0, 0, ILD_NORMAL);
    // GDI may hold drawing calls in a batch. Reading the DIB's memory directly before a flush
    // could find the surface still unpainted.
    GdiFlush();
    // The top byte is dropped because GDI drawing does not keep a dependable alpha there; the
    // callers compare colour alone.
    return dib.pixel(1, 1) & 0xFFFFFF;
}

// insertImageListIcon is checked as two steps: an icon, when given, is added at the end, then the
// last image moves to the index and those from there on shift up by one. With a null icon only the
// move happens, so index 0 turns a, b, c into c, a, b.
TEST(ImageConvert, InsertImageListIconMovesTheLastImageToTheIndex)
{
    const uint32_t a = 0xFF0000, b = 0x00FF00, c = 0x0000FF, d = 0xFFFF00;
    auto iconOf = [](uint32_t rgb) {
        return makeIcon(32, 4, 4, std::vector<uint32_t>(16, 0xFF000000 | rgb), std::vector<bool>(16, false));
    };
    // The last two rows are the cases where the last image is already in place: index 2 of three
    // with nothing added, and index 3 after an addition to three. The order must then stay as it
    // is.
    struct Case {
        HICON add;
        int index;
        std::vector<uint32_t> expected;
    } cases[] = {
        {iconOf(d), 1, {a, d, b, c}},
        {nullptr, 0, {c, a, b}},
        {nullptr, 2, {a, b, c}},
        {iconOf(d), 3, {a, b, c, d}},
    };
    for (const Case &cs : cases) {
        HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 0, 4);
        for (uint32_t rgb : {a, b, c}) {
            // The image list copies the icon's picture, so the icon can be destroyed right after
            // it is added. The icons in cases are used once each and destroyed at the end of their
            // row.
            HICON i = iconOf(rgb);
            ImageList_ReplaceIcon(list, -1, i);
            DestroyIcon(i);
        }
        // A return of 1 stands for success here, not for the index of the image.
        EXPECT_EQ(insertImageListIcon(list, cs.add, cs.index), 1);
        ASSERT_EQ(ImageList_GetImageCount(list), int(cs.expected.size()));
        for (size_t i = 0; i < cs.expected.size(); ++i)
            EXPECT_EQ(listColour(list, int(i)), cs.expected[i]) << "index " << cs.index << " image " << i;
        ImageList_Destroy(list);
        if (cs.add)
            DestroyIcon(cs.add);
    }
}

// Images that draw through their alpha channel and images that draw through
// their mask sit side by side in a list; moving one in front of the others
// must leave every image drawing as it did, not as the slot it lands in drew.
TEST(ImageConvert, InsertedImagesDrawAsBeforeWhateverTheirTransparency)
{
    const std::vector<bool> opaque(16, false);
    std::vector<bool> holed(16, false);
    // Indices 5 and 6 are pixels (1, 1) and (2, 1) of the 4 x 4 image, inside the picture, so lost
    // or displaced mask holes change the drawn pixels.
    holed[5] = holed[6] = true;
    std::vector<uint32_t> soft(16, argb(255, 200, 30, 40));
    soft[1] = argb(128, 200, 30, 40);
    soft[2] = argb(0, 0, 0, 0);
    HICON icons[] = {
        makeIcon(32, 4, 4, soft, opaque),                                               // drawn through its alpha
        makeIcon(24, 4, 4, std::vector<uint32_t>(16, argb(0, 20, 90, 200)), holed),     // through its mask
        makeIcon(32, 4, 4, std::vector<uint32_t>(16, 0), std::vector<bool>(16, true)),  // blank
        makeIcon(32, 4, 4, std::vector<uint32_t>(16, argb(0, 250, 250, 0)), holed),     // no alpha: its mask
    };
    // Each image as it draws over a grey ground from a list of its own.
    auto drawn = [](HIMAGELIST list, int i) {
        // The grey ground is neither black nor an icon colour, so a hole, a half-transparent pixel
        // and a black pixel each give a different result. The flush comes before the pixels are
        // read, as in listColour.
        testsupport::Dib dib(4, 4);
        dib.fill(0xFF808080u);
        ImageList_Draw(list, i, dib.dc(), 0, 0, ILD_TRANSPARENT);
        GdiFlush();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                pixels.push_back(dib.pixel(x, y) & 0xFFFFFF);
        return pixels;
    };
    std::vector<std::vector<uint32_t>> alone;
    for (HICON icon : icons) {
        // A list holding one image cannot be affected by neighbours or by a slot used earlier,
        // which makes its drawing the reference for all that follows.
        HIMAGELIST one = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 0, 0);
        ImageList_ReplaceIcon(one, -1, icon);
        alone.push_back(drawn(one, 0));
        ImageList_Destroy(one);
    }
    // The blank icon draws as bare ground. If the alpha-drawn or mask-drawn icon looked the same,
    // the comparisons below would pass without showing anything.
    EXPECT_NE(alone[0], alone[2]);
    EXPECT_NE(alone[1], alone[2]);

    // Every image in turn goes to the front of the other three and to the
    // middle: all four still draw as they did alone.
    for (int moved = 0; moved < 4; ++moved)
        for (int index : {0, 1}) {
            // Initial size and growth are both 0, so the list has no spare room asked for and must
            // grow as images arrive.
            HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 0, 0);
            // Holds, for each position in the list, which icon should be there. It is changed by
            // hand alongside the list, so each drawn image can be matched to its reference in
            // alone.
            std::vector<int> order;
            for (int i = 0; i < 4; ++i)
                if (i != moved) {
                    ImageList_ReplaceIcon(list, -1, icons[i]);
                    order.push_back(i);
                }
            ASSERT_EQ(insertImageListIcon(list, icons[moved], index), 1);
            // Mirrors the insertion: with icon 2 moved to index 1, {0, 1, 3} becomes {0, 2, 1, 3}.
            order.insert(order.begin() + index, moved);
            ASSERT_EQ(ImageList_GetImageCount(list), 4);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(drawn(list, i), alone[size_t(order[size_t(i)])])
                    << "image " << order[size_t(i)] << " moved " << moved << " to " << index << ", at " << i;
            // And the first image removed again, as a toolbar removes a button's.
            ASSERT_EQ(removeImageListImage(list, 0), 1);
            // Keeps the model in step with the removal; {0, 2, 1, 3} becomes {2, 1, 3}, so
            // position 0 is now compared with icon 2.
            order.erase(order.begin());
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(drawn(list, i), alone[size_t(order[size_t(i)])]) << "after a removal, at " << i;
            // The last removed and the image that drew differently added there.
            ASSERT_EQ(removeImageListImage(list, 2), 1);
            // order is left unshortened after the second removal, so order[2] still names the
            // image just taken out. If that was icon 3, which draws through its mask, icon 0 with
            // its alpha channel goes in next, and must not inherit how the removed image drew.
            const int other = order[2] == 0 ? 1 : 0;
            ImageList_ReplaceIcon(list, -1, icons[other]);
            EXPECT_EQ(drawn(list, 2), alone[size_t(other)]) << "added where image " << order[2] << " was";
            ImageList_Destroy(list);
        }
    for (HICON icon : icons)
        DestroyIcon(icon);
}

// The system's own ImageList_ReplaceIcon serves as the reference: each icon goes into one list
// through it and into a second list through addImageListIcon, and the two lists must then return
// equal indices and draw alike.
TEST(ImageConvert, AddImageListIconAddsAsTheListsOwnReplaceIconDoes)
{
    std::vector<bool> holed(16, false);
    holed[0] = holed[15] = true;
    std::vector<uint32_t> soft(16, argb(255, 10, 200, 30));
    soft[5] = argb(100, 10, 200, 30);
    HICON icons[] = {
        makeIcon(32, 4, 4, soft, std::vector<bool>(16, false)),
        makeIcon(32, 4, 4, std::vector<uint32_t>(16, argb(0, 90, 20, 200)), holed),
        makeIcon(24, 4, 4, std::vector<uint32_t>(16, argb(0, 200, 90, 20)), holed),
        makeIcon(32, 8, 8, std::vector<uint32_t>(64, argb(255, 1, 2, 3)), std::vector<bool>(64, false)),  // another size
        makeIcon(32, 1, 1, {0}, {true}),  // a blank of another size
    };
    HIMAGELIST own = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 0, 0);
    HIMAGELIST added = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 0, 0);
    for (HICON icon : icons) {
        const int index = ImageList_ReplaceIcon(own, -1, icon);
        // Equal indices matter as much as equal looks, since the drawing loop below pairs the
        // images of the two lists by position.
        EXPECT_EQ(addImageListIcon(added, icon), index);
    }
    // Two grounds are needed because a wrong alpha can happen to give the right colour over one of
    // them; over black, for instance, a pixel painted black and a transparent one look the same.
    for (int i = 0; i < ImageList_GetImageCount(own); ++i)
        for (uint32_t ground : {0xFF808080u, 0xFF000000u}) {
            testsupport::Dib a(4, 4), b(4, 4);
            a.fill(ground);
            b.fill(ground);
            ImageList_Draw(own, i, a.dc(), 0, 0, ILD_TRANSPARENT);
            ImageList_Draw(added, i, b.dc(), 0, 0, ILD_TRANSPARENT);
            GdiFlush();
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    EXPECT_EQ(b.pixel(x, y) & 0xFFFFFF, a.pixel(x, y) & 0xFFFFFF)
                        << "image " << i << " at " << x << "," << y;
        }
    ImageList_Destroy(own);
    ImageList_Destroy(added);
    for (HICON icon : icons)
        DestroyIcon(icon);
}

TEST(ImageConvert, BitmapToIconKeepsSizeAndPixels)
{
    // Three by two with six different pixels, so swapped dimensions, reversed rows or reversed
    // columns would each bring another pixel to index 0 or 5.
    HBITMAP bitmap = makeDib(32, 3, 2,
                             {argb(255, 1, 2, 3), argb(128, 4, 5, 6), argb(255, 7, 8, 9), argb(255, 10, 11, 12),
                              argb(255, 13, 14, 15), argb(255, 16, 17, 18)});
    HICON icon = convertBitmapToIcon(bitmap);
    ASSERT_TRUE(icon);
    int w = 0, h = 0;
    std::vector<uint32_t> px = iconPixels(icon, &w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    ASSERT_EQ(px.size(), 6u);
    EXPECT_EQ(px[0], argb(255, 1, 2, 3));
    EXPECT_EQ(px[5], argb(255, 16, 17, 18));
    // For the half-transparent pixel only alpha is held to a value; its colour is left unchecked.
    EXPECT_EQ(px[1] >> 24, 128u);
    DestroyIcon(icon);
    DeleteObject(bitmap);
}

TEST(ImageConvert, TransparentPixelsGetTheAlphaOthersKeepTheirs)
{
    HBITMAP bitmap = makeDib(32, 2, 1, {argb(40, 1, 2, 3), argb(0, 4, 5, 6)});
    HDC dc = CreateCompatibleDC(nullptr);
    // The change is made in the bitmap itself and 0 is the success value. The pixel at alpha 40
    // shows that the test is for exactly 0, not for anything less than opaque.
    EXPECT_EQ(setTransparentPixelsAlpha(dc, bitmap, 255), 0);
    std::vector<uint32_t> px = testsupport::bitmapPixels(bitmap);
    EXPECT_EQ(px[0], argb(40, 1, 2, 3));
    EXPECT_EQ(px[1], argb(255, 4, 5, 6));
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST(ImageConvert, WhiteKeyFilter)
{
    // The rows vary only the source colour. White of any alpha becomes transparent white, and one
    // step off in a single channel, 0x00FEFFFF, already counts as not white and becomes opaque.
    // The incoming alpha plays no part: 0x80000000 comes out with 255.
    struct Case {
        uint32_t source;
        uint32_t out;
    } cases[] = {
        {0x00FFFFFF, 0x00FFFFFF},
        {0xFFFFFFFF, 0x00FFFFFF},
        {0x00FEFFFF, 0xFFFEFFFF},
        {0x80000000, 0xFF000000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(whiteKeyFilterCallback(3, 4, c.source, 0x12345678), c.out) << std::hex << c.source;
}

// ---- AdjustImage ---------------------------------------------------------------------

struct AdjustCase {
    const char *what;
    int depth;
    uint32_t in;
    // Opacity runs from 1 to 255 and is held to that range; it multiplies the pixel's own alpha.
    // Contrast and brightness are neutral at 0.
    float opacity, contrast, brightness;
    COLORREF tint;
    // Counted in 256ths: 128 mixes half and half, 256 replaces the colour entirely.
    float tintAmount;
    int flags;
    uint32_t out;
};

TEST(AdjustImage, PixelRules)
{
    // Some rows worked out. Opacity 128 on alpha 128 is 128 * 128 / 255 = 64.25, so 64. Contrast
    // 100 fits a factor of 259 * 355 / (255 * 159), about 2.268, around 128: 100 becomes 128 - 28
    // * 2.268 = 64.5, so 65, and 200 passes 255 and is held there. Brightness is added and held at
    // 0 and 255. Half a tint takes a channel from 255 to 0 by way of 127.5, so 128. Pure blue
    // greys to 0.114 * 255, about 29.
    const AdjustCase cases[] = {
        {"neutral 24-bit", 24, argb(0, 12, 34, 56), 255, 0, 0, 0, 0, 0, argb(255, 12, 34, 56)},
        {"neutral 32-bit", 32, argb(77, 12, 34, 56), 255, 0, 0, 0, 0, 0, argb(77, 12, 34, 56)},
        {"opacity 0 counts as 1", 32, argb(255, 1, 2, 3), 0, 0, 0, 0, 0, 0, argb(1, 1, 2, 3)},
        {"opacity above 255", 24, argb(0, 1, 2, 3), 900, 0, 0, 0, 0, 0, argb(255, 1, 2, 3)},
        {"opacity scales alpha", 32, argb(128, 1, 2, 3), 128, 0, 0, 0, 0, 0, argb(64, 1, 2, 3)},
        {"contrast 100", 24, argb(0, 200, 100, 128), 255, 100, 0, 0, 0, 0, argb(255, 255, 65, 128)},
        {"brightness -30", 24, argb(0, 20, 40, 255), 255, 0, -30, 0, 0, 0, argb(255, 0, 10, 225)},
        {"brightness +30", 24, argb(0, 20, 240, 0), 255, 0, 30, 0, 0, 0, argb(255, 50, 255, 30)},
        {"tint red half", 24, argb(0, 255, 255, 255), 255, 0, 0, RGB(255, 0, 0), 128, 0, argb(255, 255, 128, 128)},
        {"tint whole", 24, argb(0, 1, 2, 3), 255, 0, 0, RGB(9, 8, 7), 256, 0, argb(255, 9, 8, 7)},
        {"greyscale blue", 24, argb(0, 0, 0, 255), 255, 0, 0, 0, 0, ADJUSTIMAGE_GREYSCALE, argb(255, 29, 29, 29)},
        {"greyscale then tint", 24, argb(0, 255, 255, 255), 255, 0, 0, RGB(0, 0, 0), 128, ADJUSTIMAGE_GREYSCALE,
         argb(255, 128, 128, 128)},
    };
    for (const AdjustCase &c : cases) {
        HBITMAP source = makeSolidDib(c.depth, 1, 1, c.in);
        HANDLE result = AdjustImage(source, c.opacity, c.contrast, c.brightness, c.tint, c.tintAmount, c.flags);
        ASSERT_TRUE(result) << c.what;
        EXPECT_FALSE(isIcon(result)) << c.what;
        // onlyPixel can read either kind of handle, but the line before has already required a
        // bitmap, which is why DeleteObject is the right way to free it.
        EXPECT_EQ(onlyPixel(result), c.out) << c.what << std::hex << " got " << onlyPixel(result);
        DeleteObject(result);
        DeleteObject(source);
    }
}

TEST(AdjustImage, ContrastAtOrBeyondTheDivisorIsClamped)
{
    // 259 divides by zero and larger values invert the image: both behave as 255.
    HBITMAP source = makeDib(24, 3, 1, {argb(0, 127, 128, 129), argb(0, 0, 64, 200), argb(0, 255, 1, 130)});
    // At 255 the factor 259 * 510 / (255 * 4) is 129.5, so one step from 128 already reaches the
    // end of the range: 127 goes to 0 and 129 to 255, while 128 itself stays.
    HANDLE reference = AdjustImage(source, 255, 255, 0, 0, 0, 0);
    std::vector<uint32_t> expected = testsupport::bitmapPixels(static_cast<HBITMAP>(reference));
    EXPECT_EQ(expected[0], argb(255, 0, 128, 255));
    for (float contrast : {259.0f, 300.0f, 1.0e9f}) {
        HANDLE r = AdjustImage(source, 255, contrast, 0, 0, 0, 0);
        EXPECT_EQ(testsupport::bitmapPixels(static_cast<HBITMAP>(r)), expected) << contrast;
        DeleteObject(r);
    }
    // At -255 and below every channel becomes 128.
    HANDLE flat = AdjustImage(source, 255, -1000, 0, 0, 0, 0);
    // The same factor is 0 at -255, which collapses every channel onto the midpoint. Carried on to
    // -1000 it would turn negative and invert the picture, so an even 128 also shows that the
    // lower end is clamped.
    for (uint32_t p : testsupport::bitmapPixels(static_cast<HBITMAP>(flat)))
        EXPECT_EQ(p, argb(255, 128, 128, 128));
    DeleteObject(flat);
    DeleteObject(reference);
    DeleteObject(source);
}

TEST(AdjustImage, IconsMaskResultKindAndFreeingTheSource)
{
    // A 32-bit icon pixel with alpha 0 is opaque over a clear mask bit, transparent over a set one.
    HICON icon = makeIcon(32, 2, 1, {argb(0, 10, 20, 30), argb(0, 10, 20, 30)}, {false, true});
    // Alpha is settled from the mask before opacity is applied: the clear bit gives 255, scaled to
    // 200, and the set bit gives 0, which stays 0 in spite of the lower limit of 1 on opacity.
    // Without the free flag the icon remains valid for the next call.
    HANDLE asBitmap = AdjustImage(icon, 200, 0, 0, 0, 0, 0);
    std::vector<uint32_t> px = testsupport::bitmapPixels(static_cast<HBITMAP>(asBitmap));
    ASSERT_EQ(px.size(), 2u);
    EXPECT_EQ(px[0], argb(200, 10, 20, 30));
    EXPECT_EQ(px[1] >> 24, 0u);
    DeleteObject(asBitmap);

    // This call consumes icon, so the test must not destroy it again; it owns just the returned
    // handle.
    HANDLE asIcon = AdjustImage(icon, 255, 0, 0, 0, 0, ADJUSTIMAGE_ICON | ADJUSTIMAGE_FREESOURCE);
    ASSERT_TRUE(asIcon);
    EXPECT_TRUE(isIcon(asIcon));
    EXPECT_FALSE(isIcon(icon)) << "the source icon is freed";
    DestroyIcon(static_cast<HICON>(asIcon));

    HBITMAP bitmap = makeSolidDib(24, 2, 2, 0);
    HANDLE r = AdjustImage(bitmap, 255, 0, 0, 0, 0, ADJUSTIMAGE_FREESOURCE);
    ASSERT_TRUE(r);
    // GetObjectType returns 0 for a handle that no longer names a GDI object, which tells a freed
    // bitmap from a living one without using it.
    EXPECT_EQ(GetObjectType(bitmap), 0u) << "the source bitmap is freed";
    DeleteObject(r);

    // A failure frees nothing.
    HBRUSH brush = CreateSolidBrush(0);
    // A brush is neither a bitmap nor an icon, so the call returns null. The caller still owns the
    // source then, even though it asked for it to be freed.
    EXPECT_EQ(AdjustImage(brush, 255, 0, 0, 0, 0, ADJUSTIMAGE_FREESOURCE), nullptr);
    EXPECT_NE(GetObjectType(brush), 0u);
    DeleteObject(brush);
}

// ---- colouriseImage and createDisabledImage ------------------------------------------------

TEST(ColouriseImage, LightnessMapsLuminanceWhateverTheTint)
{
    // White and black pin the two ends of the lightness mapping and can be stated exactly for any
    // tint. The mid-grey pixel is the one that can take on colour, and is checked separately
    // further down.
    HBITMAP source = makeDib(24, 3, 1, {argb(0, 255, 255, 255), argb(0, 0, 0, 0), argb(0, 128, 128, 128)});
    struct Case {
        float lightness;
        uint32_t white, black;
    } cases[] = {
        {0.5f, 0xFFFFFF, 0x000000},
        {1.0f, 0xFFFFFF, 0xFFFFFF},
        {0.0f, 0x000000, 0x000000},
    };
    for (COLORREF tint : {RGB(255, 0, 0), RGB(30, 200, 90), RGB(0, 0, 0)}) {
        for (const Case &c : cases) {
            // The second colour is passed with amount 0, so it must leave no trace in the result.
            HANDLE r = colouriseImage(source, 255, tint, 0, c.lightness, RGB(1, 2, 3), 0, 0);
            std::vector<uint32_t> px = testsupport::bitmapPixels(static_cast<HBITMAP>(r));
            ASSERT_EQ(px.size(), 3u);
            EXPECT_EQ(px[0], 0xFF000000u | c.white) << c.lightness << " tint " << tint;
            EXPECT_EQ(px[1], 0xFF000000u | c.black) << c.lightness << " tint " << tint;
            DeleteObject(r);
        }
    }
    // The mid-grey pixel at lightness 0.5 takes the tint's hue: red stays the strongest channel.
    HANDLE red = colouriseImage(source, 100, RGB(255, 0, 0), 0, 0.5f, 0, 0, 0);
    // The result's alpha comes from the second argument, 100 here, because the 24-bit source has
    // none of its own.
    uint32_t grey = testsupport::bitmapPixels(static_cast<HBITMAP>(red))[2];
    EXPECT_GT((grey >> 16) & 0xFF, (grey >> 8) & 0xFF);
    EXPECT_EQ(grey >> 24, 100u);
    DeleteObject(red);
    // The second colour blends in by amount / 256.
    HANDLE blended = colouriseImage(source, 255, RGB(255, 0, 0), 0, 1.0f, RGB(0, 0, 0), 128, 0);
    // Lightness 1 first turns the source's black pixel white, and black mixed in at 128 / 256 then
    // halves it to 127.5, rounded to 128. Blending before the lightness step would have ended at
    // white.
    EXPECT_EQ(testsupport::bitmapPixels(static_cast<HBITMAP>(blended))[1], argb(255, 128, 128, 128));
    DeleteObject(blended);
    DeleteObject(source);
}

TEST(CreateDisabledImage, LookPerUiStyle)
{
    // One opaque coloured pixel shows what each style does to colour and alpha; the second, clear
    // in both alpha and mask, shows that no style makes empty pixels visible.
    HICON icon = makeIcon(32, 2, 1, {argb(255, 200, 40, 10), argb(0, 0, 0, 0)}, {false, true});
    struct Case {
        int style;
        bool keepsColour;
        uint32_t alpha;
    } cases[] = {
        {UISTYLE_WHIDBEY, true, 80},      {6, false, 255}, {UISTYLE_OFFICE2003, false, 255},
        {UISTYLE_OFFICE2007, false, 190}, {0, false, 120},
    };
    // Filled by the style 6 row and compared in the row after it, so style 6 must stay ahead of
    // UISTYLE_OFFICE2003 in cases. Were they swapped, the comparison would be with an empty
    // vector.
    std::vector<uint32_t> office2003;
    for (const Case &c : cases) {
        HICON disabled = createDisabledImage(icon, c.style);
        ASSERT_TRUE(disabled) << c.style;
        std::vector<uint32_t> px = iconPixels(disabled);
        ASSERT_EQ(px.size(), 2u);
        EXPECT_EQ(px[0] >> 24, c.alpha) << c.style;
        EXPECT_EQ(px[1] >> 24, 0u) << c.style;
        // 0xC8280A is the source colour (200, 40, 10). The equality is compared with the flag, so
        // styles that should change the colour fail when they leave it alone.
        EXPECT_EQ((px[0] & 0xFFFFFF) == 0xC8280A, c.keepsColour) << c.style;
        if (c.style == 0) {
            uint32_t p = px[0];
            EXPECT_TRUE(((p >> 16) & 0xFF) == (p & 0xFF) && ((p >> 8) & 0xFF) == (p & 0xFF)) << std::hex << p;
        }
        if (c.style == 6) {
            office2003 = px;
        }
        if (c.style == UISTYLE_OFFICE2003) {
            EXPECT_EQ(px, office2003);
        }
        DestroyIcon(disabled);
    }
    EXPECT_TRUE(isIcon(icon)) << "the source stays";
    DestroyIcon(icon);
}

// A disabled image made from an image list's pixels (readImageListImages,
// applyDisabledLook, addImageListPixels) looks as the one made through icons
// (createDisabledImage of ImageList_GetIcon, put in with
// ImageList_ReplaceIcon), drawn over two backgrounds. Icons of each kind a
// program hands a toolbar: opaque, transparent by the alpha channel alone
// under a mask that shows every pixel, transparent by the mask alone (no
// alpha channel), and with half-transparent pixels.
TEST(CreateDisabledImage, MadeFromAListsPixelsAsFromItsIcon)
{
    const int n = 8;
    // alphaOnly and soft start out fully transparent and maskShape starts with every pixel hidden;
    // the loop then opens the visible part.
    std::vector<uint32_t> opaque(n * n), alphaOnly(n * n, 0), maskOnly(n * n), soft(n * n, 0);
    std::vector<bool> showAll(n * n, false), maskShape(n * n, true);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const size_t i = size_t(y) * n + x;
            const bool inside = x >= 2 && x < 6 && y >= 1 && y < 7;
            // argb does not clamp, so each gradient is kept within a byte over x and y from 0 to
            // 7: 30 * 7 is 210 and 200 - 20 * 7 is 60.
            opaque[i] = argb(255, 30 * x, 200 - 20 * y, 90);
            if (inside)
                alphaOnly[i] = argb(255, 200, 60 + 10 * x, 20);
            // The hidden pixels get real colours too, so a path that ignored the mask would paint
            // them and be noticed.
            maskOnly[i] = argb(0, 40 + 20 * x, 120, 250 - 25 * y);
            maskShape[i] = !inside;
            // Alpha rises by column from 0 to 252, so no column is fully opaque and the first is
            // fully transparent.
            soft[i] = argb(x * 36, 250, 10 * y, 140);
        }
    struct Icon {
        const char *name;
        int depth;
        // References, so the four vectors above must outlive icons and keep their contents while
        // it is in use.
        const std::vector<uint32_t> &pixels;
        const std::vector<bool> &mask;
    } icons[] = {
        {"opaque", 32, opaque, showAll},
        {"alpha only", 32, alphaOnly, showAll},
        {"mask only", 24, maskOnly, maskShape},
        {"half transparent", 32, soft, showAll},
    };
    const auto drawn = [&](HIMAGELIST list, int index, uint32_t background) {
        testsupport::Dib dib(n, n);
        dib.fill(background);
        ImageList_Draw(list, index, dib.dc(), 0, 0, ILD_TRANSPARENT);
        GdiFlush();
        return std::vector<uint32_t>(dib.bits(), dib.bits() + n * n);
    };
    for (const Icon &icon : icons) {
        HICON source = makeIcon(icon.depth, n, n, icon.pixels, icon.mask);
        HIMAGELIST normal = ImageList_Create(n, n, ILC_COLOR32 | ILC_MASK, 0, 4);
        ASSERT_EQ(ImageList_ReplaceIcon(normal, -1, source), 0) << icon.name;
        // The casts give all the elements one type, which a braced list in a range-based for
        // needs.
        for (int style : {0, int(UISTYLE_WHIDBEY), int(UISTYLE_OFFICE2003), int(UISTYLE_OFFICE2007)}) {
            SCOPED_TRACE(std::string(icon.name) + ", style " + std::to_string(style));
            HIMAGELIST viaIcons = ImageList_Create(n, n, ILC_COLOR32 | ILC_MASK, 0, 4);
            // ImageList_GetIcon makes a new icon that the caller owns. It and the disabled icon
            // are both destroyed once the list has taken its copy.
            HICON held = ImageList_GetIcon(normal, 0, ILD_TRANSPARENT);
            HICON disabled = createDisabledImage(held, style);
            ASSERT_EQ(ImageList_ReplaceIcon(viaIcons, -1, disabled), 0);
            DestroyIcon(held);
            DestroyIcon(disabled);

            HIMAGELIST viaPixels = ImageList_Create(n, n, ILC_COLOR32 | ILC_MASK, 0, 4);
            std::vector<uint32_t> pixels;
            // Reads one image from index 0 as n * n pixels. applyDisabledLook then alters that
            // buffer in place, and the same buffer is added to the second list, so no icon is made
            // on this path.
            ASSERT_TRUE(readImageListImages(normal, 0, 1, &pixels));
            ASSERT_EQ(pixels.size(), size_t(n * n));
            applyDisabledLook(pixels.data(), pixels.size(), style);
            ASSERT_EQ(addImageListPixels(viaPixels, pixels.data()), 0);

            for (uint32_t background : {0xFF808080u, 0xFF20C040u}) {
                const std::vector<uint32_t> expected = drawn(viaIcons, 0, background),
                                            got = drawn(viaPixels, 0, background);
                // One step of difference is allowed, since the two routes round alpha and colour
                // at different points.
                for (size_t i = 0; i < expected.size(); ++i)
                    EXPECT_LE(testsupport::rgbDistance(got[i], expected[i]), 1)
                        << "pixel " << i << " over " << std::hex << background << ": " << got[i] << " against "
                        << expected[i];
            }
            ImageList_Destroy(viaIcons);
            ImageList_Destroy(viaPixels);
        }
        ImageList_Destroy(normal);
        DestroyIcon(source);
    }
}

// Many images of a list given new pixels in one pass: those named take the
// pixels, every other keeps its look (an image drawn through its mask among
// them), and the list keeps its length.
TEST(ImageListPixels, ReplacingSomeImagesKeepsTheOthers)
{
    const int n = 4;
    HIMAGELIST list = ImageList_Create(n, n, ILC_COLOR32 | ILC_MASK, 0, 4);
    std::vector<HICON> icons;
    for (int k = 0; k < 6; ++k) {
        std::vector<uint32_t> pixels(n * n, argb(255, 40 * k, 255 - 40 * k, 7));
        std::vector<bool> mask(n * n, false);
        mask[0] = true;  // a corner the mask hides
        // Even images are 32-bit with an alpha of 255, odd ones 24-bit and so drawn through their
        // mask. The corner bit is set in both kinds, which lets the kept images show whether each
        // kind survives.
        icons.push_back(makeIcon(k % 2 ? 24 : 32, n, n, pixels, mask));
        ASSERT_EQ(ImageList_ReplaceIcon(list, -1, icons.back()), k);
    }
    std::vector<uint32_t> before;
    ASSERT_TRUE(readImageListImages(list, 0, 6, &before));
    const std::vector<int> indices = {1, 4};
    // The new pixels lie in blocks of 16 in the order of indices: block 0 is for image 1, block 1
    // for image 4. That replaces one mask-drawn and one alpha-drawn image.
    std::vector<uint32_t> given(size_t(n * n) * indices.size(), argb(200, 1, 2, 3));
    // The first pixel of the block for image 1. A fully transparent pixel next to ones at alpha
    // 200 shows that both values come back exactly, with the colours not left scaled by alpha.
    given[0] = 0;  // transparent
    ASSERT_TRUE(replaceImageListPixels(list, indices, given));
    EXPECT_EQ(ImageList_GetImageCount(list), 6);
    std::vector<uint32_t> after;
    ASSERT_TRUE(readImageListImages(list, 0, 6, &after));
    const size_t size = n * n;
    for (int k = 0; k < 6; ++k) {
        // Images are read back one after another, 16 pixels each, so image 4 starts at pixel 64.
        const auto first = after.begin() + long(size * k);
        if (k == 1 || k == 4) {
            const auto from = given.begin() + long(size * (k == 1 ? 0 : 1));
            EXPECT_TRUE(std::equal(first, first + long(size), from)) << k;
        } else {
            EXPECT_TRUE(std::equal(first, first + long(size), before.begin() + long(size * k))) << k;
        }
    }
    // Image 3 is 24-bit: its masked corner reads as 0, colour included, and the pixel beside it as
    // opaque. This pins the actual values, which comparing before with after alone would not do.
    EXPECT_EQ(after[size * 3], 0u) << "a kept image drawn through its mask keeps its hidden corner";
    EXPECT_EQ(after[size * 3 + 1] >> 24, 255u);
    ImageList_Destroy(list);
    for (HICON icon : icons)
        DestroyIcon(icon);
}
