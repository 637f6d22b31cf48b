#pragma once

// TFilter1Device ("Filter"): the first generation of the basic filter effect, kept so that old
// songs, instruments and chains load and play as before. One filter per channel of twenty kinds
// (the Type parameter, index t selecting kind t + 1), with cutoff and resonance on a 0 .. 127
// scale smoothed at the speed of "Inertia".
//
// Saved members after "IsActive": "Cutoff", "Resonance", "Innertia" (spelled so), "Type". The
// editor's type page (which five kinds its switch shows) is kept here but never saved.
//
// GUI thread (the file thread while loading).

#include "document/ObservableValue.h"
#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

class TFilter1Device : public TEffectDevice {
public:
  // "Filter".
  static TString DeviceName();

  TFilter1Device();

  // "Filter01" or "Filter00": active byte, Type index, resonance, cutoff, inertia and two
  // ignored bytes. Without a name the oldest layout: active byte, old filter code, resonance as
  // an integer, cutoff, inertia, eleven ignored bytes and the type page. Every value applies
  // after the last field, so a short read ("Unexpected end of file!") changes nothing; cutoff
  // and resonance are limited to 0 .. 127 and inertia to its range.
  void ReadLegacyChunk(TFile& file) override;

  TFilterDeviceParameter& Cutoff() const { return *mpCutoff; }
  TFilterDeviceParameter& Resonance() const { return *mpResonance; }
  TFilterDeviceParameter& Inertia() const { return *mpInnertia; }
  TFilterDeviceParameter& Type() const { return *mpType; }

  // 0 .. 3: the switch shows Type indices 5p .. 5p + 4.
  TObservableBaseType<char> mTypePage{0};

private:
  TPtr<TFilterDeviceParameter> mpCutoff;
  TPtr<TFilterDeviceParameter> mpResonance;
  TPtr<TFilterDeviceParameter> mpInnertia;
  TPtr<TFilterDeviceParameter> mpType;
};
