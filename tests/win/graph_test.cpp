// The Graph control: creation and its failures, the functions that take the
// Graph through any of its windows, settings and their refusals, element adders
// and their refusals, the frame's layout (positions by measuring) and its
// pixels (outline, ticks, labels), pan folding, the tooltip, create/free
// cycles, and calls from a worker thread. OSTREL_ALSO_CLASSIC
#include <windows.h>
#include <gtest/gtest.h>
#include <commctrl.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "testsupport.h"
#include "gdi_ledger.h"
#include "panel_fixtures.h"
#include "graph_fixtures.h"
#include "ostrel.h"
#include "core/control_ids.h"
#include "core/toolkit.h"
#include "core/system_access.h"
#include "graph/graph.h"
#include "graph/graph_drawing.h"
#include "graph/graph_fonts.h"
#include "graph/portable/graph_numbers.h"

using namespace testsupport;
using panelfixtures::Fill;
using panelfixtures::Screen;
using panelfixtures::TopWindow;
using namespace graphfixtures;

namespace {

struct GraphToolkit : panelfixtures::TrackingToolkit {
    void SetUp() override
    {
        panelfixtures::TrackingToolkit::SetUp();
        GdiLedger::install();
    }
};
const auto *started = ::testing::AddGlobalTestEnvironment(new GraphToolkit);

const double inf = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();

int countThreadWindows()
{
    int count = 0;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND, LPARAM c) {
            ++*reinterpret_cast<int *>(c);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

int countChildren(HWND parent)
{
    int count = 0;
    EnumChildWindows(
        parent,
        [](HWND, LPARAM c) {
            ++*reinterpret_cast<int *>(c);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

// Refuses the creation of the n-th window of a class on this thread (a CBT hook
// answering 1 to HCBT_CREATEWND), so that a step of CreateGraph fails.
class RefuseNthWindow {
public:
    RefuseNthWindow(const wchar_t *className, int n)
    {
        self = this;
        className_ = className;
        remaining_ = n;
        hook_ = SetWindowsHookExW(WH_CBT, hookProc, nullptr, GetCurrentThreadId());
    }
    ~RefuseNthWindow()
    {
        UnhookWindowsHookEx(hook_);
        self = nullptr;
    }

private:
    static LRESULT CALLBACK hookProc(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_CREATEWND && self) {
            auto *create = reinterpret_cast<CBT_CREATEWNDW *>(lParam);
            wchar_t name[64] = {};
            GetClassNameW(reinterpret_cast<HWND>(wParam), name, 64);
            if (self->className_ == name && --self->remaining_ == 0)
                return 1;
            (void)create;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static RefuseNthWindow *self;
    std::wstring className_;
    int remaining_;
    HHOOK hook_;
};
RefuseNthWindow *RefuseNthWindow::self = nullptr;

}  // namespace

// ---- Creation and lookup -------------------------------------------------------------------

TEST(Graph, CreateReturnsTheIdOrTheFrame)
{
    HWND top = createTestWindow(300, 200);
    INT_PTR dynamic = CreateGraph(top, Ostrel_Any, 0, 0, 250, 150, nullptr);
    ASSERT_NE(dynamic, 0);
    HWND frame = GetGraphWindow(dynamic);
    ASSERT_TRUE(IsWindow(frame));
    EXPECT_NE(reinterpret_cast<INT_PTR>(frame), dynamic) << "Ostrel_Any gives the ID";
    EXPECT_EQ(GetParent(frame), top);

    INT_PTR explicitId = CreateGraph(top, 4321, 0, 0, 250, 150, nullptr);
    ASSERT_NE(explicitId, 0);
    EXPECT_EQ(GetGraphWindow(4321), reinterpret_cast<HWND>(explicitId)) << "an explicit ID gives the frame";
    EXPECT_EQ(CreateGraph(top, 4321, 0, 0, 250, 150, nullptr), 0) << "an ID in use";
    EXPECT_EQ(CreateGraph(reinterpret_cast<HWND>(INT_PTR(0x7654)), Ostrel_Any, 0, 0, 10, 10, nullptr), 0);
    EXPECT_EQ(CreateGraph(nullptr, Ostrel_Any, 0, 0, 10, 10, nullptr), 0);

    EXPECT_EQ(FreeGraph(4321), 1);
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(explicitId)));
    EXPECT_EQ(GetGraphWindow(4321), nullptr);
    EXPECT_EQ(FreeGraph(4321), 0);
    INT_PTR again = CreateGraph(top, 4321, 0, 0, 250, 150, nullptr);
    EXPECT_NE(again, 0) << "the destroyed Graph released its ID";
    DestroyWindow(top);
    EXPECT_EQ(GetGraphWindow(dynamic), nullptr) << "destroyed with its parent";
    EXPECT_EQ(getControlWindow(4321), nullptr);
}

TEST(Graph, FailedCreationFreesWhatItMadeAndItsId)
{
    HWND top = createTestWindow(300, 200);
    // The frame, the plot area or the legend cannot be made (the 1st, 2nd or
    // 3rd container), or a page of the frame cannot.
    struct Case {
        const wchar_t *className;
        int n;
    };
    const Case cases[] = {
        {L"Ostrel_PanelEx", 1},
        {L"Ostrel_PanelEx", 2},
        {L"Ostrel_PanelEx", 3},
        {L"Ostrel_PanelExPage", 1},
    };
    for (const Case &c : cases) {
        {
            RefuseNthWindow refuse(c.className, c.n);
            EXPECT_EQ(CreateGraph(top, 777, 0, 0, 250, 150, nullptr), 0) << c.n;
        }
        EXPECT_EQ(countChildren(top), 0) << "containers made so far are freed";
        EXPECT_EQ(getControlWindow(777), nullptr);
        INT_PTR made = CreateGraph(top, 777, 0, 0, 250, 150, nullptr);
        EXPECT_NE(made, 0) << "the ID was released";
        FreeGraph(777);
    }
    DestroyWindow(top);
}

TEST(Graph, EveryWindowNamesTheGraph)
{
    TestGraph g;
    HWND plain = createTestWindow(50, 50);
    const INT_PTR names[] = {g.id(), reinterpret_cast<INT_PTR>(g.frame()), reinterpret_cast<INT_PTR>(g.plot()),
                             reinterpret_cast<INT_PTR>(g.legend())};
    for (INT_PTR name : names) {
        EXPECT_EQ(GetGraphWindow(name), g.frame());
        EXPECT_EQ(RefreshGraph(name), 1);
        EXPECT_EQ(SetGraphTickColour(name, 0xFF112233, 1), 1);
        EXPECT_NE(AddGraphLabel(name, L"x", 0xFF000000, nullptr, 1, 1, 0, 1), nullptr);
    }
    EXPECT_EQ(g.record().labels.count(), 4u);
    for (INT_PTR other : {INT_PTR(0), reinterpret_cast<INT_PTR>(plain), INT_PTR(123456), INT_PTR(-5)}) {
        EXPECT_EQ(GetGraphWindow(other), nullptr) << other;
        EXPECT_EQ(RefreshGraph(other), 0) << other;
        EXPECT_EQ(SetGraphTitle(other, L"t", 0, 1), 0) << other;
        EXPECT_EQ(ClearGraph(other, 1), 0) << other;
        EXPECT_EQ(AddGraphRectangle(other, 0, 1, 0, 1, 0, 0, L"", 1), nullptr) << other;
    }
    DestroyWindow(plain);
}

// ---- Settings --------------------------------------------------------------------------------

TEST(Graph, RangesMustBeFiniteAndIncreasing)
{
    TestGraph g;
    ASSERT_EQ(SetGraphRanges(g.id(), -5, 5, 0, 10, 1), 1);
    ASSERT_EQ(PanGraph(g.id(), 3, 4, 1), 1);
    struct Case {
        double xMin, xMax, yMin, yMax;
    };
    const Case refused[] = {
        {1, 1, 0, 1},    {2, 1, 0, 1},   {0, 1, 5, 5},          {notANumber, 1, 0, 1},     {0, 1, 0, notANumber},
        {-inf, 1, 0, 1}, {0, inf, 0, 1}, {-1e308, 1e308, 0, 1}, {0, 1, -1.7e308, 1.7e308},
    };
    for (const Case &c : refused) {
        EXPECT_EQ(SetGraphRanges(g.id(), c.xMin, c.xMax, c.yMin, c.yMax, 0), 0) << c.xMin << " " << c.xMax;
        EXPECT_EQ(g.record().viewXMin, -5);
        EXPECT_EQ(g.record().homeYMax, 10);
        EXPECT_EQ(g.record().panX, 3) << "nothing changed";
    }
    // A span below the precision of the values is accepted and paints in bounded time.
    EXPECT_EQ(SetGraphRanges(g.id(), 1e16, 1e16 + 4, -1e-300, 1e-300, 0), 1);
    EXPECT_EQ(g.record().panX, 0) << "the pan is reset";
    EXPECT_EQ(g.record().homeXMin, 1e16);
    EXPECT_EQ(SetGraphRanges(g.id(), 0, 1, 0, 1, 1), 1);
    EXPECT_EQ(SetGraphRanges(g.id(), 0, 1, 0, 1, 1), 1);
    EXPECT_EQ(SetGraphRanges(reinterpret_cast<INT_PTR>(g.top()), 0, 1, 0, 1, 1), 0) << "no Graph";

    // Pans must stay finite.
    for (double bad : {notANumber, inf, -inf}) {
        EXPECT_EQ(PanGraph(g.id(), bad, 0, 1), 0);
        EXPECT_EQ(PanGraph(g.id(), 0, bad, 1), 0);
    }
    EXPECT_EQ(PanGraph(g.id(), 1e308, 0, 1), 1);
    EXPECT_EQ(PanGraph(g.id(), 1e308, 0, 1), 0) << "the sum would be infinite";
    EXPECT_EQ(g.record().panX, 1e308);
    // A huge pan folds in one step (or not at all) and the paint ends.
    EXPECT_EQ(RefreshGraph(g.id()), 1);
    EXPECT_TRUE(std::isfinite(g.record().viewXMin) && std::isfinite(g.record().viewXMax));
    EXPECT_LT(g.record().viewXMin, g.record().viewXMax);
}

TEST(Graph, SettersRedrawOnlyWhenAsked)
{
    TestGraph g;
    // The frame's paint writes the tick spacing: a setter with noRedraw 1
    // leaves the paint to a later call, one with 0 lays out and paints at once.
    ASSERT_EQ(SetGraphRanges(g.id(), 0, 100, 0, 100, 1), 1);
    EXPECT_EQ(g.record().xTickSpacing, 0);
    ASSERT_EQ(SetGraphGrid(g.id(), 1, 0xFF101010, 3, 2, 0xFF202020, 4, 1, 0xFF303030, 5, 1), 1);
    EXPECT_EQ(g.record().xTickSpacing, 0);
    ASSERT_EQ(SetGraphTickColour(g.id(), 0xFF00FF00, 0), 1);
    EXPECT_GT(g.record().xTickSpacing, 0);

    const Graph &r = g.record();
    EXPECT_EQ(r.majorGridColour, 0xFF101010u);
    EXPECT_EQ(r.majorGridWidth, 3);
    EXPECT_EQ(r.minorGridShown, 2) << "kept as given: only 1 draws the minor grid";
    EXPECT_EQ(r.minorGridWidth, 4);
    EXPECT_EQ(r.zeroAxesShown, 1);
    EXPECT_EQ(r.zeroAxesWidth, 5);
    EXPECT_EQ(r.tickColour, 0xFF00FF00u);
}

TEST(Graph, PanFoldsWholeTickStepsIntoTheRange)
{
    TestGraph g;
    ASSERT_EQ(SetGraphRanges(g.id(), 0, 100, 0, 100, 0), 1);
    int64_t spacingX = g.record().xTickSpacing, spacingY = g.record().yTickSpacing;
    ASSERT_GT(spacingX, 1);
    ASSERT_GT(spacingY, 1);
    double stepX = graphTickValue(0, 100, int64_t(std::floor(520.0 / 40)), 1) -
                   graphTickValue(0, 100, int64_t(std::floor(520.0 / 40)), 0);

    // 2.5 spacings to the right: two steps down, half a spacing left over.
    ASSERT_EQ(PanGraph(g.id(), 2.5 * double(spacingX), 0, 0), 1);
    EXPECT_DOUBLE_EQ(g.record().viewXMin, -2 * stepX);
    EXPECT_DOUBLE_EQ(g.record().viewXMax, 100 - 2 * stepX);
    EXPECT_DOUBLE_EQ(g.record().panX, 0.5 * double(spacingX));
    EXPECT_EQ(g.record().homeXMin, 0) << "the home range stays";

    // Down by 3.25 spacings: the values move up by three steps.
    ASSERT_EQ(PanGraph(g.id(), 0, 3.25 * double(spacingY), 0), 1);
    EXPECT_GT(g.record().viewYMin, 0);
    EXPECT_DOUBLE_EQ(g.record().panY, 0.25 * double(spacingY));

    // Left by one spacing exactly: nothing to fold (the pan stays within one spacing).
    ASSERT_EQ(SetGraphRanges(g.id(), 0, 100, 0, 100, 0), 1);
    ASSERT_EQ(PanGraph(g.id(), -double(spacingX), 0, 0), 1);
    EXPECT_EQ(g.record().viewXMin, 0);
    EXPECT_EQ(g.record().panX, -double(spacingX));
    // The first and last tick values one step beyond each end.
    EXPECT_LT(g.record().firstXTickValue, 0);
    EXPECT_GT(g.record().lastXTickValue, 100);
}

TEST(Graph, FontSettersFreeTheFontTheyReplace)
{
    size_t fonts = graphFontList.count();
    {
        TestGraph g;
        ASSERT_EQ(SetGraphTitleFont(g.id(), L"Arial", 20, 1, 1), 1);
        GraphFont *first = g.record().titleFont;
        HFONT firstHandle = first->handles[1];
        ASSERT_EQ(SetGraphTitleFont(g.id(), L"Arial", 22, 0x10000 | 4, 1), 1);
        EXPECT_EQ(GetObjectType(firstHandle), 0u) << "the replaced font is freed";
        EXPECT_FALSE(graphFontList.contains(first));
        EXPECT_EQ(graphFontList.count(), fonts + 1);

        // Each of the four setters; the shared defaults are never freed.
        ASSERT_EQ(SetGraphAxisTitleFont(g.id(), L"Arial", 11, 0, 1), 1);
        ASSERT_EQ(SetGraphAxisLabelFont(g.id(), L"Arial", 7, 2, 1), 1);
        ASSERT_EQ(SetGraphSeriesFont(g.id(), nullptr, 9, 700, 0), 1);
        EXPECT_EQ(graphFontList.count(), fonts + 4);
        for (GraphFont *shared : {graphTitleFont, graphAxisTitleFont, graphAxisLabelFont, graphSeriesFont})
            EXPECT_TRUE(graphFontList.contains(shared));
        EXPECT_EQ(SetGraphTitleFont(reinterpret_cast<INT_PTR>(g.top()), L"Arial", 9, 0, 1), 0);
        EXPECT_EQ(graphFontList.count(), fonts + 4) << "no font made for no Graph";
    }
    EXPECT_EQ(graphFontList.count(), fonts) << "the Graph's fonts go with it";
}

TEST(Graph, TooltipTakesOnlyALiveRecordAndGoesWithTheGraph)
{
    HWND tooltip = nullptr;
    Graph *record = nullptr;
    {
        TestGraph g;
        record = &g.record();
        int notAGraph = 0;
        EXPECT_EQ(SetGraphToolTip(reinterpret_cast<Graph *>(&notAGraph), L"no"), 0);
        EXPECT_EQ(SetGraphToolTip(nullptr, L"no"), 0);
        EXPECT_EQ(SetGraphToolTip(record, L"first"), 1);
        tooltip = record->tooltipWindow;
        ASSERT_TRUE(IsWindow(tooltip));
        EXPECT_EQ(SetGraphToolTip(record, L"second"), 0) << "the existing tooltip takes the text";
        EXPECT_EQ(record->tooltipWindow, tooltip);
        TOOLINFOW info = {};
        wchar_t text[32] = {};
        info.cbSize = TTTOOLINFOW_V2_SIZE;
        info.hwnd = GetPanelExWindow(reinterpret_cast<INT_PTR>(g.plot()), 0);
        info.uId = reinterpret_cast<UINT_PTR>(info.hwnd);
        info.lpszText = text;
        SendMessageW(tooltip, TTM_GETTEXTW, 32, reinterpret_cast<LPARAM>(&info));
        EXPECT_STREQ(text, L"second");
    }
    EXPECT_FALSE(IsWindow(tooltip)) << "destroyed with the Graph";
    EXPECT_EQ(SetGraphToolTip(record, L"late"), 0) << "a destroyed record";
}

// ---- Elements ----------------------------------------------------------------------------------

TEST(Graph, AddersCopyAndApplyTheirDefaults)
{
    TestGraph g;
    double points[] = {0, 1, 1, 3, 2, 2};
    GraphSeries *series = AddGraphSeries(g.id(), points, 3, 0xFFFF0000, 0, 1, nullptr, 4, 0, 0, 0, 1, 1);
    ASSERT_NE(series, nullptr);
    points[0] = 99;  // the caller's buffer is the caller's again
    EXPECT_EQ(series->points.x, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(series->points.y, (std::vector<double>{1, 3, 2}));
    EXPECT_TRUE(series->points.xMonotonic);
    EXPECT_EQ(series->lineWidth, 2);
    EXPECT_EQ(series->markerSize, 8);
    EXPECT_EQ(series->name, L"");

    GraphMarkerLine *line = AddGraphMarkerLine(g.id(), 5, 0, nullptr, 0xFF0000FF, -3, 2, nullptr, 1);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->width, 1);
    EXPECT_EQ(line->font, graphMarkerLineFont);
    GraphLabel *label = AddGraphLabel(g.id(), L"text", 0xFF000000, nullptr, 1.5f, 2.5f, 45, 1);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->font, graphDefaultFont);
    GraphLabel *bold = AddGraphLabel(g.id(), L"bold", 0xFF000000, graphTitleFont, 0, 0, 0, 1);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->font, graphTitleFont);

    // Highest indexes 2 and 1: six values, column by column.
    double values[] = {1, 2, 3, 4, 5, 6};
    GraphHeatMap *map = AddGraphHeatMap(g.id(), 0, 3, 0, 2, values, 2, 1, 0xFF0000FF, 0xFFFF0000, L"map", nullptr, 1);
    ASSERT_NE(map, nullptr);
    values[0] = -100;
    EXPECT_EQ(map->columns, 3);
    EXPECT_EQ(map->rows, 2);
    EXPECT_EQ(map->values[1 * 2 + 0], 3) << "(column 1, row 0)";
    EXPECT_EQ(map->values[2 * 2 + 1], 6) << "(column 2, row 1)";
    EXPECT_EQ(map->minimum, 1);
    EXPECT_EQ(map->maximum, 6);
    EXPECT_EQ(map->font, graphHeatMapFont);
    EXPECT_EQ(map->cellTexts.size(), 6u);
    EXPECT_EQ(map->valuesShown, 1);
    EXPECT_EQ(map->secondDisplayFlag, 1);

    // The range of a heat map is taken over its finite values.
    const double awkward[] = {notANumber, 4, inf, -2, -inf};
    GraphHeatMap *finite = AddGraphHeatMap(g.id(), 0, 1, 0, 1, awkward, 4, 0, 0, 0, nullptr, nullptr, 1);
    ASSERT_NE(finite, nullptr);
    EXPECT_EQ(finite->minimum, -2);
    EXPECT_EQ(finite->maximum, 4);

    EXPECT_EQ(SetGraphHeatMapGrid(g.id(), map, 1, 3, 0xFF00FF00, 1), 1);
    EXPECT_EQ(map->cellBorderWidth, 3);
    EXPECT_EQ(SetGraphHeatMapLabels(g.id(), map, 0, 0, 1), 1);
    EXPECT_EQ(map->valuesShown, 0);
    EXPECT_EQ(SetGraphHeatMapGrid(g.id(), reinterpret_cast<GraphHeatMap *>(series), 1, 3, 0, 1), 0)
        << "a series is no heat map";
    TestGraph other;
    EXPECT_EQ(SetGraphHeatMapLabels(other.id(), map, 1, 1, 1), 0) << "a heat map of another Graph";

    // Bars: entries and label texts copied; the rectangle is the Graph's to write.
    wchar_t first[] = L"first";
    GraphBar bars[2] = {};
    bars[0] = {0, 5, 1, 2, 0xFF00FF00, first, {1, 2, 3, 4}};
    bars[1] = {0, 7, 3, 3, 0xFF0000FF, nullptr, {}};
    GraphBarSet *set = AddGraphBars(g.id(), bars, 2, 0, 1);
    ASSERT_NE(set, nullptr);
    first[0] = L'X';
    EXPECT_STREQ(set->bars[0].label, L"first");
    EXPECT_STREQ(set->bars[1].label, L"");
    EXPECT_EQ(set->bars[1].valueTo, 7);
    EXPECT_EQ(set->bars[0].rect.right, 0);

    GraphRegion *region = AddGraphRegion(g.id(), nullptr, 0x8000FF00, points, 3, 1, 0, 0, 1, 1);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->lineWidth, 0) << "no default";
    EXPECT_EQ(region->points.x.front(), 99);
    GraphRectangle *rectangle = AddGraphRectangle(g.id(), 1, 2, 3, 4, 0xFF000000, 1, nullptr, 1);
    ASSERT_NE(rectangle, nullptr);
    EXPECT_EQ(rectangle->caption, L"");

