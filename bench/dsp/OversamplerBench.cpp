// 4x up- and downsampling of 256-frame stereo blocks through the polyphase oversampler,
// beside the same filtering done plainly: zero-stuffing the input and running the full-length
// FIR over every oversampled frame, then filtering every frame before keeping each fourth.

#include "dsp/fir/FirOversampler.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times two routes from 256 frames up to 1024 and back, both fed the same fixed input and both
// taking their taps from the same oversampler type. Each benchmark keeps its filters outside the
// timed loop, so filter history runs on from block to block and construction is not timed. Both
// report base-rate stereo frames as items, which makes their items per second directly comparable.
constexpr int kOversamplerBenchFrames = 256;
constexpr int kOversamplerBenchTaps = 63;

std::vector<float> OversamplerBenchInput() {
  std::vector<float> in(kOversamplerBenchFrames);
  for (int i = 0; i < kOversamplerBenchFrames; ++i) {
    // Repeats every 200 frames and stays within -0.5 to 0.495; frame 1 gives 7919 % 200 = 119,
    // hence 0.095.
    in[static_cast<std::size_t>(i)] = static_cast<float>((i * 7919) % 200) * 0.005f - 0.5f;
  }
  return in;
}

void BM_Oversampler4xUpAndDown(benchmark::State& state) {
  TFirOversampler<4, kOversamplerBenchTaps> fir;
  const std::vector<float> in = OversamplerBenchInput();
  std::vector<float> upLeft(4 * kOversamplerBenchFrames), upRight(upLeft.size());
  std::vector<float> outLeft(kOversamplerBenchFrames), outRight(kOversamplerBenchFrames);
  for (auto _ : state) {
    fir.UpsampleStereo(in.data(), in.data(), upLeft.data(), upRight.data(), kOversamplerBenchFrames);
    // The count passed here is in oversampled frames, 1024, whereas the upsampling call takes 256
    // input frames.
    fir.DownsampleStereo(upLeft.data(), upRight.data(), outLeft.data(), outRight.data(),
                         4 * kOversamplerBenchFrames);
    benchmark::DoNotOptimize(outLeft.data());
    benchmark::DoNotOptimize(outRight.data());
  }
  state.SetItemsProcessed(state.iterations() * kOversamplerBenchFrames);
}
BENCHMARK(BM_Oversampler4xUpAndDown);

// A plain FIR with a linear history, the same taps.
struct TPlainOversamplingFir {
  // Copies exactly 63 floats, so the source must hold at least that many.
  explicit TPlainOversamplingFir(const float* taps) : mTaps(taps, taps + kOversamplerBenchTaps) {}
  void Run(const float* in, float* out, int count) {
    for (int n = 0; n < count; ++n) {
      // Shifts from the oldest slot down; going upwards would smear the newest sample over the
      // whole history.
      for (int k = kOversamplerBenchTaps - 1; k > 0; --k) {
        mHistory[k] = mHistory[k - 1];
      }
      mHistory[0] = in[n];
      float sum = 0.0f;
      for (int k = 0; k < kOversamplerBenchTaps; ++k) {
        sum += mTaps[static_cast<std::size_t>(k)] * mHistory[k];
      }
      out[n] = sum;
    }
  }
  std::vector<float> mTaps;
  float mHistory[kOversamplerBenchTaps] = {};
};

void BM_ZeroStuffedFullLengthFir4x(benchmark::State& state) {
  const TFirOversampler<4, kOversamplerBenchTaps> design;
  // One filter per channel and direction, since each carries its own history.
  TPlainOversamplingFir upFir[2] = {TPlainOversamplingFir(design.UpCoefficients()),
                                    TPlainOversamplingFir(design.UpCoefficients())};
  TPlainOversamplingFir downFir[2] = {TPlainOversamplingFir(design.DownCoefficients()),
                                      TPlainOversamplingFir(design.DownCoefficients())};
  const std::vector<float> in = OversamplerBenchInput();
  std::vector<float> stuffed(4 * kOversamplerBenchFrames, 0.0f), up(stuffed.size()), filtered(stuffed.size());
  std::vector<float> out(kOversamplerBenchFrames);
  for (auto _ : state) {
    for (int channel = 0; channel < 2; ++channel) {
      for (int i = 0; i < kOversamplerBenchFrames; ++i) {
        // Only every fourth slot is ever written, so the zeros set at construction remain valid
        // for both channels and all iterations.
        stuffed[static_cast<std::size_t>(4 * i)] = in[static_cast<std::size_t>(i)];
      }
      upFir[channel].Run(stuffed.data(), up.data(), 4 * kOversamplerBenchFrames);
      downFir[channel].Run(up.data(), filtered.data(), 4 * kOversamplerBenchFrames);
      for (int i = 0; i < kOversamplerBenchFrames; ++i) {
        out[static_cast<std::size_t>(i)] = filtered[static_cast<std::size_t>(4 * i)];
      }
      // Sits inside the channel loop because the second channel overwrites the first one's output.
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kOversamplerBenchFrames);
}
BENCHMARK(BM_ZeroStuffedFullLengthFir4x);

}  // namespace
