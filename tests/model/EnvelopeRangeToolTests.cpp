/*
 * Runs the envelope's range tools (copy, paste, time and value edits, generated shapes, scaling,
 * sorting) on small envelopes and compares the points as time:value text, with a third number
 * where a point has a non-zero one. Most tests hand a table to RunToolCases, which builds the
 * envelope, sets the selection, applies the tool and checks that at most one change event was
 * sent. The random tools are compared with separately calculated draws, which needs the shared
 * seed set just before. The last tests cover undo names and the clipboard.
 */
#include "base/system/RandomSeed.h"
#include "document/UndoChain.h"
#include "tests/model/ClipboardTestSupport.h"
#include "tests/model/EnvelopeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using P = TEnvelopePoint;

// Hands Fill the first point's time as the start, or 0 without points. The contents built in these
// tests begin at time 0.
TPtr<TEnvelopeSelectionContent> ToolContent(int rangeLength, const std::vector<TEnvelopePoint>& points) {
  TPtr<TEnvelopeSelectionContent> content(new TEnvelopeSelectionContent());
  content->Fill(std::deque<TEnvelopePoint>(points.begin(), points.end()),
                points.empty() ? 0 : points[0].mTime, rangeLength);
  return content;
}

// The shared generator's draws as the tools define them, written out independently of the
// base's step: s := (12345 - 1043968403 s) mod 2^32 with bit 31 cleared, value s / (2^31 - 1).
std::vector<double> ToolDraws(uint32_t seed, int count) {
  std::vector<double> draws;
  for (int i = 0; i < count; ++i) {
    // Unsigned arithmetic wraps at 2^32, which supplies the modulus. The masked state stays within
    // 0 to 2^31 - 1, so the scaled draw lies between 0 and 1.
    seed = (12345u - 1043968403u * seed) & 0x7fffffffu;
    draws.push_back(seed * 4.656612875245797e-10);
  }
  return draws;
}

class EnvelopeRangeToolTest : public EnvelopeTest {
protected:
  struct TToolCase {
    const char* mWhat;
    int mLength;
    TEnvelope::TPlayMode mMode;
    std::vector<TEnvelopePoint> mPoints;
    int mCursor;  // -1: no selection
    int mRange;
    std::function<void(TEnvelope&)> mTool;
    const char* mExpected;
    // -1 already stands for no selection, so a different value marks a row that leaves the
    // selection unchecked.
    int mSelectedFrom = -2;  // -2: not checked
    int mSelectedTo = -2;
  };

  void RunToolCases(const std::vector<TToolCase>& cases) {
    for (const TToolCase& testCase : cases) {
      const TPtr<TEnvelope> envelope = MakeEnvelope(testCase.mLength, testCase.mMode, testCase.mPoints);
      if (testCase.mCursor != -1) {
        envelope->Selection()->SetRange(testCase.mCursor, testCase.mRange);
      }
      // Watching starts after the points and the selection are in place, so setting them up does
      // not count as an event.
      TEnvelopeEventRecorder recorder;
      recorder.Watch(*envelope);
      testCase.mTool(*envelope);
      EXPECT_EQ(EnvelopePointsText(*envelope), testCase.mExpected) << testCase.mWhat;
      // Zero is allowed too, because some rows expect the tool to change nothing.
      EXPECT_LE(recorder.mEvents, 1) << testCase.mWhat << ": one tool, one event";
      if (testCase.mSelectedFrom != -2) {
        EXPECT_EQ(envelope->Selection()->mCursorPos.Value(), testCase.mSelectedFrom) << testCase.mWhat;
        EXPECT_EQ(envelope->Selection()->mRangePos.Value(), testCase.mSelectedTo) << testCase.mWhat;
      }
      // The recorder is destroyed before the envelope, being declared later, so it is detached
      // while both still exist.
      recorder.Unwatch(*envelope);
    }
  }
};

