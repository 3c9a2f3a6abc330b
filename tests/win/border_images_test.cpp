// Nine-part border images: the per-bitmap cut cache, slice rectangles given and
// detected, masks and composed shapes, regions from bitmaps, and the pixels of
// tiled, stretched and undersized border draws, including images too small to
// cut and edges of zero length.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <cmath>
#include "testsupport.h"
#include "tests/win/image_fixtures.h"
#include "core/border_images.h"
#include "core/border_masks.h"
#include "core/toolkit.h"
#include "ostrel.h"

using namespace imagefixtures;

// Stretched edges blend through the entry point the toolkit start takes from Gdi32.
static const bool alphaBlendReady = [] {
    if (!gdiAlphaBlendProc)
        gdiAlphaBlendProc =
            reinterpret_cast<GdiAlphaBlendFn>(GetProcAddress(LoadLibraryW(L"gdi32.dll"), "GdiAlphaBlend"));
    return gdiAlphaBlendProc != nullptr;
}();

static const uint32_t background = 0xFF102030;

// A 6 x 6 opaque source whose pixel (x, y) has red 40x and green 40y, so a
// drawn pixel tells which source pixel it came from.
static uint32_t sourceColour(int x, int y)
{
    return 0xFF000000u | uint32_t(x * 40) << 16 | uint32_t(y * 40) << 8 | 0x33;
}

static HBITMAP makeGridSource(int w = 6, int h = 6, bool clearTopRight = false)
{
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(clearTopRight && x >= w - 2 && y < 2 ? 0 : sourceColour(x, y));
    return makeDib(32, w, h, px);
}

static const SliceRect gridSlice = {2, 2, 4, 4};

static void expectSlice(const SliceRect &r, int left, int top, int right, int bottom, const char *what)
{
    EXPECT_EQ(r.left, left) << what;
    EXPECT_EQ(r.top, top) << what;
    EXPECT_EQ(r.right, right) << what;
    EXPECT_EQ(r.bottom, bottom) << what;
}

static BorderPieceSet &currentPieces(ImageSet *set)
{
    return set->pieceSets.at(set->imageKey);
}

// ---- Cache -----------------------------------------------------------------------------

TEST(BorderImageSet, CutIsReusedWhileUnchangedAndRedoneOnAChange)
{
    ImageSet *set = createImageSet();
    ASSERT_TRUE(set);
    EXPECT_EQ(imageSetRefMap.at(std::to_wstring(reinterpret_cast<intptr_t>(set))), 1);
    // A frame whose detected slice differs from the one given first, so that a
    // cut without a given rectangle shows in the stored rectangle.
    std::vector<uint32_t> px(100, 0xFFFFFFFF);
    for (int i = 0; i < 10; ++i)
        px[i] = px[90 + i] = px[i * 10] = px[i * 10 + 9] = 0xFF000000;
    HBITMAP bitmap = makeDib(24, 10, 10, px);
    const SliceRect given = {3, 3, 7, 7};
    ASSERT_EQ(prepareBorderImage(set, bitmap, BORDERMASK_NONE, &given, nullptr), 1);
    EXPECT_EQ(set->imageKey, std::to_wstring(reinterpret_cast<intptr_t>(bitmap)));
    EXPECT_EQ(currentPieces(set).sliceRect.left, 3);

    // Unchanged pixels and no rectangle: the stored cut stays, rectangle and all.
    ASSERT_EQ(prepareBorderImage(set, bitmap, BORDERMASK_NONE, nullptr, nullptr), 1);
    EXPECT_EQ(currentPieces(set).sliceRect.left, 3);
    EXPECT_EQ(set->pieceSets.size(), 1u);

    // One changed pixel (same handle): cut again, now with the detected rectangle.
    DIBSECTION ds = {};
    GetObjectW(bitmap, sizeof(ds), &ds);
    static_cast<uint8_t *>(ds.dsBm.bmBits)[3 * 55] = 0x80;
    ASSERT_EQ(prepareBorderImage(set, bitmap, BORDERMASK_NONE, nullptr, nullptr), 1);
    expectSlice(currentPieces(set).sliceRect, 2, 2, 7, 7, "detected");
    EXPECT_EQ(set->pieceSets.size(), 1u);

    // A different rectangle cuts again although the pixels are unchanged.
    const SliceRect other = {1, 1, 9, 9};
    ASSERT_EQ(prepareBorderImage(set, bitmap, BORDERMASK_NONE, &other, nullptr), 1);
    EXPECT_EQ(currentPieces(set).sliceRect.right, 9);
    EXPECT_EQ(currentPieces(set).pieces[PIECE_TOP].width, 8);

    EXPECT_EQ(releaseImageSet(set), 0);
    for (const ImageSet &s : imageSetList)
        EXPECT_NE(&s, set);
    DeleteObject(bitmap);
}

