#pragma once

// The 64-tap sinc sums of eight frames side by side in AVX registers, one frame per lane: the
// resampler's direct reads when the vector layer runs its AVX kernels (VectorDispatch.h). Each
// frame's sum is the one the frame alone gives: its 64 products, each a single-precision
// multiplication of sample and tap, are added in tap order to a sum that starts at 0, with
// separate multiplications and additions (no fused multiply-add), so the result equals the
// plain loop's to the bit. Only call these where UsesAvxKernels() holds, the Avx512 forms only
// where UsesAvx512Kernels() holds: the same operations in AVX-512 encodings, whose 32 registers
// hold the weights of both channels and every sum for the whole run of taps (the AVX forms
// spill some to the stack), with the same results.

#include "dsp/resampler/Resampler.h"

#include <cstdint>

inline constexpr int kSincLaneFrames = 8;
// The frames of the stereo forms that take two groups of eight lanes at once: four chains of
// additions instead of two, which the processor overlaps.
inline constexpr int kSincWideFrames = 2 * kSincLaneFrames;

// sums[j] = sum over k of firsts[j][k] * rows[j][k], k = 0 .. 63 in order.
void SincSumsOfEightAvx(const float* const* rows, const float* const* firsts,
                        float* sums);
// The same for two channels that share the rows.
void StereoSincSumsOfEightAvx(const float* const* rows,
                              const float* const* leftFirsts,
                              const float* const* rightFirsts, float* leftSums,
                              float* rightSums);

void SincSumsOfEightAvx512(const float* const* rows, const float* const* firsts,
                           float* sums);
void StereoSincSumsOfEightAvx512(const float* const* rows,
                                 const float* const* leftFirsts,
                                 const float* const* rightFirsts, float* leftSums,
                                 float* rightSums);

// The sums of sixteen frames of two channels in two groups of eight lanes: frame j weighs
// samples firsts[j] .. firsts[j] + 63 of left and right with rows[j], as StereoSincSumsOfEight
// does. The frames come in order of position (firsts rise or fall), and the forms may read any
// sample from the least of firsts up to, not including, readEnd (the channels hold them all).
void StereoSincSumsOfSixteenAvx(const float* const* rows, const float* left, const float* right,
                                const int32_t* firsts, int64_t readEnd, float* leftSums, float* rightSums);
void StereoSincSumsOfSixteenAvx512(const float* const* rows, const float* left, const float* right,
                                   const int32_t* firsts, int64_t readEnd, float* leftSums, float* rightSums);
