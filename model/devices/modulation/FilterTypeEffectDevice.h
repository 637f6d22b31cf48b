#pragma once

// TFilterTypeEffectDevice: the document side of a modulation effect whose wet path runs through
// a multi-type filter ("Chorus", "Flanger" with the legacy family; "Chorus 2", "Flanger 2"
// through TSweptFilterDevice). It holds the "Filter Type", "Filter Freq." and "Filter Reso."
// parameters, which the subclass registers where its saved members want them
// (AddFilterParameters); once it follows the type (FollowFilterType), every type change gives
// the other two the names and converters of the new type (FilterTypeHandler.h) and fires the
// filter-type-changed bang (not saved).
//
// GUI thread.

#include "base/core/Ptr.h"
#include "document/Observable.h"
#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;
struct TFilterTypeCatalogue;

class TFilterTypeEffectDevice : public TEffectDevice {
public:
  ~TFilterTypeEffectDevice() override;

  TFilterDeviceParameter& FilterType() const { return *mpFilterType; }
  TFilterDeviceParameter& FilterFreq() const { return *mpFilterFreq; }
  TFilterDeviceParameter& FilterResonance() const { return *mpFilterResonance; }
  TObservableBang& FilterTypeChangedObservable() { return mFilterTypeChanged; }

protected:
  TFilterTypeEffectDevice(const TString& deviceName, const TString& displayName,
                          const TFilterTypeCatalogue& catalogue, TPtr<TFilterDeviceParameter> type,
                          TPtr<TFilterDeviceParameter> freq, TPtr<TFilterDeviceParameter> resonance);
  // Registers type, frequency and resonance, in that order.
  void AddFilterParameters();
  // Attaching runs the handler once: the filter parameters start with the type's labels and
  // converters.
  void FollowFilterType();
  // Before a type's names and converters are applied; nothing here.
  virtual void OnFilterTypeApplying() {}

private:
  void OnFilterTypeChanged(TObservable* sender, int code);

  const TFilterTypeCatalogue& mCatalogue;
  TPtr<TFilterDeviceParameter> mpFilterType;
  TPtr<TFilterDeviceParameter> mpFilterFreq;
  TPtr<TFilterDeviceParameter> mpFilterResonance;
  TObservableBang mFilterTypeChanged;
};
