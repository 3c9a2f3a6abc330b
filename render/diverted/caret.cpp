// caret.cpp - the emulated caret: the detours of CreateCaret, DestroyCaret,
// ShowCaret, HideCaret and SetCaretPos, and the blink timer.
//
// Design note
// -----------
// A diverted window's pixels reach the screen only through the composition,
// so a real caret (drawn by the window system straight onto the screen) would
// be painted over or left behind. For a diverted window (a tracked window in
// a PanelEx tree) caretState holds the one caret of the thread that is drawn:
// a thread timer blinks it, and every change reports the caret's rectangle to
// the enclosing PanelEx, whose composition inverts that rectangle in the
// picture while the caret is shown, in its visible phase and not hidden
// (render/paint/composition.cpp). Other windows get the real functions; CreateCaret's
// zero sizes become 5 x 6 for every window.
//
// The system keeps its own record of the caret all the same, where a plain
// window would have it: magnifiers, screen readers and input-method windows
// find the caret through it (GetGUIThreadInfo). So a diverted window's caret
// is also created (with the caller's bitmap, which decides its size there),
// placed and destroyed for real, but never shown: the real ShowCaret would
// draw it onto the screen over the composed picture. The real caret is made
// hidden and stays so, since neither ShowCaret nor HideCaret of a diverted
// window reaches it: its hide count cannot fall out of balance.
//
// Hiding: HideCaret and DestroyCaret report the caret's rectangle whenever the
// caret was drawn, so that the next composition leaves it out instead of
// keeping stale caret pixels; a hidden caret is never drawn. SetCaretPos
// reports the old place (to erase it) and the new one (to show the caret
// there at once).
//
// An Edit control shows its caret through a fixed sequence of calls when it
// gets the focus; showCount lets the first two ShowCaret calls after
// CreateCaret and a SetCaretPos pass without showing (see detourShowCaret).
// Those calls come within the Edit's handling of the focus and its paints; an
// Edit that makes fewer of them (Wine's makes one: CreateCaret, SetCaretPos,
// ShowCaret, then only SetCaretPos until it loses the focus) would never show
// its caret, so a ShowCaret held back by the count shows the caret at the
// next blink unless a HideCaret came after it (showHeld).
#include "render/diverted/caret.h"
#include "render/tracking/api_hooks.h"
#include "render/records/panelex_records.h"
#include "render/tracking/floor_seam.h"
#include "render/tracking/window_tracking.h"
#include <richedit.h>

EmulatedCaret caretState;

namespace {

// The caret's window record when that window is diverted for the caret (in a PanelEx tree).
TrackedWindow *caretRecord(HWND window)
{
    TrackedWindow *t = window ? trackedWindowOf(window) : nullptr;
    return t && t->bufferOwner ? t : nullptr;
}

void stopBlinking()
{
    if (caretState.blinkTimer) {
        KillTimer(nullptr, caretState.blinkTimer);
        caretState.blinkTimer = 0;
    }
}

// ShowCaret and HideCaret given no window act on the caret of the calling
// thread, wherever it is. When that is a diverted window's caret, the call is
// taken as that window's: emulated, it never shows the system's caret.
HWND caretWindowFor(HWND window)
{
    if (window || !caretRecord(caretState.window))
        return window;
    return GetWindowThreadProcessId(caretState.window, nullptr) == GetCurrentThreadId() ? caretState.window : nullptr;
}

void startBlinking()
{
    caretState.blinkTimer =
        trampolineSetTimer(nullptr, caretState.blinkTimer, UINT(caretState.blinkTime), caretBlinkTimerProc);
}

// True on the thread that paints the window's tree, where a refresh paints
// at once.
bool onContainersThread(const TrackedWindow *t)
{
    return t->bufferOwner && t->bufferOwner->threadId == GetCurrentThreadId();
}

// Reports the caret rectangle at a position of its window.
void reportCaretArea(TrackedWindow *t, POINT at)
{
    PanelEx *enclosing = t->enclosingPanelEx;
    PanelExPage *page = enclosing ? enclosing->currentPage : nullptr;
    if (!page)
        return;
    RECT area = {at.x, at.y, at.x + caretState.width, at.y + caretState.height};
    if (TrackedWindow *pageRecord = page->trackedWindow) {
        POINT d = trackedClientOffset(t, pageRecord);
        OffsetRect(&area, d.x, d.y);
    } else {
        MapWindowPoints(t->window, page->window, reinterpret_cast<POINT *>(&area), 2);
    }
    t->skipNextRedraw = true;
    if (!onContainersThread(t)) {
        if (!t->rootPageWindow)
            return;
        // Another thread's caret call (a worker's, for a window of this
        // tree): a refresh would send the root page its paint and wait for
        // the user-interface thread, which may be waiting for this very
        // thread. The area is invalidated instead and painted at the root
        // page's next WM_PAINT, composed from caretState as it is then; a
        // window gone meanwhile takes its invalid area with it.
        MapWindowPoints(page->window, t->rootPageWindow, reinterpret_cast<POINT *>(&area), 2);
        RedrawWindow(t->rootPageWindow, &area, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_NOCHILDREN | RDW_NOFRAME);
        return;
    }
    if (auto refreshPanelEx = renderFloorSeam.refreshPanelEx.load())
        refreshPanelEx(enclosing, &area, 0, false);
}

bool caretVisibleInPicture()
{
    return caretState.shown == 1 && caretState.blinkPhase == 1 && caretState.hideCount == 0;
}

}  // namespace

