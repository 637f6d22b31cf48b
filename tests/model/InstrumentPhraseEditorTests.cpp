// The phrase editor's commands on the selected phrase: the lines, columns and parts each scope
// means, cut, copy, paste and paste continuously through the clipboard of the selected slot,
// the adjusted selection after shrink and expand, one named undo step per command, and the
// choice of the selected phrase.

#include "base/system/RuntimeRandom.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "model/pattern/PatternClipboard.h"
#include "model/pattern/PatternPool.h"
#include "model/song/InstrumentPhraseEditor.h"
#include "tests/model/ClipboardTestSupport.h"
#include "tests/model/PatternLineTestSupport.h"
#include "tests/model/PhraseTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using TMask = TPatternSubColumnMask;
using TPhraseEditor = TInstrumentPhraseEditor;
using TPhraseRange = TPatternLineEditor::TIndexRange;

const char kPhraseBlockKind[] = "PatternClipboard.BlockBuffer";
const char kPhraseColumnKind[] = "PatternClipboard.ColumnBuffer";
const char kPhraseTrackKind[] = "PatternClipboard.TrackBuffer";
constexpr TPhraseRange kNoPhraseRange{-1, -1};

}  // namespace

// A song whose selected instrument has two phrases of 32 lines, four note columns (volume and
// sample effect shown) and two effect columns, the second one selected; the application
// clipboards of the block, column and track kinds; the editor.
class InstrumentPhraseEditorTest : public PhraseTest {
protected:
  // The base fixture comes first, as it supplies the song and the instrument used here. The editor
  // is made from the song once the phrases are in place, and the undo history and status messages
  // are dropped after that, so tests count just what they cause themselves.
  void SetUp() override {
    PhraseTest::SetUp();
    RegisterPatternLineTestClasses();
    InitPatternLineMnemonics();
    mClipboards.emplace();
    for (const char* kind : {kPhraseBlockKind, kPhraseColumnKind, kPhraseTrackKind}) {
      mClipboards->RegisterClipboardType(TString(kind, TString::kEncodingUtf8));
    }
    for (TInstrumentPhrase* phrase : AddPhrases({u"", u""})) {
      phrase->ClearLines();
      phrase->SetVisibleEffectColumns(2);
    }
    Generator().SelectPhrase(1);
    mEditor.emplace(*mpSong);
    mpSong->ClearUndoHistory();
    SeedRuntimeRandom(3);
    TakeStatusMessages();
  }
  // Takes things down in reverse order: the editor was built on the song, so it goes before the
  // base fixture ends. reset() on an optional that a test has already emptied does nothing.
  void TearDown() override {
    mEditor.reset();
    mClipboards.reset();
    ReleasePatternLineMnemonics();
    PhraseTest::TearDown();
  }

  TPhraseEditor& Editor() { return *mEditor; }
  // Index 1 is the phrase selected by SetUp, but the default stays 1 when a test selects another
  // one. Put, FillLines and LinesText without an argument therefore go on working on phrase 1.
  TInstrumentPhrase& Phrase(int index = 1) const { return *Generator().Phrases().At(index); }
  // Dereferences the result of Find, so the kind has to be registered and mClipboards still in
  // place.
  TMemoryClipboard& Application(const char* kind) const { return *mClipboards->Find(kind); }

