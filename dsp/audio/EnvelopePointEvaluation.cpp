/*
 * Finds the points around a time by binary search in the sorted array and derives a value from
 * them. EvaluateEnvelope settles the edge cases first, then blends two neighbours, with
 * BendEnvelopeCurve shaping straight segments and HermiteInterpolate drawing curves.
 * EnvelopeValueAtTime looks up a single point and blends nothing.
 */
#include "dsp/audio/EnvelopePointEvaluation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kEnvelopeBendExponent = 1.3591409142295225;
constexpr int kEnvelopePlayModePoints = 0;
constexpr int kEnvelopePlayModeCurves = 2;

// Value change per step; the two times must differ, as their difference is the divisor.
double EnvelopeSegmentSlope(const TEnvelopePoint& from, const TEnvelopePoint& to) {
  return (static_cast<double>(to.mValue) - from.mValue) / (static_cast<double>(to.mTime) - from.mTime);
}

}  // namespace

double BendEnvelopeCurve(double t, double curvature) {
  if (curvature == 0.0) {
    return t;
  }
  // The exponent is above 1 in both branches, so 0 and 1 stay fixed and only the middle moves:
  // curvature 1 gives 17, which takes t = 0.5 to about 0.000008, and curvature -1 mirrors that to
  // about 0.999992.
  if (curvature > 0.0) {
    return std::pow(t, std::pow(curvature, kEnvelopeBendExponent) * 16.0 + 1.0);
  }
  return 1.0 - std::pow(1.0 - t, std::pow(-curvature, kEnvelopeBendExponent) * 16.0 + 1.0);
}

float HermiteInterpolate(double t, double p0, double p1, double m0, double m1) {
  const double value =
      (((m1 - 2.0 * p1 + m0 + 2.0 * p0) * t + (3.0 * p1 - m1 - 2.0 * m0 - 3.0 * p0)) * t + m0) * t + p0;
  return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

float EvaluateEnvelope(const TEnvelopePoint* points, std::size_t count, int endTime, int playMode, int step,
                       float fraction) {
  const int key = fraction > 0.0f ? step + 1 : step;
  if (count == 0) {
    return -1.0f;
  }
  if (key <= points[0].mTime) {
    return points[0].mValue;
  }
  // The first point at or after the key.
  const TEnvelopePoint* end = points + count;
  const TEnvelopePoint* next =
      std::lower_bound(points, end, key, [](const TEnvelopePoint& point, int time) { return point.mTime < time; });
  if (playMode == kEnvelopePlayModePoints) {
    const TEnvelopePoint* atOrBefore = next != end && next->mTime == key ? next : next - 1;
    return atOrBefore->mValue;
  }
  if (count == 1) {
    return points[0].mTime < endTime ? points[0].mValue : -1.0f;
  }
  // Exists because the key lies after the first point, so the search cannot have returned that
  // one.
  const TEnvelopePoint* previous = next - 1;
  if (next == end || next->mTime >= endTime) {
    return previous->mValue;
  }
  // Points at 0 and 8 with step 2 and fraction 0.5 give 2.5 / 8 = 0.3125. The divisor is positive,
  // since `previous` lies before the key and `next` does not.
  const double t = (step + static_cast<double>(fraction) - previous->mTime) /
                   (static_cast<double>(next->mTime) - previous->mTime);
  if (playMode != kEnvelopePlayModeCurves) {
    const double bent = BendEnvelopeCurve(t, previous->mCurve);
    return static_cast<float>(previous->mValue * (1.0 - bent) + next->mValue * bent);
  }
  const double slope = EnvelopeSegmentSlope(*previous, *next);
  const TEnvelopePoint* after = next + 1;
  const double endSlope = after != end && after->mTime > previous->mTime ? EnvelopeSegmentSlope(*previous, *after) : slope;
  const double startSlope = previous - points >= 2 ? EnvelopeSegmentSlope(*(previous - 1), *next) : slope;
  return HermiteInterpolate(t, previous->mValue, next->mValue, startSlope, endSlope);
}

float EnvelopeValueAtTime(const TEnvelopePoint* points, std::size_t count, int time, int* pointTime) {
  const TEnvelopePoint* found = nullptr;
  if (count > 0) {
    if (time <= points[0].mTime) {
      found = points;
    } else {
      const TEnvelopePoint* end = points + count;
      // upper_bound passes over all points at `time`, so among several sharing a time after the
      // first point's, the last one counts.
      const TEnvelopePoint* after =
          std::upper_bound(points, end, time, [](int at, const TEnvelopePoint& point) { return at < point.mTime; });
      found = after - 1;
    }
  }
  if (pointTime) {
    *pointTime = found ? found->mTime : -1;
  }
  return found ? found->mValue : -1.0f;
}
