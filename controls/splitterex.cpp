// splitterex.cpp - SplitterEx: two existing windows sharing one rectangle
// behind a draggable gripper. The record, creation and layout, the gripper's
// pointer handling and drag, the skin application and the attributes.
//
// Design note
// -----------
// A splitter is two PanelEx containers: the outer one is the splitter's
// window, and its page is the parent of both panes and of the gripper, which
// is a second PanelEx with one page. The gripper's place is kept as the
// percentage of the page's extent at its centre, so the panes keep their
// proportions when the splitter is resized; every placement (layout, drag,
// attribute) runs the same limit rule and the same three-window batch.
//
// Drag. One drag at a time, for the whole program: a press on a gripper fills
// the shared `splitterDragState` from the record, captures the mouse and
// installs a low-level mouse hook that moves the gripper to the pointer. The
// hook ends the drag on the button's release and the gripper's percentage is
// taken there and then, so a resize that comes before the pointer leaves the
// gripper keeps the drag's place. Every place comes from the input itself,
// not from where the pointer is when it is handled: the press sets the grab
// at its own point, and input queued before the hook existed (a hand quicker
// than the window's thread) reaches the gripper as the captured messages,
// until the hook, always ahead of them, has seen its first event. Once the
// release is seen nothing moves the gripper any more: input handled after it
// (the window system's late echoes of the pointer at an earlier place among
// it) would carry the gripper off where the button was let go. A
// placement by attribute works on a copy of its own, so it cannot move a
// gripper another splitter is dragging.
//
//   phase (SplitterDragPhase)  press (accepted)   release            pointer leaves
//   Idle                       drag: Dragging     -                  normal look
//   Dragging                   -                  EndedOverGripper   nothing (the drag goes on)
//   EndedOverGripper           drag: Dragging     -                  normal look, Idle
//
// Hot gripper. `splitterGripperHot` names the hot gripper page, not a flag:
// the tracked-window procedure stops mouse moves to top-level windows while a
// gripper is hot, so a gripper destroyed while hot must not leave it set. A
// dead window counts as not hot, and the gripper clears it when it goes.
//
// Double clicks. The second press of a double click (at the same place along
// the drag axis, within the double-click time and distance) is swallowed, so a
// double click collapses or restores once; a later press at the same place is
// an ordinary press.
//
// Sections: records and look-up / conversions and placement / creation and
// the splitter procedure / the gripper and its drag / skin / attributes.
#include "controls/splitterex.h"
#include "core/control_ids.h"
#include "render/records/window_records.h"
#include "render/tracking/window_tracking.h"
#include "runtime/image.h"
#include "skin/skin_tree.h"
#include "skin/builtin_skins.h"
#include "controls/control_lifecycle.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

SplitterDragState splitterDragState;
HHOOK splitterDragHook = nullptr;
POINT splitterPressPoint = {0, 0};
DWORD splitterPressTime = 0;
POINT splitterHookLastPoint = {0, 0};
HWND splitterGripperHot = nullptr;

bool splitterGripperIsHot()
{
    return splitterGripperHot && IsWindow(splitterGripperHot);
}

// ---- Records and look-up ---------------------------------------------------------------

namespace {

WindowRecords<SplitterEx> &splitterRecords()
{
    static auto *records = new WindowRecords<SplitterEx>;
    return *records;
}

bool isVertical(const SplitterEx *splitter)
{
    return (splitter->flags & SPLITTEREX_VERTICAL) != 0;
}

INT_PTR asValue(HWND window)
{
    return reinterpret_cast<INT_PTR>(window);
}

}  // namespace

SplitterEx *getSplitterEx(INT_PTR control)
{
    return splitterRecords().find(controlWindowFromValue(int64_t(control)));
}

// ---- Conversions and placement ------------------------------------------------------------

int64_t splitterGripperFromPercent(float position, int64_t base, int64_t g)
{
    if (base < 1)
        base = 1;
    // Halves to the even neighbour (the default rounding mode).
    return int64_t(std::nearbyint(double(position) / (100.0 / double(base)))) - g / 2;
}

float splitterPercentFromGripper(int64_t p, int64_t base, int64_t g)
{
    if (base < 1)
        base = 1;
    if (p == 0)
        return 0.0f;
    if (p + g == base)
        return 100.0f;
    return float(100.0 / double(base) * (double(p) + double(g) / 2.0));
}

int64_t limitSplitterGripper(const SplitterDragState &state, int64_t p, int64_t E, int64_t g)
{
    // Later rules win: limits that contradict each other give the last one's place.
    if (p < 0)
        p = 0;
    else if (p > E - g)
        p = E - g;
    if (p < state.firstMinimum)
        p = state.firstMinimum;
    if (state.firstMaximum != 0 && p > state.firstMaximum)
        p = state.firstMaximum;
    if (state.secondMinimum != 0 && p + g > E - state.secondMinimum)
        p = E - state.secondMinimum - g;
    if (state.secondMaximum != 0 && p + g < E - state.secondMaximum)
        p = E - state.secondMaximum - g;
    if (state.firstHidden == 1)
        p = -g;
    else if (state.secondHidden == 1)
        p = E;
    return p;
}

