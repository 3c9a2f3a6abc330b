// diverted_dc.cpp - diverted device contexts and the detours of the paint,
// device-context, timer, scrolling and buffered-animation functions.
//
// Design note
// -----------
// A diverted window (a tracked window in a PanelEx tree that is not a
// PanelEx, a page or a group box) never draws on the screen. Its BeginPaint,
// GetDC, GetDCEx and GetWindowDC still obtain the real device context, so the
// window system's update and visible regions stay in force, but hand back a
// memory DC of one of the window's two 32-bit buffers, clipped to the real
// DC's visible region: the client buffer (origin at the client area's
// top-left) or the window buffer (origin at the window's top-left, frame
// included). The real DC waits on a stack of the record (paints and DCs each
// have one) and goes back to the window system at EndPaint and ReleaseDC,
// after the drawn box has been reported to the enclosing PanelEx with
// RefreshPanelEx, which composes it into the outermost buffer and puts it on
// the screen (render/paint/composition.cpp).
//
// Buffers only grow and keep their old pixels; the new strip is COLOR_WINDOW.
// A buffer DC's state would carry over from one drawing to the next: the
// default state is saved once (level 1) and restored whenever the DC is
// handed out or given back, as a fresh window DC would be.
//
// GDI objects. A process may hold 10,000, and a window of a thousand diverted
// controls must stay well inside that: at rest a diverted window holds its
// buffers' bitmaps and nothing else. Its buffer DCs are lent by one pool
// (section Buffer DCs) for as long as a drawing of the window is open, and
// stay with it afterwards until the pool lends them to another window of the
// thread; the composition borrows one back to read the buffer. The DC that
// draws nothing, handed out while drawing is suspended, is one for the whole
// process. The clip regions and validRegion are held as rectangles between
// drawings (render/records/kept_region.h).
//
// Costs: everything a paint needs about the window (sizes, the frame offset)
// comes from the tracking records, which trackedWindowProc keeps current; the
// real DC's visible region (GetRandomRgn, in screen coordinates) is moved into
// the buffer's coordinates by the DC's own origin (GetDCOrgEx), both GDI calls
// that cost well under a microsecond under Wine, where a window-system call
// such as MapWindowPoints or GetClientRect can cost tens. No paint allocates
// memory once the buffers are large enough; only the clip regions are made
// per real DC.
//
// What the buffer holds. validRegion collects the clip regions of every
// drawing since the window's outer rectangle last changed: the composition
// makes a window repaint only where what is visible now lies outside it,
// instead of wherever the last paint happened not to draw.
//
// Stacks. A stack holds at most DC_STACK_SLOTS - 1 entries; a BeginPaint or
// GetDC that finds it full is handed the real DC undiverted. ReleaseDC and
// EndPaint take an entry off only for the DC they handed out (the buffer DC,
// the null DC, or the real DC on top); any other DC goes to the real function
// with the caller's arguments, so a foreign DC is neither leaked nor taken
// for another caller's.
//
// Timers keep the application's procedure per (window, timer ID), as the
// window system does, so two timers of one window with two procedures each
// call their own.
//
// Sections: records and geometry / buffer DCs / buffers / getDivertedDC /
// reports / paint and DC detours / timers / scrolling and buffered animation.
#include "render/diverted/diverted_dc.h"
#include "core/system_access.h"
#include "render/tracking/api_hooks.h"
#include "render/diverted/caret.h"
#include "render/tracking/floor_seam.h"
#include "render/records/panelex_records.h"
#include "render/diverted/scroll_bars.h"
#include "render/tracking/window_tracking.h"
#include "runtime/image.h"
#include "runtime/threads.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

RenderCounters renderCounters;

// ---- Records and geometry ---------------------------------------------------------------

bool isDiverted(const TrackedWindow *record)
{
    return record && record->bufferOwner && record->kind != TRACKED_PANELEX && record->kind != TRACKED_PANELEXPAGE &&
           record->kind != TRACKED_GROUP_BOX;
}

POINT nonClientOffset(const TrackedWindow *record)
{
    POINT d = {record->clientRect.left - record->windowRect.left, record->clientRect.top - record->windowRect.top};
    if (d.x < 0)
        d.x = 0;
    if (d.y < 0)
        d.y = 0;
    return d;
}

// A frame on any side counts: scroll bars without a border lie right of and
// below the client area, at offset (0, 0).
bool hasNonClientArea(const TrackedWindow *record)
{
    const RECT &w = record->windowRect, &c = record->clientRect;
    return c.left != w.left || c.top != w.top || c.right != w.right || c.bottom != w.bottom;
}

