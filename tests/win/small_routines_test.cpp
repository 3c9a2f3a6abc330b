// Small drawing and value routines: the drop-down triangle, the words of
// message parameters and the optional out-value.
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include "testsupport.h"
#include "runtime/selected_object.h"
#include "core/small_routines.h"

using namespace testsupport;

// Draws the arrow into a white DIB with a margin of 2 around the box and
// checks what the corners fix: the whole top row of the box, a bottom row
// holding only the apex, and nothing outside the box.
static void checkArrow(int width, int height, int apexX)
{
    const int x = 2, y = 2;
    Dib dib(width + 4, height + 4);
    dib.fill(0xFFFFFFFF);
    EXPECT_EQ(drawDropDownArrow(dib.dc(), x, y, width, height, RGB(0, 0, 0)), 0);
    GdiFlush();
    auto set = [&](int px, int py) { return (dib.pixel(px, py) & 0xFFFFFF) == 0; };
    for (int py = 0; py < dib.height(); ++py)
        for (int px = 0; px < dib.width(); ++px) {
            bool inBox = px >= x && px < x + width && py >= y && py < y + height;
            bool expected;
            if (!inBox)
                expected = false;
            else if (py == y)
                expected = true;
            else if (py == y + height - 1)
                expected = px == x + apexX;
            else
                continue;  // inner rows: the rasteriser's choice
            EXPECT_EQ(set(px, py), expected) << width << " x " << height << " at (" << px - x << ", " << py - y << ")";
        }
}

TEST(SmallRoutines, DropDownArrowCorners)
{
    checkArrow(7, 4, 3);  // at (10, 20) that is (13, 23), (10, 20), (16, 20)
    checkArrow(6, 4, 2);  // two middle columns: the left one
    checkArrow(9, 5, 4);
}

TEST(SmallRoutines, DropDownArrowRestoresTheDeviceContext)
{
    Dib dib(8, 8);
    HGDIOBJ pen = GetCurrentObject(dib.dc(), OBJ_PEN), brush = GetCurrentObject(dib.dc(), OBJ_BRUSH);
    drawDropDownArrow(dib.dc(), 0, 0, 8, 8, RGB(255, 0, 0));
    EXPECT_EQ(GetCurrentObject(dib.dc(), OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(dib.dc(), OBJ_BRUSH), brush);
}

TEST(SmallRoutines, Words)
{
    struct {
        int32_t value;
        uint32_t high, low;
    } words[] = {
        {-1, 65535, 65535}, {3 * 65536 + 22, 3, 22},      {0, 0, 0}, {int32_t(0x80000000u), 0x8000, 0},
        {-65536, 65535, 0}, {0x7FFF8001, 0x7FFF, 0x8001},
    };
    for (const auto &w : words) {
        EXPECT_EQ(getHighWord(w.value), w.high) << w.value;
        EXPECT_EQ(getLowWord(w.value), w.low) << w.value;
    }
    struct {
        int64_t low, high, packed;
    } packs[] = {
        {5, 2, 2 * 65536 + 5}, {65536 + 5, 2, 2 * 65536 + 5},  {5, -1, -65531},
        {-1, 0, 65535},        {0, 0x18000, -32768 * 65536LL}, {0xFFFF, 0x7FFF, 0x7FFFFFFF},
    };
    for (const auto &p : packs)
        EXPECT_EQ(packWords(p.low, p.high), p.packed) << p.low << ", " << p.high;
}

TEST(SmallRoutines, StoreOutValueAndDelete)
{
    int32_t out = 7;
    EXPECT_EQ(storeOutValue(&out, -42), 1);
    EXPECT_EQ(out, -42);
    EXPECT_EQ(storeOutValue(nullptr, 5), 0);

    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_TRUE(deleteGdiObject(brush));
    EXPECT_EQ(GetObjectType(brush), 0u);
}

// A selection for a scope puts back what it replaced however the scope is
// left; one that selected nothing (a null object, or one the DC refuses)
// touches nothing at its end.
TEST(SmallRoutines, SelectedObjectPutsBackWhatItReplaced)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
    HPEN other = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
    HGDIOBJ original = GetCurrentObject(dc, OBJ_PEN);
    auto leaveEarly = [&](bool early) {
        SelectedObject selected(dc, pen);
        EXPECT_EQ(selected.previous(), original);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
        if (early)
            return;
        SelectObject(dc, other);  // what the scope did in between is undone too
    };
    for (bool early : {true, false}) {
        leaveEarly(early);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), original) << "early " << early;
    }

    {
        SelectedObject selected(dc, pen);
        selected.restore();
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), original);
        SelectObject(dc, other);
    }
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), other) << "restored once, not again at the end";
    SelectObject(dc, original);

    struct Case {
        const char *what;
        HGDIOBJ object;
    } nothing[] = {{"null object", nullptr}, {"deleted object", nullptr}};
    HPEN gone = CreatePen(PS_SOLID, 1, RGB(7, 8, 9));
    DeleteObject(gone);
    nothing[1].object = gone;
    for (const Case &c : nothing) {
        {
            SelectedObject selected(dc, c.object);
            EXPECT_EQ(selected.previous(), nullptr) << c.what;
            SelectObject(dc, other);
        }
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), other) << c.what;
        SelectObject(dc, original);
    }
    DeleteDC(dc);
    DeleteObject(pen);
    DeleteObject(other);
}
