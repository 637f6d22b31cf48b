// The line editor's block operations over selected lines of a phrase: clear, randomize,
// flip, shrink, expand, interpolate, humanize, quantize and transpose, their random results
// from a fixed seed, and their undo steps.

#include "base/system/RuntimeRandom.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "model/song/InstrumentPhraseEditor.h"
#include "tests/model/LineContainerTestSupport.h"
#include "tests/model/PhraseTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using TMask = TPatternSubColumnMask;

// One container, one block of lines and columns; the parts of every column may be narrowed.
class TBlockIterator : public TPatternLineEditor::TLineIterator {
public:
  using TIndexRange = TPatternLineEditor::TIndexRange;
  TBlockIterator(TPatternLineContainer& container, TIndexRange lines, TIndexRange noteColumns,
                 TIndexRange effectColumns,
                 bool whole = false)
      : mContainer(container), mLines(lines), mNoteColumns(noteColumns), mEffectColumns(effectColumns),
        mWhole(whole) {}

  // Pattern and track ranges are half-open and hold the single index 0, so an operation meets the
  // container once. Container() ignores its indices for the same reason.
  TIndexRange PatternRange() const override { return {0, 1}; }
  TIndexRange TrackRange() const override { return {0, 1}; }
  TIndexRange LineRange(int) const override { return mLines; }
  TIndexRange NoteColumnRange(int) const override { return mNoteColumns; }
  TIndexRange EffectColumnRange(int) const override { return mEffectColumns; }
  TMask NoteColumnParts(const TPatternLineContainer&, int, const TMask& requested) const override {
    return Narrowed(requested);
  }
  TMask EffectColumnParts(const TPatternLineContainer&, int, const TMask& requested) const override {
    return Narrowed(requested);
  }
  // Tells the editor that the block stands for the container's full length. With true, shrink and
  // expand also change the number of lines; see WholePhrasesChangeTheirLengthWithinTheRows.
  bool IsWholeContainer(int) const override { return mWhole; }
  TPatternLineContainer* Container(int, int) const override { return &mContainer; }
  bool SkipContainer(const TPatternLineContainer&) const override { return false; }

  // Public so that a test can narrow it after construction. It starts with every part allowed,
  // which leaves the mask passed to the operation unchanged.
  TMask mParts = TMask::All();

private:
  // Intersects part by part: a part is edited only if both the operation's mask and mParts have
  // it. Neither can add a part that the other leaves out.
  TMask Narrowed(const TMask& requested) const {
    TMask mask;
    for (int i = 0; i < TMask::kCount; ++i) {
      mask[i] = requested[i] && mParts[i];
    }
    return mask;
  }

  // Held by reference, so the container has to outlive the iterator.
  TPatternLineContainer& mContainer;
  TIndexRange mLines, mNoteColumns, mEffectColumns;
  bool mWhole;
};

}  // namespace

// A phrase of 32 lines, four note columns and one effect column in a song, and the editor of
// the song's undo steps.
class PatternLineEditorTest : public PhraseTest {
protected:
  void SetUp() override {
    // The base fixture comes first because the phrase and the editor below are both made from its
    // song.
    PhraseTest::SetUp();
    RegisterPatternLineTestClasses();
    InitPatternLineMnemonics();
    mpPhrase = AddPhrases({u""})[0];
    mpPhrase->ClearLines();
    mpEditor.emplace(*mpSong);
    // Seeded before each test, so the golden values of the random operations don't depend on which
    // tests ran earlier.
    SeedRuntimeRandom(1);
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp: the editor refers to the song, so it goes before
    // the base fixture is torn down.
    mpEditor.reset();
    mpPhrase = nullptr;
    ReleasePatternLineMnemonics();
    PhraseTest::TearDown();
  }

  TInstrumentPhrase& Phrase() const { return *mpPhrase; }
  TInstrumentPhraseEditor& Editor() { return *mpEditor; }
  // Lines [first, end), note columns 0..3, effect column 0.
  TBlockIterator Block(int first, int end, bool whole = false) const {
    // The end line is exclusive. `whole` stays false unless a test wants the phrase length to
    // follow the operation.
    return TBlockIterator(*mpPhrase, {first, end}, {0, 4}, {0, 1}, whole);
  }

