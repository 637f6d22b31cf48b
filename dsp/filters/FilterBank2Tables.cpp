/*
 * Computes the second bank's tables for one sample rate. Build first fills the 1024-entry cutoff
 * curve, because the coefficient grid then takes its frequencies from that curve. For each of the
 * 256 cutoff steps it derives the angles once and reuses them over the 256 second-parameter steps.
 */
#include "dsp/filters/FilterBank2Tables.h"

#include "dsp/DspSineTable.h"
#include "dsp/DspRounding.h"
#include "dsp/converters/CutoffToHz.h"

#include <cmath>

namespace {

// (s / 127)^4 × 4 + 0.1: the bandwidth factor of a second value.
float Bank2BandwidthFactor(float second) {
  const float t = second * kBank2PerValue;
  const float t2 = t * t;
  return t2 * t2 * 4.0f + 0.1f;
}

}  // namespace

const float* TFilterBank2Tables::Sine() { return DspSineTable(); }

void TFilterBank2Tables::Build(TRateTables& tables, int sampleRate) {
  const float sr = static_cast<float>(sampleRate);
  tables.mSampleRate = sr;
  tables.mRateFactor = 44100.0f / sr;
  const float rateFactor = tables.mRateFactor;

  // 0.12414467334747314 is 127/1023 in single precision.
  for (int i = 0; i < kCurveSize; ++i) {
    tables.mCutoffCurve[i] = CutoffToHz(static_cast<float>(i) * 0.12414467334747314f) / 22050.0f;
    const float scaled = tables.mCutoffCurve[i] * rateFactor;
    // The scaled curve is capped at 1, as rates below 44100 Hz have a factor above 1.
    tables.mScaledCutoffCurve[i] = scaled < 1.0f ? scaled : 1.0f;
  }

  const float limit = LegacyFrequencyLimit(sr);
  // Undoes the division by 22050 to get hertz back from the curve.
  const auto curveFrequency = [&](int entry) { return tables.mCutoffCurve[entry] * 22050.0f; };
  for (int c = 0; c < kCutoffSteps; ++c) {
    const float v = static_cast<float>(c) * 127.0f / 255.0f;
    // Spreads 256 steps over 1024 curve entries: step 1 takes entry 4, step 254 entry 1019 and
    // step 255 entry 1023. The clamp after it keeps the index inside the curve.
    int entry = RoundToInt(v * kBank2PerValue * 1023.0f);
    entry = entry < 0 ? 0 : (entry >= kCurveSize ? kCurveSize - 1 : entry);
    const float frequency = ClampLegacyFrequency(curveFrequency(entry), limit);
    // The top two steps of the low-, band-pass and band-reject sets stop at curve entry 1019.
    const float topFrequency = v > 126.5f ? ClampLegacyFrequency(curveFrequency(1019), limit) : frequency;

    const TLegacyAngle peaking = LegacyAngle(LegacyPeakingOmega(frequency, sr));
    const TLegacyAngle band = LegacyAngle(LegacyOmega(topFrequency, sr));
    // The notch of the lowest step sits on curve entry 1, unclamped.
    const TLegacyAngle reject = c == 0 ? LegacyAngle(LegacyOmega(curveFrequency(1), sr)) : band;

    for (int g = 0; g < kSecondSteps; ++g) {
      const float s = static_cast<float>(g) * 127.0f / 255.0f;
      const float beta = Bank2BandwidthFactor(s);

      tables.mCoefficients[kLegacyPeakingSet][g][c] =
          LegacyPeakingEntry(peaking.mCos, LegacyBandwidthAlpha(peaking, beta), LegacyPeakingGain(s));

      // Resonance grows with cutoff as in bank 1: the full second value gives d = 1 at the top
      // step but about 0.36 at step 0.
      const float d = ((v + 70.0f) * s / 197.0f) * kBank2PerValue;
      const float d2 = d * d;
      const float lowPassAlpha = band.mSin / (150.0f * d2 * d2 + 0.1f);
      tables.mCoefficients[kLegacyLowPassSet][g][c] = LegacyLowPassEntry(band.mCos, lowPassAlpha, c == 0);

      // The band-pass and band-reject widths shrink as the rate rises, halving the factor at 88200
      // Hz; the peaking set keeps the unscaled beta.
      const float bandBeta = beta * rateFactor;
      tables.mCoefficients[kLegacyBandPassSet][g][c] =
          LegacyBandPassEntry(band.mCos, LegacyBandwidthAlpha(band, bandBeta), c == 0);
      tables.mCoefficients[kLegacyBandRejectSet][g][c] =
          LegacyBandRejectEntry(reject.mCos, LegacyBandwidthAlpha(reject, bandBeta));
    }
  }
}
