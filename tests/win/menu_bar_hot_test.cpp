// Menu bars used as a person uses them (as in menu_input_test, with its
// fixtures): whichever way a title's drop-down closes, no title is left hot
// once the pointer is on the page. OSTREL_ALSO_CLASSIC.
#include "menu_input_fixtures.h"

using namespace testsupport;
using namespace menuinput;

namespace {

const auto *started = ::testing::AddGlobalTestEnvironment(new menufixtures::RealToolkit);

}  // namespace

// However a drop-down closes, with the pointer then on the page, no title is
// left hot: the toolbar's hot item is none and the bar looks as at rest. The
// drop-down closes by a submenu item chosen with the mouse (View, UI Style,
// Office 2003), the pointer moved as a mouse moves it or by SendInput (which,
// while the menu holds the pointer grab, leaves the X server's pointer on the
// title: Wine puts its pointer back there when the menu closes, though the
// last input lay on the page), an item clicked, a second click on its title
// with the pointer then gliding onto the page, or Escape after a glide into
// it.
TEST(MenuInput, NoTitleStaysHotOnceADropDownClosesWithThePointerOnThePage)
{
    enum class Way { SubmenuItem, SubmenuItemBySendInput, Item, TitleTwice, Escape };
    struct Case {
        const char *name;
        Way way;
        UINT command;  // the command it sends, 0 none
    };
    const Case cases[] = {
        {"a submenu item chosen with the mouse", Way::SubmenuItem, 352},
        {"a submenu item chosen, moves by SendInput", Way::SubmenuItemBySendInput, 352},
        {"an item clicked", Way::Item, 101},
        {"the title clicked again, the pointer then on the page", Way::TitleTwice, 0},
        {"Escape after a glide into the drop-down", Way::Escape, 0},
    };
    MenuWindow w({L"&File", L"&Edit", L"&View"}, {fileItems, editItems, viewItems});
    // View's UI Style submenu, made before it is hung from its item.
    HMENU styles = CreateStyledPopupMenu(Ostrel_Any, 0);
    AddMenuItem(351, L"&Standard", nullptr, nullptr, nullptr, 0);
    AddMenuItem(352, L"Office 200&3", nullptr, nullptr, nullptr, 0);
    AddMenuItem(353, L"&Office 2007", nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(InsertMenuItemAt(reinterpret_cast<INT_PTR>(w.menus[2]), -1, 350, L"UI &Style", nullptr, nullptr, nullptr,
                               reinterpret_cast<INT_PTR>(styles)),
              1);
    const POINT page = {400, 200};
    for (const Case &c : cases) {
        {
            SCOPED_TRACE(c.name);
            clearCommands();
            int hot = -2;
            bool atRest = false;
            asAPerson([&] {
                POINT at = {};
                GetCursorPos(&at);
                ScreenToClient(w.owner, &at);
                if (at.x != page.x || at.y != page.y) {
                    ASSERT_TRUE(glidePointer(w.owner, at, page, 20, 10));
                }
                ASSERT_TRUE(waitForPopup(false));
                const std::vector<uint32_t> rest = settledPicture(w.owner, w.visibleBar());
                const int title = c.way == Way::SubmenuItem || c.way == Way::SubmenuItemBySendInput ? 2 : 0;
                const POINT titleMiddle = middleOf(w.titleRect(title));
                w.clickTitle(title);
                ASSERT_TRUE(waitUntil([&] { return dropDownShown(w) == title; }));
                HWND popup = shownPopup();
                switch (c.way) {
                case Way::SubmenuItem: {
                    const POINT item = middleOf(mapRect(w.itemRect(popup, 2, 2), popup, w.owner));
                    ASSERT_TRUE(glidePointer(w.owner, titleMiddle, {titleMiddle.x, item.y}, 6, 15));
                    ASSERT_TRUE(glidePointer(w.owner, {titleMiddle.x, item.y}, item, 6, 15));
                    RECT sub = {};
                    ASSERT_TRUE(waitUntil([&] { return GetMenuItemRect(nullptr, styles, 1, &sub) != 0; }))
                        << "the submenu did not open";
                    const POINT choice = middleOf(mapRect(sub, nullptr, w.owner));
                    ASSERT_TRUE(glidePointer(w.owner, item, {choice.x, item.y}, 6, 15));
                    ASSERT_TRUE(glidePointer(w.owner, {choice.x, item.y}, choice, 6, 15));
                    clickAt(w.owner, choice.x, choice.y);
                    break;
                }
                case Way::SubmenuItemBySendInput: {
                    const POINT item = middleOf(mapRect(w.itemRect(popup, 2, 2), popup, w.owner));
                    for (int y = titleMiddle.y; y < item.y; y += 6) {
                        moveMouseTo(w.owner, titleMiddle.x, y);
                        Sleep(20);
                    }
                    for (int x = titleMiddle.x; x < item.x; x += 6) {
                        moveMouseTo(w.owner, x, item.y);
                        Sleep(20);
                    }
                    moveMouseTo(w.owner, item.x, item.y);
                    RECT sub = {};
                    ASSERT_TRUE(waitUntil([&] { return GetMenuItemRect(nullptr, styles, 1, &sub) != 0; }))
                        << "the submenu did not open";
                    const POINT choice = middleOf(mapRect(sub, nullptr, w.owner));
                    for (int x = item.x; x < choice.x; x += 6) {
                        moveMouseTo(w.owner, x, item.y);
                        Sleep(20);
                    }
                    for (int y = item.y; y < choice.y; y += 6) {
                        moveMouseTo(w.owner, choice.x, y);
                        Sleep(20);
                    }
                    clickAt(w.owner, choice.x, choice.y);
                    break;
                }
                case Way::Item: {
                    const POINT item = middleOf(mapRect(w.itemRect(popup, 0, 0), popup, w.owner));
                    ASSERT_TRUE(glidePointer(w.owner, titleMiddle, {titleMiddle.x, item.y}, 6, 15));
                    ASSERT_TRUE(glidePointer(w.owner, {titleMiddle.x, item.y}, item, 6, 15));
                    clickAt(w.owner, item.x, item.y);
                    break;
                }
                case Way::TitleTwice:
                    clickAt(w.owner, titleMiddle.x, titleMiddle.y);
                    ASSERT_TRUE(waitForPopup(false));
                    ASSERT_TRUE(glidePointer(w.owner, titleMiddle, page, 6, 15));
                    break;
                case Way::Escape: {
                    const POINT item = middleOf(mapRect(w.itemRect(popup, 0, 1), popup, w.owner));
                    ASSERT_TRUE(glidePointer(w.owner, titleMiddle, {titleMiddle.x, item.y}, 6, 15));
                    ASSERT_TRUE(glidePointer(w.owner, {titleMiddle.x, item.y}, item, 6, 15));
                    tapKey(VK_ESCAPE);
                    break;
                }
                }
                ASSERT_TRUE(waitForPopup(false));
                waitForWindowThread();
                atRest = barAsAtRest(w, rest);
                hot = int(SendMessageW(w.toolbar, TB_GETHOTITEM, 0, 0));
            });
            EXPECT_EQ(hot, -1) << "a title is hot: " << w.whereThePointerIs();
            EXPECT_TRUE(atRest) << "a title is drawn hot: " << w.whereThePointerIs();
            if (c.command) {
                EXPECT_EQ(commandsAfterChoice(), std::vector<UINT>{c.command});
            } else {
                EXPECT_TRUE(commandsSeen().empty());
            }
        }
    }
    FreeMenu(reinterpret_cast<INT_PTR>(styles));
}
