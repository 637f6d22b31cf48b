#pragma once

// The process-wide coefficient tables of the second filter generation: for a grid of 256
// cutoff steps by 256 second-parameter steps, ready-made biquad entries (LegacyFilterDesign.h)
// of the four coefficient sets, and the cutoff law over 1024 steps. They depend on the sample
// rate: the player engine builds them for its rate (at its making and at each rate change) through
// BuildDspLookupTablesForSampleRate when its rate changes (bank 1 first, then this bank).
//
// Each rate's tables are their own set, published whole (TPublishedTableSets): kernels on the
// audio thread load Current() once per block and read everything through that pointer,
// without a lock, and never see a half-built set. The rate applied last holds for every
// instance of the process.

#include "dsp/filters/LegacyFilterDesign.h"
#include "dsp/filters/PublishedTableSets.h"

#include <cstdint>

// 1/127 in single precision: a parameter value (0..127) as a fraction of its range.
inline constexpr float kBank2PerValue = 0.007874016f;

class TFilterBank2Tables : public TPublishedRateTables<TFilterBank2Tables> {
public:
  static constexpr int kCutoffSteps = 256;
  static constexpr int kSecondSteps = 256;
  static constexpr int kCurveSize = 1024;

  struct TRateTables {
    // [set][second step][cutoff step].
    TLegacyBiquadEntry mCoefficients[kNumberOfLegacyCoefficientSets][kSecondSteps][kCutoffSteps];
    // The cutoff law over 1024 steps, as a fraction of 22050 Hz.
    float mCutoffCurve[kCurveSize];
    // min(1, mCutoffCurve[i] × mRateFactor).
    float mScaledCutoffCurve[kCurveSize];
    // The rate the set was built for; 0 in the unbuilt set.
    float mSampleRate;
    // 44100 / mSampleRate.
    float mRateFactor;
  };

  // The sine of i degrees for i = 0 .. 511 (the shared degree table, dsp/DspSineTable.h).
  static const float* Sine();

  // Fills `tables` for a rate as Update builds them (the rates compared as floats).
  static void Build(TRateTables& tables, int sampleRate);
};
