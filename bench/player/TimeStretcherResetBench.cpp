// The reset of a pooled time stretcher that brings it back to its made state (a stretch of
// silence at its made settings between two of the stretcher's own resets), against the
// stretcher's own reset with the settings put back alone, and against the stretch of one
// 256-frame block at a time ratio of 1.37 (what a stretched voice costs per block); 44.1 kHz,
// the pool's options. The ratio to the block says how many blocks of one stretched voice the
// reset costs the thread that runs it. What a note's end and the next note-on cost the audio
// thread, now that the pool leaves the reset to the GUI role, is the return and take of a clean
// stretcher, measured beside the reset.

#include "base/core/Ptr.h"
#include "base/threads/ThreadManager.h"
#include "player/song/PlayerTimeStretcherPool.h"
#include "player/voices/PlayerTimeStretcher.h"

#include <benchmark/benchmark.h>

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

constexpr int kStretchBenchRate = 44100;
constexpr std::size_t kStretchBenchBlock = 256;

void BM_TimeStretcherResetToMadeState(benchmark::State& state) {
  TPlayerTimeStretcher stretcher(kStretchBenchRate, TPlayerTimeStretcherPool::kStretcherOptions);
  for (auto _ : state) {
    stretcher.Reset();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TimeStretcherResetToMadeState);

// The audio thread's return of a used stretcher and take of a clean one from a pool of six
// (the cleaning of the returned one, on the GUI role, is not timed).
void BM_TimeStretcherPoolReturnAndTakeClean(benchmark::State& state) {
  const TPtr<TPlayerTimeStretcherPool> pool(new TPlayerTimeStretcherPool(nullptr));
  const TScopedThreadRole audio(kThreadRoleAudio);
  TPlayerTimeStretcher* held = pool->TakeStretcher(kStretchBenchRate);
  for (auto _ : state) {
    pool->ReturnStretcher(held);
    held = pool->TakeStretcher(kStretchBenchRate);
    benchmark::DoNotOptimize(held);
    state.PauseTiming();
    {
      const TScopedThreadRole gui(kThreadRoleGui);
      pool->CleanReturned();
    }
    state.ResumeTiming();
  }
  pool->ReturnStretcher(held);
}
BENCHMARK(BM_TimeStretcherPoolReturnAndTakeClean);

void BM_TimeStretcherOwnResetBaseline(benchmark::State& state) {
  TPlayerTimeStretcher player(kStretchBenchRate, TPlayerTimeStretcherPool::kStretcherOptions);
  RubberBand::RubberBandStretcher& stretcher = player.Stretcher();
  for (auto _ : state) {
    stretcher.reset();
    stretcher.setTimeRatio(1.0);
    stretcher.setPitchScale(1.0);
    stretcher.setTransientsOption(0);
    stretcher.setDetectorOption(0);
    stretcher.setPhaseOption(0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TimeStretcherOwnResetBaseline);

void BM_TimeStretcherBlockBaseline(benchmark::State& state) {
  TPlayerTimeStretcher player(kStretchBenchRate, TPlayerTimeStretcherPool::kStretcherOptions);
  RubberBand::RubberBandStretcher& stretcher = player.Stretcher();
  stretcher.setTransientsOption(RubberBand::RubberBandStretcher::OptionTransientsSmooth);
  stretcher.setDetectorOption(RubberBand::RubberBandStretcher::OptionDetectorSoft);
  stretcher.setTimeRatio(1.37);
  std::vector<float> left(4096), right(4096);
  for (std::size_t frame = 0; frame < left.size(); ++frame) {
    left[frame] = right[frame] = 0.3f * std::sin(0.0627f * static_cast<float>(frame));
  }
  std::vector<float> outLeft(4096), outRight(4096);
  std::size_t produced = 0;
  for (auto _ : state) {
    // Input until a block's worth of output is there, then the block.
    while (stretcher.available() < static_cast<int>(kStretchBenchBlock)) {
      const float* input[2] = {left.data(), right.data()};
      stretcher.process(input, std::min<std::size_t>(stretcher.getSamplesRequired() + 1, left.size()), false);
    }
    float* output[2] = {outLeft.data(), outRight.data()};
    produced += stretcher.retrieve(output, kStretchBenchBlock);
    benchmark::DoNotOptimize(outLeft.data());
  }
  state.counters["frames"] = static_cast<double>(produced);
}
BENCHMARK(BM_TimeStretcherBlockBaseline);

}  // namespace
