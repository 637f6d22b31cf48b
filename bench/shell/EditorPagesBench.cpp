// A full redraw of each page of the full editor at 1080 x 600, as a user's instance draws it:
// the instance made through the VST 2.4 entry (the product's start-up and shipped skin), its
// song with two phrases and a sample loaded, the page shown, the editor invalidated whole (as an
// expose of its window queues it) and painted into a 32-bit surface; beside them a memset of the
// same pixel buffer. The disk browser is measured alone (its area invalidated, the rest of the
// editor left clean), against a memset of its own pixels.
//
// Each part twice: the redraw of a shown editor, which copies the skin's kept drawings
// (TDrawnPixelsCache) back, and its first paint, which has none to copy: the kept drawings
// dropped and a surface of its own (whose renderer has rasterised nothing yet), as the first
// paint of an editor and the paint after a resize meet them. What lives for the process
// (fonts and their glyphs, textures, bitmaps) stays, as it does for those paints.

#include "app/graphics/surface/DrawnPixelsCache.h"
#include "base/globals/GlobalStorage.h"
#include "bench/shell/BenchInstanceHome.h"
#include "bench/views/RedrawBenchSupport.h"
#include "gui/core/MainFrameView.h"
#include "gui/skin/DrawingRoutines.h"
#include "model/GlobalSongData.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/song/LumboSong.h"
#include "shell/editor/LumboEditorContent.h"
#include "shell/editor/LumboPluginGui.h"
#include "shell/instance/LumboPluginDocument.h"
#include "shell/vst2/VstEntry.h"
#include "shell/vst2/VstPluginShell.h"
#include "tests/app/SurfaceTestSupport.h"
#include "tests/shell/ShellSineInstrument.h"
#include "views/browser/LumboDiskBrowserView.h"
#include "views/frame/LumboEditorFrameView.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kPagesBenchWidth = 1080;
constexpr int kPagesBenchHeight = 600;

