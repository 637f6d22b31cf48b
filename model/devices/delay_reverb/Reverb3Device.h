#pragma once

// TReverb3Device ("ruRozera 2", filed also as "reVoduri"): the stereo reverb with pre-delay,
// decay time, damping, a low section, a colour boost, width and placement of the reverberated
// signal and smoothed wet and dry levels. Nine parameters after "IsActive", all ramped and
// automatable, saved as the member names without "mp" (the decay time as "reVoduriTime").
// No old binary chunk. GUI thread.
//
// TVelkoverbColorConverter shows "Color" as its centre frequency (500 Hz just above 0, 3000 Hz
// at 1) or "Off" at 0, and reads "off" in any case or a frequency in Hz.

#include "dsp/converters/ValueConverter.h"
#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

class TVelkoverbColorConverter : public TValueConverter<float> {
public:
  TVelkoverbColorConverter();
  ~TVelkoverbColorConverter() override;

  TString ValueToString(float value, const TRange<float>& range) const override;
  // Not clamped: 4000 Hz gives 1.4. False, with the value untouched, for text without a number.
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;
};

class TReverb3Device : public TEffectDevice {
public:
  // "ruRozera 2", the device name of the kind.
  static TString DisplayName();

  TReverb3Device();

  TFilterDeviceParameter& Duration() const { return *mpreVoduriTime; }
  TFilterDeviceParameter& PreDelay() const { return *mpPreDelay; }
  TFilterDeviceParameter& LowCut() const { return *mpLPFilter; }
  TFilterDeviceParameter& LowGain() const { return *mpLPGain; }
  TFilterDeviceParameter& Color() const { return *mpColor; }
  TFilterDeviceParameter& Width() const { return *mpWidth; }
  TFilterDeviceParameter& Pan() const { return *mpPan; }
  TFilterDeviceParameter& WetMix() const { return *mpWetMix; }
  TFilterDeviceParameter& DryMix() const { return *mpDryMix; }

private:
  TPtr<TFilterDeviceParameter> mpreVoduriTime;
  TPtr<TFilterDeviceParameter> mpPreDelay;
  TPtr<TFilterDeviceParameter> mpLPFilter;
  TPtr<TFilterDeviceParameter> mpLPGain;
  TPtr<TFilterDeviceParameter> mpColor;
  TPtr<TFilterDeviceParameter> mpWidth;
  TPtr<TFilterDeviceParameter> mpPan;
  TPtr<TFilterDeviceParameter> mpWetMix;
  TPtr<TFilterDeviceParameter> mpDryMix;
};
