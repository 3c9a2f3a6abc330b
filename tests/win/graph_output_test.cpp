// What a user does with a Graph once it shows: the context menu and its
// commands (chosen with keys in the real menu loop, recorded on the frame's
// parent), the ranges and quality dialogs driven through their controls, the
// page rendering against the screen at scale, copying (read back from the
// clipboard), saving as TIFF (read back with its resolution tags and
// picture, the big-endian patch on a crafted file, failed saves that keep the
// old file and show a box naming it, refused device names) and printing into a metafile DC through
// the printer seam, with the failures of a print job; and output cycles flat
// on the object ledger. Pages of the highest level are large (6906 x 4850):
// OSTREL_LONG_LOOP, a longer time-out.
// OSTREL_ALSO_CLASSIC: runs again with visual styles off.
#include <windows.h>
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include "testsupport.h"
#include "gdi_ledger.h"
#include "held_clipboard.h"
#include "panel_fixtures.h"
#include "graph_fixtures.h"
#include "ostrel.h"
#include "core/control_ids.h"
#include "core/system_access.h"
#include "graph/graph.h"
#include "graph/graph_output.h"
#include "graph/graph_support.h"
#include "runtime/files.h"
#include "runtime/requesters.h"
#include "tests/support/folder_fixtures.h"
#include "tests/support/temporary_names.h"

using namespace testsupport;
using namespace graphfixtures;

namespace {

struct OutputToolkit : panelfixtures::TrackingToolkit {
    void SetUp() override
    {
        panelfixtures::TrackingToolkit::SetUp();
        GdiLedger::install();
    }
};
const auto *started = ::testing::AddGlobalTestEnvironment(new OutputToolkit);

const uint32_t red = 0xFF0000;

// A Graph with the range 0..10 on both axes, no grid, and a red rectangle
// over 2..8 x 2..8.
struct ChartGraph {
    explicit ChartGraph(int width = 640, int height = 480) : g(width, height)
    {
        SetGraphTitle(g.id(), L"Sales", 0xFF000000, 1);
        g.record().majorGridShown = 0;
        g.record().minorGridShown = 0;
        AddGraphRectangle(g.id(), 2, 8, 2, 8, 0xFFFF0000, 0, nullptr, 1);
        SetGraphRanges(g.id(), 0, 10, 0, 10, 0);
        pumpUntilIdle();
    }
    INT_PTR frameId() const { return reinterpret_cast<INT_PTR>(g.frame()); }
    TestGraph g;
};

// The text of the box of a failed save: the file, then what kept it from being written.
std::wstring savedBox(const std::wstring &file, const std::wstring &cause)
{
    return L"Error: Could not save \"" + file + L"\". " + cause;
}

// A fresh folder under the temporary folder, removed with what is in it.
class TempFolder {
public:
    TempFolder()
    {
        path_ = rt::tempFolder() + L"ostrel_graph_output_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~TempFolder() { folderfixtures::removeTree(path_); }
    const std::wstring &path() const { return path_; }
    std::vector<std::wstring> files() const { return folderfixtures::namesIn(path_); }

private:
    std::wstring path_;
};

std::vector<uint8_t> readFile(const std::wstring &path)
{
    std::vector<unsigned char> data;
    rt::readWholeFile(path, data);
    return std::vector<uint8_t>(data.begin(), data.end());
}

// The directory-0 entries of a TIFF file: tag -> (type, count, value field).
struct TiffEntry {
    uint16_t type;
    uint32_t count, value;
};
struct TiffFile {
    bool big = false;
    std::vector<uint8_t> bytes;
    std::map<uint16_t, TiffEntry> entries;
    uint32_t u32(size_t at) const
    {
        const uint8_t *p = bytes.data() + at;
        return big ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                   : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    }
    uint16_t u16(size_t at) const
    {
        const uint8_t *p = bytes.data() + at;
        return big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
    }
    explicit TiffFile(const std::wstring &path) : bytes(readFile(path))
    {
        if (bytes.size() < 8)
            return;
        big = bytes[0] == 'M';
        uint32_t dir = u32(4);
        if (dir + 2 > bytes.size())
            return;
        uint16_t count = u16(dir);
        for (uint16_t i = 0; i < count && dir + 2 + 12 * (i + 1) <= bytes.size(); ++i) {
            size_t e = dir + 2 + 12 * i;
            uint16_t type = u16(e + 2);
            uint32_t value = type == 3 ? u16(e + 8) : u32(e + 8);
            entries[u16(e)] = TiffEntry{type, u32(e + 4), value};
        }
    }
};

// GDI+ calls the toolkit's tables do not carry, for reading a file back.
struct GdiPlusReader {
    using FromFile = GpStatus(WINAPI *)(const WCHAR *, GpBitmap **);
    using GetPixel = GpStatus(WINAPI *)(GpBitmap *, INT, INT, ARGB *);
    using GetSize = GpStatus(WINAPI *)(GpImage *, UINT *);
    FromFile fromFile = reinterpret_cast<FromFile>(GetProcAddress(gdiPlusModule, "GdipCreateBitmapFromFile"));
    GetPixel pixel = reinterpret_cast<GetPixel>(GetProcAddress(gdiPlusModule, "GdipBitmapGetPixel"));
    GetSize width = reinterpret_cast<GetSize>(GetProcAddress(gdiPlusModule, "GdipGetImageWidth"));
    GetSize height = reinterpret_cast<GetSize>(GetProcAddress(gdiPlusModule, "GdipGetImageHeight"));
};

// Samples inside the plot area, in screen pixels of the plot, kept a few
// pixels away from the rectangle's edges where rounding may differ.
std::vector<POINT> plotSamples(const TestGraph &g)
{
    RECT plot = g.plotRect();
    int w = plot.right - plot.left, h = plot.bottom - plot.top;
    std::vector<POINT> samples;
    for (int i = 1; i < 8; ++i)
        for (int j = 1; j < 8; ++j) {
            int x = w * i / 8, y = h * j / 8;
            bool nearEdge = std::abs(x - w / 5) < 4 || std::abs(x - 4 * w / 5) < 4 || std::abs(y - h / 5) < 4 ||
                            std::abs(y - 4 * h / 5) < 4;
            if (!nearEdge)
                samples.push_back(POINT{x, y});
        }
    return samples;
}

// The page's pixel (0x00RRGGBB) at a screen point of the plot, scaled.
uint32_t pagePixelAt(const GraphPageImage &page, const RECT &screenPlot, POINT inPlot, double scale)
{
    int x = int(std::lround((screenPlot.left + inPlot.x) * scale));
    int y = int(std::lround((screenPlot.top + inPlot.y) * scale));
    int stride = (page.width * 3 + 3) & ~3;
    const uint8_t *p = static_cast<const uint8_t *>(page.bits) + size_t(y) * stride + size_t(x) * 3;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Posted keys choose in the menu loop: the menu takes them from the queue.
void postKeys(HWND window, std::vector<WPARAM> keys)
{
    for (WPARAM key : keys) {
        PostMessageW(window, WM_KEYDOWN, key, 1);
        PostMessageW(window, WM_KEYUP, key, 0xC0000001);
    }
}

// Opens the context menu by a right-button release on the plot and chooses
// the item reached with `downs` arrow presses; ends a menu left open.
void chooseFromMenu(TestGraph &g, int downs)
{
    HWND page = GetPanelExWindow(reinterpret_cast<INT_PTR>(g.plot()), 0);
    SendMessageW(page, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));  // clears the owner of the last menu
    static std::vector<WPARAM> keys;
    static HWND target;
    keys.assign(size_t(downs), VK_DOWN);
    keys.push_back(VK_RETURN);
    target = page;
    UINT_PTR choose = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        postKeys(target, keys);
    });
    UINT_PTR guard = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        EndMenu();
    });
    SendMessageW(page, WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
    KillTimer(nullptr, choose);
    KillTimer(nullptr, guard);
    pumpUntilIdle();
}

