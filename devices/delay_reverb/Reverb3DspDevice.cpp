/*
 * Connects nine document parameters to one reverb engine and reports whether the engine still
 * sounds. Control arrives through the notifiers added in the constructor: OnParameterChanged finds
 * the sender and passes its current value to the matching engine setter. Audio goes through
 * Process, which lets the engine overwrite the block and then judges the two output sums. Rate
 * changes and resets go straight to the engine, which holds all the reverb state.
 */
#include "devices/delay_reverb/Reverb3DspDevice.h"

#include "devices/delay_reverb/VelkoVerb2.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/delay_reverb/Reverb3Device.h"

#include <cmath>

namespace {

// Output sums beyond this keep the device awake.
constexpr float kReverb3SignalSum = 2.5f;

// The explicit test for a sum that is no number is needed because both comparisons would be false
// for it.
bool Reverb3SumShowsOutput(float sum) {
  return std::isnan(sum) || sum > kReverb3SignalSum || sum < -kReverb3SignalSum;
}

}  // namespace

// The registered ramps are reached inside the engine, so mpEngine must keep the same object while
// the device lives.
TReverb3DspDevice::TReverb3DspDevice(TReverb3Device* document)
    : TDspDevice(document, kSleepAfterTwoSeconds), mpReverb(document), mpEngine(new TVelkoVerb2(SampleRate())) {
  TVelkoVerb2& engine = *mpEngine;
  RegisterRampable(&engine.LeftPanGain(), kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&engine.RightPanGain(), kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&engine.DryGain(), kSnapOnPlaybackStart | kSnapOnWakeUp);
  RegisterRampable(&engine.WetGain(), kSnapOnPlaybackStart | kSnapOnWakeUp);
  for (TFilterDeviceParameter* parameter :
       {&document->Duration(), &document->PreDelay(), &document->LowCut(), &document->LowGain(), &document->Color(),
        &document->Width(), &document->Pan(), &document->WetMix(), &document->DryMix()}) {
    AddParameterNotifier<&TReverb3DspDevice::OnParameterChanged>(parameter->AudioValue());
  }
}

// The observer part detaches the notifiers.
TReverb3DspDevice::~TReverb3DspDevice() = default;

// The sender is recognised by the address of its audio value. A new parameter needs a notifier in
// the constructor and a branch here, or its changes have no effect.
void TReverb3DspDevice::OnParameterChanged(TObservable* sender) {
  TReverb3Device& document = *mpReverb;
  TVelkoVerb2& engine = *mpEngine;
  const auto is = [sender](TFilterDeviceParameter& parameter) { return sender == &parameter.AudioValue(); };
  const auto value = [](TFilterDeviceParameter& parameter) { return parameter.AudioValue().Value(); };
  if (is(document.Duration())) {
    engine.SetDecayIndex(value(document.Duration()));
  } else if (is(document.PreDelay())) {
    engine.SetPreDelay(value(document.PreDelay()));
  } else if (is(document.LowCut())) {
    engine.SetLowpassIndex(value(document.LowCut()));
  } else if (is(document.LowGain())) {
    engine.SetLowGain(value(document.LowGain()));
  } else if (is(document.Color())) {
    engine.SetColor(value(document.Color()));
  } else if (is(document.Width())) {
    engine.SetWidth(value(document.Width()));
  } else if (is(document.Pan())) {
    engine.SetPan(value(document.Pan()));
  } else if (is(document.WetMix())) {
    engine.SetWetGain(value(document.WetMix()));
  } else if (is(document.DryMix())) {
    engine.SetDryGain(value(document.DryMix()));
  }
}

void TReverb3DspDevice::Process(float* left, float* right, int frames) {
  // The engine adds to these sums, so they start at zero for each block.
  float sumLeft = 0.0f;
  float sumRight = 0.0f;
  mpEngine->Process(left, right, frames, sumLeft, sumRight);
  if (Reverb3SumShowsOutput(sumLeft) || Reverb3SumShowsOutput(sumRight)) {
    SetTailRinging();
  }
}

void TReverb3DspDevice::SetSampleRate(int rate) { mpEngine->SetSampleRate(rate); }

void TReverb3DspDevice::Reset() { mpEngine->Clear(); }
