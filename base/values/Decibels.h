#pragma once

// Conversions between linear gain and decibels, the volume sliders' mapping between a
// position and decibels, and comparisons of integer ratios. All of them are plain functions
// of their arguments: safe on every thread, the audio thread included (no allocation, no lock).

#include "base/values/Range.h"

#include <cstdint>

// The floor of the decibel scale: silence and every gain at or below 1e-12 map to it, and it
// maps back to a gain of exactly 0.
inline constexpr float kMinimumDecibels = -200.0f;

// Unity gain gives exactly 0 dB; a gain above 1e-12 gives 20·log10(gain); anything else
// (zero, negative, NaN) gives kMinimumDecibels.
float LinearToDb(float gain);
// 0 dB gives exactly unity gain; decibels above kMinimumDecibels give 10^(dB/20); the floor and
// everything below it (and NaN) give 0.
float DbToLinear(float decibels);

// The sliders move linearly in amplitude: a position inside positionRange maps to the gain
// between the gains of the ends of decibelRange (its minimum at the range's minimum) and that
// gain is shown in decibels. DbToPosition is the inverse. Ranges with equal ends (or ends of
// equal gain) have no mapping; the results are then not finite.
float PositionToDb(float position, const TFloatRange& positionRange, const TFloatRange& decibelRange);
float DbToPosition(float decibels, const TFloatRange& positionRange, const TFloatRange& decibelRange);

// An integer ratio, such as a time signature or a speed factor. Its quotient is taken in
// double precision; a denominator of 0 gives NaN, which compares unequal to everything.
struct TRatio {
  int32_t mNumerator = 0;
  int32_t mDenominator = 1;

  double Quotient() const;
};

// False for identical pairs (3/0 and 3/0 too) and for pairs of equal quotient (2/4 and 1/2).
bool RatiosDiffer(const TRatio& a, const TRatio& b);
// The quotients compared; every comparison with a NaN quotient is false.
bool RatioLessOrEqual(const TRatio& a, const TRatio& b);
bool RatioGreater(const TRatio& a, const TRatio& b);
bool RatioLess(const TRatio& a, const TRatio& b);
