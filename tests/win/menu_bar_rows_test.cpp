// A menu bar made on its window (not in a rebar) whose titles wrap into rows
// as the window narrows and come back into one row as it widens, read from
// the screen as a person sees it: every title drawn once, and nothing of a
// title left where it stood before the window changed. OSTREL_ALSO_CLASSIC.
#include "menu_fixtures.h"
#include <algorithm>
#include <string>

using namespace testsupport;

namespace {

const auto *started = ::testing::AddGlobalTestEnvironment(new menufixtures::RealToolkit);

const std::vector<std::wstring> titleTexts = {L"&File",   L"&Edit",  L"&View",  L"&Insert",
                                              L"F&ormat", L"&Tools", L"T&able", L"&Help"};

// What the screen shows of a window's client area once it has stopped
// changing (two reads 100 ms apart agree).
std::vector<uint32_t> settledScreen(HWND window, int *width)
{
    std::vector<uint32_t> last = screenOfClient(window, width);
    waitUntil(
        [&] {
            Sleep(100);
            std::vector<uint32_t> now = screenOfClient(window, width);
            const bool same = now == last;
            last = std::move(now);
            return same;
        },
        10000);
    return last;
}

// Text ink: a pixel dark in every channel. No background of any bar look,
// nor the window's, comes near it.
bool dark(uint32_t p)
{
    return (p >> 16 & 0xFF) < 100 && (p >> 8 & 0xFF) < 100 && (p & 0xFF) < 100;
}

struct Stray {
    int pixels = 0;
    POINT first = {-1, -1};
};

// Dark pixels of the client area outside every title: what is left of a
// title drawn where it no longer stands.
Stray strayInk(const std::vector<uint32_t> &picture, int width, const std::vector<RECT> &titles)
{
    Stray stray;
    const int height = width > 0 ? int(picture.size()) / width : 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const POINT at = {x, y};
            if (!dark(picture[size_t(y) * width + x]) ||
                std::any_of(titles.begin(), titles.end(), [&](const RECT &r) { return PtInRect(&r, at); }))
                continue;
            if (stray.pixels++ == 0)
                stray.first = at;
        }
    return stray;
}

class MenuBarRows : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(MenuBarRows, NarrowedAndWidenedTheTitlesAreDrawnOnceAndNothingStaysWhereTheyStood)
{
    const int style = GetParam();
    if (style == UISTYLE_OFFICE2007 && classicRun())
        GTEST_SKIP() << "the Office 2007 colours of this prefix draw the titles white, and a bar on a window has no "
                        "strip under them: nothing of a title is dark to follow";

    HWND owner = createTestWindow(520, 200, L"menu bar rows");
    SetWindowPos(owner, HWND_TOP, 60, 60, 0, 0, SWP_NOSIZE);
    const int id = int(CreateMenuBar(Ostrel_Any, owner, style));
    ASSERT_NE(id, 0);
    HWND toolbar = reinterpret_cast<HWND>(GetMenuHandle(id));
    for (size_t t = 0; t < titleTexts.size(); ++t) {
        AddMenuBarTitle(titleTexts[t].c_str());
        AddMenuItem(int(100 * (t + 1) + 1), L"Item", nullptr, nullptr, nullptr, 0);
    }
    SetForegroundWindow(owner);
    // Out of the window: a title under the pointer shows hot.
    SetCursorPos(0, 0);
    pumpUntilIdle(50, 3000);

    auto titleRects = [&] {
        std::vector<RECT> rects;
        for (size_t t = 0; t < titleTexts.size(); ++t) {
            RECT r = {};
            SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(t), reinterpret_cast<LPARAM>(&r));
            MapWindowPoints(toolbar, owner, reinterpret_cast<POINT *>(&r), 2);
            rects.push_back(r);
        }
        return rects;
    };
    RECT frame = {};
    GetWindowRect(owner, &frame);
    const int frameHeight = frame.bottom - frame.top;

    // The window's outer width, then what the titles must look like there.
    struct Step {
        int width;
        const char *what;
    } steps[] = {{520, "one row"},
                 {200, "narrowed into rows"},
                 {900, "widened into one row"},
                 {200, "narrowed again"},
                 {520, "back to its first width"}};
    asAPerson([&] {
        for (const Step &step : steps) {
            SetWindowPos(owner, nullptr, 0, 0, step.width, frameHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            int width = 0;
            const std::vector<uint32_t> picture = settledScreen(owner, &width);
            const std::vector<RECT> titles = titleRects();
            int rows = 1;
            for (size_t t = 1; t < titles.size(); ++t)
                rows += titles[t].top != titles[t - 1].top;
            if (step.width == 200)
                EXPECT_GT(rows, 1) << step.what << ": the titles do not wrap";
            else
                EXPECT_EQ(rows, 1) << step.what;
            for (size_t t = 0; t < titles.size(); ++t) {
                const RECT &r = titles[t];
                int ink = 0;
                for (int y = std::max<LONG>(r.top, 0); y < r.bottom && size_t(y + 1) * width <= picture.size(); ++y)
                    for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, width); ++x)
                        ink += dark(picture[size_t(y) * width + x]);
                EXPECT_GT(ink, 10) << step.what << ": title " << t << " is not seen";
            }
            const Stray stray = strayInk(picture, width, titles);
            EXPECT_EQ(stray.pixels, 0) << step.what << ": " << stray.pixels
                                       << " dark pixels outside the titles, first at (" << stray.first.x << ", "
                                       << stray.first.y << ")";
        }
    });

    FreeMenu(id);
    DestroyWindow(owner);
    pumpUntilIdle(20, 1000);
}

INSTANTIATE_TEST_SUITE_P(Styles, MenuBarRows,
                         ::testing::Values(0, UISTYLE_WHIDBEY, UISTYLE_OFFICE2003, UISTYLE_OFFICE2007),
                         [](const ::testing::TestParamInfo<int> &info) {
                             switch (info.param) {
                             case 0:
                                 return std::string("System");
                             case UISTYLE_WHIDBEY:
                                 return std::string("Whidbey");
                             case UISTYLE_OFFICE2003:
                                 return std::string("Office2003");
                             default:
                                 return std::string("Office2007");
                             }
                         });
