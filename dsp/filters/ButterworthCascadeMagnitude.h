#pragma once

// The magnitude that the response graphs draw for a Butterworth cascade: the product of the
// sections' magnitudes t, blended with the shelf amount m as t + m (1 - t). The frequency is
// limited to 0.0001 .. 0.49 x rate first. A section whose denominator or squared magnitude is
// not positive counts as 1. Unlike MagnitudeAt, which blends the complex response, this blends
// magnitudes, so shelves show without the phase dip of the mix. Any thread, no allocation.

#include "dsp/filters/ButterworthFilter.h"

template <int N>
double ButterworthCascadeMagnitude(const TButterworthFilter<N>& filter, double frequencyHz);

extern template double ButterworthCascadeMagnitude<4>(const TButterworthFilter<4>&, double);
extern template double ButterworthCascadeMagnitude<8>(const TButterworthFilter<8>&, double);
