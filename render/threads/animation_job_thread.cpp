// animation_job_thread.cpp - the animation thread: it owns every job, ticks
// 60 times a second while any exists, calls the begin, frame and end phases
// of each tick's due jobs in groups, hands them to the render thread and
// frees them once that thread has let go (render/threads/animation_thread.cpp has
// the design note).
#include "render/threads/animation_thread.h"
#include "render/threads/animation_thread_parts.h"
#include "core/system_access.h"
#include "render/start/render_lifecycle.h"
#include "render/containers/dirty_region.h"
#include "runtime/cursor_list.h"
#include "runtime/portable/list_removal.h"
#include "runtime/threads.h"
#include <mmsystem.h>
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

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
    std::vector<AnimationJob> due_;      // copies of the due jobs of the current tick
    std::vector<ReleaseNotification> notifications_;
    double frequency_ = 0;
    double countsPerTick_ = 0;
    double nextDue_ = 0;       // counter value at which the next tick is due
    int64_t lastCounter_ = 0;  // 0 while the job list is empty
    int frameIndex_ = 0;       // 0 to 59
    int skipFrames_ = 0;
    double waitTime_ = -1;  // milliseconds; -1 stands for no time-out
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
    ReleaseNotification notification{
        {}, request->notifyWindow, request->notifyMessage, request->notifyWParam, request->notifyLParam};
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
        rt::removeEvery(waiting, job);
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

}  // namespace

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
