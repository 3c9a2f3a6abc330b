// Random extreme numbers through every numeric function of a Graph, with a
// paint after each call. No single call wedges a Graph: a state that calls
// before it built does. A child process (this program again, running
// GraphNumbersChild only) makes a Graph and, for one seed, calls the numeric
// functions with numbers drawn from the extremes a double or an integer can
// hold (NaN, infinities, subnormals, +-1e308, the 64-bit extremes, -0.0),
// repainting after each. The child reports each call before it makes it in
// memory shared with the parent, so a child that wedges or ends names the
// call that did it. Ten seeds; OSTREL_GRAPH_NUMBER_CALLS sets the calls per
// seed (CI: 30, a few hundred in all; scripts/soak.sh runs 3,000 a seed);
// OSTREL_GRAPH_NUMBER_SEED runs that one seed alone (to follow up a report).
// Each call's time and the paint's after it go to a log per seed in the
// folder OSTREL_GRAPH_NUMBER_LOG names (scripts/soak.sh: the tests' build
// folder), each beside the time the thread spent working on it (a paint slow
// only because a loaded machine gave the thread little time shows little
// work), and each seed prints its slowest paint; OSTREL_GRAPH_NUMBER_REPAINTS
// repaints the state a run ends in that many times, each timed, so that a
// slow paint found in a log is run again to just that call and measured alone.
// Runs that once wedged are replayed as fixed cases; each call and its paint
// has its own half-minute limit, and the seeds and the replays together take
// minutes on a busy machine (OSTREL_LONG_LOOP: a longer time-out). Each seed
// prints its slowest call with the paint after it. OSTREL_ALSO_CLASSIC.
#include <windows.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>
#include "testsupport.h"
#include "panel_fixtures.h"
#include "graph_fixtures.h"
#include "ostrel.h"
#include "graph/graph.h"
#include "core/system_access.h"

using namespace testsupport;
using namespace graphfixtures;

