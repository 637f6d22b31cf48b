/*
 * Sends each channel through a chain of all-pass stages swept by its own sine and crossfades the
 * result with the input. Notifications write plain fields that Process uses directly, without
 * ramps. Changes to edges, rate or phase go through RestartLfos, which recomputes the sweep range
 * and starts both oscillators from the phase that Process advances at block ends. Stage states and
 * the last chain outputs carry over between blocks until Reset clears them.
 */
#include "devices/modulation/PhaserDspDevice.h"

#include "devices/modulation/AllPassStages.h"
#include "dsp/DspRounding.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/modulation/PhaserDevice.h"

#include <cmath>

TPhaserDspDevice::TPhaserDspDevice(TPhaserDevice* document)
    : TDspDevice(document, kSleepAfterTwoSeconds), mpPhaser(document) {
  UpdateSweepRange(mLowEdge, mHighEdge);
  RestartLfos();
  for (TFilterDeviceParameter* parameter : {&document->LowerEdge(), &document->UpperEdge(), &document->LfoRate(),
                                            &document->Depth(), &document->Feedback(), &document->Phase(),
                                            &document->Stages()}) {
    AddParameterNotifier<&TPhaserDspDevice::OnParameterChanged>(parameter->AudioValue());
  }
}

// Scales hertz so that half the sample rate is 1; at 44.1 kHz, 20 Hz becomes about 0.0009.
void TPhaserDspDevice::UpdateSweepRange(int32_t low, int32_t high) {
  const float k = 2.0f / static_cast<float>(SampleRate());
  mNormalisedFloor = static_cast<float>(low) * k;
  mNormalisedSpan = static_cast<float>(high) * k - static_cast<float>(low) * k;
  // A sweep value of 0 would give a coefficient of 1 and put the all-pass pole on the unit circle.
  // The limit equals about 2.2 Hz at 44.1 kHz, and the negated comparison replaces NaN too.
  if (!(mNormalisedFloor > kSmallestRange)) {
    mNormalisedFloor = kSmallestRange;
  }
  if (!(mNormalisedSpan > kSmallestRange)) {
    mNormalisedSpan = kSmallestRange;
  }
}

void TPhaserDspDevice::RestartLfos() {
  // The range depends on the edges and on the sample rate, so refreshing it here serves the edge
  // notifications and SetSampleRate alike.
  UpdateSweepRange(mLowEdge, mHighEdge);
  const double step = static_cast<double>(mRate / static_cast<float>(SampleRate()) * kTwoPi);
  mLeftLfo.Start(step, static_cast<double>(mLfoPhase));
  mRightLfo.Start(step, static_cast<double>(mPhaseOffset + mLfoPhase));
}

void TPhaserDspDevice::SetStageCount(float value) {
  // Limited before it counts stages: a file or automation value can lie outside 1 .. 24.
  const int rounded = RoundToInt(value);
  const int count = rounded < 1 ? 1 : rounded > kMaximumStages ? kMaximumStages : rounded;
  for (int stage = mStageCount; stage < count; ++stage) {
    const std::size_t i = static_cast<std::size_t>(stage);
    // Going from 6 to 8 stages gives both new ones the state of stage 5. Growing from a single
    // stage starts stage 1 at zero, and the later ones copy that zero. The count is never below 1,
    // so i − 1 stays valid.
    mLeftStages[i] = stage <= 1 ? 0.0f : mLeftStages[i - 1];
    mRightStages[i] = stage <= 1 ? 0.0f : mRightStages[i - 1];
  }
  mStageCount = count;
  // Replaces the fed-back sample with the state of the new last stage, even when the count is
  // unchanged; the next frame's chain output then takes over.
  mLeftFeedback = mLeftStages[static_cast<std::size_t>(count - 1)];
  mRightFeedback = mRightStages[static_cast<std::size_t>(count - 1)];
}

