// panelex.cpp - the PanelEx container: its record, creation and release, the
// small public getters and setters, and panelExWindowProc with the render
// paint (WM_RENDERPANELEX) and the scroll messages of its page's bars.
//
// Design note
// -----------
// A PanelEx paints nothing itself: its current page fills its client area and
// is painted, with every container nested in it, into the off-screen buffer of
// the outermost PanelEx (render/paint/page_painting.cpp). The container forwards a
// fixed set of messages to its user callback; its pages forward the rest
// (render/containers/panelex_page.cpp).
//
// Records hang on their windows as properties and are found through the
// container code's own index (render/records/window_records.h): faster than a property
// read, and blind to windows of other processes that carry a property of the
// same global name.
//
// A creator that took a control ID gives it back, and frees what it made, on
// every failure path, so a failed creation neither leaks the ID nor blocks an
// explicit ID for good.
#include "render/containers/panelex.h"
#include "core/control_ids.h"
#include "core/toolkit.h"
#include "render/containers/auto_scroll.h"
#include "render/containers/dirty_region.h"
#include "render/looks/page_looks.h"
#include "render/tracking/floor_seam.h"
#include "render/tracking/window_tracking.h"
#include "runtime/image.h"
#include "runtime/destroy_messages.h"
#include "render/records/window_records.h"
#include "render/start/render_lifecycle.h"
#include "skin/skin_broadcast.h"
#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Posted to a hidden container at its WM_DESTROY; arrives only if the
// WM_DESTROY was stray (panelExWindowProc).
const UINT WM_PANELEXDESTROYCHECK = WM_APP + 0x2602;

HINSTANCE moduleInstance()
{
    return GetModuleHandleW(nullptr);
}

bool registerPanelExClass()
{
    if (panelExClassName[0])
        return true;
    // The name is stored first, so registration is attempted once.
    lstrcpyW(panelExClassName, L"Ostrel_PanelEx");
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = panelExWindowProc;
    wc.hInstance = moduleInstance();
    wc.lpszClassName = panelExClassName;
    RegisterClassExW(&wc);
    return true;
}

}  // namespace

// ---- Looking records up ------------------------------------------------------------

bool setPanelExTextAccess(HWND window, const PanelExTextAccess *access)
{
    PanelEx *panel = panelExOfWindow(window);
    if (!panel)
        return false;
    panel->textAccess = access;
    return true;
}

LRESULT callPanelExCallback(PanelEx *panel, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!panel || !panel->callback)
        return 0;
    return CallWindowProcW(panel->callback, window, message, wParam, lParam);
}

PanelEx *bufferOwnerOf(PanelEx *panel)
{
    if (!panel)
        return nullptr;
    TrackedWindow *record = panel->trackedWindow;
    return record && record->bufferOwner ? record->bufferOwner : panel;
}

bool isOutermostPanelEx(PanelEx *panel)
{
    return panel && bufferOwnerOf(panel) == panel;
}

// ---- Public functions -------------------------------------------------------------------

INT_PTR CreatePanelEx(INT_PTR id, HWND parent, int x, int y, int width, int height, WNDPROC callback)
{
    if (!IsWindow(parent))
        return 0;
    ControlIdEntry *entry = allocateControlId(int64_t(id));
    if (!entry)
        return 0;
    const int64_t controlId = entry->id;
    registerPanelExClass();
    // A control parent, as its pages are: dialog navigation (Tab, mnemonics,
    // the first focus of a property page or wizard step) looks through it
    // into the fields on its pages; it takes no focus itself.
    HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, panelExClassName, nullptr, WS_CHILD, x, y, width, height, parent,
                                  nullptr, moduleInstance(), nullptr);
    if (!window) {
        releaseControlId(controlId);
        return 0;
    }
    buildThemedPanelImages();

    PanelEx *panel = new (std::nothrow) PanelEx;
    if (!panel) {
        DestroyWindow(window);
        releaseControlId(controlId);
        return 0;
    }
    panel->controlId = int32_t(controlId);
    panel->window = window;
    panel->width = width;
    panel->height = height;
    panel->callback = callback;
    panel->threadId = GetCurrentThreadId();
    panelRecords().attach(window, panel);
    if (!SetPropW(window, MAKEINTATOM(panelExAtom), panel)) {
        panelRecords().detach(window);
        delete panel;
        DestroyWindow(window);
        releaseControlId(controlId);
        return 0;
    }
    entry->window.store(window);

    // The window was tracked while it was made (when tracking runs on this
    // thread): the record learns its PanelEx and links again, so that it names
    // itself as the enclosing PanelEx.
    if (TrackedWindow *record = trackedWindowOf(window)) {
        record->panelEx = panel;
        panel->trackedWindow = record;
        linkTrackedSubtree(record);
    }
    return id == Ostrel_Any ? INT_PTR(controlId) : reinterpret_cast<INT_PTR>(window);
}

