// The order-8 Butterworth cascade on 256-frame stereo blocks beside the baseline of four
// cookbook biquads (TRbjBiquad, the same double-precision transposed form) run one after the
// other over the same buffers. Both keep their designs, so only the filtering is timed; every
// block runs with flush-to-zero, as the engine's blocks do.

#include "dsp/audio/ScopedFlushToZero.h"
#include "dsp/filters/ButterworthFilter.h"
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

}  // namespace
