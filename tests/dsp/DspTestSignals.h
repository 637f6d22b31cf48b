#pragma once

// Test signals of the dsp tests: fixed pseudo-random noise, the same on every run.

#include <cstdint>
#include <vector>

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
