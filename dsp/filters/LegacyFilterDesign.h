#pragma once

// The biquad design shared by the coefficient tables of the first two filter generations: one
// entry is b0/a0, b1/a0, b2/a0, −a1/a0, −a2/a0 of (b0 + b1 z⁻¹ + b2 z⁻²) / (a0 + a1 z⁻¹ + a2 z⁻²),
// so that a kernel computes y = e0·x[n] + e1·x[n−1] + e2·x[n−2] + e3·y[n−1] + e4·y[n−2].
// Everything is single precision unless a function says otherwise: the tables are defined by
// the precision they were designed in.

struct TLegacyBiquadEntry {
  float mE[5];
};

// The four coefficient sets of both generations.
enum TLegacyCoefficientSet : int {
  kLegacyLowPassSet,
  kLegacyBandPassSet,
  kLegacyBandRejectSet,
  kLegacyPeakingSet
};
inline constexpr int kNumberOfLegacyCoefficientSets = 4;

// sr / 2 − 10 Hz, the highest frequency a table designs for.
float LegacyFrequencyLimit(float sampleRate);
// The limit for frequencies above it, else the larger of 0 and the frequency.
float ClampLegacyFrequency(float frequency, float limit);

// ω = 2π f / sr with 2π = 6.2831855 (single precision).
float LegacyOmega(float frequency, float sampleRate);
// The same in double precision (2π = 6.283185307179586), rounded to float: the peaking set's.
float LegacyPeakingOmega(float frequency, float sampleRate);

// An angle with its sine and cosine (single precision).
struct TLegacyAngle {
  float mOmega;
  float mSin;
  float mCos;
};
TLegacyAngle LegacyAngle(float omega);

// α of a bandwidth factor β: sinh(u) × sin ω with u = ω β / sin ω clamped to ±80.41590118408203
// (sinh in double, rounded to float); 0 when |sin ω| is at most 0.0001.
float LegacyBandwidthAlpha(const TLegacyAngle& angle, float beta);
// The peaking set's gain factor 10^(second / 80), in double precision and rounded to float.
float LegacyPeakingGain(float second);

// The coefficient sets. Low- and band-pass take zeroFeedback to set a1 = a2 = 0 (a0 = 1 + α
// stays), as the lowest cutoff step of the second generation does.
TLegacyBiquadEntry LegacyLowPassEntry(float cosOmega, float alpha, bool zeroFeedback);
TLegacyBiquadEntry LegacyBandPassEntry(float cosOmega, float alpha, bool zeroFeedback);
TLegacyBiquadEntry LegacyBandRejectEntry(float cosOmega, float alpha);
TLegacyBiquadEntry LegacyPeakingEntry(float cosOmega, float alpha, float gain);
