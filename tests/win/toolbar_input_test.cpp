// Toolbars driven by real input (run alone: they move the pointer): clicks on
// buttons reach the window the toolbar was created on as WM_COMMAND with the
// button's command; a combo box hosted with the toolbar look turns hot under
// the pointer, stays hot on its edit child, and loses the look when the
// pointer leaves or its list closes elsewhere; a toolbar that grows as its
// buttons come shows every button once idle, with no input; drop-down buttons
// show their arrows, a button held down with the mouse looks pressed, a hot
// button is seen whole to its bottom edge and changes nothing beside it,
// buttons inserted and removed leave no picture behind, and a toolbar grown
// past its first width shows one background. OSTREL_ALSO_CLASSIC.
#include "toolbar_fixtures.h"
#include "render/tracking/window_tracking.h"
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

using namespace testsupport;
using namespace toolbarfixtures;

namespace {

const auto *started = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

std::vector<WPARAM> commands;

LRESULT CALLBACK recordCommandsProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND)
        commands.push_back(wp);
    return DefWindowProcW(w, m, wp, lp);
}

// Puts the pointer in the screen's far corner, away from every test window.
void parkPointer()
{
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
}

// A test window in front, the pointer parked away from it: a button under the
// pointer would show hot.
HWND windowInFront(int width, int height, const wchar_t *title, WNDPROC proc = nullptr)
{
    HWND window = createTestWindow(width, height, title, proc);
    SetForegroundWindow(window);
    parkPointer();
    return window;
}

// Waits (pumping) until the condition holds or 3 s have passed.
bool waitFor(const std::function<bool()> &condition)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < 3000;) {
        pumpUntilIdle(10, 100);
        if (condition())
            return true;
    }
    return condition();
}

POINT centreOf(HWND toolbar, int command)
{
    RECT r = {};
    int index = int(SendMessageW(toolbar, TB_COMMANDTOINDEX, WPARAM(command), 0));
    SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The button's rectangle in the client coordinates of the window under the toolbar.
RECT buttonInWindow(HWND toolbar, HWND window, int command)
{
    RECT r = {};
    SendMessageW(toolbar, TB_GETRECT, WPARAM(command), reinterpret_cast<LPARAM>(&r));
    MapWindowPoints(toolbar, window, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

// The pixels of a rectangle of what the window shows.
std::vector<uint32_t> shownIn(HWND window, const RECT &r)
{
    int width = 0, height = 0;
    const std::vector<uint32_t> picture = captureClient(window, &width, &height);
    std::vector<uint32_t> part;
    for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, height); ++y)
        for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, width); ++x)
            part.push_back(picture[size_t(y) * width + x]);
    return part;
}

// A pressed or hot look differs from the idle one by more than anti-aliasing.
int differing(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b)
{
    return differingPixels(a, b, 24);
}

class ToolbarInput : public ::testing::Test {
protected:
    void TearDown() override
    {
        FreeToolbar(-1);
        commands.clear();
    }
};

}  // namespace

TEST_F(ToolbarInput, ClicksGiveTheButtonsCommandToTheParentWindow)
{
    HWND window = createTestWindow(400, 120, L"clicks", recordCommandsProc);
    SetForegroundWindow(window);
    IconSet icon;
    INT_PTR id = CreateToolbar(-1, window, 16, 16, TBSTYLE_LIST);
    HWND toolbar = GetToolbarHandle(int(id));
    int open = AddToolbarButton(-1, L"Open", icon(RED), nullptr, nullptr, 0);
    int separator = AddToolbarButton(-1, L"", nullptr, nullptr, nullptr, BTNS_SEP);
    int save = AddToolbarButton(-1, L"Save", icon(GREEN), nullptr, nullptr, 0);
    int disabled = AddToolbarTextButton(-1, L"Off", 0);
    ASSERT_EQ(DisableToolbarButton(id, disabled, 1), 1);
    pumpUntilIdle();

    struct Case {
        int command;
        bool sends;
    } cases[] = {{open, true}, {save, true}, {separator, false}, {disabled, false}};
    for (const Case &c : cases) {
        commands.clear();
        POINT at = centreOf(toolbar, c.command);
        clickAt(toolbar, at.x, at.y);
        if (c.sends) {
            EXPECT_TRUE(waitFor([] { return !commands.empty(); })) << c.command;
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(LOWORD(commands[0]), WORD(c.command));
        } else {
            pumpUntilIdle(50, 500);
            EXPECT_TRUE(commands.empty()) << c.command << " gave a command";
        }
    }
    DestroyWindow(window);
}

