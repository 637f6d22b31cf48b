// The phrases' references to samples and slices: deleting and shifting sample numbers where
// the instrument column is shown, "0S" slice commands in notes and lines that play only the
// sample, and notes remapped where the instrument column is hidden.

#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternLineEffectColumn.h"
#include "model/pattern/PatternLineNoteColumn.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "tests/model/SampleGeneratorTestSupport.h"

namespace {

// Builds a note column for the tests. An effect of 0 leaves the effect number and value as the
// column's constructor set them, and the amount is then ignored, so a plain note carries no
// half-filled effect.
TPatternLineNoteColumn PhraseNote(int note, int instrument, TCharacterPair effect = 0, int amount = 0) {
  TPatternLineNoteColumn column;
  column.mNote = static_cast<uint8_t>(note);
  column.mInstrument = static_cast<uint8_t>(instrument);
  if (effect != 0) {
    column.mEffectNumber = effect;
    column.mEffectValue = static_cast<uint8_t>(amount);
  }
  return column;
}

constexpr TCharacterPair kSliceCommand = MakeCharacterPair('0', 'S');
constexpr int kNoInstrument = TPatternLineNoteColumn::kEmptyInstrument;

}  // namespace

class PhraseSampleReferencesTest : public SampleGeneratorTest {
protected:
  // Appends straight to the generator's phrase list. The local pointer is gone on return, so the
  // reference stays usable only as long as the list holds the phrase.
  TInstrumentPhrase& AddPhrase(bool instrumentColumn) {
    const TPtr<TInstrumentPhrase> phrase(new TInstrumentPhrase());
    phrase->mInstrumentColumnIsVisible = instrumentColumn;
    mInstrument->PhraseGenerator().Phrases().AppendNode(phrase.Get());
    return *phrase;
  }
  // Reads the row, changes one note column and writes the row back. Without SetLine only the local
  // copy would change. The rest of the row survives, so Put and PutEffect can both fill the same
  // row, as row 3 of the slice test needs.
  static void Put(TInstrumentPhrase& phrase, int row, int column, const TPatternLineNoteColumn& note) {
    TPatternLine line = phrase.GetLine(row);
    line.SetNoteColumn(column, note, false);
    phrase.SetLine(row, line, false);
  }
  static void PutEffect(TInstrumentPhrase& phrase, int row, TCharacterPair number, int amount) {
    TPatternLine line = phrase.GetLine(row);
    TPatternLineEffectColumn effect;
    effect.mNumber = number;
    effect.mValue = static_cast<uint8_t>(amount);
    line.SetEffectColumn(0, effect, false);
    phrase.SetLine(row, line, false);
  }
  static const TPatternLineNoteColumn& At(TInstrumentPhrase& phrase, int row, int column = 0) {
    return phrase.GetLine(row).NoteColumn(column);
  }
  TInstrumentPhraseGenerator& Phrases() const { return mInstrument->PhraseGenerator(); }
};

TEST_F(PhraseSampleReferencesTest, DeletingASampleClearsItsNotesWithTheirNoteOffsWhereTheColumnIsShown) {
  FillSamples(4);
  TInstrumentPhrase& shown = AddPhrase(true);
  TInstrumentPhrase& hidden = AddPhrase(false);
  Put(shown, 0, 0, PhraseNote(48, 2));
  Put(shown, 2, 0, PhraseNote(TPatternLineNoteColumn::kNoteOff, kNoInstrument));
  Put(shown, 4, 0, PhraseNote(50, 1));
  Put(shown, 6, 0, PhraseNote(TPatternLineNoteColumn::kNoteOff, kNoInstrument));
  Put(shown, 8, 1, PhraseNote(52, 3));
  Put(hidden, 0, 0, PhraseNote(48, 2));

  // Sample 2 of 0..3 goes. In the shown phrase the note of sample 2 and its note-off in row 2 are
  // emptied, sample 1 in row 4 keeps its number and 3 in row 8 becomes 2. The hidden phrase keeps
  // its 2 untouched.
  Generator().DeleteSample(2, true, false);
  EXPECT_EQ(At(shown, 0), TPatternLineNoteColumn::Empty());
  EXPECT_EQ(At(shown, 2), TPatternLineNoteColumn::Empty());
  EXPECT_EQ(At(shown, 4).mInstrument, 1);
  EXPECT_EQ(At(shown, 6).mNote, TPatternLineNoteColumn::kNoteOff) << "it ends another sample's note";
  EXPECT_EQ(At(shown, 8, 1).mInstrument, 2) << "the samples behind the deleted one move down";
  EXPECT_EQ(At(hidden, 0).mInstrument, 2);

  // Inserting at 1 moves row 4 from 1 to 2 and row 8 from 2 to 3, so the swap of 2 and 3 below has
  // a note on both sides.
  Generator().InsertSample(1, true, false, 0);
  EXPECT_EQ(At(shown, 4).mInstrument, 2);
  EXPECT_EQ(At(hidden, 0).mInstrument, 2);
  Generator().SwapSamples(2, 3, true);
  EXPECT_EQ(At(shown, 4).mInstrument, 3);
  EXPECT_EQ(At(shown, 8, 1).mInstrument, 2);
}

