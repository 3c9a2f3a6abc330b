// scroll_bars.cpp - the standard scroll bars (WS_HSCROLL, WS_VSCROLL) of
// diverted windows while visual styles are off.
//
// Design note
// -----------
// The window system draws a window's standard bars on the screen, where a
// diverted window's pixels never are: the page's copy to the screen would
// cover them. With visual styles off, the SetScrollInfo detour therefore sets
// a bar without letting the system redraw it and calls
// paintTrackedScrollBars, which draws both bars and their corner in the
// classic look into the window buffer and reports them; the composition
// copies them from there. The painted rectangles are kept on the record, so
// the composition knows which parts of the frame the buffer holds (the rest of
// the frame, borders included, stays the system's, on the screen).
//
// For the same reason the system may not press or drag these bars: its modal
// loop draws the pressed parts and the moving thumb on the screen. The
// toolkit takes the button press in a bar (WM_NCLBUTTONDOWN) and runs the
// interaction itself, sending the window the WM_VSCROLL / WM_HSCROLL messages
// the system would:
//
//   state            entered by                 while it lasts                     left by
//   idle (0)         -                          -                                  press in a bar
//   part bit         press on an arrow or a     the part is drawn pressed and      button release
//   (+ INSIDE)       page area: one scroll at   repeats (450 ms, then every        (anywhere), lost
//                    once                       50 ms) while the pointer is on it  capture, destroy
//   thumb drag       press on the thumb         the thumb follows the pointer,     as above; the
//                                               SB_THUMBTRACK per move             release sends
//                                                                                  SB_THUMBPOSITION
//
// During an interaction the window has the capture and a low-level mouse hook
// (which the system calls on this thread) turns every move and the release
// into WM_NCMOUSEMOVE and WM_NCLBUTTONUP for the window, wherever the pointer
// is. One interaction runs at a time, so its rectangles live in globals.
//
// An interaction always ends: on the release, when the window loses the
// capture to another, when it is destroyed, and from the hook when its window
// is gone; the hook, the timer and the state go together.
//
// While the system drags a thumb, GetScrollInfo answers the dragged position
// as nTrackPos; windows read it there on SB_THUMBTRACK and SB_THUMBPOSITION
// (a list view does, and scrolls by nothing else), since the message's 16
// bits cannot hold every position. During a thumb drag the toolkit runs, the
// GetScrollInfo detour answers scrollDragPosition in its place.
#include "render/diverted/scroll_bars.h"
#include "render/tracking/api_hooks.h"
#include "runtime/selected_object.h"
#include "render/diverted/diverted_dc.h"
#include "render/tracking/window_tracking.h"
#include <algorithm>
#include <windowsx.h>

extern "C" IMAGE_DOS_HEADER __ImageBase;

HHOOK scrollDragHook = nullptr;
HWND scrollDragWindow = nullptr;
RECT scrollThumbRect = {};
RECT scrollUpArrowRect = {}, scrollDownArrowRect = {}, scrollLeftArrowRect = {}, scrollRightArrowRect = {};
int32_t scrollGrabOffset = 0;
int32_t scrollDragPosition = 0;

namespace {

HBRUSH scrollTrackBrush = nullptr;  // the track's 2 x 2 pattern; kept for the process

// The track as the window system paints its own classic bars: where the 3D
// highlight is the window colour, a checker of the 3D face and the highlight
// (face at even-even points of the window), so that the track stands out from
// the window; else the scroll-bar colour.
HBRUSH trackBrush()
{
    if (!scrollTrackBrush) {
        const COLORREF highlight = GetSysColor(COLOR_3DHILIGHT);
        const bool checker = highlight == GetSysColor(COLOR_WINDOW);
        const COLORREF even = checker ? GetSysColor(COLOR_3DFACE) : GetSysColor(COLOR_SCROLLBAR);
        const COLORREF odd = checker ? highlight : even;
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP pattern = CreateCompatibleBitmap(screen, 2, 2);
        if (memory && pattern) {
            {
                SelectedObject selected(memory, pattern);
                SetPixel(memory, 0, 0, even);
                SetPixel(memory, 1, 1, even);
                SetPixel(memory, 1, 0, odd);
                SetPixel(memory, 0, 1, odd);
            }
            scrollTrackBrush = CreatePatternBrush(pattern);
        }
        if (pattern)
            DeleteObject(pattern);
        if (memory)
            DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }
    return scrollTrackBrush;
}

bool barShown(const SCROLLBARINFO &info)
{
    return !(info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN | STATE_SYSTEM_UNAVAILABLE));
}

