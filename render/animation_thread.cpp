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
//   WM_RENDERPANELEX to each outermost PanelEx it put into render mode that
//   has collected areas; the paint runs on the user-interface thread.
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
// Sections: requests / globals / waits / the animation thread / the render
// thread / start and end / public functions / seam to the containers.
#include "render/animation_thread.h"
#include "core/control_ids.h"
#include "core/core_seam.h"
#include "core/system_access.h"
#include "render/dirty_region.h"
#include "render/panelex.h"
#include "render/window_tracking.h"
#include "runtime/cursor_list.h"
#include "runtime/live_objects.h"
#include "runtime/threads.h"
#include "render/render_lifecycle.h"
#include <mmsystem.h>
#include <algorithm>
#include <cmath>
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

} // namespace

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

// ---- Globals -----------------------------------------------------------------------------------

HANDLE animationThreadHandle = nullptr;
std::atomic<HWND> animationThreadWindow{nullptr};
std::atomic<DWORD> animationThreadId{0};
HANDLE renderThreadHandle = nullptr;
std::atomic<HWND> renderThreadWindow{nullptr};
AnimationCounters animationCounters;

// ---- Waits ---------------------------------------------------------------------------------------

namespace {

// Waits for one of the handles for up to `milliseconds` (INFINITE allowed),
// handling the messages other threads send to this one meanwhile; the result
// is that of WaitForMultipleObjects (WAIT_TIMEOUT included).
DWORD waitHandlingSentMessages(DWORD count, const HANDLE *handles, DWORD milliseconds)
{
    DWORD start = GetTickCount();
    for (;;) {
        DWORD left = INFINITE;
        if (milliseconds != INFINITE) {
            DWORD spent = GetTickCount() - start;
            left = spent >= milliseconds ? 0 : milliseconds - spent;
        }
        DWORD result = MsgWaitForMultipleObjects(count, handles, FALSE, left, QS_SENDMESSAGE);
        if (result != WAIT_OBJECT_0 + count)
            return result;
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // dispatches sent messages
    }
}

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

} // namespace

LRESULT CALLBACK threadMessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// ---- The animation thread -------------------------------------------------------------------------

