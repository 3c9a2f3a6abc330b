// gradient_test.cpp - GradientFill records (stops, transparency, reads) and
// fillGradientRect for the four kinds, read back from 32-bit DIBs.
#include <windows.h>
#include <gtest/gtest.h>
#include <cmath>
#include "testsupport.h"
#include "core/gradient.h"
#include "core/system_access.h"

using namespace testsupport;

namespace {

// The record tests edit a fill's stops, compare the results with exact lists and return codes,
// then follow its lifetime through holders, serials and letting go. The painting tests share a
// fixture: each gives the bitmap a known background, paints, flushes GDI and compares pixels whose
// places follow from the rectangle and the stop positions. Kinds 0 and 1 run along x and y; kinds
// 2 and 3 run from the outline of a box or an ellipse to its centre. Colours carry alpha in the
// top byte, so a plain COLORREF counts as fully transparent.
const DWORD RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF, WHITE = 0xFFFFFFFF, BLACK = 0xFF000000;

// Owns its record, so a test that leaves early through a failed ASSERT still frees it.
struct Gradient {
    struct GradientFill *g;
    Gradient(int kind, DWORD a, DWORD b) : g(CreateGradient(kind, a, b)) {}
    ~Gradient() { FreeGradient(g); }
    std::vector<float> positions() const { return g->positions; }
};

// Close to a colour, whatever the alpha, within the rasteriser's rounding.
::testing::AssertionResult closeTo(uint32_t pixel, uint32_t colour, int tolerance = 24)
{
    int d = rgbDistance(pixel, colour);
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    char text[64];
    // The longest result is 6 + 8 + 9 + 8 = 31 characters and a terminator, well within the 64.
    snprintf(text, sizeof text, "pixel %08X, wanted %08X", unsigned(pixel), unsigned(colour));
    return ::testing::AssertionFailure() << text;
}

}  // namespace

