// "Cabinet Simulator" with its defaults ("All Classic", preamp > equalizer > cabinet, flat
// bands, stereo) over 256 frames, against the two parts a plain build of it would need: a
// direct FFTW3 uniformly partitioned convolution of both channels with the same response
// (partitions of 256, one forward and one inverse real transform per channel and block), and
// the bare preamp curve loop over the same samples.

#include "bench/model/ModelBenchFramework.h"
#include "devices/distortion/CabinetModelData.h"
#include "devices/distortion/CabinetSimulatorDspDevice.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "dsp/fft/FftSetUp.h"
#include "dsp/fir/ImpulseResponseResampler.h"
#include "model/devices/distortion/CabinetSimulatorDevice.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/engine/PlayerModule.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <complex>
#include <mutex>
#include <vector>

namespace {

// Times the whole cabinet device and, separately, two of its ingredients: a partitioned FFT
// convolution and the preamp curve. The three benchmarks read their input from one setup object
// that is built on first use. The convolution baseline builds one convolver per channel before
// timing starts, so planning and transforming the response are not measured. Both baselines write
// to separate output buffers and leave the shared input as it is.
constexpr int kCabinetBenchFrames = 256;

struct TCabinetBenchSetup {
  TCabinetBenchSetup() : mLeft(kCabinetBenchFrames), mRight(kCabinetBenchFrames) {
    StartModelBenchFramework();
    CreatePlayerPrefs();
    for (std::size_t i = 0; i < mLeft.size(); ++i) {
      mLeft[i] = static_cast<float>(8000.0 * std::sin(0.05 * static_cast<double>(i)));
      mRight[i] = static_cast<float>(8000.0 * std::sin(0.031 * static_cast<double>(i)));
    }
    mpDocument = TPtr<TCabinetSimulatorDevice>(new TCabinetSimulatorDevice());
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpDevice = TPtr<TCabinetSimulatorDspDevice>(new TCabinetSimulatorDspDevice(mpDocument.Get()));
    // The block size is set before playback is announced, and it equals the frame count that the
    // benchmark later passes to Process.
    mpDevice->ChangeMaxBlockSize(kCabinetBenchFrames);
    mpDevice->NotifyPlaybackStarted(0.0);
  }
  TPtr<TCabinetSimulatorDevice> mpDocument;
  TPtr<TCabinetSimulatorDspDevice> mpDevice;
  std::vector<float> mLeft;
  std::vector<float> mRight;
};

TCabinetBenchSetup& CabinetBenchSetup() {
  static TCabinetBenchSetup setup;
  return setup;
}

void BM_CabinetSimulatorProcess(benchmark::State& state) {
  TCabinetBenchSetup& setup = CabinetBenchSetup();
  TCabinetSimulatorDspDevice& device = *setup.mpDevice;
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    device.Process(setup.mLeft.data(), setup.mRight.data(), kCabinetBenchFrames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCabinetBenchFrames);
}
BENCHMARK(BM_CabinetSimulatorProcess);

// One channel of a uniformly partitioned overlap-save convolution on FFTW3.
class TCabinetBenchFftwConvolver {
public:
  static constexpr int kBlock = kCabinetBenchFrames;
  // Twice the block, because multiplying spectra convolves circularly. With a partition of up to
  // 256 samples the wrap-around spoils just the first half of the 512 results, and the second half
  // is the true linear convolution.
  static constexpr int kSize = 2 * kBlock;
  // A real transform of 512 points has 257 distinct bins; the others are complex conjugates of
  // these.
  static constexpr int kBins = kSize / 2 + 1;

  // Cuts the response into blocks and stores the spectrum of each, so that Process needs one
  // forward and one inverse transform however long the response is. The response needs at least
  // one sample, since Process takes its ring position modulo the partition count.
  explicit TCabinetBenchFftwConvolver(const std::vector<float>& response)
      : mTime(fftwf_alloc_real(kSize)), mSpectrum(fftwf_alloc_complex(kBins)) {
    {
      // FFTW's planner keeps global state and is not thread-safe, so making plans has to be
      // serialized. Executing a finished plan needs no such lock, which is why Process takes none.
      const std::lock_guard<std::mutex> lock(FftwPlannerMutex());
      mForward = fftwf_plan_dft_r2c_1d(kSize, mTime, mSpectrum, FFTW_ESTIMATE);
      mInverse = fftwf_plan_dft_c2r_1d(kSize, mSpectrum, mTime, FFTW_ESTIMATE);
    }
    // Rounds up, so a partly filled last block still gets a partition: 600 samples give (600 +
    // 255) / 256 = 3.
    mPartitions = (static_cast<int>(response.size()) + kBlock - 1) / kBlock;
    mFilters.assign(static_cast<std::size_t>(mPartitions * kBins), {});
    // Zero spectra stand for silence, so partitions that no input has reached yet add nothing to
    // the sum.
    mHistory.assign(static_cast<std::size_t>(mPartitions * kBins), {});
    for (int p = 0; p < mPartitions; ++p) {
      for (int i = 0; i < kSize; ++i) {
        const std::size_t k = static_cast<std::size_t>(p * kBlock + i);
        // The upper half stays zero to leave room for the convolution tail, and a last partition
        // shorter than a block is filled up with zeros too.
        mTime[i] = i < kBlock && k < response.size() ? response[k] : 0.0f;
      }
      fftwf_execute(mForward);
      for (int b = 0; b < kBins; ++b) {
        mFilters[static_cast<std::size_t>(p * kBins + b)] = {mSpectrum[b][0], mSpectrum[b][1]};
      }
    }
    mInput.assign(kSize, 0.0f);
  }
  ~TCabinetBenchFftwConvolver() {
    {
      // Destroying a plan also touches the planner's state and needs the same lock as making one.
      const std::lock_guard<std::mutex> lock(FftwPlannerMutex());
      fftwf_destroy_plan(mForward);
      fftwf_destroy_plan(mInverse);
    }
    fftwf_free(mTime);
    fftwf_free(mSpectrum);
  }

