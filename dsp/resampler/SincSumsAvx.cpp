#include "dsp/resampler/SincSumsAvx.h"

#include <immintrin.h>

// Lane j of a sum register holds frame j. Per group of eight taps, one multiplication per frame
// forms the products of its eight taps (one register, lane m holding tap k + m), and an 8 x 8
// transpose turns the eight frames' registers into one register per tap holding that tap's
// product of all eight frames. Those eight registers are added to the sums in tap order.

namespace {

constexpr int kTapsPerStep = 8;

// Lane j of output m is lane m of input j.
__attribute__((target("avx"), always_inline)) inline void TransposeEightByEight(const __m256 (&in)[8],
                                                                                __m256 (&out)[8]) {
  const __m256 u0 = _mm256_unpacklo_ps(in[0], in[1]);
  const __m256 u1 = _mm256_unpackhi_ps(in[0], in[1]);
  const __m256 u2 = _mm256_unpacklo_ps(in[2], in[3]);
  const __m256 u3 = _mm256_unpackhi_ps(in[2], in[3]);
  const __m256 u4 = _mm256_unpacklo_ps(in[4], in[5]);
  const __m256 u5 = _mm256_unpackhi_ps(in[4], in[5]);
  const __m256 u6 = _mm256_unpacklo_ps(in[6], in[7]);
  const __m256 u7 = _mm256_unpackhi_ps(in[6], in[7]);
  const __m256 s0 = _mm256_shuffle_ps(u0, u2, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s1 = _mm256_shuffle_ps(u0, u2, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s2 = _mm256_shuffle_ps(u1, u3, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s3 = _mm256_shuffle_ps(u1, u3, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s4 = _mm256_shuffle_ps(u4, u6, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s5 = _mm256_shuffle_ps(u4, u6, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s6 = _mm256_shuffle_ps(u5, u7, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s7 = _mm256_shuffle_ps(u5, u7, _MM_SHUFFLE(3, 2, 3, 2));
  out[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
  out[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
  out[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
  out[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
  out[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
  out[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
  out[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
  out[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// Adds the products of taps k .. k + 7 of the eight frames to sum, in tap order, each frame's
// weights loaded beside its samples.
__attribute__((target("avx"), always_inline)) inline __m256 AddEightTapsOfRows(__m256 sum, const float* const* rows,
                                                                               const float* const* firsts, int k) {
  __m256 products[8];
  for (int j = 0; j < kSincLaneFrames; ++j) {
    products[j] = _mm256_mul_ps(_mm256_loadu_ps(firsts[j] + k), _mm256_loadu_ps(rows[j] + k));
  }
  __m256 taps[8];
  TransposeEightByEight(products, taps);
  for (int m = 0; m < kTapsPerStep; ++m) {
    sum = _mm256_add_ps(sum, taps[m]);
  }
  return sum;
}

__attribute__((target("avx"), always_inline)) inline void SincMonoLaneSums(const float* const* rows, const float* const* firsts,
                                                                  float* sums) {
  __m256 sum = _mm256_setzero_ps();
  for (int k = 0; k < kSincTaps; k += kTapsPerStep) {
    sum = AddEightTapsOfRows(sum, rows, firsts, k);
  }
  _mm256_storeu_ps(sums, sum);
}

__attribute__((target("avx"), always_inline)) inline void SincStereoLaneSums(const float* const* rows,
                                                                    const float* const* leftFirsts,
                                                                    const float* const* rightFirsts, float* leftSums,
                                                                    float* rightSums) {
  // One channel's whole step at a time, its weights loaded with its products: in the AVX
  // encodings the two sums, the eight products and the transpose then nearly fit the sixteen
  // registers. In the AVX-512 encodings the compiler keeps each step's weights for both
  // channels, and nothing leaves the registers.
  __m256 left = _mm256_setzero_ps();
  __m256 right = _mm256_setzero_ps();
  for (int k = 0; k < kSincTaps; k += kTapsPerStep) {
    left = AddEightTapsOfRows(left, rows, leftFirsts, k);
    right = AddEightTapsOfRows(right, rows, rightFirsts, k);
  }
  _mm256_storeu_ps(leftSums, left);
  _mm256_storeu_ps(rightSums, right);
}

}  // namespace

__attribute__((target("avx"))) void SincSumsOfEightAvx(const float* const* rows, const float* const* firsts,
                                                       float* sums) {
  SincMonoLaneSums(rows, firsts, sums);
}

__attribute__((target("avx"))) void StereoSincSumsOfEightAvx(const float* const* rows,
                                                             const float* const* leftFirsts,
                                                             const float* const* rightFirsts, float* leftSums,
                                                             float* rightSums) {
  SincStereoLaneSums(rows, leftFirsts, rightFirsts, leftSums, rightSums);
}

__attribute__((target("avx,avx512f,avx512vl"))) void SincSumsOfEightAvx512(const float* const* rows,
                                                                          const float* const* firsts, float* sums) {
  SincMonoLaneSums(rows, firsts, sums);
}

__attribute__((target("avx,avx512f,avx512vl"))) void StereoSincSumsOfEightAvx512(const float* const* rows,
                                                                                const float* const* leftFirsts,
                                                                                const float* const* rightFirsts,
                                                                                float* leftSums, float* rightSums) {
  SincStereoLaneSums(rows, leftFirsts, rightFirsts, leftSums, rightSums);
}
