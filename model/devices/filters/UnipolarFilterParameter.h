#pragma once

// The parameters of the filter devices: unipolar, shown in the device only, ramped or (for
// the types) quantized, with the device's converter (its first reference taken; null keeps
// the parameter's default).

#include "model/devices/NativeDeviceParameter.h"

inline TPtr<TFilterDeviceParameter> MakeUnipolarFilterParameter(const char16_t* name, float minimum, float maximum,
                                                                float defaultValue,
                                                                TValueConverter<float>* converter,
                                                                bool quantized = false) {
  return MakeDeviceParameter(TString(name), minimum, maximum, defaultValue,
                             quantized ? TFilterDeviceParameter::kQuantized : TFilterDeviceParameter::kRamped,
                             TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly, converter);
}
