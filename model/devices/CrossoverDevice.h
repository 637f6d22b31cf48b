#pragma once

// TCrossoverDevice ("#Multiband Send"): splits the signal at its place into three bands (low,
// mid, high) and sends each to its own receiver; a band whose receiver is valid and which mutes
// the source leaves the chain. Five crossover types: "LR2", "LR4", "LR8" (no latency), "Fast
// FIR" and "Steep FIR" (16 and 32 samples). A band's amount is a level on a 96 dB scale
// (96 x (v - 1) dB; 0 shows "-INF"). Saved members after the device's own: "Out1SendAmount",
// "Out1DestSendTrack", "Out1MuteSource", the same for outputs 2 and 3, "SmoothParameterChanges",
// "ApplyPostVolume", "GraphVisible", "LowFrequency", "HighFrequency", "CrossoverType". The
// outputs' panning is neither saved nor used. The link-target text is "#MS>" and the receivers.
//
// GUI thread.

#include "document/ObservableEnum.h"
#include "model/devices/MultiSendDevice.h"

class TFilterDeviceParameter;

class TCrossoverDevice : public TMultiSendDevice {
public:
  enum TCrossoverType : int { kLr2 = 0, kLr4 = 1, kLr8 = 2, kFastFir = 3, kSteepFir = 4 };
  static constexpr float kLevelRangeDb = 96.0f;

  TCrossoverDevice();

  void ResetPropertiesToDefaults() override;
  void UpdateLinkTargetName() override;
  // Amount = dB / 96 + 1.
  void SetOutputAmountDb(int output, float db);

  TFilterDeviceParameter& LowFrequency() const { return *mpLowFrequency; }
  TFilterDeviceParameter& HighFrequency() const { return *mpHighFrequency; }

  TObservableEnum<TCrossoverType> mCrossoverType{kLr8};
  TObservableBaseType<bool> mGraphVisible{true};
  // The dB the response graph spans; not saved.
  TObservableBaseType<float> mGraphLevelRange{kLevelRangeDb};

private:
  TPtr<TFilterDeviceParameter> mpLowFrequency;
  TPtr<TFilterDeviceParameter> mpHighFrequency;
};

template <>
struct TEnumValueNames<TCrossoverDevice::TCrossoverType> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"LR2", "LR4", "LR8", "Fast FIR", "Steep FIR"};
    return kNames;
  }
};
