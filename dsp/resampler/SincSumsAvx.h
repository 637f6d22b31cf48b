#pragma once

// The 64-tap sinc sums of eight frames side by side in AVX registers, one frame per lane: the
// resampler's direct reads when the vector layer runs its AVX kernels (VectorDispatch.h). Each
// frame's sum is the one the frame alone gives: its 64 products, each a single-precision
// multiplication of sample and tap, are added in tap order to a sum that starts at 0, with
// separate multiplications and additions (no fused multiply-add), so the result equals the
// plain loop's to the bit. Only call these where UsesAvxKernels() holds.

#include "dsp/resampler/Resampler.h"

inline constexpr int kSincLaneFrames = 8;

// sums[j] = sum over k of firsts[j][k] * rows[j][k], k = 0 .. 63 in order.
void SincSumsOfEightAvx(const float* const* rows, const float* const* firsts,
                        float* sums);
// The same for two channels that share the rows.
void StereoSincSumsOfEightAvx(const float* const* rows,
                              const float* const* leftFirsts,
                              const float* const* rightFirsts, float* leftSums,
                              float* rightSums);
