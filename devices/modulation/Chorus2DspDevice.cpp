/*
 * Runs a modulated delay with feedback for each channel. Parameter changes arrive in
 * OnParameterChanged, which sets ramp targets or passes rate, phase and filter settings to the
 * base class. Process then picks one of two builds of ProcessFrames, depending on whether a ramp
 * is moving. Per frame the order is filter, LFO, ring read, ring write, mix, and FinishBlock gets
 * the block's wet sums. SetSampleRate has to run before processing, because it sets both the ring
 * length and the sweep scale.
 */
#include "devices/modulation/Chorus2DspDevice.h"

#include "devices/modulation/ModulatedDelayRead.h"
#include "dsp/audio/RampRateFactor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/modulation/Chorus2Device.h"

#include <algorithm>
#include <cmath>

TChorus2DspDevice::TChorus2DspDevice(TChorus2Device* document) : TSweptDelayDspDevice(document), mpChorus(document) {
  mDepth.SetImmediately(1.0f);
  mFeedback.SetImmediately(0.2f);
  mDelay.SetImmediately(0.0f);
  mDryWet.SetImmediately(1.0f);
  for (TRampable<float>* ramp : {&mDepth, &mFeedback, &mDelay, &mDryWet}) {
    RegisterRampable(ramp, kSnapOnPlaybackStart | kSnapOnWakeUp);
  }
  // Dry/Wet comes last.
  for (TFilterDeviceParameter* parameter :
       {&document->Rate(), &document->Depth(), &document->Feedback(), &document->Delay(), &document->Dephase(),
        static_cast<TFilterDeviceParameter*>(&document->Reset()), &document->FilterType(), &document->FilterFreq(),
        &document->FilterResonance(), &document->FilterDrive(), &document->DryWetMix()}) {
    AddParameterNotifier<&TChorus2DspDevice::OnParameterChanged>(parameter->AudioValue());
  }
  // The class is named because a virtual call in a constructor would not reach a further derived
  // override anyway.
  TChorus2DspDevice::SetSampleRate(SampleRate());
  TSweptDelayDspDevice::Reset();
}

void TChorus2DspDevice::OnParameterChanged(TObservable* sender) {
  const float value = static_cast<const TFilterDeviceParameter::TParameterAudioFloatObservable*>(sender)->Value();
  // The base gets the first look. Reset and the filter parameters have no branch below, so only
  // the base can act on them.
  if (HandleSweepParameter(sender, value)) {
    return;
  }
  TChorus2Device& document = *mpChorus;
  if (sender == &document.Rate().AudioValue()) {
    SetRate(value);
  } else if (sender == &document.Depth().AudioValue()) {
    mDepth.SetTarget(value);
  } else if (sender == &document.Feedback().AudioValue()) {
    // A loop gain below 1 in size lets the repeats die away instead of building up.
    mFeedback.SetTarget(std::clamp(value, -kMaximumFeedback, kMaximumFeedback));
  } else if (sender == &document.Delay().AudioValue()) {
    // The square gives finer control over short delays: 0.5 sets 25 ms, 1 sets 100 ms.
    mDelay.SetTarget(100.0f * value * value);
  } else if (sender == &document.DryWetMix().AudioValue()) {
    mDryWet.SetTarget(value);
  } else if (sender == &document.Dephase().AudioValue()) {
    SetPhaseOffset(value);
  }
}

void TChorus2DspDevice::SetSampleRate(int rate) {
  // Set first, as the ring length below is derived from it. At 48 kHz the scale is about 278.6
  // samples, the same 5.8 ms as 256 samples at 44.1 kHz.
  mSweepScale = static_cast<double>(rate) / 44100.0 * 256.0;
  // 100 ms, twice the widest sweep and the read's margin.
  const int length = static_cast<int>(std::ceil(static_cast<double>(static_cast<float>(rate) * 100.0f) / 1000.0)) +
                     2 * static_cast<int>(std::ceil(mSweepScale)) + 3;
  ResizeLines(length, rate);
}

