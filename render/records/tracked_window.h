// tracked_window.h - the TrackedWindow record that every window of a hooked
// user-interface thread carries, its kinds, and the small types it holds:
// the record alone, without the routines that track, link and walk it
// (render/tracking/window_tracking.h).
//
// A record hangs on its window under trackWinAtom. Besides the fields every
// part of diverted rendering reads, each record knows its tracked children (in
// z-order, topmost first) and its rectangles in its parent's client
// coordinates, kept current by trackedWindowProc; painting and refresh walk
// these instead of asking the window system, which costs tens of
// microseconds per call under Wine.
//
// Threads: records are made, linked and freed on the thread that owns the
// window. The render thread and detours on other threads read `kind`,
// `bufferOwner`, the root links and the rectangles without a lock; a
// rectangle read while the window moves may be one move old.
#pragma once
#include <windows.h>
#include <cstdint>
#include <utility>
#include <vector>
#include "render/records/kept_region.h"

struct PanelEx;
struct PanelExPage;
namespace rt {
struct Image;
}

// Kinds, from the window class at tracking.
enum TrackedKind : int32_t {
    TRACKED_OTHER = 0,
    TRACKED_PANELEX = 1,
    TRACKED_PANELEXPAGE = 2,
    TRACKED_TOOLBAR = 3,
    TRACKED_COMBOBOX = 4,
    TRACKED_COMBOEDIT = 5,
    TRACKED_PROGRESS = 6,
    TRACKED_BUTTON = 7,
    TRACKED_SCROLLBAR = 8,
    TRACKED_SCROLLBARBOX = 9,
    TRACKED_STATIC = 10,
    TRACKED_CONTAINER = 11,
    TRACKED_TAB = 12,
    TRACKED_GROUP_BOX = 13,
    TRACKED_EDIT = 14,
    TRACKED_RICHEDIT = 15,
    TRACKED_REBAR = 16,
    TRACKED_LISTBOX = 17,
    TRACKED_LISTVIEW = 18,
    TRACKED_HEADER = 19,
    TRACKED_UPDOWN = 20,
    TRACKED_SPLITTER = 21,
    TRACKED_TREEVIEW = 22,
    TRACKED_TRACKBAR = 23,
    TRACKED_MONTHCAL = 24,
    TRACKED_WEBBROWSER = 25,
    TRACKED_SHELLEMBEDDING = 26,
    TRACKED_SHELLDOCOBJECTVIEW = 27,
    TRACKED_IESERVER = 28,
};

// A buffer DC handed out to a drawing: by a paint (paint stack) or a DC
// call (DC stack), at that stack's entry `index`. A window has one DC per
// buffer, so a drawing that begins while an earlier one still holds the DC
// (a control measuring text through GetDC inside its WM_PAINT) is handed
// the same DC: the earlier drawing's state is saved first (savedLevel, the
// level SaveDC gave) together with its kept clip region (outerClip, owned),
// and both come back when the later drawing ends.
struct BufferHandout {
    HDC dc = nullptr;
    bool fromPaint = false;
    int64_t index = 0;
    bool nested = false;  // handed out while an earlier drawing held the DC
    int savedLevel = 0;
    HRGN outerClip = nullptr;
};

// A box of drawing held back to be reported later as one: each hold adds to
// it, and a take gives it up whole, so that nothing held is reported twice.
class HeldBox {
public:
    void hold(const RECT &box)
    {
        if (held_)
            UnionRect(&box_, &box_, &box);
        else
            box_ = box;
        held_ = true;
    }
    // The box held since the last take; false when nothing was.
    bool take(RECT *box)
    {
        if (!held_)
            return false;
        *box = box_;
        held_ = false;
        return true;
    }

private:
    RECT box_ = {};
    bool held_ = false;
};

// The standard scroll bars of a window painted into its window buffer
// (TrackedWindow::barsInBuffer): bit i stands for barRects[i].
enum BarInBuffer : uint8_t {
    BAR_HORIZONTAL = 1 << 0,
    BAR_VERTICAL = 1 << 1,
    BAR_CORNER = 1 << 2,
};

// The buffer a diverted device context draws into (getDivertedDC,
// render/diverted/diverted_dc.h), kept beside each DC-stack entry.
enum class BufferMode : int8_t {
    WindowAlways,  // the window buffer in any case (the composition)
    Window,        // the window buffer, or the client buffer for a window without a frame
    Client,        // the client buffer
};

// Slots of each device-context stack. A count never exceeds DC_STACK_SLOTS - 1:
// a stack holding that many entries is full and takes no more (the detours then
// hand out the real device context undiverted).
constexpr int DC_STACK_SLOTS = 1000;