  // Takes exactly kBlock samples and gives as many, with no added block of delay. The input is
  // copied before any output is written, so both pointers may name the same buffer.
  void Process(const float* in, float* out) {
    // Slides the window by one block: the previous block moves to the first half and the new one
    // fills the second, which gives the overlap the transform needs.
    std::copy(mInput.begin() + kBlock, mInput.end(), mInput.begin());
    std::copy(in, in + kBlock, mInput.begin() + kBlock);
    // The window is kept apart from mTime because the inverse transform below writes its result
    // there.
    std::copy(mInput.begin(), mInput.end(), mTime);
    fftwf_execute(mForward);
    // The ring runs backwards, so slot mNewest + p holds the spectrum from p blocks ago. With 3
    // partitions the newest slot goes 0, 2, 1, 0; when it is 1, the block before it is found at 1
    // + 1 = 2.
    mNewest = (mNewest + mPartitions - 1) % mPartitions;
    for (int b = 0; b < kBins; ++b) {
      mHistory[static_cast<std::size_t>(mNewest * kBins + b)] = {mSpectrum[b][0], mSpectrum[b][1]};
    }
    for (int b = 0; b < kBins; ++b) {
      std::complex<float> sum{};
      for (int p = 0; p < mPartitions; ++p) {
        const int slot = (mNewest + p) % mPartitions;
        // Pairs the input from p blocks ago with partition p of the response. Adding up in the
        // frequency domain lets a single inverse transform serve all partitions.
        sum += mHistory[static_cast<std::size_t>(slot * kBins + b)] * mFilters[static_cast<std::size_t>(p * kBins + b)];
      }
      mSpectrum[b][0] = sum.real();
      mSpectrum[b][1] = sum.imag();
    }
    fftwf_execute(mInverse);
    // FFTW leaves its transforms unnormalized: a forward and an inverse pass multiply the signal
    // by kSize, here 512.
    const float scale = 1.0f / kSize;
    for (int i = 0; i < kBlock; ++i) {
      out[i] = mTime[kBlock + i] * scale;
    }
  }

private:
  // Owned by this object and bound into both plans, so fftwf_execute reads and writes just these
  // two buffers. They come from FFTW's allocator and have to go back through fftwf_free.
  float* mTime;
  fftwf_complex* mSpectrum;
  fftwf_plan mForward = nullptr;
  fftwf_plan mInverse = nullptr;
  int mPartitions = 0;
  int mNewest = 0;
  std::vector<std::complex<float>> mFilters;
  std::vector<std::complex<float>> mHistory;
  std::vector<float> mInput;
};

// The baseline: both channels through a direct FFTW3 partitioned convolution of the response.
void BM_CabinetFftwPartitionedConvolution(benchmark::State& state) {
  TCabinetBenchSetup& setup = CabinetBenchSetup();
  TImpulseResponseResampler resampler(1.0f);
  resampler.Resample(CabinetModels[0].mSamples, CabinetModels[0].mCount);
  // Each channel needs its own convolver, since the window and the spectrum history belong to one
  // signal, although the response is the same.
  TCabinetBenchFftwConvolver left(resampler.Output());
  TCabinetBenchFftwConvolver right(resampler.Output());
  std::vector<float> outLeft(kCabinetBenchFrames);
  std::vector<float> outRight(kCabinetBenchFrames);
  for (auto _ : state) {
    left.Process(setup.mLeft.data(), outLeft.data());
    right.Process(setup.mRight.data(), outRight.data());
    benchmark::DoNotOptimize(outLeft.data());
    benchmark::DoNotOptimize(outRight.data());
  }
  state.SetItemsProcessed(state.iterations() * kCabinetBenchFrames);
}
BENCHMARK(BM_CabinetFftwPartitionedConvolution);

// The baseline: the bare preamp curve over both channels at gain 0.
void BM_CabinetBarePreampCurveLoop(benchmark::State& state) {
  TCabinetBenchSetup& setup = CabinetBenchSetup();
  std::vector<float> outLeft(kCabinetBenchFrames);
  std::vector<float> outRight(kCabinetBenchFrames);
  const float scale = TCabinetSimulatorDspDevice::kInputScale;
  for (auto _ : state) {
    for (int i = 0; i < kCabinetBenchFrames; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      // The input is scaled for the curve as it is read and never changed, so each iteration works
      // on identical samples.
      outLeft[k] = static_cast<float>(TCabinetSimulatorDspDevice::PreampCurve(1.0, setup.mLeft[k] * scale));
      outRight[k] = static_cast<float>(TCabinetSimulatorDspDevice::PreampCurve(1.0, setup.mRight[k] * scale));
    }
    benchmark::DoNotOptimize(outLeft.data());
    benchmark::DoNotOptimize(outRight.data());
  }
  state.SetItemsProcessed(state.iterations() * kCabinetBenchFrames);
}
BENCHMARK(BM_CabinetBarePreampCurveLoop);

}  // namespace
