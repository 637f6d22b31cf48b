/*
 * Derives the constants that Shape reads whenever an input changes, and shapes buffers in place
 * before the shelf runs over them.
 */
#include "dsp/filters/VADistortionFilter.h"

void TVADistortionFilter::SetParameters(int32_t mode, double tone, double sampleRate, double amount, double drive) {
  if (!mInputs.Update(mode, tone, sampleRate, amount, drive)) {
    return;
  }
  mDriveStage.SetDrive(drive * 0.5);
  mMode = mode == 1 ? 1 : 0;
  if (mMode == 1) {
    mShapingFactor = (3.0 * amount) * (3.0 * amount) + 1.0;
    // The guard keeps a negative amount from making the level NaN. Amount 1 gives factor 10 and
    // level 0.5.
    mLevel = 1.0 - 0.5 * std::sqrt(amount > 0.0 ? amount : 0.0);
  } else {
    const double a = 2.5 * amount;
    mShapingFactor = a * a * a * a;
    mLevel = 1.0 - 0.5 * amount;
  }
  const double toneDb = 16.0 * tone - 8.0;
  // The shelf compares these values itself, so a change of drive alone does not redesign it.
  mShelf.SetParameters(8, 1200.0, sampleRate, 1.5, toneDb);
}

void TVADistortionFilter::Process(float* samples, int count) {
  for (int i = 0; i < count; ++i) {
    samples[i] = static_cast<float>(Shape(samples[i]));
  }
  mShelf.Process(samples, count);
}

void TVADistortionFilter::ProcessStereo(float* left, float* right, int count) {
  for (int i = 0; i < count; ++i) {
    left[i] = static_cast<float>(Shape(left[i]));
    right[i] = static_cast<float>(Shape(right[i]));
  }
  mShelf.ProcessStereo(left, right, count);
}