TEST_F(PhraseSampleReferencesTest, SliceCommandsChangeOnlyWhereTheNotesPlayNothingButTheSample) {
  FillSamples(2);
  // Sample 0 plays every key, sample 1 only key 60.
  Generator().GetSample(1)->Mapping().SetNoteRange(TRange<int>(60, 60));
  TInstrumentPhrase& phrase = AddPhrase(false);
  // Key 48 sounds sample 0 alone, key 60 sounds both samples. Rows 0 and 1 carry the command in
  // the note column, rows 2 and 3 in the effect column, and row 4 holds another slice number for
  // the later steps.
  Put(phrase, 0, 0, PhraseNote(48, kNoInstrument, kSliceCommand, 3));
  Put(phrase, 1, 0, PhraseNote(60, kNoInstrument, kSliceCommand, 3));
  PutEffect(phrase, 2, kSliceCommand, 3);
  Put(phrase, 3, 0, PhraseNote(60, kNoInstrument));
  PutEffect(phrase, 3, kSliceCommand, 3);
  Put(phrase, 4, 0, PhraseNote(48, kNoInstrument, kSliceCommand, 5));

  // Removes slice 3 of sample 0. Rows 0 and 2 lose it; rows 1 and 3 keep it, because key 60 also
  // plays sample 1 and the command would act on that one too.
  Phrases().RemoveSliceCommandsFromPhrases(0, 3);
  EXPECT_EQ(At(phrase, 0).mEffectNumber, TPatternLineNoteColumn::kEmptyEffectNumber);
  EXPECT_EQ(At(phrase, 1).mEffectValue, 3);
  EXPECT_TRUE(phrase.GetLine(2).EffectColumn(0).IsEmpty()) << "a line without notes plays only the sample";
  EXPECT_EQ(phrase.GetLine(3).EffectColumn(0).mValue, 3);

  // Slice numbers from 4 up move by 1, so the 5 in row 4 becomes 6, and the swap of 6 and 2 then
  // turns it into 2.
  Phrases().ShiftSliceCommandsInPhrases(0, 4, 10, 1);
  EXPECT_EQ(At(phrase, 4).mEffectValue, 6);
  Phrases().SwapSliceCommandsInPhrases(0, 6, 2);
  EXPECT_EQ(At(phrase, 4).mEffectValue, 2);
  EXPECT_EQ(At(phrase, 1).mEffectValue, 3);
}

TEST_F(PhraseSampleReferencesTest, RemappedNotesChangeOnlyWhereTheInstrumentColumnIsHidden) {
  FillSamples(1);
  TInstrumentPhrase& hidden = AddPhrase(false);
  TInstrumentPhrase& shown = AddPhrase(true);
  TPatternLineNoteColumn full = PhraseNote(48, 0);
  full.mVolume = MakeCharacterPair('4', '0');
  full.mDelay = 7;
  Put(hidden, 0, 0, full);
  Put(hidden, 1, 0, PhraseNote(50, kNoInstrument));
  Put(shown, 0, 0, full);
  // The target 121 empties the whole column, volume and delay included, not just the note. Key 50
  // has two pairs and ends at 53: the pairs are looked up by the original note, since replacing
  // step by step would stop at 52.
  Phrases().RemapNotesInPhrases({{48, 121}, {50, 52}, {50, 53}});
  EXPECT_EQ(At(hidden, 0), TPatternLineNoteColumn::Empty());
  EXPECT_EQ(At(hidden, 1).mNote, 53) << "the last pair wins";
  EXPECT_EQ(At(shown, 0), full);
}
