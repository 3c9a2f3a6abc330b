// The colour-mode switch: the scheme name, the flushing of palette caches and
// the redraw suspension of a small window tree.
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include "testsupport.h"
#include "ostrel.h"
#include "core/colour.h"
#include "menus/menu.h"

using namespace testsupport;

namespace {

// The bars register for palette changes when the toolkit starts.
struct StartedToolkit : ::testing::Environment {
    void SetUp() override { ASSERT_EQ(InitialiseToolkit(), 0); }
};
const auto *started = ::testing::AddGlobalTestEnvironment(new StartedToolkit);

// Puts the colour state back as the start leaves it.
class ColourMode : public ::testing::Test {
protected:
    void SetUp() override { initialiseColourTables(); }
    void TearDown() override
    {
        currentColourMode = 0;
        colourSchemeName.clear();
        systemColourSchemeName.clear();
        initialiseColourTables();
    }
};

HWND child(HWND parent, bool visible)
{
    return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | (visible ? WS_VISIBLE : 0), 0, 0, 20, 20, parent, nullptr,
                           nullptr, nullptr);
}

// Whether the blit cache of Office 2003 role 7 still existed when the probe
// first heard WM_SETREDRAW: the suspension must come before the flush.
bool cacheAliveAtFirstSuspend;
int suspendsSeen;
WNDPROC probedProc;

LRESULT CALLBACK probeProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_SETREDRAW && suspendsSeen++ == 0)
        cacheAliveAtFirstSuspend = office2003PaletteArray[7].cacheDC != nullptr;
    return CallWindowProcW(probedProc, w, m, wp, lp);
}

}  // namespace

TEST_F(ColourMode, ModeSwitchSuspendsAndRedrawsDirectChildren)
{
    HWND top = createTestWindow(200, 100, L"colour mode");
    HWND shown = child(top, true);
    HWND hidden = child(top, false);
    HWND grandchild = child(shown, true);
    HWND hiddenTop = createTestWindow(100, 100, L"hidden");
    ShowWindow(hiddenTop, SW_HIDE);
    HWND childOfHidden = child(hiddenTop, true);
    pumpUntilIdle();

    probedProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(shown, GWLP_WNDPROC, LONG_PTR(probeProc)));
    MenuRecord &menu = menuList.append(MenuRecord{});
    menu.cachedWidth = 50;
    menu.cachedHeight = 70;
    MessageRecorder recorder;
    recorder.onlyMessages({WM_SETREDRAW});
    for (HWND w : {shown, hidden, grandchild, childOfHidden})
        recorder.watch(w);

    // Unknown modes change nothing and send nothing.
    currentColourMode = 3;
    colourSchemeName = L"silver";
    EXPECT_EQ(SetUIColourMode(10), 0);
    EXPECT_EQ(SetUIColourMode(-1), 0);
    EXPECT_EQ(GetUIColourMode(), 3);
    EXPECT_STREQ(GetColourSchemeName(), L"silver");
    EXPECT_TRUE(recorder.messages().empty());

    // A blit cache that the switch must release.
    HDC screen = GetDC(nullptr);
    office2003PaletteArray[7].cacheDC = CreateCompatibleDC(screen);
    office2003PaletteArray[7].cacheBitmap = CreateCompatibleBitmap(screen, 2, 2);
    ReleaseDC(nullptr, screen);

    EXPECT_EQ(SetUIColourMode(7), 1);
    EXPECT_EQ(GetUIColourMode(), 7);
    EXPECT_EQ(colourSchemeName, L"olive");
    EXPECT_STREQ(GetColourSchemeName(), L"olive");
    EXPECT_EQ(GetUIColourScheme(), 2);
    EXPECT_EQ(office2003PaletteArray[7].cacheDC, nullptr);
    EXPECT_TRUE(cacheAliveAtFirstSuspend);
    EXPECT_EQ(menu.cachedWidth, 0);
    EXPECT_EQ(menu.cachedHeight, 0);
    // The switch's own suspension comes first, before any cache is flushed;
    // the skin refresh under the new scheme name suspends the same children again.
    const std::vector<ExpectedMessage> offOnTwice = {
        {WM_SETREDRAW, MSG_WPARAM, 0, 0},
        {WM_SETREDRAW, MSG_WPARAM, 1, 0},
        {WM_SETREDRAW, MSG_WPARAM, 0, 0},
        {WM_SETREDRAW, MSG_WPARAM, 1, 0},
    };
    std::string why;
    EXPECT_TRUE(recorder.matches(shown, offOnTwice, &why)) << why;
    for (HWND w : {hidden, grandchild, childOfHidden})
        EXPECT_TRUE(recorder.messagesOf(w).empty());

    // Switching to the mode already set runs the whole sequence again.
    recorder.clear();
    EXPECT_EQ(SetUIColourMode(7), 1);
    EXPECT_TRUE(recorder.matches(shown, offOnTwice, &why)) << why;

    // The automatic modes clear the name; the system's name shows through.
    systemColourSchemeName = L"grey";
    EXPECT_EQ(SetUIColourMode(5), 1);
    EXPECT_EQ(colourSchemeName, L"");
    EXPECT_STREQ(GetColourSchemeName(), L"grey");
    const wchar_t *names[] = {L"", L"blue", L"olive", L"silver", L"grey", L"", L"blue", L"olive", L"silver", L"grey"};
    for (int mode = 0; mode <= 9; ++mode) {
        EXPECT_EQ(SetUIColourMode(mode), 1);
        EXPECT_EQ(colourSchemeName, names[mode]) << mode;
    }
    systemColourSchemeName.clear();
    menuList.clear();
    DestroyWindow(top);
    DestroyWindow(hiddenTop);
}

TEST_F(ColourMode, SchemeNameIsLowerCasedAndTrimmed)
{
    EXPECT_EQ(setColourSchemeName(L"  Silver  "), 1);
    EXPECT_EQ(colourSchemeName, L"silver");
    EXPECT_EQ(setColourSchemeName(L"\tOlive "), 1);
    EXPECT_EQ(colourSchemeName, L"\tolive");  // only spaces are trimmed
    EXPECT_EQ(setColourSchemeName(L"   "), 1);
    EXPECT_EQ(colourSchemeName, L"");
}
