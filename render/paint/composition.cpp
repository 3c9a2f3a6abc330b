// composition.cpp - the composition of tracked child windows into the picture
// of a page paint: the buffers of diverted windows copied in, group boxes
// printed, static backgrounds cut from the picture, the caret drawn, and the
// auto-scroll bars of a page with their corner box.
//
// Design note
// -----------
// While paintPanelExPage draws a page into the off-screen buffer, the page's
// tracked children are brought in: each child that is shown, meets the clip
// and is dirty is made to repaint into its buffer when its buffer lacks part
// of what is visible, then its buffer is copied onto the drawing DC, and its
// own children follow, clipped to it. A child that has just drawn and
// reported itself (skipNextRedraw) is copied as it is.
//
// Records, not window chains. The walk uses each record's children list and
// its rectangles in its parent's client coordinates (render/records/tracked_window.h);
// two offsets per container (into the coordinate window, where the drawing
// DC's coordinates are, and into the root page, where the dirty state is)
// place every child without a window-system call. A paint of a small area
// touches only the children that meet it, however many the page holds.
//
// Order: siblings are copied from the bottom of the z-order up, so that where
// two overlap the upper one ends on top, as on the screen. An up-down lying
// over its buddy's border is the exception: it draws over the buddy, though
// below it, and shows on top until the buddy redraws its frame alone
// (render/containers/tracked_window_proc.cpp keeps which drew last).
//
// Repaints. A child repaints (RedrawWindow with RDW_UPDATENOW, composing set
// so that its paint reports nothing and the composition does not set off a
// second refresh) when its outer rectangle changed (whole, frame included)
// or when what is visible of it now lies outside what its buffer holds
// (validRegion, kept by render/diverted/diverted_dc.cpp: that part only). During a
// paint the window system asked for (systemPaint), a child that the window
// system also invalidated is brought up to date in the same pass (an
// RDW_UPDATENOW without invalidation), so that one system repaint gives one
// paint of the root page and the children do not report afterwards one by
// one. Statics, toolbars and trackbars repaint at every composition that no
// report of theirs preceded, since they draw over the picture behind them.
//
// What is not in the buffers. The window system draws the frames of windows
// (borders, standard scroll bars) past every detour, onto the screen. Those
// parts of a diverted child's frame that its buffers do not hold are handed
// to the page painting, which leaves them out of its copy to the screen
// (excludeFromScreenCopy), so the system's pixels stay; only where the child
// shows within its container's visible area (less the container's scroll
// bars), since elsewhere the picture beneath is what the screen must show. A
// child that a container above it carried elsewhere since the system last
// drew its frame (the record keeps where that was) has its frame drawn again
// where it is now. The "ScrollBar"
// control draws nothing through the detours either: the composition prints it
// into its buffer (WM_PAINT with the buffer DC) each time it composes it.
//
// Sections: frames of a visit / repaint decisions / kinds / caret /
// composeTrackedChildren / composeScrollBarBox / printGroupBox.
#include "render/paint/composition.h"
#include "runtime/selected_object.h"
#include "core/system_access.h"
#include "core/toolkit.h"
#include "render/diverted/caret.h"
#include "render/pixels/dib_target.h"
#include "render/diverted/diverted_dc.h"
#include "render/containers/dirty_region.h"
#include "render/paint/page_painting.h"
#include "render/containers/panelex.h"
#include "render/tracking/window_tracking.h"
#include "runtime/image.h"
#include "runtime/thread_objects.h"
#include <algorithm>
#include <cstring>

