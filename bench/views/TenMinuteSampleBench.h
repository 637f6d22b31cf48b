/*
 * Sample and baseline are filled from one formula of channel and frame, so the views and the plain
 * scan work over equal values.
 */
#pragma once

// What the waveform view benchmarks share: a 10-minute stereo sample with its overview, and
// their baseline, one minimum and maximum pass over the same floats.

#include "model/instrument/Sample.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Frames per channel: 26460000, which still fits the int that callers cast it to.
inline constexpr unsigned kTenMinuteBenchFrames = 10 * 60 * 44100;

// The peak of 30000 stays inside the 16-bit range; channel 1 advances 0.013 radians a frame
// against 0.01, so the channels differ.
inline float TenMinuteBenchValue(int channel, unsigned i) {
  return float(30000.0 * std::sin(i * (0.01 + 0.003 * channel)) * std::sin(i * 1e-6));
}

inline TPtr<TSample> MakeTenMinuteBenchSample() {
  TPtr<TSample> sample = new TSample();
  sample->CreateSampleBuffer(kTenMinuteBenchFrames, 2, 16, 44100);
  for (int channel = 0; channel < 2; ++channel) {
    float* data = sample->ChannelData(channel);
    for (unsigned i = 0; i < kTenMinuteBenchFrames; ++i) {
      data[i] = TenMinuteBenchValue(channel, i);
    }
  }
  // Must follow the fill, as the overview summarises the floats written above.
  sample->RebuildOverview();
  return sample;
}

inline void MinMaxPassOverTenMinuteFloats(benchmark::State& state) {
  std::vector<float> channels[2];
  for (int channel = 0; channel < 2; ++channel) {
    channels[channel].resize(kTenMinuteBenchFrames);
    for (unsigned i = 0; i < kTenMinuteBenchFrames; ++i) {
      channels[channel][i] = TenMinuteBenchValue(channel, i);
    }
  }
  // The vectors are filled before this loop, so an iteration times only the scan of both channels.
  for (auto _ : state) {
    for (const std::vector<float>& data : channels) {
      const auto [low, high] = std::minmax_element(data.begin(), data.end());
      benchmark::DoNotOptimize(*low);
      benchmark::DoNotOptimize(*high);
    }
  }
}
