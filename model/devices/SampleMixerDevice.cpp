/*
 * Builds two volume and panning pairs from the same two helper functions, one pair for each side
 * of the chain's effects. The pairs differ in name and capability flags, while ranges, defaults
 * and converters are shared.
 */
#include "model/devices/SampleMixerDevice.h"

#include "base/text/Placeholders.h"
#include "dsp/converters/PanValueConverter.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "model/devices/FilterDeviceParameter.h"

#include <cmath>

namespace {

TPtr<TFilterDeviceParameter> NewSampleMixerVolume(const char16_t* name, int flags) {
  // The parameter range and the converter must use the same maximum, so it is worked out once.
  const float maximum = TSampleMixerDevice::MaximumVolume();
  TPtr<TFilterDeviceParameter> parameter(new TFilterDeviceParameter(
      TString(name), TRange<float>(0.0f, maximum), 1.0f, TFilterDeviceParameter::kRamped,
      TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly));
  parameter->SetValueConverter(TPtr<TValueConverter<float>>(new TVolumeValueConverter(0.0f, maximum)));
  parameter->SetFlags(flags);
  return parameter;
}

TPtr<TFilterDeviceParameter> NewSampleMixerPanning(const char16_t* name, int flags) {
  // 0.5 is the centre of the bipolar range, so a new mixer does not pan.
  TPtr<TFilterDeviceParameter> parameter(new TFilterDeviceParameter(
      TString(name), TRange<float>(0.0f, 1.0f), 0.5f, TFilterDeviceParameter::kRamped,
      TFilterDeviceParameter::kBipolar, TFilterDeviceParameter::kDeviceOnly));
  parameter->SetValueConverter(TPtr<TValueConverter<float>>(new TPanValueConverter()));
  parameter->SetFlags(flags);
  return parameter;
}

}  // namespace

float TSampleMixerDevice::MaximumVolume() {
  // In single precision, as the stored ranges are.
  return std::exp(3.0f * std::log(10.0f) / 20.0f);
}

TSampleMixerDevice::TSampleMixerDevice()
    : TEffectDevice(TString(u"InstrumentVolPan"), TString(), TString()),
      mpVolume(NewSampleMixerVolume(u"Volume", TFilterDeviceParameter::kAllFlags)),
      mpPanning(NewSampleMixerPanning(u"Panning", TFilterDeviceParameter::kAllFlags)),
      mpPostVolume(NewSampleMixerVolume(u"Post Volume", 0)),
      mpPostPanning(NewSampleMixerPanning(u"Post Panning", 0)) {
  mCustomDeviceName = ExpandProductPlaceholders(TString(u"Mixer"));
  // Panning is registered before volume in both pairs, unlike the order of construction. This
  // order decides how the parameters are saved.
  AddParameterMember(mpPanning.Get(), TString(u"mpPanning"));
  AddParameterMember(mpVolume.Get(), TString(u"mpVolume"));
  AddParameterMember(mpPostPanning.Get(), TString(u"mpPostPanning"));
  AddParameterMember(mpPostVolume.Get(), TString(u"mpPostVolume"));
  IsActiveParameter()->SetFlags(0);
  InitTypeName();
}
