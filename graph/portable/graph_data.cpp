// graph_data.cpp - see graph_data.h.
#include "graph/portable/graph_data.h"
#include <cmath>
#include <limits>

// Bounds array counts and heat-map shapes, splits interleaved pairs into separate x and y arrays,
// and scans values for their finite range. Only the point copier goes through the count check
// here; the range scan tests neither its pointer nor its count.
bool isGraphArrayAcceptable(const void *address, int64_t count)
{
    if (count < 0 || count > GRAPH_MAX_ARRAY_COUNT)
        return false;
    return address || count == 0;
}

bool copyGraphPoints(const double *pairs, int64_t count, GraphPointArrays &out)
{
    if (!isGraphArrayAcceptable(pairs, count))
        return false;
    GraphPointArrays copy;
    copy.x.resize(size_t(count));
    copy.y.resize(size_t(count));
    for (int64_t i = 0; i < count; ++i) {
        copy.x[size_t(i)] = pairs[2 * i];
        copy.y[size_t(i)] = pairs[2 * i + 1];
        // NaN compares false with everything, so the order test alone would miss it. Equal
        // neighbours pass: 1, 1, 2 stays monotonic, 1, 3, 2 does not.
        if (std::isnan(copy.x[size_t(i)]) || (i > 0 && copy.x[size_t(i)] < copy.x[size_t(i - 1)]))
            copy.xMonotonic = false;
    }
    out = std::move(copy);
    return true;
}

bool graphHeatMapShape(int64_t highestColumn, int64_t highestRow, int64_t &columns, int64_t &rows)
{
    if (highestColumn < 0 || highestRow < 0)
        return false;
    if (highestColumn >= GRAPH_MAX_ARRAY_COUNT || highestRow >= GRAPH_MAX_ARRAY_COUNT)
        return false;
    // Each factor is at most the limit now; the product is checked by division
    // before it is formed.
    int64_t c = highestColumn + 1, r = highestRow + 1;
    // c is at least 1, so the division is defined. For c = 4096 the quotient is 4096: 4096 rows
    // pass, 4097 fail.
    if (r > GRAPH_MAX_ARRAY_COUNT / c)
        return false;
    columns = c;
    rows = r;
    return true;
}

void finiteGraphRange(const double *values, size_t count, double &minimum, double &maximum)
{
    minimum = std::numeric_limits<double>::infinity();
    maximum = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < count; ++i) {
        double v = values[i];
        if (!std::isfinite(v))
            continue;
        if (v < minimum)
            minimum = v;
        if (v > maximum)
            maximum = v;
    }
}
