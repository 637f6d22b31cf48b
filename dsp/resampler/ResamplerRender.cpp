#include "dsp/audio/RampRateFactor.h"
#include "dsp/resampler/ExactInterpolation.h"
#include "dsp/resampler/PlayPositionRules.h"
#include "dsp/resampler/RenderVariant.h"
#include "dsp/resampler/Resampler.h"
#include "dsp/resampler/ResamplerState.h"
#include "dsp/resampler/SincSumsAvx.h"
#include "base/vector/VectorDispatch.h"

#include <emmintrin.h>

#include <cassert>
#include <cstdint>

// The sixteen render kernels are one body: a template over the interpolation family, the
// layout (mono reads mpLeft only and writes the one value times each gain) and the gain mode
// (ramped kernels take one ramp step and recompute the gains before every frame, or before
// every group of four frames when oversampled, so the ramps move once per output frame; static
// ones compute the gains once and leave the ramps alone), instantiated once more for mPrecise.
// Each call then runs one of two loops, chosen once, as is the oversampled form of each: the
// guarded run applies the per-frame position rules, the free run (a block that cannot reach a
// loop bound or the sample's end) only steps the position, in groups of four where the reads
// allow it. Every frame's value is the same whichever loop writes it.

namespace {

// The frames a sample voice's state may read: 0 .. mNumFrames - 1. A render that starts
// elsewhere (a voice that went on after its end) ends at once instead of reading outside the
// sample's buffer.
bool StartsInsideTheSample(const TResamplerState& state) { return PlayFrame(state.mPosition) < state.mNumFrames; }

// Where a frame is read: the integer frame, the phase row of its fraction, and the position.
struct TReadPoint {
  int32_t mFrame;
  uint32_t mRow;
  uint64_t mPosition;
};

TReadPoint ReadPointOf(uint64_t position) {
  return {SignedPlayFrame(position), static_cast<uint32_t>(position) >> kResamplerPhaseShift, position};
}

double ExactPosition(uint64_t position) { return static_cast<double>(position) * (1.0 / 4294967296.0); }

// The direct sinc sums of the AVX kernels, one frame alone or eight or sixteen side by side, in
// the encodings the vector layer chose (SincSumsAvx.h). Every direct read of a render takes them
// when the layer runs its AVX kernels, so that a frame's value is the same whichever loop reads it.
struct TSincLaneSums {
  float (*mFrame)(const float* row, const float* first);
  void (*mMono)(const float* const* rows, const float* const* firsts, float* sums);
  void (*mStereo)(const float* const* rows, const float* const* leftFirsts, const float* const* rightFirsts,
                  float* leftSums, float* rightSums);
  void (*mStereoSixteen)(const float* const* rows, const float* left, const float* right, const int32_t* firsts,
                         float* leftSums, float* rightSums);
};
constexpr TSincLaneSums kSincLaneSumsAvx{SincSumAvx, SincSumsOfEightAvx, StereoSincSumsOfEightAvx,
                                         StereoSincSumsOfSixteenAvx};
constexpr TSincLaneSums kSincLaneSumsAvx512{SincSumAvx512, SincSumsOfEightAvx512, StereoSincSumsOfEightAvx512,
                                            StereoSincSumsOfSixteenAvx512};

// The lane sums of the vector layer's choice; none without the AVX kernels.
const TSincLaneSums* ChooseSincLaneSums() {
  if (UsesAvx512Kernels()) {
    return &kSincLaneSumsAvx512;
  }
  return UsesAvxKernels() ? &kSincLaneSumsAvx : nullptr;
}

// The per-frame and per-group reads are inlined into every kernel's loops: a call per group
// would cost as much as the cheap kernels' reads themselves.
template <ERenderFamily Family, bool Precise>
[[gnu::always_inline]] inline float ReadChannel(const TResampler& resampler, const float* x, uint32_t numFrames,
                                                const TReadPoint& at, const TSincLaneSums* lanes) {
  const int32_t p = at.mFrame;
  if constexpr (Family == ERenderFamily::kNearest) {
    return x[p];
  } else if constexpr (Family == ERenderFamily::kLinear) {
    if constexpr (Precise) {
      return LinearInterpolateExact(x[p], x[p + 1], ExactPosition(at.mPosition));
    } else {
      return x[p] + (x[p + 1] - x[p]) * resampler.LinearTable()[at.mRow];
    }
  } else if constexpr (Family == ERenderFamily::kCubic) {
    if constexpr (Precise) {
      return CubicInterpolateExact(x[p - 1], x[p], x[p + 1], x[p + 2], ExactPosition(at.mPosition));
    } else {
      return resampler.CubicColumn(0)[at.mRow] * x[p - 1] + resampler.CubicColumn(1)[at.mRow] * x[p] +
             resampler.CubicColumn(2)[at.mRow] * x[p + 1] + resampler.CubicColumn(3)[at.mRow] * x[p + 2];
    }
  } else {
    if constexpr (Precise) {
      return SincInterpolateExact(x, static_cast<int>(numFrames), p, ExactPosition(at.mPosition));
    } else {
      const float* row = resampler.SincRow(static_cast<int>(at.mRow));
      float sum = 0.0f;
      if (IsDirectSincRead(p, numFrames)) {
        const float* first = x + (p - kSincCentreTap);
        if (lanes != nullptr) {
          return lanes->mFrame(row, first);
        }
        for (int k = 0; k < kSincTaps; ++k) {
          sum += first[k] * row[k];
        }
      } else {
        const int64_t highest = static_cast<int64_t>(numFrames) + 1;
        for (int k = 0; k < kSincTaps; ++k) {
          int64_t index = static_cast<int64_t>(p) - kSincCentreTap + k;
          index = index < -1 ? -1 : (index > highest ? highest : index);
          sum += x[index] * row[k];
        }
      }
      return sum;
    }
  }
}

struct TFrameGains {
  float mLeft;
  float mRight;
};

TFrameGains GainsOf(const TResamplerState& s) {
  const float common = s.mVolume * s.mReleaseGain.mCurrent * s.mFadeGain.mCurrent * s.mLinearGain.mCurrent;
  return {s.mLeftGain * s.mPanGain.mLeftGain.mCurrent * s.mLinearPanGain.mLeftGain.mCurrent * common,
          s.mRightGain * s.mPanGain.mRightGain.mCurrent * s.mLinearPanGain.mRightGain.mCurrent * common};
}

void StepOnePole(TRampable<float>& ramp, float factor) {
  ramp.mCurrent = (ramp.mTarget - ramp.mCurrent) * ramp.mCoefficient * factor + ramp.mCurrent;
}

// One ramp step of every ramp of the state, at the ramp-rate factor the call read on entry.
void StepGainRamps(TResamplerState& s, float factor) {
  StepOnePole(s.mFadeGain, factor);
  StepOnePole(s.mReleaseGain, factor);
  StepOnePole(s.mPanGain.mLeftGain, factor);
  StepOnePole(s.mPanGain.mRightGain, factor);
  s.mLinearGain.Advance();
  s.mLinearPanGain.mLeftGain.Advance();
  s.mLinearPanGain.mRightGain.Advance();
}

// A ramped kernel steps its ramps before frame i of a call: before every frame, or before the
// first of each group of four when oversampled, so that the ramps move once per output frame.
template <bool Ramped, bool Oversampled>
void StepGainsBeforeFrame(TResamplerState& s, int i, float factor, TFrameGains& gains) {
  if constexpr (Ramped) {
    if (!Oversampled || (i & 3) == 0) {
      StepGainRamps(s, factor);
      gains = GainsOf(s);
    }
  }
}

// The frames whose gains a ramped free run computes ahead of reading them: a multiple of four,
// so that the oversampled ramp steps fall on the same frames in every piece.
constexpr int kGainCurveFrames = 64;

// A linear ramp's step (TLinearRampable::Advance) on a copy held in registers.
struct TLinearGlide {
  explicit TLinearGlide(const TLinearRampable<float>& ramp)
      : mRemainingSteps(ramp.mRemainingSteps), mIncrement(ramp.mIncrement), mTarget(ramp.mTarget),
        mCurrent(ramp.mCurrent) {}
  void Advance() {
    if (mRemainingSteps > 0) {
      mCurrent += mIncrement;
      if (--mRemainingSteps == 0) {
        mCurrent = mTarget;
      }
    }
  }
  void StoreInto(TLinearRampable<float>& ramp) const {
    ramp.mRemainingSteps = mRemainingSteps;
    ramp.mCurrent = mCurrent;
  }

