// graph_drawing.h - the drawing primitives every Graph picture is made of:
// rectangles and bars, lines, polylines, outlines, gradients, boxes with arc
// corners, polygon regions, point markers and texts, drawn with GDI+ through
// gdiPlusVectorEntries.
//
// Each primitive takes the target device context first (an off-screen buffer,
// or a printer or bitmap context during output), works in its pixels with ARGB
// colours, and scales the widths and sizes the comments mark "scaled" by the
// scale of currentQualityLevel. They return 0 (measureGraphText 1) and draw
// nothing when GDI+ is not running or an object cannot be made.
//
// One graphics per paint, over the pixels where it can be. A GDI+ call on a
// graphics made from a device context costs several times the same call on
// a graphics over the pixels of a DIB section under Wine (a small fill). So a
// primitive draws on a graphics over the pixels of the 32-bit DIB
// section selected into its context (with the context's clip and origin),
// and through the context only where there is none (printers, metafiles,
// window contexts). A painter opens a GraphPaintScope on its context: every
// primitive drawing on that context until the scope ends shares its one
// graphics (and the GDI+ fonts it made); without a scope a primitive opens
// its own for its run, with the same result. Rendering modes are set per
// primitive as on a fresh graphics, so sharing does not change a picture.
// Clips: a painter narrows both the context and the shared graphics with
// GraphClipRect; a primitive's own clip path is combined with what is there
// and taken back before it returns.
//
// User-interface thread only: the scope is a module-level slot.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include "core/system_access.h"

struct GraphFont;
struct GraphSeries;
struct GraphPaintSlot;

// Shortcuts that give GDI+'s pixels at less cost (graph_drawing.cpp, graph_text.cpp):
// opaque unsmoothed fills and whole-pixel outlines made by GDI, measured
// boxes and pictures of drawn texts kept. 1 by default; a test sets 0 to
// compare with what GDI+ draws without them.
extern int graphDrawingShortcuts;

// ---- One graphics per paint ---------------------------------------------------------------

class GraphPaintScope {
public:
    explicit GraphPaintScope(HDC dc);
    ~GraphPaintScope();
    GraphPaintScope(const GraphPaintScope &) = delete;
    GraphPaintScope &operator=(const GraphPaintScope &) = delete;

private:
    GraphPaintSlot *slot_;
};

// Narrows the clip of the device context (SaveDC, IntersectClipRect) and, inside
// a paint scope on it, of the shared graphics; both are restored when it ends.
class GraphClipRect {
public:
    GraphClipRect(HDC dc, int left, int top, int right, int bottom);
    ~GraphClipRect();
    GraphClipRect(const GraphClipRect &) = delete;
    GraphClipRect &operator=(const GraphClipRect &) = delete;

private:
    HDC dc_;
    int savedDc_;
    GraphPaintSlot *slot_;  // the scope on dc, or 0
    UINT savedState_;
};

// ---- Rectangles, bars and lines -------------------------------------------------------------

int fillGraphRect(HDC dc, float x, float y, float width, float height, DWORD colour);
// fillGraphRect(x, y, width, height); the width scaled when scale is 1.
int fillGraphVBar(HDC dc, float x, float y, float height, float width, DWORD colour, int scale);
// fillGraphRect(x, y, width, height); the height scaled when scale is 1.
int fillGraphHBar(HDC dc, float x, float y, float width, float height, DWORD colour, int scale);
// Between the nearest integer points; width scaled, round caps; the dash style
// is set only when not 0; smooth when antiAlias is 1.
int drawGraphLine(HDC dc, float x1, float y1, float x2, float y2, float width, DWORD colour, int64_t dashStyle,
                  int antiAlias);
// From (x, y) to (x + length, y) (drawGraphVLine: (x, y + length)) at nearest
// integers; width scaled when scale is 1; round caps; the dash style always set.
int drawGraphHLine(HDC dc, float x, float y, float length, float width, DWORD colour, int64_t dashStyle, int scale);
int drawGraphVLine(HDC dc, float x, float y, float length, float width, DWORD colour, int64_t dashStyle, int scale);
// Through all points; width scaled, round caps, the dash style. The rectangle is not used.
int drawGraphPolyline(HDC dc, const RECT *rect, const GpPointF *points, int count, float width, DWORD colour,
                      int64_t dashStyle);
