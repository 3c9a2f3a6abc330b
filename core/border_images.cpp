// border_images.cpp - nine-part border images.
//
// Sections:
//   1. Image sets: creation, reference counts, release
//   2. Edge probes and slice-rectangle detection
//   3. Cutting: prepareBorderImage with its per-bitmap cache
//   4. Drawing: drawBorderImage
//
// A border image is cut along a slice rectangle into four corners and four
// edges (the centre is never cut). The cut is cached in the holder's set under
// the decimal text of the source bitmap handle, together with a CRC-32 of the
// source pixels, and redone only when the pixels or the slice rectangle change.
// Pieces of zero width or height are kept as empty pieces: they are neither
// drawn nor tiled, so that a 1 or 2 pixel image or a centre of zero size ends
// promptly.
#include "core/border_images.h"
#include "core/border_masks.h"
#include "core/image_convert.h"
#include "core/image_derivatives.h"
#include "ostrel.h"
#include "runtime/image.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>
#include "runtime/crc32.h"
#include "runtime/selected_object.h"
#include "core/toolkit.h"

std::list<ImageSet> imageSetList;
std::unordered_map<std::wstring, int64_t> imageSetRefMap;

// ---- 1. Image sets ------------------------------------------------------------------

ImageSet *createImageSet()
{
    try {
        imageSetList.emplace_back();
        ImageSet *set = &imageSetList.back();
        imageSetRefMap[handleKey(set)] = 1;
        return set;
    } catch (...) {
        return nullptr;
    }
}

static void freePieceHandles(BorderPieceSet &pieces)
{
    for (BorderPiece &piece : pieces.pieces) {
        if (piece.handle)
            ImageList_Destroy(static_cast<HIMAGELIST>(piece.handle));
        if (piece.stretchBitmap)
            DeleteObject(piece.stretchBitmap);
        if (piece.tileStrip)
            DeleteObject(piece.tileStrip);
        piece = BorderPiece();
    }
}

static void freeMaskHandles(BorderMaskSet &mask)
{
    for (BorderPiece &piece : mask.pieces) {
        if (piece.handle)
            DeleteObject(piece.handle);
        piece = BorderPiece();
    }
    if (mask.shapeRegion)
        DeleteObject(mask.shapeRegion);
    mask.shapeRegion = nullptr;
    mask.shapeWidth = mask.shapeHeight = 0;
}

// Frees every cached piece of the set and empties its maps; returns how many
// piece and mask sets there were. Null when the set still has other holders.
static int dropHolder(ImageSet *set, bool *last)
{
    *last = false;
    std::wstring key = handleKey(set);
    auto count = imageSetRefMap.find(key);
    if (count != imageSetRefMap.end() && count->second > 1) {
        --count->second;
        return 0;
    }
    int freed = 0;
    for (auto &entry : set->pieceSets) {
        freePieceHandles(entry.second);
        ++freed;
    }
    for (auto &entry : set->maskSets) {
        freeMaskHandles(entry.second);
        ++freed;
    }
    for (auto *shared : {&set->sharedPieces, &set->sharedMasks}) {
        for (auto &entry : *shared) {
            dropImageDerivative(entry.second);
            ++freed;
        }
        shared->clear();
    }
    set->pieceSets.clear();
    set->maskSets.clear();
    if (count != imageSetRefMap.end())
        imageSetRefMap.erase(count);
    *last = true;
    return freed;
}

int releaseImageSet(ImageSet *set)
{
    if (!set)
        return 0;
    bool last = false;
    dropHolder(set, &last);
    if (last)
        imageSetList.remove_if([set](const ImageSet &s) { return &s == set; });
    return 0;
}

int releaseImageSetCounted(ImageSet *set)
{
    if (!set)
        return 0;
    bool last = false;
    return dropHolder(set, &last);
}