    EXPECT_EQ(ClearGraph(g.id(), 1), 1);
    const Graph &r = g.record();
    EXPECT_TRUE(r.series.empty() && r.rectangles.empty() && r.regions.empty() && r.heatMaps.empty() &&
                r.barSets.empty() && r.labels.empty() && r.markerLines.empty());
}

TEST(Graph, AddersRefuseBadArraysAndFonts)
{
    TestGraph g;
    const double points[] = {0, 0, 1, 1};
    const GraphBar bar = {};
    const int64_t tooMany = GRAPH_MAX_ARRAY_COUNT + 1;
    const int64_t huge = std::numeric_limits<int64_t>::max();
    GraphFont *notAFont = reinterpret_cast<GraphFont *>(const_cast<double *>(points));

    struct Case {
        const char *what;
        std::function<void *()> add;
    };
    const Case cases[] = {
        {"series, negative count",
         [&] { return (void *)AddGraphSeries(g.id(), points, -1, 0, 0, 0, L"", 0, 0, 0, 0, 0, 1); }},
        {"series, null points",
         [&] { return (void *)AddGraphSeries(g.id(), nullptr, 2, 0, 0, 0, L"", 0, 0, 0, 0, 0, 1); }},
        {"series, too many",
         [&] { return (void *)AddGraphSeries(g.id(), points, tooMany, 0, 0, 0, L"", 0, 0, 0, 0, 0, 1); }},
        {"region, negative count", [&] { return (void *)AddGraphRegion(g.id(), L"", 0, points, -7, 0, 0, 0, 0, 1); }},
        {"region, null points", [&] { return (void *)AddGraphRegion(g.id(), L"", 0, nullptr, 1, 0, 0, 0, 0, 1); }},
        {"heat map, no columns",
         [&] { return (void *)AddGraphHeatMap(g.id(), 0, 1, 0, 1, points, -1, 1, 0, 0, L"", nullptr, 1); }},
        {"heat map, no rows",
         [&] { return (void *)AddGraphHeatMap(g.id(), 0, 1, 0, 1, points, 1, -1, 0, 0, L"", nullptr, 1); }},
        {"heat map, product overflows",
         [&] { return (void *)AddGraphHeatMap(g.id(), 0, 1, 0, 1, points, huge / 2, 4, 0, 0, L"", nullptr, 1); }},
        {"heat map, index + 1 overflows",
         [&] { return (void *)AddGraphHeatMap(g.id(), 0, 1, 0, 1, points, huge, 0, 0, 0, L"", nullptr, 1); }},
        {"heat map, above the cap",
         [&] { return (void *)AddGraphHeatMap(g.id(), 0, 1, 0, 1, points, 4096, 4096, 0, 0, L"", nullptr, 1); }},
        {"heat map, null values",
         [&] { return (void *)AddGraphHeatMap(g.id(), 0, 1, 0, 1, nullptr, 0, 0, 0, 0, L"", nullptr, 1); }},
        {"bars, negative count", [&] { return (void *)AddGraphBars(g.id(), &bar, -2, 0, 1); }},
        {"bars, null array", [&] { return (void *)AddGraphBars(g.id(), nullptr, 1, 0, 1); }},
        {"label, not a Graph font", [&] { return (void *)AddGraphLabel(g.id(), L"x", 0, notAFont, 0, 0, 0, 1); }},
        {"marker line, not a Graph font",
         [&] { return (void *)AddGraphMarkerLine(g.id(), 1, 0, L"x", 0, 1, 0, notAFont, 1); }},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.add(), nullptr) << c.what;
    const Graph &r = g.record();
    EXPECT_TRUE(r.series.empty() && r.regions.empty() && r.heatMaps.empty() && r.barSets.empty() && r.labels.empty() &&
                r.markerLines.empty())
        << "nothing was added";

    // A count of 0 adds an element without points; a null array with it is fine.
    GraphSeries *empty = AddGraphSeries(g.id(), nullptr, 0, 0, 0, 0, L"", 0, 0, 0, 0, 0, 1);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->points.x.empty());
    EXPECT_NE(AddGraphBars(g.id(), nullptr, 0, 1, 1), nullptr);
}

