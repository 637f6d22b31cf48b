#pragma once

// TNonContinuesDeviceParameter: a stepped parameter that may be unset (-1): range 0 to 255,
// Quantized, Unipolar, shown on the device only, automatable and MIDI- and macro-mappable but
// no meta destination. Only its MIDI mappings are saved: its value is no document member.

#include "model/devices/FilterDeviceParameter.h"

class TNonContinuesDeviceParameter : public TFilterDeviceParameter {
public:
  static constexpr float kUnsetValue = -1.0f;

  explicit TNonContinuesDeviceParameter(const TString& name);

  // Keeps the value; removes the mapping.
  void ResetToDefault() override;
  // 0 for an unset value.
  float ValueToNormalized(float value) const override;
  unsigned ValueToPatternValue(float value) const override;

  // The audio value is within 0.0001 of -1.
  bool IsUnset() const;
  // The audio value becomes -1 without a notification.
  void ClearValue();
};