TEST(BorderImageSet, RejectedArgumentsChangeNoKey)
{
    ImageSet *set = createImageSet();
    HBITMAP bitmap = makeGridSource();
    ASSERT_EQ(prepareBorderImage(set, bitmap, BORDERMASK_NONE, &gridSlice, nullptr), 1);
    const std::wstring key = set->imageKey;
    const SliceRect bad[] = {{2, 2, 7, 4}, {-1, 2, 4, 4}, {4, 2, 2, 4}, {2, 4, 4, 2}, {2, 2, 4, 7}};
    for (const SliceRect &r : bad)
        EXPECT_EQ(prepareBorderImage(set, bitmap, BORDERMASK_NONE, &r, nullptr), 0) << r.left << r.right;
    // A device-dependent bitmap has no pixel memory to cut.
    HDC screen = GetDC(nullptr);
    HBITMAP ddb = CreateCompatibleBitmap(screen, 6, 6);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(prepareBorderImage(set, ddb, BORDERMASK_NONE, nullptr, nullptr), 0);
    EXPECT_EQ(prepareBorderImage(nullptr, bitmap, BORDERMASK_NONE, nullptr, nullptr), 0);
    EXPECT_EQ(set->imageKey, key);
    // Image 0 with no mask empties both keys.
    ASSERT_EQ(prepareBorderImage(set, nullptr, BORDERMASK_NONE, nullptr, nullptr), 1);
    EXPECT_TRUE(set->imageKey.empty());
    EXPECT_TRUE(set->maskKey.empty());
    releaseImageSet(set);
    DeleteObject(ddb);
    DeleteObject(bitmap);
}

TEST(BorderImageSet, ReleaseCountsHoldersAndSmallUtilities)
{
    EXPECT_EQ(releaseImageSet(nullptr), 0);
    EXPECT_EQ(releaseImageSetCounted(nullptr), 0);
    ImageSet *set = createImageSet();
    HBITMAP a = makeGridSource(), b = makeGridSource();
    prepareBorderImage(set, a, BORDERMASK_NONE, &gridSlice, nullptr);
    prepareBorderImage(set, b, BORDERMASK_FROMIMAGE, &gridSlice, nullptr);
    imageSetRefMap[std::to_wstring(reinterpret_cast<intptr_t>(set))] = 2;
    EXPECT_EQ(releaseImageSetCounted(set), 0);  // one holder left
    EXPECT_EQ(releaseImageSetCounted(set), 3);  // two piece sets and one mask set freed
    EXPECT_TRUE(set->pieceSets.empty());
    EXPECT_EQ(releaseImageSet(set), 0);
    DeleteObject(a);
    DeleteObject(b);

    const int64_t powers[][2] = {{1, 1}, {33, 64}, {64, 64}, {0, 0}, {4294967296LL, 4294967296LL}, {3, 4}};
    for (auto &p : powers)
        EXPECT_EQ(roundUpToPowerOfTwo(p[0]), p[1]) << p[0];
    EXPECT_EQ(checksumMemoryBlock("123456789", 9), 0xCBF43926LL);
    EXPECT_EQ(checksumMemoryBlock("", 0), 0);
}

// ---- Slice detection --------------------------------------------------------------------

