// Rendering a sliced sample to a phrase from the slice markers' menu of the sample editor page,
// chosen with a click in the open menu: the phrase's length from the beat estimate, the slices'
// lines and delays with and without quantising, slices of one line in columns side by side, the
// sample column option, and the last phrase replaced in a full instrument as one undo step.

#include "views/sample_editor/SliceRenderToPhrase.h"

#include "app/windows/Window.h"
#include "base/desktop/MessageBoxes.h"
#include "document/UndoChain.h"
#include "gui/core/MainFrameView.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "tests/gui/support/ContextMenuTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "tests/views/SampleEditorTestSupport.h"
#include "views/prefs/SampleEditorPrefs.h"
#include "views/sample_editor/SampleEditorView.h"
#include "views/sample_editor/SampleMarkerViews.h"
#include "views/sample_editor/SampleWaveView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each test slices a sample in a sample editor page held by a test window, clicks the render entry
// in the markers' menu and checks the resulting phrase or the undo history. Slice leaves that
// history empty, so after ClickRender a single Undo takes back the render and nothing before it;
// the looping tests then clear the markers themselves before slicing again. Rendered and Notes
// read the selected phrase, so they are for use after a render. Answers to the confirmation come
// from one shared variable, which SetUp puts back to No.
constexpr int kSliceRate = 44100;

// What the confirmation answers: the button pressed.
std::u16string sSliceAnswer = u"No";

class SliceRenderToPhraseTest : public SampleEditorViewsTest {
protected:
  void SetUp() override {
    SampleEditorViewsTest::SetUp();
    sSliceAnswer = u"No";
    // The handler captures nothing and looks the answer up when it is called, so a test can change
    // it after SetUp.
    SetMessageBoxHandler([](TString& pressed, int, const TString&, const TString&, const std::vector<TString>&,
                            const TString&) { pressed = TString(sSliceAnswer.c_str()); });
    mSong = WithSelectedSample(new TKorvaneSong(4));
    mFrame = new TMainFrameView();
    mFrame->SetSize(1040, 240);
    mWindow = new TViewTestWindow(nullptr, TWindow::kDialog, mFrame.Get());
    mWindow->mDocumentRoot = mSong.Get();
    mMouse = std::make_unique<TMouseDriver>(*mFrame);
    mPage = new TSampleEditorView(mSong.Get(), RegisteredEditorDoors());
    mPage->SetSize(1040, 240);
    mFrame->InsertChild(mPage.Get(), 0);
  }
  void TearDown() override {
    // Open menus and the mouse driver go while the frame still exists, and the window lets go of
    // the song before the song is released.
    CloseContextMenus();
    mMouse.reset();
    mFrame->RemoveChild(mPage.Get());
    mPage = nullptr;
    mWindow->mDocumentRoot = nullptr;
    mWindow = nullptr;
    mFrame = nullptr;
    mSong = nullptr;
    SetMessageBoxHandler(nullptr);
    SampleEditorViewsTest::TearDown();
  }

  TInstrumentSampleGenerator& Samples() const { return mSong->SelectedInstrument()->SampleGenerator(); }
  TInstrumentPhraseGenerator& Phrases() const { return mSong->SelectedInstrument()->PhraseGenerator(); }
  // A mono sample of the length, sliced at the frames (the first at 0), shown whole.
  void Slice(double seconds, const std::vector<uint32_t>& markers) const {
    TSample& sample = *Samples().GetSample(0);
    ASSERT_TRUE(sample.CreateSampleBuffer(unsigned(seconds * kSliceRate), 1, 16, kSliceRate));
    sample.RebuildOverview();
    mSong->BeginManeuver(mSong.Get());
    for (const uint32_t frame : markers) {
      sample.SliceMarkers().AddMarker(new TSampleSliceMarker(frame), false);
    }
    mSong->EndManeuver();
    mSong->SelectSample(0);
    sample.SetDisplayRange(0, int(sample.FrameCount()));
    mFrame->RefreshLinkedValues();
    mSong->ClearUndoHistory();
  }
  // A right click on the first marker's head, then a click on the menu's entry.
  void ClickRender() const {
    TSampleSliceMarkerViewList& markers = mPage->WaveView().SliceMarkerViews();
    ASSERT_GT(markers.ViewCount(), 0);
    const TRectT<int> head = markers.ViewAt(0)->AbsoluteRect();
    mMouse->Send(head.mX + 7, head.mY + 3, kMouseRightDown, kMouseRightHeld);
    mMouse->Send(head.mX + 7, head.mY + 3, kMouseRightUp, 0);
    TContextMenu* menu = nullptr;
    // The menu opens as a window of its own, so it is looked for among all windows; the first one
    // found is used.
    for (TWindow* window : TWindow::AllWindows()) {
      menu = menu ? menu : dynamic_cast<TContextMenu*>(window);
    }
    ASSERT_NE(menu, nullptr) << "the markers' menu opens";
    TContextMenuScrollableContentView& content = *menu->Frame()->Content();
    int index = -1;
    for (int i = 0; i < int(content.Entries().size()); ++i) {
      // The entry is found by its caption, so a reworded caption ends in the assertion below with
      // the index still at -1.
      if (content.Entries()[i]->mName == TString(u"Render Slices to Phrase")) {
        index = i;
      }
    }
    ASSERT_GE(index, 0);
    const TRectT<int> rect = content.EntryRect(index);
    content.OnMouseMove(rect.mX + 10, rect.mY + 9, 0);
    content.OnLeftButtonUp(rect.mX + 10, rect.mY + 9, 0);
    // The fake window system keeps the closed menu's window until the test lets it go.
    CloseContextMenus();
  }
  TInstrumentPhrase& Rendered() const { return *Phrases().GetSelectedPhrase(); }
  // (line, column, note, instrument, delay) of every note of the phrase.
  std::vector<std::vector<int>> Notes() const {
    std::vector<std::vector<int>> notes;
    const TInstrumentPhrase& phrase = Rendered();
    // Rows come out by line, then by column; the tests index them in this order and count on it
    // matching the order of the slices.
    for (int line = 0; line < phrase.NumberOfLines(); ++line) {
      for (int c = 0; c < TInstrumentPhrase::kMaxNoteColumns; ++c) {
        const TPatternLineNoteColumn& column = phrase.GetLine(line).NoteColumn(c);
        if (column.mNote != TPatternLineNoteColumn::kEmptyNote) {
          notes.push_back({line, c, column.mNote, column.mInstrument, column.mDelay});
        }
      }
    }
    return notes;
  }
  static TSampleEditorPrefs& Prefs() { return *TSampleEditorPrefs::Instance(); }

