// graph_drawing.cpp - see graph_drawing.h.
//
// Sections: paint slots and canvases / rectangles, bars and lines / outlines,
// boxes, gradients, regions / markers / texts.
#include "graph/graph_drawing.h"
#include "graph/graph_fonts.h"
#include "graph/graph_record.h"
#include "graph/graph_support.h"
#include "graph/portable/graph_guard.h"
#include "graph/portable/graph_numbers.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// ---- Paint slots and canvases -------------------------------------------------------------

namespace {

// Rendering modes of a primitive; 0 stands for a value a fresh graphics has
// (the "not set" of a mode set), so that a shared graphics draws as a fresh one.
struct Modes {
    GpCompositingQuality compositing;
    GpPixelOffsetMode pixelOffset;
    GpSmoothingMode smoothing;
};
const Modes fastModes = {GpCompositingQualityHighSpeed, GpPixelOffsetModeNone, GpSmoothingModeNone};
const Modes smoothModes = {GpCompositingQualityHighQuality, GpPixelOffsetModeDefault, GpSmoothingModeHighQuality};
const Modes qualityCompositionModes = {GpCompositingQualityHighQuality, GpPixelOffsetModeDefault,
                                       GpSmoothingModeDefault};
const Modes regionModes = {GpCompositingQualityHighSpeed, GpPixelOffsetModeNone, GpSmoothingModeHighQuality};
const Modes cellModes = {GpCompositingQualityHighSpeed, GpPixelOffsetModeHalf, GpSmoothingModeNone};
const Modes noModes = {GpCompositingQualityDefault, GpPixelOffsetModeDefault, GpSmoothingModeDefault};

const GdiPlusVectorEntries &gp = gdiPlusVectorEntries;

} // namespace

// The graphics of one device context and what it has made, shared by every
// primitive drawing on that context while the slot is open.
struct GraphPaintSlot {
    HDC dc = nullptr;
    GpGraphics *graphics = nullptr;  // 0 when GDI+ is not running or refused the context
    GpBitmap *pixels = nullptr;      // the bitmap over the context's DIB pixels, when drawing there
    int compositing = 0, pixelOffset = 0, smoothing = 0;  // as last set; -1 unknown
    std::vector<std::pair<HFONT, GpFont *>> fonts;       // GDI+ fonts made from Graph fonts
    std::vector<std::pair<HFONT, LOGFONTW>> logFonts;    // what those fonts are, for the text caches
    // Over pixels: the DIB's top row, the step from a row to the one below
    // (negative when bottom-up), its size, and what a logical point adds to
    // become a pixel of it.
    uint8_t *topRow = nullptr;
    int rowStep = 0, width = 0, height = 0;
    POINT origin = {};
    // What the context can show, in logical coordinates: the DIB's pixels, or
    // the clip box of another context (a printer page, a metafile).
    RECT shown = {};
    GraphPaintSlot *outer = nullptr;
};

namespace {

GraphPaintSlot *innermostSlot = nullptr;

} // namespace

int graphDrawingShortcuts = 1;

namespace {

GraphPaintSlot *findSlot(HDC dc)
{
    for (GraphPaintSlot *slot = innermostSlot; slot; slot = slot->outer)
        if (slot->dc == dc)
            return slot;
    return nullptr;
}

void applyModes(GraphPaintSlot &slot, const Modes &modes)
{
    if (!slot.graphics)
        return;
    if (slot.compositing != modes.compositing) {
        gp.GdipSetCompositingQuality(slot.graphics, modes.compositing);
        slot.compositing = modes.compositing;
    }
    if (slot.pixelOffset != modes.pixelOffset) {
        gp.GdipSetPixelOffsetMode(slot.graphics, modes.pixelOffset);
        slot.pixelOffset = modes.pixelOffset;
    }
    if (slot.smoothing != modes.smoothing) {
        gp.GdipSetSmoothingMode(slot.graphics, modes.smoothing);
        slot.smoothing = modes.smoothing;
    }
}

// What one primitive draws with: the slot open on its device context, or one
// it opens for its own run.
class Canvas {
public:
    Canvas(HDC dc, const Modes *modes) : dc_(dc), slot_(findSlot(dc))
    {
        if (!slot_) {
            own_.emplace(dc);
            slot_ = findSlot(dc);
        } else if (slot_->pixels) {
            GdiFlush();  // GDI drawing between two primitives reaches the pixels first
        }
        if (modes)
            applyModes(*slot_, *modes);
    }
    GpGraphics *graphics() const { return slot_->graphics; }
    explicit operator bool() const { return slot_->graphics != nullptr; }
    // What this context shows grown by a margin wider than a stroke of the
    // width reaches (its caps and mitred joins included): coordinates are
    // kept within it (graph_guard.h).
    GraphGuardBox guard(double strokeWidth) const
    {
        const RECT &r = slot_->shown;
        double reach = std::fabs(strokeWidth);
        return graphGuardBox(r.left, r.top, r.right, r.bottom, 2048.0 + 8.0 * (std::isfinite(reach) ? reach : 0));
    }
    GraphPaintSlot &slot() const { return *slot_; }
    HDC dc() const { return dc_; }
    // Drawing over a DIB's pixels, where GDI reaches the same pixels and the
    // text caches apply.
    bool overPixels() const { return slot_->pixels != nullptr && graphDrawingShortcuts; }

    // What the Graph font is at the current level: the key of the text caches
    // (a handle may be reused by another font once freed; its description not).
    bool logFont(const GraphFont *graphFont, LOGFONTW &out)
    {
        HFONT handle = getGraphFontHandle(graphFont);
        if (!handle)
            return false;
        for (const auto &known : slot_->logFonts)
            if (known.first == handle) {
                out = known.second;
                return true;
            }
        LOGFONTW lf = {};
        if (GetObjectW(handle, sizeof lf, &lf) != int(sizeof lf))
            return false;
        // Bytes past the face name's end are not part of the description.
        size_t n = wcsnlen(lf.lfFaceName, LF_FACESIZE);
        std::fill(lf.lfFaceName + n, lf.lfFaceName + LF_FACESIZE, L'\0');
        slot_->logFonts.emplace_back(handle, lf);
        out = lf;
        return true;
    }

    // The GDI+ font of a Graph font at the current level, made from the device
    // context with that font selected; the previous font is selected again.
    GpFont *font(const GraphFont *graphFont)
    {
        HFONT handle = getGraphFontHandle(graphFont);
        for (const auto &made : slot_->fonts)
            if (made.first == handle)
                return made.second;
        GpFont *font = nullptr;
        HGDIOBJ previous = handle ? SelectObject(dc_, handle) : nullptr;
        if (gp.GdipCreateFontFromDC(dc_, &font) != GpOk)
            font = nullptr;
        if (previous)
            SelectObject(dc_, previous);
        if (font)
            slot_->fonts.emplace_back(handle, font);
        return font;
    }

