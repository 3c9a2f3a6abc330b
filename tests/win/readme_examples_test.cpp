// The README's checked examples, as the README has them: the build writes
// each block marked "checked example" into an include file (tests/CMakeLists.txt),
// and here each is compiled and does what the README says of it. The page
// face against a plain window, the radio groups of one menu, a menu bar built
// in the order the current menu asks for, a form on an auto-scroll page
// scrolled by the wheel and by Tab, and record dialogs from one template on a
// page, with real input.
// OSTREL_ALSO_CLASSIC.
#include "diverted_fixtures.h"
#include "menus/menu.h"
#include <algorithm>
#include <string>

using namespace testsupport;
using namespace divertedfixtures;

namespace readme {
enum { CMD_SMALL = 101, CMD_LARGE, CMD_RED, CMD_GREEN };
enum { ID_MENUBAR = 7101, CMD_OPEN = 111, CMD_RECENT1 };
#include "page_face.inc"
#include "radio_groups.inc"
#include "menu_build_order.inc"
#include "form_scrolling.inc"
int lookUps = 0;
HWND lookedUp = nullptr;
void lookUpRecord(HWND dialog)
{
    ++lookUps;
    lookedUp = dialog;
}
#include "record_dialog.inc"
}  // namespace readme

namespace {

const auto *started = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

// The screen inside a client rectangle of a window, as 0x00RRGGBB.
std::vector<uint32_t> shownOf(HWND window, RECT r)
{
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&r), 2);
    const int w = r.right - r.left, h = r.bottom - r.top;
    Dib dib(w, h);
    HDC screen = GetDC(nullptr);
    BitBlt(dib.dc(), 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
    std::vector<uint32_t> pixels(dib.bits(), dib.bits() + size_t(w) * h);
    for (uint32_t &p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

// Pumps the thread's messages as a program's loop does, handing each to the
// dialog navigation of `top` first, until done() holds (5 s at most).
bool pumpDialogUntil(HWND top, const std::function<bool()> &done)
{
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 5000;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageW(top, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        if (done())
            return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return done();
}

}  // namespace

// A Trackbar and a SysLink on a page with the button face look as on a plain
// window with the same face.
TEST(ReadmeExamples, APageWithTheButtonFaceShowsATrackbarAndALinkAsAPlainWindow)
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES | ICC_LINK_CLASS};
    InitCommonControlsEx(&icc);
    constexpr int w = 320, h = 120;
    PlacedWindow plainTop(20, 40, w, h), panelTop(60 + w, 40, w, h);
    struct GradientFill *faceFill = readme::buttonFaceFill();
    ASSERT_TRUE(faceFill);
    const INT_PTR panel = CreatePanelEx(Ostrel_Any, panelTop, 0, 0, w, h, nullptr);
    HWND page = AddPanelExPage(panel, reinterpret_cast<INT_PTR>(faceFill));
    for (HWND parent : {HWND(plainTop), page}) {
        HWND bar = makeChild(TRACKBAR_CLASSW, L"", TBS_AUTOTICKS, 0, {10, 10, 300, 50}, parent);
        SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
        makeChild(WC_LINK, L"Read <a>the manual</a> first", 0, 0, {10, 70, 300, 94}, parent);
    }
    const RECT area = {0, 0, w, h};
    int differs = -1;
    pumpUntil(
        [&] {
            pumpUntilIdle(20, 200);
            differs = differingPixels(shownOf(plainTop, area), shownOf(panelTop, area), 8);
            return differs == 0;
        },
        5000);
    EXPECT_EQ(differs, 0) << "pixels differ from the plain window";
    FreePanelEx(panel);
    FreeGradient(faceFill);
}

// Radio groups form by the order items are first radio-checked, not by
// separators: the README's setup makes two groups of one menu, where
// radio-checking the two defaults alone would make one.
TEST(ReadmeExamples, RadioGroupsFormInTheOrderItemsAreFirstRadioChecked)
{
    const auto makeMenu = [] {
        HMENU menu = CreateStyledPopupMenu(Ostrel_Any, 0);
        AddMenuItem(readme::CMD_SMALL, L"Small", nullptr, nullptr, nullptr, 0);
        AddMenuItem(readme::CMD_LARGE, L"Large", nullptr, nullptr, nullptr, 0);
        AddMenuSeparator();
        AddMenuItem(readme::CMD_RED, L"Red", nullptr, nullptr, nullptr, 0);
        AddMenuItem(readme::CMD_GREEN, L"Green", nullptr, nullptr, nullptr, 0);
        return menu;
    };
    const auto checked = [](HMENU menu) {
        std::string marks;
        for (int command : {readme::CMD_SMALL, readme::CMD_LARGE, readme::CMD_RED, readme::CMD_GREEN})
            marks += IsMenuItemChecked(reinterpret_cast<INT_PTR>(menu), command) == 1 ? 'x' : '-';
        return marks;
    };

    HMENU view = makeMenu();
    readme::makeRadioGroups(view);
    EXPECT_EQ(checked(view), "x-x-") << "the defaults, Small and Red";
    SetMenuItemCheck(reinterpret_cast<INT_PTR>(view), readme::CMD_LARGE, MENUITEM_RADIOCHECKED);
    EXPECT_EQ(checked(view), "-xx-") << "Large takes Small's mark alone";
    SetMenuItemCheck(reinterpret_cast<INT_PTR>(view), readme::CMD_GREEN, MENUITEM_RADIOCHECKED);
    EXPECT_EQ(checked(view), "-x-x") << "Green takes Red's mark alone";
    FreeMenu(reinterpret_cast<INT_PTR>(view));

    // The defaults alone, across the separator: one group.
    HMENU naive = makeMenu();
    SetMenuItemCheck(reinterpret_cast<INT_PTR>(naive), readme::CMD_SMALL, MENUITEM_RADIOCHECKED);
    SetMenuItemCheck(reinterpret_cast<INT_PTR>(naive), readme::CMD_RED, MENUITEM_RADIOCHECKED);
    EXPECT_EQ(checked(naive), "--x-");
    FreeMenu(reinterpret_cast<INT_PTR>(naive));
}

