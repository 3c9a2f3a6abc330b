// skin_broadcast.cpp - RefreshSkin: tells every descendant of every top-level
// window of the process that a skin changed (WM_SKINCHANGED), with redrawing
// switched off for the visible direct children of each visible top-level
// window while their subtree is told, and redraws them afterwards.
//
// Who tells which window, so that no caller ever waits for another thread:
//  - Windows of the calling thread: a direct call of their current procedure
//    (subclass procedures see it first, without the queue), before
//    RefreshSkin returns.
//  - When a thread other than the user-interface thread (the thread that
//    started the toolkit) calls: it tells the windows of its own top-level
//    windows, and queues the change for the rest. The queue's own window on
//    the interface thread takes the changes there and walks every top-level
//    window for each, in the order the changes were first queued; a skin
//    already waiting is not queued twice, since its receivers read the whole
//    skin again anyway. Before the interface thread broadcasts a change of
//    its own it takes the waiting ones, so that its windows hear of the
//    changes in the order they were made.
//  - Windows of any other thread than the walking one: SendNotifyMessage, on
//    their own thread and without waiting. (A calling thread's windows may
//    so hear of its change twice: at once, and with the queue's turn.)
// A setter that waited for the interface thread would hold every thread that
// sets skins behind it, and the interface thread, flooded with sent messages,
// would never paint; a setter that walked every window of the process would
// load the window system for nothing. The queue's window is woken by one
// posted message; after a broadcast it rests on a timer, the last of a
// thread's messages after its paints, for at least as long as the broadcast
// took: setters that never stop still leave the thread time for its frames
// and its own messages.
//
// Each broadcast keeps its own list of suspended windows: a receiver may set a
// skin property and start another broadcast.
//
// A change of the system's visual style (WM_THEMECHANGED) reaches every
// window of the process, each container among them, and each would re-apply
// every skin to every control: n controls, n walks over n windows. The
// containers queue it instead (queueThemeChange), the interface thread's
// included: the first queues one renewal of the theme handles and one walk
// for all skins, and those that hear of the change before that turn find it
// waiting.
#include "skin/skin_broadcast.h"
#include "core/core_seam.h"
#include "core/system_access.h"
#include "runtime/threads.h"
#include "skin/skin_log.h"
#include "skin/skin_tree.h"
#include <algorithm>
#include <deque>

// ---- The walk over the windows --------------------------------------------------------

BOOL CALLBACK skinChangedChildEnumProc(HWND window, LPARAM broadcast)
{
    auto *record = reinterpret_cast<SkinChangeBroadcast *>(broadcast);
    if (GetWindowThreadProcessId(window, nullptr) == record->thread) {
        suspendChildRedraw(record->suspension, window);
        auto procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
        if (procedure)
            CallWindowProcW(procedure, window, WM_SKINCHANGED, 0, record->skin);
    } else {
        SendNotifyMessageW(window, WM_SKINCHANGED, 0, record->skin);
    }
    return TRUE;
}

BOOL CALLBACK skinChangedWindowEnumProc(HWND window, LPARAM broadcast)
{
    auto *record = reinterpret_cast<SkinChangeBroadcast *>(broadcast);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != record->processId)
        return TRUE;
    record->suspension.parent = (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) ? window : nullptr;
    EnumChildWindows(window, skinChangedChildEnumProc, broadcast);
    resumeChildRedraw(record->suspension, true);
    return TRUE;
}