  TPtr<TKorvaneSong> mSong;
  TPtr<TMainFrameView> mFrame;
  TPtr<TViewTestWindow> mWindow;
  std::unique_ptr<TMouseDriver> mMouse;
  TPtr<TSampleEditorView> mPage;
};

TEST_F(SliceRenderToPhraseTest, ThePhraseLastsTheEstimatedBeats) {
  // At 8 lines a beat these are 4 beats in 2 s, 16 in 10 s and 1 in half a second, so the estimate
  // isn't one fixed tempo: 120 bpm for the first and last, 96 for the second.
  const std::pair<double, int> cases[] = {{2.0, 32}, {10.0, 128}, {0.5, 8}};
  for (const auto& [seconds, lines] : cases) {
    Slice(seconds, {0, 1000});
    ClickRender();
    // Rendered dereferences the selected phrase, so a render that left none selected has to stop
    // the test here.
    ASSERT_NE(Phrases().GetSelectedPhrase(), nullptr) << seconds;
    EXPECT_EQ(Rendered().NumberOfLines(), lines) << seconds;
    EXPECT_EQ(Rendered().mLinesPerBeat.Value(), 8);
    EXPECT_TRUE(Rendered().DelayColumnIsVisible());
    EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Render Slices to Phrase");
    EXPECT_TRUE(mSong->SelectedInstrument()->mPhraseEditorVisible.Value());
    mSong->Undo();
    Samples().GetSample(0)->SliceMarkers().Clear();
  }
}

TEST_F(SliceRenderToPhraseTest, QuantisingMovesSlicesFromHalfAStepOnToTheNext) {
  // 2 s in 32 lines: 2756.25 frames a line. The slices start at 3.6002 and 6.2999 lines.
  struct TCase {
    const char* mName;
    int mQuantum;
    std::vector<std::vector<int>> mLineAndDelay;
  };
  const TCase cases[] = {
      {"None", 1, {{0, 0}, {3, 153}, {6, 76}}},
      {"1/2 Line", 128, {{0, 0}, {3, 128}, {6, 128}}},
      {"Lines", 256, {{0, 0}, {4, 0}, {6, 0}}},
  };
  for (const TCase& c : cases) {
    Slice(2.0, {0, 9923, 17364});
    Prefs().mRenderSlicesDelayValueQuantum = c.mQuantum;
    ClickRender();
    std::vector<std::vector<int>> seen;
    for (const std::vector<int>& note : Notes()) {
      seen.push_back({note[0], note[4]});
    }
    EXPECT_EQ(seen, c.mLineAndDelay) << c.mName;
    mSong->Undo();
    Samples().GetSample(0)->SliceMarkers().Clear();
  }
}

TEST_F(SliceRenderToPhraseTest, SlicesCloserThanADelayStepShareTheirLineInTwoColumns) {
  Slice(2.0, {0, 5000, 5001});
  ClickRender();
  const std::vector<std::vector<int>> notes = Notes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[1][0], 1);
  EXPECT_EQ(notes[2][0], 1);
  EXPECT_EQ(notes[1][4], 208);
  EXPECT_EQ(notes[2][4], 208);
  EXPECT_EQ(notes[1][1], 0);
  EXPECT_EQ(notes[2][1], 1);
  EXPECT_EQ(Rendered().VisibleNoteColumns(), 2);
}

