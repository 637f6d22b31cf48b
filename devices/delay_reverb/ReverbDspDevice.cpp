/*
 * Passes five document parameters to one room reverb and reports whether that room still sounds.
 * OnParameterChanged stores a changed value in the room, and Process runs the room over the block
 * and keeps the device awake while either channel's sum is large enough. Reset only empties the
 * room, so its settings survive.
 */
#include "devices/delay_reverb/ReverbDspDevice.h"

#include "devices/delay_reverb/ReverbImpl.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/delay_reverb/ReverbDevice.h"

#include <cmath>

namespace {

// Output sums beyond this keep the device awake.
constexpr float kReverbSignalSum = 2.5f;

bool ReverbSumShowsOutput(float sum) { return std::isnan(sum) || sum > kReverbSignalSum || sum < -kReverbSignalSum; }

}  // namespace

TReverbDspDevice::TReverbDspDevice(TReverbDevice* document)
    : TDspDevice(document, kSleepAfterTwoSeconds), mpReverb(document), mpImpl(new TReverbImpl()) {
  for (TFilterDeviceParameter* parameter :
       {&document->RoomSize(), &document->Width(), &document->Damp(), &document->DryMix(), &document->Send()}) {
    AddParameterNotifier<&TReverbDspDevice::OnParameterChanged>(parameter->AudioValue());
  }
}

// The observer part detaches the notifiers.
TReverbDspDevice::~TReverbDspDevice() = default;

// Room size, width and damping are only stored by their setters and reach the wet factors and the
// combs through UpdateGains, so that call must follow each of them. Gain and dry level need no
// such step, since the room's Process reads them directly for each frame.
void TReverbDspDevice::OnParameterChanged(TObservable* sender) {
  TReverbDevice& document = *mpReverb;
  TReverbImpl& impl = *mpImpl;
  if (sender == &document.Send().AudioValue()) {
    impl.SetGain(document.Send().AudioValue().Value());
  } else if (sender == &document.RoomSize().AudioValue()) {
    impl.SetRoomSize(document.RoomSize().AudioValue().Value());
    impl.UpdateGains();
  } else if (sender == &document.Width().AudioValue()) {
    impl.SetWidth(document.Width().AudioValue().Value());
    impl.UpdateGains();
  } else if (sender == &document.Damp().AudioValue()) {
    impl.SetDamp(document.Damp().AudioValue().Value());
    impl.UpdateGains();
  } else if (sender == &document.DryMix().AudioValue()) {
    impl.SetDry(document.DryMix().AudioValue().Value());
  }
}

void TReverbDspDevice::Process(float* left, float* right, int frames) {
  float sumLeft = 0.0f;
  float sumRight = 0.0f;
  mpImpl->Process(left, right, frames, sumLeft, sumRight);
  if (ReverbSumShowsOutput(sumLeft) || ReverbSumShowsOutput(sumRight)) {
    SetTailRinging();
  }
}

void TReverbDspDevice::Reset() { mpImpl->Clear(); }
