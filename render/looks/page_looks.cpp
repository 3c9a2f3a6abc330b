// page_looks.cpp - the looks of a PanelEx page: the four setters, the themed
// image sets, and the drawing of the looks at the two fixed points of a page
// paint (before the user callback's WM_ERASEBKGND, and after the nested
// containers).
//
// Design note
// -----------
// Background values. -1 is none, 0 to 11 are built-in themed or system faces,
// and any other value must be a live GradientFill: a layer stores the fill's
// serial from the live-fill registry (core/gradient.h) beside the value and
// draws the fill only while that registry still answers the same serial. A
// number from a skin file or an argument, a fill freed with its skin, and a
// new fill that happens to be made at a freed one's address all draw nothing,
// and count as none (the parent's background shows through).
//
// Rendered layers. A large page keeps what its two layers draw as a picture
// when that gives the same pixels (render/looks/page_layer_cache.cpp); this file
// draws the layers that picture stands for.
//
// Rendered border. A tiled nine-part border around a full-HD page is a few
// hundred small blends (several frame copies under Wine). A large page
// keeps its border drawn once, onto transparent pixels, as four bands (top,
// bottom, left, right), cut by alpha into opaque runs, copied at each paint
// (row copies into the buffer's pixels where it can be written), and other
// runs, blended: the same premultiplied blend over what lies beneath. Small
// pages, such as skinned buttons, draw their border directly and hold no
// bitmaps.
//
// Sections: themed image sets / fills and placement / setters / faces /
// layers / rendered border / the two look steps / preserveBufferAlpha.
#include "render/looks/page_looks.h"
#include "render/looks/page_layer_cache.h"
#include "core/border_images.h"
#include "core/border_masks.h"
#include "core/gradient.h"
#include "core/image_convert.h"
#include "core/image_derivatives.h"
#include "core/image_files.h"
#include "runtime/selected_object.h"
#include "core/system_access.h"
#include "core/toolkit.h"
#include "render/pixels/dib_target.h"
#include "render/tracking/container_index.h"
#include "render/tracking/floor_seam.h"
#include "render/records/panelex_records.h"
#include "render/tracking/window_tracking.h"
#include "runtime/image.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

ImageSet *themedButtonImagesState0 = nullptr;
ImageSet *themedButtonImagesHot = nullptr;
ImageSet *themedButtonImagesPressed = nullptr;
ImageSet *themedButtonImagesNormal = nullptr;
ImageSet *themedTabPaneImages = nullptr;
int themedPanelImagesBuilt = 0;
long keptBorderBandsDrawn = 0;

namespace {
rt::Image *alphaTemplateImage = nullptr;  // between the two calls of preserveBufferAlpha

// Fills every pixel of a 32-bit runtime image with one 0xAARRGGBB value.
void fillImage(rt::Image *image, uint32_t pixel)
{
    GdiFlush();
    for (int y = 0; y < image->height; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(image->bits) + size_t(y) * image->stride);
        for (int x = 0; x < image->width; ++x)
            row[x] = pixel;
    }
}

void setAlphaOpaque(rt::Image *image)
{
    GdiFlush();
    for (int y = 0; y < image->height; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(image->bits) + size_t(y) * image->stride);
        for (int x = 0; x < image->width; ++x)
            row[x] |= 0xFF000000u;
    }
}

uint32_t opaquePixel(COLORREF colour)
{
    return 0xFF000000u | uint32_t(GetRValue(colour)) << 16 | uint32_t(GetGValue(colour)) << 8 | GetBValue(colour);
}

// Whether a themed face's shape cuts away its own centre. The shape derived
// from the face cuts whatever resembles its edge, and a face filled with its
// edge colour (Wine's pressed push button is one blue) resembles it
// everywhere: nothing drawn over the face (caption, image) would show.
bool centreCutAway(ImageSet *set)
{
    HRGN shape = getBorderMaskRegion(set, 0, 0, 100, 100);
    return shape && !PtInRegion(shape, 50, 50);
}

// The shape of a face drawn onto transparent pixels: what the theme left
// (mostly) transparent is cut away, everything it drew stays. 0 when the
// theme drew no alpha at all, so that nothing tells the shape.
HBITMAP alphaShapeMask(rt::Image *image)
{
    GdiFlush();
    uint32_t *mask = nullptr;
    HBITMAP bitmap = createDibSection32(image->width, image->height, &mask);
    if (!bitmap)
        return nullptr;
    bool drawn = false;
    for (int y = 0; y < image->height; ++y) {
        const auto *row =
            reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(image->bits) + size_t(y) * image->stride);
        for (int x = 0; x < image->width; ++x) {
            const bool kept = (row[x] >> 24) >= 128;
            drawn = drawn || kept;
            mask[size_t(y) * image->width + x] = kept ? 0 : 0xFFFFFFFFu;
        }
    }
    GdiFlush();
    if (!drawn) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

}  // namespace

// ---- Themed image sets -------------------------------------------------------------------

void buildThemedPanelImages()
{
    if (themedPanelImagesBuilt || !visualStylesActive)
        return;
    struct Face {
        HTHEME theme;
        int part, state;
        ImageSet **set;
        INT_PTR mask;
        bool fixedSlice;
    };
    const Face faces[] = {
        {buttonTheme, 1, 0, &themedButtonImagesState0, BORDERMASK_SHAPEONLY, false},
        {buttonTheme, 1, 2, &themedButtonImagesHot, BORDERMASK_SHAPEONLY, false},
        {buttonTheme, 1, 3, &themedButtonImagesPressed, BORDERMASK_SHAPEONLY, false},
        {buttonTheme, 1, 1, &themedButtonImagesNormal, BORDERMASK_SHAPEONLY, false},
        {tabTheme, 9, 0, &themedTabPaneImages, BORDERMASK_FROMIMAGE, true},
    };
    const SliceRect tabSlice = {1, 1, 97, 98};
    for (const Face &face : faces) {
        rt::Image *image = rt::createImage(100, 100, 32);
        if (!image)
            continue;
        fillImage(image, 0x00FFFFFFu);  // transparent white
        RECT all = {0, 0, 100, 100};
        if (visualStylesActive && drawThemeBackgroundProc && face.theme)
            drawThemeBackgroundProc(face.theme, rt::imageDC(image), face.part, face.state, &all, nullptr);
        if ((*face.set = createImageSet())) {
            prepareBorderImage(*face.set, image->bitmap, face.mask, face.fixedSlice ? &tabSlice : nullptr, nullptr);
            // A face whose derived shape leaves nothing of it takes the shape the theme drew instead.
            if (face.mask == BORDERMASK_SHAPEONLY && centreCutAway(*face.set)) {
                if (HBITMAP shape = alphaShapeMask(image)) {
                    const SliceRect corners = {8, 8, 92, 92};
                    prepareBorderImage(*face.set, nullptr, reinterpret_cast<INT_PTR>(shape), &corners, nullptr);
                    DeleteObject(shape);
                }
            }
        }
        rt::freeImage(image);
    }
    themedPanelImagesBuilt = 1;
}

