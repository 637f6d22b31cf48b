#pragma once

// Test signals of the dsp tests: fixed pseudo-random noise, the same on every run.

#include <cstddef>
#include <cstdint>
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

// `count` samples spread evenly over -scale .. scale.
inline std::vector<float> DspTestNoise(int count, uint32_t seed, float scale = 1.0f) {
  std::vector<float> samples(static_cast<std::size_t>(count));
  uint32_t state = seed;
  for (float& sample : samples) {
    state = state * 1664525u + 1013904223u;
    sample = (static_cast<float>(state >> 8) / 8388608.0f - 1.0f) * scale;
  }
  return samples;
}
