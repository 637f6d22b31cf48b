// The minimum and maximum of a long stretch of sample data through the overview, against a
// plain scan of the raw floats, in the same run.
//
//   BM_SampleMinMaxThroughOverview: GetMinMax over 10^6 frames of a 10^6-frame sample (one entry
//     per 256 frames), against BM_SampleMinMaxRawScan: the minimum and maximum of the same
//     10^6 floats read one by one.

#include "bench/model/ModelBenchFramework.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBuffers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned kSampleOverviewBenchFrames = 1000000;

TPtr<TSample> SampleOverviewBenchSample() {
  TPtr<TSample> sample(new TSample());
  sample->CreateSampleBuffer(kSampleOverviewBenchFrames, 1, 16, 44100);
  float* data = sample->Buffer().ChannelData(0);
  for (unsigned i = 0; i < kSampleOverviewBenchFrames; ++i) {
    data[i] = 30000.0f * std::sin(static_cast<float>(i) * 0.001f) * static_cast<float>(i % 97) / 97.0f;
  }
  sample->RebuildOverview();
  return sample;
}

void BM_SampleMinMaxThroughOverview(benchmark::State& state) {
  StartModelBenchFramework();
  const TPtr<TSample> sample = SampleOverviewBenchSample();
  for (auto _ : state) {
    short minimum = 0;
    short maximum = 0;
    sample->GetMinMax(minimum, maximum, 0, 0, static_cast<int>(kSampleOverviewBenchFrames));
    benchmark::DoNotOptimize(minimum);
    benchmark::DoNotOptimize(maximum);
  }
}

void BM_SampleMinMaxRawScan(benchmark::State& state) {
  StartModelBenchFramework();
  const TPtr<TSample> sample = SampleOverviewBenchSample();
  const float* data = sample->Buffer().ChannelData(0);
  for (auto _ : state) {
    float minimum = data[0];
    float maximum = data[0];
    for (unsigned i = 0; i < kSampleOverviewBenchFrames; ++i) {
      minimum = std::min(minimum, data[i]);
      maximum = std::max(maximum, data[i]);
    }
    benchmark::DoNotOptimize(minimum);
    benchmark::DoNotOptimize(maximum);
  }
}

BENCHMARK(BM_SampleMinMaxThroughOverview);
BENCHMARK(BM_SampleMinMaxRawScan);

}  // namespace