namespace {

const auto *started = ::testing::AddGlobalTestEnvironment(new panelfixtures::TrackingToolkit);

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();
const double subnormal = std::numeric_limits<double>::denorm_min();

GraphBar barOf(double valueFrom, double valueTo, double positionFrom, double positionTo, const wchar_t *label)
{
    GraphBar bar = {};
    bar.valueFrom = valueFrom;
    bar.valueTo = valueTo;
    bar.positionFrom = positionFrom;
    bar.positionTo = positionTo;
    bar.colour = 0xFF2060C0;
    bar.label = label;
    return bar;
}


const wchar_t *const numbersSharedVariable = L"OSTREL_GRAPH_NUMBERS_SHARED";

struct NumbersProgress {
    volatile LONG calls;         // calls made (and painted after) so far
    volatile LONG finished;      // the child ran every call to its end
    wchar_t last[512];           // the call being made
    volatile LONG slowestTicks;  // the longest a call and its paint took, ms
    wchar_t slowest[512];        // that call
};

int64_t numberCallsPerSeed()
{
    if (const char *wanted = std::getenv("OSTREL_GRAPH_NUMBER_CALLS"))
        if (std::atoll(wanted) > 0)
            return std::atoll(wanted);
    return 30;
}

// One run of the child: a seed and the calls it makes.
struct NumbersRun {
    uint64_t seed;
    int64_t calls;
};

// The runs: seeds 1 to 10, or the one asked for; and the fixed runs that
// once wedged, replayed to just past the call that did it.
std::vector<NumbersRun> numberRuns()
{
    int64_t calls = numberCallsPerSeed();
    if (const char *wanted = std::getenv("OSTREL_GRAPH_NUMBER_SEED"))
        if (std::atoll(wanted) > 0)
            return {{uint64_t(std::atoll(wanted)), calls}};
    std::vector<NumbersRun> runs;
    for (uint64_t seed = 1; seed <= 10; ++seed)
        runs.push_back({seed, calls});
    // Seed 3, call 508: a series marker far larger than its surface, drawn
    // whole by GDI+, ran the UI thread out of stack. Seed 3, call 683: tick
    // marks of a huge width and length, a tick every pixel, each filled the
    // whole picture (minutes for one paint).
    const NumbersRun wedged[] = {{3, 510}, {3, 684}};
    for (const NumbersRun &run : wedged)
        if (run.calls > calls)
            runs.push_back(run);
    return runs;
}

// The numbers: the extremes and a few ordinary ones, or any exponent.
class Numbers {
public:
    explicit Numbers(uint64_t seed) : rng_(seed) {}
    uint64_t any() { return rng_(); }
    int pick(int count) { return int(rng_() % uint64_t(count)); }
    double real()
    {
        static const double table[] = {notANumber,
                                       infinity,
                                       -infinity,
                                       subnormal,
                                       -subnormal,
                                       std::numeric_limits<double>::min(),
                                       std::numeric_limits<double>::max(),
                                       -std::numeric_limits<double>::max(),
                                       1e308,
                                       -1e308,
                                       1e300,
                                       -1e300,
                                       -0.0,
                                       0.0,
                                       9.223372036854775807e18,
                                       -9.223372036854775808e18,
                                       4503599627370496.0,
                                       1e-300,
                                       0.5,
                                       1,
                                       10};
        switch (pick(3)) {
        case 0:
            return table[pick(int(std::size(table)))];
        case 1:
            return double(int64_t(rng_() % 2001) - 1000) / 10;
        default:
            return std::ldexp(double(int64_t(rng_() % 2001) - 1000) / 1000, int(rng_() % 2100) - 1050);
        }
    }
    int64_t integer()
    {
        static const int64_t table[] = {INT64_MIN, INT64_MAX, INT32_MIN,        INT32_MAX,           0,
                                        -1,        1,         int64_t(1) << 40, -(int64_t(1) << 40), 65536};
        if (pick(2) == 0)
            return table[pick(int(std::size(table)))];
        return int64_t(rng_() % 251) - 50;
    }
    int small() { return int(std::clamp<int64_t>(integer(), INT32_MIN, INT32_MAX)); }
    int flag() { return pick(4) == 0 ? small() : pick(2); }
    DWORD colour() { return DWORD(rng_()); }

private:
    std::mt19937_64 rng_;
};

// What one call did, for the report: the function and its numbers.
std::wstring described(const char *function, const std::vector<double> &values)
{
    std::wstring text(function, function + std::strlen(function));
    text += L"(";
    bool first = true;
    for (double v : values) {
        wchar_t number[40];
        swprintf(number, 40, L"%s%.6g", first ? L"" : L", ", v);
        text += number;
        first = false;
    }
    return text + L")";
}

// One numeric function with random numbers; the call is reported (report)
// before it is made.
using NumberCall = std::function<void(INT_PTR g, Graph &record, Numbers &n, NumbersProgress &p)>;

void report(NumbersProgress &p, const std::wstring &text)
{
    wcsncpy(p.last, text.c_str(), std::size(p.last) - 1);
}

std::vector<double> realsOf(Numbers &n, int pairs)
{
    std::vector<double> points;
    for (int i = 0; i < 2 * pairs; ++i)
        points.push_back(n.real());
    return points;
}

// A wheel notch's zoom runs on the animation thread, a frame a tick. Left to
// run while the next calls were made, it let the state each call met depend
// on how many ticks the machine gave the zoom, and a seed did not replay: a
// slow paint found under load could not be found again. So the zoom is run to
// its end here, whatever the load: the animation is stopped where it got to
// and the frames it had left are stepped on this thread with the same frame
// call, the first painted as the animation paints a frame (the loop paints
// where the zoom ends).
void finishWheelZoom(Graph &record)
{
    if (record.zoomAnimationId < 0 || !StopAnimation(record.zoomAnimationId))
        return;  // never started, or ended by itself
    const INT64 wheelZoom = 1;
    const INT64 graph = reinterpret_cast<INT64>(&record);
    for (int frame = 0; frame < 100000; ++frame) {
        if (graphAnimationProc(record.zoomAnimationId, ANIMATION_FRAME, wheelZoom, graph))
            return;
        if (frame == 0) {
            refreshGraphView(record);
            pumpUntilIdle(0, 100);
        }
    }
    ADD_FAILURE() << "a wheel zoom did not end in 100,000 frames";
}

// The time the calling thread has run, in milliseconds: what a call and its
// paint cost in work, whatever share of the processors the machine gave it.
int64_t threadWorkMs()
{
    FILETIME created = {}, ended = {}, kernel = {}, user = {};
    if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user))
        return 0;
    auto ms = [](FILETIME t) { return int64_t((uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 10000); };
    return ms(kernel) + ms(user);
}