// ---- Fills and placement -------------------------------------------------------------------

bool isBuiltInFace(int64_t background)
{
    return background >= 0 && background <= 11;
}

uint64_t holdLayerFill(int64_t background)
{
    if (background == -1 || isBuiltInFace(background))
        return 0;
    return holdGradientFill(reinterpret_cast<const void *>(intptr_t(background)));
}

void dropLayerFill(int64_t background, uint64_t serial)
{
    if (serial)
        dropGradientFill(reinterpret_cast<const void *>(intptr_t(background)), serial);
}

const struct GradientFill *layerFill(int64_t background, uint64_t serial)
{
    if (background == -1 || isBuiltInFace(background))
        return nullptr;
    return liveGradientFill(reinterpret_cast<const void *>(intptr_t(background)), serial);
}

POINT placePageImage(int W, int H, int w, int h, int x, int y, uint32_t flags)
{
    if (flags & PANELEXPAGE_XPERCENT)
        x = int(std::lround(double(W) / 100.0 * x - double(w) / 2.0));
    if (flags & PANELEXPAGE_YPERCENT)
        y = int(std::lround(double(H) / 100.0 * y - double(h) / 2.0));
    if (flags & PANELEXPAGE_RIGHT)
        x = W - w - x;
    if (flags & PANELEXPAGE_BOTTOM)
        y = H - h - y;
    if (flags & PANELEXPAGE_CENTREX)
        x = W / 2 - w / 2;
    if (flags & PANELEXPAGE_CENTREY)
        y = H / 2 - h / 2;
    return POINT{x, y};
}

namespace {

// The copy is a 32-bit bitmap with alpha, and an image list of 32-bit images
// draws by the alpha channel rather than by the mask: white becomes
// transparent in the alpha itself (colour 0, premultiplied), so that white is
// let through whichever way the list draws.
void keyWhiteToTransparent(HBITMAP bitmap)
{
    BitmapFacts facts = {};
    if (!getBitmapFacts(bitmap, &facts) || facts.bitsPerPixel != 32 || !facts.bits)
        return;
    GdiFlush();
    auto *pixels = static_cast<uint32_t *>(facts.bits);
    for (size_t i = 0, n = size_t(facts.width) * size_t(facts.height); i < n; ++i)
        if ((pixels[i] & 0xFFFFFFu) == 0xFFFFFFu)
            pixels[i] = 0;
}

}  // namespace

HIMAGELIST makePageImageList(HANDLE image, int *width, int *height, bool masked, bool copyMaskedBitmap)
{
    if (image == blankImage) {
        *width = *height = 0;
        return nullptr;
    }
    int64_t imageWidth = 0, imageHeight = 0;
    getImageSize(image, &imageWidth, &imageHeight);
    if (*width == 0 || *width == PANELEXPAGE_KEEP)
        *width = int(imageWidth);
    if (*height == 0 || *height == PANELEXPAGE_KEEP)
        *height = int(imageHeight);
    HIMAGELIST list = ImageList_Create(*width, *height, ILC_COLOR32 | ILC_MASK, 0, 0);
    if (!list) {
        // The system's refusal (its GDI table full): the layer shows no image,
        // and whoever counts the refusals answers failure.
        if (image && *width > 0 && *height > 0)
            rt::noteSystemRefusal();
        return nullptr;
    }
    if (ImageList_ReplaceIcon(list, -1, static_cast<HICON>(image)) >= 0)
        return list;
    if (masked) {
        // The list gets a copy, so the caller's bitmap is never changed.
        HANDLE source = copyMaskedBitmap ? AdjustImage(image, 255, 0, 0, 0, 0, 0) : image;
        if (copyMaskedBitmap && source)
            keyWhiteToTransparent(static_cast<HBITMAP>(source));
        if (source)
            ImageList_AddMasked(list, static_cast<HBITMAP>(source), RGB(255, 255, 255));
        if (copyMaskedBitmap && source)
            DeleteObject(source);
    } else {
        ImageList_Add(list, static_cast<HBITMAP>(image), nullptr);
    }
    // An image the list could not copy, its GDI table full: no list, which
    // would be kept (and shared) empty for good, and the refusal counted.
    if (ImageList_GetImageCount(list) == 0 && rt::noteRefusalIfObjectsRefused()) {
        ImageList_Destroy(list);
        return nullptr;
    }
    return list;
}

namespace {

// A steady image's list as a page layer draws it, with the size it was made at.
struct SharedLayerList {
    HIMAGELIST list;
    int width, height;
};

void releaseSharedLayerList(void *object)
{
    auto *shared = static_cast<SharedLayerList *>(object);
    if (shared->list)
        ImageList_Destroy(shared->list);
    delete shared;
}

}  // namespace

HIMAGELIST layerImageList(HANDLE image, int *width, int *height, bool masked, ImageDerivative **shared)
{
    *shared = nullptr;
    const int64_t params[4] = {*width, *height, masked ? 1 : 0, 0};
    if (ImageDerivative *found = holdImageDerivative(image, DERIVED_PAGE_LIST, params)) {
        const auto *list = static_cast<const SharedLayerList *>(imageDerivativeObject(found));
        *width = list->width;
        *height = list->height;
        *shared = found;
        return list->list;
    }
    HIMAGELIST list = makePageImageList(image, width, height, masked, true);
    if (!list || !isSteadyImage(image))
        return list;
    auto *made = new (std::nothrow) SharedLayerList{list, *width, *height};
    if (!made)
        return list;
    if (!(*shared = addImageDerivative(image, DERIVED_PAGE_LIST, params, made, releaseSharedLayerList)))
        delete made;  // the layer keeps the list as its own
    return list;
}

void releaseLayerImage(HIMAGELIST &list, ImageDerivative *&shared)
{
    if (shared)
        dropImageDerivative(shared);
    else if (list)
        ImageList_Destroy(list);
    list = nullptr;
    shared = nullptr;
}