  void Put(int row, int column, const TPatternLineNoteColumn& note) const { PutNoteColumn(Phrase(), row, column, note); }
  void PutEffect(int row, int column, const char* number, uint8_t value) const {
    PutEffectColumn(Phrase(), row, column, number, value);
  }
  const TPatternLineNoteColumn& NoteAt(int row, int column = 0) const {
    return Phrase().GetLine(row).NoteColumn(column);
  }
  // Raw note values, in which 120 is a note-off and 121 an empty note, so expected lists can show
  // gaps as well as notes.
  std::vector<int> Notes(int first, int end, int column = 0) const {
    std::vector<int> notes;
    for (int row = first; row < end; ++row) {
      notes.push_back(NoteAt(row, column).mNote);
    }
    return notes;
  }
  // Volumes of note column 0 as two-character text, where "FF" is an empty volume.
  std::vector<std::string> Volumes(int first, int end) const {
    std::vector<std::string> volumes;
    for (int row = first; row < end; ++row) {
      volumes.push_back(PairText(NoteAt(row).mVolume));
    }
    return volumes;
  }
  std::string LinesText() const {
    std::string text;
    // Walks all the rows a container can have, not just the phrase's current length, so that
    // content left behind past the last line also shows up when two snapshots are compared.
    for (int row = 0; row < TPatternLineContainer::kNumberOfRows; ++row) {
      if (!Phrase().IsLineEmpty(row)) {
        text += std::to_string(row) + ":" + SongUtf8(Phrase().GetLine(row).ToString()) + "\n";
      }
    }
    return text;
  }

  TInstrumentPhrase* mpPhrase = nullptr;
  // Optional so that SetUp can build it from the song and TearDown can destroy it ahead of the
  // song.
  std::optional<TInstrumentPhraseEditor> mpEditor;
};

TEST_F(PatternLineEditorTest, ClearEmptiesOnlyTheSelectedParts) {
  Put(1, 0, NoteColumnOf(48, 2, "40", "FF", 0, "0A", 0x10));
  PutEffect(1, 0, "0D", 0x20);
  TBlockIterator block = Block(0, 4);
  // The three set digits pick the note, the volume and the effect value. The same mask applies to
  // effect columns, so there the value is zeroed while the number "0D" stays.
  Editor().ClearPatternLines(block, SubColumnMaskOf("10100010"));
  EXPECT_EQ(NoteAt(1).mNote, TPatternLineNoteColumn::kEmptyNote);
  EXPECT_EQ(NoteAt(1).mInstrument, 2);
  EXPECT_EQ(PairText(NoteAt(1).mVolume), "FF");
  EXPECT_EQ(PairText(NoteAt(1).mEffectNumber), "0A");
  EXPECT_EQ(NoteAt(1).mEffectValue, 0);
  EXPECT_EQ(PairText(Phrase().GetLine(1).EffectColumn(0).mNumber), "0D");
  EXPECT_EQ(Phrase().GetLine(1).EffectColumn(0).mValue, 0);
}

