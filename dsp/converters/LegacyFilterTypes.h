#pragma once

// The filter types of the first two filter generations and the catalogue of their two
// parameters: every such filter has a first parameter (cutoff or frequency) and a second one
// (resonance, bandwidth, Q, ...), both numbers 0 .. 127, whose names and converters depend on
// the type. The kernels switch on the type number; devices relabel their parameters from here
// when their type changes. All functions hold no state; results belong to the caller.

#include "base/core/Ptr.h"
#include "base/text/String.h"

#include <cstdint>

template <class T>
class TValueConverter;

enum TLegacyFilterType : int32_t {
  kLegacyFilterNone,
  kLegacyFilterLowPass2x2Pole,
  kLegacyFilterLowPass2Pole,
  kLegacyFilterLowPassBiquad,
  kLegacyFilterLowPassMoog,
  kLegacyFilterLowPassSingle,
  kLegacyFilterHighPass2x2Pole,
  kLegacyFilterHighPass2Pole,
  kLegacyFilterHighPassMoog,
  kLegacyFilterBandReject,
  kLegacyFilterBandPass,
  kLegacyFilterEqMinus15Db,
  kLegacyFilterEqMinus6Db,
  kLegacyFilterEqPlus6Db,
  kLegacyFilterEqPlus15Db,
  kLegacyFilterEqPeaking,
  kLegacyFilterDistortionLow,
  kLegacyFilterDistortionMid,
  kLegacyFilterDistortionHigh,
  kLegacyFilterDistortion,
  kLegacyFilterRingModulation,
};

inline constexpr int kNumberOfLegacyFilterTypes = 21;

// "None", "LP 2x2 Pole", … "RingMod". Throws std::runtime_error "Invalid enum value" for a type
// below 0 or above 20.
TString LegacyFilterTypeName(int type);
// The 21 names in type order.
TStringDeque LegacyFilterTypeNames();

// The current filter type number of a filter type of the oldest instrument envelopes (their
// own numbering, with gaps); every number they did not use, negative ones included, is 20.
int ConvertLegacyFilterType(int oldType);

// The converter of the first parameter: the cutoff law in kHz (a third of it for the two-pole
// types, two thirds for the distortions, a straight line from 320 Hz for the bell EQs) or a
// percentage (None, LP Single, RingMod and every value outside 0 .. 20).
TPtr<TValueConverter<float>> CreateValueConverter(int type);
// The second parameter's converter: a percentage for every type (the argument is not used).
TPtr<TValueConverter<float>> CreateSecondValueConverter(int type);

// "Frequency" for 9 .. 15 and 20, else "Cutoff".
TString FirstParameterName(int type);
// "(void)", "Bandwidth", "Q", "Distortion", "Finetune" or "Resonance" (also for every value
// outside 0 .. 20).
TString SecondParameterName(int type);

// The filter codes that old binary files store, as legacy filter types; every code above 25
// (a negative code read as unsigned too) gives RingMod.
int OldFilterCodeToLegacyType(uint32_t code);