// ---- Setters ---------------------------------------------------------------------------------

namespace {

// Resolves a container and one of its pages for a setter.
PanelExPage *setterPage(INT_PTR panelArgument, INT_PTR pageArgument, PanelEx **panel)
{
    *panel = getPanelEx(panelArgument);
    return findPanelExPage(*panel, pageArgument);
}

void refreshUnlessAsked(PanelEx *panel, PanelExPage *page, int noRedraw)
{
    if ((noRedraw & 0xFF) != 0 || panel->currentPage != page)
        return;
    if (auto refreshPanelEx = renderFloorSeam.refreshPanelEx.load())
        refreshPanelEx(panel, nullptr, 0, false);
}

// A change of the looks: the page's kept pictures of them are stale.
void redrawUnlessAsked(PanelEx *panel, PanelExPage *page, int noRedraw)
{
    page->looksVersion++;
    refreshUnlessAsked(panel, page, noRedraw);
}

}  // namespace

int SetPanelExPageBackground(INT_PTR panelArgument, INT_PTR pageArgument, INT_PTR background, HANDLE image, int x,
                             int y, int width, int height, int flags, int noRedraw)
{
    PanelEx *panel = nullptr;
    PanelExPage *page = setterPage(panelArgument, pageArgument, &panel);
    if (!page)
        return 0;
    const INT_PTR keep = PANELEXPAGE_KEEP;
    const bool second = flags != PANELEXPAGE_KEEP && (flags & PANELEXPAGE_SECONDLAYER);
    int64_t &layerBackground = second ? page->secondBackground : page->background;
    uint64_t &layerSerial = second ? page->secondBackgroundFill : page->backgroundFill;
    HIMAGELIST &layerImage = second ? page->secondImage : page->image;
    ImageDerivative *&layerShared = second ? page->secondImageShared : page->imageShared;
    int32_t &layerX = second ? page->secondImageX : page->imageX;
    int32_t &layerY = second ? page->secondImageY : page->imageY;
    int32_t &layerWidth = second ? page->secondImageWidth : page->imageWidth;
    int32_t &layerHeight = second ? page->secondImageHeight : page->imageHeight;
    uint32_t &layerFlags = second ? page->secondFlags : page->flags;

    if (background != keep) {
        // Hold the new fill before dropping the old: the same fill given again
        // must not reach zero holders in between.
        const uint64_t serial = holdLayerFill(background);
        dropLayerFill(layerBackground, layerSerial);
        layerBackground = background;
        layerSerial = serial;
    }
    if (x != PANELEXPAGE_KEEP)
        layerX = x;
    if (y != PANELEXPAGE_KEEP)
        layerY = y;
    if (flags != PANELEXPAGE_KEEP)
        layerFlags = uint32_t(flags);  // the first layer's flags are the page flags too

    // An image the system refused to copy (its GDI table full) leaves the
    // layer without one: the answer says so.
    const long refusedBefore = rt::systemRefusals();
    const INT_PTR imageValue = reinterpret_cast<INT_PTR>(image);
    if (image && imageValue != keep) {
        int w = width, h = height;
        ImageDerivative *shared = nullptr;
        HIMAGELIST list =
            layerImageList(image, &w, &h, flags != PANELEXPAGE_KEEP && (flags & PANELEXPAGE_MASKED), &shared);
        releaseLayerImage(layerImage, layerShared);
        layerImage = list;
        layerShared = shared;
        layerWidth = w;
        layerHeight = h;
    } else if (imageValue == keep && (width != 0 || height != 0)) {
        if (width != PANELEXPAGE_KEEP)
            layerWidth = width;
        if (height != PANELEXPAGE_KEEP)
            layerHeight = height;
    }
    redrawUnlessAsked(panel, page, noRedraw);
    return rt::systemRefusals() == refusedBefore ? 1 : 0;
}

int SetPanelExPageBorderImage(INT_PTR panelArgument, INT_PTR pageArgument, HANDLE image, INT_PTR mask,
                              const RECT *slice, const INT32 *edgeModes, int noRedraw)
{
    PanelEx *panel = nullptr;
    PanelExPage *page = setterPage(panelArgument, pageArgument, &panel);
    if (!page)
        return 0;
    SliceRect sliceRect = {};
    if (slice)
        sliceRect = {slice->left, slice->top, slice->right, slice->bottom};
    // A failure (bad bitmap or slice) leaves the page as it was; the answer is 1
    // all the same. Pieces the system refused to make (its GDI table full)
    // answer 0: the caller's bitmap may be gone before anything could cut it again.
    const long refusedBefore = rt::systemRefusals();
    prepareBorderImage(page->borderImages, static_cast<HBITMAP>(image), mask, slice ? &sliceRect : nullptr,
                       reinterpret_cast<const int32_t *>(edgeModes));
    redrawUnlessAsked(panel, page, noRedraw);
    return rt::systemRefusals() == refusedBefore ? 1 : 0;
}

int SetPanelExPageOpacity(INT_PTR panelArgument, INT_PTR pageArgument, int opacity, int noRedraw)
{
    PanelEx *panel = nullptr;
    PanelExPage *page = setterPage(panelArgument, pageArgument, &panel);
    if (!page)
        return 0;
    page->opacity = uint16_t(opacity);
    // The kept pictures of the layers and of the border are drawn at full
    // strength, and a translucent page is blended at its opacity afterwards:
    // they stay valid. A page that fades in sets its opacity at every frame,
    // and would otherwise have them made anew when it ends opaque.
    refreshUnlessAsked(panel, page, noRedraw);
    return 1;
}

HCURSOR SetPanelExPageCursor(INT_PTR panelArgument, INT_PTR pageArgument, INT_PTR cursor)
{
    PanelEx *panel = nullptr;
    PanelExPage *page = setterPage(panelArgument, pageArgument, &panel);
    if (!page)
        return nullptr;
    HCURSOR stored = reinterpret_cast<HCURSOR>(cursor);
    if (cursor >= 32512 && cursor <= 32651)
        stored = LoadCursorW(nullptr, MAKEINTRESOURCEW(cursor));
    page->cursor = stored;
    POINT at;
    if (GetCursorPos(&at) && WindowFromPoint(at) == page->window)
        SetCursor(reinterpret_cast<INT_PTR>(stored) > 0 ? stored : arrowCursor);
    return stored;
}

// ---- Faces -----------------------------------------------------------------------------------