    // Saves the graphics state around a change of clip or transform.
    UINT save()
    {
        UINT state = 0;
        gp.GdipSaveGraphics(slot_->graphics, &state);
        return state;
    }
    void restore(UINT state) { gp.GdipRestoreGraphics(slot_->graphics, state); }

private:
    HDC dc_;
    GraphPaintSlot *slot_;
    std::optional<GraphPaintScope> own_;
};

// Objects made for one primitive, deleted when it returns.
struct Brush {
    GpBrush *brush = nullptr;
    explicit Brush(DWORD colour)
    {
        if (gp.GdipCreateSolidFill(colour, &brush) != GpOk)
            brush = nullptr;
    }
    ~Brush()
    {
        if (brush)
            gp.GdipDeleteBrush(brush);
    }
};

struct Pen {
    GpPen *pen = nullptr;
    Pen(DWORD colour, float width, bool roundCaps)
    {
        if (gp.GdipCreatePen1(colour, width, GpUnitPixel, &pen) != GpOk) {
            pen = nullptr;
            return;
        }
        if (roundCaps) {
            gp.GdipSetPenStartCap(pen, GpLineCapRound);
            gp.GdipSetPenEndCap(pen, GpLineCapRound);
        }
    }
    ~Pen()
    {
        if (pen)
            gp.GdipDeletePen(pen);
    }
};

struct Path {
    GpPath *path = nullptr;
    Path()
    {
        if (gp.GdipCreatePath(GpFillModeAlternate, &path) != GpOk)
            path = nullptr;
    }
    ~Path()
    {
        if (path)
            gp.GdipDeletePath(path);
    }
};

float qualityScale()
{
    return float(currentGraphQuality().scale);
}

INT pixel(double value)
{
    return INT(nearestGraphInt(value));
}

bool wholePixel(float v)
{
    return std::fabs(v) < 1.0e7f && v == std::floor(v);
}

bool finite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The rectangle from (x1, y1) to (x2, y2) with its edges moved into the box
// where they lie beyond it (their order kept): what shows of it is the same.
void keepInside(const GraphGuardBox &box, float &x1, float &y1, float &x2, float &y2)
{
    x1 = float(box.clampX(x1));
    x2 = float(box.clampX(x2));
    y1 = float(box.clampY(y1));
    y2 = float(box.clampY(y2));
}

// GraphPixelPoint and GDI+'s PointF are laid out alike: arrays pass as they are.
static_assert(sizeof(GraphPixelPoint) == sizeof(GpPointF) && offsetof(GraphPixelPoint, y) == offsetof(GpPointF, Y),
              "GraphPixelPoint is laid out as GpPointF");
const GraphPixelPoint *asPixelPoints(const GpPointF *points)
{
    return reinterpret_cast<const GraphPixelPoint *>(points);
}
const GpPointF *asPointFs(const GraphPixelPoint *points)
{
    return reinterpret_cast<const GpPointF *>(points);
}

// The points of a figure as GDI+ may be given them: as they are when all lie
// in the box, else with their outside parts on its border (graph_guard.h).
// 0 when a point is not finite.
const GpPointF *guardedFigure(const GraphGuardBox &box, const GpPointF *points, int count, bool closed,
                              std::vector<GraphPixelPoint> &storage)
{
    const GraphPixelPoint *p = asPixelPoints(points);
    if (!graphPointsFinite(p, size_t(count)))
        return nullptr;
    if (graphPointsInside(p, size_t(count), box))
        return points;
    guardGraphPolyline(p, size_t(count), closed, box, storage);
    return asPointFs(storage.data());
}

} // namespace

namespace {

// Whether a DIB section's first row in memory is its top row. GetObject does
// not say (it reports the height positive either way), so the first pixel in
// memory is given a colour of its own for a moment and GDI is asked where it
// shows. The answer is kept per bitmap, which never changes its layout.
// Returns false when it cannot be told (the context answers nothing there).
bool rowOrderOf(HDC dc, HGDIOBJ bitmap, const DIBSECTION &dib, bool &topDown)
{
    struct Known {
        HGDIOBJ bitmap;
        void *bits;
        LONG width, height;
        bool topDown;
    };
    static Known known[4] = {};
    static int next = 0;
    for (const Known &k : known)
        if (k.bitmap == bitmap && k.bits == dib.dsBm.bmBits && k.width == dib.dsBm.bmWidth &&
            k.height == dib.dsBm.bmHeight) {
            topDown = k.topDown;
            return true;
        }

    auto *first = static_cast<uint32_t *>(dib.dsBm.bmBits);
    LONG height = dib.dsBm.bmHeight < 0 ? -dib.dsBm.bmHeight : dib.dsBm.bmHeight;
    auto *last = reinterpret_cast<uint32_t *>(static_cast<BYTE *>(dib.dsBm.bmBits) +
                                              size_t(height - 1) * size_t(dib.dsBm.bmWidthBytes));
    uint32_t saved = *first;
    uint32_t probe = (*last ^ 0x00A5C3E1) & 0x00FFFFFF;  // differs from the other end's pixel
    COLORREF shown = RGB((probe >> 16) & 0xFF, (probe >> 8) & 0xFF, probe & 0xFF);
    GdiFlush();
    *first = probe;
    POINT viewport = {}, window = {};
    GetViewportOrgEx(dc, &viewport);
    GetWindowOrgEx(dc, &window);
    int saving = SaveDC(dc);
    SelectClipRgn(dc, nullptr);
    int x = window.x - viewport.x;  // device column 0
    bool found = true;
    if (GetPixel(dc, x, window.y - viewport.y) == shown)
        topDown = true;
    else if (GetPixel(dc, x, window.y - viewport.y + height - 1) == shown)
        topDown = false;
    else
        found = false;
    RestoreDC(dc, saving);
    *first = saved;
    if (found) {
        known[next] = {bitmap, dib.dsBm.bmBits, dib.dsBm.bmWidth, dib.dsBm.bmHeight, topDown};
        next = (next + 1) % 4;
    }
    return found;
}

// Opens a graphics over the pixels of the 32-bit DIB section selected into
// the context, with the context's clip and origin. The pixels are taken as
// opaque RGB: GDI leaves alpha 0 in everything it draws, and read as
// premultiplied such pixels are transparent black, so a translucent fill or
// the smoothed edge of a line blended towards black under Wine. Drawing there costs a
// fraction of drawing through the context under Wine, and is what GDI+ does
// for a DIB context on Windows too.
// False, leaving nothing open, for any other context (printers, metafiles,
// windows, other depths, mapping modes or transforms).
bool openOverPixels(GraphPaintSlot &slot)
{
    HDC dc = slot.dc;
    if (!gp.GdipCreateBitmapFromScan0 || !gp.GdipGetImageGraphicsContext)
        return false;
    if (GetGraphicsMode(dc) != GM_COMPATIBLE || GetMapMode(dc) != MM_TEXT)
        return false;
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    DIBSECTION dib = {};
    if (!bitmap || GetObjectW(bitmap, sizeof dib, &dib) != int(sizeof dib) || dib.dsBm.bmBitsPixel != 32 ||
        !dib.dsBm.bmBits || dib.dsBmih.biCompression != BI_RGB)
        return false;
    bool topDown = true;
    if (!rowOrderOf(dc, bitmap, dib, topDown))
        return false;
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    if (!clip)
        return false;
    // The clip and meta regions together, in device coordinates; 0: none.
    int clipped = GetRandomRgn(dc, clip, 3);
    if (clipped < 0) {
        DeleteObject(clip);
        return false;
    }
    int width = dib.dsBm.bmWidth, height = dib.dsBm.bmHeight < 0 ? -dib.dsBm.bmHeight : dib.dsBm.bmHeight;
    INT stride = dib.dsBm.bmWidthBytes;
    BYTE *scan0 = static_cast<BYTE *>(dib.dsBm.bmBits);
    if (!topDown) {
        scan0 += size_t(height - 1) * size_t(stride);
        stride = -stride;
    }
    GdiFlush();  // what GDI drew before lands in the pixels first
    if (gp.GdipCreateBitmapFromScan0(width, height, stride, GpPixelFormat32bppRGB, scan0, &slot.pixels) != GpOk ||
        gp.GdipGetImageGraphicsContext(slot.pixels, &slot.graphics) != GpOk) {
        if (slot.pixels)
            gp.GdipDisposeImage(slot.pixels);
        slot.pixels = nullptr;
        slot.graphics = nullptr;
        DeleteObject(clip);
        return false;
    }
    if (clipped == 1) {
        GpRegion *region = nullptr;
        if (gp.GdipCreateRegionHrgn(clip, &region) == GpOk && region) {
            gp.GdipSetClipRegion(slot.graphics, region, GpCombineModeReplace);
            gp.GdipDeleteRegion(region);
        }
    }
    DeleteObject(clip);
    // Logical to device coordinates; the clip above is already in device
    // coordinates and stays where it is.
    POINT viewport = {}, window = {};
    GetViewportOrgEx(dc, &viewport);
    GetWindowOrgEx(dc, &window);
    if (viewport.x != window.x || viewport.y != window.y)
        gp.GdipTranslateWorldTransform(slot.graphics, REAL(viewport.x - window.x), REAL(viewport.y - window.y),
                                       GpMatrixOrderPrepend);
    slot.topRow = scan0;
    slot.rowStep = stride;
    slot.width = width;
    slot.height = height;
    slot.origin = {viewport.x - window.x, viewport.y - window.y};
    slot.shown = {-slot.origin.x, -slot.origin.y, width - slot.origin.x, height - slot.origin.y};
    return true;
}

} // namespace