TEST_F(PatternLineEditorTest, FlipShrinkAndExpandMoveLines) {
  struct TCase {
    const char* mWhat;
    std::vector<int> mNotes;  // rows 0.. of column 0; 121 empty, 120 note-off
    std::function<void()> mRun;
    std::vector<int> mExpected;
  };
  const int o = TPatternLineNoteColumn::kNoteOff;
  const int e = TPatternLineNoteColumn::kEmptyNote;
  // Shrink merges lines in pairs: 0 and 1 into 0, 2 and 3 into 1. The first line of a pair wins if
  // it has a note, so 13 on row 3 is lost to 12, but a note-off gives way to a note in the second
  // line. Expand moves row r of a block starting at 1 to 1 + 2 * (r - 1), so 11, 12, 13 land on
  // rows 1, 3, 5. It writes past the block's end: 14 and 15 on rows 4 and 5 are overwritten.
  const std::vector<TCase> cases = {
      {"flip of 5 lines", {10, 11, 12, 13, 14, 15},
       [&] { TBlockIterator b = Block(0, 5); Editor().FlipPatternLines(b, TMask::All()); },
       {14, 13, 12, 11, 10, 15}},
      {"shrink of 5 lines", {10, e, 12, 13, 14, 15},
       [&] { TBlockIterator b = Block(0, 5); Editor().ShrinkPatternLines(b, TMask::All()); },
       {10, 12, 14, e, e, 15}},
      {"shrink keeps a note over a preceding note-off", {o, 20, o, e},
       [&] { TBlockIterator b = Block(0, 4); Editor().ShrinkPatternLines(b, TMask::All()); },
       {20, o, e, e}},
      {"expand of 3 lines from line 1", {10, 11, 12, 13, 14, 15},
       [&] { TBlockIterator b = Block(1, 4); Editor().ExpandPatternLines(b, TMask::All()); },
       {10, 11, e, 12, e, 13, e, e}},
  };
  for (const TCase& c : cases) {
    // All cases share one phrase, so each starts from empty lines. The loop below can then skip
    // empty entries.
    Phrase().ClearLines();
    for (std::size_t row = 0; row < c.mNotes.size(); ++row) {
      if (c.mNotes[row] != e) {
        Put(static_cast<int>(row), 0, NoteColumnOf(static_cast<uint8_t>(c.mNotes[row])));
      }
    }
    c.mRun();
    EXPECT_EQ(Notes(0, static_cast<int>(c.mExpected.size())), c.mExpected) << c.mWhat;
  }
}

TEST_F(PatternLineEditorTest, ShrinkAndExpandTakeEachPartOnItsOwn) {
  // Line 0 has the note, line 1 the volume: both end up on line 0.
  Put(0, 0, NoteColumnOf(48));
  Put(1, 0, NoteColumnOf(121, 0xFF, "30", "FF", 0, "0A", 0x12));
  Put(3, 0, NoteColumnOf(50, 0xFF, "40"));
  TBlockIterator block = Block(0, 4);
  block.mParts = SubColumnMaskOf("11111110");
  Editor().ShrinkPatternLines(block, TMask::All());
  EXPECT_EQ(NoteAt(0).mNote, 48);
  EXPECT_EQ(PairText(NoteAt(0).mVolume), "30");
  EXPECT_EQ(PairText(NoteAt(0).mEffectNumber), "0A");
  EXPECT_EQ(NoteAt(1).mNote, 50);
  EXPECT_TRUE(Phrase().IsLineEmpty(2));
  EXPECT_TRUE(Phrase().IsLineEmpty(3));

  // Only the volume part expands: the notes stay.
  TBlockIterator again = Block(0, 2);
  again.mParts = SubColumnMaskOf("00100000");
  Editor().ExpandPatternLines(again, TMask::All());
  EXPECT_EQ(Notes(0, 3), (std::vector<int>{48, 50, 121}));
  EXPECT_EQ(Volumes(0, 3), (std::vector<std::string>{"30", "FF", "40"}));
}

TEST_F(PatternLineEditorTest, WholePhrasesChangeTheirLengthWithinTheRows) {
  struct TCase {
    int mLines;
    bool mShrink;
    int mExpectedLines;
  };
  // A single line can't shrink to none, and 300 lines would double to 600 but stop at 512. A
  // phrase already at 512 keeps its length.
  for (const TCase& c : std::vector<TCase>{{64, true, 32}, {1, true, 1}, {300, false, 512}, {512, false, 512}}) {
    Phrase().ClearLines();
    Phrase().SetNumberOfLines(c.mLines);
    Put(c.mLines - 1, 0, NoteColumnOf(60));
    // The middle line still fits after doubling: 150 becomes 300, so this note has to arrive.
    Put(c.mLines / 2, 1, NoteColumnOf(61));
    TBlockIterator block = Block(0, c.mLines, true);
    if (c.mShrink) {
      Editor().ShrinkPatternLines(block, TMask::All());
    } else {
      Editor().ExpandPatternLines(block, TMask::All());
    }
    EXPECT_EQ(Phrase().NumberOfLines(), c.mExpectedLines) << c.mLines;
    EXPECT_LE(Phrase().LineTableLength(), TPatternLineContainer::kNumberOfRows) << c.mLines;
    if (c.mLines == 300) {
      EXPECT_EQ(NoteAt(300, 1).mNote, 61) << "line 150 moved to 300";
    }
  }
}

