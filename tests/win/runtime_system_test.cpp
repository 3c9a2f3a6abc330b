// Regular expressions, libraries, threads, events and the message-box seam of
// the runtime layer.
#include "runtime/library.h"
#include "runtime/msgbox.h"
#include "runtime/regex.h"
#include "runtime/threads.h"
#include "testsupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace rt;

TEST(RuntimeRegex, MatchesWholeTextsOnly)
{
    Regex number(L"[0-9]+(\\.[0-9]+)?");
    ASSERT_TRUE(number.valid());
    struct {
        const wchar_t *text;
        bool want;
    } cases[] = {
        {L"12", true}, {L"12.5", true}, {L"x12", false}, {L"12x", false}, {L"", false}, {L"12\n", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(number.matches(c.text), c.want) << (c.want ? "should match" : "should not match");

    Regex caseless(L"caf\u00E9\\.png", Regex::CaseInsensitive);
    EXPECT_TRUE(caseless.matches(L"CAF\u00C9.PNG"));  // UTF mode: one character, any case
    Regex exact(L"a.c");
    EXPECT_TRUE(exact.matches(L"a\u20ACc"));
    EXPECT_FALSE(exact.matches(L"A\u20ACc"));

    Regex broken;
    EXPECT_FALSE(broken.compile(L"(unclosed"));
    EXPECT_FALSE(broken.valid());
    EXPECT_FALSE(broken.error().empty());
    EXPECT_FALSE(broken.matches(L"(unclosed"));
}

TEST(RuntimeLibrary, OpensSystemLibrariesAndFindsFunctions)
{
    HMODULE gdi = openLibrary(L"Gdi32.dll");
    ASSERT_NE(gdi, nullptr);
    EXPECT_NE(libraryFunction(gdi, "GdiAlphaBlend"), nullptr);
    EXPECT_EQ(libraryFunction(gdi, "NoSuchFunction"), nullptr);
    using GetPixelProc = COLORREF(WINAPI *)(HDC, int, int);
    EXPECT_EQ(libraryFunction<GetPixelProc>(gdi, "GetPixel"),
              reinterpret_cast<GetPixelProc>(GetProcAddress(GetModuleHandleW(L"gdi32.dll"), "GetPixel")));
    closeLibrary(gdi);
    EXPECT_NE(GetModuleHandleW(L"gdi32.dll"), nullptr);  // our reference was our own

    // The common controls the manifest chose are the ones given back.
    HMODULE comctl = openLibrary(L"Comctl32.dll");
    ASSERT_NE(comctl, nullptr);
    EXPECT_EQ(comctl, GetModuleHandleW(L"comctl32.dll"));
    closeLibrary(comctl);

    EXPECT_EQ(openLibrary(L"no_such_library_here.dll"), nullptr);
    EXPECT_EQ(openLibrary(L""), nullptr);
    EXPECT_EQ(libraryFunction(nullptr, "GetPixel"), nullptr);
}

struct Shared {
    Mutex lock;
    HANDLE started = nullptr;
    HANDLE go = nullptr;
    long counter = 0;
};

static DWORD WINAPI countingThreadMain(void *argument)
{
    auto *s = static_cast<Shared *>(argument);
    setEvent(s->started);
    if (!waitEvent(s->go, 5000))
        return 1;
    for (int i = 0; i < 10000; ++i) {
        MutexLock hold(s->lock);
        MutexLock again(s->lock);  // recursive: the holder may take it again
        ++s->counter;
    }
    return 1337;
}

TEST(RuntimeThreads, ThreadsEventsAndRecursiveLocks)
{
    Shared s;
    s.started = createEvent(true, false);
    s.go = createEvent(true, false);
    ASSERT_NE(s.started, nullptr);
    ASSERT_NE(s.go, nullptr);
    EXPECT_FALSE(waitEvent(s.go, 0));  // created unsignalled
    HANDLE automatic = createEvent();
    ASSERT_TRUE(setEvent(automatic));
    EXPECT_TRUE(waitEvent(automatic, 0));
    EXPECT_FALSE(waitEvent(automatic, 0));  // auto reset: one wait consumes it
    closeHandle(automatic);

    DWORD id = 0;
    HANDLE one = createThread(countingThreadMain, &s, &id);
    HANDLE two = createThread(countingThreadMain, &s);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(id, 0u);
    ASSERT_TRUE(waitEvent(s.started, 5000));
    EXPECT_TRUE(waitEvent(s.started, 0));  // manual reset: stays set
    EXPECT_TRUE(isThreadRunning(one));
    EXPECT_EQ(threadExitCode(one), DWORD(STILL_ACTIVE));
    setEvent(s.go);
    ASSERT_TRUE(waitThread(one, 10000));
    ASSERT_TRUE(waitThread(two, 10000));
    EXPECT_FALSE(isThreadRunning(one));
    EXPECT_EQ(threadExitCode(one), 1337u);
    EXPECT_EQ(threadExitCode(two), 1337u);
    EXPECT_EQ(s.counter, 20000);
    EXPECT_TRUE(s.lock.tryLock());
    s.lock.unlock();
    for (HANDLE h : {one, two, s.started, s.go})
        closeHandle(h);
    EXPECT_EQ(createThread(nullptr, nullptr), nullptr);
}

// Threads that take a fair lock over and over, nested, each counting under
// it, beside this thread: no count is lost; this thread never waits behind
// more holds than there are other threads (one that asks again queues
// behind the waiters), and once preferred it waits for the hold it found alone.
TEST(RuntimeThreads, FairLockHandsItselfOutInTurn)
{
    FairMutex lock;
    const int others = 3, rounds = 3000;
    long counted = 0, mine = 0;
    std::atomic<bool> stop{false};
    std::atomic<int> running{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < others; ++t)
        threads.emplace_back([&] {
            for (bool first = true; !stop.load(); first = false) {
                lock.lock();
                lock.lock();  // nested: the same hold
                ++counted;
                lock.unlock();
                lock.unlock();
                if (first)
                    ++running;
            }
        });
    // The other threads take the lock over and over before this one asks.
    EXPECT_TRUE(testsupport::waitUntil([&] { return running.load() == others; }));
    unsigned long long mostAhead[2] = {0, 0};
    for (int preferred = 0; preferred < 2; ++preferred) {
        lock.preferThread(preferred ? GetCurrentThreadId() : 0);
        for (int n = 0; n < rounds; ++n) {
            unsigned long long ahead = 0;
            lock.lock(&ahead);
            ++counted;
            ++mine;
            lock.unlock();
            mostAhead[preferred] = std::max(mostAhead[preferred], ahead);
        }
    }
    stop = true;
    for (std::thread &t : threads)
        t.join();
    EXPECT_LE(mostAhead[0], static_cast<unsigned long long>(others)) << "holds before one of this thread";
    EXPECT_LE(mostAhead[1], 1u) << "holds before one of this thread, preferred";
    EXPECT_EQ(mine, 2 * rounds);
    EXPECT_GT(counted, mine);
}

TEST(RuntimeMessageBox, RecorderSeesTitleTextAndFlags)
{
    testsupport::MessageBoxRecorder recorder(IDCANCEL);
    EXPECT_EQ(messageBox(nullptr, L"Can't open Gdi32.dll", L"Error!", MB_ICONERROR), IDCANCEL);
    EXPECT_EQ(messageBox(nullptr, L"second", L"Ostrel", MB_OK), IDCANCEL);
    ASSERT_EQ(recorder.boxes().size(), 2u);
    EXPECT_EQ(recorder.boxes()[0].title, L"Error!");
    EXPECT_EQ(recorder.boxes()[0].text, L"Can't open Gdi32.dll");
    EXPECT_EQ(recorder.boxes()[0].flags, UINT(MB_ICONERROR));
    EXPECT_EQ(recorder.boxes()[1].flags, UINT(MB_OK));
}
