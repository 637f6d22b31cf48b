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

#include <cstdint>

// 1/127 in single precision: a parameter value (0..127) as a fraction of its range.
inline constexpr float kBank2PerValue = 0.007874016f;

class TFilterBank2Tables {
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

  // The set of the rate applied last; an all-zero set before the first Update. Any thread.
  static const TRateTables* Current();
  // The sine of i degrees for i = 0 .. 511 (the shared degree table, dsp/DspSineTable.h).
  static const float* Sine();

  // Makes the set of the rate current, building it unless a set of that rate exists; a rate
  // equal to the current set's (compared as floats) does nothing, and a rate of 0 or below is
  // ignored. Off the audio thread.
  static void Update(int sampleRate);
  // Fills `tables` for a rate as Update builds them.
  static void Build(TRateTables& tables, int sampleRate);
  // Sets built so far in the process.
  static int64_t BuiltSetCount();
  // At unload: frees every set.
  static void ReleaseAll();
  // When no reader can hold an older set: frees the sets of the rates applied before.
  static void ReleaseSuperseded();
  // Sets held now, the current one included.
  static int HeldSetCount();
};
