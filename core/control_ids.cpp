// control_ids.cpp - control IDs, their registry and the ID counters; see
// control_ids.h.
#include "core/control_ids.h"
#include "core/message_boxes.h"
#include "core/toolkit.h"
#include "runtime/msgbox.h"
#include <algorithm>
#include <iterator>
#include <new>

std::vector<ControlIdEntry *> controlIdArray;
std::unordered_map<std::wstring, std::unique_ptr<ControlIdEntry>> dynamicControlIdMap;

int32_t dynamicIdCounter = 2147483647;
uint16_t buttonExIdCounter = 65535;
uint16_t commandIdCounter = 10001;
int32_t animationIdCounter = 2147483647;

// Holders of each 16-bit command ID (see control_ids.h), under controlIdLock.
static uint32_t commandIdHolders[65536];

// Guards the two registries themselves (not the counters): held shortly by
// every look-up (shared) and change (exclusive), never across a message box.
static SRWLOCK registryLock = SRWLOCK_INIT;

namespace {

constexpr int64_t highestExplicitId = 10000;

const wchar_t negativeIdText[] = L"Error: Control ID must not be a negative index!";
const wchar_t veryHighIdText[] = L"Error: Control ID index is very high (over 10000), are you sure of that? "
                                 L"Use #Ostrel_Any If you require dynamic objects.";
const wchar_t limitReachedText[] = L"Error: Could not allocate control ID, limit reached!";
const wchar_t noMemoryText[] = L"Error: Could not allocate control ID, not enough memory!";

struct SharedLock {
    SharedLock() { AcquireSRWLockShared(&registryLock); }
    ~SharedLock() { ReleaseSRWLockShared(&registryLock); }
};
struct ExclusiveLock {
    ExclusiveLock() { AcquireSRWLockExclusive(&registryLock); }
    ~ExclusiveLock() { ReleaseSRWLockExclusive(&registryLock); }
};

struct ControlIdLockHolder {
    ControlIdLockHolder() { EnterCriticalSection(&controlIdLock); }
    ~ControlIdLockHolder() { LeaveCriticalSection(&controlIdLock); }
};

void showIdError(const wchar_t *text)
{
    rt::messageBox(messageBoxOwner(), text, L"Ostrel", MB_OK);
}

std::wstring idKey(int64_t id)
{
    return std::to_wstring(id);
}

// A dynamic-ID range: the counter counts down from `top` to `bottom` and wraps.
template <typename Counter>
struct DynamicRange {
    Counter &counter;
    int64_t top, bottom;
    int64_t next(int64_t n) const { return n - 1 < bottom ? top : n - 1; }
};

// Takes the first ID at or after the counter that is not in use, skipping
// those still held after a wrap. There are at most as many IDs in use as the
// map holds, so a free one is found within that many + 1 steps when any exists.
template <typename Counter>
ControlIdEntry *allocateDynamicId(DynamicRange<Counter> range, const wchar_t **error)
{
    int64_t n = range.counter;
    bool found = false;
    {
        SharedLock lock;
        uint64_t steps = std::min<uint64_t>(uint64_t(range.top - range.bottom + 1), dynamicControlIdMap.size() + 1);
        for (uint64_t i = 0; i < steps && !found; ++i) {
            found = dynamicControlIdMap.count(idKey(n)) == 0;
            if (!found)
                n = range.next(n);
        }
    }
    if (!found) {
        *error = limitReachedText;
        return nullptr;
    }
    ControlIdEntry *entry = nullptr;
    try {
        auto made = std::make_unique<ControlIdEntry>();
        made->id = n;
        entry = made.get();
        ExclusiveLock lock;
        dynamicControlIdMap.emplace(idKey(n), std::move(made));
    } catch (const std::bad_alloc &) {
        *error = noMemoryText;
        return nullptr;
    }
    range.counter = Counter(range.next(n));
    return entry;
}

ControlIdEntry *allocateExplicitId(int64_t id, const wchar_t **error)
{
    try {
        ExclusiveLock lock;
        if (controlIdArray.size() < size_t(id) + 1)
            controlIdArray.resize(size_t(id) + 1, nullptr);
        if (controlIdArray[size_t(id)])
            return nullptr;  // in use: no message
        auto *entry = new ControlIdEntry();
        entry->id = id;
        controlIdArray[size_t(id)] = entry;
        return entry;
    } catch (const std::bad_alloc &) {
    }
    *error = noMemoryText;
    return nullptr;
}

template <typename Counter>
ControlIdEntry *allocateId(int64_t id, DynamicRange<Counter> range)
{
    // Every creator of a window or menu of the toolkit passes here: before
    // the start and after the end it gets no ID, and so makes nothing.
    if (!toolkitRunning())
        return nullptr;
    const wchar_t *error = nullptr;
    ControlIdEntry *entry = nullptr;
    {
        ControlIdLockHolder hold;
        if (id == -1)
            entry = allocateDynamicId(range, &error);
        else if (id < -1)
            error = negativeIdText;
        else if (id > highestExplicitId)
            error = veryHighIdText;
        else
            entry = allocateExplicitId(id, &error);
    }
    // The box runs a modal loop for as long as the user takes: it is shown
    // once the lock is free, so that other threads (an animation asking for
    // its ID on the render thread) are not held up meanwhile.
    if (error)
        showIdError(error);
    return entry;
}

}  // namespace

