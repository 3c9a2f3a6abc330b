// render_thread.cpp - the render thread: at each tick with due jobs it calls
// the render phase once per group, puts the outermost containers of those
// jobs into render mode and has them painted on the user-interface thread
// (WM_RENDERPANELEX); it releases finished jobs to the animation thread
// (render/threads/animation_thread.cpp has the design note).
#include "render/threads/animation_thread.h"
#include "render/threads/animation_thread_parts.h"
#include "render/start/render_lifecycle.h"
#include "render/containers/dirty_region.h"
#include "runtime/portable/list_removal.h"
#include <mmsystem.h>
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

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
        const bool frame = woken == WAIT_OBJECT_0;
        // A frame comes before the queue, which it does not need: looking into
        // an empty queue is a request to the window server, and the tick waits
        // for this frame's paint. Unless a request to this thread is on its
        // way: a job accepted just before the tick that set frameEvent has its
        // add request in the queue (posted before that tick), and a job that
        // finished in that first tick would otherwise never be released.
        const bool messagesFirst = !frame || renderThreadRequestsPending();
        bool goOn = messagesFirst ? takeMessages() : true;
        if (frame && !jobs_.empty())
            renderFrame();
        if (!messagesFirst)
            goOn = takeMessages();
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
                if (rt::removeFirst(jobs_, job))  // else a frame already let go of it
                    postAnimationRequest(animationThreadWindow, ANIMATION_REQUEST_RENDER_JOB_REMOVED, job);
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
        // And the roots of trees in render mode that the render calls
        // refreshed without an animation of this frame naming them.
        takeRootsRefreshedOnRenderThread(roots_);
        // The paint runs on the thread that owns the container; this one waits for it.
        for (HWND root : roots_)
            if (renderRootHasDirtyAreas(root))
                SendMessageW(root, WM_RENDERPANELEX, 0, 0);
    }
    // Only now, with no render call of them left, may the jobs be freed.
    for (AnimationJob *job : letGo_)
        postAnimationRequest(animationThreadWindow, ANIMATION_REQUEST_RENDER_JOB_REMOVED, job);
}

}  // namespace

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
