// The phrase editor's properties panel: the slider mapping of volume and panning values, the
// sample chooser's entries for sample and plug-in instruments, the controls with the cursor in
// an effect column, and edits driven by synthetic events with their undo.

#include "views/phrase/InstrumentPhraseEditorPropertiesView.h"

#include "app/platform/headless/HeadlessSurface.h"
#include "document/DocumentRoot.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/Sliders.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/Sample.h"
#include "model/pattern/PatternLine.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/phrase/PhraseEditorTestSupport.h"
#include "views/phrase/InstrumentPhraseEditorView.h"

#include <string>

namespace {

using TPanel = TInstrumentPhraseEditorPropertiesView;

class PhrasePropertiesTest : public PhraseEditorViewTest {
protected:
  void SetUp() override {
    PhraseEditorViewTest::SetUp();
    mFrame->SetSize(720, 320);
    mEditor = PlaceView(new TInstrumentPhraseEditorView(mSong.Get()), {10, 10, 700, 300});
    TInstrumentPhrase& phrase = AddPhrase(16);
    phrase.SetVisibleNoteColumns(2);
    phrase.SetVisibleEffectColumns(1);
    phrase.SetPanningColumnIsVisible(true);
    phrase.mCurrentLine = 3;
    mSong->ClearUndoHistory();
  }
  void TearDown() override {
    // The editor is let go before the base fixture takes down the song and frame that it was built
    // on.
    mEditor = nullptr;
    PhraseEditorViewTest::TearDown();
  }
  // Dereferences the selected phrase without a check; it relies on the phrase that SetUp added
  // still being selected.
  TInstrumentPhrase& Phrase() const { return *Generator().GetSelectedPhrase(); }
  TPanel& Panel() const { return mEditor->Properties(); }
  // Returns a copy, so it has to be called again after each edit or undo.
  TPatternLineNoteColumn Cell() const { return Phrase().GetLine(3).NoteColumn(0); }
  // Reads the whole line, replaces note column 0 and writes the line back, so the other columns
  // keep their content. The history is cleared afterwards, which leaves a test's own edit as the
  // first step to undo.
  void SetCell(const TPatternLineNoteColumn& cell) {
    TPatternLine line = Phrase().GetLine(3);
    line.SetNoteColumn(0, cell, false);
    Phrase().SetLine(3, line, false);
    mSong->ClearUndoHistory();
  }
  // A press on the slider's right end dragged far right, each event in its own maneuver.
  void DragToMaximum(TView& slider) {
    const TRectT<int> rect = slider.AbsoluteRect();
    const int y = rect.mY + rect.mHeight / 2;
    {
      const TManeuverScope step(mSong.Get());
      Press(rect.mX + rect.mWidth - 2, y);
    }
    {
      const TManeuverScope step(mSong.Get());
      // Going 400 pixels past the right edge makes the slider stop at its maximum, so the result
      // does not depend on its exact width.
      Drag(rect.mX + rect.mWidth + 400, y);
    }
    const TManeuverScope step(mSong.Get());
    Release(rect.mX + rect.mWidth + 400, y);
  }
  // The braces build a string from the two characters, not from a pointer and a length.
  static std::string Text(TCharacterPair pair) { return {FirstCharacter(pair), SecondCharacter(pair)}; }