struct TrackedWindow {
    HWND window = nullptr;
    WNDPROC previousWindowProc = nullptr;    // what trackedWindowProc replaced; unhandled messages go on to it
    HWND parentWindow = nullptr;             // parent at tracking; updated on re-parenting
    TrackedWindow *parentTracked = nullptr;  // record of parentWindow, 0 when untracked
    int32_t kind = TRACKED_OTHER;
    bool shown = false;  // by the last WM_SHOWWINDOW (low byte of wParam 1), SWP_SHOWWINDOW or SWP_HIDEWINDOW
    bool sizeLimitsOn = false;
    int32_t minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;  // outer sizes, 0 = none
    PanelEx *panelEx = nullptr;                                        // TRACKED_PANELEX: the window's own record
    PanelExPage *page = nullptr;  // TRACKED_PANELEXPAGE: the window's own page record

    // Links into the PanelEx tree; bufferOwner is set exactly when the window is in one.
    HWND rootPanelExWindow = nullptr;        // the outermost PanelEx
    HWND rootPageWindow = nullptr;           // its current page
    PanelEx *bufferOwner = nullptr;          // the outermost PanelEx record, whose buffer the window goes into
    PanelExPage *rootCurrentPage = nullptr;  // the outermost PanelEx's current page at the last linking
    PanelEx *enclosingPanelEx = nullptr;     // own record for a PanelEx, else the nearest PanelEx above
    // PanelEx and page records only: set when the window, or a PanelEx or page
    // below it, has a tracked direct child of another kind.
    bool hasTrackedControls = false;

    HBRUSH staticBrush = nullptr;  // WM_CTLCOLORSTATIC brush cut from the buffer; reset on moves and re-parenting
    rt::Image *staticBackdrop = nullptr;  // (ours) the picture staticBrush was last made from, freed with it

    // Diverted device contexts and buffers (kept by the detours). The two
    // buffer DCs are lent by a pool (render/diverted/diverted_dc.cpp, Buffer DCs):
    // each is set while the window holds one, which it does while a drawing
    // of its is open and afterwards until the pool lends the DC to another
    // window of the thread.
    HDC clientDC = nullptr;
    HDC windowDC = nullptr;
    HDC lastRealDC = nullptr;
    int64_t paintStackCount = 0;
    HDC paintStack[DC_STACK_SLOTS] = {};
    int64_t dcStackCount = 0;
    HDC dcStack[DC_STACK_SLOTS] = {};
    BufferMode dcStackMode[DC_STACK_SLOTS] = {};
    rt::Image *clientImage = nullptr;
    rt::Image *windowImage = nullptr;
    int64_t clientBufferWidth = 0, clientBufferHeight = 0;
    int64_t windowBufferWidth = 0, windowBufferHeight = 0;
    bool composing = false;
    bool skipNextRedraw = false;
    // Clip of each buffer DC: the visible region of the last real DC, in
    // client and window coordinates; held as a rectangle between drawings.
    KeptRegion clientClipRegion;
    KeptRegion windowClipRegion;
    TIMERPROC appTimerProc = nullptr;  // the last procedure given; timerProcs keeps one per timer ID
    int32_t scrollBarState = 0;
    // The process's one DC that draws nothing and its empty clip region,
    // shared by every diverted window: set at the window's first diverted DC.
    HDC nullDC = nullptr;
    HRGN nullClipRegion = nullptr;
    int8_t suspendCount = 0;  // redraw suspension depth, never below 0
    // (ours) The part of suspendCount asked for on this window itself, not
    // through an ancestor: each of those ends by validating the window.
    int8_t ownSuspendCount = 0;
    // (ours) Set while setTrackedRedraw sends WM_SETREDRAW for a suspension of
    // the toolkit's own: the message then suspends and goes no further.
    bool ownRedrawMessage = false;
    RECT lastComposedRect = {};
    // (ours) Where the window system last drew the window's frame, which it
    // draws on the screen past the buffers: the outermost PanelEx of the tree
    // then, and the window's top-left in that PanelEx's client area. A window
    // carried elsewhere by a container above it (a splitter's pane, a
    // scrolled page) gets no paint of its own from the window system, and
    // the composition asks for its frame where it now is (render/paint/composition.cpp).
    HWND frameDrawnIn = nullptr;
    POINT frameDrawnAt = {};
    bool webHost = false;  // kinds 25 to 28
    bool noErase = false;
    bool inCustomDrawRefresh = false;