TEST_F(ToolbarInput, AHostedComboBoxIsHotWhileThePointerIsOverIt)
{
    HWND window = createTestWindow(400, 120, L"hover");
    SetForegroundWindow(window);
    IconSet icon;
    INT_PTR id = CreateToolbar(-1, window, 16, 16, UISTYLE_OFFICE2003);
    HWND toolbar = GetToolbarHandle(int(id));
    AddToolbarButton(-1, L"", icon(RED), nullptr, nullptr, 0);
    HWND combo = CreateWindowW(L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 0, 140, 200, window, nullptr,
                               nullptr, nullptr);
    int command = AddToolbarControl(-1, combo, 2, 1, 2, 1, 1);
    ASSERT_NE(command, 0);
    HWND edit = GetWindow(combo, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    // Both reach the hosted-control handling through their tracked-window procedure.
    ASSERT_EQ(trackedWindowOf(combo)->kind, TRACKED_COMBOBOX);
    ASSERT_EQ(trackedWindowOf(edit)->kind, TRACKED_COMBOEDIT);
    ToolbarButtonRecord *record = findToolbarButton(findToolbar(id), command);
    pumpUntilIdle();

    // Onto the drop part of the box, then onto its edit child: hot throughout.
    RECT box;
    GetClientRect(combo, &box);
    moveMouseTo(combo, box.right - 6, box.bottom / 2);
    EXPECT_TRUE(waitFor([&] { return (record->state & HOSTED_HOT) != 0; }));
    RECT field;
    GetClientRect(edit, &field);
    moveMouseTo(edit, field.right / 2, field.bottom / 2);
    pumpUntilIdle(50, 500);
    EXPECT_TRUE(record->state & HOSTED_HOT) << "the edit child keeps the hot look";

    // Onto the toolbar beside it: the look goes.
    POINT first = centreOf(toolbar, int(buttonAt(toolbar, 0).idCommand));
    moveMouseTo(toolbar, first.x, first.y);
    EXPECT_TRUE(waitFor([&] { return (record->state & HOSTED_HOT) == 0; }));

    // The list closes with the pointer elsewhere: neither hot nor dropped.
    record->state = HOSTED_HOT;
    SendMessageW(findToolbar(id)->page, WM_COMMAND, MAKEWPARAM(0, CBN_DROPDOWN), reinterpret_cast<LPARAM>(combo));
    EXPECT_EQ(record->state, HOSTED_HOT | HOSTED_DROPPED);
    SendMessageW(findToolbar(id)->page, WM_COMMAND, MAKEWPARAM(0, CBN_CLOSEUP), reinterpret_cast<LPARAM>(combo));
    EXPECT_EQ(record->state, 0u);

    // A box hosted without the toolbar look is left alone.
    HWND plain = CreateWindowW(L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 0, 100, 200, window, nullptr,
                               nullptr, nullptr);
    int plainCommand = AddToolbarControl(-1, plain, 1, 1, 1, 1, 0);
    SendMessageW(findToolbar(id)->page, WM_COMMAND, MAKEWPARAM(0, CBN_DROPDOWN), reinterpret_cast<LPARAM>(plain));
    EXPECT_EQ(findToolbarButton(findToolbar(id), plainCommand)->state, 0u);
    EXPECT_EQ(handleToolbarHostedControl(trackedWindowOf(plain), plain, WM_PAINT, 0, 0), 0);
    DestroyWindow(window);
}

// A toolbar that grows as its buttons come (its container and its window
// start narrower than the window it stands on) shows every button once it
// goes idle, with no input at all: the whole new area is composed.
TEST_F(ToolbarInput, AToolbarThatGrowsShowsEveryButtonOnceIdleWithoutInput)
{
    HWND window = createTestWindow(560, 220, L"grown");
    SetForegroundWindow(window);
    // The pointer rests away from the window: nothing hovers, nothing is input.
    parkPointer();
    IconSet icon;
    INT_PTR id = CreateToolbar(-1, window, 16, 16, 0);
    HWND toolbar = GetToolbarHandle(int(id));
    const int red = AddToolbarButton(-1, L"", icon(RED), nullptr, nullptr, 0);
    const int green = AddToolbarButton(-1, L"", icon(GREEN), nullptr, nullptr, 0);
    AddToolbarButton(-1, L"", nullptr, nullptr, nullptr, BTNS_SEP);
    const int off = AddToolbarTextButton(-1, L"Off", 0);
    ASSERT_EQ(DisableToolbarButton(id, off, 1), 1);
    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, 0);
    AddMenuItem(-1, L"One", nullptr, nullptr, nullptr, 0);
    const int menuButton = AddToolbarMenuButton(-1, reinterpret_cast<INT_PTR>(menu), L"Menu", icon(BLUE), nullptr,
                                                nullptr, BTNS_WHOLEDROPDOWN);
    ASSERT_NE(menuButton, 0);

    const auto rectOf = [&](int command) {
        RECT r = {};
        SendMessageW(toolbar, TB_GETRECT, WPARAM(command), reinterpret_cast<LPARAM>(&r));
        MapWindowPoints(toolbar, window, reinterpret_cast<POINT *>(&r), 2);
        return r;
    };
    ASSERT_GT(rectOf(menuButton).right, 100) << "the toolbar does not grow past its first width";
    const auto count = [](const std::vector<uint32_t> &picture, int width, RECT r,
                          const std::function<bool(uint32_t)> &is) {
        int n = 0;
        for (int y = std::max<LONG>(r.top, 0); y < r.bottom; ++y)
            for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, width); ++x)
                if (size_t(y) * width + x < picture.size() && is(picture[size_t(y) * width + x]))
                    ++n;
        return n;
    };
    const auto colour = [](uint32_t rgb) { return [rgb](uint32_t p) { return rgbDistance(p, rgb) < 40; }; };
    // Text: dark (or the grey of disabled text) on the light toolbar.
    const auto text = [](uint32_t p) {
        const int luma = int(((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
        return luma < 170;
    };
    std::string missing;
    const bool drawn = pumpUntil(
        [&] {
            pumpUntilIdle(50, 300);
            int width = 0;
            const std::vector<uint32_t> picture = captureClient(window, &width);
            missing.clear();
            if (count(picture, width, rectOf(red), colour(RED)) < 100)
                missing += " red image";
            if (count(picture, width, rectOf(green), colour(GREEN)) < 100)
                missing += " green image";
            if (count(picture, width, rectOf(off), text) < 8)
                missing += " \"Off\"";
            if (count(picture, width, rectOf(menuButton), colour(BLUE)) < 100)
                missing += " the menu button's image";
            if (count(picture, width, rectOf(menuButton), text) < 8)
                missing += " \"Menu\"";
            return missing.empty();
        },
        5000);
    EXPECT_TRUE(drawn) << "not drawn:" << missing;
    FreeMenu(reinterpret_cast<INT_PTR>(menu));
    DestroyWindow(window);
}

// Both kinds of drop-down button show a dark arrow at rest, the pointer away
// (their images are yellow: no other ink is dark).
TEST_F(ToolbarInput, DropDownButtonsShowTheirArrows)
{
    HWND window = windowInFront(400, 120, L"arrows");
    IconSet icon;
    INT_PTR id = CreateToolbar(-1, window, 16, 16, 0);
    HWND toolbar = GetToolbarHandle(int(id));
    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, 0);
    AddMenuItem(-1, L"One", nullptr, nullptr, nullptr, 0);
    struct Case {
        const char *what;
        int flags;
    } cases[] = {{"split drop-down", 0}, {"whole drop-down", BTNS_WHOLEDROPDOWN}};
    std::vector<int> commands;
    for (const Case &c : cases) {
        commands.push_back(
            AddToolbarMenuButton(-1, reinterpret_cast<INT_PTR>(menu), L"", icon(YELLOW), nullptr, nullptr, c.flags));
        ASSERT_NE(commands.back(), 0) << c.what;
    }
    const auto dark = [](uint32_t p) { return ((p >> 16) & 0xFF) < 80 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80; };
    for (size_t i = 0; i < commands.size(); ++i) {
        int seen = 0;
        waitFor([&] {
            const std::vector<uint32_t> part = shownIn(window, buttonInWindow(toolbar, window, commands[i]));
            seen = int(std::count_if(part.begin(), part.end(), dark));
            return seen >= 5;
        });
        EXPECT_GE(seen, 5) << cases[i].what << ": no arrow";
    }
    FreeMenu(reinterpret_cast<INT_PTR>(menu));
    DestroyWindow(window);
}

// A button held down with the mouse looks neither idle nor hot.
TEST_F(ToolbarInput, AButtonHeldDownLooksPressed)
{
    HWND window = windowInFront(400, 120, L"pressed", recordCommandsProc);
    IconSet icon;
    INT_PTR id = CreateToolbar(-1, window, 16, 16, 0);
    HWND toolbar = GetToolbarHandle(int(id));
    const int command = AddToolbarButton(-1, L"", icon(YELLOW), nullptr, nullptr, 0);
    const RECT r = buttonInWindow(toolbar, window, command);
    pumpUntilIdle(100, 1000);
    const std::vector<uint32_t> idle = shownIn(window, r);
    const POINT at = centreOf(toolbar, command);
    moveMouseTo(toolbar, at.x, at.y);
    std::vector<uint32_t> hot;
    waitFor([&] {
        hot = shownIn(window, r);
        return differing(hot, idle) > 0;
    });
    leftButtonAt(toolbar, at.x, at.y, true);
    std::vector<uint32_t> pressed;
    const bool looksPressed = waitFor([&] {
        pressed = shownIn(window, r);
        return differing(pressed, idle) > 8 && differing(pressed, hot) > 8;
    });
    leftButtonAt(toolbar, at.x, at.y, false);
    EXPECT_TRUE(looksPressed) << differing(pressed, idle) << " pixels differ from idle, " << differing(pressed, hot)
                              << " from hot";
    EXPECT_TRUE(waitFor([] { return !commands.empty(); })) << "the release still clicks";
    DestroyWindow(window);
}

// The button under the pointer is whole inside the toolbar as the screen shows
// it: its hot look reaches its bottom rows, and its image (a button without
// text) sits in its middle, in every look of the toolbar, flat or not.
TEST_F(ToolbarInput, AHotButtonIsSeenWholeToItsBottomEdge)
{
    // rebar: -1 none, else the UI style of the rebar whose band holds the toolbar.
    struct Case {
        int look, rebar;
    } cases[] = {{0, -1},
                 {TBSTYLE_FLAT, -1},
                 {TBSTYLE_FLAT, 0},
                 {int(UISTYLE_OFFICE2003), -1},
                 {int(UISTYLE_OFFICE2003) | TBSTYLE_FLAT, int(UISTYLE_OFFICE2003)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.look) +
                     (c.rebar < 0 ? " alone" : " in a rebar of style " + std::to_string(c.rebar)));
        HWND window = windowInFront(400, 120, L"whole");
        IconSet icon;
        INT_PTR id = CreateToolbar(-1, window, 16, 16, c.look);
        HWND toolbar = GetToolbarHandle(int(id));
        const int command = AddToolbarButton(-1, L"", icon(YELLOW), nullptr, nullptr, 0);
        AddToolbarButton(-1, L"", icon(YELLOW), nullptr, nullptr, 0);
        INT_PTR rebar = 0;
        if (c.rebar >= 0) {
            rebar = CreateRebar(Ostrel_Any, window, nullptr, RBS_VARHEIGHT | c.rebar, 0);
            AddRebarBand(id, L"", 0, 0, 0, nullptr, RBBS_NOGRIPPER);
            SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 120));
        }
        pumpUntilIdle(100, 1000);
        const RECT r = buttonInWindow(toolbar, window, command);
        const RECT bottom = {r.left, r.bottom - 4, r.right, r.bottom};
        const std::vector<uint32_t> idle = shownIn(window, bottom);
        const POINT at = centreOf(toolbar, command);
        moveMouseTo(toolbar, at.x, at.y);
        int changed = 0;
        waitFor([&] {
            changed = differing(shownIn(window, bottom), idle);
            return changed > 3;
        });
        EXPECT_GT(changed, 3) << "the hot look does not reach the button's bottom rows";
        // The rows of the visible button (inside the toolbar's window) that
        // show the image, read from the screen.
        RECT shown = {};
        GetWindowRect(toolbar, &shown);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&shown), 2);
        IntersectRect(&shown, &shown, &r);
        int first = -1, last = -1;
        for (LONG y = shown.top; y < shown.bottom; ++y) {
            const std::vector<uint32_t> row = shownIn(window, RECT{shown.left, y, shown.right, y + 1});
            if (std::any_of(row.begin(), row.end(), [](uint32_t p) { return rgbDistance(p, YELLOW) < 24; })) {
                first = first < 0 ? int(y) : first;
                last = int(y);
            }
        }
        EXPECT_EQ(last - first + 1, 16) << "the image is cut: rows " << first << " to " << last << " of " << shown.top
                                        << " to " << shown.bottom;
        EXPECT_LE(std::abs((first + last + 1) - int(shown.top + shown.bottom)), 3)
            << "the image's middle (rows " << first << " to " << last << ") is off the button's middle (" << shown.top
            << " to " << shown.bottom << ")";
        if (rebar)
            FreeRebar(rebar);
        FreeToolbar(id);
        DestroyWindow(window);
    }
}

