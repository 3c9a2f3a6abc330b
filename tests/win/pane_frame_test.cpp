// A list box with a client edge made a pane of a SplitterEx (and so diverted
// into its page) shows on the screen, frame included, as its twin on a plain
// window does, from its first paint on. The screen is read with GetDC(NULL).
// OSTREL_ALSO_CLASSIC
#include <windows.h>
#include <gtest/gtest.h>
#include <vector>
#include "diverted_fixtures.h"

using namespace testsupport;
using namespace divertedfixtures;

namespace {

const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

// What the screen shows of a window's outer rectangle (0x00RRGGBB).
std::vector<uint32_t> screenOfWindow(HWND window, int *width, int *height)
{
    RECT r;
    GetWindowRect(window, &r);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    Dib dib(*width, *height);
    HDC screen = GetDC(nullptr);
    BitBlt(dib.dc(), 0, 0, *width, *height, screen, r.left, r.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
    std::vector<uint32_t> out(dib.bits(), dib.bits() + size_t(*width) * *height);
    for (uint32_t &p : out)
        p &= 0xFFFFFF;
    return out;
}

HWND makeList(HWND parent, RECT r)
{
    HWND list = makeChild(L"LISTBOX", L"", WS_VSCROLL | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE, r, parent);
    addItems(list, LB_ADDSTRING, 30);
    return list;
}

}  // namespace

TEST(SplitterPane, AListBoxWithAClientEdgeShowsTheFrameOfItsPlainTwin)
{
    const int width = 300, height = 200;
    PlacedWindow plainTop(20, 20, width, height), splitterTop(40 + width, 20, width, height);
    HWND first = makeList(splitterTop, {0, 0, 10, 10}), second = makeList(splitterTop, {0, 0, 10, 10});
    const INT_PTR splitter = CreateSplitterEx(splitterTop, Ostrel_Any, 0, 0, width, height, first, second, 0, 0);
    ASSERT_NE(splitter, 0);
    SetForegroundWindow(splitterTop);
    pumpUntilIdle();
    // The twin at the same place of its top window's client area.
    RECT pane = {};
    GetWindowRect(first, &pane);
    MapWindowPoints(nullptr, splitterTop, reinterpret_cast<POINT *>(&pane), 2);
    HWND twin = makeList(plainTop, pane);
    pumpUntilIdle(100);

    int w = 0, h = 0, tw = 0, th = 0;
    const std::vector<uint32_t> seen = screenOfWindow(first, &w, &h), expected = screenOfWindow(twin, &tw, &th);
    ASSERT_EQ(w, tw);
    ASSERT_EQ(h, th);
    // The frame: the ring outside the client area (and its scroll bar).
    RECT client = {};
    GetClientRect(first, &client);
    MapWindowPoints(first, nullptr, reinterpret_cast<POINT *>(&client), 2);
    RECT outer = {};
    GetWindowRect(first, &outer);
    OffsetRect(&client, -outer.left, -outer.top);
    int wrong = 0;
    POINT at = {-1, -1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const POINT p = {x, y};
            if (PtInRect(&client, p))
                continue;
            const size_t i = size_t(y) * w + x;
            if (rgbDistance(seen[i], expected[i]) > 2 && wrong++ == 0)
                at = p;
        }
    EXPECT_EQ(wrong, 0) << "first at " << at.x << "," << at.y << ": " << std::hex << seen[size_t(at.y) * w + at.x]
                        << " where the twin shows " << expected[size_t(at.y) * w + at.x];
    FreeSplitterEx(splitter);
}