SplitterDragState layoutStateOf(const SplitterEx *splitter)
{
    SplitterDragState state;
    const bool vertical = isVertical(splitter);
    state.gripperWindow = splitter->gripperWindow;
    state.gripperPage = splitter->gripperPage;
    state.vertical = vertical ? 1 : 0;
    state.firstPane = splitter->firstPane;
    state.secondPane = splitter->secondPane;
    state.gripperWidth = vertical ? splitter->verticalGripperWidth : splitter->gripperWidth;
    state.gripperHeight = vertical ? splitter->verticalGripperHeight : splitter->gripperHeight;
    state.firstPadding = vertical ? splitter->verticalFirstPadding : splitter->firstPadding;
    state.secondPadding = vertical ? splitter->verticalSecondPadding : splitter->secondPadding;
    state.firstMinimum = splitter->firstMinimum;
    state.firstMaximum = splitter->firstMaximum;
    state.secondMinimum = splitter->secondMinimum;
    state.secondMaximum = splitter->secondMaximum;
    state.firstHidden = splitter->firstHidden;
    state.secondHidden = splitter->secondHidden;
    return state;
}

namespace {

// The gripper's extent along the drag axis.
int64_t gripperExtent(const SplitterDragState &state)
{
    return state.vertical ? state.gripperHeight : state.gripperWidth;
}

// Adds a window to the batch; a pane that is no window is left out, so that
// it cannot make the whole batch fail.
// The batch invalidates nothing (SWP_NOREDRAW), so the window system is not
// asked to erase the page after each window (SWP_DEFERERASE): the page's own
// paint handles whatever it still had pending.
HDWP deferWindow(HDWP batch, HWND window, int64_t x, int64_t y, int64_t w, int64_t h,
                 UINT flags = SWP_NOREDRAW | SWP_DEFERERASE)
{
    if (!batch || !IsWindow(window))
        return batch;
    return DeferWindowPos(batch, window, HWND_TOP, int(x), int(y), int(w), int(h), flags);
}

// Places gripper and panes for the gripper's near edge at p (already within
// the limits) in a page of W x H. The panes' drawing is suspended meanwhile;
// nothing is repainted here.
void placeSplitterWindows(const SplitterDragState &s, int64_t p, int64_t W, int64_t H)
{
    int64_t gx, gy, gw, gh;  // the gripper
    int64_t f[4], t[4];      // first and second pane: x, y, width, height
    const SplitterExPadding &a = s.firstPadding, &b = s.secondPadding;
    if (!s.vertical) {
        gw = s.gripperWidth;
        gh = s.gripperHeight ? s.gripperHeight : H;
        gx = p;
        gy = H / 2 - gh / 2;
        if (gy < 0) {
            gy = 0;
            gh = H;
        }
        f[0] = a.left, f[1] = a.top, f[2] = p - a.left - a.right, f[3] = H - a.top - a.bottom;
        t[0] = p + gw + b.left, t[1] = b.top, t[2] = W - (p + gw) - b.left - b.right, t[3] = H - b.top - b.bottom;
    } else {
        gh = s.gripperHeight;
        gw = s.gripperWidth ? s.gripperWidth : W;
        gy = p;
        gx = W / 2 - gw / 2;
        if (gx < 0) {
            gx = 0;
            gw = W;
        }
        f[0] = a.left, f[1] = a.top, f[2] = W - a.left - a.right, f[3] = p - a.top - a.bottom;
        t[0] = b.left, t[1] = p + gh + b.top, t[2] = W - b.left - b.right, t[3] = H - (p + gh) - b.top - b.bottom;
    }
    // Panes in a PanelEx tree are suspended by the tracking directly: the
    // message would reach no procedure of theirs (see setTrackedRedraw).
    setTrackedRedraw(s.firstPane, 0, SuspendValidation::EndOnly);
    setTrackedRedraw(s.secondPane, 0, SuspendValidation::EndOnly);
    HDWP batch = BeginDeferWindowPos(3);
    // The gripper is ours: its move asks for no WM_CHILDACTIVATE.
    batch = deferWindow(batch, s.gripperWindow, gx, gy, gw, gh, SWP_NOREDRAW | SWP_DEFERERASE | SWP_NOACTIVATE);
    batch = deferWindow(batch, s.firstPane, f[0], f[1], f[2], f[3]);
    batch = deferWindow(batch, s.secondPane, t[0], t[1], t[2], t[3]);
    if (batch)
        EndDeferWindowPos(batch);
    setTrackedRedraw(s.firstPane, 1);
    setTrackedRedraw(s.secondPane, 1);
}

// The gripper's rectangle in splitter-page coordinates (from its window rectangle).
RECT gripperRectInPage(HWND gripperWindow)
{
    RECT r = {};
    GetWindowRect(gripperWindow, &r);
    MapWindowPoints(nullptr, GetParent(gripperWindow), reinterpret_cast<POINT *>(&r), 2);
    return r;
}

// Takes the percentage from the gripper's present place; with a hidden pane
// the gripper lies outside the page and the percentage stays as it was.
void takeGripperPosition(SplitterEx *splitter)
{
    if (splitter->firstHidden || splitter->secondHidden)
        return;
    RECT client = {};
    GetClientRect(splitter->gripperWindow, &client);
    MapWindowPoints(splitter->gripperWindow, splitter->page, reinterpret_cast<POINT *>(&client), 2);
    RECT page = {};
    GetWindowRect(splitter->page, &page);
    const bool vertical = isVertical(splitter);
    const int64_t base = vertical ? page.bottom - page.top : page.right - page.left;
    const int64_t g = vertical ? splitter->verticalGripperHeight : splitter->gripperWidth;
    splitter->position = splitterPercentFromGripper(vertical ? client.top : client.left, base, g);
}

// The splitter whose gripper PanelEx this is (0 when it is gone).
SplitterEx *splitterOfGripper(HWND gripperWindow)
{
    return splitterRecords().find(GetParent(GetParent(gripperWindow)));
}

}  // namespace

