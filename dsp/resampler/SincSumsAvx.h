#pragma once

// The 64-tap sinc sums of the resampler's direct reads when the vector layer runs its AVX
// kernels (VectorDispatch.h), a frame's taps summed in the lanes of a register and the lanes
// folded once at the end (SincSumInLaneOrder gives the order). Every direct read of a render
// on those paths takes this order, one frame alone or eight or sixteen side by side, so a
// frame's value does not depend on the group, the run or the block that reads it; the plain
// loops keep the sum in tap order. The two orders differ by the rounding of single precision
// only. Only call these where UsesAvxKernels() holds, the Avx512 forms only where
// UsesAvx512Kernels() holds: the same operations in AVX-512 encodings, with the same results.

#include "dsp/resampler/Resampler.h"

#include <cstdint>

inline constexpr int kSincLaneFrames = 8;
// The frames of the stereo forms that take two groups of eight lanes at once.
inline constexpr int kSincWideFrames = 2 * kSincLaneFrames;

// The sum of first[k] * row[k], k = 0 .. 63, in the order of the AVX forms: eight lane sums
// a_m = 0 + p_m + p_(m+8) + ... + p_(m+56) (p_k = first[k] * row[k], each a single-precision
// multiplication, each addition rounded), folded as b_m = a_m + a_(m+4) and then
// (b_0 + b_1) + (b_2 + b_3). The scalar statement of the order, for tests.
inline float SincSumInLaneOrder(const float* row, const float* first) {
  float lanes[8];
  for (int m = 0; m < 8; ++m) {
    float sum = 0.0f;
    for (int k = m; k < kSincTaps; k += 8) {
      const float product = first[k] * row[k];
      sum = sum + product;
    }
    lanes[m] = sum;
  }
  float folded[4];
  for (int m = 0; m < 4; ++m) {
    folded[m] = lanes[m] + lanes[m + 4];
  }
  const float low = folded[0] + folded[1];
  const float high = folded[2] + folded[3];
  return low + high;
}

// One frame: the sum of first[k] * row[k].
float SincSumAvx(const float* row, const float* first);
float SincSumAvx512(const float* row, const float* first);

// sums[j] = the sum of firsts[j][k] * rows[j][k].
void SincSumsOfEightAvx(const float* const* rows, const float* const* firsts, float* sums);
// The same for two channels that share the rows.
void StereoSincSumsOfEightAvx(const float* const* rows, const float* const* leftFirsts,
                              const float* const* rightFirsts, float* leftSums, float* rightSums);

void SincSumsOfEightAvx512(const float* const* rows, const float* const* firsts, float* sums);
void StereoSincSumsOfEightAvx512(const float* const* rows, const float* const* leftFirsts,
                                 const float* const* rightFirsts, float* leftSums, float* rightSums);

// The sums of sixteen frames of two channels: frame j weighs samples firsts[j] .. firsts[j] + 63
// of left and right with rows[j].
void StereoSincSumsOfSixteenAvx(const float* const* rows, const float* left, const float* right,
                                const int32_t* firsts, float* leftSums, float* rightSums);
void StereoSincSumsOfSixteenAvx512(const float* const* rows, const float* left, const float* right,
                                   const int32_t* firsts, float* leftSums, float* rightSums);