void TPhaserDspDevice::OnParameterChanged(TObservable* sender) {
  TPhaserDevice& document = *mpPhaser;
  const float value = static_cast<const TFilterDeviceParameter::TParameterAudioFloatObservable*>(sender)->Value();
  if (sender == &document.LowerEdge().AudioValue()) {
    // Edges are kept in whole hertz, so 440.7 becomes 440.
    mLowEdge = TruncateToInt(value);
    RestartLfos();
  } else if (sender == &document.UpperEdge().AudioValue()) {
    mHighEdge = TruncateToInt(value);
    RestartLfos();
  } else if (sender == &document.LfoRate().AudioValue()) {
    mRate = value;
    RestartLfos();
  } else if (sender == &document.Depth().AudioValue()) {
    // A value of 8 gives 0.5, an even mix; 16 leaves only the wet signal.
    mWetShare = value * 0.0625f;
  } else if (sender == &document.Feedback().AudioValue()) {
    mFeedback = value;
  } else if (sender == &document.Phase().AudioValue()) {
    mPhaseOffset = value;
    RestartLfos();
  } else if (sender == &document.Stages().AudioValue()) {
    SetStageCount(value);
  }
}

void TPhaserDspDevice::SetSampleRate(int /*rate*/) {
  // Cleared before the restart, which would otherwise begin at the old phase.
  mLfoPhase = 0.0f;
  RestartLfos();
}

void TPhaserDspDevice::Reset() {
  mLeftStages.fill(0.0f);
  mRightStages.fill(0.0f);
  // The fed-back samples are held apart from the stages; left alone, they would send old sound
  // into the cleared chain.
  mLeftFeedback = 0.0f;
  mRightFeedback = 0.0f;
  mLfoPhase = 0.0f;
  RestartLfos();
}

void TPhaserDspDevice::Process(float* left, float* right, int frames) {
  const int count = mStageCount;
  const float w = mWetShare;
  float leftSum = 0.0f;
  float rightSum = 0.0f;
  for (int i = 0; i < frames; ++i) {
    const float sweepLeft = static_cast<float>(mLeftLfo.Next());
    const float sweepRight = static_cast<float>(mRightLfo.Next());
    // A sine of −1 gives the floor and +1 the floor plus the span. Both limits are positive, so
    // the divisor below stays above 1.
    const float tLeft = (sweepLeft + 1.0f) * mNormalisedSpan * 0.5f + mNormalisedFloor;
    const float tRight = (sweepRight + 1.0f) * mNormalisedSpan * 0.5f + mNormalisedFloor;
    const float aLeft = (1.0f - tLeft) / (1.0f + tLeft);
    const float aRight = (1.0f - tRight) / (1.0f + tRight);
    const float inLeft = left[i];
    const float inRight = right[i];
    float yLeft = inLeft + mFeedback * mLeftFeedback;
    float yRight = inRight + mFeedback * mRightFeedback;
    yLeft = RunAllPassStages(yLeft, aLeft, mLeftStages.data(), count);
    yRight = RunAllPassStages(yRight, aRight, mRightStages.data(), count);
    // Keeps the pure chain output for the next frame, so the wet share has no influence on the
    // feedback.
    mLeftFeedback = yLeft;
    mRightFeedback = yRight;
    left[i] = (1.0f - w) * inLeft + w * yLeft;
    right[i] = (1.0f - w) * inRight + w * yRight;
    // Sums the mixed output, dry share included, so a loud input counts as ringing too.
    leftSum += left[i];
    rightSum += right[i];
  }
  // The oscillators are not restarted here; the phase is kept for the next RestartLfos, so that a
  // change continues the sweep. At 0.5 Hz and 44.1 kHz, 512 frames add about 0.036.
  mLfoPhase = std::fmod(kTwoPi / static_cast<float>(SampleRate()) * mRate * static_cast<float>(frames) + mLfoPhase,
                        kTwoPi);
  if (leftSum > kRingingLevel || leftSum < -kRingingLevel || rightSum > kRingingLevel || rightSum < -kRingingLevel) {
    SetTailRinging();
  }
}
