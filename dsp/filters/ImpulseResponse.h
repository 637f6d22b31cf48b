#pragma once

// RenderImpulseResponse: the magnitude curve of a filter object's per-sample routine. A
// 16384-sample unit impulse is run through the routine in order (the object's state advancing)
// and handed to ComputeLogFrequencyResponse. Allocates: for response views, on their own
// objects, never on the audio thread.

#include "dsp/fft/LogFrequencyResponse.h"

#include <span>
#include <vector>

template <typename TFilter>
void RenderImpulseResponse(TFilter& filter, double (TFilter::*routine)(double), std::span<float> response,
                           double sampleRate) {
  std::vector<float> impulse(16384, 0.0f);
  impulse[0] = 1.0f;
  for (float& sample : impulse) {
    sample = static_cast<float>((filter.*routine)(sample));
  }
  ComputeLogFrequencyResponse(impulse, response, sampleRate);
}
