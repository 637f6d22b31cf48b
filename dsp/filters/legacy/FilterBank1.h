#pragma once

// TFilterBank1: the first generation of the legacy multi-type filter. One bank filters one
// channel in place with one of the 21 legacy filter types, numbered as TLegacyFilterType and
// shown in this generation's menus under names of its own (FilterBank1TypeNames.h), driven by
// a cutoff and a resonance on the scale 0 .. 127. Its coefficients come from the process-wide
// tables of TFilterBank1Tables: a grid of 128 by 128 steps, so both parameters are rounded to
// whole values.
//
// Owners write mType directly; a change of type keeps the fifteen state values, so the next
// sample continues from whatever the previous type left there. A bank is used by one thread
// at a time (the audio thread or a mixing thread of its owner); no call allocates or locks,
// and each call loads the published grid set once for its whole block.
//
// Cutoff and resonance are limited to 0 .. 127 (NaN to 0) on entry to every processing call.
// A type outside 1 .. 20 leaves the samples and the state untouched.

#include "base/core/ReferenceCountable.h"

#include <array>
#include <cstdint>

template <class T>
class TRampable;

class TFilterBank1 : public TReferenceCountable {
public:
  static constexpr int kStateSize = 15;

  TFilterBank1() = default;
  ~TFilterBank1() override;

  // Clears the state; the type stays.
  void Reset();

  void ProcessSample(float cutoff, float resonance, float* sample);
  // Equals ProcessSample on each sample in order with the same parameters.
  void ProcessBlock(float cutoff, float resonance, float* samples, int count);
  // Before each sample both ramps take one smoothing step (the ramp-rate factor read once per
  // call), then the sample is filtered as ProcessSample with their current values. "Single
  // Pole" steps only the cutoff; a type outside 1 .. 20 steps neither.
  void ProcessBlockRamped(TRampable<float>& cutoff, TRampable<float>& resonance, float* samples, int count);

  // The filter memory s0 .. s14; what each value means depends on the type.
  std::array<float, kStateSize> mState{};
  // A TLegacyFilterType value; 4, the Moog low-pass, after construction.
  int32_t mType = 4;
};
