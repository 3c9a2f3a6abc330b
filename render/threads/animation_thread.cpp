// animation_thread.cpp - the animation thread and the render thread.
//
// How the two threads share the work:
// - The animation thread owns every job (animationJobList, local to the
//   thread). While it has jobs it ticks 60 times a second on the
//   high-resolution counter: it sleeps in one wait to the next tick's due
//   time, rounded up to the millisecond (with the 1 ms timer resolution the
//   thread asks for, a tick comes at most about a millisecond late; shorter
//   sleeps followed by polling the last milliseconds cost a good share of a
//   core under Wine). The clock keeps its schedule and never
//   re-synchronises: after a late tick the next ones run at once until it has
//   caught up. Without jobs the thread waits for a message without a time-out,
//   so an application with nothing moving costs no time at all.
// - In a tick the due jobs are copied, ordered by second user value, then by
//   callback, then by list order, and called in groups of equal callback and
//   second user value (begin, frames, end). Each due job is marked
//   render-pending, and frameEvent is set once per tick with a due job.
// - The render thread waits on frameEvent, takes every pending job with an
//   atomic exchange (a flag read and then cleared would lose the mark of a tick
//   that sets it in between, and a job that finished in that tick would never
//   be released), calls ANIMATION_RENDER once per group and sends
//   WM_RENDERPANELEX to each outermost PanelEx that has collected areas and
//   that it put into render mode or its render calls refreshed (a detached
//   animation names no window, but its refresh may land in a tree another
//   animation put into render mode); the paint runs on the user-interface
//   thread.
// - Job records pass between the threads by address: the animation thread
//   hands an accepted job over (ADD_RENDER_JOB) and withdraws a stopped one
//   (REMOVE_RENDER_JOB); the render thread answers RENDER_JOB_REMOVED exactly
//   once per job, after the last ANIMATION_RENDER call of that job has
//   returned, and only then does the animation thread free the record. So a
//   job's render call and its release never overlap, and a client told of the
//   release (stopAnimationAndNotify) may free what its callback uses.
// - The render thread keeps no container record, only window handles: the
//   user-interface thread frees containers whenever it likes (see the seam at
//   the end of this file).
//
// Requests are posted WM_ANIMATIONREQUEST messages. Any process may post to a
// window, so a thread acts only on a request that postAnimationRequest
// recorded as outstanding (per code, by argument) and that it takes out of
// that record: a forged address is never read.
//
// Waits that could block a thread the render thread is sending to (the toolkit
// end and StopAnimation on the user-interface thread) keep handling sent
// messages, and the animation thread frees its jobs at the end only once the
// render thread has ended.
//
// Sections: requests / globals / groups / public functions / seam to the
// containers. The threads themselves are in render/threads/animation_job_thread.cpp
// (the animation thread) and render/threads/render_thread.cpp (the render thread);
// render/threads/animation_start.cpp starts and ends them, above both, so that
// neither thread's file calls back into this one's callers.
#include "render/threads/animation_thread.h"
#include "render/threads/animation_thread_parts.h"
#include "core/control_ids.h"
#include "render/containers/dirty_region.h"
#include "render/containers/panelex.h"
#include "render/tracking/window_tracking.h"
#include "runtime/live_objects.h"
#include "render/start/render_lifecycle.h"
#include <algorithm>
#include <new>
#include <vector>

AnimationJob &AnimationJob::operator=(const AnimationJob &other)
{
    animationId = other.animationId;
    frameRate = other.frameRate;
    reserved = other.reserved;
    callback = other.callback;
    userValue1 = other.userValue1;
    userValue2 = other.userValue2;
    window = other.window;
    sourceJob = other.sourceJob;
    renderPending.store(other.renderPending.load());
    finished.store(other.finished.load());
    return *this;
}

// ---- Requests -------------------------------------------------------------------------------