bool pressedInside(int32_t state, int32_t part)
{
    return (state & part) && (state & SCROLLBAR_POINTER_INSIDE);
}

bool isDrag(int32_t state)
{
    return state == SCROLLBAR_DRAG_VERTICAL || state == SCROLLBAR_DRAG_HORIZONTAL;
}

// Both edges count.
bool inside(const RECT &r, POINT p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// ---- Geometry ------------------------------------------------------------------------------------

// The client area's position in the window.
POINT clientOffset(HWND window)
{
    RECT w = {};
    GetWindowRect(window, &w);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&w), 2);
    return {w.left < 0 ? -w.left : 0, w.top < 0 ? -w.top : 0};
}

// A screen point in window coordinates.
POINT toWindow(HWND window, POINT screen)
{
    ScreenToClient(window, &screen);
    const POINT o = clientOffset(window);
    return {screen.x + o.x, screen.y + o.y};
}

LPARAM packedCursor()
{
    POINT p = {};
    GetCursorPos(&p);
    return MAKELPARAM(p.x, p.y);
}

// One bar in window coordinates: `first` is the up or left arrow, `second` the down or right one.
struct BarGeometry {
    RECT bar, first, second, track, thumb;
    RECT before, after;  // the page areas either side of the thumb
};

bool barGeometry(HWND window, bool horizontal, BarGeometry *g, SCROLLBARINFO *infoOut = nullptr)
{
    SCROLLBARINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetScrollBarInfo(window, horizontal ? OBJID_HSCROLL : OBJID_VSCROLL, &info))
        return false;
    if (infoOut)
        *infoOut = info;
    const POINT o = clientOffset(window);
    RECT bar = info.rcScrollBar;
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&bar), 2);
    OffsetRect(&bar, o.x, o.y);
    g->bar = g->first = g->second = g->track = g->thumb = bar;
    if (horizontal) {
        const int arrow = GetSystemMetrics(SM_CYHSCROLL);
        g->first.right = bar.left + arrow;
        g->second.left = bar.right - arrow;
        g->track.left = g->first.right;
        g->track.right = g->second.left;
        g->thumb.left = bar.left + info.xyThumbTop;
        g->thumb.right = bar.left + info.xyThumbBottom;
        g->before = {g->first.right, bar.top, g->thumb.left, bar.bottom};
        g->after = {g->thumb.right, bar.top, g->second.left, bar.bottom};
    } else {
        const int arrow = GetSystemMetrics(SM_CYVSCROLL);
        g->first.bottom = bar.top + arrow;
        g->second.top = bar.bottom - arrow;
        g->track.top = g->first.bottom;
        g->track.bottom = g->second.top;
        g->thumb.top = bar.top + info.xyThumbTop;
        g->thumb.bottom = bar.top + info.xyThumbBottom;
        g->before = {bar.left, g->first.bottom, bar.right, g->thumb.top};
        g->after = {bar.left, g->thumb.bottom, bar.right, g->second.top};
    }
    return true;
}

// ---- Painting ------------------------------------------------------------------------------------

