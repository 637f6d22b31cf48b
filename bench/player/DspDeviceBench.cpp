// The audio device's block protocol around a pass-through Process (256 frames, without and
// with four scheduled parameter changes), against that Process called bare on the same
// buffers; a track mixer's pre and post stage, settled and ramping, against one
// ScaleStereoBuffers over the same buffers; a chain of 16 sleeping devices against an empty
// chain.

#include "base/threads/CommandScheduler.h"
#include "base/threads/ThreadManager.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "dsp/audio/BufferArithmetic.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "model/tracks/TrackMixerDevice.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerTrackMixerDspDevice.h"
#include "player/engine/PlayerEngine.h"

#include <benchmark/benchmark.h>

#include <vector>

// Each benchmark times one call path over 256-frame stereo buffers that are processed in place, so
// what one iteration writes is the next one's input. The device pair and the mixer pair each share
// a setup built on first use, which keeps construction outside the timed loops but carries buffers
// and device state from one run to the next. The setups enter the audio thread role only while
// they construct, so benchmarks that need the role enter it again themselves. The chain benchmark
// builds everything locally on each run.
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
  // Multiplies in place. With the gain at 1.0 the buffers stay at 0.25 however many iterations
  // run, so the bare and the block benchmark work on the same values.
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
  // Declared before the device so that it is destroyed after it: members go in reverse order, and
  // the device was built on a raw pointer to this document.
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
  // The device is shared between runs, so each run begins from a known offset.
  device.SetLatencyOffset(0);
  for (auto _ : state) {
    for (int change = 0; change < changes; ++change) {
      // 16, 64, 112, 160 frames into the block.
      device.SetLatencyOffset(16 + 48 * change);
      // The offset set just above belongs to this change, so the order of the two calls matters.
      // With four changes the values are 0, 0.1, 0.2 and 0.3, and the last offset, 160, still lies
      // inside the 256-frame block.
      device.SetParameterNormalizedAt(1, 0.1f * static_cast<float>(change), 0);
    }
    // Back to the block's start before it is processed. This also runs with no changes, so both
    // arguments pay for it.
    device.SetLatencyOffset(0);
    // The test is selected anew in each iteration, so the selection is part of the measured time.
    // When it returns false the block is skipped and the buffers stay untouched.
    if (device.SelectActivityTest()(&device, true)) {
      device.ProcessBlock(true, setup.mLeft.data(), setup.mRight.data(), kDspDeviceBenchFrames);
    }
    benchmark::DoNotOptimize(setup.mLeft.data());
  }
}
BENCHMARK(BM_DspDeviceProcessBlock)->Arg(0)->Arg(4);

struct TTrackMixerBenchSetup {
  TTrackMixerBenchSetup() : mLeft(kDspDeviceBenchFrames, 0.25f), mRight(kDspDeviceBenchFrames, 0.25f) {
    EngineBenchEngine();
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpDocument = TPtr<TTrackMixerDevice>(new TTrackMixerDevice());
    mpMixer = TPtr<TPlayerTrackMixerDspDevice>(new TPlayerTrackMixerDspDevice(mpDocument.Get()));
    mpMixer->ChangeMaxBlockSize(kDspDeviceBenchFrames);
  }
  TPtr<TTrackMixerDevice> mpDocument;
  TPtr<TPlayerTrackMixerDspDevice> mpMixer;
  std::vector<float> mLeft;
  std::vector<float> mRight;
};

TTrackMixerBenchSetup& TrackMixerBenchSetup() {
  static TTrackMixerBenchSetup setup;
  return setup;
}

void BM_TrackMixerBaselineScale(benchmark::State& state) {
  TTrackMixerBenchSetup& setup = TrackMixerBenchSetup();
  const TScopedFlushToZero flushToZero;
  int flip = 0;
  for (auto _ : state) {
    // Alternating gains keep the levels where they are.
    ScaleStereoBuffers(setup.mLeft.data(), setup.mRight.data(), kDspDeviceBenchFrames,
                       (++flip & 1) != 0 ? 0.5f : 2.0f);
    benchmark::DoNotOptimize(setup.mLeft.data());
  }
}
BENCHMARK(BM_TrackMixerBaselineScale);

// Argument 0: settled gains; 1: volume and panning ramping in every block.
void BM_TrackMixerPreAndPostStage(benchmark::State& state) {
  TTrackMixerBenchSetup& setup = TrackMixerBenchSetup();
  TPlayerTrackMixerDspDevice& mixer = *setup.mpMixer;
  const bool ramping = state.range(0) != 0;
  const TScopedThreadRole audio(kThreadRoleAudio);
  // The stages get the same buffers in every iteration, so falling levels could reach the denormal
  // range, where arithmetic can be much slower; flushing to zero keeps that out of the timing.
  const TScopedFlushToZero flushToZero;
  // Set without a ramp, because the shared mixer may still hold targets from an earlier run.
  mixer.mVolume.SetImmediately(0.8f);
  mixer.mPanning.SetPanningImmediately(0.3f);
  int flip = 0;
  for (auto _ : state) {
    if (ramping) {
      // Only this line advances the flip; the panning line reads the same value, so both move
      // together: 0.2 and 0.1 in the first block, 0.9 and 0.8 in the second. Each block thus gets
      // targets that differ from the last ones.
      mixer.mVolume.SetTarget((++flip & 1) != 0 ? 0.2f : 0.9f);
      mixer.mPanning.SetPanning((flip & 1) != 0 ? 0.1f : 0.8f);
    }
    mixer.Process(setup.mLeft.data(), setup.mRight.data(), kDspDeviceBenchFrames);
    mixer.ApplyPostVolumeAndPanning(setup.mLeft.data(), setup.mRight.data(), kDspDeviceBenchFrames);
    benchmark::DoNotOptimize(setup.mLeft.data());
  }
}
BENCHMARK(BM_TrackMixerPreAndPostStage)->Arg(0)->Arg(1);

// Argument: the number of sleeping devices in the chain.
void BM_SleepingDeviceChain(benchmark::State& state) {
  EngineBenchEngine();
  const int count = static_cast<int>(state.range(0));
  const TScopedThreadRole audio(kThreadRoleAudio);
  TPtr<TDspDeviceBenchDocument> document(new TDspDeviceBenchDocument());
  TPtr<TPlayerDspDeviceChain> chain(new TPlayerDspDeviceChain(nullptr, nullptr, nullptr, nullptr, nullptr));
  // Each device is appended at the end, and all share one document. With a count of 0 the loop
  // adds nothing, which gives the empty chain to compare with.
  for (int i = 0; i < count; ++i) {
    chain->InsertDevice(new TPassThroughBenchDevice(document.Get()), i);
  }
  // Silent input, unlike the 0.25 of the other setups, so that no signal gives the devices a
  // reason to wake.
  std::vector<float> left(kDspDeviceBenchFrames, 0.0f);
  std::vector<float> right(kDspDeviceBenchFrames, 0.0f);
  for (auto _ : state) {
    benchmark::DoNotOptimize(chain->Process(false, left.data(), right.data(), kDspDeviceBenchFrames));
  }
}
BENCHMARK(BM_SleepingDeviceChain)->Arg(0)->Arg(16);

}  // namespace
