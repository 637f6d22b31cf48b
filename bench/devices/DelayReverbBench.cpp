// The Delay's and the Reverb's Process over 256 frames against plain loops of the same work:
// a two-line ring-buffer delay with feedback at the same lengths, and an eight-comb,
// four-all-pass loop per channel at the Reverb's lengths.

#include "bench/model/ModelBenchFramework.h"
#include "devices/delay_reverb/DelayDspDevice.h"
#include "devices/delay_reverb/ReverbDspDevice.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/delay_reverb/DelayDevice.h"
#include "model/devices/delay_reverb/ReverbDevice.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/engine/PlayerModule.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Four benchmarks, a plain loop and a device call for each of two effects, work in place on the
// one pair of buffers held by a shared setup. The setup builds both documents and both devices
// once, on first use. The plain loops keep their delay lines in local variables, allocated and
// zeroed before timing starts, so a run of them begins with empty lines. Throughput is counted in
// stereo frames.
constexpr int kDelayBenchFrames = 256;
// Must stay a power of two, since the positions wrap with a mask, and must be longer than both
// delays. At 4 bytes a sample it takes 1 MiB per channel.
constexpr int kDelayBenchRing = 262144;
// At 44.1 kHz, 4410 and 8820 frames are the 100 ms and 200 ms given to the document below; change
// them together.
constexpr int kDelayBenchLeft = 4410;
constexpr int kDelayBenchRight = 8820;

struct TDelayReverbBenchSetup {
  TDelayReverbBenchSetup() : mLeft(kDelayBenchFrames, 1000.0f), mRight(kDelayBenchFrames, -1000.0f) {
    StartModelBenchFramework();
    CreatePlayerPrefs();
    mpDelay = TPtr<TDelayDevice>(new TDelayDevice());
    mpDelay->LDelay().mValue = 100.0f;
    mpDelay->RDelay().mValue = 200.0f;
    mpReverb = TPtr<TReverbDevice>(new TReverbDevice());
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpDelayDsp = TPtr<TDelayDspDevice>(new TDelayDspDevice(mpDelay.Get()));
    // Comes after the delay times are set and before any block is processed, so that the timed
    // passes do not include a glide to the starting values.
    mpDelayDsp->SnapRampables(TDspDevice::kSnapOnWakeUp);
    mpReverbDsp = TPtr<TReverbDspDevice>(new TReverbDspDevice(mpReverb.Get()));
  }
  TPtr<TDelayDevice> mpDelay;
  TPtr<TReverbDevice> mpReverb;
  TPtr<TDelayDspDevice> mpDelayDsp;
  TPtr<TReverbDspDevice> mpReverbDsp;
  std::vector<float> mLeft;
  std::vector<float> mRight;
};

TDelayReverbBenchSetup& DelayReverbBenchSetup() {
  static TDelayReverbBenchSetup setup;
  return setup;
}

void BM_DelayPlainRingBuffer(benchmark::State& state) {
  TDelayReverbBenchSetup& setup = DelayReverbBenchSetup();
  std::vector<float> leftRing(kDelayBenchRing, 0.0f);
  std::vector<float> rightRing(kDelayBenchRing, 0.0f);
  int position = 0;
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    float* left = setup.mLeft.data();
    float* right = setup.mRight.data();
    for (int i = 0; i < kDelayBenchFrames; ++i) {
      // The read comes before the write, so the slot holds what was stored 4410 frames earlier. At
      // position 0 the index is -4410, which the mask turns into 257734.
      const float echoLeft = leftRing[(position - kDelayBenchLeft) & (kDelayBenchRing - 1)];
      const float echoRight = rightRing[(position - kDelayBenchRight) & (kDelayBenchRing - 1)];
      // Only the scaled echo goes back into the line, while the output below gets it at full
      // level. Factors below 1 make the repeats die away: on the right an echo of 1000 returns as
      // 300, then 90.
      leftRing[position] = left[i] + echoLeft * 0.15f;
      rightRing[position] = right[i] + echoRight * 0.3f;
      position = (position + 1) & (kDelayBenchRing - 1);
      left[i] += echoLeft;
      right[i] += echoRight;
    }
    benchmark::DoNotOptimize(left);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kDelayBenchFrames);
}
BENCHMARK(BM_DelayPlainRingBuffer);