// The README's build order: the submenu made first, then the bar and its
// title. The title's menu holds its own two items, the second opening the
// submenu, which holds its one item and took none of the title's.
TEST(ReadmeExamples, ASubmenuBuiltBeforeItsTitleOpensFromTheTitlesItem)
{
    HWND window = createTestWindow(300, 200, L"readme menu bar");
    readme::makeMenuBar(window);
    const auto file = reinterpret_cast<HMENU>(currentMenuHandle);
    const auto toolbar = reinterpret_cast<HWND>(GetMenuHandle(readme::ID_MENUBAR));
    ASSERT_NE(toolbar, nullptr) << "the bar took its explicit ID";
    EXPECT_EQ(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0), 1) << "one title";
    ASSERT_EQ(GetMenuItemCount(file), 2);
    EXPECT_EQ(GetMenuItemID(file, 0), UINT(readme::CMD_OPEN));
    HMENU recent = GetSubMenu(file, 1);
    ASSERT_NE(recent, nullptr) << "Recent files opens a submenu";
    ASSERT_EQ(GetMenuItemCount(recent), 1);
    EXPECT_EQ(GetMenuItemID(recent, 0), UINT(readme::CMD_RECENT1));
    FreeMenu(-1);
    DestroyWindow(window);
}

// A form of 30 fields on an auto-scroll page whose container has the
// README's callback: the wheel over the page scrolls it by the system's lines
// per notch, and Tab and Shift+Tab to a field out of view bring it into view.
TEST(ReadmeExamples, AFormOnAnAutoScrollPageScrollsOnTheWheelAndToTheFocus)
{
    constexpr int w = 300, h = 200, fields = 30, spacing = 40;
    PlacedWindow top(20, 40, w, h);
    Fill face(0xFF000000u | rgbOf(faceColour()));
    const INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 0, 0, w, h, readme::formCallback);
    HWND container = GetPanelExWindow(panel, -1);
    HWND page = AddPanelExPage(panel, face.value());
    ASSERT_EQ(SetPanelExPageScrolling(panel, 0, PANELEX_AUTOSCROLL, 1), 1);
    std::vector<HWND> field;
    for (int i = 0; i < fields; ++i)
        field.push_back(makeChild(L"EDIT", (L"field " + std::to_wstring(i)).c_str(), WS_TABSTOP | ES_AUTOHSCROLL,
                                  WS_EX_CLIENTEDGE, {20, 10 + spacing * i, 200, 34 + spacing * i}, page));
    RefreshPanelEx(panel, nullptr, REFRESH_UPDATESCROLL);
    pumpUntilIdle();
    ASSERT_EQ(GetPanelExPageAttribute(panel, 0, PANELEX_VSCROLL), 1);
    SetForegroundWindow(top);
    pumpUntilIdle();

    // How far the page has scrolled down.
    const auto scrolled = [&] {
        POINT at = {};
        MapWindowPoints(page, container, &at, 1);
        return -at.y;
    };
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    const int notch = int(lines) * 10;
    const auto wheelAt = [](HWND window, POINT at, int notches) {
        moveMouseTo(window, at.x, at.y);
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = MOUSEEVENTF_WHEEL;
        input.mi.mouseData = DWORD(-notches * WHEEL_DELTA);
        SendInput(1, &input, sizeof input);
    };
    const POINT besideFields = {250, 60};
    wheelAt(page, besideFields, 2);  // the page's own background: a field takes the wheel itself
    EXPECT_TRUE(pumpUntil([&] { return scrolled() == 2 * notch; }, 5000))
        << "two notches down: scrolled " << scrolled() << ", not " << 2 * notch;
    wheelAt(page, besideFields, -1);
    EXPECT_TRUE(pumpUntil([&] { return scrolled() == notch; }, 5000))
        << "one notch up: scrolled " << scrolled() << ", not " << notch;

    // Tab from field to field, as the program's loop gives the page's
    // dialog navigation the keys.
    const auto pumpDialog = [&](const std::function<bool()> &done) { return pumpDialogUntil(top, done); };
    const auto inView = [&](HWND control) {
        RECT shown, r;
        GetClientRect(container, &shown);
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, container, reinterpret_cast<POINT *>(&r), 2);
        return r.top >= shown.top && r.bottom <= shown.bottom;
    };
    clickAt(field[3], 40, 10);
    ASSERT_TRUE(pumpDialog([&] { return GetFocus() == field[3]; }));
    for (int i = 4; i < 12; ++i) {
        tapKey(VK_TAB);
        ASSERT_TRUE(pumpDialog([&] { return GetFocus() == field[size_t(i)]; })) << "Tab to field " << i;
        EXPECT_TRUE(pumpDialog([&] { return inView(field[size_t(i)]); })) << "field " << i << " out of view";
    }
    // Shift+Tab back up past the top of the part shown.
    const int from = 11;
    sendKey(VK_SHIFT, true);
    for (int i = from - 1; i >= 0; --i) {
        tapKey(VK_TAB);
        if (!pumpDialog([&] { return GetFocus() == field[size_t(i)] && inView(field[size_t(i)]); })) {
            ADD_FAILURE() << "Shift+Tab to field " << i << ": not focused and in view";
            break;
        }
    }
    sendKey(VK_SHIFT, false);
    EXPECT_EQ(scrolled(), 10) << "the first field at the top of the part shown";
    FreePanelEx(panel);
}