const std::vector<NumberCall> &numberCalls()
{
    static GraphHeatMap *lastMap = nullptr;
    static const std::vector<NumberCall> calls = {
        [](INT_PTR g, Graph &, Numbers &n, NumbersProgress &p) {
            int64_t a = n.integer(), b = n.integer(), c = n.integer();
            int redraw = n.pick(2);
            report(p, described("SetGraphMargins", {double(a), double(b), double(c), double(redraw)}));
            SetGraphMargins(g, a, b, c, redraw);
        },
        [](INT_PTR g, Graph &, Numbers &n, NumbersProgress &p) {
            int width = n.small();
            report(p, described("SetGraphFrame", {double(width)}));
            SetGraphFrame(g, width, n.colour(), n.pick(2));
        },
        [](INT_PTR g, Graph &, Numbers &n, NumbersProgress &p) {
            int64_t a = n.integer(), b = n.integer(), c = n.integer();
            report(p, described("SetGraphTicks", {double(a), double(b), double(c)}));
            SetGraphTicks(g, a, b, c, n.pick(2));
        },
        [](INT_PTR g, Graph &, Numbers &n, NumbersProgress &p) {
            int shown = n.flag();
            report(p, described("ShowGraphTickMarks", {double(shown)}));
            ShowGraphTickMarks(g, shown, n.pick(2));
        },
        [](INT_PTR g, Graph &, Numbers &n, NumbersProgress &p) {
            int a = n.flag(), c = n.flag(), e = n.flag(), d = n.small(), f = n.small();
            int64_t b = n.integer();
            report(p, described("SetGraphGrid", {double(a), double(b), double(c), double(d), double(e), double(f)}));
            SetGraphGrid(g, a, n.colour(), b, c, n.colour(), d, e, n.colour(), f, n.pick(2));
        },
        [](INT_PTR g, Graph &, Numbers &n, NumbersProgress &p) {
            double a = n.real(), b = n.real(), c = n.real(), d = n.real();
            if (n.pick(2) == 0) {  // often a range that is accepted
                a = -std::fabs(a);
                b = std::fabs(b) + 1;
                c = -std::fabs(c);
                d = std::fabs(d) + 1;
            }
            report(p, described("SetGraphRanges", {a, b, c, d}));
            SetGraphRanges(g, a, b, c, d, n.pick(2));
        },
        [](INT_PTR g, Graph &, Numbers &n, NumbersProgress &p) {
            double dx = n.real(), dy = n.real();
            report(p, described("PanGraph", {dx, dy}));
            PanGraph(g, dx, dy, n.pick(2));
        },
        [](INT_PTR g, Graph &, Numbers &n, NumbersProgress &p) {
            int size = n.small();
            int64_t flags = n.integer();
            report(p, described("SetGraphAxisLabelFont", {double(size), double(flags)}));
            SetGraphAxisLabelFont(g, L"Arial", size, flags, n.pick(2));
        },
        [](INT_PTR g, Graph &, Numbers &n, NumbersProgress &p) {
            int size = n.small();
            report(p, described("SetGraphTitleFont", {double(size)}));
            SetGraphTitleFont(g, L"Arial", size, n.integer(), n.pick(2));
        },
        [](INT_PTR g, Graph &, Numbers &n, NumbersProgress &p) {
            std::vector<double> points = realsOf(n, n.pick(12));
            int64_t width = n.integer(), dash = n.integer(), shape = n.integer(), size = n.integer();
            report(p, described("AddGraphSeries",
                                {double(points.size() / 2), double(width), double(dash), double(shape), double(size)}) +
                          L" points" + described("", points));
            AddGraphSeries(g, points.data(), int64_t(points.size() / 2), n.colour(), width, dash, L"random", shape,
                           size, n.flag(), n.flag(), n.flag(), n.pick(2));
        },
        [](INT_PTR g, Graph &, Numbers &n, NumbersProgress &p) {
            std::vector<double> points = realsOf(n, n.pick(6));
            int64_t width = n.integer(), dash = n.integer();
            report(p, described("AddGraphRegion", {double(points.size() / 2), double(width), double(dash)}));
            AddGraphRegion(g, L"region", n.colour(), points.data(), int64_t(points.size() / 2), n.flag(), width, dash,
                           n.flag(), n.pick(2));
        },
        [](INT_PTR g, Graph &, Numbers &n, NumbersProgress &p) {
            double a = n.real(), b = n.real(), c = n.real(), d = n.real();
            int64_t columns = n.pick(5), rows = n.pick(5);
            std::vector<double> values = realsOf(n, int((columns + 1) * (rows + 1)));
            report(p, described("AddGraphHeatMap", {a, b, c, d, double(columns), double(rows)}));
            lastMap = AddGraphHeatMap(g, a, b, c, d, values.data(), columns, rows, n.colour(), n.colour(), L"heat",
                                      nullptr, n.pick(2));
        },
        [](INT_PTR g, Graph &, Numbers &n, NumbersProgress &p) {
            int shown = n.flag();
            int64_t width = n.integer();
            report(p, described("SetGraphHeatMapGrid", {double(shown), double(width)}));
            SetGraphHeatMapGrid(g, lastMap, shown, width, n.colour(), n.pick(2));
            SetGraphHeatMapLabels(g, lastMap, n.flag(), n.flag(), 1);
        },
        [](INT_PTR g, Graph &, Numbers &n, NumbersProgress &p) {
            std::vector<GraphBar> bars(size_t(1 + n.pick(5)));
            std::wstring numbers;
            for (GraphBar &bar : bars) {
                bar = barOf(n.real(), n.real(), n.real(), n.real(), L"bar");
                if (n.pick(2) == 0)
                    bar.positionTo = bar.positionFrom;
                bar.colour = n.colour();
                numbers += described("", {bar.valueFrom, bar.valueTo, bar.positionFrom, bar.positionTo});
            }
            int orientation = n.flag();
            report(p, described("AddGraphBars", {double(bars.size()), double(orientation)}) + numbers);
            AddGraphBars(g, bars.data(), int64_t(bars.size()), orientation, n.pick(2));
        },
        [](INT_PTR g, Graph &, Numbers &n, NumbersProgress &p) {
            float x = float(n.real()), y = float(n.real()), angle = float(n.real());
            report(p, described("AddGraphLabel", {x, y, angle}));
            AddGraphLabel(g, L"label", n.colour(), nullptr, x, y, angle, n.pick(2));
        },
        [](INT_PTR g, Graph &, Numbers &n, NumbersProgress &p) {
            double v = n.real();
            int orientation = n.flag();
            int64_t width = n.integer(), dash = n.integer();
            report(p, described("AddGraphMarkerLine", {v, double(orientation), double(width), double(dash)}));
            AddGraphMarkerLine(g, v, orientation, L"marker", n.colour(), width, dash, nullptr, n.pick(2));
        },
        [](INT_PTR g, Graph &, Numbers &n, NumbersProgress &p) {
            double a = n.real(), b = n.real(), c = n.real(), d = n.real();
            report(p, described("AddGraphRectangle", {a, b, c, d}));
            AddGraphRectangle(g, a, b, c, d, n.colour(), n.flag(), L"box", n.pick(2));
        },
        [](INT_PTR, Graph &record, Numbers &n, NumbersProgress &p) {
            int delta = n.pick(2) ? 120 : -120;
            POINT at = {LONG(n.pick(500)) - 50, LONG(n.pick(400)) - 50};
            report(p, described("wheel notch", {double(delta), double(at.x), double(at.y)}));
            zoomGraphByWheel(record, record.plotWindow, delta, at);
            finishWheelZoom(record);
        },
        [](INT_PTR g, Graph &, Numbers &n, NumbersProgress &p) {
            int x = int(n.pick(100)), y = int(n.pick(100)), w = n.pick(3) ? 100 + n.pick(700) : n.small();
            int h = n.pick(3) ? 100 + n.pick(500) : n.small();
            report(p, described("ResizeGraph", {double(x), double(y), double(w), double(h)}));
            ResizeGraph(g, x, y, w, h, n.pick(2));
        },
        [](INT_PTR g, Graph &, Numbers &n, NumbersProgress &p) {
            if (n.pick(8) != 0)
                return;  // now and then: the elements do not pile up for ever
            report(p, L"ClearGraph");
            lastMap = nullptr;
            ClearGraph(g, n.pick(2));
        },
    };
    return calls;
}