TEST(BorderImageSet, DetectsInsetsOfSyntheticFrames)
{
    struct Case {
        const char *what;
        int depth, size;
        std::vector<uint32_t> (*make)(int);
        SliceRect expected;
    };
    // 24-bit: light grey band, a black line at 3 and at size - 4, white inside.
    auto line = [](int n) {
        std::vector<uint32_t> px(size_t(n) * n, 0xFFFFFFFF);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                bool band = x < 3 || y < 3 || x > n - 4 || y > n - 4;
                bool ink = ((x == 3 || x == n - 4) && y >= 3 && y <= n - 4) ||
                           ((y == 3 || y == n - 4) && x >= 3 && x <= n - 4);
                px[size_t(y) * n + x] = ink ? 0xFF000000 : band ? 0xFFC8C8C8 : 0xFFFFFFFF;
            }
        return px;
    };
    // 32-bit: transparent band, a black line at 2, half-transparent grey to 5, opaque white inside:
    // the second pass walks on from the line to the first pixel like the centre.
    auto soft = [](int n) {
        std::vector<uint32_t> px(size_t(n) * n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                int d = std::min(std::min(x, y), std::min(n - 1 - x, n - 1 - y));
                px[size_t(y) * n + x] = d < 2 ? 0x00FFFFFF : d == 2 ? 0xFF000000 : d < 6 ? 0x64808080 : 0xFFFFFFFF;
            }
        return px;
    };
    // The only darkest pixel of the top probe line is in the top row.
    auto topRow = [](int n) {
        std::vector<uint32_t> px(size_t(n) * n, 0xFFFFFFFF);
        px[n / 2] = 0xFF000000;
        return px;
    };
    const Case cases[] = {
        {"line", 24, 20, +line, {5, 5, 14, 14}},
        {"soft", 32, 20, +soft, {7, 7, 12, 12}},
        // Ties move a probe's best inward, so on plain white the sides cross.
        {"top row", 24, 9, +topRow, {6, 2, 2, 2}},
    };
    for (const Case &c : cases) {
        HBITMAP bitmap = makeDib(c.depth, c.size, c.size, c.make(c.size));
        SliceRect r = {-9, -9, -9, -9};
        ASSERT_EQ(detectBorderInsets(bitmap, &r), 1) << c.what;
        expectSlice(r, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom, c.what);
        DeleteObject(bitmap);
    }
    // Cutting corrects a crossed rectangle: right below left gives left 1, right 2.
    HBITMAP crossed = makeDib(24, 9, 9, topRow(9));
    ImageSet *set = createImageSet();
    ASSERT_EQ(prepareBorderImage(set, crossed, BORDERMASK_NONE, nullptr, nullptr), 1);
    expectSlice(currentPieces(set).sliceRect, 1, 2, 2, 2, "crossed");
    releaseImageSet(set);
    DeleteObject(crossed);

    SliceRect untouched = {1, 2, 3, 4};
    HBRUSH brush = CreateSolidBrush(0);
    EXPECT_EQ(detectBorderInsets(brush, &untouched), 0);
    EXPECT_EQ(untouched.right, 3);
    DeleteObject(brush);
}

// ---- Masks and regions -----------------------------------------------------------------------

