// The main frame's dirty list: 500 and 5,000 invalidations queued through AddDirtyRect and one
// merge and paint of an empty tree, against a plain loop that copies the same rectangles into a
// reserved vector.

#include "gui/core/MainFrameView.h"
#include "tests/app/SurfaceTestSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<TRectT<int>> DirtyRectsBenchInput(int count) {
  std::vector<TRectT<int>> rects;
  for (int i = 0; i < count; ++i) {
    // Scattered, partly overlapping rectangles as a busy editor invalidates them.
    rects.push_back({(i * 37) % 1200, (i * 53) % 760, 8 + i % 24, 6 + i % 18});
  }
  return rects;
}

void BM_MainFrameAddAndPaintDirtyRects(benchmark::State& state) {
  const std::vector<TRectT<int>> rects = DirtyRectsBenchInput(int(state.range(0)));
  TPtr<TMainFrameView> frame = new TMainFrameView();
  frame->SetSize(1280, 800);
  auto surface = TMemoryTestSurface::Make(1280, 800);
  for (auto _ : state) {
    for (const TRectT<int>& rect : rects) {
      frame->AddDirtyRect(rect);
    }
    benchmark::DoNotOptimize(frame->PaintDirtyRects(*surface));
  }
}
BENCHMARK(BM_MainFrameAddAndPaintDirtyRects)->Arg(500)->Arg(5000);

void BM_PlainLoopCopyRects(benchmark::State& state) {
  const std::vector<TRectT<int>> rects = DirtyRectsBenchInput(int(state.range(0)));
  std::vector<TRectT<int>> copy;
  copy.reserve(rects.size());
  for (auto _ : state) {
    copy.clear();
    for (const TRectT<int>& rect : rects) {
      copy.push_back(rect);
    }
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainLoopCopyRects)->Arg(500)->Arg(5000);

}  // namespace
