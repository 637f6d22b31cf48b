// The Multitap Delay's Process over 256 frames with one audible tap, settled and with its
// filter frequency ramping, against a plain stereo ring-buffer delay with feedback and a
// biquad low-pass in the loop (the work of one tap).

#include "bench/model/ModelBenchFramework.h"
#include "devices/delay_reverb/MultitapDspDevice.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "dsp/filters/RbjBiquad.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/delay_reverb/MultitapDevice.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/engine/PlayerModule.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times one delay tap in three ways: a hand-written ring buffer, the DSP device at rest, and the
// DSP device with its filter frequency moving. All three take their buffers from one static setup,
// which starts the framework, sets the tap's parameters and only then builds and snaps the DSP
// device from them. The buffers are processed in place and the DSP device keeps its state from one
// benchmark to the next.
constexpr int kMultitapBenchFrames = 256;
// Must stay a power of two (2^18), because positions wrap with a mask of size - 1.
constexpr int kMultitapBenchRing = 262144;
// 4410 and 8820 frames are 100 and 200 ms at 44100 Hz, matching the 100 and 200 given to the tap's
// delay parameters; change them together.
constexpr int kMultitapBenchLeft = 4410;
constexpr int kMultitapBenchRight = 8820;

struct TMultitapBenchSetup {
  TMultitapBenchSetup() : mLeft(kMultitapBenchFrames, 1000.0f), mRight(kMultitapBenchFrames, -1000.0f) {
    StartModelBenchFramework();
    CreatePlayerPrefs();
    mpMultitap = TPtr<TMultitapDevice>(new TMultitapDevice());
    mpMultitap->TapParameter(0, kMultitapDelayLeft).mValue = 100.0f;
    mpMultitap->TapParameter(0, kMultitapDelayRight).mValue = 200.0f;
    mpMultitap->TapParameter(0, kMultitapFilterFreq).mValue = 0.8f;
    // The thread holds the audio role from here to the end of the constructor, so the DSP device
    // is built and snapped under the role in which the benchmarks call Process.
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpDsp = TPtr<TMultitapDspDevice>(new TMultitapDspDevice(mpMultitap.Get()));
    mpDsp->SnapRampables(TDspDevice::kSnapOnWakeUp);
  }
  // Declared before mpDsp and so destroyed after it, since the DSP device is constructed from this
  // object's pointer.
  TPtr<TMultitapDevice> mpMultitap;
  TPtr<TMultitapDspDevice> mpDsp;
  std::vector<float> mLeft;
  std::vector<float> mRight;
};

TMultitapBenchSetup& MultitapBenchSetup() {
  static TMultitapBenchSetup setup;
  return setup;
}

void BM_MultitapPlainRingBufferWithBiquad(benchmark::State& state) {
  TMultitapBenchSetup& setup = MultitapBenchSetup();
  std::vector<float> leftRing(kMultitapBenchRing, 0.0f);
  std::vector<float> rightRing(kMultitapBenchRing, 0.0f);
  TRbjBiquad filter;
  // The cutoff is 0.4 of the 22050 Hz half rate, 8820 Hz; that it equals the right delay in frames
  // is a coincidence.
  filter.SetParameters(0, 22050.0 * 0.4, 44100.0, 0.7071067811865476, 0.0);
  int position = 0;
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    float* left = setup.mLeft.data();
    float* right = setup.mRight.data();
    for (int i = 0; i < kMultitapBenchFrames; ++i) {
      // The mask also wraps negative indices: at position 0 the left read is -4410 & 262143 =
      // 257734.
      const float echoLeft = leftRing[(position - kMultitapBenchLeft) & (kMultitapBenchRing - 1)];
      const float echoRight = rightRing[(position - kMultitapBenchRight) & (kMultitapBenchRing - 1)];
      leftRing[position] = static_cast<float>(filter.ProcessChannelSample(0, left[i] + echoLeft * 0.5f));
      rightRing[position] = static_cast<float>(filter.ProcessChannelSample(1, right[i] + echoRight * 0.5f));
      position = (position + 1) & (kMultitapBenchRing - 1);
      // The echo joins the output only after the ring has stored the dry input plus half the echo.
      // Added earlier, it would be fed back at 1.5 instead of 0.5 and the loop would grow.
      left[i] += echoLeft;
      right[i] += echoRight;
    }
    benchmark::DoNotOptimize(left);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMultitapBenchFrames);
}
BENCHMARK(BM_MultitapPlainRingBufferWithBiquad);

void BM_MultitapProcessSettled(benchmark::State& state) {
  TMultitapBenchSetup& setup = MultitapBenchSetup();
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    setup.mpDsp->Process(setup.mLeft.data(), setup.mRight.data(), kMultitapBenchFrames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMultitapBenchFrames);
}
BENCHMARK(BM_MultitapProcessSettled);

// The frequency target moves every block, so the tap redesigns its filter every frame.
void BM_MultitapProcessRamping(benchmark::State& state) {
  TMultitapBenchSetup& setup = MultitapBenchSetup();
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TScopedFlushToZero flushToZero;
  TFilterDeviceParameter& frequency = setup.mpMultitap->TapParameter(0, kMultitapFilterFreq);
  bool up = false;
  for (auto _ : state) {
    // The first block aims at 0.3, the next at 0.9, and so on. The last target stays in the shared
    // setup, so a benchmark that needs the initial 0.8 has to run before this one, as the
    // registration order has it.
    frequency.AudioValue().SetValue(up ? 0.9f : 0.3f);
    up = !up;
    setup.mpDsp->Process(setup.mLeft.data(), setup.mRight.data(), kMultitapBenchFrames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMultitapBenchFrames);
}
BENCHMARK(BM_MultitapProcessRamping);

}  // namespace