namespace {

// ---- Frames of a visit -----------------------------------------------------------------------

// One container's walk: where its children go on the drawing DC and in the root page.
struct Visit {
    TrackedWindow *container;
    HWND coordinateWindow;
    HDC dc;
    RECT clip;            // drawing DC coordinates (the coordinate window's client coordinates)
    POINT toCoordinates;  // container client -> coordinate window client
    POINT toRootPage;     // container client -> root page client
    POINT toRootPanel;    // container client -> the outermost PanelEx's client area
    PanelEx *owner;       // the container's bufferOwner
    bool alphaTarget;     // dc draws into an alpha buffer: copied pixels are made opaque
};

// A child's rectangles in the drawing DC's coordinates.
struct Placed {
    RECT window;  // window rectangle
    RECT client;  // client rectangle
    RECT part;    // visible part: window rectangle within the clip, in the child's client coordinates
};

RECT offsetRect(RECT r, POINT d)
{
    OffsetRect(&r, d.x, d.y);
    return r;
}

bool meetsInclusive(const RECT &a, const RECT &b)
{
    return b.right >= a.left && b.left <= a.right && b.bottom >= a.top && b.top <= a.bottom;
}

Placed place(const Visit &v, const TrackedWindow *child)
{
    Placed p;
    p.window = offsetRect(child->windowRect, v.toCoordinates);
    p.client = offsetRect(child->clientRect, v.toCoordinates);
    IntersectRect(&p.part, &p.window, &v.clip);
    OffsetRect(&p.part, -p.client.left, -p.client.top);
    return p;
}

// The child's top-left in the client area of the outermost PanelEx, which
// stays where it is on the screen while the containers inside it move.
POINT placeInRootPanel(const Visit &v, const TrackedWindow *child)
{
    return {child->windowRect.left + v.toRootPanel.x, child->windowRect.top + v.toRootPanel.y};
}

// Notes that the window system has just drawn the child's frame where the child is.
void noteFrameDrawn(const Visit &v, TrackedWindow *child)
{
    child->frameDrawnIn = child->rootPanelExWindow;
    child->frameDrawnAt = placeInRootPanel(v, child);
}

int width(const RECT &r)
{
    return r.right - r.left;
}
int height(const RECT &r)
{
    return r.bottom - r.top;
}

RECT clientArea(const TrackedWindow *t)
{
    return {0, 0, t->clientRect.right - t->clientRect.left, t->clientRect.bottom - t->clientRect.top};
}

// Sets the alpha of a rectangle of the DC's DIB section to opaque: GDI leaves
// alpha 0 behind, which a translucent page's blend would take as clear. An
// alpha buffer is a runtime image, whose rows lie top first whatever height
// GetObject reports: makeTargetOpaque knows its rows.
void makeOpaque(HDC dc, RECT r)
{
    if (makeTargetOpaque(dc, r))
        return;
    DIBSECTION dib = {};
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    if (!bitmap || GetObjectW(bitmap, sizeof dib, &dib) != sizeof dib || !dib.dsBm.bmBits || dib.dsBm.bmBitsPixel != 32)
        return;
    LPtoDP(dc, reinterpret_cast<POINT *>(&r), 2);
    RECT all = {0, 0, dib.dsBm.bmWidth, std::abs(dib.dsBm.bmHeight)};
    if (!IntersectRect(&r, &r, &all))
        return;
    GdiFlush();
    const bool bottomUp = dib.dsBmih.biHeight > 0;
    for (int y = r.top; y < r.bottom; ++y) {
        int row = bottomUp ? all.bottom - 1 - y : y;
        auto *p = static_cast<uint8_t *>(dib.dsBm.bmBits) + size_t(row) * dib.dsBm.bmWidthBytes;
        for (int x = r.left; x < r.right; ++x)
            p[x * 4 + 3] = 0xFF;
    }
}

// Copies a part (client coordinates of the child, within its client area) of
// the child's client buffer onto the drawing DC at the child's client area.
void copyClientPart(const Visit &v, const TrackedWindow *child, const Placed &p)
{
    if (!child->clientImage)
        return;
    RECT part;
    RECT area = clientArea(child);
    if (!IntersectRect(&part, &p.part, &area))
        return;
    HDC buffer = bufferDCOf(const_cast<TrackedWindow *>(child), true);
    if (!buffer)
        return;
    BitBlt(v.dc, p.client.left + part.left, p.client.top + part.top, width(part), height(part), buffer, part.left,
           part.top, SRCCOPY);
    if (v.alphaTarget)
        makeOpaque(v.dc, offsetRect(part, {p.client.left, p.client.top}));
}

// True when the frame the window system draws for the child is one plain
// edge that drawFrameEdges draws alike, filling the whole non-client area (no
// caption, no thick frame, no standard scroll bars). That depends on the
// window, not on whether visual styles are on: a window with a theme open
// (a themed common control) may frame itself with its theme's picture, which
// a plain edge would not match, and is left as it is; a window without one
// (visual styles off for it, a class that opens none, or no visual styles at
// all) gets the system's plain edge.
bool systemFrameDrawnAlike(const TrackedWindow *child, POINT d, const RECT &outer, const RECT &inner)
{
    if (visualStylesActive != 0 && (!getWindowThemeProc || getWindowThemeProc(child->window)))
        return false;
    const LONG_PTR style = GetWindowLongPtrW(child->window, GWL_STYLE);
    const LONG_PTR ex = GetWindowLongPtrW(child->window, GWL_EXSTYLE);
    if ((style & (WS_DLGFRAME | WS_THICKFRAME | WS_HSCROLL | WS_VSCROLL)) ||
        (ex & (WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME)))
        return false;
    const int edges =
        ((ex & WS_EX_CLIENTEDGE) ? 1 : 0) + ((ex & WS_EX_STATICEDGE) ? 1 : 0) + ((style & WS_BORDER) ? 1 : 0);
    if (edges != 1)
        return false;  // drawFrameEdges draws the first of several edges only
    const int width = (ex & WS_EX_CLIENTEDGE) ? 2 : 1;
    return d.x == width && d.y == width && outer.right - inner.right == width && outer.bottom - inner.bottom == width;
}

// True when the child's window buffer holds its whole frame: the window drew
// its border there itself and it has no zone of standard scroll bars (which
// the window system draws on the screen).
bool frameWhollyInBuffer(const TrackedWindow *child)
{
    if (!child->frameInBuffer || !child->windowImage || !child->windowDC)
        return false;
    const POINT d = nonClientOffset(child);
    const RECT inner = offsetRect(clientArea(child), d);
    return inner.right >= width(child->windowRect) - d.x && inner.bottom >= height(child->windowRect) - d.y;
}

// The frame of a diverted child: copied from its window buffer where that
// buffer holds it, left to the screen elsewhere.
void composeFrame(const Visit &v, TrackedWindow *child, const Placed &p)
{
    if (!hasNonClientArea(child))
        return;
    const POINT d = nonClientOffset(child);
    RECT partWindow = offsetRect(p.part, d);  // the visible part in window coordinates
    RECT outer = {0, 0, width(child->windowRect), height(child->windowRect)};
    RECT inner = offsetRect(clientArea(child), d);
    const int right = outer.right - d.x, bottom = outer.bottom - d.y;
    // Borders are as wide on the right and bottom as on the left and top;
    // what lies between the client area and the right and bottom borders is
    // the zone of the standard scroll bars, which the window system draws.
    const RECT strips[4] = {{0, 0, outer.right, d.y},
                            {0, bottom, outer.right, outer.bottom},
                            {0, d.y, d.x, bottom},
                            {right, d.y, outer.right, bottom}};
    // A translucent page blends what it composes: a frame the system drew on
    // the screen would show there at full strength. A plain edge is drawn
    // into the window buffer instead, as the system draws it, and blended.
    if (v.alphaTarget && !child->frameInBuffer && systemFrameDrawnAlike(child, d, outer, inner))
        drawFrameEdges(child);
    HDC frameBuffer = bufferDCOf(child, false);
    const bool haveBuffer = frameBuffer != nullptr;
    auto copyPart = [&](RECT r) {
        if (!IntersectRect(&r, &r, &partWindow))
            return false;
        BitBlt(v.dc, p.window.left + r.left, p.window.top + r.top, width(r), height(r), frameBuffer, r.left, r.top,
               SRCCOPY);
        if (v.alphaTarget)
            makeOpaque(v.dc, offsetRect(r, {p.window.left, p.window.top}));
        return true;
    };
    // The two common cases need no region: a frame the window drew wholly
    // into its buffer (copied), and a frame without bars in the buffer that
    // the window system drew (its strips are left to the screen).
    if (frameWhollyInBuffer(child)) {
        for (const RECT &strip : strips)
            copyPart(strip);
        return;
    }
    // What the window system draws of the frame is left on the screen only
    // where the child shows: within this paint's part of it, and within its
    // container's visible area (every enclosing container's client area less
    // its shown scroll bars), as its client area is. Elsewhere the picture
    // beneath is copied as usual. Window coordinates; `at` places them in the
    // root page.
    const POINT at = {child->windowRect.left + v.toRootPage.x, child->windowRect.top + v.toRootPage.y};
    RECT systemPart = {}, visible = {};
    if (getVisibleRectInPanels(&visible, v.container, 0)) {
        const RECT visibleHere = offsetRect(visible, {-at.x, -at.y});
        IntersectRect(&systemPart, &partWindow, &visibleHere);
    }
    if (!child->frameInBuffer && (!haveBuffer || !child->barsInBuffer)) {
        // Everything outside the client area, as four rectangles.
        const RECT around[4] = {{0, 0, outer.right, inner.top},
                                {0, inner.bottom, outer.right, outer.bottom},
                                {0, inner.top, inner.left, inner.bottom},
                                {inner.right, inner.top, outer.right, inner.bottom}};
        for (RECT r : around)
            if (IntersectRect(&r, &r, &systemPart))
                excludeRectFromScreenCopy(offsetRect(r, at));
        return;
    }
    RECT shown;
    IntersectRect(&shown, &outer, &systemPart);
    HRGN screenOwned = CreateRectRgnIndirect(&shown);
    HRGN client = CreateRectRgnIndirect(&inner);
    if (!screenOwned || !client) {
        if (screenOwned)
            DeleteObject(screenOwned);
        if (client)
            DeleteObject(client);
        return;
    }
    CombineRgn(screenOwned, screenOwned, client, RGN_DIFF);
    DeleteObject(client);

    auto copyWindowPart = [&](RECT r) {
        if (!IntersectRect(&r, &r, &partWindow))
            return;
        copyPart(r);
        HRGN copied = CreateRectRgnIndirect(&r);
        if (copied) {
            CombineRgn(screenOwned, screenOwned, copied, RGN_DIFF);
            DeleteObject(copied);
        }
    };
    if (haveBuffer) {
        if (child->frameInBuffer) {
            // The border the window drew itself: the strips outside the
            // client area and its standard scroll bars.
            for (const RECT &strip : strips)
                copyWindowPart(strip);
        }
        for (int i = 0; i < 3; ++i)
            if (child->barsInBuffer & (1 << i))
                copyWindowPart(child->barRects[i]);
    }
    // What remains is the system's: left out of the copy to the screen.
    RECT box;
    if (GetRgnBox(screenOwned, &box) != NULLREGION) {
        OffsetRgn(screenOwned, at.x, at.y);
        excludeFromScreenCopy(screenOwned);
    }
    DeleteObject(screenOwned);
}

// ---- Repaint decisions -----------------------------------------------------------------------

// Makes a child repaint now into its buffers; its paint reports nothing.
void forceRepaint(TrackedWindow *child, const RECT *rect, HRGN region, UINT flags)
{
    child->composing = true;
    RedrawWindow(child->window, rect, region, flags);
}

// Statics, toolbars and trackbars: repaint unless they have just reported.
void decideRepaintDrawnOver(const Visit &v, TrackedWindow *child, const Placed &p, bool tabException, bool focusFirst)
{
    if (child->skipNextRedraw) {
        child->skipNextRedraw = false;
        return;
    }
    // While its container repaints in this pass a child keeps the buffer it
    // has; one that has never painted has none to copy and would show nothing
    // (the labels of a dialog made on a page), so it paints now.
    if (v.container->composing && child->clientImage)
        return;
    if (tabException && v.container->kind == TRACKED_TAB)
        return;  // their buffers are copied as they are
    child->composing = true;
    // A trackbar repaints whole after WM_SETFOCUS; it is sent only when the
    // trackbar has the focus, or an unfocused trackbar would draw a focus cue.
    if (focusFirst && GetFocus() == child->window)
        SendMessageW(child->window, WM_SETFOCUS, 0, 0);
    RECT part;
    RECT area = clientArea(child);
    IntersectRect(&part, &p.part, &area);
    RedrawWindow(child->window, &part, nullptr,
                 RDW_INVALIDATE | RDW_NOINTERNALPAINT | RDW_NOERASE | RDW_NOCHILDREN | RDW_UPDATENOW | RDW_NOFRAME);
}

// A window that draws its own frame into its window buffer drew it clipped
// to what could be seen then (windowClipRegion, window coordinates): a part
// of the frame that shows now but lay outside that (scrolled into view, out
// from under a bar) is not in the buffer. That part of the frame is drawn
// again, the client area left alone.
void redrawFrameMissing(TrackedWindow *child, const Placed &p)
{
    if (!child->frameInBuffer || !child->windowImage || !child->windowClipRegion.exists() || !hasNonClientArea(child))
        return;
    const POINT d = nonClientOffset(child);
    const RECT shown = offsetRect(p.part, d);
    const RECT client = offsetRect(clientArea(child), d);
    HRGN missing = CreateRectRgnIndirect(&shown);
    HRGN inner = CreateRectRgnIndirect(&client);
    if (missing && inner && CombineRgn(missing, missing, inner, RGN_DIFF) != NULLREGION &&
        CombineRgn(missing, missing, KeptRegionView(child->windowClipRegion), RGN_DIFF) != NULLREGION) {
        OffsetRgn(missing, -d.x, -d.y);  // RedrawWindow takes client coordinates
        forceRepaint(child, nullptr, missing, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN | RDW_UPDATENOW);
    }
    if (missing)
        DeleteObject(missing);
    if (inner)
        DeleteObject(inner);
}

// The window system draws a frame on the screen where the window is at that
// moment. A window carried elsewhere by a container above it (a splitter's
// pane moved in its batch, which redraws nothing, or a page scrolled) keeps
// its own rectangles and gets no paint from the window system: its frame
// stays where it was drawn, while the copy to the screen leaves the parts
// the system draws (scroll bars, borders) at the new place to it. It is asked
// for its frame there, as a plain window system repaints a moved window's.
// Called after the repaint decision (which may have drawn the frame already)
// and before the client buffer is copied: the frame's paint brings any client
// area the window still had to paint into the buffer too, which the copy then
// takes. A window composed for the first time had its frame drawn by the
// window system where it was shown.
void redrawFrameIfMoved(const Visit &v, TrackedWindow *child)
{
    if (!isDiverted(child) || !hasNonClientArea(child))
        return;
    const POINT at = placeInRootPanel(v, child);
    if (child->frameDrawnIn == child->rootPanelExWindow && at.x == child->frameDrawnAt.x &&
        at.y == child->frameDrawnAt.y)
        return;
    const bool known = child->frameDrawnIn != nullptr;
    noteFrameDrawn(v, child);
    if (!known || frameWhollyInBuffer(child))
        return;  // a frame wholly in the buffer is copied from there, wherever the window is
    const POINT d = nonClientOffset(child);
    const RECT &w = child->windowRect;
    HRGN frame = CreateRectRgn(-d.x, -d.y, width(w) - d.x, height(w) - d.y);
    const RECT area = clientArea(child);
    HRGN client = CreateRectRgnIndirect(&area);
    if (frame && client && CombineRgn(frame, frame, client, RGN_DIFF) != NULLREGION)
        forceRepaint(child, nullptr, frame, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN | RDW_UPDATENOW);
    if (frame)
        DeleteObject(frame);
    if (client)
        DeleteObject(client);
}

// Every other kind: repaint what the buffer lacks.
void decideRepaintGeneral(const Visit &v, TrackedWindow *child, const Placed &p)
{
    const POINT origin = {child->clientRect.left, child->clientRect.top};
    const RECT outer = offsetRect(child->windowRect, {-origin.x, -origin.y});
    if (child->skipNextRedraw) {
        child->skipNextRedraw = false;
        child->lastComposedRect = outer;
        return;
    }
    bool changed = !EqualRect(&outer, &child->lastComposedRect) || !child->validRegion.exists();
    HRGN missing = nullptr;
    if (!changed) {
        RECT part;
        RECT area = clientArea(child);
        RECT held = {};
        if (IntersectRect(&part, &p.part, &area) &&
            // A buffer that holds one rectangle around the part lacks nothing of it.
            !(child->validRegion.isRect(&held) && part.left >= held.left && part.top >= held.top &&
              part.right <= held.right && part.bottom <= held.bottom)) {
            missing = CreateRectRgnIndirect(&part);
            if (missing && CombineRgn(missing, missing, KeptRegionView(child->validRegion), RGN_DIFF) != NULLREGION)
                changed = true;
        }
    } else if (child->validRegion.exists() && !EqualRect(&outer, &child->lastComposedRect)) {
        // Resized or re-framed: nothing of the old buffer counts.
        child->validRegion.reset();
    }
    child->lastComposedRect = outer;
    PanelEx *owner = v.owner;
    if (!changed && child->clientImage)
        redrawFrameMissing(child, p);
    if (changed || !child->clientImage) {
        // A window without a frame is asked for none: a frame paint would take
        // a window DC of its own, which every move of the window then resets.
        const bool frame = !missing && hasNonClientArea(child);
        forceRepaint(child, nullptr, changed && missing ? missing : nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_NOINTERNALPAINT | RDW_NOCHILDREN | RDW_UPDATENOW |
                         (frame ? RDW_FRAME : 0));
        if (frame)
            noteFrameDrawn(v, child);
        if (child->kind == TRACKED_TAB && child->clientImage)
            RedrawWindow(child->window, nullptr, nullptr, RDW_VALIDATE | RDW_ALLCHILDREN);
    } else if (owner && owner->systemPaint) {
        // A repaint the window system asked for has most likely invalidated
        // the child too: it paints now, inside this pass, not after it.
        forceRepaint(child, nullptr, nullptr, RDW_UPDATENOW | RDW_NOCHILDREN);
    }
    if (missing)
        DeleteObject(missing);
}

// ---- Kinds ------------------------------------------------------------------------------------

// The pixel of a DC's 32-bit DIB section at a logical point of the DC, or 0;
// *rowStep: pixels from one row to the row below it (negative when the DIB
// is bottom-up).
const uint32_t *dibPixel(HDC dc, POINT at, ptrdiff_t *rowStep, int *rowsLeft, int *columnsLeft)
{
    DIBSECTION dib = {};
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    if (!bitmap || GetObjectW(bitmap, sizeof dib, &dib) != sizeof dib || !dib.dsBm.bmBits || dib.dsBm.bmBitsPixel != 32)
        return nullptr;
    LPtoDP(dc, &at, 1);
    const int w = dib.dsBm.bmWidth, h = std::abs(dib.dsBm.bmHeight);
    if (at.x < 0 || at.y < 0 || at.x >= w || at.y >= h)
        return nullptr;
    const bool bottomUp = dib.dsBmih.biHeight > 0;
    const ptrdiff_t stride = dib.dsBm.bmWidthBytes / 4;
    *rowStep = bottomUp ? -stride : stride;
    *rowsLeft = h - at.y;
    *columnsLeft = w - at.x;
    const int row = bottomUp ? h - 1 - at.y : at.y;
    return static_cast<const uint32_t *>(dib.dsBm.bmBits) + row * stride + at.x;
}

// True when the picture under a static's visible part holds exactly what its
// brush was made from.
bool backdropUnchanged(const Visit &v, const TrackedWindow *child, const Placed &p, const RECT &part)
{
    const rt::Image *backdrop = child->staticBackdrop;
    if (IsRectEmpty(&part))
        return true;
    ptrdiff_t rowStep = 0;
    int rowsLeft = 0, columnsLeft = 0;
    const uint32_t *picture =
        dibPixel(v.dc, {p.client.left + part.left, p.client.top + part.top}, &rowStep, &rowsLeft, &columnsLeft);
    if (!picture || rowsLeft < height(part) || columnsLeft < width(part))
        return false;
    GdiFlush();
    for (int y = 0; y < height(part); ++y) {
        const auto *kept = reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(backdrop->bits) +
                                                              size_t(part.top + y) * backdrop->stride) +
                           part.left;
        if (std::memcmp(picture + y * rowStep, kept, size_t(width(part)) * 4) != 0)
            return false;
    }
    return true;
}

