// border_masks.cpp - border masks: which parts of a holder are cut away.
//
// In a mask every pixel whose 32-bit value is not 0 is cut away. A mask is a
// bitmap given by the application or derived from the border image itself
// (createEdgeMaskImage); it is cut into the same eight pieces as the border
// image, each piece becomes the region of its cut-away pixels, and for a
// holder's size the pieces are laid out like the border image and subtracted
// from its rectangle (getBorderMaskRegion). Regions are built from runs of a
// row, and never for absurdly large images.
#include "core/border_masks.h"
#include "core/border_images.h"
#include "core/image_convert.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// Largest image, in pixels, whose region is built (64 M pixels, 256 MB of pixel data).
static const int64_t maxRegionPixels = int64_t(1) << 26;
// Rectangles handed to one ExtCreateRegion call.
static const size_t regionBatch = 2000;

static void appendRects(HRGN &region, const std::vector<RECT> &rects)
{
    std::vector<char> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    RGNDATA *rd = reinterpret_cast<RGNDATA *>(data.data());
    rd->rdh.dwSize = sizeof(RGNDATAHEADER);
    rd->rdh.iType = RDH_RECTANGLES;
    rd->rdh.nCount = DWORD(rects.size());
    rd->rdh.nRgnSize = DWORD(rects.size() * sizeof(RECT));
    RECT bound = rects.front();
    for (const RECT &r : rects) {
        bound.left = std::min(bound.left, r.left);
        bound.top = std::min(bound.top, r.top);
        bound.right = std::max(bound.right, r.right);
        bound.bottom = std::max(bound.bottom, r.bottom);
    }
    rd->rdh.rcBound = bound;
    std::copy(rects.begin(), rects.end(), reinterpret_cast<RECT *>(rd->Buffer));
    HRGN part = ExtCreateRegion(nullptr, DWORD(data.size()), rd);
    if (!part)
        return;
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
}

HRGN regionFromPixels(const uint32_t *pixels, int width, const RECT &rect, uint32_t key)
{
    int64_t w = int64_t(rect.right) - rect.left, h = int64_t(rect.bottom) - rect.top;
    if (w < 0 || h < 0 || w * h > maxRegionPixels)
        return nullptr;
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (!region)
        return nullptr;
    std::vector<RECT> rects;
    for (int y = 0; y < int(h); ++y) {
        const uint32_t *row = pixels + size_t(rect.top + y) * size_t(width) + size_t(rect.left);
        for (int x = 0; x < int(w);) {
            if (row[x] == key) {
                ++x;
                continue;
            }
            int start = x;
            while (x < int(w) && row[x] != key)
                ++x;
            rects.push_back(RECT{start, y, x, y + 1});
            if (rects.size() == regionBatch) {
                appendRects(region, rects);
                rects.clear();
            }
        }
    }
    if (!rects.empty())
        appendRects(region, rects);
    return region;
}

HRGN createRegionFromBitmap(HBITMAP image, uint32_t key)
{
    BitmapFacts facts = {};
    if (!image || !getBitmapFacts(image, &facts) || facts.width < 1 || facts.height < 1 ||
        int64_t(facts.width) * int64_t(facts.height) > maxRegionPixels)
        return nullptr;
    std::vector<uint32_t> pixels;
    if (!readBitmapPixels32(image, facts.width, facts.height, pixels))
        return nullptr;
    // The bottom row is left out: a mask piece is copied one row higher than
    // the piece so that the region covers the piece exactly.
    RECT rows = {0, 0, facts.width, facts.height - 1};
    return regionFromPixels(pixels.data(), facts.width, rows, key);
}

// ---- The mask derived from a border image ------------------------------------------

static const uint32_t opaqueWhite = 0xFFFFFFFFu;
// Luminance or alpha steps within which a pixel resembles a probe's edge pixel.
static const int edgeMaskTolerance = 80;

// Turns the 4-connected area of pixels with the start pixel's red, green and
// blue into opaque white.
static void floodFillWhite(uint32_t *pixels, int width, int height, int startX, int startY)
{
    if (startX < 0 || startY < 0 || startX >= width || startY >= height)
        return;
    const uint32_t rgb = pixels[size_t(startY) * width + startX] & 0xFFFFFF;
    if (rgb == 0xFFFFFF)
        return;
    auto matches = [&](int x, int y) { return (pixels[size_t(y) * width + x] & 0xFFFFFF) == rgb; };
    std::vector<std::pair<int, int>> stack{{startX, startY}};
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        if (!matches(x, y))
            continue;
        int l = x, r = x;
        while (l > 0 && matches(l - 1, y))
            --l;
        while (r + 1 < width && matches(r + 1, y))
            ++r;
        for (int i = l; i <= r; ++i)
            pixels[size_t(y) * width + i] = opaqueWhite;
        for (int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= height)
                continue;
            for (int i = l; i <= r; ++i)
                if (matches(i, ny) && (i == l || !matches(i - 1, ny)))
                    stack.push_back({i, ny});
        }
    }
}