// ---- Frame layout and pixels ----------------------------------------------------------------------

TEST(Graph, LayoutLeavesRoomForTitlesAndLegend)
{
    TestGraph g(640, 480);
    struct Expected {
        int64_t left, top, right, bottom;
    };
    auto expectPlot = [&](const char *what, Expected e) {
        RECT r = g.plotRect();
        EXPECT_EQ(r.left, e.left) << what;
        EXPECT_EQ(r.top, e.top) << what;
        EXPECT_EQ(r.right, e.right) << what;
        EXPECT_EQ(r.bottom, e.bottom) << what;
    };
    RECT legend = {};
    GetClientRect(g.legend(), &legend);
    EXPECT_EQ(legend.bottom, 0) << "an empty legend has no height";
    expectPlot("no titles", {60, 60, 580, 420});

    ASSERT_EQ(SetGraphTitle(g.id(), L"Title", 0xFF000000, 0), 1);
    expectPlot("a title: top + title gap", {60, 70, 580, 420});

    ASSERT_EQ(SetGraphAxisTitles(g.id(), L"Time", L"Value", 0), 1);
    Measured x = measure(L"Time", graphAxisTitleFont), y = measure(L"Value", graphAxisTitleFont);
    ASSERT_GT(x.height, 0);
    expectPlot("axis titles", {60 + y.height + 20, 70, 580, 420 - x.height - 20});

    ASSERT_EQ(SetGraphMargins(g.id(), 30, 6, 4, 0), 1);
    expectPlot("margins", {30 + y.height + 8, 40, 610, 450 - x.height - 8});

    ASSERT_EQ(SetGraphTitle(g.id(), L"", 0, 1), 1);
    ASSERT_EQ(SetGraphAxisTitles(g.id(), L"", L"", 1), 1);
    ASSERT_EQ(SetGraphMargins(g.id(), 60, 6, 10, 0), 1);
    expectPlot("back to none", {60, 60, 580, 420});

    // Resizing the frame lays the plot out again.
    ASSERT_EQ(ResizeGraph(g.id(), 10, 10, 400, 300, 0), 1);
    pumpUntilIdle();
    expectPlot("resized", {60, 60, 340, 240});

    // The frame's tracking size never goes below the page of the level.
    MINMAXINFO info = {};
    info.ptMaxTrackSize = {200, 100};
    SendMessageW(GetPanelExWindow(reinterpret_cast<INT_PTR>(g.frame()), 0), WM_GETMINMAXINFO, 0,
                 reinterpret_cast<LPARAM>(&info));
    EXPECT_GE(info.ptMaxTrackSize.x, 1123);
    EXPECT_GE(info.ptMaxTrackSize.y, 797);

    // A margin below zero grows the plot beyond the frame (the legend's rule
    // moves it down by 110), at most to the largest window: a margin of
    // -10,000 made a plot of 20,400 x 10,290 whose buffer alone took seconds
    // to make, and every paint covered it. Cut, it still covers the frame.
    ASSERT_EQ(SetGraphMargins(g.id(), -100, 6, 10, 0), 1);
    expectPlot("margin -100", {-100, 10, 500, 400});
    ASSERT_EQ(SetGraphMargins(g.id(), -10000, 6, 10, 0), 1);
    RECT cut = g.plotRect(), frame = {};
    GetClientRect(g.frame(), &frame);
    EXPECT_EQ(cut.right - cut.left, std::max<LONG>(maxTrackWidth, 1123));
    EXPECT_EQ(cut.bottom - cut.top, std::max<LONG>(maxTrackHeight, 797));
    EXPECT_TRUE(cut.left <= 0 && cut.top <= 10 && cut.right >= frame.right && cut.bottom >= frame.bottom);
}