TEST(GradientRecord, StopsStayOrderedAndUnique)
{
    Gradient t(1, RED, BLUE);
    // An ASSERT rather than an EXPECT, because the following lines read through the pointer.
    ASSERT_TRUE(t.g);
    EXPECT_EQ(t.g->stopCount, 2);
    EXPECT_EQ(AddGradientStop(t.g, 0.5f, GREEN), 1);
    EXPECT_EQ(AddGradientStop(t.g, 0.5f, WHITE), 1);  // recolours, adds nothing
    EXPECT_EQ(AddGradientStop(t.g, 0.75f, GREEN), 1);
    EXPECT_EQ(AddGradientStop(t.g, 0.25f, BLACK), 1);
    // Comparing floats exactly works here because quarters and halves have exact binary forms. The
    // stops were added as 0.5, 0.75, 0.25, so the list also proves sorting on insertion.
    EXPECT_EQ(t.positions(), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(t.g->stopCount, 5);
    EXPECT_EQ(int(t.g->colours.size()), 5);
    // 0xFFFFFFFF read as a signed 32-bit number is -1, the same value that reports a missing stop.
    // The position list above is what shows that the stop exists.
    EXPECT_EQ(GetGradientColour(t.g, 0.5f), -1) << "opaque white reads like no stop";
    // The colour comes back sign-extended to 64 bits: 0xFF000000 gives -16777216, not 4278190080.
    EXPECT_EQ(GetGradientColour(t.g, 0.25f), INT64(int32_t(BLACK)));
    EXPECT_EQ(GetGradientColour(t.g, 0.3f), -1) << "nothing is interpolated";

    // Rejected positions change nothing.
    for (float bad : {1.5f, -0.1f, NAN})
        EXPECT_EQ(AddGradientStop(t.g, bad, GREEN), 0);
    EXPECT_EQ(AddGradientStop(nullptr, 0.5f, GREEN), 0);
    EXPECT_EQ(t.g->stopCount, 5);

    // The end positions recolour the end stops.
    EXPECT_EQ(AddGradientStop(t.g, 1.0f, GREEN), 1);
    EXPECT_EQ(AddGradientStop(t.g, 0.0f, BLUE), 1);
    EXPECT_EQ(GetGradientColour(t.g, 1.0f), INT64(int32_t(GREEN)));
    EXPECT_EQ(GetGradientColour(t.g, 0.0f), INT64(int32_t(BLUE)));
    EXPECT_EQ(t.g->stopCount, 5);

    EXPECT_EQ(RemoveGradientStop(t.g, 0.5f), 1);
    EXPECT_EQ(RemoveGradientStop(t.g, 0.5f), 0);
    // The end stops cannot be removed, and 0.3 has no stop. -1 is left out of this list because it
    // is the reset request tested below.
    for (float bad : {0.0f, 1.0f, 1.5f, -1.5f, -0.5f, 0.3f, NAN})
        EXPECT_EQ(RemoveGradientStop(t.g, bad), 0) << bad;
    EXPECT_EQ(t.positions(), (std::vector<float>{0.0f, 0.25f, 0.75f, 1.0f}));

    // -1 resets to the two end stops, keeping the first and the former last colour.
    EXPECT_EQ(RemoveGradientStop(t.g, -1.0f), 1);
    EXPECT_EQ(t.positions(), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(t.g->stopCount, 2);
    // Blue and green were set by recolouring the ends, while creation used red and blue: the reset
    // keeps the current end colours.
    EXPECT_EQ(GetGradientColour(t.g, 0.0f), INT64(int32_t(BLUE)));
    EXPECT_EQ(GetGradientColour(t.g, 1.0f), INT64(int32_t(GREEN)));

    // A null fill has its own answer, -2, distinct from -1 for a missing stop.
    EXPECT_EQ(GetGradientColour(nullptr, 0.0f), -2);
    EXPECT_EQ(RemoveGradientStop(nullptr, -1.0f), 0);
    EXPECT_EQ(FreeGradient(nullptr), 0);
}

TEST(GradientRecord, HoldersKeepALetGoFillUntilTheLastDrops)
{
    struct GradientFill *g = CreateGradient(0, RED, RED);
    // Counted after the creation, so freeing this one fill must give live - 1.
    const size_t live = liveGradientFillCount();
    const uint64_t serial = gradientFillSerial(g);
    ASSERT_NE(serial, 0u);
    EXPECT_EQ(holdGradientFill(g), serial);
    EXPECT_EQ(holdGradientFill(g), serial);
    EXPECT_EQ(gradientFillHolders(g), 2);
    // Letting go answers 2 when holders defer the freeing, 1 when the fill is freed at once and 0
    // when it is not live.
    EXPECT_EQ(releaseGradientFillWhenUnused(g), 2) << "held: kept";
    // Two holds need two drops: the first leaves one holder, so the fill is still live.
    dropGradientFill(g, serial);
    EXPECT_EQ(gradientFillSerial(g), serial);
    dropGradientFill(g, serial);
    EXPECT_EQ(gradientFillSerial(g), 0u) << "freed with its last holder";
    EXPECT_EQ(liveGradientFillCount(), live - 1);

    // Nobody holds it: let go is freed at once.
    struct GradientFill *h = CreateGradient(0, RED, RED);
    EXPECT_EQ(releaseGradientFillWhenUnused(h), 1);
    EXPECT_EQ(gradientFillSerial(h), 0u);
    EXPECT_EQ(releaseGradientFillWhenUnused(h), 0) << "no longer live";

    // Taken back before the last drop: it stays.
    struct GradientFill *k = CreateGradient(0, RED, RED);
    const uint64_t kept = holdGradientFill(k);
    releaseGradientFillWhenUnused(k);
    // Cancels the pending release, so the drop that brings the holders to zero frees nothing.
    keepGradientFill(k);
    dropGradientFill(k, kept);
    EXPECT_EQ(gradientFillSerial(k), kept);

    // FreeGradient frees at once; a late drop with the old serial touches nothing.
    const uint64_t early = holdGradientFill(k);
    EXPECT_EQ(FreeGradient(k), 1);
    // The allocator may give this fill the address just freed. A pointer alone could then not tell
    // old from new, which is why a drop must also carry the matching serial.
    struct GradientFill *n = CreateGradient(0, RED, RED);
    holdGradientFill(n);
    dropGradientFill(k, early);
    dropGradientFill(n, early);
    EXPECT_EQ(gradientFillHolders(n), 1);
    dropGradientFill(n, gradientFillSerial(n));
    EXPECT_EQ(gradientFillHolders(n), 0);
    EXPECT_NE(gradientFillSerial(n), 0u) << "not let go: holders do not free it";
    FreeGradient(n);

    // Numbers that are no live fill are never held.
    EXPECT_EQ(holdGradientFill(reinterpret_cast<void *>(INT_PTR(9))), 0u);
    EXPECT_EQ(holdGradientFill(nullptr), 0u);
}

TEST(GradientRecord, PartlyTransparentFollowsTheStops)
{
    Gradient opaque(0, RED, BLUE), colorref(0, 0x0000FF, 0xFF0000);
    EXPECT_EQ(opaque.g->partlyTransparent, 0);
    EXPECT_EQ(colorref.g->partlyTransparent, 1) << "a COLORREF has alpha 0";
    AddGradientStop(opaque.g, 0.5f, 0x80FF0000);
    EXPECT_EQ(opaque.g->partlyTransparent, 1);
    // The flag is worked out from the remaining stops: with the 0x80 stop gone, both ends are
    // opaque again.
    RemoveGradientStop(opaque.g, 0.5f);
    EXPECT_EQ(opaque.g->partlyTransparent, 0);
    AddGradientStop(opaque.g, 1.0f, 0x10FFFFFF);
    EXPECT_EQ(opaque.g->partlyTransparent, 1);
    // An opaque stop added beside it keeps the answer; the translucent stop
    // made opaque again takes it back.
    AddGradientStop(opaque.g, 0.25f, 0xFF00FF00);
    EXPECT_EQ(opaque.g->partlyTransparent, 1);
    AddGradientStop(opaque.g, 1.0f, 0xFFFFFFFF);
    EXPECT_EQ(opaque.g->partlyTransparent, 0);
    AddGradientStop(opaque.g, 0.25f, 0x00000001);
    AddGradientStop(opaque.g, 0.25f, 0xFF000001);
    EXPECT_EQ(opaque.g->partlyTransparent, 0);
}

class GradientPaint : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NE(startGdiPlus(), 0u) << "GDI+ is needed for painting"; }
    // Large enough for the rectangles below, which reach x = 120 and y = 110. Googletest builds a
    // new fixture object for each test, so no pixels carry over.
    Dib dib{140, 120};
};