// Two record dialogs from one template (DS_CONTROL | WS_CHILD, an Edit) on a
// page, as MDI children each hold one: each makes its ButtonEx with the
// README's procedure, and both get one, where an explicit ID serves the first
// alone. Tab, given to the window that holds the container, goes from the
// window's own field through the container into the dialogs' fields and back;
// a click on the second's ButtonEx reaches that dialog and leaves the focus in
// its field.
TEST(ReadmeExamples, RecordDialogsFromOneTemplateOnAPageEachGetTheirButtonAndTheKeys)
{
    struct RecordTemplate {
        DLGTEMPLATE head;
        WORD menu, windowClass, title;
        DLGITEMTEMPLATE field;
        WORD fieldClassMark, fieldClass, fieldTitle, fieldExtra;
    };
    alignas(4) static const RecordTemplate record = {
        {WS_CHILD | WS_VISIBLE | DS_CONTROL, 0, 1, 0, 0, 150, 40},
        0,
        0,
        0,
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 5, 5, 80, 12, 101},
        0xFFFF,
        0x0081,  // Edit
        0,
        0};
    constexpr int w = 640, h = 200;
    PlacedWindow top(20, 40, w, h + 40);
    Fill face(0xFF000000u | rgbOf(faceColour()));
    const INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 0, 0, w, h, nullptr);
    // The window's own field beside the container, as a frame's search field.
    HWND find = makeChild(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, {10, h + 8, 200, h + 32}, top);
    HWND page = AddPanelExPage(panel, face.value());
    HWND dialogs[2], fields[2];
    for (int i = 0; i < 2; ++i) {
        dialogs[i] =
            CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &record.head, page, readme::recordDialogProc, 0);
        ASSERT_TRUE(dialogs[i]);
        SetWindowPos(dialogs[i], nullptr, 10 + 310 * i, 10, 300, 100, SWP_NOZORDER | SWP_NOACTIVATE);
        fields[i] = GetDlgItem(dialogs[i], 101);
    }
    const INT_PTR ids[2] = {GetWindowLongPtrW(dialogs[0], DWLP_USER), GetWindowLongPtrW(dialogs[1], DWLP_USER)};
    EXPECT_NE(ids[0], 0);
    EXPECT_NE(ids[1], 0);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(CreateButtonEx(dialogs[0], 120, 200, 50, 90, 24, L"Explicit", nullptr, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(CreateButtonEx(dialogs[1], 120, 200, 50, 90, 24, L"Explicit", nullptr, nullptr, nullptr, nullptr, 0), 0)
        << "an explicit ID serves one window only";
    pumpUntilIdle();
    SetForegroundWindow(top);
    const auto pumpDialog = [&](const std::function<bool()> &done) { return pumpDialogUntil(top, done); };
    clickAt(find, 20, 8);
    ASSERT_TRUE(pumpDialog([&] { return GetFocus() == find; }));
    const HWND order[] = {fields[0], fields[1], find, fields[0], fields[1]};
    for (HWND next : order) {
        tapKey(VK_TAB);
        ASSERT_TRUE(pumpDialog([&] { return GetFocus() == next; })) << "Tab to "
                                                                    << (next == find        ? "the window's field"
                                                                        : next == fields[0] ? "the first"
                                                                                            : "the second")
                                                                    << " record's field";
    }
    HWND button = GetButtonExHandle(INT32(ids[1]));
    ASSERT_TRUE(button);
    clickAt(button, 20, 10);
    EXPECT_TRUE(pumpDialog([&] { return readme::lookUps == 1; })) << "the click's command";
    EXPECT_EQ(readme::lookedUp, dialogs[1]);
    EXPECT_EQ(GetFocus(), fields[1]) << "the ButtonEx took no focus";
    FreePanelEx(panel);
}