  void Put(int row, int column, const TPatternLineNoteColumn& note) const { PutNoteColumn(Phrase(), row, column, note); }
  void PutEffect(int row, int column, const char* number, uint8_t value) const {
    PutEffectColumn(Phrase(), row, column, number, value);
  }
  // Every shown part of lines 0..15 holds something.
  void FillLines() const {
    // Values vary by row, so lines that move or swap places change the text: note column 0 holds
    // notes 30 to 45, the amounts of the first effect column fall from 80 to 71 (hex) and those of
    // the second rise from 20 to 2F.
    for (int row = 0; row < 16; ++row) {
      for (int column = 0; column < 4; ++column) {
        Put(row, column,
            NoteColumnOf(static_cast<uint8_t>(30 + row + column), 0xFF, row % 2 ? "30" : "70", "FF", 0, "0A",
                         static_cast<uint8_t>(0x10 + row)));
      }
      PutEffect(row, 0, "0D", static_cast<uint8_t>(0x80 - row));
      PutEffect(row, 1, "0G", static_cast<uint8_t>(0x20 + row));
    }
  }
  // Walks all rows the container can hold, not just the 32 in use, so content written past the
  // phrase's end would show too. Empty lines are left out, and an empty phrase gives "".
  std::string LinesText(int index = 1) const {
    std::string text;
    for (int row = 0; row < TPatternLineContainer::kNumberOfRows; ++row) {
      if (!Phrase(index).IsLineEmpty(row)) {
        text += std::to_string(row) + ":" + SongUtf8(Phrase(index).GetLine(row).ToString()) + "\n";
      }
    }
    return text;
  }
  // One part of every line: 0..6 of note column `column`, or 5 and 6 of effect column
  // `column` when `effect`.
  std::string PartText(int part, int column, bool effect = false) const {
    // Covers the 32 lines of the phrase and ends each value with a comma, so a value that moves to
    // another line changes the text. For an effect column a part other than kEffectNumber yields
    // the amount.
    std::string text;
    for (int row = 0; row < 32; ++row) {
      const TPatternLine& line = Phrase().GetLine(row);
      if (effect) {
        const TPatternLineEffectColumn& c = line.EffectColumn(column);
        text += part == TMask::kEffectNumber ? PairText(c.mNumber) : std::to_string(c.mValue);
      } else {
        const TPatternLineNoteColumn& c = line.NoteColumn(column);
        switch (part) {
          case TMask::kNote: text += std::to_string(c.mNote); break;
          case TMask::kInstrument: text += std::to_string(c.mInstrument); break;
          case TMask::kVolume: text += PairText(c.mVolume); break;
          case TMask::kPanning: text += PairText(c.mPanning); break;
          case TMask::kDelay: text += std::to_string(c.mDelay); break;
          case TMask::kEffectNumber: text += PairText(c.mEffectNumber); break;
          default: text += std::to_string(c.mEffectValue); break;
        }
      }
      text += ",";
    }
    return text;
  }
  // A note-off differs from kEmptyNote and counts as a note here, which the continuous paste test
  // relies on.
  std::vector<int> NoteRows(int column = 0) const {
    std::vector<int> rows;
    for (int row = 0; row < TPatternLineContainer::kNumberOfRows; ++row) {
      if (Phrase().GetLine(row).NoteColumn(column).mNote != TPatternLineNoteColumn::kEmptyNote) {
        rows.push_back(row);
      }
    }
    return rows;
  }
  // Lines `first`..`last` from column `firstColumn` to `lastColumn`, both whole.
  TPatternSelection Block(int first, int last, int firstColumn, int lastColumn) const {
    // Begin fixes the corner that Extend then stretches from. Columns are counted through: 0 to 3
    // are the note columns, 4 and 5 the effect columns, and both end rows are included.
    TPatternSelection selection;
    selection.Begin(Phrase(), 0, first, firstColumn, -1);
    selection.Extend(Phrase(), 0, last, lastColumn, -1);
    return selection;
  }

  std::optional<TMemoryClipboardHook> mClipboards;
  std::optional<TPhraseEditor> mEditor;
};

