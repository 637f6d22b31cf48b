#pragma once

// TShaperDevice ("Shaper"): the old sample-level dynamics shaper, kept so that old songs load
// and sound the same. Per channel an envelope follows the level; while the smoothed envelope
// and the sample both lie above the threshold, the part of the sample's magnitude above the
// threshold is divided by the ratio, and a make-up gain follows. Threshold is in sample units
// (full scale 32768), Attack and Release are time constants counted in samples (shown as the
// number followed by "ms", as the old device did).
//
// Saved members after "IsActive": "Threshold", "Ratio", "Attack", "Release", "Gain". Old binary
// files hold one chunk without a name (ReadLegacyChunk). GUI thread (the file thread while
// loading).

#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

class TShaperDevice : public TEffectDevice {
public:
  static TString DeviceName();

  TShaperDevice();

  // Active byte, an unused byte, threshold (int32), ratio (float), attack and release (int32)
  // and gain (float). All are read before any is applied; a short read throws "Unexpected end
  // of file!" and changes nothing. The integers become the floats of their values, applied
  // unclamped as the old files hold them.
  void ReadLegacyChunk(TFile& file) override;

  TFilterDeviceParameter& Threshold() const { return *mpThreshold; }
  TFilterDeviceParameter& Ratio() const { return *mpRatio; }
  TFilterDeviceParameter& Attack() const { return *mpAttack; }
  TFilterDeviceParameter& Release() const { return *mpRelease; }
  TFilterDeviceParameter& Gain() const { return *mpGain; }

private:
  TPtr<TFilterDeviceParameter> mpThreshold;
  TPtr<TFilterDeviceParameter> mpRatio;
  TPtr<TFilterDeviceParameter> mpAttack;
  TPtr<TFilterDeviceParameter> mpRelease;
  TPtr<TFilterDeviceParameter> mpGain;
};
