// Styled popup menus: shown at a point for an owner, tracked by the system's
// menu loop with the toolkit's popup procedure on its windows, an item chosen
// from the keyboard, closing, refusals, and open/close cycles on the ledger.
#include "menu_fixtures.h"
#include "bars/menu_tracking.h"
#include "bars/popup_menu.h"
#include "bars/styled_popup.h"

using namespace testsupport;
using namespace menufixtures;

namespace {

const auto *started = ::testing::AddGlobalTestEnvironment(new StartedToolkit);

class StyledPopup : public ::testing::Test {
protected:
    void TearDown() override { FreeMenu(-1); }
};

HMENU threeItemMenu(int style)
{
    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, style);
    AddMenuItem(701, L"One", nullptr, nullptr, nullptr, 0);
    AddMenuItem(702, L"Two$Ctrl+T", nullptr, nullptr, nullptr, 0);
    AddMenuItem(703, L"Three", nullptr, nullptr, nullptr, 0);
    return menu;
}

} // namespace

TEST_F(StyledPopup, Probe)
{
    for (int style : {0, UISTYLE_WHIDBEY, UISTYLE_OFFICE2003, UISTYLE_OFFICE2007}) {
        MenuSession session;
        HMENU menu = threeItemMenu(style);
        HWND popup = nullptr;
        size_t states = 0;
        session.script({[&] {
            popup = newestPopupWindow;
            states = popupMenuList.count();
        }});
        EXPECT_EQ(session.show(reinterpret_cast<INT_PTR>(menu), 100, 100), 1);
        printf("style %x popup %p states %zu draw %d timedout %d\n", style, (void*)popup, states, session.drawItemCount(), session.timedOut());
        FreeMenu(reinterpret_cast<INT_PTR>(menu));
    }
}