// The system's thumb is a raised box, not a push button: its outer edge is
// the 3D light colour and its inner one the highlight (a button's are the
// other way round).
void drawThumb(HDC dc, RECT thumb)
{
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

// One bar: arrows, track, thumb and the pressed page area.
void paintBar(HDC dc, int32_t state, const BarGeometry &g, bool horizontal, const RECT *dragThumb)
{
    const int32_t firstPart = horizontal ? SCROLLBAR_LEFT_ARROW : SCROLLBAR_UP_ARROW;
    const int32_t secondPart = horizontal ? SCROLLBAR_RIGHT_ARROW : SCROLLBAR_DOWN_ARROW;
    const UINT pushed = DFCS_PUSHED | DFCS_FLAT;
    RECT first = g.first, second = g.second, track = g.track;
    DrawFrameControl(dc, &first, DFC_SCROLL,
                     (horizontal ? DFCS_SCROLLLEFT : DFCS_SCROLLUP) | (pressedInside(state, firstPart) ? pushed : 0));
    DrawFrameControl(dc, &second, DFC_SCROLL,
                     (horizontal ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN) |
                         (pressedInside(state, secondPart) ? pushed : 0));
    if (HBRUSH brush = trackBrush())
        FillRect(dc, &track, brush);
    const int32_t drag = horizontal ? SCROLLBAR_DRAG_HORIZONTAL : SCROLLBAR_DRAG_VERTICAL;
    if (!(dragThumb && state == drag))
        drawThumb(dc, g.thumb);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    if (pressedInside(state, horizontal ? SCROLLBAR_PAGE_LEFT : SCROLLBAR_PAGE_UP))
        FillRect(dc, &g.before, black);
    else if (pressedInside(state, horizontal ? SCROLLBAR_PAGE_RIGHT : SCROLLBAR_PAGE_DOWN))
        FillRect(dc, &g.after, black);
}

// ---- The interaction -----------------------------------------------------------------------------

void startInteraction(HWND window)
{
    scrollDragWindow = window;
    SetCapture(window);
    if (!scrollDragHook)
        scrollDragHook =
            SetWindowsHookExW(WH_MOUSE_LL, scrollDragMouseHookProc, reinterpret_cast<HINSTANCE>(&__ImageBase), 0);
}

void startRepeat(TrackedWindow *t, HWND window)
{
    paintTrackedScrollBars(t, nullptr, 1);
    SetTimer(window, SCROLL_REPEAT_TIMER_ID, 450, scrollRepeatStartTimerProc);
}

// Ends whatever interaction runs: hook, timer, capture and state go together.
// repaint: the bars are painted once more (the pressed part or the dragged
// thumb is gone) when the window is still a shown, tracked one; a window
// on its way out (hidden first by DestroyWindow) is left alone.
void endInteraction(bool repaint = true)
{
    HWND window = scrollDragWindow;
    HHOOK hook = scrollDragHook;
    scrollDragHook = nullptr;
    scrollDragWindow = nullptr;
    if (hook)
        UnhookWindowsHookEx(hook);
    if (!window)
        return;
    KillTimer(window, SCROLL_REPEAT_TIMER_ID);
    TrackedWindow *t = IsWindow(window) ? trackedWindowOf(window) : nullptr;
    const bool wasRunning = t && t->scrollBarState != 0;
    if (t)
        t->scrollBarState = 0;
    if (GetCapture() == window)
        ReleaseCapture();
    if (repaint && wasRunning && trackedWindowOf(window) == t && IsWindowVisible(window))
        paintTrackedScrollBars(t, nullptr, 1);
}

void sendScroll(HWND window, bool horizontal, WORD code, int position = 0)
{
    SendMessageW(window, horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, WORD(position)), 0);
}

// pressedAt: the press's screen point, from its message. The pointer may have
// moved on by the time the message is handled (a hand pressing a thumb of a
// few pixels and dragging at once): the system's bar hit-tests where the
// button went down, and so does this.
void onPress(TrackedWindow *t, HWND window, bool horizontal, POINT pressedAt)
{
    BarGeometry g;
    if (!barGeometry(window, horizontal, &g))
        return;
    (horizontal ? scrollLeftArrowRect : scrollUpArrowRect) = g.first;
    (horizontal ? scrollRightArrowRect : scrollDownArrowRect) = g.second;
    scrollThumbRect = g.thumb;
    const POINT p = toWindow(window, pressedAt);
    const int32_t firstPart = horizontal ? SCROLLBAR_LEFT_ARROW : SCROLLBAR_UP_ARROW;
    const int32_t secondPart = horizontal ? SCROLLBAR_RIGHT_ARROW : SCROLLBAR_DOWN_ARROW;
    const int32_t beforePart = horizontal ? SCROLLBAR_PAGE_LEFT : SCROLLBAR_PAGE_UP;
    const int32_t afterPart = horizontal ? SCROLLBAR_PAGE_RIGHT : SCROLLBAR_PAGE_DOWN;
    // Page areas: across the thumb's width on a vertical bar, the arrow's height on a horizontal one.
    const bool across =
        horizontal ? p.y >= g.first.top && p.y <= g.first.bottom : p.x >= g.thumb.left && p.x <= g.thumb.right;
    const int trackLength = horizontal ? g.second.left - g.first.right : g.second.top - g.first.bottom;
    auto pressPart = [&](int32_t part, WORD code, bool page) {
        t->scrollBarState = part | SCROLLBAR_POINTER_INSIDE;
        startInteraction(window);
        sendScroll(window, horizontal, code);
        if (trackedWindowOf(window) != t)
            return;  // the scroll message destroyed the window
        startRepeat(t, window);
        if (page)
            SendMessageW(window, WM_NCMOUSEMOVE, 0, packedCursor());
    };
    if (inside(g.first, p)) {
        pressPart(firstPart, horizontal ? SB_LINELEFT : SB_LINEUP, false);
    } else if (inside(g.second, p)) {
        pressPart(secondPart, horizontal ? SB_LINERIGHT : SB_LINEDOWN, false);
    } else if (inside(g.thumb, p)) {
        // A bar with no room between its arrows has no track to drag along.
        if (trackLength <= 0)
            return;
        scrollGrabOffset = horizontal ? p.x - g.thumb.left : p.y - g.thumb.top;
        // Until the thumb moves, the drag is at the bar's present position: a
        // release without a move sends that, not the last drag's.
        SCROLLINFO info = {};
        info.cbSize = sizeof(info);
        info.fMask = SIF_POS;
        GetScrollInfo(window, horizontal ? SB_HORZ : SB_VERT, &info);
        scrollDragPosition = info.nPos;
        t->scrollBarState = horizontal ? SCROLLBAR_DRAG_HORIZONTAL : SCROLLBAR_DRAG_VERTICAL;
        startInteraction(window);
    } else if (across && inside(g.before, p)) {
        pressPart(beforePart, horizontal ? SB_PAGELEFT : SB_PAGEUP, true);
    } else if (across && inside(g.after, p)) {
        pressPart(afterPart, horizontal ? SB_PAGERIGHT : SB_PAGEDOWN, true);
    }
}