int FreePanelEx(INT_PTR panelArgument)
{
    PanelEx *panel = getPanelEx(panelArgument);
    if (!panel)
        return 0;
    // DestroyWindow hides the window it destroys (this one or an ancestor)
    // before WM_DESTROY: a container that is still visible is not being
    // destroyed, whatever WM_DESTROY it was sent, and is destroyed now.
    if (!panel->destroying || IsWindowVisible(panel->window))
        DestroyWindow(panel->window);
    else
        // A hidden one may be part way through its destruction, which must
        // not start again; if its WM_DESTROY proves stray (see
        // WM_PANELEXDESTROYCHECK), it is destroyed then.
        panel->freeAfterStrayDestroy = true;
    return 1;
}

int SetPanelExCallback(INT_PTR panelArgument, WNDPROC callback)
{
    PanelEx *panel = getPanelEx(panelArgument);
    if (!panel)
        return 0;
    panel->callback = callback;
    return 1;
}

WNDPROC GetPanelExCallback(INT_PTR panelArgument)
{
    PanelEx *panel = getPanelEx(panelArgument);
    return panel ? panel->callback : nullptr;
}

HWND GetPanelExWindow(INT_PTR panelArgument, INT_PTR page)
{
    PanelEx *panel = getPanelEx(panelArgument);
    if (!panel)
        return nullptr;
    if (page < 0)
        return panel->window;
    INT_PTR index = 0;
    for (PanelExPage &each : panel->pages) {
        if (index == page)
            return each.window;
        ++index;
    }
    return nullptr;
}

int GetPanelExWidth(INT_PTR panelArgument)
{
    PanelEx *panel = getPanelEx(panelArgument);
    RECT r;
    if (!panel || !GetWindowRect(panel->window, &r))
        return 0;
    return r.right - r.left;
}

int GetPanelExHeight(INT_PTR panelArgument)
{
    PanelEx *panel = getPanelEx(panelArgument);
    RECT r;
    if (!panel || !GetWindowRect(panel->window, &r))
        return 0;
    return r.bottom - r.top;
}

HDC GetPanelExBufferDC(INT_PTR panelArgument)
{
    PanelEx *panel = getPanelEx(panelArgument);
    return panel ? panel->bufferDC : nullptr;
}

HBITMAP GetPanelExBufferImage(INT_PTR panelArgument)
{
    PanelEx *panel = getPanelEx(panelArgument);
    return panel ? rt::imageBitmap(panel->bufferImage) : nullptr;
}

int GetPanelExCurrentPage(INT_PTR panelArgument)
{
    PanelEx *panel = getPanelEx(panelArgument);
    if (!panel)
        return 0;
    return panel->currentPage ? pageIndex(panel, panel->currentPage) : -1;
}

int SetPanelExRedraw(INT_PTR panelArgument, int state)
{
    PanelEx *panel = getPanelEx(panelArgument);
    if (!panel || !panel->currentPage || !panel->currentPage->trackedWindow)
        return 0;
    PanelEx *owner = panel->currentPage->trackedWindow->bufferOwner;
    if (!owner)
        return 0;
    owner->dontDraw = (state & 0xFF) == 0;
    return 1;
}

// ---- panelExWindowProc ----------------------------------------------------------------

