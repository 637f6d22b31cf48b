// The order-8 Butterworth cascade on 256-frame stereo blocks beside the baseline of four
// cookbook biquads (TRbjBiquad, the same double-precision transposed form) run one after the
// other over the same buffers; the order-8 Chebyshev filter and the Butterworth cascade in
// direct form beside a plain loop of four direct-form biquads. Both keep their designs, so only the filtering is timed; every
// block runs with flush-to-zero, as the engine's blocks do.

#include "dsp/audio/ScopedFlushToZero.h"
#include "dsp/filters/ButterworthFilter.h"
#include "dsp/filters/ChebyshevFilter.h"
#include "dsp/filters/RbjBiquad.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kButterworthBenchFrames = 256;

struct TButterworthBenchBuffers {
  TButterworthBenchBuffers() : mLeft(kButterworthBenchFrames), mRight(kButterworthBenchFrames) {
    uint32_t state = 7u;
    for (int i = 0; i < kButterworthBenchFrames; ++i) {
      state = state * 1664525u + 1013904223u;
      mLeft[static_cast<std::size_t>(i)] = (static_cast<float>(state >> 8) / 8388608.0f - 1.0f) * 12000.0f;
      mRight[static_cast<std::size_t>(i)] = -mLeft[static_cast<std::size_t>(i)];
    }
  }
  std::vector<float> mLeft;
  std::vector<float> mRight;
};

void BM_ButterworthFilter8Process(benchmark::State& state) {
  const TScopedFlushToZero flushToZero;
  TButterworthBenchBuffers buffers;
  TButterworthFilter<8> filter;
  filter.SetParameters(0, 1000.0, 44100.0, 1.0, 0.0);
  for (auto _ : state) {
    filter.Process(buffers.mLeft.data(), buffers.mRight.data(), kButterworthBenchFrames);
    benchmark::DoNotOptimize(buffers.mLeft.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kButterworthBenchFrames);
}
BENCHMARK(BM_ButterworthFilter8Process);

void BM_FourRbjBiquadsBaseline(benchmark::State& state) {
  const TScopedFlushToZero flushToZero;
  TButterworthBenchBuffers buffers;
  TRbjBiquad sections[4];
  const double qs[] = {2.5629, 0.9000, 0.6013, 0.5098};
  for (int k = 0; k < 4; ++k) {
    sections[k].SetParameters(0, 1000.0, 44100.0, qs[k], 0.0);
  }
  for (auto _ : state) {
    for (TRbjBiquad& section : sections) {
      section.ProcessStereo(buffers.mLeft.data(), buffers.mRight.data(), kButterworthBenchFrames);
    }
    benchmark::DoNotOptimize(buffers.mLeft.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kButterworthBenchFrames);
}
BENCHMARK(BM_FourRbjBiquadsBaseline);

void BM_ChebyshevFilter8Process(benchmark::State& state) {
  const TScopedFlushToZero flushToZero;
  TButterworthBenchBuffers buffers;
  TChebyshevFilter<8> filter;
  filter.SetParameters(0, 1000.0, 44100.0, 0.5, 1.0);
  for (auto _ : state) {
    filter.Process(buffers.mLeft.data(), buffers.mRight.data(), kButterworthBenchFrames);
    benchmark::DoNotOptimize(buffers.mLeft.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kButterworthBenchFrames);
}
BENCHMARK(BM_ChebyshevFilter8Process);

void BM_ButterworthFilter8ProcessDirectForm(benchmark::State& state) {
  const TScopedFlushToZero flushToZero;
  TButterworthBenchBuffers buffers;
  TButterworthFilter<8> filter;
  filter.SetParameters(0, 1000.0, 44100.0, 1.0, 0.0);
  for (auto _ : state) {
    filter.ProcessDirectForm(buffers.mLeft.data(), buffers.mRight.data(), kButterworthBenchFrames);
    benchmark::DoNotOptimize(buffers.mLeft.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kButterworthBenchFrames);
}
BENCHMARK(BM_ButterworthFilter8ProcessDirectForm);

// The baseline: four direct-form-I biquads with the order-8 Butterworth coefficients, in a
// plain loop per channel.
void BM_FourPlainBiquadsBaseline(benchmark::State& state) {
  const TScopedFlushToZero flushToZero;
  TButterworthBenchBuffers buffers;
  TButterworthFilter<8> design;
  design.SetParameters(0, 1000.0, 44100.0, 1.0, 0.0);
  double history[2][4][4] = {};
  for (auto _ : state) {
    float* channels[2] = {buffers.mLeft.data(), buffers.mRight.data()};
    for (int c = 0; c < 2; ++c) {
      for (int i = 0; i < kButterworthBenchFrames; ++i) {
        double x = channels[c][i];
        for (int k = 0; k < 4; ++k) {
          double* h = history[c][k];
          const double y = design.mB0[k] * x + design.mB1[k] * h[0] + design.mB2[k] * h[1] - design.mA1[k] * h[2] -
                           design.mA2[k] * h[3];
          h[1] = h[0];
          h[0] = x;
          h[3] = h[2];
          h[2] = y;
          x = y;
        }
        channels[c][i] = static_cast<float>(x);
      }
    }
    benchmark::DoNotOptimize(buffers.mLeft.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kButterworthBenchFrames);
}
BENCHMARK(BM_FourPlainBiquadsBaseline);

}  // namespace
