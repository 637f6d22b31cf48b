/*
 * Holds the three legacy filter parameters for an effect and relabels two of them whenever the
 * type changes. The constructor only creates them; AddFilterParameters, called by the subclass
 * after registering its own parameters, registers them and attaches the handler.
 */
#include "model/devices/modulation/LegacyFilterEffectDevice.h"

#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/modulation/FilterTypeHandler.h"

TLegacyFilterEffectDevice::TLegacyFilterEffectDevice(const TString& deviceName, const TString& displayName)
    : TEffectDevice(deviceName, displayName, TString()),
      mpFilterType(MakeLegacyFilterTypeParameter()),
      mpFilterFreq(MakeLegacyFilterFreqParameter()),
      mpFilterResonance(MakeLegacyFilterResonanceParameter()) {}

TLegacyFilterEffectDevice::~TLegacyFilterEffectDevice() {
  // Detaches before the members go, so no notification reaches a destroyed device.
  mpFilterType->mValue.RemoveNotifier(this, &TLegacyFilterEffectDevice::OnFilterTypeChanged);
}

// One call does it all: registration, type name, then the notifier, whose first run needs the
// parameters in place.
void TLegacyFilterEffectDevice::AddFilterParameters() {
  AddParameterMember(mpFilterType.Get(), TString(u"mpFilterType"));
  AddParameterMember(mpFilterFreq.Get(), TString(u"mpFilterFreq"));
  AddParameterMember(mpFilterResonance.Get(), TString(u"mpFilterResonance"));
  InitTypeName();
  // Attaching runs the handler once, so the filter parameters start with the type's labels and
  // converters.
  mpFilterType->mValue.AddNotifier(this, &TLegacyFilterEffectDevice::OnFilterTypeChanged);
}

void TLegacyFilterEffectDevice::OnFilterTypeChanged(TObservable* /*sender*/, int code) {
  // Lets through the attach notification and completed changes, nothing else.
  if (code != TObservable::kNotifierAttached && code != TObservable::kDidChange) {
    return;
  }
  ApplyFilterType(LegacyFilterTypeCatalogue(), *mpFilterType, *mpFilterFreq, *mpFilterResonance, mFilterTypeChanged);
}