void BM_DelayProcess(benchmark::State& state) {
  TDelayReverbBenchSetup& setup = DelayReverbBenchSetup();
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    setup.mpDelayDsp->Process(setup.mLeft.data(), setup.mRight.data(), kDelayBenchFrames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kDelayBenchFrames);
}
BENCHMARK(BM_DelayProcess);

// One channel of a comb and all-pass reverb: the eight combs run in parallel on the same input and
// are summed, then the four all-pass stages run in series on that sum. The loops use literal
// counts, so adding a stage means changing the tables, the arrays and the loops together.
struct TPlainCombs {
  static constexpr int kLengths[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static constexpr int kAllPasses[4] = {556, 441, 341, 225};
  TPlainCombs() {
    for (int c = 0; c < 8; ++c) {
      mCombs[c].assign(static_cast<std::size_t>(kLengths[c]), 0.0f);
    }
    for (int a = 0; a < 4; ++a) {
      mAllPass[a].assign(static_cast<std::size_t>(kAllPasses[a]), 0.0f);
    }
  }
  float Run(float input) {
    float sum = 0.0f;
    for (int c = 0; c < 8; ++c) {
      float& sample = mCombs[c][static_cast<std::size_t>(mCombPos[c])];
      // A copy is needed because sample is a reference into the line and is overwritten two lines
      // down. Reading and writing the same slot makes the delay exactly the line's length.
      const float out = sample;
      // A one-pole low-pass in the feedback path, so high frequencies fade faster. Its weights add
      // up to 1, which leaves 0.812 as the loop gain for a steady signal and makes the tail decay.
      mStore[c] = out * 0.92f + mStore[c] * 0.08f;
      sample = input + mStore[c] * 0.812f;
      // The lengths are not powers of two, so the position wraps by comparison instead of a mask.
      mCombPos[c] = mCombPos[c] + 1 == kLengths[c] ? 0 : mCombPos[c] + 1;
      sum += out;
    }
    for (int a = 0; a < 4; ++a) {
      float& sample = mAllPass[a][static_cast<std::size_t>(mAllPassPos[a])];
      const float b = sample;
      // The line must store the incoming sum before it is replaced by the output. With an empty
      // line an input of 1 gives -1 at once, then 1 after a full length and 0.5 after another.
      sample = sum + b * 0.5f;
      sum = b - sum;
      mAllPassPos[a] = mAllPassPos[a] + 1 == kAllPasses[a] ? 0 : mAllPassPos[a] + 1;
    }
    return sum;
  }
  std::vector<float> mCombs[8];
  std::vector<float> mAllPass[4];
  float mStore[8] = {};
  int mCombPos[8] = {};
  int mAllPassPos[4] = {};
};

void BM_ReverbPlainCombLoop(benchmark::State& state) {
  TDelayReverbBenchSetup& setup = DelayReverbBenchSetup();
  TPlainCombs leftRoom;
  TPlainCombs rightRoom;
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    float* left = setup.mLeft.data();
    float* right = setup.mRight.data();
    for (int i = 0; i < kDelayBenchFrames; ++i) {
      // The mono input is taken before either channel is overwritten. Both rooms start empty and
      // have equal lengths, so they return equal values, yet the work of two channels is done.
      const float input = (left[i] + right[i]) * 0.01f;
      const float outLeft = leftRoom.Run(input);
      const float outRight = rightRoom.Run(input);
      left[i] = outLeft * 0.85f + left[i] + outRight * 0.15f;
      right[i] = outRight * 0.85f + right[i] + outLeft * 0.15f;
    }
    benchmark::DoNotOptimize(left);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kDelayBenchFrames);
}
BENCHMARK(BM_ReverbPlainCombLoop);

void BM_ReverbProcess(benchmark::State& state) {
  TDelayReverbBenchSetup& setup = DelayReverbBenchSetup();
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    setup.mpReverbDsp->Process(setup.mLeft.data(), setup.mRight.data(), kDelayBenchFrames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kDelayBenchFrames);
}
BENCHMARK(BM_ReverbProcess);

}  // namespace
