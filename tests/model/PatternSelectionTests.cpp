// Selections inside line containers: snapping to whole fields, growing from the anchor,
// whole columns and tracks, clamping, comparing and containment, and the sub-column masks of
// a position range.

#include "model/pattern/PatternSelection.h"
#include "tests/model/LineContainerTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// first/last track, column, position, row.
struct TRanges {
  // The order matters, because RangesOf and the expected values in the cases fill these members by
  // position.
  int mFirstTrack, mLastTrack, mFirstColumn, mLastColumn, mFirstPosition, mLastPosition, mFirstRow, mLastRow;
  bool operator==(const TRanges&) const = default;
};

// Leaves out the anchor, so the cases compare the covered area and not the way it was drawn.
TRanges RangesOf(const TPatternSelection& s) {
  return {s.mFirstTrack,    s.mLastTrack,    s.mFirstColumn, s.mLastColumn,
          s.mFirstPosition, s.mLastPosition, s.mFirstRow,    s.mLastRow};
}

std::string Text(const TRanges& r) {
  return "tracks " + std::to_string(r.mFirstTrack) + ".." + std::to_string(r.mLastTrack) + " columns " +
         std::to_string(r.mFirstColumn) + ".." + std::to_string(r.mLastColumn) + " positions " +
         std::to_string(r.mFirstPosition) + ".." + std::to_string(r.mLastPosition) + " rows " +
         std::to_string(r.mFirstRow) + ".." + std::to_string(r.mLastRow);
}

// Flag 0 is the leftmost character.
std::string MaskText(const TPatternSubColumnMask& mask) {
  std::string text;
  for (int i = 0; i < TPatternSubColumnMask::kCount; ++i) {
    text += mask[i] ? '1' : '0';
  }
  return text;
}

}  // namespace

// Two note columns with instrument and volume shown (5 positions each), two effect columns,
// 16 rows.
class PatternSelectionTest : public LineContainerTest {
protected:
  // The base class sets up first. Columns 0 and 1 are then note columns and 2 and 3 effect
  // columns. In a note column position 0 is the note, 1..2 the instrument and 3..4 the volume; in
  // an effect column 0..1 and 2..3 are the two fields.
  void SetUp() override {
    LineContainerTest::SetUp();
    mContainer.mLineCount = 16;
    mContainer.mNoteColumns = 2;
    mContainer.mEffectColumns = 2;
    mContainer.mInstrument = true;
    mContainer.mVolume = true;
    mContainer.mPanning = false;
  }
  // The same container is passed for whatever track number a case names, so each track has the
  // same layout.
  TTestLineContainer mContainer;
};

