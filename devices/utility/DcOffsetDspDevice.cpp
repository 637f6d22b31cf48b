/*
 * Adds a gliding offset to both channels or, with Auto DC on, hands the block to a DC blocker.
 * Parameter changes arrive in OnParameterChanged, which stores a ramp target or the switch, and
 * Process picks its path from these at the start of a block.
 */
#include "devices/utility/DcOffsetDspDevice.h"

#include "dsp/audio/RampRateFactor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/utility/DcOffsetDevice.h"

TDcOffsetDspDevice::TDcOffsetDspDevice(TDcOffsetDevice* document)
    : TDspDevice(document, kSleepAtOnce), mpDcOffset(document) {
  mOffset.mCoefficient = 1.0f / 256.0f;
  mOffset.SetImmediately(0.0f);
  RegisterRampable(&mOffset, kSnapOnPlaybackStart | kSnapOnWakeUp);
  mBlocker.Reset();
  SetSampleRate(SampleRate());
  AddParameterNotifiers<&TDcOffsetDspDevice::OnParameterChanged>(
      {&document->Offset().AudioValue(), &document->AutoDc().AudioValue()});
}

void TDcOffsetDspDevice::OnParameterChanged(TObservable* sender) {
  if (sender == &mpDcOffset->Offset().AudioValue()) {
    mOffset.SetTarget(mpDcOffset->Offset().AudioValue().Value());
  } else if (sender == &mpDcOffset->AutoDc().AudioValue()) {
    // The switch arrives as a float, so values above 0.5 count as on.
    mAutoDc = mpDcOffset->AutoDc().AudioValue().Value() > 0.5f;
  }
}

void TDcOffsetDspDevice::SetSampleRate(int rate) {
  // Mode 1 is the 5 Hz pole; a rate not yet known leaves the pole as it is.
  if (rate > 0) {
    mBlocker.SetCutoff(static_cast<double>(rate), 1);
  }
}

void TDcOffsetDspDevice::Reset() { mBlocker.Reset(); }

void TDcOffsetDspDevice::Process(float* left, float* right, int frames) {
  if (mAutoDc) {
    mBlocker.ProcessStereo(left, right, frames);
    return;
  }
  // At rest one constant serves the whole block and the ramp is not advanced.
  if (!mOffset.IsRamping()) {
    const float offset = mOffset.mCurrent;
    for (int i = 0; i < frames; ++i) {
      left[i] += offset;
    }
    for (int i = 0; i < frames; ++i) {
      right[i] += offset;
    }
    return;
  }
  const float factor = RampRateFactor();
  for (int i = 0; i < frames; ++i) {
    // One advance per frame, before both additions, gives left and right the same offset.
    mOffset.AdvanceWithFactor(factor);
    left[i] += mOffset.mCurrent;
    right[i] += mOffset.mCurrent;
  }
}
