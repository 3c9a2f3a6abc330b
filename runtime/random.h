// random.h - the application runtime's random numbers: an integer drawn
// uniformly from 0 to n inclusive, safe to call from any thread.
#pragma once
#include <cstdint>

namespace rt {

// A whole number from 0 to n inclusive (0 for n below 1).
int64_t randomNumber(int64_t n);

// Test seam: restarts the generator from a fixed seed, so that a run draws a
// known sequence. The generator seeds itself from the clock otherwise.
void seedRandomNumbers(uint64_t seed);

}  // namespace rt
