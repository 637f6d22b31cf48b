#pragma once

// TDistortionDevice ("Distortion"): the first-generation distortion, kept so that old songs
// load and sound the same. It works on integer-rounded samples: with "Type" off a threshold
// clamp (or, with "Gate/Filter" on, a gate) whose wet part moves in steps of 1/128, with "Type"
// on a hard clipper (gain from "Threshold") and, with "Gate/Filter" on, a band-pass voice at
// the band "LP/Clamp" picks. Wet and dry amounts are integers out of 128.
//
// Saved members after "IsActive": "Threshold", "LpOrClamp", "WetOut", "DryOut",
// "GateOrFilter", "Type". Old binary files hold one 19-byte chunk without a name
// (ReadLegacyChunk). GUI thread (the file thread while loading).

#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

class TDistortionDevice : public TEffectDevice {
public:
  static TString DeviceName();

  TDistortionDevice();

  // Active byte, type (signed byte), threshold and lp/clamp (floats), gate/filter (byte), wet and
  // dry (int32). All are read before any is applied; a short read throws "Unexpected end of
  // file!" and changes nothing. Values are applied unclamped, as the old files hold them.
  void ReadLegacyChunk(TFile& file) override;

  TFilterDeviceParameter& Threshold() const { return *mpThreshold; }
  TFilterDeviceParameter& LpOrClamp() const { return *mpLpOrClamp; }
  TFilterDeviceParameter& WetOut() const { return *mpWetOut; }
  TFilterDeviceParameter& DryOut() const { return *mpDryOut; }
  TFilterDeviceParameter& GateOrFilter() const { return *mpGateOrFilter; }
  TFilterDeviceParameter& Type() const { return *mpType; }

private:
  TPtr<TFilterDeviceParameter> mpThreshold;
  TPtr<TFilterDeviceParameter> mpLpOrClamp;
  TPtr<TFilterDeviceParameter> mpWetOut;
  TPtr<TFilterDeviceParameter> mpDryOut;
  TPtr<TFilterDeviceParameter> mpGateOrFilter;
  TPtr<TFilterDeviceParameter> mpType;
};