// A Graph with one of each element, in a plain range, before the numbers come.
void addEveryElement(INT_PTR g)
{
    AddGraphRectangle(g, 1, 4, 1, 4, 0xFF00A000, 1, L"ground", 1);
    std::vector<double> wave;
    for (int i = 0; i <= 200; ++i) {
        wave.push_back(i * 5.0 / 200);
        wave.push_back(3 + std::sin(i * 0.2));
    }
    AddGraphSeries(g, wave.data(), 201, 0xFF0080C0, 2, 0, L"wave", 1, 5, 0, 0, 0, 1);
    GraphBar bars[] = {barOf(0, 3, 6, 6, L"a"), barOf(0, 4, 7, 7, L"b")};
    AddGraphBars(g, bars, 2, 0, 1);
    const double values[] = {1, 2, 3, 4};
    AddGraphHeatMap(g, 6, 8, 6, 8, values, 1, 1, 0xFF0000FF, 0xFFFF0000, L"heat", nullptr, 1);
    const double area[] = {1, 6, 3, 9, 4, 6};
    AddGraphRegion(g, L"area", 0xFF20A040, area, 3, 1, 2, 0, 1, 1);
    AddGraphMarkerLine(g, 5, 0, L"limit", 0xFF800080, 2, 1, nullptr, 1);
    AddGraphLabel(g, L"note", 0xFF000000, nullptr, 8, 2, 30, 1);
    const double named[] = {1, 1, 9, 9};
    AddGraphSeries(g, named, 2, 0xFF008000, 2, 0, L"named", 4, 8, 0, 1, 1, 1);
}

}  // namespace

