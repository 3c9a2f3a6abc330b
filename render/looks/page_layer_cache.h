// page_layer_cache.h - the kept pictures of a page's two layers
// (render/looks/page_layer_cache.cpp), and the layer drawing of render/looks/page_looks.cpp
// that a picture stands for.
#pragma once
#include "runtime/image.h"
#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>
#include <cstdint>
#include <vector>

struct PanelExPage;
struct GradientFill;

// ---- The layers (render/looks/page_looks.cpp) ----------------------------------------------------

// One of a page's two layers: its background value with the live fill it
// stands for (0 when none), and its image with its placement.
struct Layer {
    int64_t background;
    const struct GradientFill *fill;
    HIMAGELIST image;
    int32_t x, y, width, height;
    uint32_t flags;
};

Layer firstLayer(const PanelExPage *page);
// Background values 0 to 11: the built-in themed or system faces.
bool isBuiltInFace(int64_t background);
// Whether the first layer covers the page with opaque pixels.
bool firstLayerCovers(const Layer &first);
// Whether the two layers together draw one opaque colour over the whole page
// (a plain classic face and nothing else), and its pixel (0xAARRGGBB).
bool plainLayersPixel(const PanelExPage *page, uint32_t *pixel);
// Both layers: first fill and image, then the second layer's.
void drawLayers(const PanelExPage *page, HDC dc, const RECT &paint);

// ---- Their kept pictures --------------------------------------------------------------------

// How a page's layers may come from a picture drawn once. Layers that cover
// the page with opaque pixels by rule (an opaque solid or linear fill, a
// classic face) are copied. Two more kinds are tried once and kept only when
// the trial shows the picture gives the same pixels as drawing: an image
// tiled or stretched over the page (copied when it proves opaque), and a fill
// alone in the layers, opaque or not (drawn over transparent black, so its
// pixels come premultiplied, and blended like a drawing over what lies beneath).
enum class LayerKeeping : uint8_t {
    Drawn,         // drawn at every paint
    CopiedByRule,  // copied, no trial needed
    CopyTried,     // copied when the trial shows that nothing beneath shows through
    BlendTried,    // blended when the trial shows that the blend equals the drawing
};

// What a page's kept layers were made from: a picture stands for the drawing
// while all of it is as it was.
struct LayerKey {
    uint64_t looksVersion = 0;
    int width = 0, height = 0;
    uint64_t firstFillChanges = 0, secondFillChanges = 0;
    int visualStyles = 0;
    HTHEME tab = nullptr;
    COLORREF buttonFace = 0, highlightText = 0;
};

// A row of a copied picture: one colour, or pixels of its own (which a run
// of equal rows shares).
struct PictureRow {
    int32_t stored;  // index of the row's pixels in LayerCache::rowPixels, or -1: every pixel is `colour`
    uint32_t colour;
};

struct LayerCache {
    LayerKey key;
    // The trial's answer; it does not depend on the size, so a new size
    // draws the picture again without a new trial.
    LayerKeeping keeping = LayerKeeping::Drawn;
    bool kept = false;  // the trial allowed a picture (or none was needed)
    // A new size whose paints have drawn the layers directly so far,
    // and the area those paints covered.
    int directWidth = 0, directHeight = 0;
    int64_t directArea = 0;
    // Copied: the picture by rows, top row first, 0xAARRGGBB. A linear fill
    // gives rows of one colour (top to bottom) or equal rows (left to right),
    // so most pictures keep few rows of pixels.
    std::vector<PictureRow> rows;        // key.height rows
    std::vector<uint32_t> rowPixels;     // key.width pixels per stored row
    rt::Image *premultiplied = nullptr;  // blended: the layers drawn over transparent black, with its DC

    LayerCache() = default;
    LayerCache(const LayerCache &) = delete;
    LayerCache &operator=(const LayerCache &) = delete;
    ~LayerCache() { rt::freeImage(premultiplied); }
};

// How the page's layers at this size may be kept (Drawn for a translucent
// page, while keepPageLayers is 0, and for cheap or small pages).
LayerKeeping layerKeeping(const PanelExPage *page, int width, int height);
// The page's kept layers at this size, made again when stale; 0 when they
// are drawn at every paint or cannot be made. painted: the area this paint
// covers.
const LayerCache *renderedLayers(PanelExPage *page, LayerKeeping keeping, int width, int height, int64_t painted);
// Writes a copied picture straight into the pixels of the drawing DC's
// buffer, except over the `excluded` rectangles. False when the DC cannot be
// written directly.
bool putRowsDirectly(HDC dc, const LayerCache &cache, const RECT &paint, const std::vector<RECT> *excluded);
// The kept layers through GDI: blended, or copied once.
void putRenderedLayers(HDC dc, const LayerCache &cache, const RECT &paint);
