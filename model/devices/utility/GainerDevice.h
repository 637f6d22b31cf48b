#pragma once

// TGainerDevice ("Gainer"): the plain volume and panning stage of a device chain: a linear
// gain up to four times (+12 dB), constant-power panning, a polarity switch per channel and
// a switch that lets changes of gain and panning glide or jump.
//
// Saved members after "IsActive": "Volume" (the parameter "Gain"), "Panning",
// "LPhaseInvert", "RPhaseInvert", "SmoothParameterChanges". Editing the two polarity
// switches marks the selected preset modified; the smoothing switch does not.
//
// Old binary files hold one of three chunk layouts (ReadLegacyChunk). GUI thread.

#include "document/ObservableValue.h"
#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

class TGainerDevice : public TEffectDevice {
public:
  static constexpr float kMaximumGain = 4.0f;

  // "Gainer", the kind's device name (the same text as the inherited DeviceName of every
  // document of the kind).
  static TString DeviceName();

  TGainerDevice();

  // The polarity switches go back to off; the smoothing switch keeps its value.
  void ResetPropertiesToDefaults() override;
  // "Gainer02": active byte (applied at once), gain, panning and one float that is skipped;
  // "Gainer01": active byte, gain and panning; without a name: the gain alone. Values are
  // stored unclamped; a short read throws "Unexpected end of file!" before the gain and
  // panning are applied.
  void ReadLegacyChunk(TFile& file) override;

  TFilterDeviceParameter& Volume() const { return *mpVolume; }
  TFilterDeviceParameter& Panning() const { return *mpPanning; }

  TObservableBaseType<bool> mLPhaseInvert{false};
  TObservableBaseType<bool> mRPhaseInvert{false};
  TObservableBaseType<bool> mSmoothParameterChanges{true};

private:
  TPtr<TFilterDeviceParameter> mpVolume;
  TPtr<TFilterDeviceParameter> mpPanning;
};
