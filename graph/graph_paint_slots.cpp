// graph_paint_slots.cpp - one graphics per paint: the slots the Graph's paint
// scopes open on a device context (over the pixels of its DIB section where
// it has one), the clip rectangles that narrow them, and the rendering modes
// a primitive sets on them (graph_drawing.h has the design note).
#include "graph/graph_canvas.h"
#include <algorithm>
#include <cstring>
#include <vector>

using namespace graphdraw;

namespace {

GraphPaintSlot *innermostSlot = nullptr;

}  // namespace

int graphDrawingShortcuts = 1;

namespace graphdraw {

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

}  // namespace graphdraw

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
    // GDI+ is handed the pixels the clip lets drawing reach, not the whole
    // section: under Wine a fill or a wide stroke costs in proportion to the
    // part of its surface it covers, clip or not, and a container's buffer
    // keeps the largest size it ever had (a Graph made small again painted
    // over all of it). An empty clip leaves one pixel, clipped away.
    RECT part = {0, 0, width, height};
    if (clipped == 1) {
        RECT box = {};
        if (GetRgnBox(clip, &box) == NULLREGION || !IntersectRect(&part, &part, &box))
            part = {0, 0, 1, 1};
        OffsetRgn(clip, -part.left, -part.top);
    }
    scan0 += ptrdiff_t(part.top) * stride + ptrdiff_t(part.left) * 4;
    width = part.right - part.left;
    height = part.bottom - part.top;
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
    // Logical coordinates to those of the part; the clip above is already in
    // the part's coordinates and stays where it is.
    POINT viewport = {}, window = {};
    GetViewportOrgEx(dc, &viewport);
    GetWindowOrgEx(dc, &window);
    slot.origin = {viewport.x - window.x - part.left, viewport.y - window.y - part.top};
    if (slot.origin.x != 0 || slot.origin.y != 0)
        gp.GdipTranslateWorldTransform(slot.graphics, REAL(slot.origin.x), REAL(slot.origin.y), GpMatrixOrderPrepend);
    slot.topRow = scan0;
    slot.rowStep = stride;
    slot.width = width;
    slot.height = height;
    slot.shown = {-slot.origin.x, -slot.origin.y, width - slot.origin.x, height - slot.origin.y};
    return true;
}

}  // namespace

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
