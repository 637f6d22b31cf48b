#pragma once

// TAudioPluginDeviceParameter: the document mirror of one parameter of a hosted plug-in, a
// device parameter from 0 to 1. Files make it empty, named "PlugInParameter"; the hosting
// device renames it from the plug-in after loading.

#include "model/devices/FilterDeviceParameter.h"

class TAudioPluginDeviceParameter : public TFilterDeviceParameter {
public:
  TAudioPluginDeviceParameter()
      : TFilterDeviceParameter(TString(u"PlugInParameter"), TRange<float>(0.0f, 1.0f), 0.0f, kRamped, kUnipolar,
                               kDeviceOnly) {
    InitTypeName();
  }
};