GraphPaintScope::GraphPaintScope(HDC dc) : slot_(new GraphPaintSlot)
{
    slot_->dc = dc;
    if (gdiPlusToken && gp.GdipCreateFromHDC && !openOverPixels(*slot_)) {
        if (gp.GdipCreateFromHDC(dc, &slot_->graphics) != GpOk)
            slot_->graphics = nullptr;
        // A context without pixels of its own shows at most its clip box; one
        // that answers no box is given the range of 16-bit devices.
        int kind = GetClipBox(dc, &slot_->shown);
        if (kind == ERROR || kind == NULLREGION)
            slot_->shown = {-32768, -32768, 32767, 32767};
    }
    slot_->outer = innermostSlot;
    innermostSlot = slot_;
}

GraphPaintScope::~GraphPaintScope()
{
    // Scopes end in the reverse order of their making.
    innermostSlot = slot_->outer;
    for (const auto &made : slot_->fonts)
        gp.GdipDeleteFont(made.second);
    if (slot_->graphics)
        gp.GdipDeleteGraphics(slot_->graphics);
    if (slot_->pixels)
        gp.GdipDisposeImage(slot_->pixels);
    delete slot_;
}

GraphClipRect::GraphClipRect(HDC dc, int left, int top, int right, int bottom)
    : dc_(dc), savedDc_(SaveDC(dc)), slot_(findSlot(dc)), savedState_(0)
{
    // Within the 28-bit range GDI keeps regions in, so that the width below cannot overflow.
    const int limit = 1 << 27;
    left = std::clamp(left, -limit, limit);
    top = std::clamp(top, -limit, limit);
    right = std::clamp(right, -limit, limit);
    bottom = std::clamp(bottom, -limit, limit);
    IntersectClipRect(dc, left, top, right, bottom);
    if (slot_ && slot_->graphics) {
        gp.GdipSaveGraphics(slot_->graphics, &savedState_);
        gp.GdipSetClipRectI(slot_->graphics, left, top, right - left, bottom - top, GpCombineModeIntersect);
    }
}

GraphClipRect::~GraphClipRect()
{
    if (slot_ && slot_->graphics) {
        gp.GdipRestoreGraphics(slot_->graphics, savedState_);
        // The restored state brings back the modes of the save: set them anew.
        slot_->compositing = slot_->pixelOffset = slot_->smoothing = -1;
    }
    RestoreDC(dc_, savedDc_);
}

// ---- Rectangles, bars and lines -------------------------------------------------------------

namespace {

// The pixels an unsmoothed GDI+ fill covers along one axis depend on the
// fraction of its start and on its length only: [floor(start) + from,
// floor(start) + to). Each pair is learnt once from GDI+ itself, by a fill of
// one row in a scratch picture, and then holds at any whole-pixel offset: a
// grid line or tick mark drawn again at a new place costs one GDI fill. A
// pair is learnt the second time it is asked for: a zoom, whose fractions
// change with every frame, would fill through GDI+ without learning
// anything, but for the rule of edges below, which serves every pair once
// GDI+ is seen to follow it.
struct FillSpan {
    int from = 0, to = 0;
};
std::unordered_map<uint64_t, FillSpan> fillSpans;
std::unordered_set<uint64_t> fillSpansAskedFor;

// Where the scratch fill starts: the whole pixel its fraction is added to.
const int scratchPad = 4;

bool learnFillSpan(float fraction, float length, FillSpan &span)
{
    const int pad = scratchPad;
    if (!(length > 0 && length < 8192))
        return false;
    int width = int(std::ceil(length)) + 2 * pad + 2;
    std::vector<uint32_t> row(size_t(width), 0xFFFFFFFF);
    GpBitmap *bitmap = nullptr;
    GpGraphics *graphics = nullptr;
    if (gp.GdipCreateBitmapFromScan0(width, 1, width * 4, GpPixelFormat32bppRGB, reinterpret_cast<BYTE *>(row.data()),
                                     &bitmap) != GpOk ||
        !bitmap)
        return false;
    bool filled = false;
    if (gp.GdipGetImageGraphicsContext(bitmap, &graphics) == GpOk && graphics) {
        gp.GdipSetCompositingQuality(graphics, fastModes.compositing);
        gp.GdipSetPixelOffsetMode(graphics, fastModes.pixelOffset);
        gp.GdipSetSmoothingMode(graphics, fastModes.smoothing);
        Brush brush(0xFF000000);
        filled = brush.brush &&
                 gp.GdipFillRectangle(graphics, brush.brush, float(pad) + fraction, 0, length, 1) == GpOk;
        gp.GdipDeleteGraphics(graphics);
    }
    gp.GdipDisposeImage(bitmap);
    if (!filled)
        return false;
    int first = -1, last = -1;
    for (int i = 0; i < width; ++i)
        if ((row[size_t(i)] & 0xFFFFFF) != 0xFFFFFF) {
            if (first < 0)
                first = i;
            last = i;
        }
    span = first < 0 ? FillSpan{0, 0} : FillSpan{first - pad, last + 1 - pad};
    return true;
}

// Where GDI+ puts each edge of such a fill, when it puts every edge alike:
// an edge at v lies at floor(v), or at floor(v) + 1 from a fraction on. The
// fraction is found by halving with fills in the scratch picture, then the
// rule is checked against pairs learnt as above; only a rule that gives
// every one of them is used, and then a fill at a new fraction (every grid
// line of a zoom frame) costs one GDI fill instead of one through GDI+.
struct FillEdgeRule {
    enum class State { Unknown, Used, Refused } state = State::Unknown;
    float threshold = 0.5f;  // the first fraction whose edge lies at floor(v) + 1

    int64_t edge(float v) const
    {
        float whole = std::floor(v);
        return int64_t(whole) + (v - whole >= threshold ? 1 : 0);
    }
};
FillEdgeRule fillEdgeRule;

// The edge of a fill starting at the fraction: 0 or 1 past the scratch's
// whole pixel; -1 when GDI+ cannot tell.
int startEdgeAt(float fraction)
{
    FillSpan span;
    if (!learnFillSpan(fraction, 2, span))
        return -1;
    return span.from;
}

bool learnFillEdgeRule(FillEdgeRule &rule)
{
    float below = 0, above = std::nextafter(1.0f, 0.0f);
    if (startEdgeAt(below) != 0 || startEdgeAt(above) != 1)
        return false;
    while (std::nextafter(below, 1.0f) < above) {
        float middle = below + (above - below) / 2;
        int edge = startEdgeAt(middle);
        if (edge < 0)
            return false;
        (edge == 1 ? above : below) = middle;
    }
    rule.threshold = above;
    // The rule against whole spans GDI+ fills: fractions spread over a pixel
    // and the halves, lengths of lines, ticks, bars and grids.
    const float lengths[] = {1, 2, 0.5f, 1.5f, 3.125f, 6.2475f, 12.495f, 100.25f, 700.3f, 4000.7f};
    const float edges[] = {0, 0.25f, 0.5f, 0.75f, std::nextafter(0.5f, 0.0f), std::nextafter(0.5f, 1.0f),
                           rule.threshold, std::nextafter(rule.threshold, 0.0f)};
    uint32_t seed = 2463534242u;
    for (int i = 0; i < 64; ++i) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        float fraction = i < 8 ? edges[i] : float(seed >> 8) / 16777216.0f;
        float length = lengths[i % 10];
        FillSpan span;
        if (!learnFillSpan(fraction, length, span))
            return false;
        float start = float(scratchPad) + fraction;
        int64_t from = rule.edge(start) - scratchPad, to = rule.edge(start + length) - scratchPad;
        bool bothEmpty = !(from < to) && !(span.from < span.to);  // fill nothing either way
        if (!bothEmpty && (from != span.from || to != span.to))
            return false;
    }
    return true;
}

