// A Graph used as a person uses it, with real input only (pointer moves,
// clicks, the wheel and keys through SendInput) and nothing sent that the
// window system would not send itself; what counts is what the screen shows
// and where the view ends. The context menu's Zoom In and Zoom Out each act
// as one wheel notch at the plot's centre; one wheel notch eases to the
// zoom's end and stops once what is left to move is under half a pixel; the
// ranges and quality dialogs answer Enter with their default (or focused)
// button and Escape with Cancel; a Copy while another program holds the
// clipboard says so in an "Error!" box. OSTREL_ALSO_CLASSIC.
#include <windows.h>
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "testsupport.h"
#include "held_clipboard.h"
#include "panel_fixtures.h"
#include "graph_fixtures.h"
#include "ostrel.h"
#include "graph/graph.h"
#include "render/threads/animation_thread.h"
#include "runtime/requesters.h"

using namespace testsupport;
using namespace graphfixtures;

namespace {

const auto *started = ::testing::AddGlobalTestEnvironment(new panelfixtures::TrackingToolkit);

// A shown Graph, range 0..100 on both axes, with a wave.
struct ShownGraph : TestGraph {
    ShownGraph() : TestGraph(400, 300)
    {
        SetGraphTitle(id(), L"Input", 0xFF000000, 1);
        std::vector<double> wave;
        for (int i = 0; i <= 2000; ++i) {
            wave.push_back(i * 0.05);
            wave.push_back(50 + 40 * std::sin(i * 0.01));
        }
        AddGraphSeries(id(), wave.data(), 2001, 0xFF0000C0, 2, 0, L"wave", 0, 0, 0, 0, 0, 1);
        SetGraphRanges(id(), 0, 100, 0, 100, 0);
        pumpUntilIdle();
    }
    HWND page() const { return GetPanelExWindow(reinterpret_cast<INT_PTR>(plot()), 0); }
    double xSpan() const
    {
        GraphViewLock hold(record());
        return record().viewXMax - record().viewXMin;
    }
    // The data x shown at a pixel column of the plot.
    double valueAt(double column) const
    {
        Graph &r = record();
        GraphViewLock hold(r);
        return r.viewXMin + (column - r.panX) * (r.viewXMax - r.viewXMin) / double(r.plotWidth);
    }
    // Until the zoom that has begun has run to its end: the animation thread
    // holds no job and the span is no longer the one it had.
    bool zoomedFrom(double span) const
    {
        return pumpUntil([&] { return animationCounters.jobs.load() == 0 && xSpan() != span; }, 20000);
    }
};

// Opens the context menu with a right click at (x, y) of the plot and picks
// the item `downs` Down presses reach (separators are skipped) with Enter.
void pickFromMenu(const ShownGraph &g, int x, int y, int downs)
{
    clickAt(g.page(), x, y, true);
    ASSERT_TRUE(waitUntil([] { return shownPopup() != nullptr; })) << "the context menu opened";
    for (int i = 0; i < downs; ++i)
        tapKey(VK_DOWN);
    tapKey(VK_RETURN);
    EXPECT_TRUE(waitUntil([] { return !shownPopup(); })) << "the menu closed";
}

}  // namespace

// Zoom In and Zoom Out from the context menu: each one wheel notch about the
// middle of the plot (0.641 and 1.546 of the span), the value there staying
// where it is, and the screen shows the change.
TEST(GraphInput, MenuZoomCommandsActAsOneWheelNotchAtThePlotsCentre)
{
    ShownGraph g;
    Graph &r = g.record();
    const double middle = double(r.plotWidth / 2);
    struct Step {
        const char *name;
        int downs;  // Use default ranges, Set ranges, Zoom In, Zoom Out
        double ratio;
        POINT click;  // a different place each time: the menu opens again after a move
    } steps[] = {{"Zoom In", 3, 0.641, {40, 40}}, {"Zoom Out", 4, 1.546, {60, 50}}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        double span = g.xSpan(), centre = g.valueAt(middle);
        std::vector<uint32_t> before = screenOfClient(g.frame());
        asAPerson([&] { pickFromMenu(g, step.click.x, step.click.y, step.downs); });
        ASSERT_TRUE(g.zoomedFrom(span)) << "the command zoomed";
        pumpUntilIdle();
        EXPECT_NEAR(g.xSpan() / span, step.ratio, 0.01);
        EXPECT_NEAR(g.valueAt(middle), centre, span / double(r.plotWidth)) << "the middle stays";
        EXPECT_NE(screenOfClient(g.frame()), before) << "the screen shows the zoom";
    }
}

