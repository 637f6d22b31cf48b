#pragma once

// TReverb2Device ("reVoduri"): the older stereo reverb, kept so that songs using it play. Five
// parameters after "IsActive": "Duration" (saved as "reVoduriTime", 1 .. 99 tenths of a second
// of decay, shown as 100 .. 10000 ms), "LP Filter" (10 .. 5000 Hz), "Predelay" (0 .. 249 ms,
// shown as 0 .. 250), "Dry Mix" and "Wet Mix" (saved as "Send"). The quality setting
// (`mQualitySetup`, "QualitySetup", saved before the parameters) is 0 "Good", 1 "Excellent" or
// 2 "Premium"; other numbers from files play as 0.
//
// Old binary files carry only the extras chunk "AReverb2DocumentExtras00" with the quality.
// GUI thread.

#include "document/ObservableValue.h"
#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

class TReverb2Device : public TEffectDevice {
public:
  // "reVoduri", device name and display name of the kind.
  static TString DisplayName();

  TReverb2Device();

  // "AReverb2DocumentExtras00" and the quality as a 32-bit integer. A chunk of another name
  // restores the position and changes nothing; a short read throws "Unexpected end of file!".
  void ReadLegacyExtrasChunk(TFile& file) override;

  TFilterDeviceParameter& Duration() const { return *mpDuration; }
  TFilterDeviceParameter& LPFilter() const { return *mpLPFilter; }
  TFilterDeviceParameter& PreDelay() const { return *mpPreDelay; }
  TFilterDeviceParameter& DryMix() const { return *mpDryMix; }
  TFilterDeviceParameter& Send() const { return *mpSend; }

  TObservableBaseType<int> mQualitySetup{1};

private:
  TPtr<TFilterDeviceParameter> mpDuration;
  TPtr<TFilterDeviceParameter> mpLPFilter;
  TPtr<TFilterDeviceParameter> mpPreDelay;
  TPtr<TFilterDeviceParameter> mpDryMix;
  TPtr<TFilterDeviceParameter> mpSend;
};
