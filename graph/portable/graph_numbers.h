// graph_numbers.h - the Graph's number texts and axis arithmetic, without Win32:
// the texts of values, nice tick steps, tick counts and tick labels, the text
// that fits a heat-map cell, pixel rounding and the folding of pan offsets.
//
// Ticks follow the loose-labelling scheme: for a range min..max and a wanted
// count n the step d is a nice number (1, 2 or 5 times a power of ten) near
// nice(max - min) / (n - 1); the ticks are the multiples of d from the one at or
// below min (index 0) to the one at or above max. Labels are written with just
// enough decimals for d, and the frame reads each label back to place its tick,
// so a tick lies where its text says.
//
// Every routine here accepts any double (NaN, infinities, subnormals, huge
// spans, spans below the precision of the values) and any count, and ends in
// bounded time: a step that cannot be derived is reported as invalid, counts are
// capped, and no value is converted to an integer before it is clamped.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Ticks an axis may have; larger counts are cut to this.
constexpr int64_t GRAPH_TICK_COUNT_LIMIT = 10000;
// Decimals a number text may have (the subnormal steps need 324).
constexpr int64_t GRAPH_MAX_DECIMALS = 512;
// Mapped coordinates are clamped to +-2^30 before they become integers.
constexpr double GRAPH_PIXEL_LIMIT = 1073741824.0;

// ---- Number texts -------------------------------------------------------------------
// With a count of decimals (taken into 0..512): fixed-point, exactly that many
// digits after "." (no "." for 0), rounded to nearest with ties to even on the
// exact binary value. Without a count: 10 decimals with the trailing zeros and a
// trailing "." removed. A zero of either sign has no minus sign; other values
// keep theirs even when their text is all zeros ("-0.00"). Infinities are
// "+Infinity" and "-Infinity", not-a-number "NaN".
std::wstring graphNumberText(double value, int64_t decimals);
std::wstring graphNumberText(double value);
// The value of a text: the runtime's decimal reader (no digits give 0, and so
// do "NaN" and the infinity texts).
double graphTextValue(const std::wstring &text);
// Count of characters after the first "." (0 without one).
int64_t countGraphDecimals(const std::wstring &text);

// ---- Ticks ----------------------------------------------------------------------------
// The nice number near x: 1, 2, 5 or 10 times 10^floor(log10 x); with nearest the
// mantissa is rounded (below 1.5, 3, 7), without it is raised (at most 1, 2, 5).
// 0 for x that is not a positive finite number, and for a result beyond the range
// of a double.
double niceGraphNumber(double x, bool nearest);

struct GraphTickStep {
    bool valid = false;   // false: no step can be derived; nothing else is set
    double step = 0;      // d
    double graphMin = 0;  // floor(min / d) * d: the tick of index 0
    double graphMax = 0;  // ceil(max / d) * d
    int64_t count = 0;    // multiples of d from graphMin to graphMax, both included, capped
};
// The step of min..max for a wanted count n (n below 2 is taken as 2). Invalid
// when min or max is not finite, max - min is not a positive finite number, or a
// tick from one step below graphMin to one step above graphMax would not be finite.
GraphTickStep computeGraphTickStep(double min, double max, int64_t wanted);
// Number of ticks for a wanted count: 1 when n is below 2 or no step can be
// derived, else the capped count of the step.
int64_t computeGraphTickCount(double min, double max, int64_t wanted);
// Text of the tick with that index (0 the first at or below min, negative below
// it): graphMin with the step added (or subtracted) |index| times one at a time,
// written with max(0, -floor(log10 d)) decimals. n below 2 is taken as 2; "" when
// no step can be derived. The index is meant for -1 to count; one label costs an
// addition per step of its index (GraphTickLabels makes many for one each).
std::wstring graphTickLabelText(double min, double max, int64_t wanted, int64_t index);
// The value its label reads back as (0 when no step can be derived).
double graphTickValue(double min, double max, int64_t wanted, int64_t index);