namespace {

bool inTreeOfKindOtherThanPanel(const TrackedWindow *record)
{
    return record && record->bufferOwner && record->kind != TRACKED_PANELEX && record->kind != TRACKED_PANELEXPAGE;
}

int clientWidth(const TrackedWindow *t)
{
    return t->clientRect.right - t->clientRect.left;
}
int clientHeight(const TrackedWindow *t)
{
    return t->clientRect.bottom - t->clientRect.top;
}
int windowWidth(const TrackedWindow *t)
{
    return t->windowRect.right - t->windowRect.left;
}
int windowHeight(const TrackedWindow *t)
{
    return t->windowRect.bottom - t->windowRect.top;
}

bool usesClientBuffer(const TrackedWindow *t, BufferMode mode)
{
    return mode == BufferMode::Client || (mode == BufferMode::Window && !hasNonClientArea(t));
}

// ---- Buffer DCs ----------------------------------------------------------------------------
//
// A window needs its buffers' DCs only while it draws and while the
// composition reads a buffer, but a DC made per buffer and kept with the
// window would cost every diverted window one or two GDI objects for its
// whole life. The pool lends them: a window that needs a DC and holds none
// gets a new one while the windows of its thread hold fewer than
// BUFFER_DCS_PER_THREAD, else the DC of the thread's window that used one
// least recently and draws nothing now (its drawings' DCs stay with it
// until they end). Lent on, a DC goes back to its default state and takes
// the new buffer's bitmap. A window keeps the DCs it was lent until the pool
// needs them or the window goes, so a window that draws again and again (a
// caret blinking, a list scrolling) takes its DC back from no one. DCs are
// lent only among the windows of one thread, which alone draw on them; the
// pool's list itself is shared and locked, since a detour may run on any
// thread.

constexpr size_t BUFFER_DCS_PER_THREAD = 32;

struct BufferDCLoan {
    TrackedWindow *record;
    bool client;  // the client buffer's DC, else the window buffer's
    DWORD thread;
    uint64_t lastUse;
};

struct BufferDCPool {
    rt::Mutex lock;
    std::vector<BufferDCLoan> loans;
    uint64_t clock = 0;
    HGDIOBJ blankBitmap = nullptr;  // the stock 1 x 1 bitmap a new memory DC holds
};

BufferDCPool &bufferDCPool()
{
    static auto *pool = new BufferDCPool;  // lives until the process ends
    return *pool;
}

HDC &bufferDCSlot(TrackedWindow *t, bool client)
{
    return client ? t->clientDC : t->windowDC;
}
bool &bufferDCSaved(TrackedWindow *t, bool client)
{
    return client ? t->clientDCSaved : t->windowDCSaved;
}

// True while a paint or DC of the window is open: its DCs are in use.
bool drawingOpen(const TrackedWindow *t)
{
    return t->paintStackCount != 0 || t->dcStackCount != 0 || !t->handouts.empty();
}

// The DC of one of the window's buffers, lent now when the window holds
// none: with the buffer's bitmap selected, when there is one, and that state
// saved at level 1. 0 when no DC can be had.
HDC lendBufferDC(TrackedWindow *t, bool client, HDC reference)
{
    HDC &slot = bufferDCSlot(t, client);
    BufferDCPool &pool = bufferDCPool();
    rt::MutexLock hold(pool.lock);
    const DWORD thread = GetCurrentThreadId();
    BufferDCLoan *idle = nullptr;
    size_t ofThread = 0;
    for (BufferDCLoan &loan : pool.loans) {
        if (loan.record == t && loan.client == client) {
            loan.lastUse = ++pool.clock;
            return slot;
        }
        if (loan.thread != thread)
            continue;
        ++ofThread;
        if (loan.record != t && !drawingOpen(loan.record) && (!idle || loan.lastUse < idle->lastUse))
            idle = &loan;
    }
    HDC dc = nullptr;
    if (ofThread >= BUFFER_DCS_PER_THREAD && idle && bufferDCSaved(idle->record, idle->client)) {
        TrackedWindow *from = idle->record;
        dc = bufferDCSlot(from, idle->client);
        RestoreDC(dc, 1);  // the default state, with the old buffer's bitmap
        bufferDCSlot(from, idle->client) = nullptr;
        bufferDCSaved(from, idle->client) = false;
        *idle = {t, client, thread, ++pool.clock};
    } else {
        dc = CreateCompatibleDC(reference);
        if (!dc)
            return nullptr;
        if (!pool.blankBitmap)
            pool.blankBitmap = GetCurrentObject(dc, OBJ_BITMAP);
        pool.loans.push_back({t, client, thread, ++pool.clock});
    }
    rt::Image *image = client ? t->clientImage : t->windowImage;
    SelectObject(dc, image ? static_cast<HGDIOBJ>(image->bitmap) : pool.blankBitmap);
    bufferDCSaved(t, client) = image && SaveDC(dc) > 0;
    slot = dc;
    return dc;
}

// The window's DCs go back to the pool, which deletes them: the window goes.
void returnBufferDCs(TrackedWindow *t)
{
    BufferDCPool &pool = bufferDCPool();
    rt::MutexLock hold(pool.lock);
    auto &loans = pool.loans;
    loans.erase(std::remove_if(loans.begin(), loans.end(), [t](const BufferDCLoan &l) { return l.record == t; }),
                loans.end());
    for (bool client : {true, false}) {
        HDC &slot = bufferDCSlot(t, client);
        if (slot)
            DeleteDC(slot);
        slot = nullptr;
        bufferDCSaved(t, client) = 0;
    }
}

// The process's one DC that draws nothing: a memory DC with an empty clip
// region. What a suspended window selects into it or sets on it reaches no
// pixel; each window that draws on it selects what it draws with, as on any
// DC it is handed.
struct NullDC {
    HDC dc = nullptr;
    HRGN clip = nullptr;
};
// Made at the first ask that the system does not refuse (its GDI table full),
// not kept as nothing for good; asked once per window.
NullDC nullDCOfProcess()
{
    static rt::Mutex *lock = new rt::Mutex;  // never destroyed: asked until the end
    static NullDC made;
    rt::MutexLock hold(*lock);
    if (!made.dc) {
        NullDC n;
        n.dc = CreateCompatibleDC(nullptr);
        n.clip = n.dc ? CreateRectRgn(0, 0, 0, 0) : nullptr;
        if (n.clip) {
            SelectClipRgn(n.dc, n.clip);
            made = n;
        } else if (n.dc) {
            DeleteDC(n.dc);
        }
    }
    return made;
}

// The clip regions and what the buffer holds back to rectangles once no
// drawing of the window is open. A frame is drawn through a DC clipped to
// the ring around the client area, which no rectangle holds; between drawings
// the window clip only says which part of the frame is in the buffer
// (redrawFrameMissing, render/paint/composition.cpp) and where the toolkit draws a
// frame itself, and for neither does the client area count: it is added, and
// the ring becomes the window's rectangle.
void compactKeptRegions(TrackedWindow *t)
{
    if (drawingOpen(t))
        return;
    t->clientClipRegion.compact();
    RECT box;
    if (HRGN frame = t->windowClipRegion.made(); frame && !t->windowClipRegion.isRect(&box)) {
        const POINT d = nonClientOffset(t);
        if (HRGN client = CreateRectRgn(d.x, d.y, d.x + clientWidth(t), d.y + clientHeight(t))) {
            CombineRgn(frame, frame, client, RGN_OR);
            DeleteObject(client);
        }
    }
    t->windowClipRegion.compact();
    t->validRegion.compact();
}

// ---- Buffers -------------------------------------------------------------------------------

uint32_t windowColourPixel()
{
    COLORREF c = GetSysColor(COLOR_WINDOW);
    return 0xFF000000u | uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

// The DC back in the state it had when it was made, with its bitmap.
void resetDC(HDC dc, bool saved)
{
    if (dc && saved) {
        RestoreDC(dc, 1);
        SaveDC(dc);
    }
}

struct Buffer {
    TrackedWindow *record;
    bool client;
    rt::Image *&image;
    HDC &dc;
    bool &saved;
    int64_t &width, &height;
};

Buffer clientBufferOf(TrackedWindow *t)
{
    return {t, true, t->clientImage, t->clientDC, t->clientDCSaved, t->clientBufferWidth, t->clientBufferHeight};
}
Buffer windowBufferOf(TrackedWindow *t)
{
    return {t, false, t->windowImage, t->windowDC, t->windowDCSaved, t->windowBufferWidth, t->windowBufferHeight};
}

// Grows a buffer to hold width x height: the old pixels stay at the top-left,
// the rest is COLOR_WINDOW. A window of 0 x 0 gets 1 x 1. The buffer's DC is
// lent to the window first when it holds none.
bool growBuffer(Buffer b, int width, int height, HDC reference)
{
    if (!b.dc && !lendBufferDC(b.record, b.client, reference))
        return false;
    if (b.image && width <= b.width && height <= b.height)
        return true;
    const int newWidth = int(std::max<int64_t>({b.width, int64_t(width), 1}));
    const int newHeight = int(std::max<int64_t>({b.height, int64_t(height), 1}));
    rt::Image *grown = rt::createImage(newWidth, newHeight, 32);
    if (!grown)
        return false;
    GdiFlush();
    const uint32_t fill = windowColourPixel();
    for (int y = 0; y < newHeight; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(grown->bits) + size_t(y) * grown->stride);
        int from = 0;
        if (b.image && y < b.image->height) {
            from = std::min(b.image->width, newWidth);
            std::memcpy(row, static_cast<uint8_t *>(b.image->bits) + size_t(y) * b.image->stride, size_t(from) * 4);
        }
        std::fill(row + from, row + newWidth, fill);
    }
    if (b.saved)
        RestoreDC(b.dc, 1);  // the old bitmap comes back, to be replaced now
    SelectObject(b.dc, grown->bitmap);
    b.saved = SaveDC(b.dc) > 0;
    if (b.image)
        rt::freeImage(b.image);  // no longer selected anywhere
    b.image = grown;
    b.width = newWidth;
    b.height = newHeight;
    return true;
}

// The visible region of a real DC in the DC's own coordinates: client
// coordinates for a client DC, window coordinates for a window DC. A DC
// without one (a memory DC) gives the whole buffer.
HRGN visibleRegionOf(HDC real, int width, int height)
{
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (!region)
        return nullptr;
    POINT origin = {};
    if (GetRandomRgn(real, region, SYSRGN) == 1 && GetDCOrgEx(real, &origin))
        OffsetRgn(region, -origin.x, -origin.y);
    else
        SetRectRgn(region, 0, 0, width, height);
    return region;
}

void addToValidRegion(TrackedWindow *t, HRGN drawn)
{
    RECT held, box;
    // Drawing over what the buffer holds already (most repaints) changes nothing.
    if (t->validRegion.isRect(&held) && GetRgnBox(drawn, &box) != ERROR && box.left >= held.left &&
        box.top >= held.top && box.right <= held.right && box.bottom <= held.bottom)
        return;
    if (!t->validRegion.exists())
        t->validRegion.take(CreateRectRgn(0, 0, 0, 0));
    if (HRGN valid = t->validRegion.handle())
        CombineRgn(valid, valid, drawn, RGN_OR);
}

bool pushDC(TrackedWindow *t, HDC real, BufferMode mode)
{
    if (t->dcStackCount >= DC_STACK_SLOTS - 1)
        return false;
    t->dcStack[t->dcStackCount] = real;
    t->dcStackMode[t->dcStackCount] = mode;
    t->dcStackCount++;
    return true;
}

// True when dc is what an open DC-stack entry of the window handed out: its
// buffer DC, the DC that draws nothing, or the real DC on top.
bool holdsOpenDC(const TrackedWindow *t, HDC dc)
{
    return t && t->bufferOwner && t->dcStackCount != 0 &&
           (dc == t->clientDC || dc == t->windowDC || dc == t->nullDC || dc == t->dcStack[t->dcStackCount - 1]);
}

// The window with an open DC-stack entry whose buffer DC dc is, found by the
// DC alone: a buffer DC is lent to one window at a time. 0 for any other DC
// (the window system's own DCs are never memory DCs, which keeps the look-up
// off their path).
TrackedWindow *holderOfBufferDC(HDC dc)
{
    if (!dc || GetObjectType(dc) != OBJ_MEMDC)
        return nullptr;
    BufferDCPool &pool = bufferDCPool();
    rt::MutexLock hold(pool.lock);
    for (const BufferDCLoan &loan : pool.loans)
        if (bufferDCSlot(loan.record, loan.client) == dc)
            return loan.record->dcStackCount != 0 ? loan.record : nullptr;
    return nullptr;
}

// The DC handed out last, taken off the stack: the real DC it stands for and its buffer mode.
struct PoppedDC {
    HDC real;
    BufferMode mode;
};
PoppedDC popDC(TrackedWindow *t)
{
    t->dcStackCount--;
    const PoppedDC popped = {t->dcStack[t->dcStackCount], t->dcStackMode[t->dcStackCount]};
    t->dcStack[t->dcStackCount] = nullptr;
    t->dcStackMode[t->dcStackCount] = BufferMode{};
    return popped;
}

// Both buffer DCs back to their saved state once no paint or DC holds one:
// the composition reads the buffers in their own coordinates.
void resetBufferDCsWhenFree(TrackedWindow *t)
{
    if (t->paintStackCount != 0 || t->dcStackCount != 0)
        return;
    forgetHandouts(t);
    resetDC(t->clientDC, t->clientDCSaved);
    resetDC(t->windowDC, t->windowDCSaved);
    t->bufferDCsHandedOut = false;
    compactKeptRegions(t);
}

bool handedOut(const TrackedWindow *t, HDC dc)
{
    for (const BufferHandout &h : t->handouts)
        if (h.dc == dc)
            return true;
    return false;
}

}  // namespace