int moveSplitterExGripper(SplitterDragState &state, int64_t x, int64_t y)
{
    HWND page = GetParent(state.gripperWindow);
    const RECT r = gripperRectInPage(state.gripperWindow);
    RECT client = {};
    GetClientRect(page, &client);
    const int64_t W = client.right, H = client.bottom;
    const int64_t along = state.vertical ? y : x;
    if (state.grabOffset == -1)
        state.grabOffset = along - (state.vertical ? r.top : r.left);
    const int64_t p =
        limitSplitterGripper(state, along - state.grabOffset, state.vertical ? H : W, gripperExtent(state));
    placeSplitterWindows(state, p, W, H);
    RefreshPanelEx(asValue(GetParent(page)), nullptr, 0);
    return 0;
}

// ---- Creation and the splitter procedure ------------------------------------------------------

namespace {

void layoutSplitter(SplitterEx *splitter, int64_t W, int64_t H)
{
    const SplitterDragState state = layoutStateOf(splitter);
    const bool vertical = state.vertical != 0;
    RECT page = {};
    GetWindowRect(splitter->page, &page);
    const int64_t base = vertical ? page.bottom - page.top : page.right - page.left;
    const int64_t g = gripperExtent(state);
    int64_t p = splitterGripperFromPercent(splitter->position, base, g);
    p = limitSplitterGripper(state, p, vertical ? H : W, g);
    placeSplitterWindows(state, p, W, H);
}

void releaseSplitterRecord(SplitterEx *splitter)
{
    for (int s = 0; s < SPLITTEREX_LOOK_COUNT; ++s) {
        dropPageLookFills(splitter->gripperLooks[s], splitter->gripperLookFills[s]);
        dropPageLookObjects(splitter->gripperLookObjects[s]);
    }
    delete splitter;
}

void onSplitterNcDestroy(SplitterEx *splitter)
{
    RemovePropW(splitter->window, MAKEINTATOM(splitterExAtom));
    splitterRecords().detach(splitter->window);
    releaseControlId(splitter->id);
    releaseSplitterRecord(splitter);
}

// A container and its page, or nothing (what was made is freed again).
HWND makeContainer(HWND parent, WNDPROC callback, HWND *page)
{
    const INT_PTR panel = CreatePanelEx(Ostrel_Any, parent, 0, 0, 0, 0, callback);
    HWND window = panel ? GetPanelExWindow(panel, -1) : nullptr;
    if (!window)
        return nullptr;
    *page = AddPanelExPageWithImage(asValue(window), 0, nullptr, 0, 0, 0, 0, PANELEXPAGE_NOAUTOPARENT);
    if (!*page) {
        FreePanelEx(asValue(window));
        return nullptr;
    }
    return window;
}

}  // namespace

INT_PTR CreateSplitterEx(HWND parent, INT_PTR id, int x, int y, int width, int height, HWND firstPane, HWND secondPane,
                         INT_PTR skin, UINT64 flags)
{
    if (!IsWindow(parent) && !IsWindow(firstPane) && !IsWindow(secondPane))
        return 0;
    ControlIdEntry *entry = allocateControlId(int64_t(id));
    if (!entry)
        return 0;
    const int64_t splitterId = entry->id;
    // The built-in skin first: one the system refused images of (its GDI
    // table full) is not kept, and the splitter would lack its gripper for good.
    const long refusedBefore = rt::systemRefusals();
    if (skin == 0) {
        createDefaultSkin(L"syssplitterskin");
        skin = sysSplitterSkin;
    } else if (skin == 1) {
        createDefaultSkin(L"syssplitter2skin");
        skin = sysSplitter2Skin;
    } else if (skin == UISTYLE_OFFICE2007) {
        createDefaultSkin(L"office2007splitterskin");
        skin = office2007SplitterSkin;
    }
    if (rt::systemRefusals() != refusedBefore) {
        releaseControlId(splitterId);
        return 0;
    }

    // Every failure from here on gives the ID back and frees what was made.
    HWND page = nullptr, gripperPage = nullptr;
    HWND window = makeContainer(parent, splitterExWindowProc, &page);
    HWND gripper = window ? makeContainer(page, splitterExGripperWindowProc, &gripperPage) : nullptr;
    SplitterEx *splitter = gripper ? new (std::nothrow) SplitterEx : nullptr;
    if (!splitter) {
        if (window)
            FreePanelEx(asValue(window));
        releaseControlId(splitterId);
        return 0;
    }
    const bool vertical = (flags & SPLITTEREX_VERTICAL) != 0;
    SetPanelExPageCursor(asValue(gripper), 0,
                         reinterpret_cast<INT_PTR>(vertical ? splitterSizeNSCursor : sizeWECursor));

    splitter->id = int32_t(splitterId);
    splitter->window = window;
    splitter->page = page;
    splitter->gripperWindow = gripper;
    splitter->gripperPage = gripperPage;
    splitter->firstPane = firstPane;
    splitter->secondPane = secondPane;
    splitter->position = 50.0f;
    splitter->flags = flags;
    for (uint32_t anchor :
         {SPLITTEREX_ANCHORTOP, SPLITTEREX_ANCHORLEFT, SPLITTEREX_ANCHORBOTTOM, SPLITTEREX_ANCHORRIGHT}) {
        if (flags & anchor) {
            splitter->anchor = anchor;
            break;
        }
    }
    if ((flags & SPLITTEREX_STARTCOLLAPSED) && splitter->anchor)
        splitter->position =
            (splitter->anchor == SPLITTEREX_ANCHORTOP || splitter->anchor == SPLITTEREX_ANCHORLEFT) ? 0.0f : 100.0f;

    splitterRecords().attach(window, splitter);
    if (!SetPropW(window, MAKEINTATOM(splitterExAtom), splitter)) {
        splitterRecords().detach(window);
        delete splitter;
        FreePanelEx(asValue(window));
        releaseControlId(splitterId);
        return 0;
    }
    entry->window.store(window);
    const HWND firstParent = IsWindow(firstPane) ? GetParent(firstPane) : nullptr;
    const HWND secondParent = IsWindow(secondPane) ? GetParent(secondPane) : nullptr;
    if (IsWindow(firstPane))
        SetParent(firstPane, page);
    if (IsWindow(secondPane))
        SetParent(secondPane, page);

    SetSplitterExSkin(asValue(window), skin, L"", 0);
    if (rt::systemRefusals() != refusedBefore) {
        // The application's panes go back where they were before the splitter goes.
        if (IsWindow(firstPane))
            SetParent(firstPane, firstParent);
        if (IsWindow(secondPane))
            SetParent(secondPane, secondParent);
        DestroyWindow(window);
        return 0;
    }
    MoveWindow(window, x, y, width, height, TRUE);
    return id == Ostrel_Any ? INT_PTR(splitterId) : asValue(window);
}

