/*
 * Turns parameter changes into ready-made numbers and runs hold, noise, quantiser and mix from
 * them for each frame. OnParameterChanged does the costly conversions, so Process works on plain
 * stored values and a change takes effect without a glide. The hold period depends on both quality
 * and sample rate, so UpdateHoldPeriod serves either change and works from the stored quality.
 */
#include "devices/distortion/LofiDspDevice.h"

#include "dsp/DspRounding.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/distortion/LofiDevice.h"

#include <cmath>

namespace {

constexpr float kLofiNoiseScale = 16384.0f;

}  // namespace

TLofiDspDevice::TLofiDspDevice(TLofiDevice* document) : TLofiDspDeviceBase(document), mpLofi(document) {
  for (TFilterDeviceParameter* parameter : {&document->BitCrunsh(), &document->Quality(), &document->Noise(),
                                            &document->WetOut(), &document->DryOut(), &document->Interpolate()}) {
    AddParameterNotifier<&TLofiDspDevice::OnParameterChanged>(parameter->AudioValue());
  }
}

// The sender is cast before it is identified, so only float audio values may be registered with
// this handler.
void TLofiDspDevice::OnParameterChanged(TObservable* sender) {
  TLofiDevice& document = *mpLofi;
  const float value = static_cast<const TFilterDeviceParameter::TParameterAudioFloatObservable*>(sender)->Value();
  if (sender == &document.BitCrunsh().AudioValue()) {
    // In sample units, 16 bits give a step of 1 and 8 bits a step of 256.
    mStep = std::pow(2.0f, 16.0f - value);
  } else if (sender == &document.Quality().AudioValue()) {
    mQuality = value;
    UpdateHoldPeriod();
  } else if (sender == &document.Noise().AudioValue()) {
    mNoiseAmount = value * 200.0f;
  } else if (sender == &document.WetOut().AudioValue()) {
    mWet = value * 0.01f;
  } else if (sender == &document.DryOut().AudioValue()) {
    mDry = value * 0.01f;
  } else if (sender == &document.Interpolate().AudioValue()) {
    mSmooth = value > 0.5f;
  }
}

void TLofiDspDevice::UpdateHoldPeriod() {
  if (mQuality > 0.0f) {
    const float samples = static_cast<float>(SampleRate()) / 44100.0f * (1.0f / mQuality);
    // A quality above 2 from an old file would round to a period of 0, whose wrap is no number:
    // such a device captures every sample.
    const int period = RoundToInt(samples);
    mHold.mPeriod = period >= 1 ? period : 1.0;
  } else {
    mHold.mPeriod = kEndlessHoldPeriod;
  }
}

void TLofiDspDevice::Process(float* left, float* right, int frames) {
  const float step = mStep;
  for (int i = 0; i < frames; ++i) {
    const float l = left[i];
    const float r = right[i];
    const float dryLeft = mDry * l;
    const float dryRight = mDry * r;
    float wetLeft;
    float wetRight;
    // Call this exactly once per frame: it moves the hold phase as well as testing it.
    if (mHold.Advance()) {
      mHold.mHeldLeft = l;
      mHold.mHeldRight = r;
      const float uLeft = mRandom.Draw();
      const float uRight = mRandom.Draw();
      mNoiseLeft = (uLeft - 0.5f) * mNoiseAmount;
      mNoiseRight = (uRight - 0.5f) * mNoiseAmount;
      wetLeft = l + l * mNoiseLeft / kLofiNoiseScale;
      wetRight = r + r * mNoiseRight / kLofiNoiseScale;
    } else if (mSmooth) {
      // Input 100 and held 50 give 0.4 * 150 + 0.2 * 100 = 80. The noise scales with the dry part,
      // so a dry gain of 0 leaves none here.
      wetLeft = 0.4f * (l + mHold.mHeldLeft) + 0.2f * l + dryLeft * mNoiseLeft / kLofiNoiseScale;
      wetRight = 0.4f * (r + mHold.mHeldRight) + 0.2f * r + dryRight * mNoiseRight / kLofiNoiseScale;
    } else {
      wetLeft = mHold.mHeldLeft + mHold.mHeldLeft * mNoiseLeft / kLofiNoiseScale;
      wetRight = mHold.mHeldRight + mHold.mHeldRight * mNoiseRight / kLofiNoiseScale;
    }
    // With a step of 256, a wet value of 1000 is 3.9 steps, rounds to 4 and becomes 1024. The dry
    // part is added after the rounding and keeps its resolution.
    left[i] = static_cast<float>(RoundToInt(wetLeft / step)) * step * mWet + dryLeft;
    right[i] = static_cast<float>(RoundToInt(wetRight / step)) * step * mWet + dryRight;
  }
}