VstIntPtr PagesBenchHost(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

// One instance with its own settings folders, its instrument holding the sine sample and two
// phrases, its editor in the full form at the bench size; made once.
TVstPluginShell* PagesBenchShell() {
  static TVstPluginShell* made = []() -> TVstPluginShell* {
    MakeBenchInstanceHome("lumbo-pages-bench");
    AEffect* effect = Vst2PluginMain(&PagesBenchHost);
    if (!effect) {
      return nullptr;
    }
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    auto* shell = static_cast<TVstPluginShell*>(AudioEffect::FromAeffect(effect));
    const TGlobalStorageScope scope(shell->GlobalStorageIndex());
    const TScopedThreadRole gui(kThreadRoleGui);
    auto* document = static_cast<TLumboPluginDocument*>(shell->Document());
    TKorvaneInstrument* instrument = document->Instrument();
    auto* editor = static_cast<TLumboPluginGui*>(shell->Gui());
    if (!instrument || !editor || !FillWithSineSample(*instrument)) {
      return nullptr;
    }
    TInstrumentPhraseGenerator& phrases = instrument->PhraseGenerator();
    phrases.InsertPhrase(0);
    phrases.InsertPhrase(1);
    phrases.SelectPhrase(0);
    document->Song().GlobalSongData().mBeatsPerMin = 120.0f;
    editor->SetEditorVisible(true);
    editor->SetSize(kPagesBenchWidth, kPagesBenchHeight);
    editor->RefreshLinkedValues();
    return shell;
  }();
  return made;
}

enum class EPagePaint { kRedraw, kFirstPaint };

// Shows the page, then times the redraw of the whole editor, or of the browser's views alone.
template <typename TShowPage>
void RunPageRedraw(benchmark::State& state, TShowPage showPage, bool browserOnly = false,
                   EPagePaint paint = EPagePaint::kRedraw) {
  TVstPluginShell* shell = PagesBenchShell();
  if (!shell) {
    state.SkipWithError("no instance");
    return;
  }
  const TGlobalStorageScope scope(shell->GlobalStorageIndex());
  const TScopedThreadRole role(kThreadRoleGui);
  auto& editor = static_cast<TLumboPluginGui&>(*shell->Gui());
  TLumboEditorFrameView& frame = static_cast<TLumboEditorFrameContent&>(*editor.EditorFrame()).Frame();
  showPage(frame);
  editor.RefreshLinkedValues();
  auto surface = TMemoryTestSurface::Make(kPagesBenchWidth, kPagesBenchHeight);
  // The first paint lays out and caches what later ones reuse, as a shown editor has.
  InvalidateViewTree(editor);
  editor.PaintDirtyRects(*surface);
  TView* part = browserOnly ? static_cast<TView*>(editor.DiskBrowser()) : &editor;
  if (!part || !part->IsVisibleInTree()) {
    state.SkipWithError("the part is not shown");
    return;
  }
  // Each paint starts from what an expose of the part queues: its clip, one rectangle, which
  // holds the clip of every view below it (a view's clip lies within its parent's). Walking the
  // tree to invalidate every view queues that same rectangle alone, checked here once; timing
  // the walk would add to the paint what no expose or resize does.
  InvalidateViewTree(*part);
  const std::vector<TRectT<int>> walked = editor.DirtyRects();
  editor.PaintDirtyRects(*surface);
  part->Invalidate();
  if (editor.DirtyRects() != walked || walked.size() != 1) {
    state.SkipWithError("invalidating the part queues other rectangles than invalidating its views");
    return;
  }
  editor.PaintDirtyRects(*surface);
  const TDrawnPixelsCache& kept = SkinDrawnPixels();
  const uint64_t replays = kept.ReplayCount();
  const uint64_t keeps = kept.KeepCount();
  for (auto _ : state) {
    if (paint == EPagePaint::kFirstPaint) {
      state.PauseTiming();
      SkinDrawnPixels().Clear();
      surface = TMemoryTestSurface::Make(kPagesBenchWidth, kPagesBenchHeight);
      state.ResumeTiming();
    }
    part->Invalidate();
    benchmark::DoNotOptimize(editor.PaintDirtyRects(*surface));
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = double(part->Width()) * part->Height();
  // The kept drawings copied and drawn anew per paint, and the bytes the cache holds.
  state.counters["copied"] =
      benchmark::Counter(double(kept.ReplayCount() - replays), benchmark::Counter::kAvgIterations);
  state.counters["drawn"] =
      benchmark::Counter(double(kept.KeepCount() - keeps), benchmark::Counter::kAvgIterations);
  state.counters["kept_bytes"] = double(kept.ByteCount());
}

template <typename TShowPage>
void RegisterPage(const char* name, TShowPage showPage, bool browserOnly = false) {
  const std::string page = std::string("BM_EditorPage") + name;
  benchmark::RegisterBenchmark((page + "Redraw").c_str(), [showPage, browserOnly](benchmark::State& state) {
    RunPageRedraw(state, showPage, browserOnly);
  });
  benchmark::RegisterBenchmark((page + "FirstPaint").c_str(),
                               [showPage, browserOnly](benchmark::State& state) {
                                 RunPageRedraw(state, showPage, browserOnly, EPagePaint::kFirstPaint);
                               });
}

const bool gPagesRegistered = [] {
  RegisterPage("Phrases", [](TLumboEditorFrameView& frame) { frame.ShowPhraseEditor(); });
  RegisterPage("Keyzones", [](TLumboEditorFrameView& frame) { frame.ShowKeyzoneEditor(); });
  RegisterPage("Waveform", [](TLumboEditorFrameView& frame) { frame.ShowWaveformEditor(); });
  RegisterPage("Modulation", [](TLumboEditorFrameView& frame) { frame.ShowModulationEditor(); });
  RegisterPage("Effects", [](TLumboEditorFrameView& frame) { frame.ShowEffectsEditor(); });
  RegisterPage(
      "Browser", [](TLumboEditorFrameView& frame) { frame.ShowWaveformEditor(); }, true);
  return true;
}();

void BM_EditorPageMemsetBuffer(benchmark::State& state) {
  RunMemsetBaseline(state, kPagesBenchWidth, kPagesBenchHeight);
}
BENCHMARK(BM_EditorPageMemsetBuffer);

// The browser's own pixels.
void BM_EditorPageBrowserMemset(benchmark::State& state) {
  TVstPluginShell* shell = PagesBenchShell();
  if (!shell) {
    state.SkipWithError("no instance");
    return;
  }
  TPointT<int> size{0, 0};
  {
    const TGlobalStorageScope scope(shell->GlobalStorageIndex());
    const TScopedThreadRole role(kThreadRoleGui);
    if (const TView* browser = static_cast<TLumboPluginGui&>(*shell->Gui()).DiskBrowser()) {
      size = {browser->Width(), browser->Height()};
    }
  }
  RunMemsetBaseline(state, size.mX, size.mY);
  state.counters["pixels"] = double(size.mX) * size.mY;
}
BENCHMARK(BM_EditorPageBrowserMemset);

}  // namespace
