// rebar_layout.cpp - rebar bands laid out in the height of their parent:
// fill-height bands, resizable bands with their edge drags, toolbar bands
// that follow their toolbar's rows, and the bar host's sizing branches.
//
// Sections: layout / measuring and resizing rows / the edge drag / the band
// drag / host branches.
//
// Edge drag of a resizable band (bandResizeMouseHookProc):
//
//   state     enters on                              leaves on
//   idle      (start), button up                     pointer within 2 px of an edge: hover
//   hover     pointer on an edge zone                pointer off every zone: idle;
//                                                    button down: pressed
//   pressed   button down in a zone (capture taken)  button up: idle
//
// The hover test runs only while idle and while the host is not being sized,
// and nothing runs during a native band drag. A row is laid out once per
// change: an edge drag resizes only when the pointer's y changed, and a band
// drag lays out only when the dragged band's index or the row count changed.
#include "rebars/rebar.h"
#include "toolbars/toolbars_for_rebars.h"
#include "core/toolkit.h"

#include <algorithm>
#include <vector>

// Sizes rebar bands by writing their minimum child height and letting the rebar arrange the rows
// from it. Work comes in three ways: the host's size and notify branches, a mouse hook that tests
// and drags the edges of resizable bands, and a second hook that runs during a native band drag.
// They end in layoutRebarBands, which deals out the parent's height, or in resizeRebarRow, which
// moves one edge. The drags share rebarDragParent, and a band drag shuts the edge hook out through
// bandDrag.rebar. hostWindowSizing stops hover tests and selects the lighter repaint while the
// host changes size.
HCURSOR rebarEdgeCursor = nullptr;
HCURSOR rebarSizeNSCursor = nullptr;
HCURSOR rebarGripperCursor = nullptr;

// Must run before the hooks or the gripper code set a cursor, since SetCursor with a null handle
// hides the pointer. These are shared system cursors, so nobody destroys them.
void loadRebarCursors()
{
    rebarEdgeCursor = LoadCursorW(nullptr, IDC_SIZENS);
    rebarSizeNSCursor = LoadCursorW(nullptr, IDC_SIZENS);
    rebarGripperCursor = LoadCursorW(nullptr, IDC_SIZEWE);
}

