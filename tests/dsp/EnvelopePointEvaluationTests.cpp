// Envelope point evaluation: the modes, the ends, the bend and the point lookup.

#include "dsp/audio/EnvelopePointEvaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kEvaluationPoints = 0;
constexpr int kEvaluationLines = 1;
constexpr int kEvaluationCurves = 2;

// The fraction adds to the step, so step 14 with fraction 0.5 evaluates position 14.5. An empty
// vector reaches the evaluation as a count of 0.
float EvaluateAt(const std::vector<TEnvelopePoint>& points, int end, int mode, int step, float fraction = 0.0f) {
  return EvaluateEnvelope(points.data(), points.size(), end, mode, step, fraction);
}

}  // namespace

TEST(EnvelopePointEvaluationTest, EvaluationFollowsTheModeBetweenAndAroundThePoints) {
  // Halfway between these points a line gives 0.2 + 0.4 * 0.5 = 0.4. With the end at 20, the
  // second point no longer counts, so step 15 holds 0.2 instead.
  const std::vector<TEnvelopePoint> two = {{10, 0.2f}, {20, 0.6f}};
  // The third member bends the segment that starts at its point. At t = 0.5 the expected value is
  // 0.5^17, about 7.6e-6, which the tolerance of 1e-6 still tells apart from 0.
  const std::vector<TEnvelopePoint> bent = {{0, 0.0f, 1.0f}, {10, 1.0f}};
  const std::vector<TEnvelopePoint> one = {{5, 0.4f}};
  struct TEvaluationCase {
    const char* mName;
    const std::vector<TEnvelopePoint>* mPoints;
    int mEnd;
    int mMode;
    int mStep;
    float mFraction;
    float mValue;
  };
  // With no point before the end the result is -1, as for this empty list and for the single point
  // at 5 when the end is 5.
  const std::vector<TEnvelopePoint> none;
  const TEvaluationCase cases[] = {
      {"no points", &none, 100, kEvaluationLines, 3, 0.0f, -1.0f},
      {"before the first point", &two, 100, kEvaluationLines, 2, 0.0f, 0.2f},
      {"points: the last at or before", &two, 100, kEvaluationPoints, 15, 0.0f, 0.2f},
      {"points: exactly on a point", &two, 100, kEvaluationPoints, 20, 0.0f, 0.6f},
      {"points: a fraction keys the next step", &two, 100, kEvaluationPoints, 19, 0.5f, 0.6f},
      {"lines: halfway", &two, 100, kEvaluationLines, 15, 0.0f, 0.4f},
      {"lines: a fraction between steps", &two, 100, kEvaluationLines, 14, 0.5f, 0.2f + 0.4f * 0.45f},
      {"lines: after the last point", &two, 100, kEvaluationLines, 50, 0.0f, 0.6f},
      {"lines: the next point at the end", &two, 20, kEvaluationLines, 15, 0.0f, 0.2f},
      {"one point inside", &one, 10, kEvaluationLines, 8, 0.0f, 0.4f},
      {"one point at the end", &one, 5, kEvaluationLines, 8, 0.0f, -1.0f},
      {"curvature 1 bends to t^17", &bent, 100, kEvaluationLines, 5, 0.0f, static_cast<float>(std::pow(0.5, 17.0))},
      {"curves: on the point", &two, 100, kEvaluationCurves, 20, 0.0f, 0.6f},
  };
  for (const TEvaluationCase& evaluation : cases) {
    EXPECT_NEAR(EvaluateAt(*evaluation.mPoints, evaluation.mEnd, evaluation.mMode, evaluation.mStep,
                           evaluation.mFraction),
                evaluation.mValue, 1e-6)
        << evaluation.mName;
  }
}

TEST(EnvelopePointEvaluationTest, CurvesUseTheSegmentSlopeUntilThePreviousPointIsTheThird) {
  const std::vector<TEnvelopePoint> points = {{0, 0.0f}, {10, 0.5f}, {20, 0.5f}, {30, 1.0f}};
  // Second segment (prev = second point): start slope is its own (0), end slope (third - first).
  const double endSlope = (0.5 - 0.0) / 20.0;
  EXPECT_FLOAT_EQ(EvaluateAt(points, 100, kEvaluationCurves, 15),
                  HermiteInterpolate(0.5, 0.5, 0.5, 0.0, endSlope));
  // Third segment (prev = third point): the centred start slope (fourth - second).
  const double startSlope = (1.0 - 0.5) / 20.0;
  // No fifth point exists to centre the last slope on, so the end of this segment uses its own
  // slope, 0.05, against 0.025 at its start.
  const double ownSlope = (1.0 - 0.5) / 10.0;
  EXPECT_FLOAT_EQ(EvaluateAt(points, 100, kEvaluationCurves, 25),
                  HermiteInterpolate(0.5, 0.5, 1.0, startSlope, ownSlope));
  // With equal end values and equal slopes, the two slope terms cancel at the midpoint, so the
  // result is exactly 1 however steep the slopes are.
  EXPECT_EQ(HermiteInterpolate(0.5, 1.0, 1.0, 5.0, 5.0), 1.0f);
  // Zero curvature must return t unchanged, hence the exact comparison; curvature -1 mirrors the
  // bend, giving about 0.9999924 at 0.5.
  EXPECT_EQ(BendEnvelopeCurve(0.3, 0.0), 0.3);
  EXPECT_NEAR(BendEnvelopeCurve(0.5, -1.0), 1.0 - std::pow(0.5, 17.0), 1e-12);
}

TEST(EnvelopePointEvaluationTest, ThePointInForceIsTheFirstBeforeItElseTheLastAtOrBefore) {
  const std::vector<TEnvelopePoint> points = {{10, 0.1f}, {20, 0.2f}, {30, 0.3f}};
  struct TLookupCase {
    int mTime;
    float mValue;
    int mPointTime;
  };
  // The lookup returns a stored value and does not interpolate: time 25 gives 0.2 from the point
  // at 20, not 0.25. Time 0 lies before all points and takes the first one.
  const TLookupCase cases[] = {{0, 0.1f, 10}, {10, 0.1f, 10}, {25, 0.2f, 20}, {30, 0.3f, 30}, {99, 0.3f, 30}};
  for (const TLookupCase& lookup : cases) {
    // No point has time -5, so the check below fails if the lookup leaves the output time
    // unwritten.
    int time = -5;
    EXPECT_EQ(EnvelopeValueAtTime(points.data(), points.size(), lookup.mTime, &time), lookup.mValue) << lookup.mTime;
    EXPECT_EQ(time, lookup.mPointTime) << lookup.mTime;
  }
  // An empty list must overwrite the time as well, with -1, so the starting 7 must not survive.
  int time = 7;
  EXPECT_EQ(EnvelopeValueAtTime(nullptr, 0, 4, &time), -1.0f);
  EXPECT_EQ(time, -1);
}
