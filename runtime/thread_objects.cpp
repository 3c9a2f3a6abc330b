// thread_objects.cpp - see thread_objects.h.
//
// The slots are kept in a fixed table, filled once each and never emptied:
// the thread-detach callback walks it without a lock, reading only the
// entries published before the count it read.
#include "runtime/thread_objects.h"

namespace rt {

namespace {

struct RegisteredSlot {
    DWORD index;
    ThreadSlot::Destroy destroy;
};

// A handful of kinds of per-thread objects exist in the toolkit.
constexpr int slotCapacity = 32;
RegisteredSlot registeredSlots[slotCapacity];
std::atomic<int> registeredCount{0};
SRWLOCK registrationLock = SRWLOCK_INIT;
std::atomic<long> destroyedCount{0};

// Destroys the calling thread's objects. A destructor may make another
// thread object again (a getter called from one): a few passes take those
// too, and then the rest is left rather than looping.
void destroyThreadObjects()
{
    for (int pass = 0; pass < 4; ++pass) {
        bool found = false;
        const int count = registeredCount.load(std::memory_order_acquire);
        for (int i = 0; i < count; ++i) {
            const RegisteredSlot &slot = registeredSlots[i];
            void *value = TlsGetValue(slot.index);
            if (!value)
                continue;
            TlsSetValue(slot.index, nullptr);
            slot.destroy(value);
            destroyedCount.fetch_add(1, std::memory_order_relaxed);
            found = true;
        }
        if (!found)
            return;
    }
}

void NTAPI threadObjectsTlsCallback(PVOID, DWORD reason, PVOID)
{
    if (reason == DLL_THREAD_DETACH)
        destroyThreadObjects();
}

}  // namespace

// The loader calls every pointer placed between the C runtime's .CRT$XLA and
// .CRT$XLZ markers on each thread's attach and detach, in an executable and
// in a DLL alike; "used" keeps the pointer, which nothing names, from being
// dropped.
extern "C" __attribute__((section(".CRT$XLT"), used)) const PIMAGE_TLS_CALLBACK ostrelThreadObjectsCallback =
    threadObjectsTlsCallback;

DWORD ThreadSlot::index()
{
    DWORD index = index_.load(std::memory_order_acquire);
    if (index != TLS_OUT_OF_INDEXES)
        return index;
    AcquireSRWLockExclusive(&registrationLock);
    index = index_.load(std::memory_order_acquire);
    const int count = registeredCount.load(std::memory_order_relaxed);
    if (index == TLS_OUT_OF_INDEXES && count < slotCapacity) {
        index = TlsAlloc();
        if (index != TLS_OUT_OF_INDEXES) {
            registeredSlots[count] = {index, destroy_};
            registeredCount.store(count + 1, std::memory_order_release);
            index_.store(index, std::memory_order_release);
        }
    }
    ReleaseSRWLockExclusive(&registrationLock);
    return index;
}

void *ThreadSlot::value()
{
    const DWORD slot = index();
    if (slot == TLS_OUT_OF_INDEXES)
        return nullptr;
    // TlsGetValue clears the thread's last error, which a caller between a
    // failed call and its GetLastError must not see change.
    const DWORD lastError = GetLastError();
    void *value = TlsGetValue(slot);
    SetLastError(lastError);
    return value;
}

bool ThreadSlot::setValue(void *value)
{
    const DWORD slot = index();
    return slot != TLS_OUT_OF_INDEXES && TlsSetValue(slot, value);
}

long threadObjectsDestroyed()
{
    return destroyedCount.load(std::memory_order_relaxed);
}

}  // namespace rt
