// The signal follower's Process over 256 frames with the side filters off (argument 0) and on
// (argument 1), against a plain follower loop: |x| times a gain into
// a one-pole attack/release envelope, on the same buffers.

#include "bench/model/ModelBenchFramework.h"
#include "devices/meta/SignalFollowerDspDevice.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/SignalFollowerDevice.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/engine/PlayerModule.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kFollowerBenchFrames = 256;

struct TFollowerBenchSetup {
  TFollowerBenchSetup() : mLeft(kFollowerBenchFrames), mRight(kFollowerBenchFrames) {
    StartModelBenchFramework();
    CreatePlayerPrefs();
    for (int i = 0; i < kFollowerBenchFrames; ++i) {
      mLeft[static_cast<std::size_t>(i)] = static_cast<float>(12000.0 * std::sin(0.05 * i));
      mRight[static_cast<std::size_t>(i)] = static_cast<float>(9000.0 * std::sin(0.031 * i));
    }
    mpDocument = TPtr<TSignalFollowerDevice>(new TSignalFollowerDevice());
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpDevice = TPtr<TSignalFollowerDspDevice>(new TSignalFollowerDspDevice(mpDocument.Get()));
  }
  TPtr<TSignalFollowerDevice> mpDocument;
  TPtr<TSignalFollowerDspDevice> mpDevice;
  std::vector<float> mLeft;
  std::vector<float> mRight;
};

TFollowerBenchSetup& FollowerBenchSetup() {
  static TFollowerBenchSetup setup;
  return setup;
}

// The baseline: the mono sum's level into a one-pole envelope.
void BM_FollowerPlainOnePole(benchmark::State& state) {
  TFollowerBenchSetup& setup = FollowerBenchSetup();
  const float attack = std::exp(-1.0f / (44100.0f * 0.0001f));
  const float release = std::exp(-1.0f / (44100.0f * 0.1f));
  const float gain = 0.0000562f;
  float envelope = 0.0f;
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    const float* left = setup.mLeft.data();
    const float* right = setup.mRight.data();
    for (int i = 0; i < kFollowerBenchFrames; ++i) {
      const float x = std::fmin(std::fabs((left[i] + right[i]) * 0.5f) * gain, 1.0f);
      envelope = (envelope - x) * (x > envelope ? attack : release) + x;
    }
    benchmark::DoNotOptimize(envelope);
  }
  state.SetItemsProcessed(state.iterations() * kFollowerBenchFrames);
}
BENCHMARK(BM_FollowerPlainOnePole);

// Argument 0: the side filters off; 1: a high-pass and a low-pass on the side signal.
void BM_FollowerProcess(benchmark::State& state) {
  TFollowerBenchSetup& setup = FollowerBenchSetup();
  const TScopedThreadRole audio(kThreadRoleAudio);
  const bool filters = state.range(0) == 1;
  setup.mpDocument->HighPass().AudioValue().SetValue(filters ? 30.0f : 0.0f);
  setup.mpDocument->LowPass().AudioValue().SetValue(filters ? 90.0f : 127.0f);
  std::vector<float> left = setup.mLeft;
  std::vector<float> right = setup.mRight;
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    setup.mpDevice->Process(left.data(), right.data(), kFollowerBenchFrames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFollowerBenchFrames);
}
BENCHMARK(BM_FollowerProcess)->Arg(0)->Arg(1);

}  // namespace