// 32 x 32: transparent outside a rounded square of radius 10, a black ring two
// pixels wide, opaque white inside.
static HBITMAP makeRoundedFrame()
{
    const int n = 32;
    auto inside = [](double px, double py, double a, double b, double r) {
        double cx = std::clamp(px, a + r, b - r), cy = std::clamp(py, a + r, b - r);
        return std::hypot(px - cx, py - cy) <= r;
    };
    std::vector<uint32_t> px(size_t(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double fx = x + 0.5, fy = y + 0.5;
            px[size_t(y) * n + x] = inside(fx, fy, 2, n - 2, 8) ? 0xFFFFFFFF
                                    : inside(fx, fy, 0, n, 10)  ? 0xFF000000
                                                                : 0x00000000;
        }
    return makeDib(32, n, n, px);
}

TEST(BorderMask, RoundedFrameMaskExcludesCornersAndKeepsTheContent)
{
    ImageSet *set = createImageSet();
    HBITMAP frame = makeRoundedFrame();
    const SliceRect slice = {11, 11, 21, 21};
    ASSERT_EQ(prepareBorderImage(set, frame, BORDERMASK_FROMIMAGE, &slice, nullptr), 1);
    EXPECT_EQ(set->maskKey, set->imageKey);
    HRGN shape = getBorderMaskRegion(set, 100, 50, 164, 98);
    ASSERT_TRUE(shape);
    struct Probe {
        int x, y;
        bool in;
    } probes[] = {
        {0, 0, false},  {63, 0, false}, {0, 47, false}, {63, 47, false},  // outside the rounding
        {2, 2, false},  {61, 2, false}, {2, 45, false}, {61, 45, false},  // pockets inside the inner rectangle
        {32, 0, false}, {32, 1, false}, {0, 24, false}, {63, 24, false},  // the ring
        {32, 24, true}, {5, 5, true},   {58, 42, true}, {32, 2, true},   {2, 24, true},
    };
    for (const Probe &p : probes)
        EXPECT_EQ(PtInRegion(shape, p.x, p.y) != 0, p.in) << p.x << "," << p.y;
    // The same size gives the very same region; another size a new one.
    EXPECT_EQ(getBorderMaskRegion(set, 0, 0, 64, 48), shape);
    HRGN other = getBorderMaskRegion(set, 0, 0, 40, 40);
    EXPECT_TRUE(other);
    EXPECT_TRUE(PtInRegion(other, 20, 20));
    EXPECT_FALSE(PtInRegion(other, 39, 39));

    // Shape only: the image is not drawn, the mask still shapes.
    ASSERT_EQ(prepareBorderImage(set, frame, BORDERMASK_SHAPEONLY, &slice, nullptr), 1);
    EXPECT_TRUE(set->imageKey.empty());
    EXPECT_EQ(set->maskKey, std::to_wstring(reinterpret_cast<intptr_t>(frame)));
    testsupport::Dib dib(40, 40);
    EXPECT_EQ(drawBorderImage(dib.dc(), set, 0, 0, 40, 40), 0);
    EXPECT_TRUE(getBorderMaskRegion(set, 0, 0, 40, 40));
    // With image 0 the mask key stays as it was.
    ASSERT_EQ(prepareBorderImage(set, nullptr, BORDERMASK_SHAPEONLY, nullptr, nullptr), 1);
    EXPECT_FALSE(set->maskKey.empty());
    ASSERT_EQ(prepareBorderImage(set, nullptr, BORDERMASK_NONE, nullptr, nullptr), 1);
    EXPECT_EQ(getBorderMaskRegion(set, 0, 0, 40, 40), nullptr);
    releaseImageSet(set);
    DeleteObject(frame);
}

TEST(BorderMask, DerivedMaskIsCutForACachedImagePreparedWithoutOne)
{
    ImageSet *set = createImageSet();
    HBITMAP frame = makeRoundedFrame();
    const SliceRect slice = {11, 11, 21, 21};
    ASSERT_EQ(prepareBorderImage(set, frame, BORDERMASK_NONE, &slice, nullptr), 1);
    ASSERT_EQ(prepareBorderImage(set, frame, BORDERMASK_FROMIMAGE, nullptr, nullptr), 1);
    HRGN shape = getBorderMaskRegion(set, 0, 0, 32, 32);
    ASSERT_TRUE(shape);
    EXPECT_FALSE(PtInRegion(shape, 0, 0));
    EXPECT_TRUE(PtInRegion(shape, 16, 16));
    releaseImageSet(set);
    DeleteObject(frame);
}

TEST(BorderMask, MaskBitmapPiecesKeepTheirBottomRow)
{
    // A 6 x 6 mask bitmap whose bottom row is wholly cut away, nothing else.
    std::vector<uint32_t> px(36, 0);
    for (int x = 0; x < 6; ++x)
        px[30 + x] = 0xFFFFFFFF;
    HBITMAP mask = makeDib(32, 6, 6, px);
    HBITMAP image = makeGridSource();
    ImageSet *set = createImageSet();
    ASSERT_EQ(prepareBorderImage(set, image, INT_PTR(mask), &gridSlice, nullptr), 1);
    EXPECT_EQ(set->maskKey, std::to_wstring(reinterpret_cast<intptr_t>(mask)));
    HRGN shape = getBorderMaskRegion(set, 0, 0, 6, 6);
    ASSERT_TRUE(shape);
    for (int x = 0; x < 6; ++x) {
        EXPECT_FALSE(PtInRegion(shape, x, 5)) << x;
        EXPECT_TRUE(PtInRegion(shape, x, 4)) << x;
    }
    // createRegionFromBitmap itself leaves the image's bottom row out.
    HRGN whole = createRegionFromBitmap(mask, 0);
    ASSERT_TRUE(whole);
    RECT box = {};
    EXPECT_EQ(GetRgnBox(whole, &box), NULLREGION);
    DeleteObject(whole);
    releaseImageSet(set);
    DeleteObject(image);
    DeleteObject(mask);
}

TEST(BorderMask, RegionFromBitmapMatchesPixelByPixelAndRefusesAbsurdSizes)
{
    // A scattered pattern with runs of several lengths and a key colour.
    const int w = 37, h = 11;
    const uint32_t key = 0xFF00FF00;
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y) * w + x] = ((x * 7 + y * 3) % 5 < 2) ? key : uint32_t(x * y);
    HBITMAP bitmap = makeDib(32, w, h, px);
    HRGN runs = createRegionFromBitmap(bitmap, key);
    ASSERT_TRUE(runs);
    HRGN pixels = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < h - 1; ++y)
        for (int x = 0; x < w; ++x)
            if (px[size_t(y) * w + x] != key) {
                HRGN one = CreateRectRgn(x, y, x + 1, y + 1);
                CombineRgn(pixels, pixels, one, RGN_OR);
                DeleteObject(one);
            }
    EXPECT_TRUE(EqualRgn(runs, pixels));
    DeleteObject(runs);
    DeleteObject(pixels);
    DeleteObject(bitmap);

    // 12000 x 12000 is 144 M pixels: refused before any pixel is read.
    HBITMAP huge = CreateBitmap(12000, 12000, 1, 1, nullptr);
    ASSERT_TRUE(huge);
    EXPECT_EQ(createRegionFromBitmap(huge, 0), nullptr);
    DeleteObject(huge);
}

