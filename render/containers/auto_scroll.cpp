// auto_scroll.cpp - pages larger than their container: the two scroll-bar
// controls and the corner box of a page, the content extent they follow, and
// SetPanelExPageScrolling / GetPanelExPageAttribute.
//
// Design note
// -----------
// The page window is the scrolled content. It is moved and sized inside the
// PanelEx window, while two "ScrollBar" controls and a corner box, children
// of the PanelEx window, stay at its bottom and right edges. Every change of
// scrollX or scrollY moves the page window by the opposite amount, so the
// page window always stands at (-scrollX, -scrollY) in its container.
//
// In auto-scroll mode the bars come and go by the content extent: the area
// the page's shown tracked children cover. The tracked-window procedure
// extends the extent when a child is shown and marks it stale when one is
// hidden or moved; the next refresh (RefreshPanelEx with the page current)
// recomputes it and runs scrollPageContent (0, 0), updateAutoScrollBars and
// layoutScrollBars, in that order.
//
// Cost. A refresh runs these routines often; they compare with what they last
// gave the windows (pageRect, the two layout rectangles) and touch no window
// when nothing changed. Every move is made with SWP_NOREDRAW: the picture
// comes from the refresh that follows. The extent is walked from the page's
// tracking record, not from the window system.
//
// A bar's shown flag is the page's wish: a bar of a page that is not current
// stays hidden with its flag 1, and ShowPanelExPage shows it with its page.
#include "render/containers/auto_scroll.h"
#include "core/toolkit.h"
#include "render/diverted/diverted_dc.h"
#include "render/containers/panelex.h"
#include "render/containers/render_seam.h"
#include "render/tracking/window_tracking.h"
#include <algorithm>

wchar_t scrollbarBoxClassName[32] = L"";

namespace {

HINSTANCE moduleInstance()
{
    // The container classes are registered on the program's instance; the box is too.
    return GetModuleHandleW(nullptr);
}

bool isCurrentPage(const PanelExPage *page)
{
    return page->panelEx && page->panelEx->currentPage == page;
}

RECT panelClient(const PanelExPage *page)
{
    RECT c = {};
    GetClientRect(page->panelExWindow, &c);
    return c;
}

int clientWidth(HWND window)
{
    RECT r = {};
    return window && GetClientRect(window, &r) ? r.right - r.left : 0;
}

int clientHeight(HWND window)
{
    RECT r = {};
    return window && GetClientRect(window, &r) ? r.bottom - r.top : 0;
}

bool isVisible(HWND window)
{
    return window && (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE);
}

bool boxShown(const PanelExPage *page)
{
    if (page->scrollBoxTracked)
        return page->scrollBoxTracked->shown;
    return isVisible(page->scrollBox);
}

void hideBox(PanelExPage *page)
{
    if (page->scrollBox && boxShown(page))
        ShowWindow(page->scrollBox, SW_HIDE);
}

SCROLLINFO scrollInfo(UINT mask)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = mask;
    return info;
}

// One direction of the auto-scroll state, so that both are handled by one routine.
struct Axis {
    HWND bar;
    bool &shown;
    int32_t &position;
    int32_t &range;
    RECT &layoutRect;
    bool never;  // noHorizontal / noVertical
    bool horizontal;
};

Axis horizontalAxis(PanelExPage *page)
{
    return {page->horizontalBar,        page->horizontalBarShown, page->scrollX, page->rangeX,
            page->horizontalLayoutRect, page->noHorizontal,       true};
}

Axis verticalAxis(PanelExPage *page)
{
    return {page->verticalBar,        page->verticalBarShown, page->scrollY, page->rangeY,
            page->verticalLayoutRect, page->noVertical,       false};
}

