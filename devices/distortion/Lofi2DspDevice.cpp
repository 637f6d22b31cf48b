/*
 * Lowers the sample rate and bit depth of the signal: a hold counter decides when a new input
 * sample is captured, noise modulates it, and the result is rounded to a step before the wet and
 * dry mix. Notifications set the step, the hold period and the targets of three ramps. Process and
 * AdvanceIdle both move those ramps through RampsMove and AdvanceRamps, so they go on while the
 * device idles.
 */
#include "devices/distortion/Lofi2DspDevice.h"

#include "devices/distortion/RampStep.h"
#include "dsp/DspRounding.h"
#include "dsp/audio/RampRateFactor.h"
#include "dsp/converters/Lof2RateValueConverter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/distortion/Lofi2Device.h"

#include <algorithm>
#include <cmath>

TLofi2DspDevice::TLofi2DspDevice(TLofi2Device* document) : TLofiDspDeviceBase(document), mpLofi(document) {
  for (TRampable<float>* ramp : {&mWet, &mDry, &mNoise}) {
    ramp->mCoefficient = 0.00390625f;
    ramp->SetImmediately(0.0f);
  }
  RegisterRampable(&mDry, kSnapOnPlaybackStart);
  RegisterRampable(&mWet, kSnapOnPlaybackStart);
  RegisterRampable(&mNoise, kSnapOnPlaybackStart);
  for (TFilterDeviceParameter* parameter : {&document->Bits(), &document->Rate(), &document->Noise(),
                                            &document->WetOut(), &document->DryOut(), &document->Interpolate()}) {
    AddParameterNotifier<&TLofi2DspDevice::OnParameterChanged>(parameter->AudioValue());
  }
}

void TLofi2DspDevice::OnParameterChanged(TObservable* sender) {
  TLofi2Device& document = *mpLofi;
  const float value = static_cast<const TFilterDeviceParameter::TParameterAudioFloatObservable*>(sender)->Value();
  if (sender == &document.Bits().AudioValue()) {
    // The factor is 32767 / 65536, so the step is 32767 / 2^bits: about 0.5 at 16 bits, 128 at 8
    // bits and 16383.5 at 1 bit.
    mStep = static_cast<float>(std::pow(2.0, 16.0 - static_cast<double>(value)) * 0.4999847412109375);
  } else if (sender == &document.Rate().AudioValue()) {
    mRate = value;
    UpdateHoldPeriod();
  } else if (sender == &document.Noise().AudioValue()) {
    mNoise.SetTarget(value);
  } else if (sender == &document.WetOut().AudioValue()) {
    mWet.SetTarget(value);
  } else if (sender == &document.DryOut().AudioValue()) {
    mDry.SetTarget(value);
  } else if (sender == &document.Interpolate().AudioValue()) {
    mSmooth = value > 0.5f;
  }
}

void TLofi2DspDevice::UpdateHoldPeriod() {
  // The lower bound, 40 / 44100, keeps the division below from reaching zero. At 44100 Hz a hold
  // rate of 0.5 gives a period of 3, and the bound gives 1103.5.
  const double rate = std::max(TLof2RateValueConverter::HoldRate(mRate), 0.0009070294784580499);
  const float rateOf44100 = static_cast<float>(SampleRate()) * 2.2675736545352265e-05f;
  mHold.mPeriod = static_cast<double>(rateOf44100) / rate + 1.0;
}

// One moving ramp is enough to step all three together.
bool TLofi2DspDevice::RampsMove(float factor) const {
  return RampMovesOneStep(mDry, factor) || RampMovesOneStep(mWet, factor) || RampMovesOneStep(mNoise, factor);
}

void TLofi2DspDevice::AdvanceRamps(float factor) {
  mDry.AdvanceWithFactor(factor);
  mWet.AdvanceWithFactor(factor);
  mNoise.AdvanceWithFactor(factor);
}

void TLofi2DspDevice::Process(float* left, float* right, int frames) {
  if (frames <= 0) {
    return;
  }
  const float factor = RampRateFactor();
  bool moving = true;
  const double step = mStep;
  for (int i = 0; i < frames; ++i) {
    double dry;
    double wet;
    double noise;
    if (moving && RampsMove(factor)) {
      AdvanceRamps(factor);
      dry = mDry.mCurrent;
      wet = mWet.mCurrent;
      noise = mNoise.mCurrent;
    } else {
      // Once the ramps rest, the remaining samples of the block skip the test and read the
      // targets.
      moving = false;
      dry = mDry.mTarget;
      wet = mWet.mTarget;
      noise = mNoise.mTarget;
    }
    const double l = left[i];
    const double r = right[i];
    const double dryLeft = dry * l;
    const double dryRight = dry * r;
    double wetLeft;
    double wetRight;
    if (mHold.Advance()) {
      mHold.mHeldLeft = left[i];
      mHold.mHeldRight = right[i];
      const double uLeft = mRandom.Draw();
      const double uRight = mRandom.Draw();
      // Drawn only on a capture and kept until the next, so the noise steps with the held sample.
      // It scales the signal and leaves silence silent: at noise 1 a draw of 0.75 gives 4096,
      // which makes the sample 1.25 times as large.
      mNoiseLeft = static_cast<float>((uLeft - 0.5) * noise * 16384.0);
      mNoiseRight = static_cast<float>((uRight - 0.5) * noise * 16384.0);
      wetLeft = l + l * mNoiseLeft / 16384.0;
      wetRight = r + r * mNoiseRight / 16384.0;
    } else if (mSmooth) {
      // Between captures this follows the live input, 0.8 of it plus 0.4 of the held sample. The
      // noise term is scaled by the dry level here, so it vanishes when dry is 0.
      wetLeft = 0.4 * (l + mHold.mHeldLeft) + 0.4 * l + dryLeft * mNoiseLeft / 16384.0;
      wetRight = 0.4 * (r + mHold.mHeldRight) + 0.4 * r + dryRight * mNoiseRight / 16384.0;
    } else {
      wetLeft = mHold.mHeldLeft + mHold.mHeldLeft * static_cast<double>(mNoiseLeft) / 16384.0;
      wetRight = mHold.mHeldRight + mHold.mHeldRight * static_cast<double>(mNoiseRight) / 16384.0;
    }
    // Rounding comes before the wet gain, so the level does not shift the steps. At 8 bits 1000 /
    // 127.996 rounds to 8 and gives about 1024; the dry part is added unrounded.
    left[i] = static_cast<float>(RoundToInt(wetLeft / step) * step * wet + dryLeft);
    right[i] = static_cast<float>(RoundToInt(wetRight / step) * step * wet + dryRight);
  }
}

void TLofi2DspDevice::AdvanceIdle(float* left, float* right, int frames) {
  TLofiDspDeviceBase::AdvanceIdle(left, right, frames);
  const float factor = RampRateFactor();
  // Takes as many ramp steps as Process would for these frames, and ends early once all three
  // rest.
  for (int i = 0; i < frames && RampsMove(factor); ++i) {
    AdvanceRamps(factor);
  }
}