// ---- Drawing -----------------------------------------------------------------------------

struct DrawCase {
    const char *what;
    int width, height;
    int32_t stretch[4];
    // Expected source column for each x of row 0 (-1: background).
    std::vector<int> topRowColumns;
    bool clearTopRight = false;  // the top-right corner is transparent, so overdraw under it shows
};

TEST(DrawBorderImage, TiledStretchedAndUndersizedDraws)
{
    const DrawCase cases[] = {
        {"source size", 6, 6, {0, 0, 0, 0}, {0, 1, 2, 3, 4, 5}},
        {"half a tile wider", 7, 6, {0, 0, 0, 0}, {0, 1, 2, 3, 2, 4, 5}},
        {"half a tile, clear corner", 7, 6, {0, 0, 0, 0}, {0, 1, 2, 3, 2, -1, -1}, true},
        {"stretched, clear corner", 7, 6, {0, 1, 0, 0}, {0, 1, 2, 2, 3, -1, -1}, true},
        {"tiled three times", 10, 6, {0, 0, 0, 0}, {0, 1, 2, 3, 2, 3, 2, 3, 4, 5}},
        {"stretched", 10, 6, {0, 1, 0, 0}, {0, 1, 2, 2, 2, 3, 3, 3, 4, 5}},
        {"narrower than the corners", 3, 6, {0, 0, 0, 0}, {0, 4, 5}},
        {"stretched, span below zero", 3, 6, {1, 1, 1, 1}, {0, 4, 5}},
    };
    for (const DrawCase &c : cases) {
        HBITMAP source = makeGridSource(6, 6, c.clearTopRight);
        ImageSet *set = createImageSet();
        ASSERT_EQ(prepareBorderImage(set, source, BORDERMASK_NONE, &gridSlice, c.stretch), 1);
        testsupport::Dib dib(c.width + 4, c.height + 4);
        dib.fill(background);
        ASSERT_EQ(drawBorderImage(dib.dc(), set, 2, 2, 2 + c.width, 2 + c.height), 1);
        GdiFlush();
        for (int x = 0; x < c.width; ++x) {
            uint32_t expected = c.topRowColumns[x] < 0 ? background : sourceColour(c.topRowColumns[x], 0);
            EXPECT_EQ(dib.pixel(2 + x, 2) & 0xFFFFFF, expected & 0xFFFFFF) << c.what << " x " << x;
        }
        // Nothing outside the rectangle, nothing in the centre.
        EXPECT_EQ(dib.pixel(1, 1), background) << c.what;
        EXPECT_EQ(dib.pixel(2 + c.width, 2 + c.height), background) << c.what;
        if (c.width >= 6) {
            EXPECT_EQ(dib.pixel(2 + c.width / 2, 2 + c.height / 2), background) << c.what;
        }
        // The bottom-right corner is always whole at its place.
        EXPECT_EQ(dib.pixel(2 + c.width - 1, 2 + c.height - 1) & 0xFFFFFF, sourceColour(5, 5) & 0xFFFFFF) << c.what;
        releaseImageSet(set);
        DeleteObject(source);
    }
}

