// graph_data.h - how the Graph takes the arrays its callers hand to the element
// adders, without Win32: point lists become two contiguous double arrays (what
// the series painter walks fast), heat-map values are checked for their shape
// and copied, and the range of the values is taken over the finite ones.
//
// The callers are outside code: a count may be negative or huge, an address
// null, a column count times a row count may overflow. Each routine refuses such
// input (false) before it reads a byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Most points of one series or region, values of one heat map or bars of one set.
constexpr int64_t GRAPH_MAX_ARRAY_COUNT = int64_t(1) << 24;

struct GraphPointArrays {
    std::vector<double> x, y;
    // Every x is a number and none is smaller than the one before it: the
    // painters may then find the visible points by bisection.
    bool xMonotonic = true;
};

// The count is acceptable for an array of that many entries at address.
bool isGraphArrayAcceptable(const void *address, int64_t count);

// Copies count (x, y) pairs; false, leaving out unchanged, when the count is
// negative or above the limit, or the address is null with a count above 0.
bool copyGraphPoints(const double *pairs, int64_t count, GraphPointArrays &out);

// Columns and rows of a heat map from its highest indexes; false when either is
// below 0 (no columns or no rows) or the product is above the limit.
bool graphHeatMapShape(int64_t highestColumn, int64_t highestRow, int64_t &columns, int64_t &rows);

// The smallest and largest finite value; +infinity and -infinity when there is
// no finite value (so minimum > maximum tells the painter there is no range).
void finiteGraphRange(const double *values, size_t count, double &minimum, double &maximum);
