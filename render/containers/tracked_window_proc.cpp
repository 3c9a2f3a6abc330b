// tracked_window_proc.cpp - trackedWindowProc, the procedure every tracked
// window is subclassed with: it keeps the window's record current (rectangles,
// z-order, shown flags, links), suspends redraw of whole tracked subtrees and
// draws what diverted windows need drawn into their buffers.
#include "render/tracking/window_tracking.h"
#include "core/system_access.h"
#include "render/start/render_lifecycle.h"
#include "render/diverted/caret.h"
#include "render/containers/render_seam.h"
#include "render/diverted/diverted_dc.h"
#include "render/diverted/scroll_bars.h"
#include "render/containers/dirty_region.h"
#include "render/containers/panelex.h"
#include "runtime/destroy_messages.h"
#include "render/records/window_records.h"
#include "render/tracking/window_tracking_parts.h"
#include "ostrel.h"
#include <commctrl.h>
#include <algorithm>

// ---- trackedWindowProc ----------------------------------------------------------------------
//
// Before the switch: the buffer-painted scroll bars of diverted windows
// (classic look) and combo boxes hosted in toolbars (through the handler the
// bars put in the render seam) take their messages.
// Tracking: WM_NCCREATE (a window tracked at its creation gets its rectangles),
// WM_CREATE of a toolbar (to the bars through the render seam), WM_NCDESTROY
// (release), WM_WINDOWPOSCHANGED, WM_MOVE and WM_SIZE
// (rectangles, z-order, content extent, shown flags), WM_SHOWWINDOW and a
// style change that sets WS_VISIBLE (shown flags, parent changes, linking,
// transparency). Drawing: WM_SETREDRAW suspends
// whole tracked subtrees, and reaches a control it was sent to as on a plain
// window (onSetRedraw); suspended windows validate only;
// diverted windows erase into their buffers and resize under suspension;
// group boxes on pages are printed by the composition; the frames of two
// kinds are drawn into the window buffer. WM_WINDOWPOSCHANGING applies size
// limits and hands rebar size changes to the rebars through the render seam; WM_MOUSEMOVE stops at top-level
// windows while a splitter gripper is hot. Up-downs: WM_CREATE, UDM_SETBUDDY
// and a style change take an up-down's buddy, and the paints of the two keep
// which of them shows where they overlap (see "Up-downs over their buddies").

