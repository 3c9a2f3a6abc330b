// ui_element_test.cpp - drawUIStyleElement: what each role paints, and when a
// blit cache is painted anew, reused or added under the size rules.
#include <windows.h>
#include <gtest/gtest.h>
#include "testsupport.h"
#include "core/ui_element.h"
#include "core/colour.h"
#include "core/system_access.h"

using namespace testsupport;

namespace {

// The colour of a role as 0xRRGGBB, as it reads in a DIB.
uint32_t roleRgb(int style, int role)
{
    uint32_t c = uint32_t(getOfficePaletteColour(style, role, PALETTE_READ_COLORREF));
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

class UIElement : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        initialiseColourTables();
        currentColourMode = UICOLOURMODE_DEFAULT_BLUE;
        ASSERT_NE(startGdiPlus(), 0u);
    }
    void SetUp() override
    {
        freeBlitCaches();
        dib.fill(0xFF123456);
    }
    void draw(int style, int role, RECT r, int flags) { drawUIStyleElement(dib.dc(), style, role, &r, flags); }
    PaletteEntry &row2003(int role) { return office2003PaletteArray[role]; }

    Dib dib{200, 100};
    const int o3 = UISTYLE_OFFICE2003, o7 = UISTYLE_OFFICE2007;
};

}  // namespace

TEST_F(UIElement, StylesWithoutOfficePaletteCopyNothing)
{
    for (int style : {0, UISTYLE_WHIDBEY, 7})
        draw(style, 6, {0, 0, 50, 20}, 0);
    GdiFlush();
    for (int y = 0; y < dib.height(); y++)
        for (int x = 0; x < dib.width(); x++)
            ASSERT_EQ(dib.pixel(x, y), 0xFF123456u);
}

TEST_F(UIElement, RolesPaintTheirGradientsAndFrames)
{
    draw(o3, 6, {0, 0, 100, 20}, 0);
    draw(o3, 15, {110, 0, 130, 20}, BLIT_MATCH_SIZE);
    draw(o3, 13, {0, 30, 100, 50}, BLIT_MATCH_WIDTH);
    draw(o3, 33, {0, 60, 100, 90}, BLIT_CACHE_LIST | BLIT_MATCH_HEIGHT);
    GdiFlush();
    // Hot menu title: role 6 at the top to role 7 at the bottom.
    EXPECT_LE(rgbDistance(dib.pixel(50, 0), roleRgb(o3, 6)), 4);
    EXPECT_LE(rgbDistance(dib.pixel(50, 19), roleRgb(o3, 7)), 4);
    EXPECT_EQ(dib.pixel(10, 10), dib.pixel(90, 10)) << "rows are alike";
    // Check box: frame of role 15 around an inside of role 14.
    EXPECT_EQ(rgbDistance(dib.pixel(110, 0), roleRgb(o3, 15)), 0);
    EXPECT_EQ(rgbDistance(dib.pixel(129, 19), roleRgb(o3, 15)), 0);
    EXPECT_EQ(rgbDistance(dib.pixel(120, 10), roleRgb(o3, 14)), 0);
    // Menu strip: roles 21 to 22 over the left half, 23 to 24 over the right.
    EXPECT_LE(rgbDistance(dib.pixel(0, 40), roleRgb(o3, 21)), 4);
    EXPECT_LE(rgbDistance(dib.pixel(50, 40), roleRgb(o3, 23)), 4);
    EXPECT_LE(rgbDistance(dib.pixel(99, 40), roleRgb(o3, 24)), 4);
    // Toolbar background: 33 at the top, a line of role 41 at the bottom.
    EXPECT_LE(rgbDistance(dib.pixel(50, 60), roleRgb(o3, 33)), 4);
    EXPECT_EQ(rgbDistance(dib.pixel(50, 89), roleRgb(o3, 41)), 0);
}

TEST_F(UIElement, SingleCacheSizeRules)
{
    struct Draw {
        int flags;
        int width, height;
        int cacheWidth, cacheHeight;  // the cache afterwards
    };
    const struct {
        const char *rule;
        std::vector<Draw> draws;
    } cases[] = {
        {"0",
         {{0, 100, 20, 100, 20},
          {0, 50, 10, 100, 20},
          {0, 100, 20, 100, 20},
          {0, 120, 20, 120, 20},
          {0, 10, 30, 10, 30}}},
        {"width",
         {{BLIT_MATCH_WIDTH, 100, 20, 100, 20},
          {BLIT_MATCH_WIDTH, 100, 10, 100, 20},
          {BLIT_MATCH_WIDTH, 90, 10, 90, 10},
          {BLIT_MATCH_WIDTH, 90, 11, 90, 11}}},
        {"height",
         {{BLIT_MATCH_HEIGHT, 100, 20, 100, 20},
          {BLIT_MATCH_HEIGHT, 60, 20, 100, 20},
          {BLIT_MATCH_HEIGHT, 60, 21, 60, 21},
          {BLIT_MATCH_HEIGHT, 61, 21, 61, 21}}},
        {"size",
         {{BLIT_MATCH_SIZE, 30, 30, 30, 30},
          {BLIT_MATCH_SIZE, 30, 30, 30, 30},
          {BLIT_MATCH_SIZE, 30, 29, 30, 29},
          {BLIT_MATCH_SIZE, 29, 29, 29, 29}}},
        {"other", {{0, 40, 20, 40, 20}, {0x2, 80, 30, 40, 20}}},  // an unknown rule keeps any cache
    };
    for (const auto &c : cases) {
        freeBlitCaches();
        for (const Draw &d : c.draws) {
            draw(o3, 6, {0, 0, d.width, d.height}, d.flags);
            EXPECT_EQ(row2003(6).cacheWidth, d.cacheWidth) << c.rule << " " << d.width << "x" << d.height;
            EXPECT_EQ(row2003(6).cacheHeight, d.cacheHeight) << c.rule << " " << d.width << "x" << d.height;
        }
    }
}

