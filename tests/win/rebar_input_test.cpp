// Rebars driven by real input (run alone: they move the pointer): the edge of
// a resizable band dragged against a fill-height row trades height between
// the two rows, a press 3 pixels off the edge drags nothing, dragging the
// last row's bottom edge grows the window, and a click on a toolbar button in
// a band still reaches the window the toolbar was made on; a click on a band's
// chevron opens its menu and keeps it open, a second click on the chevron
// closes it (also when the program is busy as it comes) and a click on an
// item runs that item; a narrow band shows its chevron at rest and a pressed
// look while its menu is open. OSTREL_ALSO_CLASSIC.
#include "rebar_fixtures.h"
#include "core/colour.h"
#include <algorithm>
#include <climits>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

using namespace testsupport;
using namespace toolbarfixtures;
using namespace rebarfixtures;

namespace {

const auto *started = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

class RebarInput : public ::testing::Test {
protected:
    void SetUp() override { received().clear(); }
    void TearDown() override
    {
        leftButtonAt(GetDesktopWindow(), 0, 0, false);
        pumpUntilIdle();
        FreeRebar(-1);
        FreeToolbar(-1);
    }
};

int minHeight(HWND rebar, int index)
{
    return int(bandInfo(rebar, index, RBBIM_CHILDSIZE).cyMinChild);
}

// A band rectangle in the parent's client coordinates.
RECT bandInParent(HWND rebar, int index)
{
    RECT r = bandRect(rebar, index);
    MapWindowPoints(rebar, GetParent(rebar), reinterpret_cast<POINT *>(&r), 2);
    return r;
}

// Presses at (x, y0) of the window's client area, moves in steps to y1 and releases there.
void dragVertically(HWND window, int x, int y0, int y1)
{
    leftButtonAt(window, x, y0, true);
    pumpUntilIdle(20);
    int step = y1 > y0 ? 5 : -5;
    for (int y = y0 + step; step > 0 ? y < y1 : y > y1; y += step) {
        moveMouseTo(window, x, y);
        pumpUntilIdle(10);
    }
    moveMouseTo(window, x, y1);
    pumpUntilIdle(20);
    leftButtonAt(window, x, y1, false);
    pumpUntilIdle(50);
}


// A rebar on a 380-pixel window with one chevron band holding a toolbar of
// eight text buttons, wider than the band.
struct ChevronBand {
    explicit ChevronBand(int flags = RBS_VARHEIGHT) : host(flags, nullptr, 380, 200)
    {
        toolbarId = CreateToolbar(-1, host.window(), 16, 16, TBSTYLE_FLAT | TBSTYLE_LIST);
        toolbar = GetToolbarHandle(int(toolbarId));
        const wchar_t *names[] = {L"First", L"Second", L"Third", L"Fourth", L"Fifth", L"Sixth", L"Seventh", L"Eighth"};
        for (int i = 0; i < 8; ++i)
            AddToolbarButton(821 + i, names[i], icons(i % 2 ? GREEN : BLUE), nullptr, nullptr, 0);
        SIZE ideal = {};
        SendMessageW(toolbar, TB_GETIDEALSIZE, FALSE, reinterpret_cast<LPARAM>(&ideal));
        currentRebarId = host.id();
        AddRebarBand(toolbarId, L"", int(ideal.cx), 40, 0, nullptr, RBBS_USECHEVRON | RBBS_NOGRIPPER);
        SetForegroundWindow(host.window());
        SendMessageW(host.window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(380, 200));
        pumpUntilIdle();
    }
    // The middle of the chevron at the band's right end, in rebar client coordinates.
    POINT chevron() const
    {
        RECT band = bandRect(host.rebar(), 0);
        return {band.right - 5, (band.top + band.bottom) / 2};
    }
    RebarWindow host;
    IconSet icons;
    INT_PTR toolbarId = 0;
    HWND toolbar = nullptr;
};

// The chevron's rectangle in rebar client coordinates: the run at the band's
// right end that the rebar hit-tests as its chevron.
RECT chevronRect(HWND rebar)
{
    RECT band = bandRect(rebar, 0);
    RECT found = {band.right, band.top, band.left, band.bottom};
    for (int x = band.right - 1; x >= band.right - 40; --x) {
        RBHITTESTINFO hit = {};
        hit.pt = {x, (band.top + band.bottom) / 2};
        SendMessageW(rebar, RB_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.flags == RBHT_CHEVRON) {
            found.left = x;
            found.right = std::max(found.right, LONG(x + 1));
        }
    }
    return found;
}

// The dark pixels of a rectangle of a screen read of the window's client area.
struct Ink {
    int count = 0;
    int top = INT_MAX, bottom = INT_MIN;
};

Ink inkIn(const std::vector<uint32_t> &screen, int width, const RECT &area)
{
    Ink ink;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (rgbDistance(screen[size_t(y) * width + x], 0) < 0x70) {
                ++ink.count;
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
    return ink;
}

}  // namespace

// Where a band is narrower than its toolbar, its chevron is seen at rest, in
// the middle of the band's height, in every look; pressed, while its menu is
// open, it looks otherwise, and it is seen again once the menu has closed.
TEST_F(RebarInput, ANarrowBandShowsItsChevronAndLooksPressedWhileItsMenuIsOpen)
{
    for (int uiStyle : {0, int(UISTYLE_OFFICE2003), int(UISTYLE_OFFICE2007)}) {
        SCOPED_TRACE(uiStyle);
        ChevronBand bar(RBS_VARHEIGHT | uiStyle);
        HWND rebar = bar.host.rebar();
        const RECT chevron = chevronRect(rebar);
        ASSERT_GT(chevron.right - chevron.left, 4) << "the band shows a chevron";
        const RECT band = bandRect(rebar, 0);
        const POINT press = {(chevron.left + chevron.right) / 2, (band.top + band.bottom) / 2};
        pumpUntilIdle();
        std::vector<uint32_t> atRest, held, after;
        int width = 0;
        bool opened = false, closed = false;
        asAPerson([&] {
            moveMouseTo(GetDesktopWindow(), 0, 0);
            Sleep(200);
            atRest = screenOfClient(rebar, &width);
            clickAt(rebar, press.x, press.y);
            opened = waitUntil([] { return shownPopup() != nullptr; });
            Sleep(300);
            held = screenOfClient(rebar);
            tapKey(VK_ESCAPE);
            closed = waitUntil([] { return shownPopup() == nullptr; });
            moveMouseTo(GetDesktopWindow(), 0, 0);
            Sleep(300);
            after = screenOfClient(rebar);
        });
        ASSERT_TRUE(opened && closed);
        const Ink rest = inkIn(atRest, width, chevron);
        EXPECT_GE(rest.count, 8) << "no chevron glyph is seen at rest";
        if (rest.count > 0) {
            EXPECT_LE(std::abs((rest.top + rest.bottom) / 2 - (band.top + band.bottom) / 2), 3)
                << "glyph rows " << rest.top << ".." << rest.bottom << " in a band of rows " << band.top << ".."
                << band.bottom;
        }
        const int changed = comparePixels(PixelArea(atRest, width).part(chevron), PixelArea(held, width).part(chevron),
                                          0, Channels::colourAndAlpha)
                                .count;
        EXPECT_GT(changed, 4) << "the chevron looks the same pressed as at rest";
        EXPECT_GE(inkIn(after, width, chevron).count, 8) << "the chevron is gone after its menu closed";
    }
}

TEST_F(RebarInput, AClickOnTheChevronOpensItsMenuUntilTheNextClick)
{
    enum class Then { ClickTheChevron, ClickTheFirstItem };
    for (Then then : {Then::ClickTheChevron, Then::ClickTheFirstItem}) {
        SCOPED_TRACE(then == Then::ClickTheChevron ? "chevron again" : "first item");
        ChevronBand bar;
        ASSERT_GT(bandInfo(bar.host.rebar(), 0, RBBIM_IDEALSIZE).cxIdeal,
                  UINT(bandRect(bar.host.rebar(), 0).right - bandRect(bar.host.rebar(), 0).left))
            << "the band is narrower than its toolbar";
        received().clear();
        const POINT chevron = bar.chevron();
        bool openedByClick = false, stayed = false, closed = false, reopened = true;
        UINT firstItem = 0;
        asAPerson([&] {
            clickAt(bar.host.rebar(), chevron.x, chevron.y);
            openedByClick = waitUntil([] { return shownPopup() != nullptr; });
            // The release has passed every hook once SendInput returned.
            Sleep(300);
            HWND popup = shownPopup();
            stayed = popup != nullptr;
            if (!stayed)
                return;
            HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
            firstItem = GetMenuItemID(menu, 0);
            if (then == Then::ClickTheChevron) {
                clickAt(bar.host.rebar(), chevron.x, chevron.y);
            } else {
                RECT item = {};
                GetMenuItemRect(nullptr, menu, 0, &item);
                POINT at = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
                ScreenToClient(popup, &at);
                clickAt(popup, at.x, at.y);
            }
            closed = waitUntil([] { return shownPopup() == nullptr; });
            Sleep(300);
            reopened = shownPopup() != nullptr;
        });
        EXPECT_TRUE(openedByClick);
        EXPECT_TRUE(stayed) << "the release of the opening click closed the menu";
        EXPECT_TRUE(closed);
        EXPECT_FALSE(reopened);
        pumpUntilIdle();
        std::vector<Received> commands = receivedOf(WM_COMMAND);
        if (then == Then::ClickTheChevron) {
            EXPECT_TRUE(commands.empty());
        } else if (stayed) {
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(LOWORD(commands[0].wParam), firstItem);
        }
        leftButtonAt(GetDesktopWindow(), 0, 0, false);
    }
}

// A band holding a toolbar shows its chevron while a button is cut off and
// only then, whatever width the band was given at first; the chevron's menu
// lists the buttons cut off and no button the band shows whole. The band is
// given room beyond the toolbar's widest (all buttons shown), then room that
// cuts off the last button and shows the one before it whole, ending 3
// pixels short of the chevron, then much less.
TEST_F(RebarInput, AChevronShowsWhileAButtonIsCutOffAndListsOnlyThose)
{
    RebarWindow host(RBS_VARHEIGHT, nullptr, 600, 200);
    INT_PTR toolbarId = CreateToolbar(-1, host.window(), 16, 16, TBSTYLE_FLAT | TBSTYLE_LIST);
    HWND toolbar = GetToolbarHandle(int(toolbarId));
    IconSet icons;
    const wchar_t *names[] = {L"Open", L"Save", L"Find", L"Graph"};
    for (int i = 0; i < 4; ++i)
        AddToolbarButton(861 + i, names[i], icons(i % 2 ? GREEN : BLUE), nullptr, nullptr, 0);
    currentRebarId = host.id();
    // Given more than it needs at first, as an application may.
    AddRebarBand(toolbarId, L"", 400, 40, 0, nullptr, RBBS_USECHEVRON | RBBS_GRIPPERALWAYS);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(60, 22)), L"", 100, 40, 0, nullptr, RBBS_NOGRIPPER);
    SetForegroundWindow(host.window());
    SendMessageW(host.window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(600, 200));
    pumpUntilIdle();
    HWND rebar = host.rebar();
    SIZE widest = {};
    SendMessageW(toolbar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&widest));
    const auto setBandWidth = [&](LONG cx) {
        REBARBANDINFOW size = bandInfo(rebar, 0, RBBIM_SIZE);
        size.fMask = RBBIM_SIZE;
        size.cx = UINT(cx);
        SendMessageW(rebar, RB_SETBANDINFOW, 0, reinterpret_cast<LPARAM>(&size));
        pumpUntilIdle();
    };
    const auto buttonRect = [&](int index) {
        RECT item = {};
        SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&item));
        return item;
    };
    // The band's width around what it shows of its toolbar while its chevron shows.
    setBandWidth(buttonRect(3).left + 20);
    RECT shown = {};
    GetWindowRect(toolbar, &shown);
    const LONG chrome = bandRect(rebar, 0).right - bandRect(rebar, 0).left - (shown.right - shown.left);

    struct Case {
        const char *name;
        LONG cx;
    };
    const Case cases[] = {
        {"24 pixels beyond the toolbar's widest", widest.cx + 24},
        {"the last button cut off, the one before it 3 pixels short of the chevron", buttonRect(2).right + 3 + chrome},
        {"80 pixels short of the toolbar's widest", widest.cx - 80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setBandWidth(c.cx);
        ASSERT_EQ(SendMessageW(rebar, RB_GETROWCOUNT, 0, 0), 1);
        // The buttons the band cuts off, as the screen shows the toolbar.
        GetWindowRect(toolbar, &shown);
        std::vector<UINT> cut;
        for (int i = 0; i < 4; ++i) {
            RECT item = buttonRect(i);
            MapWindowPoints(toolbar, nullptr, reinterpret_cast<POINT *>(&item), 2);
            if (item.right > shown.right)
                cut.push_back(UINT(861 + i));
        }
        const RECT band = bandRect(rebar, 0), chevron = chevronRect(rebar);
        const bool chevronShown = chevron.right > chevron.left;
        EXPECT_EQ(chevronShown, !cut.empty()) << "a chevron while " << cut.size() << " buttons are cut off";

        // A click where the chevron stands, or would stand.
        const POINT press = chevronShown ? POINT{(chevron.left + chevron.right) / 2, (band.top + band.bottom) / 2}
                                         : POINT{band.right - 5, (band.top + band.bottom) / 2};
        std::vector<UINT> listed;
        bool opened = false;
        asAPerson([&] {
            clickAt(rebar, press.x, press.y);
            opened = waitUntil([] { return shownPopup() != nullptr; }, chevronShown ? 15000 : 1000);
            if (!opened)
                return;
            HMENU menu = reinterpret_cast<HMENU>(SendMessageW(shownPopup(), MN_GETHMENU, 0, 0));
            for (int i = 0; i < GetMenuItemCount(menu); ++i)
                listed.push_back(GetMenuItemID(menu, i));
            tapKey(VK_ESCAPE);
            waitUntil([] { return shownPopup() == nullptr; });
        });
        EXPECT_EQ(opened, chevronShown);
        EXPECT_EQ(listed, cut) << "the chevron's menu lists other buttons than those cut off";
    }
    // The toolbar's buttons change in the band: the chevron follows them.
    setBandWidth(widest.cx + 24);
    const auto chevronShows = [&] {
        const RECT chevron = chevronRect(rebar);
        return chevron.right > chevron.left;
    };
    EXPECT_FALSE(chevronShows());
    AddToolbarButton(865, L"Help", icons(RED), nullptr, nullptr, 0);
    pumpUntilIdle();
    EXPECT_TRUE(chevronShows()) << "a button added beyond the band's end";
    RemoveToolbarButton(toolbarId, 865, 0);
    pumpUntilIdle();
    EXPECT_FALSE(chevronShows()) << "the button beyond the band's end removed";
    EXPECT_TRUE(receivedOf(WM_COMMAND).empty());
}

