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
// Pressing and dragging the bars is still the window system's: it draws the
// pressed parts itself, and the position the window then sets comes through
// SetScrollInfo into the buffer. handleScrollBarMouse is where the toolkit's
// own interaction (auto-repeat, thumb drag with a low-level mouse hook) is to
// take the messages; until it exists it consumes nothing.
#include "render/scroll_bars.h"
#include "render/diverted_dc.h"
#include "render/window_tracking.h"

HHOOK scrollDragHook = nullptr;

namespace {

HBRUSH scrollTrackBrush = nullptr;  // 2 x 2 pattern of button face and highlight; kept for the process

HBRUSH trackBrush()
{
    if (!scrollTrackBrush) {
        const COLORREF track = GetSysColor(COLOR_BTNFACE);
        const COLORREF white = GetSysColor(COLOR_BTNHIGHLIGHT);
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP pattern = CreateCompatibleBitmap(screen, 2, 2);
        if (memory && pattern) {
            HGDIOBJ old = SelectObject(memory, pattern);
            SetPixel(memory, 0, 0, track);
            SetPixel(memory, 1, 1, track);
            SetPixel(memory, 1, 0, white);
            SetPixel(memory, 0, 1, white);
            SelectObject(memory, old);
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

bool pressedInside(const TrackedWindow *t, int32_t part)
{
    return (t->scrollBarState & part) && (t->scrollBarState & SCROLLBAR_POINTER_INSIDE);
}

// The thumb is a raised box, as the system draws it.
void drawThumb(HDC dc, RECT thumb)
{
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

// One bar in window coordinates: arrows, track, thumb and the pressed page area.
void paintBar(HDC dc, const TrackedWindow *t, const SCROLLBARINFO &info, const POINT &windowOrigin, bool horizontal,
              const RECT *dragThumb, RECT *barOut)
{
    RECT bar = info.rcScrollBar;
    OffsetRect(&bar, -windowOrigin.x, -windowOrigin.y);
    *barOut = bar;
    RECT first = bar, second = bar, track = bar, thumb = bar;
    if (horizontal) {
        const int arrow = GetSystemMetrics(SM_CYHSCROLL);
        first.right = bar.left + arrow;
        second.left = bar.right - arrow;
        track.left = first.right;
        track.right = second.left;
        thumb.left = bar.left + info.xyThumbTop;
        thumb.right = bar.left + info.xyThumbBottom;
    } else {
        const int arrow = GetSystemMetrics(SM_CYVSCROLL);
        first.bottom = bar.top + arrow;
        second.top = bar.bottom - arrow;
        track.top = first.bottom;
        track.bottom = second.top;
        thumb.top = bar.top + info.xyThumbTop;
        thumb.bottom = bar.top + info.xyThumbBottom;
    }
    const int32_t firstPart = horizontal ? SCROLLBAR_LEFT_ARROW : SCROLLBAR_UP_ARROW;
    const int32_t secondPart = horizontal ? SCROLLBAR_RIGHT_ARROW : SCROLLBAR_DOWN_ARROW;
    const UINT pushed = DFCS_PUSHED | DFCS_FLAT;
    DrawFrameControl(dc, &first, DFC_SCROLL,
                     (horizontal ? DFCS_SCROLLLEFT : DFCS_SCROLLUP) | (pressedInside(t, firstPart) ? pushed : 0));
    DrawFrameControl(dc, &second, DFC_SCROLL,
                     (horizontal ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN) | (pressedInside(t, secondPart) ? pushed : 0));
    if (HBRUSH brush = trackBrush())
        FillRect(dc, &track, brush);
    const int32_t drag = horizontal ? SCROLLBAR_DRAG_HORIZONTAL : SCROLLBAR_DRAG_VERTICAL;
    if (!(dragThumb && t->scrollBarState == drag))
        drawThumb(dc, thumb);
    // The pressed page area is black.
    RECT before = track, after = track;
    if (horizontal) {
        before.right = thumb.left;
        after.left = thumb.right;
    } else {
        before.bottom = thumb.top;
        after.top = thumb.bottom;
    }
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    if (pressedInside(t, horizontal ? SCROLLBAR_PAGE_LEFT : SCROLLBAR_PAGE_UP))
        FillRect(dc, &before, black);
    else if (pressedInside(t, horizontal ? SCROLLBAR_PAGE_RIGHT : SCROLLBAR_PAGE_DOWN))
        FillRect(dc, &after, black);
}

} // namespace

void paintTrackedScrollBars(TrackedWindow *t, const RECT *dragThumb, uint8_t report)
{
    HWND window = t->window;
    RECT windowRect;
    if (!GetWindowRect(window, &windowRect))
        return;
    const POINT origin = {windowRect.left, windowRect.top};
    SCROLLBARINFO horizontal = {}, vertical = {};
    horizontal.cbSize = vertical.cbSize = sizeof(SCROLLBARINFO);
    const bool hasHorizontal = GetScrollBarInfo(window, OBJID_HSCROLL, &horizontal) && barShown(horizontal);
    const bool hasVertical = GetScrollBarInfo(window, OBJID_VSCROLL, &vertical) && barShown(vertical);
    HDC dc = getDivertedDC(t, nullptr, BUFFER_WINDOW, 0, 0);
    if (!dc || dc == t->nullDC)
        return;  // drawing is suspended: the buffer keeps what it had
    t->barsInBuffer = 0;
    if (!hasHorizontal && !hasVertical)
        return;
    // Our own drawing: not clipped to the visible region of the last real DC.
    SaveDC(dc);
    SelectClipRgn(dc, nullptr);
    if (hasHorizontal) {
        paintBar(dc, t, horizontal, origin, true, dragThumb, &t->barRects[0]);
        t->barsInBuffer |= 1;
    }
    if (hasVertical) {
        paintBar(dc, t, vertical, origin, false, dragThumb, &t->barRects[1]);
        t->barsInBuffer |= 2;
    }
    if (hasHorizontal && hasVertical) {
        RECT corner = {t->barRects[0].right, t->barRects[1].bottom, t->barRects[1].right, t->barRects[0].bottom};
        FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
        t->barRects[2] = corner;
        t->barsInBuffer |= 4;
    }
    if (dragThumb && (t->scrollBarState == SCROLLBAR_DRAG_HORIZONTAL || t->scrollBarState == SCROLLBAR_DRAG_VERTICAL)) {
        drawThumb(dc, *dragThumb);
    }
    RestoreDC(dc, -1);

    if (report == 1 && t->clientImage && t->composing == 0) {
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

int handleScrollBarMouse(TrackedWindow *, HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}
