/*
 * Connects the document's mixer EQ parameters to the kernel that does the filtering. Each change
 * reaches OnParameterChanged, which calls either the kernel's immediate setter or its gliding one.
 * The kernel's ramps are registered with the base class, which is told when to snap them. Process
 * only chooses between one channel and both, using the stored input mode.
 */
#include "devices/eq/MixerEqDspDevice.h"

#include "base/core/RelaxedAccess.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/eq/MixerEqDevice.h"

TMixerEqDspDevice::TMixerEqDspDevice(TMixerEqDevice* document)
    : TDspDevice(document, kSleepAtOnce), mpMixerEq(document) {
  mFilter.SetSampleRate(SampleRate());
  const int snap = kSnapOnPlaybackStart | kSnapOnWakeUp;
  // The casts give the list one element type, which the range-based loop needs. A ramp added to
  // the kernel needs an entry here to get the same snapping.
  for (TRampableBase* ramp :
       {static_cast<TRampableBase*>(&mFilter.mHighLeft.mGain), static_cast<TRampableBase*>(&mFilter.mHighRight.mGain),
        static_cast<TRampableBase*>(&mFilter.mMidLeft.mGain), static_cast<TRampableBase*>(&mFilter.mMidRight.mGain),
        static_cast<TRampableBase*>(&mFilter.mMidLeft.mFrequency),
        static_cast<TRampableBase*>(&mFilter.mMidRight.mFrequency),
        static_cast<TRampableBase*>(&mFilter.mMidLeft.mWidth), static_cast<TRampableBase*>(&mFilter.mMidRight.mWidth),
        static_cast<TRampableBase*>(&mFilter.mLowLeft.mGain), static_cast<TRampableBase*>(&mFilter.mLowRight.mGain)}) {
    RegisterRampable(ramp, snap);
  }
  AddParameterNotifier<&TMixerEqDspDevice::OnParameterChanged>(document->mInputMode);
  for (TFilterDeviceParameter* parameter :
       {&document->LowGain(), &document->MidGain(), &document->MidFreq(), &document->MidQ(), &document->HiGain()}) {
    AddParameterNotifier<&TMixerEqDspDevice::OnParameterChanged>(parameter->AudioValue());
  }
}

void TMixerEqDspDevice::RetargetMidBands() {
  TMixerEQ::TMidBand& left = mFilter.mMidLeft;
  TMixerEQ::TMidBand& right = mFilter.mMidRight;
  // Pointers to members let one loop treat the gain, frequency and width ramps alike. If the left
  // targets are 3, 1000 and 0.5, the right set ends up with the same three.
  for (TRampable<float> TMixerEQ::TMidBand::*ramp :
       {&TMixerEQ::TMidBand::mGain, &TMixerEQ::TMidBand::mFrequency, &TMixerEQ::TMidBand::mWidth}) {
    // Copied first, so both calls get the same value whatever SetTarget does to the left ramp.
    const float target = (left.*ramp).mTarget;
    (left.*ramp).SetTarget(target);
    (right.*ramp).SetTarget(target);
  }
}

void TMixerEqDspDevice::OnParameterChanged(TObservable* sender, bool immediately) {
  TMixerEqDevice& document = *mpMixerEq;
  if (sender == &document.mInputMode) {
    // The mode is a plain switch without a ramp, so the immediately flag has no bearing on it.
    mInputMode = LoadRelaxed(document.mInputMode.Value());
    return;
  }
  if (sender == &document.HiGain().AudioValue()) {
    const float gain = document.HiGain().AudioValue().Value();
    immediately ? mFilter.SetHighGainImmediately(gain) : mFilter.SetHighGain(gain);
  } else if (sender == &document.LowGain().AudioValue()) {
    const float gain = document.LowGain().AudioValue().Value();
    immediately ? mFilter.SetLowGainImmediately(gain) : mFilter.SetLowGain(gain);
  } else {
    // The three mid values: set at once, or glide with the other two following the left set.
    using TSetter = void (TMixerEQ::*)(float);
    // Each row ties a parameter to its two setters, so the loop below handles all three in the
    // same way. A new mid parameter needs a row here and a notifier in the constructor.
    const struct {
      TFilterDeviceParameter* mParameter;
      TSetter mImmediately;
      TSetter mGlide;
    } mids[] = {
        {&document.MidGain(), &TMixerEQ::SetMidGainImmediately, &TMixerEQ::SetMidGain},
        {&document.MidFreq(), &TMixerEQ::SetMidFrequencyImmediately, &TMixerEQ::SetMidFrequency},
        {&document.MidQ(), &TMixerEQ::SetMidWidthImmediately, &TMixerEQ::SetMidWidth},
    };
    for (const auto& mid : mids) {
      if (sender == &mid.mParameter->AudioValue()) {
        const float value = mid.mParameter->AudioValue().Value();
        if (immediately) {
          (mFilter.*mid.mImmediately)(value);
        } else {
          (mFilter.*mid.mGlide)(value);
          // Only the gliding path retargets. It must follow the setter, because it reads the left
          // set's targets, including the one just changed.
          RetargetMidBands();
        }
      }
    }
  }
}

void TMixerEqDspDevice::Process(float* left, float* right, int frames) {
  // The single-channel modes pass just one buffer to the kernel, which is why the other channel
  // stays untouched. Any other value falls through to stereo.
  switch (mInputMode) {
    case TMixerEqDevice::kInputLeft:
      mFilter.ProcessMono(left, frames);
      break;
    case TMixerEqDevice::kInputRight:
      mFilter.ProcessMono(right, frames);
      break;
    default:
      mFilter.ProcessStereo(left, right, frames);
      break;
  }
}

void TMixerEqDspDevice::SetSampleRate(int rate) { mFilter.SetSampleRate(rate); }

void TMixerEqDspDevice::Reset() { mFilter.Reset(); }
