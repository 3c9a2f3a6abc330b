// The demonstration program: its asset files and skin, the program as a
// process (start, close event, exit code, a folder without its images), and
// the program running in this process (window, pixels through the buffers,
// animations, dragging, radio group, resizing), plus the animation steps on
// their own. The program runs once per process; the in-process tests share it.
#include <gtest/gtest.h>
#include "testsupport.h"
#include "demo/demo.h"
#include "menus/menu_tracking.h"
#include "core/border_images.h"
#include "skin/skin_tree.h"
#include "runtime/app_window.h"
#include "runtime/current_parent.h"
#include "runtime/gadgets.h"
#include "runtime/random.h"
#include "runtime/runtime_start.h"
#include "demo_fixtures.h"

#include <objbase.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

OSTREL_ALSO_CLASSIC

using namespace testsupport;
using namespace demofixtures;

namespace {

// ---- Asset files ------------------------------------------------------------

struct AlphaProbe {
    int x, y;
    int alpha;  // expected alpha, within 8
};

struct AssetCase {
    const wchar_t *file;
    int width, height;
    std::vector<AlphaProbe> probes;
};

TEST(DemoAssets, SizesAndAlphaOfEveryImage)
{
    const std::wstring folder = demoFolder();
    const AssetCase cases[] = {
        {L"icons\\shell32_1007.ico", 16, 16, {{8, 8, 255}, {0, 0, 0}}},
        {L"icons\\downloadpanel_border.png", 32, 32, {{16, 0, 255}, {16, 4, 255}, {16, 5, 0}, {16, 16, 0}}},
        {L"icons\\border.png", 24, 24, {{12, 1, 255}, {12, 5, 255}, {12, 6, 0}, {12, 12, 0}, {0, 0, 0}}},
        {L"icons\\border_m.png", 24, 24, {{0, 0, 255}, {12, 0, 0}, {12, 12, 0}, {23, 23, 255}}},
        {L"icons\\newlogo2_256x256.png", 256, 256, {{128, 128, 255}, {0, 0, 0}, {128, 6, 255}}},
        {L"icons\\star.png", 128, 128, {{64, 64, 255}, {0, 0, 0}, {127, 127, 0}}},
        {L"icons\\star2.png", 128, 128, {{64, 64, 255}, {0, 0, 0}}},
        {L"icons\\star3.png", 128, 128, {{64, 64, 255}, {0, 0, 0}}},
        {L"icons\\stars.jpg", 256, 256, {}},
        {L"Skins\\Tenebrix\\background.png", 64, 64, {{0, 0, 255}, {63, 63, 255}}},
    };
    for (const AssetCase &c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.file, c.file + wcslen(c.file)));
        HANDLE image = LoadImageFile((folder + c.file).c_str(), 0, 0, 0);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(GetImageWidth(image), c.width);
        EXPECT_EQ(GetImageHeight(image), c.height);
        HBITMAP straight = ConvertToAlphaBitmap(image, 0);
        ASSERT_NE(straight, nullptr);
        int w = 0, h = 0;
        const std::vector<uint32_t> px = bitmapPixels(straight, &w, &h);
        ASSERT_EQ(w, c.width);
        for (const AlphaProbe &p : c.probes)
            EXPECT_NEAR(int(px[size_t(p.y) * w + p.x] >> 24), p.alpha, 8) << "at " << p.x << "," << p.y;
        DeleteObject(straight);
        FreeImageHandle(image);
    }
}

// The borders are drawn for the toolkit's own slice detection: the slice
// ends inside the frame lines and the centre is clear.
TEST(DemoAssets, BorderSlicesAreDetected)
{
    const std::wstring folder = demoFolder();
    const struct {
        const wchar_t *file;
        SliceRect expected;
    } cases[] = {
        {L"icons\\border.png", {7, 7, 16, 16}},
        {L"icons\\downloadpanel_border.png", {6, 6, 25, 25}},
    };
    for (const auto &c : cases) {
        HANDLE image = LoadImageFile((folder + c.file).c_str(), 0, 0, 0);
        ASSERT_NE(image, nullptr);
        SliceRect r = {};
        ASSERT_EQ(detectBorderInsets(image, &r), 1);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        FreeImageHandle(image);
    }
}

