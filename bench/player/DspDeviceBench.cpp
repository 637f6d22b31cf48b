// The audio device's block protocol around a pass-through Process (256 frames, without and
// with four scheduled parameter changes), against that Process called bare on the same
// buffers.

#include "base/threads/CommandScheduler.h"
#include "base/threads/ThreadManager.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "player/chains/DspDevice.h"
#include "player/engine/PlayerEngine.h"

#include <benchmark/benchmark.h>

#include <vector>

TPlayerEngine& EngineBenchEngine();

namespace {

constexpr int kDspDeviceBenchFrames = 256;

class TDspDeviceBenchDocument : public TEffectDevice {
public:
  TDspDeviceBenchDocument()
      : TEffectDevice(TString(u"Bench"), TString(u"Bench"), TString()),
        mpAmount(new TFilterDeviceParameter(TString(u"Amount"), TRange<float>(0.0f, 1.0f), 0.5f,
                                            TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                            TFilterDeviceParameter::kDeviceOnly)) {
    AddParameterMember(mpAmount.Get(), TString(u"mpAmount"));
  }

private:
  TPtr<TFilterDeviceParameter> mpAmount;
};

// Copies its gain parameter into a plain member and scales by it: what a simple native effect
// does per block.
class TPassThroughBenchDevice : public TDspDevice {
public:
  explicit TPassThroughBenchDevice(TFilterDevice* document) : TDspDevice(document, kSleepAtOnce) {}
  void Process(float* left, float* right, int frames) override {
    for (int i = 0; i < frames; ++i) {
      left[i] *= mGain;
      right[i] *= mGain;
    }
  }
  float mGain = 1.0f;
};

struct TDspDeviceBenchSetup {
  TDspDeviceBenchSetup() : mLeft(kDspDeviceBenchFrames, 0.25f), mRight(kDspDeviceBenchFrames, 0.25f) {
    EngineBenchEngine();
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpDocument = TPtr<TDspDeviceBenchDocument>(new TDspDeviceBenchDocument());
    mpDevice = TPtr<TPassThroughBenchDevice>(new TPassThroughBenchDevice(mpDocument.Get()));
    mpDevice->ChangeMaxBlockSize(kDspDeviceBenchFrames);
  }
  TPtr<TDspDeviceBenchDocument> mpDocument;
  TPtr<TPassThroughBenchDevice> mpDevice;
  std::vector<float> mLeft;
  std::vector<float> mRight;
};

TDspDeviceBenchSetup& DspDeviceBenchSetup() {
  static TDspDeviceBenchSetup setup;
  return setup;
}

void BM_DspDeviceBareProcess(benchmark::State& state) {
  TDspDeviceBenchSetup& setup = DspDeviceBenchSetup();
  for (auto _ : state) {
    setup.mpDevice->Process(setup.mLeft.data(), setup.mRight.data(), kDspDeviceBenchFrames);
    benchmark::DoNotOptimize(setup.mLeft.data());
  }
}
BENCHMARK(BM_DspDeviceBareProcess);

void BM_DspDeviceProcessBlock(benchmark::State& state) {
  TDspDeviceBenchSetup& setup = DspDeviceBenchSetup();
  TDspDevice& device = *setup.mpDevice;
  const int changes = static_cast<int>(state.range(0));
  const TScopedThreadRole audio(kThreadRoleAudio);
  device.SetLatencyOffset(0);
  for (auto _ : state) {
    for (int change = 0; change < changes; ++change) {
      // 16, 64, 112, 160 frames into the block.
      device.SetLatencyOffset(16 + 48 * change);
      device.SetParameterNormalizedAt(1, 0.1f * static_cast<float>(change), 0);
    }
    device.SetLatencyOffset(0);
    if (device.SelectActivityTest()(&device, true)) {
      device.ProcessBlock(true, setup.mLeft.data(), setup.mRight.data(), kDspDeviceBenchFrames);
    }
    benchmark::DoNotOptimize(setup.mLeft.data());
  }
}
BENCHMARK(BM_DspDeviceProcessBlock)->Arg(0)->Arg(4);

}  // namespace