TEST_F(PatternLineEditorTest, InterpolateFollowsTheCurvesBetweenTheEnds) {
  Put(0, 0, NoteColumnOf(48, 0xFF, "40"));
  Put(4, 0, NoteColumnOf(48, 0xFF, "80"));
  TBlockIterator two = Block(0, 2);
  Editor().InterpolatePatternLines(two, TMask::All(), 0);
  EXPECT_EQ(Volumes(0, 2), (std::vector<std::string>{"40", "FF"})) << "two lines are left alone";

  struct TCase {
    int mCurve;
    std::vector<std::string> mExpected;
  };
  // Curve 0 is a straight line: 0x40 to 0x80 over four steps adds 0x10 a line. Curve 1 rises fast
  // and then levels off, curve 2 starts slowly. The cases need no reset between them, since the
  // result depends on the two end lines and the inner ones are overwritten.
  for (const TCase& c : std::vector<TCase>{{0, {"40", "50", "60", "70", "80"}},
                                            {1, {"40", "56", "67", "74", "80"}},
                                            {2, {"40", "4C", "5A", "6B", "80"}}}) {
    TBlockIterator five = Block(0, 5);
    Editor().InterpolatePatternLines(five, TMask::All(), c.mCurve);
    EXPECT_EQ(Volumes(0, 5), c.mExpected) << c.mCurve;
  }

  // A command at the first line and a level at the last: the volumes stay.
  Put(0, 0, NoteColumnOf(48, 0xFF, "C4"));
  // A value set by hand in the middle, to show that inner lines really are left alone. The 4C and
  // 6B around it are still there from the curve 2 case above.
  Put(2, 0, NoteColumnOf(48, 0xFF, "33"));
  TBlockIterator five = Block(0, 5);
  Editor().InterpolatePatternLines(five, TMask::All(), 0);
  EXPECT_EQ(Volumes(0, 5), (std::vector<std::string>{"C4", "4C", "33", "6B", "80"}));
  // Two commands of one letter interpolate their digits.
  Put(4, 0, NoteColumnOf(48, 0xFF, "CC"));
  Editor().InterpolatePatternLines(five, TMask::All(), 0);
  EXPECT_EQ(Volumes(0, 5), (std::vector<std::string>{"C4", "C6", "C8", "CA", "CC"}));
}

TEST_F(PatternLineEditorTest, InterpolatedPitchBendsSplitFourteenBits) {
  // Leaves column 0 as the last visible note column, and that is the one that holds the "M1" in
  // its panning.
  Phrase().SetVisibleNoteColumns(1);
  Phrase().SetPanningColumnIsVisible(true);
  Put(0, 0, NoteColumnOf(121, 0xFF, "FF", "M1"));
  PutEffect(0, 0, "00", 0);
  Put(4, 0, NoteColumnOf(121, 0xFF, "FF", "M1"));
  // Number and value are read together as one 14-bit amount, seven bits each: 0x7F * 128 + 0x7F =
  // 16383. Interpolating the two bytes separately would give other results.
  PutEffect(4, 0, "7F", 0x7F);
  TBlockIterator block = Block(0, 5);
  Editor().InterpolatePatternLines(block, TMask::All(), 0);
  // 0, 4095.75, 8191.5, 12287.25, 16383 rounded half away from zero.
  const std::vector<std::pair<std::string, int>> expected = {
      {"00", 0}, {"20", 0}, {"40", 0}, {"5F", 0x7F}, {"7F", 0x7F}};
  for (int row = 0; row < 5; ++row) {
    const TPatternLineEffectColumn& column = Phrase().GetLine(row).EffectColumn(0);
    EXPECT_EQ(std::make_pair(PairText(column.mNumber), static_cast<int>(column.mValue)), expected[row]) << row;
    EXPECT_EQ(PairText(NoteAt(row).mPanning), "M1") << row;
  }
}

