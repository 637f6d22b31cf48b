/*
 * Runs each channel through a chain of all-pass stages whose common coefficient follows a sine,
 * and blends the result with the input. Notifications set the sweep edges, stage count, LFO and
 * two ramp targets; Process reads them and keeps the stage states and last chain outputs from
 * block to block. Both Process and AdvanceIdle end in FinishBlock, which moves the LFO phase and
 * the display, so the sweep also proceeds through idle blocks. Edges are stored in hertz and must
 * be normalised again whenever the sample rate changes.
 */
#include "devices/modulation/Phaser2DspDevice.h"

#include "base/math/FastSine.h"
#include "devices/modulation/AllPassStages.h"
#include "dsp/CurveLookups.h"
#include "dsp/audio/RampRateFactor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/modulation/Phaser2Device.h"

#include <algorithm>
#include <cmath>

namespace {

// A 0 .. 1 position on the exponential scale of 20 Hz .. 20 kHz, in whole hertz.
int32_t PhaserEdgeFrequency(float position) {
  // The cast drops the fraction; a curve value of 0.5 gives 0.5 · 19980 + 20 = 10010 Hz.
  return static_cast<int32_t>(LookupExponentialCurve(static_cast<double>(position)) * 19980.0 + 20.0);
}

}  // namespace

TPhaser2DspDevice::TPhaser2DspDevice(TPhaser2Device* document)
    : TDspDevice(document, kSleepAfterTwoSeconds), mpPhaser(document) {
  mLfo.mRate = 0.0f;
  mFeedback.SetImmediately(0.0f);
  mDepth.SetImmediately(0.0f);
  RegisterRampable(&mFeedback, kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&mDepth, kSnapOnPlaybackStart | kSnapOnWakeUp);
  for (TFilterDeviceParameter* parameter :
       {&document->Floor(), &document->Ceiling(), &document->Rate(), &document->Depth(), &document->Feedback(),
        &document->Dephase(), static_cast<TFilterDeviceParameter*>(&document->Reset()), &document->Stages()}) {
    AddParameterNotifier<&TPhaser2DspDevice::OnParameterChanged>(parameter->AudioValue());
  }
  mLeftStages.fill(0.0);
  mRightStages.fill(0.0);
  mLeftFeedback = 0.0;
  mRightFeedback = 0.0;
  TPhaser2DspDevice::SetSampleRate(SampleRate());
}

// Expresses both edges as fractions of half the sample rate. At 44.1 kHz, 20 Hz becomes about
// 0.0009 and 20 kHz about 0.907, a span of 0.906. A ceiling below the floor gives a negative span,
// which turns the sweep around but keeps it between the two edges.
void TPhaser2DspDevice::UpdateEdges() {
  const double half = static_cast<double>(SampleRate()) * 0.5;
  mNormalisedFloor = mFloorFrequency / half;
  mNormalisedSpan = mCeilingFrequency / half - mFloorFrequency / half;
}

void TPhaser2DspDevice::SetStageCount(float value) {
  // Limited before it counts stages: a file or automation value can lie outside 1 .. 36.
  const float rounded = std::round(value);
  // The negated comparison sends NaN to 1, and the upper limit is tested before the cast so that a
  // huge value is never converted.
  const int count = !(rounded >= 1.0f) ? 1 : rounded >= kMaximumStages ? kMaximumStages : static_cast<int>(rounded);
  // Each new stage copies its predecessor, so the state travels up: going from 6 to 8 stages,
  // stage 6 copies 5 and stage 7 copies 6. The lower bound of 1 keeps the index stage − 1 valid.
  // States left above a reduced count are overwritten here when the count grows again.
  for (int stage = std::max(mStageCount, 1); stage < count; ++stage) {
    mLeftStages[static_cast<std::size_t>(stage)] = mLeftStages[static_cast<std::size_t>(stage - 1)];
    mRightStages[static_cast<std::size_t>(stage)] = mRightStages[static_cast<std::size_t>(stage - 1)];
  }
  mStageCount = count;
}

