// The animation and render threads: the start, phases and groups on their
// threads, frame rates, restarts, stops and their races, forged requests,
// releases, and the end of both threads with the toolkit (in child processes,
// since the toolkit ends once per process).
#include <windows.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "testsupport.h"
#include "ostrel.h"
#include "core/system_access.h"
#include "panel_fixtures.h"
#include "render/threads/animation_release.h"
#include "render/threads/animation_thread.h"
#include "render/containers/dirty_region.h"
#include "render/tracking/window_tracking.h"
#include "render/start/render_lifecycle.h"

using namespace testsupport;
using panelfixtures::Fill;
using panelfixtures::TopWindow;

namespace {

struct StartedToolkit : ::testing::Environment {
    void SetUp() override { ASSERT_EQ(InitialiseToolkit(), 0); }
};
const auto *started = ::testing::AddGlobalTestEnvironment(new StartedToolkit);

// ---- A log of every callback call ------------------------------------------------

struct Call {
    DWORD thread;
    int phase;
    int64_t id, userValue1, userValue2;
    int callback;  // 1 firstProc, 2 secondProc, 0 a mark of the test itself
};

std::mutex logLock;
std::vector<Call> callLog;

void record(const Call &call)
{
    std::lock_guard<std::mutex> hold(logLock);
    callLog.push_back(call);
}

void clearLog()
{
    std::lock_guard<std::mutex> hold(logLock);
    callLog.clear();
}

std::vector<Call> calls()
{
    std::lock_guard<std::mutex> hold(logLock);
    return callLog;
}

template <typename Pred>
size_t countCalls(Pred pred)
{
    std::lock_guard<std::mutex> hold(logLock);
    return size_t(std::count_if(callLog.begin(), callLog.end(), pred));
}

size_t countCalls(int phase, int64_t id)
{
    return countCalls([&](const Call &c) { return c.phase == phase && c.id == id && c.callback != 0; });
}

// ---- What a test's job does; its address is the job's first user value ----------

struct JobSpec {
    int finishAtFrame = 0;                // ANIMATION_FRAME returns 1 on this frame (1-based); 0: never
    HANDLE startedGate = nullptr;         // the first ANIMATION_STARTED waits for this event
    HANDLE renderGate = nullptr;          // ANIMATION_RENDER waits for this event
    HANDLE enteredRender = nullptr;       // set as ANIMATION_RENDER begins
    HANDLE enteredFrame = nullptr;        // set as the first ANIMATION_FRAME begins
    bool awaitStopInFrame = false;        // the first frame returns only once a request is queued
    int frameResultAfterStop = 0;         // ... and then returns this,
    HANDLE stopQueued = nullptr;          // ... or sets this event and never returns
    int64_t stopFromCallback = -1;        // the first frame calls StopAnimation with its own ID and this one
    HWND sendOnStopped = nullptr;         // ANIMATION_STOPPED sends WM_USER to this window
    HANDLE enteredStopped = nullptr;      // set as ANIMATION_STOPPED begins
    HANDLE stoppedGate = nullptr;         // ANIMATION_STOPPED then waits for this event
    HWND sendOnRender = nullptr;          // the first ANIMATION_RENDER sends WM_USER to this window ...
    HANDLE sending = nullptr;             // ... after setting this event
    bool recordTicks = false;             // frame-rate test: note the tick of each frame
    bool slowRenderOnceFinished = false;  // render calls after the finishing frame take a while, marked in the log
    INT_PTR refreshOnRender = 0;          // ANIMATION_RENDER refreshes this container
    std::atomic<int> frames{0};
    std::atomic<int> renders{0};
    std::atomic<int> ownStopResult{-1}, otherStopResult{-1};
    std::vector<int> ticks;  // written on the animation thread only
};

// Frame-rate test: the reference job's frame count names the tick.
std::atomic<int> currentTick{-1};
std::atomic<bool> tickCountOver{false};
int lastCountedTick = 69;

// Lock-step: the tick whose first group begins with this ID waits until the
// render thread has rendered every group of the previous tick, so that each
// render frame covers exactly one tick.
std::atomic<int64_t> lockstepId{-1};
int lockstepGroups = 0;
std::atomic<int> lockstepTicks{0};
std::atomic<int> renderCalls{0};

bool waitEvent(HANDLE event, DWORD ms = 10000)
{
    return WaitForSingleObject(event, ms) == WAIT_OBJECT_0;
}

bool pollUntil(const std::function<bool()> &done, DWORD ms = 10000)
{
    for (DWORD start = GetTickCount(); !done();) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(1);
    }
    return true;
}

const int renderEndMark = 100;  // logged as a slow render call returns

INT_PTR handlePhase(int callback, INT64 id, int phase, INT64 userValue1, INT64 userValue2)
{
    record({GetCurrentThreadId(), phase, id, userValue1, userValue2, callback});
    auto *spec = reinterpret_cast<JobSpec *>(userValue1);
    if (phase == ANIMATION_RENDER)
        ++renderCalls;
    if (phase == ANIMATION_GROUP_BEGIN && id == lockstepId.load()) {
        int tick = ++lockstepTicks;
        pollUntil([tick] { return renderCalls.load() >= (tick - 1) * lockstepGroups; });
    }
    if (!spec)
        return 0;
    switch (phase) {
    case ANIMATION_STARTED:
        if (HANDLE gate = spec->startedGate) {
            spec->startedGate = nullptr;
            waitEvent(gate);
        }
        return 0;
    case ANIMATION_FRAME: {
        int frame = ++spec->frames;
        if (spec->recordTicks) {
            if (lockstepId.load() == id)  // the reference job counts the ticks
                currentTick = frame - 1;
            else if (!tickCountOver)
                spec->ticks.push_back(currentTick);
        }
        if (frame == 1 && spec->enteredFrame)
            SetEvent(spec->enteredFrame);
        if (frame == 1 && spec->awaitStopInFrame) {
            MSG msg;
            pollUntil([&] {
                return PeekMessageW(&msg, nullptr, WM_ANIMATIONREQUEST, WM_ANIMATIONREQUEST, PM_NOREMOVE) != 0;
            });
            if (spec->stopQueued) {
                SetEvent(spec->stopQueued);
                Sleep(INFINITE);  // until the thread is ended from outside
            }
            return spec->frameResultAfterStop;
        }
        if (frame == 1 && spec->stopFromCallback >= 0) {
            spec->ownStopResult = StopAnimation(int(id));
            spec->otherStopResult = StopAnimation(int(spec->stopFromCallback));
        }
        return spec->finishAtFrame && frame >= spec->finishAtFrame;
    }
    case ANIMATION_GROUP_END:
        if (spec->recordTicks && currentTick.load() >= lastCountedTick)
            tickCountOver = true;
        return 0;
    case ANIMATION_RENDER:
        if (spec->refreshOnRender)
            RefreshPanelEx(spec->refreshOnRender, nullptr, 0);
        if (spec->enteredRender)
            SetEvent(spec->enteredRender);
        if (spec->renderGate)
            waitEvent(spec->renderGate);
        if (++spec->renders == 1 && spec->sendOnRender) {
            SetEvent(spec->sending);
            SendMessageW(spec->sendOnRender, WM_USER, 0, 0);
        }
        if (spec->slowRenderOnceFinished && spec->frames.load() >= spec->finishAtFrame) {
            Sleep(150);  // room for a release that came too early to show
            record({GetCurrentThreadId(), renderEndMark, id, userValue1, userValue2, callback});
        }
        return 0;
    case ANIMATION_STOPPED:
        if (spec->enteredStopped)
            SetEvent(spec->enteredStopped);
        if (spec->stoppedGate)
            waitEvent(spec->stoppedGate);
        if (spec->sendOnStopped) {
            DWORD_PTR answer = 0;
            SendMessageTimeoutW(spec->sendOnStopped, WM_USER, 0, 0, SMTO_NORMAL, 5000, &answer);
        }
        return 0;
    }
    return 0;
}

