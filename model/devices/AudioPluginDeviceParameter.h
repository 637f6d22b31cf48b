#pragma once

// TAudioPluginDeviceParameter: the document mirror of one parameter of a hosted plug-in, a
// device parameter from 0 to 1, unipolar, shown on the device only. Its key is "Parameter" and
// the plug-in's parameter index (Parameter0, Parameter1, ...); names, type, default and
// converter come from the plug-in again after every load, only the value, visualisation and
// MIDI mappings are saved. Files make it empty, named "PlugInParameter".

#include "model/devices/FilterDeviceParameter.h"

class TAudioPluginDeviceParameter : public TFilterDeviceParameter {
public:
  TAudioPluginDeviceParameter()
      : TFilterDeviceParameter(TString(u"PlugInParameter"), TRange<float>(0.0f, 1.0f), 0.0f, kRamped, kUnipolar,
                               kDeviceOnly) {
    InitTypeName();
  }
  // "Quantized" when the plug-in offers more than one value text, else "Ramped".
  TAudioPluginDeviceParameter(const TString& keyName, float defaultValue, bool stepped)
      : TFilterDeviceParameter(keyName, TRange<float>(0.0f, 1.0f), defaultValue, stepped ? kQuantized : kRamped,
                               kUnipolar, kDeviceOnly) {
    InitTypeName();
  }

  // The key name, type and default of an existing mirror parameter.
  void UpdateFromPlugin(const TString& keyName, float defaultValue, bool stepped) {
    SetKeyName(keyName);
    SetParameterType(stepped ? kQuantized : kRamped);
    SetDefaultValue(defaultValue);
  }
};