HWND GetSplitterExHandle(INT32 id)
{
    SplitterEx *splitter = getSplitterEx(id);
    return splitter ? splitter->window : nullptr;
}

INT_PTR GetSplitterExSkin(INT_PTR control)
{
    SplitterEx *splitter = getSplitterEx(control);
    return splitter ? splitter->skin : 0;
}

int FreeSplitterEx(INT_PTR control)
{
    SplitterEx *splitter = getSplitterEx(control);
    if (!splitter)
        return 0;
    DestroyWindow(splitter->window);
    return 1;
}

LRESULT CALLBACK splitterExWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SplitterEx *splitter = splitterRecords().find(window);
    if (!splitter)
        splitter = splitterRecords().find(GetParent(window));
    if (!splitter)
        return 0;
    switch (message) {
    case WM_SIZE:
        layoutSplitter(splitter, LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_SKINCHANGED:
        // The container passes the message with its own window and then with
        // the page's: one application is enough.
        if (window == splitter->window && (lParam == 0 || lParam == splitter->skin) &&
            GetSkinAutoUpdate(splitter->skin) == 1)
            SetSplitterExSkin(asValue(splitter->window), splitter->skin, L"", 1);
        break;
    case WM_NCDESTROY:
        if (window == splitter->window)
            onSplitterNcDestroy(splitter);
        break;
    default:
        break;
    }
    return 0;
}

// ---- The gripper and its drag -----------------------------------------------------------------