// ---- getDivertedDC ---------------------------------------------------------------------------

HDC getDivertedDC(TrackedWindow *t, HDC real, BufferMode mode, DCTaker taker)
{
    const bool push = taker == DCTaker::Drawing;
    const bool forPaint = taker == DCTaker::Paint;

    // The DC handed out while drawing is suspended draws nothing.
    if (!t->nullDC) {
        const NullDC shared = nullDCOfProcess();
        t->nullDC = shared.dc;
        t->nullClipRegion = shared.clip;
    }
    // Every mode draws into one of the two buffers: the client buffer, or else the window buffer.
    const bool client = usesClientBuffer(t, mode);
    const bool fresh = t->paintStackCount == 0 && t->dcStackCount == 0;

    // The real DC: kept, and its visible region becomes the buffer's clip.
    bool pushed = false;
    BufferHandout handout;
    if (real) {
        t->lastRealDC = real;
        if (push) {
            if (!pushDC(t, real, mode))
                return real;  // the stack is full: this caller draws on the screen
            pushed = true;
        }
        // Drawing suspended: the caller is handed the DC that draws nothing,
        // so neither buffer nor its clip is touched. Resetting a buffer DC
        // re-selects its font, which costs Wine a look-up of the X resources
        // each time, and a toolbar laying itself out takes a DC for every
        // button it measures.
        if (t->suspendCount != 0 && t->nullDC && pushed)
            return t->nullDC;
        // Before its first paint a window has no client buffer. What it draws
        // through a DC then (an edit measures its font while it is made)
        // reaches no picture, since the composition that first shows it makes
        // it paint whole; the DC that draws nothing measures as a buffer's
        // would, and no buffer is made for a window before it is seen.
        if (t->nullDC && pushed && client && !t->clientImage)
            return t->nullDC;
        {
            HRGN region = client ? visibleRegionOf(real, clientWidth(t), clientHeight(t))
                                 : visibleRegionOf(real, windowWidth(t), windowHeight(t));
            KeptRegion &kept = client ? t->clientClipRegion : t->windowClipRegion;
            // A drawing that begins while an earlier one holds this buffer's
            // DC (GetDC inside a paint) gets the DC with its own clip; the
            // earlier drawing's state and kept clip wait for its end. Drawn
            // over with the later clip, the earlier drawing would reach past
            // what it was asked to paint: a control that paints through a
            // buffer of its own and copies all of it back, clipped by the DC,
            // would put the unpainted rest of that buffer there.
            HDC target = client ? t->clientDC : t->windowDC;
            if ((pushed || forPaint) && target && handedOut(t, target)) {
                handout.nested = true;
                handout.savedLevel = SaveDC(target);
                handout.outerClip = kept.release();
            }
            if (region) {
                kept.take(region);
                if (client && t->suspendCount == 0)
                    addToValidRegion(t, region);
            }
        }
    }

    // The reference DC for a new buffer DC.
    HDC reference = real ? real : (t->bufferOwner ? t->bufferOwner->bufferDC : nullptr);

    // The buffer, grown to the window's present size.
    HDC bufferDC = nullptr;
    {
        const Buffer b = client ? clientBufferOf(t) : windowBufferOf(t);
        if (growBuffer(b, client ? clientWidth(t) : windowWidth(t), client ? clientHeight(t) : windowHeight(t),
                       reference)) {
            if (fresh)
                resetDC(b.dc, b.saved);
            const KeptRegion &kept = client ? t->clientClipRegion : t->windowClipRegion;
            if (kept.exists())
                SelectClipRgn(b.dc, KeptRegionView(kept));
            bufferDC = b.dc;
        }
    }

    // The handout, or the real DC when no buffer could be made.
    if (!bufferDC && real) {
        // No buffer could be made: the caller draws on the real DC, which is
        // then not the stack's to give back.
        if (pushed) {
            t->dcStackCount--;
            t->dcStack[t->dcStackCount] = nullptr;
        }
        if (handout.outerClip)
            DeleteObject(handout.outerClip);
        return real;
    }
    if (bufferDC && (pushed || forPaint)) {
        handout.dc = bufferDC;
        handout.fromPaint = forPaint;
        handout.index = forPaint ? t->paintStackCount : t->dcStackCount - 1;
        t->handouts.push_back(handout);
    }
    if (t->suspendCount != 0 && t->nullDC)
        return t->nullDC;
    if (bufferDC)
        t->bufferDCsHandedOut = true;
    // A DC used outside the window's drawings (its frame, scroll bars or
    // erase drawn by the toolkit) holds the clip itself.
    compactKeptRegions(t);
    return bufferDC;
}

