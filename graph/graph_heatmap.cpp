// graph_heatmap.cpp - one heat map of the plot: its cells, value texts and
// cell borders.
//
// The cells of the visible rows and columns become one pixel each of a
// picture that GDI+ stretches over their rectangle without smoothing: one
// call whatever the number of cells, where a fill per cell would cost tens
// of microseconds each under Wine. Texts and borders, which only show when
// cells are wide enough, are drawn per cell.
//
// A cell whose value is not a number or infinite is left out (transparent,
// no text). A heat map whose values are all equal has no range to divide:
// its cells take weight 0, the low colour. The colour procedure is handed a
// copy of the value: it cannot reach into the Graph's data.
#include "graph/graph.h"
#include "core/colour.h"
#include "graph/graph_drawing.h"
#include "graph/graph_support.h"
#include "graph/portable/graph_numbers.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The ARGB colour of a finite value.
DWORD cellColour(const GraphHeatMap &map, double value)
{
    if (map.colourProc) {
        double copy = value;
        return map.colourProc(&copy);
    }
    double range = map.maximum - map.minimum;
    int64_t k = range > 0 ? nearestGraphInt((value - map.minimum) * 255 / range) : 0;
    k = std::max<int64_t>(0, std::min<int64_t>(255, k));
    return 0xFF000000 | DWORD(blendColours(map.colour1 & 0xFFFFFF, map.colour2 & 0xFFFFFF, int(k)) & 0xFFFFFF);
}

// Lightness on the 0 to 255 scale: (largest + smallest channel) / 2.
double lightnessOf(DWORD colour)
{
    int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    return (std::max({r, g, b}) + std::min({r, g, b})) / 2.0;
}

}  // namespace

