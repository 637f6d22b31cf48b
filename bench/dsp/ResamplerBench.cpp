// Rendering a sample voice at step 1.5 in blocks of 256 output frames: each of the sixteen
// kernels (Sinc, Cubic, Linear and None; mono and stereo; static and ramped gains), and beside
// them, in the same run and on the same frames, the scalar reference of the same kernel (the
// tests' oracle: per-frame rules and gains, clamped reads), zita-resampler's VResampler as the
// baseline of Sinc (half length 32: 64 taps at the sample's own rate, more when it lowers the
// cut-off for a ratio below 1) and libsamplerate's linear and zero-order-hold converters as
// the baselines of Linear and None, at the same ratio and channel count. items_per_second is
// output frames per second; the counter "voices" is the number of voices one core renders in
// real time at 44.1 kHz (frames per second / 44100).
//
// Beside them: the stereo Sinc kernel, static, at the steps 0.75, 1 and 1.5 on either path of
// the vector layer (the plain loops and the AVX kernels in AVX and in AVX-512 encodings, forced
// through its environment switch) against VResampler at the same ratios, and the core's own peak of multiply-adds
// (eight-lane fused multiply-adds in independent chains, measured in the same run). The Sinc
// kernels count their multiply-adds (64 per frame and channel) as "mac" per second and as the
// share of that peak, "of_peak".

#include "base/vector/VectorDispatch.h"
#include "dsp/resampler/RenderVariant.h"
#include "dsp/resampler/Resampler.h"
#include "dsp/resampler/ResamplerState.h"
#include "tests/dsp/ResamplerReference.h"

#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <samplerate.h>
#include <zita-resampler/vresampler.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <time.h>
#include <vector>

namespace {

constexpr int kBenchBlock = 256;
constexpr int kBenchSampleFrames = 1 << 20;
constexpr double kBenchRatio = 1.5;
// Input frames offered to the outside converters per call.
constexpr int kBenchInputChunk = 4096;

// A long noise sample laid out as a sample buffer keeps it (frames + 3 floats per channel,
// data from the second), and the same frames interleaved and mono for the outside converters.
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
    mMono.assign(mChannels[0].begin() + 1, mChannels[0].end() - 2);
    mInterleaved.resize(2 * static_cast<std::size_t>(kBenchSampleFrames));
    for (int i = 0; i < kBenchSampleFrames; ++i) {
      mInterleaved[2 * static_cast<std::size_t>(i)] = mChannels[0][static_cast<std::size_t>(i) + 1];
      mInterleaved[2 * static_cast<std::size_t>(i) + 1] = mChannels[1][static_cast<std::size_t>(i) + 1];
    }
  }
  const float* Frames(int channels) const { return channels == 2 ? mInterleaved.data() : mMono.data(); }

  std::vector<float> mChannels[2];
  std::vector<float> mMono;
  std::vector<float> mInterleaved;
};

const TBenchSample& BenchSample() {
  static const TBenchSample sample;
  return sample;
}

TResampler& BenchResampler() {
  static TResampler* resampler = [] {
    InitialiseVectorDispatch();
    return new TResampler();
  }();
  return *resampler;
}

// Eight-lane fused multiply-adds in twelve independent chains, n rounds: 96 multiply-adds per
// round. Returns a lane sum so that nothing is optimised away.
__attribute__((target("avx2,fma"), noinline)) float FusedMultiplyAddRounds(int64_t rounds) {
  __m256 acc[12];
  for (int i = 0; i < 12; ++i) {
    acc[i] = _mm256_set1_ps(static_cast<float>(i));
  }
  const __m256 a = _mm256_set1_ps(0.999999f);
  const __m256 b = _mm256_set1_ps(1e-7f);
  for (int64_t r = 0; r < rounds; ++r) {
    for (int i = 0; i < 12; ++i) {
      acc[i] = _mm256_fmadd_ps(acc[i], a, b);
      // Keeps every chain in its register and every round in the loop.
      asm volatile("" : "+x"(acc[i]));
    }
  }
  __m256 total = acc[0];
  for (int i = 1; i < 12; ++i) {
    total = _mm256_add_ps(total, acc[i]);
  }
  alignas(32) float lanes[8];
  _mm256_store_ps(lanes, total);
  return lanes[0];
}
constexpr double kMultiplyAddsPerRound = 96.0;

