// The phrase map properties bar over a key map with three mappings, in the plug-in's own song:
// values typed into its boxes reach every selected mapping's phrase or trigger options in one
// undo step, the loop lines stay ordered and inside the phrase, and what it shows, hides and
// disables follows the current mapping, its key tracking, a script phrase and the hexadecimal
// line preference.

#include "document/UndoChain.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/widgets/values/ValueDragger.h"
#include "model/InstrumentTypes.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "model/song/LumboSong.h"
#include "tests/views/phrase/PhraseEditorTestSupport.h"
#include "views/phrase/InstrumentPhraseMapAndPianoContentView.h"
#include "views/phrase/InstrumentPhraseMapContainerView.h"
#include "views/phrase/InstrumentPhraseMapPropertiesView.h"
#include "views/phrase/InstrumentPhraseMapView.h"
#include "views/prefs/PatternEditorPrefs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns the bar's texts into UTF-8, so they can be compared with plain literals.
std::string MapBarUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// Keeps a map content and the bar side by side in the frame. Tests select mappings through the
// content's strip or change the model, then refresh the linked values before reading the bar.
// Typed values go the other way, from a box into the model.
class InstrumentPhraseMapPropertiesViewTest : public PhraseEditorViewTest {
protected:
  void SetUp() override {
    PhraseEditorViewTest::SetUp();
    mFrame->SetSize(1200, 400);
    // The bar's edit and tempo rows belong to the plug-in's own song.
    mSong = new TLumboSong(4);
    // The new song gets its track and instrument before anything else, and the instrument is
    // selected before the generator and its map are used.
    mSong->InsertTrack(0);
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    mSong->Instruments().AppendNode(instrument.Get());
    mSong->mSelectedInstrumentIndex = 0;
    Generator().mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackKeymap);
    // Three mappings of 12 keys with gaps between them: 0..11, 24..35 and 48..59. Each one gets a
    // phrase of its own, so a change to all phrases can be told from a change to one.
    for (int i = 0; i < 3; ++i) {
      TInstrumentPhraseMapping* mapping = Map().InsertNewPhrase(i, nullptr);
      mapping->SetNoteRange(i * 24, i * 24 + 11);
    }
    mSong->ClearUndoHistory();
    // The content is placed first because the bar is built with a pointer to its map view.
    mContent = PlaceView(new TInstrumentPhraseMapAndPianoContentView(mSong.Get()), {0, 0, 1000, 100});
    mBar = PlaceView(new TInstrumentPhraseMapPropertiesView(mSong.Get(), &mContent->MapView(), 0, 0),
                     {0, 200, 1100, 24});
  }
  // The preferences are shared beyond this test, so the hexadecimal switch is turned back here
  // even when a test stops early. The bar is let go before the content whose map view it was
  // given.
  void TearDown() override {
    if (TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance()) {
      prefs->mPatternNrFormatIsHex = false;
    }
    mBar = nullptr;
    mContent = nullptr;
    PhraseEditorViewTest::TearDown();
  }
  TInstrumentPhraseMap& Map() const { return Generator().PhraseMap(); }
  TInstrumentPhraseMapContainerView& Strip() const { return mContent->MapView().Strip(); }
  TInstrumentPhraseMapping& MappingAt(int index) const { return *Map().Mappings().At(index); }
  TInstrumentPhrase& PhraseOf(int index) const { return *MappingAt(index).GetPhrase(); }
  TInstrumentPhraseTriggerOptions& OptionsOf(int index) const { return MappingAt(index).TriggerOptions(); }
  // Makes mapping 0 current and then selects the rest beside it. The refresh at the end brings the
  // bar up to date before a test types into it.
  void SelectAll() {
    Strip().SelectMapping(&MappingAt(0), true);
    Strip().SelectAll();
    mFrame->RefreshLinkedValues();
  }
  // Formats the current value with the box's own converter and range, so it follows a converter
  // that switches between decimal and hexadecimal.
  template <class T>
  std::string Shown(TValueBox<T>& box) const {
    return MapBarUtf8(box.ValueConverter()->ValueToString(box.CurrentValue(), box.Range()));
  }
  int UndoCount() const { return mSong->UndoChain().Count(); }

  TPtr<TInstrumentPhraseMapAndPianoContentView> mContent;
  TPtr<TInstrumentPhraseMapPropertiesView> mBar;
};

TEST_F(InstrumentPhraseMapPropertiesViewTest, TheTempoShowsWholeValuesWithoutDecimalsAndSetsTheSong) {
  TValueBox<float>& tempo = *mBar->TempoBox();
  const TValueConverter<float>& converter = *tempo.ValueConverter();
  EXPECT_EQ(MapBarUtf8(converter.ValueToString(120.0f, tempo.Range())), "120");
  EXPECT_EQ(MapBarUtf8(converter.ValueToString(120.5f, tempo.Range())), "120.5");
  EXPECT_EQ(mBar->AutoseekSwitch(), nullptr) << "the plug-in's own song has no autoseek switch";
  ASSERT_NE(mBar->EditSwitch(), nullptr);
  // Calls the setter directly, past the tempo box; the limit has to hold there as well.
  mBar->SetTempo(1500.0f);
  EXPECT_FLOAT_EQ(mSong->GlobalSongData().mBeatsPerMin.Value(), 999.0f) << "limited to 20..999";
  mSong->Undo();
  mBar->SetEditMode(true);
  EXPECT_TRUE(mSong->GlobalSongData().GetEditMode().Value());
}