namespace {

// Shared state of the drags, on the user-interface thread.
bool hostWindowSizing = false;

// Chosen by hoverTest and read by bandResizeCursorHookProc, which puts the matching shape back at
// each WM_SETCURSOR.
enum CursorState { CURSOR_NONE, CURSOR_HOVER, CURSOR_PRESSED };
// The edge being dragged. rebar, bottomEdge and lastY are filled at the press and mean something
// only while bandResizeIndex is not -1; that index, not this struct, says whether a drag is on.
struct EdgeDrag {
    HWND rebar = nullptr;
    bool bottomEdge = false;
    // In client coordinates of the rebar's parent. Starting at the press, it keeps a click without
    // vertical movement from resizing anything.
    int lastY = 0;
    CursorState cursor = CURSOR_NONE;
} edgeDrag;
// Non-null also serves hoverTest as the sign that the pointer was last seen on an edge, so that
// the arrow is restored once on leaving and not at each mouse move.
HHOOK bandResizeCursorHook = nullptr;

// A native band drag in progress. The band is kept by its id because its index changes as it is
// dragged past others; RB_IDTOINDEX gives the current index when needed.
struct BandDrag {
    HWND rebar = nullptr;  // the rebar whose band is dragged; 0 while no band drag is on
    UINT bandId = 0;
    int lastIndex = -1;
    int lastRows = 0;
} bandDrag;
// Set at the start of either drag: the window whose client area the edge drag measures in, and the
// one the band drag passes to layoutRebarBands.
HWND rebarDragParent = nullptr;
HHOOK rebarDragHook = nullptr;

bool hasFillBit(UINT style)
{
    return (style & BANDSTYLE_FILLHEIGHT) != 0;
}

bool hasFillOrResizeBit(UINT style)
{
    return (style & (BANDSTYLE_FILLHEIGHT | BANDSTYLE_RESIZABLE)) != 0;
}

// Bands of one row share their top and their bottom. The top alone does not
// tell rows apart when a fill row has shrunk to nothing: the next row then
// starts where the empty one does.
bool sameRow(const RECT &a, const RECT &b)
{
    return a.top == b.top && a.bottom == b.bottom;
}

// In client coordinates of the rebar; hoverTest maps the result to the parent before comparing it
// with the pointer.
RECT bandRect(HWND rebar, int index)
{
    RECT rect = {};
    SendMessageW(rebar, RB_GETRECT, WPARAM(index), reinterpret_cast<LPARAM>(&rect));
    return rect;
}

int bandCount(HWND rebar)
{
    return int(SendMessageW(rebar, RB_GETBANDCOUNT, 0, 0));
}

// Takes info by value, so the caller's copy keeps the old height. The rebar takes over whichever
// fields info.fMask names, so the other fields must still hold what was read from the band.
void setMinChildHeight(HWND rebar, int index, REBARBANDINFOW info, int height)
{
    // A negative height would wrap to a huge unsigned band height.
    info.cyMinChild = UINT(std::max(height, 0));
    SendMessageW(rebar, RB_SETBANDINFOW, WPARAM(index), reinterpret_cast<LPARAM>(&info));
}

// The top of the highest visible window of the parent (other than the rebar)
// that the vertical line x = client.right / 2 crosses; -1 for none. This is
// where a scan of the line from the top would first meet another window.
int firstWindowBelow(HWND parent, HWND rebar, const RECT &client)
{
    struct Scan {
        HWND parent, rebar;
        POINT line;  // x of the line, bottom of the client area
        int top;
    } scan = {parent, rebar, {client.right / 2, client.bottom}, -1};
    // EnumChildWindows visits grandchildren too, hence the GetParent test in the callback:
    // controls inside a panel must not count, only the panel itself. Returning TRUE goes on to the
    // next window.
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) -> BOOL {
            auto *s = reinterpret_cast<Scan *>(data);
            if (child == s->rebar || GetParent(child) != s->parent || !IsWindowVisible(child))
                return TRUE;
            RECT rect;
            GetWindowRect(child, &rect);
            MapWindowPoints(nullptr, s->parent, reinterpret_cast<POINT *>(&rect), 2);
            // Skips windows the line misses: beside it, wholly above the client area, or starting
            // below its bottom.
            if (s->line.x < rect.left || s->line.x >= rect.right || rect.bottom <= 0 || rect.top > s->line.y)
                return TRUE;
            // A window that begins above the client area is met at 0. That also keeps -1 free to
            // mean that none was found.
            int top = std::max<int>(rect.top, 0);
            if (s->top < 0 || top < s->top)
                s->top = top;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&scan));
    return scan.top;
}

}  // namespace

// ---- Layout ---------------------------------------------------------------------------------

