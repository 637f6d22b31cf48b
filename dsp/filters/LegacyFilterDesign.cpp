/*
 * Stateless steps that lead from a frequency to one normalised biquad entry: clamp, angle,
 * bandwidth alpha, then the coefficient set. The sets take the cosine and alpha ready made, so one
 * angle can serve several of them.
 */
#include "dsp/filters/LegacyFilterDesign.h"

#include <cmath>

namespace {

TLegacyBiquadEntry NormalisedLegacyEntry(float b0, float b1, float b2, float a0, float a1, float a2) {
  // a0 must not be zero; an alpha of 0 or more ensures that.
  return TLegacyBiquadEntry{{b0 / a0, b1 / a0, b2 / a0, -a1 / a0, -a2 / a0}};
}

}  // namespace

float LegacyFrequencyLimit(float sampleRate) { return sampleRate * 0.5f - 10.0f; }

float ClampLegacyFrequency(float frequency, float limit) {
  // A NaN frequency fails both comparisons and gives 0.
  return frequency > limit ? limit : (frequency > 0.0f ? frequency : 0.0f);
}

float LegacyOmega(float frequency, float sampleRate) { return 6.2831855f * frequency / sampleRate; }

float LegacyPeakingOmega(float frequency, float sampleRate) {
  return static_cast<float>(6.283185307179586 * static_cast<double>(frequency) /
                            static_cast<double>(sampleRate));
}

TLegacyAngle LegacyAngle(float omega) { return TLegacyAngle{omega, std::sin(omega), std::cos(omega)}; }

float LegacyBandwidthAlpha(const TLegacyAngle& angle, float beta) {
  // Keeps the division below away from a sine near 0, as at ω = 0 or π; the negated test also
  // catches NaN.
  if (!(std::fabs(angle.mSin) > 0.0001f)) {
    return 0.0f;
  }
  constexpr float kLimit = 80.41590118408203f;
  float u = angle.mOmega * beta / angle.mSin;
  // sinh at this limit is about 4e34, which still fits a float.
  u = u > kLimit ? kLimit : (u < -kLimit ? -kLimit : u);
  return static_cast<float>(std::sinh(static_cast<double>(u))) * angle.mSin;
}

float LegacyPeakingGain(float second) {
  return static_cast<float>(std::pow(10.0, static_cast<double>(second) / 80.0));
}

TLegacyBiquadEntry LegacyLowPassEntry(float cosOmega, float alpha, bool zeroFeedback) {
  // At ω = 0 this is 0, so all three input coefficients vanish.
  const float oneMinusCos = 1.0f - cosOmega;
  return NormalisedLegacyEntry(oneMinusCos / 2.0f, oneMinusCos, oneMinusCos / 2.0f, 1.0f + alpha,
                               zeroFeedback ? 0.0f : -2.0f * cosOmega, zeroFeedback ? 0.0f : 1.0f - alpha);
}

TLegacyBiquadEntry LegacyBandPassEntry(float cosOmega, float alpha, bool zeroFeedback) {
  return NormalisedLegacyEntry(alpha, 0.0f, -alpha, 1.0f + alpha, zeroFeedback ? 0.0f : -2.0f * cosOmega,
                               zeroFeedback ? 0.0f : 1.0f - alpha);
}

TLegacyBiquadEntry LegacyBandRejectEntry(float cosOmega, float alpha) {
  // With alpha 0 numerator and denominator are equal, so the input's own coefficients cancel the
  // feedback's.
  return NormalisedLegacyEntry(1.0f, -2.0f * cosOmega, 1.0f, 1.0f + alpha, -2.0f * cosOmega, 1.0f - alpha);
}

TLegacyBiquadEntry LegacyPeakingEntry(float cosOmega, float alpha, float gain) {
  // The gain at the centre is gain squared: a second of 40 gives 3.162 here and a peak of 10, or
  // 20 dB.
  return NormalisedLegacyEntry(1.0f + alpha * gain, -2.0f * cosOmega, 1.0f - alpha * gain,
                               1.0f + alpha / gain, -2.0f * cosOmega, 1.0f - alpha / gain);
}
