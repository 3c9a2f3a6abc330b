// threads.cpp - see threads.h.
#include "runtime/threads.h"
#include <algorithm>

namespace rt {

HANDLE createThread(ThreadProc procedure, void *argument, DWORD *threadId)
{
    DWORD id = 0;
    HANDLE thread = procedure ? CreateThread(nullptr, 0, procedure, argument, 0, &id) : nullptr;
    if (threadId)
        *threadId = thread ? id : 0;
    return thread;
}

bool waitThread(HANDLE thread, DWORD milliseconds)
{
    return thread && WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
}

DWORD threadExitCode(HANDLE thread)
{
    DWORD code = 0;
    // A null handle or a failed query also gives 0, so 0 alone does not prove that the thread has
    // ended.
    if (!thread || !GetExitCodeThread(thread, &code))
        return 0;
    return code;
}

bool isThreadRunning(HANDLE thread)
{
    return thread && WaitForSingleObject(thread, 0) == WAIT_TIMEOUT;
}

void closeHandle(HANDLE handle)
{
    if (handle && handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
}

HANDLE createEvent(bool manualReset, bool signalled)
{
    return CreateEventW(nullptr, manualReset, signalled, nullptr);
}

bool setEvent(HANDLE event)
{
    return event && SetEvent(event) != 0;
}

bool waitEvent(HANDLE event, DWORD milliseconds)
{
    return event && WaitForSingleObject(event, milliseconds) == WAIT_OBJECT_0;
}

// A free or nested lock is taken without sleeping; otherwise the caller queues a Waiter from its
// own stack and sleeps until unlock has made it the owner.
void FairMutex::lock(unsigned long long *holdsAhead)
{
    const DWORD me = GetCurrentThreadId();
    AcquireSRWLockExclusive(&guard_);
    const unsigned long long asked = granted_;
    if (owner_ == me) {
        ++depth_;
    } else if (owner_ == 0) {
        owner_ = me;
        depth_ = 1;
        ++granted_;
    } else {
        Waiter waiter;
        waiter.thread = me;
        LARGE_INTEGER asking = {};
        const bool preferred = me == preferred_;
        if (preferred)
            QueryPerformanceCounter(&asking);
        if (preferred) {
            waiter.next = first_;
            first_ = &waiter;
            // In an empty queue the preferred waiter is also the last; with last_ left null, the
            // next ordinary waiter would overwrite first_ and drop it.
            if (!last_)
                last_ = &waiter;
        } else {
            (last_ ? last_->next : first_) = &waiter;
            last_ = &waiter;
        }
        // A condition variable can wake without cause, so the flag decides; the sleep releases
        // guard_, which unlock needs to set it.
        while (!waiter.granted)
            SleepConditionVariableSRW(&waiter.turn, &guard_, INFINITE, 0);
        if (preferred) {
            LARGE_INTEGER granted;
            QueryPerformanceCounter(&granted);
            longestPreferredWait_ = std::max(longestPreferredWait_, granted.QuadPart - asking.QuadPart);
        }
    }
    // With granted_ at 10 on asking and two waiters served first, this thread's hold is number 13:
    // 13 - 10 - 1 = 2. A nested hold leaves granted_ unchanged and gives 0.
    if (holdsAhead)
        *holdsAhead = granted_ > asked ? granted_ - asked - 1 : 0;
    ReleaseSRWLockExclusive(&guard_);
}

void FairMutex::unlock()
{
    AcquireSRWLockExclusive(&guard_);
    if (--depth_ == 0) {
        // Ownership passes straight to the first waiter without owner_ becoming 0, so no newcomer
        // gets in between. guard_ stays held past the wake, since the Waiter is gone once its
        // thread returns from lock.
        if (Waiter *next = first_) {
            first_ = next->next;
            if (!first_)
                last_ = nullptr;
            owner_ = next->thread;
            depth_ = 1;
            ++granted_;
            next->granted = true;
            WakeConditionVariable(&next->turn);
        } else {
            owner_ = 0;
        }
    }
    ReleaseSRWLockExclusive(&guard_);
}

double FairMutex::takeLongestPreferredWait()
{
    AcquireSRWLockExclusive(&guard_);
    const long long ticks = longestPreferredWait_;
    longestPreferredWait_ = 0;
    ReleaseSRWLockExclusive(&guard_);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // At 10,000,000 ticks a second, 25,000 ticks give 2.5 ms.
    return double(ticks) * 1000.0 / double(frequency.QuadPart);
}

void FairMutex::preferThread(DWORD thread)
{
    AcquireSRWLockExclusive(&guard_);
    // A thread already queued keeps its place; the choice counts from the next lock that has to
    // wait.
    preferred_ = thread;
    ReleaseSRWLockExclusive(&guard_);
}

}  // namespace rt