INT_PTR CALLBACK firstProc(INT64 id, int phase, INT64 userValue1, INT64 userValue2)
{
    return handlePhase(1, id, phase, userValue1, userValue2);
}

INT_PTR CALLBACK secondProc(INT64 id, int phase, INT64 userValue1, INT64 userValue2)
{
    return handlePhase(2, id, phase, userValue1, userValue2);
}

INT64 valueOf(JobSpec &spec)
{
    return reinterpret_cast<INT64>(&spec);
}

// A window of this thread that counts WM_USER and notes the messages it gets.
// With nestedStopId set, WM_USER also stops that animation (after setting
// nestedStopBegun).
std::atomic<int> userMessages{0};
std::vector<MSG> notes;
int nestedStopId = -1;
HANDLE nestedStopBegun = nullptr;
int nestedStopResult = -1;

LRESULT CALLBACK countingWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER) {
        ++userMessages;
        if (nestedStopId >= 0) {
            int id = nestedStopId;
            nestedStopId = -1;
            SetEvent(nestedStopBegun);
            nestedStopResult = StopAnimation(id);
        }
        return 1;
    }
    if (m >= WM_APP && m < WM_APP + 100) {
        notes.push_back(MSG{w, m, wp, lp, 0, {}});
        record({GetCurrentThreadId(), -1, int64_t(m), int64_t(wp), int64_t(lp), 0});  // the note, in the log
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

void ensureStarted()
{
    if (!divertedRenderingStarted)
        StartDivertedRendering();
}

class Animations : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureStarted();
        ASSERT_TRUE(animationThreadWindow.load() && renderThreadWindow.load());
        clearLog();
        notes.clear();
        userMessages = 0;
        nestedStopId = -1;
        renderCalls = 0;
        lockstepId = -1;
        lockstepTicks = 0;
        window = createTestWindow(120, 80, L"animation", countingWindowProc);
        gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override
    {
        // Each test leaves no job behind, so that the next starts a new run of the clock.
        EXPECT_TRUE(pumpUntil([] { return animationCounters.jobs.load() == 0; })) << "jobs left running";
        lockstepId = -1;
        DestroyWindow(window);
        CloseHandle(gate);
    }
    HWND window = nullptr;
    HANDLE gate = nullptr;
};

const char *phaseName(int phase)
{
    static const char *names[] = {"started", "frame", "begin", "end", "render", "stopped"};
    return phase >= 0 && phase <= 5 ? names[phase] : "?";
}

}  // namespace

// ---- The start ----------------------------------------------------------------------

// Runs first: nothing has started the threads yet.
TEST(AnimationStart, RequestsBeforeTheStartAreRefusedAndTheStartWaitsForBothWindows)
{
    if (divertedRenderingStarted)
        GTEST_SKIP() << "needs a process in which the threads have not started";
    HWND w = createTestWindow(50, 50);
    EXPECT_EQ(StartAnimation(w, Ostrel_Any, 60, 0, firstProc, 0, 0), -1);
    EXPECT_EQ(startDetachedAnimation(5, 60, 0, firstProc, 0, 0), -1);
    EXPECT_EQ(StopAnimation(5), 0);
    EXPECT_EQ(stopAnimationAndNotify(5, w, WM_APP, 0, 0), 0);
    EXPECT_EQ(animationThreadHandle, nullptr);

    EXPECT_EQ(StartDivertedRendering(), 0);
    // No waiting here: both windows exist once the start has returned.
    HWND animation = animationThreadWindow, render = renderThreadWindow;
    ASSERT_NE(animation, nullptr);
    ASSERT_NE(render, nullptr);
    wchar_t name[64] = {};
    GetClassNameW(animation, name, 64);
    EXPECT_STREQ(name, L"Ostrel_Animation Thread");
    GetClassNameW(render, name, 64);
    EXPECT_STREQ(name, L"Ostrel_Render Thread");
    HWND probe = CreateWindowW(L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetAncestor(animation, GA_PARENT), GetAncestor(probe, GA_PARENT)) << "message-only";
    EXPECT_EQ(GetAncestor(render, GA_PARENT), GetAncestor(probe, GA_PARENT)) << "message-only";
    DestroyWindow(probe);
    EXPECT_EQ(GetWindowThreadProcessId(animation, nullptr), animationThreadId.load());
    EXPECT_EQ(GetWindowThreadProcessId(render, nullptr), renderThreadId.load());
    EXPECT_EQ(renderThreadId.load(), GetThreadId(renderThreadHandle));

    // A second start does nothing.
    HANDLE animationThread = animationThreadHandle, renderThread = renderThreadHandle;
    EXPECT_EQ(StartDivertedRendering(), 0);
    EXPECT_EQ(animationThreadHandle, animationThread);
    EXPECT_EQ(renderThreadHandle, renderThread);
    EXPECT_EQ(animationCounters.ticks.load(), 0u) << "no job, no tick";
    DestroyWindow(w);
}

