// page_painting.cpp - paintPanelExPage: the current page of a PanelEx, with
// everything on it, painted into the one off-screen buffer of the outermost
// PanelEx and put on the screen in one copy.
//
// Design note
// -----------
// Order of a paint: the page's looks (parent background, early themed faces,
// border mask as a clip, two background layers), the user callback's
// WM_ERASEBKGND, the page's tracked children, the nested PanelEx windows on
// the page (bottom of the z-order first, each painted straight into this
// paint's drawing DC), the border image, the callback's WM_PAINT, the
// auto-scroll bars, then opacity and the copy to the screen. Only the
// outermost PanelEx (the buffer owner) holds a buffer; a nested one that finds
// itself nested frees its buffer and from then on is drawn by the outer paint.
//
// The off-screen buffer covers the owner's whole client area and grows to the
// next power of two of what is needed (capped at the screen's maximum track
// size when only the power would exceed it), never shrinking, so resizing does
// not make a buffer per size step. A translucent page is drawn into a second,
// alpha buffer and blended over the picture beneath; only that page's area is
// blended, since a full-screen blend costs many copies. What GDI draws into
// that buffer has alpha 0, as does what Wine's GDI+ draws over pixels it takes
// as RGB (the Graph's drawing): taken as premultiplied, such pixels would be
// added to what lies beneath, and overflow into the next channel. So while the
// page is painted the buffer's clear pixels carry a mark (dib_target.h), and
// after the steps that may draw with GDI (the looks with the user callback's
// WM_ERASEBKGND, the border with its WM_PAINT) every drawn pixel of alpha 0 is
// made opaque, before a later step blends anything over it (steps that draw
// only fills and the border, which write their alpha, are left alone); the
// marks go back to 0 just before the blend. The composition makes what it copies opaque
// itself.
//
// The copy to the screen leaves out what the composition reports as the
// window system's own (excludeFromScreenCopy): the frames of diverted windows
// are drawn by the system straight onto the screen, and a copy over them
// would wipe them out.
//
// Everything is clipped to the target's clip box. Positions of the container,
// its page and the nested containers come from the tracked windows' records,
// and nested containers are tested against the clip before any window-system
// call, so a paint of a small area costs little however many windows the page
// holds. A PanelEx or page that is not tracked (tracking not started on its
// thread) paints as a root of its own, positions read from the window system.
#include "render/paint/page_painting.h"
#include "core/border_images.h"
#include "core/toolkit.h"
#include "render/paint/composition.h"
#include "render/pixels/dib_target.h"
#include "render/containers/dirty_region.h"
#include "render/diverted/diverted_dc.h"
#include "render/looks/page_looks.h"
#include "render/containers/panelex.h"
#include "render/tracking/window_tracking.h"
#include "runtime/image.h"
#include <algorithm>
#include <cstring>
#include <optional>

int bufferGrowthSize(int stored, int needed, int maxTrack)
{
    if (needed < 1)
        needed = 1;
    if (needed <= stored)
        return stored;
    int64_t power = roundUpToPowerOfTwo(needed);
    if (maxTrack > 0 && power > maxTrack && needed <= maxTrack)
        return maxTrack;
    return int(power);
}

