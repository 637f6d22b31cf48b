// The phrase editor's operations on a real view over an in-memory phrase: cursor movement with
// its wraps, column jumps, column counts at their limits, line insertion at the phrase's end,
// the block-loop range, the flexible marks' cycle, duplicating up to the phrase limit, and for
// every editing operation one named undo step that restores the phrase exactly and redoes.

#include "base/desktop/StatusMessages.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "model/pattern/PatternLineEffectColumn.h"
#include "model/pattern/PatternLineNoteColumn.h"
#include "tests/views/phrase/PhraseEditorTestSupport.h"
#include "views/phrase/InstrumentPhraseEditorView.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct TShownStatus {
  std::string mText;
  int mSeverity;
};

// Adds a status recorder and a lazily built editor to the shared view fixture. Tests fill a phrase
// with the static Put helpers, call the view's operations, then read the result back from the
// phrase, the selection or the undo chain.
class PhraseEditorOperationsTest : public PhraseEditorViewTest {
protected:
  void SetUp() override {
    PhraseEditorViewTest::SetUp();
    SetStatusHandler(&RecordStatus, this);
  }
  void TearDown() override {
    // The handler is cleared first, because it carries a pointer to this fixture and a message
    // arriving after the fixture's end would write into a destroyed mStatus. The editor pointer
    // goes next, ahead of the song that the base TearDown releases.
    SetStatusHandler(nullptr, nullptr);
    mEditor = nullptr;
    PhraseEditorViewTest::TearDown();
  }
  static void RecordStatus(void* context, const TString& text, int severity) {
    static_cast<PhraseEditorOperationsTest*>(context)->mStatus.push_back(
        {text.ToStdString(TString::kEncodingUtf8), severity});
  }
  TInstrumentPhraseEditorView& Editor() {
    // Built on the first call and returned again by later ones, so a test can add its phrase
    // before the view exists, and a loop over several phrases keeps working on one view.
    if (!mEditor) {
      mEditor = PlaceView(new TInstrumentPhraseEditorView(mSong.Get()), {10, 10, 380, 280});
    }
    return *mEditor;
  }
  TInstrumentPhrase& Phrase() const { return *Generator().GetSelectedPhrase(); }
  // Changes a copy of the line and stores it with SetLine, so the row's other columns keep their
  // content. The volume is filled too, even for a note-off. The note is narrowed to eight bits and
  // has to lie within 0 to 255.
  static void PutNote(TInstrumentPhrase& phrase, int row, int column, int note) {
    TPatternLine line = phrase.GetLine(row);
    line.SetNoteColumnNote(column, static_cast<uint8_t>(note));
    line.SetNoteColumnVolume(column, MakeCharacterPair('4', '0'));
    phrase.SetLine(row, line, false);
  }
  static void PutEffect(TInstrumentPhrase& phrase, int row, int column, char letter, int amount) {
    TPatternLine line = phrase.GetLine(row);
    line.SetEffectColumnNumber(column, MakeCharacterPair('0', letter));
    line.SetEffectColumnValue(column, static_cast<uint8_t>(amount));
    phrase.SetLine(row, line, false);
  }
  // The saved form serves as the phrase's fingerprint: equal strings mean that whatever the phrase
  // saves is equal, without comparing lines and column counts one by one. A difference in state
  // that is not saved goes unnoticed.
  static std::string Xml(TInstrumentPhrase& phrase) {
    std::vector<uint8_t> bytes;
    phrase.SaveToXmlMemory(bytes, 0);
    return std::string(bytes.begin(), bytes.end());
  }
  std::string UndoName() const { return mSong->UndoChain().UndoName().ToStdString(TString::kEncodingUtf8); }

  TPtr<TInstrumentPhraseEditorView> mEditor;
  std::vector<TShownStatus> mStatus;
};

}  // namespace

