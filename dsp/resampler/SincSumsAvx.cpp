#include "dsp/resampler/SincSumsAvx.h"

#include <cassert>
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

// The row form for two groups of eight frames at once, the sixteen pointers of each channel
// formed from firsts: the four chains of additions (two groups, two channels) are independent.
__attribute__((target("avx"), always_inline)) inline void SincStereoRowSumsOfSixteen(const float* const* rows,
                                                                                  const float* left, const float* right,
                                                                                  const int32_t* firsts,
                                                                                  float* leftSums, float* rightSums) {
  const float* leftFirsts[kSincWideFrames];
  const float* rightFirsts[kSincWideFrames];
  for (int j = 0; j < kSincWideFrames; ++j) {
    leftFirsts[j] = left + firsts[j];
    rightFirsts[j] = right + firsts[j];
  }
  __m256 left0 = _mm256_setzero_ps();
  __m256 right0 = _mm256_setzero_ps();
  __m256 left1 = _mm256_setzero_ps();
  __m256 right1 = _mm256_setzero_ps();
  for (int k = 0; k < kSincTaps; k += kTapsPerStep) {
    left0 = AddEightTapsOfRows(left0, rows, leftFirsts, k);
    left1 = AddEightTapsOfRows(left1, rows + kSincLaneFrames, leftFirsts + kSincLaneFrames, k);
    right0 = AddEightTapsOfRows(right0, rows, rightFirsts, k);
    right1 = AddEightTapsOfRows(right1, rows + kSincLaneFrames, rightFirsts + kSincLaneFrames, k);
  }
  _mm256_storeu_ps(leftSums, left0);
  _mm256_storeu_ps(leftSums + kSincLaneFrames, left1);
  _mm256_storeu_ps(rightSums, right0);
  _mm256_storeu_ps(rightSums + kSincLaneFrames, right1);
}

// The lane form: products formed in lane layout directly. Per group of eight taps the eight
// frames' weights are transposed once (lane j of register m holding tap k + m of frame j's
// row), for both channels, and each tap's samples of the eight frames are gathered into lane
// layout: lane j takes the sample at its frame's offset d_j from the group's least first
// sample. Where the frames are consecutive (d_j = j: a step of one frame) that is one plain
// load. Otherwise (AVX-512 encodings only) it is one permutation: of the eight samples from
// the tap on where the frames spread over at most kNarrowSpread samples (narrow), else of a
// window of sixteen samples, a window pair serving four taps, so that the offsets d_j + 0 .. 3
// stay below 16: groups whose frames spread over at most kLaneSpread samples. Each lane still
// multiplies its frame's sample by its tap and adds the products in tap order.
constexpr int kNarrowSpread = 7;
constexpr int kLaneSpread = 12;
constexpr int kLaneTapsPerWindow = 4;
// The samples a group reads from its least first sample on: narrow, the last tap's eight;
// with windows, the last window starts at tap 60 and holds sixteen.
constexpr int kNarrowReach = kSincTaps + 7;
constexpr int kLaneReach = kSincTaps - kLaneTapsPerWindow + 16;

// The lane forms a group of eight frames in order of position fits, as a set of bits:
// consecutive frames read only what the frames read themselves; the permuting forms read up
// to their reach from the least first sample.
enum : unsigned { kFitsConsecutive = 1u, kFitsNarrow = 2u, kFitsWindows = 4u };

inline unsigned SincGroupFits(const int32_t* firsts, int64_t readEnd) {
  const int32_t a = firsts[0];
  const int32_t b = firsts[kSincLaneFrames - 1];
  const int32_t least = a < b ? a : b;
  const int32_t most = a < b ? b : a;
  bool consecutive = true;
  for (int j = 0; j < kSincLaneFrames; ++j) {
    assert(firsts[j] >= least && firsts[j] <= most && "a group's frames come in order of position");
    consecutive = consecutive && firsts[j] == a + j;
  }
  const int32_t spread = most - least;
  unsigned fits = consecutive ? kFitsConsecutive : 0u;
  if (spread <= kNarrowSpread && static_cast<int64_t>(least) + kNarrowReach <= readEnd) {
    fits |= kFitsNarrow;
  }
  if (spread <= kLaneSpread && static_cast<int64_t>(least) + kLaneReach <= readEnd) {
    fits |= kFitsWindows;
  }
  return fits;
}

