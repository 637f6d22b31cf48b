/*
 * Adds a short, swept and filtered delay to the input. Only the input scaled by the amount enters
 * the ring, together with the feedback; the filter bank works on the ring's output, outside the
 * feedback loop. OnParameterChanged offers a change to the base class first and then sets ramp
 * targets, the rate or the phase offset. Process chooses between the ramping and the fixed build
 * of ProcessFrames, which ends by giving the block's wet sums to FinishBlock.
 */
#include "devices/modulation/Flanger2DspDevice.h"

#include "devices/modulation/ModulatedDelayRead.h"
#include "dsp/audio/RampRateFactor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/modulation/Flanger2Device.h"

#include <algorithm>
#include <cmath>

TFlanger2DspDevice::TFlanger2DspDevice(TFlanger2Device* document)
    : TSweptDelayDspDevice(document), mpFlanger(document) {
  // Set before the notifiers are registered, so that it is in place when a rate reaches SetRate.
  mMinimumRate = TFlanger2Device::kMinimumRate;
  mAmount.SetImmediately(1.0f);
  mAmplitude.SetImmediately(20.0f);
  mFeedback.SetImmediately(1.0f);
  mDelay.SetImmediately(1.0f);
  for (TRampable<float>* ramp : {&mAmount, &mAmplitude, &mFeedback, &mDelay}) {
    RegisterRampable(ramp, kSnapOnPlaybackStart | kSnapOnWakeUp);
  }
  for (TFilterDeviceParameter* parameter :
       {&document->Amount(), &document->Rate(), &document->Amplitude(), &document->Feedback(), &document->Delay(),
        &document->Dephase(), static_cast<TFilterDeviceParameter*>(&document->Reset()), &document->FilterType(),
        &document->FilterFreq(), &document->FilterResonance(), &document->FilterDrive()}) {
    AddParameterNotifier<&TFlanger2DspDevice::OnParameterChanged>(parameter->AudioValue());
  }
  TFlanger2DspDevice::SetSampleRate(SampleRate());
  TSweptDelayDspDevice::Reset();
}

// Relative to the largest amplitude, so the scale reaches 1 only there. It follows the target and
// does not wait for the ramp.
float TFlanger2DspDevice::DisplayScale() const { return mAmplitude.mTarget / TFlanger2Device::kMaximumAmplitude; }

void TFlanger2DspDevice::OnParameterChanged(TObservable* sender) {
  // The cast relies on the constructor registering this handler only with audio values of filter
  // device parameters.
  const float value = static_cast<const TFilterDeviceParameter::TParameterAudioFloatObservable*>(sender)->Value();
  if (HandleSweepParameter(sender, value)) {
    return;
  }
  TFlanger2Device& document = *mpFlanger;
  if (sender == &document.Amount().AudioValue()) {
    mAmount.SetTarget(value);
  } else if (sender == &document.Rate().AudioValue()) {
    SetRate(value);
  } else if (sender == &document.Amplitude().AudioValue()) {
    mAmplitude.SetTarget(value);
  } else if (sender == &document.Feedback().AudioValue()) {
    // Kept below 1 in size, because the ring feeds itself and would otherwise not decay.
    mFeedback.SetTarget(std::clamp(value, -kMaximumFeedback, kMaximumFeedback));
  } else if (sender == &document.Delay().AudioValue()) {
    // The square spreads out the short delays: 0.1 gives 1 ms, which is also the ramp's starting
    // value, and 1 gives 100 ms.
    mDelay.SetTarget(100.0f * value * value);
  } else if (sender == &document.Dephase().AudioValue()) {
    SetPhaseOffset(value);
  }
}

void TFlanger2DspDevice::SetSampleRate(int rate) {
  const float sampleRate = static_cast<float>(rate);
  // Twice the widest sweep, 100 ms and the read's margin.
  const int sweep = static_cast<int>(std::ceil(sampleRate * 80.0f / 44100.0f));
  const int longest = static_cast<int>(std::ceil(sampleRate * 100.0f / 1000.0f));
  // At 44.1 kHz this is 4410 + 2 * 80 + 3 = 4573 samples. The longest read with an amplitude of 80
  // is 4410 + 2 + 160 = 4572, so a wider sweep or a longer delay needs a longer ring.
  ResizeLines(longest + 2 * sweep + 3, rate);
}

