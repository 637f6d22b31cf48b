// Many samples coming at once while the instrument editor frame shows the keyzone page or the
// waveform page, with every view that follows the instrument's samples alive (the keyzone page
// and its zone editor, the sample editor, the sample list, the phrase editor's properties): a
// multi-sample import through the file handler over as many samples, and WAV files dropped
// onto the keyzone grid or onto the sample list through the window, as the editor's drop
// target hands them on. Each costs the GUI thread in proportion to the samples: four times the
// samples take at most five times as long. The times are the thread's own processor time, the
// least of several runs of each size taken in turn after an untimed run that grows the heap to
// what both sizes then reuse, so that neither the machine's other work, a pre-emption nor a
// first heap growth counts.

#include "tests/views/LumboEditorFrameTestSupport.h"

#include "formats/documents/MultiSampleFiles.h"
#include "gui/core/windows/ViewWindow.h"
#include "model/instrument/Sample.h"
#include "tests/app/FakeWindowImpl.h"
#include "tests/support/SineWaveFile.h"
#include "views/files/FileHandler.h"
#include "views/instrument/SampleNavigatorListView.h"
#include "views/instrument/SampleNavigatorView.h"
#include "views/instrument/keyzones/SampleSplitMapContainerView.h"
#include "views/instrument/keyzones/SampleSplitMapView.h"

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