TEST_F(InstrumentPhraseMapPropertiesViewTest, LinesPerBeatAndShuffleReachEverySelectedMappingInOneStep) {
  for (int i = 0; i < 3; ++i) {
    PhraseOf(i).mShuffleIsActive = true;
    // Sets every amount to 30, so the bar has a single value to show for the whole list.
    for (int k = 0; k < PhraseOf(i).mShuffleAmounts.Count(); ++k) {
      PhraseOf(i).mShuffleAmounts.At(k)->SetValue(30);
    }
  }
  mSong->ClearUndoHistory();
  SelectAll();
  EXPECT_EQ(mBar->Shuffle(), 30);
  // Typed once, but written to three phrases. All three writes have to share the one undo step
  // counted below.
  TypeIntoBox(mBar->LinesPerBeatBox(), u"8");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(PhraseOf(i).mLinesPerBeat.Value(), 8);
  }
  EXPECT_EQ(UndoCount(), 1);
  // Zero also switches the shuffle off, so the undo must restore the active flag together with the
  // amounts.
  TypeIntoBox(mBar->ShuffleBox(), u"0");
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(PhraseOf(i).mShuffleIsActive.Value());
    EXPECT_EQ(PhraseOf(i).mShuffleAmounts.At(0)->Value(), 0);
  }
  EXPECT_EQ(mBar->Shuffle(), 0);
  EXPECT_EQ(UndoCount(), 2);
  mSong->Undo();
  mSong->Undo();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(PhraseOf(i).mLinesPerBeat.Value(), 4);
    EXPECT_TRUE(PhraseOf(i).mShuffleIsActive.Value());
  }
  // Read from the last mapping, which is selected but not current, so the limited value is shown
  // to reach the others too.
  TypeIntoBox(mBar->LinesPerBeatBox(), u"900");
  EXPECT_EQ(PhraseOf(2).mLinesPerBeat.Value(), 256) << "the box limits a typed value";
}

TEST_F(InstrumentPhraseMapPropertiesViewTest, ALoopStartPastTheEndMovesTheEndAndStaysInsideThePhrase) {
  struct TCase {
    int lines;
    int start;
    int end;
  };
  // Typing 20 passes the loop end of 16. With 64 lines the start becomes 20 and the end moves to
  // 21. With 20 lines the start stops at 19, which leaves the end at 20, the number of lines.
  for (const TCase& c : {TCase{64, 20, 21}, TCase{20, 19, 20}}) {
    SCOPED_TRACE(c.lines);
    // The length is set before the loop lines, and 10 and 16 fit into both 64 and 20 lines.
    PhraseOf(0).SetNumberOfLines(c.lines);
    OptionsOf(0).mLoop = true;
    OptionsOf(0).mLoopStart = 10;
    OptionsOf(0).mLoopEnd = 16;
    mSong->ClearUndoHistory();
    Strip().SelectMapping(&MappingAt(0), true);
    mFrame->RefreshLinkedValues();
    ASSERT_TRUE(mBar->LoopStartBox().IsEnabled());
    TypeIntoBox(mBar->LoopStartBox(), u"20");
    EXPECT_EQ(OptionsOf(0).mLoopStart.Value(), c.start);
    EXPECT_EQ(OptionsOf(0).mLoopEnd.Value(), c.end);
    EXPECT_EQ(UndoCount(), 1);
    // Start and end changed through a single typed value, so one undo has to bring back both.
    mSong->Undo();
    EXPECT_EQ(OptionsOf(0).mLoopStart.Value(), 10);
    EXPECT_EQ(OptionsOf(0).mLoopEnd.Value(), 16);
  }
  // An end at or before the start moves the start below it.
  TypeIntoBox(mBar->LoopEndBox(), u"5");
  EXPECT_EQ(OptionsOf(0).mLoopStart.Value(), 4);
  EXPECT_EQ(OptionsOf(0).mLoopEnd.Value(), 5);
  OptionsOf(0).mLoop = false;
  mFrame->RefreshLinkedValues();
  EXPECT_FALSE(mBar->LoopStartBox().IsEnabled()) << "loop lines only with the loop on";
  EXPECT_FALSE(mBar->LoopEndBox().IsEnabled());
}

