#pragma once

// TSampleLfoModulationDevice: the modulation device "LFO", a low-frequency oscillator. This form holds the kind's
// names and its answers to the set; its parameters come with the kind's own settings.

#include "model/modulation/SampleModulationDevice.h"

class TSampleLfoModulationDevice : public TSampleModulationDevice {
public:
  TSampleLfoModulationDevice() : TSampleModulationDevice(TString(u"LFO"), TString(u"LFO")) { InitTypeName(); }
  // At every target the operator "+" and a bipolar output.
  void ApplyTargetDefaults(int target) override {
    mOperator.SetEnumValue(TInstrumentTypes::kModulationOperatorAdd);
    mBipolar = true;
  }
};
