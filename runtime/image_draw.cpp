// image_draw.cpp - drawing on one image at a time per thread: plot, fill,
// flood fill and drawing one image onto another, in four modes.
//
// Mode table (source = the colour or image pixel drawn, target = what the
// image holds there; colours packed r | g << 8 | b << 16 | a << 24):
//   Blend         source over target (straight alpha; premultiplied targets
//                 are blended in their own form)
//   AllChannels   target = source, all four channels
//   AlphaOnly     target alpha = source alpha, colour channels kept
//   CustomFilter  target = filter(x, y, source, target), all four channels
// 24-bit targets have no alpha: AlphaOnly changes nothing on them.
#include "runtime/image.h"
#include "runtime/image_internal.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace rt {

namespace {

struct DrawState {
    Image *target = nullptr;
    DrawMode mode = DrawMode::Blend;
    DrawFilter filter = nullptr;
};
thread_local DrawState drawState;

unsigned char *pixelAt(const Image *image, int x, int y)
{
    return imageRow(image, y) + std::size_t(x) * std::size_t(image->depth / 8);
}

std::uint32_t readPixel(const Image *image, int x, int y)
{
    const unsigned char *p = pixelAt(image, x, y);
    return rgba(p[2], p[1], p[0], image->depth == 32 ? p[3] : 255);
}

unsigned channel(std::uint32_t colour, int shift)
{
    return (colour >> shift) & 0xFF;
}

std::uint32_t blend(std::uint32_t source, std::uint32_t target, bool premultipliedTarget)
{
    unsigned sa = channel(source, 24);
    if (sa == 255)
        return source;
    if (sa == 0)
        return target;
    unsigned ta = channel(target, 24);
    double s = sa / 255.0, t = ta / 255.0;
    double outAlpha = s + t * (1 - s);
    unsigned out[3];
    for (int i = 0; i < 3; ++i) {
        double sc = channel(source, 8 * i), tc = channel(target, 8 * i);
        double v = premultipliedTarget ? sc * s + tc * (1 - s) : (sc * s + tc * t * (1 - s)) / outAlpha;
        out[i] = unsigned(std::nearbyint(v > 255 ? 255 : v));
    }
    return rgba(out[0], out[1], out[2], unsigned(std::nearbyint(outAlpha * 255)));
}

// Writes one pixel of the target in the current mode (x, y inside the target).
void writePixel(int x, int y, std::uint32_t source)
{
    const DrawState &s = drawState;
    unsigned char *p = pixelAt(s.target, x, y);
    const bool hasAlpha = s.target->depth == 32;
    std::uint32_t out = source;
    switch (s.mode) {
    case DrawMode::AlphaOnly:
        if (hasAlpha)
            p[3] = static_cast<unsigned char>(channel(source, 24));
        return;
    case DrawMode::AllChannels:
        break;
    case DrawMode::CustomFilter:
        if (s.filter)
            out = s.filter(x, y, source, readPixel(s.target, x, y));
        break;
    case DrawMode::Blend:
        out = blend(source, readPixel(s.target, x, y), s.target->premultiplied);
        break;
    }
    p[0] = static_cast<unsigned char>(channel(out, 16));
    p[1] = static_cast<unsigned char>(channel(out, 8));
    p[2] = static_cast<unsigned char>(channel(out, 0));
    if (hasAlpha)
        p[3] = static_cast<unsigned char>(channel(out, 24));
}

bool inside(int x, int y)
{
    const Image *t = drawState.target;
    return t && x >= 0 && y >= 0 && x < t->width && y < t->height;
}

}  // namespace

void forgetDrawingTarget(const Image *image)
{
    if (drawState.target == image)
        drawState = DrawState();
}

bool startDrawing(Image *image)
{
    drawState = DrawState();
    if (!isImage(image) || (image->depth != 24 && image->depth != 32))
        return false;
    GdiFlush();  // GDI output queued for the image's DC must land before we write
    drawState.target = image;
    return true;
}

