#pragma once

// TBusCompressorDevice ("Bus Compressor", short "Bus Compr."): a stereo-linked compressor for
// groups and masters with a soft knee, a 1 ms look-ahead, a side-chain input and meters. Two
// detector stages (feed-forward RMS and feedback peak) each turn their level into a gain; the
// lower one, squared, is applied with the makeup gain to the delayed audio.
//
// Saved members after "IsActive": "Threshold", "Ratio", "Attack", "Release" (positions 0 .. 1
// shown through their own converters), "MakeUp", "Knee" (dB). The meters are written by the
// audio side once per block and polled by the views; they are not saved. No old chunk.
//
// GUI thread, except the meters (any thread).

#include "model/devices/EffectDevice.h"
#include "model/devices/dynamics/MeterLevels.h"

class TFilterDeviceParameter;

class TBusCompressorDevice : public TEffectDevice {
public:
  // "Bus Compressor", the kind's device name.
  static TString DeviceName();

  TBusCompressorDevice();

  bool HasSideChainInput() const override { return true; }

  TFilterDeviceParameter& Threshold() const { return *mpThreshold; }
  TFilterDeviceParameter& Ratio() const { return *mpRatio; }
  TFilterDeviceParameter& Attack() const { return *mpAttack; }
  TFilterDeviceParameter& Release() const { return *mpRelease; }
  TFilterDeviceParameter& MakeUp() const { return *mpMakeUp; }
  TFilterDeviceParameter& Knee() const { return *mpKnee; }

  TMeterLevels mInputLevels;
  TMeterLevels mOutputLevels;
  TGainReductionLevel mGainLevel;

private:
  TPtr<TFilterDeviceParameter> mpThreshold;
  TPtr<TFilterDeviceParameter> mpRatio;
  TPtr<TFilterDeviceParameter> mpAttack;
  TPtr<TFilterDeviceParameter> mpRelease;
  TPtr<TFilterDeviceParameter> mpMakeUp;
  TPtr<TFilterDeviceParameter> mpKnee;
};
