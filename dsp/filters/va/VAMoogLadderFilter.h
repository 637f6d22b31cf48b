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

  // The per-sample update of one channel (double) or of both (TVADoublePair). The ladder is
  // linear but for the clip of its input u, so each stage output and each next state is an
  // affine function of u and the four states, with coefficients SetParameters expands once: the
  // chain from one sample's u to the next one's is a multiply-add into the states and the
  // feedback sum, not four stages in series. The clip's factor 4 and the halving of its input
  // are folded into those coefficients (powers of two: the same bits as applying them).
  template <class V>
  V StepLanes(V (&z)[4], V sample) const {
    const V x = sample * mInputLevel;
    // Half the clip's input, (x - K sigma) alpha0 / 2.
    const V half = x * mHalfInputGain - ((mFeedback[0] * z[0] + mFeedback[1] * z[1]) +
                                          (mFeedback[2] * z[2] + mFeedback[3] * z[3]));
    // The clip 4 tanh(u / 4) of the approximation TanhApproxLanes, without its factor 4.
    const V t = VAAbs(half);
    const V polynomial = ((t + 6.0) * t + 12.0) * t + 24.0;
    const V q = half * polynomial / (t * polynomial + 48.0);
    const V out = mOutputFromInput * q + ((mOutputFromState[0] * z[0] + mOutputFromState[1] * z[1]) +
                                          (mOutputFromState[2] * z[2] + mOutputFromState[3] * z[3]));
    const V z0 = z[0];
    const V z1 = z[1];
    const V z2 = z[2];
    const V z3 = z[3];
    z[0] = mStateFromInput[0] * q + mStateFromState[0][0] * z0;
    z[1] = mStateFromInput[1] * q + (mStateFromState[1][0] * z0 + mStateFromState[1][1] * z1);
    z[2] = mStateFromInput[2] * q + ((mStateFromState[2][0] * z0 + mStateFromState[2][1] * z1) +
                                     mStateFromState[2][2] * z2);
    z[3] = mStateFromInput[3] * q + ((mStateFromState[3][0] * z0 + mStateFromState[3][1] * z1) +
                                     (mStateFromState[3][2] * z2 + mStateFromState[3][3] * z3));
    return FinishLanes<V>(out);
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
  // The step's expanded coefficients (StepLanes): alpha0 / 2; K alpha0 beta_i / 2; the output
  // (make-up gain included) and the next states from the clip's q = u / 4 and the states.
  double mHalfInputGain = 0.5;
  double mFeedback[4] = {};
  double mOutputFromInput = 0.0;
  double mOutputFromState[4] = {};
  double mStateFromInput[4] = {};
  double mStateFromState[4][4] = {};

private:
  void ExpandStep();
};