namespace {

// The top-level paint in progress on this thread (paints can nest: a static's
// background brush may be cut from a paint made inside a composition).
struct ScreenCopy {
    PanelExPage *rootPage;    // the page whose client coordinates the excluded region is in
    HRGN excluded = nullptr;  // owned
    ScreenCopy *outer;
    std::vector<RECT> excludedRects;  // more of it, not yet in `excluded`
};
thread_local ScreenCopy *screenCopy = nullptr;

struct ScreenCopyScope {
    ScreenCopy copy;
    explicit ScreenCopyScope(PanelExPage *page) : copy{page, nullptr, screenCopy, {}} { screenCopy = &copy; }
    ~ScreenCopyScope()
    {
        screenCopy = copy.outer;
        if (copy.excluded)
            DeleteObject(copy.excluded);
    }
    ScreenCopyScope(const ScreenCopyScope &) = delete;
    ScreenCopyScope &operator=(const ScreenCopyScope &) = delete;
};

// Folds the collected rectangles into the excluded region, in one region
// made from all of them (overlapping rectangles are united).
void mergeExcludedRects(ScreenCopy &copy)
{
    std::vector<RECT> &rects = copy.excludedRects;
    std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    auto *header = reinterpret_cast<RGNDATAHEADER *>(data.data());
    header->dwSize = sizeof(RGNDATAHEADER);
    header->iType = RDH_RECTANGLES;
    header->nCount = DWORD(rects.size());
    header->nRgnSize = DWORD(rects.size() * sizeof(RECT));
    RECT bounds = rects[0];
    for (const RECT &r : rects)
        UnionRect(&bounds, &bounds, &r);
    header->rcBound = bounds;
    std::memcpy(data.data() + sizeof(RGNDATAHEADER), rects.data(), rects.size() * sizeof(RECT));
    HRGN made = ExtCreateRegion(nullptr, DWORD(data.size()), reinterpret_cast<RGNDATA *>(data.data()));
    rects.clear();
    if (!made)
        return;
    if (!copy.excluded) {
        copy.excluded = made;
        return;
    }
    CombineRgn(copy.excluded, copy.excluded, made, RGN_OR);
    DeleteObject(made);
}

// The top-level copy of the buffer onto the target, without the excluded parts.
void copyToScreen(HDC targetDC, HWND targetWindow, const RECT &area, HDC bufferDC)
{
    if (area.right <= area.left || area.bottom <= area.top)
        return;
    renderCounters.screenArea += int64_t(area.right - area.left) * (area.bottom - area.top);
    if (screenCopy && !screenCopy->excludedRects.empty())
        mergeExcludedRects(*screenCopy);
    HRGN excluded = screenCopy ? screenCopy->excluded : nullptr;
    if (excluded) {
        POINT d = {0, 0};
        PanelExPage *rootPage = screenCopy->rootPage;
        if (rootPage && rootPage->window != targetWindow) {
            TrackedWindow *from = rootPage->trackedWindow, *to = trackedWindowOf(targetWindow);
            if (from && to)
                d = trackedClientOffset(from, to);
            else
                MapWindowPoints(rootPage->window, targetWindow, &d, 1);
        }
        // Clip regions are in device coordinates.
        POINT device[1] = {{0, 0}};
        LPtoDP(targetDC, device, 1);
        SaveDC(targetDC);
        OffsetRgn(excluded, d.x + device[0].x, d.y + device[0].y);
        ExtSelectClipRgn(targetDC, excluded, RGN_DIFF);
        OffsetRgn(excluded, -(d.x + device[0].x), -(d.y + device[0].y));
    }
    BitBlt(targetDC, area.left, area.top, area.right - area.left, area.bottom - area.top, bufferDC, area.left, area.top,
           SRCCOPY);
    if (excluded)
        RestoreDC(targetDC, -1);
}

// Makes or grows one of a PanelEx's buffers by the growth rule; the new image
// is filled with `fill` (0xAARRGGBB). Old pixels are not carried over.
// A stored size beyond the maximum track size was made for a window larger
// than any screen: it is not kept when the buffer is made anew for the other
// dimension, and a failed making keeps no size. Kept, it made every later
// growth as large (a Graph once 4,096 pixels high, then 32,767 wide asked for
// a buffer of 512 MB that could not be made, and the next paint at an
// ordinary size one of 64 MB: seconds each time).
bool growBuffer(rt::Image *&image, HDC &dc, int32_t &width, int32_t &height, int neededWidth, int neededHeight,
                uint32_t fill)
{
    if (image && neededWidth <= width && neededHeight <= height)
        return true;
    auto kept = [&](int32_t stored, int maxTrack) { return image && stored <= std::max(maxTrack, 1) ? stored : 0; };
    int newWidth = bufferGrowthSize(kept(width, maxTrackWidth), neededWidth, maxTrackWidth);
    int newHeight = bufferGrowthSize(kept(height, maxTrackHeight), neededHeight, maxTrackHeight);
    if (image)
        rt::freeImage(image);  // its DC goes with it
    image = rt::createImage(newWidth, newHeight, 32);
    if (!image && (newWidth > neededWidth || newHeight > neededHeight)) {
        // Without the room to grow into: what this paint needs, no more.
        newWidth = std::max(neededWidth, 1);
        newHeight = std::max(neededHeight, 1);
        image = rt::createImage(newWidth, newHeight, 32);
    }
    dc = nullptr;
    if (!image) {
        width = height = 0;
        return false;
    }
    width = newWidth;
    height = newHeight;
    if (fill) {
        GdiFlush();
        for (int y = 0; y < newHeight; ++y) {
            auto *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(image->bits) + size_t(y) * image->stride);
            for (int x = 0; x < newWidth; ++x)
                row[x] = fill;
        }
    }
    dc = rt::imageDC(image);
    return dc != nullptr;
}

