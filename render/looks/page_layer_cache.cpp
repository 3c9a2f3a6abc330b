// page_layer_cache.cpp - the kept pictures of a PanelEx page's two layers: which
// layers may be kept and how, the trial that decides it, the picture by rows
// and putting it on a paint.
//
// Design note
// -----------
// Rendered layers. A GDI+ fill of a full-HD page costs tens of milliseconds
// under Wine, against well under one for a copy.
// When a page's first layer covers the paint rectangle with opaque pixels, what
// the two layers draw does not depend on anything beneath, so the layers are
// drawn once into a 32-bit picture of the page's size and every later paint
// copies it, clipped like the drawing it stands for. The picture is kept as
// plain memory (no GDI object) by rows: a row of one colour as that colour, a
// row equal to the one above it once, so a linear fill keeps one colour per row
// or one row. A paint writes it straight into the pixels of the buffer
// (render/pixels/dib_target.cpp), not under opaque nested pages that paint over it
// anyway; a DC that is no such buffer gets one GDI copy. The picture is made
// again when a look, the size, a fill's stops, the visual style or the two
// system colours of the classic faces change. Two more kinds of layers are kept
// once a trial has shown that the picture gives exactly the pixels the drawing
// gives: an image tiled or stretched over the page, when drawing it over all
// bits clear and over all bits set gives the same picture (nothing beneath
// shows through: copied), and a fill alone in the layers, opaque or
// translucent, drawn once over transparent black into a DIB section and blended
// (premultiplied) at each paint, when that blend over a varied backdrop equals
// drawing the fill onto it. Under Wine an image list draws each tile of a
// 32-bit image through a temporary bitmap and DC: in the demonstration's frames
// the tiled starfield, the tiled skin page and the translucent gradient each
// took many times what its kept picture takes.
// Only pages of at least 256 x 256 pixels are tried (a skinned button draws
// directly). The trial's answer is kept with the looks, so a new size draws the
// picture again without trying again. Pages whose layers are cheap (plain
// system-colour faces), translucent as a whole, or not kept by the trial are
// drawn directly. A copied picture also hides the parent background a top-level
// paint would draw first, which is then left out unless a mask lets it show.
#include "render/looks/page_layer_cache.h"
#include "core/gradient.h"
#include "core/system_access.h"
#include "core/toolkit.h"
#include "render/pixels/dib_target.h"
#include "render/looks/page_looks.h"
#include "render/records/panelex_records.h"
#include "runtime/image.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

int keepPageLayers = 1;
long keptLayerPicturesDrawn = 0;

namespace {

constexpr int64_t smallestTriedPage = 256 * 256;  // pixels

}  // namespace

LayerKeeping layerKeeping(const PanelExPage *page, int width, int height)
{
    if (page->opacity < 255 || !keepPageLayers)
        return LayerKeeping::Drawn;
    Layer first = firstLayer(page);
    const bool secondDrawsNothing = page->secondBackground == -1 && !page->secondImage;
    if (firstLayerCovers(first)) {
        bool costly = first.fill != nullptr || first.background == 1 || first.background == 3 ||
                      first.background == 4 || first.background >= 8;
        if ((first.image && (first.flags & PANELEXPAGE_STRETCH)) ||
            layerFill(page->secondBackground, page->secondBackgroundFill) ||
            (page->secondImage && (page->secondFlags & (PANELEXPAGE_STRETCH | PANELEXPAGE_TILE))) ||
            (first.image && (first.flags & PANELEXPAGE_TILE)))
            costly = true;
        return costly ? LayerKeeping::CopiedByRule : LayerKeeping::Drawn;
    }
    // A small page draws its layers cheaply, its trial would cost more than
    // it saves, and a blended picture holds a bitmap and a DC: a skinned
    // button draws directly, a large page keeps its picture.
    if (int64_t(width) * height < smallestTriedPage)
        return LayerKeeping::Drawn;
    const bool imageCovers =
        first.image && first.width > 0 && first.height > 0 &&
        ((first.flags & PANELEXPAGE_STRETCH) || (first.flags & PANELEXPAGE_TILE) == PANELEXPAGE_TILE);
    if (imageCovers)
        return LayerKeeping::CopyTried;
    if (first.fill && !first.image && secondDrawsNothing)
        return LayerKeeping::BlendTried;
    return LayerKeeping::Drawn;
}