namespace {

struct ThemedFace {
    HTHEME *theme;
    int part, state;
};

// The themed column of the first layer's faces, by value.
ThemedFace themedFace(int64_t value)
{
    static const ThemedFace table[12] = {
        {&tabTheme, 9, 0},         {&explorerBarTheme, 0, 0}, {&explorerBarTheme, 1, 0},  {&explorerBarTheme, 5, 0},
        {&explorerBarTheme, 8, 0}, {&explorerBarTheme, 9, 0}, {&explorerBarTheme, 12, 0}, {&rebarTheme, 0, 0},
        {&buttonTheme, 1, 0},      {&buttonTheme, 1, 2},      {&buttonTheme, 1, 3},       {&buttonTheme, 1, 4},
    };
    return table[value];
}

void drawTheme(HTHEME theme, HDC dc, int part, int state, const RECT &rect)
{
    if (theme && drawThemeBackgroundProc)
        drawThemeBackgroundProc(theme, dc, part, state, &rect, nullptr);
}

bool isEarlyFace(int64_t value)
{
    return value == 0 || (value >= 8 && value <= 11);
}

bool onWindowsXP()
{
    return windowsVersion <= 60;
}

// Draws a face into a temporary image of the paint rectangle's size and
// copies it to the rectangle; these faces leave alpha 255 behind.
template <typename Draw>
void drawThroughImage(HDC dc, const RECT &paint, Draw draw)
{
    int width = paint.right - paint.left, height = paint.bottom - paint.top;
    if (width <= 0 || height <= 0)
        return;
    rt::Image *image = rt::createImage(width, height, 32);
    if (!image)
        return;
    HDC imageDc = rt::imageDC(image);
    draw(image, imageDc, RECT{0, 0, width, height});
    BitBlt(dc, paint.left, paint.top, width, height, imageDc, 0, 0, SRCCOPY);
    rt::freeImage(image);
}

void drawColourImage(HDC dc, const RECT &paint, int colourIndex)
{
    drawThroughImage(dc, paint,
                     [&](rt::Image *image, HDC, RECT) { fillImage(image, opaquePixel(GetSysColor(colourIndex))); });
}

// A first-layer face drawn with the theme (values 1 to 7; the early faces are drawn elsewhere).
void drawThemedFirstLayerFace(HDC dc, int64_t value, const RECT &paint, HWND pageWindow)
{
    ThemedFace face = themedFace(value);
    if ((value == 1 || value == 3) && onWindowsXP()) {
        drawThroughImage(dc, paint, [&](rt::Image *image, HDC imageDc, RECT all) {
            drawTheme(*face.theme, imageDc, face.part, face.state, all);
            setAlphaOpaque(image);
        });
    } else if (value == 4 && onWindowsXP()) {
        preserveBufferAlpha(pageWindow, dc, &paint);
        drawTheme(*face.theme, dc, face.part, face.state, paint);
        preserveBufferAlpha(pageWindow, dc, &paint);
    } else {
        drawTheme(*face.theme, dc, face.part, face.state, paint);
    }
}

// Whether a first-layer face is drawn as with visual styles off: they are
// off, or the visual style in use lacks the face's theme class (Wine's has no
// "explorerbar"), where drawing through the theme would leave the face
// unpainted and old pictures showing through it.
bool drawsClassicFace(int64_t value)
{
    if (!visualStylesActive)
        return true;
    return !isEarlyFace(value) && value <= 7 && !(*themedFace(value).theme && drawThemeBackgroundProc);
}

// The system colour of a classic face that is one opaque colour over the
// whole page (drawn through an image, so its alpha is 255); -1 for the others.
int plainClassicFaceColour(int64_t value)
{
    return value == 1 ? COLOR_HIGHLIGHTTEXT : value == 4 ? COLOR_BTNFACE : -1;
}

// A first-layer face with visual styles off.
void drawClassicFace(HDC dc, int64_t value, const RECT &paint)
{
    switch (value) {
    case 1:
    case 4:
        drawColourImage(dc, paint, plainClassicFaceColour(value));
        break;
    case 3:
        drawThroughImage(dc, paint, [&](rt::Image *image, HDC, RECT all) {
            fillImage(image, opaquePixel(GetSysColor(COLOR_BTNFACE)));
            const uint32_t inner = opaquePixel(GetSysColor(COLOR_HIGHLIGHTTEXT));
            for (int y = 0; y < all.bottom - 1; ++y) {
                auto *row =
                    reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(image->bits) + size_t(y) * image->stride);
                for (int x = 1; x < all.right - 1; ++x)
                    row[x] = inner;
            }
        });
        break;
    case 8:
    case 9:
    case 10:
    case 11: {
        UINT state = DFCS_BUTTONPUSH | (value == 10 ? DFCS_PUSHED : 0) | (value == 11 ? DFCS_INACTIVE : 0);
        drawThroughImage(dc, paint, [&](rt::Image *image, HDC imageDc, RECT all) {
            DrawFrameControl(imageDc, &all, DFC_BUTTON, state);
            setAlphaOpaque(image);
        });
        break;
    }
    default:  // 0, 2, 5, 6, 7
        FillRect(dc, &paint, GetSysColorBrush(COLOR_BTNFACE));
        break;
    }
}

}  // namespace

// ---- Layers -------------------------------------------------------------------------------

Layer firstLayer(const PanelExPage *page)
{
    return {page->background,  layerFill(page->background, page->backgroundFill),
            page->image,       page->imageX,
            page->imageY,      page->imageWidth,
            page->imageHeight, page->flags};
}