template <bool kRamping>
void TChorus2DspDevice::ProcessFrames(float* left, float* right, int frames) {
  const float factor = RampRateFactor();
  const float sampleRate = static_cast<float>(SampleRate());
  // The targets hold for the whole block when nothing ramps; otherwise the current values replace
  // them in every frame.
  float frequency = mFrequency.mTarget;
  float resonance = mResonance.mTarget;
  float drive = mDrive.mTarget;
  float feedback = mFeedback.mTarget;
  float depth = mDepth.mTarget;
  float delay = mDelay.mTarget;
  float dryWet = mDryWet.mTarget;
  float leftSum = 0.0f;
  float rightSum = 0.0f;
  for (int i = 0; i < frames; ++i) {
    if constexpr (kRamping) {
      for (TRampable<float>* ramp : {&mDepth, &mFeedback, &mDelay, &mDryWet, &mResonance, &mFrequency, &mDrive}) {
        ramp->AdvanceWithFactor(factor);
      }
      frequency = mFrequency.mCurrent;
      resonance = mResonance.mCurrent;
      drive = mDrive.mCurrent;
      feedback = mFeedback.mCurrent;
      depth = mDepth.mCurrent;
      delay = mDelay.mCurrent;
      dryWet = mDryWet.mCurrent;
    }
    const float dryLeft = left[i];
    const float dryRight = right[i];
    // Copies, because the filter works in place and the dry part of the mix needs the unfiltered
    // input.
    float filteredLeft = dryLeft;
    float filteredRight = dryRight;
    mpFilterBank->ProcessSampleLeft(frequency, resonance, drive, &filteredLeft);
    mpFilterBank->ProcessSampleRight(frequency, resonance, drive, &filteredRight);
    const double lfoLeft = NextLeftLfo();
    const double lfoRight = NextRightLfo();
    // The added 2 keeps the read behind the write position even with no delay and the LFO at -1.
    // With 25 ms at 44.1 kHz the base is 1104.5, and a full depth sweeps the read from there to
    // 1616.5 samples.
    const double base = static_cast<double>(sampleRate * delay * 0.001f) + 2.0;
    const double swing = static_cast<double>(depth) * mSweepScale;
    const double wetLeft = ReadModulatedDelay(mLeftLine, (lfoLeft + 1.0) * swing + base);
    const double wetRight = ReadModulatedDelay(mRightLine, (lfoRight + 1.0) * swing + base);
    // Written after the read, so the feedback uses the sample just read in this frame.
    WriteModulatedDelay(mLeftLine, wetLeft * feedback + filteredLeft);
    WriteModulatedDelay(mRightLine, wetRight * feedback + filteredRight);
    const float outLeft = static_cast<float>(wetLeft);
    const float outRight = static_cast<float>(wetRight);
    left[i] = (1.0f - dryWet) * dryLeft + dryWet * outLeft;
    right[i] = (1.0f - dryWet) * dryRight + dryWet * outRight;
    // The sums take the wet signal before Dry/Wet scales it, so a tail in the ring still counts
    // when the mix is fully dry.
    leftSum += outLeft;
    rightSum += outRight;
  }
  FinishBlock(frames, leftSum, rightSum);
}

void TChorus2DspDevice::Process(float* left, float* right, int frames) {
  // One moving ramp is enough to send the whole block through the ramping build. The list must
  // match the ramps that ProcessFrames advances, or a change of an omitted one would jump.
  const bool ramping = mDepth.IsRamping() || mFeedback.IsRamping() || mDelay.IsRamping() || mDryWet.IsRamping() ||
                       mResonance.IsRamping() || mFrequency.IsRamping() || mDrive.IsRamping();
  ramping ? ProcessFrames<true>(left, right, frames) : ProcessFrames<false>(left, right, frames);
}
