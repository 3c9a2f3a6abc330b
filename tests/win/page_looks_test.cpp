// Page looks and page painting, checked by the pixels a page puts on the
// screen: the built-in faces of every background code, gradients, images with
// each position flag and the stretch, tile and repeat modes, border images
// with masks, opacity over what lies beneath, nested containers, the user
// callback's drawing and where its messages come, background values that are
// no live fill, and the buffer's growth.
//
// In the prefix with Wine's visual style the "explorerbar" theme class does
// not open, so values 1 to 6 draw nothing there; they are checked against
// GDI's own drawing in the prefix with visual styles off.
#include <windows.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <thread>
#include <vector>
#include "gdi_ledger.h"
#include "panel_fixtures.h"
#include "core/border_images.h"
#include "core/gradient.h"
#include "core/system_access.h"
#include "core/toolkit.h"
#include "runtime/image.h"
#include "render/pixels/dib_target.h"
#include "render/looks/page_looks.h"
#include "render/paint/page_painting.h"

using namespace testsupport;
using namespace panelfixtures;

OSTREL_ALSO_CLASSIC

namespace {

const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

const uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF, black = 0;

// A container of the given size at (10, 10) of a fresh top window, with one page.
struct PagedContainer {
    TopWindow top;
    INT_PTR panel;
    HWND page;
    PagedContainer(int width, int height, INT_PTR background, HBRUSH topBrush = nullptr)
        : top(320, 240, nullptr, topBrush)
    {
        panel = CreatePanelEx(Ostrel_Any, top, 10, 10, width, height, nullptr);
        page = AddPanelExPage(panel, background);
        pumpUntilIdle();
    }
    ~PagedContainer() { FreePanelEx(panel); }
    // A pixel of the page, in page coordinates.
    uint32_t pixel(int x, int y) const { return Screen(top).at(10 + x, 10 + y); }
    void refresh() const
    {
        RefreshPanelEx(panel, nullptr, 0);
        pumpUntilIdle();
    }
};

// What GDI draws for a classic face (visual styles off), as the page should show it.
std::vector<uint32_t> classicFace(int value, int width, int height)
{
    Dib dib(width, height);
    RECT all = {0, 0, width, height};
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    switch (value) {
    case 1:
        FillRect(dib.dc(), &all, GetSysColorBrush(COLOR_HIGHLIGHTTEXT));
        break;
    case 3: {
        FillRect(dib.dc(), &all, face);
        RECT inner = {1, 0, width - 1, height - 1};
        FillRect(dib.dc(), &inner, GetSysColorBrush(COLOR_HIGHLIGHTTEXT));
        break;
    }
    case 8:
    case 9:
    case 10:
    case 11:
        DrawFrameControl(dib.dc(), &all, DFC_BUTTON,
                         DFCS_BUTTONPUSH | (value == 10 ? DFCS_PUSHED : 0) | (value == 11 ? DFCS_INACTIVE : 0));
        break;
    default:
        FillRect(dib.dc(), &all, face);
        break;
    }
    GdiFlush();
    std::vector<uint32_t> out(dib.bits(), dib.bits() + width * height);
    for (uint32_t &p : out)
        p &= 0xFFFFFF;
    return out;
}

// The first pixel where the page differs from the expected picture, or -1.
int firstDifference(const PagedContainer &c, const std::vector<uint32_t> &expected, int width, int height,
                    int tolerance = 0)
{
    Screen screen(c.top);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (rgbDistance(screen.at(10 + x, 10 + y), expected[size_t(y) * width + x]) > tolerance)
                return y * width + x;
    return -1;
}

}  // namespace

// ---- Placement and growth rules ----------------------------------------------------------

TEST(PageImagePlacement, FlagsApplyInOrderOnEachAxis)
{
    struct Case {
        int W, H, w, h, x, y;
        uint32_t flags;
        POINT expected;
    } cases[] = {
        {200, 100, 40, 20, 5, 7, 0, {5, 7}},
        {200, 100, 40, 20, 25, 0, PANELEXPAGE_XPERCENT, {30, 0}},
        {200, 100, 40, 20, 25, 0, PANELEXPAGE_XPERCENT | PANELEXPAGE_RIGHT, {130, 0}},
        {200, 100, 40, 20, 25, 0, PANELEXPAGE_XPERCENT | PANELEXPAGE_CENTREX, {80, 0}},
        {200, 100, 40, 20, 25, 0, PANELEXPAGE_RIGHT | PANELEXPAGE_CENTREX, {80, 0}},
        {201, 100, 40, 20, 0, 0, PANELEXPAGE_CENTREX, {80, 0}},
        {200, 100, 40, 20, 0, 50, PANELEXPAGE_YPERCENT, {0, 40}},
        {200, 100, 40, 20, 0, 3, PANELEXPAGE_BOTTOM, {0, 77}},
        {200, 101, 40, 21, 0, 9, PANELEXPAGE_BOTTOM | PANELEXPAGE_CENTREY, {0, 40}},
        {200, 100, 40, 20, 10, 50, PANELEXPAGE_YPERCENT | PANELEXPAGE_BOTTOM | PANELEXPAGE_RIGHT, {150, 40}},
    };
    for (const Case &c : cases) {
        POINT at = placePageImage(c.W, c.H, c.w, c.h, c.x, c.y, c.flags);
        EXPECT_EQ(at.x, c.expected.x) << "flags " << c.flags;
        EXPECT_EQ(at.y, c.expected.y) << "flags " << c.flags;
    }
}