bool HasFusedMultiplyAdd() { return (ProcessorFeatureMask() & (kProcessorFeatureAvx2 | kProcessorFeatureFma)) == (kProcessorFeatureAvx2 | kProcessorFeatureFma); }

// The thread's processor time, which a loaded machine's other processes do not inflate, as the
// benchmarks' own CPU times.
double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The core's peak of single-precision multiply-adds per second, measured once (the best of a
// few runs of about 20 ms of processor time); 0 without AVX2 and FMA.
double CorePeakMultiplyAdds() {
  static const double peak = [] {
    if (!HasFusedMultiplyAdd()) {
      return 0.0;
    }
    constexpr int64_t kRounds = 1 << 21;
    double best = 0.0;
    for (int run = 0; run < 5; ++run) {
      const double start = ThreadCpuSeconds();
      benchmark::DoNotOptimize(FusedMultiplyAddRounds(kRounds));
      const double rate = kMultiplyAddsPerRound * static_cast<double>(kRounds) / (ThreadCpuSeconds() - start);
      best = rate > best ? rate : best;
    }
    return best;
  }();
  return peak;
}

// A voice looped over the whole sample, so that it never ends; with ramps, gains that keep
// moving for the whole run (a linear glide of 2^31 - 1 steps, a release and a pan on the move).
void StartBenchVoice(TResamplerState& state, ERenderVariant variant, double ratio = kBenchRatio) {
  const TBenchSample& sample = BenchSample();
  const bool stereo = IsStereoRenderVariant(variant);
  state.Reset();
  state.mNumChannels = stereo ? 2 : 1;
  state.mNumFrames = kBenchSampleFrames;
  state.mpLeft = sample.mChannels[0].data() + 1;
  state.mpRight = stereo ? sample.mChannels[1].data() + 1 : nullptr;
  state.mStep = static_cast<uint64_t>(ratio * static_cast<double>(kResamplerUnitStep));
  state.mLoopMode = kResamplerLoopForward;
  state.mLoopStart = 0;
  state.mLoopEnd = kBenchSampleFrames;
  state.mPosition = static_cast<uint64_t>(100) << 32;
  state.mVolume = 0.8f;
  if (IsRampedRenderVariant(variant)) {
    state.mLinearGain.SetTarget(0.5f, std::numeric_limits<int32_t>::max());
    state.mReleaseGain.SetTarget(0.25f);
    state.mPanGain.SetPanning(0.3f);
  }
}

void SetFrameCounters(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBenchBlock);
  state.counters["voices"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBenchBlock / 44100.0,
                                                benchmark::Counter::kIsRate);
}

// The Sinc kernels' multiply-adds: 64 per output frame and channel.
void SetSincCounters(benchmark::State& state, int channels) {
  const double multiplyAdds = static_cast<double>(state.iterations()) * kBenchBlock * kSincTaps * channels;
  state.counters["mac"] = benchmark::Counter(multiplyAdds, benchmark::Counter::kIsRate);
  const double peak = CorePeakMultiplyAdds();
  if (peak > 0.0) {
    state.counters["of_peak"] = benchmark::Counter(multiplyAdds / peak, benchmark::Counter::kIsRate);
  }
}

template <ERenderFamily Family, bool Stereo, bool Ramped>
void BM_Kernel(benchmark::State& state) {
  constexpr ERenderVariant variant = MakeRenderVariant(Family, Stereo, Ramped);
  TResamplerState voice;
  StartBenchVoice(voice, variant);
  std::vector<float> left(kBenchBlock), right(kBenchBlock);
  const TResampler& resampler = BenchResampler();
  for (auto _ : state) {
    benchmark::DoNotOptimize(resampler.RenderWithVariant(variant, voice, left.data(), right.data(), kBenchBlock));
    benchmark::ClobberMemory();
  }
  SetFrameCounters(state);
  if constexpr (Family == ERenderFamily::kSinc) {
    SetSincCounters(state, Stereo ? 2 : 1);
  }
  state.SetLabel(VectorImplementationName());
}

