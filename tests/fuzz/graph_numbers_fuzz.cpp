// Fuzz target: the Graph's tick arithmetic, number texts, cell texts, pixel
// rounding, pan folding and frame layout on arbitrary doubles and counts. Each
// routine must end quickly and keep its stated bounds for any input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include "graph/portable/graph_numbers.h"

namespace {

struct Reader {
    const uint8_t *data;
    size_t size;
    template <typename T>
    T take()
    {
        T value{};
        size_t n = size < sizeof(T) ? size : sizeof(T);
        std::memcpy(&value, data, n);
        data += n;
        size -= n;
        return value;
    }
};

int64_t measure(const std::wstring &text, void *)
{
    return int64_t(text.size()) * 7;
}

bool isNumberText(const std::wstring &text)
{
    if (text == L"NaN" || text == L"+Infinity" || text == L"-Infinity")
        return true;
    size_t i = text.size() && text[0] == L'-' ? 1 : 0;
    bool dot = false, digit = false;
    for (; i < text.size(); ++i) {
        if (text[i] == L'.' && !dot)
            dot = true;
        else if (text[i] >= L'0' && text[i] <= L'9')
            digit = true;
        else
            return false;
    }
    return digit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader in{data, size};
    double min = in.take<double>(), max = in.take<double>();
    int64_t wanted = in.take<int64_t>();
    int64_t decimals = in.take<int16_t>();
    double value = in.take<double>();
    int64_t width = in.take<int16_t>();

    GraphTickStep step = computeGraphTickStep(min, max, wanted);
    int64_t count = computeGraphTickCount(min, max, wanted);
    if (count < 1 || count > GRAPH_TICK_COUNT_LIMIT)
        std::abort();
    if (step.valid) {
        if (!(step.step > 0) || !std::isfinite(step.graphMin) || !std::isfinite(step.graphMax))
            std::abort();
        // The ends cover the range, up to the rounding of a quotient (which
        // loses whole steps once it is beyond 2^53).
        double slack = step.step * 1e-9 + (std::fabs(min) + std::fabs(max)) * 1e-15;
        if (step.graphMin > min + slack || step.graphMax < max - slack)
            std::abort();
        // The labels the frame asks for: one beyond each end (a few, to stay fast).
        // The frame's walk over them, from the end down, gives the same texts.
        int64_t last = count < 40 ? count : 40;
        GraphTickLabels walk(min, max, wanted);
        for (int64_t i = last; i >= -1; --i) {
            std::wstring label = graphTickLabelText(min, max, wanted, i);
            if (!isNumberText(label) || label[0] == L'N' || label[1] == L'I')
                std::abort();
            if (!std::isfinite(graphTextValue(label)))
                std::abort();
            if (walk.text(i) != label || walk.value(i) != graphTextValue(label))
                std::abort();
        }
        if (walk.additions() > last + 2)
            std::abort();
    } else if (count != 1 || !graphTickLabelText(min, max, wanted, 0).empty()) {
        std::abort();
    }

    std::wstring text = graphNumberText(value, decimals);
    if (!isNumberText(text))
        std::abort();
    int64_t expected = decimals < 0 ? 0 : decimals > GRAPH_MAX_DECIMALS ? GRAPH_MAX_DECIMALS : decimals;
    if (std::isfinite(value) && countGraphDecimals(text) != expected)
        std::abort();
    if (!isNumberText(graphNumberText(value)))
        std::abort();
    std::wstring cell = fitGraphValueText(value, width, measure, nullptr);
    if (!cell.empty() && !isNumberText(cell))
        std::abort();
    if (width < 21 && !cell.empty())
        std::abort();  // "-.1" is 21 wide here

    int64_t pixel = nearestGraphInt(value);
    if (pixel < -(int64_t(1) << 30) || pixel > (int64_t(1) << 30))
        std::abort();
    double steps = graphPanFoldSteps(value, width);
    if (std::isnan(steps) || steps != std::floor(steps))
        std::abort();
    // The pan the frame keeps after the fold: finite, and left within one
    // spacing up to the rounding of the quotient (the bound is computed from
    // the value and the width alone, so no check here can overflow).
    double rest = graphPanFoldRest(value, width);
    if (steps == 0 && !(rest == value) && !std::isnan(value))
        std::abort();
    if (steps != 0 && (!std::isfinite(rest) || std::fabs(rest) > double(width) * (1 + 1e-9) + std::fabs(value) * 1e-12))
        std::abort();

    GraphFrameLayoutInput layout;
    layout.scale = in.take<double>();
    layout.clientWidth = in.take<int64_t>();
    layout.clientHeight = in.take<int64_t>();
    layout.plotMargin = in.take<int64_t>();
    layout.titleGap = in.take<int64_t>();
    layout.axisTitleGap = in.take<int64_t>();
    uint8_t flags = in.take<uint8_t>();
    layout.hasTitle = flags & 1;
    layout.hasXAxisTitle = flags & 2;
    layout.hasYAxisTitle = flags & 4;
    layout.xAxisTitleHeight = in.take<int64_t>();
    layout.yAxisTitleHeight = in.take<int64_t>();
    layout.legendHeight = in.take<int64_t>();
    computeGraphFrameLayout(layout);
    return 0;
}