// The tick labels of one range and wanted count, made in one walk: the same
// texts and values as graphTickLabelText and graphTickValue, but each sum of
// the walk is kept, so a label costs one addition past the furthest one made
// and none when a nearer one was made before. Every label of an axis (-1 to
// count + 1) costs count + 2 additions, not one per index for each label.
// Sums are kept for up to GRAPH_TICK_COUNT_LIMIT + 2 indexes on either side of
// 0; a label beyond them is walked to from the furthest one kept.
class GraphTickLabels {
public:
    GraphTickLabels(double min, double max, int64_t wanted);
    const GraphTickStep &step() const { return tick_; }
    std::wstring text(int64_t index);
    double value(int64_t index);
    // Additions and subtractions of the step made so far.
    int64_t additions() const { return additions_; }

private:
    struct Tick {
        double sum;       // graphMin plus the step index times, one at a time
        double readBack;  // the value of its text, once made
        bool read;
    };
    Tick &tick(int64_t index);

    GraphTickStep tick_;
    int64_t decimals_ = 0;
    std::vector<Tick> above_;  // index 0, 1, 2, ...
    std::vector<Tick> below_;  // index -1, -2, ...
    Tick beyond_ = {};         // a tick past the kept ones, made afresh each time
    int64_t additions_ = 0;
};

// ---- Heat-map cell texts ----------------------------------------------------------------
// Measures a text in the cell's font and answers its width in pixels.
using GraphTextMeasure = int64_t (*)(const std::wstring &text, void *context);

// The text of a value that fits width pixels: as many decimals as fit (from the
// count of the default text down), small values without their leading "0",
// values beyond +-9 whole when no decimal fits, "NaN" for not-a-number and
// "+Infinity" or "-Infinity" for the infinities; "" when "-.1" is wider than the
// cell. A text may be wider than the cell when "-.1" fits; the painter clips it.
std::wstring fitGraphValueText(double value, int64_t width, GraphTextMeasure measure, void *context);

// ---- Pixels ----------------------------------------------------------------------------
// The nearest integer, halves to even, of a value clamped to +-2^30 (NaN gives 0).
int64_t nearestGraphInt(double value);
// An unscaled size times the scale of the quality level, as nearestGraphInt.
int64_t scaledGraphSize(double unscaled, double scale);

// Whole spacings the frame folds out of a pan offset in one step: k >= 0 such
// that pan - k * spacing lies within (0, spacing] when pan > spacing; -k such
// that pan + k * spacing lies within [-spacing, 0) when pan < -spacing; else 0.
// 0 as well for a spacing below 1 or a pan that is not finite. The result is a
// whole number held in a double (it may exceed any integer type).
double graphPanFoldSteps(double pan, int64_t spacing);
// The pan left once graphPanFoldSteps(pan, spacing) whole spacings are folded
// out of it (pan itself when none are): finite for every finite pan, also
// where the product of the steps and the spacing alone would not be.
double graphPanFoldRest(double pan, int64_t spacing);

// ---- Frame layout ----------------------------------------------------------------------
// What the frame's layout reads; sizes are unscaled where the record keeps them so.
struct GraphFrameLayoutInput {
    double scale = 1.0;
    int64_t clientWidth = 0, clientHeight = 0;
    int64_t plotMargin = 0;    // unscaled
    int64_t titleGap = 0;      // unscaled
    int64_t axisTitleGap = 0;  // unscaled
    bool hasTitle = false;
    bool hasXAxisTitle = false;
    int64_t xAxisTitleHeight = 0;  // measured, pixels
    bool hasYAxisTitle = false;
    int64_t yAxisTitleHeight = 0;  // measured, pixels (the turned text's width on the screen)
    int64_t legendHeight = 0;      // client height of the legend window
    // A plot laid out larger than this (a margin far below zero) is cut to
    // this size where it covers the frame (about the frame's middle, within
    // the plot laid out): every paint covers the whole plot, and what lies
    // beyond the largest window there can be never shows. 0: no bound.
    int64_t largestPlotWidth = 0, largestPlotHeight = 0;
};

struct GraphFrameLayout {
    int64_t inset = 0;             // scaled plot margin
    int64_t titleGap = 0;          // scaled
    int64_t axisTitleGap = 0;      // scaled
    int64_t left = 0, top = 0;     // L, T
    double width = 0, height = 0;  // W, H
};

// The plot rectangle inside the frame: the margin on every side, the title band
// (twice the title gap) above, the x-axis title below, the turned y-axis title on
// the left, and the legend between the title band and the plot (without a title,
// a legend taller than the margin less 10 scaled pixels pushes the plot down),
// within the largest plot size.
GraphFrameLayout computeGraphFrameLayout(const GraphFrameLayoutInput &input);