namespace {

LRESULT passOn(TrackedWindow *record, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcW(record->previousWindowProc, window, message, wParam, lParam);
}

void releaseRecord(TrackedWindow *record)
{
    deleteBrush(record);
    releaseDivertedBuffers(record);
    removeChild(record->parentTracked, record);
    for (TrackedWindow *child : record->children)
        if (child->parentTracked == record)
            child->parentTracked = nullptr;
    if (caretState.window == record->window)
        caretState.window = nullptr;  // the caret dies with its window
}

LRESULT onNcDestroy(TrackedWindow *record, HWND window, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = passOn(record, window, WM_NCDESTROY, wParam, lParam);
    releaseRecord(record);
    {
        rt::MutexLock hold(recordFreeLock);
        trackedRecords().detach(window);
        delete record;
    }
    RemovePropW(window, MAKEINTATOM(trackWinAtom));
    return result;
}

// Size limits on one axis of a WINDOWPOS: position and size.
void limitAxis(int &position, int &size, int minimum, int maximum, LONG presentStart)
{
    if (minimum > 0 && size < minimum) {
        if (position > presentStart)
            position += size - minimum;  // sized from the start edge: the far edge stays
        size = minimum;
    } else if (maximum > 0 && size > maximum) {
        if (position < presentStart)
            position += size - maximum;
        size = maximum;
    }
}

LRESULT onWindowPosChanging(TrackedWindow *record, HWND window, WPARAM wParam, LPARAM lParam)
{
    auto *pos = reinterpret_cast<WINDOWPOS *>(lParam);
    if (record->kind == TRACKED_REBAR && pos)
        if (RebarSizeHandler handler = renderSeam.onRebarWindowPosChanging.load())
            handler(window, pos);
    deleteBrush(record);
    // 0x8000: the window is being minimised, maximised or restored.
    if (record->sizeLimitsOn && pos && !(pos->flags & 0x8000) && !(pos->flags & SWP_NOSIZE)) {
        RECT present = {};
        GetWindowRect(window, &present);
        limitAxis(pos->x, pos->cx, record->minWidth, record->maxWidth, present.left);
        limitAxis(pos->y, pos->cy, record->minHeight, record->maxHeight, present.top);
    }
    return passOn(record, window, WM_WINDOWPOSCHANGING, wParam, lParam);
}

LRESULT onWindowPosChanged(TrackedWindow *record, HWND window, WPARAM wParam, LPARAM lParam)
{
    const WINDOWPOS *pos = reinterpret_cast<const WINDOWPOS *>(lParam);
    if (TrackedWindow *parent = record->parentTracked) {
        if (parent->kind == TRACKED_PANELEXPAGE && parent->page && parent->page->autoScroll && parent->page->panelEx &&
            parent->page->panelEx->currentPage == parent->page)
            parent->page->contentExtentStale = true;
        if (pos && !(pos->flags & SWP_NOZORDER)) {
            // A window put on top of its siblings (the usual move) takes the
            // front of the list at once; any other place is read from the
            // window system when the order is next needed, a walk of every
            // sibling.
            if (pos->hwndInsertAfter == HWND_TOP && !parent->childOrderStale)
                moveChildToFront(parent, record);
            else
                parent->childOrderStale = true;
        }
    }
    // SetWindowPos shows and hides without WM_SHOWWINDOW.
    if (pos && (pos->flags & SWP_SHOWWINDOW))
        setTrackedWindowShown(record, 1);
    else if (pos && (pos->flags & SWP_HIDEWINDOW))
        setTrackedWindowShown(record, 0);
    RECT clientBefore = record->clientRect;
    bool moved = pos && !(pos->flags & SWP_NOMOVE), sized = pos && !(pos->flags & SWP_NOSIZE);
    if (moved)
        OffsetRect(&record->windowRect, pos->x - record->windowRect.left, pos->y - record->windowRect.top);
    if (sized) {
        record->windowRect.right = record->windowRect.left + pos->cx;
        record->windowRect.bottom = record->windowRect.top + pos->cy;
    }
    LRESULT result = passOn(record, window, WM_WINDOWPOSCHANGED, wParam, lParam);
    // WM_MOVE and WM_SIZE normally brought the client rectangle during the
    // call; a procedure that kept them back leaves it to be read.
    if (pos && (((moved || sized) && EqualRect(&clientBefore, &record->clientRect)) || (pos->flags & SWP_FRAMECHANGED)))
        readGeometry(record);
    // Siblings that overlap are composed in z-order: a new place in it
    // changes the picture where the window lies, which no paint may report.
    if (pos && !(pos->flags & SWP_NOZORDER) && trackedWindowOf(window) == record)
        refreshWindowArea(record);
    return result;
}
// What WM_SHOWWINDOW sets off in the tracking: shown flags, parent changes,
// linking, transparency, the page's content extent and a refresh. Also run
// when a style change shows the window without WM_SHOWWINDOW.
void noteShown(TrackedWindow *record, HWND window, WPARAM wParam)
{
    // 1, 2: shown flags (the control on the page counts as shown with any part of it).
    if (wParam == 1)
        setTrackedWindowShown(pageLevelRecord(record), 1);
    setTrackedWindowShown(record, int64_t(wParam));

    // 3: a parent change that did not pass through SetParent.
    bool parentChanged = false;
    TrackedWindow *oldParent = nullptr;
    HWND oldParentWindow = nullptr;
    HWND actualParent = GetParent(window);
    if (actualParent != record->parentWindow) {
        parentChanged = true;
        oldParent = record->parentTracked;
        oldParentWindow = record->parentWindow;
        reparentRecord(record, actualParent);
        readGeometry(record);
        linkTrackedWindow(oldParent, nullptr, nullptr);
        deleteBrush(record);
    }

    // 4: linking; see the design note for when the whole tree is linked again.
    TrackedWindow *root = findRootPanelExTrackedWindow(record);
    bool wholeTree = parentChanged || root == record ||
                     (record->kind == TRACKED_PANELEXPAGE && root && root == record->parentTracked);
    if (wholeTree)
        linkTrackedWindow(record, nullptr, nullptr);
    else
        linkTrackedSubtree(record);

    // 5: the page whose content changed.
    auto pageOfRecordOrWindow = [](TrackedWindow *parent, HWND parentWindow) -> PanelExPage * {
        if (parent)
            return parent->kind == TRACKED_PANELEXPAGE ? parent->page : nullptr;
        return pageOfWindow(parentWindow);
    };
    PanelExPage *pageToUpdate = pageOfRecordOrWindow(record->parentTracked, record->parentWindow);
    if (!pageToUpdate && parentChanged)
        pageToUpdate = pageOfRecordOrWindow(oldParent, oldParentWindow);

    // 6: transparency.
    if (record->bufferOwner) {
        setControlTransparent(window, 1, 0);
    } else if (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TRANSPARENT) {
        setControlTransparent(window, 0, 0);
        if (record->panelEx) {
            // A PanelEx outside every tree paints itself again.
            pageToUpdate = record->panelEx->currentPage;
            if (pageToUpdate)
                pageToUpdate->nestedPaintState = NestedPaintState::OwnPaint;
        }
    }

    // 7: the content extent and a refresh of that page's container.
    if (pageToUpdate) {
        if (pageToUpdate->autoScroll) {
            RECT r = record->windowRect;
            HWND pageWindow = pageToUpdate->window;
            if (pageWindow != record->parentWindow)
                MapWindowPoints(record->parentWindow, pageWindow, reinterpret_cast<POINT *>(&r), 2);
            if (pageWindow == record->parentWindow) {
                if (wParam == 1) {
                    if (r.right > pageToUpdate->contentRight)
                        pageToUpdate->contentRight = r.right - 1;
                    if (r.bottom > pageToUpdate->contentBottom)
                        pageToUpdate->contentBottom = r.bottom - 1;
                } else {
                    pageToUpdate->contentExtentStale = true;
                }
            } else if (parentChanged && pageWindow == oldParentWindow) {
                pageToUpdate->contentExtentStale = true;
            }
        }
        refreshPanelEx(pageToUpdate->panelEx, nullptr, REFRESH_UPDATESCROLL | REFRESH_ERASE);
    }
}

LRESULT onShowWindow(TrackedWindow *record, HWND window, WPARAM wParam, LPARAM lParam)
{
    noteShown(record, window, wParam);
    return passOn(record, window, WM_SHOWWINDOW, wParam, lParam);
}

// ---- Up-downs over their buddies --------------------------------------------------------------
//
// An up-down control with UDS_ALIGNLEFT or UDS_ALIGNRIGHT places itself over
// its buddy's border, so that the two look as one. Neither window clips the
// other (unless one has WS_CLIPSIBLINGS), so on the screen the one that drew
// there last shows: the up-down after it was attached, and whenever the
// window system paints both (it paints the buddy, the upper window, first),
// but the buddy's frame once the buddy alone redrew it (a themed edit does on
// a focus change). The composition lays siblings by their z-order, which
// puts the buddy on top: it composes the up-down over its buddy instead
// while the buddy's frameDrawnLast is 0 (render/paint/composition.cpp).
//
// On a page the window system paints the two in the other order when both
// wait to paint (a page's children are WS_EX_TRANSPARENT, painted from the
// bottom up): the buddy's frame drawn in the same paint as the up-down is
// taken as drawn before it (frameUnderUpDown). Either drawing may leave its
// pixels as they were, which reports nothing: when the order between the two
// changes, the up-down's area is reported anyway, so that the composition
// puts the later one on top, over what the window system drew on the screen
// itself (a classic frame) too.

// Takes the up-down's buddy again, whenever it may have changed (at creation
// for UDS_AUTOBUDDY, UDM_SETBUDDY, a style change).
void noteUpDownBuddy(TrackedWindow *record, HWND window)
{
    if (TrackedWindow *old = record->drawnOverBuddy ? trackedWindowOf(record->drawnOverBuddy) : nullptr)
        if (old->upDownOver == window)
            old->upDownOver = nullptr;
    record->drawnOverBuddy = nullptr;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    if (!(style & (UDS_ALIGNLEFT | UDS_ALIGNRIGHT)) || (style & WS_CLIPSIBLINGS))
        return;
    HWND buddy = reinterpret_cast<HWND>(CallWindowProcW(record->previousWindowProc, window, UDM_GETBUDDY, 0, 0));
    if (!buddy || GetParent(buddy) != GetParent(window))
        return;
    record->drawnOverBuddy = buddy;
    // Attaching, the up-down has just resized its buddy and placed itself over it.
    if (TrackedWindow *buddyRecord = trackedWindowOf(buddy)) {
        buddyRecord->upDownOver = window;
        buddyRecord->frameDrawnLast = false;
    }
}

// An up-down's message that may change its buddy (WM_CREATE, UDM_SETBUDDY):
// handled first, then the buddy taken again if the window is still this record's.
LRESULT passOnAndNoteBuddy(TrackedWindow *record, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = passOn(record, window, message, wParam, lParam);
    if (trackedWindowOf(window) == record)
        noteUpDownBuddy(record, window);
    return result;
}

// Reports the whole of an up-down, its pixels changed or not.
void reportUpDownArea(TrackedWindow *upDown)
{
    if (isDiverted(upDown) && upDown->clientImage)
        reportDrawnBox(upDown,
                       {0, 0, upDown->clientRect.right - upDown->clientRect.left,
                        upDown->clientRect.bottom - upDown->clientRect.top},
                       false);
}

// An up-down about to paint goes over its buddy's frame; true when the
// buddy's frame showed over it until now.
bool upDownPaintStarts(TrackedWindow *upDown)
{
    TrackedWindow *buddy = upDown->drawnOverBuddy ? trackedWindowOf(upDown->drawnOverBuddy) : nullptr;
    if (!buddy)
        return false;
    const bool wasUnder = buddy->frameDrawnLast;
    buddy->frameDrawnLast = false;
    buddy->frameUnderUpDown = GetUpdateRect(buddy->window, nullptr, FALSE) != FALSE;
    return wasUnder;
}

// A window's frame is being drawn (not for the composition); true when an
// up-down lying over it is to stay on top.
bool frameDrawStarts(TrackedWindow *record)
{
    if (record->composing)
        return false;
    record->frameDrawnLast = !record->frameUnderUpDown;
    return !record->frameDrawnLast && record->upDownOver != nullptr;
}

// After such a frame: the window system may have drawn it on the screen, over
// the up-down, whose area is composed again.
void frameDrawnUnderUpDown(TrackedWindow *record)
{
    TrackedWindow *upDown = trackedWindowOf(record->upDownOver);
    if (upDown && upDown->drawnOverBuddy == record->window)
        reportUpDownArea(upDown);
}

// WS_VISIBLE set through the style (SetWindowLongPtr) shows a window without
// WM_SHOWWINDOW. A combo box does so inside its own creation: it writes back
// the style it was created with, WS_VISIBLE included, before the window
// system would show it, so no WM_SHOWWINDOW ever comes. Its record must say
// shown all the same, or the composition and the content extent would leave
// it out for good; nothing but a paint the window system happened to ask for
// would bring it in. (WS_VISIBLE cleared this way is left to WM_SHOWWINDOW
// and SWP_HIDEWINDOW as before.)
LRESULT onStyleChanged(TrackedWindow *record, HWND window, WPARAM wParam, LPARAM lParam)
{
    const auto *change = reinterpret_cast<const STYLESTRUCT *>(lParam);
    if (int(wParam) == GWL_STYLE && change && !(change->styleOld & WS_VISIBLE) && (change->styleNew & WS_VISIBLE) &&
        !record->shown)
        noteShown(record, window, 1);
    const LRESULT result = passOn(record, window, WM_STYLECHANGED, wParam, lParam);
    if (record->kind == TRACKED_UPDOWN && int(wParam) == GWL_STYLE && trackedWindowOf(window) == record)
        noteUpDownBuddy(record, window);
    return result;
}

// WM_PAINT of a window whose paint must not reach the screen: validates only.
LRESULT validateOnly(HWND window, RECT *painted)
{
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    if (painted)
        *painted = paint.rcPaint;
    EndPaint(window, &paint);
    return 1;
}

LRESULT onNcPaint(TrackedWindow *record, HWND window, WPARAM wParam, LPARAM lParam)
{
    if (record->suspendCount != 0)
        return 0;
    const bool underUpDown = frameDrawStarts(record);
    if (record->kind == TRACKED_CONTAINER || record->kind == TRACKED_MONTHCAL) {
        drawFrameEdges(record);  // the composition copies the window buffer; nothing is reported
        return 0;
    }
    // The window system draws the frame on the screen: only where the window shows.
    HRGN within = isDiverted(record) ? frameUpdateWithinContainers(record, wParam) : nullptr;
    LRESULT result = passOn(record, window, WM_NCPAINT, within ? reinterpret_cast<WPARAM>(within) : wParam, lParam);
    if (within)
        DeleteObject(within);
    // The system has just drawn the classic bars on the screen, perhaps at a
    // new size: the buffer's bars follow.
    if (visualStylesActive == 0 && record->barsInBuffer && trackedWindowOf(window) == record && !scrollDragHook &&
        record->scrollBarState == 0)
        paintTrackedScrollBars(record, nullptr, 0);
    if (underUpDown && trackedWindowOf(window) == record)
        frameDrawnUnderUpDown(record);
    return result;
}

LRESULT onEraseBackground(TrackedWindow *record, HWND window, WPARAM wParam, LPARAM lParam)
{
    const bool inTree = record->bufferOwner != nullptr;
    if (inTree && record->suspendCount != 0)
        return 1;
    HDC dc = reinterpret_cast<HDC>(wParam);
    // A memory DC is someone printing the window or asking for its background
    // (DrawThemeParentBackground): the erase goes there, and the caller's DC
    // keeps its clip.
    if (GetObjectType(dc) == OBJ_MEMDC)
        return passOn(record, window, WM_ERASEBKGND, wParam, lParam);
    if (!isPanelOrPage(record)) {
        // Containers inside the window are painted by the page painting.
        for (TrackedWindow *child : record->children)
            if (child->kind == TRACKED_PANELEX && child->shown)
                ExcludeClipRect(dc, child->windowRect.left, child->windowRect.top, child->windowRect.right,
                                child->windowRect.bottom);
    }
    if (inTree && !isPanelOrPage(record)) {
        // Every diverted window erases itself into its buffer, as it erases
        // itself on the screen out of a container. Answered for it without
        // an erase, the window system takes the background as erased and the
        // window paints with fErase clear: a list view then leaves the area
        // beside its rows as it was (a rubber band drawn there stays) or,
        // double-buffered, copies the old buffer in under its rows.
        if (HDC buffer = getDivertedDC(record, dc, BufferMode::Client, DCTaker::Toolkit))
            dc = buffer;
        return CallWindowProcW(record->previousWindowProc, window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), lParam);
    }
    return passOn(record, window, WM_ERASEBKGND, wParam, lParam);
}