// One wheel notch eases the span to 0.641 of itself as before, but ends once
// the steps left would move the picture by less than half a pixel: the last
// frames, which repainted a picture that did not change, no longer come
// (there were 112 in all). What the screen shows at the end is the whole
// Graph at the zoom's end.
TEST(GraphInput, AWheelNotchEndsOnceThePictureStopsMoving)
{
    ShownGraph g;
    Graph &r = g.record();
    const POINT at = {LONG(r.plotWidth / 4), LONG(r.plotHeight / 2)};
    double span = g.xSpan(), under = g.valueAt(at.x);
    uint64_t ticksBefore = animationCounters.dueTicks.load();
    asAPerson([&] {
        moveMouseTo(g.page(), at.x, at.y);
        Sleep(100);
        INPUT wheel = {};
        wheel.type = INPUT_MOUSE;
        wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
        wheel.mi.mouseData = WHEEL_DELTA;
        SendInput(1, &wheel, sizeof(INPUT));
    });
    ASSERT_TRUE(g.zoomedFrom(span)) << "the notch zoomed";
    uint64_t frames = animationCounters.dueTicks.load() - ticksBefore;
    pumpUntilIdle();
    EXPECT_NEAR(g.xSpan() / span, 0.641, 0.005) << "the easing's end";
    EXPECT_NEAR(g.valueAt(at.x), under, span / double(r.plotWidth)) << "the value under the pointer stays";
    EXPECT_LT(frames, 112u) << "frames that moved nothing visible were run";
    std::vector<uint32_t> shown = screenOfClient(g.frame());
    RefreshGraph(g.id());
    pumpUntilIdle();
    EXPECT_EQ(screenOfClient(g.frame()), shown) << "the last frame shows the zoom's end";
}

