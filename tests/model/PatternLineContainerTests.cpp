// The line container: storing rows and what it tells, the row operations, digit entry, note
// events, MIDI commands, undo, loading and saving, and the phrase's answers.

#include "base/core/Ptr.h"
#include "document/DocumentRoot.h"
#include "document/Observable.h"
#include "document/UndoChain.h"
#include "model/phrase/InstrumentPhrase.h"
#include "tests/model/LineContainerTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

class PatternLineContainerTest : public LineContainerTest {
protected:
  void SetUp() override {
    LineContainerTest::SetUp();
    RegisterDocumentClass<TTestLineContainer>(TString(u"TTestLineContainer"));
  }
};

using TContainerRoot = TModelTestRoot<TTestLineContainer>;

// Looks at the first note column alone, which is the one the digit and note-off tests write to.
std::string VolumeText(const TPatternLine& line) { return PairText(line.NoteColumn(0).mVolume); }

// The codes of change that a list's added events bring.
class TAddedLog : public TObserver {
public:
  TAddedLog() : TObserver(kThreadRoleGui) {}
  void On(TObservable*, int code) {
    // Codes below kWillChange are dropped, so the log holds just the notifications around an
    // addition and can be compared between runs.
    if (code >= TObservable::kWillChange) {
      mCodes.push_back(code);
    }
  }
  std::vector<int> mCodes;
};

}  // namespace

// Two groups are told of a store under different rules. The line-change callbacks hear of it when
// the row's content changes, whatever the last argument is; the set-line listeners hear of it when
// that argument is true, even if nothing changed. A recorded change reads row, old note, new note,
// and whether the new line is empty; 121 is the empty note.
TEST_F(PatternLineContainerTest, StoringRowsTellsWhatChanged) {
  TTestLineContainer container;
  TLineChangeRecorder recorder(container);
  const TPatternLine empty;

  container.SetLine(5, empty, true);
  EXPECT_TRUE(recorder.TakeChanges().empty()) << "an empty line at an empty row changes nothing";
  EXPECT_EQ(recorder.TakeSetLineRows(), std::vector<int>{5}) << "the listeners still hear of it";
  EXPECT_EQ(container.Lines().Count(), 0);

  container.SetLine(5, NoteLine(48), false);
  EXPECT_EQ(recorder.TakeChanges(), (std::vector<TLineChange>{{5, 121, 48, false}}));
  EXPECT_TRUE(recorder.TakeSetLineRows().empty());
  // The stored line carries its row as its index, which the container sets: NoteLine was not told
  // the row.
  EXPECT_EQ(container.GetLine(5).LineIndex(), 5);

  container.SetLine(5, NoteLine(50), true);
  EXPECT_EQ(recorder.TakeChanges(), (std::vector<TLineChange>{{5, 48, 50, false}}));
  EXPECT_EQ(recorder.TakeSetLineRows(), std::vector<int>{5});

  // Storing an empty line removes the row's entry instead of keeping an empty one, so the count of
  // stored lines is also the count of rows with content.
  container.SetLine(5, empty, false);
  EXPECT_EQ(recorder.TakeChanges(), (std::vector<TLineChange>{{5, 50, 121, true}}));
  EXPECT_EQ(container.Lines().Count(), 0);
  EXPECT_TRUE(container.IsLineEmpty(5));
  // The addresses are compared: an empty row has no line of its own and answers with the one
  // shared by all containers. Nobody may write through that reference.
  EXPECT_EQ(&container.GetLine(5), &TPatternLineContainer::SharedEmptyLine());
}

TEST_F(PatternLineContainerTest, RowsAreStoredInOrderAndFoundThroughTheTable) {
  TTestLineContainer container;
  container.SetLine(300, NoteLine(60), false);
  // The table reaches just as far as the highest stored row: one line at 300 makes 301 entries,
  // and the later one at 400 makes 401.
  EXPECT_EQ(container.LineTableLength(), 301);
  // The rows come out of order on purpose. 299 has to go in just before the existing 300, and 0
  // before everything else, with the table still leading to the right line for each.
  for (const int row : {7, 400, 0, 12, 299}) {
    container.SetLine(row, NoteLine(static_cast<uint8_t>(row % 120)), false);
  }
  std::vector<int> stored;
  for (int i = 0; i < container.Lines().Count(); ++i) {
    stored.push_back(container.Lines().At(i)->LineIndex());
  }
  EXPECT_EQ(stored, (std::vector<int>{0, 7, 12, 299, 300, 400}));
  EXPECT_EQ(container.LineTableLength(), 401);
  EXPECT_EQ(container.GetLine(299).NoteColumn(0).mNote, 299 % 120);
  // Row 301 lies inside the table, which now reaches to 400, but has no line; a place in the table
  // alone does not make a row filled.
  EXPECT_TRUE(container.IsLineEmpty(301));
  container.ClearLines();
  EXPECT_EQ(container.LineTableLength(), 0);
  EXPECT_FALSE(container.HasContent());
}

// Rows outside 0..511 read as the empty line; writing one is the caller's fault.
TEST_F(PatternLineContainerTest, RowsOutsideTheContainerReadEmpty) {
  TTestLineContainer container;
  EXPECT_EQ(&container.GetLine(-1), &TPatternLineContainer::SharedEmptyLine());
  EXPECT_EQ(&container.GetLine(512), &TPatternLineContainer::SharedEmptyLine());
  EXPECT_TRUE(container.IsLineEmpty(4000));
  EXPECT_DEBUG_DEATH(container.SetLine(512, NoteLine(48), false), "a row outside the container");
  // Where assertions are compiled out, the store above runs in this process, so this also demands
  // that a row outside the container is dropped and not stored.
  EXPECT_EQ(container.Lines().Count(), 0);
}