TEST(AnimationStart, ThreadIdsAreReadFromHandles)
{
    ensureStarted();
    HANDLE other = CreateThread(
        nullptr, 0, [](void *) -> DWORD { return 0; }, nullptr, CREATE_SUSPENDED, nullptr);
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    struct Case {
        const char *what;
        HANDLE handle;
        DWORD expected;
    } cases[] = {
        {"this thread (pseudo-handle)", GetCurrentThread(), GetCurrentThreadId()},
        {"a new thread", other, GetThreadId(other)},
        {"the animation thread", animationThreadHandle, animationThreadId.load()},
        {"the render thread", renderThreadHandle, GetThreadId(renderThreadHandle)},
        {"an event", event, 0},
        {"no handle", nullptr, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getThreadIdFromHandle(c.handle), c.expected) << c.what;
    ResumeThread(other);
    WaitForSingleObject(other, 5000);
    CloseHandle(other);
    CloseHandle(event);
}

// ---- Starting ------------------------------------------------------------------------

TEST_F(Animations, BadStartsAreRefusedAndNewIdsCountDown)
{
    JobSpec attached, detached;
    struct Bad {
        const char *what;
        HWND window;
        int id;
        AnimationCallback callback;
        INT64 reserved;
    } bad[] = {
        {"no window", nullptr, 5, firstProc, 0},
        {"ID below -1", window, -2, firstProc, 0},
        {"no callback", window, 5, nullptr, 0},
        {"negative reserved value", window, 5, firstProc, -1},
    };
    for (const Bad &b : bad)
        EXPECT_EQ(StartAnimation(b.window, b.id, 60, b.reserved, b.callback, 0, 0), -1) << b.what;
    for (const Bad &b : bad) {
        if (b.window) {  // a detached start needs no window; the other checks are the same
            EXPECT_EQ(startDetachedAnimation(b.id, 60, b.reserved, b.callback, 0, 0), -1) << b.what;
        }
    }

    int first = StartAnimation(window, Ostrel_Any, 60, 0, firstProc, valueOf(attached), 0);
    int second = startDetachedAnimation(Ostrel_Any, 60, 7, firstProc, valueOf(detached), 1);
    ASSERT_GT(first, 10000);
    EXPECT_EQ(second, first - 1);
    // The refused starts were never queued: the valid ones, queued after them, come first.
    ASSERT_TRUE(pumpUntil([&] { return countCalls(ANIMATION_STARTED, second) == 1; }));
    EXPECT_EQ(countCalls(ANIMATION_STARTED, 5), 0u);
    // A detached animation is rendered like any other.
    EXPECT_TRUE(pumpUntil([&] { return countCalls(ANIMATION_RENDER, second) > 0; }));
    EXPECT_EQ(StopAnimation(first), 1);
    EXPECT_EQ(StopAnimation(second), 1);
}

// ---- Phases and groups ------------------------------------------------------------------

TEST_F(Animations, PhasesComeOnTheirThreadsInGroupOrderWithFirstAndLastValues)
{
    // Listed A, B, C, D. Groups: {B, D} (first callback, 10), {C} (second
    // callback, 10) in callback order, then {A} (20). Each finishes at its third frame.
    struct Job {
        char name;
        AnimationCallback callback;
        int callbackTag;
        INT64 userValue2;
        JobSpec spec;
        int id = -1;
    } jobs[4] = {{'A', firstProc, 1, 20, {}},
                 {'B', firstProc, 1, 10, {}},
                 {'C', secondProc, 2, 10, {}},
                 {'D', firstProc, 1, 10, {}}};
    for (Job &job : jobs)
        job.spec.finishAtFrame = 3;

    std::vector<Job *> sorted;
    for (Job &job : jobs)
        sorted.push_back(&job);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Job *a, const Job *b) {
        if (a->userValue2 != b->userValue2)
            return a->userValue2 < b->userValue2;
        return reinterpret_cast<int64_t>(a->callback) < reinterpret_cast<int64_t>(b->callback);
    });
    std::vector<std::vector<Job *>> groups;
    for (Job *job : sorted) {
        if (groups.empty() || groups.back().front()->callback != job->callback ||
            groups.back().front()->userValue2 != job->userValue2)
            groups.emplace_back();
        groups.back().push_back(job);
    }
    ASSERT_EQ(groups.size(), 3u);

    // A's start holds the animation thread until B, C and D are queued, so
    // that all four are accepted together and due in the same ticks.
    jobs[0].spec.startedGate = gate;
    for (Job &job : jobs) {
        job.id = StartAnimation(window, Ostrel_Any, 60, 0, job.callback, valueOf(job.spec), job.userValue2);
        ASSERT_GT(job.id, 0);
        if (&job == &jobs[0]) {
            ASSERT_TRUE(pumpUntil([&] { return countCalls(ANIMATION_STARTED, job.id) == 1; }));
        }
    }
    lockstepGroups = int(groups.size());
    lockstepId = groups.front().front()->id;
    SetEvent(gate);
    ASSERT_TRUE(pumpUntil([] { return animationCounters.jobs.load() == 0; }));

    std::map<int64_t, Job *> byId;
    for (Job &job : jobs)
        byId[job.id] = &job;
    auto describe = [&](int phase, const Job *job) { return std::string(phaseName(phase)) + " " + job->name; };
    std::vector<std::string> expectedAnimation, expectedRender;
    for (Job &job : jobs)
        expectedAnimation.push_back(describe(ANIMATION_STARTED, &job));
    for (int tick = 1; tick <= 3; ++tick)
        for (auto &group : groups) {
            expectedAnimation.push_back(describe(ANIMATION_GROUP_BEGIN, group.front()));
            for (Job *job : group) {
                expectedAnimation.push_back(describe(ANIMATION_FRAME, job));
                if (tick == 3)
                    expectedAnimation.push_back(describe(ANIMATION_STOPPED, job));
            }
            expectedAnimation.push_back(describe(ANIMATION_GROUP_END, group.back()));
            expectedRender.push_back(describe(ANIMATION_RENDER, group.front()));
        }

    std::vector<std::string> seenAnimation, seenRender;
    for (const Call &call : calls()) {
        Job *job = byId.count(call.id) ? byId[call.id] : nullptr;
        ASSERT_NE(job, nullptr) << "a call for an ID no job has: " << call.id;
        std::string text = describe(call.phase, job);
        if (call.userValue1 != valueOf(job->spec) || call.userValue2 != job->userValue2 ||
            call.callback != job->callbackTag)
            text += " (values of another job)";
        bool render = call.phase == ANIMATION_RENDER;
        EXPECT_EQ(call.thread, render ? renderThreadId.load() : animationThreadId.load()) << text;
        (render ? seenRender : seenAnimation).push_back(text);
    }
    EXPECT_EQ(seenAnimation, expectedAnimation);
    EXPECT_EQ(seenRender, expectedRender);
}

// ---- Frame rates ----------------------------------------------------------------------------

TEST_F(Animations, FrameRatesOutsideOneToSixtyRunAtSixty)
{
    // A reference job at 60 counts 70 ticks; the others are in its group and
    // note the ticks they are due in.
    const int rates[] = {0, -5, 61, 1000, 45, 25, 7, 1, 60};
    JobSpec reference;
    reference.recordTicks = true;
    reference.startedGate = gate;
    reference.finishAtFrame = lastCountedTick + 1;
    std::vector<JobSpec> specs(sizeof(rates) / sizeof(rates[0]));
    currentTick = -1;
    tickCountOver = false;
    int referenceId = StartAnimation(window, Ostrel_Any, 60, 0, firstProc, valueOf(reference), 0);
    lockstepId = referenceId;  // ticks begin with it; lock-step keeps the render thread in pace
    lockstepGroups = 1;
    ASSERT_TRUE(pumpUntil([&] { return countCalls(ANIMATION_STARTED, referenceId) == 1; }));
    std::vector<int> ids;
    for (size_t i = 0; i < specs.size(); ++i) {
        specs[i].recordTicks = true;
        ids.push_back(StartAnimation(window, Ostrel_Any, rates[i], 0, firstProc, valueOf(specs[i]), 0));
    }
    SetEvent(gate);
    ASSERT_TRUE(pumpUntil([&] { return tickCountOver.load(); }, 20000));
    for (int id : ids)
        EXPECT_EQ(StopAnimation(id), 1);

    for (size_t i = 0; i < specs.size(); ++i) {
        int rate = rates[i] < 1 || rates[i] > 60 ? 60 : rates[i];
        int period = 60 / rate;
        std::vector<int> expected;
        for (int tick = 0; tick <= lastCountedTick; ++tick)
            if (tick % 60 % period == 0)
                expected.push_back(tick);
        EXPECT_EQ(specs[i].ticks, expected) << "frame rate " << rates[i];
    }
}

// The clock sleeps between ticks, it does not poll: one wait to the due time
// per tick (a second one when a wait ends early), where polling the last
// milliseconds of every tick took hundreds of empty waits, each a round trip
// to the server under Wine.
TEST_F(Animations, TheClockWaitsAFewTimesPerTickAndNeverPolls)
{
    JobSpec spec;
    const int id = StartAnimation(window, Ostrel_Any, 60, 0, firstProc, valueOf(spec), 0);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(pumpUntil([&] { return countCalls(ANIMATION_FRAME, id) >= 2; }));
    const uint64_t ticksBefore = animationCounters.ticks.load(), waitsBefore = animationCounters.waits.load();
    ASSERT_TRUE(pumpUntil([&] { return animationCounters.ticks.load() - ticksBefore >= 60; }, 20000));
    const uint64_t ticks = animationCounters.ticks.load() - ticksBefore;
    const uint64_t waits = animationCounters.waits.load() - waitsBefore;
    EXPECT_EQ(StopAnimation(id), 1);
    EXPECT_LE(waits, ticks * 3) << waits << " waits for " << ticks << " ticks";
}