// The largest surface GDI+ is handed to draw on while an instance lives:
// a bitmap over the pixels a paint can reach.
class LargestGdiPlusSurface {
public:
    using Entry = decltype(GdiPlusVectorEntries::GdipCreateBitmapFromScan0);
    LargestGdiPlusSurface()
    {
        original = gdiPlusVectorEntries.GdipCreateBitmapFromScan0;
        width = height = 0;
        gdiPlusVectorEntries.GdipCreateBitmapFromScan0 = counted;
    }
    ~LargestGdiPlusSurface() { gdiPlusVectorEntries.GdipCreateBitmapFromScan0 = original; }
    LargestGdiPlusSurface(const LargestGdiPlusSurface &) = delete;
    LargestGdiPlusSurface &operator=(const LargestGdiPlusSurface &) = delete;
    static inline int width = 0, height = 0;

private:
    static inline Entry original = nullptr;
    static GpStatus WINAPI counted(INT w, INT h, INT stride, GpPixelFormat format, BYTE *scan0, GpBitmap **result)
    {
        width = std::max(width, int(w));
        height = std::max(height, int(h));
        return original(w, h, stride, format, scan0, result);
    }
};

// A plot laid out far larger than its frame (a margin far below zero) is
// painted where the frame shows it, and nowhere else: painted whole (as large
// as the largest window), every element cost its share of that at each paint
// (seconds a paint with a few wide outlines). The frame itself is no larger
// than the largest window: a width of 2^31 - 1 made a window 32,767 pixels
// wide whose buffer took seconds to make at each paint.
TEST(Graph, APlotBeyondItsFrameIsPaintedWhereItShowsAndAFrameNoLargerThanTheLargestWindow)
{
    TestGraph g(400, 300);
    ASSERT_EQ(SetGraphAxisTitles(g.id(), L"x", L"y", 1), 1);
    ASSERT_EQ(SetGraphRanges(g.id(), 0, 10, 0, 10, 1), 1);
    ASSERT_NE(AddGraphRectangle(g.id(), 4, 6, 4, 6, 0xFF0000FF, 0, L"", 1), nullptr);
    const double corners[] = {1, 1, 9, 1, 9, 9, 1, 9};
    ASSERT_NE(AddGraphRegion(g.id(), L"", 0xFF00A000, corners, 4, 0, 40, 2, 1, 1), nullptr);
    RECT frame = {};
    GetClientRect(g.frame(), &frame);
    const LONG largestWidth = std::max<LONG>(maxTrackWidth, 1123), largestHeight = std::max<LONG>(maxTrackHeight, 797);
    struct Case {
        const char *name;
        int64_t margin, axisTitleGap;
    } cases[] = {{"margin -10,000", -10000, 10}, {"axis-title gap -2^40", 60, -(int64_t(1) << 40)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SetGraphMargins(g.id(), c.margin, 6, c.axisTitleGap, 0), 1);
        RECT plot = g.plotRect();
        ASSERT_GT(plot.right - plot.left, frame.right) << "the plot reaches beyond the frame";
        {
            LargestGdiPlusSurface surface;
            RefreshGraph(g.id());
            pumpUntilIdle(0, 100);
            EXPECT_LE(surface.width, frame.right);
            EXPECT_LE(surface.height, frame.bottom);
        }
        // Where the rectangle lies in the frame, it shows: the data mapped to
        // the plot as laid out, not to the part that shows.
        double x = plot.left + (plot.right - plot.left) * 0.5, y = plot.top + (plot.bottom - plot.top) * 0.5;
        if (x >= 0 && x < frame.right && y >= 0 && y < frame.bottom) {
            Screen shown = repainted(g.frame());
            EXPECT_LE(rgbDistance(shown.at(int(x), int(y)), 0x0000FF), 8) << x << "," << y;
        }
    }
    ASSERT_EQ(SetGraphMargins(g.id(), 60, 6, 10, 0), 1);

    ASSERT_EQ(ResizeGraph(g.id(), 10, 10, INT_MAX, INT_MAX, 0), 1);
    RECT huge = {};
    GetWindowRect(g.frame(), &huge);
    EXPECT_EQ(huge.right - huge.left, largestWidth);
    EXPECT_EQ(huge.bottom - huge.top, largestHeight);
    INT_PTR made = CreateGraph(g.top(), Ostrel_Any, 0, 0, INT_MAX, 200, nullptr);
    ASSERT_NE(made, 0);
    GetWindowRect(GetGraphWindow(made), &huge);
    EXPECT_EQ(huge.right - huge.left, largestWidth);
    EXPECT_EQ(huge.bottom - huge.top, 200);
    EXPECT_EQ(FreeGraph(made), 1);
}

