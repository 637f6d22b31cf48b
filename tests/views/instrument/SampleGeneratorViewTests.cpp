// The sample generator view: the page shown after construction, what each show operation sets
// on the instrument, the focus views per page, and which dragged files count as audio files.

#include "views/instrument/SampleGeneratorView.h"

#include "gui/core/DragContent.h"
#include "gui/core/FocusRootView.h"
#include "tests/views/instrument/KeyzoneTestSupport.h"
#include "views/browser/DroppedAudioFiles.h"
#include "views/browser/FileListView.h"
#include "views/instrument/keyzones/SampleSplitMapView.h"
#include "views/modulation/SampleModulationMatrixView.h"
#include "views/modulation/SampleModulationView.h"
#include "views/sample_editor/SampleWaveView.h"

#include <string>
#include <vector>

namespace {

class SampleGeneratorViewTest : public KeyzoneViewTest {
protected:
  // The base setup comes first because the view is built from its song and placed in its frame.
  // The pictures are written before the view is constructed, so they are there when its pages load
  // them. Each is a 9 x 9 black square with a white diagonal.
  void SetUp() override {
    KeyzoneViewTest::SetUp();
    // The modulation page: its device list, target buttons and the Mixer's view.
    for (const char* name : {"Clear", "KeyAlt_Pc", "Node_Collapsed", "Node_Expanded", "Node_Star", "SwitchOn", "SwitchOff",
                             "Modulation_Bipolar", "Modulation_Sync"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 9, [](int x, int y) { return x == y ? 255 : 0; });
    }
    mView = PlaceView(new TSampleGeneratorView(mSong.Get()), {0, 0, 800, 400});
  }
  void TearDown() override {
    // Drops the fixture's reference before the base class removes the view from the frame and
    // releases the song that the view was made with.
    mView = nullptr;
    KeyzoneViewTest::TearDown();
  }
  TKorvaneInstrument& Instrument() const { return *mSong->SelectedInstrument(); }
  // Builds a drag of paths below /samples/, so "Kick.WAV" becomes "/samples/Kick.WAV". No such
  // files are created, which means the tests check a decision made from the name.
  static TPtr<TFileDragContent> FileDrag(const std::vector<const char16_t*>& names) {
    std::vector<TString> paths;
    for (const char16_t* name : names) {
      paths.emplace_back(TString(u"/samples/") + TString(name));
    }
    return TPtr<TFileDragContent>(new TFileDragContent(nullptr, {}, paths));
  }
  static std::vector<std::string> Texts(const std::vector<TString>& texts) {
    std::vector<std::string> result;
    for (const TString& text : texts) {
      result.push_back(Utf8(text));
    }
    return result;
  }

  TPtr<TSampleGeneratorView> mView;
};

TEST_F(SampleGeneratorViewTest, ShowsTheWaveformFirstAndEveryShowMakesTheSamplesTheActiveGenerator) {
  EXPECT_EQ(mView->CurrentPageIndex(), TSampleGeneratorView::kWaveformPage);
  EXPECT_EQ(mView->CurrentPageFocusView(), &mView->WaveView());

  // The keyzone page appears twice in a row on purpose: the second call finds it already shown and
  // must still switch the generator. The last row returns to the page that the view started with.
  const struct {
    void (TSampleGeneratorView::*mShow)();
    int mPage;
  } shows[] = {
      {&TSampleGeneratorView::ShowKeyzonesPage, TSampleGeneratorView::kKeyzonePage},
      {&TSampleGeneratorView::ShowKeyzonesPage, TSampleGeneratorView::kKeyzonePage},
      {&TSampleGeneratorView::ShowModulationPage, TSampleGeneratorView::kModulationPage},
      {&TSampleGeneratorView::ShowEffectsPage, TSampleGeneratorView::kEffectsPage},
      {&TSampleGeneratorView::ShowSampleEditorPage, TSampleGeneratorView::kWaveformPage},
  };
  for (const auto& show : shows) {
    SCOPED_TRACE(show.mPage);
    // A page shown again switches an instrument on its plug-in back to the samples.
    Instrument().mActiveGeneratorTab.SetEnumValue(TKorvaneInstrument::kActiveGeneratorPlugin);
    (mView.Get()->*show.mShow)();
    EXPECT_EQ(mView->CurrentPageIndex(), show.mPage);
    EXPECT_EQ(Instrument().mActiveGeneratorTab.Value(), TKorvaneInstrument::kActiveGeneratorSamples);
  }
}

TEST_F(SampleGeneratorViewTest, TheKeyzonePageCyclesTheFocusThroughTheMapAlone) {
  mView->ShowKeyzonesPage();
  std::vector<TFocusRootView*> views;
  // The view adds its focus views to the caller's vector, which is why the vector is cleared
  // before it is used again for the waveform page.
  mView->FocusCycleViews(views);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0], &mView->KeyzoneMapView());
  EXPECT_EQ(mView->CurrentPageFocusView(), &mView->KeyzoneMapView());
  EXPECT_EQ(TSampleSplitMapView::Current(), &mView->KeyzoneMapView());
  // The page fills the view, and a press inside it takes the keyboard focus.
  EXPECT_EQ(mView->KeyzoneMapView().Width(), 800);
  // Absolute coordinates, as the presses are sent in the frame's space. The middle of the map row
  // lies well inside the page.
  const TRectT<int> row = mView->KeyzoneMapView().MapRow().AbsoluteRect();
  Press(row.mX + row.mWidth / 2, row.mY + row.mHeight / 2);
  Release(row.mX + row.mWidth / 2, row.mY + row.mHeight / 2);
  EXPECT_TRUE(mView->KeyzoneMapView().HasFocus());

  mView->ShowSampleEditorPage();
  views.clear();
  mView->FocusCycleViews(views);
  // Back on the waveform page the keyzone map must be gone from the cycle, so the whole list is
  // compared and not just its first entry.
  EXPECT_EQ(views, (std::vector<TFocusRootView*>{&mView->WaveView()}));
}