bool caretDrawnOver(const TrackedWindow *t)
{
    return t && caretState.window == t->window && caretVisibleInPicture();
}

BOOL WINAPI detourCreateCaret(HWND window, HBITMAP bitmap, int width, int height)
{
    countApiHookCall(HOOK_CREATE_CARET);
    stopBlinking();
    if (width == 0)
        width = 5;
    if (height == 0)
        height = 6;
    caretState.width = width;
    caretState.height = height;
    caretState.shown = 0;
    caretState.blinkPhase = 0;
    caretState.hideCount = 0;
    caretState.blinkTime = GetCaretBlinkTime();
    caretState.showCount = 255;
    caretState.showHeld = 0;
    caretState.previousPosition = {-1, -1};
    caretState.window = window;
    const BOOL created = trampolineCreateCaret(window, bitmap, width, height);
    if (caretRecord(window))
        return TRUE;  // the composition draws this caret; the system's is never shown
    return created;
}

BOOL WINAPI detourDestroyCaret()
{
    countApiHookCall(HOOK_DESTROY_CARET);
    const bool wasDrawn = caretVisibleInPicture();
    caretState.shown = 0;
    caretState.blinkPhase = 0;
    caretState.showCount = 255;
    caretState.showHeld = 0;
    caretState.hideCount = 0;
    stopBlinking();
    TrackedWindow *t = caretRecord(caretState.window);
    if (t && wasDrawn && t->suspendCount == 0)
        reportCaretArea(t, caretState.position);  // erases it from the picture
    caretState.window = nullptr;
    return trampolineDestroyCaret();
}

