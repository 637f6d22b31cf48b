/*
 * Turns rate and resonance into the hold step and quantum that Step reads, leaving both channels'
 * running state untouched.
 */
#include "dsp/filters/va/VADecimatorFilter.h"

#include <algorithm>

void TVADecimatorFilter::SetParameters(double rate, double sampleRate, double resonance, double drive) {
  if (!mInputs.Update(rate, sampleRate, resonance, drive)) {
    return;
  }
  mDriveStage.SetDrive(drive);
  // Step subtracts only 1 per sample, so a larger step would let the phase grow without bound.
  mPhaseStep = std::min(2.0 * rate / sampleRate, 1.0);
  // A negative or NaN resonance reads as 0 (the finest quantum).
  const double depth = resonance > 0.0 ? std::sqrt(resonance) : 0.0;
  // Resonance 0.25 gives 14 bits, a quantum of 2^-13.
  const double bits = 24.0 * (1.0 - depth) + 2.0;
  mQuantum = std::pow(0.5, bits - 1.0);
  mInverseQuantum = 1.0 / mQuantum;
}