    // (ours) Tracked children in z-order, topmost first; the order is rebuilt
    // from the window system when childOrderStale is set.
    std::vector<TrackedWindow *> children;
    bool childOrderStale = false;
    uint32_t childListVersion = 0;  // (ours) changes whenever `children` does (a walk may outlive an entry)
    // (ours) The window rectangle and the client rectangle in the parent's
    // client coordinates, kept current by trackedWindowProc.
    RECT windowRect = {};
    RECT clientRect = {};
    // (ours) Up-downs over their buddies (render/containers/tracked_window_proc.cpp).
    // drawnOverBuddy: for an up-down with UDS_ALIGNLEFT or UDS_ALIGNRIGHT that
    // does not clip its siblings, its buddy, a sibling whose border it lies
    // over; upDownOver: on that buddy, the up-down. frameDrawnLast: set while
    // the window's frame, drawn after the up-down last painted, shows over
    // it; the composition composes the up-down over its buddy otherwise.
    // frameUnderUpDown: set from an up-down's paint until the window's own paint
    // in the same pass has ended, whose frame goes under the up-down.
    HWND drawnOverBuddy = nullptr;
    HWND upDownOver = nullptr;
    bool frameDrawnLast = false;
    bool frameUnderUpDown = false;
    bool childWindow = false;      // (ours) WS_CHILD at tracking: WM_MOVE then gives parent coordinates
    bool creationPending = false;  // (ours) set from trackWindowAtCreation until the window's WM_NCCREATE

    // (ours) Diverted rendering (render/diverted/diverted_dc.cpp, render/paint/composition.cpp).
    // validRegion: client coordinates; what the client buffer holds as drawn
    // since the window's outer rectangle last changed (the union of the clip
    // regions of its diverted drawing). None until the first drawing; emptied
    // when a redraw suspension ends, since nothing drawn meanwhile reached the
    // buffer.
    KeptRegion validRegion;
    // Set once the window's own code drew its frame into the window buffer (a
    // diverted window DC); otherwise the window system draws the frame on the
    // screen itself and the composition leaves it there.
    bool frameInBuffer = false;
    // Standard scroll bars painted into the window buffer by
    // paintTrackedScrollBars: a set of BarInBuffer bits, bit i for
    // barRects[i]; their rectangles in window coordinates.
    uint8_t barsInBuffer = 0;
    RECT barRects[3] = {};  // horizontal, vertical, corner
    // (ours) Set when the system was asked to redraw a standard scroll bar of the
    // window while its drawing was suspended and did not (render/diverted/diverted_dc.cpp):
    // the frame is invalidated as the suspension ends, so the bars are drawn
    // once, as they are then.
    bool barsRedrawPending = false;
    bool clientDCSaved = false;  // set when the client DC's default state is saved at level 1
    bool windowDCSaved = false;
    // Set from the moment a buffer DC is handed out to a drawing until both are
    // reset when the last DC comes back: a DC handed out while drawing is
    // suspended (nullDC) leaves the buffers alone and needs no reset of its own.
    bool bufferDCsHandedOut = false;
    // (ours) What the window drew through DCs it took and gave back inside
    // its own diverted paint (a list view measuring or drawing a row through
    // GetDC), in client coordinates: reported once, with the paint's own box,
    // when the paint ends, and at the latest when its WM_PAINT returns.
    // paintDispatchDepth counts the window's WM_PAINT messages under way
    // (trackedWindowProc): only drawings inside one are held, so a paint that
    // never ended holds nothing after it.
    HeldBox heldReport;
    int32_t paintDispatchDepth = 0;
    // Application timer procedures by timer ID (the SetTimer detour).
    std::vector<std::pair<UINT_PTR, TIMERPROC>> timerProcs;
    // (ours) Buffer DCs handed out by the paint and DC detours and not yet
    // given back, in the order they went out (render/diverted/diverted_dc.cpp).
    std::vector<BufferHandout> handouts;
};

// ---- Walking up the records ---------------------------------------------------------
//
// The records follow the window system, which refuses a window as its own
// parent or as the parent of its own ancestor, and the tracking takes over
// no parent that would close a cycle among the records. Every walk up the
// chain is bounded all the same, far beyond any real nesting of windows, so
// that no record set can make one endless.
constexpr int TRACKED_CHAIN_LIMIT = 1024;

// A record and its tracked parents, nearest first, at most TRACKED_CHAIN_LIMIT:
//   for (TrackedWindow *walk : trackedChain(record)) ...
class TrackedChain {
public:
    struct Iterator {
        TrackedWindow *at;
        int steps;
        TrackedWindow *operator*() const { return at; }
        Iterator &operator++()
        {
            at = ++steps < TRACKED_CHAIN_LIMIT ? at->parentTracked : nullptr;
            return *this;
        }
        bool operator!=(const Iterator &other) const { return at != other.at; }
    };
    explicit TrackedChain(TrackedWindow *first) : first_(first) {}
    Iterator begin() const { return {first_, 0}; }
    Iterator end() const { return {nullptr, 0}; }

private:
    TrackedWindow *first_;
};

inline TrackedChain trackedChain(TrackedWindow *record)
{
    return TrackedChain(record);
}