// A window of the program whose thread works for a while at a posted message,
// as a program busy with its own work when a person clicks.
class BusyWindow {
public:
    BusyWindow()
    {
        WNDCLASSW type = {};
        type.lpfnWndProc = proc;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"RebarInputBusy";
        RegisterClassW(&type);
        window =
            CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
        started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~BusyWindow()
    {
        DestroyWindow(window);
        CloseHandle(started);
    }
    // From another thread: the window's thread works for ms and this returns
    // once that work has begun.
    bool workFor(DWORD ms)
    {
        ResetEvent(started);
        PostMessageW(window, WM_APP, reinterpret_cast<WPARAM>(started), LPARAM(ms));
        return WaitForSingleObject(started, 15000) == WAIT_OBJECT_0;
    }

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message != WM_APP)
            return DefWindowProcW(window, message, wParam, lParam);
        SetEvent(reinterpret_cast<HANDLE>(wParam));
        Sleep(DWORD(lParam));
        return 0;
    }
    HWND window = nullptr;
    HANDLE started = nullptr;
};

// A second click on the chevron given while the program is busy reaches its
// thread whole: the release ends the menu before the menu loop has read the
// press, and that press, left for the rebar, must not open the menu again.
TEST_F(RebarInput, AChevronClickGivenWhileTheProgramIsBusyClosesItsMenu)
{
    ChevronBand bar;
    BusyWindow busy;
    const POINT chevron = bar.chevron();
    bool opened = false, busied = false, closed = false, reopened = true;
    asAPerson([&] {
        clickAt(bar.host.rebar(), chevron.x, chevron.y);
        opened = waitUntil([] { return shownPopup() != nullptr; });
        if (!opened)
            return;
        busied = busy.workFor(3000);
        clickAt(bar.host.rebar(), chevron.x, chevron.y);
        closed = waitUntil([] { return shownPopup() == nullptr; });
        waitForWindowThread();
        reopened = shownPopup() != nullptr;
        if (reopened) {
            tapKey(VK_ESCAPE);
            waitUntil([] { return shownPopup() == nullptr; });
        }
    });
    ASSERT_TRUE(opened && busied);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(reopened) << "the busy program's chevron click opened the menu again";
    pumpUntilIdle();
    EXPECT_TRUE(receivedOf(WM_COMMAND).empty());
}

