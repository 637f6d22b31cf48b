// The multi-band filter engine with 5 and 10 settled bands over 256 frames, against a plain
// loop of the same biquads (the same coefficients in a flat array, direct form II) on the same
// buffer.

#include "devices/eq/MultiBandFilter.h"
#include "dsp/audio/ScopedFlushToZero.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Runs one filter cascade twice, through the engine and through a hand-written loop, with
// coefficients read from that same engine. A setup object, built once for 5 bands and once for 10,
// designs the bands, settles the engine and then copies its coefficients out with cleared states.
// Both benchmarks pick the object by band count and filter its sample buffer in place. Throughput
// counts frames, not bands.
constexpr int kMultiBandBenchFrames = 256;

struct TMultiBandBenchEngine {
  explicit TMultiBandBenchEngine(int bands) : mSamples(kMultiBandBenchFrames) {
    std::vector<float> frequencies;
    std::vector<float> widths;
    std::vector<float> gains;
    for (int i = 0; i < bands; ++i) {
      // Bands lie an octave apart; with 5 bands the factor 3 gives 180, 360, 720, 1440 and 2880
      // Hz.
      frequencies.push_back(60.0f * static_cast<float>(1 << i) * (bands == 5 ? 3.0f : 1.0f));
      widths.push_back(i == 0 || i == bands - 1 ? 1.0f : 1.5f);
      gains.push_back(i % 2 == 0 ? 4.0f : -3.0f);
    }
    mpEngine = TPtr<TMultiBandFilter>(new TMultiBandFilter(frequencies.data(), widths.data(), bands, 44100));
    mpEngine->SetGains(gains.data());
    mpEngine->SnapToTargets();
    for (int i = 0; i < bands; ++i) {
      const TMultiBandFilter::TBiquad& band = mpEngine->Band(i);
      // Filled by position, so the order must match the fields of TPlainBiquad. The copy comes
      // after the gains are snapped; coefficients that change later do not reach the plain loop.
      mPlain.push_back({band.mFeedback1, band.mFeedback2, band.mFeedforward0, band.mFeedforward1,
                        band.mFeedforward2, 0.0, 0.0});
    }
    for (int i = 0; i < kMultiBandBenchFrames; ++i) {
      // Scatters the values over -1000 to 999 without a random source: i = 1 gives 7919 % 2000 -
      // 1000 = 919.
      mSamples[static_cast<std::size_t>(i)] = static_cast<float>((i * 7919) % 2000 - 1000);
    }
  }
  struct TPlainBiquad {
    double mFeedback1, mFeedback2, mFeedforward0, mFeedforward1, mFeedforward2, mState1, mState2;
  };
  TPtr<TMultiBandFilter> mpEngine;
  std::vector<TPlainBiquad> mPlain;
  std::vector<float> mSamples;
};

TMultiBandBenchEngine& MultiBandBenchEngine(int bands) {
  static TMultiBandBenchEngine five(5);
  static TMultiBandBenchEngine ten(10);
  return bands == 5 ? five : ten;
}

// Argument: the band count.
void BM_MultiBandFilterSettled(benchmark::State& state) {
  TMultiBandBenchEngine& bench = MultiBandBenchEngine(static_cast<int>(state.range(0)));
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    bench.mpEngine->Process(bench.mSamples.data(), kMultiBandBenchFrames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMultiBandBenchFrames);
}
BENCHMARK(BM_MultiBandFilterSettled)->Arg(5)->Arg(10);

// The baseline: the same cascade as a plain loop.
void BM_MultiBandPlainBiquads(benchmark::State& state) {
  TMultiBandBenchEngine& bench = MultiBandBenchEngine(static_cast<int>(state.range(0)));
  const TScopedFlushToZero flushToZero;
  for (auto _ : state) {
    float* samples = bench.mSamples.data();
    for (int s = 0; s < kMultiBandBenchFrames; ++s) {
      double x = samples[s] * (1.0 / 65536.0);
      for (TMultiBandBenchEngine::TPlainBiquad& b : bench.mPlain) {
        // The feedback terms are added, so mFeedback1 and mFeedback2 hold the negated denominator
        // coefficients.
        const double w = x + b.mFeedback1 * b.mState1 + b.mFeedback2 * b.mState2;
        x = b.mFeedforward0 * w + b.mFeedforward1 * b.mState1 + b.mFeedforward2 * b.mState2;
        // Both states are read above before they shift, and mState2 must take the old mState1
        // before w replaces it.
        b.mState2 = b.mState1;
        b.mState1 = w;
      }
      samples[s] = static_cast<float>(x * 65536.0);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMultiBandBenchFrames);
}
BENCHMARK(BM_MultiBandPlainBiquads)->Arg(5)->Arg(10);

}  // namespace
