#pragma once

// TVAKorg35Filter: a two-pole filter of the Korg-35 kind, three one-pole stages and a clipped
// nonlinear feedback loop. Modes: 0 low-pass, 1 band-pass, 2 high-pass (any other mode acts as
// 0). The feedback K runs from 0.009 at resonance 0 (the make-up gain then lets the low-pass
// pass DC at unity) to 2.0 at resonance and drive 1, where the integrator clip keeps the output
// bounded. The frame's rules (VAFilterFrame.h) hold.

#include "dsp/filters/va/VAFilterFrame.h"
#include "dsp/filters/va/VAOnePoleStage.h"

#include <cstdint>

struct TVAKorg35Channel {
  double mZ1 = 0.0;
  double mZ2 = 0.0;
  double mZ3 = 0.0;
};

class TVAKorg35Filter : public TVAFilterFrame<TVAKorg35Filter, TVAKorg35Channel> {
public:
  void SetParameters(int32_t mode, double cutoff, double sampleRate, double resonance, double drive);

  double Step(TVAKorg35Channel& state, double sample) const {
    const double x = sample * mInputLevel;
    const TVAOnePoleOutputs first = StepVAOnePole(state.mZ1, x, mStageGain);
    if (mMode == 1) {
      const double u = (mBeta2 * state.mZ2 + mBeta3 * state.mZ3 + first.mLowPass) * mAlpha0;
      const double y = mK * Clip4(u);
      const double lp3 = StepVAOnePole(state.mZ3, y, mStageGain).mLowPass;
      const double lp2 = StepVAOnePole(state.mZ2, y - lp3, mStageGain).mLowPass;
      return Finish(lp2 * mMakeUpGain);
    }
    if (mMode == 2) {
      const double u = (mBeta2 * state.mZ2 + mBeta3 * state.mZ3 + first.mHighPass) * mAlpha0;
      const double y = mK * Clip4(u);
      const double hp3 = StepVAOnePole(state.mZ3, y, mStageGain).mHighPass;
      StepVAOnePole(state.mZ2, hp3, mStageGain);
      return Finish(y * mMakeUpGain);
    }
    const double u = (mBeta2 * state.mZ2 + mBeta3 * state.mZ3 + first.mLowPass) * mAlpha0;
    const double lp2 = StepVAOnePole(state.mZ2, Clip4(u), mStageGain).mLowPass;
    const double y = mK * lp2;
    StepVAOnePole(state.mZ3, y, mStageGain);
    return Finish(y * mMakeUpGain);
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