TEST_F(InstrumentPhraseEditorTest, EachScopeCoversItsLinesAndColumns) {
  // Selection and cursor are functions so that they act on the phrase when their case runs, not
  // while the list is built.
  struct TCase {
    const char* mWhat;
    int mScope;
    std::function<TPatternSelection()> mSelection;
    std::function<void()> mCursor;
    TPhraseRange mLines, mNotes, mEffects;
  };
  const auto unset = [] { return TPatternSelection(); };
  const auto cursorNowhere = [] {};
  // Block(3, 9, 2, 5) spans note columns 2 and 3 and both effect columns, hence lines {3, 10},
  // notes {2, 4} and effects {0, 2}. Rows 20..40 end at 32, the phrase's length. In column scope
  // the selection is ignored: the cursor in note column 3 gives {3, 4} over all lines although
  // columns 0 to 5 are selected.
  const std::vector<TCase> cases = {
      {"unset selection", TPhraseEditor::kScopeSelection, unset, cursorNowhere, kNoPhraseRange, kNoPhraseRange, kNoPhraseRange},
      {"note column 2 to effect column 1", TPhraseEditor::kScopeSelection, [&] { return Block(3, 9, 2, 5); },
       cursorNowhere, {3, 10}, {2, 4}, {0, 2}},
      {"note columns only", TPhraseEditor::kScopeSelection, [&] { return Block(0, 0, 1, 2); }, cursorNowhere, {0, 1},
       {1, 3}, kNoPhraseRange},
      {"effect column only", TPhraseEditor::kScopeSelection, [&] { return Block(5, 6, 5, 5); }, cursorNowhere, {5, 7},
       kNoPhraseRange, {1, 2}},
      {"rows past the phrase are cut off", TPhraseEditor::kScopeSelection, [&] { return Block(20, 40, 0, 0); },
       cursorNowhere, {20, 32}, {0, 1}, kNoPhraseRange},
      {"the cursor's effect column", TPhraseEditor::kScopeColumn, unset, [&] { Phrase().SetCursorInEffectColumn(1, 2); },
       {0, 32}, kNoPhraseRange, {1, 2}},
      {"the cursor's note column", TPhraseEditor::kScopeColumn, [&] { return Block(3, 9, 0, 5); },
       [&] { Phrase().SetCursorInNoteColumn(3, 1); }, {0, 32}, {3, 4}, kNoPhraseRange},
      {"the whole phrase", TPhraseEditor::kScopePhrase, unset, cursorNowhere, {0, 32}, {0, 4}, {0, 2}},
  };
  for (const TCase& c : cases) {
    // Moves the cursor back so that a case without its own cursor does not inherit the last one.
    Phrase().mCursorPosition = 0;
    c.mCursor();
    const TPhraseEditor::TPhraseEditorLineIterator iterator(Phrase(), c.mScope, c.mSelection());
    // The iterator presents the phrase as a song of one pattern and one track, so both ranges are
    // {0, 1}.
    EXPECT_EQ(iterator.PatternRange(), TPhraseRange(0, 1)) << c.mWhat;
    EXPECT_EQ(iterator.TrackRange(), TPhraseRange(0, 1)) << c.mWhat;
    EXPECT_EQ(iterator.LineRange(0), c.mLines) << c.mWhat;
    EXPECT_EQ(iterator.NoteColumnRange(0), c.mNotes) << c.mWhat;
    EXPECT_EQ(iterator.EffectColumnRange(0), c.mEffects) << c.mWhat;
    // Column scope also covers all 32 lines but does not count as the whole container; that is
    // kept for the phrase scope.
    EXPECT_EQ(iterator.IsWholeContainer(0), c.mScope == TPhraseEditor::kScopePhrase) << c.mWhat;
    EXPECT_EQ(iterator.Container(0, 0), &Phrase()) << c.mWhat;
    EXPECT_FALSE(iterator.SkipContainer(Phrase())) << c.mWhat;
  }
}

TEST_F(InstrumentPhraseEditorTest, ASelectionNarrowsThePartsToItsSubColumns) {
  // Note column: note 0, volume 1..2, sample effect number 3..4 and amount 5..6.
  TPatternSelection selection;
  selection.Begin(Phrase(), 0, 0, 1, 1);   // the volume of note column 1
  selection.Extend(Phrase(), 0, 3, 2, 3);  // on to the effect number of note column 2
  const TPhraseEditor::TPhraseEditorLineIterator iterator(Phrase(), TPhraseEditor::kScopeSelection, selection);
  // The position in the mask text is the part, counted from the left: 2 is the volume, 5 and 6 are
  // the effect's number and amount. The selection runs on past the right edge of column 1, so from
  // the volume on it has 2, 5 and 6; it enters column 2 from the left and ends at the effect
  // number, so that has 0, 2 and 5. Instrument, panning and delay are not shown and drop out.
  EXPECT_EQ(iterator.NoteColumnParts(Phrase(), 1, TMask::All()), SubColumnMaskOf("00100110"));
  EXPECT_EQ(iterator.NoteColumnParts(Phrase(), 2, TMask::All()), SubColumnMaskOf("10100100"));
  // The selection narrows the request and adds nothing to it: where the note alone is requested,
  // the note alone remains.
  EXPECT_EQ(iterator.NoteColumnParts(Phrase(), 2, SubColumnMaskOf("10000000")), SubColumnMaskOf("10000000"));

  TPatternSelection amounts;
  amounts.SelectFieldRows(Phrase(), 4, 2, 0, 3);  // the amount of effect column 0
  const TPhraseEditor::TPhraseEditorLineIterator effects(Phrase(), TPhraseEditor::kScopeSelection, amounts);
  EXPECT_EQ(effects.EffectColumnParts(Phrase(), 0, TMask::All()), SubColumnMaskOf("00000010"));

  // The other scopes pass the requested parts on as they are.
  const TPhraseEditor::TPhraseEditorLineIterator column(Phrase(), TPhraseEditor::kScopeColumn, amounts);
  EXPECT_EQ(column.NoteColumnParts(Phrase(), 0, SubColumnMaskOf("01010001")), SubColumnMaskOf("01010001"));
  const TPhraseEditor::TPhraseEditorLineIterator whole(Phrase(), TPhraseEditor::kScopePhrase, amounts);
  EXPECT_EQ(whole.EffectColumnParts(Phrase(), 1, TMask::All()), TMask::All());
}