// Pixels [from, to) a fill from start of the length covers along one axis.
bool fillSpanOf(float start, float length, int64_t &from, int64_t &to)
{
    if (!(std::fabs(start) < 1.0e7f) || !(length > 0 && length < 8192))
        return false;
    if (fillEdgeRule.state == FillEdgeRule::State::Unknown)
        fillEdgeRule.state = learnFillEdgeRule(fillEdgeRule) ? FillEdgeRule::State::Used : FillEdgeRule::State::Refused;
    if (fillEdgeRule.state == FillEdgeRule::State::Used) {
        from = fillEdgeRule.edge(start);
        to = fillEdgeRule.edge(start + length);
        return true;
    }
    float whole = std::floor(start);
    float fraction = start - whole;  // exact
    uint32_t a, b;
    std::memcpy(&a, &fraction, 4);
    std::memcpy(&b, &length, 4);
    uint64_t key = uint64_t(a) << 32 | b;
    auto it = fillSpans.find(key);
    if (it == fillSpans.end()) {
        if (fillSpansAskedFor.insert(key).second) {
            if (fillSpansAskedFor.size() > 16384)
                fillSpansAskedFor.clear();
            return false;
        }
        FillSpan span;
        if (!learnFillSpan(fraction, length, span))
            return false;
        if (fillSpans.size() >= 4096)
            fillSpans.clear();
        it = fillSpans.emplace(key, span).first;
    }
    from = int64_t(whole) + it->second.from;
    to = int64_t(whole) + it->second.to;
    return true;
}

} // namespace