// What this pass has painted of the drawing DC, in the child's client
// coordinates. The visit's clip can reach past the DC's (over the strips of a
// page's scroll bars); there the DC still holds the last pass's picture, the
// child's own old look included. cutToPaintedBox cuts *part to the DC's clip
// box; paintedRegion gives the DC's clip region moved there (0 when the DC
// has none), needed only when a brush is made.
void cutToPaintedBox(const Visit &v, const Placed &p, RECT *part)
{
    RECT box;
    if (GetClipBox(v.dc, &box) == ERROR)
        box = {};
    OffsetRect(&box, -p.client.left, -p.client.top);
    if (!IntersectRect(part, part, &box))
        *part = {};
}

HRGN paintedRegion(const Visit &v, const Placed &p)
{
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (region && GetClipRgn(v.dc, region) != 1) {
        DeleteObject(region);
        return nullptr;
    }
    if (region) {
        POINT origin = {p.client.left, p.client.top};
        LPtoDP(v.dc, &origin, 1);  // the clip region is in device units
        OffsetRgn(region, -origin.x, -origin.y);
    }
    return region;
}

// A new background brush for a static, cut from the picture composed so far
// where this pass painted it; the brush it has is kept while the picture
// under it has not changed (a repaint of the whole page would otherwise make
// and free a bitmap, a DC and a brush per static). A brush cut from pixels
// this pass left alone would hand the static its own old look as background,
// and a control that inverts what it draws over it (a focus rectangle) would
// wipe its new look out there.
// The memory DC the backdrops are drawn in, one for the thread: a DC kept
// with each backdrop would cost every static a GDI object for its life.
HDC backdropDrawingDC()
{
    // Made again at the next ask when the system refused it (its GDI table full).
    thread_local HDC dc = nullptr;
    if (!dc)
        dc = CreateCompatibleDC(nullptr);
    return dc;
}