TEST_F(InstrumentPhraseEditorTest, SelectedSubColumnsAreAllThatClearAndRandomizeChange) {
  struct TCase {
    const char* mWhat;
    std::function<TPatternSelection()> mSelection;
    int mColumn;
    bool mEffect;
    int mChangedPart;
  };
  // In column 0, field 2 belongs to the volume; column 5 is effect column 1, and its field 3
  // belongs to the amount. One of the two fields of a value is enough to select the value whole.
  const std::vector<TCase> cases = {
      {"volumes", [&] { TPatternSelection s; s.SelectFieldRows(Phrase(), 0, 2, 0, 15); return s; }, 0, false,
       TMask::kVolume},
      {"effect amounts", [&] { TPatternSelection s; s.SelectFieldRows(Phrase(), 5, 3, 0, 15); return s; }, 1, true,
       TMask::kEffectValue},
  };
  const std::vector<std::pair<const char*, std::function<void(const TPatternSelection&)>>> operations = {
      {"clear", [&](const TPatternSelection& s) { Editor().ClearInPhrase(TPhraseEditor::kScopeSelection, s, TMask::All()); }},
      {"randomize",
       [&](const TPatternSelection& s) { Editor().RandomizeInPhrase(TPhraseEditor::kScopeSelection, s, TMask::All()); }},
  };
  for (const TCase& c : cases) {
    for (const auto& [name, run] : operations) {
      Phrase().ClearLines();
      // Refilled for each operation, as the one before has changed the lines.
      FillLines();
      std::vector<std::string> before;
      for (int column = 0; column < 4; ++column) {
        for (int part = TMask::kNote; part <= TMask::kEffectValue; ++part) {
          // Stored column by column with seven parts each, so an entry's index is column * 7 +
          // part; the check loop below walks in the same order.
          before.push_back(PartText(part, column));
        }
      }
      const std::string effectsBefore[2][2] = {
          {PartText(TMask::kEffectNumber, 0, true), PartText(TMask::kEffectValue, 0, true)},
          {PartText(TMask::kEffectNumber, 1, true), PartText(TMask::kEffectValue, 1, true)}};
      const std::string changedBefore = PartText(c.mChangedPart, c.mColumn, c.mEffect);
      run(c.mSelection());
      // Compares the part over all lines at once, so one line that happens to draw its old value
      // does not fail the test.
      EXPECT_NE(PartText(c.mChangedPart, c.mColumn, c.mEffect), changedBefore) << c.mWhat << " " << name;
      int index = 0;
      for (int column = 0; column < 4; ++column) {
        // The index advances in the loop header, so it keeps its place also when the changed part
        // is skipped.
        for (int part = TMask::kNote; part <= TMask::kEffectValue; ++part, ++index) {
          if (c.mEffect || column != c.mColumn || part != c.mChangedPart) {
            EXPECT_EQ(PartText(part, column), before[index]) << c.mWhat << " " << name << " " << column << "/" << part;
          }
        }
      }
      for (int column = 0; column < 2; ++column) {
        for (int i = 0; i < 2; ++i) {
          const int part = TMask::kEffectNumber + i;
          if (!c.mEffect || column != c.mColumn || part != c.mChangedPart) {
            EXPECT_EQ(PartText(part, column, true), effectsBefore[column][i]) << c.mWhat << " " << name;
          }
        }
      }
    }
  }
}

TEST_F(InstrumentPhraseEditorTest, AnUnsetSelectionTouchesNothing) {
  FillLines();
  mpSong->ClearUndoHistory();
  const std::string before = LinesText();
  const TPatternSelection unset;
  Editor().ClearInPhrase(TPhraseEditor::kScopeSelection, unset, TMask::All());
  Editor().RandomizeInPhrase(TPhraseEditor::kScopeSelection, unset, TMask::All());
  Editor().TransposeNotesInPhrase(12, TPhraseEditor::kScopeSelection, unset, false);
  EXPECT_EQ(LinesText(), before);
  // A command that changes nothing must not leave an empty undo step either.
  EXPECT_EQ(UndoStepCount(*mpSong), 0);
}

