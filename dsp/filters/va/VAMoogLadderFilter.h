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

  double Step(TVAMoogLadderChannel& state, double sample) const { return StepLanes<double>(state.mZ, sample); }

  // Left with channel 0's state and right with channel 1's, both in the lanes of one register
  // with the state held there for the whole block: the bits of the frame's sample-by-sample
  // stereo run.
  void ProcessStereo(float* left, float* right, int count) {
    TVADoublePair z[4] = {{mState[0].mZ[0], mState[1].mZ[0]},
                          {mState[0].mZ[1], mState[1].mZ[1]},
                          {mState[0].mZ[2], mState[1].mZ[2]},
                          {mState[0].mZ[3], mState[1].mZ[3]}};
    ProcessStereoInLanes(z, left, right, count);
    for (int stage = 0; stage < 4; ++stage) {
      mState[0].mZ[stage] = z[stage].Left();
      mState[1].mZ[stage] = z[stage].Right();
    }
    QuietChannelStateNaNs();
  }

  // The per-sample update of one channel (double) or of both (TVADoublePair).
  template <class V>
  V StepLanes(V (&z)[4], V sample) const {
    const V x = sample * mInputLevel;
    const V sigma = mBeta[0] * z[0] + mBeta[1] * z[1] + mBeta[2] * z[2] + mBeta[3] * z[3];
    const V u = Clip4Lanes<V>((x - mK * sigma) * mAlpha0);
    const V y1 = StepVAOnePole<V>(z[0], u, mStageGain).mLowPass;
    const V y2 = StepVAOnePole<V>(z[1], y1, mStageGain).mLowPass;
    const V y3 = StepVAOnePole<V>(z[2], y2, mStageGain).mLowPass;
    const V y4 = StepVAOnePole<V>(z[3], y3, mStageGain).mLowPass;
    const V out = mWeights[0] * u + mWeights[1] * y1 + mWeights[2] * y2 + mWeights[3] * y3 + mWeights[4] * y4;
    return FinishLanes<V>(out * mMakeUpGain);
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