void renewStaticBrush(const Visit &v, TrackedWindow *child, const Placed &p)
{
    const RECT area = clientArea(child);
    RECT part;
    if (!IntersectRect(&part, &p.part, &area))
        part = {};
    const int w = std::max(1, width(area)), h = std::max(1, height(area));
    rt::Image *&backdrop = child->staticBackdrop;
    if (backdrop && (backdrop->width != w || backdrop->height != h)) {
        rt::freeImage(backdrop);
        backdrop = nullptr;
    }
    cutToPaintedBox(v, p, &part);
    if (backdrop && backdropUnchanged(v, child, p, part))
        return;
    const bool fresh = !backdrop;
    if (fresh && !(backdrop = rt::createImage(w, h, 32)))
        return;
    HRGN painted = nullptr;
    if (HDC memory = backdropDrawingDC()) {
        SelectedObject drawnInto(memory, backdrop->bitmap);
        painted = paintedRegion(v, p);
        if (fresh && !EqualRect(&part, &area)) {
            // What is not painted now keeps what the old brush shows.
            SelectedObject brush(memory, child->staticBrush);
            PatBlt(memory, 0, 0, w, h, PATCOPY);
        }
        SelectClipRgn(memory, painted);
        BitBlt(memory, part.left, part.top, width(part), height(part), v.dc, p.client.left + part.left,
               p.client.top + part.top, SRCCOPY);
        SelectClipRgn(memory, nullptr);
        if (HBRUSH made = CreatePatternBrush(backdrop->bitmap)) {
            DeleteObject(child->staticBrush);
            child->staticBrush = made;
        }
    }
    if (painted)
        DeleteObject(painted);
}