  int32_t mRemainingSteps;
  float mIncrement;
  float mTarget;
  float mCurrent;
};

// The gains of the next count frames of a ramped kernel, each the one GainsOf gives after the
// ramp steps before that frame (StepGainsBeforeFrame, counting frames from the piece's start),
// and the ramps moved on as those steps move them. The four one-pole ramps step side by side
// in the lanes of one register, each lane with the operations and order of StepOnePole, and
// every ramp is held in registers for the whole piece, so the values are the per-frame ones
// to the bit. The linear ramps step one by one, each with its own test of its end.
template <bool Oversampled>
void ComputeGainCurves(TResamplerState& s, float factor, int count, TFrameGains* gains) {
  TRampable<float>* const onePoles[4] = {&s.mFadeGain, &s.mReleaseGain, &s.mPanGain.mLeftGain,
                                         &s.mPanGain.mRightGain};
  const __m128 target =
      _mm_setr_ps(onePoles[0]->mTarget, onePoles[1]->mTarget, onePoles[2]->mTarget, onePoles[3]->mTarget);
  const __m128 coefficient = _mm_setr_ps(onePoles[0]->mCoefficient, onePoles[1]->mCoefficient,
                                         onePoles[2]->mCoefficient, onePoles[3]->mCoefficient);
  const __m128 rateFactor = _mm_set1_ps(factor);
  __m128 current =
      _mm_setr_ps(onePoles[0]->mCurrent, onePoles[1]->mCurrent, onePoles[2]->mCurrent, onePoles[3]->mCurrent);
  TLinearGlide linear(s.mLinearGain);
  TLinearGlide linearLeft(s.mLinearPanGain.mLeftGain);
  TLinearGlide linearRight(s.mLinearPanGain.mRightGain);
  const float volume = s.mVolume;
  const float leftGain = s.mLeftGain;
  const float rightGain = s.mRightGain;
  TFrameGains frameGains{};
  // A step that leaves all four ramps on the same bits leaves them there for good (the step is
  // a function of the current value alone): from then on the one-pole steps are skipped.
  bool onePolesSettled = false;
  alignas(16) float c[4];
  _mm_store_ps(c, current);
  for (int i = 0; i < count; ++i) {
    if (!Oversampled || (i & 3) == 0) {
      if (!onePolesSettled) {
        const __m128 next =
            _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_sub_ps(target, current), coefficient), rateFactor), current);
        const __m128i same = _mm_cmpeq_epi32(_mm_castps_si128(next), _mm_castps_si128(current));
        onePolesSettled = _mm_movemask_ps(_mm_castsi128_ps(same)) == 0xF;
        current = next;
        _mm_store_ps(c, current);
      }
      linear.Advance();
      linearLeft.Advance();
      linearRight.Advance();
      // GainsOf's products in its order: fade c[0], release c[1], panning c[2] and c[3].
      const float common = volume * c[1] * c[0] * linear.mCurrent;
      frameGains = {leftGain * c[2] * linearLeft.mCurrent * common, rightGain * c[3] * linearRight.mCurrent * common};
    }
    gains[i] = frameGains;
  }
  for (int r = 0; r < 4; ++r) {
    onePoles[r]->mCurrent = c[r];
  }
  linear.StoreInto(s.mLinearGain);
  linearLeft.StoreInto(s.mLinearPanGain.mLeftGain);
  linearRight.StoreInto(s.mLinearPanGain.mRightGain);
}

// The gains of a ramped free run's frames, where no linear ramp ends within the run (each
// stands still or has more steps to go than the run takes) or, for the Sinc and Cubic kernels,
// those that end do so on its last step, one frame at a time in the order
// of the frames as the read loop asks for them, so that the ramps' chains of steps overlap the
// reads. Each is the one GainsOf gives after the ramp steps before that frame: the four
// one-pole ramps step side by side in the lanes of one register, each lane with the operations
// and order of StepOnePole; the three linear ramps in the lanes of another (a lane that stands
// still keeps its bits); and GainsOf's products are formed in lanes, each lane with the
// operands and order of one of its products:
//   lanes 0, 1, 2: volume * release, left * left pan, right * right pan
//   times           fade,             linear left,     linear right
//   lane 0 times linear: the common factor; lanes 1 and 2 times the common factor.
template <bool Oversampled>
class TLaneGainCurve {
public:
  // The ramp steps a run of count frames takes.
  static int StepsOf(int count) { return Oversampled ? (count + 3) / 4 : count; }
  // Whether no linear ramp of the state ends within steps ramp steps.
  static bool Fits(const TResamplerState& s, int steps) {
    for (const TLinearRampable<float>* linear :
         {&s.mLinearGain, &s.mLinearPanGain.mLeftGain, &s.mLinearPanGain.mRightGain}) {
      if (linear->mRemainingSteps > 0 && linear->mRemainingSteps <= steps) {
        return false;
      }
    }
    return true;
  }
  // Whether the linear ramps of the state that end within steps ramp steps (one at least) all
  // end on the last of them: a run whose curve lands them there (LandAtTheLastStep).
  static bool LandsAtTheLastStep(const TResamplerState& s, int steps) {
    bool lands = false;
    for (const TLinearRampable<float>* linear :
         {&s.mLinearGain, &s.mLinearPanGain.mLeftGain, &s.mLinearPanGain.mRightGain}) {
      if (linear->mRemainingSteps > 0 && linear->mRemainingSteps <= steps) {
        if (linear->mRemainingSteps != steps) {
          return false;
        }
        lands = true;
      }
    }
    return lands;
  }

