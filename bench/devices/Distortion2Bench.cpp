// "Distortion 2" (Razor, settled) over 256 frames at 1x and 8x, against a plain clip loop
// (clamp and gain, no curve constants or tone filter) over the same working-rate frames, and
// the bare 8x oversampler round trip of the same block.

#include "bench/model/ModelBenchFramework.h"
#include "devices/distortion/Distortion2DspDevice.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "dsp/fir/Oversampler.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/distortion/Distortion2Device.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/engine/PlayerModule.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Compares a distortion device at two oversampling settings with two cheaper loops that bound
// parts of its cost. The shared setup keeps one prepared device per setting, and the benchmark
// argument selects between them. Device, clip loop and oversampler work in place on the same two
// buffers. Throughput is counted against 256 input frames whatever the internal rate, so the
// figures compare directly.
constexpr int kDistortionBenchFrames = 256;

struct TDistortionBenchSetup {
  // The buffers hold 2048 frames per channel because the clip loop runs over eight times the
  // block; the device and the oversampler use only the first 256. The channels carry tones of
  // different frequency.
  TDistortionBenchSetup() : mLeft(8 * kDistortionBenchFrames), mRight(8 * kDistortionBenchFrames) {
    StartModelBenchFramework();
    CreatePlayerPrefs();
    for (std::size_t i = 0; i < mLeft.size(); ++i) {
      mLeft[i] = static_cast<float>(8000.0 * std::sin(0.05 * static_cast<double>(i)));
      mRight[i] = static_cast<float>(8000.0 * std::sin(0.031 * static_cast<double>(i)));
    }
    for (int index = 0; index < 2; ++index) {
      mpDocuments[index] = TPtr<TDistortion2Device>(new TDistortion2Device());
      mpDocuments[index]->mOversample = index == 1;
      mpDocuments[index]->Drive().mValue = 0.5f;
      mpDocuments[index]->Tone().mValue = 0.7f;
      // The role ends with each turn of the loop, so the second document is again created outside
      // it, like the first.
      const TScopedThreadRole audio(kThreadRoleAudio);
      mpDevices[index] = TPtr<TDistortion2DspDevice>(new TDistortion2DspDevice(mpDocuments[index].Get()));
      // Matches the block length that the benchmark passes to Process; raise both together.
      mpDevices[index]->ChangeMaxBlockSize(kDistortionBenchFrames);
      mpDevices[index]->NotifyPlaybackStarted(0.0);
    }
  }
  TPtr<TDistortion2Device> mpDocuments[2];
  TPtr<TDistortion2DspDevice> mpDevices[2];
  std::vector<float> mLeft;
  std::vector<float> mRight;
};

TDistortionBenchSetup& DistortionBenchSetup() {
  static TDistortionBenchSetup setup;
  return setup;
}

// Argument: 0 for 1x, 1 for 8x.
void BM_Distortion2Process(benchmark::State& state) {
  TDistortionBenchSetup& setup = DistortionBenchSetup();
  // The argument is used directly as an array index, so only 0 and 1 are valid. Another setting
  // needs a larger array in the setup.
  TDistortion2DspDevice& device = *setup.mpDevices[state.range(0)];
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    device.Process(setup.mLeft.data(), setup.mRight.data(), kDistortionBenchFrames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kDistortionBenchFrames);
}
BENCHMARK(BM_Distortion2Process)->Arg(0)->Arg(1);

// The baseline: a plain clip (clamp, gain) over 256 x F frames.
void BM_PlainClipLoop(benchmark::State& state) {
  TDistortionBenchSetup& setup = DistortionBenchSetup();
  // Argument 1 stretches the loop to 2048 frames, the count at the 8x working rate.
  const int frames = (state.range(0) == 1 ? 8 : 1) * kDistortionBenchFrames;
  const float ceiling = 21290.0f;
  for (auto _ : state) {
    for (int i = 0; i < frames; ++i) {
      // The two factors cancel, so repeated in-place passes neither build up nor drain the signal:
      // 8000 goes to 10000 and back to 8000. They stay separate multiplications to keep the work
      // of a gain before and after.
      setup.mLeft[static_cast<std::size_t>(i)] =
          std::clamp(setup.mLeft[static_cast<std::size_t>(i)], -ceiling, ceiling) * 1.25f * 0.8f;
      setup.mRight[static_cast<std::size_t>(i)] =
          std::clamp(setup.mRight[static_cast<std::size_t>(i)], -ceiling, ceiling) * 1.25f * 0.8f;
    }
    benchmark::ClobberMemory();
  }
  // Still 256 for argument 1, so its time per item covers eight working-rate frames.
  state.SetItemsProcessed(state.iterations() * kDistortionBenchFrames);
}
BENCHMARK(BM_PlainClipLoop)->Arg(0)->Arg(1);

// The baseline: the bare 8x oversampler round trip of 256 frames.
void BM_BareOversamplerRoundTrip(benchmark::State& state) {
  TDistortionBenchSetup& setup = DistortionBenchSetup();
  TOversampler oversampler;
  // Both fields are set before Prepare, and preparation stays outside the timed loop.
  oversampler.mFactor = 3;
  oversampler.mMaxBlockSize = kDistortionBenchFrames;
  oversampler.Prepare();
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    // Set again on each pass, before the round trip: the upsampler is called directly with its own
    // count, while Downsample receives no frame count as an argument.
    oversampler.mPendingFrames = kDistortionBenchFrames;
    oversampler.Selected()->UpsampleStereo(setup.mLeft.data(), setup.mRight.data(), oversampler.mBuffer.Left(),
                                           oversampler.mBuffer.Right(), kDistortionBenchFrames);
    oversampler.Downsample(setup.mLeft.data(), setup.mRight.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kDistortionBenchFrames);
}
BENCHMARK(BM_BareOversamplerRoundTrip);

}  // namespace
