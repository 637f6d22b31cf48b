// The Bus Compressor's Process over 256 frames of a loud tone, against a straight loop of the
// same two detector stages (two biquads, one square root, two logarithms and two exponentials
// per frame) and look-ahead ring on the same buffers, without meters or side chain.

#include "bench/model/ModelBenchFramework.h"
#include "devices/dynamics/BusCompressorDspDevice.h"
#include "devices/dynamics/BusCompressorStage.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "model/devices/dynamics/BusCompressorDevice.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/engine/PlayerModule.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Times the compressor device against a hand-written loop of its two gain stages and a look-ahead
// delay. Both take the same tone from a shared setup, which is built on first use. Each iteration
// first restores the buffers from the untouched source, because the work is done in place. That
// copy sits inside both timed loops and so adds the same cost to each.
constexpr int kBusCompressorBenchFrames = 256;

struct TBusCompressorBenchSetup {
  TBusCompressorBenchSetup()
      : mSource(kBusCompressorBenchFrames), mLeft(kBusCompressorBenchFrames), mRight(kBusCompressorBenchFrames) {
    StartModelBenchFramework();
    CreatePlayerPrefs();
    for (int i = 0; i < kBusCompressorBenchFrames; ++i) {
      mSource[static_cast<std::size_t>(i)] = static_cast<float>(25000.0 * std::sin(i * 0.11));
    }
    mpDocument = TPtr<TBusCompressorDevice>(new TBusCompressorDevice());
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpDevice = TPtr<TBusCompressorDspDevice>(new TBusCompressorDspDevice(mpDocument.Get()));
  }
  // Without this, an iteration would compress the output of the one before, and the level reaching
  // the detectors would drift away from the loud tone.
  void Refill() {
    std::copy(mSource.begin(), mSource.end(), mLeft.begin());
    std::copy(mSource.begin(), mSource.end(), mRight.begin());
  }
  TPtr<TBusCompressorDevice> mpDocument;
  TPtr<TBusCompressorDspDevice> mpDevice;
  std::vector<float> mSource;
  std::vector<float> mLeft;
  std::vector<float> mRight;
};

TBusCompressorBenchSetup& BusCompressorBenchSetup() {
  static TBusCompressorBenchSetup setup;
  return setup;
}

// The baseline: the two stages' arithmetic and a 44-sample ring in one loop.
void BM_BusCompressorReferenceLoop(benchmark::State& state) {
  TBusCompressorBenchSetup& setup = BusCompressorBenchSetup();
  const TBusCompressorDspDevice& device = *setup.mpDevice;
  // The stages are taken by value from the device, so the loop advances its own copies and starts
  // with the coefficients the device has set up.
  TBusCompressorStage a = device.StageA();
  TBusCompressorStage b = device.StageB();
  constexpr int kRing = 64;
  std::vector<float> ringLeft(kRing, 0.0f);
  std::vector<float> ringRight(kRing, 0.0f);
  int position = 0;
  // These carry the last output across block borders, as the ring and its position do; they are
  // zero just before the very first frame.
  double feedbackLeft = 0.0;
  double feedbackRight = 0.0;
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    setup.Refill();
    float* left = setup.mLeft.data();
    float* right = setup.mRight.data();
    for (int i = 0; i < kBusCompressorBenchFrames; ++i) {
      // The buffers hold samples on a 16-bit scale while the stages get values around 1: the
      // tone's peak of 25000 becomes about 0.763.
      const double xl = left[i] * (1.0f / 32767.0f);
      const double xr = right[i] * (1.0f / 32767.0f);
      // The first stage looks at the input, the second at the previous frame's output before the
      // delay. The stronger reduction wins and is then squared: gains of 0.8 and 0.5 give 0.5, and
      // so a final gain of 0.25.
      const double lower = std::min(a.RmsGain(xl, xr), b.PeakGain(feedbackLeft, feedbackRight));
      const double gain = lower * lower;
      feedbackLeft = gain * xl;
      feedbackRight = gain * xr;
      // The mask wraps negative positions because the ring size is a power of two: at position 10,
      // (10 - 44) & 63 is 30, the slot written 44 frames earlier. The gain comes from the current
      // input but is applied to that older sample, so it reacts before a peak leaves the ring. The
      // first 44 frames read the initial zeros.
      const int read = (position - 44) & (kRing - 1);
      const float dl = ringLeft[static_cast<std::size_t>(read)];
      const float dr = ringRight[static_cast<std::size_t>(read)];
      ringLeft[static_cast<std::size_t>(position)] = left[i];
      ringRight[static_cast<std::size_t>(position)] = right[i];
      position = (position + 1) & (kRing - 1);
      left[i] = static_cast<float>(gain * dl);
      right[i] = static_cast<float>(gain * dr);
    }
    // Together with the clobber below, this makes the compiler treat the buffers as used, so the
    // stores cannot be dropped.
    benchmark::DoNotOptimize(left);
    benchmark::DoNotOptimize(right);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBusCompressorBenchFrames);
}
BENCHMARK(BM_BusCompressorReferenceLoop);

void BM_BusCompressorProcess(benchmark::State& state) {
  TBusCompressorBenchSetup& setup = BusCompressorBenchSetup();
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    setup.Refill();
    setup.mpDevice->Process(setup.mLeft.data(), setup.mRight.data(), kBusCompressorBenchFrames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBusCompressorBenchFrames);
}
BENCHMARK(BM_BusCompressorProcess);

}  // namespace
