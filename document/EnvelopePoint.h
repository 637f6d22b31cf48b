#pragma once

// TEnvelopePoint: one point of an envelope of the device model: a time in the envelope's
// steps, a value 0..1 and a scaling -1..1 that bends the segment from this point to the next
// (0 keeps it straight). Envelope lists store their points as observable values.

#include <cmath>
#include <cstdint>

struct TEnvelopePoint {
  int32_t mTime = 0;
  float mValue = 0.0f;
  float mScaling = 0.0f;

  constexpr TEnvelopePoint() = default;
  constexpr TEnvelopePoint(int32_t time, float value, float scaling = 0.0f)
      : mTime(time), mValue(value), mScaling(scaling) {}

  // The times equal and value and scaling each within 1e-8 of the other's.
  bool operator==(const TEnvelopePoint& other) const {
    constexpr double kTolerance = 1e-8;
    return mTime == other.mTime && std::fabs(mValue - other.mValue) <= kTolerance &&
           std::fabs(mScaling - other.mScaling) <= kTolerance;
  }
};