TEST(Graph, FrameOutlineTicksAndLabelsInPixels)
{
    TestGraph g(400, 300);
    const uint32_t frameColour = 0x848484, white = 0xFFFFFF;
    // A new Graph without a range: the outline, no ticks.
    {
        Screen shown = repainted(g.frame());
        // The 2-pixel outline just outside the plot rectangle (60..340 x 60..240).
        int outline = 0;
        for (int x = 50; x < 62; ++x)
            outline += rgbDistance(shown.at(x, 150), frameColour) <= 8;
        EXPECT_EQ(outline, 2);
        EXPECT_LE(rgbDistance(shown.at(59, 150), frameColour), 8);
        EXPECT_LE(rgbDistance(shown.at(340, 150), frameColour), 8);
        EXPECT_LE(rgbDistance(shown.at(60, 150), white), 8) << "the plot area erased white";
        EXPECT_FALSE(inkIn(shown, RECT{60, 60, 340, 68}, white).any()) << "no tick marks";
        uint32_t background = shown.at(20, 280);
        EXPECT_FALSE(inkIn(shown, RECT{20, 243, 380, 290}, background).any()) << "no labels";
    }

    ASSERT_EQ(SetGraphRanges(g.id(), 0, 100, 0, 100, 0), 1);
    ASSERT_EQ(SetGraphFrame(g.id(), 3, 0xFF0000FF, 1), 1);
    // Red labels stand out on any face the frame's page has.
    ASSERT_EQ(SetGraphAxisLabelColour(g.id(), 0xFFFF0000, 1), 1);
    Screen shown = repainted(g.frame());
    uint32_t background = shown.at(10, 290);
    // The outline in its colour and width, outside the plot rectangle.
    int blue = 0, rightmost = 0;
    for (int x = 50; x < 70; ++x)
        if (rgbDistance(shown.at(x, 150), 0x0000FF) <= 8) {
            ++blue;
            rightmost = x;
        }
    EXPECT_EQ(blue, 3);
    EXPECT_EQ(rightmost, 59);

    // Tick marks: black, 8 long and 2 wide, inside the top and bottom edges, at
    // the tick pixels; the first tick (value 0) on the left edge.
    int64_t wanted = int64_t(280 / 40);
    int64_t count = computeGraphTickCount(0, 100, wanted);
    ASSERT_GE(count, 2);
    for (int64_t i = 1; i < count - 1; ++i) {
        double value = graphTickValue(0, 100, wanted, i);
        int px = int(nearestGraphInt(60 + 280.0 / 100 * value)) - 1;
        EXPECT_LT(rgbDistance(shown.at(px, 63), 0x000000), 40) << "top mark " << i;
        EXPECT_LT(rgbDistance(shown.at(px + 1, 236), 0x000000), 40) << "bottom mark " << i;
        EXPECT_LE(rgbDistance(shown.at(px + 6, 63), white), 8) << "between marks " << i;
        EXPECT_LE(rgbDistance(shown.at(px, 70), white), 8) << "8 long " << i;

        // Its label below the plot, centred on the mark, as wide as its text.
        std::wstring text = graphTickLabelText(0, 100, wanted, i);
        Measured m = measure(text.c_str(), graphAxisLabelFont);
        Ink ink = inkIn(shown, RECT{px - 25, 243, px + 27, 246 + int(m.height) + 2}, background);
        ASSERT_TRUE(ink.any()) << "label " << i;
        // Its box starts half its measured width (less half the mark) left of the mark.
        TextInk expected = inkOf(text.c_str(), graphAxisLabelFont, background);
        double boxLeft = px - (double(m.width) / 2 - 1);
        EXPECT_NEAR(ink.left, boxLeft + expected.offset, 1) << "label " << i;
        EXPECT_NEAR(ink.right - ink.left + 1, expected.width, 1) << "label " << i;
        EXPECT_GE(ink.top, 246) << "the label gap";
    }
    // y labels on the left, right-aligned a gap before the plot.
    Ink yLabels = inkIn(shown, RECT{0, 50, 56, 250}, background);
    ASSERT_TRUE(yLabels.any());
    EXPECT_LE(yLabels.right, 60 - 6);
    EXPECT_GE(yLabels.right, 60 - 6 - 4);

    // Without tick marks the labels stay.
    ASSERT_EQ(ShowGraphTickMarks(g.id(), 0, 1), 1);
    Screen bare = repainted(g.frame());
    EXPECT_FALSE(inkIn(bare, RECT{62, 60, 338, 68}, white).any()) << "no marks";
    EXPECT_TRUE(inkIn(bare, RECT{20, 243, 380, 270}, background).any()) << "labels";
}

