/*
 * Turns cutoff, sample rate, resonance and drive into the coefficients StepLanes reads per sample,
 * returning early when the cache reports no change.
 */
#include "dsp/filters/va/VARolandDiodeFilter.h"

#include <numbers>

void TVARolandDiodeFilter::SetParameters(double cutoff, double sampleRate, double resonance, double drive) {
  if (!mInputs.Update(cutoff, sampleRate, resonance, drive)) {
    return;
  }
  mDriveStage.SetDrive(drive);
  const double fc = LimitVACutoff(cutoff, sampleRate);
  mWn = fc / (2.0 * sampleRate) * 1.4142135623730951;
  mWc = std::numbers::pi * mWn;
  mWcSquared = mWc * mWc;
  mInverseWc = 1.0 / mWc;
  mK = (17.1 - (1.0 - 0.99 * drive) * 0.1) * resonance;
  mMakeUpGain = 0.8 * mK + 1.05 - 7.0 * resonance * resonance;
  const double p = std::numbers::pi * 50.0 / (2.0 * sampleRate);
  mSectionA1 = (p - 2.0) / (p + 2.0);
  mSectionB = 2.0 / (p + 2.0);
  mB = 2.0 * mWc + 1.0;
  mA = mB * mB;
  const double wc4 = mWcSquared * mWcSquared;
  mD = 1.0 / (2.0 * wc4 - 4.0 * mWcSquared * mA + mA * mA);
  mE = 2.0 * wc4 * mD;
  mF = mSectionB * mE;
  // Solves the undelayed feedback with the clip left out: x1 = x - K (F x1 + t) gives x1 = (x - K
  // t) H.
  mH = 1.0 / (mF * mK + 1.0);
}