// Records WM_COMMAND reaching the top-level window that holds the Graph.
std::vector<UINT> &topCommands()
{
    static std::vector<UINT> seen;
    return seen;
}
LRESULT CALLBACK commandRecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        topCommands().push_back(LOWORD(wParam));
    return DefWindowProcW(window, message, wParam, lParam);
}

// The save-file requester's seam: answers with a set path and counts calls.
std::wstring &requestedAnswer()
{
    static std::wstring answer;
    return answer;
}
int &requests()
{
    static int count = 0;
    return count;
}
std::wstring answeringRequester(HWND, const wchar_t *title, const wchar_t *patterns, const wchar_t *, int pattern)
{
    ++requests();
    EXPECT_STREQ(title, L"Save As TIFF image...");
    EXPECT_STREQ(patterns, L"TIFF image file (*.tiff;*.tif)|*.tiff;*.tif|All files (*.*)|*.*");
    EXPECT_EQ(pattern, 1);
    return requestedAnswer();
}

class GraphOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousRequester = rt::setSaveFileRequesterHandler(answeringRequester);
        requests() = 0;
        requestedAnswer().clear();
        chosenQualityLevel = 1;
    }
    void TearDown() override
    {
        rt::setSaveFileRequesterHandler(previousRequester);
        rt::setPrinterDriver(nullptr);
        chosenQualityLevel = 1;
        graphMenuOwner = nullptr;
    }
    rt::SaveFileRequesterHandler previousRequester = nullptr;
};

}  // namespace

// ---- Context menu -----------------------------------------------------------------------------

