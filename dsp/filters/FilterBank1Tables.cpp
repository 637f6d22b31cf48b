/*
 * Computes the lookup tables of the first filter bank. Build walks the cutoff steps, derives the
 * angles that depend on cutoff alone, then fills the second-parameter steps of the four
 * coefficient sets through StoreBank1Entry. FillFixedTables fills the rate-independent arrays,
 * which hold zeros until it has run.
 */
#include "dsp/filters/FilterBank1Tables.h"

#include "dsp/DspSineTable.h"

#include <cmath>

namespace {

float gBank1LinearSteps[TFilterBank1Tables::kFixedTableSize];
float gBank1HalfDecibelSteps[TFilterBank1Tables::kFixedTableSize];
float gBank1MoogFeedbackCurve[TFilterBank1Tables::kFixedTableSize];

// 1/127 in single precision.
constexpr float kBank1PerValue = 0.007874016f;

// Scatters the five coefficients of one entry over the five planes, so e_p of neighbouring sets
// lie side by side in plane p.
void StoreBank1Entry(TFilterBank1Tables::TRateTables& tables, int i, int j, int set,
                     const TLegacyBiquadEntry& entry) {
  for (int plane = 0; plane < 5; ++plane) {
    tables.mCoefficients[plane][i][j][set] = entry.mE[plane];
  }
}

}  // namespace

const float* TFilterBank1Tables::Sine() { return DspSineTable(); }
const float* TFilterBank1Tables::LinearSteps() { return gBank1LinearSteps; }
const float* TFilterBank1Tables::HalfDecibelSteps() { return gBank1HalfDecibelSteps; }
const float* TFilterBank1Tables::MoogFeedbackCurve() { return gBank1MoogFeedbackCurve; }

void TFilterBank1Tables::FillFixedTables() {
  for (int i = 0; i < kFixedTableSize; ++i) {
    const float value = static_cast<float>(i);
    gBank1LinearSteps[i] = value * 0.0078125f;
    // Entry 40 is 0.1, which is -20 dB.
    gBank1HalfDecibelSteps[i] = 1.0f / std::pow(10.0f, value / 40.0f);
    const float k = 0.0090625f * value;
    // Falls from 0.03124 at 0 to about 0.025 at 127.
    gBank1MoogFeedbackCurve[i] = (1.0f - k * 0.15f * k) * 0.03124f;
  }
}

float TFilterBank1Tables::StepToHz(int step) {
  return std::pow(static_cast<float>(step) * 0.007575758f + 0.03787879f, 1.7f) * 13000.0f + 30.0f;
}

float TFilterBank1Tables::ResonanceDivisor(float x) {
  const float t = x * kBank1PerValue;
  // The constant is 150 / 127², which together with t² and x² makes the fourth power of x / 127.
  return t * t * 0.009300019f * x * x + 0.1f;
}

float TFilterBank1Tables::BandwidthFactor(int step) {
  const float j = static_cast<float>(step);
  const float t = j * kBank1PerValue;
  // Same shape as ResonanceDivisor, with 4 / 127² as the constant.
  return t * t * 0.0002480005f * j * j + 0.1f;
}

void TFilterBank1Tables::Build(TRateTables& tables, int sampleRate) {
  tables.mSampleRate = sampleRate;
  const float sr = static_cast<float>(sampleRate);
  const float limit = LegacyFrequencyLimit(sr);
  for (int i = 0; i < kSteps; ++i) {
    const float frequency = ClampLegacyFrequency(StepToHz(i), limit);
    // The low-, band-pass and band-reject sets repeat step 126 at step 127.
    const float topFrequency =
        i == kSteps - 1 ? ClampLegacyFrequency(StepToHz(kSteps - 2), limit) : frequency;

    // The peaking set has its own omega and uses the frequency of the step itself, so step 127
    // differs from 126 here.
    const TLegacyAngle peaking = LegacyAngle(LegacyPeakingOmega(frequency, sr));
    const TLegacyAngle band = LegacyAngle(LegacyOmega(topFrequency, sr));
    // The notch of the lowest step sits on step 1, unclamped.
    const TLegacyAngle reject = i == 0 ? LegacyAngle(LegacyOmega(StepToHz(1), sr)) : band;

    for (int j = 0; j < kSteps; ++j) {
      const float beta = BandwidthFactor(j);
      StoreBank1Entry(tables, i, j, kLegacyPeakingSet,
                      LegacyPeakingEntry(peaking.mCos, LegacyBandwidthAlpha(peaking, beta),
                                         LegacyPeakingGain(static_cast<float>(j))));
      // Ties resonance to cutoff: at j = 127 the value is 127 for i = 127 but about 45.1 for i =
      // 0, so the divisor drops from about 150.1 to about 2.5 and low cutoffs resonate less.
      const float resonance = static_cast<float>(i + 70) * static_cast<float>(j) / 197.0f;
      StoreBank1Entry(tables, i, j, kLegacyLowPassSet,
                      LegacyLowPassEntry(band.mCos, band.mSin / ResonanceDivisor(resonance), false));
      StoreBank1Entry(tables, i, j, kLegacyBandPassSet,
                      LegacyBandPassEntry(band.mCos, LegacyBandwidthAlpha(band, beta), false));
      // Only this set uses the separate angle, so the special case of step 0 leaves the low-pass
      // and band-pass entries alone.
      StoreBank1Entry(tables, i, j, kLegacyBandRejectSet,
                      LegacyBandRejectEntry(reject.mCos, LegacyBandwidthAlpha(reject, beta)));
    }
  }
}