int layoutRebarBands(HWND parent)
{
    // Each pass first gives fill bands the free height, then evens out resizable bands that share
    // a row. The fixed limit ends the loop even if heights never settle.
    for (int pass = 0; pass < 64; ++pass) {  // a band given back its own height asks for one more pass
        RebarRecord *rebar = nullptr;
        for (RebarRecord &record : rebarList)
            if (record.parent == parent) {
                rebar = &record;
                break;
            }
        if (!rebar)
            return 0;
        HWND window = rebar->window;
        const int count = bandCount(window);
        const UINT fields = RBBIM_STYLE | RBBIM_CHILDSIZE | RBBIM_ID | RBBIM_LPARAM;

        // Fill pass.
        for (int k = 0; k < count; ++k) {
            REBARBANDINFOW info;
            if (!getRebarBand(window, k, fields, &info) || !hasFillBit(info.fStyle))
                continue;
            RebarBandRecord *record = bandRecordOf(info.lParam);
            // The band is named by its id here and looked up again below, so the height is written
            // to the band's current index.
            int others = measureOtherRebarRows(window, int(info.wID));
            int index = int(SendMessageW(window, RB_IDTOINDEX, info.wID, 0));
            REBARBANDINFOW sizes;
            if (index < 0 || !getRebarBand(window, index, RBBIM_CHILDSIZE, &sizes))
                continue;
            RECT client = {};
            GetClientRect(parent, &client);
            // The room to leave free under the rebar. A window found below gives it afresh, and
            // the first such value is kept in the band's record for later layouts that find no
            // window there.
            int below = record ? record->spaceBelow : 0;
            int top = firstWindowBelow(parent, window, client);
            if (top >= 0) {
                below = client.bottom - top + 5;
                if (record && record->spaceBelow == 0)
                    record->spaceBelow = below;
            }
            // With a client bottom of 600, a window below at 580 and other rows of 30, below is
            // 600 - 580 + 5 = 25 and the band gets 600 - 25 - 30 = 545. When the parent is too low
            // the result is negative and becomes 0.
            setMinChildHeight(window, index, sizes, client.bottom - below - others);
        }

        // Resize pass.
        bool again = false;
        // Stops at the first band given back its own height: that write moves the rows, so the
        // remaining bands are judged afresh in the next pass.
        for (int k = 0; k < count && !again; ++k) {
            REBARBANDINFOW info;
            if (!getRebarBand(window, k, fields, &info) || !(info.fStyle & BANDSTYLE_RESIZABLE))
                continue;
            RebarBandRecord *record = bandRecordOf(info.lParam);
            RECT own = bandRect(window, k);
            bool partnered = false;
            for (int i = 0; i < count; ++i) {
                if (i == k)
                    continue;
                REBARBANDINFOW other;
                if (!getRebarBand(window, i, RBBIM_STYLE | RBBIM_CHILDSIZE | RBBIM_ID, &other) ||
                    !hasFillOrResizeBit(other.fStyle) || !sameRow(bandRect(window, i), own))
                    continue;
                partnered = true;
                // Saved only while nothing is saved yet. Later layouts find the borrowed height in
                // info.cyMinChild, and storing that would lose the band's own.
                if (record && record->savedHeight == 0)
                    record->savedHeight = int32_t(info.cyMinChild);
                // The band takes the height of its fill or resizable partner in the row. With
                // several partners the last one's height stays.
                info.cyMinChild = other.cyMinChild;
                SendMessageW(window, RB_SETBANDINFOW, WPARAM(k), reinterpret_cast<LPARAM>(&info));
            }
            // The partner has left the row. A band of 40 that was raised to 120 gets its 40 back,
            // and another pass lets a fill band take up the freed room. Clearing savedHeight keeps
            // this from repeating in that pass.
            if (!partnered && record && record->savedHeight != 0) {
                setMinChildHeight(window, k, info, record->savedHeight);
                record->savedHeight = 0;
                again = true;
            }
        }
        if (!again)
            return 0;
    }
    return 0;
}

