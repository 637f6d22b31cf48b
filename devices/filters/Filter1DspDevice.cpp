/*
 * Connects the document's audio values to two first-generation banks: the base's ramps take
 * cutoff, resonance and inertia, and what remains, the Type, is converted to a bank kind and
 * written to both channels alike.
 */
#include "devices/filters/Filter1DspDevice.h"

#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/filters/Filter1Device.h"
#include "model/devices/filters/LegacyFilterDeviceValues.h"

TFilter1DspDevice::TFilter1DspDevice(TFilter1Device* document)
    : TLegacyFilterDspDevice<TFilterBank1>(document, kSleepAtOnce), mpFilter(document) {
  AddParameterNotifiers<&TFilter1DspDevice::OnParameterChanged>(
      {&document->Cutoff().AudioValue(), &document->Resonance().AudioValue(),
       &document->Inertia().AudioValue(), &document->Type().AudioValue()});
}

void TFilter1DspDevice::OnParameterChanged(TObservable* sender) {
  TFilter1Device& document = *mpFilter;
  // True means the base has consumed the sender, so a Type change is what gets past this point.
  if (FollowRampParameter(sender, document.Cutoff(), document.Resonance(), document.Inertia())) {
    return;
  }
  if (sender == &document.Type().AudioValue()) {
    const int kind = Filter1KindOfType(document.Type().AudioValue().Value());
    mpLeft->mType = kind;
    mpRight->mType = kind;
  }
}
