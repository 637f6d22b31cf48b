#pragma once

// TCompressorDevice ("Compressor"): a stereo-linked downward compressor with a fixed look-ahead
// of 2 ms, a side-chain input and meters. The threshold is log2 of a level in the engine's
// sample scale (shown in dB); the ratio runs from 1 to 16, where 16 ("LIMIT") limits.
//
// Saved members after "IsActive": "LogThreshold", "Ratio", "Attack", "Release" (both ms) and
// "Gain" (the linear makeup gain, "Makeup"). The meters (the detector's levels, the output's
// levels and the gain reduction) are written by the audio side once per block and polled by
// the views; they are not saved.
//
// Old binary files hold one chunk without a name (ReadLegacyChunk). GUI thread, except the
// meters (any thread).

#include "model/devices/EffectDevice.h"
#include "model/devices/dynamics/MeterLevels.h"

class TFilterDeviceParameter;

class TCompressorDevice : public TEffectDevice {
public:
  static constexpr float kLimitRatio = 16.0f;

  // "Compressor", the kind's device name.
  static TString DeviceName();

  TCompressorDevice();

  // Active byte, one skipped byte, then threshold, ratio, attack, release and makeup as
  // floats. All are read before any is applied; a short read throws "Unexpected end of file!"
  // and changes nothing. Values are applied as read, except that the threshold is limited to
  // 0 .. 15.
  void ReadLegacyChunk(TFile& file) override;
  // A side-chain sender may target the device.
  bool HasSideChainInput() const override { return true; }

  TFilterDeviceParameter& LogThreshold() const { return *mpLogThreshold; }
  TFilterDeviceParameter& Ratio() const { return *mpRatio; }
  TFilterDeviceParameter& Attack() const { return *mpAttack; }
  TFilterDeviceParameter& Release() const { return *mpRelease; }
  TFilterDeviceParameter& Gain() const { return *mpGain; }

  // The detector's signal (the side chain while it feeds the device), the processed output and
  // the gain reduction.
  TMeterLevels mInputLevels;
  TMeterLevels mOutputLevels;
  TGainReductionLevel mGainLevel;

private:
  TPtr<TFilterDeviceParameter> mpLogThreshold;
  TPtr<TFilterDeviceParameter> mpRatio;
  TPtr<TFilterDeviceParameter> mpAttack;
  TPtr<TFilterDeviceParameter> mpRelease;
  TPtr<TFilterDeviceParameter> mpGain;
};
