// "Filter 2" over 256 frames, settled (each bank filters its block with fixed values) and
// ramping (the cutoff glides frame by frame), against the two banks called directly with fixed
// values on the same buffers.

#include "bench/model/ModelBenchFramework.h"
#include "devices/filters/Filter2DspDevice.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "dsp/filters/legacy/FilterBank2.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/Filter2Device.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/engine/PlayerModule.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Times a filter device with a still and with a moving cutoff, next to a baseline that calls two
// filter banks without the device around them. One setup, built on first use, owns the document,
// the device, the banks and the buffers, and the benchmarks process those buffers in place. The
// difference between the baseline and the still case shows what the device adds; the difference
// between the two device cases shows what the glide costs.
constexpr int kLegacyFilterBenchFrames = 256;

struct TLegacyFilterBenchSetup {
  TLegacyFilterBenchSetup() : mLeft(kLegacyFilterBenchFrames), mRight(kLegacyFilterBenchFrames) {
    StartModelBenchFramework();
    CreatePlayerPrefs();
    for (int i = 0; i < kLegacyFilterBenchFrames; ++i) {
      mLeft[static_cast<std::size_t>(i)] = static_cast<float>(8000.0 * std::sin(0.05 * i));
      mRight[static_cast<std::size_t>(i)] = static_cast<float>(8000.0 * std::sin(0.031 * i));
    }
    mpDocument = TPtr<TFilter2Device>(new TFilter2Device());
    // The baseline passes the same 64 and 40 as literals, so a change here must be made there too.
    mpDocument->Cutoff().mValue = 64.0f;
    mpDocument->Resonance().mValue = 40.0f;
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpDevice = TPtr<TFilter2DspDevice>(new TFilter2DspDevice(mpDocument.Get()));
  }
  TPtr<TFilter2Device> mpDocument;
  TPtr<TFilter2DspDevice> mpDevice;
  // One bank per channel, kept apart from the device. They live in the setup, so the baseline does
  // not time their construction.
  TFilterBank2 mLeftBank;
  TFilterBank2 mRightBank;
  std::vector<float> mLeft;
  std::vector<float> mRight;
  bool mUp = false;
};

TLegacyFilterBenchSetup& LegacyFilterBenchSetup() {
  static TLegacyFilterBenchSetup setup;
  return setup;
}

// The baseline: both banks with fixed values.
void BM_LegacyFilterPlainBanks(benchmark::State& state) {
  TLegacyFilterBenchSetup& setup = LegacyFilterBenchSetup();
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    setup.mLeftBank.ProcessBlock(64.0f, 40.0f, setup.mLeft.data(), kLegacyFilterBenchFrames);
    setup.mRightBank.ProcessBlock(64.0f, 40.0f, setup.mRight.data(), kLegacyFilterBenchFrames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kLegacyFilterBenchFrames);
}
BENCHMARK(BM_LegacyFilterPlainBanks);

// Argument 0: settled; 1: ramping (the cutoff target moves away again before every block).
void BM_Filter2Process(benchmark::State& state) {
  TLegacyFilterBenchSetup& setup = LegacyFilterBenchSetup();
  const bool ramping = state.range(0) == 1;
  const TScopedThreadRole audio(kThreadRoleAudio);
  TFilter2Device& document = *setup.mpDocument;
  const TScopedFlushToZero flushToZero;
  // Only the settled case needs this, before the timed loop; the ramping case moves its target on
  // every pass anyway.
  if (!ramping) {
    setup.mpDevice->NotifyPlaybackStarted(0.0);
  }
  for (auto _ : state) {
    if (ramping) {
      // Flipping the flag makes the target differ from the last one on every pass: 100, 30, 100
      // and so on. A repeated value would let the glide end and the pass would measure the settled
      // path. Resonance is left alone, so only one parameter moves.
      setup.mUp = !setup.mUp;
      // Written through the audio value while this thread holds the audio role, unlike the setup,
      // which sets mValue before the device exists.
      document.Cutoff().AudioValue().SetValue(setup.mUp ? 100.0f : 30.0f);
    }
    setup.mpDevice->Process(setup.mLeft.data(), setup.mRight.data(), kLegacyFilterBenchFrames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kLegacyFilterBenchFrames);
}
BENCHMARK(BM_Filter2Process)->Arg(0)->Arg(1);

}  // namespace