template <bool kRamping>
void TFlanger2DspDevice::ProcessFrames(float* left, float* right, int frames) {
  const float factor = RampRateFactor();
  const double sampleRate = static_cast<double>(SampleRate());
  float amount = mAmount.mTarget;
  float amplitude = mAmplitude.mTarget;
  float feedback = mFeedback.mTarget;
  float delay = mDelay.mTarget;
  float frequency = mFrequency.mTarget;
  float resonance = mResonance.mTarget;
  float drive = mDrive.mTarget;
  float leftSum = 0.0f;
  float rightSum = 0.0f;
  for (int i = 0; i < frames; ++i) {
    if constexpr (kRamping) {
      // All the ramps move by one step per frame, before their values are used, so the parameters
      // glide together.
      for (TRampable<float>* ramp : {&mAmount, &mAmplitude, &mFeedback, &mDelay, &mFrequency, &mResonance, &mDrive}) {
        ramp->AdvanceWithFactor(factor);
      }
      amount = mAmount.mCurrent;
      amplitude = mAmplitude.mCurrent;
      feedback = mFeedback.mCurrent;
      delay = mDelay.mCurrent;
      frequency = mFrequency.mCurrent;
      resonance = mResonance.mCurrent;
      drive = mDrive.mCurrent;
    }
    const double lfoLeft = NextLeftLfo();
    const double lfoRight = NextRightLfo();
    // The amplitude counts samples at 44.1 kHz, and scaling it keeps the sweep's time the same at
    // other rates: 20 becomes about 43.5 samples at 96 kHz.
    const double swing = static_cast<double>(amplitude) * sampleRate / 44100.0;
    // With 1 ms at 44.1 kHz the base is 46.1, and an amplitude of 20 sweeps the read between 46.1
    // and 86.1 samples.
    const double base = static_cast<double>(delay) * sampleRate * 0.001 + 2.0;
    const double readLeft = ReadModulatedDelay(mLeftLine, (lfoLeft + 1.0) * swing + base);
    // The amount scales only what enters the ring. Turning it down to 0 stops new input, while the
    // sound already in the ring fades by the feedback.
    WriteModulatedDelay(mLeftLine, readLeft * feedback + static_cast<double>(amount * left[i]));
    const double readRight = ReadModulatedDelay(mRightLine, (lfoRight + 1.0) * swing + base);
    WriteModulatedDelay(mRightLine, readRight * feedback + static_cast<double>(amount * right[i]));
    float wetLeft = static_cast<float>(readLeft);
    float wetRight = static_cast<float>(readRight);
    // Filtered after the ring has been written, so the repeats do not pass the filter again on
    // each round.
    mpFilterBank->ProcessSampleLeft(frequency, resonance, drive, &wetLeft);
    mpFilterBank->ProcessSampleRight(frequency, resonance, drive, &wetRight);
    // The input keeps its full level and the wet signal comes on top, so the output can be louder
    // than the input.
    left[i] += wetLeft;
    right[i] += wetRight;
    // Taken after the filter, so the sums describe the wet signal that is really added to the
    // output.
    leftSum += wetLeft;
    rightSum += wetRight;
  }
  FinishBlock(frames, leftSum, rightSum);
}

void TFlanger2DspDevice::Process(float* left, float* right, int frames) {
  // The filter's ramps count as well, since the fixed build would jump straight to their targets.
  const bool ramping = mAmount.IsRamping() || mAmplitude.IsRamping() || mFeedback.IsRamping() || mDelay.IsRamping() ||
                       mFrequency.IsRamping() || mResonance.IsRamping() || mDrive.IsRamping();
  ramping ? ProcessFrames<true>(left, right, frames) : ProcessFrames<false>(left, right, frames);
}
