// ui_element.cpp - drawUIStyleElement: the gradient surfaces of the Office UI
// styles, painted once per role and style (or per size class) into a blit
// cache held by the palette row, and copied to the target with one BitBlt.
//
// Size rules, single cache (repaint when):      list mode (an element fits when):
//   0                 W > width or H > height      width == W and height == H
//   BLIT_MATCH_WIDTH  width != W or H > height     width == W (repaint if H > height)
//   BLIT_MATCH_HEIGHT height != H or W > width     height == H (repaint if W > width)
//   BLIT_MATCH_SIZE   width != W or height != H    width == W and height == H
//   anything else     never (once a cache exists)  never
#include "core/ui_element.h"
#include "core/colour.h"
#include "core/system_access.h"
#include "core/toolkit.h"

namespace {

// The cache fields of a single cache or of a list element, seen alike.
struct CacheRef {
    HDC &dc;
    HBITMAP &bitmap;
    int &width;
    int &height;
};

ARGB roleColour(int style, int role)
{
    return ARGB(getOfficePaletteColour(style, role, PALETTE_READ_STORED));
}

// A vertical or horizontal two-colour gradient filling one rectangle.
void fillLinear(GpGraphics *graphics, int style, GpPoint from, int role1, GpPoint to, int role2, INT x, INT y,
                INT width, INT height)
{
    const GdiPlusImagingEntries &gp = gdiPlusImagingEntries;
    GpBrush *brush = nullptr;
    if (gp.GdipCreateLineBrushI(&from, &to, roleColour(style, role1), roleColour(style, role2), GpWrapModeTileFlipX,
                                &brush) != GpOk ||
        !brush)
        return;
    gp.GdipFillRectangleI(graphics, brush, x, y, width, height);
    gp.GdipDeleteBrush(brush);
}

void paintWithGdiPlus(HDC dc, int style, int role, int w, int h)
{
    if (!startGdiPlus())
        return;
    const GdiPlusImagingEntries &gp = gdiPlusImagingEntries;
    if (!gp.GdipCreateFromHDC || !gp.GdipCreateLineBrushI || !gp.GdipCreateSolidFill || !gp.GdipFillRectangleI ||
        !gp.GdipDeleteBrush || !gp.GdipDeleteGraphics)
        return;
    GpGraphics *graphics = nullptr;
    if (gp.GdipCreateFromHDC(dc, &graphics) != GpOk || !graphics)
        return;
    switch (role) {
    case PALETTE_MENU_HOT_GRADIENT_1:
    case PALETTE_MENU_HELD_GRADIENT_1:
    case PALETTE_SELECT_GRADIENT_1:
    case PALETTE_TOOLBAR_HOT_GRADIENT_1:
        // Each of these gradients ends in the role that follows it.
        fillLinear(graphics, style, {0, 0}, role, {0, h - 1}, role + 1, 0, 0, w, h);
        break;
    case PALETTE_MENU_BAR:
        fillLinear(graphics, style, {0, 0}, PALETTE_BAR_GRADIENT_1, {w / 2 - 1, 0}, PALETTE_BAR_GRADIENT_2, 0, 0, w / 2,
                   h);
        fillLinear(graphics, style, {w / 2, 0}, PALETTE_BAR_GRADIENT_3, {w - 1, 0}, PALETTE_BAR_GRADIENT_4, w / 2, 0,
                   w / 2 + 1, h);
        break;
    case PALETTE_TOOLSTRIP_BACKGROUND_1: {
        fillLinear(graphics, style, {0, 0}, PALETTE_TOOLSTRIP_BACKGROUND_1, {0, h / 2}, PALETTE_TOOLSTRIP_BACKGROUND_2,
                   0, 0, w, h / 2 + 1);
        fillLinear(graphics, style, {0, h / 2 + 1}, PALETTE_TOOLSTRIP_BACKGROUND_3, {0, h - 2},
                   PALETTE_TOOLSTRIP_BACKGROUND_4, 0, h / 2 + 1, w, h / 2 - 1);
        GpBrush *shadow = nullptr;
        if (gp.GdipCreateSolidFill(roleColour(style, PALETTE_TOOLSTRIP_SHADOW), &shadow) == GpOk && shadow) {
            gp.GdipFillRectangleI(graphics, shadow, 0, h - 1, w, 1);
            gp.GdipDeleteBrush(shadow);
        }
        break;
    }
    }
    gp.GdipDeleteGraphics(graphics);
}

// A framed check-box face with GDI brushes of the palette.
void paintFramedBox(HDC dc, int style, PaletteRole frameRole, PaletteRole insideRole, int w, int h)
{
    RECT r = {0, 0, w, h};
    FrameRect(dc, &r, paletteBrush(style, frameRole));
    InflateRect(&r, -1, -1);
    FillRect(dc, &r, paletteBrush(style, insideRole));
}

void paintCache(HDC target, CacheRef cache, int style, int role, int w, int h)
{
    if (cache.dc) {
        // The DC goes first so that its bitmap is no longer selected anywhere.
        DeleteDC(cache.dc);
        DeleteObject(cache.bitmap);
    }
    cache.dc = CreateCompatibleDC(target);
    cache.bitmap = CreateCompatibleBitmap(target, w, h);
    cache.width = w;
    cache.height = h;
    SelectObject(cache.dc, cache.bitmap);
    switch (role) {
    case PALETTE_CHECK_BOX_BORDER:
        paintFramedBox(cache.dc, style, PALETTE_CHECK_BOX_BORDER, PALETTE_CHECK_BOX, w, h);
        break;
    case PALETTE_CHECK_BOX_SELECTED_BORDER:
        paintFramedBox(cache.dc, style, PALETTE_CHECK_BOX_SELECTED_BORDER, PALETTE_CHECK_BOX_SELECTED, w, h);
        break;
    case PALETTE_MENU_HOT_GRADIENT_1:
    case PALETTE_MENU_HELD_GRADIENT_1:
    case PALETTE_MENU_BAR:
    case PALETTE_TOOLSTRIP_BACKGROUND_1:
    case PALETTE_SELECT_GRADIENT_1:
    case PALETTE_TOOLBAR_HOT_GRADIENT_1:
        paintWithGdiPlus(cache.dc, style, role, w, h);
        break;
    default:
        break;  // other roles leave the new bitmap as it is
    }
    logDebug(L"Created new blitCache");
}

}  // namespace