int64_t roundUpToPowerOfTwo(int64_t n)
{
    n -= 1;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

int64_t checksumMemoryBlock(const void *address, uint32_t length)
{
    return int64_t(rt::crc32(address, length));
}

// CRC-32 of a DIB section's pixel memory (whole padded rows); 0 without memory.
static int64_t bitmapChecksum(const BitmapFacts &facts)
{
    if (!facts.bits)
        return 0;
    GdiFlush();  // drawing on the bitmap through a DC may still be batched
    uint64_t stride = (uint64_t(facts.width) * uint64_t(facts.bitsPerPixel) + 31) / 32 * 4;
    uint64_t length = stride * uint64_t(facts.height);
    if (length > 0xFFFFFFFFull)
        return 0;
    return checksumMemoryBlock(facts.bits, uint32_t(length));
}

// ---- 2. Edge probes and detection ------------------------------------------------

int pixelLuminance(uint32_t pixel)
{
    double r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    float l = float(0.2989 * r + 0.587 * g + 0.114 * b);
    return int(lrintf(l));
}

void startEdgeProbes(int width, int height, EdgeProbe probes[4])
{
    const int startX[4] = {width / 2, 0, width / 2, width - 1};
    const int startY[4] = {0, height / 2, height - 1, height / 2};
    for (int i = 0; i < 4; ++i) {
        probes[i] = EdgeProbe();
        probes[i].x = startX[i];
        probes[i].y = startY[i];
        probes[i].bestLuminance = 255;
        probes[i].bestAlpha = 0;
        probes[i].bestX = startX[i];
        probes[i].bestY = startY[i];
    }
}

// Steps every probe one pixel towards the centre where it can; false when the
// right-hand probe could not step (which ends a pass after this round).
bool stepEdgeProbes(int width, int height, EdgeProbe probes[4])
{
    const int cx = width / 2, cy = height / 2;
    if (probes[PROBE_TOP].y < cy)
        ++probes[PROBE_TOP].y;
    if (probes[PROBE_LEFT].x < cx)
        ++probes[PROBE_LEFT].x;
    if (probes[PROBE_BOTTOM].y > cy)
        --probes[PROBE_BOTTOM].y;
    if (probes[PROBE_RIGHT].x > cx) {
        --probes[PROBE_RIGHT].x;
        return true;
    }
    return false;
}

// The position one step further in than the probe's current pixel.
void markBestInward(EdgeProbe &probe, int which)
{
    probe.bestX = probe.x + (which == PROBE_LEFT ? 1 : which == PROBE_RIGHT ? -1 : 0);
    probe.bestY = probe.y + (which == PROBE_TOP ? 1 : which == PROBE_BOTTOM ? -1 : 0);
}

uint32_t probePixel(const std::vector<uint32_t> &pixels, int width, int height, int x, int y)
{
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return pixels[size_t(y) * size_t(width) + size_t(x)];
}

// Reads the pixels of an icon's colour bitmap or of a bitmap, top row first.
bool readImagePixels(HANDLE image, int *width, int *height, bool *hasAlpha, std::vector<uint32_t> &pixels)
{
    ICONINFO iconInfo = {};
    bool icon = image && GetIconInfo(static_cast<HICON>(image), &iconInfo);
    HBITMAP bitmap = icon ? iconInfo.hbmColor : static_cast<HBITMAP>(image);
    BitmapFacts facts = {};
    bool ok = bitmap && getBitmapFacts(bitmap, &facts) && facts.width >= 1 && facts.height >= 1 &&
              readBitmapPixels32(bitmap, facts.width, facts.height, pixels);
    if (icon) {
        if (iconInfo.hbmColor)
            DeleteObject(iconInfo.hbmColor);
        if (iconInfo.hbmMask)
            DeleteObject(iconInfo.hbmMask);
    }
    if (!ok)
        return false;
    *width = facts.width;
    *height = facts.height;
    *hasAlpha = facts.bitsPerPixel == 32;
    return true;
}

// Luminance steps within which a probe pixel matches the centre.
static const int insetTolerance = 20;

int detectBorderInsets(HANDLE image, SliceRect *sliceRect)
{
    int w = 0, h = 0;
    bool hasAlpha = false;
    std::vector<uint32_t> pixels;
    if (!readImagePixels(image, &w, &h, &hasAlpha, pixels))
        return 0;

    // First pass: each probe finds the darkest, most opaque pixel on its line.
    EdgeProbe probes[4];
    startEdgeProbes(w, h, probes);
    for (;;) {
        for (int i = 0; i < 4; ++i) {
            uint32_t p = probePixel(pixels, w, h, probes[i].x, probes[i].y);
            int lum = pixelLuminance(p), alpha = hasAlpha ? int(p >> 24) : 0;
            if (lum <= probes[i].bestLuminance && alpha >= probes[i].bestAlpha) {
                probes[i].bestLuminance = lum;
                probes[i].bestAlpha = alpha;
                markBestInward(probes[i], i);
            }
        }
        if (!stepEdgeProbes(w, h, probes))
            break;
    }

    // Second pass: from there, inwards to the first pixel that looks like the centre.
    uint32_t centre = probePixel(pixels, w, h, w / 2, h / 2);
    int centreLum = pixelLuminance(centre), centreAlpha = hasAlpha ? int(centre >> 24) : 255;
    for (EdgeProbe &probe : probes) {
        // A bitmap under 3 pixels can put the best position outside it: hold it inside.
        probe.x = probe.bestX = std::clamp(probe.bestX, 0, w - 1);
        probe.y = probe.bestY = std::clamp(probe.bestY, 0, h - 1);
        probe.matched = false;
    }
    for (;;) {
        for (EdgeProbe &probe : probes) {
            if (probe.matched)
                continue;
            uint32_t p = probePixel(pixels, w, h, probe.x, probe.y);
            int lum = pixelLuminance(p), alpha = hasAlpha ? int(p >> 24) : 255;
            if ((std::abs(lum - centreLum) <= insetTolerance && centreAlpha == 255) || alpha == centreAlpha) {
                probe.bestX = probe.x;
                probe.bestY = probe.y;
                probe.matched = true;
            }
        }
        if (!stepEdgeProbes(w, h, probes))
            break;
    }

    sliceRect->left = probes[PROBE_LEFT].bestX + 1;
    sliceRect->top = probes[PROBE_TOP].bestY + 1;
    sliceRect->right = probes[PROBE_RIGHT].bestX - 1;
    sliceRect->bottom = probes[PROBE_BOTTOM].bestY - 1;
    return 1;
}

// ---- 3. Cutting -------------------------------------------------------------------------

static bool sliceFits(const SliceRect &r, int width, int height)
{
    return 0 <= r.left && r.left <= r.right && r.right <= width && 0 <= r.top && r.top <= r.bottom &&
           r.bottom <= height;
}

static bool sameSlice(const SliceRect &a, const SliceRect &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A DIB section with pixel memory and a positive size.
static bool isUsableDib(HBITMAP bitmap, BitmapFacts *facts)
{
    return bitmap && getBitmapFacts(bitmap, facts) && facts->width > 0 && facts->height > 0 && facts->bits;
}

void pieceRect(const SliceRect &r, int width, int height, int piece, RECT *out)
{
    const int xs[3] = {0, r.left, r.right}, ws[3] = {r.left, r.right - r.left, width - r.right};
    const int ys[3] = {0, r.top, r.bottom}, hs[3] = {r.top, r.bottom - r.top, height - r.bottom};
    // Column and row of each piece, in the order of BorderPieceIndex.
    static const int column[PIECE_COUNT] = {0, 2, 0, 2, 1, 0, 2, 1};
    static const int row[PIECE_COUNT] = {0, 0, 2, 2, 0, 1, 1, 2};
    out->left = xs[column[piece]];
    out->top = ys[row[piece]];
    out->right = out->left + std::max(0, ws[column[piece]]);
    out->bottom = out->top + std::max(0, hs[row[piece]]);
}

// Rows or columns of a piece's pixels grouped into runs that are all opaque,
// all clear or neither.
static std::vector<PieceBand> pieceBands(const uint32_t *bits, int width, int height, bool rows)
{
    std::vector<PieceBand> bands;
    const int count = rows ? height : width, length = rows ? width : height;
    for (int i = 0; i < count; ++i) {
        bool allOpaque = true, allClear = true;
        for (int j = 0; j < length; ++j) {
            uint32_t alpha = bits[rows ? size_t(i) * width + j : size_t(j) * width + i] >> 24;
            allOpaque = allOpaque && alpha == 255;
            allClear = allClear && alpha == 0;
        }
        PieceBandKind kind = allOpaque ? BAND_OPAQUE : allClear ? BAND_CLEAR : BAND_MIXED;
        if (!bands.empty() && bands.back().kind == kind)
            bands.back().to = i + 1;
        else
            bands.push_back(PieceBand{i, i + 1, kind});
    }
    return bands;
}

// Whether a piece runs along x (corners count as rows) or along y.
static bool runsAlongX(int piece)
{
    return piece != PIECE_LEFT && piece != PIECE_RIGHT;
}

// Cuts one piece of the image into a one-image list; returns the piece's
// 32-bit copy (for the stretch bitmap), or null for an empty piece.
static HBITMAP cutImagePiece(const std::vector<uint32_t> &pixels, int width, bool opaque, const RECT &rc,
                             bool bandsAreRows, BorderPiece &piece)
{
    piece.width = rc.right - rc.left;
    piece.height = rc.bottom - rc.top;
    if (piece.width < 1 || piece.height < 1)
        return nullptr;
    uint32_t *bits = nullptr;
    HBITMAP copy = createDibSection32(piece.width, piece.height, &bits);
    if (!copy)
        return nullptr;
    for (int y = 0; y < piece.height; ++y) {
        const uint32_t *src = &pixels[size_t(rc.top + y) * size_t(width) + size_t(rc.left)];
        uint32_t *dst = bits + size_t(y) * size_t(piece.width);
        for (int x = 0; x < piece.width; ++x)
            dst[x] = opaque ? src[x] | 0xFF000000u : src[x];
    }
    GdiFlush();
    // An image list takes a 32-bit image whose alpha is 0 throughout for one
    // without alpha and would draw it opaque: a mask of the fully transparent
    // pixels keeps such a piece (a clear corner, say) transparent.
    HBITMAP mask = nullptr;
    if (!opaque) {
        int stride = (piece.width + 15) / 16 * 2;
        std::vector<uint8_t> maskBits(size_t(stride) * size_t(piece.height), 0);
        for (int y = 0; y < piece.height; ++y)
            for (int x = 0; x < piece.width; ++x)
                if ((bits[size_t(y) * size_t(piece.width) + size_t(x)] >> 24) == 0)
                    maskBits[size_t(y) * stride + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        mask = CreateBitmap(piece.width, piece.height, 1, 1, maskBits.data());
    }
    HIMAGELIST list = ImageList_Create(piece.width, piece.height, ILC_COLOR32 | ILC_MASK, 0, 0);
    if (list)
        ImageList_Add(list, copy, mask);
    if (mask)
        DeleteObject(mask);
    piece.handle = list;
    piece.bands = pieceBands(bits, piece.width, piece.height, bandsAreRows);
    piece.sameAlongEdge = true;
    for (int y = 0; y < piece.height && piece.sameAlongEdge; ++y)
        for (int x = 0; x < piece.width && piece.sameAlongEdge; ++x)
            piece.sameAlongEdge =
                bits[size_t(y) * piece.width + x] == bits[bandsAreRows ? size_t(y) * piece.width : size_t(x)];
    return copy;
}

// Edges are tiled from strips of about this length, within this many pixels.
static const int stripTargetLength = 2048;
static const int stripPixelBudget = 32768;

// Repeats a short edge piece along the edge into its tile strip (copies of the
// premultiplied piece, so the strip's pixels are the tiles' pixels exactly).
static void makeTileStrip(BorderPiece &piece, bool horizontal)
{
    const int tile = horizontal ? piece.width : piece.height;
    const int thickness = horizontal ? piece.height : piece.width;
    if (!piece.stretchBitmap || tile < 1 || thickness < 1)
        return;
    const int tiles =
        std::min((stripTargetLength + tile - 1) / tile, std::max(1, stripPixelBudget / (tile * thickness)));
    if (tiles < 2)
        return;
    const int length = tile * tiles;
    HBITMAP strip = createDibSection32(horizontal ? length : thickness, horizontal ? thickness : length, nullptr);
    HDC source = strip ? CreateCompatibleDC(nullptr) : nullptr;
    HDC target = source ? CreateCompatibleDC(nullptr) : nullptr;
    if (!target) {
        if (source)
            DeleteDC(source);
        if (strip)
            DeleteObject(strip);
        return;
    }
    {
        SelectedObject sourceBitmap(source, piece.stretchBitmap), targetBitmap(target, strip);
        for (int i = 0; i < tiles; ++i)
            BitBlt(target, horizontal ? i * tile : 0, horizontal ? 0 : i * tile, piece.width, piece.height, source, 0,
                   0, SRCCOPY);
    }
    DeleteDC(source);
    DeleteDC(target);
    GdiFlush();
    piece.tileStrip = strip;
    piece.stripLength = length;
}

// Cuts the image into `pieces` (whose handles are freed first). Without a
// slice in hand it detects one, which then is in hand.
static bool cutImageInto(HBITMAP image, const BitmapFacts &facts, SliceRect &slice, bool &haveSlice,
                         BorderPieceSet &pieces)
{
    std::vector<uint32_t> pixels;
    if (!readBitmapPixels32(image, facts.width, facts.height, pixels))
        return false;
    freePieceHandles(pieces);
    if (!haveSlice) {
        detectBorderInsets(image, &slice);
        if (slice.right < slice.left) {
            slice.left = 1;
            slice.right = 2;
        }
        if (slice.bottom < slice.top) {
            slice.top = 1;
            slice.bottom = 2;
        }
        // A 1 or 2 pixel image cannot hold that rectangle: keep it inside, so
        // that pieces are empty rather than reaching outside the bitmap.
        slice.left = std::clamp(slice.left, 0, facts.width);
        slice.right = std::clamp(slice.right, slice.left, facts.width);
        slice.top = std::clamp(slice.top, 0, facts.height);
        slice.bottom = std::clamp(slice.bottom, slice.top, facts.height);
        haveSlice = true;
    }
    pieces.sliceRect = slice;
    pieces.checksum = bitmapChecksum(facts);
    // A source without alpha, or whose alpha is 0 throughout (drawn by GDI),
    // is opaque, as an image list would take it.
    bool opaque = facts.bitsPerPixel != 32 ||
                  std::none_of(pixels.begin(), pixels.end(), [](uint32_t p) { return (p >> 24) != 0; });
    for (int i = 0; i < PIECE_COUNT; ++i) {
        RECT rc;
        pieceRect(slice, facts.width, facts.height, i, &rc);
        HBITMAP copy = cutImagePiece(pixels, facts.width, opaque, rc, runsAlongX(i), pieces.pieces[i]);
        // Every piece gets its premultiplied copy, whatever the set's stretch
        // settings now are: a later preparation may switch an edge to
        // stretching while reusing this cut, and must not find a missing or
        // stale bitmap then; drawing blends every piece from it.
        if (copy)
            pieces.pieces[i].stretchBitmap = ConvertToAlphaBitmap(copy, ALPHABITMAP_PREMULTIPLY);
        if (copy)
            DeleteObject(copy);
        // A piece with pixels that the system would not make (its GDI table
        // full) would be missing from every paint: the cut fails instead, and
        // says so to whoever counts the refusals.
        const BorderPiece &made = pieces.pieces[i];
        if (rc.right > rc.left && rc.bottom > rc.top && (!made.stretchBitmap || !made.handle)) {
            rt::noteSystemRefusal();
            freePieceHandles(pieces);
            return false;
        }
        if (i >= PIECE_TOP)
            makeTileStrip(pieces.pieces[i], runsAlongX(i));
    }
    return true;
}

// Cuts a mask source (the border image's derived mask, or a mask bitmap) into
// `mask` (whose handles are freed first).
static bool cutMaskInto(HBITMAP source, SliceRect &slice, bool &haveSlice, BorderMaskSet &mask)
{
    BitmapFacts facts = {};
    std::vector<uint32_t> pixels;
    if (!source || !getBitmapFacts(source, &facts) || facts.width < 1 || facts.height < 1 ||
        !readBitmapPixels32(source, facts.width, facts.height, pixels))
        return false;
    freeMaskHandles(mask);
    if (!haveSlice) {
        detectBorderInsets(source, &slice);
        haveSlice = true;
    }
    if (!facts.bits || !sliceFits(slice, facts.width, facts.height))
        return false;
    mask.sliceRect = slice;
    mask.checksum = bitmapChecksum(facts);
    for (int i = 0; i < PIECE_COUNT; ++i) {
        RECT rc;
        pieceRect(slice, facts.width, facts.height, i, &rc);
        BorderPiece &piece = mask.pieces[i];
        piece.width = rc.right - rc.left;
        piece.height = rc.bottom - rc.top;
        piece.handle = regionFromPixels(pixels.data(), facts.width, rc, 0);
    }
    return true;
}

// Cuts the image into the set's own piece set under key.
static bool cutImage(ImageSet *set, HBITMAP image, const BitmapFacts &facts, const std::wstring &key, SliceRect &slice,
                     bool &haveSlice)
{
    BorderPieceSet cut;
    if (!cutImageInto(image, facts, slice, haveSlice, cut))
        return false;
    auto found = set->pieceSets.find(key);
    if (found != set->pieceSets.end())
        freePieceHandles(found->second);
    set->pieceSets[key] = cut;
    set->imageKey = key;
    return true;
}

// Cuts a mask source into the set's own mask set under key.
static bool cutMask(ImageSet *set, HBITMAP source, const std::wstring &key, SliceRect &slice, bool &haveSlice)
{
    BorderMaskSet cut;
    if (!cutMaskInto(source, slice, haveSlice, cut)) {
        freeMaskHandles(cut);
        return false;
    }
    auto found = set->maskSets.find(key);
    if (found != set->maskSets.end())
        freeMaskHandles(found->second);
    set->maskSets[key] = cut;
    set->maskKey = key;
    return true;
}

// ---- Shared cuts of steady images --------------------------------------------------------

namespace {

void releaseSharedPieces(void *object)
{
    auto *pieces = static_cast<BorderPieceSet *>(object);
    freePieceHandles(*pieces);
    delete pieces;
}

void releaseSharedMask(void *object)
{
    auto *mask = static_cast<BorderMaskSet *>(object);
    freeMaskHandles(*mask);
    delete mask;
}

void sliceParams(const SliceRect *slice, int64_t params[4])
{
    params[0] = slice ? slice->left : -1;
    params[1] = slice ? slice->top : -1;
    params[2] = slice ? slice->right : -1;
    params[3] = slice ? slice->bottom : -1;
}

// The set holds `derivative` under key in `held` (the hold passes to the set)
// and lets the one it held there before go.
void holdUnderKey(std::unordered_map<std::wstring, ImageDerivative *> &held, const std::wstring &key,
                  ImageDerivative *derivative)
{
    ImageDerivative *&slot = held[key];
    if (slot)
        dropImageDerivative(slot);
    slot = derivative;
}

// Lets go the shared cut held under key, if any.
void dropSharedUnder(std::unordered_map<std::wstring, ImageDerivative *> &held, const std::wstring &key)
{
    auto found = held.find(key);
    if (found == held.end())
        return;
    dropImageDerivative(found->second);
    held.erase(found);
}

// Lets go the shared cuts the set's keys no longer name.
void dropUnshown(std::unordered_map<std::wstring, ImageDerivative *> &held, const std::wstring &shown)
{
    for (auto at = held.begin(); at != held.end();) {
        if (at->first == shown) {
            ++at;
            continue;
        }
        dropImageDerivative(at->second);
        at = held.erase(at);
    }
}

// The shared cut of a steady image: the one the set shows under key when no
// slice is given or it was cut along the given one, else the image's cut
// along that slice (or the detected one), made now when the image has none.
// Within the set, key then names it. With a slice made now, it is in hand.
bool shareImageCut(ImageSet *set, HBITMAP image, const BitmapFacts &facts, const std::wstring &key, SliceRect &slice,
                   bool &haveSlice)
{
    auto held = set->sharedPieces.find(key);
    if (held != set->sharedPieces.end()) {
        const auto *pieces = static_cast<const BorderPieceSet *>(imageDerivativeObject(held->second));
        if (!haveSlice || sameSlice(slice, pieces->sliceRect))
            return true;
    }
    int64_t params[4];
    sliceParams(haveSlice ? &slice : nullptr, params);
    ImageDerivative *cut = holdImageDerivative(image, DERIVED_BORDER_CUT, params);
    if (!cut) {
        auto *pieces = new (std::nothrow) BorderPieceSet;
        if (!pieces || !cutImageInto(image, facts, slice, haveSlice, *pieces)) {
            if (pieces)
                releaseSharedPieces(pieces);
            return false;
        }
        cut = addImageDerivative(image, DERIVED_BORDER_CUT, params, pieces, releaseSharedPieces);
        if (!cut) {
            releaseSharedPieces(pieces);
            return false;
        }
    }
    holdUnderKey(set->sharedPieces, key, cut);
    return true;
}

// The shared cut of a mask of a steady source (a mask bitmap, or the edge of
// a border image), under key in the set's masks.
bool shareMaskCut(ImageSet *set, HBITMAP source, bool derived, const std::wstring &key, SliceRect &slice,
                  bool &haveSlice)
{
    auto held = set->sharedMasks.find(key);
    if (held != set->sharedMasks.end()) {
        const auto *mask = static_cast<const BorderMaskSet *>(imageDerivativeObject(held->second));
        if (!haveSlice || sameSlice(slice, mask->sliceRect))
            return true;
    }
    const ImageDerivativeKind kind = derived ? DERIVED_EDGE_MASK : DERIVED_BORDER_MASK;
    int64_t params[4];
    sliceParams(haveSlice ? &slice : nullptr, params);
    ImageDerivative *cut = holdImageDerivative(source, kind, params);
    if (!cut) {
        auto *mask = new (std::nothrow) BorderMaskSet;
        HBITMAP maskSource = derived ? createEdgeMaskImage(source) : source;
        const bool made = mask && maskSource && cutMaskInto(maskSource, slice, haveSlice, *mask);
        if (derived && maskSource)
            DeleteObject(maskSource);
        if (!made) {
            if (mask)
                releaseSharedMask(mask);
            return false;
        }
        cut = addImageDerivative(source, kind, params, mask, releaseSharedMask);
        if (!cut) {
            releaseSharedMask(mask);
            return false;
        }
    }
    holdUnderKey(set->sharedMasks, key, cut);
    return true;
}

}  // namespace

const BorderPieceSet *borderPiecesOf(const ImageSet *set, const std::wstring &key)
{
    if (!set || key.empty())
        return nullptr;
    auto shared = set->sharedPieces.find(key);
    if (shared != set->sharedPieces.end())
        return static_cast<const BorderPieceSet *>(imageDerivativeObject(shared->second));
    auto own = set->pieceSets.find(key);
    return own != set->pieceSets.end() ? &own->second : nullptr;
}

BorderMaskSet *borderMaskOf(ImageSet *set, const std::wstring &key)
{
    if (!set || key.empty())
        return nullptr;
    auto shared = set->sharedMasks.find(key);
    if (shared != set->sharedMasks.end())
        return static_cast<BorderMaskSet *>(imageDerivativeObject(shared->second));
    auto own = set->maskSets.find(key);
    return own != set->maskSets.end() ? &own->second : nullptr;
}

static bool isMaskBitmap(INT_PTR mask)
{
    return mask != BORDERMASK_FROMIMAGE && mask != BORDERMASK_NONE && mask != BORDERMASK_SHAPEONLY;
}

int prepareBorderImage(ImageSet *set, HBITMAP image, INT_PTR mask, const SliceRect *sliceRect,
                       const int32_t *stretchEdges)
{
    if (!set)
        return 0;
    if (stretchEdges)
        std::copy(stretchEdges, stretchEdges + 4, set->stretchEdges);
    SliceRect slice = sliceRect ? *sliceRect : SliceRect();
    bool haveSlice = sliceRect != nullptr;
    bool derivedMask = mask == BORDERMASK_FROMIMAGE || mask == BORDERMASK_SHAPEONLY;
    std::wstring imageKey;

    if (image) {
        BitmapFacts facts = {};
        if (!isUsableDib(image, &facts) || (haveSlice && !sliceFits(slice, facts.width, facts.height)))
            return 0;
        imageKey = handleKey(image);
        if (isSteadyImage(image)) {
            // Its pixels never change: no checksum, and the cut is the image's, shared.
            if (!shareImageCut(set, image, facts, imageKey, slice, haveSlice))
                return 0;
            set->imageKey = imageKey;
            if (derivedMask) {
                SliceRect imageSlice = borderPiecesOf(set, imageKey)->sliceRect;
                bool have = true;
                if (!shareMaskCut(set, image, true, imageKey, imageSlice, have))
                    return 0;
                set->maskKey = imageKey;
            }
        } else {
            // A shared cut under this key was a retired image's, whose handle this bitmap now has.
            dropSharedUnder(set->sharedPieces, imageKey);
            dropSharedUnder(set->sharedMasks, imageKey);
            bool cut = true;
            auto cached = set->pieceSets.find(imageKey);
            if (cached != set->pieceSets.end() && !(haveSlice && !sameSlice(slice, cached->second.sliceRect)) &&
                bitmapChecksum(facts) == cached->second.checksum) {
                set->imageKey = imageKey;
                cut = false;
            }
            if (cut) {
                if (!cutImage(set, image, facts, imageKey, slice, haveSlice))
                    return 0;
            }
            // The derived mask is cut with the image; a cached image that never had
            // one cut (first prepared without it) gets it now, along its own slice.
            if (derivedMask && (cut || !set->maskSets.count(imageKey))) {
                SliceRect imageSlice = set->pieceSets[imageKey].sliceRect;
                bool have = true;
                HBITMAP derived = createEdgeMaskImage(image);
                bool ok = derived && cutMask(set, derived, imageKey, imageSlice, have);
                if (derived)
                    DeleteObject(derived);
                if (!ok)
                    return 0;
            }
        }
    }

    if (isMaskBitmap(mask)) {
        HBITMAP maskBitmap = reinterpret_cast<HBITMAP>(mask);
        BitmapFacts facts = {};
        if (!isUsableDib(maskBitmap, &facts) || (haveSlice && !sliceFits(slice, facts.width, facts.height)))
            return 0;
        std::wstring maskKey = handleKey(maskBitmap);
        auto cached = set->maskSets.find(maskKey);
        const bool steady = isSteadyImage(maskBitmap);
        if (!steady)
            dropSharedUnder(set->sharedMasks, maskKey);
        if (steady) {
            if (!shareMaskCut(set, maskBitmap, false, maskKey, slice, haveSlice))
                return 0;
            set->maskKey = maskKey;
        } else if (cached != set->maskSets.end() && !(haveSlice && !sameSlice(slice, cached->second.sliceRect)) &&
                   bitmapChecksum(facts) == cached->second.checksum) {
            set->maskKey = maskKey;
        } else if (!cutMask(set, maskBitmap, maskKey, slice, haveSlice)) {
            return 0;
        }
    }

    if (!image)
        set->imageKey.clear();
    if (mask == BORDERMASK_FROMIMAGE) {
        set->maskKey = set->imageKey;
    } else if (mask == BORDERMASK_SHAPEONLY && image) {
        set->maskKey = imageKey;
        set->imageKey.clear();
    } else if (mask == BORDERMASK_NONE) {
        set->maskKey.clear();
    }
    // Shared cuts are held while shown only: the image keeps them for the next showing.
    dropUnshown(set->sharedPieces, set->imageKey);
    dropUnshown(set->sharedMasks, set->maskKey);
    return 1;
}

// ---- 4. Drawing ---------------------------------------------------------------------------
//
// Pieces are drawn from their premultiplied copies: the same pixels as an
// image-list draw at a fraction of its cost. One memory DC serves the whole
// call, each piece's bitmap selected into it in turn. Across each piece, runs
// of fully opaque rows or columns are copied (a blend of opaque pixels gives
// the source's pixels exactly, at many times the cost of a copy; stretched,
// with the blend's own COLORONCOLOR sampling), clear runs are skipped (they
// leave the target as it is) and only the rest is blended. Tiled edges are
// drawn from their tile strips, a few calls per edge; so are stretched edges
// whose piece does not change along the edge (a 1-pixel piece, a gradient
// across the edge only), for which stretching and tiling give the same pixels.

namespace {

struct PieceSource {
    HDC dc = nullptr;
    HGDIOBJ original = nullptr;  // the DC's own bitmap, put back at the end
    HBITMAP selected = nullptr;
};

// Puts the part (sx, sy, sw, sh) of a piece bitmap at (dx, dy, dw, dh), run by
// run across the piece (rows when `rows`, else columns); a stretched part has
// other sizes along the piece only, so the runs hold for it too.
void putPiecePart(HDC dc, PieceSource &source, HBITMAP bitmap, const BorderPiece &piece, bool rows, int dx, int dy,
                  int dw, int dh, int sx, int sy, int sw, int sh)
{
    if (source.selected != bitmap) {
        HGDIOBJ old = SelectObject(source.dc, bitmap);
        if (!source.original)
            source.original = old;
        source.selected = bitmap;
    }
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const bool sameSize = dw == sw && dh == sh;
    for (const PieceBand &band : piece.bands) {
        if (band.kind == BAND_CLEAR)
            continue;
        const int n = band.to - band.from;
        int bx = dx, by = dy, bw = dw, bh = dh, cx = sx, cy = sy, cw = sw, ch = sh;
        if (rows) {
            by += band.from;
            cy += band.from;
            bh = ch = n;
        } else {
            bx += band.from;
            cx += band.from;
            bw = cw = n;
        }
        if (band.kind == BAND_MIXED) {
            alphaBlend(dc, bx, by, bw, bh, source.dc, cx, cy, cw, ch, blend);
        } else if (sameSize) {
            BitBlt(dc, bx, by, bw, bh, source.dc, cx, cy, SRCCOPY);
        } else {
            // A blend stretches as StretchBlt does in COLORONCOLOR mode.
            int mode = SetStretchBltMode(dc, COLORONCOLOR);
            StretchBlt(dc, bx, by, bw, bh, source.dc, cx, cy, cw, ch, SRCCOPY);
            if (mode)
                SetStretchBltMode(dc, mode);
        }
    }
}

void drawCorner(HDC dc, PieceSource &source, const BorderPiece &piece, int x, int y)
{
    if (!piece.stretchBitmap)
        return;
    putPiecePart(dc, source, piece.stretchBitmap, piece, true, x, y, piece.width, piece.height, 0, 0, piece.width,
                 piece.height);
}

// One edge: from..to along the edge (x for a horizontal edge, y for a vertical
// one), at `across` in the other direction. Stretched: the premultiplied copy
// over the whole span. Tiled: the strip (or the piece) repeated from the
// span's start, the last one cut to what is left of the span.
void drawEdge(HDC dc, PieceSource &source, const BorderPiece &piece, bool horizontal, bool stretch, int left, int top,
              int from, int to, int across)
{
    const int tile = horizontal ? piece.width : piece.height;
    if (!piece.stretchBitmap || tile < 1 || to <= from)
        return;
    if (stretch && !piece.sameAlongEdge) {
        int x = horizontal ? from : across, y = horizontal ? across : from;
        int w = horizontal ? to - from : piece.width, h = horizontal ? piece.height : to - from;
        putPiecePart(dc, source, piece.stretchBitmap, piece, horizontal, left + x, top + y, w, h, 0, 0, piece.width,
                     piece.height);
        return;
    }
    HBITMAP strip = piece.tileStrip ? piece.tileStrip : piece.stretchBitmap;
    const int length = piece.tileStrip ? piece.stripLength : tile;
    for (int p = from; p < to; p += length) {
        int part = std::min(length, to - p);
        int x = left + (horizontal ? p : across), y = top + (horizontal ? across : p);
        int w = horizontal ? part : piece.width, h = horizontal ? piece.height : part;
        putPiecePart(dc, source, strip, piece, horizontal, x, y, w, h, 0, 0, w, h);
    }
}

}  // namespace

int drawBorderImage(HDC dc, const ImageSet *set, int left, int top, int right, int bottom)
{
    const BorderPieceSet *shown = set ? borderPiecesOf(set, set->imageKey) : nullptr;
    if (!shown)
        return 0;
    const BorderPiece *p = shown->pieces;
    const int w = right - left, h = bottom - top;
    const BorderPiece &tl = p[PIECE_TOPLEFT], &tr = p[PIECE_TOPRIGHT];
    const BorderPiece &bl = p[PIECE_BOTTOMLEFT], &br = p[PIECE_BOTTOMRIGHT];
    const int32_t *stretch = set->stretchEdges;

    PieceSource source;
    source.dc = CreateCompatibleDC(nullptr);
    if (!source.dc)
        return 0;
    drawCorner(dc, source, tl, left, top);
    drawEdge(dc, source, p[PIECE_TOP], true, stretch[1] == 1, left, top, tl.width, w - tr.width, 0);
    drawCorner(dc, source, tr, left + w - tr.width, top);
    drawEdge(dc, source, p[PIECE_LEFT], false, stretch[0] == 1, left, top, tl.height, h - bl.height, 0);
    drawEdge(dc, source, p[PIECE_RIGHT], false, stretch[2] == 1, left, top, tr.height, h - br.height,
             w - p[PIECE_RIGHT].width);
    drawCorner(dc, source, bl, left, top + h - bl.height);
    drawEdge(dc, source, p[PIECE_BOTTOM], true, stretch[3] == 1, left, top, bl.width, w - br.width,
             h - p[PIECE_BOTTOM].height);
    drawCorner(dc, source, br, left + w - br.width, top + h - br.height);
    if (source.original)
        SelectObject(source.dc, source.original);
    DeleteDC(source.dc);
    return 1;
}