// The vector layer forced to one path for a benchmark ("sse2", "avx" or "avx512"), back to its
// own choice afterwards.
class TBenchVectorPath {
public:
  explicit TBenchVectorPath(const char* path) {
    setenv("LUMBO_VECTOR_IMPLEMENTATION", path, 1);
    InitialiseVectorDispatch();
  }
  ~TBenchVectorPath() {
    unsetenv("LUMBO_VECTOR_IMPLEMENTATION");
    InitialiseVectorDispatch();
  }
  TBenchVectorPath(const TBenchVectorPath&) = delete;
  TBenchVectorPath& operator=(const TBenchVectorPath&) = delete;
};

// The static stereo Sinc kernel at the step range(0) / 100, on the plain loops (range(1) 0),
// the AVX kernels in AVX encodings (1) or in AVX-512 encodings (2).
void BM_SincStereoStaticAtStep(benchmark::State& state) {
  constexpr ERenderVariant variant = ERenderVariant::kSincStereoStatic;
  const TResampler& resampler = BenchResampler();
  const char* const paths[] = {"sse2", "avx", "avx512"};
  const TBenchVectorPath path(paths[state.range(1)]);
  if (state.range(1) != 0 && !UsesAvxKernels()) {
    state.SkipWithError("the processor has no AVX");
    return;
  }
  if (state.range(1) == 2 && !UsesAvx512Kernels()) {
    state.SkipWithError("the processor has no AVX-512");
    return;
  }
  TResamplerState voice;
  StartBenchVoice(voice, variant, static_cast<double>(state.range(0)) / 100.0);
  std::vector<float> left(kBenchBlock), right(kBenchBlock);
  for (auto _ : state) {
    benchmark::DoNotOptimize(resampler.RenderWithVariant(variant, voice, left.data(), right.data(), kBenchBlock));
    benchmark::ClobberMemory();
  }
  SetFrameCounters(state);
  SetSincCounters(state, 2);
  state.SetLabel(VectorImplementationName());
}
BENCHMARK(BM_SincStereoStaticAtStep)->ArgsProduct({{75, 100, 150}, {0, 1, 2}});

// The core's peak: the multiply-adds per second of the eight-lane fused multiply-add chains.
void BM_CorePeakMultiplyAdds(benchmark::State& state) {
  if (!HasFusedMultiplyAdd()) {
    state.SkipWithError("the processor has no AVX2 and FMA");
    return;
  }
  constexpr int64_t kRounds = 4096;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FusedMultiplyAddRounds(kRounds));
  }
  state.counters["mac"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRounds * kMultiplyAddsPerRound,
                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CorePeakMultiplyAdds);

template <ERenderFamily Family, bool Stereo, bool Ramped>
void BM_ScalarReference(benchmark::State& state) {
  constexpr ERenderVariant variant = MakeRenderVariant(Family, Stereo, Ramped);
  TResamplerState voice;
  StartBenchVoice(voice, variant);
  std::vector<float> left(kBenchBlock), right(kBenchBlock);
  const TResampler& resampler = BenchResampler();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ResamplerReference::RenderKernel(resampler, variant, voice, left.data(), right.data(), kBenchBlock));
    benchmark::ClobberMemory();
  }
  SetFrameCounters(state);
}

template <int Channels>
void RunZitaVResampler(benchmark::State& state, double ratio) {
  VResampler zita;
  zita.setup(1.0 / ratio, Channels, 32);
  const float* source = BenchSample().Frames(Channels);
  std::vector<float> output(static_cast<std::size_t>(kBenchBlock) * Channels);
  std::size_t read = 0;
  for (auto _ : state) {
    zita.out_count = kBenchBlock;
    zita.out_data = output.data();
    while (zita.out_count > 0) {
      if (read + kBenchInputChunk > static_cast<std::size_t>(kBenchSampleFrames)) {
        read = 0;
      }
      zita.inp_count = kBenchInputChunk;
      zita.inp_data = const_cast<float*>(source) + read * Channels;
      zita.process();
      read += kBenchInputChunk - zita.inp_count;
    }
    benchmark::ClobberMemory();
  }
  SetFrameCounters(state);
}