// Buttons inserted and removed while the toolbar is shown: once it is idle,
// the screen shows each button's image in that button alone, and nothing of
// a removed button or of a button where it stood before the others moved.
TEST_F(ToolbarInput, InsertedAndRemovedButtonsLeaveNoPictureBehind)
{
    for (int look : {0, int(UISTYLE_OFFICE2003), int(UISTYLE_OFFICE2007)}) {
        SCOPED_TRACE(look);
        HWND window = windowInFront(560, 120, L"insert and remove");
        IconSet icon;
        INT_PTR id = CreateToolbar(-1, window, 16, 16, TBSTYLE_LIST | look);
        HWND toolbar = GetToolbarHandle(int(id));
        struct Shown {
            int command;
            uint32_t colour;
        };
        std::vector<Shown> shown;
        for (const uint32_t colour : {RED, GREEN, BLUE}) {
            const wchar_t *text = colour == RED ? L"Red" : colour == GREEN ? L"Green" : L"Blue";
            shown.push_back({AddToolbarButton(-1, text, icon(colour), nullptr, nullptr, 0), colour});
        }
        const std::vector<uint32_t> colours = {RED, GREEN, BLUE, YELLOW};
        const auto check = [&](const char *step) {
            SCOPED_TRACE(step);
            std::string wrong;
            const bool right = waitFor([&] {
                int width = 0;
                const std::vector<uint32_t> picture = screenOfClient(window, &width);
                const int height = width > 0 ? int(picture.size()) / width : 0;
                wrong.clear();
                for (const uint32_t colour : colours) {
                    const auto button =
                        std::find_if(shown.begin(), shown.end(), [&](const Shown &s) { return s.colour == colour; });
                    const RECT own = button == shown.end() ? RECT{} : buttonInWindow(toolbar, window, button->command);
                    int inside = 0, outside = 0;
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < width; ++x)
                            if (rgbDistance(picture[size_t(y) * width + x], colour) < 40)
                                ++(PtInRect(&own, POINT{x, y}) ? inside : outside);
                    if (button != shown.end() && inside < 100)
                        wrong += " a shown button's image is missing (" + std::to_string(inside) + " px);";
                    if (outside > 0)
                        wrong += " " + std::to_string(outside) + " px of an image outside its button;";
                }
                return wrong.empty();
            });
            EXPECT_TRUE(right) << wrong;
        };
        check("added");
        shown.insert(shown.begin(),
                     {InsertToolbarButton(id, 0, -1, L"Yellow, wider", icon(YELLOW), nullptr, nullptr, 0), YELLOW});
        check("inserted first");
        ASSERT_EQ(RemoveToolbarButton(id, shown[1].command, 0), 1);
        shown.erase(shown.begin() + 1);
        check("the second removed");
        ASSERT_EQ(RemoveToolbarButton(id, 0, 1), 1);
        shown.erase(shown.begin());
        check("the first removed");
        FreeToolbar(id);
        DestroyWindow(window);
    }
}