TEST_F(PatternLineContainerTest, InsertingAndDeletingRowsMovesTheRowsAfter) {
  struct TRowCase {
    const char* mName;
    bool mInsert;
    int mRow;
    std::vector<int> mStoredBefore;
    std::vector<int> mStoredAfter;
  };
  // Inserting moves the given row and all after it down by one, and what stood in 511 falls out:
  // 0, 510, 511 becomes 1, 511 after an insertion at 0. Deleting drops the row and moves the later
  // ones up, so 511 becomes 510. No row wraps round to the other end.
  const std::vector<TRowCase> cases = {
      {"insert at 511", true, 511, {0, 510, 511}, {0, 510}},
      {"insert at 0", true, 0, {0, 510, 511}, {1, 511}},
      {"insert at 200", true, 200, {199, 200, 201}, {199, 201, 202}},
      {"delete at 0", false, 0, {0, 1, 511}, {0, 510}},
      {"delete at 511", false, 511, {3, 511}, {3}},
  };
  for (const TRowCase& rowCase : cases) {
    SCOPED_TRACE(rowCase.mName);
    TTestLineContainer container;
    for (const int row : rowCase.mStoredBefore) {
      container.SetLine(row, NoteLine(static_cast<uint8_t>(row % 100)), false);
    }
    rowCase.mInsert ? container.InsertLine(rowCase.mRow) : container.DeleteLine(rowCase.mRow);
    std::vector<int> stored;
    for (int i = 0; i < container.Lines().Count(); ++i) {
      stored.push_back(container.Lines().At(i)->LineIndex());
    }
    EXPECT_EQ(stored, rowCase.mStoredAfter);
  }
  // The cases above look at indices alone. Here the note is checked too, so that a row and its
  // content are known to move together.
  TTestLineContainer moved;
  moved.SetLine(3, NoteLine(33), false);
  moved.InsertLine(0);
  EXPECT_EQ(moved.GetLine(4).NoteColumn(0).mNote, 33);
}

TEST_F(PatternLineContainerTest, SwappingColumnsPadsAndTrims) {
  TTestLineContainer container;
  container.SetLine(2, NoteLine(48), false);
  // The line has one note column, so it must grow to four before the swap can put the note into
  // column 3. Columns 0 to 2 are then empty but have to exist, because a column is found by its
  // place.
  container.SwapNoteColumns(0, 3);
  const TPatternLine& swapped = container.GetLine(2);
  ASSERT_EQ(swapped.NoteColumnCount(), 4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(IsNoteColumnEmpty(swapped.NoteColumn(i))) << i;
  }
  EXPECT_EQ(swapped.NoteColumn(3).mNote, 48);
  container.SwapNoteColumns(3, 0);
  // The line is fetched again, since the swap may have stored a new one in place of the line that
  // the earlier reference names.
  EXPECT_EQ(container.GetLine(2).NoteColumnCount(), 1) << "back, and trimmed";

  TPatternLine effects;
  effects.SetEffectColumn(1, EffectColumnOf("0V", 7), false);
  container.SetLine(9, effects, false);
  container.SwapEffectColumns(0, 1);
  EXPECT_EQ(container.GetLine(9).EffectColumnCount(), 1);
  EXPECT_EQ(container.GetLine(9).EffectColumn(0), EffectColumnOf("0V", 7));
}

TEST_F(PatternLineContainerTest, CopyingRowsFromAnotherContainer) {
  TTestLineContainer source;
  // The source uses 4 rows but has a line at row 100 as well, which is what separates the two ways
  // of copying.
  source.mLineCount = 4;
  source.SetLine(1, NoteLine(10), false);
  source.SetLine(3, NoteLine(30), false);
  source.SetLine(100, NoteLine(99), false);
  TTestLineContainer all;
  all.SetLine(50, NoteLine(5), false);
  // Copying everything replaces what was there: row 50 goes, and row 100 comes along although it
  // lies past the used rows.
  all.CopyAllLinesFrom(source);
  EXPECT_EQ(all.Lines().Count(), 3);
  EXPECT_TRUE(all.IsLineEmpty(50));
  EXPECT_EQ(all.GetLine(100).NoteColumn(0).mNote, 99);
  TTestLineContainer used;
  // The second argument is the row where the copy starts: rows 1 and 3 land at 11 and 13, and row
  // 100 is left out.
  used.CopyLinesFrom(source, 10);
  EXPECT_EQ(used.Lines().Count(), 2) << "only the used rows";
  EXPECT_EQ(used.GetLine(11).NoteColumn(0).mNote, 10);
  EXPECT_EQ(used.GetLine(13).NoteColumn(0).mNote, 30);
}

