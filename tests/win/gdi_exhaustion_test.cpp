// Controls, bars, a skin and pages made while the process's table of GDI
// objects is full, as a program that leaks regions would meet it: every
// creator, setter and LoadSkin either answers failure, or what it made looks
// as it should once the table has room again (a process-wide DC refused then
// is made at its next use). And what the system refused then
// (the built-in skins' glyphs and fonts among it) is made whole at the next
// ask: the same scene made after the table emptied looks as it does in a
// process whose table was never full.
//
// A child process (this program, running GdiTableFullChild alone, as it must
// start with nothing built) fills its table with regions, makes the scene and
// records the answers, frees the regions, and writes the scene's picture, and
// that of the same scene made again afterwards, to a file; the parent, whose
// table is never full, makes the scene itself and compares. OSTREL_ALSO_CLASSIC
#include <windows.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "testsupport.h"
#include "panel_fixtures.h"
#include "demo_fixtures.h"
#include "ostrel.h"

using namespace testsupport;
using namespace panelfixtures;

namespace {

const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

const wchar_t *const outputVariable = L"OSTREL_GDI_FULL_OUTPUT";
const wchar_t *const warmVariable = L"OSTREL_GDI_FULL_WARM";
const int sceneWidth = 860, sceneHeight = 440;

// The parts of the scene: what each answered, and where it shows. The bars
// take the window's top `barsHeight` rows; the controls lie below them.
enum Part {
    PART_SKIN,       // LoadSkin of the demonstration's skin (its border images, glyphs and bold font)
    PART_PUSH,       // a ButtonEx with an image, in that skin loaded before
    PART_TOGGLE,     // a toggle ButtonEx with an image, in its built-in skin
    PART_RADIO,      // radio and check buttons in that skin loaded before (its glyph images)
    PART_CHECK,      //
    PART_TEXT,       // a TextControl with a bold run
    PART_SPLITTER,   // a SplitterEx in the built-in skin with a framed gripper
    PART_BAR,        // an ExplorerBar in its built-in skin (glyphs and bold headers)
    PART_GROUP,      // an expanded group
    PART_ITEM,       // its item with an image
    PART_CLOSED,     // a collapsed group
    PART_PANEL,      // a PanelEx ...
    PART_BORDER,     // ... and its page's border image
    PART_ICON_PUSH,  // a ButtonEx with an icon, in its built-in skin (a bold caption)
    PART_IMAGE,      // an image button
    PART_CONTAINER,  // a PanelEx whose page has an image, holding standard controls
    PART_GRAPH,      // a Graph with a title and a series in its legend
    PART_MENU_BAR,   // a menu bar with two titles ...
    PART_TITLE,      // ... its first title's item with an image
    PART_REBAR,      // a rebar ...
    PART_TOOLBAR,    // ... holding a toolbar ...
    PART_TOOL,       // ... with a button with an image ...
    PART_BAND,       // ... in a band
    PART_HOST,       // the container the controls lie in
    PART_COUNT
};
const char *const partNames[PART_COUNT] = {
    "LoadSkin",     "push button",  "toggle button", "radio button", "check button", "text",
    "splitter",     "explorer bar", "group",         "item",         "closed group", "panel",
    "border image", "icon button",  "image button",  "container",    "graph",        "menu bar",
    "menu item",    "rebar",        "toolbar",       "tool button",  "band",         "host"};
const int barsHeight = 80;
// The area of each part in the window's client area (none for the skin and
// the panel, whose picture is its border's). The first group's header lies
// within the bar's area; its item and the closed group show in the bar's.
// The bars share the top rows: each of them needs every other to show them.
const RECT partAreas[PART_COUNT] = {
    {0, 0, 0, 0},         {10, 90, 160, 130},   {10, 140, 160, 180}, {10, 190, 160, 214},  {10, 220, 160, 244},
    {10, 250, 210, 290},  {10, 300, 210, 420},  {230, 90, 430, 420}, {242, 102, 418, 126}, {230, 90, 430, 420},
    {230, 90, 430, 420},  {0, 0, 0, 0},         {450, 90, 630, 240}, {650, 90, 850, 130},  {650, 140, 698, 188},
    {450, 250, 630, 430}, {650, 200, 850, 430}, {0, 0, 860, 80},     {0, 0, 0, 0},         {0, 0, 860, 80},
    {0, 0, 860, 80},      {0, 0, 860, 80},      {0, 0, 860, 80},     {0, 80, 860, 440}};

// An icon of one colour, its mask all opaque.
HICON solidIcon(int size, uint32_t argb)
{
    HBITMAP colour = solidBitmap(size, size, argb);
    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    ICONINFO info = {TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

// The images a program has before it makes its controls.
struct SceneImages {
    HBITMAP image = solidBitmap(16, 16, 0xFFFF00FF);
    HBITMAP border = solidBitmap(30, 30, 0xFF2040C0, {{{15, 15}, 0xFFFFFFFF}});
    HICON icon = solidIcon(16, 0xFF20A040);
    ~SceneImages()
    {
        DeleteObject(image);
        DeleteObject(border);
        DestroyIcon(icon);
    }
};

// The scene's answers: non-zero success, 0 failure, -1 not asked (what it
// needed failed first).
struct Scene {
    HWND top = nullptr;
    int answered[PART_COUNT] = {};
};

// The demonstration's skin, loaded from its folder.
INT_PTR loadSceneSkin()
{
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(demofixtures::demoFolder().c_str());
    const INT_PTR skin = LoadSkin(L"Tenebrix");
    SetCurrentDirectoryW(previous);
    return skin > 0 ? skin : 0;
}

// skin: the demonstration's skin as loaded before (a program's skin, loaded
// at its start); the scene loads it once more itself.
Scene makeScene(const SceneImages &images, INT_PTR skin)
{
    Scene s;
    for (int &a : s.answered)
        a = -1;
    s.top = createTestWindow(sceneWidth, sceneHeight, L"scene");
    SetClassLongPtrW(s.top, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(GetStockObject(WHITE_BRUSH)));
    const auto note = [&](Part part, INT_PTR answer) {
        s.answered[part] = answer != 0 ? 1 : 0;
        return answer;
    };
    if (const INT_PTR loaded = note(PART_SKIN, loadSceneSkin()))
        FreeSkin(loaded);
    // The controls lie on the page of a container below the bars, as in a
    // program's window (page coordinates: the container is at barsHeight).
    HWND host = nullptr;
    if (const INT_PTR panel = note(
            PART_HOST, CreatePanelEx(Ostrel_Any, s.top, 0, barsHeight, sceneWidth, sceneHeight - barsHeight, nullptr)))
        host = AddPanelExPage(panel, -1);
    if (!note(PART_HOST, reinterpret_cast<INT_PTR>(host)))
        return s;
    note(PART_PUSH,
         CreateButtonEx(host, Ostrel_Any, 10, 10, 150, 40, L"Push", images.image, nullptr, nullptr, nullptr, skin));
    note(PART_RADIO, CreateRadioButtonEx(host, Ostrel_Any, 10, 110, 150, 24, L"Radio", skin));
    note(PART_CHECK, CreateCheckButtonEx(host, Ostrel_Any, 10, 140, 150, 24, L"Check", skin));
    note(PART_TOGGLE, CreateToggleButtonEx(host, Ostrel_Any, 10, 60, 150, 40, L"Toggle", images.image, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, 0));
    note(PART_TEXT, CreateTextControl(host, Ostrel_Any, 10, 170, 200, 40, L"Plain \\bBold\\b text", 0));
    HWND panes[2];
    for (int i = 0; i < 2; ++i)
        panes[i] = CreateWindowExW(0, L"STATIC", i ? L"right" : L"left", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, host,
                                   nullptr, nullptr, nullptr);
    if (!note(PART_SPLITTER, CreateSplitterEx(host, Ostrel_Any, 10, 220, 200, 120, panes[0], panes[1], 1, 0)))
        for (HWND pane : panes)
            DestroyWindow(pane);
    if (const INT_PTR bar = note(PART_BAR, CreateExplorerBar(host, Ostrel_Any, 230, 10, 200, 330, 0))) {
        if (note(PART_GROUP, AddExplorerBarGroup(bar, L"Tasks", 0)))
            note(PART_ITEM,
                 AddExplorerBarItemWithImages(bar, 0, -1, L"First item", images.image, nullptr, nullptr, nullptr));
        note(PART_CLOSED, AddExplorerBarGroup(bar, L"Closed", EXPLORERBAR_COLLAPSED));
    }
    if (const INT_PTR panel = note(PART_PANEL, CreatePanelEx(Ostrel_Any, host, 450, 10, 180, 150, nullptr))) {
        if (AddPanelExPage(panel, -1))
            note(PART_BORDER, SetPanelExPageBorderImage(panel, 0, images.border, BORDERMASK_NONE, nullptr, nullptr, 0));
    }
    note(PART_ICON_PUSH,
         CreateButtonEx(host, Ostrel_Any, 650, 10, 200, 40, L"Icon", images.icon, nullptr, nullptr, nullptr, 0));
    note(PART_IMAGE, CreateImageButtonEx(host, Ostrel_Any, 650, 60, 48, 48, images.image, nullptr, nullptr, nullptr));
    // Standard controls on a page: drawn into the container's buffer.
    if (const INT_PTR container = note(PART_CONTAINER, CreatePanelEx(Ostrel_Any, host, 450, 170, 180, 180, nullptr))) {
        HWND page = AddPanelExPageWithImage(container, -1, images.border, 0, 0, 0, 0, 0);
        if (!note(PART_CONTAINER, reinterpret_cast<INT_PTR>(page)))
            FreePanelEx(container);
        else {
            const struct {
                const wchar_t *kind, *text;
                DWORD style;
                int y, height;
            } children[] = {{L"EDIT", L"An edit", WS_BORDER, 40, 24},
                            {L"BUTTON", L"A button", BS_PUSHBUTTON, 74, 28},
                            {L"LISTBOX", L"", WS_BORDER, 112, 60}};
            for (const auto &c : children) {
                HWND child = CreateWindowExW(0, c.kind, c.text, WS_CHILD | WS_VISIBLE | c.style, 10, c.y, 160, c.height,
                                             page, nullptr, nullptr, nullptr);
                if (child && c.kind[0] == L'L')
                    SendMessageW(child, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"A row"));
            }
        }
    }
    if (const INT_PTR graph = note(PART_GRAPH, CreateGraph(host, Ostrel_Any, 650, 120, 200, 230, nullptr))) {
        const double points[] = {0, 0, 1, 3, 2, 1, 3, 4};
        SetGraphTitle(graph, L"Title", 0xFF000000, 1);
        note(PART_GRAPH, reinterpret_cast<INT_PTR>(
                             AddGraphSeries(graph, points, 4, 0xFF0060C0, 0, 0, L"series", 1, 0, 0, 1, 0, 0)));
    }
    // The bars: a menu bar, and a rebar with a toolbar in a band beneath it.
    if (note(PART_MENU_BAR, CreateMenuBar(Ostrel_Any, s.top, UISTYLE_OFFICE2007))) {
        AddMenuBarTitle(L"File");
        note(PART_TITLE, AddMenuItem(-1, L"Open", images.image, nullptr, nullptr, 0));
        AddMenuBarTitle(L"Edit");
    }
    if (note(PART_REBAR, CreateRebar(Ostrel_Any, s.top, nullptr, UISTYLE_OFFICE2003, 0))) {
        if (const INT_PTR toolbar = note(PART_TOOLBAR, CreateToolbar(-1, s.top, 16, 16, UISTYLE_OFFICE2003))) {
            note(PART_TOOL, AddToolbarButton(-1, L"Open", images.image, nullptr, nullptr, 0));
            note(PART_BAND, AddRebarBand(toolbar, L"", 0, 0, 0, nullptr, 0));
        }
    }
    return s;
}

// The scene's picture once everything has painted.
std::vector<uint32_t> pictureOf(HWND top)
{
    SetForegroundWindow(top);
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpUntilIdle(100, 5000);
    int width = 0, height = 0;
    std::vector<uint32_t> pixels = captureClient(top, &width, &height);
    if (width != sceneWidth || height != sceneHeight)
        pixels.clear();
    return pixels;
}

// What the child hands the parent.
struct ChildReport {
    int regionsHeld;
    int answered[PART_COUNT];
    uint32_t full[sceneWidth * sceneHeight];   // the scene made while the table was full
    uint32_t after[sceneWidth * sceneHeight];  // the same scene made once it had room
};

// Pixels of an area that differ from the reference.
int differing(const uint32_t *picture, const std::vector<uint32_t> &reference, const RECT &area)
{
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            n += closeTo(picture[y * sceneWidth + x], reference[size_t(y) * sceneWidth + x], 8) ? 0 : 1;
    return n;
}

}  // namespace

// Started by the test below in a child process.
TEST(GdiTableFullChild, MakesTheSceneWhileTheTableIsFull)
{
    wchar_t output[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(outputVariable, output, MAX_PATH))
        GTEST_SKIP() << "runs in the child process of GdiTableFull";
    SceneImages images;
    const INT_PTR skin = loadSceneSkin();
    ASSERT_NE(skin, 0);
    // Warm: the scene made once before, so that the built-in skins and the
    // shared images exist when the table fills.
    if (GetEnvironmentVariableW(warmVariable, nullptr, 0)) {
        Scene warm = makeScene(images, skin);
        pictureOf(warm.top);
        DestroyWindow(warm.top);
    }
    auto *report = new ChildReport();
    std::vector<HRGN> held;
    // Bounded: a system whose table never fills stops at a count no table has.
    for (HRGN region; held.size() < 200000 && (region = CreateRectRgn(0, 0, 1, 1)) != nullptr;)
        held.push_back(region);
    report->regionsHeld = int(held.size());
    Scene full = makeScene(images, skin);
    for (HRGN region : held)
        DeleteObject(region);
    held.clear();
    for (int p = 0; p < PART_COUNT; ++p)
        report->answered[p] = full.answered[p];
    std::vector<uint32_t> picture = pictureOf(full.top);
    ASSERT_EQ(picture.size(), size_t(sceneWidth * sceneHeight));
    std::copy(picture.begin(), picture.end(), report->full);
    DestroyWindow(full.top);
    Scene after = makeScene(images, skin);
    picture = pictureOf(after.top);
    ASSERT_EQ(picture.size(), size_t(sceneWidth * sceneHeight));
    std::copy(picture.begin(), picture.end(), report->after);
    DestroyWindow(after.top);
    FILE *file = _wfopen(output, L"wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fwrite(report, sizeof *report, 1, file), 1u);
    std::fclose(file);
    delete report;
}

namespace {

// Runs the child (warm: with the scene made once before the table fills) and
// reads its report; nullptr (and a failure) when it did not run to its end.
std::unique_ptr<ChildReport> runChild(bool warm)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring output = std::wstring(temp) + L"ostrel_gdi_full_" + std::to_wstring(GetCurrentProcessId());
    DeleteFileW(output.c_str());
    SetEnvironmentVariableW(outputVariable, output.c_str());
    SetEnvironmentVariableW(warmVariable, warm ? L"1" : nullptr);
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_filter=GdiTableFullChild.* --gtest_brief=1";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child = {};
    const BOOL started =
        CreateProcessW(exe, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child);
    SetEnvironmentVariableW(outputVariable, nullptr);
    SetEnvironmentVariableW(warmVariable, nullptr);
    EXPECT_TRUE(started);
    if (!started)
        return nullptr;
    EXPECT_EQ(WaitForSingleObject(child.hProcess, 100000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    EXPECT_EQ(code, 0u) << "the child failed";
    auto report = std::make_unique<ChildReport>();
    FILE *file = _wfopen(output.c_str(), L"rb");
    const size_t read = file ? std::fread(report.get(), sizeof *report, 1, file) : 0;
    if (file)
        std::fclose(file);
    DeleteFileW(output.c_str());
    EXPECT_EQ(read, 1u) << "the child's report";
    return code == 0 && read == 1 ? std::move(report) : nullptr;
}

}  // namespace

TEST(GdiTableFull, EachPartAnswersFailureOrLooksRightOnceThereIsRoomAndIsMadeWholeAfter)
{
    SceneImages images;
    const INT_PTR skin = loadSceneSkin();
    ASSERT_NE(skin, 0);
    Scene reference = makeScene(images, skin);
    for (int p = 0; p < PART_COUNT; ++p)
        ASSERT_EQ(reference.answered[p], 1) << partNames[p] << " with room in the table";
    const std::vector<uint32_t> picture = pictureOf(reference.top);
    ASSERT_EQ(picture.size(), size_t(sceneWidth * sceneHeight));
    DestroyWindow(reference.top);

    // Cold: the first scene of the process is made under the full table, the
    // built-in skins with it; warm: they exist already.
    for (bool warm : {false, true}) {
        SCOPED_TRACE(warm ? "warm" : "cold");
        const std::unique_ptr<ChildReport> report = runChild(warm);
        ASSERT_TRUE(report);
        EXPECT_GT(report->regionsHeld, 10000) << "regions held to fill the table";
        int failed = 0;
        std::printf("%s: answers while the table was full (%d regions held):", warm ? "warm" : "cold",
                    report->regionsHeld);
        for (int p = 0; p < PART_COUNT; ++p)
            std::printf(" %s %d;", partNames[p], report->answered[p]);
        std::printf("\n");
        for (int p = 0; p < PART_COUNT; ++p) {
            SCOPED_TRACE(partNames[p]);
            failed += report->answered[p] == 0 ? 1 : 0;
            const RECT &area = partAreas[p];
            if (area.right <= area.left)
                continue;
            // Made while the table was full and answered success, with every
            // part that shows within its area: right once there is room.
            bool whole = true;
            for (int q = 0; q < PART_COUNT; ++q) {
                RECT common;
                if (IntersectRect(&common, &partAreas[q], &area) && EqualRect(&common, &partAreas[q]) &&
                    report->answered[q] != 1)
                    whole = false;
            }
            if (whole) {
                EXPECT_EQ(differing(report->full, picture, area), 0)
                    << "pixels that differ, made while the table was full";
            }
            EXPECT_EQ(differing(report->after, picture, area), 0) << "pixels that differ, made afterwards";
        }
        // A table full enough to refuse every object made nothing whole: the
        // creators must have said so (a success with a wrong picture fails above).
        EXPECT_GT(failed, 0) << "no part answered failure under a full table";
    }
}
