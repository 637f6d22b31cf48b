#pragma once

// Test signals of the DSP tests.

#include <cstddef>
#include <random>
#include <vector>

// Uniform noise in -peak .. peak, the same for the same seed.
inline std::vector<float> MakeNoiseSignal(unsigned seed, std::size_t length, float peak) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> noise(-peak, peak);
  std::vector<float> signal(length);
  for (float& x : signal) {
    x = noise(random);
  }
  return signal;
}