namespace {

int requesterCalls = 0;
std::wstring cancellingRequester(HWND, const wchar_t *, const wchar_t *, const wchar_t *, int)
{
    ++requesterCalls;
    return L"";
}

// The field's (or the box's) text as the window shows it.
std::wstring textOf(HWND window)
{
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

}  // namespace

// The two dialogs and the keyboard: Escape cancels (nothing applied or run),
// Enter presses the default button (Apply, Okay) whether the dialog or one of
// its fields has the focus.
TEST(GraphInput, DialogsAnswerEnterAndEscape)
{
    ShownGraph g;
    Graph &r = g.record();
    rt::SaveFileRequesterHandler previous = rt::setSaveFileRequesterHandler(cancellingRequester);
    requesterCalls = 0;
    auto opened = [](HWND &window) { return waitUntil([&] { return window && IsWindowVisible(window); }); };
    auto closed = [](HWND &window) { return waitUntil([&] { return window == nullptr; }); };

    // Ranges: Escape closes the dialog and applies nothing.
    asAPerson([&] {
        pickFromMenu(g, 40, 40, 2);  // Set ranges
        ASSERT_TRUE(opened(r.rangesDialog.window));
        tapKey(VK_ESCAPE);
        EXPECT_TRUE(closed(r.rangesDialog.window)) << "Escape cancels";
    });
    EXPECT_EQ(g.xSpan(), 100);

    // Ranges: a value typed into a field, then Enter there: applied.
    asAPerson([&] {
        pickFromMenu(g, 50, 40, 2);
        ASSERT_TRUE(opened(r.rangesDialog.window));
        HWND field = r.rangesDialog.xMinField;
        clickAt(field, 10, 10);
        tapKey(VK_END);
        for (int i = 0; i < 4; ++i)
            tapKey(VK_BACK);
        typeText(L"20");
        EXPECT_TRUE(waitUntil([&] { return textOf(field) == L"20"; }));
        tapKey(VK_RETURN);
        EXPECT_TRUE(closed(r.rangesDialog.window)) << "Enter in a field presses Apply";
    });
    {
        GraphViewLock hold(r);
        EXPECT_EQ(r.viewXMin, 20);
        EXPECT_EQ(r.viewXMax, 100);
    }

    // Quality (asked by Save): Escape runs nothing; Enter presses Okay, which
    // runs the save (its requester asks for the file).
    asAPerson([&] {
        pickFromMenu(g, 60, 40, 6);  // ... Zoom Out, Copy, Save
        ASSERT_TRUE(opened(r.qualityDialog.window));
        tapKey(VK_ESCAPE);
        EXPECT_TRUE(closed(r.qualityDialog.window)) << "Escape cancels";
    });
    EXPECT_EQ(requesterCalls, 0) << "a cancelled quality dialog runs nothing";
    asAPerson([&] {
        pickFromMenu(g, 70, 40, 6);
        ASSERT_TRUE(opened(r.qualityDialog.window));
        tapKey(VK_RETURN);
        EXPECT_TRUE(closed(r.qualityDialog.window)) << "Enter presses Okay";
    });
    pumpUntilIdle();
    EXPECT_EQ(requesterCalls, 1) << "Okay ran the save";
    rt::setSaveFileRequesterHandler(previous);
}

// An explorer bar and a Graph on a page side by side in one splitter, as a
// program lays out a tool pane beside a chart: a click on a group header
// animates the bar, which leaves the splitter's tree painting in the render
// thread's frames from then on. After the header is clicked twice (the group
// collapses and expands again), one wheel notch over the plot zooms, and the
// screen must show it, as it does without the clicks.
TEST(GraphInput, AWheelNotchAfterAnExplorerBarToggleBesideTheGraphIsShown)
{
    panelfixtures::TopWindow top(820, 420);
    const INT_PTR bar = CreateExplorerBar(top, Ostrel_Any, 0, 0, 200, 420, 0);
    ASSERT_NE(bar, 0);
    const INT_PTR header = AddExplorerBarGroup(bar, L"Sources", 0);
    for (int i = 0; i < 3; ++i)
        AddExplorerBarItem(bar, 0, 1000 + i, (L"Item " + std::to_wstring(i)).c_str());
    const INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 200, 0, 620, 420, nullptr);
    const HWND page = AddPanelExPage(panel, 0);
    const INT_PTR graph = CreateGraph(page, Ostrel_Any, 0, 0, 600, 400, nullptr);
    ASSERT_NE(graph, 0);
    std::vector<double> wave;
    for (int i = 0; i <= 2000; ++i) {
        wave.push_back(i * 0.05);
        wave.push_back(50 + 40 * std::sin(i * 0.01));
    }
    AddGraphSeries(graph, wave.data(), 2001, 0xFF1060C0, 2, 0, L"wave", 0, 0, 0, 1, 0, 1);
    SetGraphRanges(graph, 0, 100, 0, 100, 0);
    const INT_PTR splitter = CreateSplitterEx(top, Ostrel_Any, 0, 0, 820, 420, GetExplorerBarHandle(INT32(bar)),
                                              GetPanelExWindow(panel, -1), 1, 0);
    ASSERT_NE(splitter, 0);
    pumpUntilIdle();
    Graph &record = *findGraph(graph);
    HWND headerWindow = GetButtonExHandle(INT32(header));
    ASSERT_TRUE(headerWindow);
    auto span = [&] {
        GraphViewLock hold(record);
        return record.viewXMax - record.viewXMin;
    };
    const double before = span();
    HWND plotPage = GetPanelExWindow(reinterpret_cast<INT_PTR>(record.plotWindow), 0);
    RECT plot = {};
    GetClientRect(plotPage, &plot);

