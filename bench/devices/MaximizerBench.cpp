// The Maximizer's Process over 256 frames of a loud boosted tone, against a straight loop of
// the same peak follower, slow level and gain computer on the same buffers, without meters.

#include "bench/model/ModelBenchFramework.h"
#include "devices/dynamics/MaximizerDspDevice.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/MaximizerDevice.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/engine/PlayerModule.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Times a limiter device against a hand-written loop that does the same job on the same tone. Both
// restore the buffers from a stored source at the start of a pass and then limit them in place.
// The device lives in a setup shared by the benchmarks, while the loop keeps its two levels in
// local variables that carry over from pass to pass.
constexpr int kMaximizerBenchFrames = 256;

struct TMaximizerBenchSetup {
  TMaximizerBenchSetup()
      : mSource(kMaximizerBenchFrames), mLeft(kMaximizerBenchFrames), mRight(kMaximizerBenchFrames) {
    StartModelBenchFramework();
    CreatePlayerPrefs();
    for (int i = 0; i < kMaximizerBenchFrames; ++i) {
      mSource[static_cast<std::size_t>(i)] = static_cast<float>(30000.0 * std::sin(i * 0.05));
    }
    mpDocument = TPtr<TMaximizerDevice>(new TMaximizerDevice());
    mpDocument->Threshold().mValue = -6.0f;
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpDevice = TPtr<TMaximizerDspDevice>(new TMaximizerDspDevice(mpDocument.Get()));
  }
  // Needed because limiting overwrites the buffers: a second pass over its own output would find
  // peaks already near the threshold and little left to do.
  void Refill() {
    std::copy(mSource.begin(), mSource.end(), mLeft.begin());
    std::copy(mSource.begin(), mSource.end(), mRight.begin());
  }
  TPtr<TMaximizerDevice> mpDocument;
  TPtr<TMaximizerDspDevice> mpDevice;
  std::vector<float> mSource;
  std::vector<float> mLeft;
  std::vector<float> mRight;
};

TMaximizerBenchSetup& MaximizerBenchSetup() {
  static TMaximizerBenchSetup setup;
  return setup;
}

// The baseline: the limiter's per-frame law alone.
void BM_MaximizerReferenceLoop(benchmark::State& state) {
  TMaximizerBenchSetup& setup = MaximizerBenchSetup();
  // About 0.00003, the share of the distance left after one frame, so the level reaches a new peak
  // almost at once.
  const double attack = std::pow(0.01, 1000.0 / 441.0);
  // 44.1 is the number of frames per millisecond, so these coefficients have time constants of 4,
  // 60, 80 and 1 ms.
  const double rise = std::exp(-1.0 / (4.0 * 44.1));
  const double fall = std::exp(-1.0 / (60.0 * 44.1));
  const double slowRelease = std::exp(-1.0 / (80.0 * 44.1));
  const double peakRelease = std::exp(-1.0 / (1.0 * 44.1));
  const double threshold = std::pow(10.0, -6.0 / 20.0);
  double u = threshold;
  double m = threshold;
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    setup.Refill();
    float* left = setup.mLeft.data();
    float* right = setup.mRight.data();
    for (int i = 0; i < kMaximizerBenchFrames; ++i) {
      const double xl = left[i] * (1.0f / 32767.0f);
      const double xr = right[i] * (1.0f / 32767.0f);
      // Flooring at the threshold keeps u at or above it, so the gain cannot exceed 1 and the
      // division below cannot meet zero.
      const double o = std::max(std::max(std::fabs(xl), std::fabs(xr)), threshold);
      m = o + (m - o) * (o > m ? rise : fall);
      // Uses the m just updated. A short peak lifts u but hardly m, so u falls back within
      // milliseconds; sustained loudness brings m close to u and selects the 80 ms release, which
      // keeps the gain steady.
      u = o + (u - o) * (o >= u ? attack : m >= u * 0.8912509 ? slowRelease : peakRelease);
      // For a peak of 30000, u settles near 0.9156, the threshold is 0.5012 and the gain 0.547, so
      // the peak comes out at about 16422.
      const double gain = threshold / u;
      left[i] = static_cast<float>(gain * xl * 32767.0);
      right[i] = static_cast<float>(gain * xr * 32767.0);
    }
    benchmark::DoNotOptimize(left);
    benchmark::DoNotOptimize(right);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMaximizerBenchFrames);
}
BENCHMARK(BM_MaximizerReferenceLoop);

void BM_MaximizerProcess(benchmark::State& state) {
  TMaximizerBenchSetup& setup = MaximizerBenchSetup();
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    setup.Refill();
    setup.mpDevice->Process(setup.mLeft.data(), setup.mRight.data(), kMaximizerBenchFrames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMaximizerBenchFrames);
}
BENCHMARK(BM_MaximizerProcess);

}  // namespace
