// How the Graph takes its callers' arrays: point pairs into two arrays with the
// monotonic flag, heat-map shapes with their checks, and the finite range.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "graph/portable/graph_data.h"

namespace {
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
}

TEST(GraphData, PointsSplitIntoArrays)
{
    // x and y alternate, and the count passed below is in points, not doubles: 8 values make 4
    // points.
    const double pairs[] = {1, 10, 2, 20, 2, 25, 5, -1};
    GraphPointArrays points;
    ASSERT_TRUE(copyGraphPoints(pairs, 4, points));
    EXPECT_EQ(points.x, (std::vector<double>{1, 2, 2, 5}));
    EXPECT_EQ(points.y, (std::vector<double>{10, 20, 25, -1}));
    EXPECT_TRUE(points.xMonotonic) << "equal neighbours keep the order";

    struct Case {
        std::vector<double> pairs;
        bool monotonic;
    };
    // A NaN in x clears the flag even for a single point, where there is no neighbour to compare
    // with, so checking for falling pairs alone would not be enough. Infinite x values are fine as
    // long as they are in order.
    const Case cases[] = {
        {{}, true},
        {{3, 0}, true},
        {{3, 0, 2, 0}, false},
        {{1, 0, notANumber, 0, 2, 0}, false},
        {{notANumber, 0}, false},
        {{-inf, 0, 0, notANumber, inf, 0}, true},  // y may be anything
    };
    for (const Case &c : cases) {
        GraphPointArrays copy;
        // For the empty row data() may be null, which is accepted together with a count of 0.
        ASSERT_TRUE(copyGraphPoints(c.pairs.data(), int64_t(c.pairs.size() / 2), copy));
        EXPECT_EQ(copy.xMonotonic, c.monotonic) << c.pairs.size();
        EXPECT_EQ(copy.x.size(), c.pairs.size() / 2);
    }
}

TEST(GraphData, BadArraysAreRefusedUntouched)
{
    const double pairs[] = {1, 2};
    GraphPointArrays kept;
    // Gives kept one point, so that the size check in the loop can tell an untouched target from a
    // cleared or partly filled one.
    ASSERT_TRUE(copyGraphPoints(pairs, 1, kept));
    struct Case {
        const double *address;
        int64_t count;
        bool accepted;
    };
    // Null is accepted only with a count of 0. The rows with huge counts point at a single pair,
    // so the count must be refused before anything is read through the address.
    const Case cases[] = {
        {pairs, -1, false},
        {nullptr, 3, false},
        {nullptr, 0, true},
        {pairs, GRAPH_MAX_ARRAY_COUNT + 1, false},
        {pairs, std::numeric_limits<int64_t>::max(), false},
        {pairs, std::numeric_limits<int64_t>::min(), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isGraphArrayAcceptable(c.address, c.count), c.accepted) << c.count;
        // The accepted row is not copied into kept, which has to hold its one point for the rows
        // after it.
        if (!c.accepted) {
            EXPECT_FALSE(copyGraphPoints(c.address, c.count, kept)) << c.count;
            EXPECT_EQ(kept.x.size(), 1u) << "a refused copy changes nothing";
        }
    }
}

TEST(GraphData, HeatMapShapes)
{
    const int64_t big = std::numeric_limits<int64_t>::max();
    struct Case {
        int64_t highestColumn, highestRow;
        bool accepted;
        int64_t columns, rows;
    };
    // The inputs are highest indices, so each size is one more: 2 and 1 give 3 x 2. With big =
    // 2^63 - 1, big / 2 + 1 is 2^62, which fits by itself, but the product 2^124 does not. The
    // product therefore has to be checked without first computing it in 64 bits.
    const Case cases[] = {
        {2, 1, true, 3, 2},
        {0, 0, true, 1, 1},
        {-1, 4, false, 0, 0},   // no columns
        {4, -1, false, 0, 0},   // no rows
        {big, 0, false, 0, 0},  // + 1 would overflow
        {0, big, false, 0, 0},
        {big / 2, big / 2, false, 0, 0},  // the product overflows
        {4095, 4095, true, 4096, 4096},   // exactly the limit
        {4096, 4095, false, 0, 0},        // one column above it
        {GRAPH_MAX_ARRAY_COUNT - 1, 0, true, GRAPH_MAX_ARRAY_COUNT, 1},
    };
    for (const Case &c : cases) {
        // Starting from -5, which no row expects, shows that an accepted call really writes both
        // sizes. After a refusal they are not compared, so the zeros in those rows are only
        // fillers.
        int64_t columns = -5, rows = -5;
        EXPECT_EQ(graphHeatMapShape(c.highestColumn, c.highestRow, columns, rows), c.accepted)
            << c.highestColumn << " x " << c.highestRow;
        if (c.accepted) {
            EXPECT_EQ(columns, c.columns);
            EXPECT_EQ(rows, c.rows);
        }
    }
}

TEST(GraphData, RangeOverFiniteValuesOnly)
{
    // A NaN comes first, so a search that took its starting value from the first element would
    // fail here.
    const double values[] = {notANumber, 3, -inf, -2, inf, 7.5, notANumber};
    double minimum = 0, maximum = 0;
    finiteGraphRange(values, 7, minimum, maximum);
    EXPECT_EQ(minimum, -2);
    EXPECT_EQ(maximum, 7.5);

    // minimum and maximum still hold -2 and 7.5 from the call before, so getting 4 and 4 proves
    // that old contents do not widen the range.
    const double equal[] = {4, 4, 4};
    finiteGraphRange(equal, 3, minimum, maximum);
    EXPECT_EQ(minimum, 4);
    EXPECT_EQ(maximum, 4);

    const double none[] = {notANumber, inf};
    finiteGraphRange(none, 2, minimum, maximum);
    // Both were 4 before this call, so the inverted pair must have been written by it. Callers can
    // recognise an empty range by minimum > maximum.
    EXPECT_GT(minimum, maximum) << "no finite value: no range";
}
