#pragma once

// TVAKorg35Filter: a two-pole filter of the Korg-35 kind, three one-pole stages and a clipped
// nonlinear feedback loop. Modes: 0 low-pass, 1 band-pass, 2 high-pass (any other mode acts as
// 0). The feedback K runs from 0.009 at resonance 0 (the make-up gain then lets the low-pass
// pass DC at unity) to 2.0 at resonance and drive 1, where the integrator clip keeps the output
// bounded. The frame's rules (VAFilterFrame.h) hold.

#include "dsp/filters/va/VAFilterFrame.h"
#include "dsp/filters/va/VAOnePoleStage.h"

#include <cstdint>

// The three stages' states, of one channel (double) or of both (TVADoublePair).
template <class V>
struct TVAKorg35State {
  V mZ1 = 0.0;
  V mZ2 = 0.0;
  V mZ3 = 0.0;
};
using TVAKorg35Channel = TVAKorg35State<double>;

class TVAKorg35Filter : public TVAFilterFrame<TVAKorg35Filter, TVAKorg35Channel> {
public:
  void SetParameters(int32_t mode, double cutoff, double sampleRate, double resonance, double drive);

  double Step(TVAKorg35Channel& state, double sample) const { return StepLanes<double>(state, sample); }

  // Both channels at once in the lanes of pairs, with the bits of their own steps.
  void ProcessStereo(float* left, float* right, int count) {
    const TVAKorg35Channel& l = mState[0];
    const TVAKorg35Channel& r = mState[1];
    TVAKorg35State<TVADoublePair> both{{l.mZ1, r.mZ1}, {l.mZ2, r.mZ2}, {l.mZ3, r.mZ3}};
    ProcessStereoInLanes(both, left, right, count);
    mState[0] = {both.mZ1.Left(), both.mZ2.Left(), both.mZ3.Left()};
    mState[1] = {both.mZ1.Right(), both.mZ2.Right(), both.mZ3.Right()};
    QuietChannelStateNaNs();
  }

  // The per-sample update of one channel (double) or of both (TVADoublePair).
  template <class V>
  V StepLanes(TVAKorg35State<V>& state, V sample) const {
    const V x = sample * mInputLevel;
    const TVAOnePoleOutputsOf<V> first = StepVAOnePole<V>(state.mZ1, x, mStageGain);
    if (mMode == 1) {
      const V u = (mBeta2 * state.mZ2 + mBeta3 * state.mZ3 + first.mLowPass) * mAlpha0;
      const V y = mK * Clip4Lanes<V>(u);
      const V lp3 = StepVAOnePole<V>(state.mZ3, y, mStageGain).mLowPass;
      const V lp2 = StepVAOnePole<V>(state.mZ2, y - lp3, mStageGain).mLowPass;
      return FinishLanes<V>(lp2 * mMakeUpGain);
    }
    if (mMode == 2) {
      const V u = (mBeta2 * state.mZ2 + mBeta3 * state.mZ3 + first.mHighPass) * mAlpha0;
      const V y = mK * Clip4Lanes<V>(u);
      const V hp3 = StepVAOnePole<V>(state.mZ3, y, mStageGain).mHighPass;
      StepVAOnePole<V>(state.mZ2, hp3, mStageGain);
      return FinishLanes<V>(y * mMakeUpGain);
    }
    const V u = (mBeta2 * state.mZ2 + mBeta3 * state.mZ3 + first.mLowPass) * mAlpha0;
    const V lp2 = StepVAOnePole<V>(state.mZ2, Clip4Lanes<V>(u), mStageGain).mLowPass;
    const V y = mK * lp2;
    StepVAOnePole<V>(state.mZ3, y, mStageGain);
    return FinishLanes<V>(y * mMakeUpGain);
  }

  double SampleRate() const { return mInputs.mInputs[2]; }

  // Mode, cutoff, sample rate, resonance, drive.
  TVASetUpCache<5> mInputs;
  int32_t mMode = 0;
  double mK = 0.0;
  double mMakeUpGain = 1.0;
  double mAlpha0 = 0.0;
  // g / (1 + g), the gain of all three stages.
  double mStageGain = 1.0;
  double mBeta2 = 1.0;
  double mBeta3 = 1.0;
};