  TLaneGainCurve(const TResamplerState& s, float factor)
      : mTarget(_mm_setr_ps(s.mFadeGain.mTarget, s.mReleaseGain.mTarget, s.mPanGain.mLeftGain.mTarget,
                            s.mPanGain.mRightGain.mTarget)),
        mCoefficient(_mm_setr_ps(s.mFadeGain.mCoefficient, s.mReleaseGain.mCoefficient,
                                 s.mPanGain.mLeftGain.mCoefficient, s.mPanGain.mRightGain.mCoefficient)),
        mRateFactor(_mm_set1_ps(factor)),
        mCurrent(_mm_setr_ps(s.mFadeGain.mCurrent, s.mReleaseGain.mCurrent, s.mPanGain.mLeftGain.mCurrent,
                             s.mPanGain.mRightGain.mCurrent)),
        mMoving(_mm_castsi128_ps(_mm_setr_epi32(MovingLane(s.mLinearGain), MovingLane(s.mLinearPanGain.mLeftGain),
                                                MovingLane(s.mLinearPanGain.mRightGain), 0))),
        // A lane that stands still adds -0, which leaves every value but a NaN on its bits.
        mIncrement(_mm_or_ps(_mm_and_ps(mMoving, _mm_setr_ps(s.mLinearGain.mIncrement,
                                                             s.mLinearPanGain.mLeftGain.mIncrement,
                                                             s.mLinearPanGain.mRightGain.mIncrement, 0.0f)),
                             _mm_andnot_ps(mMoving, _mm_set1_ps(-0.0f)))),
        mMoved(_mm_setr_ps(s.mLinearGain.mCurrent, s.mLinearPanGain.mLeftGain.mCurrent,
                           s.mLinearPanGain.mRightGain.mCurrent, 0.0f)),
        mStill(_mm_andnot_ps(mMoving, mMoved)),
        mChannelGains(_mm_setr_ps(s.mVolume, s.mLeftGain, s.mRightGain, 0.0f)) {
    // One-pole ramps that one step leaves on the same bits rest for the whole run: their
    // products are formed once here, and whole groups of four frames may take their gains at
    // once (NextFour).
    const __m128 next =
        _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_sub_ps(mTarget, mCurrent), mCoefficient), mRateFactor), mCurrent);
    const __m128i same = _mm_cmpeq_epi32(_mm_castps_si128(next), _mm_castps_si128(mCurrent));
    if (_mm_movemask_ps(_mm_castsi128_ps(same)) == 0xF) {
      mOnePolesSettled = true;
      // NextFour takes the still lanes' values from their chains of additions of -0.
      mRestingFromTheStart = _mm_movemask_ps(_mm_cmpunord_ps(mMoved, mMoved)) == 0;
      mFirstProducts = _mm_mul_ps(mChannelGains, _mm_shuffle_ps(mCurrent, mCurrent, _MM_SHUFFLE(3, 3, 2, 1)));
    }
  }

  // The linear ramps that end on the run's last step of steps (LandsAtTheLastStep) take their
  // targets there, as the last TLinearRampable::Advance puts them, in the Next<true> of that
  // step's first frame.
  void LandAtTheLastStep(const TResamplerState& s, int steps) {
    mLanding = _mm_castsi128_ps(_mm_setr_epi32(LandingLane(s.mLinearGain, steps),
                                               LandingLane(s.mLinearPanGain.mLeftGain, steps),
                                               LandingLane(s.mLinearPanGain.mRightGain, steps), 0));
    mLandingTargets = _mm_setr_ps(s.mLinearGain.mTarget, s.mLinearPanGain.mLeftGain.mTarget,
                                  s.mLinearPanGain.mRightGain.mTarget, 0.0f);
  }

  // Whether the four one-pole ramps rest for the whole run, so that NextFour may be used.
  bool RestsFromTheStart() const { return mRestingFromTheStart; }

  // The gains of the next four frames, frame .. frame + 3 (frame a multiple of four), lane k of
  // each register for frame + k: the values four calls of Next give, with the ramps moved on
  // as those move them. Only while the one-pole ramps rest from the start.
  void NextFour(int frame, __m128& leftGains, __m128& rightGains) {
    assert(frame == mFrame && (frame & 3) == 0 && mRestingFromTheStart && "four frames of a resting curve");
    static_cast<void>(frame);
    if constexpr (Oversampled) {
      // One ramp step for the four frames.
      const TFrameGains gains = Next(mFrame);
      mFrame += 3;
      leftGains = _mm_set1_ps(gains.mLeft);
      rightGains = _mm_set1_ps(gains.mRight);
    } else {
      // The linear ramps' four steps, one chain of additions per lane as in Next ...
      const __m128 m0 = _mm_add_ps(mMoved, mIncrement);
      const __m128 m1 = _mm_add_ps(m0, mIncrement);
      const __m128 m2 = _mm_add_ps(m1, mIncrement);
      const __m128 m3 = _mm_add_ps(m2, mIncrement);
      mMoved = m3;
      // ... turned so that one register holds one ramp's four values, frame by frame (a still
      // ramp's lane adds -0 and keeps its bits).
      const __m128 low01 = _mm_unpacklo_ps(m0, m1);
      const __m128 low23 = _mm_unpacklo_ps(m2, m3);
      const __m128 high01 = _mm_unpackhi_ps(m0, m1);
      const __m128 high23 = _mm_unpackhi_ps(m2, m3);
      const __m128 linear = _mm_movelh_ps(low01, low23);
      const __m128 linearLeft = _mm_movehl_ps(low23, low01);
      const __m128 linearRight = _mm_movelh_ps(high01, high23);
      // Next's products per frame, in its order: the common factor first.
      const __m128 common = _mm_mul_ps(Broadcast<0>(_mm_mul_ss(mFirstProducts, mCurrent)), linear);
      leftGains = _mm_mul_ps(_mm_mul_ps(Broadcast<1>(mFirstProducts), linearLeft), common);
      rightGains = _mm_mul_ps(_mm_mul_ps(Broadcast<2>(mFirstProducts), linearRight), common);
      mFrame += 4;
    }
  }

  // The gains of the next frame, frame (counted from the run's start): frames come in order.
  // Landing: the frame is the first of the run's last step, where the landing ramps take their
  // targets (LandAtTheLastStep).
  template <bool Landing = false>
  TFrameGains Next(int frame) {
    assert(frame == mFrame && "a lane gain curve's frames come in order");
    static_cast<void>(frame);
    if (!Oversampled || (mFrame & 3) == 0) {
      if (!mOnePolesSettled) {
        const __m128 next =
            _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_sub_ps(mTarget, mCurrent), mCoefficient), mRateFactor), mCurrent);
        const __m128i same = _mm_cmpeq_epi32(_mm_castps_si128(next), _mm_castps_si128(mCurrent));
        // A step that leaves all four on the same bits leaves them there for good (the step
        // is a function of the current value alone): from then on it is skipped.
        mOnePolesSettled = _mm_movemask_ps(_mm_castsi128_ps(same)) == 0xF;
        mCurrent = next;
        // [volume * release, left * left pan, right * right pan].
        mFirstProducts = _mm_mul_ps(mChannelGains, _mm_shuffle_ps(mCurrent, mCurrent, _MM_SHUFFLE(3, 3, 2, 1)));
      }
      // Only the moving lanes' chain of additions is carried from step to step.
      mMoved = _mm_add_ps(mMoved, mIncrement);
      if constexpr (Landing) {
        mMoved = _mm_or_ps(_mm_and_ps(mLanding, mLandingTargets), _mm_andnot_ps(mLanding, mMoved));
      }
      const __m128 linear = _mm_or_ps(_mm_and_ps(mMoving, mMoved), mStill);
      // Times [fade, linear left, linear right].
      const __m128 partial = _mm_mul_ps(mFirstProducts, _mm_move_ss(linear, mCurrent));
      const __m128 common = _mm_mul_ss(partial, linear);
      mProducts = _mm_mul_ps(partial, _mm_shuffle_ps(common, common, _MM_SHUFFLE(0, 0, 0, 0)));
    }
    ++mFrame;
    return {_mm_cvtss_f32(_mm_shuffle_ps(mProducts, mProducts, _MM_SHUFFLE(1, 1, 1, 1))),
            _mm_cvtss_f32(_mm_shuffle_ps(mProducts, mProducts, _MM_SHUFFLE(2, 2, 2, 2)))};
  }

  // The gains of the next count frames from frame on (a multiple of four) into gains, as count
  // calls of Next give them. Only while the one-pole ramps rest from the start.
  void NextFrames(int frame, int count, TFrameGains* gains) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
      __m128 leftGains;
      __m128 rightGains;
      NextFour(frame + i, leftGains, rightGains);
      float* const pair = reinterpret_cast<float*>(gains + i);
      _mm_storeu_ps(pair, _mm_unpacklo_ps(leftGains, rightGains));
      _mm_storeu_ps(pair + 4, _mm_unpackhi_ps(leftGains, rightGains));
    }
    for (; i < count; ++i) {
      gains[i] = Next(frame + i);
    }
  }

  // The ramps moved on by the steps taken.
  void StoreInto(TResamplerState& s, int steps) const {
    alignas(16) float c[4];
    _mm_store_ps(c, mCurrent);
    s.mFadeGain.mCurrent = c[0];
    s.mReleaseGain.mCurrent = c[1];
    s.mPanGain.mLeftGain.mCurrent = c[2];
    s.mPanGain.mRightGain.mCurrent = c[3];
    alignas(16) float l[4];
    _mm_store_ps(l, mMoved);
    TLinearRampable<float>* const linears[3] = {&s.mLinearGain, &s.mLinearPanGain.mLeftGain,
                                                &s.mLinearPanGain.mRightGain};
    for (int r = 0; r < 3; ++r) {
      if (linears[r]->mRemainingSteps > 0) {
        linears[r]->mCurrent = l[r];
        linears[r]->mRemainingSteps -= steps;
      }
    }
  }