void endHandout(TrackedWindow *t, bool fromPaint, int64_t index)
{
    auto &list = t->handouts;
    for (size_t i = list.size(); i-- > 0;) {
        if (list[i].fromPaint != fromPaint || list[i].index != index)
            continue;
        const BufferHandout h = list[i];
        const bool last = i + 1 == list.size();
        list.erase(list.begin() + ptrdiff_t(i));
        if (!h.nested)
            return;
        if (!last) {
            // Ended before a drawing handed out after it: the state saved
            // for it cannot come back without that drawing's; the DC is
            // reset when the last drawing ends.
            if (h.outerClip)
                DeleteObject(h.outerClip);
            return;
        }
        if (h.savedLevel > 0)
            RestoreDC(h.dc, h.savedLevel);
        KeptRegion &kept = h.dc == t->clientDC ? t->clientClipRegion : t->windowClipRegion;
        kept.take(h.outerClip);
        return;
    }
}

HDC bufferDCOf(TrackedWindow *t, bool client)
{
    if (!(client ? t->clientImage : t->windowImage))
        return nullptr;
    return lendBufferDC(t, client, t->bufferOwner ? t->bufferOwner->bufferDC : nullptr);
}

void releaseDivertedBuffers(TrackedWindow *t)
{
    forgetHandouts(t);
    returnBufferDCs(t);  // before the images: a DC deleted lets go of its bitmap
    for (rt::Image **image : {&t->clientImage, &t->windowImage})
        if (*image) {
            rt::freeImage(*image);
            *image = nullptr;
        }
    t->clientClipRegion.reset();
    t->windowClipRegion.reset();
    t->validRegion.reset();
    t->nullDC = nullptr;  // the process's, not the window's
    t->nullClipRegion = nullptr;
}

