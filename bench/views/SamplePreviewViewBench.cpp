// The sample preview's thumbnail of a 10-minute stereo sample at the navigator's size: the
// peak cache rebuilt from the 256-frame overview and the view painted from it, against one
// minimum and maximum pass over the same floats.

#include "gui/core/MainFrameView.h"
#include "model/instrument/Sample.h"
#include "bench/views/TenMinuteSampleBench.h"
#include "bench/views/ViewBenchToolkit.h"
#include "tests/app/SurfaceTestSupport.h"
#include "views/sample_editor/SamplePreviewView.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kThumbnailBenchWidth = 250;
constexpr int kThumbnailBenchHeight = 36;

// The instance's toolkit around a preview showing the sample, its loop on.
class TThumbnailBench {
public:
  TThumbnailBench() {
    mSample = MakeTenMinuteBenchSample();
    mSample->mLoopMode.SetValue(TAudioTypes::kLoopModeForward);
    mSample->mLoopStart.SetValue(kTenMinuteBenchFrames / 3);
    mSample->mLoopEnd.SetValue(kTenMinuteBenchFrames);
    mFrame = new TMainFrameView();
    mFrame->SetSize(kThumbnailBenchWidth, kThumbnailBenchHeight);
    mView = new TSamplePreviewView();
    mView->SetSize(kThumbnailBenchWidth, kThumbnailBenchHeight);
    mFrame->InsertChild(mView.Get(), 0);
    mView->SetSample(mSample.Get());
  }
  ~TThumbnailBench() {
    mFrame->RemoveChild(mView.Get());
    mView = nullptr;
    mFrame = nullptr;
    mSample = nullptr;
  }

  const TViewBenchToolkit mToolkit;
  TPtr<TSample> mSample;
  TPtr<TMainFrameView> mFrame;
  TPtr<TSamplePreviewView> mView;
};

void BM_PreviewThumbnailOfTenMinutesStereo(benchmark::State& state) {
  TThumbnailBench bench;
  auto surface = TMemoryTestSurface::Make(kThumbnailBenchWidth, kThumbnailBenchHeight);
  for (auto _ : state) {
    bench.mView->RebuildPeaks(-1, -1);
    benchmark::DoNotOptimize(bench.mFrame->PaintDirtyRects(*surface));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PreviewThumbnailOfTenMinutesStereo)->Unit(benchmark::kMicrosecond);

void BM_PreviewMinMaxPassOverTheFloats(benchmark::State& state) { MinMaxPassOverTenMinuteFloats(state); }
BENCHMARK(BM_PreviewMinMaxPassOverTheFloats)->Unit(benchmark::kMicrosecond);

}  // namespace
