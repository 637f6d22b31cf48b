#include "dsp/filters/va/VAMoogLadderFilter.h"

#include "base/vector/VectorDispatch.h"
#include "dsp/filters/va/VADoublePair.h"
#include "dsp/filters/va/VAFilterMath.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <new>
#include <numbers>

namespace {

enum class EMoogLadderFusedPath { kNone, kAvx2, kAvx512 };

// Whether the processor has fused multiply-adds: 0 not yet asked, 1 no, 2 yes. Asked by the
// first step on any thread without a guard (no lock on the audio thread): every thread finds
// the same answer.
std::atomic<int> gMoogLadderHasFma{0};

// The processor's fused multiply-adds, asked once; the vector layer's choice on every call, as
// tests switch it.
EMoogLadderFusedPath MoogLadderFusedPath() {
  int hasFma = gMoogLadderHasFma.load(std::memory_order_relaxed);
  if (hasFma == 0) {
    hasFma = (ProcessorFeatureMask() & kProcessorFeatureFma) != 0 ? 2 : 1;
    gMoogLadderHasFma.store(hasFma, std::memory_order_relaxed);
  }
  if (hasFma != 2 || !UsesAvxKernels()) {
    return EMoogLadderFusedPath::kNone;
  }
  return UsesAvx512Kernels() ? EMoogLadderFusedPath::kAvx512 : EMoogLadderFusedPath::kAvx2;
}

// The lane operations of the fused steps, on two lanes (one model) or four (two models).
#define LUMBO_MOOG_LADDER_LANES __attribute__((target("avx2,fma"), always_inline)) inline
LUMBO_MOOG_LADDER_LANES __m128d LaneFma(__m128d a, __m128d b, __m128d c) { return _mm_fmadd_pd(a, b, c); }
LUMBO_MOOG_LADDER_LANES __m256d LaneFma(__m256d a, __m256d b, __m256d c) { return _mm256_fmadd_pd(a, b, c); }
LUMBO_MOOG_LADDER_LANES __m128d LaneFms(__m128d a, __m128d b, __m128d c) { return _mm_fmsub_pd(a, b, c); }
LUMBO_MOOG_LADDER_LANES __m256d LaneFms(__m256d a, __m256d b, __m256d c) { return _mm256_fmsub_pd(a, b, c); }
LUMBO_MOOG_LADDER_LANES __m128d LaneFnma(__m128d a, __m128d b, __m128d c) { return _mm_fnmadd_pd(a, b, c); }
LUMBO_MOOG_LADDER_LANES __m256d LaneFnma(__m256d a, __m256d b, __m256d c) { return _mm256_fnmadd_pd(a, b, c); }
LUMBO_MOOG_LADDER_LANES __m128d LaneMul(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
LUMBO_MOOG_LADDER_LANES __m256d LaneMul(__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }
LUMBO_MOOG_LADDER_LANES __m128d LaneAdd(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
LUMBO_MOOG_LADDER_LANES __m256d LaneAdd(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }
LUMBO_MOOG_LADDER_LANES __m128d LaneDiv(__m128d a, __m128d b) { return _mm_div_pd(a, b); }
LUMBO_MOOG_LADDER_LANES __m256d LaneDiv(__m256d a, __m256d b) { return _mm256_div_pd(a, b); }
LUMBO_MOOG_LADDER_LANES __m128d LaneAndNot(__m128d a, __m128d b) { return _mm_andnot_pd(a, b); }
LUMBO_MOOG_LADDER_LANES __m256d LaneAndNot(__m256d a, __m256d b) { return _mm256_andnot_pd(a, b); }
template <class V>
LUMBO_MOOG_LADDER_LANES V LaneSet(double value) {
  if constexpr (sizeof(V) == sizeof(__m128d)) {
    return _mm_set1_pd(value);
  } else {
    return _mm256_set1_pd(value);
  }
}
// Per lane, x or the one quiet NaN, as VAQuietNaNs.
LUMBO_MOOG_LADDER_LANES __m128d LaneQuietNaNs(__m128d x) { return VAQuietNaNs(TVADoublePair(x)).mLanes; }
LUMBO_MOOG_LADDER_LANES __m256d LaneQuietNaNs(__m256d x) {
  const __m256d unordered = _mm256_cmp_pd(x, x, _CMP_UNORD_Q);
  return _mm256_or_pd(_mm256_andnot_pd(unordered, x), _mm256_and_pd(unordered, _mm256_set1_pd(__builtin_nan(""))));
}

// A step's coefficients, each one model's value in both lanes of a pair of lanes: one model's
// broadcast from the model as the step reads them, or two models' formed once per block.
#define LUMBO_MOOG_LADDER_COEFFICIENTS(Lanes)                                                                     \
  LUMBO_MOOG_LADDER_LANES Lanes InputLevel() const { return Of(&TVAMoogLadderFilter::mInputLevel); }             \
  LUMBO_MOOG_LADDER_LANES Lanes HalfInputGain() const { return Of(&TVAMoogLadderFilter::mHalfInputGain); }       \
  LUMBO_MOOG_LADDER_LANES Lanes FeedbackFromInput() const { return Of(&TVAMoogLadderFilter::mFeedbackFromInput); } \
  LUMBO_MOOG_LADDER_LANES Lanes OutputFromInput() const { return Of(&TVAMoogLadderFilter::mOutputFromInput); }   \
  LUMBO_MOOG_LADDER_LANES Lanes OutputLevel() const { return Of(&TVAMoogLadderFilter::mOutputLevel); }
struct TMoogLadderBroadcastCoefficients {
  LUMBO_MOOG_LADDER_LANES __m128d Of(double TVAMoogLadderFilter::*member) const { return _mm_set1_pd(mModel.*member); }
  LUMBO_MOOG_LADDER_COEFFICIENTS(__m128d)
  LUMBO_MOOG_LADDER_LANES __m128d OutputFromState(int i) const { return _mm_set1_pd(mModel.mOutputFromState[i]); }
  LUMBO_MOOG_LADDER_LANES __m128d StateFromInput(int i) const { return _mm_set1_pd(mModel.mStateFromInput[i]); }
  LUMBO_MOOG_LADDER_LANES __m128d StateFromState(int i) const { return _mm_set1_pd(mModel.mStateFromState[i]); }
  LUMBO_MOOG_LADDER_LANES __m128d FeedbackFromState(int i) const {
    return _mm_set1_pd(mModel.mFeedbackFromState[i]);
  }
  const TVAMoogLadderFilter& mModel;
};

// Two models' coefficients, a's in lanes 0 and 1 and b's in lanes 2 and 3.
struct TMoogLadderPairCoefficients {
  LUMBO_MOOG_LADDER_LANES TMoogLadderPairCoefficients(const TVAMoogLadderFilter& a, const TVAMoogLadderFilter& b) {
    mInputLevel = Pair(a.mInputLevel, b.mInputLevel);
    mHalfInputGain = Pair(a.mHalfInputGain, b.mHalfInputGain);
    mFeedbackFromInput = Pair(a.mFeedbackFromInput, b.mFeedbackFromInput);
    mOutputFromInput = Pair(a.mOutputFromInput, b.mOutputFromInput);
    mOutputLevel = Pair(a.mOutputLevel, b.mOutputLevel);
    for (int i = 0; i < 4; ++i) {
      mOutputFromState[i] = Pair(a.mOutputFromState[i], b.mOutputFromState[i]);
      mStateFromInput[i] = Pair(a.mStateFromInput[i], b.mStateFromInput[i]);
      mFeedbackFromState[i] = Pair(a.mFeedbackFromState[i], b.mFeedbackFromState[i]);
    }
    for (int i = 0; i < 10; ++i) {
      mStateFromState[i] = Pair(a.mStateFromState[i], b.mStateFromState[i]);
    }
  }
  static LUMBO_MOOG_LADDER_LANES __m256d Pair(double first, double second) {
    return _mm256_setr_pd(first, first, second, second);
  }
  LUMBO_MOOG_LADDER_LANES __m256d InputLevel() const { return mInputLevel; }
  LUMBO_MOOG_LADDER_LANES __m256d HalfInputGain() const { return mHalfInputGain; }
  LUMBO_MOOG_LADDER_LANES __m256d FeedbackFromInput() const { return mFeedbackFromInput; }
  LUMBO_MOOG_LADDER_LANES __m256d OutputFromInput() const { return mOutputFromInput; }
  LUMBO_MOOG_LADDER_LANES __m256d OutputLevel() const { return mOutputLevel; }
  LUMBO_MOOG_LADDER_LANES __m256d OutputFromState(int i) const { return mOutputFromState[i]; }
  LUMBO_MOOG_LADDER_LANES __m256d StateFromInput(int i) const { return mStateFromInput[i]; }
  LUMBO_MOOG_LADDER_LANES __m256d StateFromState(int i) const { return mStateFromState[i]; }
  LUMBO_MOOG_LADDER_LANES __m256d FeedbackFromState(int i) const { return mFeedbackFromState[i]; }

  __m256d mInputLevel;
  __m256d mHalfInputGain;
  __m256d mFeedbackFromInput;
  __m256d mOutputFromInput;
  __m256d mOutputLevel;
  __m256d mOutputFromState[4];
  __m256d mStateFromInput[4];
  __m256d mStateFromState[10];
  __m256d mFeedbackFromState[4];
};

// The fused step's state in lanes: both channels of a model, or channel 0 twice for mono
// blocks and single samples; two models side by side in four lanes.
template <class V>
struct TMoogLadderLanes {
  V mZ[4];
  V mClip;
  V mStateFeedback;
};
using TMoogLadderFusedLanes = TMoogLadderLanes<__m128d>;

// (w0 z0 + w1 z1) + (w2 z2 + w3 z3), each pair a multiply-add.
template <class V>
LUMBO_MOOG_LADDER_LANES V MoogLadderWeighted(V w0, V w1, V w2, V w3, V z0, V z1, V z2, V z3) {
  return LaneAdd(LaneFma(w0, z0, LaneMul(w1, z1)), LaneFma(w2, z2, LaneMul(w3, z3)));
}

// Each model's drive stage on its own lanes, as its step runs it.
LUMBO_MOOG_LADDER_LANES __m128d MoogLadderDrive(const TVAMoogLadderFilter& a, const TVAMoogLadderFilter&, __m128d out) {
  return a.mDriveStage.RunLanes<TVADoublePair>(TVADoublePair(out)).mLanes;
}
LUMBO_MOOG_LADDER_LANES __m256d MoogLadderDrive(const TVAMoogLadderFilter& a, const TVAMoogLadderFilter& b,
                                                __m256d out) {
  if (!a.mDriveStage.IsActive() && !b.mDriveStage.IsActive()) {
    return out;
  }
  const __m128d low = MoogLadderDrive(a, a, _mm256_castpd256_pd128(out));
  const __m128d high = MoogLadderDrive(b, b, _mm256_extractf128_pd(out, 1));
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1);
}

// The plain step's arithmetic with fused multiply-adds, and the half input of the clip formed
// as (x alpha0 / 2 - the states' share) - the feedback weight times the last q: the share and
// x's part form while the last step divides, so the chain from q to q is a multiply-add, the
// absolute value, the polynomials in Estrin form (P(t) = (t + 6) t^2 + (12 t + 24) and the
// denominator t P(t) + 48 = t^2 (t (t + 6) + 12) + (24 t + 48), three multiply-adds deep) and
// the division. The same operations on every lane, for one model (a and b the same) or two.
template <class V, class TCoefficients>
LUMBO_MOOG_LADDER_LANES V MoogLadderFusedStep(const TVAMoogLadderFilter& a, const TVAMoogLadderFilter& b,
                                              const TCoefficients& c, TMoogLadderLanes<V>& s, V sample) {
  const V x = LaneMul(sample, c.InputLevel());
  const V share = LaneFms(x, c.HalfInputGain(), s.mStateFeedback);
  const V half = LaneFnma(c.FeedbackFromInput(), s.mClip, share);
  const V t = LaneAndNot(LaneSet<V>(-0.0), half);
  const V square = LaneMul(t, t);
  const V plusSix = LaneAdd(t, LaneSet<V>(6.0));
  const V polynomial = LaneFma(plusSix, square, LaneFma(LaneSet<V>(12.0), t, LaneSet<V>(24.0)));
  const V denominator =
      LaneFma(square, LaneFma(t, plusSix, LaneSet<V>(12.0)), LaneFma(LaneSet<V>(24.0), t, LaneSet<V>(48.0)));
  const V q = LaneDiv(LaneMul(half, polynomial), denominator);
  const V z0 = s.mZ[0];
  const V z1 = s.mZ[1];
  const V z2 = s.mZ[2];
  const V z3 = s.mZ[3];
  const V out = LaneFma(c.OutputFromInput(), q,
                        MoogLadderWeighted(c.OutputFromState(0), c.OutputFromState(1), c.OutputFromState(2),
                                           c.OutputFromState(3), z0, z1, z2, z3));
  s.mZ[0] = LaneFma(c.StateFromInput(0), q, LaneMul(c.StateFromState(0), z0));
  s.mZ[1] = LaneFma(c.StateFromInput(1), q, LaneFma(c.StateFromState(1), z0, LaneMul(c.StateFromState(2), z1)));
  s.mZ[2] = LaneFma(c.StateFromInput(2), q,
                    LaneFma(c.StateFromState(3), z0, LaneFma(c.StateFromState(4), z1, LaneMul(c.StateFromState(5), z2))));
  s.mZ[3] = LaneFma(c.StateFromInput(3), q,
                    MoogLadderWeighted(c.StateFromState(6), c.StateFromState(7), c.StateFromState(8),
                                       c.StateFromState(9), z0, z1, z2, z3));
  s.mStateFeedback = MoogLadderWeighted(c.FeedbackFromState(0), c.FeedbackFromState(1), c.FeedbackFromState(2),
                                        c.FeedbackFromState(3), z0, z1, z2, z3);
  s.mClip = q;
  // The drive stage and the output level, as every model's step ends.
  return LaneQuietNaNs(LaneMul(MoogLadderDrive(a, b, out), c.OutputLevel()));
}

// Channel c's state into lane c (both lanes channel 0's for mono), and back.
__attribute__((target("avx2,fma"), always_inline)) inline TMoogLadderFusedLanes MoogLadderLoadLanes(
    const TVAMoogLadderChannel& left, const TVAMoogLadderChannel& right) {
  TMoogLadderFusedLanes lanes;
  for (int stage = 0; stage < 4; ++stage) {
    lanes.mZ[stage] = _mm_setr_pd(left.mZ[stage], right.mZ[stage]);
  }
  lanes.mClip = _mm_setr_pd(left.mLastClip, right.mLastClip);
  lanes.mStateFeedback = _mm_setr_pd(left.mStateFeedback, right.mStateFeedback);
  return lanes;
}

__attribute__((target("avx2,fma"), always_inline)) inline void MoogLadderStoreLane(const TVAMoogLadderFilter& m,
                                                                                 const TMoogLadderFusedLanes& lanes,
                                                                                 int lane, TVAMoogLadderChannel& state) {
  alignas(16) double values[2];
  for (int stage = 0; stage < 4; ++stage) {
    _mm_store_pd(values, lanes.mZ[stage]);
    state.mZ[stage] = values[lane];
  }
  _mm_store_pd(values, lanes.mClip);
  state.mLastClip = values[lane];
  _mm_store_pd(values, lanes.mStateFeedback);
  state.mStateFeedback = values[lane];
  // The whole sum, for steps without fused multiply-adds.
  _mm_store_pd(values, LaneFma(_mm_set1_pd(m.mFeedbackFromInput), lanes.mClip, lanes.mStateFeedback));
  state.mFeedbackSum = values[lane];
}

// A block of floats: stereo in place, or mono (right null) with channel 0's state in both lanes.
__attribute__((target("avx2,fma"), always_inline)) inline void MoogLadderFusedBlockBody(TVAMoogLadderFilter& m,
                                                                                      float* left, float* right,
                                                                                      int count) {
  TVAMoogLadderChannel& leftState = m.mState[0];
  TVAMoogLadderChannel& rightState = right ? m.mState[1] : m.mState[0];
  TMoogLadderFusedLanes lanes = MoogLadderLoadLanes(leftState, rightState);
  const TMoogLadderBroadcastCoefficients c{m};
  if (right) {
    for (int i = 0; i < count; ++i) {
      const __m128d y = MoogLadderFusedStep(m, m, c, lanes, _mm_cvtps_pd(_mm_setr_ps(left[i], right[i], 0.0f, 0.0f)));
      const __m128 rounded = _mm_cvtpd_ps(y);
      left[i] = _mm_cvtss_f32(rounded);
      right[i] = _mm_cvtss_f32(_mm_shuffle_ps(rounded, rounded, 1));
    }
    MoogLadderStoreLane(m, lanes, 1, m.mState[1]);
  } else {
    for (int i = 0; i < count; ++i) {
      left[i] = _mm_cvtss_f32(_mm_cvtpd_ps(MoogLadderFusedStep(m, m, c, lanes, _mm_set1_pd(left[i]))));
    }
  }
  MoogLadderStoreLane(m, lanes, 0, m.mState[0]);
}

__attribute__((target("avx2,fma"), always_inline)) inline double MoogLadderFusedSampleBody(TVAMoogLadderFilter& m,
                                                                                         int channel, double x) {
  TVAMoogLadderChannel& state = m.mState[channel];
  TMoogLadderFusedLanes lanes = MoogLadderLoadLanes(state, state);
  const double y =
      _mm_cvtsd_f64(MoogLadderFusedStep(m, m, TMoogLadderBroadcastCoefficients{m}, lanes, _mm_set1_pd(x)));
  MoogLadderStoreLane(m, lanes, 0, state);
  return y;
}

// The same code in the AVX-512 encodings, whose 32 registers hold every coefficient: the same
// operations, the same bits.
__attribute__((target("avx2,fma"))) void MoogLadderFusedBlockAvx2(TVAMoogLadderFilter& m, float* left, float* right,
                                                                 int count) {
  MoogLadderFusedBlockBody(m, left, right, count);
}
__attribute__((target("avx2,fma,avx512f,avx512vl"))) void MoogLadderFusedBlockAvx512(TVAMoogLadderFilter& m,
                                                                                     float* left, float* right,
                                                                                     int count) {
  MoogLadderFusedBlockBody(m, left, right, count);
}
__attribute__((target("avx2,fma"))) double MoogLadderFusedSample(TVAMoogLadderFilter& m, int channel, double x) {
  return MoogLadderFusedSampleBody(m, channel, x);
}

// Two models side by side: lanes 0 and 1 model a's left and right, lanes 2 and 3 model b's.
using TMoogLadderPairLanes = TMoogLadderLanes<__m256d>;

// The channel's state holds the four stages, the feedback sum, the clip and the states' share
// in that order (MoogLadderLoadPair and MoogLadderPairStore move them as rows).
static_assert(offsetof(TVAMoogLadderChannel, mFeedbackSum) == 4 * sizeof(double) &&
                  offsetof(TVAMoogLadderChannel, mLastClip) == 5 * sizeof(double) &&
                  offsetof(TVAMoogLadderChannel, mStateFeedback) == 6 * sizeof(double) &&
                  sizeof(TVAMoogLadderChannel) == 7 * sizeof(double),
              "the ladder channel's layout");

// The rows of four channels (aL aR bL bR, each row four values) as four columns, lane c of
// column i from row c: the same 4 x 4 transposition both ways.
__attribute__((target("avx2,fma"), always_inline)) inline void MoogLadderTranspose(__m256d (&rows)[4]) {
  const __m256d low01 = _mm256_unpacklo_pd(rows[0], rows[1]);
  const __m256d high01 = _mm256_unpackhi_pd(rows[0], rows[1]);
  const __m256d low23 = _mm256_unpacklo_pd(rows[2], rows[3]);
  const __m256d high23 = _mm256_unpackhi_pd(rows[2], rows[3]);
  rows[0] = _mm256_permute2f128_pd(low01, low23, 0x20);
  rows[1] = _mm256_permute2f128_pd(high01, high23, 0x20);
  rows[2] = _mm256_permute2f128_pd(low01, low23, 0x31);
  rows[3] = _mm256_permute2f128_pd(high01, high23, 0x31);
}

// A mono model (monoA, monoB) takes its channel 0's state in both of its lanes, as its mono
// block does.
__attribute__((target("avx2,fma"), always_inline)) inline TMoogLadderPairLanes MoogLadderLoadPair(
    const TVAMoogLadderFilter& a, bool monoA, const TVAMoogLadderFilter& b, bool monoB) {
  const TVAMoogLadderChannel* const channels[4] = {&a.mState[0], &a.mState[monoA ? 0 : 1], &b.mState[0],
                                                   &b.mState[monoB ? 0 : 1]};
  TMoogLadderPairLanes lanes;
  __m256d stages[4];
  __m128d tails[4];
  for (int lane = 0; lane < 4; ++lane) {
    stages[lane] = _mm256_loadu_pd(channels[lane]->mZ);
    tails[lane] = _mm_loadu_pd(&channels[lane]->mLastClip);
  }
  MoogLadderTranspose(stages);
  for (int stage = 0; stage < 4; ++stage) {
    lanes.mZ[stage] = stages[stage];
  }
  // (clip, share) of aL and bL, and of aR and bR.
  const __m256d left = _mm256_insertf128_pd(_mm256_castpd128_pd256(tails[0]), tails[2], 1);
  const __m256d right = _mm256_insertf128_pd(_mm256_castpd128_pd256(tails[1]), tails[3], 1);
  lanes.mClip = _mm256_unpacklo_pd(left, right);
  lanes.mStateFeedback = _mm256_unpackhi_pd(left, right);
  return lanes;
}

// Lanes 2 j and 2 j + 1 (j 0 for model a, 1 for b) back into the model's channels, as
// MoogLadderStoreLane stores them, with every NaN the one quiet NaN (as
// QuietChannelStateNaNs leaves them).
__attribute__((target("avx2,fma"), always_inline)) inline void MoogLadderPairStore(const TMoogLadderPairLanes& lanes,
                                                                                 const TMoogLadderPairCoefficients& c,
                                                                                 TVAMoogLadderFilter& a,
                                                                                 TVAMoogLadderFilter& b) {
  TVAMoogLadderChannel* const channels[4] = {&a.mState[0], &a.mState[1], &b.mState[0], &b.mState[1]};
  __m256d stages[4];
  for (int stage = 0; stage < 4; ++stage) {
    stages[stage] = LaneQuietNaNs(lanes.mZ[stage]);
  }
  MoogLadderTranspose(stages);
  const __m256d sum = LaneQuietNaNs(_mm256_fmadd_pd(c.FeedbackFromInput(), lanes.mClip, lanes.mStateFeedback));
  const __m256d clip = LaneQuietNaNs(lanes.mClip);
  const __m256d share = LaneQuietNaNs(lanes.mStateFeedback);
  // (sum, clip) of aL and bL, and of aR and bR.
  const __m256d left = _mm256_unpacklo_pd(sum, clip);
  const __m256d right = _mm256_unpackhi_pd(sum, clip);
  const __m128d sums[4] = {_mm256_castpd256_pd128(left), _mm256_castpd256_pd128(right),
                           _mm256_extractf128_pd(left, 1), _mm256_extractf128_pd(right, 1)};
  const __m128d shareLow = _mm256_castpd256_pd128(share);
  const __m128d shareHigh = _mm256_extractf128_pd(share, 1);
  for (int lane = 0; lane < 4; ++lane) {
    _mm256_storeu_pd(channels[lane]->mZ, stages[lane]);
    _mm_storeu_pd(&channels[lane]->mFeedbackSum, sums[lane]);
  }
  _mm_storel_pd(&channels[0]->mStateFeedback, shareLow);
  _mm_storeh_pd(&channels[1]->mStateFeedback, shareLow);
  _mm_storel_pd(&channels[2]->mStateFeedback, shareHigh);
  _mm_storeh_pd(&channels[3]->mStateFeedback, shareHigh);
}

// A pair's four inputs of frame i into its lanes, and its four outputs back.
LUMBO_MOOG_LADDER_LANES __m256d MoogLadderPairInputs(const float* leftA, const float* rightA, const float* leftB,
                                                     const float* rightB, int i) {
  return _mm256_cvtps_pd(_mm_setr_ps(leftA[i], rightA[i], leftB[i], rightB[i]));
}

LUMBO_MOOG_LADDER_LANES void MoogLadderPairOutputs(__m256d y, float* leftA, float* rightA, float* leftB, float* rightB,
                                                   int i) {
  const __m128 rounded = _mm256_cvtpd_ps(y);
  _mm_store_ss(leftA + i, rounded);
  _mm_store_ss(rightA + i, _mm_shuffle_ps(rounded, rounded, 1));
  _mm_store_ss(leftB + i, _mm_shuffle_ps(rounded, rounded, 2));
  _mm_store_ss(rightB + i, _mm_shuffle_ps(rounded, rounded, 3));
}

// One frame of a pair: the four inputs into the lanes, the step, the four outputs back.
__attribute__((target("avx2,fma"), always_inline)) inline void MoogLadderPairFrame(
    const TVAMoogLadderFilter& a, const TVAMoogLadderFilter& b, const TMoogLadderPairCoefficients& c,
    TMoogLadderPairLanes& lanes, float* leftA, float* rightA, float* leftB, float* rightB, int i) {
  const __m256d sample = MoogLadderPairInputs(leftA, rightA, leftB, rightB, i);
  MoogLadderPairOutputs(MoogLadderFusedStep(a, b, c, lanes, sample), leftA, rightA, leftB, rightB, i);
}

// Two models in one register, their lanes held there for the whole block. A mono model
// (right null) reads and writes its left in both of its lanes: the two lanes' steps are the
// same operations on the same values, so both write the same bits, and its channel 1 leaves
// with channel 0's state, as a mono block copies it. The step with the drive stage: pairs
// without it take the loop below (MoogLadderPairsBody), with the same operations.
__attribute__((target("avx2,fma"))) void MoogLadderPairAvx2(TVAMoogLadderFilter& a, TVAMoogLadderFilter& b,
                                                           float* leftA, float* rightA, float* leftB, float* rightB,
                                                           int count) {
  const TMoogLadderPairCoefficients coefficients(a, b);
  TMoogLadderPairLanes lanes = MoogLadderLoadPair(a, rightA == nullptr, b, rightB == nullptr);
  float* const channelA = rightA ? rightA : leftA;
  float* const channelB = rightB ? rightB : leftB;
  for (int i = 0; i < count; ++i) {
    MoogLadderPairFrame(a, b, coefficients, lanes, leftA, channelA, leftB, channelB, i);
  }
  MoogLadderPairStore(lanes, coefficients, a, b);
}

// The constants of the fused step's clip, in memory beside the coefficients, so that the
// steps read them as operands and the registers hold the lanes.
struct alignas(32) TMoogLadderQuadConstants {
  __m256d mSignBit;
  __m256d mSix;
  __m256d mTwelve;
  __m256d mTwentyFour;
  __m256d mFortyEight;
  __m256d mQuietNaN;
};

// A pair's half input of the clip for the frame whose four inputs sample holds, from the last
// step's q and the states' share (MoogLadderFusedStep's first three operations).
LUMBO_MOOG_LADDER_LANES __m256d MoogLadderPairHalf(const TMoogLadderPairCoefficients& c, __m256d sample, __m256d clip,
                                                   __m256d stateFeedback) {
  const __m256d share = _mm256_fmsub_pd(_mm256_mul_pd(sample, c.mInputLevel), c.mHalfInputGain, stateFeedback);
  return _mm256_fnmadd_pd(c.mFeedbackFromInput, clip, share);
}

// The rest of MoogLadderFusedStep from the half input: q, the output (no drive stage), the
// next states and their feedback share, the same operations. With a next frame (next not
// null) the step also forms that frame's half input into half: its share of the states and
// the input before the clip and its multiply-add on q right after the division, so that the
// chain from q to q goes ahead of the step's other multiplications, which wait on the same q.
LUMBO_MOOG_LADDER_LANES __m256d MoogLadderPairFromHalf(const TMoogLadderPairCoefficients& c,
                                                       const TMoogLadderQuadConstants& k, __m256d& half,
                                                       __m256d (&z)[4], __m256d& clip, __m256d& stateFeedback,
                                                       const __m256d* next) {
  const __m256d z0 = z[0];
  const __m256d z1 = z[1];
  const __m256d z2 = z[2];
  const __m256d z3 = z[3];
  stateFeedback = MoogLadderWeighted(c.mFeedbackFromState[0], c.mFeedbackFromState[1], c.mFeedbackFromState[2],
                                     c.mFeedbackFromState[3], z0, z1, z2, z3);
  const __m256d share =
      next ? _mm256_fmsub_pd(_mm256_mul_pd(*next, c.mInputLevel), c.mHalfInputGain, stateFeedback) : half;
  const __m256d t = _mm256_andnot_pd(k.mSignBit, half);
  const __m256d square = _mm256_mul_pd(t, t);
  const __m256d plusSix = _mm256_add_pd(t, k.mSix);
  const __m256d polynomial = _mm256_fmadd_pd(plusSix, square, _mm256_fmadd_pd(k.mTwelve, t, k.mTwentyFour));
  const __m256d denominator =
      _mm256_fmadd_pd(square, _mm256_fmadd_pd(t, plusSix, k.mTwelve), _mm256_fmadd_pd(k.mTwentyFour, t, k.mFortyEight));
  const __m256d q = _mm256_div_pd(_mm256_mul_pd(half, polynomial), denominator);
  if (next) {
    half = _mm256_fnmadd_pd(c.mFeedbackFromInput, q, share);
  }
  const __m256d out =
      _mm256_fmadd_pd(c.mOutputFromInput, q,
                      MoogLadderWeighted(c.mOutputFromState[0], c.mOutputFromState[1], c.mOutputFromState[2],
                                         c.mOutputFromState[3], z0, z1, z2, z3));
  z[3] = _mm256_fmadd_pd(c.mStateFromInput[3], q,
                         MoogLadderWeighted(c.mStateFromState[6], c.mStateFromState[7], c.mStateFromState[8],
                                            c.mStateFromState[9], z0, z1, z2, z3));
  z[2] = _mm256_fmadd_pd(c.mStateFromInput[2], q,
                         _mm256_fmadd_pd(c.mStateFromState[3], z0,
                                         _mm256_fmadd_pd(c.mStateFromState[4], z1,
                                                         _mm256_mul_pd(c.mStateFromState[5], z2))));
  z[1] = _mm256_fmadd_pd(c.mStateFromInput[1], q,
                         _mm256_fmadd_pd(c.mStateFromState[1], z0, _mm256_mul_pd(c.mStateFromState[2], z1)));
  z[0] = _mm256_fmadd_pd(c.mStateFromInput[0], q, _mm256_mul_pd(c.mStateFromState[0], z0));
  clip = q;
  const __m256d y = _mm256_mul_pd(out, c.mOutputLevel);
  const __m256d unordered = _mm256_cmp_pd(y, y, _CMP_UNORD_Q);
  return _mm256_or_pd(_mm256_andnot_pd(unordered, y), _mm256_and_pd(unordered, k.mQuietNaN));
}

// One or two pairs of models in one loop (models 2 p and 2 p + 1 in pair p), each pair's
// lanes as MoogLadderPairAvx2 holds them. A pair's step waits on its chain from q to q (the
// division most of it) while its multiplications leave the multiply ports half idle, so a
// second pair's step fills them. A pair's frame ends with the next frame's half input, so that
// it carries its states and that half from frame to frame (five registers), and each pair's
// step reads the coefficients and constants from memory through a pointer the compiler cannot
// follow: two pairs' lanes and a step's values then fit the sixteen registers, where
// coefficients held in registers would push the lanes to the stack and the stack's loads onto
// the chain. No drive stage (its clip stays with MoogLadderFusedStep); count above 0.
template <int kPairs>
struct TMoogLadderPairsBlock {
  TMoogLadderPairCoefficients mPairs[kPairs];
  TMoogLadderQuadConstants mConstants;
};

template <int kPairs>
__attribute__((target("avx2,fma"), always_inline)) inline void MoogLadderPairsBody(TVAMoogLadderFilter* const* models,
                                                                                 float* const* lefts,
                                                                                 float* const* rights, int count) {
  alignas(TMoogLadderPairsBlock<kPairs>) unsigned char storage[sizeof(TMoogLadderPairsBlock<kPairs>)];
  auto* const built = reinterpret_cast<TMoogLadderPairsBlock<kPairs>*>(storage);
  for (int p = 0; p < kPairs; ++p) {
    new (&built->mPairs[p]) TMoogLadderPairCoefficients(*models[2 * p], *models[2 * p + 1]);
  }
  new (&built->mConstants)
      TMoogLadderQuadConstants{_mm256_set1_pd(-0.0), _mm256_set1_pd(6.0),  _mm256_set1_pd(12.0),
                               _mm256_set1_pd(24.0), _mm256_set1_pd(48.0), _mm256_set1_pd(__builtin_nan(""))};
  const TMoogLadderPairsBlock<kPairs>& block = *built;
  float* channelLefts[2 * kPairs];
  float* channelRights[2 * kPairs];
  for (int m = 0; m < 2 * kPairs; ++m) {
    channelLefts[m] = lefts[m];
    channelRights[m] = rights[m] ? rights[m] : lefts[m];
  }
  TMoogLadderPairLanes lanes[kPairs];
  __m256d halves[kPairs];
  for (int p = 0; p < kPairs; ++p) {
    lanes[p] = MoogLadderLoadPair(*models[2 * p], rights[2 * p] == nullptr, *models[2 * p + 1],
                                  rights[2 * p + 1] == nullptr);
    halves[p] = MoogLadderPairHalf(block.mPairs[p],
                                   MoogLadderPairInputs(channelLefts[2 * p], channelRights[2 * p],
                                                        channelLefts[2 * p + 1], channelRights[2 * p + 1], 0),
                                   lanes[p].mClip, lanes[p].mStateFeedback);
  }
  auto step = [&](int p, int i, bool next) __attribute__((target("avx2,fma"), always_inline)) {
    const TMoogLadderPairsBlock<kPairs>* laundered = &block;
    asm("" : "+r"(laundered));
    float* const leftA = channelLefts[2 * p];
    float* const rightA = channelRights[2 * p];
    float* const leftB = channelLefts[2 * p + 1];
    float* const rightB = channelRights[2 * p + 1];
    const __m256d sample = next ? MoogLadderPairInputs(leftA, rightA, leftB, rightB, i + 1) : _mm256_setzero_pd();
    const __m256d y = MoogLadderPairFromHalf(laundered->mPairs[p], laundered->mConstants, halves[p], lanes[p].mZ,
                                             lanes[p].mClip, lanes[p].mStateFeedback, next ? &sample : nullptr);
    MoogLadderPairOutputs(y, leftA, rightA, leftB, rightB, i);
  };
  for (int i = 0; i + 1 < count; ++i) {
    for (int p = 0; p < kPairs; ++p) {
      step(p, i, true);
    }
  }
  for (int p = 0; p < kPairs; ++p) {
    step(p, count - 1, false);
  }
  for (int p = 0; p < kPairs; ++p) {
    MoogLadderPairStore(lanes[p], block.mPairs[p], *models[2 * p], *models[2 * p + 1]);
  }
}

__attribute__((target("avx2,fma"))) void MoogLadderQuadAvx2(TVAMoogLadderFilter* const* models, float* const* lefts,
                                                           float* const* rights, int count) {
  MoogLadderPairsBody<2>(models, lefts, rights, count);
}
__attribute__((target("avx2,fma"))) void MoogLadderRotatedPairAvx2(TVAMoogLadderFilter* const* models,
                                                                  float* const* lefts, float* const* rights,
                                                                  int count) {
  MoogLadderPairsBody<1>(models, lefts, rights, count);
}

// Runs the block fused where the processor allows; false for the plain steps.
bool MoogLadderRunFused(TVAMoogLadderFilter& m, float* left, float* right, int count) {
  switch (MoogLadderFusedPath()) {
    case EMoogLadderFusedPath::kAvx2:
      MoogLadderFusedBlockAvx2(m, left, right, count);
      return true;
    case EMoogLadderFusedPath::kAvx512:
      MoogLadderFusedBlockAvx512(m, left, right, count);
      return true;
    case EMoogLadderFusedPath::kNone:
      break;
  }
  return false;
}

}  // namespace

const double TVAMoogLadderFilter::kModeWeights[kModeCount][5] = {
    {0, 0, 0, 0, 1},   // low-pass 4 poles
    {1, -4, 6, -4, 1}, // high-pass 4 poles
    {0, 0, 0, 1, 0},   // low-pass 3 poles
    {1, -3, 3, -1, 0}, // high-pass 3 poles
    {0, 0, 1, 0, 0},   // low-pass 2 poles
    {1, -2, 1, 0, 0},  // high-pass 2 poles
    {0, 1, 0, 0, 0},   // low-pass 1 pole
    {1, -1, 0, 0, 0},  // high-pass 1 pole
    {0, 0, 1, -2, 1},  // band-pass 4 poles
    {0, 1, -1, 0, 0},  // band-pass 2 poles
};

void TVAMoogLadderFilter::SetParameters(int32_t mode, double cutoff, double sampleRate, double resonance,
                                        double drive) {
  if (!mInputs.Update(mode, cutoff, sampleRate, resonance, drive)) {
    return;
  }
  mDriveStage.SetDrive(drive);
  const int row = mode >= 0 && mode < kModeCount ? mode : 0;
  const double fc = LimitVACutoff(cutoff, sampleRate);
  const double g = std::tan(2.0 * std::numbers::pi * fc * (0.5 / sampleRate)) * (2.0 * sampleRate) * (0.5 / sampleRate);
  for (int i = 0; i < 5; ++i) {
    mWeights[i] = kModeWeights[row][i];
  }
  const double stageGain = g / (1.0 + g);
  mStageGain = stageGain;
  mBeta[0] = stageGain * stageGain * stageGain / (1.0 + g);
  mBeta[1] = stageGain * stageGain / (1.0 + g);
  mBeta[2] = stageGain / (1.0 + g);
  mBeta[3] = 1.0 / (1.0 + g);
  mK = (4.0 - (1.0 - 0.98 * drive) * 0.02) * resonance;
  const double g4 = stageGain * stageGain * stageGain * stageGain;
  mAlpha0 = 1.0 / (1.0 + mK * g4);
  switch (row) {
    case 1:
    case 3:
    case 5:
    case 7:
      mMakeUpGain = 1.0 - (0.6 * resonance) * (0.6 * resonance);
      break;
    case 8:
      mMakeUpGain = 4.0;
      break;
    case 9:
      mMakeUpGain = 2.0;
      break;
    default:
      // About (1 + 4r)^0.45, with 4r + 1 formed in single precision.
      mMakeUpGain = FastPow2(0.45f * FastLog2(4.0f * static_cast<float>(resonance) + 1.0f));
      break;
  }
  ExpandStep();
}

void TVAMoogLadderFilter::ExpandStep() {
  // Each stage is y = G v + (1 - G) z with its state moving to 2G v + (1 - 2G) z, v the stage's
  // input (u for the first, the previous stage's y after). Every value as its weight of u and of
  // the four states: index 0 u, 1 .. 4 the states.
  const double g = mStageGain;
  const double h = 1.0 - g;
  const double g2 = 2.0 * g;
  const double h2 = 1.0 - g2;
  double v[5] = {1.0, 0.0, 0.0, 0.0, 0.0};
  double outputs[5] = {};
  for (int i = 0; i < 5; ++i) {
    outputs[i] = mWeights[0] * v[i];
  }
  for (int stage = 0; stage < 4; ++stage) {
    double y[5];
    double next[5];
    for (int i = 0; i < 5; ++i) {
      y[i] = g * v[i];
      next[i] = g2 * v[i];
    }
    y[stage + 1] += h;
    next[stage + 1] += h2;
    for (int i = 0; i < 5; ++i) {
      outputs[i] += mWeights[stage + 1] * y[i];
      v[i] = y[i];
    }
    // The clip gives q = u / 4: the weights of u take the factor 4.
    mStateFromInput[stage] = 4.0 * next[0];
    for (int i = 0; i <= stage; ++i) {
      mStateFromState[kStateRow[stage] + i] = next[i + 1];
    }
  }
  mOutputFromInput = 4.0 * outputs[0] * mMakeUpGain;
  bool feedbackChanged = false;
  for (int i = 0; i < 4; ++i) {
    mOutputFromState[i] = outputs[i + 1] * mMakeUpGain;
    // Half of K alpha0 beta_i: the clip takes half its input.
    const double feedback = 0.5 * (mK * mAlpha0 * mBeta[i]);
    // Compared by bits: a NaN weight is a change each time, as it is to the set-up cache.
    feedbackChanged = feedbackChanged || !(feedback == mFeedback[i]);
    mFeedback[i] = feedback;
  }
  mHalfInputGain = 0.5 * mAlpha0;
  // The feedback sum of the next states: the feedback weights times the states' expansions.
  double feedbackFromInput = 0.0;
  double feedbackFromState[4] = {};
  for (int stage = 0; stage < 4; ++stage) {
    feedbackFromInput += mFeedback[stage] * mStateFromInput[stage];
    for (int i = 0; i <= stage; ++i) {
      feedbackFromState[i] += mFeedback[stage] * mStateFromState[kStateRow[stage] + i];
    }
  }
  mFeedbackFromInput = feedbackFromInput;
  for (int i = 0; i < 4; ++i) {
    mFeedbackFromState[i] = feedbackFromState[i];
  }
  // The states carry their feedback sum from step to step; new feedback weights form it afresh
  // from the states (a change of mode alone keeps it).
  if (feedbackChanged) {
    for (TVAMoogLadderChannel& channel : mState) {
      channel.mFeedbackSum = (mFeedback[0] * channel.mZ[0] + mFeedback[1] * channel.mZ[1]) +
                             (mFeedback[2] * channel.mZ[2] + mFeedback[3] * channel.mZ[3]);
      channel.mLastClip = 0.0;
      channel.mStateFeedback = channel.mFeedbackSum;
    }
  }
}

bool TVAMoogLadderFilter::ProcessPair(TVAMoogLadderFilter& a, TVAMoogLadderFilter& b, float* leftA, float* rightA,
                                      float* leftB, float* rightB, int count) {
  // The AVX-512 encodings of the single blocks give the same bits as the AVX2 ones.
  if (MoogLadderFusedPath() == EMoogLadderFusedPath::kNone) {
    return false;
  }
  if (a.mDriveStage.IsActive() || b.mDriveStage.IsActive() || count <= 0) {
    MoogLadderPairAvx2(a, b, leftA, rightA, leftB, rightB, count);
  } else {
    TVAMoogLadderFilter* const models[2] = {&a, &b};
    float* const lefts[2] = {leftA, leftB};
    float* const rights[2] = {rightA, rightB};
    MoogLadderRotatedPairAvx2(models, lefts, rights, count);
  }
  return true;
}

bool TVAMoogLadderFilter::ProcessQuad(TVAMoogLadderFilter* const (&models)[kQuadModels],
                                      float* const (&lefts)[kQuadModels], float* const (&rights)[kQuadModels],
                                      int count) {
  if (MoogLadderFusedPath() == EMoogLadderFusedPath::kNone) {
    return false;
  }
  const bool drive = std::any_of(std::begin(models), std::end(models),
                                 [](const TVAMoogLadderFilter* model) { return model->mDriveStage.IsActive(); });
  if (drive || count <= 0) {
    // The drive stage's clip stays with the pair's steps, which run it per model.
    MoogLadderPairAvx2(*models[0], *models[1], lefts[0], rights[0], lefts[1], rights[1], count);
    MoogLadderPairAvx2(*models[2], *models[3], lefts[2], rights[2], lefts[3], rights[3], count);
  } else {
    MoogLadderQuadAvx2(models, lefts, rights, count);
  }
  return true;
}

void TVAMoogLadderFilter::ProcessStereo(float* left, float* right, int count) {
  if (!MoogLadderRunFused(*this, left, right, count)) {
    ProcessStereoPlain(left, right, count);
  }
  QuietChannelStateNaNs();
}

void TVAMoogLadderFilter::Process(float* samples, int count) {
  if (MoogLadderRunFused(*this, samples, nullptr, count)) {
    mState[0] = QuietStateNaNs(mState[0]);
    CopyChannelState();
    return;
  }
  TVAFilterFrame::Process(samples, count);
}

double TVAMoogLadderFilter::StepChannel(int channel, double x) {
  if (MoogLadderFusedPath() == EMoogLadderFusedPath::kNone) {
    return TVAFilterFrame::StepChannel(channel, x);
  }
  const double y = MoogLadderFusedSample(*this, channel, x);
  mState[channel] = QuietStateNaNs(mState[channel]);
  return y;
}

void TVAMoogLadderFilter::ProcessStereoPlain(float* left, float* right, int count) {
  TLanes lanes{{{mState[0].mZ[0], mState[1].mZ[0]},
                {mState[0].mZ[1], mState[1].mZ[1]},
                {mState[0].mZ[2], mState[1].mZ[2]},
                {mState[0].mZ[3], mState[1].mZ[3]}},
               {mState[0].mFeedbackSum, mState[1].mFeedbackSum}};
  for (int i = 0; i < count; ++i) {
    const TVADoublePair y = StepLanes<TVADoublePair>(lanes.mZ, lanes.mFeedbackSum, TVADoublePair(left[i], right[i]));
    left[i] = static_cast<float>(y.Left());
    right[i] = static_cast<float>(y.Right());
  }
  for (int stage = 0; stage < 4; ++stage) {
    mState[0].mZ[stage] = lanes.mZ[stage].Left();
    mState[1].mZ[stage] = lanes.mZ[stage].Right();
  }
  mState[0].mFeedbackSum = lanes.mFeedbackSum.Left();
  mState[1].mFeedbackSum = lanes.mFeedbackSum.Right();
  for (TVAMoogLadderChannel& channel : mState) {
    channel.mLastClip = 0.0;
    channel.mStateFeedback = channel.mFeedbackSum;
  }
}
