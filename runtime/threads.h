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