TEST(PageBuffer, GrowsByPowersOfTwoCappedAtTheMaximumTrackSizeAndNeverShrinks)
{
    struct Case {
        int stored, needed, maxTrack, expected;
    } cases[] = {
        {0, 300, 1936, 512}, {0, 200, 1936, 256},   {512, 520, 1936, 1024}, {1024, 300, 1936, 1024},
        {0, 512, 1936, 512}, {0, 1100, 1936, 1936}, {0, 2000, 1936, 2048},  {0, 0, 1936, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bufferGrowthSize(c.stored, c.needed, c.maxTrack), c.expected) << c.stored << " " << c.needed;

    PagedContainer c(300, 200, -1);
    auto bufferSize = [&] {
        BITMAP facts = {};
        GetObjectW(GetPanelExBufferImage(c.panel), sizeof(facts), &facts);
        return std::make_pair(facts.bmWidth, facts.bmHeight);
    };
    EXPECT_EQ(bufferSize(), std::make_pair(512L, 256L));
    SetWindowPos(GetPanelExWindow(c.panel, -1), nullptr, 0, 0, 520, 200, SWP_NOMOVE | SWP_NOZORDER);
    pumpUntilIdle();
    EXPECT_EQ(bufferSize(), std::make_pair(1024L, 256L));
    SetWindowPos(GetPanelExWindow(c.panel, -1), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    pumpUntilIdle();
    EXPECT_EQ(bufferSize(), std::make_pair(1024L, 256L)) << "never shrinks";

    // A width beyond the largest window is not kept when the height grows:
    // kept, every later growth was as wide (a container once 32,767 pixels
    // wide made buffers of hundreds of megabytes, seconds each).
    const int wide = 2 * maxTrackWidth + 100;
    SetWindowPos(GetPanelExWindow(c.panel, -1), nullptr, 0, 0, wide, 200, SWP_NOMOVE | SWP_NOZORDER);
    pumpUntilIdle();
    EXPECT_GE(bufferSize().first, wide);
    SetWindowPos(GetPanelExWindow(c.panel, -1), nullptr, 0, 0, 300, 600, SWP_NOMOVE | SWP_NOZORDER);
    pumpUntilIdle();
    EXPECT_EQ(bufferSize(), std::make_pair(512L, 1024L));
}

// ---- Background values ----------------------------------------------------------------------

TEST(PageBackgrounds, EveryBuiltInFaceDrawsWhatTheSystemDraws)
{
    const int width = 60, height = 40;
    static const struct {
        HTHEME *theme;
        int part, state;
    } parts[12] = {{&tabTheme, 9, 0},          {&explorerBarTheme, 0, 0}, {&explorerBarTheme, 1, 0},
                   {&explorerBarTheme, 5, 0},  {&explorerBarTheme, 8, 0}, {&explorerBarTheme, 9, 0},
                   {&explorerBarTheme, 12, 0}, {&rebarTheme, 0, 0},       {&buttonTheme, 1, 0},
                   {&buttonTheme, 1, 2},       {&buttonTheme, 1, 3},      {&buttonTheme, 1, 4}};
    for (int value = 0; value <= 11; ++value) {
        PagedContainer c(width, height, value);
        // With visual styles off, and for the themed faces (1 to 7) whose
        // theme class the visual style lacks (Wine's has no "explorerbar"):
        // the classic face, not an unpainted page.
        if (!visualStylesActive || (value >= 1 && value <= 7 && !*parts[value].theme)) {
            EXPECT_EQ(firstDifference(c, classicFace(value, width, height), width, height), -1) << "value " << value;
            continue;
        }
        // Themed: the face of the theme part over what lies beneath (white
        // parent for the values that show it, the buffer's black otherwise).
        const bool parentShows = value == 4 || value == 6 || value >= 8;
        Dib dib(width, height);
        dib.fill(parentShows ? 0xFFFFFFFF : 0xFF000000);
        RECT all = {0, 0, width, height};
        if (*parts[value].theme)
            drawThemeBackgroundProc(*parts[value].theme, dib.dc(), parts[value].part, parts[value].state, &all,
                                    nullptr);
        GdiFlush();
        std::vector<uint32_t> expected(dib.bits(), dib.bits() + width * height);
        for (uint32_t &p : expected)
            p &= 0xFFFFFF;
        EXPECT_EQ(firstDifference(c, expected, width, height, 2), -1) << "value " << value;
    }
}

TEST(PageBackgrounds, GradientsRunAcrossThePage)
{
    Fill vertical(1, 0xFFFF0000, 0xFF0000FF), horizontal(0, 0xFF00FF00, 0xFFFF0000);
    PagedContainer c(200, 100, vertical.value());
    EXPECT_TRUE(closeTo(c.pixel(100, 0), red, 6)) << std::hex << c.pixel(100, 0);
    EXPECT_TRUE(closeTo(c.pixel(100, 99), blue, 6)) << std::hex << c.pixel(100, 99);
    EXPECT_TRUE(closeTo(c.pixel(100, 50), 0x7F0080, 8)) << std::hex << c.pixel(100, 50);
    SetPanelExPageBackground(c.panel, 0, horizontal.value(), nullptr, 0, 0, 0, 0, 0, 0);
    pumpUntilIdle();
    EXPECT_TRUE(closeTo(c.pixel(0, 50), green, 6));
    EXPECT_TRUE(closeTo(c.pixel(199, 50), red, 6));
}

TEST(PageBackgrounds, ValuesThatAreNoLiveFillDrawNothing)
{
    PagedContainer c(100, 60, -1, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    const uint32_t parent = Screen(c.top).at(5, 5);
    int local = 0;
    const INT_PTR hostile[] = {12,
                               12345,
                               0x7FFFFFFF,
                               INT_PTR(0x123456789ABCLL),
                               -2,
                               reinterpret_cast<INT_PTR>(&local),
                               INT_PTR(PANELEXPAGE_KEEP) + 1};
    for (INT_PTR value : hostile) {
        for (int layer : {0, PANELEXPAGE_SECONDLAYER}) {
            SetPanelExPageBackground(c.panel, 0, value, nullptr, 0, 0, 0, 0, layer, 0);
            pumpUntilIdle();
            EXPECT_EQ(c.pixel(50, 30), parent) << "value " << value << " layer " << layer;
        }
        SetPanelExPageBackground(c.panel, 0, -1, nullptr, 0, 0, 0, 0, PANELEXPAGE_SECONDLAYER, 1);
    }
}

TEST(PageBackgrounds, AFreedFillIsDetachedAndANewFillAtItsAddressIsNotDrawn)
{
    PagedContainer c(100, 60, -1, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    const uint32_t parent = Screen(c.top).at(5, 5);
    struct GradientFill *first = CreateGradient(1, 0xFFFF0000, 0xFFFF0000);
    SetPanelExPageBackground(c.panel, 0, reinterpret_cast<INT_PTR>(first), nullptr, 0, 0, 0, 0, 0, 0);
    pumpUntilIdle();
    EXPECT_EQ(c.pixel(50, 30), red);

    const void *address = first;
    EXPECT_EQ(FreeGradient(first), 1);
    EXPECT_EQ(FreeGradient(first), 0) << "a second free does nothing";
    c.refresh();
    EXPECT_EQ(c.pixel(50, 30), parent) << "the page draws nothing for that layer from now on";

    // Fills made after the free; the allocator usually hands the freed block out again.
    std::vector<struct GradientFill *> later;
    struct GradientFill *atAddress = nullptr;
    for (int i = 0; i < 64 && !atAddress; ++i) {
        later.push_back(CreateGradient(1, 0xFF00FF00, 0xFF00FF00));
        if (later.back() == address)
            atAddress = later.back();
    }
    c.refresh();
    EXPECT_EQ(c.pixel(50, 30), parent);
    for (struct GradientFill *fill : later)
        FreeGradient(fill);
    if (!atAddress)
        GTEST_SKIP() << "no new fill came at the freed address";
}

TEST(PageBackgrounds, ChangingTheStopsOfAFillRepaintsWhatItShows)
{
    Fill fill(1, 0xFFFF0000, 0xFF0000FF);
    PagedContainer c(200, 100, fill.value());
    const uint32_t before = c.pixel(100, 50);
    AddGradientStop(fill.get(), 0.5f, 0xFF00FF00);
    c.refresh();
    EXPECT_TRUE(closeTo(c.pixel(100, 50), green, 12)) << std::hex << before << " -> " << c.pixel(100, 50);
    // A new size draws the layers anew at that size.
    SetWindowPos(GetPanelExWindow(c.panel, -1), nullptr, 0, 0, 200, 160, SWP_NOMOVE | SWP_NOZORDER);
    pumpUntilIdle();
    EXPECT_TRUE(closeTo(c.pixel(100, 80), green, 12)) << std::hex << c.pixel(100, 80);
    EXPECT_TRUE(closeTo(c.pixel(100, 159), blue, 8)) << std::hex << c.pixel(100, 159);
}

// ---- Images -----------------------------------------------------------------------------------

TEST(PageImages, EachPositionFlagPutsTheImageWhereTheRuleSays)
{
    Fill whiteFill(0xFFFFFFFF);
    HBITMAP square = solidBitmap(10, 10, 0xFFFF0000);
    struct Case {
        int x, y, flags;
        POINT at;
    } cases[] = {
        {5, 7, 0, {5, 7}},
        {50, 0, PANELEXPAGE_XPERCENT, {95, 0}},
        {5, 0, PANELEXPAGE_RIGHT, {185, 0}},
        {0, 3, PANELEXPAGE_BOTTOM, {0, 87}},
        {0, 50, PANELEXPAGE_YPERCENT, {0, 45}},
        {33, 44, PANELEXPAGE_CENTREX | PANELEXPAGE_CENTREY, {95, 45}},
    };
    PagedContainer c(200, 100, whiteFill.value());
    for (const Case &k : cases) {
        SetPanelExPageBackground(c.panel, 0, whiteFill.value(), square, k.x, k.y, 0, 0, k.flags, 0);
        pumpUntilIdle();
        Screen screen(c.top);
        auto at = [&](int x, int y) { return screen.at(10 + x, 10 + y); };
        EXPECT_EQ(at(k.at.x, k.at.y), red) << "flags " << k.flags;
        EXPECT_EQ(at(k.at.x + 9, k.at.y + 9), red) << "flags " << k.flags;
        EXPECT_NE(at(k.at.x + 10, k.at.y + 10), red) << "flags " << k.flags;
        if (k.at.x > 0 && k.at.y > 0) {
            EXPECT_NE(at(k.at.x - 1, k.at.y - 1), red) << "flags " << k.flags;
        }
    }
    DeleteObject(square);
}

TEST(PageImages, TilesAndRepeatsStartAtThePageEdges)
{
    Fill whiteFill(0xFFFFFFFF);
    // Red with one black pixel at its top-left corner.
    HBITMAP tile = solidBitmap(10, 10, 0xFFFF0000, {{{0, 0}, 0xFF000000}});
    PagedContainer c(95, 55, whiteFill.value());
    struct Probe {
        int x, y;
        uint32_t colour;
    };
    struct Case {
        int x, y, flags;
        std::vector<Probe> probes;
    } cases[] = {
        {30, 30, PANELEXPAGE_TILE, {{0, 0, black}, {90, 50, black}, {40, 10, black}, {5, 5, red}, {94, 54, red}}},
        {30, 10, PANELEXPAGE_REPEATX, {{0, 10, black}, {90, 10, black}, {5, 15, red}, {5, 5, white}, {5, 25, white}}},
        {20, 30, PANELEXPAGE_REPEATY, {{20, 0, black}, {20, 50, black}, {25, 5, red}, {5, 5, white}, {35, 5, white}}},
    };
    for (const Case &k : cases) {
        SetPanelExPageBackground(c.panel, 0, whiteFill.value(), tile, k.x, k.y, 0, 0, k.flags, 0);
        Screen screen(c.top);
        for (const Probe &p : k.probes)
            EXPECT_EQ(screen.at(10 + p.x, 10 + p.y), p.colour) << "flags " << k.flags << " at " << p.x << "," << p.y;
    }
    DeleteObject(tile);
}

TEST(PageImages, StretchScalesTheFirstLayerAndDrawsTheSecondAtItsSize)
{
    Fill whiteFill(0xFFFFFFFF);
    // 20 x 20 in four 10 x 10 quarters: red, green / blue, yellow.
    std::vector<std::pair<POINT, uint32_t>> quarterPixels;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            quarterPixels.push_back(
                {{x, y}, y < 10 ? (x < 10 ? 0xFFFF0000 : 0xFF00FF00) : (x < 10 ? 0xFF0000FF : 0xFFFFFF00)});
    HBITMAP quarters = solidBitmap(20, 20, 0, quarterPixels);
    PagedContainer c(200, 100, whiteFill.value());
    SetPanelExPageBackground(c.panel, 0, whiteFill.value(), quarters, 0, 0, 0, 0, PANELEXPAGE_STRETCH, 0);
    pumpUntilIdle();
    EXPECT_TRUE(closeTo(c.pixel(50, 25), red, 10)) << std::hex << c.pixel(50, 25);
    EXPECT_TRUE(closeTo(c.pixel(150, 25), green, 10)) << std::hex << c.pixel(150, 25);
    EXPECT_TRUE(closeTo(c.pixel(50, 75), blue, 10)) << std::hex << c.pixel(50, 75);
    EXPECT_TRUE(closeTo(c.pixel(150, 75), 0xFFFF00, 10)) << std::hex << c.pixel(150, 75);

    // The second layer's stretch gives the page's size as the drawn size, without scaling.
    SetPanelExPageBackground(c.panel, 0, whiteFill.value(), blankImage, 0, 0, 0, 0, 0, 1);
    SetPanelExPageBackground(c.panel, 0, -1, quarters, 0, 0, 0, 0, PANELEXPAGE_SECONDLAYER | PANELEXPAGE_STRETCH, 0);
    pumpUntilIdle();
    EXPECT_EQ(c.pixel(0, 0), red);
    EXPECT_EQ(c.pixel(15, 15), 0xFFFF00u);
    EXPECT_EQ(c.pixel(50, 25), white);
    DeleteObject(quarters);
}

TEST(PageImages, WhiteIsTransparentInAMaskedBitmapAndTheCallersBitmapStaysAsItWas)
{
    Fill blueFill(0xFF0000FF);
    // Left half white, right half red.
    std::vector<std::pair<POINT, uint32_t>> right;
    for (int y = 0; y < 10; ++y)
        for (int x = 5; x < 10; ++x)
            right.push_back({{x, y}, 0xFFFF0000});
    HBITMAP halves = solidBitmap(10, 10, 0xFFFFFFFF, right);
    const std::vector<uint32_t> before = bitmapPixels(halves);
    PagedContainer c(60, 40, blueFill.value());
    SetPanelExPageBackground(c.panel, 0, blueFill.value(), halves, 0, 0, 0, 0, PANELEXPAGE_MASKED, 0);
    pumpUntilIdle();
    EXPECT_EQ(c.pixel(2, 5), blue) << "white let through";
    EXPECT_EQ(c.pixel(7, 5), red);
    EXPECT_EQ(bitmapPixels(halves), before);
    SetPanelExPageBackground(c.panel, 0, blueFill.value(), halves, 0, 0, 0, 0, 0, 0);
    pumpUntilIdle();
    EXPECT_EQ(c.pixel(2, 5), white) << "without the flag white is drawn";
    DeleteObject(halves);

    // The add function hands the list the given bitmap itself: a 24-bit one is masked.
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 10, -10, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    HBITMAP halves24 = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            uint8_t *p = static_cast<uint8_t *>(bits) + y * 32 + x * 3;
            p[0] = x < 5 ? 255 : 0;  // blue byte
            p[1] = x < 5 ? 255 : 0;
            p[2] = 255;
        }
    GdiFlush();
    INT_PTR added = CreatePanelEx(Ostrel_Any, c.top, 100, 10, 60, 40, nullptr);
    AddPanelExPageWithImage(added, blueFill.value(), halves24, 0, 0, 0, 0, PANELEXPAGE_MASKED);
    Screen screen(c.top);
    EXPECT_EQ(screen.at(102, 15), blue);
    EXPECT_EQ(screen.at(107, 15), red);
    FreePanelEx(added);
    DeleteObject(halves24);
}

TEST(PageImages, TheSecondLayerComesAfterTheFirstLayersImage)
{
    Fill whiteFill(0xFFFFFFFF), greenFill(0xFF00FF00);
    HBITMAP redSquare = solidBitmap(20, 20, 0xFFFF0000), blueSquare = solidBitmap(10, 10, 0xFF0000FF);
    PagedContainer c(60, 40, whiteFill.value());
    SetPanelExPageBackground(c.panel, 0, whiteFill.value(), redSquare, 0, 0, 0, 0, 0, 0);
    SetPanelExPageBackground(c.panel, 0, -1, blueSquare, 0, 0, 0, 0, PANELEXPAGE_SECONDLAYER, 0);
    pumpUntilIdle();
    EXPECT_EQ(c.pixel(5, 5), blue);
    EXPECT_EQ(c.pixel(15, 15), red);
    EXPECT_EQ(c.pixel(30, 30), white);
    SetPanelExPageBackground(c.panel, 0, greenFill.value(), nullptr, PANELEXPAGE_KEEP, PANELEXPAGE_KEEP,
                             PANELEXPAGE_KEEP, PANELEXPAGE_KEEP, PANELEXPAGE_SECONDLAYER, 0);
    pumpUntilIdle();
    EXPECT_EQ(c.pixel(15, 15), green) << "the second fill covers the first image";
    EXPECT_EQ(c.pixel(5, 5), blue) << "a second-layer call with image 0 keeps its image";
    DeleteObject(redSquare);
    DeleteObject(blueSquare);
}

TEST(PageImages, ImagesOfNoSizeDrawNothing)
{
    Fill whiteFill(0xFFFFFFFF);
    HBITMAP square = solidBitmap(10, 10, 0xFFFF0000);
    PagedContainer c(60, 40, whiteFill.value());
    SetPanelExPageBackground(c.panel, 0, whiteFill.value(), square, 0, 0, 0, 0, PANELEXPAGE_TILE, 0);
    pumpUntilIdle();
    EXPECT_EQ(c.pixel(15, 15), red);
    for (int size : {0, -4}) {
        SetPanelExPageBackground(c.panel, 0, PANELEXPAGE_KEEP, reinterpret_cast<HANDLE>(INT_PTR(PANELEXPAGE_KEEP)),
                                 PANELEXPAGE_KEEP, PANELEXPAGE_KEEP, size, 10, PANELEXPAGE_KEEP, 0);
        pumpUntilIdle();
        EXPECT_EQ(c.pixel(15, 15), white) << size;
    }
    DeleteObject(square);
}

// ---- Border images, opacity and nesting ------------------------------------------------------------

namespace {

// A 32 x 32 frame: a black ring with rounded corners, white inside, transparent
// outside; with ringAlpha below 255 the ring is translucent.
HBITMAP roundedFrame(uint32_t ringAlpha = 255)
{
    const int n = 32;
    auto inside = [](double x, double y, double lo, double hi, double r) {
        double cx = std::min(std::max(x, lo + r), hi - r), cy = std::min(std::max(y, lo + r), hi - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    };
    std::vector<std::pair<POINT, uint32_t>> pixels;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double fx = x + 0.5, fy = y + 0.5;
            uint32_t p = inside(fx, fy, 2, n - 2, 8) ? 0xFFFFFFFF : inside(fx, fy, 0, n, 10) ? ringAlpha << 24 : 0;
            pixels.push_back({{x, y}, p});
        }
    return solidBitmap(n, n, 0, pixels);
}

}  // namespace

TEST(PageBorder, TheMaskClipsTheContentAndTheBorderImageIsDrawnOverIt)
{
    // A fill that is not quite opaque lets the parent's background be drawn beneath.
    Fill almostRed(0xFEFF0000);
    PagedContainer c(64, 48, almostRed.value(), static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    const uint32_t parent = Screen(c.top).at(5, 5);
    HBITMAP frame = roundedFrame();
    const RECT slice = {11, 11, 21, 21};
    for (INT_PTR mask : {INT_PTR(BORDERMASK_FROMIMAGE), INT_PTR(BORDERMASK_NONE)}) {
        EXPECT_EQ(SetPanelExPageBorderImage(c.panel, 0, frame, mask, &slice, nullptr, 0), 1);
        pumpUntilIdle();
        EXPECT_EQ(c.pixel(32, 0), black) << "the ring, mask " << mask;
        EXPECT_TRUE(closeTo(c.pixel(32, 24), red, 2)) << "content, mask " << mask;
        if (mask == BORDERMASK_FROMIMAGE)
            EXPECT_EQ(c.pixel(0, 0), parent) << "cut away by the mask";
        else
            EXPECT_TRUE(closeTo(c.pixel(0, 0), red, 2)) << "without a mask the content reaches the corner";
    }
    EXPECT_EQ(SetPanelExPageBorderImage(c.panel, 0, frame, 0, nullptr, nullptr, 0), 1);
    const RECT badSlice = {20, 20, 10, 10};
    EXPECT_EQ(SetPanelExPageBorderImage(c.panel, 0, frame, 0, &badSlice, nullptr, 0), 1) << "failures answer 1";
    EXPECT_EQ(SetPanelExPageBorderImage(c.panel, 5, frame, 0, nullptr, nullptr, 0), 0);
    DeleteObject(frame);
}

// ---- Direct writes into a buffer ------------------------------------------------------------

namespace {

// A runtime image of 32-bit pixels with its DC, every pixel a value of its own.
struct Buffer32 {
    rt::Image *image;
    HDC dc;
    int width, height;
    Buffer32(int w, int h) : image(rt::createImage(w, h, 32)), dc(rt::imageDC(image)), width(w), height(h)
    {
        auto *bits = static_cast<uint32_t *>(image->bits);
        for (int i = 0; i < w * h; ++i)
            bits[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    }
    ~Buffer32() { rt::freeImage(image); }
    std::vector<uint32_t> pixels() const
    {
        GdiFlush();
        auto *bits = static_cast<const uint32_t *>(image->bits);
        return std::vector<uint32_t>(bits, bits + size_t(width) * height);
    }
};

}  // namespace

// Pixels written straight into an image's DIB section land where a GDI copy
// of the same picture lands, inside the same clip, whatever the DC's origin,
// clip and meta region or the rectangles excluded; DCs whose logical pixels
// are not the bitmap's pixels moved by an offset, or whose row order is not
// known (a DIB section the toolkit did not make: under Wine GetObject answers
// a positive height for top-down and bottom-up alike), are refused.
TEST(DirectWrites, LandWhereAGdiCopyLandsAndAreRefusedWhereTheyWouldNot)
{
    const int width = 60, height = 40, pictureWidth = 37, pictureHeight = 23;
    std::vector<uint32_t> picture(size_t(70) * 50);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = 0x80000000u | uint32_t(i * 40503u);
    struct Case {
        const char *name;
        POINT windowOrigin;
        RECT area;                   // logical
        std::vector<RECT> clip;      // IntersectClipRect, then ExcludeClipRect for each further one (logical)
        bool metaRegion;             // the clip made the meta region, then a second clip
        std::vector<RECT> excluded;  // given to openDibTarget (logical)
    } cases[] = {
        {"no clip", {0, 0}, {5, 4, 5 + pictureWidth, 4 + pictureHeight}, {}, false, {}},
        {"past every edge", {0, 0}, {-5, -4, -5 + 70, -4 + 50}, {}, false, {}},
        {"origin moved", {-11, 6}, {0, 0, pictureWidth, pictureHeight}, {}, false, {}},
        {"clip with a hole",
         {3, -2},
         {2, 3, 2 + pictureWidth, 3 + pictureHeight},
         {{4, 5, 30, 22}, {10, 8, 16, 12}},
         false,
         {}},
        {"meta region and clip", {0, 0}, {0, 0, pictureWidth, pictureHeight}, {{0, 0, 20, 30}}, true, {}},
        {"excluded rectangles",
         {-4, -4},
         {0, 0, pictureWidth, pictureHeight},
         {{0, 0, 35, 25}},
         false,
         {{2, 2, 9, 30}, {20, 5, 25, 9}, {-5, 18, 50, 20}}},
    };
    for (const Case &k : cases) {
        // A picture of the area's size.
        const int w = k.area.right - k.area.left, h = k.area.bottom - k.area.top;
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        Buffer32 direct(width, height), drawn(width, height);
        for (Buffer32 *b : {&direct, &drawn}) {
            SetWindowOrgEx(b->dc, k.windowOrigin.x, k.windowOrigin.y, nullptr);
            for (size_t i = 0; i < k.clip.size(); ++i) {
                const RECT &r = k.clip[i];
                if (i == 0)
                    IntersectClipRect(b->dc, r.left, r.top, r.right, r.bottom);
                else
                    ExcludeClipRect(b->dc, r.left, r.top, r.right, r.bottom);
            }
            if (k.metaRegion) {
                SetMetaRgn(b->dc);
                IntersectClipRect(b->dc, 8, 0, 40, 40);
            }
        }
        DibTarget target;
        ASSERT_TRUE(openDibTarget(direct.dc, k.area, &k.excluded, target)) << k.name;
        for (const RECT &r : target.rects)
            for (int y = r.top; y < r.bottom; ++y)
                copyPixels(target.row(y) + r.left,
                           picture.data() + size_t(y - target.area.top) * w + (r.left - target.area.left),
                           r.right - r.left);
        SaveDC(drawn.dc);
        for (const RECT &r : k.excluded)
            ExcludeClipRect(drawn.dc, r.left, r.top, r.right, r.bottom);
        StretchDIBits(drawn.dc, k.area.left, k.area.top, w, h, 0, 0, w, h, picture.data(), &info, DIB_RGB_COLORS,
                      SRCCOPY);
        RestoreDC(drawn.dc, -1);
        EXPECT_EQ(direct.pixels(), drawn.pixels()) << k.name;
    }

    // Where a logical pixel is not a bitmap pixel moved by an offset, or the DC holds no 32-bit DIB section.
    const RECT area = {0, 0, 10, 10};
    DibTarget target;
    {
        Buffer32 scaled(width, height), mirrored(width, height), turned(width, height);
        SetMapMode(scaled.dc, MM_ANISOTROPIC);
        SetWindowExtEx(scaled.dc, 1, 1, nullptr);
        SetViewportExtEx(scaled.dc, 2, 2, nullptr);
        EXPECT_FALSE(openDibTarget(scaled.dc, area, nullptr, target)) << "scaled";
        SetLayout(mirrored.dc, LAYOUT_RTL);
        EXPECT_FALSE(openDibTarget(mirrored.dc, area, nullptr, target)) << "mirrored";
        SetGraphicsMode(turned.dc, GM_ADVANCED);
        const XFORM sheared = {1, 0, 0.5f, 1, 0, 0};
        SetWorldTransform(turned.dc, &sheared);
        EXPECT_FALSE(openDibTarget(turned.dc, area, nullptr, target)) << "sheared";
    }
    {
        Buffer32 image(width, height);
        rt::Image *other = rt::createImage(width, height, 32);
        HGDIOBJ old = SelectObject(image.dc, other->bitmap);
        ASSERT_EQ(GetCurrentObject(image.dc, OBJ_BITMAP), other->bitmap);
        EXPECT_FALSE(openDibTarget(image.dc, area, nullptr, target)) << "another bitmap in an image's DC";
        SelectObject(image.dc, old);
        rt::freeImage(other);
        EXPECT_TRUE(openDibTarget(image.dc, area, nullptr, target));
    }
    HDC screen = GetDC(nullptr);
    EXPECT_FALSE(openDibTarget(screen, area, nullptr, target)) << "a window's DC";
    {
        Dib callers(16, 16);
        EXPECT_FALSE(openDibTarget(callers.dc(), area, nullptr, target)) << "a DIB section the toolkit did not make";
    }
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP device = CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = SelectObject(memory, device);
    EXPECT_FALSE(openDibTarget(memory, area, nullptr, target)) << "a device-dependent bitmap";
    SelectObject(memory, old);
    DeleteObject(device);
    BITMAPINFO rgb24 = {};
    rgb24.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    HBITMAP deep24 = CreateDIBSection(memory, &rgb24, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(memory, deep24);
    EXPECT_FALSE(openDibTarget(memory, area, nullptr, target)) << "24-bit pixels";
    SelectObject(memory, old);
    DeleteObject(deep24);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// Settling an alpha buffer leaves opaque pixels, premultiplied ones and (kept)
// marks as they are, makes what GDI drew opaque, and cuts a pixel blended
// over a mark to its alpha; runs of each kind of pixel, of odd lengths, lie
// across the blocks of four that are looked at together.
TEST(DirectWrites, SettlingMendsWhatGdiDrewAndLeavesTheRest)
{
    struct Case {
        uint32_t drawn, kept, cleared;  // as drawn; settled keeping marks; settled clearing them
    };
    const Case cases[] = {
        {0xFF123456u, 0xFF123456u, 0xFF123456u},          // opaque
        {clearAlphaPixel, clearAlphaPixel, 0x00000000u},  // nothing drew here
        {0x00123456u, 0xFF123456u, 0xFF123456u},          // GDI drew, alpha left 0
        {0x00000000u, 0xFF000000u, 0xFF000000u},          // GDI drew black
        {0x80404000u, 0x80404000u, 0x80404000u},          // premultiplied
        {0x80904000u, 0xFF904000u, 0xFF904000u},          // blended over what GDI drew
        {0x10000011u, 0x10000010u, 0x10000010u},          // blended over a mark
    };
    const int run = 7, width = run * int(std::size(cases)) + 3;
    for (const bool clearMarks : {false, true}) {
        Buffer32 buffer(width, 2);
        auto *pixels = static_cast<uint32_t *>(buffer.image->bits);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x)
                pixels[y * width + x] = x == 0 ? 0x00ABCDEFu : x < 3 ? 0xFF00FF00u : cases[size_t(x - 3) / run].drawn;
        ASSERT_TRUE(settleAlphaTarget(buffer.dc, {1, 0, width, 2}, clearMarks));
        const std::vector<uint32_t> settled = buffer.pixels();
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x) {
                // Column 0 lies outside the area: left as it is.
                const uint32_t expected =
                    x == 0  ? 0x00ABCDEFu
                    : x < 3 ? 0xFF00FF00u
                            : (clearMarks ? cases[size_t(x - 3) / run].cleared : cases[size_t(x - 3) / run].kept);
                ASSERT_EQ(settled[size_t(y * width + x)], expected)
                    << "x " << x << ", y " << y << (clearMarks ? ", clearing marks" : "");
            }
    }
}

// The toolkit's blend of a translucent page's buffer gives what settling it
// and blending it with AlphaBlend gives (to the rounding of a channel), inside
// the same clip: premultiplied pixels clear, opaque and in between, over
// opaque and translucent pixels, at opacities from 0 to 255, with a moved
// origin, a clip and a hole in it. The buffer holds what a paint leaves:
// marks where nothing drew, and pixels GDI drew with alpha 0, which blend as
// opaque. Afterwards the buffer's whole area is clear, clipped or not.
TEST(DirectWrites, BlendsGiveWhatSettlingAndAlphaBlendGive)
{
    const int width = 41, height = 23;
    std::vector<uint32_t> painted(size_t(width) * height), settled(painted.size());
    const uint32_t chosen[] = {0x00000000u, 0xFF123456u, 0x80404000u, 0x01010100u, 0x7F7F007Fu,
                               0xFEFEFEFEu, 0x10000010u, 0xFFFFFFFFu, 0xC0C08040u};
    for (size_t i = 0; i < painted.size(); ++i) {
        uint32_t p = chosen[i % std::size(chosen)];
        if (i >= std::size(chosen) * 4) {
            // Any premultiplied pixel: no channel above the alpha.
            const uint32_t random = uint32_t(i) * 2246822519u ^ uint32_t(i) * 3266489917u >> 7;
            const uint32_t a = random >> 24;
            p = a << 24;
            for (int c = 0; c < 3; ++c)
                p |= (a ? (random >> (8 * c) & 0xFF) % (a + 1) : 0) << (8 * c);
        }
        settled[i] = p;
        painted[i] = p ? p : clearAlphaPixel;
        if (i % 5 == 3 && p >> 24 == 0xFF)
            painted[i] = p & 0xFFFFFFu;  // as GDI writes an opaque pixel
    }
    // Runs of marks and of opaque pixels as long as a few blocks of four.
    for (int x = 3; x < 20; ++x) {
        settled[size_t(x)] = 0;
        painted[size_t(x)] = clearAlphaPixel;
        settled[size_t(width) + x] = 0xFF336699u;
        painted[size_t(width) + x] = x % 2 ? 0xFF336699u : 0x00336699u;
    }
    Buffer32 source(width, height);
    auto *pixels = static_cast<uint32_t *>(source.image->bits);
    std::copy(settled.begin(), settled.end(), pixels);
    Buffer32 buffer(width + 3, height + 2);
    auto *bufferPixels = static_cast<uint32_t *>(buffer.image->bits);
    const auto bufferRow = [&](int y) {
        return reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(buffer.image->bits) + y * buffer.image->stride);
    };
    // Opacity 0 blends nothing (AlphaBlend is not asked) and still clears the buffer.
    for (const int opacity : {0, 1, 64, 128, 200, 254, 255}) {
        for (int y = 0; y < height + 2; ++y)
            for (int x = 0; x < width + 3; ++x)
                bufferRow(y)[x] = x < width && y < height ? painted[size_t(y) * width + x] : 0xFF00FF00u;
        Buffer32 direct(50, 30), drawn(50, 30);
        for (Buffer32 *b : {&direct, &drawn}) {
            auto *beneath = static_cast<uint32_t *>(b->image->bits);
            for (int i = 0; i < 50 * 30; i += 7)
                beneath[i] = 0x40102030u;  // a few translucent pixels beneath too
            SetWindowOrgEx(b->dc, -3, 2, nullptr);
            IntersectClipRect(b->dc, 0, 0, 38, 25);
            ExcludeClipRect(b->dc, 10, 5, 17, 9);
        }
        const RECT onto = {2, 1, 2 + width, 1 + height};
        ASSERT_TRUE(blendAlphaBufferOntoTarget(direct.dc, onto, bufferPixels, buffer.image->stride, uint8_t(opacity)));
        const BLENDFUNCTION blend = {AC_SRC_OVER, 0, BYTE(opacity), AC_SRC_ALPHA};
        if (opacity > 0) {
            ASSERT_TRUE(alphaBlend(drawn.dc, onto.left, onto.top, width, height, source.dc, 0, 0, width, height, blend));
        }
        const std::vector<uint32_t> mine = direct.pixels(), theirs = drawn.pixels();
        int worst = 0;
        size_t at = 0;
        for (size_t i = 0; i < mine.size(); ++i)
            for (int c = 0; c < 4; ++c) {
                const int apart = std::abs(int(mine[i] >> (8 * c) & 0xFF) - int(theirs[i] >> (8 * c) & 0xFF));
                if (apart > worst) {
                    worst = apart;
                    at = i;
                }
            }
        EXPECT_LE(worst, 1) << "opacity " << opacity << ", pixel " << at << ": " << std::hex << mine[at] << " against "
                            << theirs[at];
        int uncleared = 0, touchedOutside = 0;
        for (int y = 0; y < height + 2; ++y)
            for (int x = 0; x < width + 3; ++x) {
                if (x < width && y < height)
                    uncleared += bufferRow(y)[x] != 0;
                else
                    touchedOutside += bufferRow(y)[x] != 0xFF00FF00u;
            }
        EXPECT_EQ(uncleared, 0) << "opacity " << opacity;
        EXPECT_EQ(touchedOutside, 0) << "opacity " << opacity;
    }
    // A DC that is no target is refused, and the buffer is left as it was.
    HDC screen = GetDC(nullptr);
    bufferPixels[0] = clearAlphaPixel;
    EXPECT_FALSE(blendAlphaBufferOntoTarget(screen, {0, 0, width, height}, bufferPixels, buffer.image->stride, 128));
    EXPECT_EQ(bufferPixels[0], clearAlphaPixel);
    ReleaseDC(nullptr, screen);
}

// ---- Kept layers -------------------------------------------------------------------------------

// Layers drawn once and copied or blended at each paint must show what
// drawing them shows: each case is painted with keeping off (the layers drawn
// at every paint) and on, as a top-level container over the window's blue
// background and nested on a gradient page. Once kept, a repaint makes no
// bitmap or DC, where drawing a tiled 32-bit image makes a bitmap and a DC
// per tile under Wine. Layers whose pixels depend on what lies beneath (a
// tile with clear pixels, a stretched image's edges) are not kept and let it
// show, the parent background included.
TEST(PageLayers, KeptLayersShowTheDrawnPixelsAndMakeNoBitmapsWhenThePageRepaints)
{
    ASSERT_TRUE(GdiLedger::install());
    // 10 x 10 in two colours, opaque.
    std::vector<std::pair<POINT, uint32_t>> halves, clearHalf;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            halves.push_back({{x, y}, (x + y) % 3 ? 0xFFC03020 : 0xFF20A040});
            if (x < 5)
                clearHalf.push_back({{x, y}, 0});
        }
    HBITMAP checks = solidBitmap(10, 10, 0, halves);
    HBITMAP greenWithClearHalf = solidBitmap(10, 10, 0xFF00FF00, clearHalf);
    HBITMAP quarters = solidBitmap(20, 20, 0xFF0000FF, {{{0, 0}, 0xFFFF0000}, {{19, 0}, 0xFF00FF00}});
    HBITMAP logo = solidBitmap(16, 16, 0x80400000);  // premultiplied: half-opaque dark red
    Fill translucentGradient(1, 0x37FFFFFF, 0xC8C8C8C8), translucentSolid(0x80FF0000);
    Fill outerGradient(0, 0xFF102030, 0xFFE0C0A0);
    Fill downGradient(1, 0xFF204080, 0xFFE0F0FF), acrossGradient(0, 0xFFFFFFFF, 0xFFC0D0E0);
    HBRUSH blueBrush = CreateSolidBrush(RGB(0, 0, 255));
    struct Case {
        const char *name;
        INT_PTR fill;
        HBITMAP image;
        int flags;
        HBITMAP second;  // centred on the second layer
        bool kept;
    } cases[] = {
        {"opaque tile", -1, checks, PANELEXPAGE_TILE, nullptr, true},
        // GDI+ blends a stretched image's edge pixels with what lies beneath.
        {"opaque stretch", -1, quarters, PANELEXPAGE_STRETCH, nullptr, false},
        {"opaque tile under a translucent image", -1, checks, PANELEXPAGE_TILE, logo, true},
        {"tile with clear pixels", -1, greenWithClearHalf, PANELEXPAGE_TILE, nullptr, false},
        {"translucent gradient", translucentGradient.value(), nullptr, 0, nullptr, true},
        {"translucent solid fill", translucentSolid.value(), nullptr, 0, nullptr, true},
        // Kept by rows: rows of one colour with the image's rows among them, and one row for all.
        {"opaque gradient down under a centred image", downGradient.value(), quarters,
         PANELEXPAGE_CENTREX | PANELEXPAGE_CENTREY, nullptr, true},
        {"opaque gradient across", acrossGradient.value(), nullptr, 0, nullptr, true},
    };
    // The container's client area in the window: large enough to keep a picture.
    const RECT area = {25, 30, 25 + 260, 30 + 260};
    for (const Case &k : cases)
        for (bool nested : {false, true}) {
            const std::string what = std::string(k.name) + (nested ? ", nested" : ", top level");
            TopWindow top(320, 320, nullptr, blueBrush);
            INT_PTR outer = 0, panel = 0;
            const int width = area.right - area.left, height = area.bottom - area.top;
            if (nested) {
                outer = CreatePanelEx(Ostrel_Any, top, 10, 10, 300, 300, nullptr);
                HWND outerPage = AddPanelExPage(outer, outerGradient.value());
                panel = CreatePanelEx(Ostrel_Any, outerPage, area.left - 10, area.top - 10, width, height, nullptr);
            } else {
                panel = CreatePanelEx(Ostrel_Any, top, area.left, area.top, width, height, nullptr);
            }
            AddPanelExPage(panel, k.fill);
            if (k.image)
                SetPanelExPageBackground(panel, 0, k.fill, k.image, 0, 0, 0, 0, k.flags, 0);
            if (k.second)
                SetPanelExPageBackground(panel, 0, -1, k.second, 0, 0, 0, 0,
                                         PANELEXPAGE_SECONDLAYER | PANELEXPAGE_CENTREX | PANELEXPAGE_CENTREY, 0);
            GdiCounts made;  // by the last repaint alone
            auto shown = [&](INT_PTR refreshed) {
                const GdiCounts before = GdiLedger::made();
                RefreshPanelEx(refreshed, nullptr, 0);
                pumpUntilIdle();
                made = GdiLedger::made() - before;
                // The whole window: an outer page's kept layers are left out under the nested one.
                Screen screen(top);
                std::vector<uint32_t> pixels;
                for (int y = 0; y < 320; ++y)
                    for (int x = 0; x < 320; ++x)
                        pixels.push_back(screen.at(x, y));
                return pixels;
            };
            const INT_PTR root = nested ? outer : panel;
            keepPageLayers = 0;
            const std::vector<uint32_t> drawn = shown(root);
            keepPageLayers = 1;
            EXPECT_EQ(shown(root), drawn) << what;
            EXPECT_EQ(shown(panel), drawn) << what << ", repainted alone";
            if (k.kept) {
                EXPECT_EQ(made[GdiKind::Bitmap] + made[GdiKind::Dc], 0) << what << ": " << made.describe();
            }
            FreePanelEx(panel);
            if (outer)
                FreePanelEx(outer);
        }
    keepPageLayers = 1;
    DeleteObject(blueBrush);
    for (HBITMAP bitmap : {checks, greenWithClearHalf, quarters, logo})
        DeleteObject(bitmap);
}

// A page far taller than what shows of it, resized at every paint (a list
// that grows item by item): each paint draws the layers where it paints
// instead of a whole new picture, with the pixels of the drawing; once the
// size stays, a picture is kept again. A page of one plain face (a Graph's
// frame) keeps its colour by rows without drawing any picture at all.
TEST(PageLayers, APageResizedAtEveryPaintDrawsWhatItPaints)
{
    Fill gradient(1, 0xFF204060, 0xFFE0D0C0);
    const struct {
        INT_PTR background;
        long picturesOnceTheSizeStays;
    } cases[] = {{gradient.value(), 1}, {1, 0}, {4, 0}};
    for (const auto &c : cases) {
        TopWindow top(320, 320);
        const INT_PTR outer = CreatePanelEx(Ostrel_Any, top, 20, 20, 260, 260, nullptr);
        HWND outerPage = AddPanelExPage(outer, -1);
        const INT_PTR inner = CreatePanelEx(Ostrel_Any, outerPage, 10, 10, 240, 2000, nullptr);
        AddPanelExPage(inner, c.background);
        HWND innerWindow = GetPanelExWindow(inner, -1);
        const auto shown = [&] {
            RefreshPanelEx(outer, nullptr, 0);
            pumpUntilIdle();
            return captureClient(top);
        };
        shown();
        const long before = keptLayerPicturesDrawn;
        for (int step = 1; step <= 4; ++step) {
            SetWindowPos(innerWindow, nullptr, 0, 0, 240, 2000 + step, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
            const std::vector<uint32_t> kept = shown();
            keepPageLayers = 0;
            const std::vector<uint32_t> drawn = shown();
            keepPageLayers = 1;
            EXPECT_EQ(kept, drawn) << "background " << c.background << ", step " << step;
        }
        EXPECT_EQ(keptLayerPicturesDrawn, before)
            << "background " << c.background << ": no picture for a size met once";
        for (int paint = 0; paint < 10; ++paint)
            shown();
        EXPECT_EQ(keptLayerPicturesDrawn, before + c.picturesOnceTheSizeStays)
            << "background " << c.background << ": a picture once the size stays, none of a plain face";
        FreePanelEx(inner);
        FreePanelEx(outer);
    }
}

TEST(PageBorder, ALargePageBlendsItsBorderFromBandsDrawnOnce)
{
    Fill redFill(0xFFFF0000);
    const int width = 300, height = 230;  // large enough to keep its border in bands
    PagedContainer c(width, height, redFill.value());
    const RECT slice = {11, 11, 21, 21};
    const INT32 stretched[4] = {1, 1, 1, 1};
    for (uint32_t ringAlpha : {255u, 128u})
        for (const INT32 *edges : {static_cast<const INT32 *>(nullptr), stretched}) {
            HBITMAP frame = roundedFrame(ringAlpha);
            SetPanelExPageBorderImage(c.panel, 0, frame, BORDERMASK_NONE, &slice, edges, 0);
            pumpUntilIdle();
            ASSERT_NE(panelRecord(c.panel)->currentPage->borderCache, nullptr);
            // What drawing the border straight onto the page's fill gives.
            Dib expected(width, height);
            expected.fill(0xFFFF0000);
            drawBorderImage(expected.dc(), panelRecord(c.panel)->currentPage->borderImages, 0, 0, width, height);
            GdiFlush();
            std::vector<uint32_t> picture(expected.bits(), expected.bits() + width * height);
            for (uint32_t &px : picture)
                px &= 0xFFFFFF;
            EXPECT_EQ(firstDifference(c, picture, width, height, 1), -1)
                << (edges ? "stretched" : "tiled") << ", ring alpha " << ringAlpha;
            // Refreshing a part blends the bands through that part only, the same pixels.
            RECT part = {0, 0, 40, 40};
            RefreshPanelEx(c.panel, &part, 0);
            EXPECT_EQ(firstDifference(c, picture, width, height, 1), -1) << "ring alpha " << ringAlpha;
            DeleteObject(frame);
        }
}

TEST(PageOpacity, TranslucentPagesBlendOverWhatLiesBeneath)
{
    Fill redFill(0xFFFF0000), blueFill(0xFF0000FF);
    // Top level over the parent's white background.
    PagedContainer c(100, 60, redFill.value());
    EXPECT_EQ(SetPanelExPageOpacity(c.panel, 0, 128, 0), 1);
    pumpUntilIdle();
    EXPECT_TRUE(closeTo(c.pixel(50, 30), 0xFF7F7F, 2)) << std::hex << c.pixel(50, 30);
    SetPanelExPageOpacity(c.panel, 0, 300, 0);
    pumpUntilIdle();
    EXPECT_EQ(c.pixel(50, 30), red) << "above 255 is opaque";

    // Nested over the outer page.
    SetPanelExPageBackground(c.panel, 0, blueFill.value(), nullptr, 0, 0, 0, 0, 0, 0);
    INT_PTR inner = CreatePanelEx(Ostrel_Any, c.page, 20, 10, 40, 30, nullptr);
    AddPanelExPage(inner, redFill.value());
    pumpUntilIdle();
    EXPECT_EQ(c.pixel(30, 20), red);
    struct Case {
        int opacity;
        uint32_t expected;
    } cases[] = {{128, 0x80007F}, {0, blue}, {255, red}};
    for (const Case &k : cases) {
        SetPanelExPageOpacity(inner, 0, k.opacity, 0);
        pumpUntilIdle();
        EXPECT_TRUE(closeTo(c.pixel(30, 20), k.expected, 2)) << k.opacity << ": " << std::hex << c.pixel(30, 20);
        EXPECT_EQ(c.pixel(5, 5), blue);
        // The alpha buffer is left transparent for the next paint.
        PanelEx *record = panelRecord(inner);
        if (record->alphaImage) {
            std::vector<uint32_t> alpha = bitmapPixels(rt::imageBitmap(record->alphaImage));
            EXPECT_EQ(std::count(alpha.begin(), alpha.end(), 0u), long(alpha.size())) << k.opacity;
        }
    }
}

// A nested page that fades out and in again, as a group of an explorer bar
// does: its opacity set without a refresh at every frame, then the outer page
// painted. The kept pictures of its layers and its border are drawn at full
// strength and stay valid through the fade: none is made anew when the page
// is opaque again, and what it shows then is what drawing shows.
TEST(PageOpacity, AFadeKeepsThePicturesOfThePagesLooks)
{
    Fill gradient(1, 0xFF204080, 0xFFE0F0FF);
    TopWindow top(340, 340);
    const INT_PTR outer = CreatePanelEx(Ostrel_Any, top, 10, 10, 320, 320, nullptr);
    HWND outerPage = AddPanelExPage(outer, -1);
    // Large enough to keep a picture of its layers and its border in bands.
    const INT_PTR inner = CreatePanelEx(Ostrel_Any, outerPage, 20, 20, 270, 270, nullptr);
    AddPanelExPage(inner, gradient.value());
    HBITMAP frame = roundedFrame();
    const RECT slice = {11, 11, 21, 21};
    SetPanelExPageBorderImage(inner, 0, frame, BORDERMASK_NONE, &slice, nullptr, 0);
    const auto shown = [&] {
        RefreshPanelEx(outer, nullptr, 0);
        pumpUntilIdle();
        return captureClient(top);
    };
    const auto fade = [&] {
        std::vector<uint32_t> last;
        for (int opacity : {200, 90, 0, 90, 200, 255}) {
            SetPanelExPageOpacity(inner, 0, opacity, 1);
            last = shown();
        }
        return last;
    };
    shown();
    ASSERT_NE(panelRecord(inner)->currentPage->borderCache, nullptr);
    const long pictures = keptLayerPicturesDrawn, bands = keptBorderBandsDrawn;
    const std::vector<uint32_t> faded = fade();
    EXPECT_EQ(keptLayerPicturesDrawn, pictures) << "the layers' picture made anew";
    EXPECT_EQ(keptBorderBandsDrawn, bands) << "the border's bands made anew";
    keepPageLayers = 0;
    EXPECT_EQ(faded, shown());
    keepPageLayers = 1;
    FreePanelEx(inner);
    FreePanelEx(outer);
    DeleteObject(frame);
}

TEST(PageNesting, NestedContainersArePaintedIntoTheOutermostBuffer)
{
    Fill greenFill(0xFF00FF00), redFill(0xFFFF0000), blueFill(0xFF0000FF);
    PagedContainer c(200, 120, greenFill.value());
    INT_PTR middle = CreatePanelEx(Ostrel_Any, c.page, 20, 20, 100, 60, nullptr);
    HWND middlePage = AddPanelExPage(middle, redFill.value());
    INT_PTR innermost = CreatePanelEx(Ostrel_Any, middlePage, 10, 10, 30, 20, nullptr);
    AddPanelExPage(innermost, blueFill.value());
    pumpUntilIdle();
    struct Probe {
        int x, y;
        uint32_t colour;
    } probes[] = {{5, 5, green}, {25, 25, red}, {35, 35, blue}, {59, 39, blue}, {60, 40, red}, {150, 100, green}};
    for (const Probe &p : probes)
        EXPECT_EQ(c.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
    EXPECT_EQ(GetPanelExBufferDC(middle), nullptr) << "a nested container has no buffer";
    EXPECT_EQ(GetPanelExBufferDC(innermost), nullptr);
    EXPECT_EQ(panelRecord(middle)->currentPage->nestedPaintState, NestedPaintState::Composed);
    EXPECT_NE(GetPanelExBufferDC(c.panel), nullptr);

    // A nested page cut by a mask lets the outer page show at its corners.
    HBITMAP frame = roundedFrame();
    const RECT slice = {11, 11, 21, 21};
    SetPanelExPageBorderImage(innermost, 0, frame, BORDERMASK_SHAPEONLY, &slice, nullptr, 1);
    RefreshPanelEx(c.panel, nullptr, 0);
    EXPECT_EQ(c.pixel(30, 30), red) << "the middle page beneath the cut-away corner";
    EXPECT_EQ(c.pixel(45, 40), blue);
    DeleteObject(frame);

    // Moving the innermost container repaints it where it now is.
    SetWindowPos(GetPanelExWindow(innermost, -1), nullptr, 50, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RefreshPanelEx(c.panel, nullptr, 0);
    EXPECT_EQ(c.pixel(35, 35), red);
    EXPECT_EQ(c.pixel(75, 55), blue);
}

// ---- The user callback -------------------------------------------------------------------------------

namespace {

struct CallbackLog {
    std::vector<UINT> messages;
    std::vector<HWND> windows;
    std::vector<LPARAM> lParams;
    COLORREF contentAtErase = CLR_INVALID, ringAtPaint = CLR_INVALID;
    bool fillCorner = false;
    bool drawOutside = false;
};
CallbackLog *callbackLog = nullptr;

LRESULT CALLBACK paintingCallback(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!callbackLog || (message != WM_ERASEBKGND && message != WM_PAINT))
        return 0;
    CallbackLog &log = *callbackLog;
    log.messages.push_back(message);
    log.windows.push_back(window);
    log.lParams.push_back(lParam);
    HDC dc = reinterpret_cast<HDC>(wParam);
    if (message == WM_ERASEBKGND) {
        log.contentAtErase = GetPixel(dc, 32, 24);
    } else {
        log.ringAtPaint = GetPixel(dc, 32, 0);
        if (log.fillCorner) {
            RECT corner = {0, 0, 4, 4};
            FillRect(dc, &corner, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        }
        if (log.drawOutside) {
            RECT outside = {-6, -6, 0, 0};
            FillRect(dc, &outside, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
    }
    return 0;
}

}  // namespace

TEST(PageCallback, ErasesAfterTheLayersAndPaintsAfterTheBorderWithItsOriginAtTheContainer)
{
    Fill redFill(0xFFFF0000);
    PagedContainer c(64, 48, redFill.value(), static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    HBITMAP frame = roundedFrame();
    const RECT slice = {11, 11, 21, 21};
    SetPanelExPageBorderImage(c.panel, 0, frame, BORDERMASK_FROMIMAGE, &slice, nullptr, 1);
    CallbackLog log;
    log.fillCorner = true;
    callbackLog = &log;
    SetPanelExCallback(c.panel, paintingCallback);
    c.refresh();
    callbackLog = nullptr;

    ASSERT_EQ(log.messages, (std::vector<UINT>{WM_ERASEBKGND, WM_PAINT}));
    EXPECT_EQ(log.windows, (std::vector<HWND>{c.page, c.page}));
    HWND panelWindow = GetPanelExWindow(c.panel, -1);
    EXPECT_EQ(log.lParams,
              (std::vector<LPARAM>{reinterpret_cast<LPARAM>(panelWindow), reinterpret_cast<LPARAM>(panelWindow)}));
    EXPECT_EQ(log.contentAtErase, RGB(255, 0, 0)) << "the layers are drawn before WM_ERASEBKGND";
    EXPECT_EQ(log.ringAtPaint, RGB(0, 0, 0)) << "the border image is drawn before WM_PAINT";
    EXPECT_EQ(c.pixel(1, 1), white) << "(0, 0) is the container's top-left";
    EXPECT_NE(c.pixel(1, 5), white) << "and the callback filled only (0, 0, 4, 4)";
    SetPanelExCallback(c.panel, nullptr);
    DeleteObject(frame);
}

TEST(PageCallback, ANestedPageDrawsBeyondItsContainerOnlyWithNoClip)
{
    Fill greenFill(0xFF00FF00), redFill(0xFFFF0000);
    PagedContainer c(120, 80, greenFill.value());
    INT_PTR inner = CreatePanelEx(Ostrel_Any, c.page, 30, 30, 40, 30, paintingCallback);
    AddPanelExPage(inner, redFill.value());
    CallbackLog log;
    log.drawOutside = true;
    callbackLog = &log;
    for (int flags : {0, PANELEXPAGE_NOCLIP}) {
        SetPanelExPageBackground(inner, 0, redFill.value(), nullptr, 0, 0, 0, 0, flags, 1);
        c.refresh();
        EXPECT_EQ(c.pixel(27, 27), flags ? black : green) << "flags " << flags;
        EXPECT_EQ(c.pixel(35, 35), red);
    }
    callbackLog = nullptr;
    ASSERT_FALSE(log.windows.empty());
    EXPECT_EQ(log.windows.back(), GetPanelExWindow(inner, 0)) << "the nested page";
}

// ---- Containers on a thread without tracking ---------------------------------------------------------

TEST(PageUntracked, AContainerOnAThreadWithoutTrackingPaintsAsARootOfItsOwn)
{
    uint32_t seen = 0, nestedSeen = 0;
    bool tracked = true;
    std::thread other([&] {
        Fill redFill(0xFFFF0000), blueFill(0xFF0000FF);
        TopWindow top;
        INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 10, 10, 100, 60, nullptr);
        HWND page = AddPanelExPage(panel, redFill.value());
        INT_PTR inner = CreatePanelEx(Ostrel_Any, page, 50, 20, 30, 20, nullptr);
        AddPanelExPage(inner, blueFill.value());
        pumpUntilIdle();
        tracked = trackedWindowOf(GetPanelExWindow(panel, -1)) != nullptr;
        Screen screen(top);
        seen = screen.at(15, 15);
        nestedSeen = screen.at(65, 35);
        FreePanelEx(panel);
    });
    other.join();
    EXPECT_FALSE(tracked);
    EXPECT_EQ(seen, red);
    EXPECT_EQ(nestedSeen, blue);
}

// ---- Standard controls on a page ------------------------------------------------------------------

TEST(PageChildren, StaticsTakeTheirBackgroundFromThePageAndControlsShowAgainAfterItRepaints)
{
    Fill vertical(1, 0xFFFF0000, 0xFF0000FF);
    PagedContainer c(200, 120, vertical.value());
    HWND label =
        CreateWindowW(L"STATIC", L"", WS_CHILD | WS_VISIBLE, 60, 30, 80, 40, c.page, nullptr, nullptr, nullptr);
    HWND button = CreateWindowW(L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 80, 60, 26, c.page,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    pumpUntilIdle();
    TrackedWindow *labelRecord = trackedWindowOf(label);
    ASSERT_NE(labelRecord, nullptr);
    EXPECT_NE(labelRecord->staticBrush, nullptr) << "cut from the buffer";
    // The static's background continues the gradient beside it, row by row.
    for (int y : {32, 50, 68})
        EXPECT_TRUE(closeTo(c.pixel(100, y), c.pixel(50, y), 2)) << y << ": " << std::hex << c.pixel(100, y);

    std::vector<uint32_t> buttonBefore;
    for (int x = 22; x < 78; x += 7)
        buttonBefore.push_back(c.pixel(x, 93));
    RefreshPanelEx(c.panel, nullptr, 0);
    pumpUntilIdle();
    std::vector<uint32_t> buttonAfter;
    for (int x = 22; x < 78; x += 7)
        buttonAfter.push_back(c.pixel(x, 93));
    EXPECT_EQ(buttonAfter, buttonBefore) << "the button paints itself again over the page";

    // Moving the static drops its brush; the next WM_CTLCOLORSTATIC cuts a new one.
    SetWindowPos(label, nullptr, 70, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    EXPECT_EQ(labelRecord->staticBrush, nullptr);
    RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_NE(labelRecord->staticBrush, nullptr);
    EXPECT_TRUE(closeTo(c.pixel(110, 60), c.pixel(50, 60), 2));
}
