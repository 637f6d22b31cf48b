/*
 * Runs a feedback delay line tuned to a note. Notifications set the targets of three ramps; note
 * and transpose are stored separately and joined in UpdateDelay, which a rate change also calls.
 * Process takes the ramp values sample by sample, reads the ring, feeds it and blends the result
 * into the buffers. The sums collected on the way decide whether the device reports a ringing
 * tail.
 */
#include "devices/filters/Comb2DspDevice.h"

#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/Comb2Device.h"

#include <algorithm>
#include <cmath>

TComb2DspDevice::TComb2DspDevice(TComb2Device* document)
    : TDspDevice(document, kSleepAfterTwoSeconds), mpComb(document) {
  mMix.SetImmediately(1.0f);
  RegisterRampable(&mDelay, kSnapOnPlaybackStart);
  RegisterRampable(&mFeedback, kSnapOnPlaybackStart);
  // Only the mix snaps on waking: AdvanceIdle steps the delay and the feedback but leaves the mix
  // where it was.
  RegisterRampable(&mMix, kSnapOnPlaybackStart | kSnapOnWakeUp);
  for (TFilterDeviceParameter* parameter : {&document->Note(), &document->Transpose(), &document->Feedback(),
                                            &document->Inertia(), &document->DryWet()}) {
    AddParameterNotifier<&TComb2DspDevice::OnParameterChanged>(parameter->AudioValue());
  }
}

float TComb2DspDevice::DelayForNote(float note, int sampleRate) {
  const float lowest = std::max(1.0f, note);
  // Note 69 is 440 Hz, so at 44100 Hz the delay is about 100.2 samples. The limit below matters
  // for low notes at high rates: note 1 at 192000 Hz would need about 22166 samples.
  const double delay = static_cast<double>(sampleRate) * std::exp2(-(static_cast<double>(lowest) - 69.0) / 12.0) / 440.0;
  return static_cast<float>(std::clamp(delay, 0.0, static_cast<double>(TCombRing::kMaxDelay)));
}

void TComb2DspDevice::UpdateDelay() {
  mDelay.SetTarget(DelayForNote(static_cast<float>(mNote) + mTranspose, SampleRate()));
}

void TComb2DspDevice::OnParameterChanged(TObservable* sender) {
  TComb2Device& document = *mpComb;
  if (sender == &document.Note().AudioValue()) {
    // Whole notes only; automation beyond the range cannot leave the int's range.
    mNote = static_cast<int32_t>(std::clamp(document.Note().AudioValue().Value(), -1000.0f, 1000.0f));
    UpdateDelay();
  } else if (sender == &document.Transpose().AudioValue()) {
    mTranspose = document.Transpose().AudioValue().Value();
    UpdateDelay();
  } else if (sender == &document.Feedback().AudioValue()) {
    // A Feedback of 1 still loses 1% per round trip, so the comb dies away.
    mFeedback.SetTarget(0.99f * document.Feedback().AudioValue().Value());
  } else if (sender == &document.Inertia().AudioValue()) {
    const float coefficient = CombInertiaCoefficient(document.Inertia().AudioValue().Value());
    mDelay.mCoefficient = coefficient;
    mFeedback.mCoefficient = coefficient;
  } else if (sender == &document.DryWet().AudioValue()) {
    mMix.SetTarget(document.DryWet().AudioValue().Value());
  }
}

void TComb2DspDevice::Process(float* left, float* right, int frames) {
  // One flag covers all three ramps and is taken once per block; if only the mix moves, the other
  // two are stepped as well.
  const bool moving = mDelay.IsRamping() || mFeedback.IsRamping() || mMix.IsRamping();
  const float factor = RampRateFactor();
  mRing.ClearSums();
  for (int i = 0; i < frames; ++i) {
    if (moving) {
      mDelay.AdvanceWithFactor(factor);
      mFeedback.AdvanceWithFactor(factor);
      mMix.AdvanceWithFactor(factor);
    }
    const float delay = moving ? mDelay.mCurrent : mDelay.mTarget;
    const float feedback = moving ? mFeedback.mCurrent : mFeedback.mTarget;
    const float mix = moving ? mMix.mCurrent : mMix.mTarget;
    float delayedLeft = 0.0f;
    float delayedRight = 0.0f;
    // Must come before Write, which needs the delayed frame and moves the position; reading
    // afterwards would shorten the delay by one sample.
    mRing.Read(delay, delayedLeft, delayedRight);
    // Uses the input before the next lines overwrite it, so the mix never enters the feedback
    // loop.
    mRing.Write(delayedLeft * feedback + left[i], delayedRight * feedback + right[i]);
    left[i] = (1.0f - mix) * left[i] + mix * delayedLeft;
    right[i] = (1.0f - mix) * right[i] + mix * delayedRight;
    mRing.AddToSums(delayedLeft, delayedRight);
  }
  if (mRing.SumsRing()) {
    SetTailRinging();
  }
}

void TComb2DspDevice::AdvanceIdle(float* left, float* right, int frames) {
  // Leaves the buffers alone and stops early once both glides have arrived.
  for (int i = 0; i < frames && IsRamping(); ++i) {
    mDelay.Advance();
    mFeedback.Advance();
  }
}

bool TComb2DspDevice::IsRamping() const { return mDelay.IsRamping() || mFeedback.IsRamping(); }

// The argument is not used: UpdateDelay asks SampleRate(), which must already return the new rate
// here.
void TComb2DspDevice::SetSampleRate(int rate) { UpdateDelay(); }

void TComb2DspDevice::Reset() { mRing.Reset(); }