// ---- Restarting and stopping ------------------------------------------------------------------

TEST_F(Animations, StartingARunningIdCallsStartedAgainOnThatJob)
{
    JobSpec running, other;
    const int id = 4100;
    ASSERT_EQ(StartAnimation(window, id, 60, 0, firstProc, valueOf(running), 2), id);
    ASSERT_TRUE(pumpUntil([&] { return running.frames.load() >= 2; }));
    EXPECT_EQ(StartAnimation(window, id, 30, 0, secondProc, valueOf(other), 8), id);
    ASSERT_TRUE(pumpUntil([&] { return countCalls(ANIMATION_STARTED, id) == 2; }));
    EXPECT_EQ(animationCounters.jobs.load(), 1) << "no second job";
    int framesThen = running.frames.load();
    ASSERT_TRUE(pumpUntil([&] { return running.frames.load() >= framesThen + 3; }));
    EXPECT_EQ(StopAnimation(id), 1);
    for (const Call &call : calls()) {
        EXPECT_EQ(call.callback, 1) << phaseName(call.phase) << ": the request's callback was not taken";
        EXPECT_EQ(call.userValue1, valueOf(running)) << phaseName(call.phase);
        EXPECT_EQ(call.userValue2, 2) << phaseName(call.phase);
    }
    EXPECT_EQ(other.frames.load(), 0);
}

TEST_F(Animations, StopAnimationRaces)
{
    // Nothing with these IDs: 0 and no call.
    EXPECT_EQ(StopAnimation(123456), 0);
    EXPECT_EQ(StopAnimation(-5), 0);
    EXPECT_TRUE(calls().empty());

    // A stop queued while the job's first frame runs: the frame's result decides.
    struct Row {
        const char *what;
        int frameResult;
        int stopResult;
    } rows[] = {
        {"the frame goes on: the stop ends the job", 0, 1},
        {"the frame finishes the job: nothing is left to stop", 1, 0},
    };
    for (const Row &row : rows) {
        JobSpec spec;
        spec.awaitStopInFrame = true;
        spec.frameResultAfterStop = row.frameResult;
        spec.enteredFrame = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        int id = StartAnimation(window, Ostrel_Any, 60, 0, firstProc, valueOf(spec), 0);
        ASSERT_TRUE(waitEvent(spec.enteredFrame)) << row.what;
        EXPECT_EQ(StopAnimation(id), row.stopResult) << row.what;
        EXPECT_EQ(countCalls(ANIMATION_STOPPED, id), 1u) << row.what;
        EXPECT_TRUE(pumpUntil([] { return animationCounters.jobs.load() == 0; })) << row.what;
        CloseHandle(spec.enteredFrame);
    }
}

TEST_F(Animations, AStopReachesTheRunningJobNotAFinishedOneWithTheSameId)
{
    // The render thread is held in the holder's render call, so a job that
    // finishes meanwhile stays finished and unreleased.
    JobSpec holder, old, restarted;
    holder.renderGate = gate;
    holder.enteredRender = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    old.finishAtFrame = 2;
    const int id = 4200;
    int holderId = StartAnimation(window, Ostrel_Any, 60, 0, firstProc, valueOf(holder), 1);
    ASSERT_TRUE(waitEvent(holder.enteredRender));
    ASSERT_EQ(StartAnimation(window, id, 60, 0, secondProc, valueOf(old), 2), id);
    ASSERT_TRUE(pumpUntil([&] { return countCalls(ANIMATION_STOPPED, id) == 1; }));
    EXPECT_EQ(animationCounters.jobs.load(), 2) << "finished, not yet released";

    // A new start of the ID makes a second job; the stop reaches that one.
    ASSERT_EQ(StartAnimation(window, id, 60, 0, secondProc, valueOf(restarted), 3), id);
    ASSERT_TRUE(pumpUntil([&] { return animationCounters.jobs.load() == 3; }));
    EXPECT_EQ(StopAnimation(id), 1);
    EXPECT_EQ(StopAnimation(id), 0) << "only finished jobs have the ID now";
    std::vector<int64_t> stopped;
    for (const Call &call : calls())
        if (call.phase == ANIMATION_STOPPED && call.id == id)
            stopped.push_back(call.userValue1);
    EXPECT_EQ(stopped, (std::vector<int64_t>{valueOf(old), valueOf(restarted)}));

    // A client told when both are released: not while the render thread is held.
    ASSERT_EQ(stopAnimationAndNotify(id, window, WM_APP + 1, 0, 0), 1);
    EXPECT_EQ(StopAnimation(999999), 0);  // the request has been handled by now
    pumpUntilIdle(50, 200);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(animationCounters.jobs.load(), 3);

    SetEvent(gate);
    EXPECT_TRUE(pumpUntil([] { return !notes.empty(); }));
    EXPECT_EQ(StopAnimation(holderId), 1);
    CloseHandle(holder.enteredRender);
}

TEST_F(Animations, StopAnimationOnTheAnimationThreadAnswersZeroAtOnce)
{
    JobSpec other, caller;
    int otherId = StartAnimation(window, Ostrel_Any, 60, 0, firstProc, valueOf(other), 0);
    ASSERT_TRUE(pumpUntil([&] { return other.frames.load() > 0; }));
    caller.stopFromCallback = otherId;
    int callerId = StartAnimation(window, Ostrel_Any, 60, 0, firstProc, valueOf(caller), 0);
    ASSERT_TRUE(pumpUntil([&] { return caller.otherStopResult.load() >= 0; }));
    EXPECT_EQ(caller.ownStopResult.load(), 0);
    EXPECT_EQ(caller.otherStopResult.load(), 0);
    EXPECT_EQ(StopAnimation(otherId), 1) << "the callback's stop did not reach it";
    EXPECT_EQ(StopAnimation(callerId), 1);
}

TEST_F(Animations, StopAnimationHandlesMessagesSentWhileItWaits)
{
    // The stopped callback sends to this (waiting) thread.
    JobSpec spec;
    spec.sendOnStopped = window;
    int id = StartAnimation(window, Ostrel_Any, 60, 0, firstProc, valueOf(spec), 0);
    ASSERT_TRUE(pumpUntil([&] { return spec.frames.load() > 0; }));
    EXPECT_EQ(StopAnimation(id), 1);
    EXPECT_EQ(userMessages.load(), 1) << "the message sent during the stop was handled at once";
}