TEST_F(PatternSelectionTest, SelectionsCoverWholeFieldsAndGrowFromTheAnchor) {
  const TTestLineContainer& c = mContainer;
  struct TCase {
    const char* mWhat;
    // Runs on a newly made selection, so a case depends on no other and may start from the unset
    // state.
    std::function<void(TPatternSelection&)> mMake;
    TRanges mExpected;
  };
  const std::vector<TCase> cases = {
      {"begin on the instrument's second digit", [&](TPatternSelection& s) { s.Begin(c, 0, 3, 1, 2); },
       {0, 0, 1, 1, 1, 2, 3, 3}},
      {"begin on the volume's first digit", [&](TPatternSelection& s) { s.Begin(c, 0, 3, 1, 3); },
       {0, 0, 1, 1, 3, 4, 3, 3}},
      {"begin on the note", [&](TPatternSelection& s) { s.Begin(c, 0, 3, 0, 0); }, {0, 0, 0, 0, 0, 0, 3, 3}},
      {"begin on an effect value's second digit", [&](TPatternSelection& s) { s.Begin(c, 0, 3, 2, 3); },
       {0, 0, 2, 2, 2, 3, 3, 3}},
      {"begin on a whole column", [&](TPatternSelection& s) { s.Begin(c, 0, 3, 0, -1); }, {0, 0, 0, 0, 0, 0, 3, 3}},
      {"a whole column extended to a later whole column",
       [&](TPatternSelection& s) {
         // Position -1 stands for the whole column. Extending to column 2 this way takes it up to
         // its last position, 3.
         s.Begin(c, 0, 3, 0, -1);
         s.Extend(c, 0, 9, 2, -1);
       },
       {0, 0, 0, 2, 0, 3, 3, 9}},
      {"a whole column extended to an earlier whole column, rows upwards",
       [&](TPatternSelection& s) {
         // Columns and rows are put in order separately from the anchor: columns 2 and 1 become
         // 1..2, rows 8 and 2 become 2..8.
         s.Begin(c, 0, 8, 2, -1);
         s.Extend(c, 0, 2, 1, -1);
       },
       {0, 0, 1, 2, 0, 0, 2, 8}},
      {"inside one column, forwards",
       [&](TPatternSelection& s) {
         // Both ends snap outwards to their fields: position 1 covers 1..2 and position 3 covers
         // 3..4, together 1..4.
         s.Begin(c, 0, 3, 1, 1);
         s.Extend(c, 0, 3, 1, 3);
       },
       {0, 0, 1, 1, 1, 4, 3, 3}},
      {"inside one column, backwards keeps the anchor's field",
       [&](TPatternSelection& s) {
         // The anchor's field is 3..4 and the new end is 0. The anchor's second digit stays
         // selected, giving 0..4 and not 0..3.
         s.Begin(c, 0, 3, 1, 4);
         s.Extend(c, 0, 3, 1, 0);
       },
       {0, 0, 1, 1, 0, 4, 3, 3}},
      {"a whole-column anchor extended inside its own column",
       [&](TPatternSelection& s) {
         // An anchor on the whole column counts from position 0, so ending on the instrument's
         // second digit gives 0..2.
         s.Begin(c, 0, 3, 1, -1);
         s.Extend(c, 0, 5, 1, 2);
       },
       {0, 0, 1, 1, 0, 2, 3, 5}},
      {"onto a later track", [&](TPatternSelection& s) {
         // Across tracks the first column and position belong to the first track and the last ones
         // to the last track. They are not sorted, so first column 1 with last column 0 is a valid
         // selection.
         s.Begin(c, 0, 3, 1, 1);
         s.Extend(c, 2, 6, 0, 3);
       },
       {0, 2, 1, 0, 1, 4, 3, 6}},
      {"whole tracks end in the last effect column",
       [&](TPatternSelection& s) { s.SelectTracks(c, 1, 2, 4, 7); }, {1, 2, 0, 3, 0, 3, 4, 7}},
      {"one whole track, all rows", [&](TPatternSelection& s) { s.SelectTrack(c, 0); }, {0, 0, 0, 3, 0, 3, 0, 15}},
      {"one whole note column", [&](TPatternSelection& s) { s.SelectColumn(c, 0, 1); }, {0, 0, 1, 1, 0, 4, 0, 15}},
      {"one whole effect column over rows", [&](TPatternSelection& s) { s.SelectColumnRows(c, 0, 3, 2, 5); },
       {0, 0, 3, 3, 0, 3, 2, 5}},
      {"effect field at position 3", [&](TPatternSelection& s) { s.SelectFieldRows(c, 2, 3, 0, 4); },
       {0, 0, 2, 2, 2, 3, 0, 4}},
      {"effect field at position 0", [&](TPatternSelection& s) { s.SelectFieldRows(c, 2, 0, 0, 4); },
       {0, 0, 2, 2, 0, 1, 0, 4}},
      {"note field at position 2", [&](TPatternSelection& s) { s.SelectField(c, 0, 2); }, {0, 0, 0, 0, 1, 2, 0, 15}},
      {"note field at position 0", [&](TPatternSelection& s) { s.SelectField(c, 0, 0); }, {0, 0, 0, 0, 0, 0, 0, 15}},
      {"clamped into 16 rows, tracks to 0",
       [&](TPatternSelection& s) {
         // The clamp works on each range: tracks 2..3 become 0, row 40 becomes 15, column 9
         // becomes 3, and position 7 becomes 3, the end of an effect column.
         s.SelectTracks(c, 2, 3, 10, 40);
         s.mLastColumn = 9;
         s.mLastPosition = 7;
         s.ClampTo(c);
       },
       {0, 0, 0, 3, 0, 3, 10, 15}},
      {"an empty selection is not clamped",
       [&](TPatternSelection& s) {
         // The tracks are still -1, so the selection counts as empty although rows and a column
         // were written by hand, and the clamp leaves these values alone.
         s.mFirstRow = 10;
         s.mLastRow = 40;
         s.mLastColumn = 9;
         s.ClampTo(c);
       },
       {-1, -1, -1, 9, 0, 0, 10, 40}},
      {"cleared", [&](TPatternSelection& s) {
         // Clearing puts tracks, columns and rows back to -1 but leaves the positions 0..3, so
         // positions say nothing about whether a selection is set.
         s.SelectTrack(c, 0);
         s.Clear();
       },
       {-1, -1, -1, -1, 0, 3, -1, -1}},
  };
  for (const TCase& testCase : cases) {
    TPatternSelection selection;
    testCase.mMake(selection);
    EXPECT_EQ(RangesOf(selection), testCase.mExpected)
        << testCase.mWhat << ": " << Text(RangesOf(selection)) << " instead of " << Text(testCase.mExpected);
  }
}