TEST_F(EnvelopeRangeToolTest, ToolsWorkOnTheSelectionWithTheLastPositionIncluded) {
  struct TRangeCase {
    int mCursor;
    int mRange;
    int mFrom;
    int mTo;
  };
  // The selection end is exclusive, so 4..8 covers 4 to 7, but an end on the last position 15
  // takes that position in as well. With no selection, or with cursor and range equal as in 5..5,
  // the range is the whole envelope.
  for (const TRangeCase testCase :
       {TRangeCase{4, 8, 4, 7}, TRangeCase{4, 15, 4, 15}, TRangeCase{-1, -1, 0, 15}, TRangeCase{5, 5, 0, 15},
        TRangeCase{0, 1, 0, 0}}) {
    const TPtr<TEnvelope> envelope = MakeEnvelope(16, TEnvelope::kLines, {});
    if (testCase.mCursor != -1) {
      envelope->Selection()->SetRange(testCase.mCursor, testCase.mRange);
    }
    int from = -9;
    int to = -9;
    envelope->ToolRange(from, to);
    EXPECT_EQ(from, testCase.mFrom) << testCase.mCursor << ".." << testCase.mRange;
    EXPECT_EQ(to, testCase.mTo) << testCase.mCursor << ".." << testCase.mRange;
  }
}

TEST_F(EnvelopeRangeToolTest, CopiesCarryTheirBoundaryValuesBetweenPoints) {
  struct TCopyCase {
    const char* mWhat;
    TEnvelope::TPlayMode mMode;
    std::vector<TEnvelopePoint> mPoints;
    int mCursor;
    int mRange;
    const char* mContent;  // null: nothing copied
    int mRangeLength;
  };
  // Copied times count from the selection start. 2..6 covers positions 2 to 5, so the line gives
  // 0.2 at 0 and 0.5 at 3, with range length 4. For 3..6 the end value is 0.7 + 0.3 * 2 / 7 =
  // 0.785714. Past the last point its value holds, hence 0.6 at both ends of 12..15. Unlike
  // ToolRange, a copy of 5..5 takes just that position.
  const std::vector<TCopyCase> cases{
      {"a single position between points", TEnvelope::kLines, {P(0, 0.0f), P(10, 1.0f)}, 5, 5, "0:0.5", 1},
      {"2..6 between points", TEnvelope::kLines, {P(0, 0.0f), P(10, 1.0f)}, 2, 6, "0:0.2 3:0.5", 4},
      {"points inside",
       TEnvelope::kLines,
       {P(0, 0.0f), P(3, 0.7f), P(10, 1.0f)},
       3,
       6,
       "0:0.7 2:0.785714",
       3},
      {"up to the last position", TEnvelope::kLines, {P(0, 0.0f), P(12, 0.6f)}, 12, 15, "0:0.6 3:0.6", 4},
      {"points mode: no boundary values",
       TEnvelope::kPoints,
       {P(0, 0.0f), P(4, 0.4f), P(10, 1.0f)},
       2,
       6,
       "2:0.4",
       4},
      {"points mode: nothing inside", TEnvelope::kPoints, {P(0, 0.0f), P(10, 1.0f)}, 2, 6, nullptr, 0},
      {"no points", TEnvelope::kLines, {}, 2, 6, nullptr, 0},
  };
  for (const TCopyCase& testCase : cases) {
    const TPtr<TEnvelope> envelope = MakeEnvelope(16, testCase.mMode, testCase.mPoints);
    envelope->Selection()->SetRange(testCase.mCursor, testCase.mRange);
    const TPtr<TEnvelopeSelectionContent> content = envelope->CopySelection();
    if (!testCase.mContent) {
      EXPECT_FALSE(content) << testCase.mWhat;
      continue;
    }
    ASSERT_TRUE(content) << testCase.mWhat;
    std::vector<TEnvelopePoint> points;
    for (int i = 0; i < content->mPoints.Count(); ++i) {
      points.push_back(content->mPoints.At(i)->Value());
    }
    EXPECT_EQ(EnvelopePointsText(points), testCase.mContent) << testCase.mWhat;
    EXPECT_EQ(content->mRangeLength.Value(), testCase.mRangeLength) << testCase.mWhat;
  }
  // Without a selection nothing is copied; there is no fallback to the whole envelope.
  EXPECT_FALSE(MakeEnvelope(16, TEnvelope::kLines, {P(0, 0.5f)})->CopySelection());

  const TPtr<TEnvelopeSelectionContent> content = ToolContent(9, {P(0, 0.1f), P(4, 0.4f), P(8, 0.8f)});
  // Length 5 keeps positions 0 to 4, so the point at 8 is dropped.
  content->SetRangeLength(5);
  EXPECT_EQ(content->mRangeLength.Value(), 5);
  EXPECT_EQ(content->mPoints.Count(), 2);
}

