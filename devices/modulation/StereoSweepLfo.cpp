/*
 * Keeps a sweep phase beside two free-running sine oscillators: Restart loads the phase into both,
 * Advance moves only the phase, and the trigger function turns a parameter value into a restart.
 */
#include "devices/modulation/StereoSweepLfo.h"

#include "model/devices/NonContinuesDeviceParameter.h"

#include <cmath>

namespace {

// How close to −1 a trigger value counts as idle.
constexpr float kSweepTriggerTolerance = 0.0001f;

}  // namespace

void TStereoSweepLfo::Restart(double start, int sampleRate) {
  const double step = static_cast<double>(mRate) / static_cast<double>(sampleRate) * kTwoPi;
  // Exactly −1 keeps the phase; 0.25 sets it to π/2.
  if (start != -1.0) {
    mPhase = start * kTwoPi;
  }
  mLeft.mStep = step;
  mRight.mStep = step;
  mLeft.mPhase = mPhase;
  mRight.mPhase = mPhase + static_cast<double>(mPhaseOffset);
  mLeft.Prepare();
  mRight.Prepare();
}

void TStereoSweepLfo::Advance(int frames, int sampleRate) {
  mPhase += static_cast<double>(mRate) * kTwoPi / static_cast<double>(sampleRate) * frames;
  if (mPhase >= kTwoPi) {
    mPhase = std::fmod(mPhase, kTwoPi);
  }
}

bool ApplyLfoResetTrigger(TNonContinuesDeviceParameter& trigger, float value, TStereoSweepLfo& lfo, int sampleRate) {
  // The negated test treats NaN as idle too, so it never reaches the phase.
  if (!(std::fabs(value - TNonContinuesDeviceParameter::kUnsetValue) > kSweepTriggerTolerance)) {
    return false;
  }
  lfo.Restart(static_cast<double>(trigger.ValueToNormalized(value)), sampleRate);
  trigger.ClearValue();
  return true;
}