void composeStatic(const Visit &v, TrackedWindow *child, const Placed &p)
{
    RedrawWindow(child->window, nullptr, nullptr, RDW_VALIDATE | RDW_ALLCHILDREN);
    decideRepaintDrawnOver(v, child, p, true, false);
    redrawFrameIfMoved(v, child);
    if (!child->inCustomDrawRefresh)
        copyClientPart(v, child, p);
}

void composeToolbar(const Visit &v, TrackedWindow *child, const Placed &p)
{
    // The picture under the toolbar goes into its window buffer first, where
    // it is composed now: elsewhere the buffer holds no fresher picture.
    HDC windowBuffer = getDivertedDC(child, nullptr, BufferMode::WindowAlways, DCTaker::Toolkit);
    PanelEx *owner = v.owner;
    RECT part;
    RECT area = clientArea(child);
    if (windowBuffer && owner && owner->bufferDC && IntersectRect(&part, &p.part, &area)) {
        RECT underRoot = offsetRect(child->clientRect, {v.toRootPage.x, v.toRootPage.y});
        // The buffer keeps the clip of the toolbar's last real DC, which a
        // toolbar that grew since has outgrown: outside it the background
        // would stay what the buffer first held.
        SaveDC(windowBuffer);
        SelectClipRgn(windowBuffer, nullptr);
        BitBlt(windowBuffer, part.left, part.top, width(part), height(part), owner->bufferDC,
               underRoot.left + part.left, underRoot.top + part.top, SRCCOPY);
        RestoreDC(windowBuffer, -1);
    }
    if (!child->inCustomDrawRefresh) {
        RedrawWindow(child->window, nullptr, nullptr, RDW_VALIDATE | RDW_ALLCHILDREN);
        decideRepaintDrawnOver(v, child, p, true, false);
        redrawFrameIfMoved(v, child);
    }
    copyClientPart(v, child, p);
}

void composeTrackbar(const Visit &v, TrackedWindow *child, const Placed &p)
{
    RedrawWindow(child->window, nullptr, nullptr, RDW_VALIDATE | RDW_ALLCHILDREN);
    decideRepaintDrawnOver(v, child, p, false, true);
    redrawFrameIfMoved(v, child);
    copyClientPart(v, child, p);
}

