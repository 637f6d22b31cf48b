// What many samples coming at once cost the host's GUI thread while the editor is open, as a
// user's instance meets them: the VST 2.4 instance's full editor open in a host window (on an
// Xvfb of the benchmark's own), the keyzone page or the waveform page shown, and files dropped
// onto the middle of the page as a desktop file manager drops them: the editor's window hears
// of the drop as its drop target tells it (the view under the pointer takes it, else the
// application opens the files). Dropped are a multi-sample file of 1,000 and of 4,000 regions
// (all naming one short WAV file, one key and velocity band each), and 250 and 1,000 WAV files
// at once. Each is timed from the drop until the instrument holds every sample with its data
// and the next idle call of the host has drawn the editor; the instrument is set back to its
// one sine sample, untimed, before each, and every size runs on an instance of its own.
//
// The goal is growth in proportion to the samples: each larger size at most five times its
// smaller one, which is four times smaller. "gui_ms" counts the host thread's time on the
// processor alone (the reading of the region files runs on workers).

#include "app/application/Application.h"
#include "base/globals/GlobalStorage.h"
#include "base/threads/ThreadCommunicator.h"
#include "bench/formats/documents/BenchWaveFile.h"
#include "bench/shell/BenchInstanceHome.h"
#include "document/DocumentRoot.h"
#include "gui/core/windows/ViewWindow.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"
#include "shell/editor/LumboEditorContent.h"
#include "shell/editor/LumboPluginGui.h"
#include "shell/instance/LumboPluginDocument.h"
#include "shell/vst2/VstEntry.h"
#include "shell/vst2/VstPluginShell.h"
#include "tests/shell/ShellSineInstrument.h"
#include "views/frame/LumboEditorFrameView.h"
#include "views/instrument/keyzones/SampleSplitMapContainerView.h"
#include "views/instrument/keyzones/SampleSplitMapView.h"
#include "views/sample_editor/SampleEditorView.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

// Last: Xlib's macros would break the headers above.
#include "tests/shell/ShellTestHostWindow.h"