// Positions inside a note column: note, then two per visible part, four for the sample effect.
TEST_F(PatternLineContainerTest, CursorPositionsMapToParts) {
  struct TLayoutCase {
    bool mInstrument, mVolume, mPanning, mDelay, mSampleEffects;
    int mWidth;
    std::vector<int> mPartStarts;  // parts 0..6 and 7
    std::vector<int> mPartsAt;     // positions 0..10
  };
  // The parts are note 0, instrument 1, volume 2, panning 3, delay 4, sample effect number 5 and
  // value 6. A hidden part starts where the next visible one would, so with only volume and sample
  // effects shown both the instrument and the volume start at 1. In the other direction a position
  // never yields a hidden part: there, position 3 is already part 5. Part 7 and positions past the
  // width give -1.
  const std::vector<TLayoutCase> cases = {
      {true, true, true, false, false, 7, {0, 1, 3, 5, 7, 7, 9, -1}, {0, 1, 1, 2, 2, 3, 3, -1, -1, -1, -1}},
      {true, true, true, true, true, 13, {0, 1, 3, 5, 7, 9, 11, -1}, {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}},
      {false,
       false,
       false,
       false,
       false,
       1,
       {0, 1, 1, 1, 1, 1, 3, -1},
       {0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {false, true, false, false, true, 7, {0, 1, 1, 3, 3, 3, 5, -1}, {0, 2, 2, 5, 5, 6, 6, -1, -1, -1, -1}},
  };
  for (const TLayoutCase& layout : cases) {
    TTestLineContainer container;
    container.mInstrument = layout.mInstrument;
    container.mVolume = layout.mVolume;
    container.mPanning = layout.mPanning;
    container.mDelay = layout.mDelay;
    container.mSampleEffects = layout.mSampleEffects;
    container.mNoteColumns = 2;
    container.mEffectColumns = 3;
    SCOPED_TRACE(layout.mWidth);
    EXPECT_EQ(container.NoteColumnWidth(), layout.mWidth);
    // Each of the three effect columns takes four positions, two for the number and two for the
    // value, which gives the 12.
    EXPECT_EQ(container.LineWidth(), 2 * layout.mWidth + 12);
    for (int part = 0; part <= 7; ++part) {
      EXPECT_EQ(container.NoteColumnPartStart(part), layout.mPartStarts[static_cast<std::size_t>(part)])
          << part;
    }
    for (int position = 0; position <= 10; ++position) {
      EXPECT_EQ(container.GetNoteColumnPartAt(position), layout.mPartsAt[static_cast<std::size_t>(position)])
          << position;
    }
  }
}

TEST_F(PatternLineContainerTest, DigitsTypedIntoNoteColumns) {
  TTestLineContainer container;
  container.mSampleEffects = true;
  container.mDelay = true;
  // Positions: note 0, instrument 1-2, volume 3-4, panning 5-6, delay 7-8, effect 9-10 and 11-12.
  TLineChangeRecorder recorder(container);
  // Digits are given as numbers, 12 for 'C'. The character not yet typed is filled with '0', so
  // the volume is complete after the first digit.
  container.SetNoteColumnDigit(0, 0, 3, 12);
  EXPECT_EQ(VolumeText(container.GetLine(0)), "C0") << "'C' at the first character of an empty volume";
  EXPECT_EQ(recorder.TakeSetLineRows(), std::vector<int>{0});
  container.SetNoteColumnDigit(1, 0, 4, 5);
  EXPECT_EQ(VolumeText(container.GetLine(1)), "05");
  // The two characters have different limits: the second is a hex digit up to 15, while the first
  // goes up to 35, as the 'Z' below shows. A digit over the limit leaves the field as it was.
  container.SetNoteColumnDigit(1, 0, 4, 16);
  EXPECT_EQ(VolumeText(container.GetLine(1)), "05") << "16 is no second digit";
  container.SetNoteColumnDigit(1, 0, 3, 35);
  EXPECT_EQ(VolumeText(container.GetLine(1)), "Z5");
  container.SetNoteColumnDigit(1, 0, 3, -1);
  EXPECT_TRUE(container.IsLineEmpty(1)) << "-1 clears the volume, and the row with it";

  // An empty instrument is not used as the base for the other digit: typing 3 as the high digit
  // gives 0x30 and not 0x3F. The low digit 10 then completes it to 0x3A.
  container.SetNoteColumnDigit(2, 0, 1, 3);
  EXPECT_EQ(container.GetLine(2).NoteColumn(0).mInstrument, 0x30);
  container.SetNoteColumnDigit(2, 0, 2, 10);
  EXPECT_EQ(container.GetLine(2).NoteColumn(0).mInstrument, 0x3A);
  container.SetNoteColumnDigit(2, 0, 1, 16);
  EXPECT_EQ(container.GetLine(2).NoteColumn(0).mInstrument, 0x3A);
  container.SetNoteColumnDigit(2, 0, 8, 9);
  EXPECT_EQ(container.GetLine(2).NoteColumn(0).mDelay, 0x09);

  container.SetNoteColumnDigit(3, 0, 9, 0);
  // 28 is 'S' when letters go on from 9, so positions 9 and 10 spell "0S"; both characters of the
  // number take letters. The 4 at position 11 is the high digit of the value and gives 0x40.
  container.SetNoteColumnDigit(3, 0, 10, 28);
  container.SetNoteColumnDigit(3, 0, 11, 4);
  const TPatternLineNoteColumn& effect = container.GetLine(3).NoteColumn(0);
  EXPECT_EQ(PairText(effect.mEffectNumber), "0S");
  EXPECT_EQ(effect.mEffectValue, 0x40);
  // If the value stayed at 0x40 after its number was cleared, the row would still have content and
  // could not be empty.
  container.SetNoteColumnDigit(3, 0, 10, -1);
  EXPECT_TRUE(container.IsLineEmpty(3)) << "clearing the effect number clears its value";

  container.SetLine(4, NoteLine(48), false);
  // Drops the rows told by the digits typed so far, so the check below counts just the two calls
  // that follow.
  recorder.TakeSetLineRows();
  container.SetNoteColumnDigit(4, 0, 0, 5);
  container.SetNoteColumnDigit(4, 0, 20, 5);
  EXPECT_EQ(container.GetLine(4), NoteLine(48)) << "the note and positions of no part take no digit";
  EXPECT_EQ(recorder.TakeSetLineRows(), (std::vector<int>{4, 4})) << "the row is stored all the same";
}

TEST_F(PatternLineContainerTest, DigitsTypedIntoEffectColumns) {
  TTestLineContainer container;
  container.SetEffectColumnDigit(0, 1, 0, 35);
  container.SetEffectColumnDigit(0, 1, 1, 29);
  container.SetEffectColumnDigit(0, 1, 2, 8);
  container.SetEffectColumnDigit(0, 1, 3, 12);
  EXPECT_EQ(container.GetLine(0).EffectColumn(1), EffectColumnOf("ZT", 0x8C));
  // The value takes digits to 15 and the number digits to 35, so 16 and 36 are each the first one
  // too many and must change nothing.
  container.SetEffectColumnDigit(0, 1, 3, 16);
  container.SetEffectColumnDigit(0, 1, 0, 36);
  EXPECT_EQ(container.GetLine(0).EffectColumn(1), EffectColumnOf("ZT", 0x8C)) << "digits above the limit";
  // Clearing works on the whole value, not on one digit: from 0x8C both digits go, although
  // position 2 holds just the high one. The number "ZT" stays, so the row does too.
  container.SetEffectColumnDigit(0, 1, 2, -1);
  EXPECT_EQ(container.GetLine(0).EffectColumn(1), EffectColumnOf("ZT", 0));
  // The value is made 1 again before the number is cleared; with a value of 0 the test could not
  // tell whether clearing the number takes the value along.
  container.SetEffectColumnDigit(0, 1, 3, 1);
  container.SetEffectColumnDigit(0, 1, 1, -1);
  EXPECT_TRUE(container.IsLineEmpty(0)) << "clearing the number clears the value too";
}

TEST_F(PatternLineContainerTest, NoteEventsAreFoundForwardsAndBackwards) {
  TTestLineContainer container;
  container.SetLine(4, LineWithNote(48, "C0"), false);
  // No search gives -5, so a call that failed to write the row would be noticed.
  int found = -5;
  // The starting row is searched too. Inside a row the note comes before its volume cut, so a
  // backward search meets the cut first and a forward search the note.
  EXPECT_EQ(container.FindNoteEvent(0, 4, found, true), TPatternLineContainer::kNoteEventVolumeCut);
  EXPECT_EQ(found, 4);
  EXPECT_EQ(container.FindNoteEvent(0, 4, found, false), TPatternLineContainer::kNoteEventNote);
  EXPECT_EQ(container.FindNoteEvent(0, 3, found, true), TPatternLineContainer::kNoteEventEnd);
  EXPECT_EQ(found, -1);
  EXPECT_EQ(container.FindNoteEvent(0, 5, found, false), TPatternLineContainer::kNoteEventEnd);
  // A search that finds nothing leaves the row just outside the searched side: -1 going backwards,
  // and 64, one past the last row, going forwards.
  EXPECT_EQ(found, 64);
  container.SetLine(9, LineWithNote(TPatternLineNoteColumn::kNoteOff, "FF", "C2"), false);
  // Row 9 has a note-off and a panning cut, and again the direction decides: forwards gives the
  // note-off, backwards the cut.
  EXPECT_EQ(container.FindNoteEvent(0, 5, found, false), TPatternLineContainer::kNoteEventNoteOff);
  EXPECT_EQ(found, 9);
  EXPECT_EQ(container.FindNoteEvent(0, 20, found, true), TPatternLineContainer::kNoteEventPanningCut);
  EXPECT_EQ(container.FindNoteEvent(1, 20, found, true), TPatternLineContainer::kNoteEventEnd) << "column 1";
}

// Between a note and the next, note-offs and cuts go; searching backwards the previous note's
// own cuts go too, the next note's stay.
TEST_F(PatternLineContainerTest, NoteOffsAreRemovedUpToTheNeighbouringNotes) {
  // Rows 4 and 6 lie between the notes of rows 2 and 8. Row 4 mixes a note-off and a volume cut
  // with an ordinary panning of "40", which must survive; row 6 holds nothing but cuts and so must
  // vanish as a row.
  const auto fill = [](TTestLineContainer& container) {
    container.SetLine(2, LineWithNote(48, "C0"), false);
    container.SetLine(4, LineWithNote(TPatternLineNoteColumn::kNoteOff, "C1", "40"), false);
    container.SetLine(6, LineWithNote(TPatternLineNoteColumn::kEmptyNote, "C3", "C4"), false);
    container.SetLine(8, LineWithNote(50, "C5"), false);
  };
  TTestLineContainer after;
  fill(after);
  // The search begins after the cuts of row 2, so the starting note keeps its "C0", and it ends at
  // the note of row 8 before that row's cut is reached.
  EXPECT_EQ(after.RemoveNoteOffsAfter(0, 2), TPatternLineContainer::kNoteEventNote);
  EXPECT_EQ(after.GetLine(4), LineWithNote(TPatternLineNoteColumn::kEmptyNote, "FF", "40"));
  EXPECT_TRUE(after.IsLineEmpty(6));
  EXPECT_EQ(VolumeText(after.GetLine(8)), "C5") << "the next note's cut stays";
  EXPECT_EQ(VolumeText(after.GetLine(2)), "C0");

  TTestLineContainer before;
  fill(before);
  // The direction makes the difference: going back from row 8, the cut of row 2 is met before its
  // note, so it lies between the two and is removed. The cut of row 8 belongs to the starting note
  // and stays.
  EXPECT_EQ(before.RemoveNoteOffsBefore(0, 8), TPatternLineContainer::kNoteEventNote);
  EXPECT_TRUE(before.IsLineEmpty(6));
  EXPECT_EQ(before.GetLine(4), LineWithNote(TPatternLineNoteColumn::kEmptyNote, "FF", "40"));
  EXPECT_EQ(before.GetLine(2), NoteLine(48)) << "the previous note's cut goes";
  EXPECT_EQ(VolumeText(before.GetLine(8)), "C5");

  TTestLineContainer toTheEnd;
  toTheEnd.SetLine(10, LineWithNote(TPatternLineNoteColumn::kNoteOff), false);
  // With no further note the removal runs to the end of the rows and says so in its result. Row 10
  // held only a note-off, so no line is left.
  EXPECT_EQ(toTheEnd.RemoveNoteOffsAfter(0, 3), TPatternLineContainer::kNoteEventEnd);
  EXPECT_EQ(toTheEnd.Lines().Count(), 0);
}

TEST_F(PatternLineContainerTest, MidiCommandLinesNeedTheirColumns) {
  struct TMidiLineCase {
    const char* mName;
    int mNoteColumns;
    bool mPanning;
    bool mInstrument;
    const char* mLastPanning;
    uint8_t mLastInstrument;
    int mEffectColumn;
    bool mIsMidiCommand;
  };
  // Four things must come together: effect column 0, a visible panning column, "M0" to "M3" in the
  // last visible note column, and an instrument there. The instrument is not asked for when its
  // column is hidden, since it could not be entered then.
  const std::vector<TMidiLineCase> cases = {
      {"M0 with instrument", 2, true, true, "M0", 1, 0, true},
      {"M3 without instrument column", 2, true, false, "M3", 0xFF, 0, true},
      {"effect column 1", 2, true, true, "M0", 1, 1, false},
      {"panning hidden", 2, false, true, "M0", 1, 0, false},
      {"no instrument", 2, true, true, "M0", 0xFF, 0, false},
      {"M4", 2, true, true, "M4", 1, 0, false},
      {"no note column", 0, true, true, "M0", 1, 0, false},
  };
  for (const TMidiLineCase& midi : cases) {
    SCOPED_TRACE(midi.mName);
    TTestLineContainer container;
    container.mNoteColumns = midi.mNoteColumns;
    container.mPanning = midi.mPanning;
    container.mInstrument = midi.mInstrument;
    TPatternLine line;
    // The first column always has "M1" and an instrument. Cases that expect false, such as "M4",
    // would come out true if any column but the last were looked at.
    line.SetNoteColumn(0, NoteColumnOf(48, 1, "FF", "M1"), false);
    line.SetNoteColumn(1, NoteColumnOf(121, midi.mLastInstrument, "FF", midi.mLastPanning), false);
    EXPECT_EQ(container.IsMidiCommandLine(line, midi.mEffectColumn), midi.mIsMidiCommand);
  }
}

// The MIDI command moves with its instrument and delay; a source without a note loses them.
TEST_F(PatternLineContainerTest, MidiCommandsMoveToTheNewLastColumn) {
  TTestLineContainer container;
  TPatternLine withNote;
  withNote.SetNoteColumn(1, NoteColumnOf(48, 3, "40", "M2", 0x20), false);
  container.SetLine(0, withNote, false);
  TPatternLine withoutNote;
  withoutNote.SetNoteColumn(1, NoteColumnOf(TPatternLineNoteColumn::kNoteOff, 4, "FF", "M0", 0x10), false);
  container.SetLine(1, withoutNote, false);
  TPatternLine plain;
  plain.SetNoteColumn(1, NoteColumnOf(50, 5, "FF", "40"), false);
  container.SetLine(2, plain, false);
  // In row 0 the source still needs its instrument and delay for note 48, so they are copied and
  // only the panning is cleared. In row 1 the source has a note-off, which does not count as a
  // note, so both leave with the command. The target column never gets a note.
  container.MoveMidiCommandColumn(1, 3);
  EXPECT_EQ(container.GetLine(0).NoteColumn(1), NoteColumnOf(48, 3, "40", "FF", 0x20));
  EXPECT_EQ(container.GetLine(0).NoteColumn(3), NoteColumnOf(121, 3, "FF", "M2", 0x20));
  EXPECT_EQ(container.GetLine(1).NoteColumn(1), NoteColumnOf(TPatternLineNoteColumn::kNoteOff));
  EXPECT_EQ(container.GetLine(1).NoteColumn(3), NoteColumnOf(121, 4, "FF", "M0", 0x10));
  EXPECT_EQ(container.GetLine(2), plain);
  // Moving a column onto itself or from column -1 must do nothing. A clear after the copy would
  // otherwise erase the command when source and target are the same.
  container.MoveMidiCommandColumn(3, 3);
  container.MoveMidiCommandColumn(-1, 3);
  EXPECT_EQ(container.GetLine(0).NoteColumn(3).mPanning, Pair("M2"));
}

// Inside a document every store is the step "Change Patternline"; undo puts the row back and
// the callbacks tell it; the content flag follows.
TEST_F(PatternLineContainerTest, StoringRowsIsUndoable) {
  const TPtr<TContainerRoot> root(new TContainerRoot());
  TTestLineContainer& container = root->Node();
  TLineChangeRecorder recorder(container);
  EXPECT_FALSE(container.ContentFlag().Value());
  {
    // Each scope closes one undo step. The two stores are in separate scopes so that the first
    // undo goes from 52 back to 48 and the second one back to an empty row.
    const TManeuverScope step(root.Get());
    container.SetLine(3, NoteLine(48), true);
  }
  EXPECT_EQ(Utf8(root->UndoChain().UndoName()), "Change Patternline");
  EXPECT_TRUE(container.ContentFlag().Value());
  {
    const TManeuverScope step(root.Get());
    container.SetLine(3, NoteLine(52), true);
  }
  // The changes of the two stores are dropped, so that what is read next comes from the undo
  // alone.
  recorder.TakeChanges();
  root->Undo();
  EXPECT_EQ(container.GetLine(3).NoteColumn(0).mNote, 48);
  EXPECT_EQ(recorder.TakeChanges(), (std::vector<TLineChange>{{3, 52, 48, false}}));
  root->Undo();
  EXPECT_TRUE(container.IsLineEmpty(3));
  EXPECT_EQ(recorder.TakeChanges(), (std::vector<TLineChange>{{3, 48, 121, true}}));
  // The flag is not a mark that something was once stored: it goes back to false when undo takes
  // away the last line, and a redo sets it again.
  EXPECT_FALSE(container.ContentFlag().Value());
  root->Redo();
  EXPECT_EQ(container.GetLine(3).NoteColumn(0).mNote, 48);
  EXPECT_EQ(container.GetLine(3).LineIndex(), 3);
  EXPECT_TRUE(container.ContentFlag().Value());
  EXPECT_EQ(recorder.TakeChanges().back(), (TLineChange{3, 121, 48, false}));
}

// A song built unpublished stores its lines without the list's events when only the container
// and its undo notifier would hear them: the same rows, callbacks and undo as with the events.
TEST_F(PatternLineContainerTest, LinesStoredWhileUnpublishedAreTheSameToEveryone) {
  struct TOutcome {
    std::vector<TLineChange> mChanges;
    std::vector<int> mAdded;
    int mNoteAfterUndo;
  };
  // The same stores run published and unpublished, each with and without another listener. What is
  // handed back is all that an outsider can notice: the callbacks, the list's events and the note
  // after undo.
  const auto run = [](bool unpublished, bool listening) {
    const TPtr<TContainerRoot> root(new TContainerRoot());
    TTestLineContainer& container = root->Node();
    TLineChangeRecorder recorder(container);
    const TPtr<TAddedLog> listener(new TAddedLog());
    if (listening) {
      container.Lines().AddedObservable().AddNotifier(listener.Get(), &TAddedLog::On, TObservable::kDeliverDirect);
    }
    {
      // The optional makes the load exist in one variant only. It ends with this block, so the
      // change and the undo below run published in both. The claim is declared after the load and
      // therefore goes before it.
      std::optional<TUnpublishedLoad> load;
      if (unpublished) {
        load.emplace();
      }
      const TUnpublishedLoad::TClaim claim;
      // Row 7 is stored before row 3, so the second line goes in ahead of the first and the list
      // has to keep its order without the events as well.
      container.SetLine(7, NoteLine(50), false);
      container.SetLine(3, NoteLine(48), false);
    }
    {
      // The stored line's own change is recorded through the undo notifier it was given.
      const TManeuverScope step(root.Get());
      container.SetLine(3, NoteLine(52), true);
    }
    root->Undo();
    TOutcome outcome{recorder.TakeChanges(), listener->mCodes, container.GetLine(3).NoteColumn(0).mNote};
    EXPECT_EQ(container.GetLine(7).LineIndex(), 7);
    EXPECT_EQ(container.Lines().Count(), 2);
    EXPECT_TRUE(container.ContentFlag().Value());
    if (listening) {
      container.Lines().AddedObservable().RemoveNotifier(listener.Get(), &TAddedLog::On);
    }
    return outcome;
  };
  for (const bool listening : {false, true}) {
    SCOPED_TRACE(listening ? "somebody else listens" : "nobody else listens");
    const TOutcome published = run(false, listening);
    const TOutcome unpublished = run(true, listening);
    EXPECT_EQ(unpublished.mChanges, published.mChanges);
    EXPECT_EQ(unpublished.mAdded, published.mAdded);
    EXPECT_EQ(unpublished.mNoteAfterUndo, 48);
    EXPECT_EQ(published.mNoteAfterUndo, 48);
    EXPECT_EQ(published.mChanges, (std::vector<TLineChange>{{7, 121, 50, false},
                                                             {3, 121, 48, false},
                                                             {3, 48, 52, false},
                                                             {3, 52, 48, false}}));
    // Each of the two added lines brings a pair of codes, 2 and 3. Replacing row 3 and undoing
    // that bring none, because they change a line that is already in the list. A listener must get
    // them in the unpublished case too.
    EXPECT_EQ(published.mAdded, listening ? (std::vector<int>{2, 3, 2, 3}) : std::vector<int>{});
  }
}

// `mLines` is saved as XML that xmllint accepts and loads back equal; while the document is
// read the content flag stays, and the end of loading sets it once.
TEST_F(PatternLineContainerTest, LinesAreSavedAndLoadedBack) {
  const TPtr<TContainerRoot> source(new TContainerRoot());
  source->Node().SetLine(0, NoteLine(48), false);
  // The second line fills every part of a column and leaves columns 0 and 1 empty. Reading it back
  // thus also shows that the gap before a filled column is kept.
  TPatternLine busy;
  busy.SetNoteColumn(2, NoteColumnOf(49, 0x0A, "C0", "M1", 0x20, "0S", 0x10), false);
  busy.SetEffectColumn(1, EffectColumnOf("ZT", 0x8C), false);
  source->Node().SetLine(77, busy, false);
  source->Node().SetLine(511, NoteLine(TPatternLineNoteColumn::kNoteOff), false);
  const std::string text = SavedText(*source, 0);
  const std::string path = WrittenFile("lines.xml", text);
  ExpectXmllintAccepts(path);
  EXPECT_EQ(XmllintValue(path, "count(/*/Node/Lines/Line)"), "3");
  // XPath counts from 1, so this is the second stored line. Rows are saved as a list of filled
  // lines with their index, not as 512 entries.
  EXPECT_EQ(XmllintValue(path, "string(/*/Node/Lines/Line[2]/Index)"), "77");

  const TPtr<TContainerRoot> loaded(new TContainerRoot());
  TTestLineContainer& container = loaded->Node();
  std::vector<int> storedWhenFlagged;
  class TFlagWatcher : public TObserver {
  public:
    // A local class cannot use the variables around it, so the container and the list of counts
    // are handed in by reference; both outlive the watcher.
    TFlagWatcher(TTestLineContainer& container, std::vector<int>& counts)
        : TObserver(kThreadRoleGui), mContainer(container), mCounts(counts) {}
    void OnFlag(TObservable*, int code) {
      if (code == TObservable::kDidChange) {
        mCounts.push_back(mContainer.Lines().Count());
      }
    }
    TTestLineContainer& mContainer;
    std::vector<int>& mCounts;
  };
  const TPtr<TFlagWatcher> watcher(new TFlagWatcher(container, storedWhenFlagged));
  container.ContentFlag().AddNotifier(watcher.Get(), &TFlagWatcher::OnFlag);
  TLineChangeRecorder recorder(container);
  LoadText(*loaded, text);
  // One entry means that the flag changed once; its value 3 means that all lines were in place by
  // then. A flag set with the first line read would have recorded 1.
  EXPECT_EQ(storedWhenFlagged, std::vector<int>{3});
  EXPECT_TRUE(container.ContentFlag().Value());
  for (const int row : {0, 77, 511}) {
    EXPECT_EQ(container.GetLine(row), source->Node().GetLine(row)) << row;
    EXPECT_EQ(container.GetLine(row).LineIndex(), row);
  }
  EXPECT_EQ(container.Lines().Count(), 3);
  EXPECT_EQ(container.LineTableLength(), 512);
  EXPECT_EQ(recorder.TakeChanges().size(), 3u) << "one change per row read, with its row";
  // The notifier is taken off while the watcher is still alive, since the watcher dies before the
  // document whose flag it observes.
  container.ContentFlag().RemoveNotifier(watcher.Get(), &TFlagWatcher::OnFlag);
}

// A stored line of a file whose index lies outside 0..511 stays stored but takes no place in
// the row table.
TEST_F(PatternLineContainerTest, StoredLinesOfAFileOutsideTheRowsStayOutOfTheTable) {
  const TPtr<TContainerRoot> source(new TContainerRoot());
  source->Node().SetLine(5, NoteLine(48), false);
  std::string text = SavedText(*source, 0);
  const std::size_t index = text.find("<Index>5</Index>");
  ASSERT_NE(index, std::string::npos);
  // The text replaced is exactly 16 characters long, the seven of the opening tag, the digit and
  // the eight of the closing tag; another length would break the XML.
  text.replace(index, 16, "<Index>2000000000</Index>");
  const TPtr<TContainerRoot> loaded(new TContainerRoot());
  LoadText(*loaded, text);
  EXPECT_EQ(loaded->Node().Lines().Count(), 1);
  EXPECT_EQ(loaded->Node().LineTableLength(), 0);
  EXPECT_TRUE(loaded->Node().IsLineEmpty(5));
  // Storing a proper row afterwards must size the table by that row, 7 + 1, and not by the index
  // of the stray line, which would ask for two billion entries.
  loaded->Node().SetLine(7, NoteLine(50), false);
  EXPECT_EQ(loaded->Node().LineTableLength(), 8);
}

// A container that dies by its last release takes its stored lines along without asking each
// of them for its own notifiers again: an observer of the lines that outlives it still hears
// each line go, is booked off every one, and touches none of them when it dies itself.
TEST_F(PatternLineContainerTest, AnObserverOfStoredLinesOutlivesTheirContainer) {
  constexpr int kRows = 24;
  // This pointer is declared outside the container's block and is not const, so that the test
  // decides when the observer dies: after the lines, at the Reset at the end.
  TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleGui));
  std::vector<TObservable*> lines;
  {
    const TPtr<TTestLineContainer> container(new TTestLineContainer());
    for (int row = 0; row < kRows; ++row) {
      container->SetLine(row, NoteLine(static_cast<uint8_t>(40 + row)), false);
    }
    for (int i = 0; i < container->Lines().Count(); ++i) {
      lines.push_back(container->Lines().At(i));
      lines.back()->AddNotifier(observer.Get(), &TRecordingObserver::OnNotify);
    }
    // Whatever was noted while the observer was being attached is dropped, so the codes compared
    // below come from the death of the lines.
    observer->Clear();
  }
  PumpUntilIdle();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(observer->Codes(), std::vector<int>(kRows, TObservable::kNotifierDetached));
  // The lines are gone by now, so these pointers must not be followed; they serve only as keys for
  // asking the observer what it still has on its books.
  for (TObservable* line : lines) {
    EXPECT_EQ(observer->ObservedCount(line), 0);
  }
  observer.Reset();
}