void onDragMove(TrackedWindow *t, HWND window, bool horizontal, POINT p)
{
    const RECT &first = horizontal ? scrollLeftArrowRect : scrollUpArrowRect;
    const RECT &second = horizontal ? scrollRightArrowRect : scrollDownArrowRect;
    const int start = horizontal ? first.right : first.bottom;
    const int end = horizontal ? second.left : second.top;
    LONG &lead = horizontal ? scrollThumbRect.left : scrollThumbRect.top;
    LONG &trail = horizontal ? scrollThumbRect.right : scrollThumbRect.bottom;
    const int size = trail - lead;
    int top = (horizontal ? p.x : p.y) - scrollGrabOffset;
    if (top < start)
        top = start;
    if (top + size > end)
        top = end - size;
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE;
    GetScrollInfo(window, horizontal ? SB_HORZ : SB_VERT, &info);
    // The system's arithmetic: the thumb's top travels the track less the
    // thumb, over the positions a page leaves (nMax - nPage + 1 at the far
    // end), so that a drag ends on the same row on a diverted window as on
    // any other and reaches both ends of the range.
    const int room = end - start - size;
    int position = info.nMin;  // nothing to scale by: the thumb stands at the start
    if (room > 0) {
        int range = info.nMax - info.nMin;
        if (info.nPage > 0)
            range -= int(info.nPage) - 1;
        position = info.nMin + MulDiv(top - start, std::max(range, 0), room);
    }
    // A pointer event can come twice (the hook's, then the queued message
    // the hook also saw): a thumb that stays where it is asks for nothing.
    if (top == lead && position == scrollDragPosition)
        return;
    lead = top;
    trail = top + size;
    scrollDragPosition = position;
    paintTrackedScrollBars(t, &scrollThumbRect, 1);
    sendScroll(window, horizontal, SB_THUMBTRACK, scrollDragPosition);
}

// Whether the pointer is on the pressed part; page areas are measured afresh,
// since the thumb may have moved towards the pointer.
bool pointerOnPart(HWND window, int32_t state, POINT p)
{
    if (state & SCROLLBAR_UP_ARROW)
        return inside(scrollUpArrowRect, p);
    if (state & SCROLLBAR_DOWN_ARROW)
        return inside(scrollDownArrowRect, p);
    if (state & SCROLLBAR_LEFT_ARROW)
        return inside(scrollLeftArrowRect, p);
    if (state & SCROLLBAR_RIGHT_ARROW)
        return inside(scrollRightArrowRect, p);
    const bool horizontal = state & (SCROLLBAR_PAGE_LEFT | SCROLLBAR_PAGE_RIGHT);
    BarGeometry g;
    if (!barGeometry(window, horizontal, &g))
        return false;
    if (state & SCROLLBAR_PAGE_UP)
        return p.x >= scrollUpArrowRect.left && p.x <= scrollUpArrowRect.right && p.y >= scrollUpArrowRect.bottom &&
               p.y <= g.thumb.top;
    if (state & SCROLLBAR_PAGE_DOWN)
        return p.y >= g.thumb.bottom && p.y <= scrollDownArrowRect.top;
    if (state & SCROLLBAR_PAGE_LEFT)
        return p.y >= scrollLeftArrowRect.top && p.y <= scrollLeftArrowRect.bottom &&
               p.x >= scrollLeftArrowRect.right && p.x <= g.thumb.left;
    if (state & SCROLLBAR_PAGE_RIGHT)
        return p.x >= g.thumb.right && p.x <= scrollRightArrowRect.left;
    return false;
}