namespace {

// A client waiting to be told that the render thread let go of every job in
// `jobs` (stopAnimationAndNotify).
struct ReleaseNotification {
    std::vector<AnimationJob *> jobs;
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class AnimationThread {
public:
    explicit AnimationThread(HWND window) : window_(window)
    {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        frequency_ = double(frequency.QuadPart);
        countsPerTick_ = frequency_ / ANIMATION_FRAME_RATE;
    }

    void run();
    void end();

private:
    // Handles one message taken from the queue; false when it ends the loop.
    bool handleMessage(const MSG &msg, bool ending);
    void handleStart(AnimationJob *request, bool ending);
    void handleStop(StopRequest *request);
    void release(AnimationJob *job);
    void notifyReleased(ReleaseNotification &notification);
    void tickStep();
    void runPhases();
    AnimationJob *firstRunning(int32_t animationId);

    HWND window_;
    rt::CursorList<AnimationJob> jobs_;  // animationJobList: the records themselves
    std::vector<AnimationJob> due_;       // copies of the due jobs of the current tick
    std::vector<ReleaseNotification> notifications_;
    double frequency_ = 0;
    double countsPerTick_ = 0;
    double nextDue_ = 0;                  // counter value at which the next tick is due
    int64_t lastCounter_ = 0;             // 0 while the job list is empty
    int frameIndex_ = 0;                  // 0 to 59
    int skipFrames_ = 0;
    double waitTime_ = -1;                // milliseconds; -1 stands for no time-out
};

AnimationJob *AnimationThread::firstRunning(int32_t animationId)
{
    for (AnimationJob &job : jobs_)
        if (job.animationId == animationId && !job.finished.load())
            return &job;
    return nullptr;
}

void AnimationThread::run()
{
    for (;;) {
        DWORD timeout = waitTime_ < 0 ? INFINITE : DWORD(std::llround(waitTime_));
        // MWMO_INPUTAVAILABLE: a callback that peeked at this queue must not
        // make a waiting request look old.
        MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLEVENTS, MWMO_INPUTAVAILABLE);
        animationCounters.waits.fetch_add(1, std::memory_order_relaxed);
        bool goOn = true;
        MSG msg;
        while (goOn && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            goOn = handleMessage(msg, false);
        tickStep();
        if (!goOn)
            return;
    }
}

bool AnimationThread::handleMessage(const MSG &msg, bool ending)
{
    if (msg.hwnd != window_ || !window_)
        return true;
    switch (msg.message) {
    case WM_DESTROY:
    case WM_CLOSE:
    case WM_QUIT:
        return false;
    case WM_ANIMATIONREQUEST:
        if (!takeAnimationRequest(msg.wParam, msg.lParam))
            return true;  // not queued by the toolkit: ignored
        switch (msg.wParam) {
        case ANIMATION_REQUEST_START:
            handleStart(reinterpret_cast<AnimationJob *>(msg.lParam), ending);
            break;
        case ANIMATION_REQUEST_STOP:
            handleStop(reinterpret_cast<StopRequest *>(msg.lParam));
            break;
        case ANIMATION_REQUEST_RENDER_JOB_REMOVED:
            release(reinterpret_cast<AnimationJob *>(msg.lParam));
            break;
        }
        return true;
    default:
        return true;
    }
}

void AnimationThread::handleStart(AnimationJob *request, bool ending)
{
    AnimationJob *running = ending ? nullptr : firstRunning(request->animationId);
    if (ending || running) {
        delete request;
        if (running)
            callPhase(*running, ANIMATION_STARTED);  // the running job goes on unchanged
        return;
    }
    AnimationJob &job = jobs_.append(*request);
    delete request;
    if (job.frameRate < 1 || job.frameRate > ANIMATION_FRAME_RATE)
        job.frameRate = ANIMATION_FRAME_RATE;
    if (compositionEnabled && jobs_.count() == 1 && job.frameRate == ANIMATION_FRAME_RATE)
        skipFrames_ = 2;
    // Without a render thread nothing could ever release the job.
    if (!postAnimationRequest(renderThreadWindow, ANIMATION_REQUEST_ADD_RENDER_JOB, &job)) {
        jobs_.select(&job);
        jobs_.deleteCurrent();
        return;
    }
    animationCounters.jobs.fetch_add(1);
    callPhase(job, ANIMATION_STARTED);
}

void AnimationThread::handleStop(StopRequest *request)
{
    // A finished job with the ID is left alone: a start made after it finished
    // runs under the same ID, and that is the one to stop.
    AnimationJob *job = firstRunning(request->animationId);
    if (job) {
        callPhase(*job, ANIMATION_STOPPED);
        job->finished.store(1);
        if (!postAnimationRequest(renderThreadWindow, ANIMATION_REQUEST_REMOVE_RENDER_JOB, job))
            release(job);  // no render thread holds it any more
    }
    if (request->answerWithEvents) {
        // The caller waits with the record on its stack: nothing may touch it
        // once the answer is stored.
        request->answer.store(job ? 1 : 0);
        SetEvent(job ? animationRemovedEvent : animationNotFoundEvent);
        return;
    }
    ReleaseNotification notification{{}, request->notifyWindow, request->notifyMessage, request->notifyWParam,
                                      request->notifyLParam};
    for (AnimationJob &held : jobs_)
        if (held.animationId == request->animationId)
            notification.jobs.push_back(&held);
    delete request;
    if (!notification.window)
        return;
    if (notification.jobs.empty())
        notifyReleased(notification);
    else
        notifications_.push_back(std::move(notification));
}

void AnimationThread::notifyReleased(ReleaseNotification &notification)
{
    PostMessageW(notification.window, notification.message, notification.wParam, notification.lParam);
}

void AnimationThread::release(AnimationJob *job)
{
    if (!jobs_.select(job))
        return;
    jobs_.deleteCurrent();
    animationCounters.jobs.fetch_sub(1);
    for (size_t i = 0; i < notifications_.size();) {
        auto &waiting = notifications_[i].jobs;
        waiting.erase(std::remove(waiting.begin(), waiting.end(), job), waiting.end());
        if (waiting.empty()) {
            notifyReleased(notifications_[i]);
            notifications_.erase(notifications_.begin() + long(i));
        } else {
            ++i;
        }
    }
}

void AnimationThread::tickStep()
{
    if (jobs_.empty()) {
        lastCounter_ = 0;
        waitTime_ = -1;
        return;
    }
    LARGE_INTEGER counter;
    if (lastCounter_ == 0) {  // the first tick of a run
        QueryPerformanceCounter(&counter);
        lastCounter_ = counter.QuadPart;
        nextDue_ = double(lastCounter_);
        frameIndex_ = 0;
    }
    QueryPerformanceCounter(&counter);
    lastCounter_ = counter.QuadPart;
    double now = double(lastCounter_);
    if (now >= std::nearbyint(nextDue_)) {
        animationCounters.ticks.fetch_add(1);
        if (compositionEnabled && dwmFlushProc)
            dwmFlushProc();
        due_.clear();
        for (AnimationJob &job : jobs_)
            if (!job.finished.load() && frameIndex_ % (ANIMATION_FRAME_RATE / job.frameRate) == 0) {
                due_.push_back(job);
                due_.back().sourceJob = &job;
            }
        if (!due_.empty()) {
            runPhases();
            animationCounters.dueTicks.fetch_add(1);
            SetEvent(frameEvent);
        }
        nextDue_ += countsPerTick_;
        if (++frameIndex_ == ANIMATION_FRAME_RATE)
            frameIndex_ = 0;
    }
    // One wait to the due time, rounded up to the next millisecond: with the
    // 1 ms timer resolution this thread asks for, the tick comes at most about a
    // millisecond late, and the late part does not add up (the schedule is
    // kept). Polling the last milliseconds instead, with shorter waits
    // before, cost a good share of a core under Wine, where every wait is a round
    // trip to the server, while nothing was painted.
    const double left = (nextDue_ - now) * 1000.0 / frequency_;
    waitTime_ = left > 0 ? std::ceil(left) : 0;
}

//   call               when
//   GROUP_BEGIN        before the first frame call of each group (values of its first job)
//   FRAME              per due job, unless frames are being skipped
//   STOPPED            right after a frame call that returned non-zero
//   GROUP_END          after the last frame call of each group (values of its last job)
// While frames are skipped (the first two ticks of a lone 60-per-second job
// under desktop composition) only the first BEGIN and the last END come.
void AnimationThread::runPhases()
{
    sortIntoGroups(due_);
    callPhase(due_.front(), ANIMATION_GROUP_BEGIN);
    for (size_t i = 0; i < due_.size(); ++i) {
        AnimationJob &copy = due_[i];
        if (skipFrames_ == 0) {
            if (i > 0 && !sameGroup(copy, due_[i - 1])) {
                callPhase(due_[i - 1], ANIMATION_GROUP_END);
                callPhase(copy, ANIMATION_GROUP_BEGIN);
            }
            if (callPhase(copy, ANIMATION_FRAME) != 0) {
                callPhase(copy, ANIMATION_STOPPED);
                copy.sourceJob->finished.store(1);
            }
        }
        // finished before pending: the render thread reads them in the other order.
        copy.sourceJob->renderPending.store(1);
    }
    if (skipFrames_ > 0)
        --skipFrames_;
    callPhase(due_.back(), ANIMATION_GROUP_END);
}

// After the loop: stops the render thread while still answering requests
// (a render callback may be waiting in StopAnimation), then closes the window
// and, once nothing can hold a job any more, frees the jobs and tells the
// clients still waiting for a release.
void AnimationThread::end()
{
    auto drain = [this] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            handleMessage(msg, true);
    };
    // The same stop as the toolkit end's: WM_CLOSE every 10 ms until the
    // render thread has ended. A frame that takes long (a slow render call, a
    // paint on a busy machine) is waited for: the jobs it reads are freed next.
    while (rt::isThreadRunning(renderThreadHandle)) {
        if (HWND render = renderThreadWindow)
            PostMessageW(render, WM_CLOSE, 0, 0);
        MsgWaitForMultipleObjects(1, &renderThreadHandle, FALSE, 10, QS_ALLPOSTMESSAGE);
        drain();
    }
    bool renderEnded = !rt::isThreadRunning(renderThreadHandle);
    animationThreadWindow = nullptr;
    drain();
    DestroyWindow(window_);
    drain();
    window_ = nullptr;
    if (!renderEnded)
        return;  // the render thread may still read the jobs: they stay
    animationCounters.jobs.fetch_sub(int64_t(jobs_.count()));
    jobs_.clear();
    for (ReleaseNotification &notification : notifications_)
        notifyReleased(notification);
    notifications_.clear();
}

} // namespace