TEST_F(Animations, AStopMadeWhileAnotherStopWaitsLetsBothReturn)
{
    // This thread waits in the outer stop. The outer job's ANIMATION_STOPPED
    // holds the animation thread until the render thread has sent this
    // thread a message whose handler makes the inner stop; the inner wait then
    // sees the answer events of both stops.
    JobSpec outer, inner, sender;
    outer.enteredStopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    nestedStopBegun = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    outer.stoppedGate = nestedStopBegun;
    sender.enteredRender = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    sender.renderGate = outer.enteredStopped;
    sender.sendOnRender = window;
    int outerId = StartAnimation(window, Ostrel_Any, 60, 0, firstProc, valueOf(outer), 0);
    int innerId = StartAnimation(window, Ostrel_Any, 60, 0, firstProc, valueOf(inner), 0);
    ASSERT_TRUE(pumpUntil([&] { return outer.frames.load() > 0 && inner.frames.load() > 0; }));
    nestedStopId = innerId;
    nestedStopResult = -1;
    int senderId = startDetachedAnimation(Ostrel_Any, 60, 0, secondProc, valueOf(sender), 1);
    ASSERT_TRUE(waitEvent(sender.enteredRender));  // the render thread now waits for the outer stop

    // Should the outer stop wait on for an answer it has already had, this
    // wakes it after a generous time so that the test can fail.
    struct Watchdog {
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::atomic<bool> fired{false};
        HANDLE thread = nullptr;
    } watchdog;
    watchdog.thread = CreateThread(
        nullptr, 0,
        [](void *p) -> DWORD {
            auto *w = static_cast<Watchdog *>(p);
            if (WaitForSingleObject(w->done, 20000) == WAIT_TIMEOUT) {
                w->fired = true;
                SetEvent(animationRemovedEvent);
            }
            return 0;
        },
        &watchdog, 0, nullptr);
    int outerResult = StopAnimation(outerId);
    SetEvent(watchdog.done);
    WaitForSingleObject(watchdog.thread, INFINITE);
    CloseHandle(watchdog.thread);
    CloseHandle(watchdog.done);

    EXPECT_FALSE(watchdog.fired.load()) << "the outer stop waited on after its answer had come";
    EXPECT_EQ(outerResult, 1);
    EXPECT_EQ(nestedStopResult, 1);
    EXPECT_EQ(countCalls(ANIMATION_STOPPED, outerId), 1u);
    EXPECT_EQ(countCalls(ANIMATION_STOPPED, innerId), 1u);
    EXPECT_EQ(StopAnimation(senderId), 1);
    CloseHandle(outer.enteredStopped);
    CloseHandle(sender.enteredRender);
    CloseHandle(nestedStopBegun);
    nestedStopBegun = nullptr;
}

// ---- Releases ----------------------------------------------------------------------------------

TEST_F(Animations, AJobThatFinishesInItsFirstFrameIsRenderedOnceAndReleased)
{
    // Each start begins a new run of the clock: the job is accepted and due
    // in the same pass, as its hand-over reaches the render thread.
    for (int run = 0; run < 30; ++run) {
        JobSpec spec;
        spec.finishAtFrame = 1;
        int id = StartAnimation(window, Ostrel_Any, 60, 0, firstProc, valueOf(spec), 0);
        ASSERT_TRUE(pumpUntil([&] { return countCalls(ANIMATION_STOPPED, id) == 1; })) << "run " << run;
        ASSERT_TRUE(pumpUntil([] { return animationCounters.jobs.load() == 0; }, 5000)) << "run " << run;
        EXPECT_EQ(countCalls(ANIMATION_FRAME, id), 1u) << "run " << run;
        EXPECT_EQ(countCalls(ANIMATION_RENDER, id), 1u) << "run " << run;
    }
}

TEST_F(Animations, AStoppedJobIsReportedReleasedAfterItsLastRender)
{
    JobSpec spec;
    int id = StartAnimation(window, Ostrel_Any, 60, 0, firstProc, valueOf(spec), 0);
    ASSERT_TRUE(pumpUntil([&] { return spec.renders.load() >= 3; }));
    ASSERT_EQ(stopAnimationAndNotify(id, window, WM_APP + 2, 11, 22), 1);
    ASSERT_TRUE(pumpUntil([] { return !notes.empty(); }));
    EXPECT_EQ(notes[0].message, UINT(WM_APP + 2));
    EXPECT_EQ(notes[0].wParam, 11u);
    EXPECT_EQ(notes[0].lParam, 22);
    // In the log: the stop, then the note, and no render call of the job after the note.
    std::vector<Call> log = calls();
    auto note = std::find_if(log.begin(), log.end(), [](const Call &c) { return c.callback == 0; });
    auto stop = std::find_if(log.begin(), log.end(), [&](const Call &c) { return c.phase == ANIMATION_STOPPED; });
    ASSERT_NE(note, log.end());
    EXPECT_TRUE(stop < note) << "the stop comes before the note";
    EXPECT_TRUE(std::none_of(note, log.end(), [&](const Call &c) { return c.phase == ANIMATION_RENDER && c.id == id; }));
    EXPECT_EQ(animationCounters.jobs.load(), 0);

    // Nothing with that ID: told at once. Nobody to tell: the job still stops.
    notes.clear();
    ASSERT_EQ(stopAnimationAndNotify(id, window, WM_APP + 3, 0, 0), 1);
    EXPECT_TRUE(pumpUntil([] { return !notes.empty(); }));
    JobSpec silent;
    int silentId = StartAnimation(window, Ostrel_Any, 60, 0, firstProc, valueOf(silent), 0);
    ASSERT_TRUE(pumpUntil([&] { return silent.frames.load() > 0; }));
    EXPECT_EQ(stopAnimationAndNotify(silentId, nullptr, 0, 0, 0), 1);
    EXPECT_TRUE(pumpUntil([&] { return countCalls(ANIMATION_STOPPED, silentId) == 1; }));
    EXPECT_EQ(stopAnimationAndNotify(-1, window, WM_APP + 4, 0, 0), 0);
}

TEST_F(Animations, AJobFinishedByItsFrameIsReportedReleasedAfterItsLastRender)
{
    // The render thread is held in the holder's render call while the job
    // finishes, so that a client asks for the release before it happens.
    JobSpec holder, job;
    holder.renderGate = gate;
    holder.enteredRender = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    job.finishAtFrame = 2;
    job.slowRenderOnceFinished = true;
    int holderId = StartAnimation(window, Ostrel_Any, 60, 0, firstProc, valueOf(holder), 1);
    ASSERT_TRUE(waitEvent(holder.enteredRender));
    int id = StartAnimation(window, Ostrel_Any, 60, 0, firstProc, valueOf(job), 2);
    ASSERT_TRUE(pumpUntil([&] { return countCalls(ANIMATION_STOPPED, id) == 1; }));
    ASSERT_EQ(stopAnimationAndNotify(id, window, WM_APP + 5, 0, 0), 1);
    EXPECT_EQ(StopAnimation(999999), 0);  // the request has been handled by now
    SetEvent(gate);
    ASSERT_TRUE(pumpUntil([] { return !notes.empty(); }));
    auto isMark = [&](const Call &c) { return c.phase == renderEndMark && c.id == id; };
    EXPECT_TRUE(pumpUntil([&] { return countCalls(isMark) > 0; }));
    std::vector<Call> log = calls();
    auto note = std::find_if(log.begin(), log.end(), [](const Call &c) { return c.callback == 0; });
    auto lastMark = std::find_if(log.rbegin(), log.rend(), isMark).base();
    EXPECT_TRUE(lastMark <= note) << "the release was reported while a render call of the job still ran";
    EXPECT_EQ(StopAnimation(holderId), 1);
    CloseHandle(holder.enteredRender);
}

// ---- Requests nobody queued ---------------------------------------------------------------------

