/*
 * Builds the two note bounds of a device that follows the played key and registers both as
 * parameters with the shared modulation device base.
 */
#include "model/modulation/SampleKeyTrackingModulationDevice.h"

#include "dsp/converters/NoteValueConverter.h"
#include "model/modulation/SampleModulationDeviceParameter.h"

namespace {

// Notes count from 0, so the range 0 to 119 holds 120 keys.
constexpr float kKeyTrackingHighestNote = 119.0f;
// A note that never occurs: no key shows "OFF".
constexpr float kKeyTrackingNoOffNote = 120.0f;

TPtr<TSampleModulationDeviceParameter> NewKeyBound(const char16_t* name, float defaultValue) {
  TPtr<TSampleModulationDeviceParameter> parameter(new TSampleModulationDeviceParameter(
      TString(name), TRange<float>(0.0f, kKeyTrackingHighestNote), defaultValue, TFilterDeviceParameter::kQuantized));
  // Parameter range and display range are the same here and must stay so; the off note 120 lies
  // one above both.
  parameter->SetValueConverter(TPtr<TValueConverter<float>>(
      new TNoteValueConverter<float>(TRange<float>(0.0f, kKeyTrackingHighestNote), kKeyTrackingNoOffNote)));
  return parameter;
}

}  // namespace

TSampleKeyTrackingModulationDevice::TSampleKeyTrackingModulationDevice()
    : TSampleModulationDevice(TString(u"Key Tracking"), TString(u"Key")),
      mpMin(NewKeyBound(u"Min", 0.0f)),
      mpMax(NewKeyBound(u"Max", kKeyTrackingHighestNote)) {
  AddParameterMember(mpMin.Get(), TString(u"mpMin"));
  AddParameterMember(mpMax.Get(), TString(u"mpMax"));
  InitTypeName();
}