TEST_F(PatternLineEditorTest, RandomizeWithAFixedSeedChangesOnlyValuesThatAreThere) {
  Phrase().SetDelayColumnIsVisible(true);
  for (int row = 0; row < 6; ++row) {
    // Mixes present and missing values: odd rows have no volume, and only rows 0 and 3 have a
    // delay. Missing ones must come out as they went in, "FF" and 0.
    Put(row, 0, NoteColumnOf(48, 0xFF, row % 2 ? "FF" : "40", "FF", row % 3 ? 0 : 0x20, "0A", 0x33));
    Put(row, 1, NoteColumnOf(50, 0xFF, "20", "FF", 0, row % 2 ? "0C" : "0R", 0x31));
    // Randomizing changes the value of "0D" but not of "0Q", so odd rows keep 0x44, which is 68 in
    // the golden rows.
    PutEffect(row, 0, row % 2 ? "0Q" : "0D", 0x44);
  }
  TBlockIterator block = Block(0, 6);
  Editor().RandomizePatternLines(block, TMask::All());
  std::vector<std::string> rows;
  for (int row = 0; row < 6; ++row) {
    const TPatternLineNoteColumn& a = NoteAt(row, 0);
    const TPatternLineNoteColumn& b = NoteAt(row, 1);
    const TPatternLineEffectColumn& fx = Phrase().GetLine(row).EffectColumn(0);
    // Order of the fields: volume, delay and effect value of column 0, volume and effect value of
    // column 1, then the effect column's value. Numbers are decimal, volumes are hex text.
    rows.push_back(PairText(a.mVolume) + " " + std::to_string(a.mDelay) + " " + std::to_string(a.mEffectValue) + " " +
                   PairText(b.mVolume) + " " + std::to_string(b.mEffectValue) + " " + std::to_string(fx.mValue));
    for (const TCharacterPair volume : {a.mVolume, b.mVolume}) {
      // Random volumes are whole steps of 0x10 from 00 to 70. An empty volume is skipped because
      // its "FF" would break both checks.
      if (volume != TPatternLineNoteColumn::kEmptyVolPan) {
        EXPECT_EQ(SecondCharacter(volume), '0') << row;
        EXPECT_LE(FirstCharacter(volume), '7') << row;
      }
    }
    EXPECT_EQ(b.mEffectValue, 0x31) << "0C and 0R values stay";
  }
  // Pins the exact results for seed 1. A change in how many random numbers are drawn, or in which
  // order the columns and parts are visited, shows up here even if the range checks above still
  // pass.
  const std::vector<std::string> golden = {
      "20 96 208 00 49 32", "FF 0 160 50 49 68", "20 0 176 10 49 80",
      "FF 80 64 30 49 68",  "60 0 224 30 49 208", "FF 0 224 30 49 68",
  };
  EXPECT_EQ(rows, golden);
}

