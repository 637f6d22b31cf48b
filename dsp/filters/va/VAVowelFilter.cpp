/*
 * Maps a position to three formant frequencies, tunes one section to each, and runs blocks through
 * the sections in series. Both channels share the sections' coefficients, while the filter states
 * are passed in per channel. SetParameters has to come before the first block, since the sections'
 * output scales start at zero.
 */
#include "dsp/filters/va/VAVowelFilter.h"

#include "dsp/DspRounding.h"

#include <cmath>
#include <numbers>

const double TVAVowelFilter::kFormants[kVowelRows][3] = {
    {570, 840, 2410}, {300, 870, 2240}, {440, 1020, 2240}, {730, 1090, 2440}, {520, 1190, 2390},
    {490, 1350, 1690}, {660, 1720, 2410}, {530, 1840, 2480}, {390, 1990, 2550}, {270, 2290, 3010},
};

void TVAVowelSection::SetFormantParameters(double frequency, double sampleRate, double resonance) {
  if (!mInputs.Update(frequency, sampleRate, resonance)) {
    return;
  }
  const double fc = LimitVACutoff(frequency, sampleRate);
  mG = std::tan(std::numbers::pi * fc / sampleRate);
  const double q = 1.0 + 31.0 * resonance * resonance;
  mK = 1.0 / q;
  // Holds the peak down: at resonance 1, q is 32 and the scale 1 / 4.875, so the formant's gain is
  // about 6.6.
  mOutputScale = 1.0 / (1.0 + (q - 1.0) * 0.125);
  mH = 1.0 / (1.0 + mK * mG + mG * mG);
}

void TVAVowelFilter::SetParameters(double position, double sampleRate, double resonance, double drive) {
  if (!mInputs.Update(position, sampleRate, resonance)) {
    mDriveStage.SetDrive(drive);
    return;
  }
  // The table is read only inside its rows.
  double t = 9.0 * position;
  t = t > 0.0 ? (t < 9.0 ? t : 9.0) : 0.0;
  const int row = TruncateToInt(t);
  double formants[3];
  // A whole t takes its row directly; at position 1, row is 9 and row + 1 would lie past the
  // table.
  if (t == static_cast<double>(row)) {
    for (int f = 0; f < 3; ++f) {
      formants[f] = kFormants[row][f];
    }
  } else {
    const double fromLower = 1.0 - (t - row);
    // Halfway from row 0 to row 1, w is 0.0625 and F1 becomes 316.875 Hz, already near row 1's
    // 300.
    const double w = fromLower * fromLower * fromLower * fromLower;
    for (int f = 0; f < 3; ++f) {
      formants[f] = (1.0 - w) * kFormants[row + 1][f] + w * kFormants[row][f];
    }
  }
  for (int s = 0; s < 3; ++s) {
    mSections[s].SetFormantParameters(formants[s], sampleRate, resonance);
  }
  const double r2 = resonance * resonance;
  mResonanceGain = 1.0 + 18.0 * r2 * r2;
  mDriveStage.SetDrive(drive);
}

void TVAVowelFilter::ProcessChannel(float* samples, int count, TVAVowelChannel& state) const {
  for (int i = 0; i < count; ++i) {
    samples[i] = static_cast<float>(samples[i] * mInputLevel);
  }
  // The value stays double from section to section and is rounded to float once, after the third.
  for (int i = 0; i < count; ++i) {
    double x = samples[i];
    for (int s = 0; s < 3; ++s) {
      x = mSections[s].Step(state.mSections[s], x);
    }
    samples[i] = static_cast<float>(x);
  }
  for (int i = 0; i < count; ++i) {
    samples[i] = static_cast<float>(Finish(samples[i] * mResonanceGain));
  }
}

void TVAVowelFilter::Process(float* samples, int count) {
  ProcessChannel(samples, count, mState[0]);
  CopyChannelState();
}

void TVAVowelFilter::ProcessStereo(float* left, float* right, int count) {
  ProcessChannel(left, count, mState[0]);
  ProcessChannel(right, count, mState[1]);
}
