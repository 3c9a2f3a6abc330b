// animation_thread.h - the animation thread and the render thread
// (render/threads/animation_thread.cpp, where the design note is): the job record, the
// requests between the threads, the threads' globals, their start and end,
// and the services animation clients build on.
//
// Threads: StartAnimation, startDetachedAnimation and the stop functions may
// be called from any thread; the job list belongs to the animation thread and
// the render list to the render thread. Requests travel as posted
// WM_ANIMATIONREQUEST messages, and a thread takes only the requests the
// toolkit itself queued (see postAnimationRequest).
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "ostrel.h"

// ---- The job record ---------------------------------------------------------------

// One started animation. The same record is the start request (filled by the
// caller and handed over by address), the job in the animation thread's list,
// and the per-tick and per-frame copies (with sourceJob set).
struct AnimationJob {
    int32_t animationId = 0;
    int32_t frameRate = 0;  // 1 to 60 once accepted
    int64_t reserved = 0;   // the caller's value, at least 0; nothing reads it
    AnimationCallback callback = nullptr;
    int64_t userValue1 = 0;
    int64_t userValue2 = 0;             // with callback, the group key
    HWND window = nullptr;              // 0 for a detached animation
    AnimationJob *sourceJob = nullptr;  // copies only: the job in the list
    // Set only by the animation thread, before it sets frameEvent; the render
    // thread takes renderPending with an exchange, so that a tick that sets it
    // again while the render thread reads it is never lost.
    std::atomic<uint8_t> renderPending{0};
    std::atomic<uint8_t> finished{0};  // finished or stopped: never due again

    AnimationJob() = default;
    AnimationJob(const AnimationJob &other) { *this = other; }
    AnimationJob &operator=(const AnimationJob &other);
};

// ---- Requests (wParam of WM_ANIMATIONREQUEST) ----------------------------------------

enum AnimationRequest : WPARAM {
    ANIMATION_REQUEST_START = 0,               // to the animation thread: lParam a start request (AnimationJob)
    ANIMATION_REQUEST_STOP = 5,                // to the animation thread: lParam a StopRequest
    ANIMATION_REQUEST_ADD_RENDER_JOB = 6,      // to the render thread: lParam an accepted job
    ANIMATION_REQUEST_REMOVE_RENDER_JOB = 7,   // to the render thread: lParam a stopped job
    ANIMATION_REQUEST_RENDER_JOB_REMOVED = 8,  // to the animation thread: lParam a job the render thread let go of
};

// A stop request. StopAnimation waits for the answer (answerWithEvents: the
// shared answer events); stopAnimationAndNotify does not wait and names a
// window to be told once the render thread has let go of the job.
struct StopRequest {
    int32_t animationId = 0;
    bool answerWithEvents = false;
    std::atomic<int8_t> answer{-1};  // answerWithEvents: 1 stopped, 0 none running, -1 no answer yet
    HWND notifyWindow = nullptr;
    UINT notifyMessage = 0;
    WPARAM notifyWParam = 0;
    LPARAM notifyLParam = 0;
};

// Posts a request to a thread window and records it as outstanding, so that
// the receiving thread accepts it; a message with a code and argument the
// toolkit did not queue is ignored. False (nothing outstanding) when window
// is 0 or the post fails.
bool postAnimationRequest(HWND window, AnimationRequest code, const void *argument);
// Takes a request as the receiving thread does: true, and no longer
// outstanding, when it was; false for anything else.
bool takeAnimationRequest(WPARAM code, LPARAM argument);

// ---- Globals ---------------------------------------------------------------------------

constexpr int ANIMATION_FRAME_RATE = 60;  // ticks per second, and the highest frame rate
constexpr DWORD THREAD_EXIT_CODE = 1337;  // both threads end with it

extern HANDLE animationThreadHandle;             // 0 until StartDivertedRendering starts the thread
extern std::atomic<HWND> animationThreadWindow;  // "Ostrel_Animation Thread"; 0 before it exists and after the thread ends
extern std::atomic<DWORD> animationThreadId;     // (ours) set by the thread itself
extern HANDLE renderThreadHandle;                // its ID is renderThreadId (dirty_region.h)
extern std::atomic<HWND> renderThreadWindow;     // "Ostrel_Render Thread"
extern int divertedRenderingStarted;             // set by the first StartDivertedRendering