TEST_F(PatternLineEditorTest, HumanizeMovesValuesWithinTheAmount) {
  for (int row = 0; row < 16; ++row) {
    // Odd rows have a note but an empty volume. It counts as full volume, 0x80, when it is
    // humanized, so these rows end up with a written volume as well.
    Put(row, 0, NoteColumnOf(48, 0xFF, row % 2 ? "FF" : "80"));
  }
  Put(16, 0, NoteColumnOf(121));  // an empty volume without a note stays
  TBlockIterator block = Block(0, 17);
  // Limits the change to volumes, so no other part is moved.
  block.mParts = SubColumnMaskOf("00100000");
  Editor().HumanizePatternLines(8, 1, block, TMask::All());
  std::vector<std::string> volumes = Volumes(0, 17);
  for (int row = 0; row < 16; ++row) {
    // The lower bound is 0x80 - 8 = 0x78, and moves upwards are cut off at 0x80, which is why so
    // many golden values are "80". Comparing as text works because digits sort before the letters
    // A to F; a leftover "FF" would fail the upper bound.
    EXPECT_GE(volumes[row], "78") << row;
    EXPECT_LE(volumes[row], "80") << row;
  }
  EXPECT_EQ(volumes[16], "FF");
  // No amount to divide moves nothing.
  const std::vector<std::string> before = volumes;
  Editor().HumanizePatternLines(8, 0, block, TMask::All());
  EXPECT_EQ(Volumes(0, 17), before);
  const std::vector<std::string> golden = {"7F", "7D", "80", "80", "80", "80", "7B", "80",
                                           "78", "79", "80", "80", "80", "80", "80", "80", "FF"};
  EXPECT_EQ(volumes, golden);
}

TEST_F(PatternLineEditorTest, QuantizeMovesNotesAndTheirEndsOntoTheGrid) {
  struct TPlaced {
    int mRow, mColumn, mNote, mDelay;
  };
  struct TCase {
    const char* mWhat;
    bool mKeepLengths;
    int mGrid;
    std::vector<TPlaced> mBefore;
    std::vector<TPlaced> mAfter;  // every column 0..1 of rows 0..31 not listed is empty
  };
  const int off = TPatternLineNoteColumn::kNoteOff;
  // A position is row * 256 + delay, rounded to the nearest multiple of the grid: row 3 with 0x90
  // is 912 and goes to 1024, row 4, while 0x7F gives 895 and falls back to 768. With kept lengths
  // the note-off is placed by length instead: on grid 128 the note moves from 592 to 640, its
  // length of 176 ends at 816, row 3 with delay 0x30. A note-off that would share its note's line
  // goes to the start of the next line, or is left out if there is none.
  const std::vector<TCase> cases = {
      {"a late note moves to the next line", true, 256, {{3, 0, 48, 0x90}}, {{4, 0, 48, 0}}},
      {"an early note stays on its line", true, 256, {{3, 0, 48, 0x7F}}, {{3, 0, 48, 0}}},
      {"past the last line lands on the last line", true, 256, {{31, 0, 48, 0x90}}, {{31, 0, 48, 0}}},
      {"on the grid, only its note-off moves", false, 256, {{4, 0, 48, 0}, {6, 0, off, 0x90}},
       {{4, 0, 48, 0}, {7, 0, off, 0}}},
      {"a note-off follows into a fresh line", true, 256, {{2, 0, 48, 0xC0}, {3, 0, off, 0x10}},
       {{3, 0, 48, 0}, {4, 0, off, 0}}},
      {"a kept length counts from the note's new delay", true, 128, {{2, 0, 48, 0x50}, {3, 0, off, 0}},
       {{2, 0, 48, 0x80}, {3, 0, off, 0x30}}},
      {"a kept length never reaches past the last line", true, 256, {{30, 0, 48, 0x90}, {31, 0, off, 0xA0}},
       {{31, 0, 48, 0}}},
      {"a taken place pushes the note aside", true, 256, {{3, 0, 50, 0}, {2, 0, 48, 0xC0}},
       {{3, 0, 50, 0}, {3, 1, 48, 0}, {4, 1, off, 0}}},
  };
  for (const TCase& c : cases) {
    Phrase().ClearLines();
    for (const TPlaced& p : c.mBefore) {
      // Instrument, volume and panning are left empty, so only note and delay matter in the
      // comparison.
      Put(p.mRow, p.mColumn, NoteColumnOf(static_cast<uint8_t>(p.mNote), 0xFF, "FF", "FF", static_cast<uint8_t>(p.mDelay)));
    }
    TBlockIterator block = Block(0, 32);
    Editor().QuantizeNotesInPatternLines(c.mGrid, block, c.mKeepLengths, false, -1);
    std::vector<std::string> after;
    // Collects whatever is in the two columns, row by row, so a note left at its old place fails
    // the case too. Entries of mAfter therefore have to be listed in row, then column order;
    // mBefore can be in any order.
    for (int row = 0; row < 32; ++row) {
      for (int column = 0; column < 2; ++column) {
        const TPatternLineNoteColumn& n = NoteAt(row, column);
        if (!IsNoteColumnEmpty(n)) {
          after.push_back(std::to_string(row) + "/" + std::to_string(column) + " " + std::to_string(n.mNote) + " " +
                          std::to_string(n.mDelay));
        }
      }
    }
    std::vector<std::string> expected;
    for (const TPlaced& p : c.mAfter) {
      expected.push_back(std::to_string(p.mRow) + "/" + std::to_string(p.mColumn) + " " + std::to_string(p.mNote) +
                         " " + std::to_string(p.mDelay));
    }
    EXPECT_EQ(after, expected) << c.mWhat;
  }
}

