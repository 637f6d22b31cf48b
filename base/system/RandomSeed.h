#pragma once

// The process-wide random seed: one 32-bit state that the noise sources of the program (the
// dither of the sample converters, the DSP code) draw from with the step
//   seed = (seed * 1103515245 + 12345) mod 2^31.
// The process-wide start-up seeds it once from the system's millisecond tick count.
//
// Readers load it, step a local copy and store the copy back, without a lock: concurrent
// users may draw the same numbers, which only affects the noise. The value itself is atomic
// (relaxed), so such overlaps are no data race.

#include <cstdint>

uint32_t RandomSeed();
void SetRandomSeed(uint32_t seed);

// The start-up's seeding: the tick count XOR 25392261.
void InitialiseRandomSeed();

// One draw: steps the seed (one atomic read-modify-write, so draws from several audio objects
// never lose or repeat a step) and gives the new seed / 2147483647, in [0, 1].
double DrawRandomUnit();

// One step of the generator.
constexpr uint32_t NextRandomSeed(uint32_t seed) { return (seed * 1103515245u + 12345u) & 0x7FFFFFFFu; }