private:
  static int MovingLane(const TLinearRampable<float>& linear) { return linear.mRemainingSteps > 0 ? -1 : 0; }
  static int LandingLane(const TLinearRampable<float>& linear, int steps) {
    return linear.mRemainingSteps == steps ? -1 : 0;
  }
  template <int kLane>
  static __m128 Broadcast(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(kLane, kLane, kLane, kLane));
  }

  const __m128 mTarget;
  const __m128 mCoefficient;
  const __m128 mRateFactor;
  __m128 mCurrent;
  const __m128 mMoving;
  const __m128 mIncrement;
  __m128 mMoved;
  const __m128 mStill;
  const __m128 mChannelGains;
  __m128 mFirstProducts = _mm_setzero_ps();
  __m128 mProducts = _mm_setzero_ps();
  __m128 mLanding = _mm_setzero_ps();
  __m128 mLandingTargets = _mm_setzero_ps();
  bool mOnePolesSettled = false;
  bool mRestingFromTheStart = false;
  int mFrame = 0;
};

// Frames written as one group: the free runs of the None kernels, of the Linear, Cubic and Sinc
// kernels in table mode, and of every oversampled kernel. Each value is the one the frame alone
// gives. With the AVX kernels the direct sinc reads go in groups of eight first.
constexpr int kRenderGroup = 4;

template <ERenderFamily Family, bool Precise, bool Oversampled>
constexpr bool kFreeRunsInGroups = Oversampled || Family == ERenderFamily::kNearest || !Precise;

// The four sinc sums of a group whose reads are all direct: each adds its 64 products in tap
// order, so every value is the one a frame alone gives, but the four chains of additions
// overlap.
template <bool Stereo>
void DirectSincSums(const TResampler& resampler, const float* leftData, const float* rightData,
                    const TReadPoint* at, float* leftSums, float* rightSums) {
  const float* rows[kRenderGroup];
  const float* leftFirst[kRenderGroup];
  const float* rightFirst[kRenderGroup];
  for (int j = 0; j < kRenderGroup; ++j) {
    rows[j] = resampler.SincRow(static_cast<int>(at[j].mRow));
    leftFirst[j] = leftData + (at[j].mFrame - kSincCentreTap);
    rightFirst[j] = Stereo ? rightData + (at[j].mFrame - kSincCentreTap) : nullptr;
  }
  float l0 = 0.0f, l1 = 0.0f, l2 = 0.0f, l3 = 0.0f;
  float r0 = 0.0f, r1 = 0.0f, r2 = 0.0f, r3 = 0.0f;
  for (int k = 0; k < kSincTaps; ++k) {
    l0 += leftFirst[0][k] * rows[0][k];
    l1 += leftFirst[1][k] * rows[1][k];
    l2 += leftFirst[2][k] * rows[2][k];
    l3 += leftFirst[3][k] * rows[3][k];
    if constexpr (Stereo) {
      r0 += rightFirst[0][k] * rows[0][k];
      r1 += rightFirst[1][k] * rows[1][k];
      r2 += rightFirst[2][k] * rows[2][k];
      r3 += rightFirst[3][k] * rows[3][k];
    }
  }
  leftSums[0] = l0;
  leftSums[1] = l1;
  leftSums[2] = l2;
  leftSums[3] = l3;
  rightSums[0] = r0;
  rightSums[1] = r1;
  rightSums[2] = r2;
  rightSums[3] = r3;
}

// The values of a group of four frames (the right ones only for stereo data).
template <ERenderFamily Family, bool Stereo, bool Precise>
[[gnu::always_inline]] inline void ReadGroup(const TResampler& resampler, const TResamplerState& s, const TReadPoint* at,
                                             float* leftValues, float* rightValues, const TSincLaneSums* lanes) {
  if constexpr (Family == ERenderFamily::kSinc && !Precise) {
    bool direct = true;
    for (int j = 0; j < kRenderGroup; ++j) {
      direct = direct && IsDirectSincRead(at[j].mFrame, s.mNumFrames);
    }
    if (direct && lanes == nullptr) {
      DirectSincSums<Stereo>(resampler, s.mpLeft, s.mpRight, at, leftValues, rightValues);
      return;
    }
  }
  for (int j = 0; j < kRenderGroup; ++j) {
    leftValues[j] = ReadChannel<Family, Precise>(resampler, s.mpLeft, s.mNumFrames, at[j], lanes);
    if constexpr (Stereo) {
      rightValues[j] = ReadChannel<Family, Precise>(resampler, s.mpRight, s.mNumFrames, at[j], lanes);
    }
  }
}

