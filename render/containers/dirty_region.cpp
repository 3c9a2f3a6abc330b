// dirty_region.cpp - RefreshPanelEx and the dirty state of an outermost
// PanelEx: the dirty region, the rectangles collected in render mode, and
// their take-over by the paint of the root page.
//
// Design note
// -----------
// Whoever changes what a PanelEx shows calls RefreshPanelEx with the changed
// rectangle. It is clipped through every enclosing container and added to the
// dirty region of the outermost PanelEx; outside render mode the root page is
// repainted at once, in render mode the areas are only collected, and
// WM_RENDERPANELEX paints them in one pass. The repaint at once is made on the
// page's own thread by painting the dirty region straight onto the page, as
// the render paint does; the window system's paint cycle (RedrawWindow with
// RDW_UPDATENOW, a sent WM_PAINT, BeginPaint, EndPaint) costs several copies
// of a full-HD frame under Wine. Other threads ask for that paint cycle.
//
// Threads. RefreshPanelEx runs on the user-interface thread, on the render
// thread (ANIMATION_RENDER callbacks) and on whatever thread a detour runs
// on, while the user-interface thread paints. So:
//  - refreshBusy is atomic: one RefreshPanelEx of a tree adds at a time, and a
//    refresh made while another one of the same tree is painting (a user
//    callback's WM_PAINT that refreshes, a detour that draws meanwhile) adds
//    nothing and answers 0, which also stops a paint from refreshing itself
//    without end;
//  - every change of dirtyRegion and dirtyRects, and their take-over, happens
//    under dirtyRegionLock, which is never held across RedrawWindow,
//    SendMessage or a paint;
//  - a paint of the root page takes the dirty state out at its start and
//    leaves a fresh, empty one behind: areas added while it paints belong to
//    the next paint, so no area needs to be kept through a further paint.
//  - An area collected in render mode on any thread but the render thread
//    would otherwise wait for the next animation frame, which may never come
//    once animations stop: it posts one WM_RENDERPANELEX to the root
//    (renderPaintPosted coalesces them until that paint starts).
//  - An area collected on the render thread is painted by the frame being
//    rendered: the render thread sends WM_RENDERPANELEX to the roots of its
//    jobs' windows and to every root its render calls refreshed, since an
//    animation bound to no window (a Graph's zoom) refreshes a tree that
//    another animation (an explorer bar's) put into render mode for good.
//
// Geometry comes from the tracked windows' own rectangles
// (tracked_window.h), so a refresh costs a few record steps, not a
// window-system call per enclosing container.
#include "render/containers/dirty_region.h"
#include "render/containers/auto_scroll.h"
#include "render/tracking/floor_seam.h"
#include "render/containers/panelex.h"
#include "render/tracking/window_tracking.h"
#include "render/start/render_lifecycle.h"
#include "runtime/thread_objects.h"
#include <algorithm>

std::atomic<DWORD> renderThreadId{0};