TEST_F(GraphOutput, MenuCommandsActAndStayWithTheGraph)
{
    ChartGraph chart;
    TestGraph &g = chart.g;
    WNDPROC old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(g.top(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(commandRecordingProc)));
    topCommands().clear();

    // The view away from home first.
    {
        GraphViewLock hold(g.record());
        g.record().viewXMin = 3;
        g.record().viewXMax = 4;
        g.record().panX = 7;
    }
    chooseFromMenu(g, 1);  // Use default ranges
    EXPECT_EQ(g.record().viewXMin, 0);
    EXPECT_EQ(g.record().viewXMax, 10);
    EXPECT_EQ(g.record().panX, 0);
    EXPECT_EQ(g.record().panY, 0);

    chooseFromMenu(g, 2);  // Set ranges
    EXPECT_NE(g.record().rangesDialog.window, nullptr);
    chooseFromMenu(g, 5);  // Copy (the separators are skipped): asks the quality first
    EXPECT_NE(g.record().qualityDialog.window, nullptr);
    EXPECT_EQ(g.record().qualityDialog.pendingAction, GRAPH_CMD_COPY);

    EXPECT_TRUE(topCommands().empty()) << "the Graph's own commands do not reach the application";
    // A control's notification with a Graph command's number is not a command;
    // other commands travel on to the parent.
    HWND framePage = GetPanelExWindow(chart.frameId(), 0);
    closeGraphDialogs(g.record());
    SendMessageW(framePage, WM_COMMAND, MAKEWPARAM(GRAPH_CMD_SET_RANGES, EN_CHANGE), 0);
    EXPECT_EQ(g.record().rangesDialog.window, nullptr);
    SendMessageW(framePage, WM_COMMAND, MAKEWPARAM(4242, 0), 0);
    EXPECT_EQ(topCommands(), (std::vector<UINT>{GRAPH_CMD_SET_RANGES, 4242}));
    EXPECT_TRUE(commandIdInUse(GRAPH_CMD_PRINT)) << "the automatic IDs avoid the Graph's";

    SetWindowLongPtrW(g.top(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
}

TEST_F(GraphOutput, ASecondReleaseWithoutAMoveOnlyBuildsTheMenu)
{
    ChartGraph chart;
    HWND page = GetPanelExWindow(reinterpret_cast<INT_PTR>(chart.g.plot()), 0);
    graphMenuOwner = page;  // a menu was shown and the mouse has not moved since
    HMENU before = graphMenu;
    SendMessageW(page, WM_RBUTTONUP, 0, MAKELPARAM(20, 20));  // returns at once: nothing is tracked
    EXPECT_NE(graphMenu, nullptr);
    EXPECT_NE(graphMenu, before) << "built afresh";
    EXPECT_EQ(GetMenuItemCount(graphMenu), 9);
    SendMessageW(page, WM_MOUSEMOVE, 0, MAKELPARAM(21, 20));
    EXPECT_EQ(graphMenuOwner, nullptr);
}

// ---- Dialogs ----------------------------------------------------------------------------------

TEST_F(GraphOutput, NumberTexts)
{
    struct Case {
        const wchar_t *text;
        bool number;
    };
    const Case cases[] = {{L"12.5", true}, {L"-", true},   {L".", true},   {L"1-2", true},  {L"", false},
                          {L"1e5", false}, {L" 1", false}, {L"+1", false}, {L"1,5", false}, {L"a", false}};
    for (const Case &c : cases)
        EXPECT_EQ(isNumberText(c.text), c.number) << static_cast<const void *>(c.text);
}

TEST_F(GraphOutput, TheRangesDialogAppliesValidFieldsAndRefusesTheRest)
{
    ChartGraph chart;
    Graph &r = chart.g.record();
    SetGraphRanges(chart.g.id(), 0.5, 10, -2.25, 1e6, 0);
    openGraphRangesDialog(r, 0, 0, 550, 230);
    GraphDialog &d = r.rangesDialog;
    ASSERT_NE(d.window, nullptr);
    HWND first = d.window;
    openGraphRangesDialog(r, 0, 0, 550, 230);
    EXPECT_EQ(d.window, first) << "an open dialog is not opened again";
    wchar_t title[200] = {};
    GetWindowTextW(d.window, title, 200);
    EXPECT_STREQ(title, L"Sales: Set Axis Ranges");
    RECT client = {};
    GetClientRect(d.window, &client);
    EXPECT_EQ(client.right, 550);
    EXPECT_EQ(client.bottom, 230);
    auto text = [](HWND w) {
        wchar_t buffer[400] = {};
        GetWindowTextW(w, buffer, 400);
        return std::wstring(buffer);
    };
    EXPECT_EQ(text(d.xMinField), L"0.5");
    EXPECT_EQ(text(d.xMaxField), L"10");
    EXPECT_EQ(text(d.yMinField), L"-2.25");
    EXPECT_EQ(text(d.yMaxField), L"1000000");

    const std::wstring tooLong(310, L'9');
    struct Case {
        std::wstring xMin, xMax, yMin, yMax;
        const wchar_t *warning;  // null: applied
    };
    const Case cases[] = {
        {L"", L"1", L"0", L"1", L"Please set the X axis minimum range value!"},
        {L"0", L"", L"x", L"1", L"Please set the X axis maximum range value!"},
        {L"0", L"1", L"1e5", L"1", L"Y axis minimum range value must be a valid number!"},
        {L"0", L"1", L"0", L" 1", L"Y axis maximum range value must be a valid number!"},
        {L"0", tooLong, L"0", L"1", L"X axis maximum range value must be a valid number!"},
        // Each limit a number, their span beyond a double: no range to map.
        {L"0", L"1", L"-15" + std::wstring(307, L'0'), L"15" + std::wstring(307, L'0'),
         L"Y axis maximum range value must be a valid number!"},
        {L"-", L"1-2", L"9", L"3", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.warning ? "refused" : "applied"));
        if (!d.window)
            openGraphRangesDialog(r, 0, 0, 550, 230);
        {
            GraphViewLock hold(r);
            r.panX = 5;
        }
        SetWindowTextW(d.xMinField, c.xMin.c_str());
        SetWindowTextW(d.xMaxField, c.xMax.c_str());
        SetWindowTextW(d.yMinField, c.yMin.c_str());
        SetWindowTextW(d.yMaxField, c.yMax.c_str());
        MessageBoxRecorder boxes;
        SendMessageW(d.applyButton, BM_CLICK, 0, 0);
        if (c.warning) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].title, L"Warning!");
            EXPECT_EQ(boxes.boxes()[0].text, c.warning);
            EXPECT_NE(d.window, nullptr) << "stays open";
            EXPECT_EQ(r.viewXMin, 0.5) << "nothing stored";
        } else {
            EXPECT_TRUE(boxes.boxes().empty());
            EXPECT_EQ(d.window, nullptr);
            EXPECT_FALSE(IsWindow(first));
            // Read as their leading numbers; a minimum above its maximum is kept.
            EXPECT_EQ(r.viewXMin, 0);
            EXPECT_EQ(r.viewXMax, 1);
            EXPECT_EQ(r.viewYMin, 9);
            EXPECT_EQ(r.viewYMax, 3);
            EXPECT_EQ(r.panX, 0);
            EXPECT_EQ(r.homeXMin, 0.5) << "the home range stays";
        }
    }

    // Cancel and the close box close without applying.
    for (bool closeBox : {false, true}) {
        openGraphRangesDialog(r, 0, 0, 550, 230);
        HWND w = d.window;
        SetWindowTextW(d.xMinField, L"-100");
        if (closeBox)
            SendMessageW(w, WM_CLOSE, 0, 0);
        else
            SendMessageW(d.rangesCancelButton, BM_CLICK, 0, 0);
        EXPECT_EQ(d.window, nullptr);
        EXPECT_FALSE(IsWindow(w));
        EXPECT_EQ(r.viewXMin, 0);
    }
}

TEST_F(GraphOutput, DialogsCloseWithTheirGraph)
{
    HWND ranges = nullptr, quality = nullptr;
    {
        ChartGraph chart;
        openGraphRangesDialog(chart.g.record(), 0, 0, 550, 230);
        CopyGraphToClipboard(chart.g.id(), GRAPH_QUALITY_ASK);
        ranges = chart.g.record().rangesDialog.window;
        quality = chart.g.record().qualityDialog.window;
        ASSERT_TRUE(IsWindow(ranges));
        ASSERT_TRUE(IsWindow(quality));
    }
    EXPECT_FALSE(IsWindow(ranges));
    EXPECT_FALSE(IsWindow(quality));
}

