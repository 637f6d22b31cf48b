/*
 * Runs each channel in place through its own TVelkoVerb, with no signal passing between the two
 * sides here. Parameter notifications turn float values into limited whole numbers where the
 * engine takes an integer, and hand the same setting to both engines so the sides stay matched.
 * Process then uses the output sum of each engine to decide whether the device reports a ringing
 * tail.
 */
#include "devices/delay_reverb/Reverb2DspDevice.h"

#include "devices/delay_reverb/VelkoVerb.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/delay_reverb/Reverb2Device.h"

#include <cmath>

namespace {

// Output sums beyond this keep the device awake.
constexpr float kReverb2SignalSum = 2.5f;
constexpr float kReverb2LongestPreDelay = 249.0f;

// NaN fails both comparisons, so it needs its own test. The sum is signed, hence the two limits;
// exactly 2.5 does not count as output.
bool Reverb2SumShowsOutput(float sum) {
  return std::isnan(sum) || sum > kReverb2SignalSum || sum < -kReverb2SignalSum;
}

// The whole part of the value inside minimum .. maximum; a value that is no number gives the
// minimum.
int Reverb2Whole(float value, float minimum, float maximum) {
  if (!(value >= minimum)) {
    return static_cast<int>(minimum);
  }
  // The upper limit is applied before the conversion, which is undefined for floats beyond the int
  // range. For 10 to 5000, 10.7 gives 10 and 6000 gives 5000.
  return static_cast<int>(value > maximum ? maximum : value);
}

}  // namespace

// Both engines exist before the first notifier is attached, because OnParameterChanged uses them
// without a check.
TReverb2DspDevice::TReverb2DspDevice(TReverb2Device* document)
    : TDspDevice(document, kSleepAfterTwoSeconds),
      mpReverb(document),
      mpLeft(new TVelkoVerb(SampleRate())),
      mpRight(new TVelkoVerb(SampleRate())) {
  for (TFilterDeviceParameter* parameter : {&document->Duration(), &document->LPFilter(), &document->PreDelay(),
                                            &document->DryMix(), &document->Send()}) {
    AddParameterNotifier<&TReverb2DspDevice::OnParameterChanged>(parameter->AudioValue());
  }
  AddParameterNotifier<&TReverb2DspDevice::OnParameterChanged>(document->mQualitySetup);
}

// The observer part detaches the notifiers.
TReverb2DspDevice::~TReverb2DspDevice() = default;

void TReverb2DspDevice::OnParameterChanged(TObservable* sender) {
  TReverb2Device& document = *mpReverb;
  if (sender == &document.Duration().AudioValue()) {
    // The engines limit the index to their 100-entry gain tables.
    const int index = Reverb2Whole(document.Duration().AudioValue().Value(), 0.0f, 99.0f);
    mpLeft->SetReverbTime(index);
    mpRight->SetReverbTime(index);
  } else if (sender == &document.LPFilter().AudioValue()) {
    const int frequency = Reverb2Whole(document.LPFilter().AudioValue().Value(), 10.0f, 5000.0f);
    mpLeft->SetLowpass(frequency);
    mpRight->SetLowpass(frequency);
  } else if (sender == &document.PreDelay().AudioValue()) {
    SetPredelay(Reverb2Whole(document.PreDelay().AudioValue().Value(), 0.0f, kReverb2LongestPreDelay));
  } else if (sender == &document.DryMix().AudioValue()) {
    SetDryGain(document.DryMix().AudioValue().Value());
  } else if (sender == &document.Send().AudioValue()) {
    SetWetGain(document.Send().AudioValue().Value());
  } else if (sender == &document.mQualitySetup) {
    // Quality is the one setting that also passes the side, 0 for left and 1 for right.
    const int quality = document.mQualitySetup.Value();
    mpLeft->SetQuality(quality, 0);
    mpRight->SetQuality(quality, 1);
  }
}

void TReverb2DspDevice::SetPredelay(int ms) {
  // Limited again for callers that do not come through the parameter: 400 gives 249 and -5 gives
  // 0.
  const int limited = Reverb2Whole(static_cast<float>(ms), 0.0f, kReverb2LongestPreDelay);
  mpLeft->SetPreDelay(limited);
  mpRight->SetPreDelay(limited);
}

void TReverb2DspDevice::SetDryGain(float gain) {
  mpLeft->SetDry(gain);
  mpRight->SetDry(gain);
}

void TReverb2DspDevice::SetWetGain(float gain) {
  mpLeft->SetWet(gain);
  mpRight->SetWet(gain);
}

void TReverb2DspDevice::SetSampleRate(int rate) {
  mpLeft->SetSampleRate(rate);
  mpRight->SetSampleRate(rate);
}

void TReverb2DspDevice::Reset() {
  // Hands each engine its own current rate, so the reset relies on SetSampleRate clearing the
  // engine even when the rate stays the same.
  mpLeft->SetSampleRate(mpLeft->SampleRate());
  mpRight->SetSampleRate(mpRight->SampleRate());
}

void TReverb2DspDevice::Process(float* left, float* right, int frames) {
  float sumLeft = 0.0f;
  float sumRight = 0.0f;
  mpLeft->Process(left, frames, sumLeft);
  mpRight->Process(right, frames, sumRight);
  // Both engines have run by now, so the short-circuit can skip only the second test, not the
  // right channel's processing.
  if (Reverb2SumShowsOutput(sumLeft) || Reverb2SumShowsOutput(sumRight)) {
    SetTailRinging();
  }
}
