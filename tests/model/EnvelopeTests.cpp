/*
 * Checks how an envelope stores, edits, evaluates, saves and announces its points, largely through
 * small tables of inputs and expected results. MakeEnvelope appends points exactly as given, while
 * AddPoint and AddPoints apply the quanta, so the choice between them decides what a test starts
 * from. Results are compared as compact point texts, which show order, time, value and any nonzero
 * curve at once. Observers are attached before the operation under test, count its events and keep
 * the snapshot, and are detached before they go out of scope. Undo and file tests wrap the
 * envelope in a TEnvelopeTestRoot, since those services belong to the root.
 */
#include "base/files/File.h"
#include "base/text/ReadableException.h"
#include "document/UndoChain.h"
#include "model/devices/EnvelopeData.h"
#include "model/devices/EnvelopeEvaluation.h"
#include "tests/model/EnvelopeTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using TMode = TEnvelope::TPlayMode;

// Here -1 stands for "no position" in the selection and for "no point" in a query: GetPointAt on a
// time without a point returns {-1, -1, 0} instead of failing. The two name lists also fix the
// order of the enum texts.
TEST_F(EnvelopeTest, ANewEnvelopeHasItsDefaults) {
  const TPtr<TEnvelope> envelope(new TEnvelope());
  EXPECT_EQ(envelope->mPlayMode.EnumValue(), TEnvelope::kLines);
  EXPECT_EQ(envelope->mLength.Value(), 1);
  EXPECT_EQ(envelope->mValueQuantum.Value(), 0.0f);
  EXPECT_EQ(envelope->mPolarity.EnumValue(), TEnvelope::kUnipolar);
  EXPECT_EQ(envelope->PointCount(), 0);
  EXPECT_EQ(envelope->TimeQuantum(), 1);
  EXPECT_EQ(envelope->Selection()->mCursorPos.Value(), -1);
  EXPECT_EQ(envelope->Selection()->mRangePos.Value(), -1);
  EXPECT_EQ(envelope->Selection()->mAnchorPos, -1);
  EXPECT_EQ(envelope->GetPointAt(0), TEnvelopePoint(-1, -1.0f, 0.0f));
  EXPECT_EQ(EnvelopeNames(envelope->mPlayMode.GetValueNames()), "Points,Lines,Curves");
  EXPECT_EQ(EnvelopeNames(envelope->mPolarity.GetValueNames()), "Unipolar,Bipolar");
}

// A time quantum of 1 leaves times alone, even -5 or 20 in a length of 10. Other quanta round to
// the nearest multiple, halves upward, within the length: with 4, time 6 becomes 8 and 20 becomes
// 8, the last multiple of 4 before 10. A value quantum of 0 keeps 1.7 as it is; 0.25 rounds and
// limits to 0..1, so 1.7 becomes 1 and 0.375 becomes 0.5.
TEST_F(EnvelopeTest, AddedPointsAreQuantizedInTimeAndValue) {
  struct TQuantizeCase {
    int mTimeQuantum;
    float mValueQuantum;
    int mTime;
    float mValue;
    int mStoredTime;
    float mStoredValue;
  };
  const std::vector<TQuantizeCase> cases{
      {1, 0.0f, -5, 0.5f, -5, 0.5f}, {1, 0.0f, 20, 0.5f, 20, 0.5f},  {4, 0.0f, -5, 0.5f, 0, 0.5f},
      {4, 0.0f, 20, 0.5f, 8, 0.5f},  {4, 0.0f, 6, 0.5f, 8, 0.5f},    {4, 0.0f, 5, 0.5f, 4, 0.5f},
      {4, 0.0f, 1, 0.5f, 0, 0.5f},   {1, 0.0f, 3, 1.7f, 3, 1.7f},    {1, 0.25f, 3, 1.7f, 3, 1.0f},
      {1, 0.25f, 3, 0.3f, 3, 0.25f}, {1, 0.25f, 3, 0.375f, 3, 0.5f}, {1, 0.25f, 3, -0.2f, 3, 0.0f},
      {0, 0.0f, 20, 0.5f, 9, 0.5f},  {3, 0.0f, 8, 0.5f, 9, 0.5f},    {3, 0.0f, 11, 0.5f, 9, 0.5f},
  };
  for (const TQuantizeCase& testCase : cases) {
    const TPtr<TEnvelope> envelope(new TEnvelope());
    // Length and quanta must be set before the point is added, because they decide where it lands:
    // with quantum 0, time 20 is stored as 9, one less than the length.
    envelope->mLength = 10;
    envelope->SetTimeQuantum(testCase.mTimeQuantum);
    envelope->SetValueQuantum(testCase.mValueQuantum);
    // The curve 0.25 comes back unchanged in each case, so quantizing touches time and value but
    // not the curve.
    envelope->AddPoint(testCase.mTime, testCase.mValue, 0.25f);
    ASSERT_EQ(envelope->PointCount(), 1);
    EXPECT_EQ(envelope->PointAt(0), TEnvelopePoint(testCase.mStoredTime, testCase.mStoredValue, 0.25f))
        << testCase.mTimeQuantum << " " << testCase.mValueQuantum << " " << testCase.mTime << " "
        << testCase.mValue;
  }
}

