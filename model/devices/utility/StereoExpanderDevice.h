#pragma once

// TStereoExpanderDevice ("Stereo Expander", short "Stereo X"): the width of a stereo signal,
// from mono (made of L, R or both, `mMonoMixMode`) through the unchanged signal at 0.5 to a
// side signal three times as loud at 1, plus a surround effect that turns the left channel's
// polarity above a cutoff falling as "Surround" rises.
//
// Saved members after "IsActive": "MonoMixMode" (part of presets), "StereoWidth" (the parameter
// "Expand") and "SurroundWidth" ("Surround"). One old chunk layout without name. GUI thread.

#include "document/ObservableEnum.h"
#include "dsp/converters/ValueConverter.h"
#include "model/AudioTypes.h"
#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

// Shows the width as -100 .. 100, with "Mono", "Normal" and "Expanded" at 0, 0.5 and 1; reads
// any text holding one of those words, in any case, mono looked for first.
class TStereoExpanderConverter : public TValueConverter<float> {
public:
  TStereoExpanderConverter();
  ~TStereoExpanderConverter() override;

  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;
};

class TStereoExpanderDevice : public TEffectDevice {
public:
  static TString DeviceName();

  TStereoExpanderDevice();

  // Active byte, then the width float (not clamped); both read before either is applied, so a
  // short read throws "Unexpected end of file!" with nothing changed. Surround and the mix
  // mode keep their values.
  void ReadLegacyChunk(TFile& file) override;

  TFilterDeviceParameter& StereoWidth() const { return *mpStereoWidth; }
  TFilterDeviceParameter& SurroundWidth() const { return *mpSurroundWidth; }

  TObservableEnum<TAudioTypes::TChannelMixMode> mMonoMixMode{TAudioTypes::kChannelMixLeftAndRight};

private:
  TPtr<TFilterDeviceParameter> mpStereoWidth;
  TPtr<TFilterDeviceParameter> mpSurroundWidth;
};
