// threads.h - threads, mutexes and events as the toolkit uses them: locks are
// recursive critical sections, events are unnamed Win32 events.
#pragma once
#include <windows.h>

namespace rt {

// A recursive lock: the thread that holds it may take it again.
class Mutex {
public:
    Mutex() { InitializeCriticalSection(&section_); }
    ~Mutex() { DeleteCriticalSection(&section_); }
    Mutex(const Mutex &) = delete;
    Mutex &operator=(const Mutex &) = delete;

    void lock() { EnterCriticalSection(&section_); }
    bool tryLock() { return TryEnterCriticalSection(&section_) != 0; }
    void unlock() { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_;
};

// A recursive lock handed to the threads that wait for it in the order they
// came. A thread that lets it go while others wait gives it to the first of
// them at once, and one that asks for it again queues behind them: where a
// critical section lets the thread that just let go take it again before a
// woken waiter runs (and so starves it while it calls in a loop), no thread
// here waits longer than the holds of those ahead of it. One thread may be
// preferred (a user-interface thread, whose frames must not wait on workers):
// it queues before the others, and so waits for the current hold alone.
class FairMutex {
public:
    FairMutex() = default;
    FairMutex(const FairMutex &) = delete;
    FairMutex &operator=(const FairMutex &) = delete;

    // holdsAhead (may be null) receives the number of other threads' holds
    // handed out between this call and this thread's own hold: 0 when it did
    // not wait, and never more than the number of threads ahead of it.
    void lock(unsigned long long *holdsAhead = nullptr);
    void unlock();
    // The thread that queues first (0: none).
    void preferThread(DWORD thread);
    // The longest the preferred thread waited for a hold since the last call,
    // in milliseconds (a counter for tests and probes; 0 when it never waited).
    double takeLongestPreferredWait();

private:
    // A waiting thread's place in the queue, on its own stack.
    struct Waiter {
        CONDITION_VARIABLE turn = CONDITION_VARIABLE_INIT;
        DWORD thread = 0;
        bool granted = false;  // the lock is the waiter's (set by unlock)
        Waiter *next = nullptr;
    };

    SRWLOCK guard_ = SRWLOCK_INIT;        // guards the fields below, held only briefly
    DWORD owner_ = 0;                     // thread that holds the lock; 0: free (then nobody waits)
    DWORD preferred_ = 0;                 // queues before the others
    unsigned depth_ = 0;                  // nested holds of the owner
    unsigned long long granted_ = 0;      // holds handed out so far (a nested hold counts once)
    long long longestPreferredWait_ = 0;  // performance-counter ticks; reset by takeLongestPreferredWait
    Waiter *first_ = nullptr, *last_ = nullptr;
};

// Holds a Mutex for a scope.
class MutexLock {
public:
    explicit MutexLock(Mutex &mutex) : mutex_(mutex) { mutex_.lock(); }
    ~MutexLock() { mutex_.unlock(); }
    MutexLock(const MutexLock &) = delete;
    MutexLock &operator=(const MutexLock &) = delete;

private:
    Mutex &mutex_;
};

// Threads. The procedure's result becomes the thread's exit code.
using ThreadProc = DWORD(WINAPI *)(void *argument);
HANDLE createThread(ThreadProc procedure, void *argument, DWORD *threadId = nullptr);
// Waits up to milliseconds (INFINITE allowed); true when the thread has ended.
bool waitThread(HANDLE thread, DWORD milliseconds);
// The exit code, or STILL_ACTIVE while it runs.
DWORD threadExitCode(HANDLE thread);
bool isThreadRunning(HANDLE thread);
void closeHandle(HANDLE handle);

// Events: unnamed, no security attributes.
HANDLE createEvent(bool manualReset = false, bool signalled = false);
bool setEvent(HANDLE event);
// True when the event came within the time.
bool waitEvent(HANDLE event, DWORD milliseconds);

}  // namespace rt
