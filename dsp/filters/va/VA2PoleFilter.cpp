/*
 * Turns mode, cutoff, rate, resonance and drive into the coefficients that StepLanes applies to
 * each sample, doing the costly maths only when an input has changed.
 */
#include "dsp/filters/va/VA2PoleFilter.h"

#include <cmath>
#include <numbers>

void TVA2PoleFilter::SetParameters(int32_t mode, double cutoff, double sampleRate, double resonance, double drive) {
  if (!mInputs.Update(mode, cutoff, sampleRate, resonance, drive)) {
    return;
  }
  mDriveStage.SetDrive(drive);
  const double fc = LimitVACutoff(cutoff, sampleRate);
  mG = std::tan(std::numbers::pi * fc / sampleRate);
  mWeightLP = 0.0;
  mWeightBP = 0.0;
  mWeightHP = 0.0;
  if (mode == 3 || mode == 4) {
    const double open = 1.0 - resonance;
    const double octaves = 0.075 + 3.925 * open * open;
    if (mode == 3) {
      // The damping whose band edges lie `octaves` apart: |1 - o^2| / o.
      const double m = std::pow(2.0, -octaves / 2.0);
      const double o = std::tan(std::numbers::pi * m * fc / sampleRate) / mG;
      const double spread = 1.0 - o * o;
      // At resonance 0 the band is 4 octaves wide, m is 0.25 and, for a low cutoff, o is near 0.25
      // too, so mK comes to about 3.75.
      mK = 2.0 * std::sqrt(spread * spread / (4.0 * o * o));
      mWeightBP = mK;
    } else {
      mK = 1.0 / octaves;
      mWeightLP = 1.0;
      mWeightHP = 1.0;
    }
    mOutputScale = 1.0;
  } else {
    const double q = 0.35 + 15.65 * resonance * resonance;
    mK = 1.0 / q;
    // Lowers the output as q grows: resonance 1 gives q 16 and a damping of 2.9125, about a third
    // of the level.
    const double damping = 1.0 + (q - 0.7) * 0.125;
    mWeightLP = mode == 0 ? 1.0 : 0.0;
    mWeightHP = mode == 1 ? 1.0 : 0.0;
    mWeightBP = mode == 2 ? 1.0 : 0.0;
    mOutputScale = mode == 2 ? 2.0 / damping : 1.0 / damping;
  }
  mH = 1.0 / (1.0 + mK * mG + mG * mG);
}