// The drawing shortcuts change nothing on the screen: a Graph with titles,
// odd ranges, a pan, a grid, a heat map with an empty cell and a series,
// repainted without them and then with them (the third repaint draws its
// labels from pictures).
TEST(Graph, ShortcutsLeaveTheGraphAsGdiPlusDrawsIt)
{
    TestGraph g(500, 360);
    ASSERT_EQ(SetGraphTitle(g.id(), L"Measured values", 0xFF000000, 1), 1);
    ASSERT_EQ(SetGraphAxisTitles(g.id(), L"Time (s)", L"Value", 1), 1);
    ASSERT_EQ(SetGraphRanges(g.id(), -0.37, 12.5, -3, 7.25, 1), 1);
    std::vector<double> points;
    for (int i = 0; i < 200; ++i) {
        points.push_back(-0.37 + i * 0.065);
        points.push_back(2 + 4 * std::sin(i * 0.1));
    }
    ASSERT_NE(AddGraphSeries(g.id(), points.data(), 200, 0xFF0000C0, 2, 0, L"", 0, 0, 0, 0, 0, 1), nullptr);
    std::vector<double> cells(30 * 20);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = std::sin(double(i) * 0.37) * 10;
    cells[45] = std::numeric_limits<double>::quiet_NaN();
    ASSERT_NE(AddGraphHeatMap(g.id(), 1, 9, -2, 4, cells.data(), 29, 19, 0xFF0000FF, 0xFFFFFF00, L"", nullptr, 1),
              nullptr);
    ASSERT_EQ(PanGraph(g.id(), 7, -3, 1), 1);
    repainted(g.frame());
    graphDrawingShortcuts = 0;
    Screen plain = repainted(g.frame());
    graphDrawingShortcuts = 1;
    repainted(g.frame());
    repainted(g.frame());
    Screen quick = repainted(g.frame());
    ASSERT_EQ(plain.width(), quick.width());
    ASSERT_EQ(plain.height(), quick.height());
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            ASSERT_EQ(quick.at(x, y), plain.at(x, y)) << "at " << x << "," << y;
}

TEST(Graph, TitlesSitWhereTheLayoutPutsThem)
{
    TestGraph g(400, 300);
    ASSERT_EQ(SetGraphTitle(g.id(), L"Chart", 0xFFFF0000, 1), 1);
    ASSERT_EQ(SetGraphAxisTitles(g.id(), L"Seconds", L"Metres", 1), 1);
    ASSERT_EQ(SetGraphAxisTitleColour(g.id(), 0xFFFF0000, 0), 1);
    Screen shown = repainted(g.frame());
    uint32_t background = shown.at(2, 2);
    RECT plot = g.plotRect();
    Measured title = measure(L"Chart", graphTitleFont);
    Measured x = measure(L"Seconds", graphAxisTitleFont), y = measure(L"Metres", graphAxisTitleFont);

    // The title: centred over the plot window, in the middle of the band
    // above it (the margin and twice the title gap).
    Ink ink = inkIn(shown, RECT{0, 0, 400, plot.top - 3}, background);
    ASSERT_TRUE(ink.any());
    TextInk titleInk = inkOf(L"Chart", graphTitleFont, background);
    int64_t titleLeft = (plot.left + plot.right) / 2 - title.width / 2;
    EXPECT_NEAR(ink.left, titleLeft + titleInk.offset, 1);
    EXPECT_NEAR(ink.right - ink.left + 1, titleInk.width, 1);
    EXPECT_GE(ink.top, (60 + 20) / 2 - title.height / 2);
    EXPECT_LE(ink.bottom, (60 + 20) / 2 - title.height / 2 + title.height);

    // The x-axis title: centred under the plot, two gaps above the bottom edge.
    ink = inkIn(shown, RECT{0, plot.bottom + 3, 400, 300}, background);
    ASSERT_TRUE(ink.any());
    TextInk xInk = inkOf(L"Seconds", graphAxisTitleFont, background);
    EXPECT_NEAR(ink.left, nearestGraphInt(plot.left + (plot.right - plot.left) / 2.0 - x.width / 2.0) + xInk.offset, 1);
    EXPECT_GE(ink.top, 300 - x.height - 20);
    EXPECT_LE(ink.bottom, 300 - 20);

    // The y-axis title: turned to read upwards, centred on the plot's middle
    // height, two gaps from the left edge.
    ink = inkIn(shown, RECT{0, plot.top, plot.left - 3, plot.bottom}, background);
    ASSERT_TRUE(ink.any());
    EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left) << "turned";
    EXPECT_NEAR(ink.centreY(), (plot.top + plot.bottom) / 2.0, 3);
    EXPECT_NEAR(ink.centreX(), 20 + y.height / 2, 3);
}

// The frame's margin is painted with the frame's own face in either look: a
// title that changes leaves nothing of the old one behind. (The themed face of
// the frame asks for a theme class Wine's visual style lacks; the face is then
// the one the classic look paints.)
TEST(Graph, TheMarginShowsTheFrameFaceAndNoOldTitle)
{
    TopWindow top(440, 340);
    INT_PTR id = CreateGraph(top, Ostrel_Any, 10, 10, 400, 300, nullptr);
    ASSERT_NE(id, 0);
    HWND frame = GetGraphWindow(id);
    SetGraphRanges(id, 0, 10, 0, 10, 1);
    SetGraphTitle(id, L"A rather long old title", 0xFF000000, 0);
    pumpUntilIdle();
    Screen before = repainted(frame);
    const uint32_t face = panelfixtures::rgbOf(GetSysColor(COLOR_HIGHLIGHTTEXT));
    // The corners of the margin, away from every text.
    for (POINT p : {POINT{3, 3}, POINT{396, 3}, POINT{3, 296}, POINT{396, 296}})
        EXPECT_EQ(before.at(p.x, p.y) & 0xFFFFFF, face) << p.x << "," << p.y;
    // The title band: the old title's ink, then none of it once the title is short.
    RECT plot = {};
    GetWindowRect(findGraph(id)->plotWindow, &plot);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT *>(&plot), 2);
    // The title band left of where a short title lies: the old title shows there.
    int middle = (plot.left + plot.right) / 2;
    RECT band = {0, 0, middle - 40, plot.top - 15};  // above the top tick label
    ASSERT_TRUE(inkIn(before, band, face).any());
    SetGraphTitle(id, L"New", 0xFF000000, 0);
    Screen after = repainted(frame);
    Ink left = inkIn(after, band, face);
    EXPECT_FALSE(left.any()) << left.count << " pixels of ink at " << left.left << "," << left.top;
    FreeGraph(id);
}

TEST(Graph, ZeroLabelShowsAsZero)
{
    // -0.3 to 0.3 has a step of 0.1 (ten wanted ticks at 400 pixels): the tick
    // reached by three additions lies 3e-17 below zero and would read "-0.0".
    TestGraph g(520, 300);
    ASSERT_EQ(SetGraphAxisLabelColour(g.id(), 0xFFFF0000, 1), 1);
    ASSERT_EQ(SetGraphRanges(g.id(), -0.3, 0.3, 0, 1, 0), 1);
    ASSERT_EQ(graphTickLabelText(-0.3, 0.3, 10, 3), L"-0.0");
    Screen shown = repainted(g.frame());
    uint32_t background = shown.at(10, 290);
    int px = int(nearestGraphInt(60 + 400.0 / 0.6 * (graphTickValue(-0.3, 0.3, 10, 3) + 0.3))) - 1;
    Ink ink = inkIn(shown, RECT{px - 20, 243, px + 22, 270}, background);
    ASSERT_TRUE(ink.any());
    EXPECT_NEAR(ink.right - ink.left + 1, inkOf(L"0", graphAxisLabelFont, background).width, 1);
    EXPECT_LT(ink.right - ink.left + 1, inkOf(L"-0.0", graphAxisLabelFont, background).width - 4);
}