// The weights of taps k .. k + 7 of eight frames in lane layout.
__attribute__((target("avx"), always_inline)) inline void LaneWeights(const float* const* rows, int k,
                                                                      __m256 (&weights)[kTapsPerStep]) {
  __m256 groupRows[kSincLaneFrames];
  for (int j = 0; j < kSincLaneFrames; ++j) {
    groupRows[j] = _mm256_loadu_ps(rows[j] + k);
  }
  TransposeEightByEight(groupRows, weights);
}

// Both channels' sums of Groups groups of eight frames, from 0.
template <int Groups>
__attribute__((target("avx"), always_inline)) inline void ZeroLaneSums(__m256 (&leftSums)[Groups],
                                                                       __m256 (&rightSums)[Groups]) {
  for (int g = 0; g < Groups; ++g) {
    leftSums[g] = _mm256_setzero_ps();
    rightSums[g] = _mm256_setzero_ps();
  }
}

// Groups groups of eight consecutive frames (firsts[8 g + j] = firsts[8 g] + j).
template <int Groups>
__attribute__((target("avx"), always_inline)) inline void SincStereoConsecutiveSums(
    const float* const* rows, const float* left, const float* right, const int32_t* firsts, float* leftSums,
    float* rightSums) {
  const float* l[Groups];
  const float* r[Groups];
  __m256 leftSum[Groups];
  __m256 rightSum[Groups];
  ZeroLaneSums(leftSum, rightSum);
  for (int g = 0; g < Groups; ++g) {
    l[g] = left + firsts[g * kSincLaneFrames];
    r[g] = right + firsts[g * kSincLaneFrames];
  }
  for (int k = 0; k < kSincTaps; k += kTapsPerStep) {
    for (int g = 0; g < Groups; ++g) {
      __m256 weights[kTapsPerStep];
      LaneWeights(rows + g * kSincLaneFrames, k, weights);
      for (int m = 0; m < kTapsPerStep; ++m) {
        leftSum[g] = _mm256_add_ps(leftSum[g], _mm256_mul_ps(_mm256_loadu_ps(l[g] + k + m), weights[m]));
        rightSum[g] = _mm256_add_ps(rightSum[g], _mm256_mul_ps(_mm256_loadu_ps(r[g] + k + m), weights[m]));
      }
    }
  }
  for (int g = 0; g < Groups; ++g) {
    _mm256_storeu_ps(leftSums + g * kSincLaneFrames, leftSum[g]);
    _mm256_storeu_ps(rightSums + g * kSincLaneFrames, rightSum[g]);
  }
}