void onMove(TrackedWindow *t, HWND window, POINT screen)
{
    const POINT p = toWindow(window, screen);
    const int32_t state = t->scrollBarState;
    if (state == SCROLLBAR_DRAG_VERTICAL || state == SCROLLBAR_DRAG_HORIZONTAL) {
        onDragMove(t, window, state == SCROLLBAR_DRAG_HORIZONTAL, p);
        return;
    }
    const bool on = pointerOnPart(window, state, p);
    const bool marked = state & SCROLLBAR_POINTER_INSIDE;
    if (on == marked)
        return;
    t->scrollBarState = on ? state | SCROLLBAR_POINTER_INSIDE : state & ~SCROLLBAR_POINTER_INSIDE;
    paintTrackedScrollBars(t, nullptr, 1);
}

void onRelease(TrackedWindow *t, HWND window)
{
    const int32_t state = t->scrollBarState;
    if (isDrag(state))
        sendScroll(window, state == SCROLLBAR_DRAG_HORIZONTAL, SB_THUMBPOSITION, scrollDragPosition);
    // The scroll message may have ended the interaction already (a lost
    // capture, the window destroyed); endInteraction copes with either.
    if (scrollDragWindow == window || scrollDragHook)
        endInteraction();
    else if (trackedWindowOf(window) == t)
        t->scrollBarState = 0;
}

}  // namespace

void paintTrackedScrollBars(TrackedWindow *t, const RECT *dragThumb, uint8_t report)
{
    HWND window = t->window;
    BarGeometry horizontal = {}, vertical = {};
    SCROLLBARINFO hInfo = {}, vInfo = {};
    const bool hasHorizontal = barGeometry(window, true, &horizontal, &hInfo) && barShown(hInfo);
    const bool hasVertical = barGeometry(window, false, &vertical, &vInfo) && barShown(vInfo);
    HDC dc = getDivertedDC(t, nullptr, BufferMode::Window, DCTaker::Toolkit);
    if (!dc || dc == t->nullDC)
        return;  // drawing is suspended: the buffer keeps what it had
    t->barsInBuffer = 0;
    if (!hasHorizontal && !hasVertical)
        return;
    // Our own drawing: not clipped to the visible region of the last real DC.
    SaveDC(dc);
    SelectClipRgn(dc, nullptr);
    const int32_t state = t->scrollBarState;
    if (hasHorizontal) {
        paintBar(dc, state, horizontal, true, dragThumb);
        t->barRects[0] = horizontal.bar;
        t->barsInBuffer |= BAR_HORIZONTAL;
    }
    if (hasVertical) {
        paintBar(dc, state, vertical, false, dragThumb);
        t->barRects[1] = vertical.bar;
        t->barsInBuffer |= BAR_VERTICAL;
    }
    if (hasHorizontal && hasVertical) {
        RECT corner = {horizontal.bar.right, vertical.bar.bottom, vertical.bar.right, horizontal.bar.bottom};
        FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
        t->barRects[2] = corner;
        t->barsInBuffer |= BAR_CORNER;
    }
    if (dragThumb && isDrag(state))
        drawThumb(dc, *dragThumb);
    RestoreDC(dc, -1);

    if (report == 1 && t->clientImage && !t->composing) {
        // What was painted, in client coordinates.
        RECT box = {};
        for (int i = 0; i < 3; ++i)
            if (t->barsInBuffer & (1 << i))
                UnionRect(&box, &box, &t->barRects[i]);
        POINT d = nonClientOffset(t);
        OffsetRect(&box, -d.x, -d.y);
        if (t->clientDC)
            SetWindowOrgEx(t->clientDC, 0, 0, nullptr);
        reportDrawnBox(t, box);
    }
}

