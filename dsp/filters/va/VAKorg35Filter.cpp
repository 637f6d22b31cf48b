/*
 * Turns the settings into the coefficients StepLanes reads, only when the set-up cache reports a
 * change; the channel states stay untouched.
 */
#include "dsp/filters/va/VAKorg35Filter.h"

#include <cmath>
#include <numbers>

void TVAKorg35Filter::SetParameters(int32_t mode, double cutoff, double sampleRate, double resonance, double drive) {
  if (!mInputs.Update(mode, cutoff, sampleRate, resonance, drive)) {
    return;
  }
  mDriveStage.SetDrive(drive);
  mMode = mode == 1 || mode == 2 ? mode : 0;
  const double fc = LimitVACutoff(cutoff, sampleRate);
  // The rate factors cancel up to rounding, leaving tan(pi fc / sampleRate): 1 for fc at a quarter
  // of the rate.
  const double g = std::tan(2.0 * std::numbers::pi * fc * (0.5 / sampleRate)) * (2.0 * sampleRate) * (0.5 / sampleRate);
  const double stageGain = g / (1.0 + g);
  mStageGain = stageGain;
  // The 0.01 keeps K above zero at resonance 0, since the make-up gains divide by it.
  mK = 0.01 + 1.99 * resonance - 0.001 * (1.0 - drive);
  if (mMode == 0) {
    mBeta2 = (mK - mK * stageGain) / (1.0 + g);
    mBeta3 = -1.0 / (1.0 + g);
  } else {
    mBeta2 = 1.0 / (1.0 + g);
    mBeta3 = -stageGain / (1.0 + g);
  }
  // With G = stageGain, G (1 - G) peaks at 1/4, so K = 2 still leaves a divisor of at least 0.5.
  mAlpha0 = 1.0 / (1.0 - mK * stageGain + mK * stageGain * stageGain);
  const double r2 = resonance * resonance;
  if (mMode == 0) {
    mMakeUpGain = (1.0 / mK) / (1.0 + 1.5 * r2);
  } else if (mMode == 1) {
    mMakeUpGain = (2.2 / mK) / (1.0 + r2);
  } else {
    mMakeUpGain = (1.0 / mK) / (1.0 + r2);
  }
}
