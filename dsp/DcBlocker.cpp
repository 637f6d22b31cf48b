/*
 * Removes a constant offset from mono or stereo blocks in place, one sample at a time. The state
 * carries over from block to block, so splitting a signal into blocks does not change the result.
 */
#include "dsp/DcBlocker.h"

#include <numbers>

namespace {

inline float DcBlockerStep(float sample, double coefficient, double& lastInput, double& lastOutput) {
  const double x = sample;
  // After a reset, a constant input of 1 gives 1, R, R*R and so on. The feedback keeps the double
  // value, not the rounded float that is returned.
  const double y = x - lastInput + coefficient * lastOutput;
  lastInput = x;
  lastOutput = y;
  return static_cast<float>(y);
}

}  // namespace

TDcBlocker::TDcBlocker(double sampleRate) : mCoefficient(1.0 - 10.0 * std::numbers::pi / sampleRate) {}

void TDcBlocker::SetCutoff(double sampleRate, int mode) {
  // These are 2 pi times 5, 20 and 1 Hz. At 48000 Hz, mode 2 gives R = 1 - 125.66 / 48000, about
  // 0.99738.
  const double omega = mode == 1 ? 10.0 * std::numbers::pi : mode == 2 ? 40.0 * std::numbers::pi : 2.0 * std::numbers::pi;
  mCoefficient = 1.0 - omega / sampleRate;
}

void TDcBlocker::Process(float* buffer, int count) {
  for (int i = 0; i < count; ++i) {
    // Mono shares the left channel's state, so call Reset before switching to an unrelated signal.
    buffer[i] = DcBlockerStep(buffer[i], mCoefficient, mLastInputLeft, mLastOutputLeft);
  }
}

void TDcBlocker::ProcessStereo(float* left, float* right, int count) {
  for (int i = 0; i < count; ++i) {
    left[i] = DcBlockerStep(left[i], mCoefficient, mLastInputLeft, mLastOutputLeft);
    right[i] = DcBlockerStep(right[i], mCoefficient, mLastInputRight, mLastOutputRight);
  }
}

void TDcBlocker::Reset() {
  mLastOutputLeft = 0.0;
  mLastInputLeft = 0.0;
  mLastOutputRight = 0.0;
  mLastInputRight = 0.0;
}
