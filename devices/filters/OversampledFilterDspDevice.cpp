/*
 * Supplies the frame for filters that run at a multiple of the host rate: upsampling, ramps,
 * downsampling and the decision to stay awake. ProcessPart steps the cutoff and two linear ramps,
 * and calls the derived class's Configure before each Render, so that the models run with current
 * values. Inertia and oversampling factor both affect the ramp speeds, so a change of either ends
 * in UpdateRampSpeeds.
 */
#include "devices/filters/OversampledFilterDspDevice.h"

#include "dsp/CurveLookups.h"
#include "dsp/DspRounding.h"
#include "dsp/audio/RampRateFactor.h"

#include <algorithm>
#include <bit>

TOversampledFilterDspDevice::TOversampledFilterDspDevice(TFilterDevice* document, double lowestHz, double highestHz)
    : TOversampledStageDspDevice(document, kSleepAfterTwoSeconds),
      mLowestHz(lowestHz),
      mCutoffSpanHz(highestHz - lowestHz) {
  mCutoff.mCoefficient = 1.0f / 256.0f;
  mCutoff.SetImmediately(1.0f);
  mRampA.mStepSize = 0.01f;
  mRampB.mStepSize = 0.01f;
  RegisterRampable(&mCutoff, kSnapOnPlaybackStart);
  RegisterRampable(&mRampA, kSnapOnPlaybackStart);
  RegisterRampable(&mRampB, kSnapOnPlaybackStart);
  SetMaxBlockSize(MaxBlockSize());
}

// The curve value scales the span above the lowest frequency: with limits of 20 and 20020 Hz, a
// curve value of 0.5 gives 10020 Hz.
double TOversampledFilterDspDevice::CutoffHz(float cutoff) const {
  return mLowestHz + mCutoffSpanHz * LookupExponentialCurve(cutoff);
}

void TOversampledFilterDspDevice::SetRampSpeeds(float cutoffCoefficient, float step) {
  mCutoff.mCoefficient = cutoffCoefficient;
  mRampA.SetStepSize(step);
  mRampB.SetStepSize(step);
}

// Zero gives the floor of 2^-14, 1/256 gives 2^-11 + 2^-14, and 1/128 or more the cap of 2^-7. The
// result is stored because a later change of factor derives the speeds from it again.
void TOversampledFilterDspDevice::SetInertia(float value) {
  const float scaled = 128.0f * value;
  const float squared = scaled * scaled;
  mInertiaSpeed = std::min(squared * squared / 128.0f + 0.00006103515625f, 0.0078125f);
  UpdateRampSpeeds();
}

void TOversampledFilterDspDevice::SetTypeValue(float value, int32_t highest) {
  // Rounds first and limits afterwards: 2.6 with a highest type of 2 becomes 3 and then 2.
  mType = std::clamp(RoundToInt(value), 0, highest);
}

void TOversampledFilterDspDevice::SetOversamplingFactor(int32_t index) {
  if (index < 0 || index > 3) {
    return;
  }
  // The new factor must be in place before the speeds are derived from it; listeners hear of the
  // latency last, when both are consistent.
  SelectFactor(index);
  UpdateRampSpeeds();
  LatencyChangedObservable().Notify(TObservable::kDidChange);
}

// Compares bits, so a cutoff whose next step no longer alters the stored float counts as resting
// even if it is not exactly on its target.
bool TOversampledFilterDspDevice::RampsMove(float nextCutoff) const {
  return std::bit_cast<uint32_t>(nextCutoff) != std::bit_cast<uint32_t>(mCutoff.mCurrent) || mRampA.IsRamping() ||
         mRampB.IsRamping();
}

bool TOversampledFilterDspDevice::IsRamping() const { return RampsMove(mCutoff.NextValue()); }

void TOversampledFilterDspDevice::Process(float* left, float* right, int frames) {
  // The work buffer holds the maximum block size: a longer block runs in parts.
  mStage.RunInParts(left, right, frames, [this](float* l, float* r, int n) { ProcessPart(l, r, n); });
}

void TOversampledFilterDspDevice::ProcessPart(float* left, float* right, int frames) {
  TOversampler& oversampler = mStage.mOversampler;
  // Downsample is given no frame count; the pending count is set for the length of this call and
  // zeroed after it.
  oversampler.mPendingFrames = frames;
  float* workLeft = left;
  float* workRight = right;
  int remaining = frames;
  const int factor = Factor();
  // Factor index 0 means no oversampling: the models then work directly in the caller's buffers.
  if (oversampler.mFactor != 0) {
    workLeft = oversampler.mBuffer.Left();
    workRight = oversampler.mBuffer.Right();
    oversampler.Selected()->UpsampleStereo(left, right, workLeft, workRight, frames);
    remaining = factor * frames;
  }
  const double rate = static_cast<double>(factor) * SampleRate();
  const float rampRateFactor = RampRateFactor();
  while (remaining > 0) {
    const float next = mCutoff.NextValueWithFactor(rampRateFactor);
    // With nothing moving, the rest of the part is configured once, at the targets, and rendered
    // in one go.
    if (!RampsMove(next)) {
      Configure(CutoffHz(mCutoff.mTarget), mRampA.mTarget, mRampB.mTarget, rate);
      Render(workLeft, workRight, remaining);
      break;
    }
    mCutoff.mCurrent = next;
    mRampA.Advance();
    mRampB.Advance();
    Configure(CutoffHz(mCutoff.mCurrent), mRampA.mCurrent, mRampB.mCurrent, rate);
    // Chunks are counted at the internal rate: 20 frames at factor 2 are 40 samples and five
    // steps, against three steps at factor 1.
    const int chunk = std::min(remaining, 8);
    Render(workLeft, workRight, chunk);
    workLeft += chunk;
    workRight += chunk;
    remaining -= chunk;
  }
  if (oversampler.mFactor != 0) {
    oversampler.Downsample(left, right);
  }
  oversampler.mPendingFrames = 0;

  // Cleared for each part, so the flag tells of the latest one. A mean beyond 2.5 in either
  // channel, such as a steady 3, keeps the tail ringing, while a loud but symmetric wave averages
  // out near zero.
  mHeldAwakeByOffset = false;
  if (frames > 0) {
    double sumLeft = 0.0;
    double sumRight = 0.0;
    for (int i = 0; i < frames; ++i) {
      sumLeft += left[i];
      sumRight += right[i];
    }
    const double meanLeft = sumLeft / frames;
    const double meanRight = sumRight / frames;
    if (meanLeft > 2.5 || meanLeft < -2.5 || meanRight > 2.5 || meanRight < -2.5) {
      mHeldAwakeByOffset = true;
      SetTailRinging();
    }
  }
}

void TOversampledFilterDspDevice::AdvanceIdle(float*, float*, int frames) {
  const float rampRateFactor = RampRateFactor();
  for (int i = 0; i < frames; ++i) {
    const float next = mCutoff.NextValueWithFactor(rampRateFactor);
    if (!RampsMove(next)) {
      // Ends at the first step that would change nothing, so a long idle block costs little once
      // the ramps rest.
      return;
    }
    mCutoff.mCurrent = next;
    mRampA.Advance();
    mRampB.Advance();
  }
}

void TOversampledFilterDspDevice::Reset() {
  ClearModels();
  mStage.Clear();
}