namespace {

// The texts GDI+ is asked to draw while an instance lives.
class CountDrawnTexts {
public:
    using Entry = decltype(GdiPlusVectorEntries::GdipDrawString);
    CountDrawnTexts()
    {
        original = gdiPlusVectorEntries.GdipDrawString;
        count = 0;
        seen.clear();
        gdiPlusVectorEntries.GdipDrawString = drawn;
    }
    ~CountDrawnTexts() { gdiPlusVectorEntries.GdipDrawString = original; }
    CountDrawnTexts(const CountDrawnTexts &) = delete;
    CountDrawnTexts &operator=(const CountDrawnTexts &) = delete;
    int texts() const { return count; }
    // The different texts handed to GDI+. A text drawn over one colour is kept
    // as a picture after its second paint and later drawn from it without GDI+,
    // so a text new to the process is handed over at its first paint at least.
    const std::set<std::wstring> &differentTexts() const { return seen; }

private:
    static inline Entry original = nullptr;
    static inline int count = 0;
    static inline std::set<std::wstring> seen;
    static GpStatus WINAPI drawn(GpGraphics *g, const WCHAR *text, INT length, const GpFont *font,
                                 const GpRectF *layout, const GpStringFormat *format, const GpBrush *brush)
    {
        ++count;
        seen.insert(std::wstring(text, length < 0 ? wcslen(text) : size_t(length)));
        return original(g, text, length, font, layout, format, brush);
    }
};

}  // namespace

// Tick labels along an axis lie a quarter of a label's height apart at the
// least: with a tick every pixel or two (a wanted distance of 1) and a large
// font, a label at every tick made hundreds of overlapping texts a paint. At
// the default distance every tick keeps its label.
TEST(Graph, TickLabelsLieAQuarterOfTheirHeightApartAtTheLeast)
{
    TestGraph g(400, 300);
    ASSERT_EQ(SetGraphRanges(g.id(), 0, 10, 0, 10, 1), 1);
    ASSERT_EQ(SetGraphAxisLabelFont(g.id(), L"Arial", 48, 0, 1), 1);
    ASSERT_EQ(SetGraphTicks(g.id(), 8, 2, 1, 0), 1);
    pumpUntilIdle();
    Graph &r = g.record();
    ASSERT_GE(r.xTickSpacing, 1);
    ASSERT_LE(r.xTickSpacing, 2) << "a tick every pixel or two";
    Measured zero = measure(L"0", r.tickLabelFont);
    int64_t gap = zero.height / 4;
    {
        CountDrawnTexts drawn;
        RefreshGraph(g.id());
        // The frame and the plot may paint in separate turns of the queue.
        EXPECT_TRUE(pumpUntil([&] { return drawn.texts() >= 4; }, 10000));
        pumpUntilIdle();
        EXPECT_LE(drawn.texts(), (r.plotWidth + r.plotHeight) / gap + 4);
    }
    // The default distance: a label at each tick of the plot. The labels are
    // told apart by their texts (the y axis in a range of its own) in a size
    // no other test draws, and another at each repetition, so that none of
    // them is a picture kept from before.
    static int repetition = 0;
    CountDrawnTexts drawn;
    ASSERT_EQ(SetGraphRanges(g.id(), 0, 10, 7000, 7010, 1), 1);
    ASSERT_EQ(SetGraphAxisLabelFont(g.id(), L"Arial", 13 + repetition++ % 8, 0, 1), 1);
    ASSERT_EQ(SetGraphTicks(g.id(), 8, 2, 40, 0), 1);
    RefreshGraph(g.id());
    pumpUntilIdle();
    int64_t xTicks = r.plotWidth / r.xTickSpacing + 1, yTicks = r.plotHeight / r.yTickSpacing + 1;
    EXPECT_TRUE(pumpUntil([&] { return int64_t(drawn.differentTexts().size()) >= xTicks + yTicks; }, 10000));
    pumpUntilIdle();
    EXPECT_EQ(int64_t(drawn.differentTexts().size()), xTicks + yTicks);
}

// ---- The user callback -----------------------------------------------------------------------------

namespace {
std::vector<UINT> callbackMessages;
LRESULT CALLBACK recordingCallback(HWND, UINT message, WPARAM, LPARAM)
{
    callbackMessages.push_back(message);
    return 0;
}
}  // namespace

