// One draw of a dirty response graph 600 columns wide: the ten-band graph of an "EQ 10" (the
// bands re-derived for a changed gain each time) and the Mixer EQ's graph (its 16384-sample
// impulse through a fresh kernel and the transform), against the transform of the same impulse
// alone into 600 points, the part of the Mixer EQ's draw that no graph work can save.

#include "bench/views/ViewBenchToolkit.h"
#include "dsp/fft/LogFrequencyResponse.h"
#include "gui/core/MainFrameView.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/eq/Eq10Device.h"
#include "model/devices/eq/MixerEqDevice.h"
#include "tests/app/SurfaceTestSupport.h"
#include "views/devices/graphs/FilterResponseModels.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kGraphColumns = 600;
// The plot is the graph inset by 3 on every side.
constexpr int kGraphWidth = kGraphColumns + 6;
constexpr int kGraphHeight = 150;

template <class TDevice, class TGraph>
class TResponseGraphBench {
public:
  TResponseGraphBench() {
    mDevice = new TDevice();
    mFrame = new TMainFrameView();
    mFrame->SetSize(kGraphWidth, kGraphHeight);
    mGraph = new TGraph(mDevice.Get());
    mGraph->SetSize(kGraphWidth, kGraphHeight);
    mFrame->InsertChild(mGraph.Get(), 0);
  }
  ~TResponseGraphBench() {
    mFrame->RemoveChild(mGraph.Get());
    mGraph = nullptr;
    mFrame = nullptr;
    mDevice = nullptr;
  }

  const TViewBenchToolkit mToolkit;
  TPtr<TDevice> mDevice;
  TPtr<TMainFrameView> mFrame;
  TPtr<TGraph> mGraph;
};

void BM_MultiBandGraphDirtyDraw(benchmark::State& state) {
  TResponseGraphBench<TEq10Device, TMultiBandFilterResponseView> bench;
  for (int band = 0; band < TEq10Device::kBandCount; ++band) {
    bench.mDevice->Gain(band).mValue = float(band % 3) * 4.0f - 4.0f;
  }
  auto surface = TMemoryTestSurface::Make(kGraphWidth, kGraphHeight);
  float gain = 0.0f;
  for (auto _ : state) {
    gain = gain > 5.0f ? -5.0f : gain + 0.5f;
    bench.mDevice->Gain(4).mValue = gain;
    bench.mGraph->Invalidate();
    benchmark::DoNotOptimize(bench.mFrame->PaintDirtyRects(*surface));
    benchmark::ClobberMemory();
  }
  state.counters["computations"] = double(bench.mGraph->ComputeCount());
}
BENCHMARK(BM_MultiBandGraphDirtyDraw)->Unit(benchmark::kMicrosecond);

void BM_MixerEqGraphDirtyDraw(benchmark::State& state) {
  TResponseGraphBench<TMixerEqDevice, TMixerEqResponseView> bench;
  bench.mDevice->LowGain().mValue = 6.0f;
  bench.mDevice->HiGain().mValue = -4.0f;
  auto surface = TMemoryTestSurface::Make(kGraphWidth, kGraphHeight);
  float gain = 0.0f;
  for (auto _ : state) {
    gain = gain > 12.0f ? -12.0f : gain + 1.0f;
    bench.mDevice->MidGain().mValue = gain;
    bench.mGraph->Invalidate();
    benchmark::DoNotOptimize(bench.mFrame->PaintDirtyRects(*surface));
    benchmark::ClobberMemory();
  }
  state.counters["computations"] = double(bench.mGraph->ComputeCount());
}
BENCHMARK(BM_MixerEqGraphDirtyDraw)->Unit(benchmark::kMicrosecond);

// The baseline: the transform of a 16384-sample impulse into 600 points.
void BM_LogFrequencyResponseOfTheImpulse(benchmark::State& state) {
  std::vector<float> impulse(TMixerEqResponseView::kImpulseLength, 0.0f);
  for (size_t i = 0; i < impulse.size(); ++i) {
    impulse[i] = i < 64 ? 1.0f / float(i + 1) : 0.0f;
  }
  std::vector<float> response(kGraphColumns);
  for (auto _ : state) {
    ComputeLogFrequencyResponse(impulse, response, 44100.0);
    benchmark::DoNotOptimize(response.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LogFrequencyResponseOfTheImpulse)->Unit(benchmark::kMicrosecond);

}  // namespace