// The sinc values of eight frames in table mode with the AVX kernels: side by side in the
// vector lanes when every read is direct, else as two groups of four.
template <bool Stereo>
void ReadSincEight(const TResampler& resampler, const TResamplerState& s, const TSincLaneSums& lanes,
                   const TReadPoint* at, float* leftValues, float* rightValues) {
  bool direct = true;
  for (int j = 0; j < kSincLaneFrames; ++j) {
    direct = direct && IsDirectSincRead(at[j].mFrame, s.mNumFrames);
  }
  if (!direct) {
    for (int half = 0; half < kSincLaneFrames; half += kRenderGroup) {
      ReadGroup<ERenderFamily::kSinc, Stereo, false>(resampler, s, at + half, leftValues + half, rightValues + half,
                                                     &lanes);
    }
    return;
  }
  const float* rows[kSincLaneFrames];
  const float* leftFirsts[kSincLaneFrames];
  const float* rightFirsts[kSincLaneFrames];
  for (int j = 0; j < kSincLaneFrames; ++j) {
    rows[j] = resampler.SincRow(static_cast<int>(at[j].mRow));
    leftFirsts[j] = s.mpLeft + (at[j].mFrame - kSincCentreTap);
    rightFirsts[j] = Stereo ? s.mpRight + (at[j].mFrame - kSincCentreTap) : nullptr;
  }
  if constexpr (Stereo) {
    lanes.mStereo(rows, leftFirsts, rightFirsts, leftValues, rightValues);
  } else {
    lanes.mMono(rows, leftFirsts, leftValues);
  }
}

// One frame read at the point, times its gains, into left[i] and right[i].
template <ERenderFamily Family, bool Stereo, bool Precise>
[[gnu::always_inline]] inline void WriteFrame(const TResampler& resampler, const TResamplerState& s, const TReadPoint& at,
                                              const TFrameGains& gains, float* left, float* right, int i,
                                              const TSincLaneSums* lanes) {
  const float leftValue = ReadChannel<Family, Precise>(resampler, s.mpLeft, s.mNumFrames, at, lanes);
  left[i] = leftValue * gains.mLeft;
  if constexpr (Stereo) {
    right[i] = ReadChannel<Family, Precise>(resampler, s.mpRight, s.mNumFrames, at, lanes) * gains.mRight;
  } else {
    right[i] = leftValue * gains.mRight;
  }
}

// Writes whole groups of N frames from frame i on, each read by readGroup(points, left values,
// right values) and times gainsAt(frame), stepping the position; returns the first frame left.
template <int N, bool Stereo, class TGainsAt, class TReadGroup>
int WriteFrameGroups(int i, int count, uint64_t& position, uint64_t step, bool backwards, float* left, float* right,
                     const TGainsAt& gainsAt, const TReadGroup& readGroup) {
  for (; i + N <= count; i += N) {
    TReadPoint at[N];
    for (int j = 0; j < N; ++j) {
      at[j] = ReadPointOf(position);
      position = backwards ? position - step : position + step;
    }
    float leftValues[N];
    float rightValues[N];
    readGroup(at, leftValues, rightValues);
    for (int j = 0; j < N; ++j) {
      const TFrameGains& gains = gainsAt(i + j);
      left[i + j] = leftValues[j] * gains.mLeft;
      right[i + j] = (Stereo ? rightValues[j] : leftValues[j]) * gains.mRight;
    }
  }
  return i;
}

// Writes whole groups of sixteen stereo frames in table mode with the AVX kernels from frame i
// on, each frame's value times gainsAt(frame), stepping the position; returns the first frame
// left. A group whose reads are all direct goes to the sixteen-frame lane sums; any other as
// ReadSincEight reads it.
template <class TGainsAt>
int WriteSincSixteens(const TResampler& resampler, const TResamplerState& s, const TSincLaneSums& lanes, int i,
                      int count, uint64_t& position, float* left, float* right, const TGainsAt& gainsAt) {
  const uint64_t step = s.mStep;
  const bool backwards = s.mBackwards;
  for (; i + kSincWideFrames <= count; i += kSincWideFrames) {
    const float* rows[kSincWideFrames];
    int32_t firsts[kSincWideFrames];
    uint64_t next = position;
    bool direct = true;
    for (int j = 0; j < kSincWideFrames; ++j) {
      const TReadPoint at = ReadPointOf(next);
      direct = direct && IsDirectSincRead(at.mFrame, s.mNumFrames);
      rows[j] = resampler.SincRow(static_cast<int>(at.mRow));
      firsts[j] = at.mFrame - kSincCentreTap;
      next = backwards ? next - step : next + step;
    }
    float leftValues[kSincWideFrames];
    float rightValues[kSincWideFrames];
    if (direct) {
      lanes.mStereoSixteen(rows, s.mpLeft, s.mpRight, firsts, leftValues, rightValues);
    } else {
      TReadPoint at[kSincWideFrames];
      uint64_t p = position;
      for (int j = 0; j < kSincWideFrames; ++j) {
        at[j] = ReadPointOf(p);
        p = backwards ? p - step : p + step;
      }
      for (int half = 0; half < kSincWideFrames; half += kSincLaneFrames) {
        ReadSincEight<true>(resampler, s, lanes, at + half, leftValues + half, rightValues + half);
      }
    }
    position = next;
    for (int j = 0; j < kSincWideFrames; ++j) {
      const TFrameGains& gains = gainsAt(i + j);
      left[i + j] = leftValues[j] * gains.mLeft;
      right[i + j] = rightValues[j] * gains.mRight;
    }
  }
  return i;
}

// The position n steps on from position in the state's direction, in one multiplication: the
// position's arithmetic wraps as the steps' one by one would.
uint64_t StepsOn(const TResamplerState& s, uint64_t position, int n) {
  const uint64_t moved = static_cast<uint64_t>(n) * s.mStep;
  return s.mBackwards ? position - moved : position + moved;
}

// The read points of a tail group of N lanes from the position on, and the position after its
// first n frames, when every point is a direct read; false (and nothing moved) otherwise.
template <int N>
bool DirectTailPoints(const TResamplerState& s, uint64_t position, int n, TReadPoint* at, uint64_t& after) {
  uint64_t next = position;
  after = position;
  for (int j = 0; j < N; ++j) {
    at[j] = ReadPointOf(next);
    if (!IsDirectSincRead(at[j].mFrame, s.mNumFrames)) {
      return false;
    }
    next = s.mBackwards ? next - s.mStep : next + s.mStep;
  }
  after = StepsOn(s, position, n);
  return true;
}

// The sinc rows and first taps of a tail group of N lanes from the position on, and the
// position after its first n frames, when every point is a direct read, as DirectTailPoints
// answers: the frames of the points move one way, so the first and the last decide (where
// both are direct no position wrapped; a step too large for that test takes the points one
// by one). False (and nothing moved) otherwise.
template <int N>
bool DirectTailRows(const TResampler& resampler, const TResamplerState& s, uint64_t position, int n,
                    const float** rows, int32_t* firsts, uint64_t& after) {
  if (s.mStep >= (uint64_t{1} << 48)) {
    TReadPoint at[N];
    if (!DirectTailPoints<N>(s, position, n, at, after)) {
      return false;
    }
    for (int j = 0; j < N; ++j) {
      rows[j] = resampler.SincRow(static_cast<int>(at[j].mRow));
      firsts[j] = at[j].mFrame - kSincCentreTap;
    }
    return true;
  }
  const uint64_t span = static_cast<uint64_t>(N - 1) * s.mStep;
  const uint64_t last = s.mBackwards ? position - span : position + span;
  if (!IsDirectSincRead(SignedPlayFrame(position), s.mNumFrames) ||
      !IsDirectSincRead(SignedPlayFrame(last), s.mNumFrames)) {
    return false;
  }
  uint64_t next = position;
  for (int j = 0; j < N; ++j) {
    const TReadPoint at = ReadPointOf(next);
    rows[j] = resampler.SincRow(static_cast<int>(at.mRow));
    firsts[j] = at.mFrame - kSincCentreTap;
    next = s.mBackwards ? next - s.mStep : next + s.mStep;
  }
  after = StepsOn(s, position, n);
  return true;
}

