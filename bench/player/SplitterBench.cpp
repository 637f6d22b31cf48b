// The Splitter in "Frequency" with empty chains over 256 frames: with a settled split (one
// crossover pass per block) against a sweeping one (the crossover's coefficients recomputed
// for every frame).

#include "base/threads/ThreadManager.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/SplitterDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/engine/PlayerEngine.h"
#include "player/routing/SplitterDspDevice.h"

#include <benchmark/benchmark.h>

#include <vector>

TPlayerEngine& EngineBenchEngine();

namespace {

constexpr int kSplitterBenchFrames = 256;

struct TSplitterBenchSetup {
  TSplitterBenchSetup() : mLeft(kSplitterBenchFrames, 100.0f), mRight(kSplitterBenchFrames, 100.0f) {
    EngineBenchEngine();
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpDocument = TPtr<TSplitterDevice>(new TSplitterDevice());
    mpDocument->mType.SetEnumValue(TSplitterDevice::kFrequency);
    mpChain = TPtr<TPlayerDspDeviceChain>(new TPlayerDspDeviceChain(nullptr, nullptr, nullptr, nullptr, nullptr));
    mpDevice = TPtr<TSplitterDspDevice>(new TSplitterDspDevice(mpDocument.Get()));
    mpChain->InsertDevice(mpDevice.Get(), 0);
    mpDevice->ChangeMaxBlockSize(kSplitterBenchFrames);
  }
  TPtr<TSplitterDevice> mpDocument;
  TPtr<TPlayerDspDeviceChain> mpChain;
  TPtr<TSplitterDspDevice> mpDevice;
  std::vector<float> mLeft;
  std::vector<float> mRight;
};

TSplitterBenchSetup& SplitterBenchSetup() {
  static TSplitterBenchSetup setup;
  return setup;
}

// Argument 0: a settled split; 1: a split that keeps sweeping between two positions.
void BM_SplitterFrequencySplit(benchmark::State& state) {
  TSplitterBenchSetup& setup = SplitterBenchSetup();
  const bool sweeping = state.range(0) != 0;
  const TScopedThreadRole audio(kThreadRoleAudio);
  TSplitterDspDevice& device = *setup.mpDevice;
  device.mSplitFrequency.SetImmediately(0.4f);
  const TDspDevice::TActivityTest test = device.SelectActivityTest();
  bool up = true;
  for (auto _ : state) {
    if (sweeping) {
      // A target far away: the ramp moves during every frame of the block.
      device.mSplitFrequency.mTarget = up ? 0.9f : 0.1f;
      up = !up;
    }
    test(&device, true);
    device.ProcessBlock(true, setup.mLeft.data(), setup.mRight.data(), kSplitterBenchFrames);
    benchmark::DoNotOptimize(setup.mLeft.data());
  }
  state.SetItemsProcessed(state.iterations() * kSplitterBenchFrames);
}
BENCHMARK(BM_SplitterFrequencySplit)->Arg(0)->Arg(1);

}  // namespace
