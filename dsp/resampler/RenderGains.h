#pragma once

// The gains of the resampler's render kernels, frame by frame: after the ramp steps before a
// frame (GainsOf, StepGainRamps, StepGainsBeforeFrame), computed ahead for a piece of a ramped
// free run (ComputeGainCurves), or stepped in the lanes of registers beside the reads
// (TLaneGainCurve). Each way gives a frame the bits the steps one by one give.
//
// Private to ResamplerRender.cpp, the one source that includes it: file-local like the kernels'
// other helpers (an anonymous namespace), so that the kernels inline them as they would their
// own.

#include "dsp/resampler/ResamplerState.h"

#include <emmintrin.h>

#include <cassert>
#include <cstdint>

namespace {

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

}  // namespace
