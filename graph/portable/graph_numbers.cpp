// graph_numbers.cpp - see graph_numbers.h.
//
// Sections: number texts / ticks / heat-map cell texts / pixels / frame layout.
#include "graph/portable/graph_numbers.h"
#include "runtime/portable/strings.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// ---- Number texts ---------------------------------------------------------------------
//
// Fixed-point texts are made here from the exact binary value with a small
// big-number routine rather than with printf: the C libraries of the two builds
// (glibc natively, MinGW's under Wine) differ in how they round ties and in how
// many exact digits they give, and a label must read the same on both.

namespace {

// Unsigned big number, 32-bit limbs, least significant first, no leading zero limbs.
struct BigNumber {
    std::vector<uint32_t> limbs;

    explicit BigNumber(uint64_t value)
    {
        while (value) {
            limbs.push_back(uint32_t(value));
            value >>= 32;
        }
    }
    bool isZero() const { return limbs.empty(); }
    void multiplySmall(uint32_t factor)
    {
        uint64_t carry = 0;
        for (uint32_t &limb : limbs) {
            uint64_t product = uint64_t(limb) * factor + carry;
            limb = uint32_t(product);
            carry = product >> 32;
        }
        if (carry)
            limbs.push_back(uint32_t(carry));
    }
    // this = this / divisor; returns the remainder.
    uint32_t divideSmall(uint32_t divisor)
    {
        uint64_t remainder = 0;
        for (size_t i = limbs.size(); i-- > 0;) {
            uint64_t part = (remainder << 32) | limbs[i];
            limbs[i] = uint32_t(part / divisor);
            remainder = part % divisor;
        }
        while (!limbs.empty() && limbs.back() == 0)
            limbs.pop_back();
        return uint32_t(remainder);
    }
    void shiftLeft(uint64_t bits)
    {
        if (isZero() || bits == 0)
            return;
        size_t whole = size_t(bits / 32);
        unsigned part = unsigned(bits % 32);
        if (part) {
            uint32_t carry = 0;
            for (uint32_t &limb : limbs) {
                uint32_t next = limb >> (32 - part);
                limb = (limb << part) | carry;
                carry = next;
            }
            if (carry)
                limbs.push_back(carry);
        }
        limbs.insert(limbs.begin(), whole, 0u);
    }
    bool bit(uint64_t index) const
    {
        size_t limb = size_t(index / 32);
        return limb < limbs.size() && (limbs[limb] >> (index % 32)) & 1u;
    }
    // Any bit below index set.
    bool anyBitBelow(uint64_t index) const
    {
        size_t whole = size_t(std::min<uint64_t>(index / 32, limbs.size()));
        for (size_t i = 0; i < whole; ++i)
            if (limbs[i])
                return true;
        if (whole < limbs.size() && index % 32)
            return (limbs[whole] & ((1u << (index % 32)) - 1u)) != 0;
        return false;
    }
    void shiftRight(uint64_t bits)
    {
        size_t whole = size_t(std::min<uint64_t>(bits / 32, limbs.size()));
        limbs.erase(limbs.begin(), limbs.begin() + whole);
        unsigned part = unsigned(bits % 32);
        if (part && !limbs.empty()) {
            for (size_t i = 0; i < limbs.size(); ++i) {
                uint32_t high = i + 1 < limbs.size() ? limbs[i + 1] << (32 - part) : 0;
                limbs[i] = (limbs[i] >> part) | high;
            }
        }
        while (!limbs.empty() && limbs.back() == 0)
            limbs.pop_back();
    }
    void increment()
    {
        for (uint32_t &limb : limbs)
            if (++limb != 0)
                return;
        limbs.push_back(1);
    }
    bool isOdd() const { return !limbs.empty() && (limbs[0] & 1u); }

    std::string decimalDigits()
    {
        if (isZero())
            return "0";
        std::string reversed;
        while (!isZero()) {
            uint32_t chunk = divideSmall(1000000000u);
            for (int i = 0; i < 9; ++i) {
                reversed.push_back(char('0' + chunk % 10));
                chunk /= 10;
            }
        }
        while (reversed.size() > 1 && reversed.back() == '0')
            reversed.pop_back();
        return std::string(reversed.rbegin(), reversed.rend());
    }
};

std::wstring widenAscii(const std::string &text)
{
    return std::wstring(text.begin(), text.end());
}

}  // namespace