// The texts GDI+ is asked to measure while an instance lives (each label a
// paint makes is measured to be placed), on every thread.
class CountMeasuredTexts {
public:
    using Entry = decltype(GdiPlusVectorEntries::GdipMeasureString);
    CountMeasuredTexts()
    {
        original = gdiPlusVectorEntries.GdipMeasureString;
        count = 0;
        if (original)
            gdiPlusVectorEntries.GdipMeasureString = counted;
    }
    ~CountMeasuredTexts()
    {
        if (original)
            gdiPlusVectorEntries.GdipMeasureString = original;
    }
    CountMeasuredTexts(const CountMeasuredTexts &) = delete;
    CountMeasuredTexts &operator=(const CountMeasuredTexts &) = delete;
    bool counting() const { return original != nullptr; }
    long measured() const { return count; }

private:
    static inline Entry original = nullptr;
    static inline std::atomic<long> count{0};
    static GpStatus WINAPI counted(GpGraphics *graphics, const WCHAR *text, INT length, const GpFont *font,
                                   const GpRectF *layout, const GpStringFormat *format, GpRectF *box, INT *fitted,
                                   INT *lines)
    {
        ++count;
        return original(graphics, text, length, font, layout, format, box, fitted, lines);
    }
};

// A follow-up of a slow paint: the state the calls left repainted
// OSTREL_GRAPH_NUMBER_REPAINTS times, each paint's time printed (measured
// alone, after the run, on a machine as quiet as can be had).
void repaintTheState(INT_PTR g, int repaints)
{
    LARGE_INTEGER frequency = {};
    QueryPerformanceFrequency(&frequency);
    for (int k = 0; k < repaints; ++k) {
        LARGE_INTEGER began = {}, ended = {};
        QueryPerformanceCounter(&began);
        RefreshGraph(g);
        pumpUntilIdle(0, 100);
        QueryPerformanceCounter(&ended);
        std::printf("  repaint %.1f ms\n",
                    double(ended.QuadPart - began.QuadPart) * 1000.0 / double(frequency.QuadPart));
    }
    std::fflush(stdout);
}