// WM_SETREDRAW in a tree: wParam 0 raises the suspension of the window and of
// every tracked window below it, any other value lowers it. A program sends
// it to a control to fill it: a tree or a list defers its scrolling and
// layout while its redraw is off, so the control is told as well, as on a
// plain window; a tree filled without it would scroll each added node into
// view. The message goes no further for the windows whose WM_SETREDRAW is
// the toolkit's own: PanelEx and page windows (skin and colour-mode changes
// suspend whole trees through them, and their procedures would hide them),
// the bars' toolbars and rebars, whose redraw the bar code switches off and
// on around its own drawing, and the toolkit's own suspensions.
LRESULT onSetRedraw(TrackedWindow *record, HWND window, WPARAM wParam, LPARAM lParam)
{
    const bool toControl = !isPanelOrPage(record) && record->kind != TRACKED_TOOLBAR && record->kind != TRACKED_REBAR &&
                           !record->ownRedrawMessage;
    // The suspension first: switched on, it validates the window as it ends,
    // and what the control invalidates then paints.
    suspendTrackedRedraw(record, wParam == 0 ? 1 : 0, 0);
    if (toControl)
        passOn(record, window, WM_SETREDRAW, wParam, lParam);
    return 0;
}

// A diverted window resizes with its drawing suspended, then paints once, whole.
LRESULT onSize(TrackedWindow *record, HWND window, WPARAM wParam, LPARAM lParam)
{
    if (wParam != SIZE_MINIMIZED) {
        record->clientRect.right = record->clientRect.left + LOWORD(lParam);
        record->clientRect.bottom = record->clientRect.top + HIWORD(lParam);
    }
    if (!record->shown || !record->bufferOwner || isPanelOrPage(record))
        return passOn(record, window, WM_SIZE, wParam, lParam);
    // Already suspended (a splitter resizing its panes in one batch does so):
    // of the suspension's message pair only its last validation would count,
    // and nothing but the tracking would see the messages. A suspension made
    // on this window itself validates it when it ends, after this resize:
    // validating here as well would be a second request for the same.
    if (record->suspendCount > 0 &&
        GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(trackedWindowProc)) {
        LRESULT result = passOn(record, window, WM_SIZE, wParam, lParam);
        if (trackedWindowOf(window) == record && record->ownSuspendCount == 0)
            RedrawWindow(window, nullptr, nullptr, RDW_VALIDATE | RDW_FRAME);
        return result;
    }
    setTrackedRedraw(window, 0, SuspendValidation::EndOnly);
    LRESULT result = passOn(record, window, WM_SIZE, wParam, lParam);
    if (trackedWindowOf(window) != record)
        return result;  // destroyed meanwhile
    setTrackedRedraw(window, 1);
    // With its background erased, as the window system erases what a size
    // change uncovers: the suspension dropped that erase, and a window that
    // leaves its background to it (a list view beside and above its rows)
    // would show its buffer's old pixels there.
    if (record->suspendCount == 0)
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return result;
}

}  // namespace

