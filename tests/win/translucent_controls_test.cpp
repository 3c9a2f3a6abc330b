// Standard controls on a translucent page look on the screen as the same
// controls on an opaque twin page, blended over what lies beneath at the
// page's opacity: nothing of their own pixels counts as transparent.
// OSTREL_ALSO_CLASSIC
#include <windows.h>
#include <gtest/gtest.h>
#include <vector>
#include "diverted_fixtures.h"
#include "core/system_access.h"

using namespace testsupport;
using namespace divertedfixtures;

namespace {

const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);


// A source pixel over a destination at a constant opacity, as a blend of an
// opaque source gives it.
uint32_t blended(uint32_t source, uint32_t destination, int opacity)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int s = int(source >> shift & 0xFF), d = int(destination >> shift & 0xFF);
        out |= uint32_t((s * opacity + d * (255 - opacity) + 127) / 255) << shift;
    }
    return out;
}

}  // namespace

// An outer page of one colour holds two nested containers side by side, each
// with the same controls at the same places; one of them is translucent. The
// edits have a sunken client edge: one as the system gives it (with visual
// styles its control draws a themed frame itself), one with visual styles
// turned off for it, whose plain edge the window system draws even while
// visual styles are on. Either frame must blend like the rest.
TEST(TranslucentPage, ControlsBlendAsTheirOpaqueTwinAtThePagesOpacity)
{
    const uint32_t beneath = 0x3050A0, ground = 0xE8E0C8;
    Fill outerFill(0xFF000000u | beneath), pageFill(0xFF000000u | ground);
    OnePage outer(360, 150);
    SetPanelExPageBackground(outer.panel, 0, outerFill.value(), nullptr, 0, 0, 0, 0, 0, 0);
    const int width = 160, height = 110, twinX = 10, translucentX = 190, top = 20;
    INT_PTR twin = CreatePanelEx(Ostrel_Any, outer.page, twinX, top, width, height, nullptr);
    INT_PTR translucent = CreatePanelEx(Ostrel_Any, outer.page, translucentX, top, width, height, nullptr);
    const int opacity = 128;
    for (INT_PTR panel : {twin, translucent}) {
        HWND page = AddPanelExPage(panel, pageFill.value());
        makeChild(L"STATIC", L"Static text", SS_LEFT, 0, {8, 8, 150, 28}, page);
        makeChild(L"EDIT", L"Edit text", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, {8, 40, 150, 64}, page);
        HWND plain = makeChild(L"EDIT", L"Plain edit", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, {8, 76, 150, 100}, page);
        // A list naming no class: an empty one would leave Wine's edit themed.
        ASSERT_NE(setWindowThemeProc, nullptr);
        setWindowThemeProc(plain, L" ", L" ");
    }
    SetPanelExPageOpacity(translucent, 0, opacity, 0);
    SetForegroundWindow(GetAncestor(outer.page, GA_ROOT));
    RefreshPanelEx(outer.panel, nullptr, 0);
    pumpUntilIdle();

    int stride = 0;
    const std::vector<uint32_t> screen = screenOfClient(outer.page, &stride);
    auto at = [&](int x, int y) { return screen[size_t(y) * stride + x]; };
    ASSERT_EQ(at(5, 5), beneath);
    int wrong = 0, dark = 0;
    POINT first = {-1, -1};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t opaque = at(twinX + x, top + y), seen = at(translucentX + x, top + y);
            if (rgbDistance(opaque, 0) < 64)
                ++dark;
            if (rgbDistance(seen, blended(opaque, beneath, opacity)) > 3 && wrong++ == 0)
                first = {x, y};
        }
    EXPECT_GT(dark, 20) << "the twin shows dark text";
    EXPECT_EQ(wrong, 0) << "first at " << first.x << "," << first.y << ": " << std::hex
                        << at(translucentX + first.x, top + first.y) << " where "
                        << blended(at(twinX + first.x, top + first.y), beneath, opacity) << " blends from "
                        << at(twinX + first.x, top + first.y);
    FreePanelEx(twin);
    FreePanelEx(translucent);
}
