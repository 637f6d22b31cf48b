#pragma once

// TEnvelopePoint: one point of an envelope of the device model: a time in the envelope's
// units, a value (normally 0..1) and a curve -1..1 that bends the segment from this point to
// the next (0 keeps it straight). Envelope lists store their points as observable values; a
// new list element starts as {-1, -1, 0}, the point of "no point", until its text is read.

#include <cmath>
#include <cstdint>

struct TEnvelopePoint {
  int32_t mTime = -1;
  float mValue = -1.0f;
  float mCurve = 0.0f;

  constexpr TEnvelopePoint() = default;
  constexpr TEnvelopePoint(int32_t time, float value, float curve = 0.0f)
      : mTime(time), mValue(value), mCurve(curve) {}

  // The times equal and value and curve each within 1e-8 of the other's.
  bool operator==(const TEnvelopePoint& other) const {
    constexpr double kTolerance = 1e-8;
    return mTime == other.mTime && std::fabs(mValue - other.mValue) <= kTolerance &&
           std::fabs(mCurve - other.mCurve) <= kTolerance;
  }
};