TEST_F(PatternLineContainerTest, ACallbackMustNotChangeTheCallbacks) {
  TTestLineContainer container;
  // The lambda captures nothing, which lets it become the plain function pointer the container
  // takes. The container itself is passed as the receiver, since any pointer will do as a key.
  const auto adding = [](void* receiver, TPatternLineContainer* changed, int, const TPatternLine&,
                         const TPatternLine&) { changed->AddLineChangeCallback(receiver, nullptr); };
  container.AddLineChangeCallback(&container, adding);
  EXPECT_DEBUG_DEATH(container.SetLine(1, NoteLine(48), false), "a line-change callback adds a callback");
  // Removal needs the same receiver and function as the registration. In a debug build the failing
  // store ran in a child process, so the callback is still registered here.
  container.RemoveLineChangeCallback(&container, adding);
}

// The shared empty line lives while any container does.
TEST_F(PatternLineContainerTest, TheSharedEmptyLineOutlivesAllButTheLastContainer) {
  // Made with new so that its end can be placed exactly: it has to outlive the second container,
  // whose death must not take the shared line along.
  auto* first = new TTestLineContainer();
  const TPatternLine* shared = &TPatternLineContainer::SharedEmptyLine();
  {
    TTestLineContainer second;
    EXPECT_EQ(&TPatternLineContainer::SharedEmptyLine(), shared);
  }
  EXPECT_TRUE(TPatternLineContainer::SharedEmptyLine().IsEmpty());
  EXPECT_EQ(TPatternLineContainer::SharedEmptyLine().LineIndex(), -1);
  delete first;
}

