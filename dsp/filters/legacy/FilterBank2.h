#pragma once

// TFilterBank2: the second generation of the legacy multi-type filter. One bank filters one
// channel in place with one of the 21 legacy filter types (TLegacyFilterType), driven by a
// cutoff and a resonance on the scale 0 .. 127. Every coefficient that does not depend on the
// sample comes from the process-wide grids of TFilterBank2Tables; a bank keeps five state
// values, its type and the ladder's limit flag.
//
// A bank is used by one thread at a time, the audio thread or a mixing thread of its owner;
// no call allocates or locks. Each call loads the published grid set once and uses it for
// the whole block, so a rate change elsewhere never mixes two sets within a block.
//
// Cutoff and resonance are limited to 0 .. 127 (NaN to 0) on entry to every processing call.
// A type outside 1 .. 20 leaves the samples and the state untouched.

#include "base/core/ReferenceCountable.h"

#include <array>
#include <cstdint>

template <class T>
class TRampable;

class TFilterBank2 : public TReferenceCountable {
public:
  static constexpr int kStateSize = 5;

  TFilterBank2() = default;
  ~TFilterBank2() override;

  // Clears the state; type and limit flag stay.
  void Reset();
  // Stores another type and clears the state; the current type changes nothing.
  void SetFilterType(int type);
  int FilterType() const { return mType; }
  // True (the default): the ladder types limit their last stage to ±0.02 before it is scaled to
  // the output.
  void SetLimitLadder(bool limit) { mLimitLadder = limit; }
  bool LimitsLadder() const { return mLimitLadder; }
  // The filter memory s0 .. s4; what each value means depends on the type.
  const std::array<float, kStateSize>& State() const { return mState; }

  void ProcessSample(float cutoff, float resonance, float* sample);
  // Equals ProcessSample on each sample in order with the same parameters.
  void ProcessBlock(float cutoff, float resonance, float* samples, int count);
  // Before each sample both ramps take one smoothing step (the ramp-rate factor read once per
  // call), then the sample is filtered as ProcessSample with their current values. "LP Single"
  // steps only the cutoff; a type outside 1 .. 20 steps neither.
  void ProcessBlockRamped(TRampable<float>& cutoff, TRampable<float>& resonance, float* samples, int count);

private:
  std::array<float, kStateSize> mState{};
  int32_t mType = 4;
  bool mLimitLadder = true;
};