int drawUIStyleElement(HDC dc, int style, int role, const RECT *rect, int flags)
{
    if (!dc || !rect)
        return 0;
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    const bool listMode = (flags & BLIT_CACHE_LIST) != 0;
    flags &= ~BLIT_CACHE_LIST;

    PaletteEntry *palette;
    if (style == UISTYLE_OFFICE2003_MENU || style == UISTYLE_OFFICE2003)
        palette = office2003PaletteArray;
    else if (style == UISTYLE_OFFICE2007)
        palette = office2007PaletteArray;
    else
        return 0;
    // A role outside the palette would index past its rows.
    if (role < 0 || role >= PALETTE_ROWS)
        return 0;
    PaletteEntry &row = palette[role];

    // Held from the look-up to the copy: another thread may paint or free the
    // same cache meanwhile.
    BlitCacheLock lock;
    bool repaint = false;
    BlitCache *element = nullptr;
    if (!listMode) {
        if (!row.cacheDC) {
            repaint = true;
        } else {
            switch (flags) {
            case 0:
                repaint = w > row.cacheWidth || h > row.cacheHeight;
                break;
            case BLIT_MATCH_WIDTH:
                repaint = row.cacheWidth != w || h > row.cacheHeight;
                break;
            case BLIT_MATCH_HEIGHT:
                repaint = row.cacheHeight != h || w > row.cacheWidth;
                break;
            case BLIT_MATCH_SIZE:
                repaint = row.cacheWidth != w || row.cacheHeight != h;
                break;
            default:
                break;
            }
        }
    } else {
        // The walk leaves the list's cursor on the element chosen.
        row.sizedCaches.resetCursor();
        while (!element && row.sizedCaches.next()) {
            BlitCache &c = *row.sizedCaches.current();
            bool fits = false;
            switch (flags) {
            // Exact sizes: with no rule, and with the rule that asks for them
            // (no element ever fitting would add one at every draw).
            case 0:
            case BLIT_MATCH_SIZE:
                fits = c.width == w && c.height == h;
                break;
            case BLIT_MATCH_WIDTH:
                fits = c.width == w;
                repaint = h > c.height;
                break;
            case BLIT_MATCH_HEIGHT:
                fits = c.height == h;
                repaint = w > c.width;
                break;
            default:
                break;
            }
            if (fits)
                element = &c;
            else
                repaint = false;
        }
        if (!element) {
            element = &row.sizedCaches.append(BlitCache{});
            repaint = true;
        }
        // A released element (no DC) that a lookup still finds is painted too.
        if (!element->dc)
            repaint = true;
    }

    CacheRef cache = element ? CacheRef{element->dc, element->bitmap, element->width, element->height}
                             : CacheRef{row.cacheDC, row.cacheBitmap, row.cacheWidth, row.cacheHeight};
    if (repaint)
        paintCache(dc, cache, style, role, w, h);
    SelectObject(cache.dc, cache.bitmap);
    BitBlt(dc, rect->left, rect->top, w, h, cache.dc, 0, 0, SRCCOPY);
    return 0;
}
