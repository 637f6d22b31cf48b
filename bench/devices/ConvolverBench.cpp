// The "Convolver"'s Process over blocks of 256 frames with a 2 s stereo impulse at 44.1 kHz,
// against a direct FFTW3 uniformly partitioned convolution (overlap-save, partitions of 256,
// one frequency-domain delay line per channel) of the same impulse.

#include "bench/model/ModelBenchFramework.h"
#include "devices/delay_reverb/ConvolverDspDevice.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "model/devices/delay_reverb/ConvolverDevice.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/engine/PlayerModule.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

// Times two ways of convolving a stereo block with the same long, decaying noise impulse. The
// baseline keeps one partitioned channel object per side: its constructor transforms the impulse
// once, and its Process then does one forward transform, a sum of spectrum products over the
// partitions and one backward transform per block. The other benchmark hands the same two impulses
// to the device and calls its Process. Impulse preparation happens before the timed loops, so only
// block processing is measured.
constexpr int kConvolverBenchFrames = 256;
constexpr int kConvolverBenchImpulse = 88200;

// Makes repeatable noise: a seed gives the same samples on every run, so both benchmarks convolve
// with equal data, and seeds 1 and 2 make the channels differ. The envelope falls from 1 to about
// 0.05 at the end.
std::vector<float> ConvolverBenchImpulse(int seed) {
  std::vector<float> samples(kConvolverBenchImpulse);
  uint32_t x = 12345u + static_cast<uint32_t>(seed);
  for (int i = 0; i < kConvolverBenchImpulse; ++i) {
    // Unsigned overflow is the intended modulo 2^32. The shift below drops the low bits, which
    // have short periods in such a generator, and leaves 24 bits that map to -0.5 up to just under
    // 0.5.
    x = x * 1664525u + 1013904223u;
    samples[static_cast<std::size_t>(i)] =
        static_cast<float>((static_cast<double>(x >> 8) / 16777216.0 - 0.5) * std::exp(-3.0 * i / kConvolverBenchImpulse));
  }
  return samples;
}

std::vector<float> ConvolverBenchInput(float level) {
  std::vector<float> samples(kConvolverBenchFrames);
  for (int i = 0; i < kConvolverBenchFrames; ++i) {
    samples[static_cast<std::size_t>(i)] = level * std::sin(0.07f * static_cast<float>(i));
  }
  return samples;
}

// One channel of overlap-save with uniform partitions of the block size.
class TPlainPartitionedChannel {
public:
  // Rounds the partition count up: 88200 samples give 345 partitions, the last holding 136 samples
  // and 120 zeros. Members initialize in declaration order, so the buffers exist before the plans
  // that are bound to them. FFTW_MEASURE overwrites those buffers while planning, so the impulse
  // may be written only afterwards.
  explicit TPlainPartitionedChannel(const std::vector<float>& impulse)
      : mPartitions((static_cast<int>(impulse.size()) + kConvolverBenchFrames - 1) / kConvolverBenchFrames),
        mTime(static_cast<float*>(fftwf_malloc(sizeof(float) * kFftSize))),
        mSpectrum(static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * kBins))),
        mForward(fftwf_plan_dft_r2c_1d(kFftSize, mTime, mSpectrum, FFTW_MEASURE)),
        mBackward(fftwf_plan_dft_c2r_1d(kFftSize, mSpectrum, mTime, FFTW_MEASURE)),
        mFilters(static_cast<std::size_t>(mPartitions) * kBins),
        mDelayLine(static_cast<std::size_t>(mPartitions) * kBins),
        mInput(kFftSize, 0.0f) {
    for (int p = 0; p < mPartitions; ++p) {
      std::fill(mTime, mTime + kFftSize, 0.0f);
      for (int i = 0; i < kConvolverBenchFrames; ++i) {
        const std::size_t k = static_cast<std::size_t>(p * kConvolverBenchFrames + i);
        // FFTW does not normalize, so a forward and a backward transform multiply by 512; dividing
        // the impulse here once saves a scaling pass per block. The second half of the buffer
        // stays zero, which overlap-save needs.
        mTime[i] = k < impulse.size() ? impulse[k] / static_cast<float>(kFftSize) : 0.0f;
      }
      fftwf_execute(mForward);
      for (int b = 0; b < kBins; ++b) {
        mFilters[static_cast<std::size_t>(p * kBins + b)] = {mSpectrum[b][0], mSpectrum[b][1]};
      }
    }
  }
  ~TPlainPartitionedChannel() {
    fftwf_destroy_plan(mForward);
    fftwf_destroy_plan(mBackward);
    fftwf_free(mTime);
    fftwf_free(mSpectrum);
  }
  // Takes and writes exactly 256 frames. The delay line and input history start as zeros, so the
  // first blocks are convolved with silence before them.
  void Process(const float* in, float* out) {
    // The transform window is the previous block followed by the new one. The history has its own
    // buffer because the backward transform overwrites mTime.
    std::copy(mInput.begin() + kConvolverBenchFrames, mInput.end(), mInput.begin());
    std::copy(in, in + kConvolverBenchFrames, mInput.begin() + kConvolverBenchFrames);
    std::copy(mInput.begin(), mInput.end(), mTime);
    fftwf_execute(mForward);
    // The head moves backward, so slot mHead + p holds the spectrum from p blocks ago, the one
    // that partition p must meet. From 0 it goes to 344, then to 343 with the previous block at
    // 344. Adding mPartitions keeps the remainder from going negative.
    mHead = (mHead + mPartitions - 1) % mPartitions;
    std::complex<float>* slot = &mDelayLine[static_cast<std::size_t>(mHead * kBins)];
    for (int b = 0; b < kBins; ++b) {
      slot[b] = {mSpectrum[b][0], mSpectrum[b][1]};
    }
    std::vector<std::complex<float>>& sum = mSum;
    sum.assign(kBins, {0.0f, 0.0f});
    for (int p = 0; p < mPartitions; ++p) {
      const std::complex<float>* x = &mDelayLine[static_cast<std::size_t>(((mHead + p) % mPartitions) * kBins)];
      const std::complex<float>* h = &mFilters[static_cast<std::size_t>(p * kBins)];
      // This is the bulk of the work: 345 partitions times 257 bins is 88665 complex multiply-adds
      // per block and channel.
      for (int b = 0; b < kBins; ++b) {
        sum[static_cast<std::size_t>(b)] += x[b] * h[b];
      }
    }
    for (int b = 0; b < kBins; ++b) {
      mSpectrum[b][0] = sum[static_cast<std::size_t>(b)].real();
      mSpectrum[b][1] = sum[static_cast<std::size_t>(b)].imag();
    }
    fftwf_execute(mBackward);
    // Circular convolution wraps the tail into the first half, so only the last 256 samples are
    // valid output.
    std::copy(mTime + kConvolverBenchFrames, mTime + kFftSize, out);
  }