  TPtr<TInstrumentPhraseEditorView> mEditor;
};

TEST_F(PhrasePropertiesTest, VolumeAndPanningValuesMapToTheSlidersWithIntegerArithmetic) {
  // "FF" stands for an empty value and reads as the rest position. Plain values are hex, so "40"
  // is 64. With a command letter the second character is scaled from 15 to 128: "G4" gives 4 * 128
  // / 15 = 34. Z counts as 35, so "GZ" gives 298, beyond 128 and not clamped.
  const struct {
    const char* mStored;
    int mRest;
    int mSlider;
  } reads[] = {{"FF", 128, 128},           {"40", 128, 64}, {"80", 128, 128}, {"G4", 128, 34},
               {"GZ", 128, 35 * 128 / 15}, {"FF", 64, 64},  {"20", 64, 32}};
  for (const auto& c : reads) {
    EXPECT_EQ(TPanel::SliderValueOf(MakeCharacterPair(c.mStored[0], c.mStored[1]), c.mRest), c.mSlider)
        << c.mStored;
  }
  // The way back: a plain value at the rest position is stored as "FF", others as two hex digits,
  // so 65 with a rest of 64 becomes "41". A command letter is kept and the slider scaled to one
  // digit, so 128 gives "GF" even at the rest position.
  const struct {
    const char* mStored;
    int mSlider;
    int mRest;
    const char* mWritten;
  } writes[] = {{"40", 128, 128, "FF"}, {"FF", 127, 128, "7F"}, {"G4", 128, 128, "GF"},
                {"G4", 0, 128, "G0"},   {"FF", 64, 64, "FF"},   {"30", 65, 64, "41"}};
  for (const auto& c : writes) {
    EXPECT_EQ(Text(TPanel::StoredValueOf(MakeCharacterPair(c.mStored[0], c.mStored[1]), c.mSlider, c.mRest)),
              c.mWritten)
        << c.mStored << " " << c.mSlider;
  }
}

TEST_F(PhrasePropertiesTest, TheSampleChooserListsAtMost254SamplesOrTheMidiChannels) {
  EXPECT_EQ(TPanel::SampleChooserEntries(nullptr), std::vector<TString>{TString(u"None")});
  TKorvaneInstrument& instrument = *mSong->SelectedInstrument();
  // More samples than the list takes, so the cut at 254 is reached.
  for (int i = 0; i < 300; ++i) {
    instrument.SampleGenerator().InsertSample(i);
    instrument.SampleGenerator().Samples().At(i)->mName = TString(u"kick");
  }
  const std::vector<TString> entries = TPanel::SampleChooserEntries(&instrument);
  ASSERT_EQ(entries.size(), 255u);
  EXPECT_EQ(entries[0], TString(u"None"));
  EXPECT_EQ(entries[1], TString(u"00: kick"));
  // Entry n names sample n - 1, because "None" takes entry 0. The last entry, 254, is sample 253,
  // which is FD in hex.
  EXPECT_EQ(entries[254], TString(u"FD: kick"));
  // Makes the panel build its chooser anew from the instrument that was just filled.
  Panel().Reattach();
  EXPECT_EQ(Panel().SampleChooser().Entries().size(), 255u);
  EXPECT_EQ(Panel().Label(TPanel::kSampleLabel).Text(), TString(u"Sample"));

  // Without an instrument column there is nowhere to store a chosen sample, so a hint takes the
  // chooser's place.
  Phrase().SetInstrumentColumnIsVisible(false);
  mFrame->RefreshLinkedValues();
  EXPECT_FALSE(Panel().SampleChooser().IsVisible());
  EXPECT_TRUE(Panel().SampleHint().IsVisible());
  EXPECT_EQ(Panel().SampleHint().Text(), TString(u"Play Keyzones"));
}

TEST_F(PhrasePropertiesTest, WithTheCursorInAnEffectColumnOnlyTheAmountSliderEdits) {
  TPatternLine line = Phrase().GetLine(3);
  // The effect column gets a command and an amount before the cursor moves there, so that the
  // panel has a name and a value to show.
  line.SetEffectColumnNumber(0, MakeCharacterPair('0', 'A'));
  line.SetEffectColumnValue(0, 0x20);
  Phrase().SetLine(3, line, false);
  Phrase().SetCursorInEffectColumn(0, 2);
  mFrame->RefreshLinkedValues();
  EXPECT_FALSE(Panel().NoteChooser().IsEnabled());
  EXPECT_FALSE(Panel().SampleChooser().IsEnabled());
  EXPECT_FALSE(Panel().VolumeSlider().IsEnabled());
  EXPECT_FALSE(Panel().PanningSlider().IsEnabled());
  EXPECT_FALSE(Panel().DelaySlider().IsEnabled());
  EXPECT_TRUE(Panel().EffectSlider().IsEnabled());
  EXPECT_EQ(Panel().EffectAmount(), 0x20);
  EXPECT_EQ(Panel().Label(TPanel::kEffectLabel).CustomColor(), TPanel::BrightLabelColour());
  EXPECT_EQ(Panel().Label(TPanel::kVolumeLabel).CustomColor(), TPanel::DimLabelColour());
  EXPECT_NE(Panel().EffectLabelText(), TString(u"No FX")) << "the command's name";

  mSong->ClearUndoHistory();
  DragToMaximum(Panel().EffectSlider());
  EXPECT_EQ(Phrase().GetLine(3).EffectColumn(0).mValue, 255);
  // The note column has an effect value of its own, which the same slider must leave alone while
  // the cursor is in the effect column.
  EXPECT_EQ(Cell().mEffectValue, 0) << "the note column stays";
  // Press, drag and release ran in three maneuvers, yet one undo has to bring back the amount from
  // before the press.
  mSong->Undo();
  EXPECT_EQ(Phrase().GetLine(3).EffectColumn(0).mValue, 0x20);
}

TEST_F(PhrasePropertiesTest, SlidersAndChoosersEditTheLineUnderTheCursorInOneUndoStep) {
  TPatternLineNoteColumn cell;
  cell.mNote = 48;
  cell.mVolume = MakeCharacterPair('G', '4');
  cell.mPanning = MakeCharacterPair('2', '0');
  SetCell(cell);
  Phrase().SetCursorInNoteColumn(0, 0);
  mFrame->RefreshLinkedValues();
  EXPECT_EQ(Panel().Volume(), 34);
  // Index 0 of the chooser is "---", so a note's index is its number plus one: 48 shows as 49.
  EXPECT_EQ(Panel().NoteIndex(), 49);

  DragToMaximum(Panel().VolumeSlider());
  EXPECT_EQ(Text(Cell().mVolume), "GF") << "the command letter stays";
  mSong->Undo();
  EXPECT_EQ(Text(Cell().mVolume), "G4");

  DragToMaximum(Panel().PanningSlider());
  // Unlike volume, panning rests at 64 in the middle of its range, so its maximum of 128 is a real
  // value and is stored as hex "80" instead of "FF".
  EXPECT_EQ(Text(Cell().mPanning), "80");
  mSong->Undo();
  EXPECT_EQ(Text(Cell().mPanning), "20");

  {
    // Each choice gets its own maneuver, which is why two undo calls are needed below to return to
    // note 48.
    const TManeuverScope step(mSong.Get());
    Panel().NoteChooser().Choose(0, 0);
  }
  EXPECT_EQ(Cell().mNote, TPatternLineNoteColumn::kEmptyNote) << "\"---\"";
  {
    const TManeuverScope step(mSong.Get());
    // 120 notes follow the "---" entry, at indices 1 to 120, so 121 is "OFF".
    Panel().NoteChooser().Choose(121, 0);
  }
  EXPECT_EQ(Cell().mNote, TPatternLineNoteColumn::kNoteOff) << "\"OFF\"";
  mSong->Undo();
  mSong->Undo();
  EXPECT_EQ(Cell().mNote, 48);
}

TEST_F(PhrasePropertiesTest, ThePanelMatchesItsGoldenImagesForBothKindsOfColumn) {
  TPatternLineNoteColumn cell;
  // 48 is C-4, so 50 is the D-4 of the golden image.
  cell.mNote = 50;
  cell.mVolume = MakeCharacterPair('6', '0');
  SetCell(cell);
  const struct {
    bool mEffectColumn;
    const char* mName;
  } cases[] = {{false, "views/PhraseEditorPropertiesNoteColumn"},
               {true, "views/PhraseEditorPropertiesEffectColumn"}};
  // The cell stays the same in both cases; only the cursor moves, so the two images differ by what
  // the panel makes of the cursor's column.
  for (const auto& c : cases) {
    if (c.mEffectColumn) {
      Phrase().SetCursorInEffectColumn(0, 0);
    } else {
      Phrase().SetCursorInNoteColumn(0, 2);
    }
    mFrame->RefreshLinkedValues();
    const TRectT<int> rect = Panel().AbsoluteRect();
    const TPtr<TSurface> full = THeadlessSurface::Make(mFrame->Width(), mFrame->Height());
    mFrame->DrawTree(*full);
    const TPtr<TSurface> surface = THeadlessSurface::Make(rect.mWidth, rect.mHeight);
    surface->DrawSurface({0, 0}, *full, rect, 1.0f, false);
    ExpectSurfaceMatchesGoldenImage(
        *surface, c.mName,
        "the panel with D-4 at volume 60 in the cursor's note column, the cursor on the "
        "volume part or in the effect column, in the skin's faces (DejaVu)");
  }
}

}  // namespace