// Started by the test below in a child process.
TEST(GraphNumbersChild, RandomNumbersWithPaintsBetween)
{
    wchar_t name[96] = {};
    if (!GetEnvironmentVariableW(numbersSharedVariable, name, 96))
        GTEST_SKIP() << "runs in the child processes of GraphRandomValues";
    HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name);
    ASSERT_NE(mapping, nullptr);
    auto *progress = static_cast<NumbersProgress *>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(progress, nullptr);
    wchar_t seedText[32] = {};
    GetEnvironmentVariableW(L"OSTREL_GRAPH_NUMBERS_SEED", seedText, 32);
    Numbers numbers(uint64_t(_wtoi64(seedText)));

    TestGraph g(400, 300);
    SetGraphTitle(g.id(), L"Numbers", 0xFF000000, 1);
    SetGraphAxisTitles(g.id(), L"x", L"y", 1);
    SetGraphRanges(g.id(), 0, 10, 0, 10, 1);
    addEveryElement(g.id());
    RefreshGraph(g.id());
    // A state the random calls found once, each time first: a large plot with
    // a tick every pixel and grid lines 65,536 pixels wide.
    report(*progress, L"grid lines 65536 pixels wide, a tick every pixel, a plot of 3000 x 2400");
    ResizeGraph(g.id(), 0, 0, 3000, 2400, 1);
    SetGraphTicks(g.id(), 8, 2, 1, 1);
    SetGraphGrid(g.id(), 1, 0x80FF0000, 65536, 1, 0x8000FF00, 65536, 0, 0, 1, 0);
    pumpUntilIdle(0, 100);
    ResizeGraph(g.id(), 10, 10, 400, 300, 1);
    SetGraphTicks(g.id(), 8, 2, 40, 1);
    SetGraphGrid(g.id(), 1, 0xFFCCCCCC, 1, 1, 0xFFEAEAEA, 1, 0, 0, 1, 0);
    const auto &calls = numberCalls();
    wchar_t countText[32] = {};
    GetEnvironmentVariableW(L"OSTREL_GRAPH_NUMBERS_CALLS", countText, 32);
    int64_t count = _wtoi64(countText);
    // Where the time goes, by function (calls, ms), for the soak's figures.
    std::map<std::wstring, std::pair<int64_t, int64_t>> spent;
    // Each call with its time and the paint's after it, one line a call, in
    // OSTREL_GRAPH_NUMBER_LOG's folder when it names one: a slow paint is
    // then found with the calls that led to it. Columns: the call's number,
    // the call's and the paint's milliseconds, the thread's work in each, the
    // call.
    FILE *log = nullptr;
    wchar_t logFolder[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"OSTREL_GRAPH_NUMBER_LOG", logFolder, MAX_PATH)) {
        std::wstring path = std::wstring(logFolder) + L"\\graph-numbers-seed" + seedText + L".log";
        log = _wfopen(path.c_str(), L"w");
    }
    LONG slowestPaint = 0;
    for (int64_t i = 0; i < count; ++i) {
        ULONGLONG began = GetTickCount64();
        int64_t workBefore = threadWorkMs();
        report(*progress, L"a paint only");  // a call that makes nothing says so
        calls[size_t(numbers.pick(int(calls.size())))](g.id(), g.record(), numbers, *progress);
        ULONGLONG called = GetTickCount64();
        int64_t workCalled = threadWorkMs();
        // The paint after each call: laid out and painted whole on this
        // thread, then whatever the call and the animations queued.
        RefreshGraph(g.id());
        pumpUntilIdle(0, 100);
        ULONGLONG painted = GetTickCount64();
        int64_t callWork = workCalled - workBefore, paintWork = threadWorkMs() - workCalled;
        LONG took = LONG(painted - began);
        // A call without its no-redraw flag paints too: either is a paint.
        LONG callTook = LONG(called - began), paintTook = LONG(painted - called);
        slowestPaint = std::max({slowestPaint, callTook, paintTook});
        std::wstring name(progress->last);
        name = name.substr(0, name.find(L'('));
        spent[name].first += 1;
        spent[name].second += took;
        std::string call(progress->last, progress->last + wcslen(progress->last));
        if (log) {
            std::fprintf(log, "%d\t%d\t%d\t%d\t%d\t%s\n", int(i + 1), int(callTook), int(paintTook), int(callWork),
                         int(paintWork), call.c_str());
            std::fflush(log);
        }
        if (callTook > 2000 || paintTook > 2000) {
            std::printf("  call %d took %d ms (%d ms of work), the paint after it %d ms (%d ms of work): %s\n",
                        int(i + 1), int(callTook), int(callWork), int(paintTook), int(paintWork), call.c_str());
            std::fflush(stdout);
        }
        if (took > progress->slowestTicks) {
            wcsncpy(progress->slowest, progress->last, std::size(progress->slowest) - 1);
            InterlockedExchange(&progress->slowestTicks, took);
        }
        InterlockedExchange(&progress->calls, LONG(i + 1));
    }
    if (log)
        std::fclose(log);
    std::printf("  slowest paint %d ms\n", int(slowestPaint));
    wchar_t repaintText[32] = {};
    if (GetEnvironmentVariableW(L"OSTREL_GRAPH_NUMBER_REPAINTS", repaintText, 32))
        repaintTheState(g.id(), int(_wtoi(repaintText)));
    for (const auto &entry : spent) {
        std::string name(entry.first.begin(), entry.first.end());
        std::printf("  %-24s %5d calls %8d ms\n", name.c_str(), int(entry.second.first), int(entry.second.second));
    }
    std::fflush(stdout);
    EXPECT_TRUE(IsWindow(g.frame()));
    InterlockedExchange(&progress->finished, 1);
    UnmapViewOfFile(progress);
    CloseHandle(mapping);
}

