/*
 * Passes a changed set-up to both channels' oscillators alike, without writing their phases here.
 */
#include "dsp/filters/VAModulationFilter.h"

#include <algorithm>

void TVAModulationFilter::SetParameters(int32_t shape, double note, double sampleRate, double depth, double drive) {
  if (!mInputs.Update(shape, note, sampleRate, depth, drive)) {
    return;
  }
  mDriveStage.SetDrive(drive);
  mDepth = depth;
  // Twelve notes double the frequency: 69 gives 440 Hz and 81 gives 880 Hz. Notes below the floor
  // run like note 0.
  mFrequency = 440.0 * std::pow(2.0, (std::max(note, 0.000001) - 69.0) / 12.0);
  // The set-up's shapes (0 sine, 1 saw, 2 pulse, 3 triangle) in the oscillator's numbering.
  const int32_t internal = shape == 1 ? 2 : shape == 2 ? 3 : shape == 3 ? 1 : 0;
  for (TBlepOscillator& oscillator : mState) {
    oscillator.SetFrequency(mFrequency);
    oscillator.SetSampleRate(sampleRate);
    oscillator.mShape = internal;
  }
}
