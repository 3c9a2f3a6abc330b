// memory.h - memory blocks of the application runtime, taken from the
// program's private heap while the runtime runs (runtime_start.h).
//
// Blocks come zeroed. Before the runtime starts and after it ends there is no
// heap: allocateMemory gives nullptr and freeMemory ignores its block (the
// heap's end took every block with it). Any thread may allocate and free.
#pragma once
#include <windows.h>
#include <cstddef>

namespace rt {

// A zeroed block of size bytes (size 0 gives a block of 0 bytes), or nullptr
// when the runtime is not running or the heap refuses.
void *allocateMemory(std::size_t size);
// Returns the block to the heap; nullptr, or any block after the end, is ignored.
void freeMemory(void *block);
// The size of a live block, 0 for nullptr or when the runtime is not running.
std::size_t memorySize(const void *block);

// The memory library's start and end (runtime_start.cpp): blocks are taken
// from heap from the start until the end.
void startMemory(HANDLE heap);
void endMemory();

}  // namespace rt
