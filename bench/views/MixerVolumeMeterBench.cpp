// Sixty frames of 64 track meters (24 × 50 each, side by side) whose levels move every frame:
// the update pass of each meter and the paint of the strips it invalidated, on the shipped
// skin, against a memset of the same pixel rows once per frame.

#include "bench/model/ModelBenchFramework.h"
#include "bench/views/ViewBenchToolkit.h"
#include "gui/core/MainFrameView.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"
#include "model/devices/MeterBlock.h"
#include "model/tracks/SequencerTrack.h"
#include "tests/app/SurfaceTestSupport.h"
#include "views/common/MixerMeters.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kMixerBenchMeters = 64;
constexpr int kMixerBenchFrames = 60;
constexpr int kMixerBenchMeterWidth = 24;
constexpr int kMixerBenchMeterHeight = 50;
constexpr int kMixerBenchStride = kMixerBenchMeterWidth + 2;
constexpr int kMixerBenchWidth = kMixerBenchMeters * kMixerBenchStride;

class TMixerMeterBench {
public:
  TMixerMeterBench() {
    TPlayerPrefs::CreateInstance()->OnCreated();
    // Once per process, as the other song benchmarks register them.
    static const bool registered = [] {
      RegisterSongModelClasses();
      return true;
    }();
    (void)registered;
    mSong = new TKorvaneSong(4);
    while (mSong->GetSequencerTrackCount() < kMixerBenchMeters) {
      mSong->InsertTrack(mSong->GetSequencerTrackCount());
    }
    mFrame = new TMainFrameView();
    mFrame->SetSize(kMixerBenchWidth, kMixerBenchMeterHeight);
    for (int i = 0; i < kMixerBenchMeters; ++i) {
      TPtr<TMixerVolumeMeter> meter(new TMixerVolumeMeter(mSong->Tracks().At(i)));
      meter->SetPosition(i * kMixerBenchStride, 0);
      meter->SetSize(kMixerBenchMeterWidth, kMixerBenchMeterHeight);
      mFrame->InsertChild(meter.Get(), mFrame->ChildCount());
    }
  }
  ~TMixerMeterBench() {
    while (mFrame->ChildCount() > 0) {
      mFrame->RemoveChild(mFrame->ChildAt(0));
    }
    mFrame = nullptr;
    mSong = nullptr;
    TPlayerPrefs::DestroyInstance();
  }

  // The levels the player would have written for the frame: every track somewhere else.
  void WriteLevels(int frame) {
    for (int i = 0; i < kMixerBenchMeters; ++i) {
      TMeterBlock& block = mSong->Tracks().At(i)->MeterBlock();
      const float level = 16384.0f * (1.0f + std::sin(0.3f * float(frame + i)));
      block.mLevelLeft.store(level, std::memory_order_relaxed);
      block.mLevelRight.store(level * 0.8f, std::memory_order_relaxed);
      block.mRmsLeft.store(level * 0.5f, std::memory_order_relaxed);
      block.mRmsRight.store(level * 0.4f, std::memory_order_relaxed);
      block.mPeakLeft.store(std::max(level, 20000.0f), std::memory_order_relaxed);
      block.mPeakRight.store(std::max(level, 18000.0f), std::memory_order_relaxed);
    }
  }

  // The document framework first: the song's documents need it.
  const bool mFrameworkStarted = (StartModelBenchFramework(), true);
  const TViewBenchToolkit mToolkit;
  TPtr<TKorvaneSong> mSong;
  TPtr<TMainFrameView> mFrame;
};

void BM_MixerMetersSixtyFrames(benchmark::State& state) {
  TMixerMeterBench bench;
  auto surface = TMemoryTestSurface::Make(kMixerBenchWidth, kMixerBenchMeterHeight);
  bench.mFrame->PaintDirtyRects(*surface);
  int frame = 0;
  for (auto _ : state) {
    for (int i = 0; i < kMixerBenchFrames; ++i) {
      bench.WriteLevels(++frame);
      bench.mFrame->RefreshLinkedValues();
      benchmark::DoNotOptimize(bench.mFrame->PaintDirtyRects(*surface));
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MixerMetersSixtyFrames)->Unit(benchmark::kMicrosecond);

void BM_MixerMetersMemsetRows(benchmark::State& state) {
  std::vector<uint32_t> pixels(size_t(kMixerBenchWidth) * kMixerBenchMeterHeight);
  for (auto _ : state) {
    for (int i = 0; i < kMixerBenchFrames; ++i) {
      uint32_t* target = pixels.data();
      benchmark::DoNotOptimize(target);
      std::memset(target, 0x5A, pixels.size() * sizeof(uint32_t));
      benchmark::ClobberMemory();
    }
  }
}
BENCHMARK(BM_MixerMetersMemsetRows)->Unit(benchmark::kMicrosecond);

}  // namespace
