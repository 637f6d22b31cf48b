// The Gainer's Process over 256 frames, settled (one pass of constant gains) and gliding (gain
// and panning ramps stepped per frame), against the plain multiply loop of one constant gain
// per channel on the same buffers.

#include "bench/model/ModelBenchFramework.h"
#include "devices/utility/GainerDspDevice.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/utility/GainerDevice.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/engine/PlayerModule.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kGainerBenchFrames = 256;

// The framework of the model benchmarks, made once; the benchmark thread is the GUI thread and
// plays the Audio role while processing.
struct TGainerBenchSetup {
  TGainerBenchSetup() : mLeft(kGainerBenchFrames, 1000.0f), mRight(kGainerBenchFrames, -1000.0f) {
    StartModelBenchFramework();
    CreatePlayerPrefs();
    mpDocument = TPtr<TGainerDevice>(new TGainerDevice());
    mpDocument->Volume().mValue = 0.5f;
    mpDocument->Panning().mValue = 0.3f;
    mpDocument->mSmoothParameterChanges = false;
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpDevice = TPtr<TGainerDspDevice>(new TGainerDspDevice(mpDocument.Get()));
    mpDocument->mSmoothParameterChanges = true;
  }
  TPtr<TGainerDevice> mpDocument;
  TPtr<TGainerDspDevice> mpDevice;
  std::vector<float> mLeft;
  std::vector<float> mRight;
  bool mUp = false;
};

TGainerBenchSetup& GainerBenchSetup() {
  static TGainerBenchSetup setup;
  return setup;
}

// The baseline: one constant gain per channel.
void BM_GainerPlainMultiply(benchmark::State& state) {
  TGainerBenchSetup& setup = GainerBenchSetup();
  const float leftGain = 0.5f * 1.1832160f;
  const float rightGain = 0.5f * 0.7745967f;
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    float* left = setup.mLeft.data();
    float* right = setup.mRight.data();
    for (int i = 0; i < kGainerBenchFrames; ++i) {
      left[i] = left[i] * leftGain;
    }
    for (int i = 0; i < kGainerBenchFrames; ++i) {
      right[i] = right[i] * rightGain;
    }
    benchmark::DoNotOptimize(left);
    benchmark::DoNotOptimize(right);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kGainerBenchFrames);
}
BENCHMARK(BM_GainerPlainMultiply);

// Argument 0: settled; 1: gliding (both targets move away again before every block).
void BM_GainerProcess(benchmark::State& state) {
  TGainerBenchSetup& setup = GainerBenchSetup();
  const bool gliding = state.range(0) == 1;
  const TScopedThreadRole audio(kThreadRoleAudio);
  TGainerDevice& document = *setup.mpDocument;
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    if (gliding) {
      setup.mUp = !setup.mUp;
      document.Volume().AudioValue().SetValue(setup.mUp ? 0.9f : 0.2f);
      document.Panning().AudioValue().SetValue(setup.mUp ? 0.8f : 0.2f);
    }
    setup.mpDevice->Process(setup.mLeft.data(), setup.mRight.data(), kGainerBenchFrames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kGainerBenchFrames);
}
BENCHMARK(BM_GainerProcess)->Arg(0)->Arg(1);

}  // namespace
