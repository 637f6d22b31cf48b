// Rendering a sample voice a fifth up (step 2^(7/12)) with static gains, in blocks of 256
// output frames, mono and stereo, with the Sinc, Cubic and Linear kernels; beside them, in the
// same run, the scalar reference of the same kernel (the tests' oracle: per-frame rules and
// gains, clamped reads) and zita-resampler's VResampler at the same ratio and channel count
// with a half length of 32 (64 taps, like the sinc table). The counter "voices" is the number
// of voices one core renders in real time at 44.1 kHz (output frames per second / 44100).

#include "dsp/resampler/RenderVariant.h"
#include "dsp/resampler/Resampler.h"
#include "dsp/resampler/ResamplerState.h"
#include "tests/dsp/ResamplerReference.h"

#include <benchmark/benchmark.h>
#include <zita-resampler/vresampler.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kBenchBlock = 256;
constexpr int kBenchSampleFrames = 1 << 20;
const double kBenchRatio = std::pow(2.0, 7.0 / 12.0);

// A long noise sample laid out as a sample buffer keeps it (frames + 3 floats per channel,
// data from the second), looped over its whole length so the voice never ends.
struct TBenchSample {
  TBenchSample() {
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-16384.0f, 16384.0f);
    for (auto& channel : mChannels) {
      channel.assign(kBenchSampleFrames + 3, 0.0f);
      for (int i = 1; i <= kBenchSampleFrames; ++i) {
        channel[static_cast<std::size_t>(i)] = noise(random);
      }
    }
    mInterleaved.resize(2 * static_cast<std::size_t>(kBenchSampleFrames));
    for (int i = 0; i < kBenchSampleFrames; ++i) {
      mInterleaved[2 * static_cast<std::size_t>(i)] = mChannels[0][static_cast<std::size_t>(i) + 1];
      mInterleaved[2 * static_cast<std::size_t>(i) + 1] = mChannels[1][static_cast<std::size_t>(i) + 1];
    }
  }
  std::vector<float> mChannels[2];
  std::vector<float> mInterleaved;
};

const TBenchSample& BenchSample() {
  static const TBenchSample sample;
  return sample;
}

TResampler& BenchResampler() {
  static TResampler* resampler = new TResampler();
  return *resampler;
}

void StartBenchVoice(TResamplerState& state, EResamplerInterpolation interpolation, int channels) {
  const TBenchSample& sample = BenchSample();
  state.Reset();
  state.mNumChannels = static_cast<uint32_t>(channels);
  state.mNumFrames = kBenchSampleFrames;
  state.mpLeft = sample.mChannels[0].data() + 1;
  state.mpRight = channels == 2 ? sample.mChannels[1].data() + 1 : nullptr;
  state.mInterpolationMode = interpolation;
  state.mStep = static_cast<uint64_t>(kBenchRatio * static_cast<double>(kResamplerUnitStep));
  state.mLoopMode = kResamplerLoopForward;
  state.mLoopStart = 0;
  state.mLoopEnd = kBenchSampleFrames;
  state.mPosition = static_cast<uint64_t>(100) << 32;
  state.mVolume = 0.8f;
}

void SetVoicesCounter(benchmark::State& state) {
  state.counters["voices"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBenchBlock / 44100.0,
                                                benchmark::Counter::kIsRate);
}

template <EResamplerInterpolation Interpolation, int Channels>
void BM_Render(benchmark::State& state) {
  TResamplerState voice;
  StartBenchVoice(voice, Interpolation, Channels);
  std::vector<float> left(kBenchBlock), right(kBenchBlock);
  const TResampler& resampler = BenchResampler();
  for (auto _ : state) {
    benchmark::DoNotOptimize(resampler.Render(voice, left.data(), right.data(), kBenchBlock));
    benchmark::ClobberMemory();
  }
  SetVoicesCounter(state);
}

template <EResamplerInterpolation Interpolation, int Channels>
void BM_ScalarReference(benchmark::State& state) {
  TResamplerState voice;
  StartBenchVoice(voice, Interpolation, Channels);
  const ERenderVariant variant = ChooseRenderVariant(voice);
  std::vector<float> left(kBenchBlock), right(kBenchBlock);
  const TResampler& resampler = BenchResampler();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ResamplerReference::RenderKernel(resampler, variant, voice, left.data(), right.data(), kBenchBlock));
    benchmark::ClobberMemory();
  }
  SetVoicesCounter(state);
}

template <int Channels>
void BM_ZitaVResampler(benchmark::State& state) {
  VResampler zita;
  zita.setup(1.0 / kBenchRatio, Channels, 32);
  const TBenchSample& sample = BenchSample();
  std::vector<float> mono(sample.mChannels[0].begin() + 1, sample.mChannels[0].end() - 2);
  const float* source = Channels == 2 ? sample.mInterleaved.data() : mono.data();
  std::vector<float> output(static_cast<std::size_t>(kBenchBlock) * Channels);
  std::size_t read = 0;
  for (auto _ : state) {
    zita.out_count = kBenchBlock;
    zita.out_data = output.data();
    while (zita.out_count > 0) {
      if (read + 4096 > static_cast<std::size_t>(kBenchSampleFrames)) {
        read = 0;
      }
      const unsigned offered = 4096;
      zita.inp_count = offered;
      zita.inp_data = const_cast<float*>(source) + read * Channels;
      zita.process();
      read += offered - zita.inp_count;
    }
    benchmark::ClobberMemory();
  }
  SetVoicesCounter(state);
}

BENCHMARK_TEMPLATE(BM_Render, kResamplerInterpolationSinc, 1);
BENCHMARK_TEMPLATE(BM_ScalarReference, kResamplerInterpolationSinc, 1);
BENCHMARK_TEMPLATE(BM_Render, kResamplerInterpolationSinc, 2);
BENCHMARK_TEMPLATE(BM_ScalarReference, kResamplerInterpolationSinc, 2);
BENCHMARK_TEMPLATE(BM_Render, kResamplerInterpolationCubic, 1);
BENCHMARK_TEMPLATE(BM_ScalarReference, kResamplerInterpolationCubic, 1);
BENCHMARK_TEMPLATE(BM_Render, kResamplerInterpolationCubic, 2);
BENCHMARK_TEMPLATE(BM_ScalarReference, kResamplerInterpolationCubic, 2);
BENCHMARK_TEMPLATE(BM_Render, kResamplerInterpolationLinear, 1);
BENCHMARK_TEMPLATE(BM_ScalarReference, kResamplerInterpolationLinear, 1);
BENCHMARK_TEMPLATE(BM_Render, kResamplerInterpolationLinear, 2);
BENCHMARK_TEMPLATE(BM_ScalarReference, kResamplerInterpolationLinear, 2);
BENCHMARK_TEMPLATE(BM_ZitaVResampler, 1);
BENCHMARK_TEMPLATE(BM_ZitaVResampler, 2);

}  // namespace