// The pointer going over each button in turn: only the button under it
// changes on the screen, and once the pointer has left the toolbar shows
// exactly its idle picture again.
TEST_F(ToolbarInput, AHotButtonChangesItsOwnRectangleAloneAndLeavesNothingBehind)
{
    for (int look : {0, int(UISTYLE_OFFICE2003), int(UISTYLE_OFFICE2007)}) {
        SCOPED_TRACE(look);
        HWND window = windowInFront(400, 120, L"hot buttons");
        IconSet icon;
        INT_PTR id = CreateToolbar(-1, window, 16, 16, TBSTYLE_LIST | look);
        HWND toolbar = GetToolbarHandle(int(id));
        std::vector<int> buttons;
        for (const uint32_t colour : {RED, GREEN, BLUE})
            buttons.push_back(AddToolbarButton(-1, L"Button", icon(colour), nullptr, nullptr, 0));
        RECT bar = {};
        GetClientRect(toolbar, &bar);
        MapWindowPoints(toolbar, window, reinterpret_cast<POINT *>(&bar), 2);
        pumpUntilIdle(100, 1000);
        std::vector<uint32_t> idle = shownIn(window, bar);
        waitFor([&] {
            std::vector<uint32_t> now = shownIn(window, bar);
            const bool same = now == idle;
            idle = std::move(now);
            return same;
        });
        const int barWidth = bar.right - bar.left;
        // Pixels of the bar that differ from idle outside one rectangle.
        const auto changedOutside = [&](const std::vector<uint32_t> &now, RECT own) {
            int n = 0;
            for (size_t i = 0; i < std::min(now.size(), idle.size()); ++i) {
                const POINT at = {bar.left + LONG(i % barWidth), bar.top + LONG(i / barWidth)};
                if (!PtInRect(&own, at) && rgbDistance(now[i], idle[i]) > 24)
                    ++n;
            }
            return n;
        };
        for (size_t b = 0; b < buttons.size(); ++b) {
            const RECT own = buttonInWindow(toolbar, window, buttons[b]);
            const POINT at = centreOf(toolbar, buttons[b]);
            moveMouseTo(toolbar, at.x, at.y);
            std::vector<uint32_t> hot;
            EXPECT_TRUE(waitFor([&] {
                hot = shownIn(window, bar);
                return differing(hot, idle) > 0 && changedOutside(hot, own) == 0;
            })) << "button "
                << b << ": " << changedOutside(hot, own) << " px changed outside it";
        }
        parkPointer();
        std::vector<uint32_t> after;
        EXPECT_TRUE(waitFor([&] {
            after = shownIn(window, bar);
            return differing(after, idle) == 0;
        })) << differing(after, idle)
            << " px differ from idle after the pointer left";
        FreeToolbar(id);
        DestroyWindow(window);
    }
}