TEST_F(EnvelopeRangeToolTest, PastesReplaceTheSpanTheyCover) {
  const TPtr<TEnvelopeSelectionContent> four = ToolContent(4, {P(0, 0.1f), P(2, 0.3f)});
  const TPtr<TEnvelopeSelectionContent> empty = ToolContent(0, {P(0, 0.7f)});
  // A paste clears its span with the end included: length 4 at 8 removes the old point at 12 and
  // leaves the one at 13. Points may land past the last position, as 14 + 2 = 16 does in a length
  // of 16. Pasting continuously repeats every 4 positions from 2, with the last copy starting at
  // 14, while a content of length 0 is pasted once.
  const std::vector<TToolCase> cases{
      {"paste clears its end",
       16,
       TEnvelope::kLines,
       {P(1, 0.9f), P(8, 0.9f), P(12, 0.9f), P(13, 0.9f)},
       -1,
       -1,
       [&](TEnvelope& e) { e.Paste(*four, 8); },
       "1:0.9 8:0.1 10:0.3 13:0.9",
       8,
       12},
      {"paste near the end",
       16,
       TEnvelope::kLines,
       {},
       -1,
       -1,
       [&](TEnvelope& e) { e.Paste(*four, 14); },
       "14:0.1 16:0.3",
       14,
       15},
      {"paste continuously",
       16,
       TEnvelope::kLines,
       {P(3, 0.9f)},
       -1,
       -1,
       [&](TEnvelope& e) { e.PasteContinuously(*four, 2); },
       "2:0.1 4:0.3 6:0.1 8:0.3 10:0.1 12:0.3 14:0.1 16:0.3",
       2,
       16},
      {"paste continuously, a content without length",
       16,
       TEnvelope::kLines,
       {P(3, 0.9f)},
       -1,
       -1,
       [&](TEnvelope& e) { e.PasteContinuously(*empty, 5); },
       "3:0.9 5:0.7",
       5,
       16},
  };
  RunToolCases(cases);
}

TEST_F(EnvelopeRangeToolTest, TimeIsDeletedInsertedAndRotated) {
  // Each value is a tenth of its time, so the expected text shows where a moved point came from.
  const std::vector<TEnvelopePoint> tens{P(2, 0.2f), P(3, 0.3f), P(4, 0.4f), P(5, 0.5f),
                                         P(6, 0.6f), P(7, 0.7f), P(8, 0.8f), P(9, 0.9f)};
  // Inserting 3 at 4 moves 4, 5 and 6 to 7, 8 and 9; later points would pass the last position and
  // are dropped. Deleting 3..6 removes 3 to 5 and closes the gap, so 6 moves to 3. Rotation wraps
  // within its range: over 0..9, a shift of 3 takes 8 to 11 and on to 1, and -3 takes 2 to 9. An
  // inverted range changes nothing, not even the order of the points.
  const std::vector<TToolCase> cases{
      {"insert time", 10, TEnvelope::kLines, tens, -1, -1, [](TEnvelope& e) { e.InsertTime(4, 3); },
       "2:0.2 3:0.3 7:0.4 8:0.5 9:0.6"},
      {"delete the selection 3..6", 10, TEnvelope::kLines, tens, 3, 6,
       [](TEnvelope& e) { e.DeleteSelection(); }, "2:0.2 3:0.6 4:0.7 5:0.8 6:0.9"},
      {"delete a selection to the end", 10, TEnvelope::kLines, tens, 7, 9,
       [](TEnvelope& e) { e.DeleteSelection(); }, "2:0.2 3:0.3 4:0.4 5:0.5 6:0.6"},
      {"delete a single position: nothing", 10, TEnvelope::kLines, tens, 4, 4,
       [](TEnvelope& e) { e.DeleteSelection(); }, "2:0.2 3:0.3 4:0.4 5:0.5 6:0.6 7:0.7 8:0.8 9:0.9"},
      {"rotate 0..9 by 3",
       10,
       TEnvelope::kLines,
       {P(2, 0.2f), P(8, 0.8f)},
       -1,
       -1,
       [](TEnvelope& e) { e.ShiftTimeRange(0, 9, 3); },
       "1:0.8 5:0.2"},
      {"rotate back",
       10,
       TEnvelope::kLines,
       {P(2, 0.2f), P(8, 0.8f)},
       -1,
       -1,
       [](TEnvelope& e) { e.ShiftTimeRange(0, 9, -3); },
       "5:0.8 9:0.2"},
      {"rotate an inverted range: nothing",
       10,
       TEnvelope::kLines,
       {P(8, 0.8f), P(2, 0.2f)},
       -1,
       -1,
       [](TEnvelope& e) { e.ShiftTimeRange(6, 3, 1); },
       "8:0.8 2:0.2"},
      {"rotate the selection",
       16,
       TEnvelope::kLines,
       {P(4, 0.4f), P(6, 0.6f), P(9, 0.9f)},
       4,
       8,
       [](TEnvelope& e) { e.ShiftTime(1); },
       "5:0.4 7:0.6 9:0.9"},
  };
  RunToolCases(cases);
}