void createControlIdRegistries()
{
    std::fill(std::begin(commandIdHolders), std::end(commandIdHolders), 0u);
    ExclusiveLock lock;
    dynamicControlIdMap.clear();
    dynamicControlIdMap.reserve(10000);
    for (ControlIdEntry *entry : controlIdArray)
        delete entry;
    controlIdArray.assign(2, nullptr);
    // Explicit IDs end at 10000, so reserving that room means the array never
    // moves while it grows.
    controlIdArray.reserve(size_t(highestExplicitId) + 1);
}

ControlIdEntry *allocateControlId(int64_t id)
{
    return allocateId(id, DynamicRange<int32_t>{dynamicIdCounter, 2147483647, 16777216});
}

ControlIdEntry *allocateButtonExId(int64_t id)
{
    return allocateId(id, DynamicRange<uint16_t>{buttonExIdCounter, 65535, 10001});
}

HWND getControlWindow(int64_t id)
{
    if (id < 0)
        return nullptr;
    SharedLock lock;
    if (uint64_t(id) < controlIdArray.size()) {
        ControlIdEntry *entry = controlIdArray[size_t(id)];
        return entry ? entry->window.load() : nullptr;
    }
    auto found = dynamicControlIdMap.find(idKey(id));
    return found == dynamicControlIdMap.end() ? nullptr : found->second->window.load();
}

HWND controlWindowFromValue(int64_t value)
{
    HWND window = getControlWindow(value);
    return window ? window : reinterpret_cast<HWND>(static_cast<intptr_t>(value));
}

int releaseControlId(int64_t id)
{
    if (id < 0)
        return 0;
    ExclusiveLock lock;
    if (uint64_t(id) < controlIdArray.size()) {
        ControlIdEntry *&slot = controlIdArray[size_t(id)];
        if (!slot)
            return 0;
        delete slot;
        slot = nullptr;
        return 1;
    }
    return dynamicControlIdMap.erase(idKey(id)) ? 1 : 0;
}

uint16_t allocateCommandId()
{
    ControlIdLockHolder hold;
    constexpr int first = 10001, last = 65534;
    for (int step = 0; step <= last - first; ++step) {
        uint16_t n = commandIdCounter;
        commandIdCounter = n + 1 > last ? uint16_t(first) : uint16_t(n + 1);
        if (commandIdHolders[n] == 0) {
            commandIdHolders[n] = 1;
            return n;
        }
    }
    return 0;
}

void holdCommandId(int64_t id)
{
    uint16_t n = uint16_t(id);
    if (n == 0)
        return;
    ControlIdLockHolder hold;
    ++commandIdHolders[n];
}

void releaseCommandId(int64_t id)
{
    uint16_t n = uint16_t(id);
    if (n == 0)
        return;
    ControlIdLockHolder hold;
    if (commandIdHolders[n])
        --commandIdHolders[n];
}

bool commandIdInUse(int64_t id)
{
    uint16_t n = uint16_t(id);
    ControlIdLockHolder hold;
    return n != 0 && commandIdHolders[n] != 0;
}

int32_t allocateAnimationId()
{
    ControlIdLockHolder hold;
    int32_t n = animationIdCounter;
    animationIdCounter = n - 1 <= 10000 ? 2147483647 : n - 1;
    return n;
}