// The time acts as the key of a point when editing: adding or moving onto an occupied time
// replaces the point there. Each step builds on the list left by the one before, so the order of
// the calls matters.
TEST_F(EnvelopeTest, PointsAreAddedInOrderReplacedMovedAndDeleted) {
  const TPtr<TEnvelope> envelope = MakeEnvelope(16, TEnvelope::kLines, {});
  envelope->AddPoint(8, 0.8f, 0.0f);
  envelope->AddPoint(2, 0.2f, 0.0f);
  envelope->AddPoint(5, 0.5f, 0.0f);
  // Time 5 is already taken, so both value and curve are replaced and the count stays at three.
  envelope->AddPoint(5, 0.6f, 0.5f);
  EXPECT_EQ(EnvelopePointsText(*envelope), "2:0.2 5:0.6:0.5 8:0.8");
  // The moved point takes its value and curve along and overwrites 8:0.8 at the destination.
  envelope->MovePoint(5, 8);
  EXPECT_EQ(EnvelopePointsText(*envelope), "2:0.2 8:0.6:0.5");
  envelope->MovePoint(3, 4);  // no point there
  // The batch is given out of order, and its points still land sorted by time among the existing
  // ones.
  envelope->AddPoints({TEnvelopePoint(12, 1.0f), TEnvelopePoint(5, 0.5f)});
  EXPECT_EQ(EnvelopePointsText(*envelope), "2:0.2 5:0.5 8:0.6:0.5 12:1");
  // The end of DeletePoints is exclusive: 5 and 8 go, 12 stays.
  envelope->DeletePoints(5, 12);
  EXPECT_EQ(EnvelopePointsText(*envelope), "2:0.2 12:1");
  envelope->AddPoints({TEnvelopePoint(5, 0.5f), TEnvelopePoint(8, 0.8f)});
  // Clear, unlike DeletePoints, includes its end, so the point at 12 goes as well.
  envelope->Clear(5, 12);
  EXPECT_EQ(EnvelopePointsText(*envelope), "2:0.2");
  // Deleting at a time without a point is allowed and changes nothing; the point at 2 is left for
  // the next call.
  envelope->DeletePoint(3);
  envelope->DeletePoint(2);
  EXPECT_EQ(envelope->PointCount(), 0);
  envelope->AddPoints({TEnvelopePoint(1, 0.1f), TEnvelopePoint(3, 0.3f)});
  envelope->DeleteAllPoints();
  EXPECT_EQ(envelope->PointCount(), 0);
}

// The point at 12 lies beyond the length of 10 on purpose: lookups by time still find it, while
// HasPointsInLength ignores such points.
TEST_F(EnvelopeTest, QueriesFindPointsByTime) {
  const TPtr<TEnvelope> envelope = MakeEnvelope(
      10, TEnvelope::kLines, {TEnvelopePoint(2, 0.2f), TEnvelopePoint(5, 0.5f), TEnvelopePoint(12, 1.0f)});
  struct THeldCase {
    int mTime;
    float mValue;
    int mPointTime;
    int mLowerBound;
  };
  // HeldPointAt gives the last point at or before the time, or the first point when the time lies
  // before it. LowerBound gives the index of the first point at or after the time: 4 and 5 both
  // give 1, and 30 gives 3, the point count, as nothing follows.
  for (const THeldCase testCase :
       {THeldCase{0, 0.2f, 2, 0}, THeldCase{2, 0.2f, 2, 0}, THeldCase{4, 0.2f, 2, 1},
        THeldCase{5, 0.5f, 5, 1}, THeldCase{9, 0.5f, 5, 2}, THeldCase{30, 1.0f, 12, 3}}) {
    int pointTime = 0;
    EXPECT_FLOAT_EQ(envelope->HeldPointAt(testCase.mTime, &pointTime), testCase.mValue) << testCase.mTime;
    EXPECT_EQ(pointTime, testCase.mPointTime) << testCase.mTime;
    EXPECT_EQ(envelope->LowerBound(testCase.mTime), testCase.mLowerBound) << testCase.mTime;
  }
  EXPECT_EQ(envelope->IndexOfPoint(5), 1);
  EXPECT_EQ(envelope->IndexOfPoint(6), -1);
  EXPECT_TRUE(envelope->HasPointAt(12));
  EXPECT_EQ(envelope->GetPointAt(12), TEnvelopePoint(12, 1.0f));
  EXPECT_TRUE(envelope->HasPointsInLength());
  // The deque starts with a stray point to show that CopyPoints replaces the contents: three
  // points come back, not four.
  std::deque<TEnvelopePoint> copied{TEnvelopePoint(99, 0.0f)};
  envelope->CopyPoints(copied);
  EXPECT_EQ(copied.size(), 3u);
  // The length is an exclusive bound, so a point at 10 in a length of 10 is not inside.
  EXPECT_FALSE(MakeEnvelope(10, TEnvelope::kLines, {TEnvelopePoint(10, 0.1f)})->HasPointsInLength());
  // Starts at 0 so that the expected -1 proves HeldPointAt writes the time even when there is no
  // point.
  int none = 0;
  EXPECT_EQ(MakeEnvelope(10, TEnvelope::kLines, {})->HeldPointAt(3, &none), -1.0f);
  EXPECT_EQ(none, -1);
}

