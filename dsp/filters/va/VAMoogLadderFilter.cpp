#include "dsp/filters/va/VAMoogLadderFilter.h"

#include "base/vector/VectorDispatch.h"
#include "dsp/filters/va/VADoublePair.h"
#include "dsp/filters/va/VAFilterMath.h"

#include <immintrin.h>

#include <atomic>
#include <cmath>
#include <numbers>

namespace {

// The fused steps' lanes: both channels, or channel 0 twice for mono blocks and single samples.
struct TMoogLadderFusedLanes {
  __m128d mZ[4];
  __m128d mClip;
  __m128d mStateFeedback;
};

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

__attribute__((target("avx2,fma"), always_inline)) inline __m128d MoogLadderFma(__m128d a, __m128d b, __m128d c) {
  return _mm_fmadd_pd(a, b, c);
}

__attribute__((target("avx2,fma"), always_inline)) inline __m128d MoogLadderBroadcast(double value) {
  return _mm_set1_pd(value);
}

// (w0 z0 + w1 z1) + (w2 z2 + w3 z3), each pair a multiply-add.
__attribute__((target("avx2,fma"), always_inline)) inline __m128d MoogLadderWeighted(const double* weights, __m128d z0,
                                                                                   __m128d z1, __m128d z2,
                                                                                   __m128d z3) {
  return _mm_add_pd(MoogLadderFma(MoogLadderBroadcast(weights[0]), z0, _mm_mul_pd(MoogLadderBroadcast(weights[1]), z1)),
                    MoogLadderFma(MoogLadderBroadcast(weights[2]), z2, _mm_mul_pd(MoogLadderBroadcast(weights[3]), z3)));
}

// The plain step's arithmetic with fused multiply-adds, and the half input of the clip formed
// as (x alpha0 / 2 - the states' share) - the feedback weight times the last q: the share and
// x's part form while the last step divides, so the chain from q to q is a multiply-add, the
// absolute value, the polynomials in Estrin form (P(t) = (t + 6) t^2 + (12 t + 24) and the
// denominator t P(t) + 48 = t^2 (t (t + 6) + 12) + (24 t + 48), three multiply-adds deep) and
// the division.
__attribute__((target("avx2,fma"), always_inline)) inline __m128d MoogLadderFusedStep(const TVAMoogLadderFilter& m,
                                                                                    TMoogLadderFusedLanes& s,
                                                                                    __m128d sample) {
  const __m128d x = _mm_mul_pd(sample, MoogLadderBroadcast(m.mInputLevel));
  const __m128d share = _mm_fmsub_pd(x, MoogLadderBroadcast(m.mHalfInputGain), s.mStateFeedback);
  const __m128d half = _mm_fnmadd_pd(MoogLadderBroadcast(m.mFeedbackFromInput), s.mClip, share);
  const __m128d t = _mm_andnot_pd(MoogLadderBroadcast(-0.0), half);
  const __m128d square = _mm_mul_pd(t, t);
  const __m128d plusSix = _mm_add_pd(t, MoogLadderBroadcast(6.0));
  const __m128d polynomial =
      MoogLadderFma(plusSix, square, MoogLadderFma(MoogLadderBroadcast(12.0), t, MoogLadderBroadcast(24.0)));
  const __m128d denominator =
      MoogLadderFma(square, MoogLadderFma(t, plusSix, MoogLadderBroadcast(12.0)),
                    MoogLadderFma(MoogLadderBroadcast(24.0), t, MoogLadderBroadcast(48.0)));
  const __m128d q = _mm_div_pd(_mm_mul_pd(half, polynomial), denominator);
  const __m128d z0 = s.mZ[0];
  const __m128d z1 = s.mZ[1];
  const __m128d z2 = s.mZ[2];
  const __m128d z3 = s.mZ[3];
  const __m128d out = MoogLadderFma(MoogLadderBroadcast(m.mOutputFromInput), q, MoogLadderWeighted(m.mOutputFromState, z0, z1, z2, z3));
  const double* w = m.mStateFromState;
  const double* fromInput = m.mStateFromInput;
  s.mZ[0] = MoogLadderFma(MoogLadderBroadcast(fromInput[0]), q, _mm_mul_pd(MoogLadderBroadcast(w[0]), z0));
  s.mZ[1] = MoogLadderFma(MoogLadderBroadcast(fromInput[1]), q,
                          MoogLadderFma(MoogLadderBroadcast(w[1]), z0, _mm_mul_pd(MoogLadderBroadcast(w[2]), z1)));
  s.mZ[2] = MoogLadderFma(
      MoogLadderBroadcast(fromInput[2]), q,
      MoogLadderFma(MoogLadderBroadcast(w[3]), z0,
                    MoogLadderFma(MoogLadderBroadcast(w[4]), z1, _mm_mul_pd(MoogLadderBroadcast(w[5]), z2))));
  s.mZ[3] = MoogLadderFma(MoogLadderBroadcast(fromInput[3]), q, MoogLadderWeighted(w + 6, z0, z1, z2, z3));
  s.mStateFeedback = MoogLadderWeighted(m.mFeedbackFromState, z0, z1, z2, z3);
  s.mClip = q;
  // The drive stage and the output level, as every model's step ends.
  return VAQuietNaNs(m.mDriveStage.RunLanes<TVADoublePair>(TVADoublePair(out)) * m.mOutputLevel).mLanes;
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
  _mm_store_pd(values, MoogLadderFma(MoogLadderBroadcast(m.mFeedbackFromInput), lanes.mClip, lanes.mStateFeedback));
  state.mFeedbackSum = values[lane];
}

// A block of floats: stereo in place, or mono (right null) with channel 0's state in both lanes.
__attribute__((target("avx2,fma"), always_inline)) inline void MoogLadderFusedBlockBody(TVAMoogLadderFilter& m,
                                                                                      float* left, float* right,
                                                                                      int count) {
  TVAMoogLadderChannel& leftState = m.mState[0];
  TVAMoogLadderChannel& rightState = right ? m.mState[1] : m.mState[0];
  TMoogLadderFusedLanes lanes = MoogLadderLoadLanes(leftState, rightState);
  if (right) {
    for (int i = 0; i < count; ++i) {
      const __m128d y = MoogLadderFusedStep(m, lanes, _mm_cvtps_pd(_mm_setr_ps(left[i], right[i], 0.0f, 0.0f)));
      const __m128 rounded = _mm_cvtpd_ps(y);
      left[i] = _mm_cvtss_f32(rounded);
      right[i] = _mm_cvtss_f32(_mm_shuffle_ps(rounded, rounded, 1));
    }
    MoogLadderStoreLane(m, lanes, 1, m.mState[1]);
  } else {
    for (int i = 0; i < count; ++i) {
      left[i] = _mm_cvtss_f32(_mm_cvtpd_ps(MoogLadderFusedStep(m, lanes, _mm_set1_pd(left[i]))));
    }
  }
  MoogLadderStoreLane(m, lanes, 0, m.mState[0]);
}

__attribute__((target("avx2,fma"), always_inline)) inline double MoogLadderFusedSampleBody(TVAMoogLadderFilter& m,
                                                                                         int channel, double x) {
  TVAMoogLadderChannel& state = m.mState[channel];
  TMoogLadderFusedLanes lanes = MoogLadderLoadLanes(state, state);
  const double y = _mm_cvtsd_f64(MoogLadderFusedStep(m, lanes, _mm_set1_pd(x)));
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
