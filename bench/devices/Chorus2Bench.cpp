// Chorus 2's Process over 256 frames with the filter "None" and with "LP K35", against a plain
// stereo modulated delay loop on the same buffers: a recursive sine sweeping the cubic read of
// two rings, with feedback and a dry/wet mix, and nothing else.

#include "bench/model/ModelBenchFramework.h"
#include "devices/modulation/Chorus2DspDevice.h"
#include "devices/modulation/ModulatedDelayRead.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/modulation/Chorus2Device.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/engine/PlayerModule.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Times the chorus device with a chosen filter type against a bare modulated delay with feedback.
// A shared setup, built on first use, holds the device, the stereo buffers and the baseline's
// rings and oscillator. Nothing is reset between iterations, so the delay contents and the
// oscillator's phase run on from block to block.
constexpr int kChorus2BenchFrames = 256;

struct TChorus2BenchSetup {
  TChorus2BenchSetup() : mLeft(kChorus2BenchFrames), mRight(kChorus2BenchFrames) {
    StartModelBenchFramework();
    CreatePlayerPrefs();
    mpDocument = TPtr<TChorus2Device>(new TChorus2Device());
    // Matches the 0.4 feedback written into the baseline loop, and is set before the device is
    // built on this document.
    mpDocument->Feedback().mValue = 0.4f;
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpDevice = TPtr<TChorus2DspDevice>(new TChorus2DspDevice(mpDocument.Get()));
    mpDevice->SnapRampables(TDspDevice::kSnapOnPlaybackStart | TDspDevice::kSnapOnWakeUp);
    for (int i = 0; i < kChorus2BenchFrames; ++i) {
      mLeft[i] = static_cast<float>(8000.0 * std::sin(i * 0.05));
      mRight[i] = static_cast<float>(8000.0 * std::cos(i * 0.031));
    }
    mBaselineLeft.SetLength(4925);
    mBaselineRight.SetLength(4925);
    // The step is in radians per frame: one full cycle takes 44100 frames, which is 1 Hz at 44.1
    // kHz. It is set before Prepare is called.
    mLfo.mStep = 2.0 * M_PI / 44100.0;
    mLfo.Prepare();
  }
  TPtr<TChorus2Device> mpDocument;
  TPtr<TChorus2DspDevice> mpDevice;
  std::vector<float> mLeft;
  std::vector<float> mRight;
  TDelayRingBuffer mBaselineLeft;
  TDelayRingBuffer mBaselineRight;
  TRecursiveSineOscillator mLfo;
};

TChorus2BenchSetup& Chorus2BenchSetup() {
  static TChorus2BenchSetup setup;
  return setup;
}

// The baseline: the modulated delay alone, one sine for both channels.
void BM_Chorus2PlainModulatedDelay(benchmark::State& state) {
  TChorus2BenchSetup& setup = Chorus2BenchSetup();
  const TScopedFlushToZero flushToZero;
  TRecursiveSineOscillator& lfo = setup.mLfo;
  for (auto _ : state) {
    float* left = setup.mLeft.data();
    float* right = setup.mRight.data();
    for (int i = 0; i < kChorus2BenchFrames; ++i) {
      // Gets the next sine value from the last two by sin((n+1)w) = 2cos(w)·sin(nw) - sin((n-1)w),
      // so no sine call is needed per frame. The older value has to be shifted before the newer
      // one is replaced.
      const double sine = lfo.mCoefficient * lfo.mY1 - lfo.mY2;
      lfo.mY2 = lfo.mY1;
      lfo.mY1 = sine;
      // Maps a sine of -1 to 1 onto offsets of 2 to 206.8 samples, which stay far inside the ring
      // length of 4925.
      const double offset = (sine + 1.0) * 102.4 + 2.0;
      const double wetLeft = ReadModulatedDelay(setup.mBaselineLeft, offset);
      const double wetRight = ReadModulatedDelay(setup.mBaselineRight, offset);
      // The dry sample has to enter the ring before the mix below overwrites it in place. The
      // feedback factor is below 1, so echoes die away.
      WriteModulatedDelay(setup.mBaselineLeft, wetLeft * 0.4 + left[i]);
      WriteModulatedDelay(setup.mBaselineRight, wetRight * 0.4 + right[i]);
      left[i] = 0.5f * left[i] + 0.5f * static_cast<float>(wetLeft);
      right[i] = 0.5f * right[i] + 0.5f * static_cast<float>(wetRight);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kChorus2BenchFrames);
}
BENCHMARK(BM_Chorus2PlainModulatedDelay);

// Argument: the filter type (0 "None", 2 "LP K35").
void BM_Chorus2Process(benchmark::State& state) {
  TChorus2BenchSetup& setup = Chorus2BenchSetup();
  const TScopedThreadRole audio(kThreadRoleAudio);
  // The filter type and frequency are changed on the existing device's document, so the setup can
  // be shared by both arguments. The frequency is set for "None" as well.
  setup.mpDocument->FilterType().AudioValue().SetValue(static_cast<float>(state.range(0)));
  setup.mpDocument->FilterFreq().AudioValue().SetValue(80.0f);
  // Repeated here because the snap in the setup's constructor ran before these values were
  // changed. It stays outside the timed loop.
  setup.mpDevice->SnapRampables(TDspDevice::kSnapOnPlaybackStart | TDspDevice::kSnapOnWakeUp);
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    setup.mpDevice->Process(setup.mLeft.data(), setup.mRight.data(), kChorus2BenchFrames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kChorus2BenchFrames);
}
BENCHMARK(BM_Chorus2Process)->Arg(0)->Arg(2);

}  // namespace