// ValueAt takes a whole time plus a fraction. Without points it gives -1, and a single point
// beyond the length gives its value before its time but -1 after it.
TEST_F(EnvelopeTest, ValuesBetweenPointsFollowThePlayMode) {
  // Curve 1 raises the position within the segment to the power 17, so halfway gives about 7.6e-6.
  // That is still above the tolerance of 1e-6 used below, so a result of plain 0 would fail.
  const double curvedHalf = std::pow(0.5, 17.0);
  struct TValueCase {
    const char* mWhat;
    TMode mMode;
    int mLength;
    std::vector<TEnvelopePoint> mPoints;
    int mTime;
    float mFraction;
    double mExpected;
  };
  // In lines mode time 2 with fraction 0.5 is 2.5 of 10 units, hence 0.25. In points mode any step
  // toward the next time looks there, so time 0 with fraction 0.5 already gives the 0.8 stored at
  // time 1. Of two points at one time, the later in the list starts the following segment.
  const std::vector<TValueCase> cases{
      {"empty", TEnvelope::kLines, 10, {}, 3, 0.0f, -1.0},
      {"one point beyond the length, after it",
       TEnvelope::kLines,
       10,
       {TEnvelopePoint(12, 0.4f)},
       15,
       0.0f,
       -1.0},
      {"one point at the length, after it",
       TEnvelope::kLines,
       10,
       {TEnvelopePoint(10, 0.4f)},
       11,
       0.0f,
       -1.0},
      {"one point beyond the length, before it",
       TEnvelope::kLines,
       10,
       {TEnvelopePoint(12, 0.4f)},
       5,
       0.0f,
       0.4},
      {"one point inside, after it", TEnvelope::kLines, 10, {TEnvelopePoint(3, 0.4f)}, 8, 0.0f, 0.4},
      {"points: held",
       TEnvelope::kPoints,
       10,
       {TEnvelopePoint(0, 0.2f), TEnvelopePoint(1, 0.8f)},
       0,
       0.0f,
       0.2},
      {"points: a fraction looks at the next time",
       TEnvelope::kPoints,
       10,
       {TEnvelopePoint(0, 0.2f), TEnvelopePoint(1, 0.8f)},
       0,
       0.5f,
       0.8},
      {"points: empty", TEnvelope::kPoints, 10, {}, 0, 0.5f, -1.0},
      {"lines: straight",
       TEnvelope::kLines,
       16,
       {TEnvelopePoint(0, 0.0f), TEnvelopePoint(10, 1.0f)},
       5,
       0.0f,
       0.5},
      {"lines: with a fraction",
       TEnvelope::kLines,
       16,
       {TEnvelopePoint(0, 0.0f), TEnvelopePoint(10, 1.0f)},
       2,
       0.5f,
       0.25},
      {"lines: before the first point",
       TEnvelope::kLines,
       16,
       {TEnvelopePoint(4, 0.3f), TEnvelopePoint(10, 1.0f)},
       1,
       0.0f,
       0.3},
      {"lines: the last value holds",
       TEnvelope::kLines,
       5,
       {TEnvelopePoint(0, 0.0f), TEnvelopePoint(10, 0.7f)},
       20,
       0.0f,
       0.7},
      {"lines: curve 1",
       TEnvelope::kLines,
       16,
       {TEnvelopePoint(0, 0.0f, 1.0f), TEnvelopePoint(10, 1.0f)},
       5,
       0.0f,
       curvedHalf},
      {"lines: curve -1",
       TEnvelope::kLines,
       16,
       {TEnvelopePoint(0, 0.0f, -1.0f), TEnvelopePoint(10, 1.0f)},
       5,
       0.0f,
       1.0 - curvedHalf},
      {"lines: two points at one time",
       TEnvelope::kLines,
       16,
       {TEnvelopePoint(0, 0.1f), TEnvelopePoint(4, 0.6f), TEnvelopePoint(4, 0.9f)},
       5,
       0.0f,
       0.9},
      // Curves: a one-sided start tangent next to the first point, tangents per time unit.
      {"curves: next to the first point",
       TEnvelope::kCurves,
       40,
       {TEnvelopePoint(0, 0.0f), TEnvelopePoint(10, 0.2f), TEnvelopePoint(20, 0.6f),
        TEnvelopePoint(30, 1.0f)},
       15,
       0.0f,
       0.4},
      {"curves: at a point",
       TEnvelope::kCurves,
       40,
       {TEnvelopePoint(0, 0.0f), TEnvelopePoint(10, 0.2f), TEnvelopePoint(20, 0.6f),
        TEnvelopePoint(30, 1.0f)},
       20,
       0.0f,
       0.6},
  };
  for (const TValueCase& testCase : cases) {
    // The points have to be appended as given: AddPoint would replace the first of the two points
    // at time 4, and that case would test nothing.
    const TPtr<TEnvelope> envelope = MakeEnvelope(testCase.mLength, testCase.mMode, testCase.mPoints);
    EXPECT_NEAR(envelope->ValueAt(testCase.mTime, testCase.mFraction), testCase.mExpected, 1e-6)
        << testCase.mWhat;
  }
}

// The two evaluators differ in the segment after the first one. Halfway, the Hermite curve is the
// mean of both ends plus an eighth of the start tangent minus the end tangent. The end tangent is
// 0.04 for both, so the table gives 0.4 + (0.03 - 0.04) / 8 = 0.39875 and ValueAt gives 0.4. The
// tangents are not multiplied by the segment's 10 units.
TEST_F(EnvelopeTest, TheTableUsesCentredCurveTangentsWhereValueAtDoesNot) {
  const std::vector<TEnvelopePoint> points{TEnvelopePoint(0, 0.0f), TEnvelopePoint(10, 0.2f),
                                           TEnvelopePoint(20, 0.6f), TEnvelopePoint(30, 1.0f)};
  const TPtr<TEnvelope> envelope = MakeEnvelope(40, TEnvelope::kCurves, points);
  std::vector<float> table;
  // Resolution -1 means one cell per time unit. The result is the cell of the first point, and the
  // table ends at the last point: times 0 to 30 make 31 cells.
  EXPECT_EQ(RenderEnvelopeTable(points, 40, TEnvelope::kCurves, table, -1), 0);
  ASSERT_EQ(table.size(), 31u);
  // Start tangent 0.03 (from point 0 to point 20) in the table, 0.04 (point 10 to 20) in ValueAt.
  EXPECT_NEAR(table[15], 0.39875, 1e-6);
  EXPECT_NEAR(envelope->ValueAt(15, 0.0f), 0.4, 1e-6);
  EXPECT_FLOAT_EQ(table.front(), 0.0f);
  EXPECT_FLOAT_EQ(table.back(), 1.0f);
}