TEST_F(GraphOutput, TheQualityDialogRunsItsOutputAtTheChosenLevel)
{
    ChartGraph chart;
    Graph &r = chart.g.record();
    EXPECT_EQ(CopyGraphToClipboard(chart.g.id(), GRAPH_QUALITY_ASK), 0);
    GraphDialog &d = r.qualityDialog;
    ASSERT_NE(d.window, nullptr);
    wchar_t text[200] = {};
    GetWindowTextW(d.window, text, 200);
    EXPECT_STREQ(text, L"Sales: Set graph quality");
    GetWindowTextW(d.options[1], text, 200);
    EXPECT_STREQ(text, L"Quality draft (96 dots per inch)");
    GetWindowTextW(d.options[3], text, 200);
    EXPECT_STREQ(text, L"Quality very high (600 dots per inch)");
    EXPECT_EQ(SendMessageW(d.options[1], BM_GETCHECK, 0, 0), BST_CHECKED);

    // The close box runs nothing.
    SendMessageW(d.window, WM_CLOSE, 0, 0);
    EXPECT_EQ(d.window, nullptr);
    EXPECT_EQ(r.qualityDialog.pendingAction, 0);

    // Okay with "high" copies at level 2 and makes it the choice of every later dialog.
    {
        HeldClipboard clipboard;
        ASSERT_TRUE(clipboard.isOpen());
        EmptyClipboard();
    }
    CopyGraphToClipboard(chart.g.id(), GRAPH_QUALITY_ASK);
    SendMessageW(d.options[2], BM_CLICK, 0, 0);
    SendMessageW(d.okayButton, BM_CLICK, 0, 0);
    EXPECT_EQ(d.window, nullptr);
    EXPECT_EQ(chosenQualityLevel, 2);
    HeldClipboard clipboard;
    ASSERT_TRUE(clipboard.isOpen());
    HBITMAP copied = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    int copiedWidth = 0, copiedHeight = 0;
    std::vector<uint32_t> pixels;
    if (copied)
        pixels = bitmapPixels(copied, &copiedWidth, &copiedHeight);
    clipboard.close();
    EXPECT_EQ(copiedWidth, 3398);
    EXPECT_EQ(copiedHeight, 2370);
    if (!pixels.empty()) {
        // The rectangle's middle is red, the page's corner white.
        EXPECT_EQ(pixels[size_t(copiedHeight / 2) * copiedWidth + copiedWidth / 2] & 0xFFFFFF, red);
        EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFFFFFFu);
    }

    ChartGraph other;
    PrintGraph(other.g.id(), GRAPH_QUALITY_ASK);
    EXPECT_EQ(SendMessageW(other.g.record().qualityDialog.options[2], BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageW(other.g.record().qualityDialog.qualityCancelButton, BM_CLICK, 0, 0);
    EXPECT_EQ(other.g.record().qualityDialog.window, nullptr);

    // A save through the dialog always asks for the file, even when one was named.
    TempFolder folder;
    requestedAnswer() = folder.path() + L"asked";
    EXPECT_EQ(SaveGraphAsTIFF(chart.g.id(), (folder.path() + L"named.tiff").c_str(), GRAPH_QUALITY_ASK), 0);
    SendMessageW(d.options[1], BM_CLICK, 0, 0);
    SendMessageW(d.okayButton, BM_CLICK, 0, 0);
    EXPECT_EQ(requests(), 1);
    EXPECT_TRUE(rt::fileExists(folder.path() + L"asked.tiff"));
    EXPECT_FALSE(rt::fileExists(folder.path() + L"named.tiff"));
}

// ---- Page rendering and the clipboard ------------------------------------------------------

TEST_F(GraphOutput, ThePageShowsTheScreensPictureAtScaleAndLeavesTheScreenAlone)
{
    // A Graph whose level-2 page is its own size times the scale.
    const QualityLevel &high = qualityLevelArray[2];
    int width = int(std::lround(double(high.pageWidth) / high.scale));
    int height = int(std::lround(double(high.pageHeight) / high.scale));
    ChartGraph chart(width, height);
    TestGraph &g = chart.g;
    AddGraphSeries(g.id(), std::vector<double>{0, 5, 10, 5}.data(), 2, 0xFF0000FF, 2, 0, L"line", 0, 0, 0, 1, 0, 0);
    pumpUntilIdle();
    Screen screen = repainted(g.frame());
    RECT plot = g.plotRect();
    RECT plotBefore = plot;
    GraphView before = takeGraphView(g.record());
    int64_t plotWidth = g.record().plotWidth;
    int64_t spacing = g.record().xTickSpacing;

    GraphPageImage page;
    ASSERT_TRUE(renderGraphPage(g.record(), 2, page));
    EXPECT_EQ(page.width, 3398);
    EXPECT_EQ(page.height, 2370);
    int compared = 0;
    for (POINT p : plotSamples(g)) {
        uint32_t onScreen = screen.at(plot.left + p.x, plot.top + p.y) & 0xFFFFFF;
        uint32_t onPage = pagePixelAt(page, plot, p, high.scale);
        EXPECT_LE(rgbDistance(onScreen, onPage), 40) << p.x << "," << p.y;
        compared += onScreen == red;
    }
    EXPECT_GT(compared, 5) << "the rectangle was among the samples";

    // The screen's Graph: same level, view, pan, plot place and size, ticks.
    EXPECT_EQ(currentQualityLevel, 1);
    GraphView after = takeGraphView(g.record());
    EXPECT_EQ(after.xMin, before.xMin);
    EXPECT_EQ(after.yMax, before.yMax);
    EXPECT_EQ(after.panX, before.panX);
    EXPECT_TRUE(EqualRect(&plotBefore, &(plot = g.plotRect())));
    EXPECT_EQ(g.record().plotWidth, plotWidth);
    EXPECT_EQ(g.record().xTickSpacing, spacing);
}

// The page at level 1 is the screen's Graph pixel for pixel, when the Graph on
// the screen is the page's size and its frame the paper's white: ticks,
// labels, titles, legend, series and elements. The frame's tick marks lie
// inside the plot's edges, over the plot. At level 2 they are there too, at
// scale.
TEST_F(GraphOutput, ThePageDrawsWhatTheScreenShows)
{
    const QualityLevel &draft = qualityLevelArray[1];
    TestGraph g(int(draft.pageWidth), int(draft.pageHeight));
    Fill paper(0xFFFFFFFF);
    const int keep = PANELEXPAGE_KEEP;
    SetPanelExPageBackground(reinterpret_cast<INT_PTR>(g.frame()), 0, paper.value(),
                             reinterpret_cast<HANDLE>(INT_PTR(keep)), keep, keep, keep, keep, keep, 0);
    SetGraphTitle(g.id(), L"Measured values", 0xFF000000, 1);
    SetGraphAxisTitles(g.id(), L"Time (s)", L"Level", 1);
    std::vector<double> wave;
    for (int i = 0; i <= 100; ++i) {
        wave.push_back(i * 0.1);
        wave.push_back(5 + 4 * std::sin(i * 0.15));
    }
    AddGraphSeries(g.id(), wave.data(), 101, 0xFF0000C0, 2, 0, L"wave", 1, 6, 0, 1, 0, 1);
    AddGraphRectangle(g.id(), 2, 4, 1, 3, 0xFFFF8000, 1, L"box", 1);
    AddGraphMarkerLine(g.id(), 7.5, 0, L"limit", 0xFF800080, 2, 1, nullptr, 1);
    SetGraphRanges(g.id(), 0, 10, 0, 10, 0);
    pumpUntilIdle();
    Screen screen = repainted(g.frame());
    ASSERT_EQ(screen.width(), draft.pageWidth);
    ASSERT_EQ(screen.height(), draft.pageHeight);

    GraphPageImage page;
    ASSERT_TRUE(renderGraphPage(g.record(), 1, page));
    ASSERT_EQ(page.width, screen.width());
    const int stride = (page.width * 3 + 3) & ~3;
    auto pagePixel = [&](const GraphPageImage &p, int strideOf, int x, int y) {
        const uint8_t *b = static_cast<const uint8_t *>(p.bits) + size_t(y) * strideOf + size_t(x) * 3;
        return uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
    };
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (pagePixel(page, stride, x, y) != (screen.at(x, y) & 0xFFFFFF) && differing++ == 0) {
                firstX = x;
                firstY = y;
            }
    EXPECT_EQ(differing, 0) << "first at " << firstX << "," << firstY;

    // Level 2: the tick marks along the plot's top edge are there, scaled.
    RECT plot = g.plotRect();
    int marks = 0;
    for (int x = plot.left; x < plot.right; ++x)
        marks += rgbDistance(screen.at(x, plot.top + 3), 0) <= 40;
    EXPECT_GT(marks, 10) << "the screen shows tick marks along the top";
    GraphPageImage high;
    ASSERT_TRUE(renderGraphPage(g.record(), 2, high));
    // Where the page's plot lies: laid out as the page rendering lays it out.
    RECT pagePlot = {};
    {
        GraphRenderContext context;
        context.graph = &g.record();
        context.frame = RECT{0, 0, high.width, high.height};
        context.view = takeGraphView(g.record());
        setGraphQualityLevel(2);
        graphRenderContext = &context;
        Dib measuring(8, 8);
        for (int i = 0; i < 2; ++i) {
            context.plot = layOutGraphPlot(g.record(), g.frame(), measuring.dc());
            context.legend = computeGraphLegendBox(g.record(), context.plot);
        }
        pagePlot = context.plot;
        graphRenderContext = nullptr;
        setGraphQualityLevel(1);
    }
    const int highStride = (high.width * 3 + 3) & ~3;
    int scaledMarks = 0;
    for (int x = pagePlot.left; x < pagePlot.right; ++x)
        scaledMarks += rgbDistance(pagePixel(high, highStride, x, pagePlot.top + 10), 0) <= 40;
    EXPECT_GE(scaledMarks, 2 * marks) << "tick marks 3.125 times as wide";
}

TEST_F(GraphOutput, ACopyThatTheClipboardRefusesKeepsTheUsersClipboard)
{
    ChartGraph chart;
    // The user's text is on the clipboard, and another thread holds it open.
    {
        HeldClipboard clipboard;
        ASSERT_TRUE(clipboard.isOpen());
        EmptyClipboard();
        HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 8);
        std::memcpy(GlobalLock(text), L"min", 8);
        GlobalUnlock(text);
        SetClipboardData(CF_UNICODETEXT, text);
    }
    std::atomic<bool> holding{false}, release{false};
    std::thread holder([&] {
        HeldClipboard clipboard;
        if (clipboard.isOpen()) {
            holding = true;
            while (!release)
                Sleep(5);
        }
    });
    ASSERT_TRUE(pumpUntil([&] { return holding.load(); }));
    GdiCounts objects = GdiLedger::snapshot();
    EXPECT_EQ(CopyGraphToClipboard(chart.g.id(), 1), 0);
    EXPECT_EQ(GdiLedger::snapshot()[GdiKind::Bitmap], objects[GdiKind::Bitmap]) << "the refused picture is freed";
    release = true;
    holder.join();
    {
        HeldClipboard clipboard;
        ASSERT_TRUE(clipboard.isOpen());
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    }

    EXPECT_EQ(CopyGraphToClipboard(chart.g.id(), 1), 1);
    {
        HeldClipboard clipboard;
        ASSERT_TRUE(clipboard.isOpen());
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    }
    EXPECT_EQ(CopyGraphToClipboard(chart.g.id(), 7), 0) << "no such level";
    EXPECT_EQ(CopyGraphToClipboard(12345, 1), 0) << "no Graph";
}

