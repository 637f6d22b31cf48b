#include "dsp/filters/va/VAMoogLadderFilter.h"

#include <cmath>
#include <numbers>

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
    }
  }
}