namespace {

LayerKey cacheKey(const PanelExPage *page, int width, int height)
{
    LayerKey key;
    key.looksVersion = page->looksVersion;
    key.width = width;
    key.height = height;
    if (const struct GradientFill *fill = layerFill(page->background, page->backgroundFill))
        key.firstFillChanges = fill->changeCount;
    if (const struct GradientFill *fill = layerFill(page->secondBackground, page->secondBackgroundFill))
        key.secondFillChanges = fill->changeCount;
    key.visualStyles = visualStylesActive;
    key.tab = tabTheme;
    if (isBuiltInFace(page->background)) {  // the classic faces are drawn in system colours
        key.buttonFace = GetSysColor(COLOR_BTNFACE);
        key.highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    return key;
}

// Everything but the size.
bool sameLooks(const LayerKey &a, const LayerKey &b)
{
    return a.looksVersion == b.looksVersion && a.firstFillChanges == b.firstFillChanges &&
           a.secondFillChanges == b.secondFillChanges && a.visualStyles == b.visualStyles && a.tab == b.tab &&
           a.buttonFace == b.buttonFace && a.highlightText == b.highlightText;
}

bool sameKey(const LayerKey &a, const LayerKey &b)
{
    return sameLooks(a, b) && a.width == b.width && a.height == b.height;
}

const BLENDFUNCTION premultipliedOver = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};

struct ImageDeleter {
    void operator()(rt::Image *image) const { rt::freeImage(image); }
};
using OwnedImage = std::unique_ptr<rt::Image, ImageDeleter>;

// A 32-bit picture for drawing layers into (all pixels 0), with its DC; 0
// when memory or GDI refuse.
OwnedImage trialPicture(int width, int height)
{
    OwnedImage image(rt::createImage(width, height, 32));
    if (image && !rt::imageDC(image.get()))
        image.reset();
    return image;
}

uint32_t *pixelsOf(const OwnedImage &image)
{
    return static_cast<uint32_t *>(image->bits);
}

size_t pixelCount(const OwnedImage &image)
{
    return size_t(image->width) * size_t(image->height);
}

bool samePixels(const OwnedImage &a, const OwnedImage &b)
{
    GdiFlush();
    return pixelCount(a) == pixelCount(b) && std::memcmp(a->bits, b->bits, pixelCount(a) * 4) == 0;
}

// A backdrop where every channel, alpha included, takes many values, so that
// a blend that rounds otherwise than the drawing shows it.
void fillTrialBackdrop(const OwnedImage &picture)
{
    GdiFlush();
    uint32_t *pixels = pixelsOf(picture);
    for (uint32_t y = 0; y < uint32_t(picture->height); ++y)
        for (uint32_t x = 0; x < uint32_t(picture->width); ++x)
            *pixels++ = ((x * 7 + y * 3) & 0xFF) << 24 | ((x * 5 + y * 11) & 0xFF) << 16 | ((x * 13 + y) & 0xFF) << 8 |
                        ((x + y * 17) & 0xFF);
}

// The trial of a kind of keeping: whether `picture` (the layers drawn over
// transparent black) gives what drawing them gives.
bool trialKeeps(const PanelExPage *page, LayerKeeping keeping, const OwnedImage &picture)
{
    const int width = picture->width, height = picture->height;
    const RECT all = {0, 0, width, height};
    if (keeping == LayerKeeping::CopyTried) {
        // Nothing beneath shows through when the layers give the same pixels
        // over all bits clear and over all bits set.
        OwnedImage overSet = trialPicture(width, height);
        if (!overSet)
            return false;
        GdiFlush();
        std::memset(overSet->bits, 0xFF, pixelCount(overSet) * 4);
        drawLayers(page, overSet->dc, all);
        return samePixels(picture, overSet);
    }
    if (keeping == LayerKeeping::BlendTried) {
        // The blend of the picture over a backdrop must give what drawing
        // the layers onto that backdrop gives.
        OwnedImage drawn = trialPicture(width, height), blended = trialPicture(width, height);
        if (!drawn || !blended)
            return false;
        fillTrialBackdrop(drawn);
        fillTrialBackdrop(blended);
        drawLayers(page, drawn->dc, all);
        return alphaBlend(blended->dc, 0, 0, width, height, picture->dc, 0, 0, width, height, premultipliedOver) &&
               samePixels(drawn, blended);
    }
    return true;
}

// Stores a picture of width x height (top row first) by rows: a row of one
// colour as that colour, a row equal to the stored row above it as that row.
void keepRows(LayerCache &cache, const uint32_t *pixels, int width, int height)
{
    cache.rows.clear();
    cache.rowPixels.clear();
    const uint32_t *previous = nullptr;  // the row above, when it was stored
    for (int y = 0; y < height; ++y) {
        const uint32_t *row = pixels + size_t(y) * width;
        if (std::all_of(row, row + width, [&](uint32_t p) { return p == row[0]; })) {
            cache.rows.push_back({-1, row[0]});
            previous = nullptr;
        } else if (previous && std::memcmp(previous, row, size_t(width) * 4) == 0) {
            cache.rows.push_back(cache.rows.back());
        } else {
            cache.rows.push_back({int32_t(cache.rowPixels.size() / size_t(width)), 0});
            cache.rowPixels.insert(cache.rowPixels.end(), row, row + width);
            previous = row;
        }
    }
}

// A new cache of the layers for `key`, kept the page's way. trial: the answer
// of an earlier trial for the same looks (1 yes, 0 no), or -1 when the trial
// is still to be made. 0 when memory or GDI refuse.
LayerCache *drawKeptLayers(const PanelExPage *page, const LayerKey &key, LayerKeeping keeping, int trial)
{
    auto cache = std::unique_ptr<LayerCache>(new (std::nothrow) LayerCache);
    if (!cache)
        return nullptr;
    cache->key = key;
    cache->keeping = keeping;
    if (trial == 0)
        return cache.release();  // drawn at every paint
    // Layers of one colour need no drawing to be kept: every row is that
    // colour. A page resized at every paint (a splitter's pane) would
    // otherwise draw a whole picture at each size.
    uint32_t pixel = 0;
    if (keeping == LayerKeeping::CopiedByRule && plainLayersPixel(page, &pixel)) {
        try {
            cache->rows.assign(size_t(key.height), PictureRow{-1, pixel});
        } catch (...) {
            return nullptr;
        }
        cache->kept = true;
        return cache.release();
    }

    OwnedImage picture = trialPicture(key.width, key.height);
    if (!picture)
        return nullptr;
    drawLayers(page, picture->dc, RECT{0, 0, key.width, key.height});
    ++keptLayerPicturesDrawn;
    cache->kept = trial == 1 || trialKeeps(page, keeping, picture);
    if (!cache->kept)
        return cache.release();
    if (keeping == LayerKeeping::BlendTried) {
        cache->premultiplied = picture.release();
    } else {
        GdiFlush();
        try {
            keepRows(*cache, pixelsOf(picture), key.width, key.height);
        } catch (...) {
            return nullptr;
        }
    }
    return cache.release();
}

}  // namespace

