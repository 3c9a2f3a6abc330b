// dib_target.cpp - writing pixels straight into the 32-bit DIB section
// selected into a memory DC.
//
// Design note
// -----------
// A page paint copies large kept pictures into the off-screen buffer, which is
// a DIB section of ours. Through GDI each copy is a call that moves every
// pixel, where most rows of a kept picture are one colour or repeat the row
// above: written by the toolkit itself such a row is a fill, or a copy from a
// row that stays in the processor's cache, and the border's opaque bands a
// few row copies without selecting bitmaps into a DC.
//
// The pixels must be those a GDI copy would give, so a target is opened only
// where a copy is exactly a move of 32-bit pixels: the DC of a runtime image
// (rt::imageDC) holding its own 32-bit DIB section (BI_RGB, or bit fields in
// the same order; the runtime's images lie top row first, which GetObject
// does not tell under Wine: it answers a positive height either way), with logical
// coordinates that are device coordinates moved by an offset (no scaling,
// mirroring or world transform: three points through LPtoDP show it), and
// only inside what the DC lets drawing reach: the bitmap, the clip region and
// meta region (GetRandomRgn's application region, device coordinates), less
// the rectangles a caller excludes, as ExcludeClipRect would. Anything else
// answers false and the caller draws through GDI. GdiFlush comes first: GDI
// may hold drawing of the same DC in its batch.
//
// The row writes are the toolkit's own: the C runtime's memcpy under Wine
// copies rows of a few hundred pixels at well under half the speed of GDI's
// copy, while a string store fills a row and 16-byte moves copy one as fast
// as GDI does.
#include "render/pixels/dib_target.h"
#include "runtime/image.h"
#include <algorithm>
#include <cstdlib>
#include <emmintrin.h>
#include <intrin.h>

namespace {

// GetRandomRgn's region of the clip region and meta region together.
constexpr INT applicationRegion = 3;

// The plain 32-bit pixel layout: BI_RGB, or bit fields giving the same order.
bool plainPixels(const DIBSECTION &section)
{
    if (section.dsBm.bmBitsPixel != 32 || !section.dsBm.bmBits)
        return false;
    if (section.dsBmih.biCompression == BI_RGB)
        return true;
    return section.dsBmih.biCompression == BI_BITFIELDS && section.dsBitfields[0] == 0xFF0000 &&
           section.dsBitfields[1] == 0xFF00 && section.dsBitfields[2] == 0xFF;
}

struct OwnedRegion {
    HRGN region;
    explicit OwnedRegion(HRGN r) : region(r) {}
    ~OwnedRegion()
    {
        if (region)
            DeleteObject(region);
    }
    OwnedRegion(const OwnedRegion &) = delete;
    OwnedRegion &operator=(const OwnedRegion &) = delete;
};

bool regionRects(HRGN region, std::vector<RECT> &rects)
{
    rects.clear();
    const DWORD size = GetRegionData(region, 0, nullptr);
    if (size < sizeof(RGNDATAHEADER))
        return false;
    std::vector<uint8_t> data(size);
    auto *header = reinterpret_cast<RGNDATA *>(data.data());
    if (GetRegionData(region, size, header) != size)
        return false;
    const RECT *first = reinterpret_cast<const RECT *>(header->Buffer);
    rects.assign(first, first + header->rdh.nCount);
    return true;
}

}  // namespace