namespace {

Layer secondLayer(const PanelExPage *page)
{
    return {page->secondBackground,  layerFill(page->secondBackground, page->secondBackgroundFill),
            page->secondImage,       page->secondImageX,
            page->secondImageY,      page->secondImageWidth,
            page->secondImageHeight, page->secondFlags};
}

void drawImageOnce(HDC dc, HIMAGELIST list, int x, int y, int width, int height)
{
    ImageList_DrawEx(list, 0, dc, x, y, width, height, CLR_NONE, CLR_NONE, ILD_NORMAL);
}

// The first layer's stretched image, scaled through GDI+.
bool stretchThroughGdiPlus(HDC dc, HIMAGELIST list, const RECT &paint)
{
    const GdiPlusImagingEntries &gp = gdiPlusImagingEntries;
    if (!gdiPlusToken || !gp.GdipCreateFromHDC || !gp.GdipDrawImageRectRectI || !gp.GdipDeleteGraphics ||
        !gp.GdipDisposeImage)
        return false;
    IMAGEINFO info = {};
    if (!ImageList_GetImageInfo(list, 0, &info))
        return false;
    GpImage *bitmap = createGdiPlusBitmap(info.hbmImage);
    if (!bitmap)
        return false;
    GpGraphics *graphics = nullptr;
    if (gp.GdipCreateFromHDC(dc, &graphics) == GpOk && graphics) {
        if (gp.GdipSetCompositingMode)
            gp.GdipSetCompositingMode(graphics, GpCompositingModeSourceOver);
        if (gp.GdipSetCompositingQuality)
            gp.GdipSetCompositingQuality(graphics, GpCompositingQualityHighSpeed);
        if (gp.GdipSetPixelOffsetMode)
            gp.GdipSetPixelOffsetMode(graphics, GpPixelOffsetModeNone);
        if (gp.GdipSetSmoothingMode)
            gp.GdipSetSmoothingMode(graphics, GpSmoothingModeNone);
        gp.GdipDrawImageRectRectI(graphics, bitmap, paint.left, paint.top, paint.right - paint.left,
                                  paint.bottom - paint.top, 0, 0, info.rcImage.right, info.rcImage.bottom, GpUnitPixel,
                                  nullptr, nullptr, nullptr);
        gp.GdipDeleteGraphics(graphics);
    }
    gp.GdipDisposeImage(bitmap);
    return true;
}

void drawLayerImage(HDC dc, const Layer &layer, const RECT &paint, bool first)
{
    // An image of no width or height draws nothing (the tiling loops need a step).
    if (!layer.image || layer.width <= 0 || layer.height <= 0)
        return;
    const int W = paint.right - paint.left, H = paint.bottom - paint.top;
    if (layer.flags & PANELEXPAGE_STRETCH) {
        // Without GDI+ the first layer stretches the way the second one does.
        if (!first || !stretchThroughGdiPlus(dc, layer.image, paint))
            ImageList_DrawEx(layer.image, 0, dc, paint.left, paint.top, W, H, CLR_NONE, CLR_NONE, ILD_NORMAL);
        return;
    }
    const bool repeatX = (layer.flags & PANELEXPAGE_REPEATX) != 0, repeatY = (layer.flags & PANELEXPAGE_REPEATY) != 0;
    POINT at = placePageImage(W, H, layer.width, layer.height, layer.x, layer.y, layer.flags);
    if (repeatX && repeatY) {
        int y = paint.top;
        do {
            int x = paint.left;
            do {
                drawImageOnce(dc, layer.image, x, y, layer.width, layer.height);
                x += layer.width;
            } while (x < paint.right);
            y += layer.height;
        } while (y < paint.bottom);
    } else if (repeatX) {
        int x = paint.left;
        do {
            drawImageOnce(dc, layer.image, x, paint.top + at.y, layer.width, layer.height);
            x += layer.width;
        } while (x < paint.right);
    } else if (repeatY) {
        int y = paint.top;
        do {
            drawImageOnce(dc, layer.image, paint.left + at.x, y, layer.width, layer.height);
            y += layer.height;
        } while (y < paint.bottom);
    } else {
        drawImageOnce(dc, layer.image, paint.left + at.x, paint.top + at.y, layer.width, layer.height);
    }
}

bool isSolidOrLinear(const struct GradientFill *fill)
{
    bool solid = fill->stopCount == 2 && fill->colours[0] == fill->colours[1];
    return solid || fill->kind == 0 || fill->kind == 1;
}

// A fill of one opaque colour written straight into the pixels of a buffer,
// as GDI+ fills it. Under Wine a GDI+ fill through a device context makes a
// graphics, regions and a temporary bitmap every time; an animation tick that
// paints the translucent pages of four groups paid that for every page and
// every button on them. False (nothing done) for any other fill or target.
bool fillOpaqueColourIntoPixels(HDC dc, const struct GradientFill *fill, const RECT &paint)
{
    if (fill->stopCount != 2 || fill->colours.size() < 2 || fill->colours.front() != fill->colours.back() ||
        (fill->colours.front() >> 24) != 0xFF)
        return false;
    DibTarget target;
    if (!openDibTarget(dc, paint, nullptr, target))
        return false;
    for (const RECT &r : target.rects)
        for (int y = r.top; y < r.bottom; ++y)
            fillPixels(target.row(y) + r.left, fill->colours.front(), r.right - r.left);
    return true;
}

void drawLayerFill(HDC dc, const struct GradientFill *fill, const RECT &paint)
{
    if (!fillOpaqueColourIntoPixels(dc, fill, paint))
        fillGradientRect(dc, fill, &paint);
}

}  // namespace

// Both layers: first fill and image, then the second layer's.
void drawLayers(const PanelExPage *page, HDC dc, const RECT &paint)
{
    Layer first = firstLayer(page);
    if (first.fill) {
        drawLayerFill(dc, first.fill, paint);
    } else if (isBuiltInFace(first.background)) {
        if (drawsClassicFace(first.background))
            drawClassicFace(dc, first.background, paint);
        else if (!isEarlyFace(first.background))
            drawThemedFirstLayerFace(dc, first.background, paint, page->window);
    }
    drawLayerImage(dc, first, paint, true);

    Layer second = secondLayer(page);
    if (second.background != -1) {
        if (second.fill) {
            drawLayerFill(dc, second.fill, paint);
        } else if (isBuiltInFace(second.background) && tabTheme && second.background <= 7) {
            // The second layer draws its faces straight through the theme, on every version.
            ThemedFace face = second.background == 0 ? ThemedFace{&tabTheme, 9, 0} : themedFace(second.background);
            drawTheme(*face.theme, dc, face.part, face.state, paint);
        }
    }
    drawLayerImage(dc, second, paint, false);
}

bool plainLayersPixel(const PanelExPage *page, uint32_t *pixel)
{
    const Layer first = firstLayer(page);
    if (first.fill || first.image || page->secondBackground != -1 || page->secondImage ||
        !isBuiltInFace(first.background) || !drawsClassicFace(first.background))
        return false;
    const int colourIndex = plainClassicFaceColour(first.background);
    if (colourIndex < 0)
        return false;
    *pixel = opaquePixel(GetSysColor(colourIndex));
    return true;
}

// Whether the first layer covers the page with opaque pixels.
bool firstLayerCovers(const Layer &first)
{
    if (first.fill)
        return !first.fill->partlyTransparent && isSolidOrLinear(first.fill);
    return isBuiltInFace(first.background) && drawsClassicFace(first.background);
}