DWORD WINAPI animationThreadMain(void *parameter)
{
    HANDLE ready = parameter;  // set once both windows exist, or when this thread gives up
    animationThreadId = GetCurrentThreadId();
    timeBeginPeriod(1);

    HANDLE renderReady = rt::createEvent(true, false);
    renderThreadHandle = rt::createThread(renderThreadMain, renderReady);
    if (renderThreadHandle) {
        renderThreadId = getThreadIdFromHandle(renderThreadHandle);
        HANDLE waits[2] = {renderReady, renderThreadHandle};
        WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    }
    rt::closeHandle(renderReady);

    HWND window = createThreadWindow(L"Ostrel_Animation Thread");
    AnimationThread thread(window);
    // Requests are taken only while both threads can answer them: a job
    // accepted without a render thread could never be released.
    if (window && renderThreadWindow) {
        animationThreadWindow = window;
        SetEvent(ready);
        thread.run();
    } else {
        SetEvent(ready);
    }
    thread.end();
    timeEndPeriod(1);
    return THREAD_EXIT_CODE;
}

// ---- The render thread ---------------------------------------------------------------------------------

namespace {

class RenderThread {
public:
    explicit RenderThread(HWND window) : window_(window) {}
    void run();
    // Takes the queued messages; false once one ends the loop.
    bool takeMessages();

private:
    void renderFrame();