// A toolbar that grows far past the width it was made with shows one
// background: the part it first covered looks like the rest.
TEST_F(ToolbarInput, AGrownToolbarShowsOneBackgroundAllAlong)
{
    HWND window = windowInFront(560, 120, L"one background");
    IconSet icon;
    INT_PTR id = CreateToolbar(-1, window, 16, 16, TBSTYLE_LIST);
    HWND toolbar = GetToolbarHandle(int(id));
    std::vector<int> buttons;
    for (const uint32_t colour : {RED, GREEN, BLUE, YELLOW})
        buttons.push_back(AddToolbarButton(-1, L"A button", icon(colour), nullptr, nullptr, 0));
    const RECT first = buttonInWindow(toolbar, window, buttons.front());
    const RECT last = buttonInWindow(toolbar, window, buttons.back());
    // The toolbar as it is seen: cut by the container it stands in.
    RECT bar = {}, container = {};
    GetWindowRect(toolbar, &bar);
    GetWindowRect(GetParent(GetParent(toolbar)), &container);
    IntersectRect(&bar, &bar, &container);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&bar), 2);
    ASSERT_GT(last.right, 200) << "the toolbar does not grow";
    ASSERT_LT(last.right + 8, bar.right - 4) << "no room right of the buttons";
    // Background pixels: a corner of the first button at rest, beside the
    // last button, and near the toolbar's bottom right.
    const POINT points[] = {
        {first.left + 2, first.top + 2}, {last.right + 6, first.top + 2}, {bar.right - 4, bar.bottom - 3}};
    std::vector<uint32_t> seen;
    const bool one = waitFor([&] {
        int width = 0;
        const std::vector<uint32_t> picture = screenOfClient(window, &width);
        seen.clear();
        for (const POINT &p : points)
            seen.push_back(picture[size_t(p.y) * width + p.x]);
        return rgbDistance(seen[0], seen[1]) <= 8 && rgbDistance(seen[1], seen[2]) <= 8;
    });
    EXPECT_TRUE(one) << std::hex << "first button " << seen[0] << ", beside the last " << seen[1] << ", bottom right "
                     << seen[2];
    FreeToolbar(id);
    DestroyWindow(window);
}