void forgetHandouts(TrackedWindow *t)
{
    for (BufferHandout &h : t->handouts)
        if (h.outerClip)
            DeleteObject(h.outerClip);
    t->handouts.clear();
}

// ---- Reports ---------------------------------------------------------------------------------

namespace {

const uint32_t *pixelRow(const rt::Image *image, int y)
{
    return reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(image->bits) + size_t(y) * image->stride);
}

// Narrows a drawn box (client coordinates of the window) to the pixels where
// the window's buffers now differ from what the outermost buffer shows there.
// A control often repaints far more than it changes (an edit control redraws
// its whole line for one typed character); where the composed picture already
// holds the new pixels there is nothing to compose or put on the screen. The
// test is conservative: a pixel is left out only when the picture shows
// exactly what the buffer holds, so a caret, a sibling above or a translucent
// page only keep more of the box. False when nothing changed.
bool narrowToChange(const TrackedWindow *t, RECT *box)
{
    const PanelEx *owner = t->bufferOwner;
    const rt::Image *root = owner ? owner->bufferImage : nullptr;
    TrackedWindow *ownerRecord = owner ? owner->trackedWindow : nullptr;
    const rt::Image *client = t->clientImage;
    if (!root || !root->bits || root->depth != 32 || !ownerRecord || !client || !client->bits)
        return true;
    const POINT d = nonClientOffset(t);
    const RECT whole = {-d.x, -d.y, windowWidth(t) - d.x, windowHeight(t) - d.y};
    RECT r;
    if (!IntersectRect(&r, box, &whole))
        return false;
    const POINT toRoot = trackedClientOffset(const_cast<TrackedWindow *>(t), ownerRecord);
    const RECT inRoot = {-toRoot.x, -toRoot.y, root->width - toRoot.x, root->height - toRoot.y};
    RECT inside;
    if (!IntersectRect(&inside, &r, &inRoot) || !EqualRect(&inside, &r))
        return true;  // partly outside the picture: kept whole
    const RECT clientArea = {0, 0, std::min(clientWidth(t), client->width), std::min(clientHeight(t), client->height)};
    const rt::Image *frame = t->windowImage && t->windowImage->bits ? t->windowImage : nullptr;
    GdiFlush();
    RECT changed = {r.right, r.bottom, r.left, r.top};
    for (int y = r.top; y < r.bottom; ++y) {
        const uint32_t *picture = pixelRow(root, y + toRoot.y) + toRoot.x;
        const bool clientRow = y >= clientArea.top && y < clientArea.bottom;
        const uint32_t *own = clientRow ? pixelRow(client, y) : nullptr;
        const int frameY = y + d.y;
        const uint32_t *frameRow = frame && frameY >= 0 && frameY < frame->height ? pixelRow(frame, frameY) : nullptr;
        for (int x = r.left; x < r.right; ++x) {
            uint32_t source;
            if (clientRow && x >= clientArea.left && x < clientArea.right)
                source = own[x];
            else if (frameRow && x + d.x >= 0 && x + d.x < frame->width)
                source = frameRow[x + d.x];
            else
                continue;  // drawn by the window system, not composed from a buffer
            if ((source ^ picture[x]) & 0xFFFFFF) {
                changed.left = std::min<LONG>(changed.left, x);
                changed.right = std::max<LONG>(changed.right, x + 1);
                changed.top = std::min<LONG>(changed.top, y);
                changed.bottom = std::max<LONG>(changed.bottom, y + 1);
            }
        }
    }
    if (changed.left >= changed.right)
        return false;
    *box = changed;
    return true;
}

// Whether a drawing of this window is composed now: not while its own
// composition runs or its reports are suspended.
bool reportsNow(const TrackedWindow *t)
{
    return !t->composing && t->suspendCount == 0;
}

}  // namespace

void reportDrawnBox(TrackedWindow *t, RECT box, bool narrow)
{
    if (!reportsNow(t))
        return;
    // A drawing clipped away whole left the buffer as it was: the window
    // could not be seen (its top-level window hidden, or it lay outside its
    // container), and its buffer does not hold what it drew. Taken as current
    // it would be copied, unpainted, by the composition that first shows it.
    if (IsRectEmpty(&box))
        return;
    PanelEx *enclosing = t->enclosingPanelEx;
    PanelExPage *page = enclosing ? enclosing->currentPage : nullptr;
    if (!page)
        return;
    // The buffer is current either way; only a change needs composing.
    t->skipNextRedraw = true;
    if (narrow && !narrowToChange(t, &box))
        return;
    if (TrackedWindow *pageRecord = page->trackedWindow) {
        POINT d = trackedClientOffset(t, pageRecord);
        OffsetRect(&box, d.x, d.y);
    } else {
        MapWindowPoints(t->window, page->window, reinterpret_cast<POINT *>(&box), 2);
    }
    renderCounters.reports++;
    if (auto refreshPanelEx = renderFloorSeam.refreshPanelEx.load())
        refreshPanelEx(enclosing, &box, 0, true);
}

void reportHeldDrawing(TrackedWindow *t)
{
    RECT held;
    if (t->heldReport.take(&held))
        reportDrawnBox(t, held);
}

