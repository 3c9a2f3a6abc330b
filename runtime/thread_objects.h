// thread_objects.h - objects of which each thread has its own (a result text,
// a scratch list), made on the thread's first use and destroyed by the
// toolkit itself when the thread ends.
//
// Why not thread_local: with this toolchain (MinGW-w64, emulated TLS) the
// storage of a thread_local is freed at thread exit before the destructor of
// the object in it has run. The destructor of a string or a vector then reads
// its pointer from a block another thread may already have been given, and
// frees what that thread owns: heap corruption at random, a crash in a later
// malloc or in the thread's exit. A thread_local of a trivial type (a number,
// a pointer, a plain record) has no destructor and is safe.
//
// A ThreadObject keeps its object behind a system TLS index; the module's own
// thread-detach callback (a TLS callback, which an executable and a DLL both
// receive, for every thread that ends without TerminateThread) destroys it
// while the thread's memory is all still there. At the end of the process the
// last thread's objects go with the process. The toolkit is never unloaded
// while its process runs (its detours stay until the process ends), so the
// callback outlives every thread that used it.
#pragma once
#include <windows.h>
#include <atomic>
#include <new>

namespace rt {

// The per-thread pointer behind a ThreadObject, and what destroys it when
// the thread ends. Constant-initialised: usable from any static's
// construction or destruction.
class ThreadSlot {
public:
    using Destroy = void (*)(void *value);
    constexpr explicit ThreadSlot(Destroy destroy) : destroy_(destroy) {}
    ThreadSlot(const ThreadSlot &) = delete;
    ThreadSlot &operator=(const ThreadSlot &) = delete;

    // The calling thread's value: nullptr before its first setValue, and
    // when the slot could not be made.
    void *value();
    // Sets the calling thread's value; false when the slot could not be
    // made (the system's TLS indexes, or the toolkit's table of slots, are
    // used up).
    bool setValue(void *value);

private:
    DWORD index();

    Destroy destroy_;
    std::atomic<DWORD> index_{TLS_OUT_OF_INDEXES};
};

// One T per thread, value-initialised on the thread's first get().
template <class T>
class ThreadObject {
public:
    constexpr ThreadObject() : slot_(destroy) {}

    // The calling thread's object. Throws std::bad_alloc when it cannot be
    // made (memory, or a slot).
    T &get()
    {
        if (void *existing = slot_.value())
            return *static_cast<T *>(existing);
        T *made = new T();
        if (!slot_.setValue(made)) {
            delete made;
            throw std::bad_alloc();
        }
        return *made;
    }

private:
    static void destroy(void *value) { delete static_cast<T *>(value); }

    ThreadSlot slot_;
};

// The count of objects the thread-detach callback has destroyed since the
// process began (for tests: that ending threads give their objects back).
long threadObjectsDestroyed();

}  // namespace rt
