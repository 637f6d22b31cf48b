#pragma once

// TLegacyFilterEffectDevice: what the first-generation "Chorus" and "Flanger" share on the
// document side: the three parameters of the 20-type legacy filter bank ("Filter Type",
// "Filter Freq.", "Filter Reso."), registered after the device's own parameters, whose names and
// converters follow the filter type, and the bang that every type change fires (not saved).
//
// GUI thread.

#include "document/Observable.h"
#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

class TLegacyFilterEffectDevice : public TEffectDevice {
public:
  ~TLegacyFilterEffectDevice() override;

  TFilterDeviceParameter& FilterType() const { return *mpFilterType; }
  TFilterDeviceParameter& FilterFreq() const { return *mpFilterFreq; }
  TFilterDeviceParameter& FilterResonance() const { return *mpFilterResonance; }
  TObservableBang& FilterTypeChangedObservable() { return mFilterTypeChanged; }

protected:
  TLegacyFilterEffectDevice(const TString& deviceName, const TString& displayName);
  // Registers the filter parameters after the device's own; then InitTypeName and the labels
  // and converters of the current type.
  void AddFilterParameters();

private:
  void OnFilterTypeChanged(TObservable* sender, int code);

  TPtr<TFilterDeviceParameter> mpFilterType;
  TPtr<TFilterDeviceParameter> mpFilterFreq;
  TPtr<TFilterDeviceParameter> mpFilterResonance;
  TObservableBang mFilterTypeChanged;
};
