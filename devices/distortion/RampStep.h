#pragma once

// Whether one step of a ramp at the block's ramp-rate factor would change its current value:
// the test the distortion devices take once per block (or per sample) to choose between the
// stepping and the settled loop.

#include "dsp/audio/Rampable.h"

#include <bit>
#include <cstdint>

inline bool RampMovesOneStep(const TRampable<float>& ramp, float rampRateFactor) {
  return std::bit_cast<uint32_t>(ramp.NextValueWithFactor(rampRateFactor)) != std::bit_cast<uint32_t>(ramp.mCurrent);
}
