#pragma once

// TLofiDevice ("LofiMat"): the first-generation lo-fi device, kept so that old songs load and
// sound the same: sample-and-hold rate reduction ("Quality", 1 / the hold period at 44.1 kHz),
// bit reduction ("Bit Crunch"), a random factor on each captured sample ("Noise" 0 .. 100), a
// blend of held and running input ("Smooth") and a wet and a dry mix (0 .. 100). LofiMat 2
// shows the same name.
//
// Saved members after "IsActive": "BitCrunsh", "Quality", "Noise", "WetOut", "DryOut",
// "Interpolate". Old binary files hold one 22-byte chunk without a name (ReadLegacyChunk). GUI
// thread (the file thread while loading).

#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

class TLofiDevice : public TEffectDevice {
public:
  static TString DeviceName();

  TLofiDevice();

  // Active byte, smooth (byte), bit crunch and quality (floats), noise, wet and dry (int32).
  // All are read before any is applied; a short read throws "Unexpected end of file!" and
  // changes nothing. The integers become the floats of their values, applied unclamped.
  void ReadLegacyChunk(TFile& file) override;

  TFilterDeviceParameter& BitCrunsh() const { return *mpBitCrunsh; }
  TFilterDeviceParameter& Quality() const { return *mpQuality; }
  TFilterDeviceParameter& Noise() const { return *mpNoise; }
  TFilterDeviceParameter& WetOut() const { return *mpWetOut; }
  TFilterDeviceParameter& DryOut() const { return *mpDryOut; }
  TFilterDeviceParameter& Interpolate() const { return *mpInterpolate; }

private:
  TPtr<TFilterDeviceParameter> mpBitCrunsh;
  TPtr<TFilterDeviceParameter> mpQuality;
  TPtr<TFilterDeviceParameter> mpNoise;
  TPtr<TFilterDeviceParameter> mpWetOut;
  TPtr<TFilterDeviceParameter> mpDryOut;
  TPtr<TFilterDeviceParameter> mpInterpolate;
};
