// Shadow windows: their layered window (rectangle, extended styles), the
// premultiplied gradient in their 32-bit bitmap by orientation and fade flags,
// the gradient caches (reused for smaller strips, rebuilt for another
// thickness, strength or colour), refusals, and the record freed with the
// window, flat on the object ledger. No compositor runs here: the bitmaps,
// rectangles and styles are checked, not the screen.
#include "menu_fixtures.h"
#include "menus/drop_shadow.h"

using namespace testsupport;
using namespace menufixtures;

namespace {

const auto *started = ::testing::AddGlobalTestEnvironment(new StartedToolkit);

class DropShadows : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (HWND window : windows)
            if (IsWindow(window))
                DestroyWindow(window);
    }
    HWND shadow(int x, int y, int width, int height, COLORREF colour, int strength, int flags)
    {
        HWND window = createDropShadowWindow(x, y, width, height, colour, strength, flags);
        if (window)
            windows.push_back(window);
        return window;
    }
    std::vector<HWND> windows;
};

// The shadow's pixels (0xAARRGGBB, premultiplied) and size.
struct Image {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    int alpha(int x, int y) const { return int(at(x, y) >> 24); }
};

Image imageOf(HWND window)
{
    Image image;
    DropShadow *record = dropShadowOf(window);
    EXPECT_NE(record, nullptr);
    if (record)
        image.pixels = bitmapPixels(record->bitmap, &image.width, &image.height);
    return image;
}

bool is32BitDibSection(HBITMAP bitmap)
{
    DIBSECTION section = {};
    return GetObjectW(bitmap, sizeof section, &section) == int(sizeof section) && section.dsBm.bmBitsPixel == 32;
}

}  // namespace

TEST_F(DropShadows, AShadowIsALayeredClickThroughTopmostToolWindowWhereAsked)
{
    HWND window = shadow(300, 55, 5, 295, RGB(0, 0, 0), 40, SHADOW_VERTICAL | SHADOW_FADE_IN_ONLY);
    ASSERT_NE(window, nullptr);
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 55);
    EXPECT_EQ(r.right - r.left, 5);
    EXPECT_EQ(r.bottom - r.top, 295);
    const LONG_PTR extended = GetWindowLongPtrW(window, GWL_EXSTYLE);
    for (LONG_PTR bit : {LONG_PTR(WS_EX_NOACTIVATE), LONG_PTR(WS_EX_LAYERED), LONG_PTR(WS_EX_TOOLWINDOW),
                         LONG_PTR(WS_EX_TRANSPARENT), LONG_PTR(WS_EX_TOPMOST)})
        EXPECT_TRUE(extended & bit) << std::hex << bit;
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_NE(GetActiveWindow(), window);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    EXPECT_STREQ(name, L"Ostrel_DropShadow");
    DropShadow *record = dropShadowOf(window);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(is32BitDibSection(record->bitmap));
    EXPECT_TRUE(is32BitDibSection(shadowGradientCache(true).bitmap)) << "the cache keeps its alpha too";
}

TEST_F(DropShadows, TheGradientFadesAcrossAndAtTheEndsTheFlagsAsk)
{
    // Thickness 5, length 40, strength 100: along the strip the alpha rises
    // 20, 40 ... 100 over the first 5 positions and falls likewise over the
    // last 5; across it keeps 4/5, 3/5 ... 0 of that from the shadow's edge.
    struct Case {
        const char *name;
        int flags;
        int first, middle, last;  // alpha at the edge (across 0) at along 0, 20, 39
    } cases[] = {
        {"both ends", 0, 16, 80, 16},
        {"fade in only", SHADOW_FADE_IN_ONLY, 16, 80, 80},
        {"fade out only", SHADOW_FADE_OUT_ONLY, 80, 80, 16},
        {"no fade", SHADOW_NO_FADE, 80, 80, 80},
        {"fade in wins", SHADOW_FADE_IN_ONLY | SHADOW_FADE_OUT_ONLY | SHADOW_NO_FADE, 16, 80, 80},
        {"fade out wins over no fade", SHADOW_FADE_OUT_ONLY | SHADOW_NO_FADE, 80, 80, 16},
    };
    const COLORREF colour = RGB(200, 100, 50);
    for (bool vertical : {true, false})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (vertical ? " vertical" : " horizontal"));
            HWND window = vertical ? shadow(10, 10, 5, 40, colour, 100, c.flags | SHADOW_VERTICAL)
                                   : shadow(10, 10, 40, 5, colour, 100, c.flags);
            ASSERT_NE(window, nullptr);
            Image image = imageOf(window);
            ASSERT_EQ(image.width, vertical ? 5 : 40);
            auto alpha = [&](int along, int across) {
                return vertical ? image.alpha(across, along) : image.alpha(along, across);
            };
            EXPECT_EQ(alpha(0, 0), c.first);
            EXPECT_EQ(alpha(20, 0), c.middle);
            EXPECT_EQ(alpha(39, 0), c.last);
            EXPECT_EQ(alpha(20, 1), 60);
            EXPECT_EQ(alpha(20, 4), 0) << "transparent at the outer side";
            // Premultiplied colour.
            uint32_t pixel = vertical ? image.at(0, 20) : image.at(20, 0);
            EXPECT_EQ((pixel >> 16) & 0xFF, 200u * 80 / 255);
            EXPECT_EQ((pixel >> 8) & 0xFF, 100u * 80 / 255);
            EXPECT_EQ(pixel & 0xFF, 50u * 80 / 255);
            DestroyWindow(window);
        }
}