TEST_F(EnvelopeRangeToolTest, ValueToolsChangeTheValuesOfTheRange) {
  // Results are clamped: 0.6 * 2 becomes 1 and 0.3 - 0.5 becomes 0. MirrorRange includes its end,
  // so 5 changes and 6 does not. Flip maps time t to 4 + 7 - t, taking 4 to 7 and 6 to 5. A
  // point's third value belongs to the stretch after it, so it changes sign and moves to the
  // stretch's other end: 0.25 between 4 and 6 becomes -0.25 at 5, and 0.5 before 4 becomes -0.5 at
  // 7.
  const std::vector<TToolCase> cases{
      {"mirror",
       16,
       TEnvelope::kLines,
       {P(1, 0.2f), P(9, 0.2f)},
       0,
       4,
       [](TEnvelope& e) { e.Mirror(); },
       "1:0.8 9:0.2"},
      {"amplify",
       16,
       TEnvelope::kLines,
       {P(1, 0.6f), P(2, 0.25f)},
       -1,
       -1,
       [](TEnvelope& e) { e.Amplify(2.0f); },
       "1:1 2:0.5"},
      {"shift values",
       16,
       TEnvelope::kLines,
       {P(1, 0.3f), P(2, 0.9f)},
       -1,
       -1,
       [](TEnvelope& e) { e.ShiftValues(-0.5f); },
       "1:0 2:0.4"},
      {"mirror a range",
       16,
       TEnvelope::kLines,
       {P(1, 0.2f), P(5, 0.1f), P(6, 0.1f)},
       -1,
       -1,
       [](TEnvelope& e) { e.MirrorRange(1, 5); },
       "1:0.8 5:0.9 6:0.1"},
      {"flip 4..7 of the selection 4..8",
       16,
       TEnvelope::kLines,
       {P(2, 0.2f, 0.5f), P(4, 0.4f, 0.25f), P(6, 0.6f, -1.0f), P(8, 0.8f)},
       4,
       8,
       [](TEnvelope& e) { e.Flip(); },
       "2:0.2:0.5 5:0.6:-0.25 7:0.4:-0.5 8:0.8"},
  };
  RunToolCases(cases);
}