TEST_F(PatternLineContainerTest, ThePhraseAnswersFromItsMembers) {
  TInstrumentPhrase phrase;
  EXPECT_EQ(phrase.NumberOfLines(), 32);
  EXPECT_EQ(phrase.VisibleNoteColumns(), 4);
  EXPECT_EQ(phrase.VisibleEffectColumns(), 1);
  EXPECT_EQ(phrase.MinNoteColumns(), 1);
  EXPECT_EQ(phrase.MaxNoteColumns(), 12);
  EXPECT_EQ(phrase.MinEffectColumns(), 0);
  EXPECT_EQ(phrase.MaxEffectColumns(), 8);
  EXPECT_EQ(phrase.NoteColumnWidth(), 1 + 2 + 4) << "volume and sample effects shown";
  struct TPhraseCommandCase {
    const char* mNumber;
    bool mAllowed;
  };
  // Both checks are asked with the same list, because a phrase must give the same answer for its
  // effect columns and for the sample effect of its note columns. Device commands such as "1F" are
  // refused as well as some of the "0" commands.
  for (const TPhraseCommandCase& command :
       {TPhraseCommandCase{"0C", true}, TPhraseCommandCase{"0N", true}, TPhraseCommandCase{"0G", true},
        TPhraseCommandCase{"0S", true}, TPhraseCommandCase{"0L", false}, TPhraseCommandCase{"0P", false},
        TPhraseCommandCase{"0W", false}, TPhraseCommandCase{"0Z", false}, TPhraseCommandCase{"0K", false},
        TPhraseCommandCase{"ZT", false}, TPhraseCommandCase{"1F", false}}) {
    EXPECT_EQ(phrase.IsValidEffectColumnCommand(Pair(command.mNumber)), command.mAllowed) << command.mNumber;
    EXPECT_EQ(phrase.IsValidSampleEffectCommand(Pair(command.mNumber)), command.mAllowed) << command.mNumber;
  }
  TPatternLine midi;
  // Column 3 is the last of the four visible ones, so the "M1" there is a MIDI command. Showing
  // two columns makes column 1 the last; the command has to move there, or it would lose its
  // effect, and the line is cut to two columns.
  midi.SetNoteColumn(3, NoteColumnOf(121, 2, "FF", "M1"), false);
  phrase.SetLine(6, midi, false);
  phrase.SetVisibleNoteColumns(2);
  EXPECT_EQ(phrase.GetLine(6).NoteColumnCount(), 2);
  EXPECT_EQ(phrase.GetLine(6).NoteColumn(1).mPanning, Pair("M1"));
  phrase.ResetToDefaults();
  // The reset leaves one line, a 48 in row 0, so the line stored in row 6 above has to be gone.
  EXPECT_EQ(phrase.Lines().Count(), 1);
  EXPECT_EQ(phrase.GetLine(0).NoteColumn(0).mNote, 48);
}