// The last one to seven frames of a free run in one group of eight lanes, as long as all
// eight points, the ones after the run too, are direct reads: the lanes past the run are read
// but not written, and the position steps only for the frames written. Each written value is
// the one the frame alone gives, as in a whole group. Returns the first frame left (i itself
// when nothing was written).
template <bool Stereo, class TGainsAt>
int WriteSincTailInLanes(const TResampler& resampler, const TResamplerState& s, const TSincLaneSums& lanes, int i,
                         int count, uint64_t& position, float* left, float* right, const TGainsAt& gainsAt) {
  const int n = count - i;
  if (n <= 0 || n >= kSincLaneFrames) {
    return i;
  }
  TReadPoint at[kSincLaneFrames];
  uint64_t after = position;
  if (!DirectTailPoints<kSincLaneFrames>(s, position, n, at, after)) {
    return i;
  }
  position = after;
  float leftValues[kSincLaneFrames];
  float rightValues[kSincLaneFrames];
  ReadSincEight<Stereo>(resampler, s, lanes, at, leftValues, rightValues);
  for (int j = 0; j < n; ++j) {
    const TFrameGains& gains = gainsAt(i + j);
    left[i + j] = leftValues[j] * gains.mLeft;
    right[i + j] = (Stereo ? rightValues[j] : leftValues[j]) * gains.mRight;
  }
  return count;
}

// Whether the read-ahead values stand at the position and were read as the run reads.
template <bool Stereo>
bool ReadAheadFits(const TResamplerReadAhead& ahead, const TResampler& resampler, const TResamplerState& s,
                   const TSincLaneSums& lanes, uint64_t position) {
  return ahead.mCount > 0 && ahead.mPosition == position && ahead.mStep == s.mStep &&
         ahead.mBackwards == s.mBackwards && ahead.mStereo == Stereo && ahead.mpLeft == s.mpLeft &&
         (!Stereo || ahead.mpRight == s.mpRight) && ahead.mNumFrames == s.mNumFrames &&
         ahead.mpTable == resampler.SincRow(0) && ahead.mpLanes == &lanes;
}

// The first frames of a free run from the values the run before read ahead, where they fit,
// as far as count; steps the position over them and returns the frames written.
template <bool Stereo, class TGainsAt>
int TakeReadAhead(TResamplerReadAhead& ahead, const TResampler& resampler, const TResamplerState& s,
                  const TSincLaneSums& lanes, int count, uint64_t& position, float* left, float* right,
                  const TGainsAt& gainsAt) {
  if (!ReadAheadFits<Stereo>(ahead, resampler, s, lanes, position)) {
    return 0;
  }
  const int n = count < ahead.mCount ? count : ahead.mCount;
  for (int j = 0; j < n; ++j) {
    const TFrameGains& gains = gainsAt(j);
    const float leftValue = ahead.mLeft[ahead.mFirst + j];
    left[j] = leftValue * gains.mLeft;
    right[j] = (Stereo ? ahead.mRight[ahead.mFirst + j] : leftValue) * gains.mRight;
  }
  position = StepsOn(s, position, n);
  ahead.mFirst += n;
  ahead.mCount -= n;
  ahead.mPosition = position;
  return n;
}

// The last frames of a free run, fewer than a whole group of lanes (sixteen stereo, eight
// mono), in one such group as long as all its points, the ones after the run too, are direct
// reads: the values past the run are kept as the state's read-ahead for the run that goes on
// from there. Each written value is the one the frame alone gives. Returns the first frame
// left (i itself when nothing was written).
template <bool Stereo, class TGainsAt>
int WriteSincTailReadingAhead(TResamplerReadAhead& ahead, const TResampler& resampler, const TResamplerState& s,
                              const TSincLaneSums& lanes, int i, int count, uint64_t& position, float* left,
                              float* right, const TGainsAt& gainsAt) {
  constexpr int kGroup = Stereo ? kSincWideFrames : kSincLaneFrames;
  static_assert(kGroup <= TResamplerReadAhead::kMaxFrames);
  const int n = count - i;
  if (n <= 0 || n >= kGroup) {
    return i;
  }
  uint64_t after = position;
  float leftValues[kGroup];
  float rightValues[kGroup];
  if constexpr (Stereo) {
    const float* rows[kGroup];
    int32_t firsts[kGroup];
    if (!DirectTailRows<kGroup>(resampler, s, position, n, rows, firsts, after)) {
      return i;
    }
    lanes.mStereoSixteen(rows, s.mpLeft, s.mpRight, firsts, leftValues, rightValues);
  } else {
    TReadPoint at[kGroup];
    if (!DirectTailPoints<kGroup>(s, position, n, at, after)) {
      return i;
    }
    ReadSincEight<false>(resampler, s, lanes, at, leftValues, rightValues);
  }
  for (int j = 0; j < n; ++j) {
    const TFrameGains& gains = gainsAt(i + j);
    left[i + j] = leftValues[j] * gains.mLeft;
    right[i + j] = (Stereo ? rightValues[j] : leftValues[j]) * gains.mRight;
  }
  position = after;
  ahead.mPosition = after;
  ahead.mStep = s.mStep;
  ahead.mBackwards = s.mBackwards;
  ahead.mStereo = Stereo;
  ahead.mpLeft = s.mpLeft;
  ahead.mpRight = Stereo ? s.mpRight : nullptr;
  ahead.mNumFrames = s.mNumFrames;
  ahead.mpTable = resampler.SincRow(0);
  ahead.mpLanes = &lanes;
  ahead.mFirst = n;
  ahead.mCount = kGroup - n;
  for (int j = n; j < kGroup; ++j) {
    ahead.mLeft[j] = leftValues[j];
    ahead.mRight[j] = Stereo ? rightValues[j] : 0.0f;
  }
  return count;
}