TEST(GraphRandomValues, ExtremeNumbersThroughEveryNumericFunctionNeitherEndNorWedgeThePaint)
{
    for (const NumbersRun &run : numberRuns()) {
        uint64_t seed = run.seed;
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(run.calls) + " calls");
        std::wstring name =
            L"OstrelGraphNumbers-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(seed);
        HANDLE mapping =
            CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(NumbersProgress), name.c_str());
        ASSERT_NE(mapping, nullptr);
        auto *progress = static_cast<NumbersProgress *>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
        ASSERT_NE(progress, nullptr);
        SetEnvironmentVariableW(numbersSharedVariable, name.c_str());
        SetEnvironmentVariableW(L"OSTREL_GRAPH_NUMBERS_SEED", std::to_wstring(seed).c_str());
        SetEnvironmentVariableW(L"OSTREL_GRAPH_NUMBERS_CALLS", std::to_wstring(run.calls).c_str());
        wchar_t exe[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, exe, MAX_PATH);
        std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_filter=GraphNumbersChild.* --gtest_brief=1";
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION child = {};
        BOOL started = CreateProcessW(exe, &command[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                                      &startup, &child);
        SetEnvironmentVariableW(numbersSharedVariable, nullptr);
        SetEnvironmentVariableW(L"OSTREL_GRAPH_NUMBERS_SEED", nullptr);
        SetEnvironmentVariableW(L"OSTREL_GRAPH_NUMBERS_CALLS", nullptr);
        ASSERT_TRUE(started);
        // The child goes with this process, should this one be ended first.
        HANDLE job = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (job) {
            SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
            AssignProcessToJobObject(job, child.hProcess);
        }
        DWORD began = GetTickCount();
        ResumeThread(child.hThread);

        // A call and the paint after it get a generous half minute: one
        // that takes longer has wedged the child.
        const DWORD stillLimit = 30000;
        LONG seen = -1;
        DWORD since = GetTickCount();
        bool wedged = false;
        while (WaitForSingleObject(child.hProcess, 200) == WAIT_TIMEOUT) {
            LONG now = progress->calls;
            if (now != seen) {
                seen = now;
                since = GetTickCount();
            } else if (GetTickCount() - since > stillLimit) {
                wedged = true;
                TerminateProcess(child.hProcess, 3);
                WaitForSingleObject(child.hProcess, 10000);
                break;
            }
        }
        DWORD code = 0;
        GetExitCodeProcess(child.hProcess, &code);
        std::wstring last(progress->last), slowest(progress->slowest);
        std::string lastCall(last.begin(), last.end());
        // For the soak's figures: how long the seed took and its slowest call.
        std::string slowestCall(slowest.begin(), slowest.end());
        std::printf("seed %d: %d of %d calls in %d s; the slowest with its paint %d ms: %s\n", int(seed),
                    int(progress->calls), int(run.calls), int((GetTickCount() - began) / 1000),
                    int(progress->slowestTicks), slowestCall.c_str());
        std::fflush(stdout);
        EXPECT_FALSE(wedged) << "wedged after " << progress->calls << " calls, in or after " << lastCall;
        EXPECT_EQ(code, 0u) << "the child ended with " << code << " after " << progress->calls << " calls, in or after "
                            << lastCall;
        EXPECT_EQ(progress->finished, 1) << "the child did not run its calls to the end";
        EXPECT_EQ(progress->calls, run.calls);
        CloseHandle(child.hProcess);
        CloseHandle(child.hThread);
        if (job)
            CloseHandle(job);
        UnmapViewOfFile(progress);
        CloseHandle(mapping);
    }
}