// ---- TIFF -------------------------------------------------------------------------------------

TEST_F(GraphOutput, TiffFilesStateTheirLevelsResolutionAndShowThePage)
{
    ChartGraph chart;
    TempFolder folder;
    GdiPlusReader reader;
    ASSERT_TRUE(reader.fromFile && reader.pixel && reader.width && reader.height);
    for (int level : {2, 3}) {
        SCOPED_TRACE(level);
        const QualityLevel &q = qualityLevelArray[level];
        std::wstring path = folder.path() + L"chart" + std::to_wstring(level);
        ASSERT_EQ(SaveGraphAsTIFF(chart.frameId(), path.c_str(), level), 1);
        path += L".tiff";  // no extension given: ".tiff" appended
        TiffFile file(path);
        ASSERT_EQ(file.entries.count(282), 1u);
        ASSERT_EQ(file.entries.count(283), 1u);
        ASSERT_EQ(file.entries.count(296), 1u);
        for (uint16_t tag : {uint16_t(282), uint16_t(283)}) {
            uint32_t at = file.entries[tag].value;
            ASSERT_LE(size_t(at) + 8, file.bytes.size());
            EXPECT_EQ(file.u32(at), uint32_t(q.dotsPerInch));
            EXPECT_EQ(file.u32(at + 4), 1u);
        }
        EXPECT_EQ(file.entries[296].value, 2u);
        EXPECT_EQ(file.entries[256].value, uint32_t(q.pageWidth));
        EXPECT_EQ(file.entries[257].value, uint32_t(q.pageHeight));
        uint32_t compression = file.entries[259].value;
        EXPECT_TRUE(compression == 1 || compression == 5) << compression;

        // The picture: the rectangle's middle is red, the plot's corner white.
        GpBitmap *image = nullptr;
        ASSERT_EQ(reader.fromFile(path.c_str(), &image), GpOk);
        UINT w = 0, h = 0;
        reader.width(image, &w);
        reader.height(image, &h);
        EXPECT_EQ(w, UINT(q.pageWidth));
        EXPECT_EQ(h, UINT(q.pageHeight));
        GraphPageImage page;
        ASSERT_TRUE(renderGraphPage(chart.g.record(), level, page));
        ARGB centre = 0, fromPage = 0;
        int cx = page.width / 2, cy = page.height / 2;
        reader.pixel(image, cx, cy, &centre);
        const uint8_t *p = static_cast<const uint8_t *>(page.bits) + size_t(cy) * ((page.width * 3 + 3) & ~3) + cx * 3;
        fromPage = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        EXPECT_EQ(centre, fromPage);
        EXPECT_EQ(centre & 0xFFFFFF, red);
        gdiPlusImagingEntries.GdipDisposeImage(image);
    }
    // Only the files themselves: no temporary file is left beside them.
    EXPECT_EQ(folder.files().size(), 2u);
}

