// panelex_records.h - the records of the PanelEx container and its pages,
// without the routines of the container code (render/containers/panelex.h).
//
// A PanelEx record hangs on its window under panelExAtom, a page record on the
// page window under panelExPageAtom. Page records live inside the elements of
// their container's `pages` list (an element's address is the record's), so a
// page is freed by removing its element, in the page's WM_NCDESTROY.
//
// Threads: everything here belongs to the user-interface thread that created
// the windows, except the dirty state of an outermost container (dirtyRegion,
// dirtyRects and what a paint took of them), which RefreshPanelEx changes on
// any thread under dirtyRegionLock (render/containers/dirty_region.h), and the atomic
// flags the render thread and other threads set.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>
#include "runtime/cursor_list.h"

struct ImageSet;
struct TrackedWindow;
struct PanelEx;
struct ImageDerivative;
namespace rt {
struct Image;
}

// How a page's own WM_PAINT relates to the composition of an outer container.
enum class NestedPaintState : uint8_t {
    OwnPaint,  // the page paints itself
    Composed,  // its PanelEx is composed into an outer buffer, so its own WM_PAINT paints nothing
    Composing  // being composed into the outer buffer now
};

// What the paint in progress of an outermost PanelEx took over of its dirty state.
enum class PanelExPainting : uint8_t {
    None,        // no paint is running
    WholeClip,   // a paint of the whole clip
    RenderPaint  // a render paint, limited to paintRects
};

// One page of a PanelEx. Fields follow the page records of the toolkit's other
// code; those marked (ours) are bookkeeping that keeps painting fast and fills safe.
struct PanelExPage {
    HWND window = nullptr;         // the page window
    HWND panelExWindow = nullptr;  // the owning PanelEx window
    PanelEx *panelEx = nullptr;    // the owning PanelEx record

    // First layer. background: -1 none, 0..11 a built-in face, else the address
    // of a GradientFill (drawn only while that fill is the live one, see backgroundFill).
    int64_t background = 0;
    HIMAGELIST image = nullptr;  // one-image list; 0 = none (owned, unless imageShared)
    int32_t imageX = 0, imageY = 0, imageWidth = 0, imageHeight = 0;
    uint32_t flags = 0;        // image position flags of the first layer and the page flags
    HCURSOR cursor = nullptr;  // > 0 set on mouse messages, 0 the arrow, negative left alone

    // Auto-scroll state; set and read by the auto-scroll code (render/containers/auto_scroll.h).
    HWND horizontalBar = nullptr;
    TrackedWindow *horizontalBarTracked = nullptr;
    bool horizontalBarShown = false;
    HWND verticalBar = nullptr;
    TrackedWindow *verticalBarTracked = nullptr;
    bool verticalBarShown = false;
    HWND scrollBox = nullptr;
    TrackedWindow *scrollBoxTracked = nullptr;
    bool autoScroll = false;  // the bars follow the content extent
    bool noHorizontal = false, noVertical = false, barsOutside = false;
    int32_t scrollX = 0, scrollY = 0;  // scroll position in pixels
    int32_t rangeX = 0, rangeY = 0;
    int32_t lineStepX = 0, lineStepY = 0;  // 0 stands for 10
    int32_t contentLeft = 0, contentTop = 0, contentRight = 0, contentBottom = 0;
    RECT pageRect = {};
    RECT horizontalLayoutRect = {}, verticalLayoutRect = {};
    bool scrollLayoutChanged = false;
    bool contentExtentStale = false;

    // Second layer; background -1 (none) at creation.
    int64_t secondBackground = -1;
    HIMAGELIST secondImage = nullptr;  // (owned, unless secondImageShared)
    int32_t secondImageX = 0, secondImageY = 0, secondImageWidth = 0, secondImageHeight = 0;
    uint32_t secondFlags = 0;

    // (ours) When a layer shows a steady image (core/image_derivatives.h), its
    // list is the image's shared one and the page holds it instead of owning it.
    ImageDerivative *imageShared = nullptr, *secondImageShared = nullptr;

    ImageSet *borderImages = nullptr;  // border image and mask; one holder, released with the page
    uint16_t opacity = 255;            // 255 and above opaque
    NestedPaintState nestedPaintState = NestedPaintState::OwnPaint;
    TrackedWindow *trackedWindow = nullptr;  // the page window's record; 0 when not tracked
    // (ours) The control that made the page places it inside the PanelEx
    // itself, and a resize of the PanelEx leaves it where it is. A page
    // paints its looks over the PanelEx's client area wherever it lies.
    bool placedByControl = false;

