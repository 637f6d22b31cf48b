// A full redraw of an envelope graph of 1,000 points at 1000 x 200 in each play mode against a
// memset of the same pixel buffer.

#include "gui/core/MainFrameView.h"
#include "model/devices/Envelope.h"
#include "bench/views/ViewBenchToolkit.h"
#include "tests/app/SurfaceTestSupport.h"
#include "views/envelope_editor/EnvelopeGraphView.h"
#include "views/envelope_editor/EnvelopeView.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 200;
constexpr int kPoints = 1000;
// Points sit 4 units apart, from 0 to 3996, so the last one still lies inside the length of 4000.
constexpr int kLength = 4 * kPoints;

// The instance's toolkit around a graph showing 1,000 points over 4,000 units, a quarter of
// them selected.
class TGraphBench {
public:
  explicit TGraphBench(int mode) {
    mEnvelope = new TEnvelope();
    mEnvelope->mLength = kLength;
    mEnvelope->mPlayMode.SetEnumValue(TEnvelope::TPlayMode(mode));
    std::deque<TEnvelopePoint> points;
    for (int i = 0; i < kPoints; ++i) {
      // The values stay within 0.05 and 0.95, so the curve never reaches either end of the range 0
      // to 1.
      points.emplace_back(i * 4, float(0.5 + 0.45 * std::sin(i * 0.05)), float(0.3 * std::sin(i * 0.2)));
    }
    mEnvelope->AddPoints(points);
    // Units 1000 to 2000, which starts at point 250.
    mEnvelope->Selection()->SetRange(kLength / 4, kLength / 2);
    mFrame = new TMainFrameView();
    mFrame->SetSize(kWidth, kHeight);
    mView = new TEnvelopeView();
    mConverter = new TEnvelopeTimePixelConverter();
    mConverter->mUnitsPerBeat = 4;
    // 4000 units over 1000 pixels is 4 units per pixel, so there is one point per column. The cast
    // keeps the fraction if the constants stop dividing evenly.
    mConverter->mTimePerPixel = double(kLength) / kWidth;
    mGraph = new TEnvelopeGraphView(mConverter.Get(), mView.Get());
    mGraph->SetSize(kWidth, kHeight);
    mGraph->mCaption = TString(u"Cutoff");
    mFrame->InsertChild(mGraph.Get(), 0);
    mGraph->SetEnvelope(mEnvelope.Get());
  }
  ~TGraphBench() {
    // The graph lets go of the envelope and leaves the frame before anything is released. It goes
    // before the view and the converter whose raw pointers it was given; the converter is released
    // with the members, after this body.
    mGraph->SetEnvelope(nullptr);
    mFrame->RemoveChild(mGraph.Get());
    mGraph = nullptr;
    mView = nullptr;
    mFrame = nullptr;
    mEnvelope = nullptr;
  }

  const TViewBenchToolkit mToolkit;
  TPtr<TEnvelope> mEnvelope;
  TPtr<TMainFrameView> mFrame;
  TPtr<TEnvelopeView> mView;
  TPtr<TEnvelopeTimePixelConverter> mConverter;
  TPtr<TEnvelopeGraphView> mGraph;
};

void BM_EnvelopeGraphFullRedraw(benchmark::State& state) {
  TGraphBench bench(int(state.range(0)));
  auto surface = TMemoryTestSurface::Make(kWidth, kHeight);
  for (auto _ : state) {
    // Without this, later passes would find nothing dirty to paint. The first paint is timed too.
    bench.mGraph->Invalidate();
    benchmark::DoNotOptimize(bench.mFrame->PaintDirtyRects(*surface));
    benchmark::ClobberMemory();
  }
}
// One run per play mode, passed as the argument; TEnvelope::kPoints is a mode here, not this
// file's count of 1,000.
BENCHMARK(BM_EnvelopeGraphFullRedraw)
    ->Arg(TEnvelope::kPoints)
    ->Arg(TEnvelope::kLines)
    ->Arg(TEnvelope::kCurves)
    ->Unit(benchmark::kMicrosecond);

void BM_EnvelopeGraphMemsetBuffer(benchmark::State& state) {
  // 200000 pixels, or 800000 bytes, filled once per iteration to match the single redraw.
  std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
  for (auto _ : state) {
    uint32_t* target = pixels.data();
    benchmark::DoNotOptimize(target);
    std::memset(target, 0x5A, pixels.size() * sizeof(uint32_t));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EnvelopeGraphMemsetBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