// One rectangle of a band: copied when all its pixels are opaque, blended
// when some are translucent; wholly transparent parts have none.
struct BandRun {
    bool fromAcross;       // source bitmap: across, else down
    int sourceX, sourceY;  // in that bitmap
    int x, y;              // on the page, from the paint rectangle's top-left
    int width, height;
    bool opaque;
};

struct BorderCache {
    uint64_t looksVersion = 0;
    int width = 0, height = 0;
    int top = 0, bottom = 0, left = 0, right = 0;  // band sizes
    HBITMAP across = nullptr;                      // the top band above the bottom band: width x (top + bottom)
    HBITMAP down = nullptr;  // the left band beside the right band: (left + right) x middle height
    const uint32_t *acrossPixels = nullptr, *downPixels = nullptr;  // theirs, top row first
    std::vector<BandRun> runs;
    bool anyOpaque = false;
    ~BorderCache()
    {
        if (across)
            DeleteObject(across);
        if (down)
            DeleteObject(down);
    }
};

namespace {

// Whether a border mask, the page's own or a themed face's, clips the page.
bool pageHasMask(const PanelExPage *page)
{
    const ImageSet *set = page->borderImages;
    return (set && !set->maskKey.empty()) || (visualStylesActive && isEarlyFace(page->background));
}

}  // namespace

bool pageLooksAreOpaque(const PanelExPage *page)
{
    if (page->opacity < 255 || !firstLayerCovers(firstLayer(page)))
        return false;
    const ImageSet *set = page->borderImages;
    return !set || set->maskKey.empty();
}

bool pageLayersDrawWithGdi(const PanelExPage *page)
{
    return isBuiltInFace(page->background) || page->image || isBuiltInFace(page->secondBackground) || page->secondImage;
}

void freeLayerCache(PanelExPage *page)
{
    delete page->layerCache;
    page->layerCache = nullptr;
    delete page->borderCache;
    page->borderCache = nullptr;
}