TEST(Graph, UnhandledMessagesReachTheUserCallback)
{
    TestGraph g(300, 200, Ostrel_Any, recordingCallback);
    HWND page = GetPanelExWindow(reinterpret_cast<INT_PTR>(g.frame()), 0);
    callbackMessages.clear();
    SendMessageW(page, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    SendMessageW(page, WM_APP + 7, 0, 0);
    graphWindowProc(g.frame(), WM_SIZE, 0, 0);
    auto has = [](UINT m) {
        return std::find(callbackMessages.begin(), callbackMessages.end(), m) != callbackMessages.end();
    };
    EXPECT_TRUE(has(WM_MOUSEMOVE));
    EXPECT_TRUE(has(WM_APP + 7));
    EXPECT_FALSE(has(WM_SIZE)) << "handled by the frame";
}

// ---- Create and free cycles ---------------------------------------------------------------------------

TEST(Graph, CreateFreeCyclesLeaveNothingBehind)
{
    // 100 cycles here; scripts/soak.sh runs 1,000.
    int cycles = 100;
    if (const char *wanted = std::getenv("OSTREL_GRAPH_CYCLES"))
        cycles = std::max(1, std::atoi(wanted));
    HWND top = createTestWindow(420, 320);
    auto cycle = [top](int i) {
        INT_PTR id = CreateGraph(top, Ostrel_Any, 0, 0, 400, 300, nullptr);
        ASSERT_NE(id, 0) << i;
        SetGraphTitle(id, L"Cycle", 0xFF000000, 1);
        SetGraphAxisTitles(id, L"x", L"y", 1);
        SetGraphTitleFont(id, L"Arial", 14, 1, 1);
        SetGraphTitleFont(id, L"Arial", 15, 1, 1);
        SetGraphAxisLabelFont(id, L"Arial", 7, 0, 1);
        SetGraphToolTip(findGraph(id), L"tip");
        const double points[] = {0, 0, 5, 5, 10, 2};
        AddGraphSeries(id, points, 3, 0xFFFF0000, 1, 0, L"s", 1, 0, 0, 1, 0, 1);
        const double values[] = {1, 2, 3, 4};
        AddGraphHeatMap(id, 0, 1, 0, 1, values, 1, 1, 0xFF0000FF, 0xFFFF0000, L"h", nullptr, 1);
        SetGraphRanges(id, 0, 10, 0, 10, 0);
        ASSERT_EQ(FreeGraph(id), 1);
    };
    // One cycle first, so that shared objects made on first use exist before counting.
    cycle(-1);
    pumpUntilIdle();
    size_t fonts = graphFontList.count();
    int windows = countThreadWindows();
    GdiCounts before = GdiLedger::snapshot();
    for (int i = 0; i < cycles; ++i)
        cycle(i);
    pumpUntilIdle();
    GdiCounts change = GdiLedger::snapshot() - before;
    EXPECT_TRUE(change.zero()) << change.describe();
    EXPECT_EQ(countChildren(top), 0);
    EXPECT_EQ(countThreadWindows(), windows) << "tooltips included";
    EXPECT_EQ(graphFontList.count(), fonts);
    DestroyWindow(top);
}

// ---- Threads ---------------------------------------------------------------------------------

// The Graph is the user-interface thread's: every function called from a
// worker answers 0 and changes nothing. A worker's setter once painted the
// Graph on the worker beside the user-interface thread's paints (a crash in
// the shared paint scopes), and FreeGraph answered 1 while the window, which
// another thread cannot destroy, stayed.
TEST(GraphThreads, EveryFunctionCalledFromAWorkerIsRefusedAndChangesNothing)
{
    TestGraph g(400, 300);
    const INT_PTR id = g.id();
    SetGraphTitle(id, L"Before", 0xFF000000, 1);
    SetGraphRanges(id, 0, 10, 0, 10, 1);
    const double points[] = {0, 0, 5, 5, 10, 2};
    AddGraphSeries(id, points, 3, 0xFFFF0000, 1, 0, L"s", 1, 0, 0, 1, 0, 1);
    const double values[] = {1, 2, 3, 4};
    GraphHeatMap *map = AddGraphHeatMap(id, 0, 1, 0, 1, values, 1, 1, 0xFF0000FF, 0xFFFF0000, L"h", nullptr, 0);
    ASSERT_NE(map, nullptr);
    pumpUntilIdle();
    Graph &r = g.record();
    const GraphBar bar = {0, 3, 6, 6, 0xFF2060C0, L"bar", {}};
    wchar_t tiff[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, tiff);
    wcscat_s(tiff, L"ostrel-worker-graph.tiff");
    DeleteFileW(tiff);

    struct Call {
        const char *what;
        std::function<INT_PTR()> call;
    };
    const Call calls[] = {
        {"CreateGraph", [&] { return CreateGraph(g.top(), Ostrel_Any, 0, 0, 200, 100, nullptr); }},
        {"FreeGraph", [&] { return INT_PTR(FreeGraph(id)); }},
        {"GetGraphWindow", [&] { return reinterpret_cast<INT_PTR>(GetGraphWindow(id)); }},
        {"ResizeGraph", [&] { return INT_PTR(ResizeGraph(id, 0, 0, 300, 200, 0)); }},
        {"RefreshGraph", [&] { return INT_PTR(RefreshGraph(id)); }},
        {"ClearGraph", [&] { return INT_PTR(ClearGraph(id, 0)); }},
        {"SetGraphTitle", [&] { return INT_PTR(SetGraphTitle(id, L"Worker", 0xFFFF0000, 0)); }},
        {"SetGraphAxisTitles", [&] { return INT_PTR(SetGraphAxisTitles(id, L"x", L"y", 0)); }},
        {"SetGraphTitleFont", [&] { return INT_PTR(SetGraphTitleFont(id, L"Arial", 20, 1, 0)); }},
        {"SetGraphAxisTitleFont", [&] { return INT_PTR(SetGraphAxisTitleFont(id, L"Arial", 20, 1, 0)); }},
        {"SetGraphAxisLabelFont", [&] { return INT_PTR(SetGraphAxisLabelFont(id, L"Arial", 20, 1, 0)); }},
        {"SetGraphSeriesFont", [&] { return INT_PTR(SetGraphSeriesFont(id, L"Arial", 20, 1, 0)); }},
        {"SetGraphAxisTitleColour", [&] { return INT_PTR(SetGraphAxisTitleColour(id, 0xFFFF0000, 0)); }},
        {"SetGraphAxisLabelColour", [&] { return INT_PTR(SetGraphAxisLabelColour(id, 0xFFFF0000, 0)); }},
        {"SetGraphTickColour", [&] { return INT_PTR(SetGraphTickColour(id, 0xFFFF0000, 0)); }},
        {"SetGraphMargins", [&] { return INT_PTR(SetGraphMargins(id, 20, 2, 2, 0)); }},
        {"SetGraphFrame", [&] { return INT_PTR(SetGraphFrame(id, 5, 0xFFFF0000, 0)); }},
        {"SetGraphTicks", [&] { return INT_PTR(SetGraphTicks(id, 3, 3, 20, 0)); }},
        {"ShowGraphTickMarks", [&] { return INT_PTR(ShowGraphTickMarks(id, 0, 0)); }},
        {"SetGraphGrid",
         [&] { return INT_PTR(SetGraphGrid(id, 0, 0xFF000000, 3, 0, 0xFF000000, 3, 1, 0xFF000000, 3, 0)); }},
        {"SetGraphRanges", [&] { return INT_PTR(SetGraphRanges(id, -5, 5, -5, 5, 0)); }},
        {"PanGraph", [&] { return INT_PTR(PanGraph(id, 7, 7, 0)); }},
        {"SetGraphToolTip", [&] { return INT_PTR(SetGraphToolTip(&r, L"tip")); }},
        {"AddGraphSeries",
         [&] {
             return reinterpret_cast<INT_PTR>(AddGraphSeries(id, points, 3, 0xFF00FF00, 3, 0, L"w", 1, 0, 0, 1, 1, 0));
         }},
        {"AddGraphRegion",
         [&] { return reinterpret_cast<INT_PTR>(AddGraphRegion(id, L"r", 0xFF00FF00, points, 3, 1, 2, 0, 1, 0)); }},
        {"AddGraphHeatMap",
         [&] {
             return reinterpret_cast<INT_PTR>(
                 AddGraphHeatMap(id, 2, 3, 2, 3, values, 1, 1, 0xFF0000FF, 0xFFFF0000, L"w", nullptr, 0));
         }},
        {"SetGraphHeatMapGrid", [&] { return INT_PTR(SetGraphHeatMapGrid(id, map, 1, 2, 0xFF000000, 0)); }},
        {"SetGraphHeatMapLabels", [&] { return INT_PTR(SetGraphHeatMapLabels(id, map, 0, 0, 0)); }},
        {"AddGraphBars", [&] { return reinterpret_cast<INT_PTR>(AddGraphBars(id, &bar, 1, 0, 0)); }},
        {"AddGraphLabel",
         [&] { return reinterpret_cast<INT_PTR>(AddGraphLabel(id, L"w", 0xFF000000, nullptr, 5, 5, 0, 0)); }},
        {"AddGraphMarkerLine",
         [&] { return reinterpret_cast<INT_PTR>(AddGraphMarkerLine(id, 5, 0, L"w", 0xFF000000, 2, 0, nullptr, 0)); }},
        {"AddGraphRectangle",
         [&] { return reinterpret_cast<INT_PTR>(AddGraphRectangle(id, 1, 2, 1, 2, 0xFF00FF00, 1, L"w", 0)); }},
        {"SaveGraphAsTIFF", [&] { return INT_PTR(SaveGraphAsTIFF(id, tiff, 1)); }},
        {"PrintGraph", [&] { return INT_PTR(PrintGraph(id, 1)); }},
    };
    const int windows = countThreadWindows();
    for (const Call &c : calls) {
        SCOPED_TRACE(c.what);
        INT_PTR answer = -1;
        std::atomic<bool> done{false};
        // The user-interface thread answers what the worker sends it meanwhile.
        std::thread worker([&] {
            answer = c.call();
            done = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return done.load(); }, 30000));
        worker.join();
        EXPECT_EQ(answer, 0);
    }
    pumpUntilIdle();
    ASSERT_TRUE(IsWindow(g.frame())) << "FreeGraph from the worker freed nothing";
    EXPECT_EQ(findGraph(id), &r);
    EXPECT_EQ(r.title, L"Before");
    EXPECT_TRUE(r.xAxisTitle.empty());
    EXPECT_EQ(r.titleFont, graphTitleFont);
    EXPECT_EQ(r.tickLabelFont, graphAxisLabelFont);
    EXPECT_EQ(r.frameWidth, 2);
    EXPECT_EQ(r.plotMargin, 60);
    {
        GraphViewLock hold(r);
        EXPECT_EQ(r.viewXMin, 0);
        EXPECT_EQ(r.viewXMax, 10);
        EXPECT_EQ(r.panX, 0);
    }
    EXPECT_EQ(r.series.count(), 1u);
    EXPECT_EQ(r.heatMaps.count(), 1u);
    EXPECT_TRUE(r.regions.empty() && r.barSets.empty() && r.labels.empty() && r.markerLines.empty() &&
                r.rectangles.empty());
    EXPECT_EQ(r.tooltipWindow, nullptr);
    EXPECT_EQ(GetFileAttributesW(tiff), INVALID_FILE_ATTRIBUTES) << "no file written";
    EXPECT_EQ(countThreadWindows(), windows);

    // The same Graph answers on its own thread, FreeGraph included.
    EXPECT_EQ(SetGraphTitle(id, L"After", 0xFF000000, 0), 1);
    EXPECT_EQ(FreeGraph(id), 1);
    EXPECT_FALSE(IsWindow(g.frame()));
}