// In an Office rebar the toolkit draws each band's gripper itself, wider than
// the rebar's own: a press on its dots and a drag move the band as a press on
// a plain rebar's gripper does, with the band following the pointer from the
// point pressed, and the rebar hit-tests the dots as its gripper. Each style
// of the rebar, with a plain and an Office toolbar in the band.
TEST_F(RebarInput, APressOnTheDrawnGrippersDotsDragsTheBand)
{
    for (int rebarStyle : {int(UISTYLE_OFFICE2003), int(UISTYLE_OFFICE2007)})
        for (int toolbarStyle : {0, int(UISTYLE_OFFICE2003)}) {
            SCOPED_TRACE(std::to_string(rebarStyle) + " rebar, toolbar " + std::to_string(toolbarStyle));
            RebarWindow host(RBS_VARHEIGHT | RBS_BANDBORDERS | rebarStyle, nullptr, 500, 200);
            IconSet icons;
            INT_PTR toolbars[2];
            for (int k = 0; k < 2; ++k) {
                toolbars[k] = CreateToolbar(-1, host.window(), 16, 16, TBSTYLE_FLAT | TBSTYLE_LIST | toolbarStyle);
                AddToolbarButton(840 + 2 * k, L"One", icons(RED), nullptr, nullptr, 0);
                AddToolbarButton(841 + 2 * k, L"Two", icons(GREEN), nullptr, nullptr, 0);
            }
            currentRebarId = host.id();
            for (INT_PTR toolbar : toolbars)
                AddRebarBand(toolbar, L"", 200, 60, 0, nullptr, RBBS_GRIPPERALWAYS);
            SetForegroundWindow(host.window());
            SendMessageW(host.window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(500, 200));
            SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
            pumpUntilIdle(100);
            HWND rebar = host.rebar();
            ASSERT_EQ(SendMessageW(rebar, RB_GETROWCOUNT, 0, 0), 1) << "both bands in one row";

            // The dots of the second band's gripper as the screen shows them:
            // the pixels of the gripper colour left of the band's toolbar.
            const RECT band = bandRect(rebar, 1);
            RECT child = {};
            GetWindowRect(GetToolbarHandle(int(toolbars[1])), &child);
            MapWindowPoints(nullptr, rebar, reinterpret_cast<POINT *>(&child), 2);
            const COLORREF solid =
                COLORREF(getOfficePaletteColour(rebarStyle, PALETTE_GRIPPER_SOLID, PALETTE_READ_COLORREF));
            const uint32_t dotColour =
                uint32_t(GetRValue(solid)) << 16 | uint32_t(GetGValue(solid)) << 8 | GetBValue(solid);
            int width = 0;
            const std::vector<uint32_t> screen = screenOfClient(rebar, &width);
            int dots = 0;
            POINT sum = {0, 0};
            for (int y = band.top; y < band.bottom; ++y)
                for (int x = band.left; x < child.left; ++x)
                    if (rgbDistance(screen[size_t(y) * width + x], dotColour) <= 8) {
                        ++dots;
                        sum.x += x;
                        sum.y += y;
                    }
            ASSERT_GE(dots, 6) << "no gripper dots are seen";
            const POINT dot = {sum.x / dots, sum.y / dots};

            RBHITTESTINFO hit = {};
            hit.pt = dot;
            EXPECT_EQ(SendMessageW(rebar, RB_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
            EXPECT_EQ(hit.flags, UINT(RBHT_GRABBER)) << "the dots at " << dot.x - band.left << " pixels";

            leftButtonAt(rebar, dot.x, dot.y, true);
            pumpUntilIdle(20);
            for (int step = 1; step <= 8; ++step) {
                moveMouseTo(rebar, dot.x + 5 * step, dot.y);
                pumpUntilIdle(10);
            }
            leftButtonAt(rebar, dot.x + 40, dot.y, false);
            SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
            pumpUntilIdle(50);
            EXPECT_EQ(bandRect(rebar, 1).left - band.left, 40) << "the band did not follow the pointer";
            EXPECT_EQ(GetCapture(), nullptr);
            FreeRebar(host.id());
            FreeToolbar(-1);
        }
}

// A disabled button's image looks the same after each drag of its band by the
// gripper, after a round trip through the UI styles, and after it is made
// again for a change of the palette and through the styles once more: the
// translucent image is never drawn over itself, and it is made the same
// however often it is made. Two disabled buttons: a solid icon, and an icon
// whose transparency lies in its alpha channel alone under a mask that shows
// every pixel, as a program that draws its icons makes them.
TEST_F(RebarInput, ADisabledImageLooksTheSameAfterEachGripperDrag)
{
    RebarWindow host(RBS_VARHEIGHT | RBS_BANDBORDERS, nullptr, 500, 200);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(60, 24)), L"", 200, 60, 0, nullptr, RBBS_GRIPPERALWAYS);
    INT_PTR toolbarId = CreateToolbar(-1, host.window(), 16, 16, TBSTYLE_FLAT | TBSTYLE_LIST);
    HWND toolbar = GetToolbarHandle(int(toolbarId));
    IconSet icons;
    // A page: a dark outline around white, transparent around it by its alpha alone.
    std::vector<uint32_t> page(256, 0);
    for (int y = 1; y < 15; ++y)
        for (int x = 3; x < 13; ++x)
            page[size_t(y) * 16 + x] = x == 3 || x == 12 || y == 1 || y == 14 ? 0xFF505050 : 0xFFFFFFFF;
    HICON drawn = imagefixtures::makeIcon(32, 16, 16, page, std::vector<bool>(256, false));
    AddToolbarButton(831, L"", icons(RED), nullptr, nullptr, 0);
    const int disabled[] = {AddToolbarButton(832, L"", icons(RED), nullptr, nullptr, 0),
                            AddToolbarButton(833, L"", drawn, nullptr, nullptr, 0)};
    for (int command : disabled)
        ASSERT_EQ(DisableToolbarButton(toolbarId, command, 1), 1);
    currentRebarId = host.id();
    AddRebarBand(toolbarId, L"", 200, 60, 0, nullptr, RBBS_GRIPPERALWAYS);
    SetForegroundWindow(host.window());
    SendMessageW(host.window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(500, 200));
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    pumpUntilIdle(100);

    // The disabled images as the screen shows them now.
    const auto image = [&] {
        int width = 0, height = 0;
        const std::vector<uint32_t> picture = captureClient(host.window(), &width, &height);
        std::vector<uint32_t> part;
        for (int command : disabled) {
            RECT r = {};
            SendMessageW(toolbar, TB_GETRECT, WPARAM(command), reinterpret_cast<LPARAM>(&r));
            MapWindowPoints(toolbar, host.window(), reinterpret_cast<POINT *>(&r), 2);
            for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, height); ++y)
                for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, width); ++x)
                    part.push_back(picture[size_t(y) * width + x]);
        }
        return part;
    };
    const std::vector<uint32_t> before = image();
    ASSERT_FALSE(before.empty());
    const auto expectAsBefore = [&](const char *after) {
        const std::vector<uint32_t> now = image();
        EXPECT_EQ(now.size(), before.size()) << after;
        EXPECT_EQ(differingPixels(before, now, 8), 0) << "pixels of the disabled buttons changed " << after;
    };
    // The gripper of the toolbar's band, in the rebar's client coordinates.
    const auto gripper = [&] {
        const int index = int(SendMessageW(host.rebar(), RB_IDTOINDEX, 2, 0));
        RECT band = bandRect(host.rebar(), index);
        for (int x = band.left; x < band.left + 16; ++x) {
            RBHITTESTINFO hit = {};
            hit.pt = {x, (band.top + band.bottom) / 2};
            SendMessageW(host.rebar(), RB_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            if (hit.flags == RBHT_GRABBER)
                return hit.pt;
        }
        return POINT{-1, -1};
    };
    for (int drag : {-30, 30}) {
        SCOPED_TRACE(drag);
        const POINT from = gripper();
        ASSERT_GE(from.x, 0) << "no gripper";
        leftButtonAt(host.rebar(), from.x, from.y, true);
        pumpUntilIdle(20);
        for (int step = 1; step <= 6; ++step) {
            moveMouseTo(host.rebar(), from.x + drag * step / 6, from.y);
            pumpUntilIdle(10);
        }
        leftButtonAt(host.rebar(), from.x + drag, from.y, false);
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
        pumpUntilIdle(100);
        expectAsBefore("by a gripper drag");
    }
    // Through the other styles and back to its own; the palette changes (the
    // same colour mode set again), which makes every generated image anew;
    // and through the styles once more.
    for (int round = 0; round < 2; ++round) {
        for (int style : {int(UISTYLE_OFFICE2003), int(UISTYLE_OFFICE2007), 0}) {
            ASSERT_EQ(SetToolbarUIStyle(toolbarId, style), 1);
            pumpUntilIdle(50);
        }
        expectAsBefore(round == 0 ? "by a style round trip" : "by a style round trip after the palette changed");
        SetUIColourMode(int(GetUIColourMode()));
        pumpUntilIdle(50);
        expectAsBefore("by a change of the palette");
    }
    DestroyIcon(drawn);
}