namespace {

// Puts look s on the gripper page (no repaint).
void putGripperLook(SplitterEx *splitter, int s)
{
    const SplitterExLook &look = splitter->gripperLooks[s];
    const int32_t *i = look.borderInsets;
    const RECT slice = {i[0], i[1], i[2], i[3]};
    const bool sliced = i[0] && i[1] && i[2] && i[3];
    applyPageLook(asValue(splitter->gripperWindow), look, sliced ? &slice : nullptr, &splitter->gripperImages);
}

void showGripperLook(SplitterEx *splitter, int s)
{
    putGripperLook(splitter, s);
    RefreshPanelEx(asValue(splitter->gripperWindow), nullptr, 0);
}

void releaseDragCapture()
{
    HWND capture = GetCapture();
    if (capture && (capture == splitterDragState.gripperPage || capture == splitterDragState.gripperWindow))
        ReleaseCapture();
}

void postToRoot(HWND window, UINT message, LPARAM lParam)
{
    PostMessageW(GetAncestor(window, GA_ROOT), message, reinterpret_cast<WPARAM>(window), lParam);
}

POINT pointInPage(const SplitterEx *splitter, POINT screen)
{
    ScreenToClient(splitter->page, &screen);
    return screen;
}

// The screen point of a mouse message: its own place, where the pointer was
// when the input came, not where it is by the time the message is handled.
POINT messagePoint(HWND window, LPARAM lParam)
{
    POINT at = {LONG(short(LOWORD(lParam))), LONG(short(HIWORD(lParam)))};
    ClientToScreen(window, &at);
    return at;
}

// Places the dragged gripper for a pointer at a screen point, kept within the
// splitter page; nothing happens when the point has not moved along the drag
// axis since the last one placed.
void dragTo(POINT screen)
{
    HWND page = GetParent(splitterDragState.gripperWindow);
    POINT p = screen;
    ScreenToClient(page, &p);
    RECT client = {};
    GetClientRect(page, &client);
    p.x = std::min<LONG>(std::max<LONG>(p.x, 0), client.right);
    p.y = std::min<LONG>(std::max<LONG>(p.y, 0), client.bottom);
    const bool moved = splitterDragState.vertical ? p.y != splitterHookLastPoint.y : p.x != splitterHookLastPoint.x;
    if (moved)
        moveSplitterExGripper(splitterDragState, p.x, p.y);
    splitterHookLastPoint = p;
}

// True while this splitter's gripper is dragged and its hook has seen no
// input yet: the captured messages carry input queued before the hook.
bool dragAwaitsHook(const SplitterEx *splitter)
{
    return splitterDragState.phase == SplitterDragPhase::Dragging &&
           splitterDragState.gripperWindow == splitter->gripperWindow && !splitterDragState.hookSawInput;
}

void stopDragHook()
{
    if (splitterDragHook) {
        UnhookWindowsHookEx(splitterDragHook);
        splitterDragHook = nullptr;
    }
}

void onGripperMouseMove(SplitterEx *splitter, HWND window, LPARAM lParam)
{
    if (dragAwaitsHook(splitter))
        dragTo(messagePoint(window, lParam));
    // The pointer on another gripper has left the one whose drag ended, whose
    // pending state is over: its leave may come after this move (Wine posts
    // it later), and must not hold back the hot look of this gripper.
    if (splitterDragState.phase == SplitterDragPhase::EndedOverGripper &&
        splitterDragState.gripperWindow != splitter->gripperWindow)
        splitterDragState.phase = SplitterDragPhase::Idle;
    if (splitterGripperIsHot() && splitterGripperHot == window)
        return;
    TRACKMOUSEEVENT track = {};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = window;
    TrackMouseEvent(&track);
    splitterGripperHot = window;
    if (splitterDragState.phase == SplitterDragPhase::Idle) {
        postToRoot(window, WM_SPLITTEREXHOT, 1);
        showGripperLook(splitter, 1);
    }
}

void onGripperMouseLeave(SplitterEx *splitter, HWND window)
{
    if (splitterGripperHot == window || !splitterGripperIsHot())
        splitterGripperHot = nullptr;
    if (splitterDragState.phase == SplitterDragPhase::Dragging)
        return;
    postToRoot(window, WM_SPLITTEREXHOT, 0);
    // The drag's place was taken when it ended; only its pending state ends here.
    if (splitterDragState.phase == SplitterDragPhase::EndedOverGripper)
        splitterDragState.phase = SplitterDragPhase::Idle;
    showGripperLook(splitter, 0);
}

// The second press of a double click: at the place of the last accepted press
// along the drag axis, within the double-click time and distance.
bool isSecondPressOfDoubleClick(bool vertical, POINT at, DWORD now)
{
    const bool sameAlongAxis = vertical ? at.y == splitterPressPoint.y : at.x == splitterPressPoint.x;
    return sameAlongAxis && now - splitterPressTime <= GetDoubleClickTime() &&
           std::abs(at.x - splitterPressPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
           std::abs(at.y - splitterPressPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
}

void onGripperButtonDown(SplitterEx *splitter, HWND window, LPARAM lParam)
{
    const POINT at = messagePoint(window, lParam);
    const DWORD now = GetTickCount();
    if (isSecondPressOfDoubleClick(isVertical(splitter), at, now)) {
        splitterPressPoint = {-1, -1};
        return;
    }
    splitterPressPoint = at;
    splitterPressTime = now;
    postToRoot(window, WM_SPLITTEREXPRESSED, lParam);
    putGripperLook(splitter, 2);
    if (!splitterDragHook && (splitterDragState.phase == SplitterDragPhase::Idle ||
                              splitterDragState.phase == SplitterDragPhase::EndedOverGripper)) {
        splitterDragState = layoutStateOf(splitter);
        splitterDragState.grabOffset = -1;
        splitterDragState.phase = SplitterDragPhase::Dragging;
        // The capture goes to the page, whose mouse messages reach this
        // procedure: a release the hook misses still ends the drag here.
        SetCapture(splitter->gripperPage);
        const POINT p = pointInPage(splitter, at);
        moveSplitterExGripper(splitterDragState, p.x, p.y);
        splitterDragHook = SetWindowsHookExW(WH_MOUSE_LL, splitterExDragHookProc, GetModuleHandleW(nullptr), 0);
    }
    RefreshPanelEx(asValue(splitter->gripperWindow), nullptr, 0);
}

bool isFirstAnchor(uint32_t anchor)
{
    return anchor == SPLITTEREX_ANCHORTOP || anchor == SPLITTEREX_ANCHORLEFT;
}

// The anchored pane's extent by the gripper's rectangle, recorded as the
// restore size when the anchor fits the orientation.
void recordRestoreSize(SplitterEx *splitter, const RECT &r, int64_t W, int64_t H)
{
    const bool vertical = isVertical(splitter);
    switch (splitter->anchor) {
    case SPLITTEREX_ANCHORLEFT:
        if (!vertical)
            splitter->restoreSize = r.left;
        break;
    case SPLITTEREX_ANCHORTOP:
        if (vertical)
            splitter->restoreSize = r.top;
        break;
    case SPLITTEREX_ANCHORRIGHT:
        if (!vertical)
            splitter->restoreSize = int32_t(W - r.right);
        break;
    case SPLITTEREX_ANCHORBOTTOM:
        if (vertical)
            splitter->restoreSize = int32_t(H - r.bottom);
        break;
    default:
        break;
    }
}

// A release on a gripper with an anchor: a click collapses or restores the
// anchored pane, a move records the anchored pane's extent.
void collapseOrRestore(SplitterEx *splitter, POINT at)
{
    const bool vertical = isVertical(splitter);
    const RECT r = gripperRectInPage(splitter->gripperWindow);
    RECT page = {};
    GetClientRect(splitter->page, &page);
    const int64_t W = page.right, H = page.bottom;
    const uint32_t anchor = splitter->anchor;
    bool collapsed = false;
    switch (anchor) {
    case SPLITTEREX_ANCHORLEFT:
        collapsed = r.left == 0 || r.left == splitter->firstMinimum;
        break;
    case SPLITTEREX_ANCHORTOP:
        collapsed = r.top == 0 || r.top == splitter->firstMinimum;
        break;
    case SPLITTEREX_ANCHORRIGHT:
        collapsed = r.right == W || W - r.right == splitter->secondMinimum;
        break;
    case SPLITTEREX_ANCHORBOTTOM:
        collapsed = r.bottom == H || H - r.bottom == splitter->secondMinimum;
        break;
    default:
        return;
    }
    const bool click = vertical ? at.y == splitterPressPoint.y : at.x == splitterPressPoint.x;
    if (!click) {
        recordRestoreSize(splitter, r, W, H);
        return;
    }
    RECT gripperClient = {};
    GetClientRect(splitter->gripperWindow, &gripperClient);
    const int64_t g = vertical ? gripperClient.bottom : gripperClient.right;
    const INT_PTR control = asValue(splitter->window);
    if (collapsed) {
        int64_t v = splitter->restoreSize;
        if (v == 0)
            v = isFirstAnchor(anchor) ? splitter->firstMaximum : splitter->secondMaximum;
        SetSplitterExAttribute(control, SPLITTEREX_ATTR_POSITION,
                               isFirstAnchor(anchor) ? v : (vertical ? H : W) - (v + g));
    } else {
        if (splitter->restoreSize == 0)
            recordRestoreSize(splitter, r, W, H);
        RECT outer = {};
        GetClientRect(splitter->window, &outer);
        SetSplitterExAttribute(control, SPLITTEREX_ATTR_POSITION,
                               isFirstAnchor(anchor)
                                   ? splitter->firstMinimum
                                   : (vertical ? outer.bottom : outer.right) - (splitter->secondMinimum + g));
    }
}

// A drag has ended (release seen by the hook, or on the gripper): its place becomes the percentage.
void endDrag()
{
    const bool dragging = splitterDragState.phase == SplitterDragPhase::Dragging;
    splitterDragState.phase = SplitterDragPhase::EndedOverGripper;
    stopDragHook();
    releaseDragCapture();
    if (dragging)
        if (SplitterEx *splitter = splitterOfGripper(splitterDragState.gripperWindow))
            takeGripperPosition(splitter);
}

void onGripperButtonUp(SplitterEx *splitter, HWND window, LPARAM lParam)
{
    const POINT at = messagePoint(window, lParam);
    // A drag of this gripper that the hook has not ended yet ends where the
    // button was let go: a release queued before the hook existed, or one the
    // hook never saw (the system skips a low-level hook that answers late, as
    // it may on a busy machine, and the moves before the release with it).
    if (splitterDragState.phase == SplitterDragPhase::Dragging &&
        splitterDragState.gripperWindow == splitter->gripperWindow) {
        dragTo(at);
        takeGripperPosition(splitter);
    }
    if (splitter->anchor)
        collapseOrRestore(splitter, at);
    postToRoot(window, WM_SPLITTEREXRELEASED, lParam);
    showGripperLook(splitter, 1);
    splitterDragState.phase = SplitterDragPhase::EndedOverGripper;
    releaseDragCapture();
    stopDragHook();
    // The pointer is over the gripper now, and the capture may have ended the
    // leave tracking: ask again, so that leaving ends the pending state.
    TRACKMOUSEEVENT track = {};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = window;
    TrackMouseEvent(&track);
    splitterGripperHot = window;
}

}  // namespace

LRESULT CALLBACK splitterExGripperWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Called with the gripper PanelEx (its grandparent is the splitter) or
    // with the gripper page (one level further down).
    HWND parent = GetParent(window);
    SplitterEx *splitter = splitterRecords().find(GetParent(parent));
    if (!splitter)
        splitter = splitterRecords().find(GetParent(GetParent(parent)));
    if (!splitter)
        return 0;
    switch (message) {
    case WM_MOUSEMOVE:
        onGripperMouseMove(splitter, window, lParam);
        break;
    case WM_MOUSELEAVE:
        onGripperMouseLeave(splitter, window);
        break;
    case WM_LBUTTONDOWN:
        onGripperButtonDown(splitter, window, lParam);
        break;
    case WM_LBUTTONUP:
        onGripperButtonUp(splitter, window, lParam);
        break;
    case WM_DESTROY:
        // A gripper that goes while hot leaves no top-level window without mouse moves.
        if (window == splitter->gripperWindow) {
            if (splitterGripperHot == splitter->gripperPage)
                splitterGripperHot = nullptr;
            // A gripper that goes before the pointer left it leaves no drag pending.
            if (splitterDragState.gripperWindow == window &&
                splitterDragState.phase == SplitterDragPhase::EndedOverGripper)
                splitterDragState.phase = SplitterDragPhase::Idle;
        }
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CALLBACK splitterExDragHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    // Only while the drag lasts: letting go of the capture at the release lets
    // in input queued behind it, moves the window system echoes late with
    // an earlier place among them, which must not carry the gripper off the
    // place where the button was let go.
    if (code == HC_ACTION && splitterDragHook && splitterDragState.phase == SplitterDragPhase::Dragging) {
        const auto *event = reinterpret_cast<const MSLLHOOKSTRUCT *>(lParam);
        splitterDragState.hookSawInput = 1;
        dragTo(event->pt);
        if (wParam == WM_LBUTTONUP) {
            endDrag();
            // Released elsewhere: the gripper hears of it at once.
            if (WindowFromPoint(event->pt) != splitterDragState.gripperPage)
                SendMessageW(splitterDragState.gripperPage, WM_MOUSELEAVE, 0, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// ---- Skin ---------------------------------------------------------------------------------------

int SetSplitterExSkin(INT_PTR control, INT_PTR skin, const wchar_t *componentText, int noRefresh)
{
    SplitterEx *splitter = getSplitterEx(control);
    if (!splitter)
        return 0;
    {
        SkinTreeLock lock;
        if (!IsSkin(skin))
            return 0;
        std::wstring component = componentText ? componentText : L"";
        if (component.empty())
            component = splitter->component;
        if (component.empty())
            component = L"splitterex";
        const bool vertical = isVertical(splitter);
        const std::wstring suffix = vertical ? L" vertical" : L"";

        const StateReader normal{skin, component, L"normal" + suffix};
        const auto padding = [&](const wchar_t *property) {
            SplitterExPadding p;
            p.left = int32_t(normal.number(property, L"left"));
            p.top = int32_t(normal.number(property, L"top"));
            p.right = int32_t(normal.number(property, L"right"));
            p.bottom = int32_t(normal.number(property, L"bottom"));
            return p;
        };
        const int32_t width = int32_t(normal.number(L"gripper size", L"width"));
        const int32_t height = int32_t(normal.number(L"gripper size", L"height"));
        if (vertical) {
            splitter->verticalGripperWidth = width;
            splitter->verticalGripperHeight = height;
            splitter->verticalFirstPadding = padding(L"first padding");
            splitter->verticalSecondPadding = padding(L"second padding");
        } else {
            splitter->gripperWidth = width;
            splitter->gripperHeight = height;
            splitter->firstPadding = padding(L"first padding");
            splitter->secondPadding = padding(L"second padding");
        }

        // Every application hands its images over again: a handle compared
        // across skins could name another image by now.
        splitter->gripperImages = PageImageCache();
        const wchar_t *const states[SPLITTEREX_LOOK_COUNT] = {L"normal", L"hot", L"pressed", L"disabled"};
        BorderInsetsCarry carry;  // carried through the whole call, bar and gripper looks alike
        for (int s = 0; s < SPLITTEREX_LOOK_COUNT; ++s) {
            const StateReader read{skin, component, states[s] + suffix};
            PageLook bar;
            readPageLook(read, L"", bar, carry, 0);
            const RECT slice = {carry.insets[0], carry.insets[1], carry.insets[2], carry.insets[3]};
            if (s == 0)
                applyPageLook(asValue(splitter->window), bar, carry.set ? &slice : nullptr, nullptr);

            SplitterExLook look;
            readPageLook(read, L"gripper ", look, carry, 0);
            SplitterExLook &stored = splitter->gripperLooks[s];
            uint64_t held[2];
            holdPageLookFills(look, held);  // held before the old ones go: the same fill never reaches 0
            dropPageLookFills(stored, splitter->gripperLookFills[s]);
            SkinObjectShare *objects[PAGE_LOOK_OBJECTS];
            holdPageLookObjects(look, objects);
            dropPageLookObjects(splitter->gripperLookObjects[s]);
            std::copy(objects, objects + PAGE_LOOK_OBJECTS, splitter->gripperLookObjects[s]);
            const int32_t kept[4] = {stored.borderInsets[0], stored.borderInsets[1], stored.borderInsets[2],
                                     stored.borderInsets[3]};
            stored = look;
            for (int i = 0; i < 4; ++i)
                stored.borderInsets[i] = carry.set ? carry.insets[i] : kept[i];
            splitter->gripperLookFills[s][0] = held[0];
            splitter->gripperLookFills[s][1] = held[1];
            if (s == 0)
                applyPageLook(asValue(splitter->gripperWindow), stored, carry.set ? &slice : nullptr,
                              &splitter->gripperImages);
        }
        try {
            splitter->component = component;
        } catch (const std::bad_alloc &) {
        }
        splitter->skin = skin;
    }
    RECT client = {};
    GetClientRect(splitter->window, &client);
    splitterExWindowProc(splitter->window, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
    if ((noRefresh & 0xFF) == 0)
        RefreshPanelEx(asValue(splitter->window), nullptr, 0);
    return 1;
}

// ---- Attributes ---------------------------------------------------------------------------------

int SetSplitterExAttribute(INT_PTR control, int attribute, INT64 value)
{
    SplitterEx *splitter = getSplitterEx(control);
    if (!splitter)
        return 0;
    HWND valueWindow = reinterpret_cast<HWND>(INT_PTR(value));
    switch (attribute) {
    case SPLITTEREX_VERTICAL:
        if (value == 1)
            splitter->flags |= SPLITTEREX_VERTICAL;
        else
            splitter->flags &= ~uint64_t(SPLITTEREX_VERTICAL);
        break;
    case SPLITTEREX_ATTR_FIRSTMINIMUM:
        splitter->firstMinimum = int32_t(value);
        break;
    case SPLITTEREX_ATTR_FIRSTMAXIMUM:
        splitter->firstMaximum = int32_t(value);
        break;
    case SPLITTEREX_ATTR_SECONDMINIMUM:
        splitter->secondMinimum = int32_t(value);
        break;
    case SPLITTEREX_ATTR_SECONDMAXIMUM:
        splitter->secondMaximum = int32_t(value);
        break;
    case SPLITTEREX_ATTR_FIRSTPANE:
    case SPLITTEREX_ATTR_SECONDPANE: {
        if (!IsWindow(valueWindow))
            return 0;
        HWND &pane = attribute == SPLITTEREX_ATTR_FIRSTPANE ? splitter->firstPane : splitter->secondPane;
        if (IsWindow(pane))
            SetParent(pane, GetParent(splitter->window));
        SetParent(valueWindow, splitter->page);
        pane = valueWindow;
        break;
    }
    case SPLITTEREX_ATTR_FIRSTHIDDEN:
        splitter->firstHidden = value ? 1 : 0;
        ShowWindow(splitter->firstPane, value ? SW_HIDE : SW_SHOW);
        ShowWindow(splitter->gripperWindow, value ? SW_HIDE : SW_SHOW);
        break;
    case SPLITTEREX_ATTR_SECONDHIDDEN:
        splitter->secondHidden = value ? 1 : 0;
        ShowWindow(splitter->secondPane, value ? SW_HIDE : SW_SHOW);
        break;
    case SPLITTEREX_ATTR_RESTORESIZE:
        splitter->restoreSize = int32_t(value);
        return 1;
    case SPLITTEREX_ATTR_ANCHOR:
        if (value != SPLITTEREX_ANCHORTOP && value != SPLITTEREX_ANCHORLEFT && value != SPLITTEREX_ANCHORBOTTOM &&
            value != SPLITTEREX_ANCHORRIGHT)
            return 0;
        splitter->anchor = uint32_t(value);
        break;
    default:
        break;
    }

    // Re-placed with a copy of its own: a drag of another splitter keeps its state.
    SplitterDragState state = layoutStateOf(splitter);
    state.phase = SplitterDragPhase::Dragging;
    state.grabOffset = 0;
    const RECT r = gripperRectInPage(splitter->gripperWindow);
    POINT target = {r.left, r.top};
    int64_t along;
    if (attribute == SPLITTEREX_ATTR_POSITION) {
        along = value;
    } else {
        RECT page = {};
        GetWindowRect(splitter->page, &page);
        const int64_t base = state.vertical ? page.bottom - page.top : page.right - page.left;
        along = splitterGripperFromPercent(splitter->position, base, gripperExtent(state));
    }
    (state.vertical ? target.y : target.x) = LONG(along);
    moveSplitterExGripper(state, target.x, target.y);
    takeGripperPosition(splitter);
    return 1;
}

INT64 GetSplitterExAttribute(INT_PTR control, int attribute)
{
    SplitterEx *splitter = getSplitterEx(control);
    if (!splitter)
        return -1;
    switch (attribute) {
    case SPLITTEREX_VERTICAL:
        return isVertical(splitter) ? 1 : 0;
    case SPLITTEREX_ATTR_FIRSTMINIMUM:
        return splitter->firstMinimum;
    case SPLITTEREX_ATTR_FIRSTMAXIMUM:
        return splitter->firstMaximum;
    case SPLITTEREX_ATTR_SECONDMINIMUM:
        return splitter->secondMinimum;
    case SPLITTEREX_ATTR_SECONDMAXIMUM:
        return splitter->secondMaximum;
    case SPLITTEREX_ATTR_FIRSTPANE:
        return INT64(reinterpret_cast<INT_PTR>(splitter->firstPane));
    case SPLITTEREX_ATTR_SECONDPANE:
        return INT64(reinterpret_cast<INT_PTR>(splitter->secondPane));
    case SPLITTEREX_ATTR_FIRSTHIDDEN:
        return splitter->firstHidden;
    case SPLITTEREX_ATTR_SECONDHIDDEN:
        return splitter->secondHidden;
    case SPLITTEREX_ATTR_POSITION: {
        RECT r = {};
        GetClientRect(splitter->gripperWindow, &r);
        MapWindowPoints(splitter->gripperWindow, splitter->page, reinterpret_cast<POINT *>(&r), 2);
        return isVertical(splitter) ? r.top : r.left;
    }
    case SPLITTEREX_ATTR_RESTORESIZE:
        return splitter->restoreSize;
    case SPLITTEREX_ATTR_ANCHOR:
        return splitter->anchor;
    default:
        return -1;
    }
}