TEST_F(EnvelopeRangeToolTest, ShapesAreGeneratedOverTheSelectionOrTheWholeEnvelope) {
  // Selection 0..8 with step 4 gets points at 0, 4 and 8, so the end is written here although
  // ToolRange would stop at 7. Over a whole length of 9 the ramp gives 4/9 and 8/9 and stays short
  // of 1. The sine runs one full period, starting at 0.5. An unknown shape still clears the span
  // and writes nothing, while the empty range 5..5 leaves the envelope alone.
  const std::vector<TToolCase> cases{
      {"ramp over 0..8",
       16,
       TEnvelope::kLines,
       {P(3, 0.9f), P(12, 0.9f)},
       0,
       8,
       [](TEnvelope& e) { e.Generate(0, 4); },
       "0:0 4:0.5 8:1 12:0.9"},
      {"ramp over a length of 9",
       9,
       TEnvelope::kLines,
       {},
       -1,
       -1,
       [](TEnvelope& e) { e.Generate(0, 4); },
       "0:0 4:0.444444 8:0.888889"},
      {"exponential",
       16,
       TEnvelope::kLines,
       {},
       0,
       8,
       [](TEnvelope& e) { e.Generate(1, 4); },
       "0:0 4:0.2 8:1"},
      {"sine",
       16,
       TEnvelope::kLines,
       {},
       0,
       8,
       [](TEnvelope& e) { e.Generate(3, 2); },
       "0:0.5 2:1 4:0.5 6:0 8:0.5"},
      {"an unknown shape ends it",
       16,
       TEnvelope::kLines,
       {P(3, 0.9f)},
       0,
       8,
       [](TEnvelope& e) { e.Generate(9, 4); },
       ""},
      {"a step of 0 counts as 1",
       4,
       TEnvelope::kLines,
       {},
       -1,
       -1,
       [](TEnvelope& e) { e.Generate(0, 0); },
       "0:0 1:0.333333 2:0.666667 3:1"},
      {"an empty range",
       16,
       TEnvelope::kLines,
       {P(3, 0.9f)},
       -1,
       -1,
       [](TEnvelope& e) { e.GenerateRange(5, 5, 0, 1); },
       "3:0.9"},
  };
  RunToolCases(cases);
}

TEST_F(EnvelopeRangeToolTest, TheRandomToolsDrawFromTheSharedGenerator) {
  const uint32_t seed = 20251119;
  const std::vector<double> draws = ToolDraws(seed, 3);

  SetRandomSeed(seed);
  const TPtr<TEnvelope> humanized =
      MakeEnvelope(16, TEnvelope::kLines, {P(1, 0.5f), P(5, 0.0f), P(9, 0.99f)});
  humanized->Humanize();
  // Humanize uses one draw per point, in order, and moves the value by at most 0.025 either way.
  // The points at 0.0 and 0.99 sit close to the limits where the result is clamped.
  EXPECT_FLOAT_EQ(humanized->PointAt(0).mValue, static_cast<float>(0.5 + (draws[0] - 0.5) * 0.05));
  EXPECT_FLOAT_EQ(humanized->PointAt(1).mValue, static_cast<float>(std::max(0.0, (draws[1] - 0.5) * 0.05)));
  EXPECT_FLOAT_EQ(humanized->PointAt(2).mValue,
                  static_cast<float>(std::min(1.0, static_cast<double>(0.99f) + (draws[2] - 0.5) * 0.05)));
  // Dividing the third draw by the scale and rounding gives back the generator's state, so this
  // shows that no further draw was made.
  EXPECT_EQ(RandomSeed(), static_cast<uint32_t>(draws[2] / 4.656612875245797e-10 + 0.5));

  // Humanize has advanced the shared state, so the seed is set again for Generate to start from
  // the same draws.
  SetRandomSeed(seed);
  const TPtr<TEnvelope> generated = MakeEnvelope(16, TEnvelope::kLines, {});
  generated->Selection()->SetRange(0, 8);
  generated->Generate(2, 4);
  ASSERT_EQ(generated->PointCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(generated->PointAt(i), P(4 * i, static_cast<float>(draws[static_cast<std::size_t>(i)]))) << i;
  }
}