namespace {

// ---- Rendered border -----------------------------------------------------------------------

// Splits a band into rectangles by the alpha of its pixels: each row is cut
// into runs of opaque, transparent and translucent pixels, and rows cut alike
// are merged. A band whose rows all differ (soft, uneven alpha) is blended whole.
void splitBand(const uint32_t *pixels, int stride, int width, int height, bool fromAcross, int sourceY, int x, int y,
               std::vector<BandRun> &runs)
{
    struct Segment {
        int from, to, kind;  // kind: 0 transparent, 1 opaque, 2 translucent
        bool operator==(const Segment &o) const { return from == o.from && to == o.to && kind == o.kind; }
    };
    const size_t start = runs.size();
    std::vector<Segment> previous, current;
    int groupStart = 0;
    auto flush = [&](int endRow) {
        for (const Segment &s : previous)
            if (s.kind != 0)
                runs.push_back({fromAcross, s.from, sourceY + groupStart, x + s.from, y + groupStart, s.to - s.from,
                                endRow - groupStart, s.kind == 1});
    };
    for (int row = 0; row < height; ++row) {
        current.clear();
        const uint32_t *p = pixels + size_t(row) * stride;
        for (int column = 0; column < width; ++column) {
            uint32_t alpha = p[column] >> 24;
            int kind = alpha == 0 ? 0 : alpha == 255 ? 1 : 2;
            if (!current.empty() && current.back().kind == kind)
                current.back().to = column + 1;
            else
                current.push_back({column, column + 1, kind});
        }
        if (row == 0 || !(current == previous)) {
            flush(row);
            previous.swap(current);
            groupStart = row;
        }
    }
    flush(height);
    if (runs.size() - start > 64) {
        runs.resize(start);
        runs.push_back({fromAcross, 0, sourceY, x, y, width, height, false});
    }
}

// The border of a page of that size, drawn into bands; 0 when the page draws it directly.
const BorderCache *renderedBorder(PanelExPage *page, int width, int height)
{
    const ImageSet *set = page->borderImages;
    if (!set || set->imageKey.empty() || int64_t(width) * height < 256 * 256)
        return nullptr;
    const BorderPieceSet *shown = borderPiecesOf(set, set->imageKey);
    if (!shown)
        return nullptr;
    if (BorderCache *cache = page->borderCache)
        if (cache->looksVersion == page->looksVersion && cache->width == width && cache->height == height)
            return cache;
    delete page->borderCache;
    page->borderCache = nullptr;

    const BorderPiece *p = shown->pieces;
    auto most = [](int a, int b, int c) { return std::max(a, std::max(b, c)); };
    auto cache = std::make_unique<BorderCache>();
    cache->looksVersion = page->looksVersion;
    cache->width = width;
    cache->height = height;
    cache->top = most(p[PIECE_TOPLEFT].height, p[PIECE_TOP].height, p[PIECE_TOPRIGHT].height);
    cache->bottom = most(p[PIECE_BOTTOMLEFT].height, p[PIECE_BOTTOM].height, p[PIECE_BOTTOMRIGHT].height);
    cache->left = most(p[PIECE_TOPLEFT].width, p[PIECE_LEFT].width, p[PIECE_BOTTOMLEFT].width);
    cache->right = most(p[PIECE_TOPRIGHT].width, p[PIECE_RIGHT].width, p[PIECE_BOTTOMRIGHT].width);
    const int middle = height - cache->top - cache->bottom;
    if (middle < 1 || cache->left + cache->right >= width || cache->top + cache->bottom < 1 ||
        cache->left + cache->right < 1)
        return nullptr;

    // The whole border onto transparent pixels, then cut into the bands.
    uint32_t *whole = nullptr, *across = nullptr, *down = nullptr;
    HBITMAP wholeBitmap = createDibSection32(width, height, &whole);
    cache->across = createDibSection32(width, cache->top + cache->bottom, &across);
    cache->down = createDibSection32(cache->left + cache->right, middle, &down);
    HDC dc = wholeBitmap ? CreateCompatibleDC(nullptr) : nullptr;
    if (!dc || !cache->across || !cache->down) {
        if (dc)
            DeleteDC(dc);
        if (wholeBitmap)
            DeleteObject(wholeBitmap);
        return nullptr;
    }
    SelectedObject selected(dc, wholeBitmap);
    drawBorderImage(dc, set, 0, 0, width, height);
    GdiFlush();
    auto row = [&](int y) { return whole + size_t(y) * width; };
    for (int y = 0; y < cache->top; ++y)
        std::memcpy(across + size_t(y) * width, row(y), size_t(width) * 4);
    for (int y = 0; y < cache->bottom; ++y)
        std::memcpy(across + size_t(cache->top + y) * width, row(height - cache->bottom + y), size_t(width) * 4);
    const int downWidth = cache->left + cache->right;
    for (int y = 0; y < middle; ++y) {
        std::memcpy(down + size_t(y) * downWidth, row(cache->top + y), size_t(cache->left) * 4);
        std::memcpy(down + size_t(y) * downWidth + cache->left, row(cache->top + y) + width - cache->right,
                    size_t(cache->right) * 4);
    }
    GdiFlush();
    splitBand(across, width, width, cache->top, true, 0, 0, 0, cache->runs);
    splitBand(across + size_t(cache->top) * width, width, width, cache->bottom, true, cache->top, 0,
              height - cache->bottom, cache->runs);
    // The vertical bands, each from its own columns of the down bitmap.
    std::vector<BandRun> vertical;
    splitBand(down, downWidth, cache->left, middle, false, 0, 0, cache->top, vertical);
    splitBand(down + cache->left, downWidth, cache->right, middle, false, 0, width - cache->right, cache->top,
              vertical);
    for (BandRun &run : vertical)
        if (run.x >= width - cache->right)
            run.sourceX += cache->left;  // the right band lies after the left one in the bitmap
    cache->runs.insert(cache->runs.end(), vertical.begin(), vertical.end());
    cache->acrossPixels = across;
    cache->downPixels = down;
    cache->anyOpaque = std::any_of(cache->runs.begin(), cache->runs.end(), [](const BandRun &r) { return r.opaque; });
    selected.restore();
    DeleteDC(dc);
    DeleteObject(wholeBitmap);
    ++keptBorderBandsDrawn;
    page->borderCache = cache.release();
    return page->borderCache;
}

// An opaque run copied row by row into the target's pixels.
void copyRunDirectly(const DibTarget &target, const BorderCache &cache, const BandRun &run)
{
    const uint32_t *source = run.fromAcross ? cache.acrossPixels : cache.downPixels;
    const int sourceWidth = run.fromAcross ? cache.width : cache.left + cache.right;
    const RECT to = {target.area.left + run.x, target.area.top + run.y, target.area.left + run.x + run.width,
                     target.area.top + run.y + run.height};
    for (const RECT &r : target.rects) {
        RECT part;
        if (!IntersectRect(&part, &r, &to))
            continue;
        for (int y = part.top; y < part.bottom; ++y)
            copyPixels(target.row(y) + part.left,
                       source + size_t(run.sourceY + y - to.top) * sourceWidth + run.sourceX + (part.left - to.left),
                       part.right - part.left);
    }
}

// Opaque runs are copies (straight into the buffer's pixels where it can be
// written), the others blends.
void blendBorderBands(HDC dc, const BorderCache &cache, const RECT &paint)
{
    DibTarget target;
    const bool direct = cache.anyOpaque && openDibTarget(dc, paint, nullptr, target);
    // User-interface thread only; made again at the next paint when the
    // system refused it (its GDI table full), the runs that need it left out then.
    static HDC source = nullptr;
    if (!source)
        source = CreateCompatibleDC(nullptr);
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // One of the two band bitmaps at a time; the DC's own is back at the end.
    std::optional<SelectedObject> selected;
    bool acrossSelected = false;
    for (const BandRun &run : cache.runs) {
        if (run.opaque && direct) {
            copyRunDirectly(target, cache, run);
            continue;
        }
        if (!source)
            continue;
        if (!selected || run.fromAcross != acrossSelected) {
            selected.emplace(source, run.fromAcross ? cache.across : cache.down);
            acrossSelected = run.fromAcross;
        }
        const int x = paint.left + run.x, y = paint.top + run.y;
        if (run.opaque)
            BitBlt(dc, x, y, run.width, run.height, source, run.sourceX, run.sourceY, SRCCOPY);
        else
            alphaBlend(dc, x, y, run.width, run.height, source, run.sourceX, run.sourceY, run.width, run.height, blend);
    }
}

// ---- The two look steps -------------------------------------------------------------------

bool needsParentBackground(const PanelExPage *page)
{
    int64_t value = page->background;
    const struct GradientFill *fill = layerFill(value, page->backgroundFill);
    if (page->opacity < 255 || value == -1 || value == 4 || value == 6 || (value >= 8 && value <= 11))
        return true;
    if (fill)
        return fill->partlyTransparent != 0;
    // Any other value (a freed fill, a number that is no fill) counts as none.
    return !isBuiltInFace(value);
}

void drawParentBackground(const LookPaint &paint)
{
    PanelExPage *page = paint.page;
    HWND parent = GetParent(page->panelExWindow);
    if (!parent)
        return;
    RECT rect;
    GetClientRect(parent, &rect);
    MapWindowPoints(parent, page->window, reinterpret_cast<POINT *>(&rect), 2);
    HBRUSH brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(parent, GCLP_HBRBACKGROUND));
    POINT oldOrigin;
    SetBrushOrgEx(paint.bufferDC, rect.left, rect.top, &oldOrigin);
    if (brush)
        FillRect(paint.bufferDC, &rect, brush);
    SetBrushOrgEx(paint.bufferDC, oldOrigin.x, oldOrigin.y, nullptr);
    if (drawThemeParentBackgroundProc)
        drawThemeParentBackgroundProc(parent, paint.bufferDC, nullptr);
}

ImageSet *themedMaskOf(int64_t value)
{
    switch (value) {
    case 0:
        return themedTabPaneImages;
    case 8:
        return themedButtonImagesState0;
    case 9:
        return themedButtonImagesHot;
    case 10:
        return themedButtonImagesPressed;
    case 11:
        return themedButtonImagesNormal;
    default:
        return nullptr;
    }
}

// The record of a window taking part in this paint, without a property look-up where possible.
TrackedWindow *recordOf(HWND window, const PanelExPage *page)
{
    PanelEx *panel = page->panelEx;
    if (window == page->window)
        return page->trackedWindow;
    if (panel && window == panel->window)
        return panel->trackedWindow;
    return trackedWindowOf(window);
}