TEST_F(GraphOutput, FileNamesGetAnExtensionAndDevicesAreRefused)
{
    ChartGraph chart;
    TempFolder folder;
    EXPECT_EQ(SaveGraphAsTIFF(chart.frameId(), (folder.path() + L"chart.png").c_str(), 1), 1);
    EXPECT_TRUE(rt::fileExists(folder.path() + L"chart.png"));
    for (const wchar_t *refused :
         {L"NUL", L"\\\\.\\C:", L"\\\\?\\C:\\x.tiff", L"\\\\?/C:\\x.tiff", L"\\??\\C:\\x.tiff", L"CON.tiff"}) {
        MessageBoxRecorder boxes;
        EXPECT_EQ(SaveGraphAsTIFF(chart.frameId(), refused, 1), 0) << static_cast<const void *>(refused);
        EXPECT_EQ(boxes.boxes().size(), 1u) << "the refusal is shown";
    }
    // A cancelled requester saves nothing.
    requestedAnswer().clear();
    EXPECT_EQ(SaveGraphAsTIFF(chart.frameId(), L"", 1), 0);
    EXPECT_EQ(requests(), 1);
    EXPECT_EQ(folder.files().size(), 1u);
}

TEST_F(GraphOutput, AFailedSaveLeavesTheOldFile)
{
    ChartGraph chart;
    TempFolder folder;
    // A target that cannot be replaced: a folder of that name.
    std::wstring taken = folder.path() + L"taken.tiff";
    ASSERT_TRUE(CreateDirectoryW(taken.c_str(), nullptr));
    {
        MessageBoxRecorder boxes;
        EXPECT_EQ(SaveGraphAsTIFF(chart.frameId(), taken.c_str(), 1), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].title, L"Error!");
        EXPECT_EQ(boxes.boxes()[0].text, savedBox(taken, L"File / Directory already exists and could not delete."));
    }
    EXPECT_TRUE(rt::folderExists(taken));
    // A file another program holds open (without sharing its deletion) keeps
    // its contents: nothing was deleted before the new picture was complete.
    std::wstring old = folder.path() + L"old.tiff";
    ASSERT_TRUE(rt::writeWholeFile(old, "old picture", 11));
    HANDLE held = CreateFileW(old.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    {
        MessageBoxRecorder boxes;
        EXPECT_EQ(SaveGraphAsTIFF(chart.frameId(), old.c_str(), 1), 0);
        EXPECT_EQ(boxes.boxes().size(), 1u);
    }
    CloseHandle(held);
    std::vector<uint8_t> bytes = readFile(old);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old picture");

    // A read-only file is never replaced, whether or not the system's rename
    // would refuse (running as root, some systems rename over it).
    std::wstring readOnly = folder.path() + L"readonly.tiff";
    ASSERT_TRUE(rt::writeWholeFile(readOnly, "old picture", 11));
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    {
        MessageBoxRecorder boxes;
        EXPECT_EQ(SaveGraphAsTIFF(chart.frameId(), readOnly.c_str(), 1), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, savedBox(readOnly, L"File / Directory already exists and could not delete."));
    }
    bytes = readFile(readOnly);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old picture");
    EXPECT_EQ(GetFileAttributesW(readOnly.c_str()) & FILE_ATTRIBUTE_READONLY, DWORD(FILE_ATTRIBUTE_READONLY));
    // An encoder that fails: the old file stays whole.
    auto saved = gdiPlusImagingEntries.GdipSaveImageToStream;
    gdiPlusImagingEntries.GdipSaveImageToStream = [](GpImage *, IStream *, const CLSID *,
                                                     const GpEncoderParameters *) -> GpStatus { return 1; };
    {
        MessageBoxRecorder boxes;
        EXPECT_EQ(SaveGraphAsTIFF(chart.frameId(), old.c_str(), 1), 0);
        EXPECT_EQ(boxes.boxes().size(), 1u);
    }
    gdiPlusImagingEntries.GdipSaveImageToStream = saved;
    bytes = readFile(old);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old picture");
    EXPECT_EQ(folder.files().size(), 3u) << "no temporary file left";
}