bool openDibTarget(HDC dc, const RECT &area, const std::vector<RECT> *excluded, DibTarget &target)
{
    target.rects.clear();
    if (!dc || GetObjectType(dc) != OBJ_MEMDC)
        return false;
    DIBSECTION section = {};
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    if (!bitmap || !rt::isImageDC(dc, static_cast<HBITMAP>(bitmap)) ||
        GetObjectW(bitmap, sizeof section, &section) != sizeof section || !plainPixels(section))
        return false;
    POINT points[3] = {{0, 0}, {1, 0}, {0, 1}};
    if (!LPtoDP(dc, points, 3))
        return false;
    const POINT origin = points[0];
    if (points[1].x - origin.x != 1 || points[1].y != origin.y || points[2].x != origin.x ||
        points[2].y - origin.y != 1)
        return false;

    const int width = section.dsBm.bmWidth, height = std::abs(section.dsBm.bmHeight);
    target.bits = static_cast<uint8_t *>(section.dsBm.bmBits);
    target.stride = section.dsBm.bmWidthBytes;
    target.origin = origin;
    target.area = area;
    OffsetRect(&target.area, origin.x, origin.y);

    RECT reach = {0, 0, width, height};
    if (!IntersectRect(&reach, &reach, &target.area))
        return true;  // nothing of the area lies on the bitmap: nothing to write
    OwnedRegion clip(CreateRectRgn(0, 0, 0, 0));
    if (!clip.region)
        return false;
    const int clipped = GetRandomRgn(dc, clip.region, applicationRegion);
    if (clipped < 0)
        return false;
    const bool anyExcluded = excluded && !excluded->empty();
    if (clipped == 0 && !anyExcluded) {
        target.rects.push_back(reach);
    } else {
        OwnedRegion reachable(CreateRectRgnIndirect(&reach));
        if (!reachable.region)
            return false;
        if (clipped == 1 && CombineRgn(reachable.region, reachable.region, clip.region, RGN_AND) == ERROR)
            return false;
        if (anyExcluded)
            for (RECT r : *excluded) {
                OffsetRect(&r, origin.x, origin.y);
                if (!SetRectRgn(clip.region, r.left, r.top, r.right, r.bottom) ||
                    CombineRgn(reachable.region, reachable.region, clip.region, RGN_DIFF) == ERROR)
                    return false;
            }
        if (!regionRects(reachable.region, target.rects))
            return false;
    }
    GdiFlush();
    return true;
}

void fillPixels(uint32_t *to, uint32_t pixel, int count)
{
    if (count > 0)
        __stosd(reinterpret_cast<unsigned long *>(to), pixel, size_t(count));
}

void copyPixels(uint32_t *to, const uint32_t *from, int count)
{
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + x + 4));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + x + 8));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + x + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + x), a);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + x + 4), b);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + x + 8), c);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + x + 12), d);
    }
    for (; x + 4 <= count; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + x),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + x)));
    for (; x < count; ++x)
        to[x] = from[x];
}

namespace {

// x / 255 rounded to the nearest, for x up to 255 * 255.
inline uint32_t dividedBy255(uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline __m128i dividedBy255(__m128i x)
{
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

uint32_t settledPixel(uint32_t p, bool clearMarks)
{
    const uint32_t a = p >> 24;
    if (a == 0xFF)
        return p;
    if (a == 0) {
        if (p == clearAlphaPixel)
            return clearMarks ? 0 : p;
        return p | 0xFF000000u;
    }
    const uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    if (r <= a && g <= a && b <= a)
        return p;
    // A blend over the mark adds at most 1 to blue; more means the pixel
    // beneath was one that GDI drew, opaque in truth.
    if (r > a || g > a || b > a + 1)
        return p | 0xFF000000u;
    return (p & 0xFFFFFF00u) | a;
}

// Four pixels that are all opaque, and four pixels that are all `pixel`.
inline bool allOpaque(__m128i four)
{
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(four, alpha), alpha)) == 0xFFFF;
}

inline bool allEqual(__m128i four, uint32_t pixel)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi32(four, _mm_set1_epi32(int(pixel)))) == 0xFFFF;
}

// Settles the pixels [x, end) of a row, writing only those that change.
void settlePixels(uint32_t *row, int x, int end, bool clearMarks)
{
    for (; x < end; ++x) {
        const uint32_t settled = settledPixel(row[x], clearMarks);
        if (settled != row[x])
            row[x] = settled;
    }
}

uint32_t blendedPixel(uint32_t beneath, uint32_t source, uint32_t opacity)
{
    uint32_t scaled[4], out = 0;
    for (int c = 0; c < 4; ++c)
        scaled[c] = dividedBy255((source >> (8 * c) & 0xFF) * opacity);
    const uint32_t rest = 255 - scaled[3];
    for (int c = 0; c < 4; ++c)
        out |= std::min(scaled[c] + dividedBy255((beneath >> (8 * c) & 0xFF) * rest), 255u) << (8 * c);
    return out;
}

