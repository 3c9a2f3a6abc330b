// menu_repaint.cpp - the repaint behind drop-downs that move or close while
// desktop composition is off (the system then saves no bits under a
// switching drop-down); see menu_bar.h.
//
// The walk goes down the z-order of the top-level windows from the top (or
// from below a given window) and redraws each visible window that shows
// through the remaining rectangle, which shrinks by every window that covers
// a full side of it and ends at the first that covers all of it. Windows of
// this process repaint at once, so no stale pixels stay while the menu is
// open; a window of another process is only invalidated: it repaints in its
// own time, and a hung one cannot block the menu.
#include "menus/menu_bar.h"
#include "menus/menu_tracking.h"

namespace {

struct RedrawWalk {
    HWND below = nullptr;  // start below this window; 0: at the top
    int reached = 0;
    RECT remaining = {};
};

}  // namespace

BOOL CALLBACK redrawCoveredWindowEnumProc(HWND window, LPARAM parameter)
{
    auto *walk = reinterpret_cast<RedrawWalk *>(parameter);
    if (!walk->below || walk->below == window)
        walk->reached = 1;
    if (!walk->reached || window == walk->below || !IsWindowVisible(window))
        return TRUE;
    RECT bounds, meet;
    if (!GetWindowRect(window, &bounds) || !IntersectRect(&meet, &bounds, &walk->remaining))
        return TRUE;
    RECT client = meet;
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&client), 2);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    UINT flags = RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME;
    if (process == GetCurrentProcessId())
        flags |= RDW_UPDATENOW | RDW_ERASENOW;
    RedrawWindow(window, &client, nullptr, flags);
    if (EqualRect(&meet, &walk->remaining))
        return FALSE;
    RECT rest;
    if (SubtractRect(&rest, &walk->remaining, &meet))
        walk->remaining = rest;
    return TRUE;
}

int repaintWindowsUnderRect(const RECT &rect, HWND window)
{
    if (IsRectEmpty(&rect))
        return 0;
    RedrawWalk walk;
    walk.below = window;
    walk.remaining = rect;
    EnumWindows(redrawCoveredWindowEnumProc, reinterpret_cast<LPARAM>(&walk));
    return 0;
}

int repaintUncoveredMenuArea(HWND popup)
{
    MenuSession &session = menuSession();
    {
        MenuLockHolder lock;
        const MenuRecord *tracked = session.trackedMenuRecord;
        if (!isMenuRecord(tracked) || !tracked->dropDown || session.menuScrolling || session.scrollRequested ||
            session.previousPopupWidth == 0)
            return 0;
    }
    RECT now;
    if (!GetWindowRect(popup, &now))
        return 0;
    if (now.left == session.previousPopupX && now.top == session.previousPopupY)
        return 0;
    const RECT before = session.previousPopupRect();
    const bool meet =
        before.left <= now.right && now.left <= before.right && before.top <= now.bottom && now.top <= before.bottom;
    if (meet) {
        if (before.left < now.left)
            repaintWindowsUnderRect(RECT{before.left, before.top, now.left, before.bottom}, popup);
        if (now.right < before.right)
            repaintWindowsUnderRect(RECT{now.right, before.top, before.right, before.bottom}, popup);
        if (now.bottom < before.bottom)
            repaintWindowsUnderRect(RECT{before.left, now.bottom, before.right, before.bottom}, popup);
        if (before.top < now.top)
            repaintWindowsUnderRect(RECT{before.left, before.top, before.right, now.top}, popup);
    } else {
        RECT all = before;
        if (before.top < now.top && before.left < now.left)
            all.bottom -= 1;
        else if (before.top > now.top && before.left < now.left)
            all.top += 1;
        repaintWindowsUnderRect(all, popup);
    }
    session.forgetPreviousPopupRect();
    return 0;
}

int flushMenuRedrawRect()
{
    MenuSession &session = menuSession();
    const RECT before = session.previousPopupRect();
    repaintWindowsUnderRect(before, nullptr);
    session.forgetPreviousPopupRect();
    return 0;
}