TEST_F(InstrumentPhraseMapPropertiesViewTest, KeyTrackingDecidesTheBaseNoteAndTheLinesFollowTheHexPreference) {
  Strip().SelectMapping(&MappingAt(1), true);
  // Note 30 is two octaves of 12 plus 6, shown as F#2. The offset mode below shows C-4, note 48,
  // instead of this value and locks the box.
  OptionsOf(1).mBaseNote = 30;
  OptionsOf(1).mLoopStart = 26;
  OptionsOf(1).mKeyTracking.SetEnumValue(TInstrumentTypes::kPhraseKeyTrackingTranspose);
  mFrame->RefreshLinkedValues();
  EXPECT_EQ(Shown(mBar->BaseNoteBox()), "F#2");
  EXPECT_TRUE(mBar->BaseNoteBox().IsEnabled());
  OptionsOf(1).mKeyTracking.SetEnumValue(TInstrumentTypes::kPhraseKeyTrackingOffset);
  mFrame->RefreshLinkedValues();
  EXPECT_EQ(Shown(mBar->BaseNoteBox()), "C-4");
  EXPECT_FALSE(mBar->BaseNoteBox().IsEnabled());
  EXPECT_EQ(mBar->KeyTrackingPopUp().CurrentValue(), 2);
  EXPECT_EQ(Shown(mBar->LoopStartBox()), "26");
  // Changing the preference is no change to the song; the refresh makes the box format the same 26
  // as 1A.
  TPatternEditorPrefs::Instance()->mPatternNrFormatIsHex = true;
  mFrame->RefreshLinkedValues();
  EXPECT_EQ(Shown(mBar->LoopStartBox()), "1A");
  // A one-digit value checks the padding to two digits, 05.
  OptionsOf(1).mLoopStart = 5;
  mFrame->RefreshLinkedValues();
  EXPECT_EQ(Shown(mBar->LoopStartBox()), "05");
  mSong->ClearUndoHistory();
  // Typing follows the same preference as showing: 1F is read as 16 + 15 = 31.
  TypeIntoBox(mBar->LoopStartBox(), u"1F");
  EXPECT_EQ(OptionsOf(1).mLoopStart.Value(), 31) << "typed in hexadecimal";
}

TEST_F(InstrumentPhraseMapPropertiesViewTest, AScriptPhraseShowsOnlyTempoAndKeyTracking) {
  Strip().SelectMapping(&MappingAt(0), true);
  mFrame->RefreshLinkedValues();
  EXPECT_TRUE(mBar->LinesPerBeatRow().IsVisible());
  // Changes only the phrase of mapping 0; the other two phrases still play patterns.
  PhraseOf(0).mPlaybackMode.SetEnumValue(TInstrumentPhrase::kPlaybackModeScript);
  mFrame->RefreshLinkedValues();
  EXPECT_FALSE(mBar->EditRow()->IsVisible());
  EXPECT_FALSE(mBar->LinesPerBeatRow().IsVisible());
  EXPECT_FALSE(mBar->ShuffleRow().IsVisible());
  EXPECT_FALSE(mBar->LoopRow().IsVisible());
  EXPECT_TRUE(mBar->TempoRow()->IsVisible());
  EXPECT_TRUE(mBar->KeyTrackingRow().IsVisible());
  // Nothing is switched back in the first phrase. The loop row returns because the bar goes by the
  // current mapping's phrase.
  Strip().SelectMapping(&MappingAt(1), true);
  mFrame->RefreshLinkedValues();
  EXPECT_TRUE(mBar->LoopRow().IsVisible()) << "a pattern phrase again";
}

TEST_F(InstrumentPhraseMapPropertiesViewTest, WithoutACurrentMappingOnlyTempoAndEditStayEnabledAtDefaults) {
  Strip().SelectMapping(nullptr, true);
  mFrame->RefreshLinkedValues();
  EXPECT_TRUE(mBar->TempoBox()->IsEnabled());
  EXPECT_TRUE(mBar->EditSwitch()->IsEnabled());
  // The controls hold different value types, so they are gathered as pointers to their common base
  // and checked in one loop.
  for (TControl* control : std::vector<TControl*>{&mBar->LinesPerBeatBox(), &mBar->ShuffleBox(), &mBar->LoopSwitch(),
                                                  &mBar->LoopStartBox(), &mBar->LoopEndBox(),
                                                  &mBar->KeyTrackingPopUp(), &mBar->BaseNoteBox()}) {
    EXPECT_FALSE(control->IsEnabled());
  }
  // With no mapping to read from, the boxes fall back to fixed values: 4 lines per beat, no
  // shuffle, a loop from 0 to 32 and C-4.
  EXPECT_EQ(mBar->LinesPerBeatBox().CurrentValue(), 4);
  EXPECT_EQ(mBar->ShuffleBox().CurrentValue(), 0);
  EXPECT_EQ(mBar->LoopStartBox().CurrentValue(), 0);
  EXPECT_EQ(mBar->LoopEndBox().CurrentValue(), 32);
  EXPECT_EQ(mBar->KeyTrackingPopUp().CurrentValue(), 0);
  EXPECT_EQ(Shown(mBar->BaseNoteBox()), "C-4");
  mSong->ClearUndoHistory();
  // The box is disabled, but the setter can still be called. With no mapping selected it must
  // leave no empty undo step.
  mBar->SetLinesPerBeat(8);
  EXPECT_EQ(UndoCount(), 0) << "nothing to set";
}

}  // namespace
