// Both legacy filter banks on 256-sample blocks, per type group, with fixed and with gliding
// parameters, beside a plain double-precision cookbook low-pass biquad over the same buffers:
// the baseline of what one filtered channel of a voice costs.

#include "dsp/audio/Rampable.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "dsp/filters/legacy/FilterBank1.h"
#include "dsp/filters/legacy/FilterBank2.h"
#include "dsp/filters/legacy/LegacyFilterRampCoefficient.h"
#include "dsp/startup/DspLookupTables.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr int kLegacyBenchBlock = 256;

// A sine and some noise on the 16-bit scale, the same for every benchmark.
const std::array<float, kLegacyBenchBlock>& LegacyBenchInput() {
  static const std::array<float, kLegacyBenchBlock> input = [] {
    std::array<float, kLegacyBenchBlock> samples{};
    unsigned noise = 1;
    for (int i = 0; i < kLegacyBenchBlock; ++i) {
      noise = noise * 1103515245u + 12345u;
      samples[i] = 12000.0f * std::sin(0.07f * i) + static_cast<float>(noise >> 20) - 2048.0f;
    }
    return samples;
  }();
  return input;
}

void EnsureLegacyBenchTables() { BuildDspLookupTables(); }

// The baseline: a cookbook low-pass at 1 kHz, Q 0.7071, in double precision (direct form I).
void BM_PlainBiquadBaseline(benchmark::State& state) {
  const double omega = 2.0 * M_PI * 1000.0 / 44100.0;
  const double alpha = std::sin(omega) / (2.0 * 0.7071);
  const double cosine = std::cos(omega);
  const double a0 = 1.0 + alpha;
  const double b0 = (1.0 - cosine) / 2.0 / a0, b1 = (1.0 - cosine) / a0, b2 = b0;
  const double a1 = -2.0 * cosine / a0, a2 = (1.0 - alpha) / a0;
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
  std::array<float, kLegacyBenchBlock> samples{};
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    std::memcpy(samples.data(), LegacyBenchInput().data(), sizeof(samples));
    for (float& sample : samples) {
      const double x = sample;
      const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      sample = static_cast<float>(y);
    }
    benchmark::DoNotOptimize(samples.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kLegacyBenchBlock);
}
BENCHMARK(BM_PlainBiquadBaseline);

template <class TBank>
void SelectLegacyBenchType(TBank& bank, int type);
template <>
void SelectLegacyBenchType(TFilterBank1& bank, int type) {
  bank.mType = type;
}
template <>
void SelectLegacyBenchType(TFilterBank2& bank, int type) {
  bank.SetFilterType(type);
}

template <class TBank>
void BM_LegacyBankBlock(benchmark::State& state) {
  EnsureLegacyBenchTables();
  TBank bank;
  SelectLegacyBenchType(bank, static_cast<int>(state.range(0)));
  std::array<float, kLegacyBenchBlock> samples{};
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    std::memcpy(samples.data(), LegacyBenchInput().data(), sizeof(samples));
    bank.ProcessBlock(70.0f, 50.0f, samples.data(), kLegacyBenchBlock);
    benchmark::DoNotOptimize(samples.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kLegacyBenchBlock);
}

template <class TBank>
void BM_LegacyBankBlockRamped(benchmark::State& state) {
  EnsureLegacyBenchTables();
  TBank bank;
  SelectLegacyBenchType(bank, static_cast<int>(state.range(0)));
  TRampable<float> cutoff;
  TRampable<float> resonance;
  cutoff.mCoefficient = LegacyFilterRampCoefficient();
  resonance.mCoefficient = LegacyFilterRampCoefficient();
  std::array<float, kLegacyBenchBlock> samples{};
  bool upwards = true;
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    // The targets swap every block, so the ramps never settle.
    cutoff.mTarget = upwards ? 110.0f : 30.0f;
    resonance.mTarget = upwards ? 20.0f : 90.0f;
    upwards = !upwards;
    std::memcpy(samples.data(), LegacyBenchInput().data(), sizeof(samples));
    bank.ProcessBlockRamped(cutoff, resonance, samples.data(), kLegacyBenchBlock);
    benchmark::DoNotOptimize(samples.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kLegacyBenchBlock);
}

// One type of each group: two-pole, table biquad, ladder, single pole, bell, peaking,
// distortion, modulator. Bank 1 runs its two-pole as type 2 and its low-pass biquad as type 1.
void LegacyBank1Types(benchmark::internal::Benchmark* benchmark) {
  for (int type : {2, 1, 4, 5, 11, 15, 16, 20}) {
    benchmark->Arg(type);
  }
}
void LegacyBank2Types(benchmark::internal::Benchmark* benchmark) {
  for (int type : {1, 3, 4, 5, 11, 15, 16, 20}) {
    benchmark->Arg(type);
  }
}

BENCHMARK_TEMPLATE(BM_LegacyBankBlock, TFilterBank1)->Apply(LegacyBank1Types);
BENCHMARK_TEMPLATE(BM_LegacyBankBlockRamped, TFilterBank1)->Apply(LegacyBank1Types);
BENCHMARK_TEMPLATE(BM_LegacyBankBlock, TFilterBank2)->Apply(LegacyBank2Types);
BENCHMARK_TEMPLATE(BM_LegacyBankBlockRamped, TFilterBank2)->Apply(LegacyBank2Types);

}  // namespace