TEST_F(RebarInput, DraggingAResizableBandsTopEdgeTradesHeightWithTheFillRow)
{
    RebarWindow host(RBS_VARHEIGHT, nullptr, 500, 400);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(60, 24)), L"", 480, 40, 0, nullptr, BANDSTYLE_FILLHEIGHT);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(60, 20)), L"", 480, 40, 40, nullptr,
                 RBBS_BREAK | BANDSTYLE_RESIZABLE);
    SetForegroundWindow(host.window());
    SendMessageW(host.window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(500, 400));
    pumpUntilIdle();
    const int ownBefore = minHeight(host.rebar(), 1), fillBefore = minHeight(host.rebar(), 0);
    RECT own = bandInParent(host.rebar(), 1);

    // 3 pixels above the edge is outside the zone: nothing moves.
    dragVertically(host.window(), 200, own.top - 3, own.top - 33);
    EXPECT_EQ(minHeight(host.rebar(), 1), ownBefore);
    EXPECT_EQ(minHeight(host.rebar(), 0), fillBefore);

    own = bandInParent(host.rebar(), 1);
    dragVertically(host.window(), 200, own.top + 1, own.top - 29);
    EXPECT_TRUE(pumpUntil([&] { return minHeight(host.rebar(), 1) != ownBefore; }, 3000));
    EXPECT_EQ(minHeight(host.rebar(), 1) - ownBefore, fillBefore - minHeight(host.rebar(), 0))
        << "what one row gains the other gives";
    EXPECT_NEAR(minHeight(host.rebar(), 1), ownBefore + 30, 2);
    EXPECT_EQ(bandResizeIndex, -1) << "the drag ended at the release";
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(RebarInput, DraggingTheLastRowsBottomEdgeGrowsTheWindow)
{
    RebarWindow host(RBS_VARHEIGHT, nullptr, 400, 200);
    AddRebarBand(reinterpret_cast<INT_PTR>(host.child(60, 24)), L"", 380, 40, 30, nullptr, BANDSTYLE_RESIZABLE);
    SetForegroundWindow(host.window());
    SendMessageW(host.window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 200));
    pumpUntilIdle();
    RECT before;
    GetWindowRect(host.window(), &before);
    RECT own = bandInParent(host.rebar(), 0);
    dragVertically(host.window(), 150, own.bottom - 1, own.bottom + 19);
    RECT after;
    EXPECT_TRUE(pumpUntil(
        [&] {
            GetWindowRect(host.window(), &after);
            return after.bottom != before.bottom;
        },
        3000));
    EXPECT_EQ(after.top, before.top);
    EXPECT_NEAR((after.bottom - after.top) - (before.bottom - before.top), 20, 2);
    EXPECT_NEAR(minHeight(host.rebar(), 0), 30 + (after.bottom - before.bottom), 0);
}

TEST_F(RebarInput, AClickOnAToolbarButtonInABandReachesTheToolbarsWindow)
{
    RebarWindow host(RBS_VARHEIGHT, nullptr, 400, 200);
    INT_PTR toolbarId = CreateToolbar(-1, host.window(), 16, 16, TBSTYLE_FLAT | TBSTYLE_LIST);
    HWND toolbar = GetToolbarHandle(int(toolbarId));
    IconSet icons;
    AddToolbarButton(811, L"Press", icons(RED), nullptr, nullptr, 0);
    currentRebarId = host.id();
    AddRebarBand(toolbarId, L"", 300, 60, 0, nullptr, 0);
    ASSERT_EQ(GetParent(toolbar), host.rebar());
    SetForegroundWindow(host.window());
    SendMessageW(host.window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 200));
    pumpUntilIdle();
    RECT item = {};
    SendMessageW(toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    clickAt(toolbar, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
    EXPECT_TRUE(pumpUntil([] { return !receivedOf(WM_COMMAND).empty(); }, 3000));
    std::vector<Received> commands = receivedOf(WM_COMMAND);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(LOWORD(commands[0].wParam), 811);
}