TEST_F(SliceRenderToPhraseTest, TheSampleColumnAddressesSlicesByNumberElseByTheirNotes) {
  for (const bool sampleColumn : {true, false}) {
    Slice(2.0, {0, 20000, 40000});
    Prefs().mRenderSlicesUseInstrumentColumn = sampleColumn;
    ClickRender();
    const std::vector<std::vector<int>> notes = Notes();
    ASSERT_EQ(notes.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      // Sample 0 is the sliced source; its slices follow from 1.
      const int baseNote = Samples().GetSample(i + 1)->Mapping().mBaseNote.Value();
      // With the column in use, the slices are played at note 48 and told apart by number; without
      // it the number is empty and each slice's base note picks it.
      EXPECT_EQ(notes[i][2], sampleColumn ? 48 : baseNote) << sampleColumn << i;
      EXPECT_EQ(notes[i][3], sampleColumn ? i + 1 : TPatternLineNoteColumn::kEmptyInstrument) << sampleColumn << i;
    }
    EXPECT_EQ(Rendered().InstrumentColumnIsVisible(), sampleColumn);
    // Transposing would shift the notes that pick the slices, so key tracking is off when the
    // notes do that.
    EXPECT_EQ(Rendered().TriggerOptions().mKeyTracking.Value(),
              sampleColumn ? TInstrumentTypes::kPhraseKeyTrackingTranspose : TInstrumentTypes::kPhraseKeyTrackingNone);
    mSong->Undo();
    Samples().GetSample(0)->SliceMarkers().Clear();
  }
}

TEST_F(SliceRenderToPhraseTest, AFullInstrumentAnsweredNoReplacesItsLastPhraseAndOneUndoBringsItBack) {
  Slice(2.0, {0, 20000});
  // Every slot is taken, so the render can't just add a phrase and has to ask.
  while (Phrases().Phrases().Count() < TInstrumentPhraseGenerator::kMaxPhrases) {
    Phrases().InsertPhrase(Phrases().Phrases().Count());
  }
  TInstrumentPhrase& last = *Phrases().Phrases().At(TInstrumentPhraseGenerator::kMaxPhrases - 1);
  last.mName = TString(u"Keep");
  // The line is a copy: edits to it reach the phrase through SetLine.
  TPatternLine line = last.GetLine(5);
  TPatternLineNoteColumn note;
  note.mNote = 60;
  note.mDelay = 17;
  line.SetNoteColumn(2, note, false);
  last.SetLine(5, line, true);
  // Saved as XML bytes, the phrase can be compared in one go after the undo, with the name, note
  // and delay set above.
  const std::vector<uint8_t> before = [&] {
    std::vector<uint8_t> bytes;
    last.SaveToXmlMemory(bytes, 0);
    return bytes;
  }();
  // Another phrase is selected, so it is plain that the render replaces the last one and not the
  // selected one.
  Phrases().SelectPhrase(0);
  mSong->ClearUndoHistory();

  ClickRender();
  ASSERT_EQ(Phrases().Phrases().Count(), TInstrumentPhraseGenerator::kMaxPhrases);
  EXPECT_EQ(Phrases().GetSelectedPhrase(), Phrases().Phrases().At(TInstrumentPhraseGenerator::kMaxPhrases - 1));
  EXPECT_NE(SongUtf8(Rendered().mName.Value()), "Keep");
  EXPECT_EQ(Notes().size(), 2u);
  EXPECT_EQ(mSong->UndoChain().Count(), 1) << "the deletion and the render are one step";

  mSong->Undo();
  ASSERT_EQ(Phrases().Phrases().Count(), TInstrumentPhraseGenerator::kMaxPhrases);
  std::vector<uint8_t> after;
  // The phrase is fetched from the list again, since the render took the one that the earlier
  // reference named out of it.
  Phrases().Phrases().At(TInstrumentPhraseGenerator::kMaxPhrases - 1)->SaveToXmlMemory(after, 0);
  EXPECT_EQ(after, before) << "the deleted phrase is back as it was";

  // "Cancel" changes nothing.
  const int steps = mSong->UndoChain().Count();
  sSliceAnswer = u"Cancel";
  ClickRender();
  EXPECT_EQ(mSong->UndoChain().Count(), steps);
  EXPECT_EQ(Phrases().Phrases().Count(), TInstrumentPhraseGenerator::kMaxPhrases);
  EXPECT_EQ(SongUtf8(Phrases().Phrases().At(TInstrumentPhraseGenerator::kMaxPhrases - 1)->mName.Value()), "Keep");
}

}  // namespace