    // Taken here: the Graph's functions answer only on the interface thread.
    const HWND graphWindow = GetGraphWindow(graph);
    bool shown = false;
    asAPerson([&] {
        RECT r = {};
        GetClientRect(headerWindow, &r);
        for (int collapsed : {1, 0}) {
            clickAt(headerWindow, r.right / 2, r.bottom / 2);
            ASSERT_TRUE(waitUntil([&] {
                return GetExplorerBarGroupState(bar, 0) == collapsed && animationCounters.jobs.load() == 0;
            })) << "the group "
                << (collapsed ? "collapsed" : "expanded");
        }
        moveMouseTo(plotPage, plot.right / 2, plot.bottom / 2);
        Sleep(100);
        const std::vector<uint32_t> still = screenOfClient(graphWindow);
        INPUT wheel = {};
        wheel.type = INPUT_MOUSE;
        wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
        wheel.mi.mouseData = WHEEL_DELTA;
        SendInput(1, &wheel, sizeof(INPUT));
        shown = waitUntil([&] { return screenOfClient(graphWindow) != still; }, 10000);
    });
    EXPECT_LT(span(), before) << "the notch zoomed";
    EXPECT_TRUE(shown) << "the screen shows the zoom";
    pumpUntil([] { return animationCounters.jobs.load() == 0; }, 20000);
    FreeSplitterEx(splitter);
}

// ---- The clipboard held by another program ---------------------------------------------------

namespace {

const wchar_t *const holderVariable = L"OSTREL_CLIPBOARD_HOLDER";

// A second process (this program again, running GraphClipboardHolder only)
// that opens the clipboard and keeps it open until it is let go.
class ClipboardHeldElsewhere {
public:
    ClipboardHeldElsewhere()
    {
        std::wstring name = L"OstrelClipboardHolder-" + std::to_wstring(GetCurrentProcessId());
        held_ = CreateEventW(nullptr, TRUE, FALSE, (name + L"-held").c_str());
        release_ = CreateEventW(nullptr, TRUE, FALSE, (name + L"-release").c_str());
        wchar_t exe[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, exe, MAX_PATH);
        std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_filter=GraphClipboardHolder.* --gtest_brief=1";
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        SetEnvironmentVariableW(holderVariable, name.c_str());
        if (CreateProcessW(exe, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child_)) {
            // The holder goes with this process, should this one end first.
            job_ = CreateJobObjectW(nullptr, nullptr);
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            if (job_ && SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof(limits)))
                AssignProcessToJobObject(job_, child_.hProcess);
        }
        SetEnvironmentVariableW(holderVariable, nullptr);
    }
    ~ClipboardHeldElsewhere()
    {
        letGo();
        if (child_.hProcess) {
            CloseHandle(child_.hProcess);
            CloseHandle(child_.hThread);
        }
        for (HANDLE h : {held_, release_, job_})
            if (h)
                CloseHandle(h);
    }
    ClipboardHeldElsewhere(const ClipboardHeldElsewhere &) = delete;
    ClipboardHeldElsewhere &operator=(const ClipboardHeldElsewhere &) = delete;

    // Until the other process holds it (or has ended without).
    bool holding()
    {
        HANDLE both[] = {held_, child_.hProcess};
        return child_.hProcess && WaitForMultipleObjects(2, both, FALSE, 30000) == WAIT_OBJECT_0;
    }
    // Lets it go and waits for the process to end; its exit code.
    DWORD letGo()
    {
        DWORD code = 1;
        if (!child_.hProcess)
            return code;
        SetEvent(release_);
        WaitForSingleObject(child_.hProcess, 30000);
        GetExitCodeProcess(child_.hProcess, &code);
        return code;
    }

private:
    HANDLE held_ = nullptr, release_ = nullptr, job_ = nullptr;
    PROCESS_INFORMATION child_ = {};
};