TEST_F(PhraseEditorOperationsTest, RowMovesWrapAtThePhraseEnds) {
  AddPhrase(32);
  TInstrumentPhraseEditorView& editor = Editor();
  // With an edit step of 3 on 32 lines, going up from row 1 gives -2, which wraps to 30, and going
  // down from row 30 gives 33, which wraps to 1. The distance past the end is kept instead of
  // stopping at the edge row.
  TPatternEditorPrefs::Instance()->mPatternEditStep = 3;
  const struct {
    int mFrom;
    void (TInstrumentPhraseEditorView::*mMove)();
    int mExpected;
  } cases[] = {
      {0, &TInstrumentPhraseEditorView::MoveToPreviousRow, 31},
      {31, &TInstrumentPhraseEditorView::MoveToNextRow, 0},
      {1, &TInstrumentPhraseEditorView::MoveToPreviousRowWithEditStep, 30},
      {30, &TInstrumentPhraseEditorView::MoveToNextRowWithEditStep, 1},
  };
  for (const auto& c : cases) {
    editor.SetCurrentLine(c.mFrom, 2);
    (editor.*c.mMove)();
    EXPECT_EQ(editor.CurrentLine(), c.mExpected) << "from " << c.mFrom;
  }
  EditMode() = true;
  editor.SetCurrentLine(30, 2);
  editor.Advance();
  EXPECT_EQ(editor.CurrentLine(), 1) << "the edit step, wrapping";
  EditMode() = false;
  editor.Advance();
  EXPECT_EQ(editor.CurrentLine(), 1) << "no step outside edit mode";
}

TEST_F(PhraseEditorOperationsTest, RowWithNoteFindsTheNearestEventOfAnyColumn) {
  TInstrumentPhrase& phrase = AddPhrase(32);
  phrase.ClearLines();
  phrase.SetVisibleNoteColumns(2);
  PutNote(phrase, 3, 0, 48);
  // A note-off in the second column shows two things: the search counts note-offs as events, and
  // it covers more than one note column. Going up from row 12 it stops here and does not run on to
  // row 3.
  PutNote(phrase, 9, 1, TPatternLineNoteColumn::kNoteOff);
  PutNote(phrase, 20, 0, 50);
  TInstrumentPhraseEditorView& editor = Editor();
  editor.SetCurrentLine(12, 2);
  editor.MoveToPreviousRowWithNote();
  EXPECT_EQ(editor.CurrentLine(), 9);
  editor.MoveToNextRowWithNote();
  EXPECT_EQ(editor.CurrentLine(), 20);
  // Unlike the plain row moves, this search does not wrap; a wrapping one would come round to row
  // 3.
  editor.MoveToNextRowWithNote();
  EXPECT_EQ(editor.CurrentLine(), 20) << "nothing below";
  editor.SetCurrentLine(0, 2);
  editor.MoveToPreviousRowWithNote();
  EXPECT_EQ(editor.CurrentLine(), 0) << "line 0 has nothing above";
}

TEST_F(PhraseEditorOperationsTest, ColumnJumpsAndSubColumnWraps) {
  TInstrumentPhrase& phrase = AddPhrase(32);
  phrase.SetVisibleNoteColumns(2);
  phrase.SetVisibleEffectColumns(1);
  TInstrumentPhraseEditorView& editor = Editor();
  // The cursor starts on sub-column 1, yet the jump lands on sub-column 0: jumps go by whole
  // columns and do not carry the sub-column along. CursorColumn counts note and effect columns in
  // one sequence, so after two note columns effect column 0 is number 2.
  phrase.SetCursorInNoteColumn(1, 1);
  editor.JumpToNextColumn();
  EXPECT_EQ(phrase.CursorEffectColumn(), 0);
  EXPECT_EQ(phrase.CursorEffectSubColumn(), 0);
  EXPECT_EQ(editor.CursorColumn(), 2);
  editor.JumpToNextColumn();
  EXPECT_EQ(phrase.CursorNoteColumn(), 0);
  editor.JumpToPreviousColumn();
  EXPECT_EQ(phrase.CursorEffectColumn(), 0) << "from note column 0 to the last effect column";
  editor.JumpToPreviousColumn();
  EXPECT_EQ(phrase.CursorNoteColumn(), 1);

  // MoveToNextColumn steps by sub-column, in contrast to the jumps above. Sub-column 3 is the last
  // of the effect column, so one step wraps to the far left and one step back returns to the same
  // place.
  phrase.SetCursorInEffectColumn(0, 3);
  editor.MoveToNextColumn();
  EXPECT_EQ(phrase.mCursorPosition.Value(), 0) << "past the last sub-column to note column 0";
  editor.MoveToPreviousColumn();
  EXPECT_EQ(phrase.CursorEffectColumn(), 0);
  EXPECT_EQ(phrase.CursorEffectSubColumn(), 3);

  phrase.SetVisibleEffectColumns(0);
  phrase.SetCursorInNoteColumn(1, 0);
  editor.JumpToNextColumn();
  EXPECT_EQ(phrase.CursorNoteColumn(), 0) << "no effect columns: back to the first";
}