template <int Channels>
void BM_ZitaVResampler(benchmark::State& state) {
  RunZitaVResampler<Channels>(state, kBenchRatio);
}

// VResampler at the step range(0) / 100.
template <int Channels>
void BM_ZitaVResamplerAtStep(benchmark::State& state) {
  RunZitaVResampler<Channels>(state, static_cast<double>(state.range(0)) / 100.0);
}

// libsamplerate's converter of the given type (SRC_LINEAR, SRC_ZERO_ORDER_HOLD) on the same
// frames at the same ratio, fed in chunks as a stream.
template <int Converter, int Channels>
void BM_LibSamplerate(benchmark::State& state) {
  int error = 0;
  SRC_STATE* converter = src_new(Converter, Channels, &error);
  if (converter == nullptr) {
    state.SkipWithError(src_strerror(error));
    return;
  }
  const float* source = BenchSample().Frames(Channels);
  std::vector<float> output(static_cast<std::size_t>(kBenchBlock) * Channels);
  std::size_t read = 0;
  for (auto _ : state) {
    long produced = 0;
    while (produced < kBenchBlock) {
      if (read + kBenchInputChunk > static_cast<std::size_t>(kBenchSampleFrames)) {
        read = 0;
      }
      SRC_DATA data{};
      data.data_in = source + read * Channels;
      data.input_frames = kBenchInputChunk;
      data.data_out = output.data() + produced * Channels;
      data.output_frames = kBenchBlock - produced;
      data.src_ratio = 1.0 / kBenchRatio;
      if (src_process(converter, &data) != 0) {
        state.SkipWithError("src_process failed");
        break;
      }
      read += static_cast<std::size_t>(data.input_frames_used);
      produced += data.output_frames_gen;
    }
    benchmark::ClobberMemory();
  }
  src_delete(converter);
  SetFrameCounters(state);
}

// Each kernel beside the scalar reference of the same kernel.
#define LUMBO_BENCH_KERNEL(family, stereo, ramped)                   \
  BENCHMARK_TEMPLATE(BM_Kernel, ERenderFamily::family, stereo, ramped); \
  BENCHMARK_TEMPLATE(BM_ScalarReference, ERenderFamily::family, stereo, ramped)

LUMBO_BENCH_KERNEL(kSinc, false, false);
LUMBO_BENCH_KERNEL(kSinc, false, true);
LUMBO_BENCH_KERNEL(kSinc, true, false);
LUMBO_BENCH_KERNEL(kSinc, true, true);
BENCHMARK_TEMPLATE(BM_ZitaVResampler, 1);
BENCHMARK_TEMPLATE(BM_ZitaVResampler, 2);
BENCHMARK_TEMPLATE(BM_ZitaVResamplerAtStep, 2)->Arg(75)->Arg(100)->Arg(150);

LUMBO_BENCH_KERNEL(kCubic, false, false);
LUMBO_BENCH_KERNEL(kCubic, false, true);
LUMBO_BENCH_KERNEL(kCubic, true, false);
LUMBO_BENCH_KERNEL(kCubic, true, true);

LUMBO_BENCH_KERNEL(kLinear, false, false);
LUMBO_BENCH_KERNEL(kLinear, false, true);
LUMBO_BENCH_KERNEL(kLinear, true, false);
LUMBO_BENCH_KERNEL(kLinear, true, true);
BENCHMARK_TEMPLATE(BM_LibSamplerate, SRC_LINEAR, 1);
BENCHMARK_TEMPLATE(BM_LibSamplerate, SRC_LINEAR, 2);

LUMBO_BENCH_KERNEL(kNearest, false, false);
LUMBO_BENCH_KERNEL(kNearest, false, true);
LUMBO_BENCH_KERNEL(kNearest, true, false);
LUMBO_BENCH_KERNEL(kNearest, true, true);
BENCHMARK_TEMPLATE(BM_LibSamplerate, SRC_ZERO_ORDER_HOLD, 1);
BENCHMARK_TEMPLATE(BM_LibSamplerate, SRC_ZERO_ORDER_HOLD, 2);

}  // namespace