std::wstring graphNumberText(double value, int64_t decimals)
{
    if (std::isnan(value))
        return L"NaN";
    if (std::isinf(value))
        return value > 0 ? L"+Infinity" : L"-Infinity";
    decimals = std::clamp<int64_t>(decimals, 0, GRAPH_MAX_DECIMALS);

    // |value| = mantissa * 2^exponent exactly.
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bool negative = (bits >> 63) != 0;
    int biased = int((bits >> 52) & 0x7FF);
    uint64_t mantissa = bits & ((uint64_t(1) << 52) - 1);
    int exponent = -1074;
    if (biased) {
        mantissa |= uint64_t(1) << 52;
        exponent = biased - 1075;
    }

    // scaled = round-half-even(|value| * 10^decimals)
    BigNumber scaled(mantissa);
    for (int64_t i = 0; i < decimals; ++i)
        scaled.multiplySmall(10);
    if (exponent >= 0) {
        scaled.shiftLeft(uint64_t(exponent));
    } else {
        uint64_t shift = uint64_t(-exponent);
        bool half = scaled.bit(shift - 1);
        bool beyondHalf = half && scaled.anyBitBelow(shift - 1);
        scaled.shiftRight(shift);
        if (beyondHalf || (half && scaled.isOdd()))
            scaled.increment();
    }

    std::string digits = scaled.decimalDigits();
    if (decimals > 0) {
        if (int64_t(digits.size()) < decimals + 1)
            digits.insert(0, size_t(decimals + 1 - int64_t(digits.size())), '0');
        digits.insert(digits.size() - size_t(decimals), ".");
    }
    if (negative && value != 0)
        digits.insert(0, "-");
    return widenAscii(digits);
}

std::wstring graphNumberText(double value)
{
    std::wstring text = graphNumberText(value, 10);
    if (!std::isfinite(value))
        return text;
    size_t end = text.size();
    while (end > 0 && text[end - 1] == L'0')
        --end;
    if (end > 0 && text[end - 1] == L'.')
        --end;
    text.resize(end);
    return text;
}

double graphTextValue(const std::wstring &text)
{
    return rt::readDecimal(text);
}

int64_t countGraphDecimals(const std::wstring &text)
{
    size_t dot = text.find(L'.');
    return dot == std::wstring::npos ? 0 : int64_t(text.size() - dot - 1);
}

// ---- Ticks ----------------------------------------------------------------------------