TEST(DrawBorderImage, SourceWithoutAnyAlphaDrawsOpaque)
{
    // A 32-bit bitmap drawn by GDI carries alpha 0 everywhere: it is an opaque image.
    std::vector<uint32_t> px;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            px.push_back(sourceColour(x, y) & 0xFFFFFF);
    HBITMAP source = makeDib(32, 6, 6, px);
    for (int32_t s : {0, 1}) {
        const int32_t stretch[4] = {s, s, s, s};
        ImageSet *set = createImageSet();
        ASSERT_EQ(prepareBorderImage(set, source, BORDERMASK_NONE, &gridSlice, stretch), 1);
        testsupport::Dib dib(8, 8);
        dib.fill(background);
        drawBorderImage(dib.dc(), set, 0, 0, 8, 8);
        GdiFlush();
        const int probes[][4] = {{0, 0, 0, 0}, {2, 0, 2, 0}, {7, 7, 5, 5}, {0, 3, 0, s ? 2 : 3}, {7, 4, 5, s ? 3 : 2}};
        for (auto &p : probes)
            EXPECT_EQ(dib.pixel(p[0], p[1]) & 0xFFFFFF, sourceColour(p[2], p[3]) & 0xFFFFFF)
                << "stretch " << s << " at " << p[0] << "," << p[1];
        releaseImageSet(set);
    }
    DeleteObject(source);
}

TEST(DrawBorderImage, EachSetFollowsItsOwnStretchSettings)
{
    HBITMAP source = makeGridSource();
    ImageSet *tiled = createImageSet(), *stretched = createImageSet(), *switched = createImageSet();
    const int32_t tile[4] = {0, 0, 0, 0}, stretch[4] = {1, 1, 1, 1};
    prepareBorderImage(stretched, source, BORDERMASK_NONE, &gridSlice, stretch);
    prepareBorderImage(tiled, source, BORDERMASK_NONE, &gridSlice, tile);
    // Cut while tiling, then switched to stretching on a cached cut.
    prepareBorderImage(switched, source, BORDERMASK_NONE, &gridSlice, tile);
    prepareBorderImage(switched, source, BORDERMASK_NONE, nullptr, stretch);
    struct {
        ImageSet *set;
        int column;
    } expect[] = {{stretched, 2}, {tiled, 3}, {switched, 2}};
    for (auto &e : expect) {
        testsupport::Dib dib(10, 10);
        dib.fill(background);
        drawBorderImage(dib.dc(), e.set, 0, 0, 10, 10);
        GdiFlush();
        // x = 3 is the second column of the first top tile, or still column 2 stretched three times.
        EXPECT_EQ(dib.pixel(3, 0) & 0xFFFFFF, sourceColour(e.column, 0) & 0xFFFFFF);
        EXPECT_EQ(dib.pixel(0, 3) & 0xFFFFFF, sourceColour(0, e.column) & 0xFFFFFF);
    }
    for (ImageSet *s : {tiled, stretched, switched})
        releaseImageSet(s);
    DeleteObject(source);
}