// Reads count frames from the position on, stepping it count times with no other test, and
// writes each times gainsAt(frame): with the AVX sinc sums, first the values the run before
// read ahead, then groups of sixteen (stereo), the last frames in one more whose rest is read
// ahead for the next run, where its reads allow, else groups of eight (the last frames in one
// more where its reads allow); then groups of four where the kernel has them, the rest frame
// by frame. Returns the position after the last frame.
template <ERenderFamily Family, bool Stereo, bool Precise, bool Oversampled, class TGainsAt>
uint64_t ReadFreeFrames(const TResampler& resampler, const TResamplerState& s, TResamplerReadAhead& ahead,
                        uint64_t position, float* left, float* right, int count, const TSincLaneSums* lanes,
                        const TGainsAt& gainsAt) {
  const uint64_t step = s.mStep;
  const bool backwards = s.mBackwards;
  int i = 0;
  if constexpr (kFreeRunsInGroups<Family, Precise, Oversampled>) {
    if constexpr (Family == ERenderFamily::kSinc && !Precise) {
      if (lanes != nullptr) {
        // An oversampled run's length is a multiple of four: its tail groups go as they are.
        if constexpr (!Oversampled) {
          i = TakeReadAhead<Stereo>(ahead, resampler, s, *lanes, count, position, left, right, gainsAt);
        }
        if constexpr (Stereo) {
          i = WriteSincSixteens(resampler, s, *lanes, i, count, position, left, right, gainsAt);
          if constexpr (!Oversampled) {
            i = WriteSincTailReadingAhead<true>(ahead, resampler, s, *lanes, i, count, position, left, right, gainsAt);
          }
        }
        i = WriteFrameGroups<kSincLaneFrames, Stereo>(
            i, count, position, step, backwards, left, right, gainsAt,
            [&](const TReadPoint* at, float* leftValues, float* rightValues) {
              ReadSincEight<Stereo>(resampler, s, *lanes, at, leftValues, rightValues);
            });
        if constexpr (!Stereo && !Oversampled) {
          i = WriteSincTailReadingAhead<false>(ahead, resampler, s, *lanes, i, count, position, left, right, gainsAt);
        }
        i = WriteSincTailInLanes<Stereo>(resampler, s, *lanes, i, count, position, left, right, gainsAt);
      }
    }
    i = WriteFrameGroups<kRenderGroup, Stereo>(i, count, position, step, backwards, left, right, gainsAt,
                                               [&](const TReadPoint* at, float* leftValues, float* rightValues) {
                                                 ReadGroup<Family, Stereo, Precise>(resampler, s, at, leftValues,
                                                                                    rightValues, lanes);
                                               });
  }
  for (; i < count; ++i) {
    WriteFrame<Family, Stereo, Precise>(resampler, s, ReadPointOf(position), gainsAt(i), left, right, i, lanes);
    position = backwards ? position - step : position + step;
  }
  return position;
}

// A ramped free run of the Nearest, Linear or Cubic kernels whose one-pole ramps rest from the
// start: groups of four frames read as the kernel's free run reads them, each group times the
// four frames' gains taken at once; the last frames one by one. Returns the position after the
// last frame.
template <ERenderFamily Family, bool Stereo, bool Precise, bool Oversampled>
uint64_t ReadFreeFramesInFours(const TResampler& resampler, const TResamplerState& s, uint64_t position, float* left,
                               float* right, int count, TLaneGainCurve<Oversampled>& curve) {
  const uint64_t step = s.mStep;
  const bool backwards = s.mBackwards;
  int i = 0;
  for (; i + kRenderGroup <= count; i += kRenderGroup) {
    TReadPoint at[kRenderGroup];
    for (int j = 0; j < kRenderGroup; ++j) {
      at[j] = ReadPointOf(position);
      position = backwards ? position - step : position + step;
    }
    alignas(16) float leftValues[kRenderGroup];
    alignas(16) float rightValues[kRenderGroup];
    ReadGroup<Family, Stereo, Precise>(resampler, s, at, leftValues, rightValues, nullptr);
    __m128 leftGains;
    __m128 rightGains;
    curve.NextFour(i, leftGains, rightGains);
    const __m128 leftValue = _mm_load_ps(leftValues);
    _mm_storeu_ps(left + i, _mm_mul_ps(leftValue, leftGains));
    _mm_storeu_ps(right + i, _mm_mul_ps(Stereo ? _mm_load_ps(rightValues) : leftValue, rightGains));
  }
  for (; i < count; ++i) {
    WriteFrame<Family, Stereo, Precise>(resampler, s, ReadPointOf(position), curve.Next(i), left, right, i, nullptr);
    position = backwards ? position - step : position + step;
  }
  return position;
}

// A block that cannot meet a loop bound or the sample's end: the position steps count times
// with no other test. A ramped kernel computes the gains of each piece of kGainCurveFrames
// frames first and then reads the piece; where no linear ramp ends within the block, the
// Nearest, Linear and Cubic ones take four frames' gains at once while the one-pole ramps rest
// from the start, and otherwise the Nearest and Linear ones compute each frame's gains as the
// read loop reaches the frame; the Sinc and Cubic ones take the lane curve also where the
// linear ramps that end do so on the block's last step (a voice's glide to its next modulation
// tick). A static one reads with its one pair of gains.
template <ERenderFamily Family, bool Stereo, bool Ramped, bool Precise, bool Oversampled>
int RenderFreeRun(const TResampler& resampler, TResamplerState& s, float* left, float* right, int count,
                  float factor, const TSincLaneSums* lanes) {
  if constexpr (Ramped) {
    const int steps = TLaneGainCurve<Oversampled>::StepsOf(count);
    const bool fits = TLaneGainCurve<Oversampled>::Fits(s, steps);
    // The Sinc and Cubic kernels' curves also land the linear ramps that end on the last step.
    constexpr bool kMayLand = Family == ERenderFamily::kSinc || Family == ERenderFamily::kCubic;
    if (fits || (kMayLand && TLaneGainCurve<Oversampled>::LandsAtTheLastStep(s, steps))) {
      TLaneGainCurve<Oversampled> curve(s, factor);
      if constexpr (Family != ERenderFamily::kSinc) {
        if (fits && curve.RestsFromTheStart()) {
          // While the one-pole ramps rest, each group of four reads takes its four gains at once.
          s.mPosition = ReadFreeFramesInFours<Family, Stereo, Precise, Oversampled>(resampler, s, s.mPosition, left,
                                                                                  right, count, curve);
          curve.StoreInto(s, steps);
          return count;
        }
      }
      if constexpr (Family == ERenderFamily::kNearest || Family == ERenderFamily::kLinear) {
        // Their reads leave the registers to the curve.
        s.mPosition = ReadFreeFrames<Family, Stereo, Precise, Oversampled>(
            resampler, s, s.mReadAhead, s.mPosition, left, right, count, lanes, [&curve](int i) { return curve.Next(i); });
      } else {
        // The first frame of the last step, where the landing ramps land; none when they fit.
        int landing = count;
        if (!fits) {
          curve.LandAtTheLastStep(s, steps);
          landing = Oversampled ? 4 * (steps - 1) : steps - 1;
        }
        TFrameGains gains[kGainCurveFrames];
        uint64_t position = s.mPosition;
        for (int done = 0; done < count;) {
          const int n = count - done < kGainCurveFrames ? count - done : kGainCurveFrames;
          // The piece's frames before the landing frame.
          const int before = landing - done < n ? (landing > done ? landing - done : 0) : n;
          if (curve.RestsFromTheStart()) {
            curve.NextFrames(done, before, gains);
          } else {
            for (int i = 0; i < before; ++i) {
              gains[i] = curve.Next(done + i);
            }
          }
          for (int i = before; i < n; ++i) {
            gains[i] = done + i == landing ? curve.template Next<true>(done + i) : curve.Next(done + i);
          }
          position = ReadFreeFrames<Family, Stereo, Precise, Oversampled>(
              resampler, s, s.mReadAhead, position, left + done, right + done, n, lanes,
              [&gains](int i) -> const TFrameGains& { return gains[i]; });
          done += n;
        }
        s.mPosition = position;
      }
      curve.StoreInto(s, steps);
      return count;
    }
    TFrameGains gains[kGainCurveFrames];
    uint64_t position = s.mPosition;
    for (int done = 0; done < count;) {
      const int n = count - done < kGainCurveFrames ? count - done : kGainCurveFrames;
      ComputeGainCurves<Oversampled>(s, factor, n, gains);
      position = ReadFreeFrames<Family, Stereo, Precise, Oversampled>(
          resampler, s, s.mReadAhead, position, left + done, right + done, n, lanes,
          [&gains](int i) -> const TFrameGains& { return gains[i]; });
      done += n;
    }
    s.mPosition = position;
  } else {
    const TFrameGains gains = GainsOf(s);
    s.mPosition = ReadFreeFrames<Family, Stereo, Precise, Oversampled>(
        resampler, s, s.mReadAhead, s.mPosition, left, right, count, lanes, [&gains](int) -> const TFrameGains& { return gains; });
  }
  return count;
}

