// Sixty frames of 16 stereo audio meters (horizontal, 160 × 12 each, one above the other) whose
// levels move every frame: the update pass of each meter and the paint of the stretches it
// invalidated, on the shipped skin, against a memset of the same pixel area once per frame.

#include "bench/views/ViewBenchToolkit.h"
#include "gui/core/MainFrameView.h"
#include "model/devices/MeterBlock.h"
#include "tests/app/SurfaceTestSupport.h"
#include "views/devices/AudioMeterView.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kAudioMeterBenchMeters = 16;
constexpr int kAudioMeterBenchFrames = 60;
constexpr int kAudioMeterBenchWidth = 160;
constexpr int kAudioMeterBenchHeight = 12;
// Each meter takes 14 rows, 12 of its own and 2 of gap: meter 15 starts at row 210, and the area
// is 16 * 14 = 224 rows high.
constexpr int kAudioMeterBenchStride = kAudioMeterBenchHeight + 2;
constexpr int kAudioMeterBenchAreaHeight = kAudioMeterBenchMeters * kAudioMeterBenchStride;

// A frame of the benchmark is WriteLevels, then UpdateMeters, then a paint of mFrame. The meters'
// level sources capture raw pointers into mBlocks, so the object must stay where it was built for
// as long as the meters are in use.
class TAudioMeterBench {
public:
  TAudioMeterBench() {
    mFrame = new TMainFrameView();
    mFrame->SetSize(kAudioMeterBenchWidth, kAudioMeterBenchAreaHeight);
    for (int i = 0; i < kAudioMeterBenchMeters; ++i) {
      TMeterBlock* block = &mBlocks[size_t(i)];
      TPtr<TAudioMeterView> meter(new TAudioMeterView(
          TAudioMeterLevelSource::LevelsAndHolds(
              [block](TView*, float& levelL, float& levelR, float& holdL, float& holdR, bool& clip) {
                levelL = block->mLevelLeft.load(std::memory_order_relaxed);
                levelR = block->mLevelRight.load(std::memory_order_relaxed);
                holdL = block->mPeakLeft.load(std::memory_order_relaxed);
                holdR = block->mPeakRight.load(std::memory_order_relaxed);
                clip = false;
              }),
          {}, {}, mFrame.Get()));
      meter->SetPosition(0, i * kAudioMeterBenchStride);
      meter->SetSize(kAudioMeterBenchWidth, kAudioMeterBenchHeight);
      // The bench keeps no pointer of its own to a meter; UpdateMeters and the destructor reach
      // them through the frame's children.
      mFrame->InsertChild(meter.Get(), mFrame->ChildCount());
    }
  }
  ~TAudioMeterBench() {
    // The meters leave the frame and the frame is released here, while the blocks and the toolkit
    // still exist.
    while (mFrame->ChildCount() > 0) {
      mFrame->RemoveChild(mFrame->ChildAt(0));
    }
    mFrame = nullptr;
  }

  // What the audio side would have written for the frame: every meter somewhere else.
  void WriteLevels(int frame) {
    for (int i = 0; i < kAudioMeterBenchMeters; ++i) {
      TMeterBlock& block = mBlocks[size_t(i)];
      // The level swings between 0 and 32768. The phase depends on frame + i, so a meter shows
      // what its lower neighbour showed one frame before; frame 1 gives meter 0 16384 * (1 + sin
      // 0.3), about 21226.
      const float level = 16384.0f * (1.0f + std::sin(0.3f * float(frame + i)));
      block.mLevelLeft.store(level, std::memory_order_relaxed);
      block.mLevelRight.store(level * 0.8f, std::memory_order_relaxed);
      // The holds have a floor and are never below the level of their side, since the right level
      // is only 0.8 of the value compared here.
      block.mPeakLeft.store(std::max(level, 20000.0f), std::memory_order_relaxed);
      block.mPeakRight.store(std::max(level, 18000.0f), std::memory_order_relaxed);
    }
  }
  void UpdateMeters() {
    for (int i = 0; i < mFrame->ChildCount(); ++i) {
      mFrame->ChildAt(i)->OnUpdate();
    }
  }

  // Declared first, so that it is constructed before the frame and the meters and destroyed after
  // them.
  const TViewBenchToolkit mToolkit;
  std::array<TMeterBlock, kAudioMeterBenchMeters> mBlocks;
  TPtr<TMainFrameView> mFrame;
};

void BM_AudioMetersSixteenStereoSixtyFrames(benchmark::State& state) {
  TAudioMeterBench bench;
  auto surface = TMemoryTestSurface::Make(kAudioMeterBenchWidth, kAudioMeterBenchAreaHeight);
  // The first paint of the new frame stays outside the timing, so that the loop pays only for what
  // the updates invalidate.
  bench.mFrame->PaintDirtyRects(*surface);
  // Runs on across iterations instead of restarting, so the levels also move from the last frame
  // of one iteration to the first of the next.
  int frame = 0;
  for (auto _ : state) {
    for (int i = 0; i < kAudioMeterBenchFrames; ++i) {
      bench.WriteLevels(++frame);
      bench.UpdateMeters();
      benchmark::DoNotOptimize(bench.mFrame->PaintDirtyRects(*surface));
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AudioMetersSixteenStereoSixtyFrames)->Unit(benchmark::kMicrosecond);

void BM_AudioMetersMemsetArea(benchmark::State& state) {
  // 160 * 224 = 35840 pixels, gaps included, or 143360 bytes for each of the 60 fills in an
  // iteration.
  std::vector<uint32_t> pixels(size_t(kAudioMeterBenchWidth) * kAudioMeterBenchAreaHeight);
  for (auto _ : state) {
    for (int i = 0; i < kAudioMeterBenchFrames; ++i) {
      uint32_t* target = pixels.data();
      // With the pointer escaped here and the memory clobbered after the fill, the compiler can't
      // drop a memset whose result nothing reads.
      benchmark::DoNotOptimize(target);
      std::memset(target, 0x5A, pixels.size() * sizeof(uint32_t));
      benchmark::ClobberMemory();
    }
  }
}
BENCHMARK(BM_AudioMetersMemsetArea)->Unit(benchmark::kMicrosecond);

}  // namespace