// The visible "Error!" box of a thread, or 0.
HWND shownErrorBox(DWORD thread)
{
    HWND found = nullptr;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM out) {
            wchar_t className[16] = {}, title[16] = {};
            GetClassNameW(window, className, 16);
            GetWindowTextW(window, title, 16);
            if (IsWindowVisible(window) && std::wstring(className) == L"#32770" && std::wstring(title) == L"Error!") {
                *reinterpret_cast<HWND *>(out) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace

// Started by the test below in a second process.
TEST(GraphClipboardHolder, HoldsTheClipboardUntilLetGo)
{
    wchar_t name[96] = {};
    if (!GetEnvironmentVariableW(holderVariable, name, 96))
        GTEST_SKIP() << "runs in the second process of GraphInput.ACopyWhileAnotherProgramHoldsTheClipboardSaysSo";
    HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, (std::wstring(name) + L"-held").c_str());
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, (std::wstring(name) + L"-release").c_str());
    ASSERT_TRUE(held && release);
    HWND window = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    {
        HeldClipboard clipboard(window);
        ASSERT_TRUE(clipboard.isOpen());
        SetEvent(held);
        EXPECT_EQ(WaitForSingleObject(release, 60000), WAIT_OBJECT_0);
    }
    DestroyWindow(window);
    CloseHandle(held);
    CloseHandle(release);
}

// Copy from the context menu (Okay in the quality dialog) while another
// program keeps the clipboard open: the copy waits a while for it, then an
// "Error!" box says why, where it once failed without a word. Once the other
// program lets go, the same Copy puts the page on the clipboard with no box.
TEST(GraphInput, ACopyWhileAnotherProgramHoldsTheClipboardSaysSo)
{
    ShownGraph g;
    Graph &r = g.record();
    const DWORD uiThread = GetCurrentThreadId();
    auto opened = [](HWND &window) { return waitUntil([&] { return window && IsWindowVisible(window); }); };
    ClipboardHeldElsewhere holder;
    ASSERT_TRUE(holder.holding()) << "the second process holds the clipboard";

    std::wstring told;
    asAPerson([&] {
        pickFromMenu(g, 60, 40, 5);  // ... Zoom In, Zoom Out, Copy
        ASSERT_TRUE(opened(r.qualityDialog.window));
        tapKey(VK_RETURN);  // Okay, at draft quality
        HWND box = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (box = shownErrorBox(uiThread)) != nullptr; }, 20000))
            << "an Error! box tells the copy failed";
        told = textOf(GetDlgItem(box, 0xFFFF));
        tapKey(VK_RETURN);
        EXPECT_TRUE(waitUntil([&] { return !IsWindow(box); }));
    });
    EXPECT_NE(told.find(L"Cannot copy Graph: Input to the clipboard"), std::wstring::npos);
    EXPECT_NE(told.find(L"another program"), std::wstring::npos);
    EXPECT_EQ(holder.letGo(), 0u);

    asAPerson([&] {
        pickFromMenu(g, 70, 50, 5);
        ASSERT_TRUE(opened(r.qualityDialog.window));
        tapKey(VK_RETURN);
        EXPECT_TRUE(waitUntil([&] { return r.qualityDialog.window == nullptr; }));
        EXPECT_TRUE(waitForWindowThread());
        EXPECT_EQ(shownErrorBox(uiThread), nullptr) << "no box for a copy that worked";
    });
    HeldClipboard clipboard;
    ASSERT_TRUE(clipboard.isOpen());
    BITMAP picture = {};
    HGDIOBJ copied = GetClipboardData(CF_BITMAP);
    ASSERT_NE(copied, nullptr);
    GetObjectW(copied, sizeof picture, &picture);
    EXPECT_EQ(picture.bmWidth, 1123);
    EXPECT_EQ(picture.bmHeight, 797);
}
