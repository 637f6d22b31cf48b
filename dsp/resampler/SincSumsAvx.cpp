#include "dsp/resampler/SincSumsAvx.h"

#include <immintrin.h>

// Each frame's 64 products are summed in the lanes of one register, lane m taking taps m,
// m + 8, ..., m + 56 in that order from 0: plain loads of the frame's samples and of its row, a
// multiplication and an addition per eight taps, and not a shuffle until all 64 taps are in.
// Only then are the eight lanes folded, for eight frames at once where there are eight (two
// 128-bit folds and two horizontal additions turn eight frames' registers into one register of
// their sums), in the order SincSumInLaneOrder states. The weights' and samples' loads are the
// bound: a shuffle per product, which a sum in tap order needs to put each frame in a lane of
// its own, costs more than the products themselves.

namespace {

constexpr int kSincAvxTapsPerLoad = 8;

// The lane sums of one frame: lane m holds 0 + p_m + p_(m+8) + ... + p_(m+56).
__attribute__((target("avx"), always_inline)) inline __m256 SincAvxLaneSums(const float* row, const float* first) {
  __m256 sum = _mm256_setzero_ps();
  for (int k = 0; k < kSincTaps; k += kSincAvxTapsPerLoad) {
    sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_loadu_ps(first + k), _mm256_loadu_ps(row + k)));
  }
  return sum;
}

// One frame's lanes folded: b_m = a_m + a_(m+4), then (b_0 + b_1) + (b_2 + b_3).
__attribute__((target("avx"), always_inline)) inline float SincAvxFoldOne(__m256 lanes) {
  __m128 folded = _mm_add_ps(_mm256_castps256_ps128(lanes), _mm256_extractf128_ps(lanes, 1));
  folded = _mm_hadd_ps(folded, folded);
  folded = _mm_hadd_ps(folded, folded);
  return _mm_cvtss_f32(folded);
}

// Eight frames' lanes folded into one register, lane j the sum of frame j, each with the
// operations and order of SincAvxFoldOne.
__attribute__((target("avx"), always_inline)) inline __m256 SincAvxFoldEight(const __m256 (&lanes)[kSincLaneFrames]) {
  __m256 halves[4];
  for (int j = 0; j < 4; ++j) {
    // [b of frame j | b of frame j + 4].
    halves[j] = _mm256_add_ps(_mm256_permute2f128_ps(lanes[j], lanes[j + 4], 0x20),
                              _mm256_permute2f128_ps(lanes[j], lanes[j + 4], 0x31));
  }
  return _mm256_hadd_ps(_mm256_hadd_ps(halves[0], halves[1]), _mm256_hadd_ps(halves[2], halves[3]));
}

__attribute__((target("avx"), always_inline)) inline void SincAvxMonoSums(const float* const* rows,
                                                                          const float* const* firsts, float* sums) {
  __m256 lanes[kSincLaneFrames];
  for (int j = 0; j < kSincLaneFrames; ++j) {
    lanes[j] = SincAvxLaneSums(rows[j], firsts[j]);
  }
  _mm256_storeu_ps(sums, SincAvxFoldEight(lanes));
}

__attribute__((target("avx"), always_inline)) inline void SincAvxStereoSums(const float* const* rows,
                                                                            const float* const* leftFirsts,
                                                                            const float* const* rightFirsts,
                                                                            float* leftSums, float* rightSums) {
  __m256 left[kSincLaneFrames];
  __m256 right[kSincLaneFrames];
  for (int j = 0; j < kSincLaneFrames; ++j) {
    // The row's loads serve both channels.
    __m256 leftSum = _mm256_setzero_ps();
    __m256 rightSum = _mm256_setzero_ps();
    for (int k = 0; k < kSincTaps; k += kSincAvxTapsPerLoad) {
      const __m256 weights = _mm256_loadu_ps(rows[j] + k);
      leftSum = _mm256_add_ps(leftSum, _mm256_mul_ps(_mm256_loadu_ps(leftFirsts[j] + k), weights));
      rightSum = _mm256_add_ps(rightSum, _mm256_mul_ps(_mm256_loadu_ps(rightFirsts[j] + k), weights));
    }
    left[j] = leftSum;
    right[j] = rightSum;
  }
  _mm256_storeu_ps(leftSums, SincAvxFoldEight(left));
  _mm256_storeu_ps(rightSums, SincAvxFoldEight(right));
}

__attribute__((target("avx"), always_inline)) inline void SincAvxStereoSumsOfSixteen(const float* const* rows,
                                                                                     const float* left,
                                                                                     const float* right,
                                                                                     const int32_t* firsts,
                                                                                     float* leftSums,
                                                                                     float* rightSums) {
  for (int group = 0; group < kSincWideFrames; group += kSincLaneFrames) {
    const float* leftFirsts[kSincLaneFrames];
    const float* rightFirsts[kSincLaneFrames];
    for (int j = 0; j < kSincLaneFrames; ++j) {
      leftFirsts[j] = left + firsts[group + j];
      rightFirsts[j] = right + firsts[group + j];
    }
    SincAvxStereoSums(rows + group, leftFirsts, rightFirsts, leftSums + group, rightSums + group);
  }
}

}  // namespace

__attribute__((target("avx"))) float SincSumAvx(const float* row, const float* first) {
  return SincAvxFoldOne(SincAvxLaneSums(row, first));
}

__attribute__((target("avx"))) void SincSumsOfEightAvx(const float* const* rows, const float* const* firsts,
                                                       float* sums) {
  SincAvxMonoSums(rows, firsts, sums);
}

__attribute__((target("avx"))) void StereoSincSumsOfEightAvx(const float* const* rows,
                                                             const float* const* leftFirsts,
                                                             const float* const* rightFirsts, float* leftSums,
                                                             float* rightSums) {
  SincAvxStereoSums(rows, leftFirsts, rightFirsts, leftSums, rightSums);
}

__attribute__((target("avx"))) void StereoSincSumsOfSixteenAvx(const float* const* rows, const float* left,
                                                               const float* right, const int32_t* firsts,
                                                               float* leftSums, float* rightSums) {
  SincAvxStereoSumsOfSixteen(rows, left, right, firsts, leftSums, rightSums);
}

__attribute__((target("avx,avx512f,avx512vl"))) float SincSumAvx512(const float* row, const float* first) {
  return SincAvxFoldOne(SincAvxLaneSums(row, first));
}

__attribute__((target("avx,avx512f,avx512vl"))) void SincSumsOfEightAvx512(const float* const* rows,
                                                                          const float* const* firsts, float* sums) {
  SincAvxMonoSums(rows, firsts, sums);
}

__attribute__((target("avx,avx512f,avx512vl"))) void StereoSincSumsOfEightAvx512(const float* const* rows,
                                                                                const float* const* leftFirsts,
                                                                                const float* const* rightFirsts,
                                                                                float* leftSums, float* rightSums) {
  SincAvxStereoSums(rows, leftFirsts, rightFirsts, leftSums, rightSums);
}

__attribute__((target("avx,avx512f,avx512vl"))) void StereoSincSumsOfSixteenAvx512(
    const float* const* rows, const float* left, const float* right, const int32_t* firsts, float* leftSums,
    float* rightSums) {
  SincAvxStereoSumsOfSixteen(rows, left, right, firsts, leftSums, rightSums);
}
