#pragma once

// TLofi2Device ("LofiMat 2", shown as "LofiMat"): sample-and-hold rate reduction ("Rate"),
// bit reduction ("Bit Crunch"), a random factor on each held sample ("Noise"), a blend of the
// held value with the running input ("Smooth") and a wet and a dry mix.
//
// Saved members: "Bits", "Rate", "Noise", "WetOut", "DryOut", "Interpolate". GUI thread (the
// file thread while loading).

#include "model/devices/EffectDevice.h"
#include "model/devices/FilterDeviceParameter.h"

// The "Bit Crunch" display of both LofiMat generations: 1 .. 16 "Bit", whole numbers, steps of
// 1 and 2. The caller takes the first reference.
TValueConverter<float>* NewLofiBitCrunchConverter();

class TLofi2Device : public TEffectDevice {
public:
  static TString DeviceName();

  TLofi2Device();

  TFilterDeviceParameter& Bits() const { return *mpBits; }
  TFilterDeviceParameter& Rate() const { return *mpRate; }
  TFilterDeviceParameter& Noise() const { return *mpNoise; }
  TFilterDeviceParameter& WetOut() const { return *mpWetOut; }
  TFilterDeviceParameter& DryOut() const { return *mpDryOut; }
  TFilterDeviceParameter& Interpolate() const { return *mpInterpolate; }

private:
  TPtr<TFilterDeviceParameter> mpBits;
  TPtr<TFilterDeviceParameter> mpRate;
  TPtr<TFilterDeviceParameter> mpNoise;
  TPtr<TFilterDeviceParameter> mpWetOut;
  TPtr<TFilterDeviceParameter> mpDryOut;
  TPtr<TFilterDeviceParameter> mpInterpolate;
};
