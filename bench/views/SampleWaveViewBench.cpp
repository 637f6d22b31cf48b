// The wave view's two costs. Rebuilding the peak cache of a 10-minute stereo sample shown
// whole at 1000 columns (every column reads the 256-frame overview blocks) against one
// minimum and maximum pass over the same floats; and a full redraw of the view at 1012 x 400
// from its cache against a memset of the same pixel buffer.

#include "gui/core/MainFrameView.h"
#include "model/instrument/Sample.h"
#include "bench/views/TenMinuteSampleBench.h"
#include "bench/views/ViewBenchToolkit.h"
#include "tests/app/SurfaceTestSupport.h"
#include "views/sample_editor/SampleWaveView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned kTenMinutes = kTenMinuteBenchFrames;
constexpr int kViewWidth = 1012;  // 1000 columns
constexpr int kViewHeight = 400;

// The instance's toolkit around a view showing a 10-minute stereo sample whole.
class TWaveBench {
public:
  TWaveBench() {
    mSample = MakeTenMinuteBenchSample();
    mSample->SetDisplayRange(0, int(kTenMinutes));
    mFrame = new TMainFrameView();
    mFrame->SetSize(kViewWidth, kViewHeight);
    mView = new TSampleWaveView();
    mView->SetSize(kViewWidth, kViewHeight);
    mFrame->InsertChild(mView.Get(), 0);
    mView->ShowSample(mSample.Get());
  }
  ~TWaveBench() {
    mFrame->RemoveChild(mView.Get());
    mView = nullptr;
    mFrame = nullptr;
    mSample = nullptr;
  }

  const TViewBenchToolkit mToolkit;
  TPtr<TSample> mSample;
  TPtr<TMainFrameView> mFrame;
  TPtr<TSampleWaveView> mView;
};

void BM_WavePeaksOfTenMinutesStereo(benchmark::State& state) {
  TWaveBench bench;
  for (auto _ : state) {
    bench.mView->RebuildPeaks(-1, -1);
    benchmark::DoNotOptimize(bench.mView->PeakMaximum(1, 999));
  }
}
BENCHMARK(BM_WavePeaksOfTenMinutesStereo)->Unit(benchmark::kMicrosecond);

void BM_WavePeaksMinMaxPassOverTheFloats(benchmark::State& state) { MinMaxPassOverTenMinuteFloats(state); }
BENCHMARK(BM_WavePeaksMinMaxPassOverTheFloats)->Unit(benchmark::kMicrosecond);

void BM_WaveViewFullRedraw(benchmark::State& state) {
  TWaveBench bench;
  bench.mSample->SetSelectionRange(int(kTenMinutes / 4), int(kTenMinutes / 2));
  auto surface = TMemoryTestSurface::Make(kViewWidth, kViewHeight);
  for (auto _ : state) {
    bench.mView->Invalidate();
    benchmark::DoNotOptimize(bench.mFrame->PaintDirtyRects(*surface));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WaveViewFullRedraw)->Unit(benchmark::kMicrosecond);

void BM_WaveViewMemsetBuffer(benchmark::State& state) {
  std::vector<uint32_t> pixels(size_t(kViewWidth) * kViewHeight);
  for (auto _ : state) {
    uint32_t* target = pixels.data();
    benchmark::DoNotOptimize(target);
    std::memset(target, 0x5A, pixels.size() * sizeof(uint32_t));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WaveViewMemsetBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
