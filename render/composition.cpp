// composition.cpp - the composition of a page's tracked children, in its
// least form: standard controls are not diverted yet and paint themselves on
// the screen.
//
// A page's child windows carry WS_EX_TRANSPARENT, so the page's one copy to
// the screen is not clipped around them and covers them. Until their pictures
// are composed into the buffer, each tracked child that the paint covers is
// invalidated here, so that it paints itself again over the page once the
// page's paint has ended. PanelEx windows on the page are painted by the page
// painting itself, and are left alone. The walk uses the page's own records
// and rectangles, so a paint of a small area costs little however many
// children the page holds.
//
// Toolbars are the one kind handled further: the background under a toolbar
// goes into its window buffer when it has one, and a toolbar whose custom
// draw asked for the composition is not invalidated again.
//
// The whole composition (buffers of diverted windows copied in, group boxes
// printed, repaint decisions, the caret) replaces this file with diverted
// rendering.
#include "render/composition.h"
#include "render/window_tracking.h"

int composeTrackedChildren(TrackedWindow *container, HWND coordinateWindow, HDC drawingDC, const RECT *clip)
{
    RECT area;
    if (clip)
        area = *clip;
    else if (GetClipBox(drawingDC, &area) == NULLREGION)
        return 0;
    TrackedWindow *coordinates = container->window == coordinateWindow ? container : trackedWindowOf(coordinateWindow);
    POINT offset = {0, 0};  // container client -> coordinate window client
    if (coordinates && coordinates != container)
        offset = trackedClientOffset(container, coordinates);
    else if (!coordinates)
        MapWindowPoints(container->window, coordinateWindow, &offset, 1);
    for (TrackedWindow *child : container->children) {
        if (child->kind == TRACKED_PANELEX || !child->shown)
            continue;
        RECT r = child->windowRect;
        OffsetRect(&r, offset.x, offset.y);
        RECT meets;
        if (!IntersectRect(&meets, &r, &area))
            continue;
        // Into the child's client coordinates; its frame lies outside them.
        OffsetRect(&meets, -(child->clientRect.left + offset.x), -(child->clientRect.top + offset.y));
        if (child->kind == TRACKED_TOOLBAR) {
            // A toolbar's custom draw copies its item backgrounds from its
            // window buffer: the composed background under it goes there
            // first. While the custom draw itself asked for this composition
            // the toolbar is in the middle of its paint and is not redrawn.
            if (child->windowDC)
                BitBlt(child->windowDC, meets.left, meets.top, meets.right - meets.left, meets.bottom - meets.top,
                       drawingDC, meets.left + child->clientRect.left + offset.x,
                       meets.top + child->clientRect.top + offset.y, SRCCOPY);
            if (child->inCustomDrawRefresh)
                continue;
        }
        RedrawWindow(child->window, &meets, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    return 0;
}

int composeScrollBarBox(TrackedWindow *panelExTracked, PanelExPage *page, HWND coordinateWindow, HDC drawingDC)
{
    // No page has auto-scroll bars yet.
    return 0;
}