    HWND window_;
    std::vector<AnimationJob *> jobs_;    // renderJobList: the accepted jobs, by address
    std::vector<AnimationJob> snapshot_;  // copies of the jobs of the current frame
    std::vector<AnimationJob *> letGo_;   // finished jobs released after this frame
    std::vector<HWND> roots_;             // renderRootList: outermost PanelEx windows of this frame
};

void RenderThread::run()
{
    for (;;) {
        DWORD woken = MsgWaitForMultipleObjectsEx(1, &frameEvent, INFINITE, QS_ALLEVENTS, MWMO_INPUTAVAILABLE);
        // The messages come first: a job accepted just before the tick that
        // set frameEvent has its add request in the queue, and a job that
        // finished in that first tick would otherwise never be released.
        bool goOn = takeMessages();
        if (woken == WAIT_OBJECT_0 && !jobs_.empty())
            renderFrame();
        if (!goOn)
            return;
    }
}

bool RenderThread::takeMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.hwnd != window_)
            continue;
        switch (msg.message) {
        case WM_DESTROY:
        case WM_CLOSE:
        case WM_QUIT:
            return false;
        case WM_ANIMATIONREQUEST:
            if (!takeAnimationRequest(msg.wParam, msg.lParam))
                break;  // not queued by the toolkit: ignored
            auto *job = reinterpret_cast<AnimationJob *>(msg.lParam);
            if (msg.wParam == ANIMATION_REQUEST_ADD_RENDER_JOB) {
                jobs_.push_back(job);
            } else if (msg.wParam == ANIMATION_REQUEST_REMOVE_RENDER_JOB) {
                auto held = std::find(jobs_.begin(), jobs_.end(), job);
                if (held != jobs_.end()) {  // else a frame already let go of it
                    jobs_.erase(held);
                    postAnimationRequest(animationThreadWindow, ANIMATION_REQUEST_RENDER_JOB_REMOVED, job);
                }
            }
            break;
        }
    }
    return true;
}