void refreshWindowArea(TrackedWindow *t)
{
    if (!isDiverted(t) || t->suspendCount > 0 || !t->shown)
        return;
    PanelEx *enclosing = t->enclosingPanelEx;
    PanelExPage *page = enclosing ? enclosing->currentPage : nullptr;
    if (!page || !page->trackedWindow)
        return;
    const POINT d = nonClientOffset(t);
    RECT box = {-d.x, -d.y, windowWidth(t) - d.x, windowHeight(t) - d.y};
    const POINT to = trackedClientOffset(t, page->trackedWindow);
    OffsetRect(&box, to.x, to.y);
    if (auto refreshPanelEx = renderFloorSeam.refreshPanelEx.load())
        refreshPanelEx(enclosing, &box, 0, false);
}

namespace {

// The clip box of a buffer DC, in client coordinates of the window; false
// when the buffer does not exist.
bool clipBoxInClient(TrackedWindow *t, bool client, RECT *box)
{
    HDC dc = client ? t->clientDC : t->windowDC;
    if (!dc) {
        // Lent on by the pool, which takes only DCs no drawing holds: they
        // were back in their default state, unclipped.
        if (!(client ? t->clientImage : t->windowImage))
            return false;
        *box = {0, 0, LONG_MAX, LONG_MAX};
    } else if (GetClipBox(dc, box) == ERROR) {
        return false;
    }
    if (client) {
        RECT area = {0, 0, clientWidth(t), clientHeight(t)};
        IntersectRect(box, box, &area);
    } else {
        RECT area = {0, 0, windowWidth(t), windowHeight(t)};
        IntersectRect(box, box, &area);
        POINT d = nonClientOffset(t);
        OffsetRect(box, -d.x, -d.y);
    }
    return true;
}

// The bounds of the client clip region and the window clip region together,
// in client coordinates (the box of a union is the union of the boxes).
RECT paintedBox(TrackedWindow *t)
{
    RECT box = {}, clientBox = {}, windowBox = {};
    if (t->clientClipRegion.box(&clientBox))
        box = clientBox;
    if (t->windowClipRegion.box(&windowBox)) {
        const POINT d = nonClientOffset(t);
        OffsetRect(&windowBox, -d.x, -d.y);
        UnionRect(&box, &box, &windowBox);
    }
    return box;
}

bool isOurBufferDC(const TrackedWindow *t, HDC dc)
{
    return dc && (dc == t->clientDC || dc == t->windowDC || dc == t->nullDC);
}

}  // namespace

// ---- Paint and DC detours ------------------------------------------------------------------

HDC WINAPI detourBeginPaint(HWND window, LPPAINTSTRUCT paint)
{
    countApiHookCall(HOOK_BEGIN_PAINT);
    TrackedWindow *t = trackedWindowOf(window);
    if (!t || !t->bufferOwner)
        return trampolineBeginPaint(window, paint);
    HDC real = trampolineBeginPaint(window, paint);
    if (!real || !paint || t->webHost || !isDiverted(t))
        return real;
    if (t->paintStackCount >= DC_STACK_SLOTS - 1)
        return real;  // the paint stack is full: this paint goes to the screen

    // The real DC is clipped to the update region as well as to the visible
    // one; the buffer is clipped to the update box, so that what a paint
    // reports (and the container composes and puts on the screen) is what it
    // was asked to paint, not the whole visible window.
    HDC d = getDivertedDC(t, real, BufferMode::Client, DCTaker::Paint);
    if (!d)
        return real;
    HRGN clip = t->clientClipRegion.handle();
    if (clip && d != t->nullDC) {
        if (HRGN update = CreateRectRgnIndirect(&paint->rcPaint)) {
            CombineRgn(clip, clip, update, RGN_AND);
            DeleteObject(update);
            SelectClipRgn(d, clip);
        }
    }
    t->paintStack[t->paintStackCount++] = paint->hdc;
    paint->hdc = d;
    renderCounters.divertedPaints++;
    if (t->composing)
        renderCounters.forcedRepaints++;

    // The erase the real BeginPaint would have made on the screen.
    HBRUSH background = reinterpret_cast<HBRUSH>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND));
    if (background) {
        if (t->kind == TRACKED_RICHEDIT) {
            RECT area = {0, 0, clientWidth(t), clientHeight(t)};
            INT_PTR index = reinterpret_cast<INT_PTR>(background) - 1;
            HBRUSH system = index >= 0 && index < 64 ? GetSysColorBrush(int(index)) : nullptr;
            FillRect(d, &area, system ? system : background);
        }
    } else if (!t->noErase) {
        CallWindowProcW(t->previousWindowProc, window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(d), 0);
    }
    return d;
}

BOOL WINAPI detourEndPaint(HWND window, const PAINTSTRUCT *paint)
{
    countApiHookCall(HOOK_END_PAINT);
    TrackedWindow *t = trackedWindowOf(window);
    if (!t || !t->clientImage || t->webHost || !paint)
        return trampolineEndPaint(window, paint);
    // Only a paint this detour diverted has an entry to take back.
    if (!isOurBufferDC(t, paint->hdc) || t->paintStackCount == 0)
        return trampolineEndPaint(window, paint);

    const RECT box = paintedBox(t);
    PAINTSTRUCT real = *paint;
    t->paintStackCount--;
    if (HDC kept = t->paintStack[t->paintStackCount])
        real.hdc = kept;
    t->paintStack[t->paintStackCount] = nullptr;
    endHandout(t, true, t->paintStackCount);
    if (t->paintStackCount == 0 && t->dcStackCount == 0) {
        forgetHandouts(t);
        resetDC(t->clientDC, t->clientDCSaved);  // the composition reads the buffer in its own coordinates
        compactKeptRegions(t);
    }
    RECT held;
    if (t->paintStackCount == 0 && t->heldReport.take(&held)) {
        // The drawings made through DCs inside this paint go with it.
        RECT both;
        UnionRect(&both, &box, &held);
        reportDrawnBox(t, both);
    } else {
        reportDrawnBox(t, box);
    }
    return trampolineEndPaint(window, &real);
}

