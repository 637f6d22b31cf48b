#pragma once

// The C library's random generator as the program expects it: rand() with the range
// 0..32767 and the sequence of the generator the program was first written for
// (state = state * 214013 + 2531011, result = bits 16..30 of the state), one state per thread
// and therefore lock-free. Every thread starts from the seed 1; the process-wide start-up and
// every thread that StartThread starts seed their own state from the millisecond tick count.

#include <cstdint>

inline constexpr int kRuntimeRandomMaximum = 32767;

// Seeds the calling thread's state (the C library's srand).
void SeedRuntimeRandom(uint32_t seed);

// The next number of the calling thread's sequence, 0..kRuntimeRandomMaximum (rand).
int RuntimeRandom();