TEST_F(GradientPaint, OneColourFillsSolidWithTheRightCompositing)
{
    RECT r = {10, 10, 60, 40};
    Gradient opaque(0, RED, RED);
    dib.fill(0xFF00FF00);
    EXPECT_EQ(fillGradientRect(dib.dc(), opaque.g, &r), 1);
    // GDI may batch drawing calls, so the bitmap's memory is read only after a flush.
    GdiFlush();
    EXPECT_EQ(dib.pixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(dib.pixel(59, 39), 0xFFFF0000u);
    EXPECT_EQ(dib.pixel(60, 40), 0xFF00FF00u) << "right and bottom are exclusive";

    // Half-transparent red keeps its alpha over a transparent target (source over).
    Gradient half(1, 0x80FF0000, 0x80FF0000);
    dib.fill(0);
    fillGradientRect(dib.dc(), half.g, &r);
    GdiFlush();
    EXPECT_NEAR(int(dib.pixel(30, 20) >> 24), 128, 2);
    // ... and blends over an opaque one.
    dib.fill(0xFF0000FF);
    fillGradientRect(dib.dc(), half.g, &r);
    GdiFlush();
    // Alpha 128 of 255 leaves about 128 of the red and 127 of the blue, hence 0xFF800080 within a
    // small tolerance.
    EXPECT_TRUE(closeTo(dib.pixel(30, 20), 0xFF800080, 6));

    // COLORREF colours are fully transparent: nothing changes.
    Gradient colorref(1, 0x0000FF, 0xFF0000);
    dib.fill(0xFF0000FF);
    fillGradientRect(dib.dc(), colorref.g, &r);
    GdiFlush();
    EXPECT_EQ(dib.pixel(30, 20), 0xFF0000FFu);
}

TEST_F(GradientPaint, LinearStopsLieWhereTheirPositionsSay)
{
    // Vertical with stops 0, 0.25, 0.75, 1 over 100 rows.
    Gradient v(1, RED, WHITE);
    AddGradientStop(v.g, 0.25f, GREEN);
    AddGradientStop(v.g, 0.75f, BLUE);
    // The 100 rows start at y = 10, so 0.25 falls on row 35 and 0.75 on row 85. Row 109 is the
    // last one painted, just short of position 1.
    RECT r = {0, 10, 50, 110};
    dib.fill(0);
    fillGradientRect(dib.dc(), v.g, &r);
    GdiFlush();
    EXPECT_TRUE(closeTo(dib.pixel(20, 10), RED));
    EXPECT_TRUE(closeTo(dib.pixel(20, 35), GREEN));
    EXPECT_TRUE(closeTo(dib.pixel(20, 85), BLUE));
    EXPECT_TRUE(closeTo(dib.pixel(20, 109), WHITE));
    EXPECT_EQ(dib.pixel(20, 35) >> 24, 0xFFu) << "opaque stops paint opaque";

    // Horizontal with three stops along x.
    Gradient h(0, RED, BLUE);
    AddGradientStop(h.g, 0.5f, GREEN);
    // Here x runs from 20 to 120, which puts the middle stop at 70; pixel 19 must stay untouched.
    r = {20, 0, 120, 8};
    dib.fill(0);
    fillGradientRect(dib.dc(), h.g, &r);
    GdiFlush();
    EXPECT_TRUE(closeTo(dib.pixel(20, 4), RED));
    EXPECT_TRUE(closeTo(dib.pixel(70, 4), GREEN));
    EXPECT_TRUE(closeTo(dib.pixel(119, 4), BLUE));
    EXPECT_EQ(dib.pixel(19, 4), 0u);

    // Two stops: the colour changes with x only, half-way at the middle.
    Gradient two(0, BLACK, WHITE);
    dib.fill(0);
    fillGradientRect(dib.dc(), two.g, &r);
    GdiFlush();
    EXPECT_TRUE(closeTo(dib.pixel(70, 1), 0xFF808080));
    EXPECT_EQ(dib.pixel(70, 1), dib.pixel(70, 6));
}

TEST_F(GradientPaint, PathKindsHaveTheFirstColourOutsideAndTheLastAtTheCentre)
{
    Gradient box(2, RED, BLUE);
    RECT r = {0, 0, 100, 100};
    dib.fill(0);
    fillGradientRect(dib.dc(), box.g, &r);
    GdiFlush();
    EXPECT_TRUE(closeTo(dib.pixel(50, 50), BLUE, 30));
    // One pixel in from the edge is about 2% of the way to the centre, so the colour is still
    // nearly the first.
    EXPECT_TRUE(closeTo(dib.pixel(1, 50), RED, 30));
    EXPECT_TRUE(closeTo(dib.pixel(50, 98), RED, 30));

    Gradient ellipse(3, RED, BLUE);
    r = {10, 10, 110, 60};
    dib.fill(0);
    fillGradientRect(dib.dc(), ellipse.g, &r);
    GdiFlush();
    EXPECT_TRUE(closeTo(dib.pixel(60, 35), BLUE, 30));
    EXPECT_TRUE(closeTo(dib.pixel(12, 35), RED, 40));
    // The centre is (60, 35) with radii 50 and 25: (49/50)² + (24/25)² is about 1.88, well above
    // the 1 of the outline.
    EXPECT_EQ(dib.pixel(11, 11), 0u) << "the corner lies outside the ellipse";
}

TEST_F(GradientPaint, PathPresetBlendPutsInnerStopsBetweenOutlineAndCentre)
{
    // Wine's GDI+ accepts a path brush's preset blend but paints only its
    // centre and surround colours.
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        GTEST_SKIP() << "this GDI+ does not paint path preset blends";
    Gradient box(2, RED, BLUE);
    AddGradientStop(box.g, 0.5f, GREEN);
    RECT r = {0, 0, 100, 100};
    dib.fill(0);
    fillGradientRect(dib.dc(), box.g, &r);
    GdiFlush();
    // x = 25 is half-way from the left edge to the centre at 50, which is position 0.5, the green
    // stop.
    EXPECT_TRUE(closeTo(dib.pixel(25, 50), GREEN, 40));
    EXPECT_TRUE(closeTo(dib.pixel(50, 50), BLUE, 30));
}

TEST_F(GradientPaint, NothingToPaint)
{
    // Kinds 7 and -1 lie outside 0 to 3.
    Gradient h(0, RED, BLUE), v(1, RED, BLUE), other(7, RED, BLUE), negative(-1, RED, BLUE);
    // The first rectangle has no width and the second no height, each paired below with the
    // gradient that runs along the missing side.
    RECT flat = {10, 10, 10, 50}, low = {10, 10, 50, 10}, r = {10, 10, 50, 50};
    dib.fill(0);
    EXPECT_EQ(fillGradientRect(dib.dc(), h.g, &flat), 1);
    EXPECT_EQ(fillGradientRect(dib.dc(), v.g, &low), 1);
    EXPECT_EQ(fillGradientRect(dib.dc(), other.g, &r), 1);
    EXPECT_EQ(fillGradientRect(dib.dc(), negative.g, &r), 1);
    GdiFlush();
    for (int y = 0; y < dib.height(); y++)
        for (int x = 0; x < dib.width(); x++)
            ASSERT_EQ(dib.pixel(x, y), 0u) << x << "," << y;
    // Having nothing to paint still answers 1; 0 is the answer to a missing device context or
    // fill.
    EXPECT_EQ(fillGradientRect(nullptr, h.g, &r), 0);
    EXPECT_EQ(fillGradientRect(dib.dc(), nullptr, &r), 0);
}