void paintGraphHeatMap(HDC dc, GraphHeatMap &map, const PlotMapping &m)
{
    int64_t nc = map.columns, nr = map.rows;
    if (nc < 1 || nr < 1)
        return;
    float W = float(m.width), H = float(m.height);
    // Cells are placed in single precision: a rectangle that cannot be
    // placed there (not a number, infinite, beyond its range) shows nothing.
    for (double v : {m.X(map.xFrom), m.X(map.xTo), m.Y(map.yTo), m.Y(map.yFrom)})
        if (!(std::fabs(v) < 1.0e38))
            return;
    float left = float(m.X(map.xFrom)), right = float(m.X(map.xTo));
    float top = float(m.Y(map.yTo)), bottom = float(m.Y(map.yFrom));
    float cw = (right - left) / float(nc), ch = (bottom - top) / float(nr);
    // Cells of no size, or inverted or unmappable ones, show nothing.
    if (!(cw > 0) || !(ch > 0) || !std::isfinite(cw) || !std::isfinite(ch) || !std::isfinite(left) ||
        !std::isfinite(top))
        return;

    auto clampIndex = [](double v, int64_t hi) { return v < 0 ? int64_t(0) : v > double(hi) ? hi : int64_t(v); };
    int64_t firstRow = 0, lastRow = nr - 1, firstColumn = 0, lastColumn = nc - 1;
    if (top < -ch)
        firstRow = clampIndex(std::floor(std::fabs(top) / ch), nr - 1);
    if (bottom > H + ch)
        lastRow = nr - 1 - clampIndex(std::floor((bottom - H) / ch), nr - 1);
    if (left < -cw)
        firstColumn = clampIndex(std::floor(std::fabs(left) / cw), nc - 1);
    if (right > W + cw)
        lastColumn = nc - 1 - clampIndex(std::floor((right - W) / cw), nc - 1);
    // The cell test at the ends: -cw <= x < W and -ch <= y < H.
    auto cellX = [&](int64_t i) { return left + float(i) * cw; };
    auto cellY = [&](int64_t j) { return top + float(j) * ch; };
    while (firstColumn <= lastColumn && cellX(firstColumn) < -cw)
        ++firstColumn;
    while (lastColumn >= firstColumn && cellX(lastColumn) >= W)
        --lastColumn;
    while (firstRow <= lastRow && cellY(firstRow) < -ch)
        ++firstRow;
    while (lastRow >= firstRow && cellY(lastRow) >= H)
        --lastRow;
    if (firstColumn > lastColumn || firstRow > lastRow)
        return;

    int64_t columns = lastColumn - firstColumn + 1, rows = lastRow - firstRow + 1;
    auto value = [&](int64_t i, int64_t j) { return map.values[size_t(i * nr + j)]; };
    // More cells than pixels: the picture takes one cell per pixel, the one a
    // stretch without smoothing would have shown there.
    // Compared as doubles: cells far larger than the plot make a product no
    // integer holds.
    auto fewer = [](int64_t cells, float size) {
        double pixels = std::ceil(double(cells) * double(size)) + 1;
        return pixels < double(cells) ? int64_t(pixels) : cells;
    };
    int64_t across = fewer(columns, cw), down = fewer(rows, ch);
    static std::vector<uint32_t> pixels;
    pixels.assign(size_t(across * down), 0);
    for (int64_t y = 0; y < down; ++y) {
        int64_t j = firstRow + (2 * y + 1) * rows / (2 * down);
        for (int64_t x = 0; x < across; ++x) {
            int64_t i = firstColumn + (2 * x + 1) * columns / (2 * across);
            double v = value(i, j);
            if (std::isfinite(v))
                pixels[size_t(y * across + x)] = cellColour(map, v);
        }
    }
    drawGraphCellImage(dc, pixels.data(), int(across), int(down), cellX(firstColumn), cellY(firstRow),
                       float(columns) * cw, float(rows) * ch);

    if (map.valuesShown == 1) {
        int64_t w0 = 0;
        measureGraphText(dc, L"-.0", &w0, nullptr, map.font);
        if (nearestGraphInt(cw) >= w0) {
            int64_t t = int64_t(cw);
            for (int64_t j = firstRow; j <= lastRow; ++j)
                for (int64_t i = firstColumn; i <= lastColumn; ++i) {
                    double v = value(i, j);
                    if (!std::isfinite(v))
                        continue;
                    GraphCellText &cached = map.cellTexts[size_t(i * nr + j)];
                    if (cached.width != t) {
                        cached.text = formatGraphValue(dc, v, nearestGraphInt(cw), map.font);
                        cached.width = t;
                    }
                    if (cached.text.empty())
                        continue;
                    int64_t tw = 0, th = 0;
                    measureGraphText(dc, cached.text.c_str(), &tw, &th, map.font);
                    float x = cellX(i), y = cellY(j);
                    DWORD textColour = lightnessOf(cellColour(map, v)) <= 90 ? 0xFFFFFFFF : 0xFF000000;
                    GraphClipRect clip(dc, int(nearestGraphInt(x)), int(nearestGraphInt(y)),
                                       int(nearestGraphInt(double(x) + cw)), int(nearestGraphInt(double(y) + ch)));
                    drawGraphText(dc, x + cw / 2 - float(tw) / 2, y + ch / 2 - float(th) / 2, cached.text.c_str(),
                                  textColour, map.font, nullptr);
                }
        }
    }

    if (map.cellBordersShown == 1) {
        double s = double(map.cellBorderWidth) * currentGraphQuality().scale;
        double bw = std::ceil(s), hf = std::floor(s / 2), hc = std::ceil(s / 2);
        if (!(cw > 2 * bw && ch > 2 * bw))
            return;
        auto awayFromZero = [](double v) { return std::round(v); };
        float width = float(map.cellBorderWidth);
        for (int64_t j = firstRow; j <= lastRow + 1; ++j) {
            double y = double(top) + double(j) * ch;
            if (j == nr - 1)
                fillGraphHBar(dc, float(left - hf), float(awayFromZero(y) - hc), float(right - left + 2 * hf), width,
                              map.cellBorderColour, 1);
            else
                fillGraphHBar(dc, float(left - hf), float(std::floor(y) - hf), float(right - left + hf), width,
                              map.cellBorderColour, 1);
        }
        for (int64_t i = firstColumn; i <= lastColumn + 1; ++i) {
            double x = double(left) + double(i) * cw;
            if (i == nc - 1)
                fillGraphVBar(dc, float(awayFromZero(x) - hc), float(top - hf), float(bottom - top + 2 * hf), width,
                              map.cellBorderColour, 1);
            else
                fillGraphVBar(dc, float(std::floor(x) - hf), float(top - hf), float(bottom - top + hf), width,
                              map.cellBorderColour, 1);
        }
    }
}