TEST_F(Animations, ForgedRequestsAreIgnored)
{
    JobSpec running, forgedSpec;
    const int id = 4300;
    ASSERT_EQ(StartAnimation(window, id, 60, 0, firstProc, valueOf(running), 0), id);
    ASSERT_TRUE(pumpUntil([&] { return running.renders.load() > 0; }));

    // Records that would do harm if they were taken for the toolkit's own.
    AnimationJob forgedJob;
    forgedJob.animationId = 4301;
    forgedJob.frameRate = 60;
    forgedJob.callback = secondProc;
    forgedJob.userValue1 = valueOf(forgedSpec);
    forgedJob.window = window;
    forgedJob.renderPending = 1;
    StopRequest forgedStop;
    forgedStop.animationId = id;
    forgedStop.answerWithEvents = true;

    HWND animation = animationThreadWindow, render = renderThreadWindow;
    struct Post {
        const char *what;
        HWND to;
        WPARAM code;
        LPARAM argument;
    } posts[] = {
        {"start with a forged job", animation, ANIMATION_REQUEST_START, reinterpret_cast<LPARAM>(&forgedJob)},
        {"start without a job", animation, ANIMATION_REQUEST_START, 0},
        {"stop by ID", animation, ANIMATION_REQUEST_STOP, id},
        {"stop with a forged request", animation, ANIMATION_REQUEST_STOP, reinterpret_cast<LPARAM>(&forgedStop)},
        {"release of a forged job", animation, ANIMATION_REQUEST_RENDER_JOB_REMOVED,
         reinterpret_cast<LPARAM>(&forgedJob)},
        {"release of a wild address", animation, ANIMATION_REQUEST_RENDER_JOB_REMOVED, 0x1234},
        {"unknown code", animation, 99, reinterpret_cast<LPARAM>(&forgedJob)},
        {"render a forged job", render, ANIMATION_REQUEST_ADD_RENDER_JOB, reinterpret_cast<LPARAM>(&forgedJob)},
        {"withdraw a wild address", render, ANIMATION_REQUEST_REMOVE_RENDER_JOB, 0x5678},
    };
    for (const Post &post : posts)
        ASSERT_TRUE(PostMessageW(post.to, WM_ANIMATIONREQUEST, post.code, post.argument)) << post.what;

    // Both queues are taken in order: one answered stop and a few frames later
    // every forged post has been seen.
    EXPECT_EQ(StopAnimation(999999), 0);
    int rendersThen = running.renders.load();
    ASSERT_TRUE(pumpUntil([&] { return running.renders.load() >= rendersThen + 3; }));
    EXPECT_EQ(countCalls([](const Call &c) { return c.callback == 2; }), 0u) << "the forged job was called";
    EXPECT_EQ(countCalls(ANIMATION_STOPPED, id), 0u);
    EXPECT_EQ(forgedStop.answer.load(), -1);
    EXPECT_EQ(animationCounters.jobs.load(), 1);
    EXPECT_EQ(StopAnimation(id), 1) << "the job ran on";
}

// ---- Desktop composition -----------------------------------------------------------------------------

TEST_F(Animations, UnderCompositionALoneJobAtSixtySkipsTheFramesOfItsFirstTwoTicks)
{
    BOOL composition = compositionEnabled;
    compositionEnabled = TRUE;

    // Alone at 60: two ticks of begin and end only (rendered all the same),
    // then frames. The job ends at its first frame.
    JobSpec lone;
    lone.finishAtFrame = 1;
    const int loneId = 4400;
    lockstepId = loneId;
    lockstepGroups = 1;
    ASSERT_EQ(StartAnimation(window, loneId, 60, 0, firstProc, valueOf(lone), 0), loneId);
    ASSERT_TRUE(pumpUntil([&] { return countCalls(ANIMATION_STOPPED, loneId) == 1; }));
    ASSERT_TRUE(pumpUntil([] { return animationCounters.jobs.load() == 0; }));
    std::vector<std::string> animation, render;
    for (const Call &call : calls())
        (call.phase == ANIMATION_RENDER ? render : animation).push_back(phaseName(call.phase));
    EXPECT_EQ(animation, (std::vector<std::string>{"started", "begin", "end", "begin", "end", "begin", "frame",
                                                   "stopped", "end"}));
    EXPECT_EQ(render, (std::vector<std::string>{"render", "render", "render"}));
    lockstepId = -1;

    // Below 60, or beside another job: frames from the first tick it is due in.
    struct Row {
        const char *what;
        int rate;
        bool besideAnother;
    } rows[] = {{"alone at 30", 30, false}, {"at 60 beside another job", 60, true}};
    for (const Row &row : rows) {
        JobSpec other, job;
        int otherId = -1;
        if (row.besideAnother) {
            otherId = StartAnimation(window, Ostrel_Any, 30, 0, secondProc, valueOf(other), 0);
            ASSERT_TRUE(pumpUntil([&] { return other.frames.load() > 0; })) << row.what;
        }
        clearLog();
        int id = StartAnimation(window, Ostrel_Any, row.rate, 0, firstProc, valueOf(job), 0);
        ASSERT_TRUE(pumpUntil([&] { return job.frames.load() > 0; })) << row.what;
        std::vector<int> phases;
        for (const Call &call : calls())
            if (call.id == id && call.phase != ANIMATION_RENDER)
                phases.push_back(call.phase);
        ASSERT_GE(phases.size(), 3u) << row.what;
        EXPECT_EQ(std::vector<int>(phases.begin(), phases.begin() + 3),
                  (std::vector<int>{ANIMATION_STARTED, ANIMATION_GROUP_BEGIN, ANIMATION_FRAME}))
            << row.what;
        EXPECT_EQ(StopAnimation(id), 1);
        if (otherId >= 0) {
            EXPECT_EQ(StopAnimation(otherId), 1);
        }
        ASSERT_TRUE(pumpUntil([] { return animationCounters.jobs.load() == 0; })) << row.what;
    }
    compositionEnabled = composition;
}

// ---- Render mode -----------------------------------------------------------------------------------------

namespace {

// outer (0, 0, 160 x 120) > inner (20, 20, 80 x 60), each with one page.
struct Tree {
    TopWindow top{160, 120};
    Fill outerFill{0xFFFFFFFF}, innerFill{0xFF0000FF};
    INT_PTR outer, inner;
    HWND outerPage, innerPage;
    Tree()
    {
        outer = CreatePanelEx(Ostrel_Any, top, 0, 0, 160, 120, boxCallback);
        outerPage = AddPanelExPage(outer, outerFill.value());
        inner = CreatePanelEx(Ostrel_Any, outerPage, 20, 20, 80, 60, nullptr);
        innerPage = AddPanelExPage(inner, innerFill.value());
        pumpUntilIdle();
    }
    ~Tree() { FreePanelEx(outer); }
    bool renderMode(INT_PTR panel) const { return panelfixtures::panelRecord(panel)->renderMode.load(); }
    // A box the outer container's callback paints at (120, 10), in boxColour.
    static std::atomic<uint32_t> boxColour;
    static LRESULT CALLBACK boxCallback(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_PAINT) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            uint32_t c = boxColour.load();
            HBRUSH brush = CreateSolidBrush(RGB(c >> 16 & 255, c >> 8 & 255, c & 255));
            RECT box = {120, 10, 150, 40};
            FillRect(dc, &box, brush);
            DeleteObject(brush);
        }
        return 0;
    }
};
std::atomic<uint32_t> Tree::boxColour{0xFF0000};

}  // namespace

