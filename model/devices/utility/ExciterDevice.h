#pragma once

// TExciterDevice ("Exciter"): a three-band harmonic exciter. Two crossovers ("Low", "High")
// split the signal into a low, a mid and a high band; each band works on left and right
// ("Stereo") or on mid and side ("Mid/Side") and has a sharpness and an amount for each of the
// channel modes stereo, mid and side.
//
// Saved members after "IsActive": "LowFrequency", "HighFrequency", "VisibleBand" (song only,
// never in presets), then per band "Band<b>Mode" and for the channel modes 1 .. 3
// "Band<b>Sharpness<m>", "Band<b>Amount<m>". No old binary chunk. GUI thread.

#include "document/ObservableEnum.h"
#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

struct TExciterDeviceEnums {
  enum TExciterBand : int { kBandLow = 0, kBandMid = 1, kBandHigh = 2 };
  // The channel modes a band's sharpness and amount belong to.
  enum TExciterChannelMode : int { kChannelStereo = 0, kChannelMid = 1, kChannelSide = 2 };
};

template <>
struct TEnumValueNames<TExciterDeviceEnums::TExciterBand> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Low", "Mid", "High"};
    return kNames;
  }
};

class TExciterDevice : public TEffectDevice, public TExciterDeviceEnums {
public:
  static constexpr int kBandCount = 3;
  static constexpr int kChannelModeCount = 3;

  static TString DeviceName() { return TString(u"Exciter"); }

  TExciterDevice();

  // The visible band returns to "High".
  void ResetPropertiesToDefaults() override;
  // Presets never carry the visible band, whatever the mode.
  void PrepareForPresetData(int mode) override;

  TFilterDeviceParameter& LowFrequency() const { return *mpLowFrequency; }
  TFilterDeviceParameter& HighFrequency() const { return *mpHighFrequency; }
  TFilterDeviceParameter& ModeParameter(int band) const { return *mpBandModes[band]; }
  TFilterDeviceParameter& SharpnessParameter(int band, int channelMode) const {
    return *mpBandSharpness[band][channelMode];
  }
  TFilterDeviceParameter& AmountParameter(int band, int channelMode) const { return *mpBandAmounts[band][channelMode]; }

  // Which band the editor shows; the audio side does not read it.
  TObservableEnum<TExciterBand> mVisibleBand{kBandHigh};

private:
  TPtr<TFilterDeviceParameter> mpLowFrequency;
  TPtr<TFilterDeviceParameter> mpHighFrequency;
  TPtr<TFilterDeviceParameter> mpBandModes[kBandCount];
  TPtr<TFilterDeviceParameter> mpBandSharpness[kBandCount][kChannelModeCount];
  TPtr<TFilterDeviceParameter> mpBandAmounts[kBandCount][kChannelModeCount];
};