TEST(DemoAssets, TenebrixLoadsWithEveryState)
{
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(demoFolder().c_str()));
    const INT_PTR skin = LoadSkin(L"Tenebrix");
    SetCurrentDirectoryW(previous);
    ASSERT_GT(skin, 0);
    const wchar_t *states[] = {
        L"normal",           L"hot",       L"pressed",       L"disabled",         L"selected", L"selected hot",
        L"selected pressed", L"inbetween", L"inbetween hot", L"inbetween pressed"};
    for (const wchar_t *component : {L"buttonex", L"checkbuttonex", L"radiobuttonex"}) {
        for (const wchar_t *state : states) {
            SCOPED_TRACE(testing::Message() << std::string(component, component + wcslen(component)) << " / "
                                            << std::string(state, state + wcslen(state)));
            EXPECT_NE(GetSkinItemColour(skin, component, state, L"text", L"colour", 1), -1);
            const wchar_t *picture = wcscmp(component, L"buttonex") == 0 ? L"border image" : L"image";
            EXPECT_NE(getSkinPropertyObject(skin, component, state, picture), 0u);
        }
    }
    FreeSkin(skin);
}

// ---- Animation steps ----------------------------------------------------------

TEST(DemoSteps, SquareTurnsAtBothEdges)
{
    struct Case {
        int32_t x, direction, containerWidth;
        int32_t x1, direction1;  // after one step
    };
    const Case cases[] = {
        {0, 0, 200, 1, 0},
        {10, 1, 200, 9, 1},
        {0, 1, 200, 0, 0},
        {180, 0, 200, 180, 1},
        {179, 0, 200, 180, 0},
        {100, 0, 200, 101, 0},
        // Narrower than the square: x alternates between 0 and width - 20.
        {0, 0, 10, -10, 1},
        {-10, 1, 10, 0, 0},
    };
    for (const Case &c : cases) {
        DemoSquare s;
        s.x = c.x;
        s.y = 80;
        s.width = 20;
        s.height = 20;
        s.direction = c.direction;
        stepDemoSquare(s, c.containerWidth);
        EXPECT_EQ(s.x.load(), c.x1) << "from x " << c.x << " direction " << c.direction;
        EXPECT_EQ(s.direction.load(), c.direction1) << "from x " << c.x;
    }
}

TEST(DemoSteps, ParticlesAreBornOneAFrameUpToAHundred)
{
    rt::seedRandomNumbers(29);
    rt::CursorList<DemoSprite> list;
    for (int frame = 0; frame < 100; ++frame)
        stepDemoParticles(list, 480, 490);
    // Nothing leaves a 480 x 490 page within 100 frames: each frame bore one.
    EXPECT_EQ(list.count(), 100u);
    for (int frame = 0; frame < 50; ++frame) {
        stepDemoParticles(list, 480, 490);
        ASSERT_LE(list.count(), DEMO_MAX_SPRITES);
    }
    for (const DemoSprite &s : list) {
        EXPECT_GE(s.intensity, 50.0f);
        EXPECT_LE(s.intensity, 250.0f);
        EXPECT_GE(s.opacity, 0.0f);
        EXPECT_LE(s.opacity, 255.0f);
        EXPECT_GE(std::fabs(s.targetSpeedX), 0.1f - 1e-6f);
    }
}