namespace {

// Tells the windows under every top-level window of the process, or under
// those of the calling thread alone.
void walkWindows(INT_PTR skin, bool ownTopLevelsOnly)
{
    SkinChangeBroadcast record{GetCurrentProcessId(), skin, GetCurrentThreadId(), {}};
    const LPARAM argument = reinterpret_cast<LPARAM>(&record);
    if (ownTopLevelsOnly)
        EnumThreadWindows(GetCurrentThreadId(), skinChangedWindowEnumProc, argument);
    else
        EnumWindows(skinChangedWindowEnumProc, argument);
}

// ---- The change queue of the user-interface thread ------------------------------------

const UINT WM_SKINCHANGEQUEUED = WM_APP + 0x2602;
const UINT_PTR restTimer = 1;

enum class QueueState {
    Idle,     // nothing posted, no timer: the next change posts
    Posted,   // a WM_SKINCHANGEQUEUED is on its way
    Telling,  // the interface thread is telling its windows: changes wait
    Resting,  // the timer runs: changes wait for its next tick
};

// A timer that never comes (a thread whose paints never end leaves no time
// for timers) must not hold the changes for ever: a change that finds the
// queue resting for longer than this, and longer than the rest it was given,
// posts again.
const ULONGLONG longestRestMs = 250;

struct SkinChangeQueue {
    rt::Mutex lock;         // guards the fields below; held for no call that waits or calls back
    HWND window = nullptr;  // message-only, on `thread`; 0 before the start and after the end
    DWORD thread = 0;       // the user-interface thread
    QueueState state = QueueState::Idle;
    ULONGLONG restingSince = 0;   // GetTickCount64 when the last broadcast ended
    ULONGLONG restMs = 0;         // the rest after it: as long as it took
    std::deque<INT_PTR> waiting;  // changed skins (0: all), first change first, each once
    bool themeChanged = false;    // the visual style changed: the next turn renews the theme handles first
};

// Made once and never destroyed: setters on other threads may still call
// while static objects are being destroyed.
SkinChangeQueue &changeQueue()
{
    static auto *queue = new SkinChangeQueue;
    return *queue;
}

// Queues a change for the windows of the process when another thread than
// the interface thread calls. False when the caller tells every window itself
// (it is that thread, or there is no queue).
// Puts a skin among the waiting changes (once) and wakes the queue's window
// when it rests (or overslept its rest). Under the queue's lock.
void addWaitingChange(SkinChangeQueue &queue, INT_PTR skin)
{
    if (std::find(queue.waiting.begin(), queue.waiting.end(), skin) == queue.waiting.end())
        queue.waiting.push_back(skin);
    const bool overdue = queue.state == QueueState::Resting &&
                         GetTickCount64() - queue.restingSince > std::max(longestRestMs, 2 * queue.restMs);
    // A full message queue refuses the post: the next change tries again.
    if ((queue.state == QueueState::Idle || overdue) && PostMessageW(queue.window, WM_SKINCHANGEQUEUED, 0, 0))
        queue.state = QueueState::Posted;
}

bool queueChange(INT_PTR skin)
{
    SkinChangeQueue &queue = changeQueue();
    rt::MutexLock hold(queue.lock);
    if (!queue.window || queue.thread == GetCurrentThreadId())
        return false;
    addWaitingChange(queue, skin);
    return true;
}

// The theme handles as the toolkit's start opens them: visual styles are on
// when the system names a style, and each class opens on its own (a style
// without one class, as Wine's has no "explorerbar", still draws the others).
void renewVisualStyle()
{
    if (uxThemeModule)
        renewThemeHandles();
    else
        loadUxTheme();
}

// On the interface thread: broadcasts the changes waiting when it is called
// to its windows, one at a time from the front, so that a receiver's own
// broadcast takes the changes that came before it first. Changes queued
// meanwhile wait for the next turn: setters that never stop would otherwise
// keep the thread here for ever. A change of the visual style waiting renews
// the theme handles before any window is told.
void broadcastQueuedChanges()
{
    SkinChangeQueue &queue = changeQueue();
    size_t turn;
    bool themeChanged;
    {
        rt::MutexLock hold(queue.lock);
        const bool mine = queue.thread == GetCurrentThreadId();
        turn = mine ? queue.waiting.size() : 0;
        themeChanged = mine && queue.themeChanged;
        if (themeChanged)
            queue.themeChanged = false;
    }
    if (themeChanged)
        renewVisualStyle();
    for (; turn > 0; --turn) {
        INT_PTR skin;
        {
            rt::MutexLock hold(queue.lock);
            if (queue.waiting.empty())
                return;
            skin = queue.waiting.front();
            queue.waiting.pop_front();
        }
        // A skin freed since its change has no receivers left to tell.
        if (skin == 0 || IsSkin(skin))
            walkWindows(skin, false);
    }
}

LRESULT CALLBACK skinChangeQueueWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool tick = message == WM_TIMER && wParam == restTimer;
    if (message != WM_SKINCHANGEQUEUED && !tick)
        return DefWindowProcW(window, message, wParam, lParam);
    SkinChangeQueue &queue = changeQueue();
    {
        rt::MutexLock hold(queue.lock);
        if (tick && queue.waiting.empty() && !queue.themeChanged) {
            // Nothing came while resting: the next change posts again.
            KillTimer(window, restTimer);
            queue.state = QueueState::Idle;
            return 0;
        }
        queue.state = QueueState::Telling;
    }
    const ULONGLONG start = GetTickCount64();
    broadcastQueuedChanges();
    ULONGLONG rest;
    {
        rt::MutexLock hold(queue.lock);
        queue.state = QueueState::Resting;
        queue.restingSince = GetTickCount64();
        queue.restMs = rest = std::max<ULONGLONG>(USER_TIMER_MINIMUM, queue.restingSince - start);
    }
    SetTimer(window, restTimer, UINT(std::min<ULONGLONG>(rest, USER_TIMER_MAXIMUM)), nullptr);
    return 0;
}

}  // namespace