// Rebars hosted on a PanelEx page follow the page's width at its WM_SIZE (the
// containers call this through the render seam).
void layoutPageRebars(HWND page)
{
    for (RebarRecord &rebar : rebarList) {
        if (rebar.parent != page)
            continue;
        // Done once per rebar, with -1 marking it done. The call replaces the whole extended
        // style, so bits set before are dropped.
        if (!rebar.firstSized) {
            if (rebar.composited)
                SetWindowLongPtrW(rebar.window, GWL_EXSTYLE, WS_EX_COMPOSITED | WS_EX_TOOLWINDOW);
            rebar.firstSized = -1;
        }
        int height = int(SendMessageW(rebar.window, RB_GETBARHEIGHT, 0, 0));
        RECT client;
        GetClientRect(page, &client);
        // Drawing is off while the rebar is moved and its bands change, so the steps in between
        // are not seen. Turning it on again paints nothing by itself, hence the RedrawWindow
        // below.
        SendMessageW(rebar.window, WM_SETREDRAW, 0, 0);
        MoveWindow(rebar.window, 0, 0, client.right, height, FALSE);
        layoutRebarBands(page);
        SendMessageW(rebar.window, WM_SETREDRAW, 1, 0);
        if (!rebar.composited)
            RedrawWindow(rebar.window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

// ---- Measuring and resizing rows ------------------------------------------------------------

int measureOtherRebarRows(HWND rebar, int bandId)
{
    // Adds up the heights of the rows that do not hold the given band, borders included. A row is
    // counted at its first shown band, and the given band's own row is taken out again if an
    // earlier band had added it.
    int own = int(SendMessageW(rebar, RB_IDTOINDEX, WPARAM(bandId), 0));
    int lastTop = -1, total = 0;
    const int count = bandCount(rebar);
    for (int i = 0; i < count; ++i) {
        REBARBANDINFOW info;
        if (!getRebarBand(rebar, i, RBBIM_LPARAM | RBBIM_STYLE, &info))
            continue;
        RebarBandRecord *record = bandRecordOf(info.lParam);
        // Skipped before lastTop is updated, so a hidden band neither counts as a row nor splits
        // one.
        if ((record && !record->visible) || (info.fStyle & RBBS_HIDDEN))
            continue;
        RECT rect = bandRect(rebar, i);
        RECT borders = {};
        // Rows of 30 and 50 with the given band second in the lower one give 30 + 50 - 50 = 30. If
        // it comes first in that row, nothing is added for it, and the bands after it share its
        // top and are passed over.
        if ((i != own && rect.top != lastTop) || (i == own && rect.top == lastTop)) {
            SendMessageW(rebar, RB_GETBANDBORDERS, WPARAM(i), reinterpret_cast<LPARAM>(&borders));
            int row = int(SendMessageW(rebar, RB_GETROWHEIGHT, WPARAM(i), 0)) + borders.top + borders.bottom;
            total += i != own ? row : -row;
        }
        lastTop = rect.top;
    }
    return total;
}

// Moves one edge of a band's row to y. In both branches a positive delta makes the row higher. y
// comes in the parent's client coordinates and is compared with band rectangles of the rebar,
// which agree because the host branch places the rebar at 0, 0.
int resizeRebarRow(HWND rebar, int index, bool bottomEdge, int y)
{
    RECT own = bandRect(rebar, index);
    const int height = own.bottom - own.top;
    const int count = bandCount(rebar);
    // The tallest minimum among the row's fixed bands, which the drag must not undercut; 0 when
    // the row has none.
    int minimum = 0;
    for (int i = 0; i < count; ++i) {
        REBARBANDINFOW info;
        if (bandRect(rebar, i).top == own.top && getRebarBand(rebar, i, RBBIM_STYLE | RBBIM_CHILDSIZE, &info) &&
            !hasFillOrResizeBit(info.fStyle))
            minimum = std::max(minimum, int(info.cyMinChild));
    }
    // Keeps the row's height less 4 from falling below the minimum. With height 54, minimum 40 and
    // delta -20, least is 40 + 4 - 54 = -10, which lies between -20 and 0 and is used. When least
    // lies outside that span, as in a row already too low, the edge stays put.
    auto applyMinimum = [&](int delta) {
        if (height - 4 + delta < minimum) {
            int least = minimum + 4 - height;
            delta = (least >= std::min(delta, 0) && least <= std::max(delta, 0)) ? least : 0;
        }
        return delta;
    };

    // The nearest band of the row beyond the dragged edge: the last one of the row above, or the
    // first one of the row below. It stays -1 at the rebar's outer edge. This band's style decides
    // which branch follows.
    int neighbour = -1;
    if (!bottomEdge) {
        for (int i = index - 1; i >= 0; --i)
            if (bandRect(rebar, i).top < own.top) {
                neighbour = i;
                break;
            }
    } else {
        for (int i = index + 1; i < count; ++i)
            if (bandRect(rebar, i).top > own.top) {
                neighbour = i;
                break;
            }
    }
    REBARBANDINFOW ownInfo, otherInfo = {};
    getRebarBand(rebar, index, RBBIM_CHILDSIZE, &ownInfo);
    if (neighbour >= 0)
        getRebarBand(rebar, neighbour, RBBIM_STYLE | RBBIM_CHILDSIZE, &otherInfo);
    HWND parent = GetParent(rebar);

    if (neighbour >= 0 && hasFillOrResizeBit(otherInfo.fStyle)) {
        RECT other = bandRect(rebar, neighbour);
        // The pointer is held 6 pixels short of the neighbour's far edge. With own.top 100,
        // other.top 60 and y 50, the edge goes to 66: delta is 34 and the neighbour's row keeps 6
        // of its 40 pixels.
        int delta =
            !bottomEdge ? own.top - std::max(y, int(other.top) + 6) : std::min(y, int(other.bottom) - 6) - own.bottom;
        delta = applyMinimum(delta);
        REBARBANDINFOW otherSizes;
        getRebarBand(rebar, neighbour, RBBIM_CHILDSIZE, &otherSizes);
        // One band gains what the other loses, so the parent keeps its size. Drawing is off
        // between the two writes, as the rows do not add up until both are done.
        SendMessageW(rebar, WM_SETREDRAW, FALSE, 0);
        setMinChildHeight(rebar, index, ownInfo, int(ownInfo.cyMinChild) + delta);
        setMinChildHeight(rebar, neighbour, otherSizes, int(otherSizes.cyMinChild) - delta);
        SendMessageW(rebar, WM_SETREDRAW, TRUE, 0);
        return 0;
    }

    // A fixed neighbour (or none): the window itself grows or shrinks.
    if (IsZoomed(parent))
        return 0;
    int delta = applyMinimum(!bottomEdge ? own.top - y : y - own.bottom);
    // Set before MoveWindow, which sends its size messages during the call, so that
    // onRebarHostSize repaints the light way. It stays set until the button is released, and tells
    // that branch to repaint the parent in full.
    hostWindowSizing = true;
    RECT window;
    GetWindowRect(parent, &window);
    if (!bottomEdge) {
        // The window grows upwards but not past the top of the screen: at top 10 a delta of 25 is
        // cut to 10. A window that already starts above 0 is left as it is.
        if (window.top - delta < 0)
            delta = (window.top >= 0 && window.top <= std::max(delta, 0)) ? window.top : 0;
    } else {
        RECT desktop;
        GetClientRect(GetDesktopWindow(), &desktop);
        // The same limit at the bottom: with a desktop bottom of 1080 and the window's at 1070, a
        // delta of 30 is cut to 10. A window already beyond the bottom gets 0.
        if (window.bottom + delta > desktop.bottom) {
            int room = desktop.bottom - window.bottom;
            delta = (room >= 0 && room <= std::max(delta, 0)) ? room : 0;
        }
    }
    // The band is given its height before the window moves, so a layout run from inside MoveWindow
    // already counts it.
    setMinChildHeight(rebar, index, ownInfo, int(ownInfo.cyMinChild) + delta);
    int width = window.right - window.left, tall = window.bottom - window.top + delta;
    // For a top edge the window's top moves up by delta as the height grows by it, so its bottom
    // edge stays where it was.
    MoveWindow(parent, window.left, bottomEdge ? window.top : window.top - delta, width, tall, TRUE);
    return 0;
}

// Adjusts the band of each toolbar whose buttons now wrap to a different number of rows.
// toolbar.rowCount holds the count the band's height was last made for.
void syncToolbarBandRows(HWND rebar)
{
    for (ToolbarRecord &toolbar : toolbarList) {
        if (!toolbar.window || GetParent(toolbar.window) != rebar)
            continue;
        int rows = int(SendMessageW(toolbar.window, TB_GETROWS, 0, 0));
        if (rows == toolbar.rowCount)
            continue;
        const int count = bandCount(rebar);
        for (int i = 0; i < count; ++i) {
            REBARBANDINFOW info;
            if (!getRebarBand(rebar, i, RBBIM_CHILD | RBBIM_CHILDSIZE, &info) || info.hwndChild != toolbar.window)
                continue;
            int button = HIWORD(SendMessageW(toolbar.window, TB_GETBUTTONSIZE, 0, 0));
            // Narrowed so that the write changes sizes only and does not hand the child window
            // back to the rebar.
            info.fMask = RBBIM_CHILDSIZE;
            // Only the rows' share is exchanged and any extra height stays: a band of 26 with one
            // row of 22 that wraps to three becomes 26 - 22 + 66 = 70.
            setMinChildHeight(rebar, i, info, int(info.cyMinChild) - toolbar.rowCount * button + rows * button);
            toolbar.rowCount = rows;
            break;
        }
    }
}

// ---- The edge drag ---------------------------------------------------------------------------

static void removeCursorHook()
{
    // May be called with no hook set. Clearing the handle matters as much as unhooking, because
    // hoverTest installs a new hook only when it is null.
    if (bandResizeCursorHook) {
        UnhookWindowsHookEx(bandResizeCursorHook);
        bandResizeCursorHook = nullptr;
    }
}

// Looks for a resizable band edge under the pointer and, on a button press there, starts the edge
// drag. Only rebars whose parent is the top-level window under the pointer are considered.
static void hoverTest(const MOUSEHOOKSTRUCT *data, WPARAM message)
{
    HWND root = GetAncestor(data->hwnd, GA_ROOT);
    for (RebarRecord &rebar : rebarList) {
        if (rebar.parent != root) {
            if (bandResizeCursorHook) {
                removeCursorHook();
                SetCursor(arrowCursor);
                edgeDrag.cursor = CURSOR_NONE;
            }
            continue;
        }
        POINT point = data->pt;
        ScreenToClient(rebar.parent, &point);
        HWND window = rebar.window, parent = rebar.parent;
        const int count = bandCount(window);
        for (int k = 0; k < count; ++k) {
            REBARBANDINFOW info;
            if (!getRebarBand(window, k, RBBIM_STYLE | RBBIM_LPARAM, &info) || !(info.fStyle & BANDSTYLE_RESIZABLE))
                continue;
            RebarBandRecord *record = bandRecordOf(info.lParam);
            if (!record || !record->visible)
                continue;
            RECT r = bandRect(window, k);
            MapWindowPoints(window, parent, reinterpret_cast<POINT *>(&r), 2);
            // A zone is five pixel rows: an edge at 50 answers from 48 to 52. The top zone wins in
            // a band so low that both apply. Where two resizable rows meet, the upper band comes
            // first in the loop, so a press takes its bottom edge.
            bool topZone = point.y >= r.top - 2 && point.y <= r.top + 2;
            bool bottomZone = !topZone && point.y >= r.bottom - 2 && point.y <= r.bottom + 2;
            if (topZone || bottomZone) {
                // A WH_CALLWNDPROCRET hook runs after the window has handled the message, so its
                // cursor replaces the one the window chose for WM_SETCURSOR.
                if (!bandResizeCursorHook)
                    bandResizeCursorHook = SetWindowsHookExW(WH_CALLWNDPROCRET, bandResizeCursorHookProc, nullptr,
                                                             GetWindowThreadProcessId(parent, nullptr));
                edgeDrag.cursor = CURSOR_HOVER;
                if (message == WM_LBUTTONDOWN || message == WM_NCLBUTTONDOWN) {
                    if (GetForegroundWindow() != parent)
                        SetForegroundWindow(parent);
                    SetCursor(rebarSizeNSCursor);
                    edgeDrag.cursor = CURSOR_PRESSED;
                    // From here on bandResizeMouseHookProc treats mouse messages as a drag and not
                    // as hovering. The rest of the drag's state is filled in before the hook can
                    // run again.
                    bandResizeIndex = k;
                    edgeDrag.rebar = window;
                    edgeDrag.bottomEdge = bottomZone;
                    edgeDrag.lastY = point.y;
                    rebarDragParent = parent;
                    // With the capture taken, moves and the release still arrive when the pointer
                    // leaves the window. The return keeps the remaining bands from changing the
                    // state just set.
                    SetCapture(topZone ? parent : window);
                    return;
                }
            } else if (bandResizeCursorHook) {
                removeCursorHook();
                SetCursor(arrowCursor);
                edgeDrag.cursor = CURSOR_NONE;
            }
        }
    }
}

// Drives the edge drag: bandResizeIndex at -1 means hover testing, any other value a drag.
// Messages that are merely peeked come with another code than HC_ACTION and are passed on, so they
// are not handled twice. Nothing is swallowed; the window under the pointer gets the press too.
LRESULT CALLBACK bandResizeMouseHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && lParam && !bandDrag.rebar && !rebarList.empty()) {
        const auto *data = reinterpret_cast<const MOUSEHOOKSTRUCT *>(lParam);
        if (bandResizeIndex == -1) {
            if (!hostWindowSizing)
                hoverTest(data, wParam);
        } else if (wParam == WM_MOUSEMOVE || wParam == WM_NCMOUSEMOVE) {
            POINT point = data->pt;
            ScreenToClient(rebarDragParent, &point);
            if (point.y != edgeDrag.lastY) {
                edgeDrag.lastY = point.y;
                resizeRebarRow(edgeDrag.rebar, bandResizeIndex, edgeDrag.bottomEdge, point.y);
            }
        } else if (wParam == WM_LBUTTONUP || wParam == WM_NCLBUTTONUP) {
            // The drag is marked as over before ReleaseCapture, which sends WM_CAPTURECHANGED at
            // once.
            removeCursorHook();
            edgeDrag.cursor = CURSOR_NONE;
            bandResizeIndex = -1;
            ReleaseCapture();
            // Set when resizeRebarRow took the branch that resizes the parent. The parent is then
            // repainted whole, frame and children included, and the flag is cleared last, so size
            // handling set off by these calls still counts as sizing.
            if (hostWindowSizing) {
                HWND parent = rebarDragParent;
                SendMessageW(parent, WM_SETREDRAW, TRUE, 0);
                RECT window;
                GetWindowRect(parent, &window);
                MoveWindow(parent, window.left, window.top, window.right - window.left, window.bottom - window.top,
                           TRUE);
                RedrawWindow(parent, nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
                hostWindowSizing = false;
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Does not decide anything itself: it repeats the shape that hoverTest or the press chose, since
// windows set their own cursor at each WM_SETCURSOR.
LRESULT CALLBACK bandResizeCursorHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && lParam) {
        const auto *call = reinterpret_cast<const CWPRETSTRUCT *>(lParam);
        if (call->message == WM_SETCURSOR) {
            if (edgeDrag.cursor == CURSOR_HOVER)
                SetCursor(rebarEdgeCursor);
            else if (edgeDrag.cursor == CURSOR_PRESSED)
                SetCursor(rebarSizeNSCursor);
            else {
                SetCursor(arrowCursor);
                edgeDrag.cursor = CURSOR_NONE;
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// ---- The band drag ----------------------------------------------------------------------------

static void setRebarToolbarsComposited(HWND rebar, bool on)
{
    // Composited toolbars are drawn through a buffer, which keeps them from flickering while the
    // band moves. The other extended style bits are kept.
    for (ToolbarRecord &toolbar : toolbarList) {
        if (!toolbar.window || GetParent(toolbar.window) != rebar)
            continue;
        LONG_PTR style = GetWindowLongPtrW(toolbar.window, GWL_EXSTYLE);
        SetWindowLongPtrW(toolbar.window, GWL_EXSTYLE,
                          on ? style | WS_EX_COMPOSITED : style & ~LONG_PTR(WS_EX_COMPOSITED));
        // Erased too: the buttons' translucent images are drawn over what the
        // toolbar shows, which would otherwise darken at every drag.
        if (!on)
            RedrawWindow(toolbar.window, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
}

// Installed from RBN_BEGINDRAG to RBN_ENDDRAG. A mouse hook runs before its message is dispatched,
// so the index and row count read here are the result of the moves the rebar has already handled.
LRESULT CALLBACK rebarDragMouseHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && bandDrag.rebar) {
        HWND rebar = bandDrag.rebar;
        int index = int(SendMessageW(rebar, RB_IDTOINDEX, bandDrag.bandId, 0));
        int rows = int(SendMessageW(rebar, RB_GETROWCOUNT, 0, 0));
        if (index != bandDrag.lastIndex || rows != bandDrag.lastRows) {
            SendMessageW(rebar, WM_SETREDRAW, FALSE, 0);
            layoutRebarBands(rebarDragParent);
            SendMessageW(rebar, WM_SETREDRAW, TRUE, 0);
            bandDrag.lastIndex = index;
            bandDrag.lastRows = rows;
        }
        // Runs at every mouse message, since a toolbar can wrap without the band changing its
        // index or row. Toolbars whose row count is unchanged cost one message each.
        syncToolbarBandRows(rebar);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void onRebarNotify(HWND host, NMHDR *header)
{
    if (!findRebarOfWindow(header->hwndFrom))
        return;
    HWND rebar = header->hwndFrom;
    switch (header->code) {
    case RBN_BEGINDRAG: {
        const auto *band = reinterpret_cast<const NMREBAR *>(header);
        // Setting this also silences bandResizeMouseHookProc until RBN_ENDDRAG clears it, so the
        // two drags cannot run together.
        bandDrag.rebar = rebar;
        bandDrag.bandId = band->wID;
        bandDrag.lastIndex = int(band->uBand);
        rebarDragParent = host;
        if (!rebarDragHook)
            rebarDragHook =
                SetWindowsHookExW(WH_MOUSE, rebarDragMouseHookProc, nullptr, GetWindowThreadProcessId(rebar, nullptr));
        setRebarToolbarsComposited(rebar, true);
        break;
    }
    case RBN_ENDDRAG:
        if (rebarDragHook) {
            UnhookWindowsHookEx(rebarDragHook);
            rebarDragHook = nullptr;
        }
        bandDrag.rebar = nullptr;
        SetCursor(arrowCursor);
        setRebarToolbarsComposited(rebar, false);
        break;
    case RBN_LAYOUTCHANGED:
        SendMessageW(rebar, WM_SETREDRAW, FALSE, 0);
        layoutRebarBands(host);
        SendMessageW(rebar, WM_SETREDRAW, TRUE, 0);
        // Without RDW_INVALIDATE this paints at once what is already invalid and adds nothing to
        // it.
        for (const RebarRecord &record : rebarList)
            if (record.parent == host)
                RedrawWindow(record.window, nullptr, nullptr, RDW_NOERASE | RDW_UPDATENOW);
        break;
    }
}

// ---- Host branches -------------------------------------------------------------------------

// Toolbars in the bands of the host's rebars.
static std::vector<HWND> hostBandToolbars(HWND host)
{
    // Handles are collected first because the callers send messages to these windows; a change to
    // toolbarList meanwhile cannot upset their loops.
    std::vector<HWND> found;
    for (const ToolbarRecord &toolbar : toolbarList)
        if (toolbar.window && GetParent(GetParent(toolbar.window)) == host &&
            findRebarOfWindow(GetParent(toolbar.window)))
            found.push_back(toolbar.window);
    return found;
}

// May come many times during one sizing; setting the flag and the style bit again changes nothing.
// onRebarHostExitSizeMove takes both back.
void onRebarHostSizing(HWND host, WPARAM, LPARAM)
{
    hostWindowSizing = true;
    for (HWND toolbar : hostBandToolbars(host))
        SetWindowLongPtrW(toolbar, GWL_EXSTYLE, GetWindowLongPtrW(toolbar, GWL_EXSTYLE) | WS_EX_COMPOSITED);
}

void onRebarHostExitSizeMove(HWND host)
{
    for (HWND toolbar : hostBandToolbars(host)) {
        SetWindowLongPtrW(toolbar, GWL_EXSTYLE, GetWindowLongPtrW(toolbar, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_COMPOSITED));
        RedrawWindow(toolbar, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    hostWindowSizing = false;
}

void onRebarHostSize(HWND host, WPARAM wParam, LPARAM lParam)
{
    if (rebarList.empty())
        return;
    // The windows are copied and each record is looked up again, because the messages sent below
    // could change rebarList while it is being walked.
    std::vector<HWND> rebars;
    for (const RebarRecord &record : rebarList)
        if (record.parent == host)
            rebars.push_back(record.window);
    for (HWND window : rebars) {
        RebarRecord *rebar = findRebarOfWindow(window);
        if (!rebar)
            continue;
        if (!rebar->firstSized) {
            if (rebar->composited)
                SetWindowLongPtrW(window, GWL_EXSTYLE, WS_EX_COMPOSITED | WS_EX_TOOLWINDOW);
            rebar->firstSized = -1;
        }
        bool composited = rebar->composited != 0;
        int height = int(SendMessageW(window, RB_GETBARHEIGHT, 0, 0));
        SendMessageW(window, WM_SETREDRAW, FALSE, 0);
        // The low word of lParam is the host's new client width, as WM_SIZE delivers it. The
        // height is the bar's own, read before the move.
        MoveWindow(window, 0, 0, LOWORD(lParam), height, FALSE);
        layoutRebarBands(host);
        SendMessageW(window, WM_SETREDRAW, TRUE, 0);
        UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW;
        if (hostWindowSizing) {
            // While the host is being sized, only the part of the rebar that is already invalid is
            // redrawn, and its frame is left out. GetUpdateRgn needs an existing region to fill,
            // and the region remains ours to delete.
            HRGN update = CreateRectRgn(0, 0, 0, 0);
            GetUpdateRgn(window, update, FALSE);
            RedrawWindow(window, nullptr, update, flags | RDW_NOFRAME);
            DeleteObject(update);
        } else {
            RedrawWindow(window, nullptr, nullptr, flags | RDW_FRAME);
        }
        if (!composited) {
            if (wParam == SIZE_RESTORED)
                syncToolbarBandRows(window);
            for (HWND toolbar : hostBandToolbars(host))
                RedrawWindow(toolbar, nullptr, nullptr, RDW_NOERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        }
    }
}