TEST_F(EnvelopeRangeToolTest, TimeIsScaledAndPointsThatMeetMerge) {
  // Scaled times round to the nearest position, halves upwards: at factor 0.5, 1 becomes 1 and 3
  // becomes 2. Where 1 and 2 meet at 1, the later value 0.2 wins. ScaleTime(3, 2) moves 2 and 3 to
  // 4 and 6, replaces the old point at 6 and leaves 9. Factor 1 does not even sort the points.
  const std::vector<TToolCase> cases{
      {"halved",
       16,
       TEnvelope::kLines,
       {P(0, 0.0f), P(4, 0.4f), P(8, 0.8f), P(10, 1.0f)},
       -1,
       -1,
       [](TEnvelope& e) { e.ScaleTime(15, 0.5f); },
       "0:0 2:0.4 4:0.8 5:1"},
      {"halved, meeting points merge",
       16,
       TEnvelope::kLines,
       {P(1, 0.1f), P(2, 0.2f), P(3, 0.3f)},
       -1,
       -1,
       [](TEnvelope& e) { e.ScaleTime(15, 0.5f); },
       "1:0.2 2:0.3"},
      {"halved up to 4 only",
       16,
       TEnvelope::kLines,
       {P(4, 0.4f), P(8, 0.8f)},
       -1,
       -1,
       [](TEnvelope& e) { e.ScaleTime(4, 0.5f); },
       "2:0.4 8:0.8"},
      {"doubled",
       32,
       TEnvelope::kLines,
       {P(0, 0.0f), P(2, 0.2f), P(3, 0.3f)},
       -1,
       -1,
       [](TEnvelope& e) { e.ScaleTime(31, 2.0f); },
       "0:0 4:0.2 6:0.3"},
      {"doubled up to 3: what the span covers goes, what lies beyond stays",
       32,
       TEnvelope::kLines,
       {P(0, 0.0f), P(2, 0.2f), P(3, 0.3f), P(6, 0.6f), P(9, 0.9f)},
       -1,
       -1,
       [](TEnvelope& e) { e.ScaleTime(3, 2.0f); },
       "0:0 4:0.2 6:0.3 9:0.9"},
      {"doubled: time quantum 1 never clamps",
       8,
       TEnvelope::kLines,
       {P(2, 0.2f), P(6, 0.6f)},
       -1,
       -1,
       [](TEnvelope& e) { e.ScaleTime(7, 2.0f); },
       "4:0.2 12:0.6"},
      {"doubled on a grid of 2: clamped onto the last position, meeting points merge",
       8,
       TEnvelope::kLines,
       {P(2, 0.2f), P(4, 0.4f), P(6, 0.6f)},
       -1,
       -1,
       [](TEnvelope& e) {
         // A grid of 2 in a length of 8 ends at 6, so 4 and 6, doubled to 8 and 12, both land
         // there, and this time the first value 0.4 stays. The recorder is already watching, so
         // the quantum change counts towards the one event allowed.
         e.SetTimeQuantum(2);
         e.ScaleTime(7, 2.0f);
       },
       "4:0.2 6:0.4"},
      {"factor 1",
       8,
       TEnvelope::kLines,
       {P(5, 0.5f), P(2, 0.2f)},
       -1,
       -1,
       [](TEnvelope& e) { e.ScaleTime(7, 1.0f); },
       "5:0.5 2:0.2"},
  };
  RunToolCases(cases);
}

TEST_F(EnvelopeRangeToolTest, SortingKeepsTheFirstOfATimeWhenDroppingInvalidPoints) {
  // Dropping removes the negative time and the second point at 5. Keeping all sorts -1 to the
  // front and puts equal times in the reverse of the order they were added.
  const std::vector<TToolCase> cases{
      {"drop invalid",
       16,
       TEnvelope::kLines,
       {P(5, 0.1f), P(-1, 0.2f), P(2, 0.3f), P(5, 0.4f)},
       -1,
       -1,
       [](TEnvelope& e) { e.SortPoints(true); },
       "2:0.3 5:0.1"},
      {"keep all: the later of a time first",
       16,
       TEnvelope::kLines,
       {P(5, 0.1f), P(-1, 0.2f), P(2, 0.3f), P(5, 0.4f)},
       -1,
       -1,
       [](TEnvelope& e) { e.SortPoints(false); },
       "-1:0.2 2:0.3 5:0.4 5:0.1"},
  };
  RunToolCases(cases);

  // Sorted already: nothing changes, nothing is sent.
  const TPtr<TEnvelope> sorted = MakeEnvelope(16, TEnvelope::kLines, {P(1, 0.1f), P(2, 0.2f)});
  TEnvelopeEventRecorder recorder;
  recorder.Watch(*sorted);
  sorted->SortPoints(true);
  EXPECT_EQ(recorder.mEvents, 0);
  recorder.Unwatch(*sorted);
}

