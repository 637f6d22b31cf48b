// The Repeater's Process over 256 frames while it repeats 1/128 notes (689 frames at 120 BPM)
// of noise, so that most frames crossfade, against a plain loop that records into and replays
// from a capture of the same size without any fade.

#include "bench/model/ModelBenchFramework.h"
#include "devices/delay_reverb/RepeaterDspDevice.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/delay_reverb/RepeaterDevice.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/engine/PlayerModule.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Feeds the same block of noise again and again to the Repeater and to a bare record-and-replay
// loop. A static setup makes the noise once, configures the device and builds its DSP side at a
// fixed tempo. Each benchmark copies the noise into local buffers for every iteration, because
// processing overwrites them, so the cost of that copy is in both results.
constexpr int kRepeaterBenchFrames = 256;
// A whole note at 120 BPM lasts 2 s, or 88200 frames at 44100 Hz; 88200 / 128 = 689.06, cut to
// 689.
constexpr int kRepeaterBenchRepeat = 689;

// Steps a linear congruential generator that wraps at 32 bits and keeps its upper 24 bits, as the
// low bits of such a generator repeat soon. Subtracting 2^23 centres the value and the factor
// scales it to about -30000 to 30000. From state 1 the next state is 1015568748, which gives
// 3967065 - 8388608 = -4421543 and a sample near -15813.
float RepeaterBenchNoise(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return static_cast<float>(static_cast<int32_t>(state >> 8) - (1 << 23)) * (30000.0f / (1 << 23));
}

struct TRepeaterBenchSetup {
  TRepeaterBenchSetup() : mLeft(kRepeaterBenchFrames), mRight(kRepeaterBenchFrames) {
    StartModelBenchFramework();
    CreatePlayerPrefs();
    uint32_t state = 1;
    for (int i = 0; i < kRepeaterBenchFrames; ++i) {
      mLeft[static_cast<std::size_t>(i)] = RepeaterBenchNoise(state);
      mRight[static_cast<std::size_t>(i)] = RepeaterBenchNoise(state);
    }
    mpRepeater = TPtr<TRepeaterDevice>(new TRepeaterDevice());
    mpRepeater->Mode().mValue = 2.0f;
    // The divisor here and the tempo below set the repeat length; kRepeaterBenchRepeat does not
    // follow them and has to be recalculated by hand if either changes.
    mpRepeater->Divisor().mValue = 0.875f;
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpRepeaterDsp = TPtr<TRepeaterDspDevice>(new TRepeaterDspDevice(mpRepeater.Get()));
    mpRepeaterDsp->SetTempo(120.0f);
  }
  TPtr<TRepeaterDevice> mpRepeater;
  TPtr<TRepeaterDspDevice> mpRepeaterDsp;
  std::vector<float> mLeft;
  std::vector<float> mRight;
};

TRepeaterBenchSetup& RepeaterBenchSetup() {
  static TRepeaterBenchSetup setup;
  return setup;
}

// Records while there is room and replays the loop's first 689 frames, without fades.
void BM_RepeaterPlainCopyLoop(benchmark::State& state) {
  TRepeaterBenchSetup& setup = RepeaterBenchSetup();
  // Takes the Repeater's own buffer length so that both touch captures of one size. It must be at
  // least 689, as read runs up to 688 without a check against it.
  const int length = setup.mpRepeaterDsp->BufferLength();
  std::vector<float> captureLeft(static_cast<std::size_t>(length), 0.0f);
  std::vector<float> captureRight(static_cast<std::size_t>(length), 0.0f);
  std::vector<float> left(kRepeaterBenchFrames);
  std::vector<float> right(kRepeaterBenchFrames);
  int write = 0;
  int read = 0;
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    left = setup.mLeft;
    right = setup.mRight;
    for (int i = 0; i < kRepeaterBenchFrames; ++i) {
      // Recording stops for good once the capture is full. Writing comes before reading, so on the
      // first pass, where read equals write, a frame is replayed as it was just recorded.
      if (write < length) {
        captureLeft[static_cast<std::size_t>(write)] = left[static_cast<std::size_t>(i)];
        captureRight[static_cast<std::size_t>(write)] = right[static_cast<std::size_t>(i)];
        ++write;
      }
      left[static_cast<std::size_t>(i)] = captureLeft[static_cast<std::size_t>(read)];
      right[static_cast<std::size_t>(i)] = captureRight[static_cast<std::size_t>(read)];
      // After two blocks read stands at 512; the third reaches 689 after 177 frames, wraps and
      // ends at 79.
      read = read + 1 == kRepeaterBenchRepeat ? 0 : read + 1;
    }
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRepeaterBenchFrames);
}
BENCHMARK(BM_RepeaterPlainCopyLoop);

void BM_RepeaterProcess(benchmark::State& state) {
  TRepeaterBenchSetup& setup = RepeaterBenchSetup();
  std::vector<float> left(kRepeaterBenchFrames);
  std::vector<float> right(kRepeaterBenchFrames);
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    left = setup.mLeft;
    right = setup.mRight;
    // The DSP device is static and carries its capture and position over when the benchmark
    // function is called again, whereas the plain loop starts each call with an empty capture.
    setup.mpRepeaterDsp->Process(left.data(), right.data(), kRepeaterBenchFrames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRepeaterBenchFrames);
}
BENCHMARK(BM_RepeaterProcess);

}  // namespace