namespace {

void freeRecord(PanelEx *panel)
{
    if (panel->bufferImage && rt::isImage(panel->bufferImage))
        rt::freeImage(panel->bufferImage);  // its DC, bufferDC, goes with it
    panel->bufferImage = nullptr;
    panel->bufferDC = nullptr;
    if (panel->alphaImage && rt::isImage(panel->alphaImage))
        rt::freeImage(panel->alphaImage);
    panel->alphaImage = nullptr;
    panel->alphaDC = nullptr;
    freeDirtyState(panel);
    releaseControlId(panel->controlId);
    rt::MutexLock hold(recordFreeLock);
    panelRecords().detach(panel->window);
    delete panel;
}

LRESULT onSize(PanelEx *panel, HWND window, WPARAM wParam, LPARAM lParam)
{
    PanelExPage *page = panel->currentPage;
    if (page->autoScroll) {
        scrollPageContent(page, 0, 0);
    } else if (!page->placedByControl) {
        RECT client;
        GetClientRect(window, &client);
        if (client.right != panel->lastClientWidth || client.bottom != panel->lastClientHeight) {
            // No erase of the container: it paints nothing of its own, and
            // the erase would cost a server round trip at every resize.
            SetWindowPos(page->window, nullptr, 0, 0, client.right, client.bottom,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOCOPYBITS |
                             SWP_NOOWNERZORDER | SWP_DEFERERASE);
            panel->lastClientWidth = client.right;
            panel->lastClientHeight = client.bottom;
        }
    }
    callPanelExCallback(panel, window, WM_SIZE, wParam, lParam);
    if (page->autoScroll)
        refreshPanelEx(panel, nullptr, REFRESH_UPDATESCROLL | REFRESH_NOREDRAW);
    TrackedWindow *pageRecord = page->trackedWindow;
    if (pageRecord && pageRecord->rootPageWindow == page->window)
        refreshPanelEx(panel, nullptr, 0);
    return 0;
}

// The system tells every window of a visual-style change, and every
// container with it: the skin engine renews the theme handles and re-applies
// the skins once per change, queued by the first container to hear of it.
LRESULT onThemeChanged(PanelEx *panel)
{
    queueThemeChange();
    TrackedWindow *pageRecord = panel->currentPage ? panel->currentPage->trackedWindow : nullptr;
    if (pageRecord && pageRecord->bufferOwner == panel)
        refreshPanelEx(panel, nullptr, REFRESH_UPDATESCROLL | REFRESH_ERASE);
    return 0;
}

// One axis of a page's auto-scroll bar.
struct ScrollAxis {
    HWND bar;
    int32_t *position;
    int32_t lineStep;
    bool horizontal;
};

void moveContent(PanelExPage *page, const ScrollAxis &axis, int delta)
{
    if (axis.horizontal)
        scrollPageContent(page, delta, 0);
    else
        scrollPageContent(page, 0, delta);
}

SCROLLINFO scrollInfo(UINT mask)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = mask;
    return info;
}

int barPosition(HWND bar)
{
    SCROLLINFO info = scrollInfo(SIF_POS);
    GetScrollInfo(bar, SB_CTL, &info);
    return info.nPos;
}

void setBarPosition(HWND bar, int position, BOOL redraw)
{
    SCROLLINFO info = scrollInfo(SIF_POS);
    info.nPos = position;
    SetScrollInfo(bar, SB_CTL, &info, redraw);
}

// The thumb's position for SB_THUMBTRACK and SB_THUMBPOSITION. The message
// carries 16 bits of it, too few for content past 65535 pixels; while the bar
// tracks its thumb it holds all 32 (SIF_TRACKPOS), and those are taken when
// their low 16 bits are the message's. A message sent by other code, whose
// position the bar's tracking never had, keeps the message's value.
int thumbPosition(HWND bar, WPARAM wParam)
{
    const int carried = HIWORD(wParam);
    SCROLLINFO info = scrollInfo(SIF_TRACKPOS);
    if (GetScrollInfo(bar, SB_CTL, &info) && (info.nTrackPos & 0xFFFF) == carried)
        return info.nTrackPos;
    return carried;
}

