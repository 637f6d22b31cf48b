/*
 * Keeps two filter parameters in step with a third that selects the filter type. The subclass
 * constructor supplies the parameters and a catalogue, registers them at the point it chooses, and
 * then attaches the notifier; each later type change passes through one handler into
 * ApplyFilterType.
 */
#include "model/devices/modulation/FilterTypeEffectDevice.h"

#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/modulation/FilterTypeHandler.h"

#include <utility>

// Takes over the three parameters but keeps only a reference to the catalogue, which must
// therefore outlive the device. Nothing is registered or attached yet.
TFilterTypeEffectDevice::TFilterTypeEffectDevice(const TString& deviceName, const TString& displayName,
                                                 const TFilterTypeCatalogue& catalogue,
                                                 TPtr<TFilterDeviceParameter> type,
                                                 TPtr<TFilterDeviceParameter> freq,
                                                 TPtr<TFilterDeviceParameter> resonance)
    : TEffectDevice(deviceName, displayName, TString()),
      mCatalogue(catalogue),
      mpFilterType(std::move(type)),
      mpFilterFreq(std::move(freq)),
      mpFilterResonance(std::move(resonance)) {}

TFilterTypeEffectDevice::~TFilterTypeEffectDevice() {
  // Detaches while mpFilterType is still held, so the parameter cannot call back into a destroyed
  // device.
  mpFilterType->mValue.RemoveNotifier(this, &TFilterTypeEffectDevice::OnFilterTypeChanged);
}

void TFilterTypeEffectDevice::AddFilterParameters() {
  AddParameterMember(mpFilterType.Get(), TString(u"mpFilterType"));
  AddParameterMember(mpFilterFreq.Get(), TString(u"mpFilterFreq"));
  AddParameterMember(mpFilterResonance.Get(), TString(u"mpFilterResonance"));
}

void TFilterTypeEffectDevice::FollowFilterType() {
  mpFilterType->mValue.AddNotifier(this, &TFilterTypeEffectDevice::OnFilterTypeChanged);
}

void TFilterTypeEffectDevice::OnFilterTypeChanged(TObservable* /*sender*/, int code) {
  // Attaching counts as a change, which gives the initial labels; other notification codes are
  // ignored.
  if (code != TObservable::kNotifierAttached && code != TObservable::kDidChange) {
    return;
  }
  // The hook runs before names, converters and the bang, so an override acts ahead of anything
  // that listens for the new type.
  OnFilterTypeApplying();
  ApplyFilterType(mCatalogue, *mpFilterType, *mpFilterFreq, *mpFilterResonance, mFilterTypeChanged);
}
