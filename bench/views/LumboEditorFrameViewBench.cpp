// A full redraw of the instrument editor frame at 1080 x 600 (the full editor's minimum) on the
// shipped skin, every part invalidated and painted into a 32-bit surface, against a memset of
// the same pixel buffer. The frame is an editor's without a document: what it draws does not
// depend on the instrument.

#include "bench/views/RedrawBenchSupport.h"
#include "gui/core/MainFrameView.h"
#include "tests/app/SurfaceTestSupport.h"
#include "views/frame/LumboEditorFrameView.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kBenchWidth = 1080;
constexpr int kBenchHeight = 600;

void BM_EditorFrameFullRedraw(benchmark::State& state) {
  const TRedrawBenchSkinScope skin(LUMBO_SOURCE_DIR "/resources");
  {
    TObservableBaseType<bool> shown{true};
    TObservableBaseType<int> navigatorWidth{200};
    TPtr<TMainFrameView> frame = new TMainFrameView();
    frame->SetSize(kBenchWidth, kBenchHeight);
    TPtr<TLumboEditorFrameView> editor(new TLumboEditorFrameView(nullptr, {&shown, &navigatorWidth}, nullptr));
    frame->InsertChild(editor.Get(), 0);
    editor->SetSize(kBenchWidth, kBenchHeight);
    frame->RefreshLinkedValues();
    auto surface = TMemoryTestSurface::Make(kBenchWidth, kBenchHeight);
    for (auto _ : state) {
      InvalidateViewTree(*editor);
      benchmark::DoNotOptimize(frame->PaintDirtyRects(*surface));
      benchmark::ClobberMemory();
    }
    frame->RemoveChild(editor.Get());
  }
}
BENCHMARK(BM_EditorFrameFullRedraw);

void BM_EditorFrameMemsetBuffer(benchmark::State& state) { RunMemsetBaseline(state, kBenchWidth, kBenchHeight); }
BENCHMARK(BM_EditorFrameMemsetBuffer);

}  // namespace
