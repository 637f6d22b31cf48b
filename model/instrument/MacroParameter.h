#pragma once

// TMacroParameter: the base of every macro, a device parameter from 0 to 100 (default 50)
// whose custom name is saved as mName. Its holder numbers it through mMacroIndex.

#include "model/devices/FilterDeviceParameter.h"

class TMacroParameter : public TFilterDeviceParameter {
public:
  explicit TMacroParameter(const TString& name)
      : TFilterDeviceParameter(name, TRange<float>(0.0f, 100.0f), 50.0f, kRamped, kUnipolar, kDeviceOnly) {
    RegisterNameMember();
    InitTypeName();
  }

  // -1 until the holder numbers its macros.
  int mMacroIndex = -1;
};