void TPhaser2DspDevice::OnParameterChanged(TObservable* sender) {
  TPhaser2Device& document = *mpPhaser;
  const float value = static_cast<const TFilterDeviceParameter::TParameterAudioFloatObservable*>(sender)->Value();
  if (sender == &document.Floor().AudioValue()) {
    mFloorFrequency = PhaserEdgeFrequency(value);
    UpdateEdges();
  } else if (sender == &document.Ceiling().AudioValue()) {
    mCeilingFrequency = PhaserEdgeFrequency(value);
    UpdateEdges();
  } else if (sender == &document.Rate().AudioValue()) {
    mLfo.mRate = value;
    // Parameter changes and OnResumed pass −1.0, whereas SetSampleRate and Reset pass 0.0; keep
    // the two apart.
    mLfo.Restart(-1.0, SampleRate());
  } else if (sender == &document.Depth().AudioValue()) {
    mDepth.SetTarget(value);
  } else if (sender == &document.Feedback().AudioValue()) {
    mFeedback.SetTarget(value);
  } else if (sender == &document.Dephase().AudioValue()) {
    mLfo.mPhaseOffset = value;
    mLfo.Restart(-1.0, SampleRate());
  } else if (sender == &document.Reset().AudioValue()) {
    ApplyLfoResetTrigger(document.Reset(), value, mLfo, SampleRate());
  } else if (sender == &document.Stages().AudioValue()) {
    SetStageCount(value);
  }
}

void TPhaser2DspDevice::SetSampleRate(int rate) {
  // Reads SampleRate() and not the argument, so that must already answer the new rate.
  UpdateEdges();
  mLfo.Restart(0.0, rate);
}

void TPhaser2DspDevice::Reset() {
  mLeftStages.fill(0.0);
  mRightStages.fill(0.0);
  mLeftFeedback = 0.0;
  mRightFeedback = 0.0;
  mLfo.Restart(0.0, SampleRate());
}

void TPhaser2DspDevice::OnResumed() { mLfo.Restart(-1.0, SampleRate()); }

void TPhaser2DspDevice::FinishBlock(int frames) {
  mLfo.Advance(frames, SampleRate());
  // Uses the depth's target, not its ramped value, so the display jumps to a new depth at once; a
  // depth of 0.5 shows a peak of about ±1.
  mpPhaser->SetLfoDisplayValue(FastSine(mLfo.mPhase) * mDepth.mTarget * 2.0f);
}

// Leaves the audio buffers alone and moves only the LFO phase and the display.
void TPhaser2DspDevice::AdvanceIdle(float* /*left*/, float* /*right*/, int frames) { FinishBlock(frames); }

template <bool kRamping>
void TPhaser2DspDevice::ProcessFrames(float* left, float* right, int frames) {
  const float factor = RampRateFactor();
  double feedback = mFeedback.mTarget;
  double depth = mDepth.mTarget;
  const int count = mStageCount;
  float leftSum = 0.0f;
  float rightSum = 0.0f;
  for (int i = 0; i < frames; ++i) {
    if constexpr (kRamping) {
      mFeedback.AdvanceWithFactor(factor);
      mDepth.AdvanceWithFactor(factor);
      feedback = mFeedback.mCurrent;
      depth = mDepth.mCurrent;
    }
    // Maps the sine's −1 .. 1 onto floor .. floor + span. With the default edges at 44.1 kHz, an
    // LFO value of 0 gives about 0.454 and a coefficient of about 0.376.
    const double sweepLeft = (mLfo.NextLeft() + 1.0) * mNormalisedSpan * 0.5 + mNormalisedFloor;
    const double sweepRight = (mLfo.NextRight() + 1.0) * mNormalisedSpan * 0.5 + mNormalisedFloor;
    const double aLeft = AllPassCoefficient(sweepLeft);
    const double aRight = AllPassCoefficient(sweepRight);
    const double inLeft = left[i];
    const double inRight = right[i];
    // Feeds back the chain output of the previous frame, since this frame's output does not exist
    // yet.
    double yLeft = inLeft + feedback * mLeftFeedback;
    double yRight = inRight + feedback * mRightFeedback;
    yLeft = RunAllPassStages(yLeft, aLeft, mLeftStages.data(), count);
    yRight = RunAllPassStages(yRight, aRight, mRightStages.data(), count);
    // Stored before the depth mix, so Depth does not alter the strength of the feedback.
    mLeftFeedback = yLeft;
    mRightFeedback = yRight;
    left[i] = static_cast<float>(depth * yLeft + (1.0 - depth) * inLeft);
    right[i] = static_cast<float>(depth * yRight + (1.0 - depth) * inRight);
    // The sums include the dry share, so input alone can also keep the device awake.
    leftSum += left[i];
    rightSum += right[i];
  }
  FinishBlock(frames);
  if (std::fabs(leftSum) > kRingingLevel || std::fabs(rightSum) > kRingingLevel) {
    SetTailRinging();
  }
}

void TPhaser2DspDevice::Process(float* left, float* right, int frames) {
  // Asks the two ramps themselves, because the device's own IsRamping is true at all times and
  // would always choose the ramping loop.
  mFeedback.IsRamping() || mDepth.IsRamping() ? ProcessFrames<true>(left, right, frames)
                                              : ProcessFrames<false>(left, right, frames);
}