int handleScrollBarMouse(TrackedWindow *t, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        if (wParam != HTVSCROLL && wParam != HTHSCROLL)
            return 0;
        // A press while another runs (a second button, a double click) starts afresh.
        if (scrollDragHook || t->scrollBarState != 0)
            endInteraction();
        onPress(t, window, wParam == HTHSCROLL, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 1;
    case WM_NCMOUSEMOVE:
        if (t->scrollBarState != 0)
            onMove(t, window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_NCLBUTTONUP:
        if (t->scrollBarState != 0)
            onRelease(t, window);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        // Input queued before the press was handled (a quick hand) passed
        // before the hook was there: it comes as the captured window's own
        // messages, which the interaction takes, as the system's tracking
        // loop takes them, instead of the window.
        if (t->scrollBarState == 0 || scrollDragWindow != window)
            return 0;
        if (message == WM_LBUTTONUP) {
            onRelease(t, window);
        } else {
            POINT screen = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(window, &screen);
            onMove(t, window, screen);
        }
        return 1;
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the release will never come here.
        if (scrollDragWindow == window && reinterpret_cast<HWND>(lParam) != window)
            endInteraction();
        return 0;
    case WM_NCDESTROY:
        if (scrollDragWindow == window)
            endInteraction(false);
        return 0;
    default:
        return 0;
    }
}

LRESULT CALLBACK scrollDragMouseHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && scrollDragWindow) {
        if (!IsWindow(scrollDragWindow)) {
            // The window went without telling us.
            endInteraction(false);
        } else {
            const MSLLHOOKSTRUCT *event = reinterpret_cast<const MSLLHOOKSTRUCT *>(lParam);
            if (wParam == WM_MOUSEMOVE)
                SendMessageW(scrollDragWindow, WM_NCMOUSEMOVE, 0, MAKELPARAM(event->pt.x, event->pt.y));
            else if (wParam == WM_LBUTTONUP)
                SendMessageW(scrollDragWindow, WM_NCLBUTTONUP, HTNOWHERE, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

VOID CALLBACK scrollRepeatStartTimerProc(HWND window, UINT, UINT_PTR, DWORD)
{
    SetTimer(window, SCROLL_REPEAT_TIMER_ID, 50, scrollRepeatTimerProc);
}

VOID CALLBACK scrollRepeatTimerProc(HWND window, UINT, UINT_PTR, DWORD)
{
    TrackedWindow *t = trackedWindowOf(window);
    if (!t)
        return;
    SendMessageW(window, WM_NCMOUSEMOVE, 0, packedCursor());
    if (trackedWindowOf(window) != t)
        return;
    const int32_t state = t->scrollBarState;
    if (!(state & SCROLLBAR_POINTER_INSIDE))
        return;
    struct Repeat {
        int32_t part;
        bool horizontal;
        WORD code;
        bool page;
    } static const repeats[] = {
        {SCROLLBAR_UP_ARROW, false, SB_LINEUP, false},    {SCROLLBAR_DOWN_ARROW, false, SB_LINEDOWN, false},
        {SCROLLBAR_LEFT_ARROW, true, SB_LINELEFT, false}, {SCROLLBAR_RIGHT_ARROW, true, SB_LINERIGHT, false},
        {SCROLLBAR_PAGE_UP, false, SB_PAGEUP, true},      {SCROLLBAR_PAGE_DOWN, false, SB_PAGEDOWN, true},
        {SCROLLBAR_PAGE_LEFT, true, SB_PAGELEFT, true},   {SCROLLBAR_PAGE_RIGHT, true, SB_PAGERIGHT, true},
    };
    for (const Repeat &r : repeats) {
        if (!(state & r.part))
            continue;
        sendScroll(window, r.horizontal, r.code);
        if (trackedWindowOf(window) != t)
            return;
        if (r.page) {
            SendMessageW(window, WM_NCMOUSEMOVE, 0, packedCursor());
            if (trackedWindowOf(window) != t)
                return;
        }
        paintTrackedScrollBars(t, nullptr, 1);
        return;
    }
}

BOOL WINAPI detourGetScrollInfo(HWND window, int bar, LPSCROLLINFO info)
{
    countApiHookCall(HOOK_GET_SCROLL_INFO);
    const BOOL result = trampolineGetScrollInfo(window, bar, info);
    // One comparison for every call that is not about the dragged bar.
    if (window != scrollDragWindow || !window || !result || !info || !(info->fMask & SIF_TRACKPOS))
        return result;
    const TrackedWindow *t = trackedWindowOf(window);
    const int32_t dragged = bar == SB_VERT ? SCROLLBAR_DRAG_VERTICAL : bar == SB_HORZ ? SCROLLBAR_DRAG_HORIZONTAL : 0;
    if (t && dragged && t->scrollBarState == dragged)
        info->nTrackPos = scrollDragPosition;
    return result;
}
