// The modulation preview's curve of 6144 points into a graph 600 pixels wide, drawn as the
// polyline of a smooth curve (whole, and only the strip around a play marker) and as the bars of
// a busy one, against a min/max pass over the same floats, the least any drawing must read.

#include "bench/views/ViewBenchToolkit.h"
#include "base/values/Color.h"
#include "base/values/Rect.h"
#include "tests/app/SurfaceTestSupport.h"
#include "views/modulation/SampleModulationPreviewView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kPreviewBenchWidth = 606;
constexpr int kPreviewBenchHeight = 160;
const TRectT<int> kPreviewBenchGraph{3, 3, kPreviewBenchWidth - 6, kPreviewBenchHeight - 6};

// An envelope's attack and decay (smooth), or the same under a fast wobble (busy).
std::vector<float> PreviewBenchCurve(bool busy) {
  std::vector<float> values(static_cast<std::size_t>(TSampleModulationPreviewView::kCurvePoints));
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double t = double(i) / double(values.size() - 1);
    double value = t < 0.05 ? t / 0.05 : std::exp(-(t - 0.05) * 3.0);
    if (busy) {
      value = 0.5 + 0.5 * value * std::sin(double(i) * 0.7);
    }
    values[i] = float(value);
  }
  return values;
}

// The whole graph, or (strip) the 16 pixels around a play marker that a moving marker redraws.
void PreviewBenchDraw(benchmark::State& state, bool busy, bool strip = false) {
  const TViewBenchToolkit toolkit;
  const std::vector<float> values = PreviewBenchCurve(busy);
  if (TSampleModulationPreviewView::IsBusyCurve(values.data(), int(values.size()), kPreviewBenchGraph.mWidth) !=
      busy) {
    state.SkipWithError("the curve is not of the kind measured");
    return;
  }
  auto surface = TMemoryTestSurface::Make(kPreviewBenchWidth, kPreviewBenchHeight);
  if (strip) {
    surface->SetClipRect({kPreviewBenchWidth / 2 - 8, 0, 16, kPreviewBenchHeight});
  }
  for (auto _ : state) {
    TSampleModulationPreviewView::DrawCurve(*surface, kPreviewBenchGraph, values.data(), int(values.size()),
                                            TColor(20, 20, 20));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(values.size()));
}

void BM_ModulationPreviewSmoothCurveDraw(benchmark::State& state) { PreviewBenchDraw(state, false); }
BENCHMARK(BM_ModulationPreviewSmoothCurveDraw)->Unit(benchmark::kMicrosecond);

void BM_ModulationPreviewSmoothCurveMarkerStripDraw(benchmark::State& state) { PreviewBenchDraw(state, false, true); }
BENCHMARK(BM_ModulationPreviewSmoothCurveMarkerStripDraw)->Unit(benchmark::kMicrosecond);

void BM_ModulationPreviewBusyCurveDraw(benchmark::State& state) { PreviewBenchDraw(state, true); }
BENCHMARK(BM_ModulationPreviewBusyCurveDraw)->Unit(benchmark::kMicrosecond);

// The baseline: the minimum and maximum of the 6144 floats.
void BM_ModulationPreviewMinMaxPass(benchmark::State& state) {
  const std::vector<float> values = PreviewBenchCurve(true);
  for (auto _ : state) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    benchmark::DoNotOptimize(*low);
    benchmark::DoNotOptimize(*high);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(values.size()));
}
BENCHMARK(BM_ModulationPreviewMinMaxPass)->Unit(benchmark::kMicrosecond);

}  // namespace
