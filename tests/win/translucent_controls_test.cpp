// Standard controls and a Graph on a translucent page look on the screen as
// the same content on an opaque twin page, blended over what lies beneath at
// the page's opacity: nothing that GDI or GDI+ draws there counts as
// transparent, whatever alpha they leave in the page's buffer. The page's
// own built-in face blends alike. OSTREL_ALSO_CLASSIC
#include <windows.h>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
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

// An outer page of one colour holds two nested containers side by side,
// each with the same content at the same places, made by `fill` on its page;
// then one of them is made translucent. What it shows on the screen must be
// the twin's picture blended over the outer page at its opacity.
class TranslucentTwins {
public:
    static constexpr uint32_t beneath = 0x3050A0;
    static constexpr int top = 20, twinX = 10;

    TranslucentTwins(int width, int height, INT_PTR pageBackground, const std::function<void(HWND page)> &fill)
        : width_(width), height_(height), outerFill_(0xFF000000u | beneath), outer_(2 * width + 40, height + 40)
    {
        SetPanelExPageBackground(outer_.panel, 0, outerFill_.value(), nullptr, 0, 0, 0, 0, 0, 0);
        for (INT_PTR *panel : {&twin_, &translucent_}) {
            *panel = CreatePanelEx(Ostrel_Any, outer_.page, panel == &twin_ ? twinX : translucentX(), top, width,
                                   height, nullptr);
            fill(AddPanelExPage(*panel, pageBackground));
        }
    }
    ~TranslucentTwins()
    {
        FreePanelEx(twin_);
        FreePanelEx(translucent_);
    }
    TranslucentTwins(const TranslucentTwins &) = delete;
    TranslucentTwins &operator=(const TranslucentTwins &) = delete;

    int translucentX() const { return twinX + width_ + 20; }

    // Makes the second twin translucent and compares the two on the screen;
    // `shows` must hold for the opaque twin's picture (it shows what the
    // case is about), the translucent one must match its blend everywhere.
    void expectBlendedAt(int opacity, const std::function<bool(const std::vector<uint32_t> &twin)> &shows)
    {
        SetPanelExPageOpacity(translucent_, 0, opacity, 0);
        SetForegroundWindow(GetAncestor(outer_.page, GA_ROOT));
        RefreshPanelEx(outer_.panel, nullptr, 0);
        testsupport::pumpUntilIdle();

        int stride = 0;
        const std::vector<uint32_t> screen = testsupport::screenOfClient(outer_.page, &stride);
        auto at = [&](int x, int y) { return screen[size_t(y) * stride + x]; };
        ASSERT_EQ(at(5, 5), beneath);
        std::vector<uint32_t> opaque;
        int wrong = 0;
        POINT first = {-1, -1};
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const uint32_t o = at(twinX + x, top + y), seen = at(translucentX() + x, top + y);
                opaque.push_back(o);
                if (rgbDistance(seen, blended(o, beneath, opacity)) > 3 && wrong++ == 0)
                    first = {x, y};
            }
        EXPECT_TRUE(shows(opaque)) << "the opaque twin shows what the case is about";
        EXPECT_EQ(wrong, 0) << "first at " << first.x << "," << first.y << ": " << std::hex
                            << at(translucentX() + first.x, top + first.y) << " where "
                            << blended(at(twinX + first.x, top + first.y), beneath, opacity) << " blends from "
                            << at(twinX + first.x, top + first.y);
    }

private:
    int width_, height_;
    Fill outerFill_;
    OnePage outer_;
    INT_PTR twin_ = 0, translucent_ = 0;
};

// How many pixels of a picture lie within `tolerance` of a colour.
int countNear(const std::vector<uint32_t> &pixels, uint32_t colour, int tolerance)
{
    int n = 0;
    for (uint32_t p : pixels)
        n += rgbDistance(p, colour) <= tolerance ? 1 : 0;
    return n;
}