TEST_F(PhraseEditorOperationsTest, ColumnCountsStopAtTheirLimits) {
  TInstrumentPhrase& phrase = AddPhrase(32);
  TInstrumentPhraseEditorView& editor = Editor();
  // Twelve note columns and eight effect columns are the upper limits, one note column the lower;
  // a call at a limit leaves the count as it was. The kind of column under the cursor decides
  // which of the two counts changes.
  phrase.SetVisibleNoteColumns(12);
  phrase.SetCursorInNoteColumn(0, 0);
  editor.IncreaseNumberOfColumns();
  EXPECT_EQ(phrase.VisibleNoteColumns(), 12);
  phrase.SetVisibleNoteColumns(1);
  editor.DecreaseNumberOfColumns();
  EXPECT_EQ(phrase.VisibleNoteColumns(), 1);
  editor.IncreaseNumberOfColumns();
  EXPECT_EQ(phrase.VisibleNoteColumns(), 2);
  phrase.SetVisibleEffectColumns(1);
  phrase.SetCursorInEffectColumn(0, 0);
  editor.IncreaseNumberOfColumns();
  EXPECT_EQ(phrase.VisibleEffectColumns(), 2);
  EXPECT_EQ(phrase.VisibleNoteColumns(), 2);
  phrase.SetVisibleEffectColumns(8);
  editor.IncreaseNumberOfColumns();
  EXPECT_EQ(phrase.VisibleEffectColumns(), 8);
}

TEST_F(PhraseEditorOperationsTest, InsertingOnTheLastRowOnlyClearsIt) {
  TInstrumentPhrase& phrase = AddPhrase(512);
  phrase.ClearLines();
  PutNote(phrase, 510, 0, 40);
  PutNote(phrase, 511, 0, 41);
  TInstrumentPhraseEditorView& editor = Editor();
  EditMode() = true;
  // Row 511 is the last of a full 512-line phrase. There is no row below to take its content, so
  // note 41 drops out, row 510 keeps note 40 and the length cannot grow.
  editor.SetCurrentLine(511, 2);
  editor.InsertLine(true);
  EXPECT_TRUE(phrase.IsLineEmpty(511));
  EXPECT_EQ(phrase.GetLine(510).NoteColumn(0).mNote, 40);
  EXPECT_EQ(phrase.NumberOfLines(), 512) << "never above 512";
  editor.SetCurrentLine(0, 2);
  editor.DeleteLine(true);
  EXPECT_EQ(phrase.GetLine(509).NoteColumn(0).mNote, 40);
  EXPECT_EQ(phrase.NumberOfLines(), 511);
}

