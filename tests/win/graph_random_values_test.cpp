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
// Runs that once wedged are replayed as fixed cases, and so are the calls of
// an outside probe of random numbers (its own generator and mix of calls, a
// paint after every tenth) up to where its seed 3 painted for seconds, which
// must hand GDI+ no wide figure to stroke whole (CountWideStrokes); with the
// full count all ten of its seeds run, each logged to graph-probe-seedN.log
// as the runs above are (the call numbered from 0, as the probe numbers it),
// and OSTREL_GRAPH_PROBE_SEED runs
// that one of its seeds alone. Each call and its paint
// has its own half-minute limit, and the seeds and the replays together take
// minutes on a busy machine (OSTREL_LONG_LOOP: a longer time-out). Each seed
// prints its slowest call with the paint after it. OSTREL_ALSO_CLASSIC.
#include <windows.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cfloat>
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

// One run of the child: a seed and the calls it makes, with this test's
// numbers and calls or with those of the outside probe (probe::call); for
// the probe's, whether a wide figure GDI+ is handed whole fails the run
// (CountWideStrokes) or is only counted in its log.
struct NumbersRun {
    uint64_t seed;
    int64_t calls;
    bool outsideProbe = false;
    bool wideFiguresFail = false;
};

// The runs: seeds 1 to 10, or the one asked for; and the fixed runs that
// once wedged, replayed to just past the call that did it.
std::vector<NumbersRun> numberRuns()
{
    int64_t calls = numberCallsPerSeed();
    if (const char *wanted = std::getenv("OSTREL_GRAPH_NUMBER_SEED"))
        if (std::atoll(wanted) > 0)
            return {{uint64_t(std::atoll(wanted)), calls}};
    if (const char *wanted = std::getenv("OSTREL_GRAPH_PROBE_SEED"))
        if (std::atoll(wanted) > 0)
            return {{uint64_t(std::atoll(wanted)), calls, true, std::atoll(wanted) == 3}};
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
    // The outside probe's seed 3 painted for seconds from its call 1,695 on:
    // a series 2^31 pixels wide whose last point repeats the one before it.
    // Replayed to the paint after its call 1,739, a ResizeGraph that took
    // 6 s, handing GDI+ no wide figure whole. With the full count
    // (scripts/soak.sh) the probe's ten seeds run; the other seeds hand GDI+
    // some wide figures whole that it draws at once (a stroke's outline that
    // is not kept near the window for other reasons): theirs are counted in
    // their logs, beside each call's and paint's time and work.
    const int64_t probeReplay = 1740;
    if (calls < probeReplay) {
        runs.push_back({3, probeReplay, true, true});
    } else {
        for (uint64_t seed = 1; seed <= 10; ++seed)
            runs.push_back({seed, calls, true, seed == 3});
    }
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


// The calls of an outside probe of random hostile numbers (its own generator,
// its own mix of calls and a paint after every tenth call), replayed as it made
// them: its seed 3 painted for seconds after some 1,700 calls. Each expression
// that draws numbers is kept as the probe wrote it, so that the compiler draws
// them in the same order.
namespace probe {

unsigned long long rng = 1;
unsigned r32()
{
    rng ^= rng << 13, rng ^= rng >> 7, rng ^= rng << 17;
    return unsigned(rng >> 11);
}
double hd()
{
    static const double special[] = {NAN,      -NAN,   INFINITY, -INFINITY, 4.9e-324, -4.9e-324,
                                     2.2e-308, 1e308,  -1e308,   DBL_MAX,   -DBL_MAX, -0.0,
                                     0.0,      1e-300, 1e300,    1e15,      -1e15,    9007199254740993.0};
    switch (r32() % 4) {
    case 0:
        return special[r32() % (sizeof special / sizeof *special)];
    case 1:
        return (double(r32() % 2001) - 1000.0) / 10.0;
    case 2:
        return double(r32() % 100);
    default:
        return ldexp(double(int(r32() % 2000) - 1000), int(r32() % 2100) - 1075);
    }
}
long long hi()
{
    static const long long special[] = {0,
                                        -1,
                                        1,
                                        2,
                                        100,
                                        10000,
                                        1LL << 31,
                                        -(1LL << 31),
                                        0x7FFFFFFF,
                                        -0x7FFFFFFF - 1,
                                        0x7FFFFFFFFFFFFFFFLL,
                                        (long long)0x8000000000000000ULL,
                                        1LL << 40};
    return r32() % 3 ? (long long)(r32() % 40) - 5 : special[r32() % (sizeof special / sizeof *special)];
}
float hf()
{
    return float(hd());
}

// One call of the probe, as it chose and made it, reported before it is made.
void call(INT_PTR g, std::vector<GraphHeatMap *> &maps, NumbersProgress &p)
{
    char text[160] = {};
    std::vector<double> v(2 * (1 + r32() % 60));
    for (double &d : v)
        d = hd();
    int noRedraw = r32() % 4 == 0 ? 0 : 1;
    auto say = [&]() { report(p, std::wstring(text, text + std::strlen(text)) + (noRedraw ? L"" : L", painting")); };
    switch (r32() % 17) {
    case 0: {
        double a = hd(), b = hd(), cc = hd(), d = hd();
        snprintf(text, sizeof text, "SetGraphRanges(%g,%g,%g,%g)", a, b, cc, d);
        say();
        SetGraphRanges(g, a, b, cc, d, noRedraw);
    } break;
    case 1: {
        double a = hd(), b = hd();
        snprintf(text, sizeof text, "PanGraph(%g,%g)", a, b);
        say();
        PanGraph(g, a, b, noRedraw);
    } break;
    case 2: {
        long long w = hi(), d = hi(), m = hi(), ms = hi();
        snprintf(text, sizeof text, "AddGraphSeries(n=%zu,w=%lld,dash=%lld,mark=%lld,size=%lld)", v.size() / 2, w, d, m,
                 ms);
        say();
        AddGraphSeries(g, v.data(), v.size() / 2, 0xFF000000 | r32(), w, d, L"s", m, ms, r32() % 2, r32() % 2,
                       r32() % 2, noRedraw);
    } break;
    case 3: {
        long long w = hi(), d = hi();
        snprintf(text, sizeof text, "AddGraphRegion(n=%zu,w=%lld,dash=%lld)", v.size() / 2, w, d);
        say();
        AddGraphRegion(g, L"r", 0x80000000 | r32(), v.data(), v.size() / 2, r32() % 2, w, d, r32() % 2, noRedraw);
    } break;
    case 4: {
        long long cols = r32() % 30, rows = r32() % 30;
        if (r32() % 20 == 0)
            cols = hi(), rows = hi();
        std::vector<double> cells;
        if (cols >= 0 && rows >= 0 && cols < 64 && rows < 64) {
            cells.resize(size_t((cols + 1) * (rows + 1)));
            for (double &d : cells)
                d = hd();
        }
        double a = hd(), b = hd(), cc = hd(), d = hd();
        snprintf(text, sizeof text, "AddGraphHeatMap(%g,%g,%g,%g,cols=%lld,rows=%lld)", a, b, cc, d, cols, rows);
        say();
        auto *m = AddGraphHeatMap(g, a, b, cc, d, cells.empty() ? nullptr : cells.data(), cols, rows, 0xFF0000FF,
                                  0xFFFF0000, L"h", nullptr, noRedraw);
        if (m)
            maps.push_back(m);
    } break;
    case 5: {
        std::vector<GraphBar> bars(1 + r32() % 20);
        for (GraphBar &b : bars) {
            memset(&b, 0, sizeof b);
            b.valueFrom = hd(), b.valueTo = hd(), b.positionFrom = hd(), b.positionTo = hd();
            b.colour = 0xFF000000 | r32();
        }
        snprintf(text, sizeof text, "AddGraphBars(n=%zu, first %g..%g at %g..%g)", bars.size(), bars[0].valueFrom,
                 bars[0].valueTo, bars[0].positionFrom, bars[0].positionTo);
        say();
        AddGraphBars(g, bars.data(), bars.size(), r32() % 2, noRedraw);
    } break;
    case 6: {
        float x = hf(), y = hf(), a = hf();
        snprintf(text, sizeof text, "AddGraphLabel(%g,%g,angle %g)", x, y, a);
        say();
        AddGraphLabel(g, L"label", 0xFF000000, nullptr, x, y, a, noRedraw);
    } break;
    case 7: {
        double val = hd();
        long long w = hi(), d = hi();
        snprintf(text, sizeof text, "AddGraphMarkerLine(%g,w=%lld,dash=%lld)", val, w, d);
        say();
        AddGraphMarkerLine(g, val, r32() % 2, L"m", 0xFF00FF00, w, d, nullptr, noRedraw);
    } break;
    case 8: {
        double a = hd(), b = hd(), cc = hd(), d = hd();
        snprintf(text, sizeof text, "AddGraphRectangle(%g,%g,%g,%g)", a, b, cc, d);
        say();
        AddGraphRectangle(g, a, b, cc, d, 0x8000FF00, r32() % 2, L"rect", noRedraw);
    } break;
    case 9: {
        long long a = hi(), b = hi(), cc = hi();
        snprintf(text, sizeof text, "SetGraphMargins(%lld,%lld,%lld)", a, b, cc);
        say();
        SetGraphMargins(g, a, b, cc, noRedraw);
    } break;
    case 10: {
        int w = int(hi());
        snprintf(text, sizeof text, "SetGraphFrame(%d)", w);
        say();
        SetGraphFrame(g, w, 0xFF000000, noRedraw);
    } break;
    case 11: {
        long long a = hi(), b = hi(), cc = hi();
        snprintf(text, sizeof text, "SetGraphTicks(%lld,%lld,%lld)", a, b, cc);
        say();
        SetGraphTicks(g, a, b, cc, noRedraw);
    } break;
    case 12: {
        long long a = hi();
        int b = int(hi()), cc = int(hi());
        snprintf(text, sizeof text, "SetGraphGrid(%lld,%d,%d)", a, b, cc);
        say();
        SetGraphGrid(g, r32() % 2, 0xFFCCCCCC, a, r32() % 2, 0xFFEEEEEE, b, r32() % 2, 0xFF000000, cc, noRedraw);
    } break;
    case 13: {
        int size = int(hi());
        long long flags = r32() % 2 ? hi() : 700;
        snprintf(text, sizeof text, "SetGraph*Font(size %d, flags %lld)", size, flags);
        say();
        switch (r32() % 4) {
        case 0:
            SetGraphTitleFont(g, L"Tahoma", size, flags, noRedraw);
            break;
        case 1:
            SetGraphAxisTitleFont(g, L"Tahoma", size, flags, noRedraw);
            break;
        case 2:
            SetGraphAxisLabelFont(g, L"Tahoma", size, flags, noRedraw);
            break;
        default:
            SetGraphSeriesFont(g, L"Tahoma", size, flags, noRedraw);
            break;
        }
    } break;
    case 14: {
        if (maps.empty())
            break;
        long long w = hi();
        snprintf(text, sizeof text, "SetGraphHeatMapGrid/Labels(w=%lld)", w);
        say();
        auto *m = maps[r32() % maps.size()];
        r32() % 2 ? SetGraphHeatMapGrid(g, m, 1, w, 0xFF000000, noRedraw)
                  : SetGraphHeatMapLabels(g, m, r32() % 2, int(hi()), noRedraw);
    } break;
    case 15: {
        int w = int(r32() % 1200) - 100, h = int(r32() % 900) - 100;
        if (r32() % 10 == 0)
            w = int(hi()), h = int(hi());
        snprintf(text, sizeof text, "ResizeGraph(%d x %d)", w, h);
        say();
        ResizeGraph(g, 0, 0, w, h, noRedraw);
    } break;
    default:
        if (r32() % 8 == 0) {
            snprintf(text, sizeof text, "ClearGraph");
            say();
            ClearGraph(g, noRedraw);
            maps.clear();
        } else {
            snprintf(text, sizeof text, "SetGraphTitle");
            say();
            SetGraphTitle(g, L"title", 0xFF000000, noRedraw);
        }
    }
}

}  // namespace probe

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

// The figures (polylines and paths) GDI+ is asked to stroke whole with a pen
// at least 64 pixels wide, on every thread, while an instance lives. The
// Graph keeps the outline of such a stroke near what shows and fills that;
// one handed to GDI+ whole is widened and filled over all its breadth, which
// took seconds for a series 2^31 pixels wide (a count, not a time, so that a
// loaded machine can neither fail nor pass it). Straight lines are left out:
// one far wider than what shows is drawn as a narrower stand-in of it
// (straight_strokes.h), which may still be wide.
class CountWideStrokes {
public:
    CountWideStrokes()
    {
        penWidth = reinterpret_cast<PenWidth>(GetProcAddress(GetModuleHandleW(L"gdiplus.dll"), "GdipGetPenWidth"));
        lines = gdiPlusVectorEntries.GdipDrawLines;
        path = gdiPlusVectorEntries.GdipDrawPath;
        count = 0;
        if (penWidth && lines && path) {
            gdiPlusVectorEntries.GdipDrawLines = countedLines;
            gdiPlusVectorEntries.GdipDrawPath = countedPath;
        }
    }
    ~CountWideStrokes()
    {
        if (counting()) {
            gdiPlusVectorEntries.GdipDrawLines = lines;
            gdiPlusVectorEntries.GdipDrawPath = path;
        }
    }
    CountWideStrokes(const CountWideStrokes &) = delete;
    CountWideStrokes &operator=(const CountWideStrokes &) = delete;
    bool counting() const { return gdiPlusVectorEntries.GdipDrawLines == countedLines; }
    long stroked() const { return count; }

private:
    using PenWidth = GpStatus(WINAPI *)(GpPen *, REAL *);
    static inline PenWidth penWidth = nullptr;
    static inline decltype(GdiPlusVectorEntries::GdipDrawLines) lines = nullptr;
    static inline decltype(GdiPlusVectorEntries::GdipDrawPath) path = nullptr;
    static inline std::atomic<long> count{0};
    static void look(GpPen *pen)
    {
        REAL width = 0;
        if (pen && penWidth(pen, &width) == GpOk && !(width < 64))
            ++count;
    }
    static GpStatus WINAPI countedLines(GpGraphics *graphics, GpPen *pen, const GpPointF *points, INT n)
    {
        look(pen);
        return lines(graphics, pen, points, n);
    }
    static GpStatus WINAPI countedPath(GpGraphics *graphics, GpPen *pen, GpPath *figure)
    {
        look(pen);
        return path(graphics, pen, figure);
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
    if (!GetEnvironmentVariableW(numbersSharedVariable, name, 96) ||
        GetEnvironmentVariableW(L"OSTREL_GRAPH_NUMBERS_PROBE", nullptr, 0))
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

// The outside probe's calls (probe::call) with its paint after every tenth,
// started by the test below in a child process as the runs above are. The
// Graph is made as the probe made it. Where the run asks, each call and paint
// must hand GDI+ no wide figure whole (CountWideStrokes), and the first that
// does ends the run; otherwise they are counted in the log's sixth column.
TEST(GraphNumbersChild, OutsideProbesCallsWithPaintsBetween)
{
    wchar_t name[96] = {};
    if (!GetEnvironmentVariableW(numbersSharedVariable, name, 96) ||
        !GetEnvironmentVariableW(L"OSTREL_GRAPH_NUMBERS_PROBE", nullptr, 0))
        GTEST_SKIP() << "runs in the child processes of GraphRandomValues";
    HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name);
    ASSERT_NE(mapping, nullptr);
    auto *progress = static_cast<NumbersProgress *>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(progress, nullptr);
    wchar_t seedText[32] = {}, countText[32] = {}, probeText[32] = {};
    GetEnvironmentVariableW(L"OSTREL_GRAPH_NUMBERS_SEED", seedText, 32);
    GetEnvironmentVariableW(L"OSTREL_GRAPH_NUMBERS_PROBE", probeText, 32);
    const bool wideFiguresFail = wcscmp(probeText, L"wide figures fail") == 0;
    GetEnvironmentVariableW(L"OSTREL_GRAPH_NUMBERS_CALLS", countText, 32);
    probe::rng = uint64_t(_wtoi64(seedText));
    int64_t count = _wtoi64(countText);
    FILE *log = nullptr;
    wchar_t logFolder[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"OSTREL_GRAPH_NUMBER_LOG", logFolder, MAX_PATH)) {
        std::wstring path = std::wstring(logFolder) + L"\\graph-probe-seed" + seedText + L".log";
        log = _wfopen(path.c_str(), L"w");
    }

    HWND top = OpenNativeWindow(L"probe", 0, 0, 700, 500, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr);
    ASSERT_NE(top, nullptr);
    INT_PTR g = CreateGraph(top, Ostrel_Any, 0, 0, 680, 480, nullptr);
    ASSERT_NE(g, 0);
    HWND frame = GetGraphWindow(g);
    std::vector<GraphHeatMap *> maps;
    CountWideStrokes wide;
    ASSERT_TRUE(wide.counting());
    LONG slowest = 0;
    for (int64_t i = 0; i < count; ++i) {
        ULONGLONG began = GetTickCount64();
        int64_t workBefore = threadWorkMs();
        long strokedBefore = wide.stroked();
        report(*progress, L"a paint only");
        probe::call(g, maps, *progress);
        ULONGLONG called = GetTickCount64();
        int64_t workCalled = threadWorkMs();
        if (i % 10 == 9) {
            RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        ULONGLONG painted = GetTickCount64();
        LONG callTook = LONG(called - began), paintTook = LONG(painted - called);
        int64_t callWork = workCalled - workBefore, paintWork = threadWorkMs() - workCalled;
        std::string call(progress->last, progress->last + wcslen(progress->last));
        if (log) {
            std::fprintf(log, "%d\t%d\t%d\t%d\t%d\t%ld\t%s\n", int(i), int(callTook), int(paintTook), int(callWork),
                         int(paintWork), wide.stroked() - strokedBefore, call.c_str());
            std::fflush(log);
        }
        if (callTook > 2000 || paintTook > 2000) {
            std::printf("  call %d took %d ms (%d ms of work), the paint after it %d ms (%d ms of work): %s\n", int(i),
                        int(callTook), int(callWork), int(paintTook), int(paintWork), call.c_str());
            std::fflush(stdout);
        }
        if (std::max(callTook, paintTook) > slowest) {
            slowest = std::max(callTook, paintTook);
            wcsncpy(progress->slowest, progress->last, std::size(progress->slowest) - 1);
            InterlockedExchange(&progress->slowestTicks, slowest);
        }
        long strokedWhole = wide.stroked() - strokedBefore;
        if (strokedWhole != 0 && wideFiguresFail) {
            ADD_FAILURE() << "call " << i << " (" << call << ") and the paint after it handed GDI+ " << strokedWhole
                          << " wide figures to stroke whole; they took " << callTook << " and " << paintTook << " ms";
            break;
        }
        InterlockedExchange(&progress->calls, LONG(i + 1));
    }
    if (log)
        std::fclose(log);
    std::printf("  slowest call or paint %d ms\n", int(slowest));
    std::fflush(stdout);
    FreeGraph(g);
    DestroyWindow(top);
    InterlockedExchange(&progress->finished, 1);
    UnmapViewOfFile(progress);
    CloseHandle(mapping);
}

TEST(GraphRandomValues, ExtremeNumbersThroughEveryNumericFunctionNeitherEndNorWedgeThePaint)
{
    for (const NumbersRun &run : numberRuns()) {
        uint64_t seed = run.seed;
        SCOPED_TRACE(std::string(run.outsideProbe ? "the outside probe's seed " : "seed ") + std::to_string(seed) +
                     ", " + std::to_string(run.calls) + " calls");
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
        SetEnvironmentVariableW(L"OSTREL_GRAPH_NUMBERS_PROBE",
                                run.outsideProbe ? (run.wideFiguresFail ? L"wide figures fail" : L"counted") : nullptr);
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
        SetEnvironmentVariableW(L"OSTREL_GRAPH_NUMBERS_PROBE", nullptr);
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
        std::printf("%sseed %d: %d of %d calls in %d s; the slowest with its paint %d ms: %s\n",
                    run.outsideProbe ? "outside probe's " : "", int(seed), int(progress->calls), int(run.calls),
                    int((GetTickCount() - began) / 1000), int(progress->slowestTicks), slowestCall.c_str());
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