// Two pixels, one per half of 16-bit lanes.
inline __m128i blendedPair(__m128i beneath, __m128i source, __m128i opacity)
{
    const __m128i scaled = dividedBy255(_mm_mullo_epi16(source, opacity));
    const __m128i alpha =
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(scaled, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    return _mm_add_epi16(scaled, dividedBy255(_mm_mullo_epi16(beneath, rest)));
}

// Blends a row of an alpha buffer, each pixel settled first (as
// settleAlphaTarget with its marks cleared). Four pixels are looked at
// together: in a page's buffer they are mostly all opaque, which settling
// leaves as they are, or all clear, which blend nothing.
void settleAndBlendRow(uint32_t *to, const uint32_t *from, int count, uint8_t opacity)
{
    const __m128i zero = _mm_setzero_si128(), scale = _mm_set1_epi16(opacity);
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + x));
        if (!allOpaque(source)) {
            if (allEqual(source, clearAlphaPixel))
                continue;  // clear: what lies beneath stays
            alignas(16) uint32_t settled[4];
            _mm_store_si128(reinterpret_cast<__m128i *>(settled), source);
            for (uint32_t &p : settled)
                p = settledPixel(p, true);
            source = _mm_load_si128(reinterpret_cast<const __m128i *>(settled));
            if (allEqual(source, 0))
                continue;
        }
        const __m128i beneath = _mm_loadu_si128(reinterpret_cast<const __m128i *>(to + x));
        const __m128i low = blendedPair(_mm_unpacklo_epi8(beneath, zero), _mm_unpacklo_epi8(source, zero), scale);
        const __m128i high = blendedPair(_mm_unpackhi_epi8(beneath, zero), _mm_unpackhi_epi8(source, zero), scale);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + x), _mm_packus_epi16(low, high));
    }
    for (; x < count; ++x)
        to[x] = blendedPixel(to[x], settledPixel(from[x], true), opacity);
}

// Replaces every pixel of `area` (logical coordinates of dc) that drawing may
// reach by what `change` makes of it. False when dc is no target.
template <typename Change>
bool changeTargetPixels(HDC dc, const RECT &area, Change change)
{
    DibTarget target;
    if (!openDibTarget(dc, area, nullptr, target))
        return false;
    for (const RECT &r : target.rects)
        for (int y = r.top; y < r.bottom; ++y) {
            uint32_t *row = target.row(y);
            for (int x = r.left; x < r.right; ++x) {
                // Most pixels stay as they are: only changed ones are written.
                const uint32_t changed = change(row[x]);
                if (changed != row[x])
                    row[x] = changed;
            }
        }
    return true;
}

}  // namespace

bool makeTargetOpaque(HDC dc, const RECT &area)
{
    return changeTargetPixels(dc, area, [](uint32_t p) { return p | 0xFF000000u; });
}

bool settleAlphaTarget(HDC dc, const RECT &area, bool clearMarks)
{
    DibTarget target;
    if (!openDibTarget(dc, area, nullptr, target))
        return false;
    for (const RECT &r : target.rects)
        for (int y = r.top; y < r.bottom; ++y) {
            uint32_t *row = target.row(y);
            int x = r.left;
            // Four pixels at a time are passed over where they need nothing:
            // all opaque, or all marks that stay.
            for (; x + 4 <= r.right; x += 4) {
                const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x));
                if (!allOpaque(four) && (clearMarks || !allEqual(four, clearAlphaPixel)))
                    settlePixels(row, x, x + 4, clearMarks);
            }
            settlePixels(row, x, r.right, clearMarks);
        }
    return true;
}

bool blendAlphaBufferOntoTarget(HDC dc, const RECT &area, uint32_t *buffer, ptrdiff_t stride, uint8_t opacity)
{
    DibTarget target;
    if (!openDibTarget(dc, area, nullptr, target))
        return false;
    auto *bytes = reinterpret_cast<uint8_t *>(buffer);
    const auto bufferRow = [&](int y) { return reinterpret_cast<uint32_t *>(bytes + ptrdiff_t(y) * stride); };
    if (opacity > 0)
        for (const RECT &r : target.rects)
            for (int y = r.top; y < r.bottom; ++y)
                settleAndBlendRow(target.row(y) + r.left, bufferRow(y - target.area.top) + (r.left - target.area.left),
                                  r.right - r.left, opacity);
    const int width = area.right - area.left;
    for (int y = 0; y < area.bottom - area.top; ++y)
        fillPixels(bufferRow(y), 0, width);
    return true;
}