private:
  static constexpr int kFftSize = 2 * kConvolverBenchFrames;
  // A real transform of 512 points has 257 distinct bins; the others are their conjugates.
  static constexpr int kBins = kConvolverBenchFrames + 1;
  int mPartitions;
  float* mTime;
  fftwf_complex* mSpectrum;
  fftwf_plan mForward;
  fftwf_plan mBackward;
  std::vector<std::complex<float>> mFilters;
  std::vector<std::complex<float>> mDelayLine;
  std::vector<std::complex<float>> mSum = std::vector<std::complex<float>>(kBins);
  std::vector<float> mInput;
  int mHead = 0;
};

void BM_ConvolverPlainFftwPartitioned(benchmark::State& state) {
  TPlainPartitionedChannel left(ConvolverBenchImpulse(1));
  TPlainPartitionedChannel right(ConvolverBenchImpulse(2));
  const std::vector<float> inLeft = ConvolverBenchInput(1000.0f);
  const std::vector<float> inRight = ConvolverBenchInput(-1000.0f);
  std::vector<float> outLeft(kConvolverBenchFrames);
  std::vector<float> outRight(kConvolverBenchFrames);
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    left.Process(inLeft.data(), outLeft.data());
    right.Process(inRight.data(), outRight.data());
    benchmark::DoNotOptimize(outLeft.data());
    benchmark::DoNotOptimize(outRight.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kConvolverBenchFrames);
}
BENCHMARK(BM_ConvolverPlainFftwPartitioned);

void BM_ConvolverProcess(benchmark::State& state) {
  StartModelBenchFramework();
  CreatePlayerPrefs();
  const TPtr<TConvolverDevice> document(new TConvolverDevice());
  const TPtr<TConvolverDevice::TImpulseBuffer> impulse(
      new TConvolverDevice::TImpulseBuffer(ConvolverBenchImpulse(1), ConvolverBenchImpulse(2), 44100));
  const TScopedThreadRole audio(kThreadRoleAudio);
  TPtr<TConvolverDspDevice> dsp(new TConvolverDspDevice(document.Get()));
  dsp->SetMaxBlockSize(kConvolverBenchFrames);
  dsp->SnapRampables(TDspDevice::kSnapOnWakeUp);
  dsp->PrepareImpulse(*impulse, 0.0f, 1.0f, 0.5f, 0.5f, 44100);
  // Without engines the loop would time something other than the convolution, so the run is
  // reported as an error instead of a number.
  if (!dsp->HasEngines()) {
    state.SkipWithError("no engines");
    return;
  }
  const std::vector<float> inLeft = ConvolverBenchInput(1000.0f);
  const std::vector<float> inRight = ConvolverBenchInput(-1000.0f);
  std::vector<float> left(kConvolverBenchFrames);
  std::vector<float> right(kConvolverBenchFrames);
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    // Process works in place, so the input is restored on each pass. The sizes match, so the
    // assignment copies without allocating.
    left = inLeft;
    right = inRight;
    dsp->Process(left.data(), right.data(), kConvolverBenchFrames);
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kConvolverBenchFrames);
}
BENCHMARK(BM_ConvolverProcess);

}  // namespace