// Scroll codes of a page's bar; the content follows by what the bar allows.
void onScroll(PanelExPage *page, const ScrollAxis &axis, WPARAM wParam)
{
    const int code = LOWORD(wParam);
    int step = axis.lineStep ? axis.lineStep : 10;
    int &pos = *axis.position;
    SCROLLINFO info = scrollInfo(SIF_RANGE | SIF_PAGE | SIF_POS);
    switch (code) {
    case SB_LINELEFT:    // SB_LINEUP
    case SB_PAGELEFT: {  // SB_PAGEUP
        GetScrollInfo(axis.bar, SB_CTL, &info);
        int b = info.nPos;
        if (code == SB_PAGELEFT)
            step = int(info.nPage);
        if (b - step < info.nMin)
            step = step - std::abs(b - step);
        if (code == SB_LINELEFT) {
            setBarPosition(axis.bar, b - step, TRUE);
            if (step > 0) {
                moveContent(page, axis, step);
                pos -= step;
            }
        } else if (step >= 1) {
            moveContent(page, axis, step);
            pos -= step;
            setBarPosition(axis.bar, pos, TRUE);
        }
        break;
    }
    case SB_LINERIGHT:    // SB_LINEDOWN
    case SB_PAGERIGHT: {  // SB_PAGEDOWN
        if (code == SB_PAGERIGHT) {
            GetScrollInfo(axis.bar, SB_CTL, &info);
            step = int(info.nPage);
        }
        int p = barPosition(axis.bar);
        setBarPosition(axis.bar, p + step, TRUE);
        int d = barPosition(axis.bar) - p;
        if (d > 0) {
            moveContent(page, axis, -d);
            pos += d;
        }
        break;
    }
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        int t = thumbPosition(axis.bar, wParam);
        moveContent(page, axis, pos - t);
        setBarPosition(axis.bar, t, code == SB_THUMBTRACK);
        pos = t;
        break;
    }
    case SB_LEFT: {  // SB_TOP
        GetScrollInfo(axis.bar, SB_CTL, &info);
        setBarPosition(axis.bar, info.nMin, TRUE);
        int d = pos - info.nMin;
        if (d > 0) {
            moveContent(page, axis, d);
            pos = info.nMin;
        }
        break;
    }
    case SB_RIGHT: {  // SB_BOTTOM
        GetScrollInfo(axis.bar, SB_CTL, &info);
        int p = info.nPos;
        setBarPosition(axis.bar, info.nMax, TRUE);
        int readBack = barPosition(axis.bar);
        int d = readBack - p;
        if (d > 0) {
            moveContent(page, axis, -d);
            pos = readBack;
        }
        break;
    }
    default:
        break;
    }
}

// Copies as DefWindowProc's WM_GETTEXT does: at most size - 1 characters and
// a terminating zero; answers the characters copied.
LRESULT copyText(const std::wstring &text, WPARAM size, wchar_t *buffer)
{
    if (!buffer || size == 0)
        return 0;
    const size_t n = std::min(text.size(), size_t(size) - 1);
    text.copy(buffer, n);
    buffer[n] = L'\0';
    return LRESULT(n);
}

// The text messages of a container whose window text is a control's.
LRESULT onTextMessage(const PanelExTextAccess *access, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT:
        return access->set(window, reinterpret_cast<const wchar_t *>(lParam)) ? TRUE : FALSE;
    case WM_GETTEXT:
        return copyText(access->read(window), wParam, reinterpret_cast<wchar_t *>(lParam));
    default:  // WM_GETTEXTLENGTH
        return LRESULT(access->read(window).size());
    }
}

// WM_RENDERPANELEX: paints what was collected in render mode, on this thread.
LRESULT onRenderPaint(PanelEx *panel)
{
    // What render calls left for this thread (a control's layout) comes first,
    // so that this paint shows it: the areas it refreshes are this paint's and
    // post none of their own.
    panel->renderPaintPosted.store(true);
    // The page's DC is taken before that work moves windows and held while
    // they move. Under Wine the first move of a window inside the page drops
    // a cached DC of the page that nobody holds, and checks the display
    // settings on the way: three server requests at every animation frame. A
    // held DC is only marked to take its visible region anew at its next use,
    // which a DC taken after the moves takes anyway.
    HWND heldWindow = hasRenderPaintWork(panel) && panel->currentPage ? panel->currentPage->window : nullptr;
    HDC dc = heldWindow ? GetDC(heldWindow) : nullptr;
    runRenderPaintWork(panel);
    // Areas collected from now on post a paint of their own again.
    panel->renderPaintPosted.store(false);
    PanelExPage *page = panel->currentPage;
    if (dc && page->window != heldWindow) {  // the work showed another page
        ReleaseDC(heldWindow, dc);
        dc = nullptr;
    }
    DirtyTakeOver take = beginDirtyPaint(panel, true);
    // Without a region the whole page is painted; an empty one paints nothing.
    RECT box;
    if (!take.region || GetRgnBox(take.region, &box) != NULLREGION) {
        if (!dc)
            dc = GetDC(page->window);
        if (dc) {
            SelectClipRgn(dc, take.region);
            if (auto paintPanelExPage = renderFloorSeam.paintPanelExPage.load())
                paintPanelExPage(page, dc, page->window, nullptr, 0);
        }
    }
    if (dc)
        ReleaseDC(page->window, dc);
    endDirtyPaint(panel, take);
    return 0;
}

}  // namespace

