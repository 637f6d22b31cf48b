#include "devices/filters/OversampledFilterDspDevice.h"

#include "dsp/CurveLookups.h"
#include "dsp/DspRounding.h"
#include "dsp/audio/RampRateFactor.h"

#include <algorithm>
#include <bit>

namespace {

// The FIR lines hold 16 frames at most (127 taps at 8x): a ring of 32 serves every factor.
constexpr int kOversampledBypassRing = 16;

}  // namespace

TOversampledFilterDspDevice::TOversampledFilterDspDevice(TFilterDevice* document, double lowestHz, double highestHz)
    : TDspDevice(document, kSleepAfterTwoSeconds), mLowestHz(lowestHz), mCutoffSpanHz(highestHz - lowestHz) {
  mCutoff.mCoefficient = 1.0f / 256.0f;
  mCutoff.SetImmediately(1.0f);
  mRampA.mStepSize = 0.01f;
  mRampB.mStepSize = 0.01f;
  RegisterRampable(&mCutoff, kSnapOnPlaybackStart);
  RegisterRampable(&mRampA, kSnapOnPlaybackStart);
  RegisterRampable(&mRampB, kSnapOnPlaybackStart);
  // The rings are sized here, once; the lines pass their input through until a latency is set.
  mBypassLeft.SetDelay(kOversampledBypassRing, false);
  mBypassRight.SetDelay(kOversampledBypassRing, false);
  mBypassLeft.Clear();
  mBypassRight.Clear();
  SetMaxBlockSize(MaxBlockSize());
}

// The oversampler's filters go with their last reference.
TOversampledFilterDspDevice::~TOversampledFilterDspDevice() = default;

double TOversampledFilterDspDevice::CutoffHz(float cutoff) const {
  return mLowestHz + mCutoffSpanHz * LookupExponentialCurve(cutoff);
}

void TOversampledFilterDspDevice::SetRampSpeeds(float cutoffCoefficient, float step) {
  mCutoff.mCoefficient = cutoffCoefficient;
  mRampA.SetStepSize(step);
  mRampB.SetStepSize(step);
}

void TOversampledFilterDspDevice::SetInertia(float value) {
  const float scaled = 128.0f * value;
  const float squared = scaled * scaled;
  mInertiaSpeed = std::min(squared * squared / 128.0f + 0.00006103515625f, 0.0078125f);
  UpdateRampSpeeds();
}

void TOversampledFilterDspDevice::SetTypeValue(float value, int32_t highest) {
  mType = std::clamp(RoundToInt(value), 0, highest);
}

void TOversampledFilterDspDevice::SelectFactor(int32_t index) {
  mOversampler.mFactor = index;
  if (index != 0) {
    mOversampler.mBuffer.Clear();
    mOversampler.Selected()->Reset();
  }
}

void TOversampledFilterDspDevice::SetOversamplingFactor(int32_t index) {
  if (index < 0 || index > 3) {
    return;
  }
  if (index != mOversampler.mFactor) {
    SelectFactor(index);
  }
  UpdateBypassDelay();
  UpdateRampSpeeds();
  LatencyChangedObservable().Notify(TObservable::kDidChange);
}

void TOversampledFilterDspDevice::SetMaxBlockSize(int frames) {
  if (frames == mOversampler.mMaxBlockSize) {
    return;
  }
  mOversampler.mMaxBlockSize = frames;
  // Sized for the largest factor, so that switching factors later allocates nothing.
  const int32_t factor = mOversampler.mFactor;
  mOversampler.mFactor = 3;
  mOversampler.Prepare();
  SelectFactor(factor);
}

void TOversampledFilterDspDevice::UpdateBypassDelay() {
  const int latency = LatencyInSamples();
  if (latency > 0) {
    // The rings hold the delay already (sized at construction): no allocation.
    mBypassLeft.SetDelay(latency + 1, true);
    mBypassRight.SetDelay(latency + 1, true);
    mBypassDelayed = true;
  } else if (mBypassDelayed) {
    mBypassLeft.Clear();
    mBypassRight.Clear();
    mBypassDelayed = false;
  }
}

bool TOversampledFilterDspDevice::RampsMove(float nextCutoff) const {
  return std::bit_cast<uint32_t>(nextCutoff) != std::bit_cast<uint32_t>(mCutoff.mCurrent) || mRampA.IsRamping() ||
         mRampB.IsRamping();
}

bool TOversampledFilterDspDevice::IsRamping() const { return RampsMove(mCutoff.NextValue()); }

void TOversampledFilterDspDevice::Process(float* left, float* right, int frames) {
  // The work buffer holds the maximum block size: a longer block runs in parts.
  const int most = mOversampler.mMaxBlockSize;
  if (mOversampler.mFactor != 0 && frames > most) {
    if (most <= 0) {
      return;
    }
    for (int done = 0; done < frames; done += most) {
      Process(left + done, right + done, std::min(most, frames - done));
    }
    return;
  }
  mOversampler.mPendingFrames = frames;
  float* workLeft = left;
  float* workRight = right;
  int remaining = frames;
  const int factor = Factor();
  if (mOversampler.mFactor != 0) {
    workLeft = mOversampler.mBuffer.Left();
    workRight = mOversampler.mBuffer.Right();
    mOversampler.Selected()->UpsampleStereo(left, right, workLeft, workRight, frames);
    remaining = factor * frames;
  }
  const double rate = static_cast<double>(factor) * SampleRate();
  const float rampRateFactor = RampRateFactor();
  while (remaining > 0) {
    const float next = mCutoff.NextValueWithFactor(rampRateFactor);
    if (!RampsMove(next)) {
      Configure(CutoffHz(mCutoff.mTarget), mRampA.mTarget, mRampB.mTarget, rate);
      Render(workLeft, workRight, remaining);
      break;
    }
    mCutoff.mCurrent = next;
    mRampA.Advance();
    mRampB.Advance();
    Configure(CutoffHz(mCutoff.mCurrent), mRampA.mCurrent, mRampB.mCurrent, rate);
    const int chunk = std::min(remaining, 8);
    Render(workLeft, workRight, chunk);
    workLeft += chunk;
    workRight += chunk;
    remaining -= chunk;
  }
  if (mOversampler.mFactor != 0) {
    mOversampler.Downsample(left, right);
  }
  mOversampler.mPendingFrames = 0;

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

void TOversampledFilterDspDevice::ProcessBypassed(float* left, float* right, int frames) {
  if (mBypassDelayed) {
    mBypassLeft.Process(left, left, frames);
    mBypassRight.Process(right, right, frames);
  }
}

void TOversampledFilterDspDevice::AdvanceIdle(float*, float*, int frames) {
  const float rampRateFactor = RampRateFactor();
  for (int i = 0; i < frames; ++i) {
    const float next = mCutoff.NextValueWithFactor(rampRateFactor);
    if (!RampsMove(next)) {
      return;
    }
    mCutoff.mCurrent = next;
    mRampA.Advance();
    mRampB.Advance();
  }
}

void TOversampledFilterDspDevice::Reset() {
  ClearModels();
  if (mOversampler.mFactor != 0) {
    mOversampler.mBuffer.Clear();
    mOversampler.Selected()->Reset();
  }
  mBypassLeft.Clear();
  mBypassRight.Clear();
}
