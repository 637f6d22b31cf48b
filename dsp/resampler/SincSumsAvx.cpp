#include "dsp/resampler/SincSumsAvx.h"

#include <immintrin.h>

// Lane j of a register holds frame j: frames 0 .. 3 in the low half, 4 .. 7 in the high one.
// Per group of four taps, each of four registers gets the four taps of frame j in its low half
// and those of frame j + 4 in its high half (a load and an insert from memory, which needs no
// shuffle unit), one multiplication forms their products, and a 4 x 4 transpose within each
// half turns them into one register per tap holding that tap's product of all eight frames.
// Those four registers are added to the sums in tap order.

namespace {

constexpr int kTapsPerStep = 4;

__attribute__((target("avx"), always_inline)) inline __m256 LoadFramePair(const float* low, const float* high) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}

// Adds the products of taps k .. k + 3 of the eight frames to sum, in tap order.
__attribute__((target("avx"), always_inline)) inline __m256 AddFourTaps(__m256 sum, const __m256 (&weights)[4],
                                                                        const float* const* firsts,
                                                                        int k) {
  __m256 p[4];
  for (int j = 0; j < 4; ++j) {
    p[j] = _mm256_mul_ps(LoadFramePair(firsts[j] + k, firsts[j + 4] + k), weights[j]);
  }
  const __m256 t0 = _mm256_unpacklo_ps(p[0], p[1]);
  const __m256 t1 = _mm256_unpackhi_ps(p[0], p[1]);
  const __m256 t2 = _mm256_unpacklo_ps(p[2], p[3]);
  const __m256 t3 = _mm256_unpackhi_ps(p[2], p[3]);
  sum = _mm256_add_ps(sum, _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)));
  sum = _mm256_add_ps(sum, _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2)));
  sum = _mm256_add_ps(sum, _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)));
  sum = _mm256_add_ps(sum, _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2)));
  return sum;
}

__attribute__((target("avx"), always_inline)) inline void LoadFourTapWeights(
    const float* const* rows, int k, __m256 (&weights)[4]) {
  for (int j = 0; j < 4; ++j) {
    weights[j] = LoadFramePair(rows[j] + k, rows[j + 4] + k);
  }
}

}  // namespace

__attribute__((target("avx"))) void SincSumsOfEightAvx(const float* const* rows,
                                                       const float* const* firsts,
                                                       float* sums) {
  __m256 sum = _mm256_setzero_ps();
  for (int k = 0; k < kSincTaps; k += kTapsPerStep) {
    __m256 weights[4];
    LoadFourTapWeights(rows, k, weights);
    sum = AddFourTaps(sum, weights, firsts, k);
  }
  _mm256_storeu_ps(sums, sum);
}

__attribute__((target("avx"))) void StereoSincSumsOfEightAvx(const float* const* rows,
                                                             const float* const* leftFirsts,
                                                             const float* const* rightFirsts,
                                                             float* leftSums,
                                                             float* rightSums) {
  __m256 left = _mm256_setzero_ps();
  __m256 right = _mm256_setzero_ps();
  for (int k = 0; k < kSincTaps; k += kTapsPerStep) {
    __m256 weights[4];
    LoadFourTapWeights(rows, k, weights);
    left = AddFourTaps(left, weights, leftFirsts, k);
    right = AddFourTaps(right, weights, rightFirsts, k);
  }
  _mm256_storeu_ps(leftSums, left);
  _mm256_storeu_ps(rightSums, right);
}
