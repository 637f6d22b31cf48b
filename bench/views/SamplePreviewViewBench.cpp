// The sample preview's thumbnail of a 10-minute stereo sample at the navigator's size: the
// peak cache rebuilt from the 256-frame overview and the view painted from it, against one
// minimum and maximum pass over the same floats.

#include "gui/core/MainFrameView.h"
#include "model/instrument/Sample.h"
#include "bench/views/ViewBenchToolkit.h"
#include "tests/app/SurfaceTestSupport.h"
#include "views/sample_editor/SamplePreviewView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr unsigned kThumbnailTenMinutes = 10 * 60 * 44100;
constexpr int kThumbnailBenchWidth = 250;
constexpr int kThumbnailBenchHeight = 36;

float ThumbnailBenchValue(int channel, unsigned i) {
  return float(30000.0 * std::sin(i * (0.01 + 0.003 * channel)) * std::sin(i * 1e-6));
}

// The instance's toolkit around a preview showing the sample, its loop on.
class TThumbnailBench {
public:
  TThumbnailBench() {
    mSample = new TSample();
    mSample->CreateSampleBuffer(kThumbnailTenMinutes, 2, 16, 44100);
    for (int channel = 0; channel < 2; ++channel) {
      float* data = mSample->ChannelData(channel);
      for (unsigned i = 0; i < kThumbnailTenMinutes; ++i) {
        data[i] = ThumbnailBenchValue(channel, i);
      }
    }
    mSample->RebuildOverview();
    mSample->mLoopMode.SetValue(TAudioTypes::kLoopModeForward);
    mSample->mLoopStart.SetValue(kThumbnailTenMinutes / 3);
    mSample->mLoopEnd.SetValue(kThumbnailTenMinutes);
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

void BM_PreviewMinMaxPassOverTheFloats(benchmark::State& state) {
  std::vector<float> channels[2];
  for (int channel = 0; channel < 2; ++channel) {
    channels[channel].resize(kThumbnailTenMinutes);
    for (unsigned i = 0; i < kThumbnailTenMinutes; ++i) {
      channels[channel][i] = ThumbnailBenchValue(channel, i);
    }
  }
  for (auto _ : state) {
    for (const std::vector<float>& data : channels) {
      const auto [low, high] = std::minmax_element(data.begin(), data.end());
      benchmark::DoNotOptimize(*low);
      benchmark::DoNotOptimize(*high);
    }
  }
}
BENCHMARK(BM_PreviewMinMaxPassOverTheFloats)->Unit(benchmark::kMicrosecond);

}  // namespace