// A table covers the cells from the first point to the last one inside the length, and the return
// value says where it starts. Without points the table is emptied and the result is the number of
// cells, taken from the resolution or else the length.
TEST_F(EnvelopeTest, TablesHoldTheLargestValueOfEachCell) {
  struct TTableCase {
    const char* mWhat;
    TMode mMode;
    int mLength;
    std::vector<TEnvelopePoint> mPoints;
    int mResolution;
    int mResult;
    std::vector<float> mTable;
  };
  // With length 10 and resolution 5 a cell spans two units, so points at 2 and 6 fill cells 1 to
  // 3. Cell 2 covers times 4 and 5 and holds 0.75 rather than 0.5. The first cell holds 0, the
  // value at the first point. With one point at 5 and resolution 4, the cell is 5 * 4 / 10 = 2.
  const std::vector<TTableCase> cases{
      {"no points", TEnvelope::kLines, 10, {}, -1, 10, {}},
      {"no points, resolution 4", TEnvelope::kLines, 10, {}, 4, 4, {}},
      {"one point", TEnvelope::kLines, 10, {TEnvelopePoint(5, 0.3f)}, 4, 2, {0.3f}},
      {"lines per unit",
       TEnvelope::kLines,
       10,
       {TEnvelopePoint(2, 0.0f), TEnvelopePoint(6, 1.0f)},
       -1,
       2,
       {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
      {"lines, two units per cell",
       TEnvelope::kLines,
       10,
       {TEnvelopePoint(2, 0.0f), TEnvelopePoint(6, 1.0f)},
       5,
       1,
       {0.0f, 0.75f, 1.0f}},
      {"points, one beyond the length",
       TEnvelope::kPoints,
       8,
       {TEnvelopePoint(0, 0.3f), TEnvelopePoint(4, 0.7f), TEnvelopePoint(9, 1.0f)},
       -1,
       0,
       {0.3f, 0.3f, 0.3f, 0.3f, 0.7f}},
      {"every point beyond the length",
       TEnvelope::kLines,
       4,
       {TEnvelopePoint(5, 0.3f), TEnvelopePoint(6, 0.7f)},
       -1,
       -1,
       {9.0f}},
      {"resolution 0: one cell", TEnvelope::kLines, 10, {TEnvelopePoint(2, 0.0f), TEnvelopePoint(6, 1.0f)}, 0, 0,
       {1.0f}},
      {"a length of 0 counts as 1", TEnvelope::kLines, 0, {TEnvelopePoint(0, 0.2f), TEnvelopePoint(3, 0.9f)}, -1, 0,
       {0.2f}},
  };
  for (const TTableCase& testCase : cases) {
    // The 9 marks an untouched table: it must vanish when there are no points, but survive when
    // all points lie beyond the length and the result is -1.
    std::vector<float> table{9.0f};
    EXPECT_EQ(
        RenderEnvelopeTable(testCase.mPoints, testCase.mLength, testCase.mMode, table, testCase.mResolution),
        testCase.mResult)
        << testCase.mWhat;
    // This has to stop the test on a mismatch, because the loop below indexes the expected table
    // with the actual size.
    ASSERT_EQ(table.size(), testCase.mTable.size()) << testCase.mWhat;
    for (std::size_t i = 0; i < table.size(); ++i) {
      EXPECT_FLOAT_EQ(table[i], testCase.mTable[i]) << testCase.mWhat << " cell " << i;
    }
  }
}

// ApplyCurve bends a position in 0..1. Curve 0 returns it unchanged, and a negative curve mirrors
// the positive one: curve 1 takes 0.5 down to 0.5^17, curve -1 takes it up to 1 - 0.5^17.
TEST_F(EnvelopeTest, CurvesBendTheirSegments) {
  EXPECT_DOUBLE_EQ(ApplyCurve(0.3, 0.0), 0.3);
  EXPECT_DOUBLE_EQ(ApplyCurve(0.5, 1.0), std::pow(0.5, 17.0));
  EXPECT_DOUBLE_EQ(ApplyCurve(0.5, -1.0), 1.0 - std::pow(0.5, 17.0));
  // Between 0 and 1 the exponent grows unevenly with the curve: 0.5 gives about 7.24, not the 9 a
  // straight scale from 1 to 17 would give.
  EXPECT_DOUBLE_EQ(ApplyCurve(0.5, 0.5), std::pow(0.5, 16.0 * std::pow(0.5, 1.3591409142295225) + 1.0));
  EXPECT_FLOAT_EQ(EvalHermite(0.0, 0.2, 0.6, 0.04, 0.04), 0.2f);
  EXPECT_FLOAT_EQ(EvalHermite(1.0, 0.2, 0.6, 0.04, 0.04), 0.6f);
  // Equal tangents cancel out halfway, however steep they are, which leaves the mean of 0 and 1.
  EXPECT_FLOAT_EQ(EvalHermite(0.5, 0.0, 1.0, 10.0, 10.0), 0.5f);
  // Unlimited, this would be 1 + (8 + 8) / 8 = 3.
  EXPECT_FLOAT_EQ(EvalHermite(0.5, 1.0, 1.0, 8.0, -8.0), 1.0f);  // limited to 0..1
}

// Setting a quantum rewrites the points already stored. With 4, times 0 and 1 both round to 0 and
// the point from 1 survives with its curve, while 6 rounds up to 8.
TEST_F(EnvelopeTest, ACoarserTimeQuantumMergesPointsTheLaterWinning) {
  const TPtr<TEnvelope> envelope =
      MakeEnvelope(16, TEnvelope::kLines,
                   {TEnvelopePoint(0, 0.1f), TEnvelopePoint(1, 0.2f, 0.5f), TEnvelopePoint(6, 0.6f)});
  envelope->SetTimeQuantum(4);
  EXPECT_EQ(EnvelopePointsText(*envelope), "0:0.2:0.5 8:0.6");
  // Going back to a finer quantum does not bring back the merged point or the old times.
  envelope->SetTimeQuantum(1);
  EXPECT_EQ(EnvelopePointsText(*envelope), "0:0.2:0.5 8:0.6");

  // The values follow in the same way: 0.2 rounds to 0.25 and 0.6 to 0.5.
  envelope->SetValueQuantum(0.25f);
  EXPECT_EQ(EnvelopePointsText(*envelope), "0:0.25:0.5 8:0.5");
}

// The selection follows the length without an explicit call. Its positions must stay below the
// length, and it is dropped altogether once the cursor no longer fits.
TEST_F(EnvelopeTest, AShorterLengthClampsTheSelection) {
  const TPtr<TEnvelope> envelope = MakeEnvelope(10, TEnvelope::kLines, {});
  TEnvelopeSelection& selection = *envelope->Selection();
  // The ends may come in either order; the smaller becomes the cursor position and the larger the
  // range position.
  selection.SetRange(8, 3);
  EXPECT_EQ(selection.mCursorPos.Value(), 3);
  EXPECT_EQ(selection.mRangePos.Value(), 8);
  EXPECT_TRUE(selection.HasRange());
  // The last position is now 5, so the range end moves there from 8 and the cursor at 3 stays.
  envelope->mLength = 6;
  EXPECT_EQ(selection.mCursorPos.Value(), 3);
  EXPECT_EQ(selection.mRangePos.Value(), 5);
  // The cursor at 3 is now outside 0..2, so both positions become -1 instead of shrinking to the
  // end.
  envelope->mLength = 3;
  EXPECT_EQ(selection.mCursorPos.Value(), -1);
  EXPECT_EQ(selection.mRangePos.Value(), -1);
  EXPECT_FALSE(selection.IsValid());

  TEnvelopeBangRecorder changes;
  selection.SelectionChangedObservable().AddNotifier(&changes, &TEnvelopeBangRecorder::OnBang);
  selection.SetCursor(2);
  EXPECT_TRUE(selection.IsSinglePosition());
  EXPECT_FALSE(selection.HasRange());
  // One SetCursor call sends the will-change and did-change pair twice, in this order, so
  // listeners must cope with more than one pair per call.
  EXPECT_EQ(changes.mCodes, (std::vector<int>{2, 3, 2, 3}));
  selection.SelectionChangedObservable().RemoveNotifier(&changes, &TEnvelopeBangRecorder::OnBang);
}

// A text needs two or three comma-separated fields, where a missing curve reads as 0. Writing puts
// out all three, so "3,0.25" would come back as "3,0.25,0.0".
TEST_F(EnvelopeTest, PointTextsAreReadAndWrittenBothWays) {
  struct TTextCase {
    const char* mText;
    bool mParses;
    TEnvelopePoint mPoint;
  };
  const std::vector<TTextCase> cases{{"12,0.5,0.0", true, TEnvelopePoint(12, 0.5f, 0.0f)},
                                     {"3,0.25,1.0", true, TEnvelopePoint(3, 0.25f, 1.0f)},
                                     {"3,0.25", true, TEnvelopePoint(3, 0.25f, 0.0f)},
                                     {"3", false, TEnvelopePoint()},
                                     {"3,0.25,1,4", false, TEnvelopePoint()},
                                     {"x,0.25", false, TEnvelopePoint()},
                                     {"3,y,1", false, TEnvelopePoint()},
                                     {"", false, TEnvelopePoint()}};
  for (const TTextCase& testCase : cases) {
    // The odd starting value shows that a failed parse leaves the point as it was, instead of
    // resetting it or storing the fields read so far.
    TObservableBaseType<TEnvelopePoint> point(TEnvelopePoint(7, 0.7f, 0.7f));
    point.FromString(EnvelopeText(testCase.mText));
    EXPECT_EQ(point.Value(), testCase.mParses ? testCase.mPoint : TEnvelopePoint(7, 0.7f, 0.7f))
        << testCase.mText;
  }
  EXPECT_EQ(Utf8(TObservableBaseType<TEnvelopePoint>(TEnvelopePoint(12, 0.5f, 0.0f)).ToString()),
            "12,0.5,0.0");
  EXPECT_EQ(Utf8(TObservableBaseType<TEnvelopePoint>(TEnvelopePoint(3, 0.25f, 1.0f)).ToString()),
            "3,0.25,1.0");

  // In a file: a point element that does not parse stays the new element's {-1, -1, 0}.
  const TPtr<TEnvelopeTestRoot> root(new TEnvelopeTestRoot());
  root->mpEnvelope->mLength = 16;
  root->mpEnvelope->AddPoint(12, 0.5f, 0.0f);
  root->mpEnvelope->AddPoint(3, 0.25f, 1.0f);
  std::vector<uint8_t> bytes;
  root->SaveToXmlMemory(bytes, 0);
  std::string xml(bytes.begin(), bytes.end());
  EXPECT_NE(xml.find("<Point>3,0.25,1.0</Point>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Point>12,0.5,0.0</Point>"), std::string::npos) << xml;
  // The 10 is the length of the text being replaced, so the element's tags stay intact and just
  // its content is spoiled.
  xml.replace(xml.find("3,0.25,1.0"), 10, "garbage");
  const TPtr<TEnvelopeTestRoot> loaded(new TEnvelopeTestRoot());
  loaded->LoadFromXmlMemory(xml.data(), xml.size());
  // The bad element keeps its place ahead of 12, and loading carries on: the other point and the
  // length are still read.
  EXPECT_EQ(EnvelopePointsText(*loaded->mpEnvelope), "-1:-1 12:0.5");
  EXPECT_EQ(loaded->mpEnvelope->mLength.Value(), 16);
}

// A batch of 100 points must cost one event and one snapshot, not one for each point, and without
// listeners no snapshot may be made.
TEST_F(EnvelopeTest, OneOperationSendsOneEventWithOneSnapshotAndNobodyListeningMakesNone) {
  const TPtr<TEnvelope> envelope = MakeEnvelope(1000, TEnvelope::kCurves, {});
  envelope->SetValueQuantum(0.5f);
  TEnvelopeEventRecorder recorder;
  recorder.Watch(*envelope);
  std::deque<TEnvelopePoint> points;
  for (int i = 0; i < 100; ++i) {
    points.emplace_back(i * 3, 0.2f);
  }
  // The count covers the snapshots of all envelopes, so the test compares differences and not
  // absolute numbers.
  const int64_t snapshotsBefore = TEnvelopeData::CreatedCount();
  envelope->AddPoints(points);
  EXPECT_EQ(recorder.mEvents, 1);
  EXPECT_EQ(TEnvelopeData::CreatedCount(), snapshotsBefore + 1);
  ASSERT_TRUE(recorder.mLast);
  EXPECT_EQ(recorder.mLast->Points().size(), 100u);
  // The snapshot holds the quantized points: the last time is 99 * 3 = 297, and 0.2 rounds to 0
  // with a value quantum of 0.5.
  EXPECT_EQ(recorder.mLast->Points()[99], TEnvelopePoint(297, 0.0f));
  EXPECT_EQ(recorder.mLast->PlayMode(), TEnvelope::kCurves);
  EXPECT_EQ(recorder.mLast->Length(), 1000);
  EXPECT_EQ(recorder.mLast->ValueQuantum(), 0.5f);

  // The polarity is the owner's: no event.
  envelope->mPolarity.SetEnumValue(TEnvelope::kBipolar);
  EXPECT_EQ(recorder.mEvents, 1);
  envelope->mLength = 500;
  EXPECT_EQ(recorder.mEvents, 2);

  recorder.Unwatch(*envelope);
  const int64_t unobserved = TEnvelopeData::CreatedCount();
  envelope->DeleteAllPoints();
  envelope->AddPoints(points);
  EXPECT_EQ(TEnvelopeData::CreatedCount(), unobserved);
}

// Undo, redo and loading each change several things at once, yet observers must hear a single
// event that carries the final state.
TEST_F(EnvelopeTest, UndoAndLoadingSendOneEventAtTheirEnd) {
  const TPtr<TEnvelopeTestRoot> root(new TEnvelopeTestRoot());
  TEnvelope& envelope = *root->mpEnvelope;
  envelope.mLength = 64;
  TEnvelopeEventRecorder recorder;
  recorder.Watch(envelope);
  {
    // The scope joins the added points and the mode change into one undo step; it must close
    // before Undo is called, hence the inner block.
    const TManeuverScope step(root.Get());
    std::deque<TEnvelopePoint> points;
    for (int i = 0; i < 10; ++i) {
      points.emplace_back(i * 4, 0.1f * static_cast<float>(i));
    }
    envelope.AddPoints(points);
    envelope.mPlayMode.SetEnumValue(TEnvelope::kPoints);
  }
  EXPECT_EQ(Utf8(root->UndoChain().UndoName()), "Add Points in Envelope");
  // The edits above sent events of their own, so counting starts afresh for the undo.
  recorder.mEvents = 0;
  root->Undo();
  EXPECT_EQ(envelope.PointCount(), 0);
  EXPECT_EQ(recorder.mEvents, 1);
  root->Redo();
  EXPECT_EQ(envelope.PointCount(), 10);
  EXPECT_EQ(recorder.mEvents, 2);
  ASSERT_TRUE(recorder.mLast);
  EXPECT_EQ(recorder.mLast->Points().size(), 10u);
  EXPECT_EQ(recorder.mLast->PlayMode(), TEnvelope::kPoints);

  std::vector<uint8_t> bytes;
  root->SaveToXmlMemory(bytes, 0);
  const TPtr<TEnvelopeTestRoot> loaded(new TEnvelopeTestRoot());
  TEnvelopeEventRecorder loadedRecorder;
  // Watching starts before the load, so the one event counted covers everything the load changes
  // in this envelope.
  loadedRecorder.Watch(*loaded->mpEnvelope);
  loaded->LoadFromXmlMemory(bytes.data(), bytes.size());
  EXPECT_EQ(loadedRecorder.mEvents, 1);
  EXPECT_EQ(EnvelopePointsText(*loaded->mpEnvelope), EnvelopePointsText(envelope));
  loadedRecorder.Unwatch(*loaded->mpEnvelope);
  recorder.Unwatch(envelope);
  TakeStatusMessages();  // the undo's reports
}

TEST_F(EnvelopeTest, MovingAPointOntoItselfNamesNoStep) {
  const TPtr<TEnvelopeTestRoot> root(new TEnvelopeTestRoot());
  root->mpEnvelope->mLength = 16;
  root->mpEnvelope->AddPoint(3, 0.5f, 0.0f);
  // Drops the steps of the setup, so the names checked below can come just from the scopes that
  // follow.
  root->ClearUndoHistory();
  {
    const TManeuverScope step(root.Get());
    // Source and destination are the same, so nothing changes and the step is left to take its
    // name from the AddPoint after it.
    root->mpEnvelope->MovePoint(3, 3);
    root->mpEnvelope->AddPoint(7, 0.5f, 0.0f);
  }
  EXPECT_EQ(Utf8(root->UndoChain().UndoName()), "Add Point in Envelope");
  {
    const TManeuverScope step(root.Get());
    root->mpEnvelope->MovePoint(7, 9);
  }
  EXPECT_EQ(Utf8(root->UndoChain().UndoName()), "Move Point in Envelope");
  EXPECT_EQ(EnvelopePointsText(*root->mpEnvelope), "3:0.5 9:0.5");
}

// Assign must give the same result whether or not the target is observed, and whether it starts
// with no points, more points or one later point. Some targets share time 5 with the source,
// others share none.
TEST_F(EnvelopeTest, AssigningCopiesTheWholeEnvelopeAndObservedPointsChangeInPlace) {
  const TPtr<TEnvelope> source =
      MakeEnvelope(32, TEnvelope::kCurves,
                   {TEnvelopePoint(1, 0.1f), TEnvelopePoint(5, 0.5f), TEnvelopePoint(9, 0.9f, 0.5f)});
  source->mPolarity.SetEnumValue(TEnvelope::kBipolar);
  // This also rounds the points already in the source, so 0.1, 0.5 and 0.9 become the 0, 0.5 and 1
  // expected in the target.
  source->SetValueQuantum(0.5f);
  source->Selection()->SetRange(2, 6);

  struct TAssignCase {
    const char* mWhat;
    std::vector<TEnvelopePoint> mOwn;
    bool mObserved;
  };
  const std::vector<TAssignCase> cases{
      {"empty, observed", {}, true},
      {"empty", {}, false},
      {"more points, observed",
       {TEnvelopePoint(0, 1.0f), TEnvelopePoint(3, 1.0f), TEnvelopePoint(5, 1.0f), TEnvelopePoint(7, 1.0f),
        TEnvelopePoint(20, 1.0f)},
       true},
      {"one later point, observed", {TEnvelopePoint(20, 1.0f)}, true},
  };
  for (const TAssignCase& testCase : cases) {
    const TPtr<TEnvelope> target = MakeEnvelope(8, TEnvelope::kLines, testCase.mOwn);
    TEnvelopeEventRecorder recorder;
    if (testCase.mObserved) {
      recorder.Watch(*target);
    }
    target->Assign(*source);
    EXPECT_EQ(EnvelopePointsText(*target), EnvelopePointsText(*source)) << testCase.mWhat;
    EXPECT_EQ(EnvelopePointsText(*target), "1:0 5:0.5 9:1:0.5") << testCase.mWhat;
    EXPECT_EQ(target->mLength.Value(), 32) << testCase.mWhat;
    EXPECT_EQ(target->mPlayMode.EnumValue(), TEnvelope::kCurves);
    EXPECT_EQ(target->mPolarity.EnumValue(), TEnvelope::kBipolar);
    EXPECT_EQ(target->mValueQuantum.Value(), 0.5f);
    EXPECT_EQ(target->Selection()->mCursorPos.Value(), 2);
    EXPECT_EQ(target->Selection()->mRangePos.Value(), 6);
    // Length, mode, polarity, quantum, points and selection all change, and still an observed
    // target sends one event.
    EXPECT_EQ(recorder.mEvents, testCase.mObserved ? 1 : 0) << testCase.mWhat;
    if (testCase.mObserved) {
      recorder.Unwatch(*target);
    }
  }
}

// AssignPoints keeps the target's quanta and fits the incoming points to them. Times 0 and 1 merge
// at 0, where the later 0.6 wins and rounds to 0.5; 6 goes to 8 and 0.9 to 1. The target's own
// point at 4 disappears.
TEST_F(EnvelopeTest, AssignedPointsAreQuantizedToTheTarget) {
  const TPtr<TEnvelope> source = MakeEnvelope(
      16, TEnvelope::kLines, {TEnvelopePoint(0, 0.3f), TEnvelopePoint(1, 0.6f), TEnvelopePoint(6, 0.9f)});
  for (const bool observed : {true, false}) {
    const TPtr<TEnvelope> target = MakeEnvelope(16, TEnvelope::kLines, {TEnvelopePoint(4, 0.4f)});
    target->SetTimeQuantum(4);
    target->SetValueQuantum(0.5f);
    TEnvelopeEventRecorder recorder;
    if (observed) {
      recorder.Watch(*target);
    }
    target->AssignPoints(*source);
    EXPECT_EQ(EnvelopePointsText(*target), "0:0.5 8:1") << observed;
    if (observed) {
      recorder.Unwatch(*target);
    }
  }
}

// The span starts at the given time and is as long as the pasted envelope: 6 to 9 here. The old
// points at 6 and 9 are removed and the one at 10 stays. The source point at 5 lies beyond its
// length of 4, so nothing arrives at 11.
TEST_F(EnvelopeTest, PastingAnEnvelopeWritesItsPointsIntoTheSpan) {
  const TPtr<TEnvelope> other = MakeEnvelope(
      4, TEnvelope::kLines, {TEnvelopePoint(0, 0.1f), TEnvelopePoint(2, 0.2f), TEnvelopePoint(5, 0.5f)});
  const TPtr<TEnvelope> envelope = MakeEnvelope(
      16, TEnvelope::kLines,
      {TEnvelopePoint(1, 0.9f), TEnvelopePoint(6, 0.9f), TEnvelopePoint(9, 0.9f), TEnvelopePoint(10, 0.9f)});
  envelope->PasteEnvelopeAt(*other, 6);
  EXPECT_EQ(EnvelopePointsText(*envelope), "1:0.9 6:0.1 8:0.2 10:0.9");

  TEnvelopeEventRecorder recorder;
  const TPtr<TEnvelope> same = MakeEnvelope(
      4, TEnvelope::kLines, {TEnvelopePoint(0, 0.1f), TEnvelopePoint(2, 0.2f), TEnvelopePoint(5, 0.5f)});
  recorder.Watch(*same);
  // Both envelopes have equal contents, and pasting one into the other sends no event, even with a
  // start of 1.
  same->PasteEnvelopeAt(*other, 1);
  EXPECT_EQ(recorder.mEvents, 0);
  recorder.Unwatch(*same);
}

// Gives each test a folder of its own on disk, because the old records are read through a TFile
// and not from memory.
class EnvelopeLegacyTest : public EnvelopeTest {
protected:
  void SetUp() override {
    EnvelopeTest::SetUp();
    // Must be a writable array: mkdtemp replaces the X characters in place with the unique name.
    char pattern[] = "/tmp/lumbo-envelopes-XXXXXX";
    mFolder = std::string(::mkdtemp(pattern)) + "/";
  }
  void TearDown() override {
    std::filesystem::remove_all(mFolder);
    EnvelopeTest::TearDown();
  }
  // A file of little-endian int32 and float32 fields.
  std::string WriteLegacyFile(const std::vector<int32_t>& header,
                              const std::vector<std::pair<int32_t, float>>& records) {
    // The name is fixed, so each call overwrites the previous file. The stream is closed when the
    // function returns, so the bytes are written out before the caller opens the path.
    const std::string path = mFolder + "points.bin";
    std::ofstream file(path, std::ios::binary);
    for (const int32_t value : header) {
      file.write(reinterpret_cast<const char*>(&value), sizeof value);
    }
    for (const auto& [time, value] : records) {
      file.write(reinterpret_cast<const char*>(&time), sizeof time);
      file.write(reinterpret_cast<const char*>(&value), sizeof value);
    }
    return path;
  }
  std::string mFolder;
};

// The header holds length, mode and record count, followed by pairs of time and value. The second
// argument scales the times: with 6, length 4 becomes 24 and time 3 becomes 18. The records
// replace the existing point and keep their file order and values, even 1.5.
TEST_F(EnvelopeLegacyTest, OldPointRecordsAreReadWithScaledTimesAndMappedModes) {
  struct TLegacyCase {
    int32_t mMode;
    TMode mPlayMode;
  };
  // The file's mode numbers do not follow the order of the enum's names: 0 means lines and 1
  // points. Numbers outside the known ones are accepted as well, with 7 read as curves and -3 as
  // lines.
  for (const TLegacyCase testCase : {TLegacyCase{0, TEnvelope::kLines}, TLegacyCase{1, TEnvelope::kPoints},
                                     TLegacyCase{2, TEnvelope::kCurves}, TLegacyCase{7, TEnvelope::kCurves},
                                     TLegacyCase{-3, TEnvelope::kLines}}) {
    const TPtr<TEnvelope> envelope = MakeEnvelope(2, TEnvelope::kPoints, {TEnvelopePoint(0, 1.0f)});
    TFile file(EnvelopeText(WriteLegacyFile({4, testCase.mMode, 3}, {{3, 0.25f}, {1, 0.5f}, {2, 1.5f}})));
    ASSERT_TRUE(file.Open(TFile::kModeRead));
    envelope->ReadLegacyPoints(file, 6);
    EXPECT_EQ(envelope->mLength.Value(), 24);
    EXPECT_EQ(envelope->mPlayMode.EnumValue(), testCase.mPlayMode) << testCase.mMode;
    EXPECT_EQ(EnvelopePointsText(*envelope), "18:0.25 6:0.5 12:1.5");
  }
}

// The header is applied before the records are read, so a failed read leaves the new length and
// mode in place but keeps the old points.
TEST_F(EnvelopeLegacyTest, ACountBeyondTheFileFailsAndStillSendsTheChangeOnce) {
  const TPtr<TEnvelope> envelope = MakeEnvelope(2, TEnvelope::kPoints, {TEnvelopePoint(0, 1.0f)});
  TEnvelopeEventRecorder recorder;
  recorder.Watch(*envelope);
  // The count is one too many, then the largest int32. Both must end in the same readable error,
  // so a count from a file cannot be taken as a size to rely on.
  for (const int32_t count : {3, 0x7fffffff}) {
    TFile file(EnvelopeText(WriteLegacyFile({4, 0, count}, {{1, 0.5f}, {2, 0.5f}})));
    ASSERT_TRUE(file.Open(TFile::kModeRead));
    try {
      envelope->ReadLegacyPoints(file, 1);
      ADD_FAILURE() << "read " << count << " records from a file holding 2";
    } catch (const TReadableException& exception) {
      EXPECT_EQ(Utf8(exception.Message()), "Unexpected end of file!");
    }
    EXPECT_EQ(EnvelopePointsText(*envelope), "0:1") << count;
  }
  // The length and mode that were read reached the observers, once; the batch ended.
  EXPECT_EQ(recorder.mEvents, 1);
  EXPECT_EQ(envelope->mLength.Value(), 4);
  // An event right after this edit proves that the exception did not leave the envelope holding
  // its events back.
  envelope->AddPoint(2, 0.5f, 0.0f);
  EXPECT_EQ(recorder.mEvents, 2);
  recorder.Unwatch(*envelope);
}

// Each byte is one step, placed at its index times the last argument, and its value is the byte
// divided by the fourth argument. With 64 and 2, byte 32 at index 2 becomes 4:0.5. Byte 255 makes
// no point, while 128 is limited to 1.
TEST_F(EnvelopeTest, OldBytePointsBecomePointsAtTheirSteps) {
  const TPtr<TEnvelope> envelope = MakeEnvelope(2, TEnvelope::kLines, {TEnvelopePoint(0, 1.0f)});
  envelope->SetPointsFromLegacyBytes(6, {0, 255, 32, 128}, TEnvelope::kPoints, 64, 2);
  EXPECT_EQ(envelope->mLength.Value(), 12);
  EXPECT_EQ(envelope->mPlayMode.EnumValue(), TEnvelope::kPoints);
  EXPECT_EQ(EnvelopePointsText(*envelope), "0:0 4:0.5 6:1");
  // The first argument bounds the steps: with 2, the third byte is ignored. 10 / 40 gives 0.25 at
  // 0 and 20 / 40 gives 0.5 at 3.
  envelope->SetPointsFromLegacyBytes(2, {10, 20, 30}, TEnvelope::kLines, 40, 3);
  EXPECT_EQ(EnvelopePointsText(*envelope), "0:0.25 3:0.5");
}

// Keeps the snapshot it is sent, on the audio role.
class TEnvelopeSnapshotKeeper : public TObserver {
public:
  // With the audio role, the event is not handled inside AddPoint but waits until the audio role's
  // commands are run.
  TEnvelopeSnapshotKeeper() : TObserver(kThreadRoleAudio) {}
  void OnContentChanged(TObservable* sender, int code) {
    if (code == TObservable::kDidChange) {
      mData = static_cast<TEnvelopeContentChangedObservable*>(sender)->Data();
      // Noted during the call, so the test can tell which role really ran the handler.
      mRole = CurrentThreadRole();
    }
  }
  TPtr<TEnvelopeData> mData;
  int mRole = -1;
};

// Releasing the last reference on the audio role must neither allocate nor free there; the
// snapshot is handed to the GUI role for deletion. Each round publishes a snapshot, delivers it
// and then drops it as the audio thread would.
TEST_F(EnvelopeTest, TheAudioSideDropsItsLastSnapshotWithoutAllocating) {
  const TPtr<TEnvelope> envelope = MakeEnvelope(64, TEnvelope::kLines, {});
  const TPtr<TEnvelopeSnapshotKeeper> keeper(new TEnvelopeSnapshotKeeper());
  envelope->ContentChangedObservable().AddNotifier(keeper.Get(), &TEnvelopeSnapshotKeeper::OnContentChanged);
  for (int round = 0; round < 3; ++round) {
    envelope->AddPoint(round, 0.5f, 0.0f);
    EXPECT_FALSE(keeper->mData) << "delivered on the audio role only";
    // Runs the waiting delivery and, from the second round on, also the deletion left over from
    // the round before.
    PumpUntilIdle();
    ASSERT_TRUE(keeper->mData);
    EXPECT_EQ(keeper->mRole, kThreadRoleAudio);
    EXPECT_EQ(keeper->mData->Points().size(), static_cast<std::size_t>(round + 1));
    // Both guards last until the end of the round, so the next AddPoint runs outside the audio
    // role again.
    const TScopedThreadRole audio(kThreadRoleAudio);
    const AllocationTrap::TScopedRealtimeThread realtime;
    // Read after the guards are set up, so anything they allocate themselves is not counted.
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    keeper->mData = nullptr;
    // The first round warms the audio role's command memory.
    if (round > 0) {
      EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
    }
    // Not freed here either: the deletion waits for the GUI role.
    EXPECT_TRUE(AnyCommandPending());
  }
  // Carries out the deletion still waiting from the last round before the observer is removed.
  PumpUntilIdle();
  envelope->ContentChangedObservable().RemoveNotifier(keeper.Get(),
                                                      &TEnvelopeSnapshotKeeper::OnContentChanged);
}

}  // namespace
