// page_looks.h - the looks of a page (two background layers, border image and
// mask, opacity, cursor): storing them (the page setters) and drawing them at
// the two fixed points of a page paint (render/looks/page_looks.cpp).
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <vector>

struct PanelExPage;
struct ImageSet;
struct GradientFill;
struct ImageDerivative;

// Themed border images, built once from the theme while visual styles are
// active, never rebuilt; they give the masks of backgrounds 0 and 8 to 11.
extern ImageSet *themedButtonImagesState0;
extern ImageSet *themedButtonImagesHot;
extern ImageSet *themedButtonImagesPressed;
extern ImageSet *themedButtonImagesNormal;
extern ImageSet *themedTabPaneImages;
extern int themedPanelImagesBuilt;

// Builds the themed image sets (once, and only while visual styles are active).
void buildThemedPanelImages();

// The fill a background value stands for when it is drawn: the live
// GradientFill at that address that the layer was given (serial from
// core/gradient.h), or 0 for -1, the built-in faces, a freed fill, a new fill
// made at a freed one's address and any other number.
const struct GradientFill *layerFill(int64_t background, uint64_t serial);
// The serial a layer stores for a background value (the live fill's serial, 0
// for anything else); the layer becomes a holder of the fill (core/gradient.h),
// so a fill its skin lets go lives while the layer shows it. Every hold is matched
// by dropLayerFill when the layer gets another value or the page goes.
uint64_t holdLayerFill(int64_t background);
void dropLayerFill(int64_t background, uint64_t serial);

// Where an image of w x h goes on a paint rectangle of W x H, offsets from its
// top-left corner, by the placement flags applied in order: percentages, the
// far edges, then centring.
POINT placePageImage(int W, int H, int w, int h, int x, int y, uint32_t flags);

// Puts an icon or bitmap into a new one-image list of width x height (0: the
// image's own size); white is transparent in a bitmap when masked. Writes the
// size used. 0 when the list cannot be made (an image it refuses leaves an
// empty list), and for the toolkit's blank image, with the size 0: a layer
// without an image shows what the blank one shows, nothing, where drawing it
// would cost a temporary bitmap at every paint.
HIMAGELIST makePageImageList(HANDLE image, int *width, int *height, bool masked, bool copyMaskedBitmap);

// The list of a layer showing `image` at width x height (0: the image's own
// size; written back), white transparent in a bitmap when masked: for a
// steady image its shared list (the layer then holds `shared`), else a new
// list of the layer's own (makePageImageList with a copy of a masked bitmap).
HIMAGELIST layerImageList(HANDLE image, int *width, int *height, bool masked, ImageDerivative **shared);
// Lets a layer's list go: the hold on a shared one, else the list itself.
void releaseLayerImage(HIMAGELIST &list, ImageDerivative *&shared);

// Everything the look steps need from the paint in progress.
struct LookPaint {
    PanelExPage *page = nullptr;
    HDC drawingDC = nullptr;
    RECT paint = {};  // paint rectangle, logical coordinates of drawingDC
    HWND coordinateWindow = nullptr;
    int nestedAlpha = 0;
    bool topLevel = false;
    bool preparedAlpha = false;   // this paint prepared an alpha buffer
    RECT alphaArea = {};          // then: its area
    HDC bufferDC = nullptr;       // the off-screen buffer's DC (top-level paints)
    HRGN maskClipCopy = nullptr;  // set by the first half when it applied a mask
    // Areas (drawing DC coordinates) that opaque nested pages paint over later
    // in this paint: the layers need not be drawn there.
    const std::vector<RECT> *covered = nullptr;
};
// Before the user callback's WM_ERASEBKGND: parent background (top-level),
// early themed faces, the border mask as a clip, the first and second layer.
void drawPageLooksFirstHalf(LookPaint &paint);
// After the nested containers: ends the mask clip and draws the border image.
void drawPageLooksSecondHalf(LookPaint &paint);

// True when the page's looks cover its whole area with opaque pixels: its
// first layer is an opaque solid or linear fill or a classic face, it is
// opaque and no mask cuts it.
bool pageLooksAreOpaque(const PanelExPage *page);

// True when the page's layers draw with GDI (a built-in face or an image),
// which leaves alpha 0 in what it draws into an alpha buffer; fills and the
// border write their alpha.
bool pageLayersDrawWithGdi(const PanelExPage *page);

// Frees a page's rendered layers and border.
void freeLayerCache(PanelExPage *page);

// Test seam: 0 draws every page's layers at each paint, as pages whose layers
// are not kept are drawn (tests compare the kept pictures' pixels with the
// drawing they stand for). 1 by default.
extern int keepPageLayers;
// Pictures of kept layers, and bands of large pages' borders, drawn since the
// process started (tests take differences).
extern long keptLayerPicturesDrawn;
extern long keptBorderBandsDrawn;

// Template of preserveBufferAlpha between its two calls; 0 otherwise.
int preserveBufferAlpha(HWND pageWindow, HDC drawingDC, const RECT *rect);
