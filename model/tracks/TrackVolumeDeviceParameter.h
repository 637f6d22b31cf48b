#pragma once

// TTrackVolumeDeviceParameter: the volume of a track mixer, with its own mapping to the 8-bit
// values of pattern commands: 0x00 is silence, 0xC0 unity gain and 0xFF the maximum (+3 dB);
// the lower three quarters are linear in gain, the top quarter linear between 0 dB and the
// maximum.

#include "model/devices/FilterDeviceParameter.h"

class TTrackVolumeDeviceParameter : public TFilterDeviceParameter {
public:
  // The gain of +3 dB, the top of every mixer volume.
  static float MaximumGain();

  TTrackVolumeDeviceParameter(const TString& name, const TRange<float>& range, float defaultValue,
                              TParameterType type, TParameterPolarity polarity, TVisualizationMode visualization);

  unsigned ValueToPatternValue(float value) const override;
  float PatternValueToValue(unsigned patternValue) const override;
};