TEST_F(Animations, OnlyAnAnimationOfAContainerOrPagePutsItsOutermostContainerIntoRenderMode)
{
    struct Row {
        const char *what;
        int window;  // 0 detached, 1 the top-level window, 2 the outer container, 3 the inner page
        bool outerInRenderMode;
    } rows[] = {
        {"a detached animation", 0, false},
        {"an animation of a plain window", 1, false},
        {"an animation of the outer container", 2, true},
        {"an animation of a page of the inner container", 3, true},
    };
    for (const Row &row : rows) {
        Tree tree;
        JobSpec spec;
        spec.refreshOnRender = tree.inner;
        HWND windows[] = {nullptr, tree.top, GetPanelExWindow(tree.outer, -1), tree.innerPage};
        int id = row.window ? StartAnimation(windows[row.window], Ostrel_Any, 60, 0, firstProc, valueOf(spec), 0)
                            : startDetachedAnimation(Ostrel_Any, 60, 0, firstProc, valueOf(spec), 0);
        ASSERT_TRUE(pumpUntil([&] { return spec.renders.load() >= 3; })) << row.what;
        EXPECT_EQ(StopAnimation(id), 1) << row.what;
        ASSERT_TRUE(pumpUntil([] { return animationCounters.jobs.load() == 0; })) << row.what;
        EXPECT_EQ(tree.renderMode(tree.outer), row.outerInRenderMode) << row.what;
        EXPECT_FALSE(tree.renderMode(tree.inner)) << row.what << ": only the outermost container";
    }
}

namespace {

// Stands between the tracked-window procedure and the container's own
// procedure of a destroyed container: asks for the render root as the render
// thread does, once the container's record is gone and before its tracked
// record goes.
WNDPROC containerProc = nullptr;
bool rootAskedAfterFree = false;
HWND rootAfterFree = reinterpret_cast<HWND>(1);

LRESULT CALLBACK askAfterContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = CallWindowProcW(containerProc, window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        rootAskedAfterFree = panelExOfWindow(window) == nullptr && trackedWindowOf(window) != nullptr;
        rootAfterFree = enterRenderModeOfRoot(window);
    }
    return result;
}

}  // namespace

TEST_F(Animations, ADestroyedContainerIsNoRenderRootOnceItsRecordIsFreed)
{
    TopWindow top(100, 80);
    INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 0, 0, 100, 80, nullptr);
    Fill fill{0xFFFFFFFF};
    AddPanelExPage(panel, fill.value());
    HWND panelWindow = GetPanelExWindow(panel, -1);
    TrackedWindow *record = trackedWindowOf(panelWindow);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(enterRenderModeOfRoot(panelWindow), panelWindow) << "a live container is its own render root";
    containerProc = record->previousWindowProc;
    record->previousWindowProc = askAfterContainerProc;
    rootAskedAfterFree = false;
    DestroyWindow(panelWindow);
    ASSERT_TRUE(rootAskedAfterFree) << "the question came at the wrong moment";
    EXPECT_EQ(rootAfterFree, nullptr) << "the freed record was taken for the render root";
}