// An Edit shows nothing for the first two ShowCaret calls after CreateCaret
// and a SetCaretPos at an unchanged x (they count showCount from 255 through
// 0 to 1); from the third on every ShowCaret shows the caret. A call held back
// so is remembered: the next blink shows the caret (caretBlinkTimerProc).
BOOL WINAPI detourShowCaret(HWND window)
{
    countApiHookCall(HOOK_SHOW_CARET);
    const HWND given = window;
    window = caretWindowFor(window);
    TrackedWindow *t = window ? trackedWindowOf(window) : nullptr;
    if (!t || window != caretState.window || !t->bufferOwner)
        return trampolineShowCaret(given);
    if (caretState.hideCount >= 2) {
        caretState.hideCount--;
        return FALSE;  // still hidden by outstanding HideCaret calls
    }
    const bool counted = caretState.showCount == 1 || t->kind != TRACKED_EDIT;
    bool show = counted;
    // Another thread cannot ask the rich edit without waiting for the
    // window's thread: its ShowCaret shows the caret as asked.
    if (show && t->kind == TRACKED_RICHEDIT && onContainersThread(t)) {
        CHARRANGE selection = {};
        SendMessageW(window, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
        show = selection.cpMin == selection.cpMax;
    }
    if (t->suspendCount != 0)
        show = false;
    if (caretState.showCount != 1 && caretState.position.x == caretState.previousPosition.x)
        caretState.showCount++;
    if (caretState.hideCount > 0)
        caretState.hideCount--;
    if (!counted && t->suspendCount == 0) {
        caretState.showHeld = 1;
        if (!caretState.blinkTimer)
            startBlinking();
    }
    if (show) {
        // hideCount is current first, so that the report draws the caret.
        caretState.showHeld = 0;
        caretState.shown = 1;
        startBlinking();
        reportCaretArea(t, caretState.position);
    }
    return TRUE;
}

BOOL WINAPI detourHideCaret(HWND window)
{
    countApiHookCall(HOOK_HIDE_CARET);
    const HWND given = window;
    window = caretWindowFor(window);
    TrackedWindow *t = window ? trackedWindowOf(window) : nullptr;
    if (!t || window != caretState.window)
        return trampolineHideCaret(given);
    const bool diverted = t->bufferOwner != nullptr;
    const BOOL result = diverted ? TRUE : trampolineHideCaret(given);
    const bool wasDrawn = caretVisibleInPicture();
    stopBlinking();
    caretState.hideCount++;
    caretState.showHeld = 0;
    if (diverted && wasDrawn && t->suspendCount == 0)
        reportCaretArea(t, caretState.position);  // the composition now leaves it out
    return result;
}

BOOL WINAPI detourSetCaretPos(int x, int y)
{
    countApiHookCall(HOOK_SET_CARET_POS);
    if (!caretState.window)
        return trampolineSetCaretPos(x, y);
    caretState.position = {x, y};
    TrackedWindow *t = caretRecord(caretState.window);
    if (t && (x != caretState.previousPosition.x || y != caretState.previousPosition.y)) {
        startBlinking();
        caretState.blinkPhase = 1;  // shows at once at its new place
    }
    if (t && t->suspendCount == 0) {
        reportCaretArea(t, caretState.drawnPosition);  // erases it at the old place
        // and draws it at the new one now, not at the next blink
        if (caretState.position.x != caretState.drawnPosition.x || caretState.position.y != caretState.drawnPosition.y)
            reportCaretArea(t, caretState.position);
    }
    caretState.previousPosition = caretState.position;
    caretState.drawnPosition = caretState.position;
    return trampolineSetCaretPos(x, y);
}

VOID CALLBACK caretBlinkTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    TrackedWindow *t = caretRecord(caretState.window);
    if (!t)
        return;
    if (caretState.showHeld == 1 && caretState.hideCount == 0 && t->suspendCount == 0) {
        // A ShowCaret held back by the count and not taken back: the caret
        // shows now, in its visible phase, and later ShowCaret calls show it.
        caretState.showHeld = 0;
        caretState.shown = 1;
        caretState.showCount = 1;
        caretState.blinkPhase = 0;
    }
    caretState.blinkPhase = 1 - caretState.blinkPhase;
    if (!t->composing && t->suspendCount == 0)
        reportCaretArea(t, caretState.position);
}

void moveCaretWithScroll(TrackedWindow *t, int dx, int dy, const RECT *scrolled)
{
    if (!t || t->window != caretState.window || !caretRecord(t->window) || (dx == 0 && dy == 0))
        return;
    const RECT caret = {caretState.position.x, caretState.position.y, caretState.position.x + caretState.width,
                        caretState.position.y + caretState.height};
    RECT area = {0, 0, t->clientRect.right - t->clientRect.left, t->clientRect.bottom - t->clientRect.top};
    RECT meets;
    if (scrolled)
        area = *scrolled;
    if (!IntersectRect(&meets, &caret, &area))
        return;
    detourSetCaretPos(caretState.position.x + dx, caretState.position.y + dy);
}