// A block that may meet a loop bound or the sample's end: after every frame the position moves
// by the rule of the loop mode the call began with; the end stops the run with the frame just
// written counted, inside a group of four as well.
template <ERenderFamily Family, bool Stereo, bool Ramped, bool Precise, bool Oversampled>
int RenderGuardedRun(const TResampler& resampler, TResamplerState& s, float* left, float* right, int count,
                     float factor, const TSincLaneSums* lanes) {
  const EResamplerLoopMode modeOnEntry = s.mLoopMode;
  TFrameGains gains = GainsOf(s);
  for (int i = 0; i < count; ++i) {
    StepGainsBeforeFrame<Ramped, Oversampled>(s, i, factor, gains);
    WriteFrame<Family, Stereo, Precise>(resampler, s, ReadPointOf(s.mPosition), gains, left, right, i, lanes);
    if (AdvancePlayPosition(s, modeOnEntry)) {
      s.mEndReached = true;
      return i + 1;
    }
  }
  return count;
}

// What the voice promises on entry: a positive step, and a loop inside the sample with its
// start not above its end (the voice clamps and orders both). The frame index lies inside the
// sample too; a render that starts elsewhere still ends at once without reading.
[[maybe_unused]] bool KeepsTheRenderInvariants(const TResamplerState& s) {
  const bool loopInside = !s.HasLoop() || (s.mLoopStart >= 0 && static_cast<uint32_t>(s.mLoopStart) <= s.mLoopEnd &&
                                           s.mLoopEnd <= s.mNumFrames);
  return static_cast<int64_t>(s.mStep) > 0 && loopInside;
}

template <ERenderFamily Family, bool Stereo, bool Ramped, bool Precise>
int RenderKernel(const TResampler& resampler, TResamplerState& s, float* left, float* right, int count) {
  // Even a call of no frames marks a loop entered that the position already stands in.
  s.UpdateLoopEntered(count);
  s.mEndReached = false;
  if (count <= 0) {
    return 0;
  }
  assert(KeepsTheRenderInvariants(s) && "a positive step and a loop inside the sample");
  assert(StartsInsideTheSample(s) && "a render starts inside the sample");
  if (!StartsInsideTheSample(s)) {
    s.mEndReached = true;
    return 0;
  }
  // Read once: the engine may change it on another thread while voices render.
  const float factor = RampRateFactor();
  const bool crossing = s.WillCrossBoundary(count);
  const TSincLaneSums* lanes = ChooseSincLaneSums();
  if (s.mOversample) {
    return crossing ? RenderGuardedRun<Family, Stereo, Ramped, Precise, true>(resampler, s, left, right, count, factor, lanes)
                    : RenderFreeRun<Family, Stereo, Ramped, Precise, true>(resampler, s, left, right, count, factor, lanes);
  }
  return crossing ? RenderGuardedRun<Family, Stereo, Ramped, Precise, false>(resampler, s, left, right, count, factor, lanes)
                  : RenderFreeRun<Family, Stereo, Ramped, Precise, false>(resampler, s, left, right, count, factor, lanes);
}

using TRenderKernel = int (*)(const TResampler&, TResamplerState&, float*, float*, int);

template <bool Precise>
constexpr TRenderKernel kRenderKernels[kRenderVariantCount] = {
    RenderKernel<ERenderFamily::kSinc, true, true, Precise>,     RenderKernel<ERenderFamily::kSinc, false, true, Precise>,
    RenderKernel<ERenderFamily::kSinc, true, false, Precise>,    RenderKernel<ERenderFamily::kSinc, false, false, Precise>,
    RenderKernel<ERenderFamily::kCubic, true, true, Precise>,    RenderKernel<ERenderFamily::kCubic, false, true, Precise>,
    RenderKernel<ERenderFamily::kCubic, true, false, Precise>,   RenderKernel<ERenderFamily::kCubic, false, false, Precise>,
    RenderKernel<ERenderFamily::kLinear, true, true, Precise>,   RenderKernel<ERenderFamily::kLinear, false, true, Precise>,
    RenderKernel<ERenderFamily::kLinear, true, false, Precise>,  RenderKernel<ERenderFamily::kLinear, false, false, Precise>,
    RenderKernel<ERenderFamily::kNearest, true, true, false>,    RenderKernel<ERenderFamily::kNearest, false, true, false>,
    RenderKernel<ERenderFamily::kNearest, true, false, false>,   RenderKernel<ERenderFamily::kNearest, false, false, false>,
};

// The frames after the last rendered one that the decimator also consumes when a voice ends
// inside an oversampled render.
constexpr int kDecimatorTailFrames = 28;

}  // namespace

int TResampler::RenderWithVariant(ERenderVariant variant, TResamplerState& state, float* left, float* right,
                                  int count) const {
  const TRenderKernel kernel = mPrecise ? kRenderKernels<true>[static_cast<int>(variant)]
                                        : kRenderKernels<false>[static_cast<int>(variant)];
  return kernel(*this, state, left, right, count);
}

int TResampler::Render(TResamplerState& state, float* left, float* right, int frames) const {
  const ERenderVariant variant = ChooseRenderVariant(state);
  if (frames <= 0 || !state.mOversample) {
    return RenderWithVariant(variant, state, left, right, frames <= 0 ? 0 : frames);
  }
  const bool identical = state.HasIdenticalOutputs();
  const uint64_t step = state.mStep;
  state.mStep = RenderStep(state);
  const int rendered = 4 * frames;
  int n = RenderWithVariant(variant, state, left, right, rendered);
  if (state.mEndReached) {
    n = n + kDecimatorTailFrames < rendered ? n + kDecimatorTailFrames : rendered;
  }
  const int result = n / 4;
  if (identical) {
    state.mDecimator.ProcessMono(left, n);
    for (int i = 0; i < result; ++i) {
      right[i] = left[i];
    }
  } else {
    state.mDecimator.ProcessStereo(left, right, n);
  }
  state.mStep = step;
  return result;
}
