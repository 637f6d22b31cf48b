// Filter bank 3 on 256-frame stereo blocks, per model family, with fixed and with gliding
// inputs, beside a plain double-precision cookbook low-pass biquad over the same buffers (the
// baseline). Every block runs with flush-to-zero, as the engine's blocks do.

#include "dsp/audio/Rampable.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "dsp/filters/FilterBank3.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr int kBenchFrames = 256;

struct TBenchBuffers {
  TBenchBuffers() : mLeft(kBenchFrames), mRight(kBenchFrames) {
    uint32_t state = 1u;
    for (int i = 0; i < kBenchFrames; ++i) {
      state = state * 1664525u + 1013904223u;
      mLeft[static_cast<std::size_t>(i)] = (static_cast<float>(state >> 8) / 8388608.0f - 1.0f) * 12000.0f;
      mRight[static_cast<std::size_t>(i)] = -mLeft[static_cast<std::size_t>(i)];
    }
  }
  std::vector<float> mLeft;
  std::vector<float> mRight;
};

// The baseline: a cookbook low-pass biquad in double precision, transposed direct form II.
struct TBenchBiquad {
  explicit TBenchBiquad(double cutoff, double q, double rate) {
    const double w = 2.0 * std::numbers::pi * cutoff / rate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    mB0 = (1.0 - std::cos(w)) / 2.0 / a0;
    mB1 = (1.0 - std::cos(w)) / a0;
    mB2 = mB0;
    mA1 = -2.0 * std::cos(w) / a0;
    mA2 = (1.0 - alpha) / a0;
  }
  void Process(float* samples, int count, double* state) const {
    for (int i = 0; i < count; ++i) {
      const double x = samples[i];
      const double y = mB0 * x + state[0];
      state[0] = mB1 * x - mA1 * y + state[1];
      state[1] = mB2 * x - mA2 * y;
      samples[i] = static_cast<float>(y);
    }
  }
  double mB0, mB1, mB2, mA1, mA2;
};

void BM_BaselineCookbookBiquadStereo(benchmark::State& state) {
  TBenchBuffers buffers;
  const TBenchBiquad biquad(1672.7, 0.9, 44100.0);
  double left[2] = {};
  double right[2] = {};
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    biquad.Process(buffers.mLeft.data(), kBenchFrames, left);
    biquad.Process(buffers.mRight.data(), kBenchFrames, right);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBenchFrames);
}
BENCHMARK(BM_BaselineCookbookBiquadStereo);

void BM_FilterBank3StereoBlock(benchmark::State& state) {
  TBenchBuffers buffers;
  TFilterBank3 bank;
  bank.SetSampleRate(44100.0);
  bank.SetFilterType(static_cast<int>(state.range(0)));
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    bank.ProcessStereoBlock(63.5f, 50.0f, 20.0f, buffers.mLeft.data(), buffers.mRight.data(), kBenchFrames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBenchFrames);
}

// Inputs that keep gliding: the model is set up every 4 samples.
void BM_FilterBank3StereoBlockRamped(benchmark::State& state) {
  TBenchBuffers buffers;
  TFilterBank3 bank;
  bank.SetSampleRate(44100.0);
  bank.SetFilterType(static_cast<int>(state.range(0)));
  TRampable<float> cutoff;
  TRampable<float> resonance;
  TRampable<float> drive;
  cutoff.mCoefficient = 1.0f / 128.0f;
  resonance.mCoefficient = 1.0f / 64.0f;
  drive.mCoefficient = 1.0f / 64.0f;
  const TScopedFlushToZero flushToZero;
  bool up = true;
  for (auto _ : state) {
    cutoff.mTarget = up ? 120.0f : 10.0f;
    resonance.mTarget = up ? 100.0f : 20.0f;
    drive.mTarget = up ? 40.0f : 0.0f;
    up = !up;
    bank.ProcessStereoBlockRamped(cutoff, resonance, drive, buffers.mLeft.data(), buffers.mRight.data(), kBenchFrames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBenchFrames);
}

// One type per family: Clean, K35, Moog, Diode, Vowel, Comb, Decimator, Distortion, AM.
void FilterBank3Families(benchmark::internal::Benchmark* benchmark) {
  for (const int type : {1, 2, 3, 4, 13, 14, 15, 16, 18}) {
    benchmark->Arg(type);
  }
}
BENCHMARK(BM_FilterBank3StereoBlock)->Apply(FilterBank3Families);
BENCHMARK(BM_FilterBank3StereoBlockRamped)->Apply(FilterBank3Families);

}  // namespace
