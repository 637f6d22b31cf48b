#pragma once

// TEnvelopeFollower: a peak envelope with separate attack and release, followed by a second,
// ten times slower one-pole stage. A plain record embedded by value; Step allocates nothing.
struct TEnvelopeFollower {
  // Below this level a falling envelope holds its value, so that it never decays into
  // denormal numbers.
  static constexpr double kReleaseFloor = 1.0e-5;

  TEnvelopeFollower();

  void Reset(double value);
  // Also sets the smoothing stage to ten times the attack time.
  void SetAttack(double sampleRate, double ms);
  void SetRelease(double sampleRate, double ms);

  // One input level (not negative); returns the smoothed envelope.
  double Step(double x) {
    if (mEnvelope <= x) {
      mEnvelope = (mEnvelope - x) * mAttackCoefficient + x;
    } else if (mEnvelope > kReleaseFloor) {
      mEnvelope = (mEnvelope - x) * mReleaseCoefficient + x;
    }
    mSmoothed = (mSmoothed - mEnvelope) * mSmoothingCoefficient + mEnvelope;
    return mSmoothed;
  }

  double mEnvelope;
  double mSmoothed;
  double mAttackCoefficient;
  double mSmoothingCoefficient;
  double mReleaseCoefficient;
};
