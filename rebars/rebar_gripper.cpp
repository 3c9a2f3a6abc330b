// rebar_gripper.cpp - the band gripper the toolkit draws in a rebar with an
// Office UI style, made to grip where it is drawn.
//
// The custom draw paints such a band's header itself (toolbars/toolbar_draw.cpp):
// the left end of the band toolbar's strip and the gripper dots, about 7
// pixels wide, in the middle of the room the rebar keeps left of the band's
// window. The rebar hit-tests only its own 3-pixel gripper there (2 to 4
// pixels from the band's left under Wine), where the dots are not. So in
// such a rebar the whole header, from the rebar's gripper to the band's
// window, is the gripper:
//
//   - a press there reaches the rebar as a press on the first column of its
//     gripper, and each move and the release of the drag it starts are moved
//     by the same distance: the band follows the pointer from the point
//     pressed. (Pressed at its first column, Wine's rebar also moves the band
//     as far as the pointer; pressed further right, it moves the band twice
//     that offset further.)
//   - RB_HITTEST answers RBHT_GRABBER there, and the pointer shows the
//     rebar's gripper cursor.
//
// A plain rebar draws its own gripper where it hit-tests it and is left alone.
#include "rebars/rebar.h"

namespace {

// RB_HITTEST as the rebar itself answers it, past the subclass's own answer.
bool askingTheRebar = false;

int nativeHitTest(HWND rebar, POINT point, UINT *flags)
{
    RBHITTESTINFO hit = {};
    hit.pt = point;
    askingTheRebar = true;
    const int band = int(SendMessageW(rebar, RB_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    askingTheRebar = false;
    *flags = hit.flags;
    return band;
}

// Where a point of a drawn header grips: the band and the first column of
// the rebar's own gripper. False outside every drawn header.
bool gripAt(HWND rebar, POINT point, int *band, LONG *gripperLeft)
{
    const RebarRecord *record = findRebarOfWindow(rebar);
    if (!record || !record->uiStyle || (GetWindowLongPtrW(rebar, GWL_STYLE) & CCS_VERT))
        return false;
    UINT flags = 0;
    const int index = nativeHitTest(rebar, point, &flags);
    if (index < 0 || (flags != RBHT_NOWHERE && flags != RBHT_GRABBER))
        return false;
    RECT rect = {};
    if (!SendMessageW(rebar, RB_GETRECT, WPARAM(index), reinterpret_cast<LPARAM>(&rect)) || !PtInRect(&rect, point))
        return false;
    // The header ends where the band's window begins (or, without one, where
    // the rebar's border of the band does).
    LONG headerRight = rect.left;
    REBARBANDINFOW info;
    RECT child = {};
    if (getRebarBand(rebar, index, RBBIM_CHILD, &info) && info.hwndChild && GetWindowRect(info.hwndChild, &child)) {
        MapWindowPoints(nullptr, rebar, reinterpret_cast<POINT *>(&child), 2);
        headerRight = child.left;
    } else {
        RECT borders = {};
        SendMessageW(rebar, RB_GETBANDBORDERS, WPARAM(index), reinterpret_cast<LPARAM>(&borders));
        headerRight = rect.left + borders.left;
    }
    if (point.x >= headerRight)
        return false;
    // A band without a gripper of the rebar's has no header drawn as one.
    for (LONG x = rect.left; x <= point.x; ++x) {
        UINT at = 0;
        if (nativeHitTest(rebar, POINT{x, point.y}, &at) == index && at == RBHT_GRABBER) {
            *band = index;
            *gripperLeft = x;
            return true;
        }
    }
    return false;
}

LPARAM movedBy(LPARAM lParam, int dx)
{
    return MAKELPARAM(int16_t(LOWORD(lParam)) - dx, HIWORD(lParam));
}

}  // namespace

bool rebarGripperMessage(HWND rebar, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result)
{
    RebarRecord *record = findRebarOfWindow(rebar);
    if (!record)
        return false;
    switch (message) {
    case RB_HITTEST: {
        auto *hit = reinterpret_cast<RBHITTESTINFO *>(lParam);
        if (askingTheRebar || !hit)
            return false;
        *result = DefSubclassProc(rebar, message, wParam, lParam);
        int band = -1;
        LONG gripperLeft = 0;
        if (hit->flags == RBHT_NOWHERE && gripAt(rebar, hit->pt, &band, &gripperLeft)) {
            hit->flags = RBHT_GRABBER;
            hit->iBand = band;
            *result = band;
        }
        return true;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        record->gripShift = 0;
        const POINT point = {int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam))};
        int band = -1;
        LONG gripperLeft = 0;
        if (!gripAt(rebar, point, &band, &gripperLeft))
            return false;
        record->gripShift = point.x - gripperLeft;
        *result = DefSubclassProc(rebar, message, wParam, movedBy(lParam, record->gripShift));
        // A press the rebar did not take for a drag moves nothing later.
        if (GetCapture() != rebar)
            record->gripShift = 0;
        return true;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        if (!record->gripShift)
            return false;
        if (GetCapture() != rebar) {
            record->gripShift = 0;
            return false;
        }
        *result = DefSubclassProc(rebar, message, wParam, movedBy(lParam, record->gripShift));
        if (message == WM_LBUTTONUP)
            record->gripShift = 0;
        return true;
    case WM_CAPTURECHANGED:
        record->gripShift = 0;
        return false;
    case WM_SETCURSOR: {
        if (LOWORD(lParam) != HTCLIENT || reinterpret_cast<HWND>(wParam) != rebar)
            return false;
        POINT point = {};
        GetCursorPos(&point);
        ScreenToClient(rebar, &point);
        int band = -1;
        LONG gripperLeft = 0;
        if (!gripAt(rebar, point, &band, &gripperLeft))
            return false;
        SetCursor(rebarGripperCursor);
        *result = TRUE;
        return true;
    }
    }
    return false;
}
