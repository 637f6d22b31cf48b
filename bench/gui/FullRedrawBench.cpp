// A full-window redraw: a 1280×800 tree of 200 filled views, every view invalidated, the dirty
// rectangles merged and the tree painted into a 32-bit surface, against a memset of the same
// pixel buffer.

#include "gui/core/MainFrameView.h"
#include "tests/app/SurfaceTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

class TFullRedrawBenchView : public TView {
public:
  explicit TFullRedrawBenchView(const TColor& colour) : mColour(colour) {}
  void Draw(TSurface& port) override { port.FillRect(AbsoluteRect(), mColour, 1.0f); }

private:
  TColor mColour;
};

TPtr<TMainFrameView> FullRedrawBenchTree() {
  TPtr<TMainFrameView> frame = new TMainFrameView();
  frame->SetSize(1280, 800);
  // 20 columns × 10 rows of 64 × 80 views, half of them with a child strip like a text view.
  for (int i = 0; i < 100; ++i) {
    TPtr<TView> cell = new TFullRedrawBenchView(TColor(40 + i, 60, 90));
    cell->SetPosition((i % 20) * 64, (i / 20) * 160);
    cell->SetSize(64, 160);
    frame->InsertChild(cell.Get(), frame->ChildCount());
    TPtr<TView> label = new TFullRedrawBenchView(TColor(200, 200, 200));
    label->SetPosition(2, 2);
    label->SetSize(60, 18);
    cell->InsertChild(label.Get(), 0);
  }
  return frame;
}

void BM_MainFrameFullRedraw(benchmark::State& state) {
  TPtr<TMainFrameView> frame = FullRedrawBenchTree();
  auto surface = TMemoryTestSurface::Make(1280, 800);
  for (auto _ : state) {
    for (const TPtr<TView>& cell : frame->Children()) {
      cell->Invalidate();
      cell->ChildAt(0)->Invalidate();
    }
    benchmark::DoNotOptimize(frame->PaintDirtyRects(*surface));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MainFrameFullRedraw);

void BM_MemsetFullBuffer(benchmark::State& state) {
  std::vector<uint32_t> pixels(size_t(1280) * 800);
  for (auto _ : state) {
    uint32_t* target = pixels.data();
    benchmark::DoNotOptimize(target);
    std::memset(target, 0x5A, pixels.size() * sizeof(uint32_t));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemsetFullBuffer);

}  // namespace