LRESULT CALLBACK panelExWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (rt::isStrayDestroyMessage(window, message))
        return 0;  // no destruction sent it: nothing to take apart, nobody to tell
    PanelEx *panel = panelExOfWindow(window);
    if (!panel)
        return DefWindowProcW(window, message, wParam, lParam);

    switch (message) {
    case WM_NCCREATE:
    case WM_CREATE:
        callPanelExCallback(panel, window, message, wParam, lParam);
        return 0;
    case WM_DESTROY:
        // A WM_DESTROY sent to a visible container is stray (see FreePanelEx).
        // One sent to a hidden container is taken as real, also by a
        // FreePanelEx in the callback, until the check posted here arrives:
        // a destroyed window gets no more messages, so only a container that
        // outlives the call that sent WM_DESTROY ever sees it.
        if (!IsWindowVisible(window)) {
            panel->destroying = true;
            PostMessageW(window, WM_PANELEXDESTROYCHECK, 0, 0);
        }
        callPanelExCallback(panel, window, message, wParam, lParam);
        return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        if (panel->textAccess)
            return onTextMessage(panel->textAccess, window, message, wParam, lParam);
        break;
    case WM_PANELEXDESTROYCHECK:
        panel->destroying = false;
        if (panel->freeAfterStrayDestroy)
            DestroyWindow(window);
        return 0;
    case WM_NCDESTROY:
        // The pages, as child windows, are gone already.
        callPanelExCallback(panel, window, message, wParam, lParam);
        RemovePropW(window, MAKEINTATOM(panelExAtom));
        freeRecord(panel);
        return 0;
    default:
        break;
    }
    // Without a page the container only lives and dies.
    if (!panel->currentPage)
        return DefWindowProcW(window, message, wParam, lParam);

    PanelExPage *page = panel->currentPage;
    switch (message) {
    case WM_SIZE:
        return onSize(panel, window, wParam, lParam);
    case WM_SETREDRAW:
        // Reached only when the window is not in a tree (trackedWindowProc
        // takes it otherwise).
        if (page->trackedWindow && page->trackedWindow->bufferOwner)
            page->trackedWindow->bufferOwner->dontDraw = wParam == 0;
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_WINDOWPOSCHANGING: {
        LRESULT result = callPanelExCallback(panel, window, message, wParam, lParam);
        return result ? result : 0;
    }
    case WM_NOTIFY:
        return SendMessageW(GetParent(window), WM_NOTIFY, wParam, lParam);
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        bool horizontal = message == WM_HSCROLL;
        HWND bar = horizontal ? page->horizontalBar : page->verticalBar;
        if (!bar || reinterpret_cast<HWND>(lParam) != bar || !page->autoScroll)
            return 0;
        ScrollAxis axis = {bar, horizontal ? &page->scrollX : &page->scrollY,
                           horizontal ? page->lineStepX : page->lineStepY, horizontal};
        onScroll(page, axis, wParam);
        refreshPanelEx(panel, nullptr, 0);
        return 0;
    }
    case WM_THEMECHANGED:
        return onThemeChanged(panel);
    case WM_RENDERPANELEX:
        return onRenderPaint(panel);
    case WM_REFRESHPANELEX:
        logDebug(L"#WM_REFRESHPANELEX");
        refreshPanelEx(panel, nullptr, 0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