// A "ScrollBar" control paints past every detour: it is printed into its
// buffer whenever it is composed.
void composeScrollBarControl(const Visit &v, TrackedWindow *child, const Placed &p)
{
    child->skipNextRedraw = false;
    HDC dc = getDivertedDC(child, nullptr, BufferMode::Client, DCTaker::Toolkit);
    if (dc && dc != child->nullDC) {
        SaveDC(dc);
        SelectClipRgn(dc, nullptr);
        child->composing = true;
        CallWindowProcW(child->previousWindowProc, child->window, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        RestoreDC(dc, -1);
    }
    copyClientPart(v, child, p);
}

void composeNestedPanelEx(const Visit &v, TrackedWindow *child, const Placed &p)
{
    if (v.container->kind == TRACKED_PANELEXPAGE)
        return;  // the page painting paints containers on pages itself
    PanelEx *panel = child->panelEx;
    PanelExPage *page = panel ? panel->currentPage : nullptr;
    if (!page)
        return;
    page->nestedPaintState = NestedPaintState::Composing;
    SaveDC(v.dc);
    IntersectClipRect(v.dc, p.client.left, p.client.top, p.client.right, p.client.bottom);
    paintPanelExPage(page, v.dc, page->window, v.coordinateWindow, v.alphaTarget ? 1 : 0);
    RestoreDC(v.dc, -1);
    page->nestedPaintState = NestedPaintState::Composed;
}

void composeGeneral(const Visit &v, TrackedWindow *child, const Placed &p)
{
    decideRepaintGeneral(v, child, p);
    redrawFrameIfMoved(v, child);
    copyClientPart(v, child, p);
}

// ---- Caret -------------------------------------------------------------------------------------

void drawCaret(const Visit &v, const TrackedWindow *child, const Placed &p)
{
    if (!caretDrawnOver(child))
        return;
    const int x = p.client.left + caretState.position.x, y = p.client.top + caretState.position.y;
    SaveDC(v.dc);
    IntersectClipRect(v.dc, p.client.left, p.client.top, p.client.right, p.client.bottom);
    SelectObject(v.dc, GetStockObject(BLACK_BRUSH));
    PatBlt(v.dc, x, y, caretState.width, caretState.height, DSTINVERT);
    if (v.alphaTarget)  // the inversion turned the alpha of the opaque pixels beneath to 0
        makeOpaque(v.dc, {x, y, x + caretState.width, y + caretState.height});
    RestoreDC(v.dc, -1);
}

// ---- composeTrackedChildren --------------------------------------------------------------------

TrackedWindow *rootPageRecordOf(TrackedWindow *record)
{
    PanelExPage *page = record->rootCurrentPage;
    if (page && page->trackedWindow && page->trackedWindow->window == record->rootPageWindow)
        return page->trackedWindow;
    return trackedWindowOf(record->rootPageWindow);
}

POINT offsetInto(TrackedWindow *from, HWND to, TrackedWindow *toRecord)
{
    if (from->window == to)
        return {0, 0};
    if (toRecord)
        return trackedClientOffset(from, toRecord);
    POINT d = {0, 0};
    MapWindowPoints(from->window, to, &d, 1);
    return d;
}

// From an offset into the root page to one into the outermost PanelEx's
// client area, where the root page lies at its own place (scrolled, it moves).
POINT rootPanelOffset(POINT toRootPage, const TrackedWindow *rootPage)
{
    if (!rootPage)
        return toRootPage;
    return {toRootPage.x + rootPage->clientRect.left, toRootPage.y + rootPage->clientRect.top};
}

// True when the drawing DC draws into something other than the owner's
// off-screen buffer: the alpha buffer of a translucent page.
bool drawsIntoAlphaBuffer(HDC dc, PanelEx *owner)
{
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    return owner && owner->bufferImage && bitmap != owner->bufferImage->bitmap;
}

// True when the child's window rectangle, placed on the drawing DC, meets
// the clip (edges included, as place() and visitChild() test it).
bool meetsClip(const Visit &v, const TrackedWindow *child)
{
    const RECT &w = child->windowRect;
    const LONG left = w.left + v.toCoordinates.x, right = w.right + v.toCoordinates.x;
    const LONG top = w.top + v.toCoordinates.y, bottom = w.bottom + v.toCoordinates.y;
    return v.clip.right >= left && v.clip.left <= right && v.clip.bottom >= top && v.clip.top <= bottom;
}

// One list of touched children for all (nested) walks of the thread; each
// walk uses the part after the entries of the walks outside it.
rt::ThreadObject<std::vector<TrackedWindow *>> touchedLists;

std::vector<TrackedWindow *> &touchedScratch()
{
    return touchedLists.get();
}

bool stillChildOf(TrackedWindow *container, TrackedWindow *child)
{
    for (TrackedWindow *present : container->children)
        if (present == child)
            return true;
    return false;
}

// Kinds whose client buffer is copied whole and opaque over what lies
// beneath, and which never read the picture beneath them (statics, toolbars,
// trackbars and themed buttons do: they draw the page's background into
// their transparent parts).
bool coversOpaquely(const TrackedWindow *t)
{
    switch (t->kind) {
    case TRACKED_EDIT:
    case TRACKED_RICHEDIT:
    case TRACKED_LISTBOX:
    case TRACKED_LISTVIEW:
    case TRACKED_TREEVIEW:
        return isDiverted(t) && t->clientImage && !t->inCustomDrawRefresh && t->suspendCount == 0;
    default:
        return false;
    }
}

// True when what this paint shows of touched[i] (its window rectangle within
// the clip) lies wholly inside the client area of one sibling above it that
// covers opaquely: its copy would be painted over at once. Not during a
// repaint the window system asked for, where the visit also brings the
// child's invalid parts up to date (left alone, they would paint and report
// after this paint).
bool hiddenBelowOpaqueSibling(const Visit &v, const std::vector<TrackedWindow *> &touched, size_t first, size_t i)
{
    if (v.owner && v.owner->systemPaint)
        return false;
    const TrackedWindow *child = touched[i];
    const POINT d = v.toCoordinates;
    RECT shown = {
        std::max(child->windowRect.left + d.x, v.clip.left), std::max(child->windowRect.top + d.y, v.clip.top),
        std::min(child->windowRect.right + d.x, v.clip.right), std::min(child->windowRect.bottom + d.y, v.clip.bottom)};
    if (shown.left >= shown.right || shown.top >= shown.bottom)
        return false;
    for (size_t j = first; j < i; ++j) {
        const TrackedWindow *above = touched[j];
        const RECT &c = above->clientRect;
        if (c.left + d.x <= shown.left && c.top + d.y <= shown.top && c.right + d.x >= shown.right &&
            c.bottom + d.y >= shown.bottom && coversOpaquely(above))
            return true;
    }
    return false;
}

void visitChild(const Visit &v, TrackedWindow *child)
{
    const Placed p = place(v, child);
    if (!meetsInclusive(p.window, v.clip) || !RectVisible(v.dc, &p.window)) {
        // A report of what the child drew spares the next pass its repaint.
        // A pass that cannot show the child composes nothing of it: the
        // report is dropped here, or the pass that first shows the child
        // (scrolled in from under a bar) would copy a buffer lacking what
        // it could not draw while out of sight, such as its frame.
        child->skipNextRedraw = false;
        return;
    }
    RECT inRoot = offsetRect(child->windowRect, v.toRootPage);
    if (v.owner && !isRectDirty(v.owner, &inRoot))
        return;

    if (child->staticBrush)
        renewStaticBrush(v, child, p);

    switch (child->kind) {
    case TRACKED_GROUP_BOX:
        printGroupBox(child->window, v.coordinateWindow, v.dc);
        break;
    case TRACKED_PANELEX:
        composeNestedPanelEx(v, child, p);
        break;
    case TRACKED_STATIC:
        composeStatic(v, child, p);
        break;
    case TRACKED_TOOLBAR:
        composeToolbar(v, child, p);
        break;
    case TRACKED_TRACKBAR:
        composeTrackbar(v, child, p);
        break;
    case TRACKED_SCROLLBAR:
        composeScrollBarControl(v, child, p);
        break;
    default:
        composeGeneral(v, child, p);
        break;
    }
    if (isDiverted(child))
        composeFrame(v, child, p);
    drawCaret(v, child, p);

    // The child's own children, clipped to it.
    if (child->kind != TRACKED_PANELEX && child->kind != TRACKED_PANELEXPAGE && !child->skipNextRedraw &&
        !child->children.empty()) {
        RECT inner;
        if (IntersectRect(&inner, &p.client, &v.clip)) {
            SaveDC(v.dc);
            IntersectClipRect(v.dc, inner.left, inner.top, inner.right, inner.bottom);
            composeTrackedChildren(child, v.coordinateWindow, v.dc, &inner);
            RestoreDC(v.dc, -1);
        }
    }
    child->composing = false;
}

}  // namespace