HDC WINAPI detourGetDC(HWND window)
{
    countApiHookCall(HOOK_GET_DC);
    TrackedWindow *t = trackedWindowOf(window);
    if (!isDiverted(t))
        return trampolineGetDC(window);
    HDC real = trampolineGetDC(window);
    if (!real)
        return real;
    HDC d = getDivertedDC(t, real, BufferMode::Client, DCTaker::Drawing);
    if (d != real)
        renderCounters.divertedDCs++;
    return d;
}

HDC WINAPI detourGetDCEx(HWND window, HRGN clip, DWORD flags)
{
    countApiHookCall(HOOK_GET_DC_EX);
    TrackedWindow *t = trackedWindowOf(window);
    if (!isDiverted(t))
        return trampolineGetDCEx(window, clip, flags);
    HDC real = trampolineGetDCEx(window, clip, flags);
    if (!real)
        return real;
    // A DC from the cache draws like any other (a list box moves its
    // selection through one): handed the real DC, the caller would draw on
    // the screen past the buffer, and the release would compose the stale
    // buffer over what it drew.
    HDC d = getDivertedDC(t, real, (flags & DCX_WINDOW) ? BufferMode::Window : BufferMode::Client, DCTaker::Drawing);
    if (d != real)
        renderCounters.divertedDCs++;
    return d;
}

HDC WINAPI detourGetWindowDC(HWND window)
{
    countApiHookCall(HOOK_GET_WINDOW_DC);
    TrackedWindow *t = trackedWindowOf(window);
    if (!isDiverted(t))
        return trampolineGetWindowDC(window);
    HDC real = trampolineGetWindowDC(window);
    if (!real)
        return real;
    HDC d = getDivertedDC(t, real, BufferMode::Window, DCTaker::Drawing);
    if (d != real)
        renderCounters.divertedDCs++;
    return d;
}

int WINAPI detourReleaseDC(HWND window, HDC dc)
{
    countApiHookCall(HOOK_RELEASE_DC);
    TrackedWindow *t = trackedWindowOf(window);
    // The window system finds its DCs by their handle, whatever window comes
    // with them; a buffer DC given back with another window's handle (a
    // sibling's, the parent's) is taken back from the window it was handed
    // to, or its real DC and clip would stay out for good.
    if (!holdsOpenDC(t, dc)) {
        if (TrackedWindow *holder = holderOfBufferDC(dc)) {
            t = holder;
            window = holder->window;
        }
    }
    if (!t || !t->bufferOwner || t->dcStackCount == 0)
        return trampolineReleaseDC(window, dc);
    if (dc == t->nullDC) {
        // Handed out while drawing was suspended: nothing reached the buffers
        // and there is nothing to report. The buffer DCs are reset only when
        // another drawing was handed one meanwhile and left that to this
        // release, the last.
        const int result = trampolineReleaseDC(window, popDC(t).real);
        if (t->bufferDCsHandedOut)
            resetBufferDCsWhenFree(t);
        return result;
    }
    // Before its first client paint a window has only its window buffer: a
    // frame painted then (a themed list box's) is taken back like any other;
    // every other DC of such a window stays the system's.
    if (!t->clientImage && !(t->dcStackMode[t->dcStackCount - 1] == BufferMode::Window && dc == t->windowDC))
        return trampolineReleaseDC(window, dc);
    HDC top = t->dcStack[t->dcStackCount - 1];
    if (dc != top && !isOurBufferDC(t, dc))
        return trampolineReleaseDC(window, dc);  // not the DC handed out last: the caller's own business

    const PoppedDC popped = popDC(t);
    const HDC real = popped.real;
    const BufferMode mode = popped.mode;
    const int result = trampolineReleaseDC(window, real);

    RECT box;
    const bool client = usesClientBuffer(t, mode);
    if (!client && mode == BufferMode::Window && dc == t->windowDC)
        t->frameInBuffer = true;  // the window drew its own frame into the window buffer
    const bool drawn = clipBoxInClient(t, client, &box);
    endHandout(t, false, t->dcStackCount);
    resetBufferDCsWhenFree(t);
    if (!drawn)
        return result;
    if (dc != real && t->paintStackCount > 0 && t->paintDispatchDepth > 0) {
        // Inside the window's own paint (a list view takes a DC for each row
        // it measures): reported with the paint when it ends, as one
        // composition of the finished picture instead of one per row. The
        // buffer holds the drawing already, as a report would have said.
        if (!IsRectEmpty(&box)) {
            t->heldReport.hold(box);
            if (reportsNow(t) && t->enclosingPanelEx && t->enclosingPanelEx->currentPage)
                t->skipNextRedraw = true;
        }
    } else {
        // A drawing on the buffer is narrowed to what it changed; a caller
        // handed the real DC drew on the screen, past the buffers, and its
        // whole box is composed again.
        reportDrawnBox(t, box, dc != real);
    }
    if (client && t->kind == TRACKED_MONTHCAL)
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASENOW);
    return result;
}

// ---- Timers ----------------------------------------------------------------------------------

namespace {

void setTimerProc(TrackedWindow *t, UINT_PTR id, TIMERPROC proc)
{
    for (auto &entry : t->timerProcs)
        if (entry.first == id) {
            entry.second = proc;
            return;
        }
    if (proc)
        t->timerProcs.emplace_back(id, proc);
}

void forgetTimerProc(TrackedWindow *t, UINT_PTR id)
{
    auto &list = t->timerProcs;
    list.erase(std::remove_if(list.begin(), list.end(), [id](const auto &e) { return e.first == id; }), list.end());
}

}  // namespace

UINT_PTR WINAPI detourSetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    countApiHookCall(HOOK_SET_TIMER);
    TrackedWindow *t = window ? trackedWindowOf(window) : nullptr;
    if (visualStylesActive == 1 && inTreeOfKindOtherThanPanel(t)) {
        if (proc) {
            t->appTimerProc = proc;
            setTimerProc(t, id, proc);
            return trampolineSetTimer(window, id, elapse, divertedTimerProc);
        }
        forgetTimerProc(t, id);  // the timer posts WM_TIMER from now on
    }
    return trampolineSetTimer(window, id, elapse, proc);
}