TEST_F(DropShadows, TheCacheIsReusedForSmallerStripsAndRebuiltForAnotherThickness)
{
    const COLORREF colour = RGB(0, 0, 0);
    HWND big = shadow(0, 0, 5, 100, colour, 90, SHADOW_VERTICAL);
    ASSERT_NE(big, nullptr);
    const ShadowGradient &cache = shadowGradientCache(true);
    const HBITMAP built = cache.bitmap;
    EXPECT_EQ(cache.length, 100);
    EXPECT_EQ(cache.thickness, 5);

    // Smaller, same colour and strength: cut from the same gradient, with
    // both ends faded.
    HWND small = shadow(0, 0, 5, 50, colour, 90, SHADOW_VERTICAL);
    EXPECT_EQ(cache.bitmap, built) << "not rebuilt";
    Image image = imageOf(small);
    EXPECT_EQ(image.alpha(0, 0), 90 * 1 / 5 * 4 / 5);
    EXPECT_EQ(image.alpha(0, 25), 90 * 4 / 5);
    EXPECT_EQ(image.alpha(0, 49), 90 * 1 / 5 * 4 / 5);
    EXPECT_EQ(image.alpha(0, 45), 90 * 4 / 5) << "full until the last 5 rows";

    // A thinner strip than the cache: rebuilt, so that it fades over its own
    // thickness to nothing at its outer side.
    HWND thick = shadow(0, 0, 8, 60, colour, 90, SHADOW_VERTICAL);
    EXPECT_EQ(cache.thickness, 8);
    HWND thin = shadow(0, 0, 5, 40, colour, 90, SHADOW_VERTICAL);
    EXPECT_EQ(cache.thickness, 5);
    Image thinImage = imageOf(thin);
    EXPECT_EQ(thinImage.alpha(4, 20), 0);
    EXPECT_EQ(thinImage.alpha(0, 20), 90 * 4 / 5);

    // Another strength or colour: rebuilt.
    const HBITMAP before = cache.bitmap;
    shadow(0, 0, 5, 40, colour, 60, SHADOW_VERTICAL);
    EXPECT_NE(cache.bitmap, before);
    EXPECT_EQ(cache.strength, 60);
    shadow(0, 0, 5, 40, RGB(255, 0, 0), 60, SHADOW_VERTICAL);
    EXPECT_EQ(cache.colour, RGB(255, 0, 0));
    (void)big;
    (void)thick;
}

TEST_F(DropShadows, EmptyStripsAndNoStrengthMakeNoShadow)
{
    const size_t before = dropShadowList.count();
    EXPECT_EQ(shadow(0, 0, 0, 40, 0, 40, 0), nullptr);
    EXPECT_EQ(shadow(0, 0, 5, 0, 0, 40, 0), nullptr);
    EXPECT_EQ(shadow(0, 0, 5, 40, 0, 0, SHADOW_VERTICAL), nullptr);
    EXPECT_EQ(shadow(0, 0, -3, 40, 0, 40, SHADOW_VERTICAL), nullptr);
    EXPECT_EQ(dropShadowList.count(), before);
}

TEST_F(DropShadows, ARecordGoesWithItsWindowFlatOnTheLedger)
{
    // The caches are made once for these sizes first.
    DestroyWindow(createDropShadowWindow(0, 0, 5, 80, RGB(0, 0, 0), 40, SHADOW_VERTICAL | SHADOW_FADE_IN_ONLY));
    DestroyWindow(createDropShadowWindow(0, 0, 80, 5, RGB(0, 0, 0), 40, 0));
    const size_t records = dropShadowList.count();
    GdiCounts before = GdiLedger::snapshot();
    for (int i = 0; i < cycleCount(50); ++i) {
        HWND side =
            createDropShadowWindow(0, 0, 5, 80 - i % 20, RGB(0, 0, 0), 40, SHADOW_VERTICAL | SHADOW_FADE_IN_ONLY);
        HWND bottom = createDropShadowWindow(0, 0, 80 - i % 20, 5, RGB(0, 0, 0), 40, 0);
        ASSERT_NE(side, nullptr);
        ASSERT_NE(bottom, nullptr);
        EXPECT_EQ(dropShadowList.count(), records + 2);
        DestroyWindow(side);
        DestroyWindow(bottom);
    }
    GdiCounts difference = GdiLedger::snapshot() - before;
    EXPECT_TRUE(difference.zero()) << difference.describe();
    EXPECT_EQ(dropShadowList.count(), records);
}