TEST_F(PhraseEditorOperationsTest, BlockLoopRangeFollowsTheCoefficient) {
  AddPhrase(64);
  TInstrumentPhraseEditorView& editor = Editor();
  editor.SetCurrentLine(37, 2);
  // The coefficient divides the phrase into equal blocks, and the range is the block holding the
  // cursor. For 64 lines and coefficient 4 a block has 16 lines; 37 / 16 = 2, so it runs from 2 *
  // 16 = 32 to 47. Coefficient 16 gives 4-line blocks and the range 36 to 39.
  const struct {
    int mCoefficient, mFirst, mLast;
  } cases[] = {{4, 32, 47}, {64, 37, 37}, {16, 36, 39}, {1, 0, 63}};
  for (const auto& c : cases) {
    mSong->GlobalSongData().mLoopCoeff = c.mCoefficient;
    EXPECT_EQ(editor.BlockLoopRange()[0], c.mFirst) << c.mCoefficient;
    EXPECT_EQ(editor.BlockLoopRange()[1], c.mLast) << c.mCoefficient;
  }
  mSong->GlobalSongData().mLoopCoeff = 4;
  editor.MarkPhraseInBlockLoopRange();
  EXPECT_EQ(editor.GetSelection().mFirstRow, 32);
  EXPECT_EQ(editor.GetSelection().mLastRow, 47);
}

TEST_F(PhraseEditorOperationsTest, FlexibleMarksCyclePartColumnPhrase) {
  TInstrumentPhrase& phrase = AddPhrase(32);
  phrase.SetVisibleNoteColumns(2);
  phrase.SetVisibleEffectColumns(1);
  TInstrumentPhraseEditorView& editor = Editor();
  editor.SetCurrentLine(5, 2);
  phrase.SetCursorInNoteColumn(1, phrase.NoteColumnPartStart(TPatternLineContainer::kPartVolume) + 1);
  const int volume = phrase.NoteColumnPartStart(TPatternLineContainer::kPartVolume);
  const int width = phrase.NoteColumnWidth();
  // Repeated calls widen the mark from the part under the cursor to its column, then to the
  // phrase, and the fourth begins again. In the phrase stage the last column is 2, the effect
  // column after two note columns, and position 3 is the end of that effect column, not of a note
  // column.
  const struct {
    int mFirstColumn, mLastColumn, mFirstPosition, mLastPosition;
  } stages[] = {{1, 1, volume, volume + 1}, {1, 1, 0, width - 1}, {0, 2, 0, 3}, {1, 1, volume, volume + 1}};
  for (const auto& stage : stages) {
    editor.FlexibleMarkWholePhrase();
    const TPatternSelection& selection = editor.GetSelection();
    EXPECT_EQ(selection.mFirstColumn, stage.mFirstColumn);
    EXPECT_EQ(selection.mLastColumn, stage.mLastColumn);
    EXPECT_EQ(selection.mFirstPosition, stage.mFirstPosition);
    EXPECT_EQ(selection.mLastPosition, stage.mLastPosition);
    EXPECT_EQ(selection.mFirstRow, 0);
    EXPECT_EQ(selection.mLastRow, 31);
  }
  // The loop ended on the part stage, so this call goes on to the column stage. Had the mark above
  // the line continued that cycle, it would reach the phrase stage with last column 2; getting 1
  // shows that it started over.
  editor.FlexibleMarkWholePhrase();
  editor.FlexibleMarkAboveCurrentLine();
  EXPECT_EQ(editor.GetSelection().mLastColumn, 1) << "another kind starts at the part";
  EXPECT_EQ(editor.GetSelection().mLastRow, 5);
  // This second call reaches the column stage with rows 0 to 5 selected. Row 20 lies outside them,
  // so the next call returns to the volume part instead of going on to the phrase stage.
  editor.FlexibleMarkAboveCurrentLine();
  editor.SetCurrentLine(20, 2);
  editor.FlexibleMarkAboveCurrentLine();
  EXPECT_EQ(editor.GetSelection().mFirstPosition, volume) << "the cursor outside the selection starts again";
  EXPECT_EQ(editor.GetSelection().mLastRow, 20);
}

