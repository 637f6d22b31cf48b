#pragma once

// TFilter2Device ("Filter 2", shown as "Filter"): the second generation of the basic filter
// effect. Like "Filter" it runs one of twenty kinds per channel with cutoff, resonance and
// inertia; its two Moog kinds can limit their output (mLimitMoogFilterOutput, on for a new
// device), and the Cutoff and Resonance parameters take the names and display converters of
// the chosen kind ("Frequency" / "Q" for the bell EQs, "(void)" where a control does nothing).
// mConvertersChanged fires after every such update.
//
// Saved members after "IsActive": "Cutoff", "Resonance", "Innertia" (spelled so), "Type",
// "LimitMoogFilterOutput". The type page is kept but never saved.
//
// GUI thread (the file thread while loading).

#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

class TFilter2Device : public TEffectDevice {
public:
  // "Filter 2".
  static TString DeviceName();

  TFilter2Device();

  // 17 bytes without a name: active byte, Type index, resonance, cutoff, inertia, applied after
  // the last field (a short read, "Unexpected end of file!", changes nothing); the limit goes
  // off. Cutoff and resonance are limited to 0 .. 127 and inertia to its range.
  void ReadLegacyChunk(TFile& file) override;
  // "Filter2DeviceExtras00" and one byte: the limit is on when the byte is not 0; without the
  // name the limit is off and nothing is read.
  void ReadLegacyExtrasChunk(TFile& file) override;

  // The Cutoff and Resonance names and converters of the current kind, then the bang.
  void UpdateParameterConverters();
  // The filter-bank kind the Type value selects, 1 .. 20.
  int Kind() const;

  TFilterDeviceParameter& Cutoff() const { return *mpCutoff; }
  TFilterDeviceParameter& Resonance() const { return *mpResonance; }
  TFilterDeviceParameter& Inertia() const { return *mpInnertia; }
  TFilterDeviceParameter& Type() const { return *mpType; }

  // 0 .. 3: the switch shows Type indices 5p .. 5p + 4.
  TObservableBaseType<int> mTypePage{0};
  TObservableBaseType<bool> mLimitMoogFilterOutput{true};
  TObservableBang mConvertersChanged;

private:
  void FollowType();

  TPtr<TFilterDeviceParameter> mpCutoff;
  TPtr<TFilterDeviceParameter> mpResonance;
  TPtr<TFilterDeviceParameter> mpInnertia;
  TPtr<TFilterDeviceParameter> mpType;
};