void RenderThread::renderFrame()
{
    snapshot_.clear();
    letGo_.clear();
    // Every tick counted by now has marked its jobs before it was counted: this
    // frame, or one before it, renders them.
    const uint64_t dueTicks = animationCounters.dueTicks.load();
    for (size_t i = 0; i < jobs_.size();) {
        AnimationJob *job = jobs_[i];
        if (job->renderPending.exchange(0)) {
            snapshot_.push_back(*job);
            snapshot_.back().sourceJob = job;
            if (job->finished.load()) {
                letGo_.push_back(job);
                jobs_.erase(jobs_.begin() + long(i));
                continue;
            }
        }
        ++i;
    }
    animationCounters.coveredTicks.store(dueTicks);
    if (!snapshot_.empty()) {
        animationCounters.renderPasses.fetch_add(1);
        // One render call per group, with the values of its first job.
        sortIntoGroups(snapshot_);
        snapshot_.erase(std::unique(snapshot_.begin(), snapshot_.end(), sameGroup), snapshot_.end());
        roots_.clear();
        for (const AnimationJob &copy : snapshot_)
            if (copy.window)
                if (HWND root = enterRenderModeOfRoot(copy.window))
                    if (std::find(roots_.begin(), roots_.end(), root) == roots_.end())
                        roots_.push_back(root);
        for (const AnimationJob &copy : snapshot_)
            callPhase(copy, ANIMATION_RENDER);
        // The paint runs on the thread that owns the container; this one waits for it.
        for (HWND root : roots_)
            if (renderRootHasDirtyAreas(root))
                SendMessageW(root, WM_RENDERPANELEX, 0, 0);
    }
    // Only now, with no render call of them left, may the jobs be freed.
    for (AnimationJob *job : letGo_)
        postAnimationRequest(animationThreadWindow, ANIMATION_REQUEST_RENDER_JOB_REMOVED, job);
}

} // namespace

DWORD WINAPI renderThreadMain(void *parameter)
{
    HANDLE ready = parameter;  // set once the window exists or could not be made
    HWND window = createThreadWindow(L"Ostrel_Render Thread");
    renderThreadWindow = window;
    SetEvent(ready);
    if (window) {
        RenderThread thread(window);
        thread.run();
        renderThreadWindow = nullptr;
        DestroyWindow(window);
        thread.takeMessages();  // what was still queued is taken and dropped
    }
    return THREAD_EXIT_CODE;
}

// ---- Start and end -----------------------------------------------------------------------------------------

bool startAnimationThreads()
{
    if (animationThreadHandle)
        return animationThreadWindow.load() && renderThreadWindow.load();
    if (!frameEvent)
        return false;  // the toolkit has not started: the threads would have nothing to wait on
    HANDLE ready = rt::createEvent(true, false);
    if (!ready)
        return false;
    animationThreadHandle = rt::createThread(animationThreadMain, ready);
    if (animationThreadHandle) {
        // A request posted before the windows exist would go nowhere.
        HANDLE waits[2] = {ready, animationThreadHandle};
        WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    }
    rt::closeHandle(ready);
    return animationThreadWindow.load() && renderThreadWindow.load();
}

void stopAnimationThread()
{
    HANDLE thread = animationThreadHandle;
    if (!thread)
        return;
    // No limit on the attempts: the steps after this one destroy the windows
    // the render thread paints and release GDI+ and UxTheme, so neither thread
    // may outlive it. The wait handles sent messages, so a frame waiting for
    // this thread's paint completes.
    const DWORD self = GetCurrentThreadId();
    for (;;) {
        if (HWND window = animationThreadWindow)
            PostMessageW(window, WM_CLOSE, 0, 0);
        DWORD exitCode = 0;
        if (!GetExitCodeThread(thread, &exitCode) || exitCode != STILL_ACTIVE)
            return;
        // A callback of either thread cannot wait for its own thread.
        if (self == animationThreadId.load() ||
            (self == renderThreadId.load() && rt::isThreadRunning(renderThreadHandle)))
            return;
        waitHandlingSentMessages(1, &thread, 10);
    }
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
    static const auto query = reinterpret_cast<QueryFn>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread"));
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

} // namespace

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
    root->renderMode.store(1);  // never left again
    return root->window;
}

bool renderRootHasDirtyAreas(HWND root)
{
    rt::MutexLock hold(recordFreeLock);
    PanelEx *panel = panelExOfWindow(root);
    return panel && hasDirtyRects(panel);
}