namespace {

// Sanitizers slow every step some ten times: fewer samples and runs keep the test short there,
// where it guards the same paths with less growth to see.
#if defined(LUMBO_SANITIZER_BUILD)
constexpr int kFewSamples = 25;
constexpr int kRuns = 3;
#else
constexpr int kFewSamples = 100;
constexpr int kRuns = 5;
#endif
constexpr int kManySamples = 4 * kFewSamples;
constexpr double kLargestGrowth = 5.0;

double ThreadProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The editor's window as the desktop's drop target reaches it: a view window (over a fake
// native window) that hands dropped files to the view under the pointer.
class TDropTargetTestWindow : public TViewWindow {
public:
  TDropTargetTestWindow() : TViewWindow(nullptr, kMainWindow, &TWindowWithFakeNative::MakeNative) {
    static_cast<TFakeWindowImpl&>(*NativeWindow()).StartShown();
  }
};

enum class EArrival { kMultiSampleImport, kDropOnKeyzoneGrid, kDropOnSampleList };

class EditorFrameManySamplesTest : public LumboEditorFrameViewTest {
protected:
  void SetUp() override {
    LumboEditorFrameViewTest::SetUp();
    TFileHandler::CreateInstance()->OnCreated();
    TFileHandler::SetPluginMode(true);
    // As the API start-up installs the reader of multi-sample files.
    TFileHandler::SetFormatReader(TFileHandler::kReaderMultiSample,
                                  [](const TDirectory& folder, const TString& fileName, int, bool) {
                                    return ImportMultiSampleFile(folder, fileName);
                                  });
    mWindow->SetFrame(nullptr);
    mDropTarget = new TDropTargetTestWindow();
    mDropTarget->SetMainFrameView(mFrame.Get());
    mFolder = mTemporaryFolder + "/Many/";
    std::filesystem::create_directories(mFolder);
    ASSERT_TRUE(WriteSineWaveFile(mFolder + "short.wav", 240));
    for (int count : {kFewSamples, kManySamples}) {
      std::ofstream sfz(mFolder + std::to_string(count) + " Regions.sfz");
      for (int region = 0; region < count; ++region) {
        sfz << "<region> sample=short.wav lokey=" << region % 120 << " hikey=" << region % 120
            << " lovel=" << region % 128 << " hivel=" << region % 128 << "\n";
      }
    }
    for (int file = 0; file < kManySamples; ++file) {
      ASSERT_TRUE(WriteSineWaveFile(FilePath(file), 240));
    }
  }
  void TearDown() override {
    if (mDropTarget) {
      mDropTarget->SetMainFrameView(nullptr);
      mDropTarget->DestroyNativeWindow();
    }
    mDropTarget = nullptr;
    TFileHandler::SetFormatReader(TFileHandler::kReaderMultiSample, nullptr);
    TFileHandler::DestroyInstance();
    LumboEditorFrameViewTest::TearDown();
  }

  std::string FilePath(int file) const { return mFolder + "Drop " + std::to_string(1000 + file) + ".wav"; }
  TInstrumentSampleGenerator& Generator() const { return Instrument().SampleGenerator(); }

  // The instrument with that many samples, the first selected, outside undo, and the page shown.
  void Reset(bool keyzonePage, int samples) {
    Generator().RemoveAllSamples();
    {
      const TSampleSplitMap::TBatch batch(Generator().SplitMap());
      for (int index = 0; index < samples; ++index) {
        Generator().InsertSample(index);
      }
    }
    Generator().SelectSample(0);
    mSong->ClearUndoHistory();
    keyzonePage ? mEditor->ShowKeyzoneEditor() : mEditor->ShowWaveformEditor();
    Update();
  }
  // Where the files are dropped, in window coordinates.
  TPointT<int> DropPoint(EArrival arrival) const {
    if (arrival == EArrival::kDropOnKeyzoneGrid) {
      const TSampleSplitMapView* page = TSampleSplitMapView::Current();
      const TView* grid = page ? page->ZoneEditor() : nullptr;
      return grid && grid->IsVisibleInTree() ? CentreOf(*grid) : TPointT<int>{-1, -1};
    }
    const TView* list = mEditor->SampleNavigator().ListView();
    if (!list || !list->IsVisibleInTree()) {
      return {-1, -1};
    }
    const TRectT<int> rect = list->AbsoluteRect();
    return {rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight - 4};
  }
  // The processor time of `count` samples arriving; -1 when they did not all arrive. An import
  // replaces as many samples (one kit loaded over another), files come after one sample.
  double Arrive(EArrival arrival, bool keyzonePage, int count) {
    const bool import = arrival == EArrival::kMultiSampleImport;
    Reset(keyzonePage, import ? count : 1);
    const double start = ThreadProcessorSeconds();
    if (import) {
      TFileHandler::Instance()->LoadFile(TDirectory(TString(mFolder.c_str())),
                                         TString((std::to_string(count) + " Regions.sfz").c_str()),
                                         TFileHandlerHook::kFileKindMultiSample, TFileHandler::kDefaultOptions, false,
                                         false);
    } else {
      TStringDeque paths;
      for (int file = 0; file < count; ++file) {
        paths.push_back(TString(FilePath(file).c_str()));
      }
      const TPointT<int> at = DropPoint(arrival);
      if (at.mX < 0 || !mDropTarget->OnFileDragOver(at, paths) || !mDropTarget->OnFilesDropped(at, paths)) {
        return -1.0;
      }
    }
    Update();
    const double seconds = ThreadProcessorSeconds() - start;
    const int expected = import ? count : count + 1;
    if (Generator().GetSampleCount() != expected) {
      return -1.0;
    }
    // Every imported or dropped sample holds its file's data (the one the files came after none).
    for (int index = import ? 0 : 1; index < expected; ++index) {
      if (!Generator().GetSample(index)->HasSampleData()) {
        return -1.0;
      }
    }
    return seconds;
  }

  TPtr<TDropTargetTestWindow> mDropTarget;
  std::string mFolder;
};

TEST_F(EditorFrameManySamplesTest, ManySamplesCostTheViewsInProportionToTheirNumberOnEveryPage) {
  struct TCase {
    const char* mName;
    bool mKeyzonePage;
    EArrival mArrival;
  };
  const TCase cases[] = {
      {"keyzone page, a multi-sample import", true, EArrival::kMultiSampleImport},
      {"keyzone page, files dropped onto the keyzone grid", true, EArrival::kDropOnKeyzoneGrid},
      {"waveform page, a multi-sample import", false, EArrival::kMultiSampleImport},
      {"waveform page, files dropped onto the sample list", false, EArrival::kDropOnSampleList},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    double few = std::numeric_limits<double>::infinity();
    double many = few;
    // A first run, untimed, grows the heap to what the timed runs of either size then reuse.
    ASSERT_GE(Arrive(testCase.mArrival, testCase.mKeyzonePage, kManySamples), 0.0);
    for (int run = 0; run < kRuns; ++run) {
      const double fewSeconds = Arrive(testCase.mArrival, testCase.mKeyzonePage, kFewSamples);
      const double manySeconds = Arrive(testCase.mArrival, testCase.mKeyzonePage, kManySamples);
      ASSERT_GE(fewSeconds, 0.0) << "the " << kFewSamples << " samples arrive";
      ASSERT_GE(manySeconds, 0.0) << "the " << kManySamples << " samples arrive";
      few = std::min(few, fewSeconds);
      many = std::min(many, manySeconds);
    }
    std::printf("%s: %d samples %.1f ms, %d samples %.1f ms (%.2f times)\n", testCase.mName, kFewSamples,
                1e3 * few, kManySamples, 1e3 * many, many / few);
    EXPECT_LE(many, kLargestGrowth * few)
        << kManySamples << " samples take " << 1e3 * many << " ms, " << kFewSamples << " take " << 1e3 * few << " ms";
  }
}

// Three files dropped onto the keyzone grid or onto the sample list, and the removal of all
// of three samples, each announce one change of the keyzones, after the last sample: the views
// that follow the keyzones lay them out once, not once a sample.
TEST_F(EditorFrameManySamplesTest, ManyFilesDroppedAndAllSamplesRemovedAnnounceTheKeyzonesOnce) {
  struct TCounter : TObserver {
    TCounter() : TObserver(kThreadRoleGui) {}
    void OnChange(TObservable*, int code) { mCount += code == TObservable::kDidChange; }
    int mCount = 0;
  };
  struct TCase {
    const char* mName;
    bool mKeyzonePage;
    EArrival mDrop;
    bool mRemovesAll;  // instead of the drop
  };
  const TCase cases[] = {
      {"files dropped onto the keyzone grid", true, EArrival::kDropOnKeyzoneGrid, false},
      {"files dropped onto the sample list", false, EArrival::kDropOnSampleList, false},
      {"all samples removed", false, EArrival::kDropOnSampleList, true},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    Reset(testCase.mKeyzonePage, testCase.mRemovesAll ? 3 : 1);
    const TPtr<TCounter> counter(new TCounter());
    TObservableBang& changes = Generator().SplitMap().MappingsChanged();
    changes.AddNotifier(counter.Get(), &TCounter::OnChange);
    if (testCase.mRemovesAll) {
      Generator().RemoveAllSamples();
      EXPECT_EQ(Generator().GetSampleCount(), 0);
    } else {
      const TStringDeque paths{TString(FilePath(0).c_str()), TString(FilePath(1).c_str()),
                               TString(FilePath(2).c_str())};
      const TPointT<int> at = DropPoint(testCase.mDrop);
      ASSERT_TRUE(mDropTarget->OnFileDragOver(at, paths));
      ASSERT_TRUE(mDropTarget->OnFilesDropped(at, paths));
      EXPECT_EQ(Generator().GetSampleCount(), 4);
    }
    changes.RemoveNotifier(counter.Get(), &TCounter::OnChange);
    EXPECT_EQ(counter->mCount, 1);
  }
}

}  // namespace
