// graph_canvas.h - what the Graph's drawing primitives draw with: the paint
// slot of a device context (graph/graph_paint_slots.cpp), the canvas a
// primitive opens on it, the rendering modes it sets and the GDI+ objects it
// makes for one call. Shared by graph/graph_drawing.cpp and graph/graph_text.cpp.
#pragma once
#include "graph/graph_drawing.h"
#include "runtime/selected_object.h"
#include "graph/graph_fonts.h"
#include "graph/portable/graph_guard.h"
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

// The graphics of one device context and what it has made, shared by every
// primitive drawing on that context while the slot is open.
struct GraphPaintSlot {
    HDC dc = nullptr;
    GpGraphics *graphics = nullptr;  // 0 when GDI+ is not running or refused the context
    GpBitmap *pixels = nullptr;      // the bitmap over the context's DIB pixels, when drawing there
    int compositing = 0, pixelOffset = 0, smoothing = 0;  // as last set; -1 unknown
    std::vector<std::pair<HFONT, GpFont *>> fonts;        // GDI+ fonts made from Graph fonts
    std::vector<std::pair<HFONT, LOGFONTW>> logFonts;     // what those fonts are, for the text caches
    // Over pixels: the top row of the part of the DIB that the context's clip
    // reaches (all of it without a clip), the step from a row to the one below
    // (negative when bottom-up), the part's size, and what a logical point adds
    // to become a pixel of the part.
    uint8_t *topRow = nullptr;
    int rowStep = 0, width = 0, height = 0;
    POINT origin = {};
    // What the context can show, in logical coordinates: that part of the
    // DIB's pixels, or the clip box of another context (a printer page, a
    // metafile).
    RECT shown = {};
    // The larger side of the virtual screen, read at the first text that asks
    // (Canvas::screenExtent); -1 until then.
    int screenExtent = -1;
    GraphPaintSlot *outer = nullptr;
};

namespace graphdraw {

// Rendering modes of a primitive; 0 stands for a value a fresh graphics has
// (the "not set" of a mode set), so that a shared graphics draws as a fresh one.
struct Modes {
    GpCompositingQuality compositing;
    GpPixelOffsetMode pixelOffset;
    GpSmoothingMode smoothing;
};
inline constexpr Modes fastModes = {GpCompositingQualityHighSpeed, GpPixelOffsetModeNone, GpSmoothingModeNone};
inline constexpr Modes smoothModes = {GpCompositingQualityHighQuality, GpPixelOffsetModeDefault,
                                      GpSmoothingModeHighQuality};
inline constexpr Modes qualityCompositionModes = {GpCompositingQualityHighQuality, GpPixelOffsetModeDefault,
                                                  GpSmoothingModeDefault};
inline constexpr Modes regionModes = {GpCompositingQualityHighSpeed, GpPixelOffsetModeNone, GpSmoothingModeHighQuality};
inline constexpr Modes cellModes = {GpCompositingQualityHighSpeed, GpPixelOffsetModeHalf, GpSmoothingModeNone};
inline constexpr Modes noModes = {GpCompositingQualityDefault, GpPixelOffsetModeDefault, GpSmoothingModeDefault};

inline const GdiPlusVectorEntries &gp = gdiPlusVectorEntries;

// The innermost open slot on a context, or 0.
GraphPaintSlot *findSlot(HDC dc);
// Sets the modes that differ from what the slot's graphics has.
void applyModes(GraphPaintSlot &slot, const Modes &modes);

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
        {
            SelectedObject selected(dc_, handle);
            if (gp.GdipCreateFontFromDC(dc_, &font) != GpOk)
                font = nullptr;
        }
        if (font)
            slot_->fonts.emplace_back(handle, font);
        return font;
    }

    // The larger side of the virtual screen, read once a slot: under Wine each
    // read walks the monitors (most of a millisecond under load), and a paint
    // with a tick every pixel asked two thousand times.
    int screenExtent()
    {
        if (slot_->screenExtent < 0)
            slot_->screenExtent = std::max(GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
        return slot_->screenExtent;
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

inline bool finite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

}  // namespace graphdraw