// Sets every pixel of the alpha buffer over (0, 0, width, height) to `pixel`:
// 0 (all four channels) after a blend, the clear mark (see dib_target.h)
// before a page is painted into it.
void fillAlphaBuffer(PanelEx *panel, int width, int height, uint32_t pixel)
{
    rt::Image *image = panel->alphaImage;
    if (!image)
        return;
    GdiFlush();
    width = std::min(width, image->width);
    height = std::min(height, image->height);
    for (int y = 0; y < height; ++y)
        fillPixels(reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(image->bits) + size_t(y) * image->stride), pixel,
                   width);
}

// After a step of the paint that may have drawn with GDI into an alpha buffer
// (the looks, a user callback): what it drew is made opaque before anything
// is blended over it, within what the drawing DC's clip let it reach.
void settleDrawnAlpha(HDC drawing)
{
    RECT reach;
    const int kind = GetClipBox(drawing, &reach);
    if (kind != NULLREGION && kind != ERROR)
        settleAlphaTarget(drawing, reach, false);
}

// The record of a window that takes part in the paint, from what the paint
// holds before asking the window property.
TrackedWindow *recordFor(HWND window, PanelEx *panel, PanelExPage *page)
{
    if (!window)
        return nullptr;
    if (window == page->window)
        return page->trackedWindow;
    if (window == panel->window)
        return panel->trackedWindow;
    if (panel->currentPage && window == panel->currentPage->window)
        return panel->currentPage->trackedWindow;
    return trackedWindowOf(window);
}