TEST(DemoSteps, ParticleOpacityAndLeavingThePage)
{
    const float W = 480, H = 490;
    struct Case {
        const char *what;
        float x, y, width, targetWidth, speedX, speedY;
        bool stays;
        float opacity;  // after the frame; < 0: not checked
    };
    // Each sprite has reached its target speed (so the step leaves it) and its
    // target size; intensity 100.
    const Case cases[] = {
        {"target width 0: opaque at every size", 100, 100, 3, 0, 0.1f, 0.1f, true, 255},
        {"opacity = intensity / target x (width + 40) - 50", 100, 100, 60, 60, 0.1f, 0.1f, true, 100.0f / 60 * 100 - 50},
        {"clamped below at 0", 100, 100, 5, 120, 0.1f, 0.1f, true, 0},
        {"past the right edge", W - 0.05f, 100, 10, 10, 0.1f, 0.1f, false, -1},
        {"right edge reached, not passed", W - 0.1f, 100, 10, 10, 0.1f, 0.1f, true, -1},
        {"past the bottom edge", 100, H - 0.05f, 10, 10, 0.1f, 0.1f, false, -1},
        {"left edge: only when the whole width passed", -9.8f, 100, 10, 10, -0.1f, 0.1f, true, -1},
        {"whole width past the left edge", -10.0f, 100, 10, 10, -0.1f, 0.1f, false, -1},
        {"whole height past the top edge", 100, -10.0f, 10, 10, 0.1f, -0.1f, false, -1},
    };
    for (const Case &c : cases) {
        rt::CursorList<DemoSprite> list;
        // 100 live sprites elsewhere keep the frame from giving birth.
        for (int i = 0; i < 99; ++i) {
            DemoSprite filler = {};
            filler.x = 200;
            filler.y = 200;
            filler.width = filler.height = filler.targetWidth = filler.targetHeight = 5;
            filler.targetSpeedX = filler.targetSpeedY = 0.1f;
            filler.speedX = filler.speedY = 0.1f;
            filler.intensity = 100;
            list.append(filler);
        }
        DemoSprite s = {};
        s.x = c.x;
        s.y = c.y;
        s.width = s.height = c.width;
        s.targetWidth = s.targetHeight = c.targetWidth > c.width ? c.targetWidth : c.width;
        if (c.targetWidth == 0)
            s.targetWidth = s.targetHeight = 0;
        s.speedX = c.speedX;
        s.speedY = c.speedY;
        s.targetSpeedX = c.speedX;
        s.targetSpeedY = c.speedY;
        s.step = 0.1f;
        s.intensity = 100;
        const DemoSprite &added = list.append(s);
        stepDemoParticles(list, W, H);
        EXPECT_EQ(list.count(), c.stays ? 100u : 99u) << c.what;
        if (c.stays && c.opacity >= 0) {
            EXPECT_NEAR(added.opacity, c.opacity, 0.5f) << c.what;
        }
    }
}

// ---- The program as a process -----------------------------------------------------

struct ChildProgram {
    PROCESS_INFORMATION process = {};
    bool started = false;

