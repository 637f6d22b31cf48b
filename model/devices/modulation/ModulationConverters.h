#pragma once

// The plain linear converters of the modulation devices' parameters: a display range, a unit,
// an empty prefix, the given display format and the scan format "%g". The caller's parameter
// takes the first reference (MakeDeviceParameter).

#include "dsp/converters/ValueConverter.h"

inline TValueConverter<float>* NewModulationConverter(float minimum, float maximum, const TString& unit,
                                                      const char16_t* displayFormat) {
  return new TValueConverter<float>(TRange<float>(minimum, maximum), unit, TString(), TString(displayFormat),
                                    TString(u"%g"));
}