// Groups groups of eight frames that fit the narrow form, or the windows.
template <int Groups, bool Narrow>
__attribute__((target("avx,avx2,avx512f,avx512vl"), always_inline)) inline void SincStereoWindowSums(
    const float* const* rows, const float* left, const float* right, const int32_t* firsts, float* leftSums,
    float* rightSums) {
  int32_t least[Groups];
  __m256i offsets[Groups][kLaneTapsPerWindow];
  __m256 leftSum[Groups];
  __m256 rightSum[Groups];
  ZeroLaneSums(leftSum, rightSum);
  for (int g = 0; g < Groups; ++g) {
    const int32_t* groupFirsts = firsts + g * kSincLaneFrames;
    const int32_t a = groupFirsts[0];
    const int32_t b = groupFirsts[kSincLaneFrames - 1];
    least[g] = a < b ? a : b;
    const __m256i d = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(groupFirsts)),
                                       _mm256_set1_epi32(least[g]));
    for (int m = 0; m < (Narrow ? 1 : kLaneTapsPerWindow); ++m) {
      offsets[g][m] = _mm256_add_epi32(d, _mm256_set1_epi32(m));
    }
  }
  for (int k = 0; k < kSincTaps; k += kTapsPerStep) {
    for (int g = 0; g < Groups; ++g) {
      __m256 weights[kTapsPerStep];
      LaneWeights(rows + g * kSincLaneFrames, k, weights);
      if constexpr (Narrow) {
        const float* l = left + least[g] + k;
        const float* r = right + least[g] + k;
        for (int m = 0; m < kTapsPerStep; ++m) {
          const __m256 leftSamples = _mm256_permutexvar_ps(offsets[g][0], _mm256_loadu_ps(l + m));
          const __m256 rightSamples = _mm256_permutexvar_ps(offsets[g][0], _mm256_loadu_ps(r + m));
          leftSum[g] = _mm256_add_ps(leftSum[g], _mm256_mul_ps(leftSamples, weights[m]));
          rightSum[g] = _mm256_add_ps(rightSum[g], _mm256_mul_ps(rightSamples, weights[m]));
        }
        continue;
      }
      for (int w = 0; w < kTapsPerStep; w += kLaneTapsPerWindow) {
        const float* l = left + least[g] + k + w;
        const float* r = right + least[g] + k + w;
        const __m256 leftLow = _mm256_loadu_ps(l);
        const __m256 leftHigh = _mm256_loadu_ps(l + 8);
        const __m256 rightLow = _mm256_loadu_ps(r);
        const __m256 rightHigh = _mm256_loadu_ps(r + 8);
        for (int m = 0; m < kLaneTapsPerWindow; ++m) {
          const __m256 leftSamples = _mm256_permutex2var_ps(leftLow, offsets[g][m], leftHigh);
          const __m256 rightSamples = _mm256_permutex2var_ps(rightLow, offsets[g][m], rightHigh);
          leftSum[g] = _mm256_add_ps(leftSum[g], _mm256_mul_ps(leftSamples, weights[w + m]));
          rightSum[g] = _mm256_add_ps(rightSum[g], _mm256_mul_ps(rightSamples, weights[w + m]));
        }
      }
    }
  }
  for (int g = 0; g < Groups; ++g) {
    _mm256_storeu_ps(leftSums + g * kSincLaneFrames, leftSum[g]);
    _mm256_storeu_ps(rightSums + g * kSincLaneFrames, rightSum[g]);
  }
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

__attribute__((target("avx"))) void StereoSincSumsOfSixteenAvx(const float* const* rows, const float* left,
                                                               const float* right, const int32_t* firsts,
                                                               int64_t readEnd, float* leftSums, float* rightSums) {
  const unsigned fits = SincGroupFits(firsts, readEnd) & SincGroupFits(firsts + kSincLaneFrames, readEnd);
  if ((fits & kFitsConsecutive) != 0) {
    SincStereoConsecutiveSums<2>(rows, left, right, firsts, leftSums, rightSums);
  } else {
    SincStereoRowSumsOfSixteen(rows, left, right, firsts, leftSums, rightSums);
  }
}

__attribute__((target("avx,avx2,avx512f,avx512vl"))) void StereoSincSumsOfSixteenAvx512(
    const float* const* rows, const float* left, const float* right, const int32_t* firsts, int64_t readEnd,
    float* leftSums, float* rightSums) {
  // The form both groups fit, the cheapest first.
  const unsigned fits = SincGroupFits(firsts, readEnd) & SincGroupFits(firsts + kSincLaneFrames, readEnd);
  if ((fits & kFitsConsecutive) != 0) {
    SincStereoConsecutiveSums<2>(rows, left, right, firsts, leftSums, rightSums);
  } else if ((fits & kFitsNarrow) != 0) {
    SincStereoWindowSums<2, true>(rows, left, right, firsts, leftSums, rightSums);
  } else if ((fits & kFitsWindows) != 0) {
    SincStereoWindowSums<2, false>(rows, left, right, firsts, leftSums, rightSums);
  } else {
    SincStereoRowSumsOfSixteen(rows, left, right, firsts, leftSums, rightSums);
  }
}