TEST_F(PatternSelectionTest, AnchorsAreNotComparedAndContainmentFollowsTheCorners) {
  TPatternSelection first;
  first.Begin(mContainer, 0, 2, 0, 0);
  first.Extend(mContainer, 1, 6, 1, 3);
  TPatternSelection second;
  // Draws the same area from the opposite corner. Both ends snap to the same fields, so the ranges
  // match while the anchors lie in different tracks.
  second.Begin(mContainer, 1, 6, 1, 3);
  second.Extend(mContainer, 0, 2, 0, 0);
  EXPECT_NE(first.mAnchorTrack, second.mAnchorTrack);
  EXPECT_TRUE(first.Equals(second)) << Text(RangesOf(first)) << " / " << Text(RangesOf(second));
  second.mLastRow = 7;
  EXPECT_FALSE(first.Equals(second));

  // Tracks 0..1, rows 2..6, from (track 0, column 0, position 0) to (track 1, column 1, position 4).
  struct TCase {
    int mTrack, mRow, mColumn, mPosition;
    bool mInside;
  };
  // Rows limit both tracks alike, while columns are limited only at the outer corners. Column 3 on
  // track 0 is inside because the selection runs on into track 1; on track 1 it ends at column 1,
  // position 4.
  const std::vector<TCase> cases = {
      {0, 2, 0, 0, true},  {0, 6, 3, 3, true},  {1, 4, 1, 4, true}, {1, 4, 1, 5, false},
      {1, 4, 2, 0, false}, {0, 1, 0, 0, false}, {0, 7, 1, 1, false}, {2, 4, 0, 0, false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(first.Contains(c.mTrack, c.mRow, c.mColumn, c.mPosition), c.mInside)
        << c.mTrack << "/" << c.mRow << "/" << c.mColumn << "/" << c.mPosition;
  }
  first.Clear();
  EXPECT_FALSE(first.IsSet());
  EXPECT_FALSE(first.Contains(0, 2, 0, 0));
}

TEST_F(PatternSelectionTest, SubColumnRangesRunThroughMiddleColumns) {
  TPatternSelection selection;
  // Position 3 snaps to 3..4 and the end at column 2, position 1 to 0..1.
  selection.Begin(mContainer, 0, 0, 0, 3);
  selection.Extend(mContainer, 0, 4, 2, 1);
  // Where the selection runs on past a column, the second number is that column's position count,
  // 5 here. In the last selected column it is the last selected position, 1.
  EXPECT_EQ(selection.GetSubColumnRange(mContainer, 0, 0), std::make_pair(3, 5));
  EXPECT_EQ(selection.GetSubColumnRange(mContainer, 0, 1), std::make_pair(0, 5));
  EXPECT_EQ(selection.GetSubColumnRange(mContainer, 0, 2), std::make_pair(0, 1));
  // Column 3 lies behind the selection and yields its full range, so the result does not tell
  // whether a column is selected.
  EXPECT_EQ(selection.GetSubColumnRange(mContainer, 0, 3), std::make_pair(0, 4));
}

TEST_F(PatternSelectionTest, PositionRangesGiveTheMasksOfTheirParts) {
  struct TCase {
    const char* mWhat;
    bool mInstrument, mVolume, mPanning, mDelay, mEffects;
    // Positions count the shown fields alone. With all shown there are 13, the note and six fields
    // of two digits, hence 0..12.
    int mFirst, mLast;
    const char* mExpected;  // flags 0..7
  };
  // A field's flag depends on its first digit being in the range: 2..2 touches just the
  // instrument's second digit and gives no flag, while 1..1 on the volume's first digit is enough.
  // Flag 7 stays 0 throughout.
  const std::vector<TCase> cases = {
      {"note and instrument shown, 0..2", true, false, false, false, false, 0, 2, "11000000"},
      {"note and instrument shown, 2..2", true, false, false, false, false, 2, 2, "00000000"},
      {"all shown, everything", true, true, true, true, true, 0, 12, "11111110"},
      {"volume first digit without instrument", false, true, true, false, false, 1, 1, "00100000"},
      {"panning after instrument and volume", true, true, true, false, false, 5, 6, "00010000"},
      {"sample effect value only", true, true, false, false, true, 7, 8, "00000010"},
      {"hidden parts never", false, false, false, false, false, 0, 12, "10000000"},
  };
  for (const TCase& c : cases) {
    // Each case sets all five switches, so nothing carries over from the one before. Hiding a
    // field moves the later ones forward: without the instrument, the volume starts at 1 instead
    // of 3.
    mContainer.mInstrument = c.mInstrument;
    mContainer.mVolume = c.mVolume;
    mContainer.mPanning = c.mPanning;
    mContainer.mDelay = c.mDelay;
    mContainer.mSampleEffects = c.mEffects;
    EXPECT_EQ(MaskText(NoteColumnMaskForRange(mContainer, c.mFirst, c.mLast)), c.mExpected) << c.mWhat;
  }
  // Effect columns have a fixed layout, so no container is needed. Range 1..3 misses the first
  // digit of the first field and therefore sets the flag of the second field alone.
  EXPECT_EQ(MaskText(EffectColumnMaskForRange(1, 3)), "00000010");
  EXPECT_EQ(MaskText(EffectColumnMaskForRange(0, 1)), "00000100");
  EXPECT_EQ(MaskText(EffectColumnMaskForRange(0, 3)), "00000110");
}
