// The caret as a person sees it (run alone: it moves the pointer and types):
// an edit control clicked into, on a plain window and on a PanelEx page,
// shows a blinking caret on the screen after End, and again after a typed
// space, one space further right. The screen is read with GetDC(NULL).
// OSTREL_ALSO_CLASSIC
#include <windows.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <vector>
#include "diverted_fixtures.h"

using namespace testsupport;
using namespace divertedfixtures;

namespace {

const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);


// The columns in which two pictures of one width differ; left > right when none.
struct Columns {
    int left = INT_MAX, right = INT_MIN;
    bool any() const { return left <= right; }
};

Columns differingColumns(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int width)
{
    Columns c;
    const PixelDifference d = comparePixels(PixelArea(a, width), PixelArea(b, width), 8);
    if (d.count > 0) {
        c.left = d.bounds.left;
        c.right = d.bounds.right - 1;
    }
    return c;
}

// Watches the window on the screen until its picture has changed and come
// back (a blink: one phase, the other, the first again), or the time-out
// passed; answers the columns that changed, none when it did not blink.
Columns watchBlink(HWND window, DWORD maxMs = 8000)
{
    RECT r;
    GetClientRect(window, &r);
    const std::vector<uint32_t> first = screenOfClient(window);
    std::vector<uint32_t> other;
    Columns changed;
    pumpUntil(
        [&] {
            std::vector<uint32_t> now = screenOfClient(window);
            if (other.empty()) {
                if (now != first)
                    other = now;
                return false;
            }
            if (now != first)
                return false;
            changed = differingColumns(first, other, r.right);
            return true;
        },
        maxMs);
    return changed;
}

}  // namespace

TEST(CaretOnScreen, AnEditClickedIntoBlinksOnAPlainWindowAndOnAPage)
{
    SideBySide s(260, 90);
    auto [plain, diverted] = s.both(L"EDIT", L"caret here", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, {10, 20, 230, 46});
    pumpUntilIdle();
    struct Side {
        const char *name;
        HWND top, edit;
    } sides[] = {{"plain window", s.plain(), plain}, {"page", GetAncestor(s.page, GA_ROOT), diverted}};
    for (const Side &side : sides) {
        SetForegroundWindow(side.top);
        pumpUntilIdle();
        clickAt(side.edit, 20, 8);
        tapKey(VK_END);
        ASSERT_TRUE(pumpUntil([&] { return GetFocus() == side.edit; }, 5000)) << side.name;
        pumpUntilIdle();


        const Columns atEnd = watchBlink(side.edit);
        ASSERT_TRUE(atEnd.any()) << side.name << ": no blinking caret after End";
        EXPECT_LE(atEnd.right - atEnd.left, 3) << side.name << ": a caret is a narrow column";

        // A typed space moves the caret one space right, where it blinks on.
        typeText(L" ");
        ASSERT_TRUE(pumpUntil([&] { return GetWindowTextLengthW(side.edit) == 11; }, 5000)) << side.name;
        pumpUntilIdle();
        const Columns afterSpace = watchBlink(side.edit);
        ASSERT_TRUE(afterSpace.any()) << side.name << ": no blinking caret after a space";
        EXPECT_GT(afterSpace.left, atEnd.left) << side.name;
        EXPECT_LE(afterSpace.right - afterSpace.left, 3) << side.name;
    }
}