int fillGraphRect(HDC dc, float x, float y, float width, float height, DWORD colour)
{
    if (!finite({x, y, width, height}))
        return 0;
    Canvas canvas(dc, &fastModes);
    if (!canvas)
        return 0;
    GraphGuardBox box = canvas.guard(0);
    if (!box.contains(x, y) || !box.contains(double(x) + width, double(y) + height)) {
        float x2 = float(double(x) + width), y2 = float(double(y) + height);
        keepInside(box, x, y, x2, y2);
        width = x2 - x;
        height = y2 - y;
    }
    // An opaque unsmoothed fill covers whole pixels with its colour: GDI fills
    // the pixels GDI+ would (learnt per fraction and length, see above) at a
    // small part of the cost of GDI+'s path and region per call. The
    // context's clip is the graphics' clip.
    int64_t left, right, top, bottom;
    if (canvas.overPixels() && (colour >> 24) == 0xFF && fillSpanOf(x, width, left, right) &&
        fillSpanOf(y, height, top, bottom)) {
        if (left < right && top < bottom) {
            RECT r = {LONG(left), LONG(top), LONG(right), LONG(bottom)};
            COLORREF previous =
                SetDCBrushColor(dc, RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
            FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
            SetDCBrushColor(dc, previous);
        }
        return 0;
    }
    Brush brush(colour);
    if (brush.brush)
        gp.GdipFillRectangle(canvas.graphics(), brush.brush, x, y, width, height);
    return 0;
}

int fillGraphVBar(HDC dc, float x, float y, float height, float width, DWORD colour, int scale)
{
    return fillGraphRect(dc, x, y, scale == 1 ? width * qualityScale() : width, height, colour);
}

int fillGraphHBar(HDC dc, float x, float y, float width, float height, DWORD colour, int scale)
{
    return fillGraphRect(dc, x, y, width, scale == 1 ? height * qualityScale() : height, colour);
}

int drawGraphLine(HDC dc, float x1, float y1, float x2, float y2, float width, DWORD colour, int64_t dashStyle,
                  int antiAlias)
{
    if (!finite({x1, y1, x2, y2}))
        return 0;
    Canvas canvas(dc, antiAlias == 1 ? &smoothModes : &fastModes);
    if (!canvas)
        return 0;
    double ax = x1, ay = y1, bx = x2, by = y2;
    if (!clipGraphSegment(ax, ay, bx, by, canvas.guard(double(width) * qualityScale())))
        return 0;
    Pen pen(colour, width * qualityScale(), true);
    if (!pen.pen)
        return 0;
    if (dashStyle != 0)
        gp.GdipSetPenDashStyle(pen.pen, GpDashStyle(dashStyle));
    gp.GdipDrawLineI(canvas.graphics(), pen.pen, pixel(ax), pixel(ay), pixel(bx), pixel(by));
    return 0;
}

static int drawStraightLine(HDC dc, float x, float y, float dx, float dy, float width, DWORD colour,
                            int64_t dashStyle, int scale)
{
    if (!finite({x, y, dx, dy, width}))
        return 0;
    Canvas canvas(dc, &fastModes);
    if (!canvas)
        return 0;
    float w = scale == 1 ? width * qualityScale() : width;
    double ax = x, ay = y, bx = double(x) + dx, by = double(y) + dy;
    if (!clipGraphSegment(ax, ay, bx, by, canvas.guard(w)))
        return 0;
    Pen pen(colour, w, true);
    if (!pen.pen)
        return 0;
    gp.GdipSetPenDashStyle(pen.pen, GpDashStyle(dashStyle));
    gp.GdipDrawLineI(canvas.graphics(), pen.pen, pixel(ax), pixel(ay), pixel(bx), pixel(by));
    return 0;
}

int drawGraphHLine(HDC dc, float x, float y, float length, float width, DWORD colour, int64_t dashStyle, int scale)
{
    return drawStraightLine(dc, x, y, length, 0, width, colour, dashStyle, scale);
}

int drawGraphVLine(HDC dc, float x, float y, float length, float width, DWORD colour, int64_t dashStyle, int scale)
{
    return drawStraightLine(dc, x, y, 0, length, width, colour, dashStyle, scale);
}

int drawGraphPolyline(HDC dc, const RECT *, const GpPointF *points, int count, float width, DWORD colour,
                      int64_t dashStyle)
{
    if (!points || count < 2)
        return 0;
    Canvas canvas(dc, &smoothModes);
    if (!canvas)
        return 0;
    static std::vector<GraphPixelPoint> storage;
    const GpPointF *drawn = guardedFigure(canvas.guard(double(width) * qualityScale()), points, count, false, storage);
    if (!drawn)
        return 0;
    if (drawn != points)
        count = int(storage.size());
    Pen pen(colour, width * qualityScale(), true);
    if (!pen.pen)
        return 0;
    gp.GdipSetPenDashStyle(pen.pen, GpDashStyle(dashStyle));
    gp.GdipDrawLines(canvas.graphics(), pen.pen, drawn, count);
    return 0;
}

int drawGraphPolylines(HDC dc, const GraphPolylinePiece *pieces, size_t count, float width, DWORD colour,
                       int64_t dashStyle)
{
    if (!pieces || count == 0)
        return 0;
    Canvas canvas(dc, &smoothModes);
    if (!canvas)
        return 0;
    float s = width * qualityScale();
    GraphGuardBox box = canvas.guard(s);
    // One pen for every piece: each is drawn as drawGraphPolyline draws it,
    // with a pen of the same width, caps and dashes.
    Pen pen(colour, s, true);
    if (!pen.pen)
        return 0;
    gp.GdipSetPenDashStyle(pen.pen, GpDashStyle(dashStyle));
    static std::vector<GraphPixelPoint> storage;
    for (size_t i = 0; i < count; ++i) {
        const GraphPolylinePiece &piece = pieces[i];
        if (!piece.points || piece.count < 2)
            continue;
        const GpPointF *points = guardedFigure(box, piece.points, piece.count, false, storage);
        if (points)
            gp.GdipDrawLines(canvas.graphics(), pen.pen, points,
                             points == piece.points ? piece.count : int(storage.size()));
    }
    return 0;
}

// ---- Outlines, boxes, gradients, regions --------------------------------------------------

namespace {

// The rectangle a stroke of scaled width s follows: see graph_drawing.h.
GpRectF strokeRect(float x, float y, float width, float height, float s, bool outside, bool inside)
{
    float hs = std::floor(s / 2);
    if (outside)
        return {x + hs - s, y + hs - s, width + s, height + s};
    if (inside)
        return {x + hs, y + hs, width - s, height - s};
    return {x, y, width, height};
}

// The rectangle with its edges kept within the box (see keepInside).
GpRectF guardedRect(const GraphGuardBox &box, GpRectF r)
{
    if (box.contains(r.X, r.Y) && box.contains(double(r.X) + r.Width, double(r.Y) + r.Height))
        return r;
    float x2 = float(double(r.X) + r.Width), y2 = float(double(r.Y) + r.Height);
    keepInside(box, r.X, r.Y, x2, y2);
    return {r.X, r.Y, x2 - r.X, y2 - r.Y};
}

} // namespace

int drawGraphRectOutline(HDC dc, float x, float y, float width, float height, float lineWidth, DWORD colour,
                         int outside)
{
    if (!finite({x, y, width, height, lineWidth}))
        return 0;
    Canvas canvas(dc, &qualityCompositionModes);
    if (!canvas)
        return 0;
    float s = lineWidth * qualityScale();
    Pen pen(colour, s, true);
    if (!pen.pen)
        return 0;
    GpRectF r = guardedRect(canvas.guard(s), strokeRect(x, y, width, height, s, outside == 1, false));
    // An opaque unsmoothed stroke of an even whole width along whole pixels
    // covers exactly the four bands of half the width on each side of the
    // rectangle's edges, corners included. Under Wine GDI+ works over the box
    // of the stroke's whole shape: the outline of a large plot costs far more
    // there than four GDI fills of the same bands.
    if (canvas.overPixels() && (colour >> 24) == 0xFF && s > 0 && s == std::floor(s) && std::fmod(s, 2.0f) == 0 &&
        wholePixel(r.X) && wholePixel(r.Y) && wholePixel(r.Width) && wholePixel(r.Height) && r.Width >= s &&
        r.Height >= s) {
        float h = s / 2;
        const float bands[4][4] = {{r.X - h, r.Y - h, r.Width + s, s},
                                   {r.X - h, r.Y + r.Height - h, r.Width + s, s},
                                   {r.X - h, r.Y + h, s, r.Height - s},
                                   {r.X + r.Width - h, r.Y + h, s, r.Height - s}};
        COLORREF previous = SetDCBrushColor(dc, RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
        for (const auto &band : bands) {
            if (!(band[2] > 0 && band[3] > 0))
                continue;
            RECT fill = {LONG(band[0]), LONG(band[1]), LONG(band[0] + band[2]), LONG(band[1] + band[3])};
            FillRect(dc, &fill, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        }
        SetDCBrushColor(dc, previous);
        return 0;
    }
    gp.GdipDrawRectangle(canvas.graphics(), pen.pen, r.X, r.Y, r.Width, r.Height);
    return 0;
}

int drawGraphFilledRect(HDC dc, float x, float y, float width, float height, float lineWidth, DWORD fillColour,
                        DWORD lineColour, int outside)
{
    if (!finite({x, y, width, height, lineWidth}))
        return 0;
    Canvas canvas(dc, &qualityCompositionModes);
    if (!canvas)
        return 0;
    float s = lineWidth * qualityScale();
    GpRectF r = guardedRect(canvas.guard(s), strokeRect(x, y, width, height, s, outside == 1, outside != 1));
    Brush brush(fillColour);
    if (brush.brush)
        gp.GdipFillRectangle(canvas.graphics(), brush.brush, r.X, r.Y, r.Width, r.Height);
    Pen pen(lineColour, s, true);
    if (pen.pen)
        gp.GdipDrawRectangle(canvas.graphics(), pen.pen, r.X, r.Y, r.Width, r.Height);
    return 0;
}

int drawGraphRoundRect(HDC dc, int64_t x, int64_t y, int64_t width, int64_t height, int64_t diameter,
                       int64_t lineWidth, DWORD fillColour, DWORD lineColour)
{
    Canvas canvas(dc, &smoothModes);
    if (!canvas)
        return 0;
    // Whole boxes beyond what shows are left out; the integers given are at
    // most 2^30 away, far from what single precision or GDI+ are meant for.
    if (!canvas.guard(double(lineWidth) * qualityScale())
             .meets(double(x), double(y), double(x) + double(width), double(y) + double(height)))
        return 0;
    Path path;
    if (!path.path)
        return 0;
    float fx = float(x), fy = float(y), w = float(width), h = float(height), d = float(diameter);
    gp.GdipAddPathArc(path.path, fx, fy, d, d, 180, 90);
    gp.GdipAddPathArc(path.path, fx + w - d, fy, d, d, 270, 90);
    gp.GdipAddPathArc(path.path, fx + w - d, fy + h - d, d, d, 0, 90);
    gp.GdipAddPathArc(path.path, fx, fy + h - d, d, d, 90, 90);
    gp.GdipClosePathFigure(path.path);
    Brush brush(fillColour);
    if (brush.brush)
        gp.GdipFillPath(canvas.graphics(), brush.brush, path.path);
    Pen pen(lineColour, float(lineWidth) * qualityScale(), true);
    if (pen.pen)
        gp.GdipDrawPath(canvas.graphics(), pen.pen, path.path);
    return 0;
}

int fillGraphGradientRect(HDC dc, const GraphEdges &edges, DWORD colourA, DWORD colourB, int vertical)
{
    float left = edges.left, top = edges.top, right = edges.right, bottom = edges.bottom;
    if (!finite({left, top, right, bottom}))
        return 0;
    Canvas canvas(dc, &noModes);
    if (!canvas)
        return 0;
    ARGB colours[8] = {colourA, colourB, colourA};
    REAL positions[8] = {0.0f, 0.5f, 1.0f};
    int stops = 3;
    GraphGuardBox box = canvas.guard(0);
    if (!box.contains(left, top) || !box.contains(right, bottom)) {
        // Drawn over the part within the box, the brush then runs over that
        // part only: its stops are moved so that each place keeps its colour.
        float l = left, t = top, r = right, b = bottom;
        keepInside(box, l, t, r, b);
        bool across = vertical == 1;
        double from = across ? top : left, to = across ? bottom : right;
        double newFrom = across ? t : l, newTo = across ? b : r;
        const GraphGradientStop given[3] = {{0, colourA}, {0.5, colourB}, {1, colourA}};
        GraphGradientStop narrowed[8];
        if (newFrom != from || newTo != to) {
            if (!narrowGraphGradient(from, to, given, 3, newFrom, newTo, narrowed, stops))
                return 0;
            for (int i = 0; i < stops; ++i) {
                colours[i] = narrowed[i].colour;
                positions[i] = REAL(narrowed[i].position);
            }
        }
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    GpPointF from = {left, top};
    GpPointF to = vertical == 1 ? GpPointF{left, bottom} : GpPointF{right, top};
    GpBrush *brush = nullptr;
    if (gp.GdipCreateLineBrush(&from, &to, colours[0], colours[0], GpWrapModeTileFlipX, &brush) != GpOk || !brush)
        return 0;
    gp.GdipSetLinePresetBlend(brush, colours, positions, stops);
    gp.GdipFillRectangle(canvas.graphics(), brush, left, top, right - left, bottom - top);
    gp.GdipDeleteBrush(brush);
    return 0;
}

int drawGraphRegion(HDC dc, const RECT &clip, const GpPointF *points, int count, DWORD fillColour, DWORD lineColour,
                    float lineWidth, int64_t dashStyle, int filled, int closed, const wchar_t *caption,
                    const GraphFont *font)
{
    if (!points || count < 1)
        return 0;
    int64_t minX = clip.right, minY = clip.bottom, maxX = 0, maxY = 0;
    for (int i = 0; i < count; ++i) {
        int64_t px = nearestGraphInt(points[i].X), py = nearestGraphInt(points[i].Y);
        minX = std::min(minX, px);
        minY = std::min(minY, py);
        maxX = std::max(maxX, px);
        maxY = std::max(maxY, py);
    }
    if (clip.right < minX || maxX < clip.left || clip.bottom < minY || maxY < clip.top)
        return 0;

    Canvas canvas(dc, &regionModes);
    if (!canvas)
        return 0;
    // The outline and the polygon each with their parts beyond the guard box
    // on its border: the outline as a line (closed or not), the polygon closed.
    GraphGuardBox box = canvas.guard(double(lineWidth) * qualityScale());
    std::vector<GraphPixelPoint> lineStorage, areaStorage;
    const GpPointF *linePoints = guardedFigure(box, points, count, closed == 1, lineStorage);
    const GpPointF *areaPoints = guardedFigure(box, points, count, true, areaStorage);
    if (!linePoints || !areaPoints)
        return 0;
    int lineCount = linePoints == points ? count : int(lineStorage.size());
    int areaCount = areaPoints == points ? count : int(areaStorage.size());
    Brush brush(fillColour);
    Pen pen(lineColour, lineWidth * qualityScale(), false);
    if (pen.pen)
        gp.GdipSetPenDashStyle(pen.pen, GpDashStyle(dashStyle));
    Path outline, polygon;
    GpPath *captionClip = nullptr;
    if (outline.path) {
        gp.GdipAddPathLine2(outline.path, linePoints, lineCount);
        if (closed == 1)
            gp.GdipClosePathFigure(outline.path);
    }
    if (filled == 1 && polygon.path && brush.brush) {
        gp.GdipAddPathPolygon(polygon.path, areaPoints, areaCount);
        gp.GdipClosePathFigure(polygon.path);
        gp.GdipFillPath(canvas.graphics(), brush.brush, polygon.path);
        captionClip = polygon.path;
    }
    if (lineWidth > 0 && outline.path && pen.pen) {
        gp.GdipDrawPath(canvas.graphics(), pen.pen, outline.path);
        captionClip = outline.path;
    }
    if (caption && *caption) {
        int64_t tw = 0, th = 0;
        measureGraphText(dc, caption, &tw, &th, font);
        float x = float(minX + (maxX - minX) / 2.0 - tw / 2.0);
        float y = float(minY + (maxY - minY) / 2.0 - th / 2.0);
        DWORD colour = filled == 1 ? (fillColour & 0xFF000000) | (lineColour & 0x00FFFFFF) : lineColour;
        drawGraphText(dc, x, y, caption, colour, font, captionClip);
    }
    return 0;
}

int drawGraphCellImage(HDC dc, const uint32_t *pixels, int columns, int rows, float x, float y, float width,
                       float height)
{
    if (!pixels || columns < 1 || rows < 1 || !gp.GdipDrawImageRectRect || !finite({x, y, width, height}))
        return 0;
    Canvas canvas(dc, &cellModes);
    if (!canvas)
        return 0;
    // Cells reaching beyond the guard box: the part of the picture over the
    // part of the rectangle within it, so every cell keeps its place.
    double srcX = 0, srcY = 0, srcWidth = columns, srcHeight = rows;
    GraphGuardBox box = canvas.guard(0);
    if (!box.contains(x, y) || !box.contains(double(x) + width, double(y) + height)) {
        float l = x, t = y, r = float(double(x) + width), b = float(double(y) + height);
        keepInside(box, l, t, r, b);
        if (!(r > l && b > t) || !(width > 0 && height > 0))
            return 0;
        srcX = (double(l) - x) / width * columns;
        srcWidth = (double(r) - l) / width * columns;
        srcY = (double(t) - y) / height * rows;
        srcHeight = (double(b) - t) / height * rows;
        x = l;
        y = t;
        width = r - l;
        height = b - t;
    }
    GpBitmap *image = nullptr;
    if (gp.GdipCreateBitmapFromScan0(columns, rows, columns * 4, GpPixelFormat32bppARGB,
                                     reinterpret_cast<BYTE *>(const_cast<uint32_t *>(pixels)), &image) != GpOk ||
        !image)
        return 0;
    gp.GdipSetInterpolationMode(canvas.graphics(), GpInterpolationModeNearestNeighbor);
    gp.GdipDrawImageRectRect(canvas.graphics(), image, x, y, width, height, REAL(srcX), REAL(srcY), REAL(srcWidth),
                             REAL(srcHeight), GpUnitPixel, nullptr, nullptr, nullptr);
    // No other primitive sets it: leave it as a fresh graphics has it.
    gp.GdipSetInterpolationMode(canvas.graphics(), GpInterpolationModeDefault);
    gp.GdipDisposeImage(image);
    return 0;
}

// ---- Markers --------------------------------------------------------------------------------

int drawGraphPointMarker(HDC dc, float x, float y, int64_t shape, DWORD colour, float size)
{
    if (shape < 1 || shape > 11 || !finite({x, y, size}))
        return 0;
    Canvas canvas(dc, &smoothModes);
    if (!canvas)
        return 0;
    GpGraphics *g = canvas.graphics();
    float scale = qualityScale();
    float s = size * scale, pw = 2 * scale, h = s / 2;
    if (!canvas.guard(pw).meets(double(x) - h, double(y) - h, double(x) + h, double(y) + h))
        return 0;
    DWORD shade = 0xFF000000 | (((colour >> 16) & 0xFF) / 3) << 16 | (((colour >> 8) & 0xFF) / 3) << 8 |
                  (colour & 0xFF) / 3;
    Brush brush(shade);
    Pen pen(shade, pw, false);
    if (!brush.brush || !pen.pen)
        return 0;

    // The corners of the chevron and triangle, and of the diamond.
    const GpPointF triangle[3] = {{x - h, y + h}, {x, y - h + pw / 2}, {x + h, y + h}};
    const GpPointF diamond[4] = {{x - h, y}, {x, y - h}, {x + h, y}, {x, y + h}};
    auto closedFigure = [&](const GpPointF *corners, int n, bool fill) {
        Path path;
        if (!path.path)
            return;
        for (int i = 0; i + 1 < n; ++i)
            gp.GdipAddPathLine(path.path, corners[i].X, corners[i].Y, corners[i + 1].X, corners[i + 1].Y);
        gp.GdipAddPathLine(path.path, corners[n - 1].X, corners[n - 1].Y, corners[0].X, corners[0].Y);
        gp.GdipClosePathFigure(path.path);
        if (fill)
            gp.GdipFillPath(g, brush.brush, path.path);
        else
            gp.GdipDrawPath(g, pen.pen, path.path);
    };
    auto plus = [&]() {
        gp.GdipFillRectangle(g, brush.brush, x - h, y - pw / 2, s, pw);
        gp.GdipFillRectangle(g, brush.brush, x - pw / 2, y - h, pw, s);
    };

    switch (shape) {
    case 1: gp.GdipFillEllipse(g, brush.brush, x - h, y - h, s, s); break;
    case 2: gp.GdipDrawEllipse(g, pen.pen, x - h, y - h, s, s); break;
    case 3: gp.GdipDrawRectangle(g, pen.pen, x - h, y - h, s, s); break;
    case 4: gp.GdipFillRectangle(g, brush.brush, x - h, y - h, s, s); break;
    case 5: gp.GdipDrawLines(g, pen.pen, triangle, 3); break;
    case 6: closedFigure(triangle, 3, false); break;
    case 7: closedFigure(triangle, 3, true); break;
    case 8: closedFigure(diamond, 4, false); break;
    case 9: closedFigure(diamond, 4, true); break;
    case 10: plus(); break;
    case 11: {
        plus();
        double d = s / 2.7;
        gp.GdipDrawLineI(g, pen.pen, pixel(x - d), pixel(y - d), pixel(x + d), pixel(y + d));
        gp.GdipDrawLineI(g, pen.pen, pixel(x + d), pixel(y - d), pixel(x - d), pixel(y + d));
        break;
    }
    }
    return 0;
}

int drawGraphSeriesMarkers(HDC dc, const RECT &rect, const GraphSeries &series, const GpPointF *points, int count)
{
    if (series.markerShape == 0 || !points)
        return 0;
    Canvas canvas(dc, nullptr);  // one graphics for all the markers
    float h = float(series.markerSize) * qualityScale() / 2;
    for (int i = 0; i < count; ++i) {
        float x = points[i].X, y = points[i].Y;
        if (rect.left <= x + h && x - h <= rect.right && rect.top <= y + h && y - h <= rect.bottom)
            drawGraphPointMarker(dc, x, y, series.markerShape, series.colour, float(series.markerSize));
    }
    return 0;
}

// ---- Texts ------------------------------------------------------------------------------------
//
// Every frame of a pan or zoom draws the same few dozen tick labels at new
// places; under Wine a GDI+ measure is slow and a drawn text slower.
// Two caches, for contexts over a DIB's pixels only (one resolution;
// printers and metafiles draw as before), keyed by what decides the result:
// - Measured boxes, by text and the font's description.
// - Pictures of drawn texts, by text, font, colour, the fraction of the
//   position and the one colour the text is drawn over. A text is drawn from
//   a picture only when every pixel under it (within the clip) has that one
//   colour: the picture is GDI+'s own drawing of the text over that colour,
//   at the same fraction of a pixel, so the pixels are those GDI+ would make
//   there. A picture is made the second time its key is asked for, so texts
//   drawn once (heat-map values, captions) cost no more than before.

namespace {

template <typename T>
void hashBytes(size_t &h, const T &value)
{
    const auto *p = reinterpret_cast<const unsigned char *>(&value);
    for (size_t i = 0; i < sizeof(T); ++i)
        h = (h ^ p[i]) * 1099511628211ull;
}

size_t hashText(const std::wstring &text, const LOGFONTW &font)
{
    size_t h = 14695981039346656037ull;
    for (wchar_t c : text)
        hashBytes(h, c);
    hashBytes(h, font);
    return h;
}

bool sameFont(const LOGFONTW &a, const LOGFONTW &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct MeasuredText {
    std::wstring text;
    LOGFONTW font;
    GpRectF box;  // measured with the layout at (0, 0)
};

struct TextPicture {
    std::wstring text;
    LOGFONTW font;
    DWORD colour;
    uint32_t background;
    float fractionX, fractionY;
    float boxWidth, boxHeight;
    int width, height;        // the picture: the box's whole pixels and a margin
    std::vector<uint32_t> pixels;
};

// Bounded: emptied when full, as a pan or zoom asks for few texts many times.
const size_t textCacheLimit = 2048;
std::unordered_multimap<size_t, MeasuredText> measuredTexts;
std::unordered_multimap<size_t, TextPicture> textPictures;
std::unordered_set<size_t> picturesAskedFor;

bool measureInto(Canvas &canvas, std::wstring_view text, GpFont *font, const GpRectF &layout, GpRectF &box)
{
    box = {};
    if (!font)
        return false;
    if (gp.GdipMeasureString(canvas.graphics(), text.data(), INT(text.size()), font, &layout, nullptr, &box, nullptr,
                             nullptr) != GpOk) {
        box = {};
        return false;
    }
    return true;
}

// Where a measured text is drawn: at its box's corner with no width or
// height. GDI+ breaks a text into lines where it does not fit the layout box
// it is drawn into, and under Wine some texts do not fit the very box their
// measuring gave ("10" at 8 points, "0.05" at 10): drawn into it they lost
// digits. A layout of no size draws the one line whole, where the box would
// have put it.
GpRectF unbounded(const GpRectF &box)
{
    return GpRectF{box.X, box.Y, 0, 0};
}

// The box of the text with its layout at (0, 0), from the cache where it applies.
bool measureAtOrigin(Canvas &canvas, std::wstring_view text, const GraphFont *graphFont, GpRectF &box)
{
    LOGFONTW lf;
    if (!canvas.overPixels() || !canvas.logFont(graphFont, lf))
        return measureInto(canvas, text, canvas.font(graphFont), GpRectF{0, 0, 0, 0}, box);
    std::wstring key(text);
    size_t h = hashText(key, lf);
    auto range = measuredTexts.equal_range(h);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.text == key && sameFont(it->second.font, lf)) {
            box = it->second.box;
            return true;
        }
    if (!measureInto(canvas, text, canvas.font(graphFont), GpRectF{0, 0, 0, 0}, box))
        return false;
    if (measuredTexts.size() >= textCacheLimit)
        measuredTexts.clear();
    measuredTexts.emplace(h, MeasuredText{std::move(key), lf, box});
    return true;
}

// The one 32-bit value of every pixel of the logical rectangle that the clip
// shows; false when they differ or the rectangle leaves the pixels. visible
// false: the clip shows none of it.
bool uniformUnder(Canvas &canvas, const RECT &area, uint32_t &value, bool &visible)
{
    GraphPaintSlot &slot = canvas.slot();
    visible = true;
    RECT clip;
    int kind = GetClipBox(canvas.dc(), &clip);
    if (kind == ERROR)
        return false;
    RECT shown;
    if (kind == NULLREGION || !IntersectRect(&shown, &area, &clip)) {
        visible = false;
        return true;
    }
    OffsetRect(&shown, slot.origin.x, slot.origin.y);
    if (shown.left < 0 || shown.top < 0 || shown.right > slot.width || shown.bottom > slot.height)
        return false;
    value = reinterpret_cast<const uint32_t *>(slot.topRow + ptrdiff_t(shown.top) * slot.rowStep)[shown.left];
    for (LONG y = shown.top; y < shown.bottom; ++y) {
        const auto *row = reinterpret_cast<const uint32_t *>(slot.topRow + ptrdiff_t(y) * slot.rowStep);
        for (LONG x = shown.left; x < shown.right; ++x)
            if (row[x] != value)
                return false;
    }
    return true;
}

// GDI+'s drawing of the text over the background, with the layout box at
// (left, top) of the picture.
bool paintPicture(TextPicture &picture, std::wstring_view text, GpFont *font, GpBrush *brush, float left, float top)
{
    picture.pixels.assign(size_t(picture.width) * size_t(picture.height), picture.background);
    GpBitmap *bitmap = nullptr;
    GpGraphics *graphics = nullptr;
    if (gp.GdipCreateBitmapFromScan0(picture.width, picture.height, picture.width * 4, GpPixelFormat32bppRGB,
                                     reinterpret_cast<BYTE *>(picture.pixels.data()), &bitmap) != GpOk ||
        !bitmap)
        return false;
    bool drawn = false;
    if (gp.GdipGetImageGraphicsContext(bitmap, &graphics) == GpOk && graphics) {
        // The modes drawGraphText sets on the shared graphics.
        gp.GdipSetCompositingQuality(graphics, smoothModes.compositing);
        gp.GdipSetPixelOffsetMode(graphics, smoothModes.pixelOffset);
        gp.GdipSetSmoothingMode(graphics, smoothModes.smoothing);
        GpRectF at = {left, top, 0, 0};  // see unbounded()
        drawn = gp.GdipDrawString(graphics, text.data(), INT(text.size()), font, &at, nullptr, brush) == GpOk;
        gp.GdipDeleteGraphics(graphics);
    }
    gp.GdipDisposeImage(bitmap);
    return drawn;
}

// Draws the text of the measured box from a picture. False when it must be
// drawn by GDI+ on the spot (the background is not one colour, or no picture
// is kept for it yet).
bool drawFromPicture(Canvas &canvas, std::wstring_view text, DWORD colour, const GraphFont *graphFont, const GpRectF &box,
                     GpBrush *brush)
{
    LOGFONTW lf;
    if (!canvas.overPixels() || !canvas.logFont(graphFont, lf))
        return false;
    const int margin = 2;
    double left = std::floor(double(box.X)) - margin, top = std::floor(double(box.Y)) - margin;
    double right = std::ceil(double(box.X) + double(box.Width)) + margin;
    double bottom = std::ceil(double(box.Y) + double(box.Height)) + margin;
    if (!(std::fabs(left) < 1.0e7 && std::fabs(top) < 1.0e7 && right - left <= 4096 && bottom - top <= 4096))
        return false;
    RECT area = {LONG(left), LONG(top), LONG(right), LONG(bottom)};
    uint32_t background = 0;
    bool visible = true;
    if (!uniformUnder(canvas, area, background, visible))
        return false;
    if (!visible)
        return true;  // clipped away whole: GDI+ would change nothing either

    TextPicture key;
    key.text = std::wstring(text);
    key.font = lf;
    key.colour = colour;
    key.background = background;
    key.fractionX = box.X - float(left);
    key.fractionY = box.Y - float(top);
    key.boxWidth = box.Width;
    key.boxHeight = box.Height;
    key.width = int(right - left);
    key.height = int(bottom - top);
    size_t h = hashText(key.text, lf);
    hashBytes(h, colour);
    hashBytes(h, background);
    hashBytes(h, key.fractionX);
    hashBytes(h, key.fractionY);
    const TextPicture *picture = nullptr;
    auto range = textPictures.equal_range(h);
    for (auto it = range.first; it != range.second && !picture; ++it) {
        const TextPicture &p = it->second;
        if (p.text == key.text && sameFont(p.font, lf) && p.colour == colour && p.background == background &&
            p.fractionX == key.fractionX && p.fractionY == key.fractionY && p.boxWidth == key.boxWidth &&
            p.boxHeight == key.boxHeight && p.width == key.width && p.height == key.height)
            picture = &p;
    }
    if (!picture) {
        if (picturesAskedFor.insert(h).second) {
            if (picturesAskedFor.size() > 4 * textCacheLimit)
                picturesAskedFor.clear();
            return false;
        }
        if (!paintPicture(key, text, canvas.font(graphFont), brush, key.fractionX, key.fractionY))
            return false;
        if (textPictures.size() >= textCacheLimit)
            textPictures.clear();
        picture = &textPictures.emplace(h, std::move(key))->second;
    }
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), picture->width, -picture->height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    StretchDIBits(canvas.dc(), area.left, area.top, picture->width, picture->height, 0, 0, picture->width,
                  picture->height, picture->pixels.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    return true;
}

// Texts longer than can be shown are cut before they are measured or drawn:
// GDI+ lays out and draws every character of a text, wherever it lies (a
// title of 64K characters cost seconds per paint), while a line of text can
// show no more than fills the largest extent it may be drawn over: the
// screen, or the page of the quality level in use. A text is cut after its
// first character that reaches beyond that extent (measured with GDI, a
// prefix of growing length at a time); one that fits is used whole, and so
// is every text short enough that the test costs more than it saves.
std::wstring_view shownText(Canvas &canvas, const wchar_t *text, const GraphFont *font)
{
    std::wstring_view whole(text ? text : L"");
    const size_t shortText = 256;
    if (whole.size() <= shortText)
        return whole;
    const QualityLevel &level = currentGraphQuality();
    int extent = int(std::max({level.pageWidth, level.pageHeight, int64_t(GetSystemMetrics(SM_CXVIRTUALSCREEN)),
                               int64_t(GetSystemMetrics(SM_CYVIRTUALSCREEN))}));
    HFONT handle = getGraphFontHandle(font);
    HGDIOBJ previous = handle ? SelectObject(canvas.dc(), handle) : nullptr;
    size_t cut = whole.size();
    for (size_t prefix = 2 * shortText;; prefix *= 2) {
        size_t tried = std::min(prefix, whole.size());
        INT fit = 0;
        SIZE size = {};
        if (!GetTextExtentExPointW(canvas.dc(), whole.data(), int(tried), extent, &fit, nullptr, &size))
            break;
        if (size_t(fit) < tried) {
            cut = size_t(fit) + 1;
            // Never between the two halves of a surrogate pair.
            if (cut < whole.size() && IS_HIGH_SURROGATE(whole[cut - 1]))
                ++cut;
            break;
        }
        if (tried == whole.size())
            break;
    }
    if (previous)
        SelectObject(canvas.dc(), previous);
    return whole.substr(0, cut);
}

} // namespace

int measureGraphText(HDC dc, const wchar_t *text, int64_t *width, int64_t *height, const GraphFont *font)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    // Measuring does not depend on the rendering modes: leave them as they are.
    Canvas canvas(dc, nullptr);
    if (!canvas)
        return 1;
    GpRectF box;
    if (measureAtOrigin(canvas, shownText(canvas, text, font), font, box)) {
        if (width)
            *width = nearestGraphInt(double(box.Width) - box.X);
        if (height)
            *height = nearestGraphInt(double(box.Height) - box.Y);
    }
    return 1;
}

int drawGraphText(HDC dc, float x, float y, const wchar_t *text, DWORD colour, const GraphFont *font, GpPath *clip)
{
    if (!text || !*text)
        return 0;
    Canvas canvas(dc, &smoothModes);
    if (!canvas)
        return 0;
    GpFont *gpFont = canvas.font(font);
    Brush brush(colour);
    GpRectF box;
    std::wstring_view shown = shownText(canvas, text, font);
    if (!brush.brush || !gpFont || !finite({x, y}) || !measureAtOrigin(canvas, shown, font, box))
        return 0;
    box.X += x;
    box.Y += y;
    // A text wholly beyond what the context shows changes nothing.
    if (!canvas.guard(0).meets(box.X, box.Y, double(box.X) + box.Width, double(box.Y) + box.Height))
        return 0;
    if (!clip && drawFromPicture(canvas, shown, colour, font, box, brush.brush))
        return 0;
    UINT state = 0;
    if (clip) {
        state = canvas.save();
        gp.GdipSetClipPath(canvas.graphics(), clip, GpCombineModeIntersect);
    }
    GpRectF at = unbounded(box);
    gp.GdipDrawString(canvas.graphics(), shown.data(), INT(shown.size()), gpFont, &at, nullptr, brush.brush);
    if (clip)
        canvas.restore(state);
    return 0;
}

int drawGraphRotatedText(HDC dc, float x, float y, const wchar_t *text, DWORD colour, const GraphFont *font,
                         int64_t angle)
{
    if (!text || !*text)
        return 0;
    Canvas canvas(dc, &smoothModes);
    if (!canvas)
        return 0;
    GpFont *gpFont = canvas.font(font);
    Brush brush(colour);
    GpRectF box;
    std::wstring_view shown = shownText(canvas, text, font);
    if (!brush.brush || !gpFont || !finite({x, y}) || !measureAtOrigin(canvas, shown, font, box))
        return 0;
    // Turned any way about (x, y), the text stays within half its width and
    // height of it.
    double reach = (double(box.Width) + box.Height) / 2;
    if (!canvas.guard(0).meets(x - reach, y - reach, x + reach, y + reach))
        return 0;
    UINT state = canvas.save();
    GpGraphics *g = canvas.graphics();
    // Turn about the origin, then move to (x, y): prepended in reverse order,
    // so that the graphics' own translation to device pixels still comes last.
    gp.GdipTranslateWorldTransform(g, x, y, GpMatrixOrderPrepend);
    gp.GdipRotateWorldTransform(g, REAL(angle % 360), GpMatrixOrderPrepend);
    GpRectF centred = unbounded(GpRectF{-box.Width / 2, -box.Height / 2, box.Width, box.Height});
    gp.GdipDrawString(g, shown.data(), INT(shown.size()), gpFont, &centred, nullptr, brush.brush);
    canvas.restore(state);
    return 0;
}

namespace {

struct MeasureContext {
    HDC dc;
    const GraphFont *font;
};

int64_t measureInFont(const std::wstring &text, void *context)
{
    auto *c = static_cast<MeasureContext *>(context);
    int64_t width = 0;
    measureGraphText(c->dc, text.c_str(), &width, nullptr, c->font);
    return width;
}

} // namespace

std::wstring formatGraphValue(HDC dc, double value, int64_t width, const GraphFont *font)
{
    Canvas canvas(dc, nullptr);  // every try measured with one graphics
    MeasureContext context = {dc, font};
    return fitGraphValueText(value, width, measureInFont, &context);
}