// The plain non-client edges of a window, into its window buffer, by the first
// matching extended style: the frames of the two kinds the toolkit draws
// itself, and the system's edges under a translucent page (the composition).
void drawFrameEdges(TrackedWindow *record)
{
    HDC dc = getDivertedDC(record, nullptr, BufferMode::Window, DCTaker::Toolkit);
    if (!dc || dc == record->nullDC)
        return;
    RECT r = {0, 0, record->windowRect.right - record->windowRect.left,
              record->windowRect.bottom - record->windowRect.top};
    const LONG_PTR ex = GetWindowLongPtrW(record->window, GWL_EXSTYLE);
    if (ex & WS_EX_CLIENTEDGE) {
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        DrawEdge(dc, &r, BDR_SUNKENINNER, BF_RECT | BF_ADJUST);
        DrawEdge(dc, &r, BDR_SUNKENINNER, BF_RECT | BF_FLAT);
    } else if (ex & WS_EX_STATICEDGE) {
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    } else if (ex & WS_EX_WINDOWEDGE) {
        DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RECT | BF_ADJUST);
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT | BF_FLAT);
    } else if (ex & WS_EX_DLGMODALFRAME) {
        // nothing
    } else if (GetWindowLongPtrW(record->window, GWL_STYLE) & WS_BORDER) {
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_MONO);
    }
    if (dc == record->windowDC)
        record->frameInBuffer = true;
}

