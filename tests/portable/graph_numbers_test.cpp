// The Graph's number texts, tick arithmetic, cell texts, pixel rounding, pan
// folding and frame layout, with the degenerate input they must survive.
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include "graph/portable/graph_numbers.h"

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// A stand-in for text measured in a font: every character 6 pixels wide, "."
// and "-" 3 pixels.
int64_t measureSixPerCharacter(const std::wstring &text, void *calls)
{
    ++*static_cast<int *>(calls);
    int64_t width = 0;
    for (wchar_t c : text)
        width += (c == L'.' || c == L'-') ? 3 : 6;
    return width;
}

std::wstring fit(double value, int64_t width)
{
    int calls = 0;
    return fitGraphValueText(value, width, measureSixPerCharacter, &calls);
}

}  // namespace

TEST(GraphNumbers, FixedPointTexts)
{
    struct Case {
        double value;
        int64_t decimals;
        const wchar_t *text;
    };
    const Case cases[] = {
        {0.0, 0, L"0"},
        {-0.0, 2, L"0.00"},     // no minus sign on a zero
        {-0.001, 2, L"-0.00"},  // a negative value keeps its sign
        {2.5, 0, L"2"},         // ties to even
        {3.5, 0, L"4"},
        {0.125, 2, L"0.12"},
        {0.375, 2, L"0.38"},
        {1.005, 2, L"1.00"},                   // the exact binary value lies below the tie
        {0.1, 20, L"0.10000000000000000555"},  // exact digits beyond 17
        {123456789.987654321, 3, L"123456789.988"},
        {1e22, 0, L"10000000000000000000000"},
        {-42.0, -5, L"-42"},  // decimals below 0 are 0
        {notANumber, 3, L"NaN"},
        {inf, 0, L"+Infinity"},
        {-inf, 4, L"-Infinity"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(graphNumberText(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;

    // The extremes: the largest double whole, the smallest subnormal with 324
    // decimals, and a count above the limit cut to 512.
    std::wstring largest = graphNumberText(DBL_MAX, 0);
    EXPECT_EQ(largest.size(), 309u);
    EXPECT_EQ(largest.substr(0, 20), L"17976931348623157081");
    EXPECT_EQ(largest.substr(299), L"4124858368");
    std::wstring smallest = graphNumberText(std::numeric_limits<double>::denorm_min(), 324);
    EXPECT_EQ(smallest.size(), 326u);
    EXPECT_EQ(smallest.substr(319), L"0000005");
    std::wstring third = graphNumberText(1.0 / 3.0, 100000);
    EXPECT_EQ(countGraphDecimals(third), GRAPH_MAX_DECIMALS);
}

TEST(GraphNumbers, DefaultTextsAndReadingBack)
{
    struct Case {
        double value;
        const wchar_t *text;
    };
    const Case cases[] = {
        {12.7, L"12.7"},
        {0.25, L"0.25"},
        {100.0, L"100"},
        {0.0, L"0"},
        {-3.0, L"-3"},
        {1e-11, L"0"},
        {0.123456789012, L"0.123456789"},
        {notANumber, L"NaN"},
        {-inf, L"-Infinity"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(graphNumberText(c.value), c.text) << c.value;

    EXPECT_EQ(graphTextValue(L"-10"), -10.0);
    EXPECT_EQ(graphTextValue(L"0.2"), 0.2);
    EXPECT_EQ(graphTextValue(L"+Infinity"), 0.0) << "the reader knows digits only";
    EXPECT_EQ(countGraphDecimals(L"0.25"), 2);
    EXPECT_EQ(countGraphDecimals(L"25"), 0);
}

TEST(GraphNumbers, NiceNumbers)
{
    struct Case {
        double x;
        bool nearest;
        double nice;
    };
    const Case cases[] = {
        {7.3, true, 10},  {7.3, false, 10}, {0.034, true, 0.05}, {0.034, false, 0.05}, {2, false, 2},
        {2, true, 2},     {1.4, true, 1},   {1.5, true, 2},      {1.01, false, 2},     {4.9, true, 5},
        {5.1, false, 10}, {350, true, 500}, {0.07, true, 0.1},   {3e-7, false, 5e-7},  {8e21, true, 1e22},
    };
    // Exact within 22 decades of 1.
    for (const Case &c : cases)
        EXPECT_EQ(niceGraphNumber(c.x, c.nearest), c.nice) << c.x << " nearest " << c.nearest;
    // Near the ends of the range, within a few roundings.
    EXPECT_NEAR(niceGraphNumber(1e-300, true) / 1e-300, 1.0, 1e-13);
    EXPECT_NEAR(niceGraphNumber(3e300, false) / 5e300, 1.0, 1e-13);

    // Refused: nothing positive and finite to take a logarithm of; and a
    // result beyond the largest double.
    for (double refused : {0.0, -0.0, -1.0, inf, -inf, notANumber})
        for (bool nearest : {false, true})
            EXPECT_EQ(niceGraphNumber(refused, nearest), 0.0) << refused;
    EXPECT_EQ(niceGraphNumber(1.7e308, false), 0.0);

    // Subnormals no longer divide by a power of ten that underflowed to 0.
    for (double tiny : {std::numeric_limits<double>::denorm_min(), 3e-320, 2e-310}) {
        double nice = niceGraphNumber(tiny, true);
        EXPECT_GT(nice, 0.0) << tiny;
        EXPECT_TRUE(std::isfinite(nice)) << tiny;
        EXPECT_LT(nice, tiny * 2.5) << tiny;
    }
}

TEST(GraphNumbers, TickStepsCountsAndLabels)
{
    // 0 to 100 with 11 wanted: step 10, 11 ticks.
    GraphTickStep step = computeGraphTickStep(0, 100, 11);
    ASSERT_TRUE(step.valid);
    EXPECT_EQ(step.step, 10.0);
    EXPECT_EQ(computeGraphTickCount(0, 100, 11), 11);
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(graphTickLabelText(0, 100, 11, i), std::to_wstring(i * 10)) << i;
    EXPECT_EQ(graphTickLabelText(0, 100, 11, -1), L"-10");

    // 0.1 to 0.87 with 5 wanted: step 0.2 from 0 to 1, 6 ticks with one decimal.
    step = computeGraphTickStep(0.1, 0.87, 5);
    ASSERT_TRUE(step.valid);
    EXPECT_DOUBLE_EQ(step.step, 0.2);
    EXPECT_EQ(step.graphMin, 0.0);
    EXPECT_DOUBLE_EQ(step.graphMax, 1.0);
    EXPECT_EQ(computeGraphTickCount(0.1, 0.87, 5), 6);
    const wchar_t *labels[] = {L"0.0", L"0.2", L"0.4", L"0.6", L"0.8", L"1.0"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(graphTickLabelText(0.1, 0.87, 5, i), labels[i]) << i;
    EXPECT_DOUBLE_EQ(graphTickValue(0.1, 0.87, 5, 3), 0.6);

    // Fewer than 2 wanted: the count is 1 before any step is derived; the labels
    // take 2.
    for (int64_t wanted : {int64_t(1), int64_t(0), int64_t(-7), std::numeric_limits<int64_t>::min()}) {
        EXPECT_EQ(computeGraphTickCount(0, 100, wanted), 1) << wanted;
        EXPECT_EQ(graphTickLabelText(0, 100, wanted, 1), L"100") << wanted;
    }

    // A label near zero reached by additions keeps its error and its decimals,
    // and reads back as zero.
    // (-0.3 plus 0.1 three times is -2.8e-17.)
    std::wstring nearZero = graphTickLabelText(-0.3, 0.3, 11, 3);
    EXPECT_EQ(nearZero, L"-0.0");
    EXPECT_EQ(float(graphTextValue(nearZero)), 0.0f);
}

TEST(GraphNumbers, DegenerateRangesEndAndAreRefused)
{
    struct Case {
        double min, max;
        int64_t wanted;
        bool valid;
    };
    const Case cases[] = {
        {1e16, 1e16 + 4, 11, true},  // a span below the precision of the values
        {1e300, 1e300 * (1 + 1e-15), 9, true},
        {5, 5, 10, false},  // empty
        {6, 5, 10, false},  // inverted
        {-inf, 5, 10, false},
        {0, inf, 10, false},
        {notANumber, 1, 10, false},
        {-1e308, 1e308, 10, false},          // the span overflows
        {-8e307, 8e307, 2, false},           // the nice span overflows
        {DBL_MAX * 0.9, DBL_MAX, 2, false},  // a tick beyond the last is not finite
        {0, 1, std::numeric_limits<int64_t>::max(), true},
    };
    for (const Case &c : cases) {
        GraphTickStep step = computeGraphTickStep(c.min, c.max, c.wanted);
        EXPECT_EQ(step.valid, c.valid) << c.min << ".." << c.max;
        int64_t count = computeGraphTickCount(c.min, c.max, c.wanted);
        EXPECT_GE(count, 1);
        EXPECT_LE(count, GRAPH_TICK_COUNT_LIMIT);
        if (!c.valid) {
            EXPECT_EQ(count, 1);
            EXPECT_EQ(graphTickLabelText(c.min, c.max, c.wanted, 0), L"");
        }
    }
    // The span below the precision: 8 half-steps apart by their multiples, so
    // 9 ticks, though adding the step to 1e16 changes nothing.
    EXPECT_EQ(computeGraphTickCount(1e16, 1e16 + 4, 11), 9);
}

TEST(GraphNumbers, TickRulesAcrossMagnitudes)
{
    // Ranges from 1e-300 to 1e300 of a few shapes: the ticks cover the range,
    // the count stays small, and the labels read back to the multiples.
    for (int exponent = -300; exponent <= 300; exponent += 7) {
        double unit = std::pow(10.0, exponent);
        const double shapes[][2] = {{0.1, 0.87}, {-3.3, 4.1}, {1000, 1000.5}, {-2, -1}};
        for (const auto &shape : shapes) {
            double min = shape[0] * unit, max = shape[1] * unit;
            GraphTickStep step = computeGraphTickStep(min, max, 10);
            ASSERT_TRUE(step.valid) << min << ".." << max;
            EXPECT_GE(step.count, 2);
            EXPECT_LE(step.count, 30);
            double first = graphTickValue(min, max, 10, 0);
            double last = graphTickValue(min, max, 10, step.count - 1);
            double slack = step.step * 1e-6;
            EXPECT_LE(first, min + slack) << min;
            EXPECT_GE(last, max - slack) << max;
            double second = graphTickValue(min, max, 10, 1);
            EXPECT_NEAR(second - first, step.step, step.step * 1e-6) << min;
        }
    }
}

TEST(GraphNumbers, TickLabelsOfOneWalkAreTheLabelsMadeOneAtATimeAtOneAdditionEach)
{
    // Ordinary ranges, ranges whose sums gather error (near zero, tiny and
    // huge steps) and the largest counts. The walk is asked out of order (from
    // the end down in strides, then every tick up): each text and value must
    // be the one graphTickLabelText and graphTickValue make alone, and all of
    // them together cost at most an addition per tick.
    struct Case {
        double min, max;
        int64_t wanted;
        int64_t index;  // one label to check as text
        const wchar_t *text;
    };
    const Case cases[] = {
        {0, 100, 11, 7, L"70"},
        {0.1, 0.87, 5, 3, L"0.6"},
        {-0.3, 0.3, 11, 3, L"-0.0"},  // -2.8e-17 after three additions
        {-1, 1, 20, 10, L"-0.0"},
        {1e-5, 3e-5, 7, 2, L"0.000020"},
        {1000, 1000.5, 9, 4, L"1000.20"},
        {-2.5e6, 7.1e6, 13, 0, L"-3000000"},
        {1e16, 1e16 + 4, 11, 8, L"10000000000000000.0"},  // the step adds nothing
        {-123.456, 789.01, 400, 250, L"376"},
        {-7.3, -7.1, 3, 1, L"-7.2"},
        {0, 1, 5000, 5000, L"1.0000"},
        {0, 10, 10000, 9999, L"9.999"},
        {-0.7, 0.7, 3000, 1400, L"-0.0000"},
        {-1e-300, 1e-300, 8, 0, nullptr},
        {5e-324, 1e-320, 50, 0, nullptr},
    };
    for (const Case &c : cases) {
        GraphTickStep step = computeGraphTickStep(c.min, c.max, c.wanted);
        ASSERT_TRUE(step.valid) << c.min << ".." << c.max;
        int64_t count = computeGraphTickCount(c.min, c.max, c.wanted);
        GraphTickLabels labels(c.min, c.max, c.wanted);
        for (int64_t i = count + 1; i >= -1; i -= 7)
            EXPECT_EQ(labels.value(i), graphTickValue(c.min, c.max, c.wanted, i))
                << c.min << ".." << c.max << " #" << i;
        for (int64_t i = -1; i <= count + 1; ++i) {
            ASSERT_EQ(labels.text(i), graphTickLabelText(c.min, c.max, c.wanted, i))
                << c.min << ".." << c.max << " #" << i;
            ASSERT_EQ(labels.value(i), graphTickValue(c.min, c.max, c.wanted, i))
                << c.min << ".." << c.max << " #" << i;
        }
        EXPECT_LE(labels.additions(), count + 2) << c.min << ".." << c.max;
        if (c.text) {
            EXPECT_EQ(labels.text(c.index), c.text) << c.min << ".." << c.max;
        }
    }

    // The largest axis: its labels again cost nothing more, and a label past
    // the kept sums is still the one made alone.
    GraphTickLabels labels(-0.5, 0.5, GRAPH_TICK_COUNT_LIMIT);
    int64_t count = computeGraphTickCount(-0.5, 0.5, GRAPH_TICK_COUNT_LIMIT);
    for (int64_t i = -1; i <= count + 1; ++i)
        labels.value(i);
    int64_t made = labels.additions();
    EXPECT_LE(made, count + 2);
    for (int64_t i = count + 1; i >= -1; --i)
        labels.text(i);
    EXPECT_EQ(labels.additions(), made);
    int64_t far = GRAPH_TICK_COUNT_LIMIT + 40;
    EXPECT_EQ(labels.text(far), graphTickLabelText(-0.5, 0.5, GRAPH_TICK_COUNT_LIMIT, far));
    EXPECT_EQ(labels.text(-far), graphTickLabelText(-0.5, 0.5, GRAPH_TICK_COUNT_LIMIT, -far));

    // No step, no labels.
    GraphTickLabels none(5, 5, 10);
    EXPECT_FALSE(none.step().valid);
    EXPECT_EQ(none.text(0), L"");
    EXPECT_EQ(none.value(3), 0.0);
}

TEST(GraphNumbers, CellTextsFitTheirWidth)
{
    struct Case {
        double value;
        int64_t width;
        const wchar_t *text;
    };
    const Case cases[] = {
        {0.25, 500, L"0.25"},  // fits with its decimals
        {0.5, 500, L".5"},     // the one-decimal try always ends the loop
        {12.7, 500, L"13"},
        {12.25, 500, L"12.25"},
        {0.0, 500, L"0"},
        {-0.5, 500, L"-0.5"},   // does not begin with "0."
        {123.456, 30, L"123"},  // "123.46" is 33 wide; "123.5" fits but only one decimal was left
        {3.04, 17, L"3"},       // "3.0" tried last loses ".0"
        {1e300, 12,             // whole, and "-.1" fits, so the long text stands
         L"1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160"},
        {0.3, 11, L""},  // narrower than "-.1" (12)
        {notANumber, 500, L"NaN"},
        {notANumber, 11, L""},
        {inf, 500, L"+Infinity"},
        {-inf, 12, L"-Infinity"},
        {-inf, 11, L""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fit(c.value, c.width), c.text) << c.value << " in " << c.width;
}

TEST(GraphNumbers, PixelRoundingIsClampedAndEven)
{
    struct Case {
        double value;
        int64_t nearest;
    };
    const Case cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-0.4, 0},
        {7.49, 7},
        {notANumber, 0},
        {1e300, int64_t(1) << 30},
        {-inf, -(int64_t(1) << 30)},
        {inf, int64_t(1) << 30},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nearestGraphInt(c.value), c.nearest) << c.value;
    EXPECT_EQ(scaledGraphSize(60, 3.125), 188);  // 187.5 to the even neighbour
    EXPECT_EQ(scaledGraphSize(2, 6.2475), 12);   // 12.495
    EXPECT_EQ(scaledGraphSize(double(std::numeric_limits<int64_t>::max()), 6.2475), int64_t(1) << 30);
}

TEST(GraphNumbers, PanFoldsInOneStep)
{
    struct Case {
        double pan;
        int64_t spacing;
        double steps;
    };
    const Case cases[] = {
        {25, 10, 2},  // 2.5 spacings: two steps, half a spacing left
        {20, 10, 1},  // the loop stops when pan equals the spacing
        {10, 10, 0},         {-25, 10, -2}, {-10.5, 10, -1},   {3, 0, 0},  // no spacing
        {notANumber, 10, 0}, {inf, 10, 0},  {1e300, 1, 1e300},
    };
    for (const Case &c : cases)
        EXPECT_EQ(graphPanFoldSteps(c.pan, c.spacing), c.steps) << c.pan << " / " << c.spacing;
}

TEST(GraphNumbers, PanLeftAfterTheFoldStaysFinite)
{
    // Where the steps are exact, the rest is the pan less those spacings.
    struct Case {
        double pan;
        int64_t spacing;
        double rest;
    };
    const Case exact[] = {{25, 10, 5}, {20, 10, 10}, {-25, 10, -5}, {10, 10, 10}, {3, 0, 3}};
    for (const Case &c : exact)
        EXPECT_EQ(graphPanFoldRest(c.pan, c.spacing), c.rest) << c.pan << " / " << c.spacing;
    // Near the largest doubles the product of the steps and the spacing
    // rounds past them; the rest may not (up to the rounding of the quotient).
    for (double pan : {DBL_MAX, -DBL_MAX, std::nextafter(DBL_MAX, 0.0)})
        for (int64_t spacing : {255, 3, 1000003}) {
            double rest = graphPanFoldRest(pan, spacing);
            EXPECT_TRUE(std::isfinite(rest)) << pan << " / " << spacing;
            EXPECT_LE(std::fabs(rest), std::fabs(pan) * 1e-12) << pan << " / " << spacing;
        }
}

TEST(GraphNumbers, FrameLayout)
{
    GraphFrameLayoutInput plain;
    plain.clientWidth = 640;
    plain.clientHeight = 480;
    plain.plotMargin = 60;
    plain.titleGap = 10;
    plain.axisTitleGap = 10;

    struct Case {
        const char *name;
        GraphFrameLayoutInput input;
        int64_t left, top;
        double width, height;
    };
    auto with = [&](auto change) {
        GraphFrameLayoutInput in = plain;
        change(in);
        return in;
    };
    const Case cases[] = {
        {"no titles, empty legend", plain, 60, 60, 520, 360},
        {"title", with([](auto &in) { in.hasTitle = true; }), 60, 70, 520, 350},
        {"title and legend 30", with([](auto &in) {
             in.hasTitle = true;
             in.legendHeight = 30;
         }),
         60, 100, 520, 320},
        {"legend 40 fits the margin", with([](auto &in) { in.legendHeight = 40; }), 60, 60, 520, 360},
        {"legend 75 pushes the plot down", with([](auto &in) { in.legendHeight = 75; }), 60, 85, 520, 335},
        {"x-axis title 16 high", with([](auto &in) {
             in.hasXAxisTitle = true;
             in.xAxisTitleHeight = 16;
         }),
         60, 60, 520, 324},
        {"y-axis title 16 high", with([](auto &in) {
             in.hasYAxisTitle = true;
             in.yAxisTitleHeight = 16;
         }),
         96, 60, 484, 360},
        {"high quality", with([](auto &in) {
             in.scale = 3.125;
             in.clientWidth = 3398;
             in.clientHeight = 2370;
             in.hasTitle = true;
         }),
         188, 188 + 31, 3398 - 376, 2370 - 376 - 31},
        // Below zero the margin grows the plot beyond the frame (the legend's
        // rule moves it down by 110), up to the largest plot; beyond that it
        // is cut to the largest size where it covers the frame, within itself.
        {"margin -100, within the largest plot", with([](auto &in) {
             in.plotMargin = -100;
             in.largestPlotWidth = 1292;
             in.largestPlotHeight = 1036;
         }),
         -100, 10, 840, 570},
        {"margin -10000, cut about the frame's middle", with([](auto &in) {
             in.plotMargin = -10000;
             in.largestPlotWidth = 1292;
             in.largestPlotHeight = 1036;
         }),
         -326, 10, 1292, 1036},
        {"margin -10000, no bound", with([](auto &in) { in.plotMargin = -10000; }), -10000, 10, 20640, 10470},
    };
    for (const Case &c : cases) {
        GraphFrameLayout out = computeGraphFrameLayout(c.input);
        EXPECT_EQ(out.left, c.left) << c.name;
        EXPECT_EQ(out.top, c.top) << c.name;
        EXPECT_EQ(out.width, c.width) << c.name;
        EXPECT_EQ(out.height, c.height) << c.name;
    }
}
