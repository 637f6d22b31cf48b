// "Analog Filter" (model "2P K35", settled) over 256 frames at "1x", "2x" and "8x", against the
// bare K35 model's ProcessStereo over the same number of frames at the same internal rate
// (256 × F frames at F × 44100 Hz, without the FIR oversampling).

#include "bench/model/ModelBenchFramework.h"
#include "devices/filters/AnalogFilterDspDevice.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "dsp/filters/va/VAKorg35Filter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/AnalogFilterDevice.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/engine/PlayerModule.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Times the filter device at a chosen oversampling factor and, as a baseline, the bare filter
// model doing the same number of internal frames. One setup object, built on first use, holds a
// document and device per factor plus the stereo buffers both benchmarks work on. The benchmark
// argument is the index into that setup, and the baseline turns it into the factor.
constexpr int kAnalogFilterBenchFrames = 256;

struct TAnalogFilterBenchSetup {
  // Eight blocks long because the baseline at factor 8 runs over 8 × 256 = 2048 frames in one
  // call; the device benchmark uses just the first 256.
  TAnalogFilterBenchSetup() : mLeft(8 * kAnalogFilterBenchFrames), mRight(8 * kAnalogFilterBenchFrames) {
    StartModelBenchFramework();
    CreatePlayerPrefs();
    for (std::size_t i = 0; i < mLeft.size(); ++i) {
      mLeft[i] = static_cast<float>(8000.0 * std::sin(0.05 * static_cast<double>(i)));
      mRight[i] = static_cast<float>(8000.0 * std::sin(0.031 * static_cast<double>(i)));
    }
    // The order matters: index n stands for the factor 2^n, which the baseline relies on when it
    // shifts 1 by the same argument.
    const TOversampler::TFactor factors[] = {TOversampler::TFactor::kOff, TOversampler::TFactor::k2x,
                                             TOversampler::TFactor::k4x, TOversampler::TFactor::k8x};
    for (int index = 0; index < 4; ++index) {
      mpDocuments[index] = TPtr<TAnalogFilterDevice>(new TAnalogFilterDevice());
      mpDocuments[index]->mOversamplingFactor.SetEnumValue(factors[index]);
      mpDocuments[index]->Cutoff().mValue = 0.5f;
      mpDocuments[index]->Resonance().mValue = 0.5f;
      // The audio role lasts for the rest of this loop pass, so the next document is again created
      // and set up outside it.
      const TScopedThreadRole audio(kThreadRoleAudio);
      mpDevices[index] = TPtr<TAnalogFilterDspDevice>(new TAnalogFilterDspDevice(mpDocuments[index].Get()));
      mpDevices[index]->ChangeMaxBlockSize(kAnalogFilterBenchFrames);
      mpDevices[index]->NotifyPlaybackStarted(0.0);
    }
  }
  TPtr<TAnalogFilterDevice> mpDocuments[4];
  TPtr<TAnalogFilterDspDevice> mpDevices[4];
  std::vector<float> mLeft;
  std::vector<float> mRight;
};

TAnalogFilterBenchSetup& AnalogFilterBenchSetup() {
  // A function-local static is built once, on the first call, ahead of the timed loop. The library
  // may call a benchmark function several times to settle its iteration count, and those calls
  // reuse the same devices.
  static TAnalogFilterBenchSetup setup;
  return setup;
}

// Argument: the factor index (0 "1x", 1 "2x", 3 "8x").
void BM_AnalogFilterProcess(benchmark::State& state) {
  TAnalogFilterBenchSetup& setup = AnalogFilterBenchSetup();
  TAnalogFilterDspDevice& device = *setup.mpDevices[state.range(0)];
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    device.Process(setup.mLeft.data(), setup.mRight.data(), kAnalogFilterBenchFrames);
    benchmark::ClobberMemory();
  }
  // Counts outer frames, not oversampled ones. The baseline does the same, so the items per second
  // of both compare directly for one argument.
  state.SetItemsProcessed(state.iterations() * kAnalogFilterBenchFrames);
}
BENCHMARK(BM_AnalogFilterProcess)->Arg(0)->Arg(1)->Arg(3);

// The baseline: the model alone at F × 44100 Hz over F × 256 frames.
void BM_BareK35ProcessStereo(benchmark::State& state) {
  TAnalogFilterBenchSetup& setup = AnalogFilterBenchSetup();
  // Argument 3 gives 1 << 3 = 8, hence a rate of 352800 Hz and 2048 frames per pass.
  const int factor = 1 << state.range(0);
  TVAKorg35Filter k35;
  SetAnalogFilterLevels(k35);
  // The cutoff and resonance repeat the 0.5 settings of the documents, with the cutoff converted
  // to Hz for the bare model.
  k35.SetParameters(0, AnalogFilterCutoffHz(0.5f), factor * 44100.0, 0.5, 0.0);
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    k35.ProcessStereo(setup.mLeft.data(), setup.mRight.data(), factor * kAnalogFilterBenchFrames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kAnalogFilterBenchFrames);
}
BENCHMARK(BM_BareK35ProcessStereo)->Arg(0)->Arg(1)->Arg(3);

}  // namespace