int queueThemeChange()
{
    SkinChangeQueue &queue = changeQueue();
    {
        rt::MutexLock hold(queue.lock);
        if (queue.window) {
            if (queue.themeChanged)
                return 0;
            queue.themeChanged = true;
            addWaitingChange(queue, 0);
            return 1;
        }
    }
    // No queue (the toolkit is not running): at once.
    renewVisualStyle();
    RefreshSkin(0);
    return 1;
}

int RefreshSkin(INT_PTR skin)
{
    if (skin != 0 && !IsSkin(skin))
        return 0;
    const bool queued = queueChange(skin);
    if (!queued)
        broadcastQueuedChanges();  // on the interface thread: the earlier changes first
    walkWindows(skin, queued);
    return 1;
}

// ---- The skins' row in the toolkit's start and end -----------------------------------

// The colour-mode switch in core/ reaches the broadcast through its seam; the
// queue's window is made on the thread that starts the toolkit.
void startSkins()
{
    coreSeam.RefreshSkin = RefreshSkin;
    SkinChangeQueue &queue = changeQueue();
    {
        rt::MutexLock hold(queue.lock);
        if (queue.window && IsWindow(queue.window))
            return;
    }
    WNDCLASSW wc = {};
    wc.lpfnWndProc = skinChangeQueueWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Ostrel_SkinChangeQueue";
    RegisterClassW(&wc);
    HWND window =
        CreateWindowExW(0, wc.lpszClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    rt::MutexLock hold(queue.lock);
    queue.window = window;
    queue.thread = window ? GetCurrentThreadId() : 0;
    queue.state = QueueState::Idle;
    // Its paints read skins: they wait for no worker's turn but the current one.
    preferSkinTreeLockFor(GetCurrentThreadId());
}

void endSkins()
{
    SkinChangeQueue &queue = changeQueue();
    HWND window;
    {
        rt::MutexLock hold(queue.lock);
        window = queue.window;
        queue.window = nullptr;
        queue.thread = 0;
        queue.state = QueueState::Idle;
        queue.waiting.clear();
        queue.themeChanged = false;
    }
    preferSkinTreeLockFor(0);
    if (window && IsWindow(window))
        DestroyWindow(window);
    // Lines still queued for the debug output are not written after the end.
    endSkinLog();
}
