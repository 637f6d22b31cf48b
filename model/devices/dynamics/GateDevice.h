#pragma once

// TGateDevice ("Gate"): the old noise gate, kept so that old songs load and sound the same.
// Per channel a peak envelope with attack, hold and release opens the channel while it lies
// above the threshold (relative to 16384 sample units) and closes it to the floor volume
// otherwise. Gate 2 shows the same name.
//
// Saved members after "IsActive": "Threshold", "AttackInMs", "HoldInMs", "ReleaseInMs",
// "GatedVolume" ("Floor Vol."). Old binary files hold one chunk without a name
// (ReadLegacyChunk). GUI thread.

#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

class TGateDevice : public TEffectDevice {
public:
  // "Gate", the kind's device name and Gate 2's display name.
  static TString DeviceName();

  TGateDevice();

  // Active byte, threshold (float), attack and release (int32 ms), hold and floor (floats).
  // All are read before any is applied; a short read throws "Unexpected end of file!" and
  // changes nothing. Values are applied as read.
  void ReadLegacyChunk(TFile& file) override;

  TFilterDeviceParameter& Threshold() const { return *mpThreshold; }
  TFilterDeviceParameter& AttackInMs() const { return *mpAttackInMs; }
  TFilterDeviceParameter& HoldInMs() const { return *mpHoldInMs; }
  TFilterDeviceParameter& ReleaseInMs() const { return *mpReleaseInMs; }
  TFilterDeviceParameter& GatedVolume() const { return *mpGatedVolume; }

private:
  TPtr<TFilterDeviceParameter> mpThreshold;
  TPtr<TFilterDeviceParameter> mpAttackInMs;
  TPtr<TFilterDeviceParameter> mpHoldInMs;
  TPtr<TFilterDeviceParameter> mpReleaseInMs;
  TPtr<TFilterDeviceParameter> mpGatedVolume;
};