TEST_F(InstrumentPhraseEditorTest, ShrinkAndExpandCarryTheSelectionWithTheLines) {
  for (int row = 0; row < 8; row += 2) {
    Put(row, 0, NoteColumnOf(static_cast<uint8_t>(40 + row)));
  }
  TPatternSelection selection = Block(0, 7, 0, 0);
  // The selection is passed in to be changed: 8 lines shrink to 4, so 0..7 becomes 0..3, and
  // expanding doubles that to 0..7 again. The notes from rows 0, 2, 4 and 6 move to 0, 1, 2 and 3
  // and back.
  Editor().ShrinkInPhrase(TPhraseEditor::kScopeSelection, selection, TMask::All());
  EXPECT_EQ(NoteRows(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(selection.mFirstRow, 0);
  EXPECT_EQ(selection.mLastRow, 3);
  Editor().ExpandInPhrase(TPhraseEditor::kScopeSelection, selection, TMask::All());
  EXPECT_EQ(NoteRows(), (std::vector<int>{0, 2, 4, 6}));
  EXPECT_EQ(selection.mLastRow, 7);

  // A selection from line 4: 4..9 shrinks to 4..6, expands to 4..9 again.
  selection = Block(4, 9, 0, 0);
  Editor().ShrinkInPhrase(TPhraseEditor::kScopeSelection, selection, TMask::All());
  // Six lines halve to three, counted from the first row: 4 + 3 - 1 = 6. Doubled again, the last
  // row is 4 + 6 - 1 = 9.
  EXPECT_EQ(selection.mLastRow, 6);
  Editor().ExpandInPhrase(TPhraseEditor::kScopeSelection, selection, TMask::All());
  EXPECT_EQ(selection.mLastRow, 9);

  // Other scopes, an unset selection, or no phrase leave the selection alone.
  TPatternSelection kept = Block(0, 7, 0, 0);
  Editor().ShrinkInPhrase(TPhraseEditor::kScopeColumn, kept, TMask::All());
  EXPECT_EQ(kept.mLastRow, 7);
  TPatternSelection unset;
  Editor().ExpandInPhrase(TPhraseEditor::kScopeSelection, unset, TMask::All());
  EXPECT_EQ(unset.mLastRow, -1);
  Generator().SelectPhrase(-1);
  Editor().ShrinkInPhrase(TPhraseEditor::kScopeSelection, kept, TMask::All());
  EXPECT_EQ(kept.mLastRow, 7);
}

TEST_F(InstrumentPhraseEditorTest, PasteContinuouslyRepeatsTheBlockAsOftenAsItFitsWhole) {
  Put(0, 0, NoteColumnOf(48));
  // A note and a note-off followed by two empty lines make the block longer than its content, so
  // the repeats below show that the step is the block's 4 lines.
  Put(1, 0, NoteColumnOf(TPatternLineNoteColumn::kNoteOff));
  Editor().CopyInPhrase(TPhraseEditor::kScopeSelection, Block(0, 3, 0, 0), TMask::All());
  Phrase().ClearLines();
  mpSong->ClearUndoHistory();
  Phrase().mCurrentLine = 10;
  Phrase().SetCursorInNoteColumn(0, 0);
  Editor().PasteContinuouslyInPhrase(TPatternSelection(), TMask::All(), false);
  EXPECT_EQ(NoteRows(), (std::vector<int>{10, 11, 14, 15, 18, 19, 22, 23, 26, 27}));
  // All five repeats share one step, so a single undo empties the phrase.
  EXPECT_EQ(UndoStepCount(*mpSong), 1);
  EXPECT_EQ(SongUtf8(mpSong->UndoChain().UndoName()), "Paste Continuously in Phrase");
  mpSong->Undo();
  EXPECT_EQ(LinesText(), "");

  mpSong->ClearUndoHistory();
  Phrase().mCurrentLine = 29;
  Editor().PasteContinuouslyInPhrase(TPatternSelection(), TMask::All(), false);
  EXPECT_EQ(LinesText(), "") << "a 4-line block fits no more below line 29";
  EXPECT_EQ(UndoStepCount(*mpSong), 0);
}

TEST_F(InstrumentPhraseEditorTest, CutCopiesThenClearsInOneStep) {
  FillLines();
  mpSong->ClearUndoHistory();
  const std::string before = LinesText();
  const TPatternSelection selection = Block(2, 5, 1, 4);
  // The block covers note columns 1 to 3 and effect column 0. Note column 0 and effect column 1,
  // its neighbours on either side, must survive.
  Editor().CutInPhrase(TPhraseEditor::kScopeSelection, selection, TMask::All());
  ASSERT_EQ(UndoStepCount(*mpSong), 1);
  EXPECT_EQ(SongUtf8(mpSong->UndoChain().UndoName()), "Cut in Phrase");
  for (int row = 0; row < 16; ++row) {
    const bool cut = row >= 2 && row <= 5;
    EXPECT_EQ(Phrase().GetLine(row).NoteColumn(0).mNote, 30 + row) << row;
    EXPECT_EQ(Phrase().GetLine(row).NoteColumn(1) == TPatternLineNoteColumn::Empty(), cut) << row;
    EXPECT_EQ(Phrase().GetLine(row).EffectColumn(0).IsEmpty(), cut) << row;
    EXPECT_FALSE(Phrase().GetLine(row).EffectColumn(1).IsEmpty()) << row;
  }
  mpSong->Undo();
  EXPECT_EQ(LinesText(), before);

  // The clipboard still holds the cut lines: pasted over the phrase's own cleared copy they
  // bring it back.
  const std::string published = Application(kPhraseBlockKind).Text();
  EXPECT_FALSE(published.empty());
  EXPECT_EQ(Editor().CurrentClipboard().BlockBuffer().NumberOfLines(), 4);
  Phrase(0).CopyFrom(Phrase());
  Generator().SelectPhrase(0);
  Editor().ClearInPhrase(TPhraseEditor::kScopeSelection, selection, TMask::All());
  Phrase(0).mCurrentLine = 2;
  Phrase(0).SetCursorInNoteColumn(1, 0);
  Editor().PasteInPhrase(TPhraseEditor::kScopeSelection, TPatternSelection(), TMask::All(), false);
  EXPECT_EQ(LinesText(0), before);
}

TEST_F(InstrumentPhraseEditorTest, ColumnsAndWholePhrasesCopyAndPaste) {
  FillLines();
  // The cursor's note column over all lines, into another column.
  Phrase().SetCursorInNoteColumn(2, 3);
  Editor().CopyInPhrase(TPhraseEditor::kScopeColumn, TPatternSelection(), TMask::All());
  // The copy was made with the cursor in sub-column 3 and the paste has it in 0; all seven parts
  // travel all the same, as column scope takes the column whole.
  Phrase().SetCursorInNoteColumn(0, 0);
  Editor().PasteInPhrase(TPhraseEditor::kScopeColumn, TPatternSelection(), TMask::All(), false);
  for (int part = TMask::kNote; part <= TMask::kEffectValue; ++part) {
    EXPECT_EQ(PartText(part, 0), PartText(part, 2)) << part;
  }
  EXPECT_EQ(SongUtf8(mpSong->UndoChain().UndoName()), "Paste in Phrase");

  // An effect column.
  Phrase().SetCursorInEffectColumn(1, 0);
  Editor().CopyInPhrase(TPhraseEditor::kScopeColumn, TPatternSelection(), TMask::All());
  Phrase().SetCursorInEffectColumn(0, 2);
  Editor().PasteInPhrase(TPhraseEditor::kScopeColumn, TPatternSelection(), TMask::All(), false);
  EXPECT_EQ(PartText(TMask::kEffectNumber, 0, true), PartText(TMask::kEffectNumber, 1, true));
  EXPECT_EQ(PartText(TMask::kEffectValue, 0, true), PartText(TMask::kEffectValue, 1, true));

  // The whole phrase into the other one, which takes its column layout.
  Editor().CopyInPhrase(TPhraseEditor::kScopePhrase, TPatternSelection(), TMask::All());
  // Taken after the column pastes above, which have changed phrase 1, so it matches what was just
  // copied.
  const std::string copied = LinesText();
  Generator().SelectPhrase(0);
  // Gives phrase 0 a smaller layout first, so that the 4 and 2 columns found afterwards must have
  // come from the paste.
  Phrase(0).SetVisibleNoteColumns(1);
  Phrase(0).SetVisibleEffectColumns(0);
  Editor().PasteInPhrase(TPhraseEditor::kScopePhrase, TPatternSelection(), TMask::All(), false);
  EXPECT_EQ(LinesText(0), copied);
  EXPECT_EQ(Phrase(0).VisibleNoteColumns(), 4);
  EXPECT_EQ(Phrase(0).VisibleEffectColumns(), 2);
}

TEST_F(InstrumentPhraseEditorTest, TheClipboardIsTheSelectedSlotsOne) {
  TPatternPool& pool = mpSong->PatternPool();
  EXPECT_EQ(&Editor().CurrentClipboard(), pool.Clipboards().At(0));
  mClipboards->mSelectedSlot = 2;
  EXPECT_EQ(&Editor().CurrentClipboard(), pool.Clipboards().At(2));
  Put(0, 0, NoteColumnOf(48));
  Editor().CopyInPhrase(TPhraseEditor::kScopeSelection, Block(0, 1, 0, 0), TMask::All());
  EXPECT_EQ(pool.Clipboards().At(2)->BlockBuffer().Columns().Count(), 1);
  EXPECT_EQ(pool.Clipboards().At(0)->BlockBuffer().Columns().Count(), 0);

  // Without the application's clipboards: slot 0, whose buffer alone keeps what was copied;
  // a copy is no undo step, and undoing a cut leaves the clipboard as the cut filled it.
  mClipboards.reset();
  EXPECT_EQ(&Editor().CurrentClipboard(), pool.Clipboards().At(0));
  mpSong->ClearUndoHistory();
  Editor().CopyInPhrase(TPhraseEditor::kScopeSelection, Block(0, 1, 0, 0), TMask::All());
  EXPECT_EQ(UndoStepCount(*mpSong), 0);
  Editor().CutInPhrase(TPhraseEditor::kScopeSelection, Block(0, 2, 0, 1), TMask::All());
  mpSong->Undo();
  // Undo brings the note back into the phrase and leaves the clipboard alone: the block still has
  // the cut's 3 lines, not the 2 of the copy before it.
  EXPECT_EQ(NoteRows(), (std::vector<int>{0}));
  TPatternClipboard::TBlockBuffer& block = pool.Clipboards().At(0)->BlockBuffer();
  EXPECT_EQ(block.NumberOfLines(), 3);
  ASSERT_EQ(block.Columns().Count(), 1);
  // Columns() has one entry although the block is two columns wide; the two are counted inside
  // that entry.
  EXPECT_EQ(block.Columns().At(0)->Count(), 2);
}

TEST_F(InstrumentPhraseEditorTest, UnreadableClipboardContentEndsThePasteWithItsError) {
  Put(0, 0, NoteColumnOf(48));
  Editor().CopyInPhrase(TPhraseEditor::kScopeSelection, Block(0, 3, 0, 0), TMask::All());
  const std::string good = Application(kPhraseBlockKind).Text();
  // Half of the text cannot be read back, while the slot's own buffer still holds the block from
  // the copy above. Both pastes have to stop with one message of severity 2 instead of falling
  // back on that buffer.
  Application(kPhraseBlockKind).SetText(good.substr(0, good.size() / 2));
  Phrase().ClearLines();
  mpSong->ClearUndoHistory();
  TakeStatusMessages();
  Phrase().mCurrentLine = 8;
  const std::vector<std::pair<const char*, std::function<void()>>> pastes = {
      {"paste", [&] { Editor().PasteInPhrase(TPhraseEditor::kScopeSelection, TPatternSelection(), TMask::All(), false); }},
      {"paste continuously",
       [&] { Editor().PasteContinuouslyInPhrase(TPatternSelection(), TMask::All(), false); }},
  };
  for (const auto& [name, paste] : pastes) {
    paste();
    const std::vector<TRecordedStatus> status = TakeStatusMessages();
    ASSERT_EQ(status.size(), 1u) << name;
    EXPECT_EQ(status[0].mSeverity, 2) << name;
    EXPECT_FALSE(status[0].mText.empty()) << name;
    EXPECT_EQ(LinesText(), "") << name << ": the block copied before is not pasted either";
    EXPECT_EQ(UndoStepCount(*mpSong), 0) << name;
  }
}

TEST_F(InstrumentPhraseEditorTest, EachCommandIsOneStepOfItsOwnName) {
  struct TCase {
    const char* mName;
    std::function<void()> mRun;
  };
  // Shrink and Expand change the selection they are given, so their cases work on a copy, and this
  // block stays the same for the commands that follow.
  const TPatternSelection block = Block(0, 11, 0, 5);
  const std::vector<TCase> cases = {
      {"Cut in Phrase", [&] { Editor().CutInPhrase(TPhraseEditor::kScopeSelection, block, TMask::All()); }},
      {"Paste in Phrase",
       [&] { Editor().PasteInPhrase(TPhraseEditor::kScopeSelection, block, TMask::All(), false); }},
      {"Paste Continuously in Phrase",
       [&] { Editor().PasteContinuouslyInPhrase(block, TMask::All(), false); }},
      {"Clear in Phrase", [&] { Editor().ClearInPhrase(TPhraseEditor::kScopePhrase, block, TMask::All()); }},
      {"Randomize in Phrase", [&] { Editor().RandomizeInPhrase(TPhraseEditor::kScopePhrase, block, TMask::All()); }},
      {"Flip in Phrase", [&] { Editor().FlipInPhrase(TPhraseEditor::kScopeSelection, block, TMask::All()); }},
      {"Shrink in Phrase",
       [&] { TPatternSelection s = block; Editor().ShrinkInPhrase(TPhraseEditor::kScopePhrase, s, TMask::All()); }},
      {"Expand in Phrase",
       [&] { TPatternSelection s = block; Editor().ExpandInPhrase(TPhraseEditor::kScopePhrase, s, TMask::All()); }},
      {"Interpolate in Phrase",
       [&] { Editor().InterpolateInPhrase(TPhraseEditor::kScopeSelection, block, TMask::All(), 2); }},
      {"Humanize in Phrase", [&] { Editor().HumanizeInPhrase(TPhraseEditor::kScopePhrase, block, TMask::All()); }},
      {"Quantize Notes in Phrase",
       [&] { Editor().QuantizeNotesInPhrase(1024, TPhraseEditor::kScopePhrase, block, TMask::All(), true); }},
      {"Transpose Notes in Phrase",
       [&] { Editor().TransposeNotesInPhrase(-12, TPhraseEditor::kScopeColumn, block, false); }},
  };
  FillLines();
  for (int row = 0; row < 16; row += 3) {
    TPatternLine line = Phrase().GetLine(row);
    line.SetNoteColumnDelay(0, 0x90);
    Phrase().SetLine(row, line, false);
  }
  const std::string before = LinesText();
  // Empty lines on the clipboard (until the cut puts its own there): pasted at line 1 either
  // changes the phrase.
  Generator().SelectPhrase(0);
  Editor().CopyInPhrase(TPhraseEditor::kScopeSelection, Block(0, 3, 0, 5), TMask::All());
  Generator().SelectPhrase(1);
  for (const TCase& c : cases) {
    mpSong->ClearUndoHistory();
    Phrase().mCurrentLine = 1;
    c.mRun();
    // Shows that the command did something before its undo step is counted; the undo then restores
    // the lines for the next case.
    EXPECT_NE(LinesText(), before) << c.mName;
    EXPECT_EQ(UndoStepCount(*mpSong), 1) << c.mName;
    EXPECT_EQ(SongUtf8(mpSong->UndoChain().UndoName()), c.mName);
    mpSong->Undo();
    EXPECT_EQ(LinesText(), before) << c.mName;
    EXPECT_EQ(Phrase().NumberOfLines(), 32) << c.mName;
  }

  // Without a selected phrase none of them does anything.
  Generator().SelectPhrase(-1);
  mpSong->ClearUndoHistory();
  TakeStatusMessages();  // what undo told
  for (const TCase& c : cases) {
    c.mRun();
  }
  EXPECT_EQ(UndoStepCount(*mpSong), 0);
  EXPECT_EQ(LinesText(), before);
  EXPECT_TRUE(TakeStatusMessages().empty());
}

TEST_F(InstrumentPhraseEditorTest, PhraseSelectionMovesWithinTheList) {
  AddPhrases({u""});  // three phrases
  struct TCase {
    const char* mWhat;
    int mFrom;
    void (TPhraseEditor::*mSelect)();
    int mExpected;
  };
  // Previous and next stop at the ends and do not wrap. With nothing selected they enter from the
  // far side: previous goes to the last phrase, 2, and next to the first, 0.
  const std::vector<TCase> cases = {
      {"previous from 1", 1, &TPhraseEditor::SelectPreviousPhrase, 0},
      {"previous from 0 stays", 0, &TPhraseEditor::SelectPreviousPhrase, 0},
      {"previous from 2", 2, &TPhraseEditor::SelectPreviousPhrase, 1},
      {"previous with none selected", -1, &TPhraseEditor::SelectPreviousPhrase, 2},
      {"next from 0", 0, &TPhraseEditor::SelectNextPhrase, 1},
      {"next from the last stays", 2, &TPhraseEditor::SelectNextPhrase, 2},
      {"next with none selected", -1, &TPhraseEditor::SelectNextPhrase, 0},
      {"first", 2, &TPhraseEditor::SelectFirstPhrase, 0},
      {"last", 0, &TPhraseEditor::SelectLastPhrase, 2},
      {"last with none selected", -1, &TPhraseEditor::SelectLastPhrase, 2},
  };
  for (const TCase& c : cases) {
    Generator().SelectPhrase(c.mFrom);
    (Editor().*c.mSelect)();
    EXPECT_EQ(Generator().mSelectedPhraseIndex.Value(), c.mExpected) << c.mWhat;
    EXPECT_EQ(Editor().SelectedPhrase(), Generator().Phrases().At(c.mExpected)) << c.mWhat;
  }

  // An instrument without phrases: nothing is selected and nothing complains.
  while (Generator().Phrases().Count() > 0) {
    Generator().DeletePhrase(0);
  }
  for (const TCase& c : cases) {
    (Editor().*c.mSelect)();
    // With an empty list the index stays -1 after each of the commands, first and last included.
    EXPECT_EQ(Generator().mSelectedPhraseIndex.Value(), -1) << c.mWhat;
  }
  EXPECT_EQ(Editor().SelectedPhrase(), nullptr);
  EXPECT_TRUE(TakeStatusMessages().empty());
}