// Pieces of one line, each drawn as drawGraphPolyline draws it, in order,
// with one pen for all.
struct GraphPolylinePiece {
    const GpPointF *points;
    int count;
};
int drawGraphPolylines(HDC dc, const GraphPolylinePiece *pieces, size_t count, float width, DWORD colour,
                       int64_t dashStyle);

// ---- Outlines, boxes, gradients, regions --------------------------------------------------
//
// With s the scaled line width and hs = floor(s / 2): outside 1 strokes the
// rectangle (x + hs - s, y + hs - s, width + s, height + s), so every stroked
// pixel lies outside the given one; outside 0 strokes the rectangle itself
// (the stroke straddles its edges). drawGraphFilledRect with outside 0 fills and
// strokes (x + hs, y + hs, width - s, height - s), inside the given rectangle.

int drawGraphRectOutline(HDC dc, float x, float y, float width, float height, float lineWidth, DWORD colour,
                         int outside);
int drawGraphFilledRect(HDC dc, float x, float y, float width, float height, float lineWidth, DWORD fillColour,
                        DWORD lineColour, int outside);
// Arc corners of the diameter (not scaled), filled, then outlined (line width scaled).
int drawGraphRoundRect(HDC dc, int64_t x, int64_t y, int64_t width, int64_t height, int64_t diameter, int64_t lineWidth,
                       DWORD fillColour, DWORD lineColour);
struct GraphEdges {
    float left, top, right, bottom;
};
// A-B-A across the rectangle, along x or, with vertical 1, along y.
int fillGraphGradientRect(HDC dc, const GraphEdges &edges, DWORD colourA, DWORD colourB, int vertical);
// A polygon with its caption: nothing when its bounding box misses clip;
// filled with fillColour when filled is 1; outlined with lineColour when
// lineWidth (scaled, no caps) is above 0; the caption centred on the bounding
// box and clipped to the outline (or the polygon).
int drawGraphRegion(HDC dc, const RECT &clip, const GpPointF *points, int count, DWORD fillColour, DWORD lineColour,
                    float lineWidth, int64_t dashStyle, int filled, int closed, const wchar_t *caption,
                    const GraphFont *font);

// A picture of columns x rows cells, one ARGB pixel each (row 0
// first), stretched over the rectangle without smoothing, so that every cell
// becomes a sharp block of its colour: one call for a whole heat map.
int drawGraphCellImage(HDC dc, const uint32_t *pixels, int columns, int rows, float x, float y, float width,
                       float height);

// ---- Markers --------------------------------------------------------------------------------

// One marker (shapes 1 to 11, see ostrel_graph.h) of size (scaled) centred on
// (x, y), in a darker shade of the colour (each channel / 3, opaque).
int drawGraphPointMarker(HDC dc, float x, float y, int64_t shape, DWORD colour, float size);
// The series' markers at the points that lie within half a marker of rect.
int drawGraphSeriesMarkers(HDC dc, const RECT &rect, const GraphSeries &series, const GpPointF *points, int count);

// ---- Texts ------------------------------------------------------------------------------------
//
// The Graph font (graphDefaultFont for 0) of the current level is selected into
// the device context while the GDI+ font is made from it, and the font that was
// selected before is put back.

// The text's size: nearest integers of the bounding box's width - x and height -
// y. Both 0 when GDI+ cannot measure it. Returns 1.
int measureGraphText(HDC dc, const wchar_t *text, int64_t *width, int64_t *height, const GraphFont *font);
// Top-left at (x, y); clip (or 0) narrows the clip while the text is drawn.
int drawGraphText(HDC dc, float x, float y, const wchar_t *text, DWORD colour, const GraphFont *font, GpPath *clip);
// Centred on (x, y), turned clockwise on the screen by angle degrees (270 reads upwards).
int drawGraphRotatedText(HDC dc, float x, float y, const wchar_t *text, DWORD colour, const GraphFont *font,
                         int64_t angle);

// The text of a value that fits width pixels in the font (see fitGraphValueText),
// measured in the device context.
std::wstring formatGraphValue(HDC dc, double value, int64_t width, const GraphFont *font);