// Marks of a huge width reach the frame from every tick of the axis, however
// far; labels are centred on their ticks and do not. Only the ticks near the
// frame are labelled: with marks 2^31 pixels wide on a plot two million
// pixels wide (10,000 ticks), each paint made and measured every label of
// the axis, seconds a paint, and the random run's paints after a
// SetGraphTicks(133, 2^31 - 1, 97) came within a few seconds of its limit.
TEST(GraphExtremeSizes, MarksOfAHugeWidthLeaveTheLabelsFarFromTheFrameUnmade)
{
    TestGraph g(400, 300);
    SetGraphRanges(g.id(), 0, 10, 0, 10, 1);
    SetGraphMargins(g.id(), -1000000, 6, 10, 1);
    const int64_t widths[] = {2, INT32_MAX, int64_t(1) << 40, -(int64_t(1) << 40)};
    for (int64_t width : widths) {
        SCOPED_TRACE("tick width " + std::to_string(width));
        SetGraphTicks(g.id(), 8, width, 40, 1);
        CountMeasuredTexts texts;
        ASSERT_TRUE(texts.counting());
        RefreshGraph(g.id());
        pumpUntilIdle(0, 100);
        // Ten thousand ticks per axis; a few dozen lie near the frame.
        EXPECT_LT(texts.measured(), 400);
        EXPECT_GT(g.record().lastXTickValue - g.record().firstXTickValue, 9.0);
    }
}
