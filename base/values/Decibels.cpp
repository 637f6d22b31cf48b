/*
 * Converts between gain and decibels through natural logarithms and exponentials, and builds the
 * slider mapping on top of that pair. The slider functions turn the ends of the decibel range into
 * gains, interpolate linearly between those gains and convert back. The ratio comparisons all go
 * through the quotient, so its NaN result decides how a zero denominator compares.
 */
#include "base/values/Decibels.h"

#include <cmath>
#include <limits>

namespace {

// 20 / ln 10 and ln 10 / 20 in double precision, made once on first use (the initialisation
// of a function-local static is thread-safe).
double GainToDecibelFactor() {
  static const double factor = 20.0 / std::log(10.0);
  return factor;
}

double DecibelToGainFactor() {
  static const double factor = std::log(10.0) / 20.0;
  return factor;
}

}  // namespace

float LinearToDb(float gain) {
  // Unity is answered without the logarithm, so it gives exactly 0 with no rounding.
  if (gain == 1.0f) {
    return 0.0f;
  }
  // A gain of 0.5 has the logarithm -0.6931, which times 8.6859 gives about -6.02 dB. NaN fails
  // this comparison too and falls through to the floor.
  if (gain > 1e-12f) {
    // The logarithm in single precision, the scaling in double.
    return static_cast<float>(static_cast<double>(std::log(gain)) * GainToDecibelFactor());
  }
  return kMinimumDecibels;
}

float DbToLinear(float decibels) {
  if (decibels == 0.0f) {
    return 1.0f;
  }
  // The comparison is strict, so -200 itself yields a gain of 0 rather than 1e-10.
  if (decibels > kMinimumDecibels) {
    return static_cast<float>(std::exp(static_cast<double>(decibels) * DecibelToGainFactor()));
  }
  return 0.0f;
}

float PositionToDb(float position, const TFloatRange& positionRange, const TFloatRange& decibelRange) {
  // For positions 0..100 and decibels -200..0, position 50 gives t = 0.5 between the gains 0 and
  // 1, so the result is about -6.02 dB and not -100.
  const float t = (position - positionRange.Min()) / positionRange.Length();
  const float high = DbToLinear(decibelRange.Max());
  const float low = DbToLinear(decibelRange.Min());
  return LinearToDb((high - low) * t + low);
}

float DbToPosition(float decibels, const TFloatRange& positionRange, const TFloatRange& decibelRange) {
  const float gain = DbToLinear(decibels);
  const float high = DbToLinear(decibelRange.Max());
  const float low = DbToLinear(decibelRange.Min());
  return (gain - low) / (high - low) * positionRange.Length() + positionRange.Min();
}

double TRatio::Quotient() const {
  if (mDenominator == 0) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return static_cast<double>(mNumerator) / static_cast<double>(mDenominator);
}

bool RatiosDiffer(const TRatio& a, const TRatio& b) {
  if (a.mNumerator == b.mNumerator && a.mDenominator == b.mDenominator) {
    return false;
  }
  // Two zero denominators with different numerators, such as 1/0 and 2/0, differ, because NaN is
  // not equal to NaN.
  return !(a.Quotient() == b.Quotient());
}

// With a NaN quotient this and RatioGreater are both false, so neither can stand in for the
// negation of the other.
bool RatioLessOrEqual(const TRatio& a, const TRatio& b) { return a.Quotient() <= b.Quotient(); }
bool RatioGreater(const TRatio& a, const TRatio& b) { return a.Quotient() > b.Quotient(); }
bool RatioLess(const TRatio& a, const TRatio& b) { return a.Quotient() < b.Quotient(); }