// Every save that fails once it has a file name shows one "Error!" box that
// names the file and says what kept it from being written, whatever failed.
TEST_F(GraphOutput, EveryFailedSaveShowsOneBoxNamingTheFile)
{
    ChartGraph chart;
    TempFolder folder;
    const std::wstring refusedCause = L"File / Directory already exists and could not delete.";
    struct Case {
        const char *name;
        std::wstring file;
        std::function<void()> arrange, undo;
        std::wstring cause;  // the box's text after the file's name; empty: any cause
    };
    HANDLE held = INVALID_HANDLE_VALUE;
    auto savedEncoder = gdiPlusImagingEntries.GdipSaveImageToStream;
    const std::wstring here = folder.path();
    Case cases[] = {
        {"a folder that does not exist", here + L"missing\\chart.tiff", [] {}, [] {}, L""},
        {"a folder of that name", here + L"taken.tiff",
         [&] { CreateDirectoryW((here + L"taken.tiff").c_str(), nullptr); }, [] {}, refusedCause},
        {"a read-only file", here + L"readonly.tiff",
         [&] {
             rt::writeWholeFile(here + L"readonly.tiff", "old", 3);
             SetFileAttributesW((here + L"readonly.tiff").c_str(), FILE_ATTRIBUTE_READONLY);
         },
         [] {}, refusedCause},
        {"an empty read-only file", here + L"empty.tiff",
         [&] {
             rt::writeWholeFile(here + L"empty.tiff", "", 0);
             SetFileAttributesW((here + L"empty.tiff").c_str(), FILE_ATTRIBUTE_READONLY);
         },
         [] {}, refusedCause},
        {"a file held open elsewhere", here + L"held.tiff",
         [&] {
             rt::writeWholeFile(here + L"held.tiff", "old", 3);
             held = CreateFileW((here + L"held.tiff").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                nullptr);
         },
         [&] { CloseHandle(held); }, L""},
        {"a name the system refuses", here + L"bad|name.tiff", [] {}, [] {}, L""},
        {"a device", L"CON.tiff", [] {}, [] {}, L"Not a file name."},
        {"an encoder that fails", here + L"encoder.tiff",
         [&] {
             gdiPlusImagingEntries.GdipSaveImageToStream = [](GpImage *, IStream *, const CLSID *,
                                                              const GpEncoderParameters *) -> GpStatus { return 1; };
         },
         [&] { gdiPlusImagingEntries.GdipSaveImageToStream = savedEncoder; }, L"The image could not be encoded."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        MessageBoxRecorder boxes;
        EXPECT_EQ(SaveGraphAsTIFF(chart.frameId(), c.file.c_str(), 1), 0);
        c.undo();
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].title, L"Error!");
        const std::wstring &text = boxes.boxes()[0].text;
        std::wstring named = savedBox(c.file, L"");
        EXPECT_EQ(text.compare(0, named.size(), named), 0) << std::string(text.begin(), text.end());
        EXPECT_GT(text.size(), named.size()) << "a cause follows the name";
        if (!c.cause.empty()) {
            EXPECT_EQ(text.substr(std::min(text.size(), named.size())), c.cause);
        }
    }
    // A save that is not made gives no box: a cancelled requester.
    requestedAnswer().clear();
    MessageBoxRecorder boxes;
    EXPECT_EQ(SaveGraphAsTIFF(chart.frameId(), L"", 1), 0);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(GraphOutput, ASaveWritesThroughNothingPlantedWhereItsTemporaryMayGo)
{
    ChartGraph chart;
    TempFolder folder;
    std::wstring victim = folder.path() + L"victim.txt", target = folder.path() + L"chart.tiff";
    ASSERT_TRUE(rt::writeWholeFile(victim, "another file", 12));
    ASSERT_TRUE(CreateHardLinkW(rt::temporaryNameBeside(target, 1).c_str(), victim.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(rt::temporaryNameBeside(target, 2).c_str(), nullptr));
    {
        KnownTemporaryNames names({1, 2, 3});
        EXPECT_EQ(SaveGraphAsTIFF(chart.frameId(), target.c_str(), 1), 1);
        EXPECT_EQ(names.drawn(), 3);
    }
    std::vector<uint8_t> bytes = readFile(victim);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "another file");
    EXPECT_TRUE(rt::folderExists(rt::temporaryNameBeside(target, 2)));
    bytes = readFile(target);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_TRUE(bytes[0] == 'I' && bytes[1] == 'I') << "the picture itself";
    EXPECT_EQ(folder.files().size(), 4u) << "no temporary left";
}

TEST_F(GraphOutput, TheResolutionPatchWritesBigEndianFilesInTheirOrder)
{
    TempFolder folder;
    // A crafted "MM" file: directory at 8 with XResolution, YResolution, ResolutionUnit.
    std::vector<uint8_t> f(200, 0);
    f[0] = f[1] = 'M';
    f[3] = 42;
    f[7] = 8;
    f[9] = 3;
    const uint8_t entries[3][12] = {{0x01, 0x1A, 0, 5, 0, 0, 0, 1, 0, 0, 0, 160},
                                    {0x01, 0x1B, 0, 5, 0, 0, 0, 1, 0, 0, 0, 168},
                                    {0x01, 0x28, 0, 3, 0, 0, 0, 1, 0, 3, 0, 0}};
    std::memcpy(&f[10], entries, sizeof entries);
    std::wstring path = folder.path() + L"crafted.tif";
    ASSERT_TRUE(rt::writeWholeFile(path, f.data(), f.size()));
    ASSERT_EQ(setTIFFResolution(path.c_str(), 600), 1);
    std::vector<uint8_t> patched = readFile(path);
    const uint8_t rational[8] = {0x00, 0x00, 0x02, 0x58, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(&patched[160], rational, 8), 0);
    EXPECT_EQ(std::memcmp(&patched[168], rational, 8), 0);
    EXPECT_EQ(patched[10 + 24 + 8], 0x00);
    EXPECT_EQ(patched[10 + 24 + 9], 0x02);

    // Without the unit nothing is written.
    f[9] = 2;
    ASSERT_TRUE(rt::writeWholeFile(path, f.data(), f.size()));
    EXPECT_EQ(setTIFFResolution(path.c_str(), 600), 0);
    EXPECT_EQ(readFile(path), f);
    EXPECT_EQ(setTIFFResolution((folder.path() + L"missing.tif").c_str(), 600), 0);

    // Encoders: the TIFF one is found; an encoder at index 0 counts as found.
    unsigned char clsid[16] = {};
    EXPECT_GE(GetEncoderCLSID(L"image/tiff", clsid), 0);
    EXPECT_EQ(GetEncoderCLSID(L"image/none", clsid), -1);
    std::wstring report;
    reportImageError(L"GdipSaveImageToFile() failed.", {2, 12}, &report);
    EXPECT_EQ(report, L"GdipSaveImageToFile() failed. Access denied");
}

// ---- Printing ---------------------------------------------------------------------------------

namespace {

// A printer seam over an enhanced-metafile DC: records the job's calls and
// fails the one it is told to.
struct MetafilePrinter {
    static MetafilePrinter *&current()
    {
        static MetafilePrinter *printer = nullptr;
        return printer;
    }
    std::vector<std::string> calls;
    std::string failing;
    bool cancel = false;
    HDC dc = nullptr;
    HENHMETAFILE metafile = nullptr;

