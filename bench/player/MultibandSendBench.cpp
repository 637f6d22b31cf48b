// The multiband send ("LR8" and "Steep FIR") over 256 frames against the plain send on the same
// buffers, each without a receiver (the splitting and the band sums are what it costs more).

#include "base/threads/ThreadManager.h"
#include "model/devices/CrossoverDevice.h"
#include "model/devices/SendDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/engine/PlayerEngine.h"
#include "player/routing/CrossoverDspDevice.h"
#include "player/routing/SendDspDevice.h"

#include <benchmark/benchmark.h>

#include <vector>

TPlayerEngine& EngineBenchEngine();

namespace {

constexpr int kMultibandBenchFrames = 256;

struct TMultibandBenchSetup {
  TMultibandBenchSetup() : mLeft(kMultibandBenchFrames, 100.0f), mRight(kMultibandBenchFrames, 100.0f) {
    EngineBenchEngine();
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpChain = TPtr<TPlayerDspDeviceChain>(new TPlayerDspDeviceChain(nullptr, nullptr, nullptr, nullptr, nullptr));
    mpSendDocument = TPtr<TSendDevice>(new TSendDevice());
    mpSend = TPtr<TDspDevice>(CreateSendDspDevice(mpSendDocument.Get(), 0));
    mpChain->InsertDevice(mpSend.Get(), 0);
    for (const auto type : {TCrossoverDevice::kLr8, TCrossoverDevice::kSteepFir}) {
      mCrossoverDocuments.emplace_back(new TCrossoverDevice());
      mCrossoverDocuments.back()->mCrossoverType.SetEnumValue(type);
      mCrossovers.emplace_back(new TCrossoverDspDevice(mCrossoverDocuments.back().Get()));
      mpChain->InsertDevice(mCrossovers.back().Get(), mpChain->DeviceCount());
    }
    for (int index = 0; index < mpChain->DeviceCount(); ++index) {
      mpChain->Device(index)->ChangeMaxBlockSize(kMultibandBenchFrames);
    }
  }
  TPtr<TPlayerDspDeviceChain> mpChain;
  TPtr<TSendDevice> mpSendDocument;
  TPtr<TDspDevice> mpSend;
  std::vector<TPtr<TCrossoverDevice>> mCrossoverDocuments;
  std::vector<TPtr<TCrossoverDspDevice>> mCrossovers;
  std::vector<float> mLeft;
  std::vector<float> mRight;
};

TMultibandBenchSetup& MultibandBenchSetup() {
  static TMultibandBenchSetup setup;
  return setup;
}

// Argument 0: the plain send; 1: the multiband send in "LR8"; 2: in "Steep FIR".
void BM_SendDeviceBlock(benchmark::State& state) {
  TMultibandBenchSetup& setup = MultibandBenchSetup();
  const int which = static_cast<int>(state.range(0));
  TDspDevice& device = which == 0 ? *setup.mpSend : *setup.mCrossovers[static_cast<std::size_t>(which - 1)];
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TDspDevice::TActivityTest test = device.SelectActivityTest();
  for (auto _ : state) {
    // As a chain runs it: the activity test (which keeps it awake on signal), then the block.
    test(&device, true);
    device.ProcessBlock(true, setup.mLeft.data(), setup.mRight.data(), kMultibandBenchFrames);
    benchmark::DoNotOptimize(setup.mLeft.data());
  }
  state.SetItemsProcessed(state.iterations() * kMultibandBenchFrames);
}
BENCHMARK(BM_SendDeviceBlock)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