void stopDrawing()
{
    drawState = DrawState();
}

void setDrawMode(DrawMode mode)
{
    drawState.mode = mode;
}

void setDrawFilter(DrawFilter filter)
{
    drawState.filter = filter;
}

void plot(int x, int y, std::uint32_t colour)
{
    if (inside(x, y))
        writePixel(x, y, colour);
}

std::uint32_t pixel(int x, int y)
{
    return inside(x, y) ? readPixel(drawState.target, x, y) : 0;
}

void fillRect(int x, int y, int width, int height, std::uint32_t colour)
{
    const Image *t = drawState.target;
    if (!t || width <= 0 || height <= 0)
        return;
    int left = std::max(x, 0), top = std::max(y, 0);
    int right = int(std::min<std::int64_t>(std::int64_t(x) + width, t->width));
    int bottom = int(std::min<std::int64_t>(std::int64_t(y) + height, t->height));
    for (int row = top; row < bottom; ++row)
        for (int col = left; col < right; ++col)
            writePixel(col, row, colour);
}

void floodFill(int x, int y, std::uint32_t colour)
{
    const Image *t = drawState.target;
    if (!inside(x, y))
        return;
    // The area is found first and written afterwards, so a mode whose result
    // equals the old colour (or depends on it) cannot make the walk loop.
    const std::uint32_t old = readPixel(t, x, y);
    const int w = t->width, h = t->height;
    std::vector<unsigned char> inArea(std::size_t(w) * std::size_t(h), 0);
    std::vector<std::pair<int, int>> stack{{x, y}};
    while (!stack.empty()) {
        auto [sx, sy] = stack.back();
        stack.pop_back();
        // Widen to the whole run of the row, then queue the rows above and below.
        int left = sx, right = sx;
        while (left > 0 && !inArea[std::size_t(sy) * w + std::size_t(left - 1)] && readPixel(t, left - 1, sy) == old)
            --left;
        while (right + 1 < w && !inArea[std::size_t(sy) * w + std::size_t(right + 1)] &&
               readPixel(t, right + 1, sy) == old)
            ++right;
        for (int cx = left; cx <= right; ++cx)
            inArea[std::size_t(sy) * w + std::size_t(cx)] = 1;
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            for (int cx = left; cx <= right; ++cx)
                if (!inArea[std::size_t(ny) * w + std::size_t(cx)] && readPixel(t, cx, ny) == old &&
                    (cx == left || inArea[std::size_t(ny) * w + std::size_t(cx - 1)] || readPixel(t, cx - 1, ny) != old))
                    stack.emplace_back(cx, ny);
        }
    }
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            if (inArea[std::size_t(row) * w + std::size_t(col)])
                writePixel(col, row, colour);
}

void drawImage(const Image *source, int x, int y)
{
    const Image *t = drawState.target;
    if (!t || !isImage(source) || (source->depth != 24 && source->depth != 32))
        return;
    GdiFlush();
    int left = std::max(x, 0), top = std::max(y, 0);
    int right = int(std::min<std::int64_t>(std::int64_t(x) + source->width, t->width));
    int bottom = int(std::min<std::int64_t>(std::int64_t(y) + source->height, t->height));
    // Drawing an image onto itself reads pixels this loop may already have
    // written: work from a copy then.
    std::vector<std::uint32_t> copy;
    if (source == t) {
        copy.resize(std::size_t(source->width) * std::size_t(source->height));
        for (int row = 0; row < source->height; ++row)
            for (int col = 0; col < source->width; ++col)
                copy[std::size_t(row) * source->width + std::size_t(col)] = readPixel(source, col, row);
    }
    for (int row = top; row < bottom; ++row)
        for (int col = left; col < right; ++col) {
            int sx = col - x, sy = row - y;
            std::uint32_t colour =
                copy.empty() ? readPixel(source, sx, sy) : copy[std::size_t(sy) * source->width + std::size_t(sx)];
            writePixel(col, row, colour);
        }
}

}  // namespace rt