// Counters kept by the threads for tests and benchmarks; all but `jobs` only grow.
struct AnimationCounters {
    std::atomic<uint64_t> ticks{0};         // ticks run
    std::atomic<uint64_t> dueTicks{0};      // ticks with at least one due job (each sets frameEvent)
    std::atomic<uint64_t> renderPasses{0};  // frames of the render thread that rendered something
    std::atomic<uint64_t> coveredTicks{0};  // dueTicks read before the render thread's latest snapshot (all rendered)
    std::atomic<int64_t> jobs{0};           // jobs in the animation thread's list, finished ones included
    std::atomic<uint64_t> waits{0};         // waits of the animation thread's loop (each ends in a wake-up)
};
extern AnimationCounters animationCounters;

// ---- Start and end (render/threads/animation_start.cpp) -------------------------------------------------------------------

// Starts the animation thread (which starts the render thread) and returns
// once both thread windows exist, or a thread has ended without one. True
// when both threads can take requests. Does nothing when the thread exists.
bool startAnimationThreads();
// The toolkit end's stop of both threads: posts WM_CLOSE to the animation
// thread's window every 10 ms and reads its exit code until it has ended
// (the animation thread ends the render thread first), handling messages sent
// to the calling thread meanwhile (the render thread may be waiting for this
// thread to paint). Returns only once the thread has ended; does nothing
// without an animation thread.
void stopAnimationThread();

// ---- Animations ---------------------------------------------------------------------------

// StartAnimation without a window: the animation puts no PanelEx into render
// mode; its ANIMATION_RENDER calls still come. The ID, or -1.
int startDetachedAnimation(int animationId, int frameRate, int64_t reserved, AnimationCallback callback,
                           int64_t userValue1, int64_t userValue2);

// For clients that free what their callbacks use (an explorer bar, a graph):
// stops the running animation with that ID without waiting (ANIMATION_STOPPED
// follows on the animation thread) and, once the render thread holds no job
// that had that ID when the request was handled (no ANIMATION_RENDER call of
// it is running or will come), posts `message` with wParam and lParam to
// `window` (0: tell nobody). The message also comes when nothing had that ID.
// Returns 1 when the request was queued, 0 for a negative ID or when the
// animation thread is not running (nothing holds a job then).
int stopAnimationAndNotify(int animationId, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The operating system's ID of a thread, through NtQueryInformationThread; 0
// when it cannot be read.
DWORD getThreadIdFromHandle(HANDLE thread);

// The window procedure of both thread window classes: DefWindowProcW.
LRESULT CALLBACK threadMessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
DWORD WINAPI animationThreadMain(void *parameter);
DWORD WINAPI renderThreadMain(void *parameter);

// ---- Seam to the containers ------------------------------------------------------------
// The render thread reaches PanelEx trees only through these two (and the
// roots its refreshes collected areas for, dirty_region.h), with window
// handles: it keeps no container record, which the user-interface thread may
// free at any time, and looks records up only under recordFreeLock
// (window_tracking.h), under which that thread frees them.

// On the render thread, for an animation's window: when the window is a
// PanelEx or a PanelEx page in a tree, puts the tree's outermost PanelEx into
// render mode and returns that PanelEx's window; otherwise 0.
HWND enterRenderModeOfRoot(HWND window);
// On the render thread: whether the outermost PanelEx `root` has collected
// areas that its next WM_RENDERPANELEX is to paint, or work queued for it.
bool renderRootHasDirtyAreas(HWND root);
// From a render call: has work(window) run on the user-interface thread by
// the next WM_RENDERPANELEX of the outermost PanelEx of window's tree, before
// that paint (the render thread sends it at the end of the frame). False,
// and nothing queued, when the window is not a PanelEx or page of a tree in
// render mode.
bool queueWorkBeforeRenderPaint(HWND window, void (*work)(HWND window));