TEST(DrawBorderImage, TinyImagesAndZeroLengthEdgesFinish)
{
    struct Case {
        const char *what;
        int size;
        const SliceRect *slice;
    };
    const SliceRect zeroWidth = {2, 2, 2, 4}, zeroBoth = {3, 3, 3, 3};
    const Case cases[] = {
        {"1 x 1 detected", 1, nullptr},
        {"2 x 2 detected", 2, nullptr},
        {"zero-width centre", 6, &zeroWidth},
        {"zero-size centre", 6, &zeroBoth},
    };
    for (const Case &c : cases) {
        HBITMAP source = makeGridSource(c.size, c.size);
        for (INT_PTR mask : {INT_PTR(BORDERMASK_NONE), INT_PTR(BORDERMASK_FROMIMAGE)}) {
            for (int stretchAll : {0, 1}) {
                const int32_t stretch[4] = {stretchAll, stretchAll, stretchAll, stretchAll};
                ImageSet *set = createImageSet();
                ASSERT_EQ(prepareBorderImage(set, source, mask, c.slice, stretch), 1) << c.what;
                testsupport::Dib dib(50, 50);
                dib.fill(background);
                EXPECT_EQ(drawBorderImage(dib.dc(), set, 5, 5, 45, 45), 1) << c.what;
                if (mask == BORDERMASK_FROMIMAGE) {
                    EXPECT_TRUE(getBorderMaskRegion(set, 5, 5, 45, 45)) << c.what;
                }
                GdiFlush();
                // The top-left corner (when there is one) is the source's top-left pixel;
                // nothing lands outside the rectangle.
                EXPECT_EQ(dib.pixel(5, 5) & 0xFFFFFF, sourceColour(0, 0) & 0xFFFFFF) << c.what;
                EXPECT_EQ(dib.pixel(4, 4), background) << c.what;
                EXPECT_EQ(dib.pixel(45, 45), background) << c.what;
                releaseImageSet(set);
            }
        }
        DeleteObject(source);
    }
}

// ---- The drawing's shortcuts against tile-by-tile blending -------------------------------

// The drawing as first written: a memory DC for every piece and one blend per
// tile, from the premultiplied copies. drawBorderImage now uses one DC, tile
// strips, copies of opaque runs and skips clear ones; not a pixel may change.
static void drawTileByTile(HDC dc, const ImageSet *set, int left, int top, int right, int bottom)
{
    const BorderPiece *p = set->pieceSets.at(set->imageKey).pieces;
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    auto corner = [&](const BorderPiece &piece, int x, int y) {
        if (!piece.stretchBitmap)
            return;
        HDC source = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(source, piece.stretchBitmap);
        gdiAlphaBlendProc(dc, x, y, piece.width, piece.height, source, 0, 0, piece.width, piece.height, blend);
        SelectObject(source, old);
        DeleteDC(source);
    };
    auto edge = [&](const BorderPiece &piece, bool horizontal, bool stretch, int from, int to, int across) {
        int length = horizontal ? piece.width : piece.height;
        if (!piece.stretchBitmap || length < 1 || to <= from)
            return;
        HDC source = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(source, piece.stretchBitmap);
        if (stretch) {
            int x = horizontal ? from : across, y = horizontal ? across : from;
            int w = horizontal ? to - from : piece.width, h = horizontal ? piece.height : to - from;
            gdiAlphaBlendProc(dc, left + x, top + y, w, h, source, 0, 0, piece.width, piece.height, blend);
        } else {
            for (int at = from; at < to; at += length) {
                int part = std::min(length, to - at);
                int x = left + (horizontal ? at : across), y = top + (horizontal ? across : at);
                int w = horizontal ? part : piece.width, h = horizontal ? piece.height : part;
                gdiAlphaBlendProc(dc, x, y, w, h, source, 0, 0, w, h, blend);
            }
        }
        SelectObject(source, old);
        DeleteDC(source);
    };
    const int w = right - left, h = bottom - top;
    const BorderPiece &tl = p[PIECE_TOPLEFT], &tr = p[PIECE_TOPRIGHT], &bl = p[PIECE_BOTTOMLEFT],
                      &br = p[PIECE_BOTTOMRIGHT];
    const int32_t *s = set->stretchEdges;
    corner(tl, left, top);
    edge(p[PIECE_TOP], true, s[1] == 1, tl.width, w - tr.width, 0);
    corner(tr, left + w - tr.width, top);
    edge(p[PIECE_LEFT], false, s[0] == 1, tl.height, h - bl.height, 0);
    edge(p[PIECE_RIGHT], false, s[2] == 1, tr.height, h - br.height, w - p[PIECE_RIGHT].width);
    corner(bl, left, top + h - bl.height);
    edge(p[PIECE_BOTTOM], true, s[3] == 1, bl.width, w - br.width, h - p[PIECE_BOTTOM].height);
    corner(br, left + w - br.width, top + h - br.height);
}