namespace {

constexpr int kImportBenchWidth = 1080;
constexpr int kImportBenchHeight = 600;
constexpr int kImportBenchFrames = 2205;  // 50 ms at 44.1 kHz, 16-bit mono

VstIntPtr ImportBenchHostCallback(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

double ThreadProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The files to drop, written once: "short.wav", the multi-sample files "1000 Regions.sfz" and
// "4000 Regions.sfz" (whose regions all name it, one key and velocity band each) and 1,000 WAV
// files "Drop 1000.wav" to "Drop 1999.wav"; the folder's path, with its "/".
const std::string& ImportBenchFolder() {
  static const std::string folder = [] {
    const std::string made = MakeBenchInstanceHome("lumbo-import-bench") + "/Drops/";
    std::filesystem::create_directories(made);
    WriteBenchWaveFile(made + "short.wav", kImportBenchFrames);
    for (int regions : {1000, 4000}) {
      std::ofstream sfz(made + std::to_string(regions) + " Regions.sfz");
      for (int i = 0; i < regions; ++i) {
        sfz << "<region> sample=short.wav lokey=" << i % 120 << " hikey=" << i % 120 << " lovel=" << i % 128
            << " hivel=" << i % 128 << "\n";
      }
    }
    for (int file = 0; file < 1000; ++file) {
      WriteBenchWaveFile(made + "Drop " + std::to_string(1000 + file) + ".wav", kImportBenchFrames);
    }
    return made;
  }();
  return folder;
}

// The host of one benchmark run: its window on a server of its own and the instance with its
// editor open in it at the full size. Each run's set-up opens it and its tear-down closes the
// editor and the instance before the server, which must outlive every connection to it.
struct TImportBenchHost {
  TShellTestHostWindow mWindow;
  AEffect* mEffect = nullptr;
  TVstPluginShell* mShell = nullptr;
  std::string mFailure;

  VstIntPtr Dispatch(int32_t opcode, int32_t index = 0, VstIntPtr value = 0, void* pointer = nullptr) {
    return mEffect->dispatcher(mEffect, opcode, index, value, pointer, 0.0f);
  }
  void Idle() {
    XSync(mWindow.mDisplay, False);
    Dispatch(effEditIdle);
  }
  TLumboPluginGui& Editor() const { return static_cast<TLumboPluginGui&>(*mShell->Gui()); }
  TInstrumentSampleGenerator& Generator() const {
    return static_cast<TLumboPluginDocument*>(mShell->Document())->Instrument()->SampleGenerator();
  }

  // False (with the reason) when no server started or the editor did not open.
  bool Open() {
    ImportBenchFolder();
    mFailure.clear();
    if (!mWindow.Start(kImportBenchWidth, kImportBenchHeight)) {
      mFailure = "no X server: " + mWindow.Failure();
      return false;
    }
    mEffect = Vst2PluginMain(&ImportBenchHostCallback);
    if (!mEffect) {
      mFailure = "no instance";
      return false;
    }
    Dispatch(effOpen);
    mShell = static_cast<TVstPluginShell*>(AudioEffect::FromAeffect(mEffect));
    if (Dispatch(effEditOpen, 0, 0, mWindow.WindowPointer()) != 1) {
      mFailure = "the editor did not open";
      return false;
    }
    {
      const TGlobalStorageScope scope(mShell->GlobalStorageIndex());
      const TScopedThreadRole gui(kThreadRoleGui);
      Editor().SetEditorVisible(true);
    }
    for (int call = 0; call < 5; ++call) {
      Idle();
    }
    return true;
  }
  void Close() {
    if (mEffect) {
      Dispatch(effEditClose);
      Dispatch(effClose);
    }
    mEffect = nullptr;
    mShell = nullptr;
    mWindow.Stop();
  }
};

TImportBenchHost gImportBenchHost;

void OpenImportBenchHost(const benchmark::State&) { gImportBenchHost.Open(); }
void CloseImportBenchHost(const benchmark::State&) { gImportBenchHost.Close(); }

enum class EImportPage { kKeyzones, kWaveform };

// The middle of the page's main view, in the editor window's coordinates.
TPointT<int> DropPoint(EImportPage page) {
  TView* view = nullptr;
  if (page == EImportPage::kKeyzones) {
    TSampleSplitMapView* keyzones = TSampleSplitMapView::Current();
    view = keyzones ? keyzones->ZoneEditor() : nullptr;
  } else {
    view = TSampleEditorView::Instance();
  }
  if (!view || !view->IsVisibleInTree()) {
    return {-1, -1};
  }
  const TRectT<int> rect = view->AbsoluteRect();
  return {rect.mX + rect.mWidth / 3, rect.mY + rect.mHeight / 2};
}

// What the editor's drop target does with a drop of the files at the point: the window's view
// under the pointer takes it when it takes files (asked as the drag moves there), else the
// application opens them.
void DropFiles(TWindow& window, TPointT<int> at, const TStringDeque& paths) {
  if (window.OnFileDragOver(at, paths) && window.OnFilesDropped(at, paths)) {
    return;
  }
  window.OnFileDragLeave();
  if (TApplication* application = GetApplication()) {
    application->ProcessDroppedFiles(paths);
  }
}

bool HoldsLoadedSamples(const TInstrumentSampleGenerator& generator, int count) {
  if (generator.GetSampleCount() < count) {
    return false;
  }
  for (int index = 0; index < generator.GetSampleCount(); ++index) {
    if (!generator.GetSample(index)->HasSampleData()) {
      return false;
    }
  }
  return true;
}

// The timed part: the drop, the idle calls of the host until the samples arrived, and the one
// that draws them. False when they did not all arrive. Its own function, so that callgrind can
// count it alone (--toggle-collect=*DropAndServe*).
[[gnu::noinline]] bool DropAndServe(TImportBenchHost& host, TWindow& window, TPointT<int> at,
                                    const TStringDeque& paths, int samples) {
  {
    const TGlobalStorageScope scope(host.mShell->GlobalStorageIndex());
    const TScopedThreadRole gui(kThreadRoleGui);
    DropFiles(window, at, paths);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  bool loaded = false;
  while (!loaded && std::chrono::steady_clock::now() < deadline) {
    host.Idle();
    const TGlobalStorageScope scope(host.mShell->GlobalStorageIndex());
    loaded = HoldsLoadedSamples(host.Generator(), samples);
  }
  host.Idle();
  return loaded;
}

// Drops what `paths` gives for each size onto the page: as many samples come from it (the
// files come after the sine sample, or the first replaces it).
void RunEditorDrop(benchmark::State& state, EImportPage page, TStringDeque (*paths)(int size)) {
  TImportBenchHost& host = gImportBenchHost;
  if (!host.mFailure.empty() || !host.mEffect) {
    state.SkipWithError(host.mFailure.c_str());
    return;
  }
  const int size = static_cast<int>(state.range(0));
  const TStringDeque dropped = paths(size);
  const int samples = size;
  double processorSeconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    TPointT<int> at{-1, -1};
    {
      const TGlobalStorageScope scope(host.mShell->GlobalStorageIndex());
      const TScopedThreadRole gui(kThreadRoleGui);
      TLumboEditorFrameView& frame = static_cast<TLumboEditorFrameContent&>(*host.Editor().EditorFrame()).Frame();
      TInstrumentSampleGenerator& generator = host.Generator();
      generator.RemoveAllSamples();
      FillWithSineSample(*generator.GetInstrument());
      generator.SelectSample(0);
      page == EImportPage::kKeyzones ? frame.ShowKeyzoneEditor() : frame.ShowWaveformEditor();
      if (TDocumentRoot* root = generator.GetDocumentRoot()) {
        root->ClearUndoHistory();
      }
    }
    for (int call = 0; call < 3; ++call) {
      host.Idle();
    }
    {
      const TGlobalStorageScope scope(host.mShell->GlobalStorageIndex());
      const TScopedThreadRole gui(kThreadRoleGui);
      at = DropPoint(page);
    }
    TWindow* window = host.Editor().FrameWindow();
    if (!window || at.mX < 0) {
      state.SkipWithError("the page is not shown in a window");
      break;
    }
    state.ResumeTiming();
    const double processorStart = ThreadProcessorSeconds();
    const bool loaded = DropAndServe(host, *window, at, dropped, samples);
    processorSeconds += ThreadProcessorSeconds() - processorStart;
    if (!loaded) {
      state.SkipWithError("the dropped files did not all arrive");
      break;
    }
  }
  state.counters["gui_ms"] =
      benchmark::Counter(1e3 * processorSeconds / static_cast<double>(std::max<int64_t>(state.iterations(), 1)));
}

TStringDeque MultiSampleFile(int regions) {
  return {TString((ImportBenchFolder() + std::to_string(regions) + " Regions.sfz").c_str())};
}

TStringDeque SampleFiles(int files) {
  TStringDeque paths;
  for (int file = 0; file < files; ++file) {
    paths.push_back(TString((ImportBenchFolder() + "Drop " + std::to_string(1000 + file) + ".wav").c_str()));
  }
  return paths;
}

const bool gImportsRegistered = [] {
  struct TDrop {
    const char* mName;
    TStringDeque (*mPaths)(int size);
    int mFew;
    int mMany;
  };
  const TDrop drops[] = {{"BM_EditorMultiSampleImportOn", &MultiSampleFile, 1000, 4000},
                         {"BM_EditorSampleFilesDropOn", &SampleFiles, 250, 1000}};
  const std::pair<const char*, EImportPage> pages[] = {{"Keyzones", EImportPage::kKeyzones},
                                                       {"Waveform", EImportPage::kWaveform}};
  for (const auto& [pageName, page] : pages) {
    for (const TDrop& drop : drops) {
      const EImportPage shown = page;
      const auto paths = drop.mPaths;
      benchmark::RegisterBenchmark((std::string(drop.mName) + pageName).c_str(),
                                   [shown, paths](benchmark::State& state) { RunEditorDrop(state, shown, paths); })
          ->Arg(drop.mFew)
          ->Arg(drop.mMany)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(3)
          ->Setup(&OpenImportBenchHost)
          ->Teardown(&CloseImportBenchHost);
    }
  }
  return true;
}();

}  // namespace
