// Resources of diverted rendering: create, paint and free cycles of a page
// of twenty standard controls leave the object ledger flat (buffers, their
// DCs, clip regions, brushes). OSTREL_DIVERTED_CYCLES sets the count
// (scripts/soak.sh runs the full count). OSTREL_LONG_LOOP: a longer time-out.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include "diverted_fixtures.h"
#include "gdi_ledger.h"

using namespace testsupport;
using namespace divertedfixtures;

namespace {
const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);
}  // namespace

// ---- Resources ------------------------------------------------------------------------------------

TEST(CompositionResources, PagesOfStandardControlsGiveBackEveryObject)
{
    ASSERT_TRUE(GdiLedger::install());
    LoadLibraryW(L"riched20.dll");
    PlacedWindow top(20, 20, 560, 420);
    std::vector<ControlCase> controls = standardControls();
    // Twenty in all.
    controls.push_back(
        {L"EDIT", L"multi\r\nline", ES_MULTILINE | WS_VSCROLL, WS_EX_CLIENTEDGE, {190, 310, 370, 410}, nullptr});
    controls.push_back({L"BUTTON", L"check", BS_AUTOCHECKBOX, 0, {40, 340, 140, 360}, nullptr});
    controls.push_back({L"BUTTON", L"radio", BS_AUTORADIOBUTTON, 0, {40, 370, 140, 390}, nullptr});
    controls.push_back({UPDOWN_CLASSW, L"", 0, 0, {150, 340, 170, 370}, nullptr});
    controls.push_back({WC_HEADERW, L"", 0, 0, {380, 310, 540, 330}, [](HWND w) {
                            HDITEMW item = {};
                            item.mask = HDI_TEXT | HDI_WIDTH;
                            item.cxy = 80;
                            item.pszText = const_cast<wchar_t *>(L"column");
                            SendMessageW(w, HDM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
                        }});
    controls.push_back({L"STATIC", L"", SS_ETCHEDFRAME, 0, {380, 340, 540, 360}, nullptr});
    controls.push_back({L"LISTBOX", L"", WS_BORDER | LBS_NOINTEGRALHEIGHT, 0, {380, 365, 540, 410}, [](HWND w) {
                            addItems(w, LB_ADDSTRING, 2);
                        }});
    ASSERT_EQ(controls.size(), 20u);

    auto cycle = [&] {
        Fill face(0xFF000000u | rgbOf(faceColour()));
        INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 0, 0, 560, 420, nullptr);
        HWND page = AddPanelExPage(panel, face.value());
        for (const ControlCase &c : controls) {
            HWND w = makeChild(c.className, c.text, c.style, c.exStyle, c.rect, page);
            if (c.fill)
                c.fill(w);
        }
        pumpUntilIdle(10);
        RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        pumpUntilIdle(10);
        FreePanelEx(panel);
        pumpUntilIdle(10);
    };
    cycle();  // first use makes what lasts (classes, shared print buffer, brushes)
    const GdiCounts before = GdiLedger::snapshot();
    const char *value = std::getenv("OSTREL_DIVERTED_CYCLES");
    const int cycles = value && std::atoi(value) > 0 ? std::atoi(value) : 100;
    for (int i = 0; i < cycles; ++i)
        cycle();
    const GdiCounts change = GdiLedger::snapshot() - before;
    EXPECT_TRUE(change.zero()) << cycles << " cycles: " << change.describe();
}