namespace {

// 10^e for e >= 0: exact up to 10^22 (every such power is a double), beyond it
// one rounding per further 22 decades. The C library's pow is not exact on
// every platform, and the nice numbers of the common ranges should be.
double powerOfTen(int e)
{
    static const double exact[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double result = 1;
    for (; e > 22; e -= 22)
        result *= 1e22;
    return result * exact[e];
}

// x * 10^e and x / 10^e with one rounding while |e| <= 22.
double timesPowerOfTen(double x, int e)
{
    return e >= 0 ? x * powerOfTen(e) : x / powerOfTen(-e);
}

}  // namespace

double niceGraphNumber(double x, bool nearest)
{
    if (!(x > 0) || !std::isfinite(x))
        return 0;
    int exponent = int(std::floor(std::log10(x)));
    // 10^exponent is no normal double below 1e-307: work 32 decades higher there.
    const int lift = exponent < -280 ? 32 : 0;
    double fraction = timesPowerOfTen(timesPowerOfTen(x, lift), -(exponent + lift));
    double nice;
    if (nearest)
        nice = fraction < 1.5 ? 1 : fraction < 3 ? 2 : fraction < 7 ? 5 : 10;
    else
        nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
    double result = timesPowerOfTen(timesPowerOfTen(nice, exponent + lift), -lift);
    return std::isfinite(result) ? result : 0;
}

GraphTickStep computeGraphTickStep(double min, double max, int64_t wanted)
{
    GraphTickStep tick;
    if (!std::isfinite(min) || !std::isfinite(max))
        return tick;
    double span = max - min;
    if (!(span > 0) || !std::isfinite(span))
        return tick;
    if (wanted < 2)
        wanted = 2;
    double range = niceGraphNumber(span, false);
    double step = niceGraphNumber(range / double(wanted - 1), true);
    if (!(step > 0))
        return tick;
    double first = std::floor(min / step);
    double last = std::ceil(max / step);
    double graphMin = first * step;
    double graphMax = last * step;
    // The frame walks one tick beyond each end.
    if (!std::isfinite(graphMin - step) || !std::isfinite(graphMax + step))
        return tick;
    double count = last - first + 1;
    tick.valid = true;
    tick.step = step;
    tick.graphMin = graphMin;
    tick.graphMax = graphMax;
    tick.count = count >= double(GRAPH_TICK_COUNT_LIMIT) ? GRAPH_TICK_COUNT_LIMIT : int64_t(std::max(count, 1.0));
    return tick;
}

int64_t computeGraphTickCount(double min, double max, int64_t wanted)
{
    if (wanted < 2)
        return 1;
    GraphTickStep tick = computeGraphTickStep(min, max, wanted);
    return tick.valid ? tick.count : 1;
}

namespace {

// Decimals of the labels of a step: max(0, -floor(log10 d)).
int64_t tickLabelDecimals(double step)
{
    // A step is 1, 2 or 5 times a power of ten: its logarithm's fraction is 0,
    // .301 or .699, so a little slack keeps a log10 that falls just below a
    // whole number (not every C library is exact there) from adding a decimal.
    double decimals = -std::floor(std::log10(step) + 1e-9);
    return decimals > 0 ? int64_t(decimals) : 0;
}

}  // namespace

std::wstring graphTickLabelText(double min, double max, int64_t wanted, int64_t index)
{
    GraphTickStep tick = computeGraphTickStep(min, max, wanted);
    if (!tick.valid)
        return L"";
    double value = tick.graphMin;
    // One addition at a time, as the labels always were: a label near zero keeps
    // the error it gathered and reads back as (nearly) zero.
    if (index >= 0) {
        for (int64_t i = 0; i < index; ++i)
            value += tick.step;
    } else {
        for (int64_t i = 0; i > index; --i)
            value -= tick.step;
    }
    return graphNumberText(value, tickLabelDecimals(tick.step));
}

double graphTickValue(double min, double max, int64_t wanted, int64_t index)
{
    return graphTextValue(graphTickLabelText(min, max, wanted, index));
}

GraphTickLabels::GraphTickLabels(double min, double max, int64_t wanted) : tick_(computeGraphTickStep(min, max, wanted))
{
    if (tick_.valid)
        decimals_ = tickLabelDecimals(tick_.step);
}

// The sums of graphTickLabelText, one addition at a time; a sum made once is
// kept, and the walk goes on from the furthest kept sum on the index's side.
GraphTickLabels::Tick &GraphTickLabels::tick(int64_t index)
{
    const size_t kept = size_t(GRAPH_TICK_COUNT_LIMIT + 2);
    bool up = index >= 0;
    std::vector<Tick> &side = up ? above_ : below_;
    // Position on its side: 0 for index 0 (above) or -1 (below).
    uint64_t at = up ? uint64_t(index) : uint64_t(-(index + 1));
    double step = up ? tick_.step : -tick_.step;
    if (side.empty()) {
        double first = up ? tick_.graphMin : tick_.graphMin - tick_.step;
        additions_ += up ? 0 : 1;
        side.push_back(Tick{first, 0, false});
    }
    while (side.size() <= at && side.size() < kept) {
        side.push_back(Tick{side.back().sum + step, 0, false});
        ++additions_;
    }
    if (at < side.size())
        return side[size_t(at)];
    beyond_ = Tick{side.back().sum, 0, false};
    for (uint64_t i = side.size() - 1; i < at; ++i) {
        beyond_.sum += step;
        ++additions_;
    }
    return beyond_;
}

std::wstring GraphTickLabels::text(int64_t index)
{
    if (!tick_.valid)
        return L"";
    return graphNumberText(tick(index).sum, decimals_);
}

double GraphTickLabels::value(int64_t index)
{
    if (!tick_.valid)
        return 0;
    Tick &t = tick(index);
    if (!t.read) {
        t.readBack = graphTextValue(graphNumberText(t.sum, decimals_));
        t.read = true;
    }
    return t.readBack;
}

// ---- Heat-map cell texts ----------------------------------------------------------------

namespace {

bool beginsWith(const std::wstring &text, const wchar_t *prefix)
{
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

}  // namespace

std::wstring fitGraphValueText(double value, int64_t width, GraphTextMeasure measure, void *context)
{
    const int64_t narrowest = measure(L"-.1", context);
    if (!std::isfinite(value)) {
        // An infinity would read back as 0 and show as "0": its own text stands
        // for it, as "NaN" does for not-a-number.
        return narrowest > width ? L"" : graphNumberText(value);
    }

    int64_t decimals = countGraphDecimals(graphNumberText(value));
    std::wstring text;
    int64_t textWidth = 0;
    do {
        text = graphNumberText(value, decimals);
        if (graphTextValue(text) == 0)
            text = L"0";
        textWidth = measure(text, context);
        --decimals;
    } while (!(textWidth < width || decimals <= 0));

    if (decimals <= 0 || text == L"0") {
        if (beginsWith(text, L"0."))
            text = rt::replaceAll(text, L"0.", L".");
        size_t dot = text.find(L'.');
        if (dot != std::wstring::npos && text.compare(dot + 1, std::wstring::npos, L"0") == 0)
            text = rt::replaceAll(text, L".0", L"");
        if (value > 9 || value < -9)
            text = graphNumberText(std::nearbyint(value), 0);
        textWidth = narrowest;
    }
    return textWidth > width ? L"" : text;
}

// ---- Pixels ----------------------------------------------------------------------------

int64_t nearestGraphInt(double value)
{
    if (std::isnan(value))
        return 0;
    value = std::clamp(value, -GRAPH_PIXEL_LIMIT, GRAPH_PIXEL_LIMIT);
    return int64_t(std::nearbyint(value));
}

int64_t scaledGraphSize(double unscaled, double scale)
{
    return nearestGraphInt(unscaled * scale);
}

double graphPanFoldSteps(double pan, int64_t spacing)
{
    if (spacing < 1 || !std::isfinite(pan))
        return 0;
    double s = double(spacing);
    if (pan > s)
        return std::ceil(pan / s) - 1;
    if (pan < -s)
        return -(std::ceil(-pan / s) - 1);
    return 0;
}

double graphPanFoldRest(double pan, int64_t spacing)
{
    double steps = graphPanFoldSteps(pan, spacing);
    if (steps == 0)
        return pan;
    // pan - steps * spacing, worked in halves: near the largest doubles the
    // product alone rounds past them to infinity, while the difference stays
    // within about a spacing of the quotient's rounding. Halving is exact here
    // (|pan| > spacing >= 1), so the result is the plain difference's rounding
    // wherever that is finite. (std::fma would do, but MinGW's overflows.)
    return 2 * (pan / 2 - steps * (double(spacing) / 2));
}

// ---- Frame layout ----------------------------------------------------------------------

GraphFrameLayout computeGraphFrameLayout(const GraphFrameLayoutInput &input)
{
    // Measured sizes and window sizes are far below 2^30; clamping them keeps
    // the integer sums below from overflowing whatever is passed.
    GraphFrameLayoutInput in = input;
    for (int64_t *size :
         {&in.clientWidth, &in.clientHeight, &in.xAxisTitleHeight, &in.yAxisTitleHeight, &in.legendHeight})
        *size = nearestGraphInt(double(*size));
    GraphFrameLayout out;
    out.inset = scaledGraphSize(double(in.plotMargin), in.scale);
    out.titleGap = scaledGraphSize(double(in.titleGap), in.scale);
    out.axisTitleGap = scaledGraphSize(double(in.axisTitleGap), in.scale);
    out.left = out.top = out.inset;
    out.width = double(in.clientWidth) - 2.0 * double(out.inset);
    out.height = double(in.clientHeight) - 2.0 * double(out.inset);
    if (in.hasTitle) {
        out.top += 2 * out.titleGap;
        out.height -= 2.0 * double(out.titleGap);
    }
    if (in.hasXAxisTitle)
        out.height -= double(in.xAxisTitleHeight + 2 * out.axisTitleGap);
    if (in.hasYAxisTitle) {
        int64_t room = in.yAxisTitleHeight + 2 * out.axisTitleGap;
        out.left += room;
        out.width -= double(room);
    }
    if (in.hasTitle) {
        out.top += in.legendHeight - out.titleGap;
        out.height -= double(in.legendHeight - out.titleGap);
    } else {
        int64_t t = nearestGraphInt(double(out.inset - in.legendHeight) - 10.0 * in.scale);
        if (t < 0) {
            out.top -= t;
            out.height += double(t);
        }
    }
    // Cut to the largest size where it covers the frame best: about the
    // frame's middle, within the plot laid out.
    auto bound = [](int64_t &start, double &length, int64_t largest, int64_t client) {
        if (largest > 0 && length > double(largest)) {
            int64_t last = nearestGraphInt(double(start) + length - double(largest));
            start = std::clamp(nearestGraphInt((double(client) - double(largest)) / 2), start, last);
            length = double(largest);
        }
    };
    bound(out.left, out.width, in.largestPlotWidth, in.clientWidth);
    bound(out.top, out.height, in.largestPlotHeight, in.clientHeight);
    return out;
}