// The page's kept layers at this size, made again when stale; 0 when they
// are drawn at every paint or cannot be made. painted: the area this paint
// covers.
//
// After a change of size alone the layers are drawn where each paint needs
// them until those paints have covered as much as the whole picture would
// (the picture is made then): a page whose size keeps changing (one that
// grows item by item, or is animated) costs what its paints cover instead of
// its whole area at every size, and a page that keeps its size pays at most
// twice for its picture.
const LayerCache *renderedLayers(PanelExPage *page, LayerKeeping keeping, int width, int height, int64_t painted)
{
    LayerKey key = cacheKey(page, width, height);
    LayerCache *held = page->layerCache;
    if (held && held->keeping == keeping && sameKey(held->key, key))
        return held->kept ? held : nullptr;
    if (held && held->keeping == keeping && sameLooks(held->key, key)) {
        if (held->directWidth != width || held->directHeight != height) {
            held->directWidth = width;
            held->directHeight = height;
            held->directArea = 0;
        }
        held->directArea += painted;
        if (held->directArea < int64_t(width) * height)
            return nullptr;
    }
    // The trial's answer holds for the same looks at another size.
    int trial = keeping == LayerKeeping::CopiedByRule ? 1 : -1;
    if (trial < 0 && held && held->keeping == keeping && sameLooks(held->key, key))
        trial = held->kept ? 1 : 0;
    delete held;
    page->layerCache = drawKeptLayers(page, key, keeping, trial);
    return page->layerCache && page->layerCache->kept ? page->layerCache : nullptr;
}

// Writes a copied picture straight into the pixels of the drawing DC's
// buffer, row by row (a row of one colour is a fill), except over the
// `excluded` rectangles. False when the DC cannot be written directly.
bool putRowsDirectly(HDC dc, const LayerCache &cache, const RECT &paint, const std::vector<RECT> *excluded)
{
    DibTarget target;
    if (!openDibTarget(dc, paint, excluded, target))
        return false;
    const int width = cache.key.width;
    for (const RECT &r : target.rects) {
        const int from = r.left - target.area.left, count = r.right - r.left;
        for (int y = r.top; y < r.bottom; ++y) {
            const PictureRow &row = cache.rows[size_t(y - target.area.top)];
            uint32_t *to = target.row(y) + r.left;
            if (row.stored < 0)
                fillPixels(to, row.colour, count);
            else
                copyPixels(to, cache.rowPixels.data() + size_t(row.stored) * width + from, count);
        }
    }
    return true;
}

// The kept layers through GDI: blended, or, for a DC that is not a buffer
// of 32-bit pixels (a printer's, a metafile's), the picture expanded for one copy.
void putRenderedLayers(HDC dc, const LayerCache &cache, const RECT &paint)
{
    const int width = cache.key.width, height = cache.key.height;
    if (cache.premultiplied) {
        alphaBlend(dc, paint.left, paint.top, width, height, cache.premultiplied->dc, 0, 0, width, height,
                   premultipliedOver);
        return;
    }
    std::vector<uint32_t> pixels;
    try {
        pixels.resize(size_t(width) * height);
    } catch (...) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        const PictureRow &row = cache.rows[size_t(y)];
        uint32_t *to = pixels.data() + size_t(y) * width;
        if (row.stored < 0)
            fillPixels(to, row.colour, width);
        else
            copyPixels(to, cache.rowPixels.data() + size_t(row.stored) * width, width);
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(dc, paint.left, paint.top, width, height, 0, 0, width, height, pixels.data(), &info, DIB_RGB_COLORS,
                  SRCCOPY);
}