TEST_F(UIElement, SmallerRequestCopiesTheTopLeftOfTheCache)
{
    draw(o3, 6, {0, 0, 100, 20}, 0);
    HBITMAP first = row2003(6).cacheBitmap;
    draw(o3, 6, {120, 50, 170, 60}, 0);
    EXPECT_EQ(row2003(6).cacheBitmap, first);
    GdiFlush();
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 50; x++)
            ASSERT_EQ(dib.pixel(120 + x, 50 + y), dib.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(dib.pixel(170, 50), 0xFF123456u);
    EXPECT_EQ(dib.pixel(120, 60), 0xFF123456u);
}

TEST_F(UIElement, ListModeKeepsOneCachePerSizeClass)
{
    const int list = BLIT_CACHE_LIST | BLIT_MATCH_HEIGHT;
    rt::CursorList<BlitCache> &caches = row2003(33).sizedCaches;
    auto element = [&](size_t index) {
        auto it = caches.begin();
        std::advance(it, index);
        return *it;
    };
    const size_t before = caches.count();
    for (int i = 0; i < 3; i++) {
        draw(o3, 33, {0, 0, 100, 20}, list);
        draw(o3, 33, {0, 0, 100, 24}, list);
    }
    ASSERT_EQ(caches.count(), before + 2);
    EXPECT_EQ(element(before).height, 20);
    EXPECT_EQ(element(before + 1).height, 24);
    draw(o3, 33, {0, 0, 150, 20}, list);
    EXPECT_EQ(caches.count(), before + 2);
    EXPECT_EQ(element(before).width, 150) << "the height-20 element is painted anew";
    EXPECT_EQ(element(before + 1).width, 100) << "the other is left alone";
    EXPECT_EQ(caches.cursorIndex(), long(before)) << "the cursor stands on the element used";

    // Exact sizes, without a rule and with the rule that asks for them: a
    // size drawn again reuses its element; the single cache is not touched.
    for (int i = 0; i < 3; i++) {
        draw(o3, 33, {0, 0, 70, 20}, BLIT_CACHE_LIST);
        draw(o3, 33, {0, 0, 70, 20}, BLIT_CACHE_LIST | BLIT_MATCH_SIZE);
    }
    EXPECT_EQ(caches.count(), before + 3);
    EXPECT_EQ(row2003(33).cacheDC, HDC(nullptr));
    draw(o3, 33, {0, 0, 70, 21}, BLIT_CACHE_LIST | BLIT_MATCH_SIZE);
    EXPECT_EQ(caches.count(), before + 4) << "another height is another element";

    // Released elements stay, empty, and the next draw adds a new one.
    freeBlitCaches();
    EXPECT_EQ(caches.count(), before + 4);
    for (const BlitCache &c : caches)
        EXPECT_TRUE(!c.dc && c.width == 0 && c.height == 0);
    draw(o3, 33, {0, 0, 100, 20}, list);
    EXPECT_EQ(caches.count(), before + 5);
    EXPECT_TRUE(caches.current()->dc);
}

TEST_F(UIElement, CachesBelongToRoleAndStyle)
{
    draw(o3, 6, {0, 0, 40, 20}, 0);
    draw(o7, 6, {0, 0, 40, 20}, 0);
    draw(6, 6, {0, 0, 30, 10}, 0);  // the menu records' form of the Office 2003 style
    EXPECT_TRUE(row2003(6).cacheDC);
    EXPECT_TRUE(office2007PaletteArray[6].cacheDC);
    EXPECT_NE(row2003(6).cacheDC, office2007PaletteArray[6].cacheDC);
    EXPECT_EQ(row2003(6).cacheWidth, 40) << "style 6 reuses the Office 2003 cache";

    // A role with no painting still gets a cache of the size asked.
    draw(o3, 7, {0, 0, 33, 17}, 0);
    EXPECT_TRUE(row2003(7).cacheDC);
    EXPECT_EQ(row2003(7).cacheWidth, 33);
    EXPECT_EQ(row2003(7).cacheHeight, 17);

    freeBlitCaches();
    EXPECT_FALSE(row2003(6).cacheDC);
    EXPECT_FALSE(office2007PaletteArray[6].cacheDC);
    draw(o3, 6, {0, 0, 10, 10}, 0);
    EXPECT_EQ(row2003(6).cacheWidth, 10) << "painted anew after the release";
}
