#pragma once

// TDcOffsetDevice ("DC Offset"): adds a constant to both channels, or, with "Auto DC" on,
// removes the DC component with a 5 Hz blocker instead. The offset is in the engine's sample
// units (full scale ±32768) and shown as a percentage of full scale.
//
// Parameters after "IsActive": "DC Offset" (ramped, bipolar), "Auto DC" (switch). No plain
// members. Old binary files hold one chunk layout without name (ReadLegacyChunk). GUI thread.

#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

class TDcOffsetDevice : public TEffectDevice {
public:
  static constexpr float kMaximumOffset = 32768.0f;

  static TString DeviceName();

  TDcOffsetDevice();

  // Offset float, auto byte, active byte. All three are read before any is applied, so a
  // short read throws "Unexpected end of file!" with nothing changed; offsets outside the
  // range are used as they are.
  void ReadLegacyChunk(TFile& file) override;

  TFilterDeviceParameter& Offset() const { return *mpDCOffset; }
  TFilterDeviceParameter& AutoDc() const { return *mpAutoDC; }

private:
  TPtr<TFilterDeviceParameter> mpDCOffset;
  TPtr<TFilterDeviceParameter> mpAutoDC;
};