// A container of two note columns at most: notes pushed aside stay inside it.
class TNarrowLineContainer : public TTestLineContainer {
public:
  TNarrowLineContainer() { InitTypeName(); }
  int MaxNoteColumns() const override { return 2; }
};

TEST_F(PatternLineEditorTest, QuantizeKeepsNotesInsideTheContainersColumns) {
  TNarrowLineContainer narrow;
  narrow.mNoteColumns = 2;
  for (int column = 0; column < 2; ++column) {
    // Reads the line back on each pass, so that adding column 1 keeps the note just stored in
    // column 0.
    TPatternLine line = narrow.GetLine(4);
    line.SetNoteColumn(column, NoteColumnOf(static_cast<uint8_t>(40 + column)), false);
    narrow.SetLine(4, line, false);
  }
  TPatternLine late;
  late.SetNoteColumn(0, NoteColumnOf(60, 0xFF, "FF", "FF", 0xC0), false);
  narrow.SetLine(3, late, false);
  TPatternLineEditor editor(nullptr);
  // The effect column range is empty, so only note columns are visited.
  TBlockIterator block(narrow, {0, 8}, {0, 2}, {0, 0});
  editor.QuantizeNotesInPatternLines(256, block, true, false, -1);
  EXPECT_EQ(narrow.GetLine(4).NoteColumnCount(), 2);
  // With no free column and none to add, the moved note replaces 41 in column 1 instead of opening
  // a third column.
  EXPECT_EQ(narrow.GetLine(4).NoteColumn(1).mNote, 60) << "the last column takes it";
  EXPECT_EQ(narrow.VisibleNoteColumns(), 2);
}

TEST_F(PatternLineEditorTest, TransposeChecksTheRangeFirstWhenAsked) {
  Put(0, 0, NoteColumnOf(115));
  Put(1, 0, NoteColumnOf(48));
  Put(2, 0, NoteColumnOf(TPatternLineNoteColumn::kNoteOff));
  Put(3, 1, NoteColumnOf(50, 3));
  TBlockIterator block = Block(0, 4);
  // 115 + 12 = 127 is above the highest note, 119. With the check on, one such note stops the
  // whole operation, so 48 and 50 don't move either.
  Editor().TransposeNotesInPatternLines(12, block, false, -1, true);
  EXPECT_EQ(Notes(0, 3), (std::vector<int>{115, 48, 120}));
  EXPECT_EQ(NoteAt(3, 1).mNote, 50);
  // Without the check each note is judged alone: 115 stays, 48 becomes 60 and 50 becomes 62. The
  // note-off is not a pitch and keeps its 120.
  Editor().TransposeNotesInPatternLines(12, block, false, -1, false);
  EXPECT_EQ(Notes(0, 3), (std::vector<int>{115, 60, 120}));
  EXPECT_EQ(NoteAt(3, 1).mNote, 62);
  Editor().TransposeNotesInPatternLines(-2, block, true, 3, true);
  EXPECT_EQ(Notes(0, 3), (std::vector<int>{115, 60, 120})) << "only instrument 3's notes";
  EXPECT_EQ(NoteAt(3, 1).mNote, 60);
}

