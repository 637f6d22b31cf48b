/*
 * Turns times in milliseconds into the one-pole factors that Step applies once per input level.
 */
#include "dsp/audio/EnvelopeFollower.h"

#include <cmath>

namespace {

// The share of the distance to the target left after one sample; after `ms` it is down to 1/e. 1
// ms at 44100 Hz gives exp(-1/44.1), about 0.978; 0 ms gives 0, a jump at once.
double EnvelopeFollowerCoefficient(double sampleRate, double ms) {
  return std::exp(-1.0 / (ms * 0.001 * sampleRate));
}

}  // namespace

// 1 ms attack, 10 ms smoothing and 10 ms release at 44100 Hz.
TEnvelopeFollower::TEnvelopeFollower()
    : mEnvelope(0.0),
      mSmoothed(0.0),
      mAttackCoefficient(std::exp(-1.0 / 44.1)),
      mSmoothingCoefficient(std::exp(-1.0 / 441.0)),
      mReleaseCoefficient(std::exp(-1.0 / 441.0)) {}

void TEnvelopeFollower::Reset(double value) {
  mEnvelope = value;
  mSmoothed = value;
}

void TEnvelopeFollower::SetAttack(double sampleRate, double ms) {
  mAttackCoefficient = EnvelopeFollowerCoefficient(sampleRate, ms);
  mSmoothingCoefficient = std::exp(-1.0 / (ms * 0.001 * 10.0 * sampleRate));
}

void TEnvelopeFollower::SetRelease(double sampleRate, double ms) {
  mReleaseCoefficient = EnvelopeFollowerCoefficient(sampleRate, ms);
}
