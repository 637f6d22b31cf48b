#pragma once

// What the native effect devices share when they build their parameters: a parameter made
// from its six values, with the device's own display converter when it has one (else the
// parameter keeps the shared default of its type).
//
//   mpVolume(MakeDeviceParameter(TString(u"Gain"), 0.0f, 4.0f, 1.0f, TFilterDeviceParameter::kRamped,
//                                TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kMixerAndDevice,
//                                new TVolumeValueConverter(0.0f, 4.0f)))
//
// The device then registers each parameter, in its order, with AddParameterMember and the
// member name ("mpVolume" is saved as "Volume").

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "model/devices/FilterDeviceParameter.h"

// Takes the converter's first reference; null keeps the default converter.
inline TPtr<TFilterDeviceParameter> MakeDeviceParameter(const TString& name, float minimum, float maximum,
                                                        float defaultValue,
                                                        TFilterDeviceParameter::TParameterType type,
                                                        TFilterDeviceParameter::TParameterPolarity polarity,
                                                        TFilterDeviceParameter::TVisualizationMode visualization,
                                                        TValueConverter<float>* converter = nullptr) {
  const TPtr<TValueConverter<float>> held(converter);
  TPtr<TFilterDeviceParameter> parameter(new TFilterDeviceParameter(
      name, TRange<float>(minimum, maximum), defaultValue, type, polarity, visualization));
  if (held) {
    parameter->SetValueConverter(held);
  }
  return parameter;
}

// A wet or dry mix level of a device that mixes its processed and its direct signal: 0 .. 1,
// ramped, shown in dB.
inline TPtr<TFilterDeviceParameter> MakeMixLevelParameter(const char16_t* name, float defaultValue) {
  return MakeDeviceParameter(TString(name), 0.0f, 1.0f, defaultValue, TFilterDeviceParameter::kRamped,
                             TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                             new TVolumeValueConverter(0.0f, 1.0f));
}