    explicit ChildProgram(const std::wstring &folder, const wchar_t *frameLog = nullptr)
    {
        const std::wstring exe = demoFolder() + L"OstrelDemo.exe";
        std::wstring command = L"\"" + exe + L"\"";
        if (frameLog)
            SetEnvironmentVariableW(L"OSTREL_DEMO_FRAMES", frameLog);
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        started = CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                                 &startup, &process) != 0;
        if (frameLog)
            SetEnvironmentVariableW(L"OSTREL_DEMO_FRAMES", nullptr);
    }
    ~ChildProgram()
    {
        if (!started)
            return;
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process.hProcess, 99);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }

    // The child's window with the program's title, once it is visible.
    HWND window() const
    {
        struct Search {
            DWORD pid;
            HWND found;
        } search = {process.dwProcessId, nullptr};
        EnumWindows(
            [](HWND w, LPARAM l) -> BOOL {
                auto *s = reinterpret_cast<Search *>(l);
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                wchar_t title[128];
                if (pid == s->pid && IsWindowVisible(w) && GetWindowTextW(w, title, 128) &&
                    wcscmp(title, DEMO_TITLE) == 0) {
                    s->found = w;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // Posts the close event's message and waits for the end; the exit code or -1.
    long closeAndWait()
    {
        HWND w = window();
        if (!w || !PostMessageW(w, WM_CLOSE, 0, 0))
            return -1;
        if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        return long(code);
    }
};

TEST(DemoProcess, ShowsItsWindowAndExitsZeroOnTheCloseEvent)
{
    ChildProgram child(demoFolder());
    ASSERT_TRUE(child.started);
    ASSERT_TRUE(pumpUntil([&] { return child.window() != nullptr; }, 60000));
    RECT client;
    GetClientRect(child.window(), &client);
    EXPECT_EQ(client.right, DEMO_CLIENT_WIDTH);
    EXPECT_EQ(client.bottom, DEMO_CLIENT_HEIGHT);
    // Messages other than the close do not end it.
    PostMessageW(child.window(), WM_NULL, 0, 0);
    pumpUntilIdle(50, 500);
    EXPECT_EQ(WaitForSingleObject(child.process.hProcess, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(child.closeAndWait(), 0);
}

// Reads the last line of the program's frame log: square renders and paints,
// particle renders and star paints.
bool lastFrameCounts(const std::wstring &path, long long counts[4])
{
    FILE *f = _wfopen(path.c_str(), L"r");
    if (!f)
        return false;
    unsigned long long ms;
    long long a, b, c, d;
    bool any = false;
    while (fscanf(f, "%llu %lld %lld %lld %lld", &ms, &a, &b, &c, &d) == 5) {
        counts[0] = a, counts[1] = b, counts[2] = c, counts[3] = d;
        any = true;
    }
    fclose(f);
    return any;
}

TEST(DemoProcess, StartsInAFolderWithoutItsImages)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"ostrel_demo_no_icons_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring log = folder + L"\\frames.txt";
    {
        ChildProgram child(folder, log.c_str());
        ASSERT_TRUE(child.started);
        ASSERT_TRUE(pumpUntil([&] { return child.window() != nullptr; }, 60000));
        long long counts[4] = {};
        // Both animations render and paint: a few frames of each are enough to tell.
        EXPECT_TRUE(pumpUntil(
            [&] {
                return lastFrameCounts(log, counts) && counts[0] >= 5 && counts[1] >= 5 && counts[2] >= 5 &&
                       counts[3] >= 5;
            },
            60000))
            << counts[0] << " " << counts[1] << " " << counts[2] << " " << counts[3];
        EXPECT_EQ(child.closeAndWait(), 0);
    }
    DeleteFileW(log.c_str());
    RemoveDirectoryW(folder.c_str());
}

// ---- The program in this process --------------------------------------------------

TEST_F(DemoWindow, TitleClientSizeAndRootContainer)
{
    HWND main = mainWindow();
    ASSERT_NE(main, nullptr);
    wchar_t title[128];
    GetWindowTextW(main, title, 128);
    EXPECT_STREQ(title, DEMO_TITLE);
    RECT client;
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, DEMO_CLIENT_WIDTH);
    EXPECT_EQ(client.bottom, DEMO_CLIENT_HEIGHT);
    EXPECT_EQ(GetPanelExWidth(DEMO_ROOT), DEMO_CLIENT_WIDTH);
    EXPECT_EQ(GetPanelExHeight(DEMO_ROOT), DEMO_CLIENT_HEIGHT);
}

// The entry's start: the runtime running (its private heap, COM in this
// thread's single-threaded apartment) and the toolkit globals at their start values.
TEST_F(DemoWindow, RuntimeStartedAndGlobalsAtTheirStartValues)
{
    EXPECT_NE(rt::privateHeap(), nullptr);
    EXPECT_EQ(rt::refusedLibraryStarts(), 0);
    const HRESULT joinFree = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(joinFree))
        CoUninitialize();
    EXPECT_EQ(joinFree, RPC_E_CHANGED_MODE);

    EXPECT_TRUE(menuRun().menuImageCacheEnabled);
    EXPECT_EQ(skinLoading, 0);
    EXPECT_EQ(office2003Background, OFFICE_BACKGROUND_NOT_ASKED);
    EXPECT_EQ(office2007Background, OFFICE_BACKGROUND_NOT_ASKED);
    EXPECT_EQ(currentQualityLevel, 1);
    EXPECT_EQ(chosenQualityLevel, 1);
}

TEST_F(DemoWindow, ContainerTreeControlsAndZOrder)
{
    // Container 8 starts above its siblings 7 and 4.
    EXPECT_EQ(GetWindow(GetPanelExWindow(DEMO_ROOT, 0), GW_CHILD), GetPanelExWindow(DEMO_SKIN, -1));
    const struct {
        INT_PTR container;
        INT_PTR parentContainer;
    } tree[] = {{DEMO_STARS, DEMO_ROOT},        {DEMO_CONTROLS, DEMO_STARS}, {DEMO_FORMS, DEMO_CONTROLS},
                {DEMO_FORMS_INNER, DEMO_FORMS}, {DEMO_SQUARE, DEMO_ROOT},    {DEMO_SKIN, DEMO_ROOT}};
    for (const auto &t : tree)
        EXPECT_EQ(GetParent(GetPanelExWindow(t.container, -1)), GetPanelExWindow(t.parentContainer, 0))
            << "container " << t.container;
    // Every standard control keeps its number, on the page it belongs to.
    const struct {
        INT_PTR number;
        const wchar_t *className;
        HWND page;
    } controls[] = {
        {27, L"ComboBox", GetPanelExWindow(DEMO_CONTROLS, 0)},
        {28, L"msctls_trackbar32", GetPanelExWindow(DEMO_CONTROLS, 0)},
        {29, L"SysDateTimePick32", GetPanelExWindow(DEMO_CONTROLS, 0)},
        {30, L"SysMonthCal32", GetPanelExWindow(DEMO_CONTROLS, 0)},
        {31, L"ComboBox", GetPanelExWindow(DEMO_CONTROLS, 0)},
        {33, L"Edit", GetPanelExWindow(DEMO_CONTROLS, 0)},
        {34, L"OstrelRuntimeCanvas", GetPanelExWindow(DEMO_CONTROLS, 0)},
        {12, L"Button", GetPanelExWindow(DEMO_CONTROLS, 0)},
        {32, L"SysIPAddress32", GetPanelExWindow(DEMO_CONTROLS, 0)},
        {22, L"Edit", GetPanelExWindow(DEMO_CONTROLS, 0)},
        {23, L"RichEdit20W", GetPanelExWindow(DEMO_CONTROLS, 0)},
        {24, L"ListBox", GetPanelExWindow(DEMO_CONTROLS, 0)},
        {25, L"SysListView32", GetPanelExWindow(DEMO_CONTROLS, 0)},
        {26, L"SysTreeView32", GetPanelExWindow(DEMO_CONTROLS, 0)},
        {13, L"Button", GetPanelExWindow(DEMO_FORMS, 0)},
        {16, L"Button", GetPanelExWindow(DEMO_FORMS, 0)},
        {18, L"msctls_progress32", GetPanelExWindow(DEMO_FORMS, 0)},
        {19, L"msctls_progress32", GetPanelExWindow(DEMO_FORMS_INNER, 0)},
        {21, L"OstrelRuntimeContainer", GetPanelExWindow(DEMO_FORMS_INNER, 0)},
        {15, L"Button", rt::gadgetOf(21)},
    };
    for (const auto &c : controls) {
        HWND w = rt::gadgetOf(c.number);
        ASSERT_NE(w, nullptr) << "control " << c.number;
        EXPECT_EQ(GetDlgCtrlID(w), int(c.number));
        EXPECT_EQ(GetParent(w), c.page) << "control " << c.number;
        wchar_t name[64];
        GetClassNameW(w, name, 64);
        EXPECT_EQ(_wcsicmp(name, c.className), 0) << "control " << c.number;
    }
    EXPECT_EQ(rt::getGadgetState(18), 50);
    EXPECT_EQ(rt::getGadgetState(19), 25);
    EXPECT_EQ(rt::getGadgetState(31), 0);
    EXPECT_EQ(SendMessageW(rt::gadgetOf(24), LB_GETCOUNT, 0, 0), 31);
    EXPECT_EQ(SendMessageW(rt::gadgetOf(25), LVM_GETITEMCOUNT, 0, 0), 31);
    EXPECT_EQ(SendMessageW(rt::gadgetOf(26), TVM_GETCOUNT, 0, 0), 21);
    // The hyperlink and the static text, numbered by the runtime.
    int hyperlinks = 0;
    for (HWND w = GetWindow(GetPanelExWindow(DEMO_CONTROLS, 0), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        wchar_t name[64];
        GetClassNameW(w, name, 64);
        hyperlinks += wcscmp(name, L"OstrelRuntimeHyperLink") == 0;
    }
    EXPECT_EQ(hyperlinks, 1);
    // The skinned buttons: Tenebrix in container 8, the built-in skins in container 3.
    EXPECT_GT(demoSkin, 0);
    for (INT_PTR id : {37, 38, 39, 40, 41, 42})
        EXPECT_EQ(GetButtonExSkin(id), demoSkin) << "button " << id;
    EXPECT_NE(GetButtonExSkin(14), demoSkin);
    EXPECT_NE(GetButtonExSkin(14), 0);
}

// Container 6's controls reach x 1000 and y 850 and container 3's reach x 370
// and y 330: both pages show both bars. Container 2's contents fit it.
TEST_F(DemoWindow, AutoScrollPagesShowTheirBars)
{
    pumpUntilIdle(30, 500);
    for (INT_PTR container : {DEMO_CONTROLS, DEMO_FORMS_INNER}) {
        EXPECT_EQ(GetPanelExPageAttribute(container, 0, PANELEX_AUTOSCROLL), 1) << container;
        EXPECT_EQ(GetPanelExPageAttribute(container, 0, PANELEX_HSCROLL), 1) << container;
        EXPECT_EQ(GetPanelExPageAttribute(container, 0, PANELEX_VSCROLL), 1) << container;
        for (int bar : {PANELEX_HSCROLLBAR, PANELEX_VSCROLLBAR}) {
            HWND window = reinterpret_cast<HWND>(GetPanelExPageAttribute(container, 0, bar));
            ASSERT_NE(window, nullptr) << container;
            EXPECT_TRUE(IsWindowVisible(window)) << container;
        }
    }
    EXPECT_EQ(GetPanelExPageAttribute(DEMO_FORMS, 0, PANELEX_AUTOSCROLL), 1);
    EXPECT_EQ(GetPanelExPageAttribute(DEMO_FORMS, 0, PANELEX_HSCROLL), 0);
    EXPECT_EQ(GetPanelExPageAttribute(DEMO_FORMS, 0, PANELEX_VSCROLL), 0);
}

TEST_F(DemoWindow, PixelsOfTheLayersBordersAndButtons)
{
    const std::vector<uint32_t> px = capture();
    ASSERT_EQ(px.size(), size_t(DEMO_CLIENT_WIDTH) * DEMO_CLIENT_HEIGHT);
    // The starfield: dark, blue before red, with some stars.
    int brightest = 0;
    long long sum = 0, count = 0;
    for (int y = 60; y < 180; ++y)
        for (int x = 40; x < 380; ++x) {
            const int l = luminance(at(px, x, y));
            brightest = std::max(brightest, l);
            sum += l;
            ++count;
        }
    EXPECT_LT(sum / count, 45);
    EXPECT_GT(brightest, 120);
    // The root's frame (no mask): near-black outer line, blue band.
    EXPECT_LE(rgbDistance(at(px, 300, 0), 0x10141C), 24);
    EXPECT_LE(rgbDistance(at(px, 300, 2), 0x405C90), 24);
    EXPECT_LE(rgbDistance(at(px, 0, 300), 0x10141C), 24);
    // Container 7's frame at (520, 12): black line, steel band.
    EXPECT_LE(rgbDistance(at(px, 760, 12 + 1), 0x000000), 24);
    EXPECT_LE(rgbDistance(at(px, 760, 12 + 3), 0x4E5C76), 24);
    // Container 7's gradient over the starfield, where no control stands (page
    // x 215 to 295 of container 6): light grows downwards, from alpha 55 to 200.
    auto median = [&](int y) {
        std::vector<int> v;
        for (int x = 740; x < 812; x += 4)
            v.push_back(luminance(at(px, x, y)));
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const int top = median(40), bottom = median(470);
    EXPECT_GT(top, 40);
    EXPECT_LT(top, 110);
    EXPECT_GT(bottom, 130);
    // Tenebrix button 37 at (450, 230), 200 x 64: its dark face inside its frame.
    EXPECT_LE(rgbDistance(at(px, 450 + 190, 230 + 10), 0x2C2E38), 16);
    EXPECT_LT(luminance(at(px, 450 + 100, 230 + 60)), 60);
}

// A standard control painted through its container's buffer looks as the
// same control, made the same way through the runtime, painted straight to
// the screen. The client area is compared: the frame of a client edge is
// non-client, which the control draws without any of the calls diverted
// rendering takes over. The folder list is the control whose first paint
// the composed picture once lost (a drop-down list shows itself inside its
// own creation, without WM_SHOWWINDOW).
TEST_F(DemoWindow, ControlsThroughTheBufferMatchOnesDrawnDirectly)
{
    const struct {
        INT_PTR number;
        const char *name;
        std::function<INT_PTR()> makeTwin;  // at (10, 10) of the current parent
    } cases[] = {
        {22, "string field",
         [] { return rt::createStringField(rt::ANY_NUMBER, 10, 10, 130, 30, L"Hello this is a string"); }},
        {27, "folder list", [] { return rt::createFolderCombo(rt::ANY_NUMBER, 10, 10, 200, 30, L"C:/"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HWND control = rt::gadgetOf(c.number);
        ASSERT_NE(control, nullptr);
        RECT r;
        GetClientRect(control, &r);
        MapWindowPoints(control, mainWindow(), reinterpret_cast<POINT *>(&r), 2);
        const int w = r.right - r.left, h = r.bottom - r.top;
        ASSERT_GT(w, 100);
        ASSERT_GT(h, 18);

        HWND plain = createTestWindow(240, 60, L"direct");
        HWND parentBefore = rt::setCurrentParent(plain);
        const INT_PTR twinNumber = c.makeTwin();
        rt::setCurrentParent(parentBefore);
        HWND twin = rt::gadgetOf(twinNumber);
        ASSERT_NE(twin, nullptr);
        SetWindowPos(plain, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        pumpUntilIdle(50, 1000);
        RECT t;
        GetClientRect(twin, &t);
        MapWindowPoints(twin, plain, reinterpret_cast<POINT *>(&t), 2);
        ASSERT_EQ(t.right - t.left, w);
        ASSERT_EQ(t.bottom - t.top, h);
        const std::vector<uint32_t> direct = captureClient(plain);
        DestroyWindow(plain);
        const std::vector<uint32_t> composed = capture();
        int differing = 0, dark = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t px = at(composed, r.left + x, r.top + y);
                differing += rgbDistance(direct[size_t(t.top + y) * 240 + t.left + x], px) > 40;
                dark += luminance(px) < 100;
            }
        EXPECT_LT(differing, w * h / 50) << differing << " of " << w * h << " pixels differ";
        // And the text is there at all: dark pixels on the white field.
        EXPECT_GT(dark, 20);
    }
}

TEST_F(DemoWindow, SquareMovesAndStarsReachAHundred)
{
    const int32_t x0 = demoSquare.x;
    EXPECT_TRUE(pumpUntil([&] { return demoSquare.x != x0; }, 20000));
    EXPECT_TRUE(pumpUntil([&] { return liveStars() == DEMO_MAX_SPRITES; }, 60000)) << liveStars();
    // The square is on the screen, in the row of its middle, inside container 4.
    RECT square;
    GetWindowRect(GetPanelExWindow(DEMO_SQUARE, -1), &square);
    MapWindowPoints(nullptr, mainWindow(), reinterpret_cast<POINT *>(&square), 2);
    const int row = square.top + 80 + 10;
    EXPECT_TRUE(pumpUntil(
        [&] {
            const std::vector<uint32_t> px = capture();
            int red = 0;
            for (int x = square.left; x < square.right; ++x)
                red += rgbDistance(at(px, x, row), 0xFF0000) <= 24;
            return red >= 15;
        },
        20000));
    EXPECT_LE(liveStars(), DEMO_MAX_SPRITES);
}

TEST_F(DemoWindow, FadedLogoShowsWhereContainer8Stood)
{
    HWND skin = GetPanelExWindow(DEMO_SKIN, -1);
    RECT before;
    GetWindowRect(skin, &before);
    MapWindowPoints(nullptr, GetPanelExWindow(DEMO_ROOT, 0), reinterpret_cast<POINT *>(&before), 2);
    // Within the page, so that the root's auto-scroll brings no bar.
    MoveWindow(skin, 20, 380, 300, 400, FALSE);
    RefreshPanelEx(DEMO_ROOT, nullptr, 0);
    const std::vector<uint32_t> px = capture();
    // The logo is centred on the 1200 x 800 page: (472, 272) to (728, 528), at
    // opacity 100 of 255. Its amber rim left of container 7, over the starfield.
    const uint32_t rim = at(px, 505, 330);
    EXPECT_GT(int((rim >> 16) & 255) - int(rim & 255), 40) << std::hex << rim;
    const uint32_t sky = at(px, 300, 330);
    EXPECT_LT(int((sky >> 16) & 255) - int(sky & 255), 20) << std::hex << sky;
    MoveWindow(skin, before.left, before.top, 300, 400, FALSE);
    RefreshPanelEx(DEMO_ROOT, nullptr, 0);
}

TEST_F(DemoWindow, RootFollowsTheClientSizeAtAnySize)
{
    HWND main = mainWindow();
    RECT frame;
    GetWindowRect(main, &frame);
    const SIZE sizes[] = {{300, 200}, {1000, 700}, {100, 80}};
    for (const SIZE &s : sizes) {
        SetWindowPos(main, nullptr, 0, 0, s.cx, s.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        pumpUntilIdle(20, 300);
        RECT client;
        GetClientRect(main, &client);
        EXPECT_EQ(GetPanelExWidth(DEMO_ROOT), client.right) << s.cx;
        EXPECT_EQ(GetPanelExHeight(DEMO_ROOT), client.bottom) << s.cy;
    }
    SetWindowPos(main, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    pumpUntilIdle(20, 300);
    EXPECT_EQ(GetPanelExWidth(DEMO_ROOT), DEMO_CLIENT_WIDTH);
}

}  // namespace