// Switches a bar on or off by whether the content needs it.
void switchBar(PanelExPage *page, Axis a, bool needed)
{
    if (!a.bar)
        return;
    if (needed && !a.shown && !a.never) {
        if (isCurrentPage(page))
            ShowWindow(a.bar, SW_SHOW);
        a.shown = true;
    } else if (!needed && a.shown) {
        // Back to the start first, so the content does not stay scrolled with no bar to undo it.
        SCROLLINFO info = scrollInfo(SIF_POS);
        info.nPos = 0;
        SetScrollInfo(a.bar, SB_CTL, &info, FALSE);
        if (a.horizontal)
            scrollPageContent(page, a.position, 0);
        else
            scrollPageContent(page, 0, a.position);
        a.position = 0;
        a.range = 0;
        a.layoutRect.left = -1;
        ShowWindow(a.bar, SW_HIDE);
        a.shown = false;
    }
}

// Gives a shown bar its range and page size; the content follows a position the bar clamped.
void rangeBar(PanelExPage *page, Axis a, int extent, int pageSize)
{
    if (!a.shown || !a.bar)
        return;
    SCROLLINFO info = scrollInfo(SIF_RANGE | SIF_PAGE);
    info.nMin = 0;
    info.nMax = extent;
    info.nPage = UINT(std::max(pageSize, 0));
    SetScrollInfo(a.bar, SB_CTL, &info, FALSE);
    SCROLLINFO now = scrollInfo(SIF_POS);
    GetScrollInfo(a.bar, SB_CTL, &now);
    if (now.nPos != a.position) {
        const int delta = a.position - now.nPos;
        if (a.horizontal)
            scrollPageContent(page, delta, 0);
        else
            scrollPageContent(page, 0, delta);
        a.position = now.nPos;
        page->scrollLayoutChanged = true;
    }
    if (extent != a.range) {
        a.range = extent;
        page->scrollLayoutChanged = true;
    }
}

// pair: made together with the other bar and the box (clipped against them), else alone.
HWND createBar(PanelExPage *page, bool horizontal, DWORD style, int width, int height, bool pair)
{
    const DWORD kind = horizontal ? SBS_HORZ | SBS_BOTTOMALIGN : SBS_VERT | SBS_RIGHTALIGN;
    return CreateWindowExW(pair ? WS_EX_TRANSPARENT : 0, L"SCROLLBAR", L"",
                           style | WS_CHILD | (pair ? WS_CLIPSIBLINGS | WS_CLIPCHILDREN : 0) | kind, 0, 0, width,
                           height, page->panelExWindow, nullptr, moduleInstance(), nullptr);
}

}  // namespace

// ---- The corner box --------------------------------------------------------------------------

LRESULT CALLBACK scrollbarBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The box paints nothing: the composition fills the corner.
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND createScrollbarBox(HWND parent, int x, int y, DWORD style)
{
    if (!scrollbarBoxClassName[0]) {
        lstrcpyW(scrollbarBoxClassName, L"Ostrel_ScrollbarBox");
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.style = CS_PARENTDC;
        wc.lpfnWndProc = scrollbarBoxWindowProc;
        wc.hInstance = moduleInstance();
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = scrollbarBoxClassName;
        RegisterClassExW(&wc);
    }
    return CreateWindowExW(WS_EX_TRANSPARENT, scrollbarBoxClassName, L"",
                           style | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, x, y, scrollThumbWidth,
                           scrollThumbHeight, parent, nullptr, moduleInstance(), nullptr);
}

// ---- Extent, bars, content and layout ----------------------------------------------------------

