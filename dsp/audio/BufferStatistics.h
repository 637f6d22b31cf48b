#pragma once

// Statistics of float sample buffers and the accumulation of one buffer into another.
//
// Counts of 0 or less do nothing; a result argument then keeps its value. The mean and the
// accumulation run with flush-to-zero and denormals-are-zero set for their own call (and
// restore the caller's mode), so denormal inputs count as 0 there. No function allocates.

#include <cstdint>

// result = sum * (1 / n), both in single precision.
void MeanValue(const float* samples, int count, float* result);
void MeanValueStereo(const float* left, const float* right, int count, float* leftResult, float* rightResult);
// sqrt(sum of squares / n), summed in double precision (see the definition for the order).
void RmsValue(const float* samples, int count, float* result);
// The larger of |minimum| and |maximum|.
void PeakValue(const float* samples, int count, float* result);

// destination[i] = source[i] + destination[i]
void AccumulateBuffer(const float* source, float* destination, int count);
void AccumulateStereo(const float* sourceLeft, const float* sourceRight, float* destinationLeft,
                      float* destinationRight, int count);