namespace {

// Outstanding requests, one record per code (indexed by the code): an argument
// is in it from just before its post until the receiver takes it. Never
// destroyed: both threads use them, and a process that ends without
// FreeToolkit runs its static destructors while the threads live.
rt::LiveObjects *const outstandingRequests = new rt::LiveObjects[ANIMATION_REQUEST_RENDER_JOB_REMOVED + 1];

bool isRequestCode(WPARAM code)
{
    switch (code) {
    case ANIMATION_REQUEST_START:
    case ANIMATION_REQUEST_STOP:
    case ANIMATION_REQUEST_ADD_RENDER_JOB:
    case ANIMATION_REQUEST_REMOVE_RENDER_JOB:
    case ANIMATION_REQUEST_RENDER_JOB_REMOVED:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool postAnimationRequest(HWND window, AnimationRequest code, const void *argument)
{
    if (!window || !argument || !isRequestCode(code))
        return false;
    rt::LiveObjects &record = outstandingRequests[code];
    record.add(argument);
    if (PostMessageW(window, WM_ANIMATIONREQUEST, code, reinterpret_cast<LPARAM>(argument)))
        return true;
    record.remove(argument);
    return false;
}

bool takeAnimationRequest(WPARAM code, LPARAM argument)
{
    return isRequestCode(code) && outstandingRequests[code].remove(reinterpret_cast<const void *>(argument));
}

bool renderThreadRequestsPending()
{
    return outstandingRequests[ANIMATION_REQUEST_ADD_RENDER_JOB].count() != 0 ||
           outstandingRequests[ANIMATION_REQUEST_REMOVE_RENDER_JOB].count() != 0;
}

// ---- Globals -----------------------------------------------------------------------------------

HANDLE animationThreadHandle = nullptr;
std::atomic<HWND> animationThreadWindow{nullptr};
std::atomic<DWORD> animationThreadId{0};
HANDLE renderThreadHandle = nullptr;
std::atomic<HWND> renderThreadWindow{nullptr};
AnimationCounters animationCounters;

// ---- Groups --------------------------------------------------------------------------

INT_PTR callPhase(const AnimationJob &job, int phase)
{
    return job.callback(job.animationId, phase, job.userValue1, job.userValue2);
}

// The order of a tick's due jobs and of the render thread's snapshot: by
// second user value, then by callback (both signed), then as listed.
void sortIntoGroups(std::vector<AnimationJob> &copies)
{
    std::stable_sort(copies.begin(), copies.end(), [](const AnimationJob &a, const AnimationJob &b) {
        if (a.userValue2 != b.userValue2)
            return a.userValue2 < b.userValue2;
        return reinterpret_cast<int64_t>(a.callback) < reinterpret_cast<int64_t>(b.callback);
    });
}

bool sameGroup(const AnimationJob &a, const AnimationJob &b)
{
    return a.callback == b.callback && a.userValue2 == b.userValue2;
}

HWND createThreadWindow(const wchar_t *className)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = threadMessageWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    RegisterClassW(&wc);  // fails harmlessly when a class of that name exists
    return CreateWindowExW(0, className, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
}

LRESULT CALLBACK threadMessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

DWORD getThreadIdFromHandle(HANDLE thread)
{
    // THREAD_BASIC_INFORMATION in its 64-bit layout.
    struct ThreadBasicInformation {
        LONG exitStatus;
        void *tebBaseAddress;
        HANDLE uniqueProcess;
        HANDLE uniqueThread;
        ULONG_PTR affinityMask;
        LONG priority;
        LONG basePriority;
    };
    using QueryFn = LONG(NTAPI *)(HANDLE, int, void *, ULONG, ULONG *);
    static const auto query =
        reinterpret_cast<QueryFn>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread"));
    ThreadBasicInformation info = {};
    if (!query || !thread || query(thread, 0 /* ThreadBasicInformation */, &info, sizeof(info), nullptr) < 0)
        return 0;
    return DWORD(reinterpret_cast<ULONG_PTR>(info.uniqueThread));
}

// ---- Public functions ---------------------------------------------------------------------------------------

namespace {

// The start request of StartAnimation and startDetachedAnimation, once the
// window (if any) is known.
int queueStart(HWND window, int animationId, int frameRate, int64_t reserved, AnimationCallback callback,
               int64_t userValue1, int64_t userValue2)
{
    if (!callback || reserved < 0 || animationId < -1)
        return -1;
    if (animationId == -1)
        animationId = allocateAnimationId();
    auto *request = new (std::nothrow) AnimationJob;
    if (!request)
        return -1;
    request->animationId = animationId;
    request->frameRate = frameRate;
    request->reserved = reserved;
    request->callback = callback;
    request->userValue1 = userValue1;
    request->userValue2 = userValue2;
    request->window = window;
    if (!postAnimationRequest(animationThreadWindow, ANIMATION_REQUEST_START, request)) {
        delete request;  // no animation thread to take it
        return -1;
    }
    return animationId;
}

}  // namespace

int StartAnimation(HWND window, int animationId, int frameRate, INT64 reserved, AnimationCallback callback,
                   INT64 userValue1, INT64 userValue2)
{
    if (!window)
        return -1;
    return queueStart(window, animationId, frameRate, reserved, callback, userValue1, userValue2);
}

int startDetachedAnimation(int animationId, int frameRate, int64_t reserved, AnimationCallback callback,
                           int64_t userValue1, int64_t userValue2)
{
    return queueStart(nullptr, animationId, frameRate, reserved, callback, userValue1, userValue2);
}

int StopAnimation(int animationId)
{
    // On the animation thread the answer could never come.
    if (animationId < 0 || GetCurrentThreadId() == animationThreadId.load())
        return 0;
    HANDLE thread = animationThreadHandle;
    if (!thread)
        return 0;
    EnterCriticalSection(&animationRequestLock);
    StopRequest request;
    request.animationId = animationId;
    request.answerWithEvents = true;
    if (postAnimationRequest(animationThreadWindow, ANIMATION_REQUEST_STOP, &request)) {
        // The events only say that some answer came; the answer is in the
        // request. A handler of a sent message may stop another animation
        // meanwhile, and its wait may take the event of this answer too: after
        // sent messages the answer is looked at again before waiting on. A
        // thread that ended answers nothing more.
        HANDLE handles[3] = {animationRemovedEvent, animationNotFoundEvent, thread};
        while (request.answer.load() < 0) {
            DWORD woken = MsgWaitForMultipleObjects(3, handles, FALSE, INFINITE, QS_SENDMESSAGE);
            if (woken == WAIT_OBJECT_0 + 3) {
                MSG msg;
                PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // dispatches sent messages
                continue;
            }
            if (woken != WAIT_OBJECT_0 && woken != WAIT_OBJECT_0 + 1)
                break;
        }
        if (request.answer.load() < 0)
            takeAnimationRequest(ANIMATION_REQUEST_STOP, reinterpret_cast<LPARAM>(&request));
    }
    LeaveCriticalSection(&animationRequestLock);
    return request.answer.load() == 1 ? 1 : 0;
}

int stopAnimationAndNotify(int animationId, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (animationId < 0)
        return 0;
    auto *request = new (std::nothrow) StopRequest;
    if (!request)
        return 0;
    request->animationId = animationId;
    request->notifyWindow = window;
    request->notifyMessage = message;
    request->notifyWParam = wParam;
    request->notifyLParam = lParam;
    if (postAnimationRequest(animationThreadWindow, ANIMATION_REQUEST_STOP, request))
        return 1;
    delete request;
    return 0;
}

// ---- Seam to the containers ----------------------------------------------------------------------------------

HWND enterRenderModeOfRoot(HWND window)
{
    rt::MutexLock hold(recordFreeLock);
    PanelEx *root = findRenderRoot(window);
    if (!root)
        return nullptr;
    root->renderMode.store(true);  // never left again
    return root->window;
}

bool renderRootHasDirtyAreas(HWND root)
{
    rt::MutexLock hold(recordFreeLock);
    PanelEx *panel = panelExOfWindow(root);
    return panel && (hasDirtyRects(panel) || hasRenderPaintWork(panel));
}

bool queueWorkBeforeRenderPaint(HWND window, void (*work)(HWND window))
{
    rt::MutexLock hold(recordFreeLock);
    PanelEx *root = findRenderRoot(window);
    if (!root || !root->renderMode.load())
        return false;
    queueRenderPaintWork(root, work, window);
    return true;
}
