// The Compressor's Process over 256 frames of a loud tone (the gain law computes on every
// frame), against a straight loop of the same envelope follower, gain law, gain glide and
// look-ahead ring on the same buffers, without meters or side chain.

#include "bench/model/ModelBenchFramework.h"
#include "devices/dynamics/CompressorDspDevice.h"
#include "dsp/audio/EnvelopeFollower.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/CompressorDevice.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/engine/PlayerModule.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Two benchmarks share one setup, built on first use, which holds a source tone, two work buffers
// and a compressor device on its document. A timed pass first copies the tone back into the
// buffers and then compresses them in place, with a hand-written loop in one benchmark and the
// device in the other. Threshold and ratio reach both sides from the same constants, so a change
// to either keeps the comparison fair. Throughput is counted in stereo frames, not in single
// samples.
constexpr int kCompressorBenchFrames = 256;
constexpr float kCompressorBenchThreshold = 11.0f;
constexpr float kCompressorBenchRatio = 4.0f;

struct TCompressorBenchSetup {
  TCompressorBenchSetup()
      : mSource(kCompressorBenchFrames), mLeft(kCompressorBenchFrames), mRight(kCompressorBenchFrames) {
    StartModelBenchFramework();
    CreatePlayerPrefs();
    for (int i = 0; i < kCompressorBenchFrames; ++i) {
      mSource[static_cast<std::size_t>(i)] = static_cast<float>(20000.0 * std::sin(i * 0.05));
    }
    mpDocument = TPtr<TCompressorDevice>(new TCompressorDevice());
    // Threshold and ratio are in place before the device is constructed on the document. Only that
    // construction runs under the audio role.
    mpDocument->LogThreshold().mValue = kCompressorBenchThreshold;
    mpDocument->Ratio().mValue = kCompressorBenchRatio;
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpDevice = TPtr<TCompressorDspDevice>(new TCompressorDspDevice(mpDocument.Get()));
  }
  // Undoes the in-place work of the pass before; without it a pass would compress its own output.
  // Both benchmarks time this copy, so it weighs on them equally.
  void Refill() {
    std::copy(mSource.begin(), mSource.end(), mLeft.begin());
    std::copy(mSource.begin(), mSource.end(), mRight.begin());
  }
  // Declared before the device, which is built on a pointer to this document, so the device is
  // destroyed first.
  TPtr<TCompressorDevice> mpDocument;
  TPtr<TCompressorDspDevice> mpDevice;
  std::vector<float> mSource;
  std::vector<float> mLeft;
  std::vector<float> mRight;
};

TCompressorBenchSetup& CompressorBenchSetup() {
  static TCompressorBenchSetup setup;
  return setup;
}

// The baseline: detector, gain law, glide and a 88-sample ring in one loop.
void BM_CompressorReferenceLoop(benchmark::State& state) {
  TCompressorBenchSetup& setup = CompressorBenchSetup();
  TEnvelopeFollower envelope;
  envelope.SetAttack(44100.0, 0.1);
  envelope.SetRelease(44100.0, 10.0);
  constexpr int kRing = 128;
  std::vector<float> ringLeft(kRing, 0.0f);
  std::vector<float> ringRight(kRing, 0.0f);
  int position = 0;
  float gain = 1.0f;
  const double threshold = kCompressorBenchThreshold;
  const double ratio = kCompressorBenchRatio;
  // The threshold is a base-2 logarithm of the sample amplitude: 11 gives 2048.
  const double thresholdLevel = std::exp2(threshold);
  const float makeup = 1.4125376f;
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    setup.Refill();
    float* left = setup.mLeft.data();
    float* right = setup.mRight.data();
    for (int i = 0; i < kCompressorBenchFrames; ++i) {
      const double s = envelope.Step(std::fabs(0.5 * static_cast<double>(left[i] + right[i])));
      // Converts to log2 to match the threshold. If s is zero the level is minus infinity, the
      // test below fails and the target stays 1.
      const double level = std::log10(s) * 3.321928094887362;
      float target = 1.0f;
      if (level > threshold) {
        // The weights, here 12 and 4, add up to 16, so at the threshold, where both terms are 1,
        // the target is 1 and the gain has no step. For s = 20000 the level is 14.29, curve about
        // 0.784 and the target about 0.614.
        const double curve = (threshold + (level - threshold) / (ratio * ratio)) / level;
        target = static_cast<float>(((16.0 - ratio) * curve + ratio * thresholdLevel / s) * 0.0625);
      }
      gain = (target - gain) * 0.25f + gain;
      // Masking needs a power-of-two ring and also wraps negative indices: position 0 reads slot
      // 40. The gain follows the current input but is applied to audio 88 frames old, so it can
      // settle before a peak comes out.
      const int read = (position - 88) & (kRing - 1);
      const float dl = ringLeft[static_cast<std::size_t>(read)];
      const float dr = ringRight[static_cast<std::size_t>(read)];
      ringLeft[static_cast<std::size_t>(position)] = left[i];
      ringRight[static_cast<std::size_t>(position)] = right[i];
      position = (position + 1) & (kRing - 1);
      left[i] = dl * gain * makeup;
      right[i] = dr * gain * makeup;
    }
    benchmark::DoNotOptimize(left);
    benchmark::DoNotOptimize(right);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCompressorBenchFrames);
}
BENCHMARK(BM_CompressorReferenceLoop);

void BM_CompressorProcess(benchmark::State& state) {
  TCompressorBenchSetup& setup = CompressorBenchSetup();
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    setup.Refill();
    setup.mpDevice->Process(setup.mLeft.data(), setup.mRight.data(), kCompressorBenchFrames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCompressorBenchFrames);
}
BENCHMARK(BM_CompressorProcess);

}  // namespace