    // (ours) Serial numbers of the live fills the two layers were given
    // (core/gradient.h): a layer draws its fill only while the fill at that
    // address is still the one with this serial, so a freed fill, and a new
    // fill made at the same address, draw nothing.
    uint64_t backgroundFill = 0;
    uint64_t secondBackgroundFill = 0;
    // (ours) Raised by every change of the looks; the rendered-layer cache
    // (render/looks/page_looks.h) is made again when it differs.
    uint64_t looksVersion = 1;
    struct LayerCache *layerCache = nullptr;    // (ours, owned) rendered layers, or 0
    struct BorderCache *borderCache = nullptr;  // (ours, owned) rendered border image of a large page, or 0
};

// The window text of a control built on a container (ButtonEx, TextControl)
// is the control's own text, kept in its record: WM_SETTEXT sent to the
// container goes through `set`, the control's setter (1 done, 0 refused), and
// WM_GETTEXT and WM_GETTEXTLENGTH answer what `read` copies, so GetWindowText,
// SetWindowText and the control's functions always agree.
struct PanelExTextAccess {
    int (*set)(HWND window, const wchar_t *text);
    std::wstring (*read)(HWND window);
};

// Work a render call left for the next render paint of an outermost PanelEx
// (queueRenderPaintWork, dirty_region.h): work(window) on the root's thread.
struct RenderPaintWorkItem {
    void (*work)(HWND window);
    HWND window;
    bool operator==(const RenderPaintWorkItem &other) const { return work == other.work && window == other.window; }
};

// The container record.
struct PanelEx {
    int32_t controlId = 0;  // the control ID (the dynamic one for Ostrel_Any)
    HWND window = nullptr;
    int32_t width = 0, height = 0;       // size given at creation; pages are created with it
    PanelExPage *currentPage = nullptr;  // 0 or an element of pages
    WNDPROC callback = nullptr;          // the user callback, 0 = none

    // Off-screen buffer (only an outermost PanelEx holds one) and the alpha
    // buffer of translucent pages; made and grown by the page painting.
    HDC bufferDC = nullptr;  // the image's own memory DC
    rt::Image *bufferImage = nullptr;
    int32_t bufferWidth = 0, bufferHeight = 0;  // kept when the buffer is freed
    HDC alphaDC = nullptr;
    rt::Image *alphaImage = nullptr;
    int32_t alphaWidth = 0, alphaHeight = 0;

    TrackedWindow *trackedWindow = nullptr;             // the PanelEx window's record; 0 when not tracked
    int32_t lastClientWidth = 0, lastClientHeight = 0;  // last size given to the current page by WM_SIZE
    bool dontDraw = false;                              // drawing of the whole tree is off (read on the outermost)
    // This outermost PanelEx only collects dirty areas and paints them on
    // WM_RENDERPANELEX; set by the render thread, never cleared.
    std::atomic<bool> renderMode{false};

    // Dirty state of an outermost PanelEx, under dirtyRegionLock (dirty_region.h).
    HRGN dirtyRegion = nullptr;            // root-page client coordinates; 0 until first needed
    std::vector<RECT> dirtyRects;          // areas added in render mode since the last take-over
    bool destroying = false;               // set on WM_DESTROY of the hidden window (see panelExWindowProc)
    bool freeAfterStrayDestroy = false;    // FreePanelEx came while destroying was set
    std::atomic<bool> refreshBusy{false};  // set while RefreshPanelEx adds to this tree
    rt::CursorList<PanelExPage> pages;     // in page order; the records live in the elements

    // (ours) What the paint in progress took over of the dirty state: its
    // rectangles (isRectDirty answers from them) and whether one is running.
    std::vector<RECT> paintRects;
    PanelExPainting painting = PanelExPainting::None;
    // (ours) Set while a WM_RENDERPANELEX posted for areas collected outside the
    // render thread is on its way; further such areas post nothing more.
    std::atomic<bool> renderPaintPosted{false};
    // (ours) Work render calls left for the next render paint, under
    // dirtyRegionLock (queueRenderPaintWork, dirty_region.h).
    std::vector<RenderPaintWorkItem> renderPaintWork;
    DWORD threadId = 0;  // (ours) the thread that owns the window, where painting runs
    // (ours) Set while the root page paints for a WM_PAINT (a repaint the window
    // system asked for): the composition then brings invalidated children up
    // to date in the same pass.
    bool systemPaint = false;
    // The control whose text the window text is, or 0: the window's own
    // (must live as long as the process).
    const PanelExTextAccess *textAccess = nullptr;
};