int composeTrackedChildren(TrackedWindow *container, HWND coordinateWindow, HDC drawingDC, const RECT *clip)
{
    Visit v;
    v.container = container;
    v.coordinateWindow = coordinateWindow;
    v.dc = drawingDC;
    if (clip)
        v.clip = *clip;
    else if (GetClipBox(drawingDC, &v.clip) == ERROR)
        return 0;
    v.owner = container->bufferOwner;
    if (container->page && v.owner && container->page == v.owner->currentPage) {
        PanelExPage *page = container->page;
        if (page->horizontalBarShown && page->horizontalBar)
            v.clip.bottom += height(page->horizontalBarTracked ? clientArea(page->horizontalBarTracked) : RECT{});
        if (page->verticalBarShown && page->verticalBar)
            v.clip.right += width(page->verticalBarTracked ? clientArea(page->verticalBarTracked) : RECT{});
    }
    TrackedWindow *coordinateRecord =
        container->window == coordinateWindow ? container : trackedWindowOf(coordinateWindow);
    v.toCoordinates = offsetInto(container, coordinateWindow, coordinateRecord);
    TrackedWindow *rootPage = container->rootPageWindow ? rootPageRecordOf(container) : nullptr;
    v.toRootPage = container->rootPageWindow ? offsetInto(container, container->rootPageWindow, rootPage) : POINT{0, 0};
    v.toRootPanel = rootPanelOffset(v.toRootPage, rootPage);
    v.alphaTarget = drawsIntoAlphaBuffer(drawingDC, v.owner);

    const std::vector<TrackedWindow *> &children = trackedChildrenInOrder(container);
    // The children this paint touches, topmost first. The test is plain
    // arithmetic on the records, so a paint of a small area costs a few steps
    // per child however many the container holds; what follows (placing,
    // dirty and visibility tests, copies) is paid only by these.
    std::vector<TrackedWindow *> &touched = touchedScratch();
    const size_t mark = touched.size();
    for (TrackedWindow *child : children)
        if (child->shown && meetsClip(v, child))
            touched.push_back(child);
    // Bottom of the z-order first. A visit may destroy windows (a child
    // destroyed while it repaints): each entry is checked against the
    // container's present list before it is visited.
    const uint32_t version = container->childListVersion;
    auto visitAt = [&](size_t i) {
        TrackedWindow *child = touched[i];
        if ((container->childListVersion != version && !stillChildOf(container, child)) || !child->shown)
            return;
        if (hiddenBelowOpaqueSibling(v, touched, mark, i))
            return;
        renderCounters.composedChildren++;
        visitChild(v, child);
    };
    for (size_t i = touched.size(); i-- > mark;) {
        // An up-down lying over the border of its buddy, the sibling right
        // above it, is composed after the buddy, over it, when it painted
        // after the buddy last drew its frame, or is about to paint (the
        // window system paints it after its buddy): on the screen the later
        // drawing shows there.
        TrackedWindow *upDown = touched[i];
        if (i > mark && upDown->drawnOverBuddy && upDown->drawnOverBuddy == touched[i - 1]->window &&
            (!touched[i - 1]->frameDrawnLast || GetUpdateRect(upDown->window, nullptr, FALSE))) {
            visitAt(i - 1);
            visitAt(i);
            // The buddy's frame, where the window system draws it, is left to
            // the screen: the up-down's pixels go over it there too.
            if ((container->childListVersion == version || stillChildOf(container, upDown)) && upDown->shown) {
                const RECT placed = offsetRect(upDown->windowRect, v.toCoordinates);
                RECT shown;
                if (IntersectRect(&shown, &v.clip, &placed))
                    includeInScreenCopy(
                        offsetRect(shown, {v.toRootPage.x - v.toCoordinates.x, v.toRootPage.y - v.toCoordinates.y}));
            }
            --i;
            continue;
        }
        visitAt(i);
    }
    touched.resize(mark);
    return 0;
}

// ---- composeScrollBarBox -------------------------------------------------------------------------