// A source whose rows and columns are, by turns, opaque, clear and mixed, so
// that every piece has runs of each kind in both directions; or (frame) one
// whose pixels depend only on the distance from the nearest side, so that its
// edge pieces do not change along the edge.
static HBITMAP makeBandedSource(int bitsPerPixel, int w, int h, bool alphaZeroThroughout, bool frame = false)
{
    std::vector<uint32_t> px;
    uint32_t noise = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            noise = noise * 1103515245u + 12345u;
            if (frame) {
                uint32_t d = uint32_t(std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y)));
                uint32_t a = d < 2 ? 255 : d < 5 ? 255 - d * 40 : 0;
                px.push_back(a << 24 | (d * 30) << 16 | (d * 11) << 8 | 0x40);
                continue;
            }
            int kind = (x / 3 + y / 2) % 4;  // 0 opaque, 1 clear, 2 and 3 mixed
            uint32_t a = kind == 0 ? 255 : kind == 1 ? 0 : (noise >> 24);
            if (x % 5 == 0 || y % 7 == 0)
                a = 255;  // whole opaque rows and columns
            if (alphaZeroThroughout)
                a = 0;
            px.push_back(a << 24 | ((noise >> 8) & 0xFFFFFF));
        }
    return makeDib(bitsPerPixel, w, h, px);
}

TEST(DrawBorderImage, SamePixelsAsTileByTileBlending)
{
    struct Source {
        const char *what;
        int bits, w, h;
        SliceRect slice;
        bool alphaZero, frame;
    };
    const Source sources[] = {
        {"banded alpha", 32, 24, 20, {7, 6, 16, 13}, false, false},
        {"1-pixel edges", 32, 23, 21, {11, 10, 12, 11}, false, false},
        {"3-pixel edges", 32, 25, 25, {11, 11, 14, 14}, false, false},
        {"24-bit", 24, 24, 20, {7, 6, 16, 13}, false, false},
        {"32-bit without alpha", 32, 24, 20, {7, 6, 16, 13}, true, false},
        {"edges the same along their length", 32, 30, 26, {6, 6, 24, 20}, false, true},
    };
    const int32_t stretches[][4] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {1, 0, 0, 1}};
    struct {
        int w, h;
    } sizes[] = {{24, 20}, {10, 9}, {301, 77}, {2600, 40}, {40, 2600}};
    for (const Source &src : sources) {
        HBITMAP source = makeBandedSource(src.bits, src.w, src.h, src.alphaZero, src.frame);
        for (const auto &stretch : stretches) {
            ImageSet *set = createImageSet();
            ASSERT_EQ(prepareBorderImage(set, source, BORDERMASK_NONE, &src.slice, stretch), 1) << src.what;
            for (auto size : sizes) {
                testsupport::Dib drawn(size.w + 6, size.h + 6), reference(size.w + 6, size.h + 6);
                for (testsupport::Dib *d : {&drawn, &reference})
                    for (int y = 0; y < d->height(); ++y)
                        for (int x = 0; x < d->width(); ++x)
                            d->bits()[size_t(y) * d->width() + x] =
                                uint32_t((x * 13 + y * 7) & 0xFF) << 24 | uint32_t(x * 5) << 8 | uint32_t(y);
                ASSERT_EQ(drawBorderImage(drawn.dc(), set, 3, 3, 3 + size.w, 3 + size.h), 1);
                drawTileByTile(reference.dc(), set, 3, 3, 3 + size.w, 3 + size.h);
                GdiFlush();
                const int differing =
                    testsupport::comparePixels(drawn, reference, 0, testsupport::Channels::colourAndAlpha).count;
                EXPECT_EQ(differing, 0) << src.what << ", stretch " << stretch[0] << stretch[1] << stretch[2]
                                        << stretch[3] << ", " << size.w << " x " << size.h;
            }
            releaseImageSet(set);
        }
        DeleteObject(source);
    }
}