namespace {

class DirtyLock {
public:
    DirtyLock() { EnterCriticalSection(&dirtyRegionLock); }
    ~DirtyLock() { LeaveCriticalSection(&dirtyRegionLock); }
    DirtyLock(const DirtyLock &) = delete;
    DirtyLock &operator=(const DirtyLock &) = delete;
};

bool isZeroRect(const RECT &r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// The root page's record, through the links of a record in the tree.
TrackedWindow *rootPageRecordOf(TrackedWindow *record)
{
    if (record->rootCurrentPage && record->rootCurrentPage->trackedWindow &&
        record->rootCurrentPage->trackedWindow->window == record->rootPageWindow)
        return record->rootCurrentPage->trackedWindow;
    return trackedWindowOf(record->rootPageWindow);
}

// The client rectangle of a tracked window in root-page coordinates.
RECT clientRectInRootPage(TrackedWindow *record, TrackedWindow *rootPage, HWND rootPageWindow)
{
    RECT r = {0, 0, record->clientRect.right - record->clientRect.left,
              record->clientRect.bottom - record->clientRect.top};
    if (rootPage) {
        POINT d = trackedClientOffset(record, rootPage);
        OffsetRect(&r, d.x, d.y);
    } else {
        MapWindowPoints(record->window, rootPageWindow, reinterpret_cast<POINT *>(&r), 2);
    }
    return r;
}

int clientWidthOf(HWND window, TrackedWindow *record)
{
    if (record)
        return record->clientRect.right - record->clientRect.left;
    RECT r = {};
    GetClientRect(window, &r);
    return r.right;
}

int clientHeightOf(HWND window, TrackedWindow *record)
{
    if (record)
        return record->clientRect.bottom - record->clientRect.top;
    RECT r = {};
    GetClientRect(window, &r);
    return r.bottom;
}

// The immediate repaint on the page's own thread: what a WM_PAINT of the root
// page would do for the dirty region, without the window system's paint cycle
// around it (an invalidation, a sent WM_PAINT, BeginPaint and EndPaint cost
// several copies of a full-HD frame under Wine). The picture is the same:
// the root page painted through the taken dirty region, the dirty state
// taken over and reset as that paint does.
void paintRootNow(PanelEx *root, bool leavePending)
{
    PanelExPage *page = root->currentPage;
    if (page->nestedPaintState == NestedPaintState::Composed || root->dontDraw)
        return;
    DirtyTakeOver take = beginDirtyPaint(root, false);
    RECT box;
    // A window's report leaves what the window system holds invalid (an erase
    // refresh, a control just shown) to its WM_PAINT: painted now as well it
    // would be composed twice, and while a page is built, where every shown
    // control invalidates the page, each report would compose the whole page
    // again. A caller's refresh paints all of it before returning.
    if (leavePending && take.region && GetRgnBox(take.region, &box) != NULLREGION) {
        if (HRGN pending = CreateRectRgn(0, 0, 0, 0)) {
            if (GetUpdateRgn(page->window, pending, FALSE) != NULLREGION)
                CombineRgn(take.region, take.region, pending, RGN_DIFF);
            DeleteObject(pending);
        }
    }
    if (take.region && GetRgnBox(take.region, &box) != NULLREGION) {
        if (HDC dc = GetDC(page->window)) {
            SelectClipRgn(dc, take.region);
            if (auto paintPanelExPage = renderFloorSeam.paintPanelExPage.load())
                paintPanelExPage(page, dc, page->window, nullptr, 0);
            ReleaseDC(page->window, dc);
        }
    }
    endDirtyPaint(root, take);
}

// True when the whole area lies in the window's update region already.
bool areaAlreadyInvalid(HWND window, HRGN area)
{
    if (!area)
        return false;
    HRGN pending = CreateRectRgn(0, 0, 0, 0), outside = CreateRectRgn(0, 0, 0, 0);
    bool covered = false;
    if (pending && outside && GetUpdateRgn(window, pending, FALSE) != NULLREGION)
        covered = CombineRgn(outside, area, pending, RGN_DIFF) == NULLREGION;
    if (pending)
        DeleteObject(pending);
    if (outside)
        DeleteObject(outside);
    return covered;
}

}  // namespace

int getVisibleRectInPanels(RECT *rect, TrackedWindow *record, int keepScrollBars)
{
    TrackedWindow *rootPage = rootPageRecordOf(record);
    *rect = clientRectInRootPage(record, rootPage, record->rootPageWindow);
    for (TrackedWindow *walk : trackedChain(record)) {
        if (walk->kind == TRACKED_PANELEX) {
            RECT r = clientRectInRootPage(walk, rootPage, record->rootPageWindow);
            PanelExPage *page = walk->panelEx ? walk->panelEx->currentPage : nullptr;
            if (!keepScrollBars && page) {
                if (page->verticalBarShown && page->verticalBar)
                    r.right -= clientWidthOf(page->verticalBar, page->verticalBarTracked);
                if (page->horizontalBarShown && page->horizontalBar)
                    r.bottom -= clientHeightOf(page->horizontalBar, page->horizontalBarTracked);
            }
            IntersectRect(rect, rect, &r);
        }
        if (walk->window == walk->rootPanelExWindow)
            return !IsRectEmpty(rect);
    }
    return 0;
}

// The auto-scroll bars and the controls of a tree are transparent windows,
// which the window system does not clip out of their siblings: a frame it
// draws would otherwise land on the bars over the page, or outside a nested
// container, where the composed picture shows something else.
HRGN frameUpdateWithinContainers(TrackedWindow *record, WPARAM update)
{
    TrackedWindow *parent = record->parentTracked;
    if (!parent || !record->rootPageWindow || !record->bufferOwner)
        return nullptr;
    RECT visible;
    if (!getVisibleRectInPanels(&visible, parent, 0))
        SetRectEmpty(&visible);
    TrackedWindow *rootPage = rootPageRecordOf(parent);
    RECT window = record->windowRect;  // in the parent's client coordinates
    if (rootPage) {
        const POINT d = trackedClientOffset(parent, rootPage);
        OffsetRect(&window, d.x, d.y);
    } else {
        MapWindowPoints(parent->window, record->rootPageWindow, reinterpret_cast<POINT *>(&window), 2);
    }
    RECT inside;
    IntersectRect(&inside, &window, &visible);
    if (EqualRect(&inside, &window))
        return nullptr;
    POINT origin = {0, 0};
    MapWindowPoints(record->rootPageWindow, nullptr, &origin, 1);
    OffsetRect(&visible, origin.x, origin.y);
    HRGN region = CreateRectRgnIndirect(&visible);
    if (region && update > 1)
        CombineRgn(region, region, reinterpret_cast<HRGN>(update), RGN_AND);
    return region;
}

namespace {

// The roots the render thread's own refreshes collected areas for since the
// render thread last took them (render thread only).
rt::ThreadObject<std::vector<HWND>> renderThreadRoots;

std::vector<HWND> &rootsRefreshedOnRenderThread()
{
    return renderThreadRoots.get();
}

}  // namespace

bool queueDirtyRect(PanelEx *root, const RECT *rect)
{
    if (!root->renderMode.load())
        return false;
    root->dirtyRects.push_back(*rect);
    if (GetCurrentThreadId() == renderThreadId.load()) {
        // The frame that is rendering sends the paint, also to a root that
        // none of its animations names (a detached animation's refresh).
        std::vector<HWND> &roots = rootsRefreshedOnRenderThread();
        if (std::find(roots.begin(), roots.end(), root->window) == roots.end())
            roots.push_back(root->window);
        return false;
    }
    return !root->renderPaintPosted.exchange(true);
}

void takeRootsRefreshedOnRenderThread(std::vector<HWND> &into)
{
    std::vector<HWND> &roots = rootsRefreshedOnRenderThread();
    for (HWND root : roots)
        if (std::find(into.begin(), into.end(), root) == into.end())
            into.push_back(root);
    roots.clear();
}

int isRectDirty(PanelEx *root, const RECT *rect)
{
    DirtyLock hold;
    const std::vector<RECT> *list = &root->dirtyRects;
    if (root->painting == PanelExPainting::WholeClip)
        return 1;  // a paint the window system asked for: its clip decides
    if (root->painting == PanelExPainting::RenderPaint)
        list = &root->paintRects;
    if (list->empty())
        return 1;
    for (const RECT &d : *list)
        if (d.right >= rect->left && d.left <= rect->right && d.bottom >= rect->top && d.top <= rect->bottom)
            return 1;
    return 0;
}

bool hasDirtyRects(PanelEx *root)
{
    DirtyLock hold;
    return root->dirtyRegion && !root->dirtyRects.empty();
}

void queueRenderPaintWork(PanelEx *root, RenderPaintWork work, HWND window)
{
    bool post = false;
    {
        DirtyLock hold;
        const RenderPaintWorkItem item{work, window};
        std::vector<RenderPaintWorkItem> &queued = root->renderPaintWork;
        if (std::find(queued.begin(), queued.end(), item) == queued.end())
            queued.push_back(item);
        if (GetCurrentThreadId() == renderThreadId.load()) {
            std::vector<HWND> &roots = rootsRefreshedOnRenderThread();
            if (std::find(roots.begin(), roots.end(), root->window) == roots.end())
                roots.push_back(root->window);
        } else {
            post = !root->renderPaintPosted.exchange(true);
        }
    }
    if (post)
        PostMessageW(root->window, WM_RENDERPANELEX, 0, 0);
}

bool hasRenderPaintWork(PanelEx *root)
{
    DirtyLock hold;
    return !root->renderPaintWork.empty();
}

void runRenderPaintWork(PanelEx *root)
{
    std::vector<RenderPaintWorkItem> work;
    {
        DirtyLock hold;
        work.swap(root->renderPaintWork);
    }
    for (const RenderPaintWorkItem &item : work)
        item.work(item.window);
}

PanelEx *findRenderRoot(HWND window)
{
    TrackedWindow *record = trackedWindowOf(window);
    if (!record || (record->kind != TRACKED_PANELEX && record->kind != TRACKED_PANELEXPAGE) || !record->bufferOwner)
        return nullptr;
    // The root is looked up by its window: while a PanelEx is destroyed its
    // record is freed a moment before the tracked record that names it, and
    // the render thread may ask in between.
    PanelEx *root = panelExOfWindow(record->rootPanelExWindow);
    return root == record->bufferOwner ? root : nullptr;
}

DirtyTakeOver beginDirtyPaint(PanelEx *root, bool limitToRects)
{
    DirtyLock hold;
    DirtyTakeOver take;
    take.region = root->dirtyRegion;
    take.any = take.region != nullptr;
    if (take.region)
        root->dirtyRegion = CreateRectRgn(0, 0, 0, 0);
    take.outerPainting = root->painting;
    take.outerRects.swap(root->paintRects);
    root->paintRects.swap(root->dirtyRects);
    root->painting = limitToRects ? PanelExPainting::RenderPaint : PanelExPainting::WholeClip;
    return take;
}

void endDirtyPaint(PanelEx *root, DirtyTakeOver &take)
{
    {
        DirtyLock hold;
        root->paintRects.swap(take.outerRects);
        root->painting = take.outerPainting;
    }
    take.outerRects.clear();
    if (take.region) {
        DeleteObject(take.region);
        take.region = nullptr;
    }
}

void freeDirtyState(PanelEx *panel)
{
    DirtyLock hold;
    if (panel->dirtyRegion) {
        DeleteObject(panel->dirtyRegion);
        panel->dirtyRegion = nullptr;
    }
    panel->dirtyRects.clear();
    panel->paintRects.clear();
    panel->renderPaintWork.clear();
}

int refreshPanelEx(PanelEx *panel, RECT *rect, int flags, bool report)
{
    // A PanelEx that is not linked into a tree does nothing.
    PanelExPage *page = panel->currentPage;
    TrackedWindow *pageRecord = page ? page->trackedWindow : nullptr;
    if (!pageRecord || !pageRecord->rootPanelExWindow || !pageRecord->rootPageWindow || !pageRecord->bufferOwner)
        return 0;
    const HWND rootPageWindow = pageRecord->rootPageWindow;

    // The auto-scroll layout, whatever follows.
    if (page->autoScroll) {
        if (page->contentExtentStale)
            computeContentExtent(page);
        if ((flags & REFRESH_UPDATESCROLL) || page->scrollLayoutChanged) {
            scrollPageContent(page, 0, 0);
            updateAutoScrollBars(page);
            layoutScrollBars(page);
        }
    }

    // One refresh of a tree at a time, and none while drawing is switched off.
    PanelEx *root = pageRecord->bufferOwner;
    // A refresh made on the root's own thread while a paint the window system
    // asked for runs there (a user callback's WM_PAINT) adds nothing either:
    // it would paint the root again inside its own paint.
    if (root->systemPaint && GetCurrentThreadId() == root->threadId)
        return 0;
    if (root->refreshBusy.exchange(true))
        return 0;
    struct ClearBusy {
        PanelEx *root;
        ~ClearBusy() { root->refreshBusy.store(false); }
    } clearBusy{root};
    if ((flags & REFRESH_NOREDRAW) || panel->dontDraw)
        return 1;
    if (root->dontDraw)
        return 0;

    // The container's area and what of it every enclosing container shows.
    TrackedWindow *rootPage = rootPageRecordOf(pageRecord);
    RECT area;
    if (panel->trackedWindow) {
        area = clientRectInRootPage(panel->trackedWindow, rootPage, rootPageWindow);
    } else {
        GetClientRect(panel->window, &area);
        MapWindowPoints(panel->window, rootPageWindow, reinterpret_cast<POINT *>(&area), 2);
    }
    RECT visible;
    getVisibleRectInPanels(&visible, pageRecord, 1);
    if (isZeroRect(visible))
        return 0;

    // The caller's rectangle, in root-page coordinates from now on.
    if (rect) {
        if (page->window != rootPageWindow) {
            POINT d = rootPage ? trackedClientOffset(pageRecord, rootPage) : POINT{0, 0};
            if (rootPage)
                OffsetRect(rect, d.x, d.y);
            else
                MapWindowPoints(page->window, rootPageWindow, reinterpret_cast<POINT *>(rect), 2);
        }
        IntersectRect(&visible, &visible, rect);
    }
    IntersectRect(&area, &area, &visible);

    // The area joins the root's dirty region and its queue of rectangles.
    HRGN areaRegion = CreateRectRgnIndirect(&area);
    bool postRenderPaint = false;
    {
        DirtyLock hold;
        if (!root->dirtyRegion)
            root->dirtyRegion = CreateRectRgn(0, 0, 0, 0);
        if (root->dirtyRegion && areaRegion)
            CombineRgn(root->dirtyRegion, root->dirtyRegion, areaRegion, RGN_OR);
        postRenderPaint = queueDirtyRect(root, &area);
    }
    if (postRenderPaint)
        PostMessageW(root->window, WM_RENDERPANELEX, 0, 0);

    // Outside render mode the root page paints now (or, with REFRESH_ERASE,
    // at its next WM_PAINT). The window's update region already holds every
    // earlier area that is not painted yet.
    if (!root->renderMode.load()) {
        if (flags & REFRESH_ERASE) {
            // An area the root page still has to paint was invalidated, children
            // included, by an earlier refresh: invalidating it again would make the
            // window system walk every child once more for nothing. Nor is a
            // page that cannot be seen invalidated (a window whose controls
            // are made before it is shown, each refreshing the page): showing
            // it paints it whole, and each request costs two trips to the
            // window server for nothing.
            if (IsWindowVisible(rootPageWindow) && !areaAlreadyInvalid(rootPageWindow, areaRegion))
                RedrawWindow(rootPageWindow, nullptr, areaRegion, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        } else if (GetCurrentThreadId() == root->threadId && root->currentPage)
            paintRootNow(root, report);
        else
            RedrawWindow(rootPageWindow, nullptr, areaRegion,
                         RDW_INVALIDATE | RDW_NOERASE | RDW_NOCHILDREN | RDW_UPDATENOW | RDW_NOFRAME);
    }
    if (areaRegion)
        DeleteObject(areaRegion);
    return 1;
}

int RefreshPanelEx(INT_PTR panelArgument, RECT *rect, int flags)
{
    PanelEx *panel = getPanelEx(panelArgument);
    return panel ? refreshPanelEx(panel, rect, flags) : 0;
}