// The client rectangle of a window in the client coordinates of another.
RECT clientRectIn(HWND window, TrackedWindow *record, HWND to, TrackedWindow *toRecord)
{
    RECT r = {};
    if (record && toRecord) {
        r = {0, 0, record->clientRect.right - record->clientRect.left,
             record->clientRect.bottom - record->clientRect.top};
        POINT d = trackedClientOffset(record, toRecord);
        OffsetRect(&r, d.x, d.y);
        return r;
    }
    GetClientRect(window, &r);
    if (window != to)
        MapWindowPoints(window, to, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

int barClientWidth(HWND bar, TrackedWindow *record)
{
    if (record)
        return record->clientRect.right - record->clientRect.left;
    RECT r = {};
    GetClientRect(bar, &r);
    return r.right;
}

int barClientHeight(HWND bar, TrackedWindow *record)
{
    if (record)
        return record->clientRect.bottom - record->clientRect.top;
    RECT r = {};
    GetClientRect(bar, &r);
    return r.bottom;
}

// A user callback call during the paint, with (0, 0) at the top-left of the
// PanelEx's client area.
void callPaintCallback(PanelEx *panel, PanelExPage *page, UINT message, HDC dc, const RECT &paint)
{
    if (!panel->callback)
        return;
    OffsetWindowOrgEx(dc, -paint.left, -paint.top, nullptr);
    CallWindowProcW(panel->callback, page->window, message, reinterpret_cast<WPARAM>(dc),
                    reinterpret_cast<LPARAM>(panel->window));
    OffsetWindowOrgEx(dc, paint.left, paint.top, nullptr);
}

// The nested containers paintNestedContainers will paint, whose pages cover
// their area with opaque pixels: the page's own layers need not be drawn under
// them.
std::vector<RECT> coveredByNestedPages(PanelExPage *page, HDC dc, HWND coordinateWindow,
                                       TrackedWindow *coordinateRecord)
{
    std::vector<RECT> covered;
    TrackedWindow *pageRecord = page->trackedWindow;
    RECT clip;
    if (!pageRecord || page->opacity == 0 || GetClipBox(dc, &clip) == NULLREGION)
        return covered;
    for (TrackedWindow *child : pageRecord->children) {
        if (child->kind != TRACKED_PANELEX || !child->shown)
            continue;
        PanelEx *childPanel = child->panelEx;
        PanelExPage *childPage = childPanel ? childPanel->currentPage : nullptr;
        if (!childPage || childPanel->trackedWindow != child || !pageLooksAreOpaque(childPage) ||
            childPage->horizontalBarShown || childPage->verticalBarShown)
            continue;
        RECT inCoordinates = clientRectIn(child->window, child, coordinateWindow, coordinateRecord);
        RECT meets;
        if (!IntersectRect(&meets, &inCoordinates, &clip))
            continue;
        PanelEx *owner = child->bufferOwner;
        if (owner && owner->currentPage) {
            RECT inOwnerPage =
                clientRectIn(child->window, child, owner->currentPage->window, owner->currentPage->trackedWindow);
            if (!isRectDirty(owner, &inOwnerPage))
                continue;
        }
        covered.push_back(inCoordinates);
    }
    return covered;
}

// The PanelEx windows on the page, bottom of the z-order first.
void paintNestedContainers(PanelExPage *page, HDC dc, HWND coordinateWindow, TrackedWindow *coordinateRecord,
                           int nestedAlpha)
{
    TrackedWindow *pageRecord = page->trackedWindow;
    if (!pageRecord || page->opacity == 0)
        return;
    RECT clip;
    if (GetClipBox(dc, &clip) == NULLREGION)
        return;
    const std::vector<TrackedWindow *> &children = trackedChildrenInOrder(pageRecord);
    for (size_t i = children.size(); i-- > 0;) {
        TrackedWindow *child = children[i];
        if (child->kind != TRACKED_PANELEX || !child->shown)
            continue;
        PanelEx *childPanel = child->panelEx;
        if (!childPanel || childPanel->trackedWindow != child || !childPanel->currentPage)
            continue;
        PanelExPage *childPage = childPanel->currentPage;
        RECT inCoordinates = clientRectIn(child->window, child, coordinateWindow, coordinateRecord);
        RECT meets;
        if (!IntersectRect(&meets, &inCoordinates, &clip) || !RectVisible(dc, &inCoordinates))
            continue;
        PanelEx *owner = child->bufferOwner;
        if (owner && owner->currentPage) {
            TrackedWindow *ownerPage = owner->currentPage->trackedWindow;
            RECT inOwnerPage = clientRectIn(child->window, child, owner->currentPage->window, ownerPage);
            if (!isRectDirty(owner, &inOwnerPage))
                continue;
        }
        childPage->nestedPaintState = NestedPaintState::Composing;
        SaveDC(dc);
        if (!(childPage->flags & PANELEXPAGE_NOCLIP))
            IntersectClipRect(dc, inCoordinates.left, inCoordinates.top, inCoordinates.right, inCoordinates.bottom);
        paintPanelExPage(childPage, dc, childPage->window, coordinateWindow, nestedAlpha);
        RestoreDC(dc, -1);
        childPage->nestedPaintState = NestedPaintState::Composed;
    }
}

}  // namespace

void excludeRectFromScreenCopy(const RECT &inRootPage)
{
    if (screenCopy && inRootPage.left < inRootPage.right && inRootPage.top < inRootPage.bottom)
        screenCopy->excludedRects.push_back(inRootPage);
}

void includeInScreenCopy(const RECT &inRootPage)
{
    if (!screenCopy || inRootPage.left >= inRootPage.right || inRootPage.top >= inRootPage.bottom)
        return;
    if (!screenCopy->excludedRects.empty())
        mergeExcludedRects(*screenCopy);
    if (!screenCopy->excluded)
        return;
    if (HRGN area = CreateRectRgnIndirect(&inRootPage)) {
        CombineRgn(screenCopy->excluded, screenCopy->excluded, area, RGN_DIFF);
        DeleteObject(area);
    }
}

void excludeFromScreenCopy(HRGN inRootPage)
{
    if (!screenCopy || !inRootPage)
        return;
    if (!screenCopy->excluded) {
        screenCopy->excluded = CreateRectRgn(0, 0, 0, 0);
        if (!screenCopy->excluded)
            return;
    }
    CombineRgn(screenCopy->excluded, screenCopy->excluded, inRootPage, RGN_OR);
}

namespace {

// One paint of a page, as its steps hand it on.
struct PagePaint {
    PanelExPage *page = nullptr;
    PanelEx *panel = nullptr;
    HDC targetDC = nullptr;
    HWND targetWindow = nullptr;
    bool topLevel = false;
    HWND coordinateWindow = nullptr;  // whose client coordinates `paint` is in
    TrackedWindow *coordinateRecord = nullptr;
    int nestedAlpha = 0;            // drawing into an alpha buffer, this paint's or an outer one's
    RECT paint = {};                // the paint rectangle in the drawing DC's logical coordinates
    HDC drawing = nullptr;          // what the page is drawn into
    RECT fullClip = {}, clip = {};  // top-level: the target's clip box, and that box within `paint`
    LookPaint looks;
    std::vector<RECT> covered;  // what opaque nested pages paint over (looks.covered)
};

// A PanelEx that finds itself inside another one frees its buffer and is drawn
// by the outer paint from then on. True when this paint is not the page's own.
bool leftToOuterPaint(PanelExPage *page, PanelEx *panel)
{
    if (page->nestedPaintState == NestedPaintState::OwnPaint && !isOutermostPanelEx(panel)) {
        if (panel->bufferImage) {
            rt::freeImage(panel->bufferImage);
            panel->bufferImage = nullptr;
            panel->bufferDC = nullptr;
        }
        freeDirtyState(panel);
        page->nestedPaintState = NestedPaintState::Composed;
        return true;
    }
    return page->nestedPaintState == NestedPaintState::Composed;
}

// The PanelEx's client area in the coordinates the paint works in: the
// target window's for a top-level paint, the outer paint's otherwise.
void placePaint(PagePaint &p)
{
    if (p.topLevel)
        p.coordinateWindow = p.targetWindow;
    p.coordinateRecord = recordFor(p.coordinateWindow, p.panel, p.page);
    p.paint = clientRectIn(p.panel->window, p.panel->trackedWindow, p.coordinateWindow, p.coordinateRecord);
}

// A top-level paint draws into the PanelEx's buffer, a nested one straight
// into the outer paint's DC. False when the buffer cannot be made.
bool openDrawingDC(PagePaint &p)
{
    p.drawing = p.targetDC;
    if (!p.topLevel)
        return true;
    PanelEx *panel = p.panel;
    if (!growBuffer(panel->bufferImage, panel->bufferDC, panel->bufferWidth, panel->bufferHeight,
                    p.paint.right - p.paint.left, p.paint.bottom - p.paint.top, 0xFF000000u))
        return false;
    p.drawing = panel->bufferDC;
    return true;
}

// Shown scroll bars are not part of the page.
void leaveOutScrollBars(PagePaint &p)
{
    PanelExPage *page = p.page;
    if (page->verticalBarShown && page->verticalBar)
        p.paint.right -= barClientWidth(page->verticalBar, page->verticalBarTracked);
    if (page->horizontalBarShown && page->horizontalBar)
        p.paint.bottom -= barClientHeight(page->horizontalBar, page->horizontalBarTracked);
}

// A top-level paint puts the buffer's origin on the paint rectangle and clips
// to what the target shows of it; the DC state is restored by composeScrollBars.
void clipTopLevelPaint(PagePaint &p)
{
    if (!p.topLevel)
        return;
    SetWindowOrgEx(p.drawing, p.paint.left, p.paint.top, nullptr);
    GetClipBox(p.targetDC, &p.fullClip);
    IntersectRect(&p.clip, &p.fullClip, &p.paint);
    SaveDC(p.drawing);
    IntersectClipRect(p.drawing, p.clip.left, p.clip.top, p.clip.right, p.clip.bottom);
}

// A translucent page is drawn into the PanelEx's alpha buffer over the part
// of the paint its clip lets through, then blended over what lies beneath:
// beginTranslucentPage redirects the paint, endTranslucentPage blends it back.
struct TranslucentPage {
    HRGN clipCopy = nullptr;  // the drawing DC's clip at the start; 0 when it had none
    RECT alphaArea = {};      // the buffer's area, relative to the paint rectangle
    POINT blendOrigin = {};   // the paint rectangle's top-left on the DC blended onto

    TranslucentPage() = default;
    TranslucentPage(const TranslucentPage &) = delete;
    TranslucentPage &operator=(const TranslucentPage &) = delete;
    ~TranslucentPage()
    {
        if (clipCopy)
            DeleteObject(clipCopy);
    }
};

// False when the alpha buffer cannot be made; a top-level paint's DC state is
// then restored.
bool beginTranslucentPage(PagePaint &p, TranslucentPage &t)
{
    const int width = p.paint.right - p.paint.left, height = p.paint.bottom - p.paint.top;
    PanelEx *panel = p.panel;
    t.clipCopy = CreateRectRgn(0, 0, 0, 0);
    if (t.clipCopy && GetClipRgn(p.drawing, t.clipCopy) != 1) {
        DeleteObject(t.clipCopy);  // no clip region: the alpha buffer is not clipped either
        t.clipCopy = nullptr;
    }
    POINT origin = {};
    GetWindowOrgEx(p.drawing, &origin);
    RECT &area = t.alphaArea;
    GetClipBox(p.drawing, &area);
    OffsetRect(&area, -p.paint.left, -p.paint.top);
    if (area.right <= area.left)
        area.right = area.left + 1;
    if (area.bottom <= area.top)
        area.bottom = area.top + 1;
    if (!growBuffer(panel->alphaImage, panel->alphaDC, panel->alphaWidth, panel->alphaHeight, area.right - area.left,
                    area.bottom - area.top, 0)) {
        if (t.clipCopy) {
            DeleteObject(t.clipCopy);
            t.clipCopy = nullptr;
        }
        if (p.topLevel)
            RestoreDC(panel->bufferDC, -1);
        return false;
    }
    fillAlphaBuffer(panel, area.right - area.left, area.bottom - area.top, clearAlphaPixel);
    p.drawing = panel->alphaDC;
    SetWindowOrgEx(p.drawing, area.left, area.top, nullptr);
    SelectClipRgn(p.drawing, t.clipCopy);
    if (t.clipCopy)
        OffsetClipRgn(p.drawing, origin.x - p.paint.left - area.left, origin.y - p.paint.top - area.top);
    t.blendOrigin = {p.paint.left, p.paint.top};
    p.paint = {0, 0, width, height};
    p.coordinateWindow = panel->window;
    p.coordinateRecord = panel->trackedWindow;
    p.nestedAlpha = 1;
    return true;
}

// Blends the alpha buffer over what lies beneath (the buffer of a top-level
// paint, which then goes onto the screen; the outer paint's DC otherwise) and
// clears it for the next paint.
void endTranslucentPage(PagePaint &p, TranslucentPage &t)
{
    PanelEx *panel = p.panel;
    HDC destination = p.topLevel ? panel->bufferDC : p.targetDC;
    const RECT &area = t.alphaArea;
    const int alphaWidth = area.right - area.left, alphaHeight = area.bottom - area.top;
    SetWindowOrgEx(panel->alphaDC, 0, 0, nullptr);
    // The whole area, clipped or not: its clear marks must not reach the
    // blend, and the buffer is left clear for the next paint. The toolkit's
    // own blend goes straight into a buffer of ours, settling and clearing on
    // the way, several times faster than GDI's under Wine.
    const int x = t.blendOrigin.x + area.left, y = t.blendOrigin.y + area.top;
    const RECT onto = {x, y, x + alphaWidth, y + alphaHeight};
    rt::Image *source = panel->alphaImage;
    if (!blendAlphaBufferOntoTarget(destination, onto, static_cast<uint32_t *>(source->bits), source->stride,
                                    uint8_t(p.page->opacity))) {
        SelectClipRgn(panel->alphaDC, nullptr);
        settleAlphaTarget(panel->alphaDC, {0, 0, alphaWidth, alphaHeight}, true);
        // Opacity 0 blends nothing: what lies beneath shows as it is.
        if (p.page->opacity > 0) {
            BLENDFUNCTION blend = {AC_SRC_OVER, 0, BYTE(p.page->opacity), AC_SRC_ALPHA};
            alphaBlend(destination, x, y, alphaWidth, alphaHeight, panel->alphaDC, 0, 0, alphaWidth, alphaHeight,
                       blend);
        }
        fillAlphaBuffer(panel, alphaWidth, alphaHeight, 0);
    }
    if (p.topLevel) {
        RECT box = {};
        GetClipBox(p.targetDC, &box);
        copyToScreen(p.targetDC, p.targetWindow, box, panel->bufferDC);
    }
    SelectClipRgn(destination, nullptr);
}

// The looks up to the user callback's WM_ERASEBKGND, left out where opaque
// nested pages will paint over them.
void drawFirstLooks(PagePaint &p, bool preparedAlpha, const RECT &alphaArea)
{
    LookPaint &looks = p.looks;
    looks.page = p.page;
    looks.drawingDC = p.drawing;
    looks.paint = p.paint;
    looks.coordinateWindow = p.coordinateWindow;
    looks.nestedAlpha = p.nestedAlpha;
    looks.topLevel = p.topLevel;
    looks.preparedAlpha = preparedAlpha;
    looks.alphaArea = alphaArea;
    looks.bufferDC = p.topLevel ? p.panel->bufferDC : nullptr;
    p.covered = coveredByNestedPages(p.page, p.drawing, p.coordinateWindow, p.coordinateRecord);
    looks.covered = &p.covered;
    drawPageLooksFirstHalf(looks);
}

// Everything on the page between the looks' two halves: its tracked children,
// then the nested containers.
void paintPageContent(PagePaint &p)
{
    if (p.page->trackedWindow && p.page->trackedWindow->hasTrackedControls)
        composeTrackedChildren(p.page->trackedWindow, p.coordinateWindow, p.drawing, nullptr);
    paintNestedContainers(p.page, p.drawing, p.coordinateWindow, p.coordinateRecord, p.nestedAlpha);
}

// Ends a top-level paint's clip, then composes the scroll bars and their
// corner box. Returns the area a top-level paint copies to the screen.
RECT composeScrollBars(PagePaint &p)
{
    RECT copyArea = p.clip;
    PanelEx *panel = p.panel;
    if (p.topLevel)
        RestoreDC(panel->bufferDC, -1);
    if (panel->trackedWindow && panel->trackedWindow->hasTrackedControls) {
        if (p.topLevel)
            copyArea = p.fullClip;
        composeScrollBarBox(panel->trackedWindow, p.page, p.coordinateWindow, p.drawing);
    }
    return copyArea;
}

}  // namespace

int paintPanelExPage(PanelExPage *page, HDC targetDC, HWND targetWindow, HWND coordinateWindow, int nestedAlpha)
{
    PanelEx *panel = page ? page->panelEx : nullptr;
    if (!panel || leftToOuterPaint(page, panel))
        return 0;

    PagePaint p;
    p.page = page;
    p.panel = panel;
    p.targetDC = targetDC;
    p.targetWindow = targetWindow;
    p.topLevel = coordinateWindow == nullptr;
    p.coordinateWindow = coordinateWindow;
    p.nestedAlpha = nestedAlpha;
    std::optional<ScreenCopyScope> scope;
    if (p.topLevel) {
        scope.emplace(page);
        renderCounters.rootPaints++;
    }
    placePaint(p);
    if (!openDrawingDC(p))
        return 0;
    leaveOutScrollBars(p);
    clipTopLevelPaint(p);

    const bool translucent = page->opacity < 255;
    TranslucentPage alpha;
    if (translucent && !beginTranslucentPage(p, alpha))
        return 0;

    drawFirstLooks(p, translucent, alpha.alphaArea);
    callPaintCallback(panel, page, WM_ERASEBKGND, p.drawing, p.paint);
    if (p.nestedAlpha && (panel->callback || pageLayersDrawWithGdi(page)))
        settleDrawnAlpha(p.drawing);
    paintPageContent(p);
    drawPageLooksSecondHalf(p.looks);
    callPaintCallback(panel, page, WM_PAINT, p.drawing, p.paint);
    // A translucent page's own alpha buffer is settled once, before its blend.
    if (p.nestedAlpha && !translucent && panel->callback)
        settleDrawnAlpha(p.drawing);
    RECT copyArea = composeScrollBars(p);

    if (translucent)
        endTranslucentPage(p, alpha);
    else if (p.topLevel)
        copyToScreen(targetDC, targetWindow, copyArea, panel->bufferDC);

    SelectClipRgn(p.drawing, nullptr);
    if (p.looks.maskClipCopy)
        DeleteObject(p.looks.maskClipCopy);
    return 0;
}
