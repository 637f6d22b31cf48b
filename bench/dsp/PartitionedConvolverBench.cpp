// The partitioned convolution engine on 256-sample blocks with a 100000-sample response
// (partitions up to 2048) and a 1000-sample one (partitions of 64), beside direct convolution
// of the 1000-sample response. The real-time factor at 44.1 kHz is the samples per second
// over 44100.

#include "dsp/fir/PartitionedConvolver.h"

#include "tests/dsp/DspTestSignals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int kConvolverBenchBlock = 256;

std::vector<float> ConvolverBenchSignal(int length, uint32_t seed, float scale) {
  return DspTestNoise(length, seed, scale);
}

void ReportConvolverRealTime(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kConvolverBenchBlock);
  state.counters["realtime_x"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kConvolverBenchBlock / 44100.0,
                         benchmark::Counter::kIsRate);
}

void BM_PartitionedConvolver(benchmark::State& state) {
  const int length = static_cast<int>(state.range(0));
  const int maxPartition = static_cast<int>(state.range(1));
  const std::vector<float> response = ConvolverBenchSignal(length, 3u, 0.01f);
  const std::vector<float> in = ConvolverBenchSignal(kConvolverBenchBlock, 5u, 1.0f);
  std::vector<float> out(kConvolverBenchBlock);
  TPartitionedConvolver convolver;
  convolver.Load(response.data(), length, maxPartition, 0, 1.0f);
  for (auto _ : state) {
    convolver.Process(in.data(), out.data(), kConvolverBenchBlock);
    benchmark::DoNotOptimize(out.data());
  }
  ReportConvolverRealTime(state);
}
BENCHMARK(BM_PartitionedConvolver)->Args({100000, 2048})->Args({1000, 64});

void BM_DirectConvolution1000(benchmark::State& state) {
  constexpr int kLength = 1000;
  const std::vector<float> response = ConvolverBenchSignal(kLength, 3u, 0.01f);
  const std::vector<float> in = ConvolverBenchSignal(kConvolverBenchBlock, 5u, 1.0f);
  // The last kLength - 1 inputs before the block, then the block.
  std::vector<float> history(kLength - 1 + kConvolverBenchBlock, 0.0f);
  std::vector<float> out(kConvolverBenchBlock);
  for (auto _ : state) {
    std::copy(history.end() - (kLength - 1), history.end(), history.begin());
    std::copy(in.begin(), in.end(), history.begin() + (kLength - 1));
    for (int n = 0; n < kConvolverBenchBlock; ++n) {
      const float* newest = history.data() + (kLength - 1) + n;
      float sum = 0.0f;
      for (int k = 0; k < kLength; ++k) {
        sum += response[static_cast<std::size_t>(k)] * newest[-k];
      }
      out[static_cast<std::size_t>(n)] = sum;
    }
    benchmark::DoNotOptimize(out.data());
  }
  ReportConvolverRealTime(state);
}
BENCHMARK(BM_DirectConvolution1000);

}  // namespace
