#pragma once

// TVAMoogLadderFilter: four one-pole low-pass stages in a ladder with global feedback and a
// clipped input; ten output mixes of the input and the four stage outputs give low-, high- and
// band-pass responses of one to four poles (the mode table). The feedback K rises from 0 at
// resonance 0 to just under 4. Modes outside 0 .. 9 act as 0. The frame's rules
// (VAFilterFrame.h) hold; a change of mode keeps the ladder's states.

#include "dsp/filters/va/VAFilterFrame.h"
#include "dsp/filters/va/VAOnePoleStage.h"

#include <cstdint>

struct TVAMoogLadderChannel {
  double mZ[4] = {};
};

class TVAMoogLadderFilter : public TVAFilterFrame<TVAMoogLadderFilter, TVAMoogLadderChannel> {
public:
  static constexpr int kModeCount = 10;
  // The weights of u, y1, y2, y3 and y4 per mode.
  static const double kModeWeights[kModeCount][5];

  void SetParameters(int32_t mode, double cutoff, double sampleRate, double resonance, double drive);

  double Step(TVAMoogLadderChannel& state, double sample) const {
    const double x = sample * mInputLevel;
    const double sigma = mBeta[0] * state.mZ[0] + mBeta[1] * state.mZ[1] + mBeta[2] * state.mZ[2] + mBeta[3] * state.mZ[3];
    const double u = Clip4((x - mK * sigma) * mAlpha0);
    const double y1 = StepVAOnePole(state.mZ[0], u, mStageGain).mLowPass;
    const double y2 = StepVAOnePole(state.mZ[1], y1, mStageGain).mLowPass;
    const double y3 = StepVAOnePole(state.mZ[2], y2, mStageGain).mLowPass;
    const double y4 = StepVAOnePole(state.mZ[3], y3, mStageGain).mLowPass;
    const double out = mWeights[0] * u + mWeights[1] * y1 + mWeights[2] * y2 + mWeights[3] * y3 + mWeights[4] * y4;
    return Finish(out * mMakeUpGain);
  }

  double SampleRate() const { return mInputs.mInputs[2]; }

  // Mode, cutoff, sample rate, resonance, drive.
  TVASetUpCache<5> mInputs;
  double mMakeUpGain = 1.0;
  double mK = 0.0;
  double mAlpha0 = 0.0;
  double mWeights[5] = {};
  // g / (1 + g), the gain of all four stages.
  double mStageGain = 1.0;
  double mBeta[4] = {1.0, 1.0, 1.0, 1.0};
};