VOID CALLBACK divertedTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time)
{
    TrackedWindow *t = trackedWindowOf(window);
    if (!t)
        return;
    TIMERPROC proc = nullptr;
    for (const auto &entry : t->timerProcs)
        if (entry.first == id)
            proc = entry.second;
    if (!proc)
        return;
    proc(window, message, id, time);
    // The procedure may have destroyed the window.
    if (trackedWindowOf(window) != t)
        return;
    RECT box;
    if (clipBoxInClient(t, !hasNonClientArea(t) || !t->windowDC, &box))
        reportDrawnBox(t, box);
}

// ---- Scrolling and buffered animation --------------------------------------------------------

namespace {

// Moves the direct children of a window that meet the scroll rectangle, as
// ScrollWindowEx with SW_SCROLLCHILDREN does.
void scrollChildren(HWND window, int dx, int dy, const RECT *scroll)
{
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&r), 2);
        RECT meets;
        if (scroll && !IntersectRect(&meets, &r, scroll))
            continue;
        SetWindowPos(child, nullptr, r.left + dx, r.top + dy, 0, 0,
                     SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_DEFERERASE);
    }
}

// The pixels a real scroll would have moved are not moved in the buffer: what
// it holds there is the old picture, at the old places. The repaint that
// follows is asked with erase, but kinds that are not erased through their
// procedure (noErase: list boxes, list and tree views, edits) paint their
// rows over whatever lies beneath them, so the old rows would show through
// the new ones. The area is erased in the buffer now, by the window itself.
void eraseScrolledArea(TrackedWindow *t, const RECT *scroll, const RECT *clip)
{
    if (t->suspendCount != 0 || !isDiverted(t))
        return;
    RECT area = {0, 0, clientWidth(t), clientHeight(t)};
    if (scroll)
        IntersectRect(&area, &area, scroll);
    if (clip)
        IntersectRect(&area, &area, clip);
    if (IsRectEmpty(&area))
        return;
    HDC d = getDivertedDC(t, nullptr, BufferMode::Client, DCTaker::Toolkit);
    if (!d || d == t->nullDC)
        return;
    SaveDC(d);
    SelectClipRgn(d, nullptr);
    IntersectClipRect(d, area.left, area.top, area.right, area.bottom);
    CallWindowProcW(t->previousWindowProc, t->window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(d), 0);
    RestoreDC(d, -1);
}

}  // namespace

int WINAPI detourScrollWindowEx(HWND window, int dx, int dy, const RECT *scroll, const RECT *clip, HRGN update,
                                LPRECT updateRect, UINT flags)
{
    countApiHookCall(HOOK_SCROLL_WINDOW_EX);
    TrackedWindow *t = trackedWindowOf(window);
    if (!inTreeOfKindOtherThanPanel(t))
        return trampolineScrollWindowEx(window, dx, dy, scroll, clip, update, updateRect, flags);
    // Nothing is moved on the screen, where nothing of the window is: the
    // children follow the scroll and the whole client area is drawn anew.
    if ((flags & SW_SCROLLCHILDREN) && (dx || dy))
        scrollChildren(window, dx, dy, scroll);
    eraseScrolledArea(t, scroll, clip);
    moveCaretWithScroll(t, dx, dy, scroll);
    InvalidateRect(window, nullptr, TRUE);
    RECT area = {0, 0, clientWidth(t), clientHeight(t)};
    if (updateRect)
        *updateRect = area;
    if (update)
        SetRectRgn(update, area.left, area.top, area.right, area.bottom);
    return IsRectEmpty(&area) ? NULLREGION : SIMPLEREGION;
}

int WINAPI detourSetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    countApiHookCall(HOOK_SET_SCROLL_INFO);
    TrackedWindow *t = trackedWindowOf(window);
    if (t && t->bufferOwner && (bar == SB_HORZ || bar == SB_VERT) && visualStylesActive != 0 && redraw &&
        t->suspendCount > 0) {
        // The system draws these bars on the screen, past the buffers. While
        // the window's drawing is suspended (a splitter resizing its panes) it
        // would draw each intermediate state: a list view sets its bars twice
        // per resize, and each drawing of a themed bar costs milliseconds. The
        // bars are drawn once, as they end up, when the suspension ends.
        t->barsRedrawPending = true;
        return trampolineSetScrollInfo(window, bar, info, FALSE);
    }
    if (!t || !t->bufferOwner || (bar != SB_HORZ && bar != SB_VERT) || visualStylesActive != 0)
        return trampolineSetScrollInfo(window, bar, info, redraw);
    // The classic bars are the toolkit's to paint, into the window buffer.
    int result = trampolineSetScrollInfo(window, bar, info, FALSE);
    if (!scrollDragHook && t->scrollBarState == 0)
        paintTrackedScrollBars(t, nullptr, 1);
    return result;
}

HANIMATIONBUFFER WINAPI detourBeginBufferedAnimation(HWND window, HDC target, const RECT *targetRect,
                                                     BP_BUFFERFORMAT format, BP_PAINTPARAMS *paintParams,
                                                     BP_ANIMATIONPARAMS *animationParams, HDC *from, HDC *to)
{
    countApiHookCall(HOOK_BEGIN_BUFFERED_ANIMATION);
    TrackedWindow *t = trackedWindowOf(window);
    if (isDiverted(t) && animationParams && animationParams->dwDuration > 0) {
        // A diverted window's transition would run on the screen: it gets its
        // end state at once, on the DC it gave (its buffer).
        BP_ANIMATIONPARAMS now = *animationParams;
        now.dwDuration = 0;
        return trampolineBeginBufferedAnimation(window, target, targetRect, format, paintParams, &now, from, to);
    }
    return trampolineBeginBufferedAnimation(window, target, targetRect, format, paintParams, animationParams, from, to);
}
