#pragma once

// The process-wide tables of the first filter generation: for a grid of 128 cutoff steps by 128
// second-parameter steps (the parameter values themselves), ready-made biquad entries of the four
// coefficient sets stored plane by plane, and the fixed small tables its other kernels read.
// The grid depends on the sample rate and is published per rate like bank 2's
// (FilterBank2Tables.h, TPublishedTableSets); the fixed tables are filled once, with
// the first build.

#include "dsp/filters/LegacyFilterDesign.h"
#include "dsp/filters/PublishedTableSets.h"

#include <cstdint>

class TFilterBank1Tables : public TPublishedRateTables<TFilterBank1Tables> {
public:
  static constexpr int kSteps = 128;
  // The fixed tables cover the values 0 .. 127 with two entries to spare.
  static constexpr int kFixedTableSize = 130;

  struct TRateTables {
    // Plane p holds e_p of every entry: [plane][cutoff step][second step][set], so that entry
    // (i, j, set) lies at (i × 128 + j) × 4 + set of each plane.
    float mCoefficients[5][kSteps][kSteps][kNumberOfLegacyCoefficientSets];
    // The rate the set was built for; 0 in the unbuilt set.
    int32_t mSampleRate;
  };

  // The sine of i degrees for i = 0 .. 511 (the shared degree table, dsp/DspSineTable.h).
  static const float* Sine();
  // i / 128.
  static const float* LinearSteps();
  // 1 / 10^(i/40), the gain of −i/2 dB.
  static const float* HalfDecibelSteps();
  // (1 − (0.0090625 i) × 0.15 × (0.0090625 i)) × 0.03124, the Moog kernel's feedback scale.
  static const float* MoogFeedbackCurve();

  // Fills the three fixed tables; run once, by the first build.
  static void FillFixedTables();
  // Fills `tables` for a rate as Update builds them (the rates compared as integers).
  static void Build(TRateTables& tables, int sampleRate);

  // ((i + 5) / 132)^1.7 × 13000 + 30 Hz: about 79.8 Hz at step 0 and 13030 Hz at step 127.
  static float StepToHz(int step);
  // 150 × (x / 127)^4 + 0.1: the low-pass set's resonance divisor.
  static float ResonanceDivisor(float x);
  // 4 × (j / 127)^4 + 0.1: the band sets' bandwidth factor of a second step.
  static float BandwidthFactor(int step);
};
