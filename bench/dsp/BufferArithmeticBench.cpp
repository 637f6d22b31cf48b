// The stereo mix, accumulation and scaled copy of 256-frame blocks through the vector layer,
// beside the same loops compiled without vectorisation.

#include "dsp/audio/BufferArithmetic.h"
#include "dsp/audio/BufferStatistics.h"
#include "dsp/audio/StereoBuffer.h"

#include <benchmark/benchmark.h>

namespace {

// Pairs each vector-layer routine with a scalar loop that computes the same result, and times both
// through one harness. The harness makes new buffers for each call, then runs the given operation
// on them for every iteration, so the destination carries over between iterations. Small lambdas
// bring the routines to one signature and supply the gain where one is needed.
constexpr int kArithmeticBenchFrames = 256;

// Two aligned stereo buffers with distinct contents.
struct TArithmeticBenchBuffers {
  // The frame count is set before the channels are filled. The source ramps run from 0 to 0.255 on
  // the left and from 0 to -0.51 on the right.
  TArithmeticBenchBuffers() {
    mSource.SetNumFrames(kArithmeticBenchFrames);
    mDestination.SetNumFrames(kArithmeticBenchFrames);
    for (int i = 0; i < kArithmeticBenchFrames; ++i) {
      mSource.Left()[i] = 0.001f * static_cast<float>(i);
      mSource.Right()[i] = -0.002f * static_cast<float>(i);
      mDestination.Left()[i] = 0.5f;
      mDestination.Right()[i] = -0.5f;
    }
  }
  TStereoBuffer mSource;
  TStereoBuffer mDestination;
};

// Turns off GCC's vectoriser for loops and for straight-line code in the marked function. The
// noinline is part of this: inlined into a caller, the loop would be compiled under the caller's
// options and could be vectorised again.
#define LUMBO_SCALAR_LOOP __attribute__((noinline, optimize("no-tree-vectorize", "no-tree-slp-vectorize")))

// Reads and writes the destination, one channel after the other, so each loop works on just two
// arrays.
LUMBO_SCALAR_LOOP void ScalarMixStereo(const float* sl, const float* sr, float* dl, float* dr, int n, float gain) {
  for (int i = 0; i < n; ++i) {
    dl[i] = dl[i] + sl[i] * gain;
  }
  for (int i = 0; i < n; ++i) {
    dr[i] = dr[i] + sr[i] * gain;
  }
}

LUMBO_SCALAR_LOOP void ScalarAccumulateStereo(const float* sl, const float* sr, float* dl, float* dr, int n) {
  for (int i = 0; i < n; ++i) {
    dl[i] = sl[i] + dl[i];
  }
  for (int i = 0; i < n; ++i) {
    dr[i] = sr[i] + dr[i];
  }
}

// Overwrites the destination without reading it, so every iteration stores the same values: the
// last left frame is 0.255 * -0.999 = -0.254745.
LUMBO_SCALAR_LOOP void ScalarCopyStereoWithGain(const float* sl, const float* sr, float* dl, float* dr, int n,
                                                float gain) {
  for (int i = 0; i < n; ++i) {
    dl[i] = sl[i] * gain;
  }
  for (int i = 0; i < n; ++i) {
    dr[i] = sr[i] * gain;
  }
}

// The operation is a template parameter, not a function pointer, so the compiler knows the
// lambda's type and can inline the call. What remains is the cost of the routine itself.
template <class TRun>
void RunArithmeticBench(benchmark::State& state, TRun run) {
  TArithmeticBenchBuffers buffers;
  const float* sl = buffers.mSource.Left();
  const float* sr = buffers.mSource.Right();
  float* dl = buffers.mDestination.Left();
  float* dr = buffers.mDestination.Right();
  for (auto _ : state) {
    run(sl, sr, dl, dr, kArithmeticBenchFrames);
    // Lets the destination pointer escape; with the clobber below, the stores count as observed
    // and cannot be dropped as dead.
    benchmark::DoNotOptimize(dl);
    benchmark::ClobberMemory();
  }
  // A frame is one left and one right sample, so 256 items stand for 512 written samples.
  state.SetItemsProcessed(state.iterations() * kArithmeticBenchFrames);
}

// A gain that keeps the destinations bounded however long the benchmark runs.
constexpr float kArithmeticBenchGain = -0.999f;

void BM_MixStereoBuffers(benchmark::State& state) {
  // The gain needs no capture, being a constant at namespace scope.
  RunArithmeticBench(state, [](const float* sl, const float* sr, float* dl, float* dr, int n) {
    MixStereoBuffers(sl, sr, dl, dr, n, kArithmeticBenchGain);
  });
}
void BM_MixStereoBuffersScalarLoop(benchmark::State& state) {
  RunArithmeticBench(state, [](const float* sl, const float* sr, float* dl, float* dr, int n) {
    // Uses the same gain and harness as the vector version, so the two results differ by the loops
    // alone.
    ScalarMixStereo(sl, sr, dl, dr, n, kArithmeticBenchGain);
  });
}
void BM_AccumulateStereo(benchmark::State& state) {
  RunArithmeticBench(state, [](const float* sl, const float* sr, float* dl, float* dr, int n) {
    AccumulateStereo(sl, sr, dl, dr, n);
  });
}
void BM_AccumulateStereoScalarLoop(benchmark::State& state) {
  RunArithmeticBench(state, [](const float* sl, const float* sr, float* dl, float* dr, int n) {
    ScalarAccumulateStereo(sl, sr, dl, dr, n);
  });
}
void BM_CopyStereoBuffersWithGain(benchmark::State& state) {
  RunArithmeticBench(state, [](const float* sl, const float* sr, float* dl, float* dr, int n) {
    CopyStereoBuffersWithGain(sl, sr, dl, dr, n, kArithmeticBenchGain);
  });
}
void BM_CopyStereoBuffersWithGainScalarLoop(benchmark::State& state) {
  RunArithmeticBench(state, [](const float* sl, const float* sr, float* dl, float* dr, int n) {
    ScalarCopyStereoWithGain(sl, sr, dl, dr, n, kArithmeticBenchGain);
  });
}

// Each vector version is registered directly before its scalar loop, which puts the two next to
// each other in the report.
BENCHMARK(BM_MixStereoBuffers);
BENCHMARK(BM_MixStereoBuffersScalarLoop);
BENCHMARK(BM_AccumulateStereo);
BENCHMARK(BM_AccumulateStereoScalarLoop);
BENCHMARK(BM_CopyStereoBuffersWithGain);
BENCHMARK(BM_CopyStereoBuffersWithGainScalarLoop);

}  // namespace