TEST_F(PhraseEditorOperationsTest, BeginAndEndSelectionSpanTheCursorCells) {
  TInstrumentPhrase& phrase = AddPhrase(32);
  phrase.SetVisibleNoteColumns(3);
  TInstrumentPhraseEditorView& editor = Editor();
  editor.SetCurrentLine(4, 2);
  phrase.SetCursorInNoteColumn(0, 0);
  // BeginSelection takes the cursor cell as one corner and EndSelection the cell where the cursor
  // is by then, so the cursor has to move between the two calls.
  editor.BeginSelection();
  editor.SetCurrentLine(9, 2);
  phrase.SetCursorInNoteColumn(2, 0);
  editor.EndSelection();
  const TPatternSelection& selection = editor.GetSelection();
  EXPECT_EQ(selection.mFirstRow, 4);
  EXPECT_EQ(selection.mLastRow, 9);
  EXPECT_EQ(selection.mFirstColumn, 0);
  EXPECT_EQ(selection.mLastColumn, 2);
  editor.Deselect();
  EXPECT_FALSE(editor.GetSelection().IsSet());
  EXPECT_EQ(editor.GetSelectionOrCursorCell().mFirstRow, 9) << "the cursor cell stands in";
}

TEST_F(PhraseEditorOperationsTest, DuplicatingStopsAtTheLimitWithAWarning) {
  // 125 phrases are one short of the limit, so the first duplicate succeeds silently and the
  // second is refused with the warning.
  for (int i = 0; i < 125; ++i) {
    Generator().InsertPhrase(i);
  }
  Generator().SelectPhrase(0);
  TInstrumentPhraseEditorView& editor = Editor();
  mSong->ClearUndoHistory();
  editor.DuplicatePhrase();
  EXPECT_EQ(Generator().Phrases().Count(), 126);
  EXPECT_EQ(UndoName(), "Duplicate Phrase");
  EXPECT_TRUE(mStatus.empty());
  mSong->Undo();
  EXPECT_EQ(Generator().Phrases().Count(), 125);
  mSong->Redo();
  EXPECT_EQ(Generator().Phrases().Count(), 126);
  mSong->ClearUndoHistory();
  mStatus.clear();
  editor.DuplicatePhrase();
  EXPECT_EQ(Generator().Phrases().Count(), 126);
  EXPECT_FALSE(mSong->CanUndo()) << "nothing created";
  ASSERT_EQ(mStatus.size(), 1u);
  EXPECT_EQ(mStatus[0].mText,
            "Sorry, only up to 126 phrases are supported per instrument. Please remove a phrase first.");
  EXPECT_EQ(mStatus[0].mSeverity, 1);
}

TEST_F(PhraseEditorOperationsTest, WithoutAPhraseNothingHappens) {
  TInstrumentPhraseEditorView& editor = Editor();
  EditMode() = true;
  editor.InsertLine(true);
  editor.ClearWholeRow();
  editor.DuplicatePhrase();
  editor.MarkWholePhrase();
  editor.IncreaseNumberOfColumns();
  EXPECT_FALSE(mSong->CanUndo());
  EXPECT_FALSE(editor.GetSelection().IsSet());
}

