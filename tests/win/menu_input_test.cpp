// Menu bars used as a person uses them, with real input only (pointer moves,
// clicks and keys through SendInput, glides of the pointer through the X
// server) and nothing sent that the window system would not send itself;
// what counts is what the windows show. Titles are seen whole; a drop-down
// opens at the bar's visible bottom and shows every item at its first, second
// and fifth opening alike; six titles are all visible and each opens its own
// menu on a click; Alt+letter, F10, Left, Right, Down, Enter and Escape work
// the bar, and an item chosen with Enter sends its command once and no other
// command reaches the window; a glide along the titles opens each title's
// menu in turn; a click on the open title closes its menu, and a quick click
// after it opens the menu again.
// OSTREL_ALSO_CLASSIC.
#include "menu_input_fixtures.h"
#include "core/ui_element.h"
#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace testsupport;
using namespace menuinput;

namespace {

const auto *started = ::testing::AddGlobalTestEnvironment(new menufixtures::RealToolkit);

}  // namespace


TEST(MenuInput, TitlesAreSeenWholeAndTheDropDownOpensAtTheBarsVisibleBottom)
{
    MenuWindow w({L"&File", L"&Edit"}, {fileItems, editItems});
    asAPerson([&] {
        int width = 0, height = 0;
        const std::vector<uint32_t> picture = settledPicture(w.owner, &width, &height);
        const RECT bar = w.visibleBar();
        ASSERT_GT(bar.bottom, bar.top + 1);
        const uint32_t background = picture[size_t(bar.top + 1) * width + bar.right - 2];
        // Each title's text, drawn apart in the menu font, against what the bar shows.
        for (size_t t = 0; t < w.titles.size(); ++t) {
            const RECT title = w.titleRect(int(t));
            Dib text(title.right - title.left, title.bottom - title.top);
            text.fill(0xFFFFFF);
            HGDIOBJ old = SelectObject(text.dc(), GetMenuFont());
            SetBkMode(text.dc(), TRANSPARENT);
            SetTextColor(text.dc(), 0);
            RECT box = {0, 0, text.width(), text.height()};
            // Without the access key's underline: the bar shows it only for the keyboard.
            std::wstring plain = w.titles[t];
            plain.erase(std::remove(plain.begin(), plain.end(), L'&'), plain.end());
            DrawTextW(text.dc(), plain.c_str(), -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
            SelectObject(text.dc(), old);
            GdiFlush();
            std::vector<uint32_t> drawn(text.bits(), text.bits() + size_t(text.width()) * text.height());
            for (uint32_t &p : drawn)
                p &= 0xFFFFFF;
            const int wanted = inkRows(drawn, text.width(), text.height(), box, 0xFFFFFF);
            RECT seen = {};
            IntersectRect(&seen, &title, &bar);
            EXPECT_TRUE(EqualRect(&seen, &title))
                << "title " << t << " (" << title.top << " to " << title.bottom << ") reaches outside the visible bar ("
                << bar.top << " to " << bar.bottom << ")";
            EXPECT_GE(inkRows(picture, width, height, seen, background), wanted)
                << "title " << t << " is cut: its rows of text do not all show";
        }

        w.clickTitle(0);
        ASSERT_TRUE(waitForPopup(true));
        RECT popup = {};
        GetWindowRect(shownPopup(), &popup);
        const RECT barOnScreen = mapRect(bar, w.owner, nullptr);
        // The title's bottom row and the menu's top may share one line.
        EXPECT_GE(popup.top, barOnScreen.bottom - 1) << "the drop-down covers the bar";
        EXPECT_LE(popup.top, barOnScreen.bottom) << "the drop-down opens below the bar's visible bottom";
        EXPECT_LE(std::abs(w.popupLeftToTitle(shownPopup(), 0)), 2);
        tapKey(VK_ESCAPE);
        EXPECT_TRUE(waitForPopup(false));
    });
}

TEST(MenuInput, EveryOpeningOfADropDownShowsEveryItemAsTheFirstDid)
{
    MenuWindow w({L"&File", L"&Edit"}, {fileItems, editItems});
    asAPerson([&] {
        std::vector<int> first;
        for (int opening = 1; opening <= 5; ++opening) {
            w.clickTitle(0);
            ASSERT_TRUE(waitForPopup(true)) << "opening " << opening;
            if (opening == 1 || opening == 2 || opening == 5) {
                const std::vector<int> ink = itemInk(w, shownPopup(), 0, fileItems.size());
                if (opening == 1) {
                    first = ink;
                    for (size_t i = 0; i < ink.size(); ++i) {
                        if (!fileItems[i].empty()) {
                            EXPECT_GT(ink[i], 20) << "item " << i << " shows nothing";
                        }
                    }
                } else {
                    for (size_t i = 0; i < ink.size(); ++i)
                        EXPECT_GE(ink[i], first[i] * 9 / 10)
                            << "opening " << opening << ", item " << i << ": " << ink[i] << " against " << first[i];
                }
            }
            // Closed by a click outside the menu, in the window.
            clickAt(w.owner, 400, 200);
            ASSERT_TRUE(waitForPopup(false)) << "opening " << opening;
        }
    });
    EXPECT_TRUE(commandsSeen().empty());
}

TEST(MenuInput, SixTitlesAreAllSeenAndEachOpensItsOwnMenuOnAClick)
{
    const std::vector<std::wstring> titles = {L"&Alpha", L"&Bravo", L"&Charlie", L"&Delta", L"&Echo", L"F&oxtrot"};
    std::vector<std::vector<std::wstring>> items;
    for (size_t t = 0; t < titles.size(); ++t)
        items.push_back({L"Item " + std::to_wstring(t)});
    MenuWindow w(titles, items);
    asAPerson([&] {
        const RECT bar = w.visibleBar();
        for (int t = 0; t < int(titles.size()); ++t) {
            const RECT title = w.titleRect(t);
            // Where a person sees the title and would click it.
            const POINT centre = {(title.left + title.right) / 2, (title.top + title.bottom) / 2};
            EXPECT_TRUE(PtInRect(&bar, centre) && title.right <= bar.right)
                << "title " << t << " (" << title.left << ", " << title.top << ", " << title.right << ", "
                << title.bottom << ") lies outside the visible bar (" << bar.left << ", " << bar.top << ", "
                << bar.right << ", " << bar.bottom << ")";
            clearCommands();
            w.clickTitle(t);
            ASSERT_TRUE(waitForPopup(true)) << "title " << t << " opens nothing";
            HWND popup = shownPopup();
            EXPECT_LE(std::abs(w.popupLeftToTitle(popup, t)), 2) << "title " << t;
            EXPECT_TRUE(waitUntil([&] { return itemInk(w, popup, t, 1)[0] > 20; })) << "title " << t;
            const RECT item = w.itemRect(popup, t, 0);
            clickAt(popup, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
            ASSERT_TRUE(waitForPopup(false));
            EXPECT_EQ(commandsAfterChoice(), std::vector<UINT>{UINT(100 * (t + 1) + 1)}) << "title " << t;
        }
    });
    // The window made narrower than the titles: they stand in rows, all seen,
    // and the last still opens its menu.
    RECT frame = {};
    GetWindowRect(w.owner, &frame);
    SetWindowPos(w.owner, nullptr, 0, 0, 200, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
    pumpUntilIdle(50, 2000);
    asAPerson([&] {
        const RECT bar = w.visibleBar();
        for (int t = 0; t < int(titles.size()); ++t) {
            const RECT title = w.titleRect(t);
            const POINT centre = {(title.left + title.right) / 2, (title.top + title.bottom) / 2};
            EXPECT_TRUE(PtInRect(&bar, centre)) << "narrow window: title " << t << " lies outside the visible bar";
        }
        const int last = int(titles.size()) - 1;
        w.clickTitle(last);
        ASSERT_TRUE(waitForPopup(true)) << "narrow window: the last title opens nothing";
        EXPECT_LE(std::abs(w.popupLeftToTitle(shownPopup(), last)), 2);
        tapKey(VK_ESCAPE);
        EXPECT_TRUE(waitForPopup(false));
    });
}

TEST(MenuInput, TheKeyboardWorksTheBarAndEnterSendsTheChosenItemOnce)
{
    MenuWindow w({L"&File", L"&Edit"}, {fileItems, editItems});
    asAPerson([&] {
        // The reference: File as a click shows it.
        w.clickTitle(0);
        ASSERT_TRUE(waitForPopup(true));
        const std::vector<int> clicked = itemInk(w, shownPopup(), 0, fileItems.size());
        tapKey(VK_ESCAPE);
        ASSERT_TRUE(waitForPopup(false));

        // Alt+F opens File with its first item selected and every item shown.
        pressChord(VK_MENU, 'F');
        ASSERT_TRUE(waitForPopup(true)) << "Alt+F opens nothing";
        EXPECT_LE(std::abs(w.popupLeftToTitle(shownPopup(), 0)), 2);
        std::vector<int> ink = itemInk(w, shownPopup(), 0, fileItems.size());
        for (size_t i = 1; i < ink.size(); ++i)
            EXPECT_GE(ink[i], clicked[i] * 9 / 10) << "Alt+F, item " << i;
        EXPECT_GT(ink[0], clicked[0]) << "the first item is not shown selected";
        // Escape closes it and leaves the bar; F10 and Enter open File again.
        tapKey(VK_ESCAPE);
        ASSERT_TRUE(waitForPopup(false));
        tapKey(VK_F10);
        tapKey(VK_RETURN);
        ASSERT_TRUE(waitForPopup(true)) << "F10, Enter opens nothing";
        EXPECT_LE(std::abs(w.popupLeftToTitle(shownPopup(), 0)), 2);
        tapKey(VK_ESCAPE);
        ASSERT_TRUE(waitForPopup(false));

        // F10, Right, Down: Edit, every item shown; Right inside it goes round to File.
        tapKey(VK_F10);
        tapKey(VK_RIGHT);
        tapKey(VK_DOWN);
        ASSERT_TRUE(waitForPopup(true)) << "F10, Right, Down opens nothing";
        EXPECT_LE(std::abs(w.popupLeftToTitle(shownPopup(), 1)), 2);
        ink = itemInk(w, shownPopup(), 1, editItems.size());
        for (size_t i = 0; i < ink.size(); ++i)
            EXPECT_GT(ink[i], 20) << "Edit, item " << i;
        tapKey(VK_RIGHT);
        ASSERT_TRUE(waitUntil([&] { return shownPopup() && std::abs(w.popupLeftToTitle(shownPopup(), 0)) <= 2; }))
            << "Right does not move to File";
        EXPECT_TRUE(commandsSeen().empty()) << "a command reached the window: " << commandsSeen().front();

        // Down to "Open...", Enter: its command, once, and no other.
        tapKey(VK_DOWN);
        tapKey(VK_RETURN);
        ASSERT_TRUE(waitForPopup(false));
        EXPECT_EQ(commandsAfterChoice(), std::vector<UINT>{102});
        for (int key : {VK_MENU, VK_F10, VK_RETURN, VK_DOWN, VK_RIGHT, VK_ESCAPE})
            EXPECT_EQ(GetAsyncKeyState(key) & 0x8000, 0) << "key " << key << " left down";
    });
    EXPECT_EQ(GetFocus(), w.owner);
}


// A drop-down opened with the pointer answers the keys as one opened with
// the keyboard does, and once the bar is left no title is drawn hot.
TEST(MenuInput, KeysWorkADropDownOpenedWithThePointerAndNoTitleStaysHot)
{
    enum class Pointer { OnTitle, InDropDown, InWindow, Away };
    struct Case {
        const char *name;
        bool clickFile;           // the person opens File with a click first
        Pointer pointer;          // then puts the pointer there
        std::vector<WORD> keys;   // and taps these keys (VK_MENU: Alt alone)
        int opened;               // title whose menu is then open, -1 none
        bool barAtRest;           // no title is then drawn hot
        bool altFOpensFileAfter;  // the keyboard still works the bar after
    };
    const Case cases[] = {
        {"click File, Right on the title", true, Pointer::OnTitle, {VK_RIGHT}, 1, false, false},
        {"click File, Right in the drop-down", true, Pointer::InDropDown, {VK_RIGHT}, 1, false, false},
        {"click File, Right in the window", true, Pointer::InWindow, {VK_RIGHT}, 1, false, false},
        {"click File, Left", true, Pointer::InWindow, {VK_LEFT}, 2, false, false},
        {"click File, Right, Right", true, Pointer::InWindow, {VK_RIGHT, VK_RIGHT}, 2, false, false},
        {"click File, glide in, Escape", true, Pointer::InDropDown, {VK_ESCAPE}, -1, false, true},
        {"click File, glide in, Escape, Right, Down",
         true,
         Pointer::InDropDown,
         {VK_ESCAPE, VK_RIGHT, VK_DOWN},
         -1,
         false,
         true},
        {"Alt, Up", false, Pointer::Away, {VK_MENU, VK_UP}, -1, true, true},
        {"Alt, Right, Up", false, Pointer::Away, {VK_MENU, VK_RIGHT, VK_UP}, -1, true, true},
    };
    MenuWindow w({L"&File", L"&Edit", L"&View"}, {fileItems, editItems, viewItems});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearCommands();
        asAPerson([&] {
            moveMouseTo(w.owner, 400, 200);
            ASSERT_TRUE(waitForPopup(false));
            Sleep(300);
            moveMouseTo(w.owner, 400, 200);
            Sleep(200);
            const std::vector<uint32_t> rest = screenPicture(w.owner, w.visibleBar());
            ASSERT_TRUE(barAsAtRest(w, rest));
            if (c.clickFile) {
                w.clickTitle(0);
                ASSERT_TRUE(waitForPopup(true));
            }
            const RECT file = w.titleRect(0);
            switch (c.pointer) {
            case Pointer::OnTitle:
                moveMouseTo(w.owner, (file.left + file.right) / 2 + 1, (file.top + file.bottom) / 2);
                break;
            case Pointer::InDropDown: {
                // Down from the title into the first item, a few pixels at a time.
                HWND popup = shownPopup();
                const RECT item = mapRect(w.itemRect(popup, 0, 0), popup, w.owner);
                for (int y = (file.top + file.bottom) / 2; y < (item.top + item.bottom) / 2; y += 3) {
                    moveMouseTo(w.owner, (file.left + file.right) / 2, y);
                    Sleep(20);
                }
                moveMouseTo(w.owner, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
                break;
            }
            case Pointer::InWindow:
                moveMouseTo(w.owner, 400, 200);
                break;
            case Pointer::Away:
                break;
            }
            Sleep(200);
            for (WORD key : c.keys) {
                tapKey(key);
                Sleep(150);
            }
            if (c.opened >= 0) {
                EXPECT_TRUE(titleMenuShown(w, c.opened)) << "the menu of title " << c.opened << " is not open";
            } else {
                EXPECT_TRUE(waitForPopup(false)) << "a menu is still open";
            }
            if (c.barAtRest) {
                EXPECT_TRUE(barAsAtRest(w, rest)) << c.name << ": a title is still drawn hot";
            }
            tapKey(VK_ESCAPE);
            tapKey(VK_ESCAPE);
            ASSERT_TRUE(waitForPopup(false));
            if (c.altFOpensFileAfter) {
                pressChord(VK_MENU, 'F');
                EXPECT_TRUE(titleMenuShown(w, 0)) << "Alt+F opens nothing afterwards";
                tapKey(VK_ESCAPE);
                EXPECT_TRUE(waitForPopup(false));
            }
        });
    }
    EXPECT_TRUE(commandsSeen().empty());
}

// Office titles at rest are read against what the bar shows behind them: the
// grey scheme (the automatic choice without visual styles) has white titles
// meant for its dark band, which a bar on the window, or in a rebar that
// paints no band bitmap, does not show.
TEST(MenuInput, OfficeTitlesAtRestStandOutFromTheBarBehindThem)
{
    enum class Place { OnTheWindow, InARebar };
    for (Place place : {Place::OnTheWindow, Place::InARebar})
        for (int style : {UISTYLE_OFFICE2003, UISTYLE_OFFICE2007})
            for (int mode : {UICOLOURMODE_DEFAULT, UICOLOURMODE_DEFAULT_GREY}) {
                SCOPED_TRACE(std::string(place == Place::InARebar ? "in a rebar" : "on the window") + ", style " +
                             std::to_string(style) + ", colour mode " + std::to_string(mode));
                SetUIColourMode(mode);
                MenuWindow w({L"&File", L"&Edit"}, {fileItems, editItems});
                SetMenuUIStyle(w.id, style);
                INT_PTR rebar = 0;
                if (place == Place::InARebar) {
                    rebar = CreateRebar(Ostrel_Any, w.owner, nullptr, RBS_VARHEIGHT | style, 0);
                    AddRebarBand(reinterpret_cast<INT_PTR>(w.toolbar), L"", 0, 0, 0, nullptr, RBBS_NOGRIPPER);
                    SendMessageW(w.owner, WM_SIZE, SIZE_RESTORED, MAKELPARAM(520, 260));
                }
                RedrawWindow(w.owner, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                pumpUntilIdle(50, 3000);
                for (int t = 0; t < 2; ++t) {
                    const RECT r = w.titleRect(t);
                    const int width = r.right - r.left, height = r.bottom - r.top;
                    // The bar's colour: the one most of the title shows.
                    std::vector<uint32_t> picture;
                    uint32_t bar = 0;
                    waitUntil(
                        [&] {
                            picture = screenPicture(w.owner, r);
                            std::vector<uint32_t> sorted = picture;
                            std::sort(sorted.begin(), sorted.end());
                            size_t best = 0;
                            for (size_t i = 0, run = 0; i < sorted.size(); ++i) {
                                run = i > 0 && sorted[i] == sorted[i - 1] ? run + 1 : 1;
                                if (run > best) {
                                    best = run;
                                    bar = sorted[i];
                                }
                            }
                            return inkIn(picture, width, height, {0, 0, width, height}, bar) >= 12;
                        },
                        2000);
                    EXPECT_GE(inkIn(picture, width, height, {0, 0, width, height}, bar), 12)
                        << "title " << t << ": its text hardly differs from the bar's " << std::hex << bar;
                }
                if (rebar)
                    FreeRebar(rebar);
            }
    SetUIColourMode(UICOLOURMODE_DEFAULT);
}

TEST(MenuInput, NoShortcutFiresWhileAMenuIsOpen)
{
    MenuWindow w({L"&File", L"&Edit"}, {fileItems, editItems});
    asAPerson([&] {
        const auto ctrlN = [] { pressChord(VK_CONTROL, 'N'); };
        // Closed, Ctrl+N sends New: the shortcut is there.
        ctrlN();
        EXPECT_EQ(commandsAfterChoice(), std::vector<UINT>{101});
        clearCommands();
        for (int t : {0, 1}) {
            w.clickTitle(t);
            ASSERT_TRUE(waitForPopup(true));
            ctrlN();
            Sleep(300);
            EXPECT_TRUE(commandsSeen().empty()) << "title " << t << " open: Ctrl+N sent " << commandsSeen().front();
            EXPECT_TRUE(titleMenuShown(w, t)) << "title " << t << ": Ctrl+N closed the menu";
            tapKey(VK_ESCAPE);
            ASSERT_TRUE(waitForPopup(false));
        }
    });
}

// The Office looks show their image column beside every item, at the first
// opening and later ones: a colour of its own, not the items' background.
TEST(MenuInput, OfficePopupsShowTheirImageColumn)
{
    for (int style : {UISTYLE_OFFICE2003, UISTYLE_OFFICE2007}) {
        SCOPED_TRACE(style);
        MenuWindow w({L"&File", L"&Edit"}, {fileItems, editItems});
        SetMenuUIStyle(w.id, style);
        // The look's column element, drawn apart: its first columns.
        Dib element(24, 20);
        RECT box = {0, 0, 24, 20};
        drawUIStyleElement(element.dc(), style == UISTYLE_OFFICE2003 ? 6 : style, 13, &box, BLIT_MATCH_WIDTH);
        GdiFlush();
        const uint32_t columnStart = element.pixel(2, 10) & 0xFFFFFF;
        asAPerson([&] {
            for (int opening = 1; opening <= 2; ++opening) {
                w.clickTitle(1);
                // What the person's thread saw, for a run where no menu came.
                ASSERT_TRUE(waitForPopup(true))
                    << "style " << style << ", opening " << opening << ": " << w.whereThePointerIs();
                HWND popup = shownPopup();
                int width = 0, height = 0;
                const std::vector<uint32_t> picture = settledPicture(popup, &width, &height);
                for (int i = 0; i < int(editItems.size()); ++i) {
                    const RECT item = w.itemRect(popup, 1, i);
                    const int middle = (item.top + item.bottom) / 2;
                    // The column's gradient starts at the item's left edge.
                    const uint32_t shown = picture[size_t(middle) * width + item.left + 1];
                    EXPECT_LE(rgbDistance(shown, columnStart), 8)
                        << "opening " << opening << ", item " << i << ": the column shows " << std::hex << shown
                        << " where the look starts it with " << columnStart;
                }
                clickAt(w.owner, 400, 200);
                ASSERT_TRUE(waitForPopup(false));
            }
        });
    }
}

// A title is drawn held while its drop-down is open, on every opening and
// however it was opened: not as at rest, not merely hot, and the same each
// time; once the menu is closed it is at rest again.
TEST(MenuInput, ATitleLooksHeldWhileItsDropDownIsOpen)
{
    enum class Opening { Click, AltF };
    for (int style : {0, UISTYLE_WHIDBEY, UISTYLE_OFFICE2003}) {
        SCOPED_TRACE(style);
        MenuWindow w({L"&File", L"&Edit"}, {fileItems, editItems});
        SetMenuUIStyle(w.id, style);
        asAPerson([&] {
            const RECT file = w.titleRect(0);
            const auto title = [&] { return screenPicture(w.owner, file); };
            const auto settled = [&] { return settledPicture(w.owner, file); };
            moveMouseTo(w.owner, 400, 200);
            Sleep(300);
            const std::vector<uint32_t> rest = settled();
            moveMouseTo(w.owner, (file.left + file.right) / 2, (file.top + file.bottom) / 2);
            ASSERT_TRUE(waitUntil([&] { return title() != rest; }, 3000)) << "the title under the pointer is not hot";
            const std::vector<uint32_t> hot = settled();
            moveMouseTo(w.owner, 400, 200);
            ASSERT_TRUE(waitUntil([&] { return title() == rest; }, 3000));
            std::vector<uint32_t> held;
            for (Opening way : {Opening::Click, Opening::AltF}) {
                for (int opening = 1; opening <= 3; ++opening) {
                    const char *name = way == Opening::Click ? "click" : "Alt+F";
                    if (way == Opening::Click) {
                        w.clickTitle(0);
                    } else {
                        pressChord(VK_MENU, 'F');
                    }
                    ASSERT_TRUE(titleMenuShown(w, 0)) << name << ", opening " << opening;
                    waitUntil([&] { return title() != rest && title() != hot; }, 3000);
                    const std::vector<uint32_t> seen = settled();
                    EXPECT_NE(seen, rest) << name << ", opening " << opening << ": the title looks as at rest";
                    EXPECT_NE(seen, hot) << name << ", opening " << opening << ": the title looks hot, not held";
                    if (held.empty())
                        held = seen;
                    else
                        EXPECT_EQ(seen, held) << name << ", opening " << opening << ": not the held look";
                    // Closed by a click in the window. The person's mouse
                    // goes there first, so the pointer is still there when the
                    // menu goes (a move given through SendInput while the menu
                    // holds the pointer grab leaves the X pointer on the title).
                    POINT now = {};
                    GetCursorPos(&now);
                    ScreenToClient(w.owner, &now);
                    ASSERT_TRUE(glidePointer(w.owner, now, {400, 200}, 40, 10));
                    clickAt(w.owner, 400, 200);
                    ASSERT_TRUE(waitForPopup(false));
                    EXPECT_TRUE(waitUntil([&] { return title() == rest; }, 3000))
                        << name << ", opening " << opening
                        << ": the title is not at rest after the menu closed but looks "
                        << (title() == hot    ? "hot"
                            : title() == held ? "held"
                                              : "otherwise");
                }
            }
        });
    }
    EXPECT_TRUE(commandsSeen().empty());
}

// A submenu's arrow in a drop-down of the system look is one shape: no ink
// stands apart from it in the item's right end, unselected or selected.
TEST(MenuInput, ASubmenuArrowIsDrawnCleanly)
{
    MenuWindow w({L"&File", L"&Edit"}, {fileItems, editItems});
    HMENU more = CreateStyledPopupMenu(Ostrel_Any, 0);
    AddMenuItem(190, L"Inner", nullptr, nullptr, nullptr, 0);
    const int position = int(fileItems.size());
    ASSERT_EQ(InsertMenuItemAt(reinterpret_cast<INT_PTR>(w.menus[0]), -1, 180, L"&More", nullptr, nullptr, nullptr,
                               reinterpret_cast<INT_PTR>(more)),
              1);
    const int arrowWidth = GetSystemMetrics(SM_CXMENUCHECK) + 2;
    asAPerson([&] {
        w.clickTitle(0);
        ASSERT_TRUE(waitForPopup(true));
        HWND popup = shownPopup();
        // Unselected (the pointer on the title), then selected by the pointer.
        for (bool selected : {false, true}) {
            SCOPED_TRACE(selected ? "selected" : "unselected");
            const RECT item = w.itemRect(popup, 0, position);
            if (selected) {
                moveMouseTo(popup, item.right - 3 * arrowWidth, (item.top + item.bottom) / 2);
                // Only the selection: the submenu opens later and stands beside the item.
                Sleep(100);
            }
            // The popup as the screen shows it, once two reads 100 ms apart agree.
            int width = 0;
            std::vector<uint32_t> picture;
            waitUntil(
                [&] {
                    std::vector<uint32_t> before = screenOfClient(popup, &width);
                    Sleep(100);
                    picture = screenOfClient(popup, &width);
                    return picture == before;
                },
                5000);
            ASSERT_GT(width, 0);
            const int height = int(picture.size()) / width;
            const RECT end = {item.right - 3 * arrowWidth, item.top, item.right, item.bottom - 1};
            const uint32_t background = picture[size_t(item.top + 1) * width + end.left];
            // The arrow: the first run of columns holding ink.
            int x = end.left;
            while (x < end.right && inkIn(picture, width, height, RECT{x, end.top, x + 1, end.bottom}, background) == 0)
                ++x;
            ASSERT_LT(x, end.right) << "no arrow";
            while (x < end.right && inkIn(picture, width, height, RECT{x, end.top, x + 1, end.bottom}, background) > 0)
                ++x;
            // Right of it each column is one colour from top to bottom: a
            // mark there stands apart from the arrow.
            for (; x < end.right; ++x) {
                const uint32_t top = picture[size_t(end.top) * width + x];
                EXPECT_EQ(inkIn(picture, width, height, RECT{x, end.top, x + 1, end.bottom}, top), 0)
                    << "a mark at x " << x << " right of the arrow (item right " << item.right << ")";
            }
        }
        tapKey(VK_ESCAPE);
        tapKey(VK_ESCAPE);
        EXPECT_TRUE(waitForPopup(false));
    });
}

// A click on the title whose drop-down is open closes the drop-down, and it
// stays closed: the click must not open it again. Many times in a row, idle
// and with a busy thread loading the machine, as a reopening was rare.
// OSTREL_TITLE_CLICK_CYCLES (20) openings per case; soak.sh gives more.
TEST(MenuInput, AClickOnTheOpenTitleClosesItsMenuForGood)
{
    int cycles = 20;
    if (const char *wanted = std::getenv("OSTREL_TITLE_CLICK_CYCLES"))
        cycles = std::max(1, std::atoi(wanted));
    MenuWindow w({L"&File", L"&Edit"}, {fileItems, editItems});
    for (bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "a busy thread beside" : "idle");
        std::atomic<bool> stop{false};
        std::thread busy;
        if (loaded)
            busy = std::thread([&stop] {
                volatile uint64_t spins = 0;
                while (!stop)
                    spins = spins + 1;
            });
        int reopened = 0, stayedOpen = 0;
        asAPerson([&] {
            for (int cycle = 0; cycle < cycles; ++cycle) {
                w.clickTitle(0);
                ASSERT_TRUE(titleMenuShown(w, 0)) << "cycle " << cycle << ": a click on File opens nothing";
                w.clickTitle(0);
                const DWORD clicked = GetTickCount();
                if (!waitForPopup(false)) {
                    ++stayedOpen;
                } else if (waitUntil([] { return shownPopup() != nullptr; }, 300)) {
                    ++reopened;
                }
                // Closed by hand if it came back, and the next click well
                // after this one: two clicks are not read as a double click.
                if (shownPopup())
                    tapKey(VK_ESCAPE);
                ASSERT_TRUE(waitForPopup(false));
                moveMouseTo(w.owner, 400, 200);
                const DWORD since = GetTickCount() - clicked;
                if (since < GetDoubleClickTime() + 50)
                    Sleep(GetDoubleClickTime() + 50 - since);
            }
        });
        stop = true;
        if (busy.joinable())
            busy.join();
        EXPECT_EQ(reopened, 0) << "the menu opened again after the click that closed it, of " << cycles;
        EXPECT_EQ(stayedOpen, 0) << "the menu did not close on a click on its title, of " << cycles;
    }
    EXPECT_TRUE(commandsSeen().empty());
}


// The pointer glides along the titles with a drop-down open, slowly and fast:
// on each title the open drop-down is that title's menu, and back again.
TEST(MenuInput, GlidingAlongTheTitlesOpensEachTitlesMenu)
{
    struct Pace {
        const char *name;
        int pixels, periodMs;
    };
    const Pace paces[] = {{"slow", 3, 100}, {"fast", 4, 10}};
    for (int style : {0, UISTYLE_WHIDBEY, UISTYLE_OFFICE2003}) {
        MenuWindow w({L"&File", L"&Edit", L"&View"}, {fileItems, editItems, viewItems});
        SetMenuUIStyle(w.id, style);
        for (const Pace &pace : paces) {
            const std::string where = std::string("style ") + std::to_string(style) + ", " + pace.name;
            asAPerson([&] {
                SCOPED_TRACE(where);
                w.clickTitle(0);
                ASSERT_TRUE(waitUntil([&] { return dropDownShown(w) == 0; })) << "a click on File opens nothing";
                const int row = middleOf(w.titleRect(0)).y;
                int from = middleOf(w.titleRect(0)).x;
                for (int t : {1, 2, 0}) {
                    const RECT title = w.titleRect(t);
                    // A few pixels off the middle, so that no leg passes over it.
                    const POINT to = {(title.left + title.right) / 2 + (t == 0 ? 2 : 0), row};
                    ASSERT_TRUE(glidePointer(w.owner, {from, row}, to, pace.pixels, pace.periodMs)) << "to title " << t;
                    from = to.x;
                    EXPECT_TRUE(waitUntil([&] { return dropDownShown(w) == t; }))
                        << "on title " << t << " the drop-down shown is " << dropDownShown(w)
                        << "'s (-1 none, -2 another menu)";
                    EXPECT_TRUE(pointerAt(w.owner, to))
                        << "the pointer left title " << t << ": " << w.whereThePointerIs();
                }
                tapKey(VK_ESCAPE);
                EXPECT_TRUE(waitForPopup(false));
            });
        }
    }
    EXPECT_TRUE(commandsSeen().empty());
}

// Escape closes a drop-down opened with a click and entered with the pointer:
// no title is left drawn hot, Right and Down then open nothing, and the
// keyboard still opens the bar's menus.
TEST(MenuInput, EscapeFromAClickedDropDownLeavesNoTitleHot)
{
    struct Case {
        const char *name;
        int title;    // the title the pointer goes down from
        bool aslant;  // to the middle of File's first item, over Edit's title
    };
    const Case cases[] = {
        {"down into File's drop-down", 0, false},
        {"along to Edit, down into its drop-down", 1, false},
        {"from File aslant into the first item, over Edit", 0, true},
    };
    for (int style : {0, UISTYLE_OFFICE2003}) {
        MenuWindow w({L"&File", L"&Edit", L"&View"}, {fileItems, editItems, viewItems});
        SetMenuUIStyle(w.id, style);
        for (const Case &c : cases) {
            const std::string where = std::string("style ") + std::to_string(style) + ", " + c.name;
            asAPerson([&] {
                SCOPED_TRACE(where);
                moveMouseTo(w.owner, 400, 200);
                ASSERT_TRUE(waitForPopup(false));
                const std::vector<uint32_t> rest = settledPicture(w.owner, w.visibleBar());
                w.clickTitle(0);
                ASSERT_TRUE(waitUntil([&] { return dropDownShown(w) == 0; }));
                const POINT title = middleOf(w.titleRect(c.title));
                if (c.title != 0) {
                    ASSERT_TRUE(glidePointer(w.owner, middleOf(w.titleRect(0)), title, 3, 20));
                    ASSERT_TRUE(waitUntil([&] { return dropDownShown(w) == c.title; }));
                }
                HWND popup = shownPopup();
                const POINT first = middleOf(mapRect(w.itemRect(popup, c.title, 0), popup, w.owner));
                const POINT item = c.aslant ? first : POINT{title.x, first.y};
                ASSERT_TRUE(glidePointer(w.owner, title, item, 3, 20));
                tapKey(VK_ESCAPE);
                ASSERT_TRUE(waitForPopup(false));
                EXPECT_TRUE(pointerAt(w.owner, item)) << w.whereThePointerIs();
                EXPECT_TRUE(barLooksAtRest(w, rest)) << "Escape: a title is still drawn hot";
                tapKey(VK_RIGHT);
                tapKey(VK_DOWN);
                Sleep(300);
                EXPECT_EQ(shownPopup(), nullptr) << "Right, Down opened a menu";
                EXPECT_TRUE(barLooksAtRest(w, rest)) << "Escape, Right, Down: a title is drawn hot";
                pressChord(VK_MENU, 'E');
                EXPECT_TRUE(waitUntil([&] { return dropDownShown(w) == 1; })) << "Alt+E opens nothing afterwards";
                tapKey(VK_ESCAPE);
                EXPECT_TRUE(waitForPopup(false));
            });
        }
    }
    EXPECT_TRUE(commandsSeen().empty());
}

// Clicks on a title are each answered as the window system gives them, however
// soon one follows the menu's closing: a click on the title whose menu is open
// closes it, and a click right after opens it again. The two clicks come one
// after the other, nothing waited for between them. File's menu is open, from
// a click on File or from Edit's with the pointer then moved onto File.
TEST(MenuInput, AQuickClickAfterTheOneThatClosedATitlesMenuOpensItAgain)
{
    struct Case {
        const char *name;
        int clicked;  // the title clicked first
    };
    const Case cases[] = {{"File clicked", 0}, {"Edit clicked, the pointer then on File", 1}};
    MenuWindow w({L"&File", L"&Edit"}, {fileItems, editItems});
    for (const Case &c : cases) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
            bool opened = false, reopened = false;
            std::vector<int> ink;
            asAPerson([&] {
                w.clickTitle(c.clicked);
                opened = waitUntil([&] { return dropDownShown(w) == c.clicked; });
                const POINT file = middleOf(w.titleRect(0));
                if (opened && c.clicked != 0)
                    opened = glidePointer(w.owner, middleOf(w.titleRect(c.clicked)), file, 3, 20) &&
                             waitUntil([&] { return dropDownShown(w) == 0; });
                if (!opened)
                    return;
                HWND before = shownPopup();
                clickAt(w.owner, file.x, file.y);
                clickAt(w.owner, file.x, file.y);
                // The menu shown before is gone and File's shows in a new popup.
                reopened = waitUntil(
                    [&] {
                        HWND now = shownPopup();
                        return now && now != before && !IsWindowVisible(before) && dropDownShown(w) == 0;
                    },
                    15000);
                // Every item shows on the screen once the popup has been drawn.
                const auto itemInkSeen = [&] {
                    HWND popup = shownPopup();
                    int width = 0;
                    const std::vector<uint32_t> seen = popup ? screenOfClient(popup, &width) : std::vector<uint32_t>();
                    const int height = width ? int(seen.size()) / width : 0;
                    ink.clear();
                    for (size_t i = 0; i < fileItems.size() && popup; ++i)
                        ink.push_back(inkIn(seen, width, height, w.itemRect(popup, 0, int(i)), sysColour(COLOR_MENU)));
                    for (size_t i = 0; i < ink.size(); ++i)
                        if (!fileItems[i].empty() && ink[i] <= 20)
                            return false;
                    return !ink.empty();
                };
                if (reopened)
                    waitUntil(itemInkSeen, 5000);
                if (shownPopup())
                    tapKey(VK_ESCAPE);
                waitForPopup(false);
                // The next round's first click is not read as a double click.
                moveMouseTo(w.owner, 400, 200);
                Sleep(GetDoubleClickTime() + 50);
            });
            ASSERT_TRUE(opened) << "File's menu did not open";
            EXPECT_TRUE(reopened) << "the click after the one that closed File's menu did not open it again";
            for (size_t i = 0; i < ink.size(); ++i)
                if (!fileItems[i].empty()) {
                    EXPECT_GT(ink[i], 20) << "item " << i << " of the menu opened again shows nothing";
                }
        }
    }
    EXPECT_TRUE(commandsSeen().empty());
}