TEST_F(SampleGeneratorViewTest, TheModulationPageHoldsTheMatrixAboveTheSetPageAtItsPreferredWidth) {
  mView->ShowModulationPage();
  TSampleModulationPageView& page = mView->ModulationView();
  TSampleModulationMatrixView& matrix = page.MatrixView();
  EXPECT_EQ(mView->CurrentPageFocusView(), &matrix);
  std::vector<TFocusRootView*> views;
  mView->FocusCycleViews(views);
  ASSERT_FALSE(views.empty());
  EXPECT_EQ(views[0], &matrix) << "the matrix first";
  EXPECT_EQ(TSampleModulationMatrixView::Instance(), &matrix);

  // Both rectangles are absolute, so they can be compared although the two views may have
  // different parents. The checks allow a gap between matrix and set page but no overlap, and the
  // set page's lower edge must meet that of the page.
  const TRectT<int> at = matrix.AbsoluteRect();
  const TRectT<int> below = page.ModulationView().AbsoluteRect();
  EXPECT_EQ(at.mWidth, matrix.PreferredWidth().Value());
  EXPECT_GT(at.mHeight, 0);
  EXPECT_LE(at.mY + at.mHeight, below.mY) << "above the set page";
  EXPECT_EQ(below.mY + below.mHeight, page.AbsoluteRect().mY + page.Height()) << "the set page at the bottom";

  // No layout call follows the change: the page has to react to the value itself. Adding 16 to the
  // current width makes sure that the value really changes.
  matrix.PreferredWidth().SetValue(matrix.PreferredWidth().Value() + 16);
  EXPECT_EQ(matrix.Width(), matrix.PreferredWidth().Value()) << "the page follows the width";
}

TEST_F(SampleGeneratorViewTest, OnlyFileDragsWithAudioFilesCount) {
  // Starts with a stale entry to show that the call replaces the list's content and doesn't append
  // to it.
  std::vector<TString> paths{TString(u"left over")};
  // One audio file among others is enough for true, and the list gets just the audio files. The
  // upper-case extension shows that case doesn't matter.
  EXPECT_TRUE(CollectDraggedAudioFiles(FileDrag({u"Kick.WAV", u"notes.txt"}).Get(), &paths));
  EXPECT_EQ(Texts(paths), (std::vector<std::string>{"/samples/Kick.WAV"}));
  // The list is optional: without it the call just answers whether there is an audio file, here
  // the second of the two names.
  EXPECT_TRUE(CollectDraggedAudioFiles(FileDrag({u"notes.txt", u"Snare.flac"}).Get()));
  EXPECT_TRUE(CollectDraggedAudioFiles(FileDrag({u"a.aiff", u"b.txt", u"c.ogg"}).Get(), &paths));
  EXPECT_EQ(Texts(paths), (std::vector<std::string>{"/samples/a.aiff", "/samples/c.ogg"}));

  // The list still holds two paths from the call before, so a false result must also empty it.
  EXPECT_FALSE(CollectDraggedAudioFiles(FileDrag({u"notes.txt", u"song.xkvs"}).Get(), &paths));
  EXPECT_TRUE(paths.empty());
  EXPECT_FALSE(CollectDraggedAudioFiles(FileDrag({}).Get(), &paths)) << "a file drag without paths";
  EXPECT_TRUE(paths.empty());

  // Filled again because the calls above left it empty. A drag that carries no files, here a list
  // item, must clear it too.
  paths = {TString(u"left over")};
  const TPtr<TDragContent> rows(new TDragContent(nullptr, TString(u"SampleNavigatorListItem"), {}));
  EXPECT_FALSE(CollectDraggedAudioFiles(rows.Get(), &paths));
  EXPECT_TRUE(paths.empty());
  // A null drag is a valid argument and counts as one without audio files.
  EXPECT_FALSE(CollectDraggedAudioFiles(nullptr, &paths));
}

}  // namespace