// A static, a check box and two edits with a sunken client edge: one as the
// system gives it (with visual styles its control draws a themed frame
// itself), one with visual styles turned off for it, whose plain edge the
// window system draws even while visual styles are on. Either frame must
// blend like the rest.
void makeControls(HWND page)
{
    makeChild(L"STATIC", L"Static text", SS_LEFT, 0, {8, 8, 150, 28}, page);
    makeChild(L"EDIT", L"Edit text", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, {8, 40, 150, 64}, page);
    HWND plain = makeChild(L"EDIT", L"Plain edit", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, {8, 76, 150, 100}, page);
    // A list naming no class: an empty one would leave Wine's edit themed.
    ASSERT_NE(setWindowThemeProc, nullptr);
    setWindowThemeProc(plain, L" ", L" ");
    makeChild(L"BUTTON", L"Follow the tail", BS_AUTOCHECKBOX, 0, {8, 110, 150, 134}, page);
}

bool showsDarkText(const std::vector<uint32_t> &twin)
{
    return countNear(twin, 0, 63) > 20;
}

}  // namespace

// The page's ground is a fill of its own.
TEST(TranslucentPage, ControlsBlendAsTheirOpaqueTwinAtThePagesOpacity)
{
    const Fill pageFill(0xFFE8E0C8);
    TranslucentTwins twins(160, 140, pageFill.value(), makeControls);
    twins.expectBlendedAt(128, showsDarkText);
}

// The page's ground is the built-in face a program gives a page of
// controls (the tab pane with visual styles, the button face without): the
// page and the check box on it fade alike, towards what lies beneath; also
// with a half-transparent second layer blended over the face.
TEST(TranslucentPage, ABuiltInFaceAndTheControlsOnItBlendAsTheirOpaqueTwin)
{
    const Fill tint(0x80C03060);
    for (bool tinted : {false, true}) {
        SCOPED_TRACE(tinted ? "a tint over the face" : "the face alone");
        TranslucentTwins twins(160, 140, 0, [&](HWND page) {
            if (tinted)
                SetPanelExPageBackground(reinterpret_cast<INT_PTR>(GetParent(page)), reinterpret_cast<INT_PTR>(page),
                                         tint.value(), nullptr, 0, 0, 0, 0, PANELEXPAGE_SECONDLAYER, 1);
            makeControls(page);
        });
        twins.expectBlendedAt(150, showsDarkText);
    }
}

// A Graph (frame, plot and legend, all drawn through GDI+) on a translucent
// page: its plot, legend, series, tick marks and labels blend as its opaque
// twin's do.
TEST(TranslucentPage, AGraphBlendsAsItsOpaqueTwinAtThePagesOpacity)
{
    const int width = 360, height = 280;
    const uint32_t seriesColour = 0x1060C0;
    const Fill pageFill(0xFFF0F0F0);
    TranslucentTwins twins(width, height, pageFill.value(), [&](HWND page) {
        INT_PTR graph = CreateGraph(page, Ostrel_Any, 0, 0, width, height, nullptr);
        ASSERT_NE(graph, 0);
        SetGraphTitle(graph, L"Log rate", 0xFF000000, 1);
        std::vector<double> points;
        for (int i = 0; i <= 2000; ++i) {
            points.push_back(i * 0.05);
            points.push_back(50 + 30 * std::sin(i * 0.02));
        }
        AddGraphSeries(graph, points.data(), 2001, 0xFF000000u | seriesColour, 2, 0, L"rate", 0, 0, 0, 1, 0, 1);
        SetGraphRanges(graph, 0, 100, 0, 100, 0);
    });
    twins.expectBlendedAt(150, [&](const std::vector<uint32_t> &twin) {
        return countNear(twin, seriesColour, 8) > 200 && countNear(twin, 0xFFFFFF, 0) > 1000 && showsDarkText(twin);
    });
}