void computeContentExtent(PanelExPage *page)
{
    int right = 0, bottom = 0;
    auto take = [&](RECT r) {
        right = std::max(right, int(r.right));
        bottom = std::max(bottom, int(r.bottom));
    };
    if (TrackedWindow *pageRecord = page->trackedWindow) {
        // The records keep each child's rectangle in the page's client coordinates.
        for (TrackedWindow *child : pageRecord->children)
            if (child->shown)
                take(child->windowRect);
    } else {
        for (HWND child = GetWindow(page->window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            TrackedWindow *record = trackedWindowOf(child);
            if (!record || !record->shown)
                continue;
            RECT r;
            GetWindowRect(child, &r);
            MapWindowPoints(nullptr, page->window, reinterpret_cast<POINT *>(&r), 2);
            take(r);
        }
    }
    page->contentRight = right - 1;
    page->contentBottom = bottom - 1;
    page->contentExtentStale = false;
    page->scrollLayoutChanged = true;
}

void updateAutoScrollBars(PanelExPage *page)
{
    if (!page->autoScroll)
        return;
    const int W = page->contentRight - page->contentLeft, H = page->contentBottom - page->contentTop;
    const RECT c = panelClient(page);
    const int cw = c.right, ch = c.bottom;
    switchBar(page, horizontalAxis(page), W >= cw || (page->verticalBarShown && W >= cw - scrollThumbWidth));
    switchBar(page, verticalAxis(page), H >= ch || (page->horizontalBarShown && H >= ch - scrollThumbHeight));
    rangeBar(page, horizontalAxis(page), W, cw - (page->verticalBarShown ? scrollThumbWidth : 0));
    rangeBar(page, verticalAxis(page), H, ch - (page->horizontalBarShown ? scrollThumbHeight : 0));
}

namespace {

// The page moves without a redraw: its picture is composed anew. The frames
// of diverted windows that the window system draws itself (borders, not in
// their buffers) are on the screen, though, at the old places: the window
// system is asked to draw them again where the windows now are.
void redrawSystemFrames(PanelExPage *page)
{
    TrackedWindow *pageRecord = page->trackedWindow;
    if (!pageRecord)
        return;
    for (TrackedWindow *child : pageRecord->children) {
        if (!child->shown || child->frameInBuffer || !isDiverted(child) || !hasNonClientArea(child))
            continue;
        const POINT d = nonClientOffset(child);
        const RECT &w = child->windowRect, &c = child->clientRect;
        HRGN frame = CreateRectRgn(-d.x, -d.y, w.right - w.left - d.x, w.bottom - w.top - d.y);
        HRGN client = CreateRectRgn(0, 0, c.right - c.left, c.bottom - c.top);
        if (frame && client && CombineRgn(frame, frame, client, RGN_DIFF) != NULLREGION)
            RedrawWindow(child->window, nullptr, frame, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
        if (frame)
            DeleteObject(frame);
        if (client)
            DeleteObject(client);
    }
}

}  // namespace

void scrollPageContent(PanelExPage *page, int dx, int dy)
{
    if (!page->window || !page->panelExWindow)
        return;
    RECT at = {};
    GetClientRect(page->window, &at);
    MapWindowPoints(page->window, page->panelExWindow, reinterpret_cast<POINT *>(&at), 2);
    const RECT c = panelClient(page);
    const int W = page->contentRight - page->contentLeft, H = page->contentBottom - page->contentTop;
    int width = std::max(W, int(c.right)) + 1, height = std::max(H, int(c.bottom)) + 1;
    if (page->verticalBarShown)
        width += clientWidth(page->verticalBar);
    if (page->horizontalBarShown)
        height += clientHeight(page->horizontalBar);
    // The window system keeps window positions within 16 bits. A page
    // scrolled further stands at the limit while pageRect keeps where it was
    // asked to be; moving on from there keeps the page at (-scrollX, -scrollY)
    // once it is back within reach.
    auto clamp16 = [](LONG v) { return std::min<LONG>(std::max<LONG>(v, -32768), 32767); };
    if (at.left == clamp16(page->pageRect.left) && at.top == clamp16(page->pageRect.top)) {
        at.left = page->pageRect.left;
        at.top = page->pageRect.top;
    }
    const int x = at.left + dx, y = at.top + dy;
    const RECT wanted = {x, y, x + width, y + height};
    if (EqualRect(&wanted, &page->pageRect))
        return;
    const bool moved = x != page->pageRect.left || y != page->pageRect.top;
    SetWindowPos(page->window, nullptr, x, y, width, height,
                 SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_NOOWNERZORDER);
    page->pageRect = wanted;
    if (moved)
        redrawSystemFrames(page);
}

void layoutScrollBars(PanelExPage *page)
{
    const RECT c = panelClient(page);
    const bool h = page->horizontalBarShown && page->horizontalBar;
    const bool v = page->verticalBarShown && page->verticalBar;
    const UINT move = SWP_NOREDRAW;
    if (h && !v) {
        if (page->scrollBox && boxShown(page))
            page->horizontalLayoutRect.left = -1;
        if (!EqualRect(&c, &page->horizontalLayoutRect)) {
            SetWindowPos(page->horizontalBar, HWND_TOP, 0, c.bottom - scrollThumbHeight, c.right, scrollThumbHeight,
                         move);
            page->horizontalLayoutRect = c;
            page->scrollLayoutChanged = true;
        }
        hideBox(page);
    } else if (v && !h) {
        if (page->scrollBox && boxShown(page))
            page->verticalLayoutRect.left = -1;
        if (!EqualRect(&c, &page->verticalLayoutRect)) {
            SetWindowPos(page->verticalBar, HWND_TOP, c.right - scrollThumbWidth, 0, scrollThumbWidth, c.bottom, move);
            page->verticalLayoutRect = c;
            page->scrollLayoutChanged = true;
        }
        hideBox(page);
    } else if (h && v) {
        if (!EqualRect(&c, &page->horizontalLayoutRect) || !EqualRect(&c, &page->verticalLayoutRect)) {
            HDWP batch = BeginDeferWindowPos(3);
            if (batch)
                batch = DeferWindowPos(batch, page->horizontalBar, HWND_TOP, 0, c.bottom - scrollThumbHeight,
                                       c.right - scrollThumbWidth, scrollThumbHeight, move);
            if (batch)
                batch = DeferWindowPos(batch, page->verticalBar, HWND_TOP, c.right - scrollThumbWidth, 0,
                                       scrollThumbWidth, c.bottom - scrollThumbHeight, move);
            if (batch && page->scrollBox)
                batch = DeferWindowPos(batch, page->scrollBox, HWND_TOP, c.right - scrollThumbWidth,
                                       c.bottom - scrollThumbHeight, scrollThumbWidth, scrollThumbHeight, move);
            if (batch)
                EndDeferWindowPos(batch);
            page->horizontalLayoutRect = c;
            page->verticalLayoutRect = c;
            page->scrollLayoutChanged = true;
        }
    } else {
        hideBox(page);
    }
}

// ---- Public functions ----------------------------------------------------------------------

int SetPanelExPageScrolling(INT_PTR panelArgument, INT_PTR pageArgument, int options, int state)
{
    PanelEx *panel = getPanelEx(panelArgument);
    PanelExPage *page = findPanelExPage(panel, pageArgument);
    if (!panel || !page)
        return 0;

    // What the options ask of the bars: 1 on, 0 off, -1 nothing.
    int askHorizontal = -1, askVertical = -1;
    bool ownHorizontal = false, ownVertical = false;  // asked by the bar's own option
    DWORD barStyle = 0;
    const bool on = state == 1, off = state == 0;
    if (on || off) {
        if (options & PANELEX_HSCROLL) {
            askHorizontal = on;
            ownHorizontal = on;
            if (on)
                barStyle = WS_VISIBLE;
        }
        if (options & PANELEX_VSCROLL) {
            askVertical = on;
            ownVertical = on;
            if (on)
                barStyle = WS_VISIBLE;
        }
        if (options & AUTOSCROLL_NOHORIZONTAL)
            page->noHorizontal = on;
        if (options & AUTOSCROLL_NOVERTICAL)
            page->noVertical = on;
        if (options & PANELEX_AUTOSCROLL) {
            if (on) {
                askHorizontal = askVertical = 1;
                page->autoScroll = true;
                if (auto installMenuKeyboardHook = renderSeam.installMenuKeyboardHook.load())
                    installMenuKeyboardHook(GetWindowThreadProcessId(page->window, nullptr));
            } else {
                page->autoScroll = false;
            }
        }
        if (options & PANELEX_SCROLLBARSOUTSIDE)
            page->barsOutside = on;
    }
    if (!isCurrentPage(page))
        barStyle = 0;

    RECT pageClient = {};
    GetClientRect(page->window, &pageClient);
    const int w = pageClient.right, h = pageClient.bottom;
    auto trackedOf = [](HWND window) { return window ? trackedWindowOf(window) : nullptr; };

    // One bar asked for alone: the corner box is made hidden beside it, for
    // when the other bar comes.
    auto addOneBar = [&](bool horizontal, HWND &bar, TrackedWindow *&tracked, bool &shown) {
        if (!page->scrollBox) {
            page->scrollBox = createScrollbarBox(page->panelExWindow, w - scrollThumbWidth, h - scrollThumbHeight, 0);
            page->scrollBoxTracked = trackedOf(page->scrollBox);
        }
        bar = createBar(page, horizontal, barStyle, w, h, false);
        tracked = trackedOf(bar);
        if (bar)
            shown = true;
    };

    if (askHorizontal == 1 && askVertical == 1 && !page->horizontalBar && !page->verticalBar) {
        page->horizontalBar = createBar(page, true, barStyle, w - scrollThumbWidth, h, true);
        page->verticalBar = createBar(page, false, barStyle, w, h - scrollThumbHeight, true);
        page->scrollBox =
            createScrollbarBox(page->panelExWindow, w - scrollThumbWidth, h - scrollThumbHeight, barStyle);
        page->horizontalBarTracked = trackedOf(page->horizontalBar);
        page->verticalBarTracked = trackedOf(page->verticalBar);
        page->scrollBoxTracked = trackedOf(page->scrollBox);
        // A bar its own option asked for is wished on, as when it is made alone;
        // auto-scroll decides the others.
        if (ownHorizontal && page->horizontalBar)
            page->horizontalBarShown = true;
        if (ownVertical && page->verticalBar)
            page->verticalBarShown = true;
        computeContentExtent(page);
        updateAutoScrollBars(page);
        scrollPageContent(page, 0, 0);
        layoutScrollBars(page);
    } else if (askHorizontal == 1 && !page->horizontalBar) {
        addOneBar(true, page->horizontalBar, page->horizontalBarTracked, page->horizontalBarShown);
    } else if (askVertical == 1 && !page->verticalBar) {
        addOneBar(false, page->verticalBar, page->verticalBarTracked, page->verticalBarShown);
    } else {
        auto apply = [&](int ask, HWND bar, bool &shown) {
            if (!bar || ask < 0)
                return;
            if (ask == 1) {
                // A page that is not current keeps its bars hidden until it is shown.
                if (isCurrentPage(page))
                    ShowWindow(bar, SW_SHOWNA);
                shown = true;
            } else {
                ShowWindow(bar, SW_HIDE);
                shown = false;
            }
        };
        apply(askHorizontal, page->horizontalBar, page->horizontalBarShown);
        apply(askVertical, page->verticalBar, page->verticalBarShown);
        if (page->scrollBox && !page->horizontalBarShown && !page->verticalBarShown)
            hideBox(page);
    }
    layoutScrollBars(page);
    return 1;
}

INT_PTR GetPanelExPageAttribute(INT_PTR panelArgument, INT_PTR pageArgument, int attribute)
{
    PanelExPage *page = findPanelExPage(getPanelEx(panelArgument), pageArgument);
    if (!page)
        return 0;
    switch (attribute) {
    case PANELEX_HSCROLL:
        return page->horizontalBarShown ? 1 : 0;
    case PANELEX_VSCROLL:
        return page->verticalBarShown ? 1 : 0;
    case PANELEX_AUTOSCROLL:
        return page->autoScroll ? 1 : 0;
    case PANELEX_HSCROLLBAR:
        return reinterpret_cast<INT_PTR>(page->horizontalBar);
    case PANELEX_VSCROLLBAR:
        return reinterpret_cast<INT_PTR>(page->verticalBar);
    default:
        return 0;
    }
}
