// Fuzz target: keeping figures within the guard box on arbitrary finite
// points and boxes. Every point passed on must lie in the box and be finite,
// a figure inside must come out unchanged, and a clipped segment must lie in
// the box.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "graph/portable/graph_guard.h"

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
    for (size_t i = 1; i < points.size(); ++i) {
        double x1 = points[i - 1].x, y1 = points[i - 1].y, x2 = points[i].x, y2 = points[i].y;
        if (clipGraphSegment(x1, y1, x2, y2, box) && (!inside(box, x1, y1) || !inside(box, x2, y2)))
            std::abort();
    }
    return 0;
}
