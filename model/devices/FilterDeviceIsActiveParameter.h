/*
 * Forwards its arguments to the base and adds only its own type name.
 */
#pragma once

// TFilterDeviceIsActiveParameter: marks a device's on/off parameter; otherwise a plain
// parameter.

#include "model/devices/FilterDeviceParameter.h"

class TFilterDeviceIsActiveParameter : public TFilterDeviceParameter {
public:
  TFilterDeviceIsActiveParameter(const TString& name, const TRange<float>& range, float defaultValue,
                                 TParameterType type, TParameterPolarity polarity, TVisualizationMode visualization)
      : TFilterDeviceParameter(name, range, defaultValue, type, polarity, visualization) {
    // The base constructor ran while the object was still a plain parameter, so the name is set
    // again here.
    InitTypeName();
  }
};