int composeScrollBarBox(TrackedWindow *panelExTracked, PanelExPage *page, HWND coordinateWindow, HDC drawingDC)
{
    if (!panelExTracked || !page)
        return 0;
    Visit v;
    v.container = panelExTracked;
    v.coordinateWindow = coordinateWindow;
    v.dc = drawingDC;
    if (GetClipBox(drawingDC, &v.clip) == ERROR)
        return 0;
    v.owner = panelExTracked->bufferOwner;
    TrackedWindow *coordinateRecord =
        panelExTracked->window == coordinateWindow ? panelExTracked : trackedWindowOf(coordinateWindow);
    v.toCoordinates = offsetInto(panelExTracked, coordinateWindow, coordinateRecord);
    TrackedWindow *rootPage = panelExTracked->rootPageWindow ? rootPageRecordOf(panelExTracked) : nullptr;
    v.toRootPage = panelExTracked->rootPageWindow ? offsetInto(panelExTracked, panelExTracked->rootPageWindow, rootPage)
                                                  : POINT{0, 0};
    v.toRootPanel = rootPanelOffset(v.toRootPage, rootPage);
    v.alphaTarget = drawsIntoAlphaBuffer(drawingDC, v.owner);

    bool redrawn = false;
    for (TrackedWindow *bar : trackedChildrenInOrder(panelExTracked)) {
        if (bar->kind != TRACKED_SCROLLBAR || !bar->shown)
            continue;
        const Placed p = place(v, bar);
        RECT inRoot = offsetRect(bar->windowRect, v.toRootPage);
        if (!meetsInclusive(p.window, v.clip) || !RectVisible(drawingDC, &p.window) ||
            (v.owner && !isRectDirty(v.owner, &inRoot)))
            continue;
        RECT have = {}, both;
        const bool covered =
            bar->clientClipRegion.box(&have) && IntersectRect(&both, &p.part, &have) && EqualRect(&both, &p.part);
        if (bar->skipNextRedraw) {
            bar->skipNextRedraw = false;
        } else if ((!covered || page->scrollLayoutChanged || !bar->clientImage) && IsWindowVisible(bar->window)) {
            // The bar paints past the detours: printed into its buffer. A bar
            // whose top-level window is still hidden prints nothing (the
            // control draws only where it can be seen): the print waits until
            // it can, or the blank print would be taken as the bar.
            HDC dc = getDivertedDC(bar, nullptr, BufferMode::Client, DCTaker::Toolkit);
            if (dc && dc != bar->nullDC) {
                bar->composing = true;
                SaveDC(dc);
                SelectClipRgn(dc, nullptr);
                CallWindowProcW(bar->previousWindowProc, bar->window, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
                RestoreDC(dc, -1);
                bar->composing = false;
                if (!bar->clientClipRegion.exists())
                    bar->clientClipRegion.setRect(p.part);
                else
                    bar->clientClipRegion.setRect(clientArea(bar));
                redrawn = true;
            }
        }
        copyClientPart(v, bar, p);
    }

    if (page->horizontalBarShown && page->verticalBarShown && page->panelEx && page->panelEx->trackedWindow) {
        TrackedWindow *panelRecord = page->panelEx->trackedWindow;
        RECT area = clientArea(panelRecord);
        RECT box = {area.right - scrollThumbWidth, area.bottom - scrollThumbHeight, area.right, area.bottom};
        POINT d = offsetInto(panelRecord, coordinateWindow, coordinateRecord);
        RECT inCoordinates = offsetRect(box, d);
        POINT r =
            panelRecord->rootPageWindow ? offsetInto(panelRecord, panelRecord->rootPageWindow, rootPage) : POINT{0, 0};
        RECT inRoot = offsetRect(box, r);
        RECT fill;
        if (meetsInclusive(inCoordinates, v.clip) && RectVisible(drawingDC, &inCoordinates) &&
            (!v.owner || isRectDirty(v.owner, &inRoot)) && IntersectRect(&fill, &inCoordinates, &v.clip))
            FillRect(drawingDC, &fill, GetSysColorBrush(COLOR_BTNFACE));
    }
    if (redrawn)
        page->scrollLayoutChanged = false;
    return 0;
}

// ---- printGroupBox -------------------------------------------------------------------------------

namespace {

// One print buffer for every group box; grows, never shrinks.
struct GroupBoxPrintBuffer {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    int width = 0, height = 0;
} groupBoxPrintBuffer;

}  // namespace

int printGroupBox(HWND groupBox, HWND coordinateWindow, HDC drawingDC)
{
    TrackedWindow *t = trackedWindowOf(groupBox);
    if (!t || t->kind != TRACKED_GROUP_BOX)
        return 0;
    RECT r = t->windowRect;
    if (t->parentTracked) {
        TrackedWindow *coordinateRecord = trackedWindowOf(coordinateWindow);
        POINT d = offsetInto(t->parentTracked, coordinateWindow, coordinateRecord);
        OffsetRect(&r, d.x, d.y);
    } else {
        GetWindowRect(groupBox, &r);
        MapWindowPoints(nullptr, coordinateWindow, reinterpret_cast<POINT *>(&r), 2);
    }
    const int w = width(r), h = height(r);
    if (w <= 0 || h <= 0)
        return 0;
    // Painted here, not on the screen: a pending paint of its own is moot.
    RedrawWindow(groupBox, nullptr, nullptr, RDW_VALIDATE);

    GroupBoxPrintBuffer &b = groupBoxPrintBuffer;
    if (!b.dc || w > b.width || h > b.height) {
        b.width = std::max(b.width, w);
        b.height = std::max(b.height, h);
        if (b.dc) {
            SelectObject(b.dc, b.oldBitmap);
            DeleteObject(b.bitmap);
            DeleteDC(b.dc);
        }
        b.dc = CreateCompatibleDC(drawingDC);
        b.bitmap = CreateCompatibleBitmap(drawingDC, b.width, b.height);
        if (!b.dc || !b.bitmap) {
            if (b.bitmap)
                DeleteObject(b.bitmap);
            if (b.dc)
                DeleteDC(b.dc);
            b = GroupBoxPrintBuffer{};
            return 0;
        }
        b.oldBitmap = SelectObject(b.dc, b.bitmap);
    }
    BitBlt(b.dc, 0, 0, w, h, drawingDC, r.left, r.top, SRCCOPY);
    // Its own procedure prints frame and caption over the picture beneath.
    CallWindowProcW(t->previousWindowProc, groupBox, WM_PRINT, reinterpret_cast<WPARAM>(b.dc),
                    PRF_NONCLIENT | PRF_CLIENT);
    BitBlt(drawingDC, r.left, r.top, w, h, b.dc, 0, 0, SRCCOPY);
    if (drawsIntoAlphaBuffer(drawingDC, t->bufferOwner))
        makeOpaque(drawingDC, r);
    return 0;
}
