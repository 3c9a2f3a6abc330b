// Fuzz target: keeping figures within the guard box on arbitrary finite
// points and boxes. Every point passed on must lie in the box and be finite,
// a figure inside must come out unchanged, and a clipped segment must lie in
// the box. The same points as a path of lines (figures begun and closed where
// a point's bits say) with its repeated points left out: what is kept is the
// points given, in order, each figure at least a line with no repeat in it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "graph/portable/graph_guard.h"
#include "graph/portable/outline_strokes.h"

namespace {

float takeFloat(const uint8_t *&data, size_t &size)
{
    float value = 0;
    size_t n = size < sizeof value ? size : sizeof value;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return std::isfinite(value) ? value : 0.0f;
}

bool inside(const GraphGuardBox &box, double x, double y)
{
    return std::isfinite(x) && std::isfinite(y) && box.contains(x, y);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 16)
        return 0;
    double left = takeFloat(data, size), top = takeFloat(data, size);
    double width = std::fabs(double(takeFloat(data, size))), height = std::fabs(double(takeFloat(data, size)));
    GraphGuardBox box = graphGuardBox(left, top, left + width, top + height, 64);
    std::vector<GraphPixelPoint> points;
    while (size >= 8 && points.size() < 64) {
        float x = takeFloat(data, size), y = takeFloat(data, size);
        points.push_back({x, y});
    }
    if (points.empty())
        return 0;
    for (bool closed : {false, true}) {
        std::vector<GraphPixelPoint> out;
        guardGraphPolyline(points.data(), points.size(), closed, box, out);
        for (const GraphPixelPoint &p : out)
            if (!inside(box, p.x, p.y))
                std::abort();
        if (graphPointsInside(points.data(), points.size(), box) && !closed) {
            if (out.size() != points.size())
                std::abort();
            for (size_t i = 0; i < out.size(); ++i)
                if (out[i].x != points[i].x || out[i].y != points[i].y)
                    std::abort();
        }
    }
    std::vector<uint8_t> types;
    for (size_t i = 0; i < points.size(); ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, &points[i].x, sizeof bits);
        types.push_back(
            uint8_t((i == 0 || (bits & 1) ? GraphPathStart : GraphPathLine) | (bits & 2 ? GraphPathClose : 0)));
    }
    std::vector<GraphPixelPoint> kept;
    std::vector<uint8_t> keptTypes;
    if (!dropRepeatedGraphPathPoints(points.data(), types.data(), points.size(), kept, keptTypes) ||
        kept.size() != keptTypes.size())
        std::abort();
    size_t from = 0, figure = 0;
    for (size_t k = 0; k < kept.size(); ++k) {
        while (from < points.size() && std::memcmp(&points[from], &kept[k], sizeof kept[k]) != 0)
            ++from;
        if (from++ == points.size())
            std::abort();  // not a point given, or out of order
        bool starts = (keptTypes[k] & GraphPathKind) == GraphPathStart;
        if (starts != (k == figure)) {
            if (!starts || k - figure < 2)
                std::abort();  // a figure of one point
            figure = k;
        }
        if (!starts && graphPointsRepeat(kept[k - 1], kept[k]))
            std::abort();
        if ((keptTypes[k] & GraphPathClose) && k + 1 < kept.size() &&
            (keptTypes[k + 1] & GraphPathKind) != GraphPathStart)
            std::abort();
    }
    if (!kept.empty() && kept.size() - figure < 2)
        std::abort();
    for (size_t i = 1; i < points.size(); ++i) {
        double x1 = points[i - 1].x, y1 = points[i - 1].y, x2 = points[i].x, y2 = points[i].y;
        if (clipGraphSegment(x1, y1, x2, y2, box) && (!inside(box, x1, y1) || !inside(box, x2, y2)))
            std::abort();
    }
    return 0;
}
