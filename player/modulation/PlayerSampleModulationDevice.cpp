#include "player/modulation/PlayerSampleModulationDevice.h"

#include "base/system/RuntimeRandom.h"
#include "dsp/audio/EnvelopePointEvaluation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kModulationEnvelopePointsMode = 0;

// "Points": the held value of the last point at or before the step (and not beyond the
// length); the first point's value when it lies beyond already; 0.5 without points.
float ModulationEnvelopeHeldValue(const TModulationEnvelopeData& envelope, int step) {
  if (envelope.mPoints.empty()) {
    return 0.5f;
  }
  float value = envelope.mPoints.front().mValue;
  for (const TEnvelopePoint& point : envelope.mPoints) {
    if (point.mTime > step || point.mTime > envelope.mLength) {
      break;
    }
    value = point.mValue;
  }
  return value;
}

}  // namespace

float TModulationEnvelopeData::ValueAt(double x) const {
  int step = static_cast<int>(x);
  if (mPlayMode == kModulationEnvelopePointsMode) {
    return ModulationEnvelopeHeldValue(*this, step);
  }
  auto fraction = static_cast<float>(x - step);
  // A fraction that rounds up to a whole step is that step.
  if (fraction == 1.0f) {
    ++step;
    fraction = 0.0f;
  }
  return EvaluateEnvelope(mPoints.data(), mPoints.size(), mLength, mPlayMode, step, fraction);
}

float TPlayerSampleStepperModulationDevice::StepValue() const {
  const int step = std::max(Step(), 0);
  if (mEnvelope.mPlayMode == kModulationEnvelopePointsMode) {
    return ModulationEnvelopeHeldValue(mEnvelope, step);
  }
  return EvaluateEnvelope(mEnvelope.mPoints.data(), mEnvelope.mPoints.size(), mEnvelope.mLength,
                          mEnvelope.mPlayMode, step, 0.0f);
}

void TPlayerSampleStepperModulationDevice::AdvanceStep(int note, int64_t stamp) {
  // Voices of one note (layered samples) advance the shared step once. Two rendering threads
  // may race here only with notes of different tracks; the step is then advanced once or twice,
  // never torn.
  if (note == mLastNote.load(std::memory_order_relaxed) && stamp == mLastStamp.load(std::memory_order_relaxed)) {
    return;
  }
  mLastNote.store(note, std::memory_order_relaxed);
  mLastStamp.store(stamp, std::memory_order_relaxed);
  if (mSkipNext.exchange(false, std::memory_order_relaxed)) {
    return;
  }
  const int count = StepCount();
  if (mStepAmount == -1) {
    SetStep(count > 1 ? RuntimeRandom() % count : 0);
  } else if (mStepAmount > 0) {
    SetStep(count > 1 ? (Step() + mStepAmount) % count : 0);
  }
}
