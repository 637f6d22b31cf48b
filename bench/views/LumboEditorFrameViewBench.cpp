// A full redraw of the instrument editor frame at 1080 x 600 (the full editor's minimum) on the
// shipped skin, every part invalidated and painted into a 32-bit surface, against a memset of
// the same pixel buffer. The frame is an editor's without a document: what it draws does not
// depend on the instrument.

#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/fonts/FontEngine.h"
#include "base/core/WeakPtr.h"
#include "base/folders/KnownFolders.h"
#include "base/threads/ThreadRole.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "tests/app/SurfaceTestSupport.h"
#include "views/frame/LumboEditorFrameView.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kBenchWidth = 1080;
constexpr int kBenchHeight = 600;

void InvalidateTree(TView& view) {
  view.Invalidate();
  for (const TPtr<TView>& child : view.Children()) {
    InvalidateTree(*child);
  }
}

void BM_EditorFrameFullRedraw(benchmark::State& state) {
  const TScopedThreadRole role(kThreadRoleGui);
  // The process-wide start-up's: views watch their values through weak pointers.
  const bool madeRegistry = !WeakReferenceRegistryExists();
  if (madeRegistry) {
    CreateWeakReferenceRegistry();
  }
  ::setenv(kResourceDirectoryVariable, LUMBO_SOURCE_DIR "/resources", 1);
  TSkinColors::CreateInstance()->OnCreated();
  TBitmapCache::CreateInstance()->OnCreated();
  InitFontEngine();
  TSkin::CreateInstance();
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
      InvalidateTree(*editor);
      benchmark::DoNotOptimize(frame->PaintDirtyRects(*surface));
      benchmark::ClobberMemory();
    }
    frame->RemoveChild(editor.Get());
  }
  ForgetGuiInputState();
  TSingleton<TSkin>::DestroyInstance();
  TSingleton<TFontEngine>::DestroyInstance();
  TBitmapCache::DestroyInstance();
  TSkinColors::DestroyInstance();
  if (madeRegistry) {
    DeleteWeakReferenceRegistry();
  }
}
BENCHMARK(BM_EditorFrameFullRedraw);

void BM_EditorFrameMemsetBuffer(benchmark::State& state) {
  std::vector<uint32_t> pixels(size_t(kBenchWidth) * kBenchHeight);
  for (auto _ : state) {
    uint32_t* target = pixels.data();
    benchmark::DoNotOptimize(target);
    std::memset(target, 0x5A, pixels.size() * sizeof(uint32_t));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EditorFrameMemsetBuffer);

}  // namespace