LRESULT CALLBACK trackedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (rt::isStrayDestroyMessage(window, message))
        return 0;  // no destruction sent it: nothing to take apart, nobody to tell
    TrackedWindow *record = trackedWindowOf(window);
    if (!record)
        return 0;
    const bool inTree = record->bufferOwner != nullptr;

    if (visualStylesActive == 0 && inTree && !isPanelOrPage(record) &&
        handleScrollBarMouse(record, window, message, wParam, lParam))
        return 0;
    if (record->kind == TRACKED_COMBOBOX || record->kind == TRACKED_COMBOEDIT) {
        if (HostedControlHandler handler = renderSeam.handleToolbarHostedControl.load())
            if (LRESULT result = handler(record, window, message, wParam, lParam))
                return result;
    }

    switch (message) {
    case WM_NCCREATE: {
        if (record->creationPending)
            finishTrackingAtCreation(record);
        const LRESULT created = passOn(record, window, message, wParam, lParam);
        if (!created)
            rt::noteRefusedCreation(window);
        return created;
    }
    case WM_CREATE:
        if (record->kind == TRACKED_TOOLBAR)
            if (auto onToolbarCreate = renderSeam.onToolbarCreate.load())
                onToolbarCreate(window);
        if (record->kind == TRACKED_UPDOWN)
            return passOnAndNoteBuddy(record, window, message, wParam, lParam);
        break;
    case UDM_SETBUDDY:
        if (record->kind == TRACKED_UPDOWN)
            return passOnAndNoteBuddy(record, window, message, wParam, lParam);
        break;
    case WM_NCDESTROY:
        return onNcDestroy(record, window, wParam, lParam);
    case WM_MOUSEMOVE:
        if (auto gripperIsHot = renderSeam.splitterGripperIsHot.load())
            if (gripperIsHot() && GetAncestor(window, GA_ROOT) == window)
                return 0;
        break;
    case WM_WINDOWPOSCHANGING:
        return onWindowPosChanging(record, window, wParam, lParam);
    case WM_WINDOWPOSCHANGED:
        return onWindowPosChanged(record, window, wParam, lParam);
    case WM_MOVE:
        // The rectangles are current before anything the message sets off reads them.
        if (record->childWindow) {
            // The client area's new top-left in the parent's client area.
            int dx = short(LOWORD(lParam)) - record->clientRect.left;
            int dy = short(HIWORD(lParam)) - record->clientRect.top;
            OffsetRect(&record->clientRect, dx, dy);
        } else {
            readGeometry(record);  // screen coordinates for other windows
        }
        break;
    case WM_SIZE:
        return onSize(record, window, wParam, lParam);
    case WM_SETREDRAW:
        if (inTree)
            return onSetRedraw(record, window, wParam, lParam);
        break;
    case WM_SHOWWINDOW:
        return onShowWindow(record, window, wParam, lParam);
    case WM_STYLECHANGED:
        return onStyleChanged(record, window, wParam, lParam);
    case WM_PAINT:
        // The window system paints only visible windows. A window can become
        // visible past both WM_SHOWWINDOW and a style change (DefWindowProc's
        // WM_SETREDRAW sets WS_VISIBLE directly, on a window outside any tree
        // that joins one later): its first paint marks it shown, so that the
        // composition takes it in.
        if (!record->shown && inTree && (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE)) {
            if (TrackedWindow *pageLevel = pageLevelRecord(record))
                setTrackedWindowShown(pageLevel, 1);
            setTrackedWindowShown(record, 1);
        }
        if (inTree && record->suspendCount != 0)
            return validateOnly(window, nullptr);  // nothing of a suspended window reaches the screen
        if (record->kind == TRACKED_GROUP_BOX && record->parentTracked &&
            record->parentTracked->kind == TRACKED_PANELEXPAGE) {
            // Printed into the picture by the composition, never painted on
            // the screen; what it asked to repaint is composed again.
            RECT painted = {};
            validateOnly(window, &painted);
            if (!IsRectEmpty(&painted))
                reportDrawnBox(record, painted);
            return 1;
        }
        if (inTree) {
            const bool overBuddyAgain = record->drawnOverBuddy && upDownPaintStarts(record);
            record->paintDispatchDepth++;
            const LRESULT result = passOn(record, window, message, wParam, lParam);
            if (trackedWindowOf(window) == record) {
                record->frameUnderUpDown = false;
                if (--record->paintDispatchDepth == 0)
                    reportHeldDrawing(record);  // a paint that never ended left its drawings held
                if (overBuddyAgain)
                    reportUpDownArea(record);
            }
            return result;
        }
        break;
    case WM_NCPAINT:
        if (inTree)
            return onNcPaint(record, window, wParam, lParam);
        break;
    case WM_ERASEBKGND:
        return onEraseBackground(record, window, wParam, lParam);
    default:
        break;
    }
    return passOn(record, window, message, wParam, lParam);
}