// The PanelEx's client rectangle in the client coordinates of `to`.
RECT panelClientIn(const PanelExPage *page, HWND to)
{
    PanelEx *panel = page->panelEx;
    TrackedWindow *from = panel->trackedWindow, *target = to ? recordOf(to, page) : nullptr;
    if (from && target) {
        RECT r = {0, 0, from->clientRect.right - from->clientRect.left, from->clientRect.bottom - from->clientRect.top};
        POINT d = trackedClientOffset(from, target);
        OffsetRect(&r, d.x, d.y);
        return r;
    }
    RECT r = {};
    GetClientRect(panel->window, &r);
    MapWindowPoints(panel->window, to, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

void applyMaskClip(LookPaint &paint)
{
    PanelExPage *page = paint.page;
    const RECT &p = paint.paint;
    HRGN mask = getBorderMaskRegion(page->borderImages, p.left, p.top, p.right, p.bottom);
    if (!mask && visualStylesActive && isEarlyFace(page->background))
        if (ImageSet *themed = themedMaskOf(page->background))
            mask = getBorderMaskRegion(themed, p.left, p.top, p.right, p.bottom);
    if (!mask)
        return;
    // The clip as it was; a DC without one leaves the PanelEx's client rectangle in the copy.
    RECT client = {};
    GetClientRect(page->panelExWindow, &client);
    HRGN copy = CreateRectRgnIndirect(&client);
    if (copy)
        GetClipRgn(paint.drawingDC, copy);
    paint.maskClipCopy = copy;

    // The mask's top-left goes on the PanelEx's client top-left as it lies on the DC.
    if (paint.preparedAlpha) {
        OffsetRgn(mask, -paint.alphaArea.left, -paint.alphaArea.top);
        ExtSelectClipRgn(paint.drawingDC, mask, RGN_AND);
        OffsetRgn(mask, paint.alphaArea.left, paint.alphaArea.top);
    } else if (paint.nestedAlpha == 0) {
        RECT at = panelClientIn(page, GetParent(paint.coordinateWindow));
        OffsetRgn(mask, at.left, at.top);
        ExtSelectClipRgn(paint.drawingDC, mask, RGN_AND);
        OffsetRgn(mask, -at.left, -at.top);
    } else {
        RECT at = panelClientIn(page, paint.coordinateWindow);
        POINT origin = {};
        GetWindowOrgEx(paint.drawingDC, &origin);
        OffsetClipRgn(paint.drawingDC, origin.x, origin.y);
        OffsetRgn(mask, at.left, at.top);
        ExtSelectClipRgn(paint.drawingDC, mask, RGN_AND);
        OffsetRgn(mask, -at.left, -at.top);
        OffsetClipRgn(paint.drawingDC, -origin.x, -origin.y);
    }
}

}  // namespace

void drawPageLooksFirstHalf(LookPaint &paint)
{
    PanelExPage *page = paint.page;
    const RECT &p = paint.paint;
    const int width = p.right - p.left, height = p.bottom - p.top;
    const LayerKeeping keeping = layerKeeping(page, width, height);
    int64_t painted = int64_t(width) * height;
    RECT clip, part;
    if (GetClipBox(paint.drawingDC, &clip) != ERROR)
        painted = IntersectRect(&part, &clip, &p) ? int64_t(part.right - part.left) * (part.bottom - part.top) : 0;
    const LayerCache *cache = width > 0 && height > 0 && keeping != LayerKeeping::Drawn
                                  ? renderedLayers(page, keeping, width, height, painted)
                                  : nullptr;
    // A copied picture is opaque over the whole paint rectangle: what would be
    // drawn beneath it is never seen, unless a mask leaves some of it outside
    // the layers' clip.
    const bool layersHideBeneath = cache && !cache->premultiplied && !pageHasMask(page);
    if (paint.topLevel && paint.bufferDC && needsParentBackground(page) && !layersHideBeneath)
        drawParentBackground(paint);
    if (visualStylesActive && isEarlyFace(page->background)) {
        ThemedFace face = themedFace(page->background);
        drawTheme(*face.theme, paint.drawingDC, face.part, face.state, p);
    }
    applyMaskClip(paint);

    // Not where opaque nested pages will paint over the layers anyway. A
    // copied picture goes straight into the buffer's pixels where it can.
    if (cache && !cache->premultiplied && putRowsDirectly(paint.drawingDC, *cache, p, paint.covered))
        return;
    const bool exclude = paint.covered && !paint.covered->empty();
    if (exclude) {
        SaveDC(paint.drawingDC);
        for (const RECT &r : *paint.covered)
            ExcludeClipRect(paint.drawingDC, r.left, r.top, r.right, r.bottom);
    }
    if (cache)
        putRenderedLayers(paint.drawingDC, *cache, p);
    else
        drawLayers(page, paint.drawingDC, p);
    if (exclude)
        RestoreDC(paint.drawingDC, -1);
}

void drawPageLooksSecondHalf(LookPaint &paint)
{
    if (paint.maskClipCopy)
        SelectClipRgn(paint.drawingDC, paint.maskClipCopy);
    const RECT &p = paint.paint;
    if (const BorderCache *cache = renderedBorder(paint.page, p.right - p.left, p.bottom - p.top))
        blendBorderBands(paint.drawingDC, *cache, p);
    else
        drawBorderImage(paint.drawingDC, paint.page->borderImages, p.left, p.top, p.right, p.bottom);
}

// ---- preserveBufferAlpha ---------------------------------------------------------------------

int preserveBufferAlpha(HWND pageWindow, HDC drawingDC, const RECT *rect)
{
    PanelExPage *page = pageOfWindow(pageWindow);
    PanelEx *panel = page ? page->panelEx : nullptr;
    if (!panel || !panel->alphaImage || GetCurrentObject(drawingDC, OBJ_BITMAP) != panel->alphaImage->bitmap)
        return 0;
    POINT origin = {};
    GetWindowOrgEx(drawingDC, &origin);
    RECT r = *rect;
    OffsetRect(&r, -origin.x, -origin.y);
    if (!alphaTemplateImage) {
        alphaTemplateImage = rt::createImage(std::max(1L, r.right - r.left), std::max(1L, r.bottom - r.top), 32);
        if (alphaTemplateImage)
            fillImage(alphaTemplateImage, 0xFF000000u);
        return 0;
    }
    // Only the template's alpha goes into the alpha buffer: opaque over the
    // rectangle, colours as the theme left them.
    GdiFlush();
    if (rt::startDrawing(panel->alphaImage)) {
        rt::setDrawMode(rt::DrawMode::AlphaOnly);
        rt::drawImage(alphaTemplateImage, r.left, r.top);
        rt::stopDrawing();
    }
    rt::freeImage(alphaTemplateImage);
    alphaTemplateImage = nullptr;
    return 0;
}
