#pragma once

// TSampleModulationDeviceParameter: a parameter of a modulation device. Modulation devices run
// inside every sample voice, so their parameters take no automation slot and no meta device
// writes them: only MIDI and macro mappings reach them (flags 4 and 8). Shown on the device
// only; Ramped and Unipolar unless the device says otherwise.

#include "model/devices/FilterDeviceParameter.h"

class TSampleModulationDeviceParameter : public TFilterDeviceParameter {
public:
  static constexpr int kModulationParameterFlags = kFlagMidiMappable | kFlagMacroMappable;

  TSampleModulationDeviceParameter(const TString& name, const TRange<float>& range, float defaultValue,
                                   TParameterType type = kRamped, TParameterPolarity polarity = kUnipolar)
      : TFilterDeviceParameter(name, range, defaultValue, type, polarity, kDeviceOnly) {
    SetFlags(kModulationParameterFlags);
    InitTypeName();
  }
};
