// random.cpp - see random.h. A 64-bit xorshift* generator under one lock:
// callers on the animation thread and the user-interface thread share it.
#include "runtime/random.h"
#include "runtime/threads.h"

namespace rt {

namespace {

Mutex &randomLock()
{
    static Mutex lock;
    return lock;
}

uint64_t state = 0;

// SplitMix64 spreads any seed (0 included) over the state.
uint64_t spreadSeed(uint64_t seed)
{
    uint64_t z = seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return z ? z : 0x2545F4914F6CDD1Dull;
}

uint64_t nextValue()
{
    if (!state) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        state = spreadSeed(uint64_t(now.QuadPart) ^ (uint64_t(GetCurrentProcessId()) << 32));
    }
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
}

}  // namespace

int64_t randomNumber(int64_t n)
{
    if (n < 1)
        return 0;
    const uint64_t range = uint64_t(n) + 1;
    // Draws above the last whole multiple of the range are thrown back, so
    // every result is equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    MutexLock hold(randomLock());
    uint64_t v;
    do
        v = nextValue();
    while (v >= limit);
    return int64_t(v % range);
}

void seedRandomNumbers(uint64_t seed)
{
    MutexLock hold(randomLock());
    state = spreadSeed(seed);
}

}  // namespace rt