    static int record(const char *name)
    {
        MetafilePrinter *p = current();
        p->calls.push_back(name);
        return p->failing == name ? 0 : 1;
    }
    static const rt::PrinterDriver &driver()
    {
        static const rt::PrinterDriver d = {
            [](HWND) -> HDC {
                MetafilePrinter *p = current();
                p->calls.push_back("request");
                if (p->cancel)
                    return nullptr;
                // The page: the whole reference device (its pixels are the
                // job's page size), in 0.01 mm, whatever the screen's size.
                HDC screen = GetDC(nullptr);
                RECT frame = {0, 0, GetDeviceCaps(screen, HORZSIZE) * 100, GetDeviceCaps(screen, VERTSIZE) * 100};
                p->dc = CreateEnhMetaFileW(screen, nullptr, &frame, nullptr);
                ReleaseDC(nullptr, screen);
                return p->dc;
            },
            [](HDC, const DOCINFOW *info) {
                current()->calls.push_back(
                    "startDoc " + std::string(info->lpszDocName, info->lpszDocName + wcslen(info->lpszDocName)));
                return current()->failing == "startDoc" ? 0 : 1;
            },
            [](HDC) { return record("startPage"); },
            [](HDC) { return record("endPage"); },
            [](HDC) { return record("endDoc"); },
            [](HDC) { return record("abortDoc"); },
            [](HDC dc) {
                current()->calls.push_back("release");
                current()->metafile = CloseEnhMetaFile(dc);
            },
        };
        return d;
    }
    MetafilePrinter()
    {
        current() = this;
        rt::setPrinterDriver(&driver());
    }
    ~MetafilePrinter()
    {
        rt::setPrinterDriver(nullptr);
        if (metafile)
            DeleteEnhMetaFile(metafile);
        current() = nullptr;
    }
};

}  // namespace

TEST_F(GraphOutput, PrintingDrawsOnePageOrAbortsTheJob)
{
    ChartGraph chart;
    {
        MetafilePrinter printer;
        MessageBoxRecorder boxes;
        EXPECT_EQ(PrintGraph(chart.g.id(), 2), 1);
        EXPECT_EQ(printer.calls, (std::vector<std::string>{"request", "startDoc Graph: Sales", "startPage", "endPage",
                                                           "endDoc", "release"}));
        EXPECT_TRUE(boxes.boxes().empty());
        // The page, played back: the rectangle's middle is red across the page.
        ASSERT_NE(printer.metafile, nullptr);
        Dib played(420, 296);
        played.fill(0xFF00FF00);
        RECT whole = {0, 0, 420, 296};
        ASSERT_TRUE(PlayEnhMetaFile(played.dc(), printer.metafile, &whole));
        GdiFlush();
        EXPECT_LE(rgbDistance(played.pixel(210, 148), red), 40);
        EXPECT_LE(rgbDistance(played.pixel(2, 2), 0xFFFFFF), 40) << "the page's ground";
    }
    struct Case {
        const char *failing;
        bool cancel;
        const wchar_t *box;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"", true, nullptr, {"request"}},
        {"startDoc",
         false,
         L"Error: Cannot print Graph: Sales print job!",
         {"request", "startDoc Graph: Sales", "release"}},
        {"startPage",
         false,
         L"Error: Cannot draw to printer!",
         {"request", "startDoc Graph: Sales", "startPage", "abortDoc", "release"}},
        {"endPage",
         false,
         L"Error: Cannot draw to printer!",
         {"request", "startDoc Graph: Sales", "startPage", "endPage", "abortDoc", "release"}},
        {"endDoc",
         false,
         L"Error: Cannot draw to printer!",
         {"request", "startDoc Graph: Sales", "startPage", "endPage", "endDoc", "abortDoc", "release"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failing);
        MetafilePrinter printer;
        printer.failing = c.failing;
        printer.cancel = c.cancel;
        MessageBoxRecorder boxes;
        EXPECT_EQ(PrintGraph(chart.g.id(), 1), 0);
        EXPECT_EQ(printer.calls, c.calls);
        if (c.box) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, c.box);
        } else {
            EXPECT_TRUE(boxes.boxes().empty());
        }
        EXPECT_EQ(currentQualityLevel, 1);
    }
    EXPECT_EQ(PrintGraph(chart.g.id(), GRAPH_QUALITY_ASK), 0);
    EXPECT_EQ(chart.g.record().qualityDialog.pendingAction, GRAPH_CMD_PRINT);
}

// ---- Leak loop ---------------------------------------------------------------------------------

TEST_F(GraphOutput, OutputCyclesAreFlatOnTheLedger)
{
    // 10 cycles here; scripts/soak.sh runs 300.
    int cycles = 10;
    if (const char *wanted = std::getenv("OSTREL_OUTPUT_CYCLES"))
        cycles = std::max(1, std::atoi(wanted));
    ChartGraph chart;
    TempFolder folder;
    MetafilePrinter printer;
    std::wstring path = folder.path() + L"cycle.tiff";
    // The pictures handed to the clipboard are the clipboard's: it frees one
    // when the next replaces it, by a path the ledger does not watch.
    std::vector<HBITMAP> handedOver;
    auto cycle = [&](int i) {
        ASSERT_EQ(CopyGraphToClipboard(chart.g.id(), 1), 1) << i;
        {
            HeldClipboard clipboard;
            ASSERT_TRUE(clipboard.isOpen()) << i;
            handedOver.push_back(static_cast<HBITMAP>(GetClipboardData(CF_BITMAP)));
        }
        ASSERT_EQ(SaveGraphAsTIFF(chart.g.id(), path.c_str(), 1), 1) << i;
        ASSERT_EQ(PrintGraph(chart.g.id(), 1), 1) << i;
        if (printer.metafile) {
            DeleteEnhMetaFile(printer.metafile);
            printer.metafile = nullptr;
        }
        openGraphRangesDialog(chart.g.record(), 0, 0, 550, 230);
        openGraphQualityDialog(chart.g.record(), GRAPH_CMD_COPY);
        closeGraphDialogs(chart.g.record());
    };
    cycle(-1);
    pumpUntilIdle();
    GdiCounts before = GdiLedger::snapshot();
    for (int i = 0; i < cycles; ++i)
        cycle(i);
    pumpUntilIdle();
    GdiCounts change = GdiLedger::snapshot() - before;
    // One picture a cycle stays with the clipboard; a picture the first cycle
    // left to a later paint may go inside the window, so fewer is no leak.
    EXPECT_LE(change[GdiKind::Bitmap], cycles) << change.describe();
    EXPECT_GE(change[GdiKind::Bitmap], cycles - 1) << change.describe();
    change.counts[int(GdiKind::Bitmap)] = 0;
    EXPECT_TRUE(change.zero()) << change.describe();
    for (size_t i = 0; i + 1 < handedOver.size(); ++i)
        EXPECT_EQ(GetObjectType(handedOver[i]), 0u) << "replaced picture " << i << " was freed";
    EXPECT_EQ(folder.files().size(), 1u);
}