TEST_F(Animations, AContainerRefreshedInRenderModeFromThisThreadIsPaintedAfterTheAnimationsStop)
{
    Tree tree;
    Tree::boxColour = 0xFF0000;
    RedrawWindow(tree.top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    JobSpec spec;
    spec.refreshOnRender = tree.inner;
    int id = StartAnimation(tree.innerPage, Ostrel_Any, 60, 0, firstProc, valueOf(spec), 0);
    ASSERT_TRUE(pumpUntil([&] { return spec.renders.load() >= 3; }));
    EXPECT_TRUE(tree.renderMode(tree.outer));
    EXPECT_EQ(StopAnimation(id), 1);
    ASSERT_TRUE(pumpUntil([] { return animationCounters.jobs.load() == 0; }));
    HDC buffer = GetPanelExBufferDC(tree.outer);
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(panelfixtures::closeTo(panelfixtures::rgbOf(GetPixel(buffer, 130, 20)), 0xFF0000));

    // No frame will come again: the refresh is collected now and painted on
    // this thread's own turn.
    Tree::boxColour = 0x00FF00;
    RECT box = {120, 10, 150, 40};
    EXPECT_EQ(RefreshPanelEx(tree.outer, &box, 0), 1);
    EXPECT_TRUE(panelfixtures::closeTo(panelfixtures::rgbOf(GetPixel(buffer, 130, 20)), 0xFF0000))
        << "render mode collects; it does not paint at once";
    EXPECT_TRUE(
        pumpUntil([&] { return panelfixtures::closeTo(panelfixtures::rgbOf(GetPixel(buffer, 130, 20)), 0x00FF00); }));
    EXPECT_TRUE(panelfixtures::closeTo(panelfixtures::Screen(tree.top).at(130, 20), 0x00FF00)) << "on the screen too";
}

// ---- The end of both threads ---------------------------------------------------------------------------

namespace {

bool childRun()
{
    wchar_t value[8] = {};
    return GetEnvironmentVariableW(L"OSTREL_ANIMATION_END_CHILD", value, 8) && value[0] == L'1';
}

// A child process started by a test: the process, and an event the child's
// test sets once it has run to its end (a child that skipped its test, or
// stopped at a fatal failure, leaves it unset).
struct Child {
    PROCESS_INFORMATION process = {};
    HANDLE ran = nullptr;
};

// Starts this executable as a child process running the tests `filter` names.
bool startChild(const wchar_t *filter, Child *child)
{
    static int serial = 0;
    std::wstring ranName =
        L"OstrelAnimationChildRan-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial);
    child->ran = CreateEventW(nullptr, TRUE, FALSE, ranName.c_str());
    SetEnvironmentVariableW(L"OSTREL_ANIMATION_CHILD_RAN", ranName.c_str());
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_filter=" + filter + L" --gtest_brief=1";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    bool started =
        CreateProcessW(exe, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child->process);
    SetEnvironmentVariableW(L"OSTREL_ANIMATION_CHILD_RAN", nullptr);
    return started;
}

// In the child, at the end of its test.
void markChildRan()
{
    wchar_t name[96] = {};
    GetEnvironmentVariableW(L"OSTREL_ANIMATION_CHILD_RAN", name, 96);
    HANDLE ran = OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
    SetEvent(ran);
    CloseHandle(ran);
}

// Waits for a child for up to a minute. "" when it ran its test to the end
// and passed, else what went wrong.
std::string finishChild(Child &child)
{
    WaitForSingleObject(child.process.hProcess, 60000);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(child.process.hProcess, &code);
    if (code == STILL_ACTIVE)
        TerminateProcess(child.process.hProcess, 1);
    bool ran = WaitForSingleObject(child.ran, 0) == WAIT_OBJECT_0;
    CloseHandle(child.process.hProcess);
    CloseHandle(child.process.hThread);
    CloseHandle(child.ran);
    if (code == STILL_ACTIVE)
        return "did not end within a minute";
    if (code != 0)
        return "failed (exit code " + std::to_string(code) + ")";
    return ran ? "" : "did not run its test to the end";
}

}  // namespace

// Started in a child process by the test below: animations run, and the
// render thread waits in a message sent to this thread, when FreeToolkit is
// called without any pumping before it.
TEST(AnimationEndChild, FreeToolkitEndsBothThreads)
{
    if (!childRun())
        GTEST_SKIP() << "runs in the child processes of AnimationEnd";
    ASSERT_EQ(StartDivertedRendering(), 0);
    HWND ui = createTestWindow(60, 60, L"end", countingWindowProc);
    static JobSpec sender, others[4];
    sender.sendOnRender = ui;
    sender.sending = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (JobSpec &spec : others)
        ASSERT_GT(StartAnimation(ui, Ostrel_Any, 60, 0, firstProc, valueOf(spec), 1), 0);
    ASSERT_GT(StartAnimation(ui, Ostrel_Any, 60, 0, secondProc, valueOf(sender), 2), 0);
    ASSERT_TRUE(waitEvent(sender.sending));

    HANDLE animationThread = animationThreadHandle, renderThread = renderThreadHandle;
    EXPECT_EQ(FreeToolkit(), 0);
    DWORD animationCode = 0, renderCode = 0;
    GetExitCodeThread(animationThread, &animationCode);
    GetExitCodeThread(renderThread, &renderCode);
    EXPECT_EQ(animationCode, THREAD_EXIT_CODE);
    EXPECT_EQ(renderCode, THREAD_EXIT_CODE);
    EXPECT_EQ(userMessages.load(), 1) << "the render thread's message was handled during the end";
    EXPECT_EQ(animationThreadWindow.load(), nullptr);
    EXPECT_EQ(renderThreadWindow.load(), nullptr);
    EXPECT_EQ(animationCounters.jobs.load(), 0) << "the jobs were freed";
    // Nothing takes requests any more, and nothing waits for an answer.
    EXPECT_EQ(StartAnimation(GetDesktopWindow(), Ostrel_Any, 60, 0, firstProc, 0, 0), -1);
    EXPECT_EQ(StopAnimation(1), 0);
    markChildRan();
}

TEST(AnimationEnd, FreeToolkitEndsBothThreadsBeforeItReturnsInEachRun)
{
    if (childRun())
        GTEST_SKIP();
    wchar_t runsText[16] = {};
    int runs = GetEnvironmentVariableW(L"OSTREL_ANIMATION_END_RUNS", runsText, 16) ? _wtoi(runsText) : 20;
    SetEnvironmentVariableW(L"OSTREL_ANIMATION_END_CHILD", L"1");
    const int together = 4;
    for (int first = 0; first < runs; first += together) {
        std::vector<Child> children;
        for (int run = first; run < std::min(runs, first + together); ++run) {
            children.emplace_back();
            ASSERT_TRUE(startChild(L"AnimationEndChild.*", &children.back()));
        }
        for (size_t i = 0; i < children.size(); ++i)
            EXPECT_EQ(finishChild(children[i]), "") << "run " << first + i;
    }
    SetEnvironmentVariableW(L"OSTREL_ANIMATION_END_CHILD", nullptr);
}

// Started in a child process by the test below. The animation thread is held
// in a frame call until a stop request is queued for it, and then ended from
// outside: the stop waiting for its answer must come back all the same.
TEST(AnimationThreadLossChild, AStopWaitingOnAnEndedThreadReturnsZero)
{
    if (!childRun())
        GTEST_SKIP() << "runs in a child process of AnimationEnd";
    ASSERT_EQ(StartDivertedRendering(), 0);
    HWND ui = createTestWindow(60, 60, L"loss", countingWindowProc);
    static JobSpec held;
    held.awaitStopInFrame = true;
    held.stopQueued = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    int id = StartAnimation(ui, Ostrel_Any, 60, 0, firstProc, valueOf(held), 0);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(pumpUntil([] { return held.frames.load() > 0; }));
    static HANDLE animationThread = animationThreadHandle;
    HANDLE ender = CreateThread(
        nullptr, 0,
        [](void *) -> DWORD {
            waitEvent(held.stopQueued);
            TerminateThread(animationThread, 0);
            return 0;
        },
        nullptr, 0, nullptr);
    EXPECT_EQ(StopAnimation(id), 0);
    WaitForSingleObject(ender, INFINITE);
    CloseHandle(ender);
    markChildRan();
}

TEST(AnimationEnd, AStopWaitingOnAnAnimationThreadThatEndsReturns)
{
    if (childRun())
        GTEST_SKIP();
    SetEnvironmentVariableW(L"OSTREL_ANIMATION_END_CHILD", L"1");
    Child child;
    bool started = startChild(L"AnimationThreadLossChild.*", &child);
    SetEnvironmentVariableW(L"OSTREL_ANIMATION_END_CHILD", nullptr);
    ASSERT_TRUE(started);
    EXPECT_EQ(finishChild(child), "") << "a child that did not end: the stop waited on";
}

namespace {

// This process's window that hears of stopped animations' releases, or 0.
// Message-only windows of every process on the desktop are searched.
HWND ownReleaseWindow()
{
    for (HWND window = nullptr;
         (window = FindWindowExW(HWND_MESSAGE, window, L"Ostrel_AnimationRelease", nullptr)) != nullptr;) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId())
            return window;
    }
    return nullptr;
}

}  // namespace

// Started in a child process by the test below. A record waits for the
// release of its stopped animation when FreeToolkit is called, with no
// pumping in between: the end hands over the release the ending thread
// reported before it destroys the window that hears of releases, and a
// later start makes that window again.
TEST(AnimationReleaseEndChild, TheEndHandsOverReportedReleasesAndDestroysTheReleaseWindow)
{
    if (!childRun())
        GTEST_SKIP() << "runs in a child process of AnimationEnd";
    ASSERT_EQ(StartDivertedRendering(), 0);
    HWND ui = createTestWindow(60, 60, L"release", countingWindowProc);
    static JobSpec spec;
    int32_t id = StartAnimation(ui, Ostrel_Any, 60, 0, firstProc, valueOf(spec), 0);
    ASSERT_GT(id, 0);
    void (*markFreed)(void *) = [](void *flag) { *static_cast<bool *>(flag) = true; };
    static AnimationReleaseGate gate;
    static bool freed = false;
    stopAnimationForRelease(gate, id);
    releaseAfterAnimations(gate, &freed, markFreed);
    ASSERT_EQ(recordsAwaitingAnimationRelease(), 1u) << "the record waits for its release";
    ASSERT_NE(ownReleaseWindow(), nullptr);

    EXPECT_EQ(FreeToolkit(), 0);
    EXPECT_TRUE(freed) << "the release reported as the thread ended was handled";
    EXPECT_EQ(recordsAwaitingAnimationRelease(), 0u);
    EXPECT_EQ(ownReleaseWindow(), nullptr) << "the end destroys the release window";

    ASSERT_EQ(InitialiseToolkit(), 0);
    static AnimationReleaseGate again;
    static bool freedAgain = false;
    int32_t ended = 7;
    stopAnimationForRelease(again, ended);
    EXPECT_NE(ownReleaseWindow(), nullptr) << "made again after the second start";
    releaseAfterAnimations(again, &freedAgain, markFreed);
    EXPECT_TRUE(freedAgain) << "no animation thread runs: no release is waited for";
    EXPECT_EQ(FreeToolkit(), 0);
    EXPECT_EQ(ownReleaseWindow(), nullptr) << "and destroyed by the second end";
    markChildRan();
}

TEST(AnimationEnd, TheEndHandsOverReportedReleasesAndDestroysTheReleaseWindow)
{
    if (childRun())
        GTEST_SKIP();
    SetEnvironmentVariableW(L"OSTREL_ANIMATION_END_CHILD", L"1");
    Child child;
    bool started = startChild(L"AnimationReleaseEndChild.*", &child);
    SetEnvironmentVariableW(L"OSTREL_ANIMATION_END_CHILD", nullptr);
    ASSERT_TRUE(started);
    EXPECT_EQ(finishChild(child), "");
}
