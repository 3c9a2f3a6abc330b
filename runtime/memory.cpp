// memory.cpp - see memory.h.
#include "runtime/memory.h"
#include <atomic>

namespace rt {

namespace {
// The heap blocks come from; 0 outside the runtime's life. The heap itself
// serialises its callers.
std::atomic<HANDLE> blockHeap{nullptr};
}  // namespace

void startMemory(HANDLE heap)
{
    blockHeap = heap;
}

void endMemory()
{
    blockHeap = nullptr;
}

void *allocateMemory(std::size_t size)
{
    HANDLE heap = blockHeap;
    return heap ? HeapAlloc(heap, HEAP_ZERO_MEMORY, size) : nullptr;
}

void freeMemory(void *block)
{
    HANDLE heap = blockHeap;
    if (heap && block)
        HeapFree(heap, 0, block);
}

std::size_t memorySize(const void *block)
{
    HANDLE heap = blockHeap;
    if (!heap || !block)
        return 0;
    const SIZE_T size = HeapSize(heap, 0, block);
    return size == SIZE_T(-1) ? 0 : size;
}

}  // namespace rt