// Each editing operation on a filled phrase: one undo step of its name, the undo restores the
// phrase's saved form exactly, the redo brings the change back.
TEST_F(PhraseEditorOperationsTest, EveryEditIsOneNamedUndoStep) {
  using TView = TInstrumentPhraseEditorView;
  const struct {
    const char* mName;
    std::function<void(TView&)> mEdit;
  } cases[] = {
      {"Insert Line in Phrase", [](TView& v) { v.InsertLine(false); }},
      {"Delete Line in Phrase", [](TView& v) { v.DeleteLine(true); }},
      {"Delete previous Line in Phrase", [](TView& v) { v.DeletePreviousLine(false); }},
      {"Insert Line in Phrase Column", [](TView& v) { v.InsertLineInColumn(); }},
      {"Delete Line in Phrase Column", [](TView& v) { v.DeleteLineInColumn(); }},
      {"Delete previous Line in Phrase Column", [](TView& v) { v.DeletePreviousLineInColumn(); }},
      {"Add Note Off in Pattern", [](TView& v) { v.AddNoteOff(); }},
      {"Add Smart Note Off in Pattern", [](TView& v) { v.AddSmartNoteOff(); }},
      {"Add Note Off Row in Pattern", [](TView& v) { v.AddNoteOffRow(); }},
      {"Add Smart Note Off Row in Pattern", [](TView& v) { v.AddSmartNoteOffRow(); }},
      {"Clear Note in Phrase", [](TView& v) { v.ClearCurrentNoteOrEffect(); }},
      {"Clear Note or Effect in Phrase", [](TView& v) { v.ClearWholeNoteOrEffect(); }},
      {"Clear Row in Phrase", [](TView& v) { v.ClearWholeRow(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mName);
    TInstrumentPhrase& phrase = AddPhrase(32);
    phrase.SetVisibleNoteColumns(2);
    phrase.SetVisibleEffectColumns(1);
    // Notes alternate between the columns, on rows 0, 4, 8 in column 0 and on rows 2, 6, 10 in
    // column 1, and each even row also has an effect. Edits of one column thus have filled
    // neighbours that an undo must bring back unchanged.
    for (int row = 0; row < 32; row += 2) {
      PutNote(phrase, row, row % 4 == 0 ? 0 : 1, 30 + row);
      PutEffect(phrase, row, 0, 'A', row);
    }
    PutNote(phrase, 7, 0, TPatternLineNoteColumn::kNoteOff);
    TView& editor = Editor();
    editor.TakeFocus();
    EditMode() = true;
    editor.SetCurrentLine(10, 2);
    phrase.SetCursorInNoteColumn(0, 0);
    // The history is emptied after the phrase is added and filled, so the count of 1 below stands
    // for the edit alone.
    mSong->ClearUndoHistory();
    const std::string before = Xml(phrase);
    const int phrases = Generator().Phrases().Count();

    c.mEdit(editor);
    const std::string after = Xml(phrase);
    EXPECT_TRUE(after != before) << "the edit changed the phrase";
    EXPECT_EQ(mSong->UndoChain().Count(), 1);
    EXPECT_EQ(UndoName(), c.mName);
    mSong->Undo();
    EXPECT_TRUE(Xml(phrase) == before) << "the undo restores the phrase";
    EXPECT_EQ(Generator().Phrases().Count(), phrases);
    mSong->Redo();
    EXPECT_TRUE(Xml(*Generator().Phrases().At(phrases - 1)) == after) << "the redo re-applies";
    EditMode() = false;
  }
}

TEST_F(PhraseEditorOperationsTest, ColumnShiftsMoveOnlyTheCursorColumn) {
  TInstrumentPhrase& phrase = AddPhrase(32);
  phrase.ClearLines();
  phrase.SetVisibleNoteColumns(2);
  phrase.SetVisibleEffectColumns(1);
  PutNote(phrase, 4, 0, 40);
  PutNote(phrase, 4, 1, 41);
  PutEffect(phrase, 4, 0, 'A', 7);
  // Row 511 lies far beyond the phrase's 32 lines, yet the column shift reaches it: the delete at
  // row 4 moves this note up to row 510. Lines past the phrase's end keep their content.
  PutNote(phrase, 511, 0, 42);
  TInstrumentPhraseEditorView& editor = Editor();
  editor.SetCurrentLine(4, 2);
  phrase.SetCursorInEffectColumn(0, 2);
  editor.InsertLineInColumn();
  EXPECT_EQ(phrase.GetLine(5).EffectColumn(0).mValue, 7);
  EXPECT_TRUE(phrase.GetLine(4).EffectColumn(0).IsEmpty());
  EXPECT_EQ(phrase.GetLine(4).NoteColumn(0).mNote, 40) << "the other columns stay";
  // The insert moved just the effect column, so note column 0 of row 5 is empty. The delete pulls
  // that empty cell up over note 40.
  phrase.SetCursorInNoteColumn(0, 0);
  editor.DeleteLineInColumn();
  EXPECT_EQ(phrase.GetLine(4).NoteColumn(0).mNote, TPatternLineNoteColumn::kEmptyNote);
  EXPECT_EQ(phrase.GetLine(510).NoteColumn(0).mNote, 42);
  EXPECT_TRUE(phrase.IsLineEmpty(511));
  EXPECT_EQ(phrase.GetLine(4).NoteColumn(1).mNote, 41);
}

TEST_F(PhraseEditorOperationsTest, EditModeGatesTheNoteOffWrites) {
  TInstrumentPhrase& phrase = AddPhrase(32);
  phrase.ClearLines();
  TInstrumentPhraseEditorView& editor = Editor();
  editor.TakeFocus();
  editor.SetCurrentLine(3, 2);
  phrase.SetCursorInNoteColumn(1, 0);
  editor.AddNoteOff();
  EXPECT_TRUE(phrase.IsLineEmpty(3)) << "edit mode off: only the live note-off";
  EditMode() = true;
  editor.AddNoteOffRow();
  for (int column = 0; column < phrase.VisibleNoteColumns(); ++column) {
    EXPECT_EQ(phrase.GetLine(3).NoteColumn(column).mNote, TPatternLineNoteColumn::kNoteOff);
  }
  EXPECT_EQ(editor.CurrentLine(), 4) << "advanced by the edit step";
  // Row 4 is still empty and the cursor now sits beside the note. AddNoteOff writes nothing there
  // although edit mode is on.
  phrase.SetCursorInNoteColumn(1, 1);
  editor.AddNoteOff();
  EXPECT_TRUE(phrase.IsLineEmpty(4)) << "only on the note sub-column";
}

TEST_F(PhraseEditorOperationsTest, SmartNoteOffsRemoveTheRedundantOnes) {
  TInstrumentPhrase& phrase = AddPhrase(32);
  phrase.ClearLines();
  phrase.SetVisibleNoteColumns(2);
  // Column 0 has a note on row 0, note-offs on 3 and 9 and a note on 12, with the cursor on 6. A
  // note-off on 6 ends the first note, so those on 3 and 9 become redundant. The one on row 3 of
  // column 1 checks that the cleanup keeps to the cursor's column.
  PutNote(phrase, 0, 0, 48);
  PutNote(phrase, 3, 0, TPatternLineNoteColumn::kNoteOff);
  PutNote(phrase, 9, 0, TPatternLineNoteColumn::kNoteOff);
  PutNote(phrase, 12, 0, 50);
  PutNote(phrase, 3, 1, TPatternLineNoteColumn::kNoteOff);
  TInstrumentPhraseEditorView& editor = Editor();
  editor.TakeFocus();
  EditMode() = true;
  editor.SetCurrentLine(6, 2);
  phrase.SetCursorInNoteColumn(0, 0);
  mSong->ClearUndoHistory();
  editor.AddSmartNoteOff();
  EXPECT_EQ(phrase.GetLine(6).NoteColumn(0).mNote, TPatternLineNoteColumn::kNoteOff);
  EXPECT_EQ(phrase.GetLine(3).NoteColumn(0).mNote, TPatternLineNoteColumn::kEmptyNote) << "between note and cursor";
  EXPECT_EQ(phrase.GetLine(9).NoteColumn(0).mNote, TPatternLineNoteColumn::kEmptyNote) << "between cursor and note";
  EXPECT_EQ(phrase.GetLine(3).NoteColumn(1).mNote, TPatternLineNoteColumn::kNoteOff) << "other columns stay";
  EXPECT_EQ(phrase.GetLine(12).NoteColumn(0).mNote, 50);
  EXPECT_EQ(mSong->UndoChain().Count(), 1);
  EXPECT_EQ(UndoName(), "Add Smart Note Off in Pattern");
}