TEST_F(EnvelopeRangeToolTest, EachToolIsOneNamedStep) {
  struct TStepCase {
    std::function<void(TEnvelope&)> mTool;
    const char* mStep;
  };
  const TPtr<TEnvelopeSelectionContent> content = ToolContent(2, {P(0, 0.5f)});
  const std::vector<TStepCase> cases{
      {[&](TEnvelope& e) { e.Paste(*content, 1); }, "Paste in Envelope"},
      {[&](TEnvelope& e) { e.PasteContinuously(*content, 1); }, "Paste Continuously in Envelope"},
      {[](TEnvelope& e) { e.DeleteSelection(); }, "Delete in Envelope"},
      {[](TEnvelope& e) { e.InsertTime(1, 1); }, "Insert Time in Envelope"},
      {[](TEnvelope& e) { e.Flip(); }, "Flip in Envelope"},
      {[](TEnvelope& e) { e.Mirror(); }, "Mirror in Envelope"},
      {[](TEnvelope& e) { e.Amplify(0.5f); }, "Amplify in Envelope"},
      {[](TEnvelope& e) { e.ShiftValues(0.1f); }, "Shift in Envelope"},
      {[](TEnvelope& e) { e.ShiftTime(1); }, "Shift in Envelope"},
      {[](TEnvelope& e) { e.Humanize(); }, "Humanize in Envelope"},
      {[](TEnvelope& e) { e.Generate(0, 1); }, "Generate in Envelope"},
  };
  for (const TStepCase& testCase : cases) {
    const TPtr<TEnvelopeTestRoot> root(new TEnvelopeTestRoot());
    TEnvelope& envelope = *root->mpEnvelope;
    envelope.mLength = 8;
    envelope.Selection()->SetRange(1, 4);
    envelope.AddPoints({P(1, 0.2f), P(3, 0.4f), P(5, 0.6f)});
    // Takes the set-up edits out of the history, so that UndoName can report the tool's step. The
    // new root for each case keeps the earlier tools out as well.
    root->ClearUndoHistory();
    {
      const TManeuverScope step(root.Get());
      testCase.mTool(envelope);
    }
    EXPECT_EQ(Utf8(root->UndoChain().UndoName()), testCase.mStep);
  }
}

TEST_F(EnvelopeRangeToolTest, EnvelopeContentTravelsThroughItsClipboard) {
  TMemoryClipboardHook clipboards;
  clipboards.RegisterClipboardType(TString(u"Envelope"));
  clipboards.RegisterClipboardType(TString(u"EnvelopeSelectionContent"));
  EXPECT_EQ(EnvelopeClipboard(), clipboards.Find("Envelope"));
  const TPtr<TEnvelopeSelectionContent> content = ToolContent(4, {P(0, 0.25f), P(3, 0.75f, 0.5f)});
  ASSERT_EQ(content->ClipboardSlot(), clipboards.Find("EnvelopeSelectionContent"));
  std::vector<uint8_t> bytes;
  content->SaveToXmlMemory(bytes, 0);
  content->ClipboardSlot()->SetContent(bytes);

  // A fresh object, so the points pasted below must have come through the stored XML.
  const TPtr<TEnvelopeSelectionContent> read(new TEnvelopeSelectionContent());
  // Held in a variable because data() points into it while the load runs.
  const std::vector<uint8_t> stored = read->ClipboardSlot()->GetContent();
  read->LoadFromXmlMemory(stored.data(), stored.size());
  const TPtr<TEnvelope> envelope = MakeEnvelope(16, TEnvelope::kLines, {});
  envelope->Paste(*read, 6);
  EXPECT_EQ(EnvelopePointsText(*envelope), "6:0.25 9:0.75:0.5");
}

}  // namespace