HBITMAP createEdgeMaskImage(HANDLE image)
{
    int w = 0, h = 0;
    bool hasAlpha = false;
    std::vector<uint32_t> pixels;
    if (!readImagePixels(image, &w, &h, &hasAlpha, pixels))
        return nullptr;
    auto alphaOf = [hasAlpha](uint32_t p) { return hasAlpha ? int(p >> 24) : 0; };

    // The probes take the darkest or most opaque pixel on each line.
    EdgeProbe probes[4];
    startEdgeProbes(w, h, probes);
    for (;;) {
        for (int i = 0; i < 4; ++i) {
            uint32_t p = probePixel(pixels, w, h, probes[i].x, probes[i].y);
            int lum = pixelLuminance(p), alpha = alphaOf(p);
            if (lum <= probes[i].bestLuminance || alpha > probes[i].bestAlpha) {
                probes[i].bestLuminance = lum;
                probes[i].bestAlpha = alpha;
                markBestInward(probes[i], i);
            }
        }
        if (!stepEdgeProbes(w, h, probes))
            break;
    }
    const int innerLeft = probes[PROBE_LEFT].bestX, innerRight = probes[PROBE_RIGHT].bestX;
    const int innerTop = probes[PROBE_TOP].bestY, innerBottom = probes[PROBE_BOTTOM].bestY;

    uint32_t *out = nullptr;
    HBITMAP mask = createDibSection32(w, h, &out);
    if (!mask)
        return nullptr;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t &o = out[size_t(y) * w + x];
            if (x < innerLeft || x > innerRight || y < innerTop || y > innerBottom) {
                o = opaqueWhite;
                continue;
            }
            uint32_t p = pixels[size_t(y) * w + x];
            int lum = pixelLuminance(p), alpha = alphaOf(p);
            bool edgeLike = false;
            for (const EdgeProbe &probe : probes)
                edgeLike = edgeLike || (std::abs(lum - probe.bestLuminance) <= edgeMaskTolerance &&
                                        std::abs(alpha - probe.bestAlpha) <= edgeMaskTolerance);
            o = edgeLike ? opaqueWhite : 0;
        }
    }
    // Pockets between the inner rectangle's corners and a rounded edge.
    floodFillWhite(out, w, h, innerLeft, innerTop);
    floodFillWhite(out, w, h, innerRight, innerTop);
    floodFillWhite(out, w, h, innerLeft, innerBottom);
    floodFillWhite(out, w, h, innerRight, innerBottom);
    GdiFlush();
    return mask;
}

// ---- The composed shape -------------------------------------------------------------

static void subtractPiece(HRGN shape, const BorderPiece &piece, int x, int y)
{
    if (!piece.handle)
        return;
    HRGN region = static_cast<HRGN>(piece.handle);
    OffsetRgn(region, x, y);
    CombineRgn(shape, shape, region, RGN_DIFF);
    OffsetRgn(region, -x, -y);
}

// Tiles an edge piece from..to along x (horizontal) or y; at least one tile,
// and only one when the piece has no length (stepping by 0 would never end).
static void subtractEdge(HRGN shape, const BorderPiece &piece, bool horizontal, int from, int to, int across)
{
    int length = horizontal ? piece.width : piece.height;
    int p = from;
    do {
        subtractPiece(shape, piece, horizontal ? p : across, horizontal ? across : p);
        p += length;
    } while (length > 0 && p < to);
}

HRGN getBorderMaskRegion(ImageSet *set, int left, int top, int right, int bottom)
{
    if (!set || set->maskKey.empty())
        return nullptr;
    BorderMaskSet *shown = borderMaskOf(set, set->maskKey);
    if (!shown)
        return nullptr;
    BorderMaskSet &mask = *shown;
    const int w = right - left, h = bottom - top;
    if (mask.shapeRegion && mask.shapeWidth == w && mask.shapeHeight == h)
        return mask.shapeRegion;
    if (mask.shapeRegion)
        DeleteObject(mask.shapeRegion);
    HRGN shape = CreateRectRgn(0, 0, w, h);
    mask.shapeRegion = shape;
    if (!shape)
        return nullptr;
    const BorderPiece *p = mask.pieces;
    const BorderPiece &tl = p[PIECE_TOPLEFT], &tr = p[PIECE_TOPRIGHT];
    const BorderPiece &bl = p[PIECE_BOTTOMLEFT], &br = p[PIECE_BOTTOMRIGHT];
    subtractPiece(shape, tl, 0, 0);
    subtractEdge(shape, p[PIECE_TOP], true, tl.width, w - tr.width, 0);
    subtractPiece(shape, tr, w - tr.width, 0);
    subtractEdge(shape, p[PIECE_LEFT], false, tl.height, h - bl.height, 0);
    subtractEdge(shape, p[PIECE_RIGHT], false, tr.height, h - br.height, w - p[PIECE_RIGHT].width);
    subtractPiece(shape, bl, 0, h - bl.height);
    subtractEdge(shape, p[PIECE_BOTTOM], true, bl.width, w - br.width, h - p[PIECE_BOTTOM].height);
    subtractPiece(shape, br, w - br.width, h - br.height);
    mask.shapeWidth = w;
    mask.shapeHeight = h;
    return shape;
}