TEST_F(PatternLineEditorTest, EachOperationIsOneNamedUndoStep) {
  struct TCase {
    const char* mName;
    std::function<void(TInstrumentPhraseEditor&, const TBlockIterator&)> mRun;
  };
  const std::vector<TCase> cases = {
      {"Clear Pattern Lines", [](auto& e, const auto& b) { e.ClearPatternLines(b, TMask::All()); }},
      {"Randomize Pattern Lines", [](auto& e, const auto& b) { e.RandomizePatternLines(b, TMask::All()); }},
      {"Flip Pattern Lines", [](auto& e, const auto& b) { e.FlipPatternLines(b, TMask::All()); }},
      {"Shrink Pattern Lines", [](auto& e, const auto& b) { e.ShrinkPatternLines(b, TMask::All()); }},
      {"Expand Pattern Lines", [](auto& e, const auto& b) { e.ExpandPatternLines(b, TMask::All()); }},
      {"Interpolate Pattern Lines", [](auto& e, const auto& b) { e.InterpolatePatternLines(b, TMask::All(), 1); }},
      {"Humanize Pattern Lines", [](auto& e, const auto& b) { e.HumanizePatternLines(8, 1, b, TMask::All()); }},
      {"Quantize Notes in Pattern Lines",
       [](auto& e, const auto& b) { e.QuantizeNotesInPatternLines(128, b, true, false, -1); }},
      {"Transpose Notes in Pattern Lines",
       [](auto& e, const auto& b) { e.TransposeNotesInPatternLines(3, b, false, -1, false); }},
  };
  for (int row = 0; row < 12; ++row) {
    Put(row, row % 3, NoteColumnOf(static_cast<uint8_t>(40 + row), 0xFF, row % 2 ? "30" : "70", "FF",
                                   static_cast<uint8_t>(row * 20), "0A", static_cast<uint8_t>(row * 7)));
    // These values fall by one a line, from 0x80 to 0x75. A straight interpolation would write
    // back the same numbers, so the interpolate case uses curve 1 to make a visible change.
    PutEffect(row, 0, "0D", static_cast<uint8_t>(0x80 - row));
  }
  const std::string before = LinesText();
  for (const TCase& c : cases) {
    // Drops the steps of the setup and of earlier cases, so the count below belongs to this
    // operation alone.
    mpSong->ClearUndoHistory();
    {
      // The inner block closes the scope before anything is checked, so the step is complete when
      // it is counted and undone.
      const TManeuverScope step(mpSong.Get());
      // Passed as a whole container so that shrink and expand may change the phrase length too.
      // Undo then has to restore the length along with the lines.
      c.mRun(Editor(), Block(0, 12, true));
    }
    // An operation that changed nothing would make the undo comparison pass without proving
    // anything, so the test stops here in that case.
    ASSERT_NE(LinesText(), before) << c.mName;
    EXPECT_EQ(UndoStepCount(*mpSong), 1) << c.mName;
    EXPECT_EQ(SongUtf8(mpSong->UndoChain().UndoName()), c.mName);
    // Also brings back the starting lines for the next case, as the phrase is filled only once.
    mpSong->Undo();
    EXPECT_EQ(LinesText(), before) << c.mName;
    EXPECT_EQ(Phrase().NumberOfLines(), 32) << c.mName;
  }
  // A caller that named the step keeps its name.
  {
    const TManeuverScope step(mpSong.Get());
    // Named before the operation runs: the editor's own name, "Flip Pattern Lines", must not
    // replace it.
    mpSong->SetManeuverName(TString(u"Flip in Phrase"), 0.0f);
    Editor().FlipPatternLines(Block(0, 12), TMask::All());
  }
  EXPECT_EQ(SongUtf8(mpSong->UndoChain().UndoName()), "Flip in Phrase");
}
